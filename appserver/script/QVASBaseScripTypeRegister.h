#pragma once
// Makes the application server's classes known to scripts: the database connection with the
// methods a script calls on "DB", and the service base so that scripts can hold the services
// they make and read their properties. Every registered member is answered by one dispatcher,
// `ffMethodCall`. The data services join with their indexed properties as they are built.
//
// One register per process, made by the first database connection (ASBatchContext::PrepareScript)
// into `globleVariableQVASBaseScripTypeRegister`; the registrations outlive it.
#include "core/base/PCPtr.h"
#include "core/script/PCScriptGlobalUnit.h"

#include <QList>
#include <QString>

#include <functional>

class QObject;

// A class of a higher folder (a data service) known to scripts: its ancestor, the members it
// declares in the unit (each answered through the dispatcher it is given) and its answers to them.
struct ASScriptServerClass {
    QString name;
    QString ancestor;
    std::function<void(PCScriptGlobalUnit& unit, const QString& className, const PCScriptMethodCall& dispatcher)>
        declare;
    std::function<PCScriptResult(QObject* instance, const QString& methodName, const QList<PCVariant>& args)> call;
};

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

    // Adds a class of a higher folder; added when its library part loads, so before the first
    // register is made.
    static void AddServerClass(const ASScriptServerClass& serverClass);

private:
    static PCScriptResult Dispatch(QObject* instance, const QString& className, const QString& methodName,
                                   const QList<PCVariant>& args);
};

// The one register of the process; empty until the first database connection makes it.
extern PCPtr<QVASBaseScripTypeRegister> globleVariableQVASBaseScripTypeRegister;
