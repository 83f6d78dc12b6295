#pragma once
// The platform's exception: a message (what handlers show) plus the error kind, the raising
// class and the object concerned.
#include "platform/Exception.h"

#include <QString>
#include <QtGlobal>

// Every error the system raises carries etError (3).
enum PCErrorType : quint8 { etNone = 0, etWarning = 1, etInfo = 2, etError = 3 };

class PCException : public Exception {
public:
    PCException(PCErrorType errorType, const QString& subject, const QString& raisingClass, const QString& message)
        : Exception(message), ErrorType(errorType), RaisingClass(raisingClass), Subject(subject) {}
    // Callers write the kind as the number 3 as often as by name.
    PCException(int errorType, const QString& subject, const QString& raisingClass, const QString& message)
        : PCException(static_cast<PCErrorType>(errorType), subject, raisingClass, message) {}

    // Throws the usual error: etError, raised by raisingClass about subject.
    [[noreturn]] static void raise(const QString& raisingClass, const QString& subject, const QString& message) {
        throw PCException(etError, subject, raisingClass, message);
    }

    PCErrorType ErrorType;
    QString RaisingClass;
    QString Subject;
};
