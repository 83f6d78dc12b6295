#pragma once
// Makes the application server's classes known to scripts: the database connection with the
// methods a script calls on "DB", and the service base so that scripts can hold the services
// they make and read their properties. Every registered member is answered by one dispatcher,
// `ffMethodCall`. The data services join with their indexed properties as they are built.
//
// One register per process, made by the first database connection (ASDBConnection::PrepareScript)
// into `globleVariableQVASBaseScripTypeRegister`; the registrations outlive it.
#include "core/base/PCPtr.h"
#include "core/script/PCScriptGlobalUnit.h"

#include <QList>
#include <QString>

class QObject;

class QVASBaseScripTypeRegister {
public:
    // Registers the classes in the scripts' global unit.
    QVASBaseScripTypeRegister();
    ~QVASBaseScripTypeRegister();
    QVASBaseScripTypeRegister(const QVASBaseScripTypeRegister&) = delete;
    QVASBaseScripTypeRegister& operator=(const QVASBaseScripTypeRegister&) = delete;

    // The dispatcher: chooses by the exact class name of the object ("错误类定义" and the class
    // name for any other), then by the member name without regard to case (".GET"/".SET" after a
    // property's name); the arguments in declaration order. A member the class does not know
    // answers nothing and does nothing.
    PCScriptResult ffMethodCall(QObject* instance, const QString& className, const QString& methodName,
                                const QList<PCVariant>& args);

private:
    static PCScriptResult Dispatch(QObject* instance, const QString& className, const QString& methodName,
                                   const QList<PCVariant>& args);
};

// The one register of the process; empty until the first database connection makes it.
extern PCPtr<QVASBaseScripTypeRegister> globleVariableQVASBaseScripTypeRegister;
