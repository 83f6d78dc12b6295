#pragma once
// Makes the platform core's types known to scripts: the record-state and workflow-state
// enumerations, the classes scripts meet (data sets, string and value lists, script objects,
// data-set parameters, commands, results, login sessions) with the methods and indexed
// properties that the register itself serves, and the process's date and time forms.
//
// One register per process: its first user (the application server, when it opens its first
// database connection) makes it when `globleVariableQVPCBaseScripTypeRegister` is empty and
// leaves it there. The registrations outlive the register.
#include "core/base/PCPtr.h"
#include "platform/PCVariant.h"

#include <QList>
#include <QString>

class QObject;

class QVPCBaseScripTypeRegister {
public:
    // Sets the date separator "-", the short date "yyyy-mm-dd" and the long time "hh:nn:ss",
    // then registers the enumerations and classes in the scripts' global unit.
    QVPCBaseScripTypeRegister();
    ~QVPCBaseScripTypeRegister();
    QVPCBaseScripTypeRegister(const QVPCBaseScripTypeRegister&) = delete;
    QVPCBaseScripTypeRegister& operator=(const QVPCBaseScripTypeRegister&) = delete;

    // Answers the registered members. The object's exact class decides (a derived class does
    // not match); every argument is taken as text. A name the register does not serve raises
    // "错误方法名称" followed by the name as given.
    PCVariant MethodCall(QObject* instance, const QString& className, const QString& methodName,
                         const QList<PCVariant>& args);

    // The process's register: made (and kept in the exported pointer) on the first call.
    static QVPCBaseScripTypeRegister* Ensure();

private:
    static PCVariant Dispatch(QObject* instance, const QString& className, const QString& methodName,
                              const QList<PCVariant>& args);
};

// The one register of the process; empty until its first user sets it.
extern PCPtr<QVPCBaseScripTypeRegister> globleVariableQVPCBaseScripTypeRegister;
