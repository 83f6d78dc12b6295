/*
 * Fills the global unit with the built-in enumerations, classes and members, and carries out the
 * calls scripts make on those members. Ensure creates the register once, and its constructor does
 * the registering. Each member is stored with Dispatch as its call, so a script's access comes
 * back there with the object, its class name, the member name and the arguments. Dispatch picks
 * the branch by exact class and then by member name. A member registered here therefore needs a
 * matching branch in Dispatch, or calling it raises the exception at its end.
 */
#include "core/script/QVPCBaseScripTypeRegister.h"

#include "core/base/PCValueList.h"
#include "core/data/PCDataSetParams.h"
#include "core/script/PCScriptGlobalUnit.h"
#include "core/script/PCScripts.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"

#include <QObject>
#include <mutex>

PCPtr<QVPCBaseScripTypeRegister> globleVariableQVPCBaseScripTypeRegister;

QVPCBaseScripTypeRegister::QVPCBaseScripTypeRegister() {
    qv::setProcessDateFormats(QLatin1Char('-'), QStringLiteral("yyyy-mm-dd"), QStringLiteral("hh:nn:ss"));

    PCScriptGlobalUnit& unit = PCScriptGlobalUnit::instance();
    // A member's position is the value scripts see, from esUnKnow = 0 to esAudit = 7. Inserting or
    // reordering names would change the meaning of numbers already in use; new ones belong at the
    // end.
    unit.AddEnum(QStringLiteral("PCEntityStatus"),
                 {QStringLiteral("esUnKnow"), QStringLiteral("esUsing"), QStringLiteral("esExecuted"),
                  QStringLiteral("esStoped"), QStringLiteral("esUsingLock"), QStringLiteral("esStopedLock"),
                  QStringLiteral("esExeStoped"), QStringLiteral("esAudit")});
    unit.AddEnum(QStringLiteral("QVWorkflowStatus"),
                 {QStringLiteral("wfsNone"), QStringLiteral("wfsRun"), QStringLiteral("wfsStop"),
                  QStringLiteral("wfsTerminate"), QStringLiteral("wfsFinish")});

    // The registrations outlive the register, so they call the stateless dispatcher, not this object.
    const PCScriptMethodCall call = &QVPCBaseScripTypeRegister::Dispatch;
    // Only a name here: this constructor registers no class TComponent, so the search through
    // ancestors ends there unless someone else registers it.
    const QString component = QStringLiteral("TComponent");
    const QString text = QStringLiteral("String");

    // Registered without members, the class is still known by name and ancestor to HasClass and
    // AncestorOf.
    unit.AddClass(QStringLiteral("TClientDataSet"), QStringLiteral("TDataSet"));
    unit.AddClass(QStringLiteral("PCStringList"), QStringLiteral("TStringList"));
    unit.AddClass(QStringLiteral("PCValueList"), component);
    // readOnly keeps its default of false, so Dispatch has to answer both VALUES.GET and
    // VALUES.SET.
    unit.AddIndexProperty(QStringLiteral("PCValueList"), QStringLiteral("Values"), text, text, call);
    unit.AddClass(QStringLiteral("PCScripts"), component);
    // The name before the parenthesis becomes the lookup key, and Dispatch compares against it as
    // text. Renaming a method means changing both places.
    unit.AddMethod(QStringLiteral("PCScripts"), QStringLiteral("procedure SetMessage(asMessage:String)"), call);
    unit.AddMethod(QStringLiteral("PCScripts"), QStringLiteral("function  GetMessage():String"), call);
    unit.AddMethod(QStringLiteral("PCScripts"),
                   QStringLiteral("function  Replace(asStr1 : String,asOld : String,asNew : String):String"), call);
    unit.AddClass(QStringLiteral("PCDataSetParams"), component);
    unit.AddIndexProperty(QStringLiteral("PCDataSetParams"), QStringLiteral("Params"), text, text, call);
    unit.AddClass(QStringLiteral("PCDataSet"), component);
    unit.AddClass(QStringLiteral("PCCommand"), component);
    unit.AddClass(QStringLiteral("PCResult"), component);
    unit.AddClass(QStringLiteral("PCLoginSession"), component);
}

QVPCBaseScripTypeRegister::~QVPCBaseScripTypeRegister() = default;

// Uses no state of the register, so a call through the object and one through a registration give
// the same result.
PCVariant QVPCBaseScripTypeRegister::MethodCall(QObject* instance, const QString& className, const QString& methodName,
                                                const QList<PCVariant>& args) {
    return Dispatch(instance, className, methodName, args);
}

// A null instance or a derived class matches no branch, and a known class with an unknown member
// falls out of its branch, so all of these end in the exception. The PCVariant returned here is
// converted to a PCScriptResult when the call comes through a registration.
PCVariant QVPCBaseScripTypeRegister::Dispatch(QObject* instance, const QString& className, const QString& methodName,
                                              const QList<PCVariant>& args) {
    if (auto* values = PCScriptGlobalUnit::Exactly<PCValueList>(instance, className, "PCValueList")) {
        if (methodName == QLatin1String("VALUES.GET"))
            return PCVariant(values->GetPropValue(PCScriptGlobalUnit::ArgText(args, 0)));
        // The index comes first and the new value last: the arguments "a" and "b" store "b" under
        // "a". Both are passed on as text, and one that was not given becomes an empty text.
        if (methodName == QLatin1String("VALUES.SET")) {
            const QString name = PCScriptGlobalUnit::ArgText(args, 0);
            values->SetValue(name, PCScriptGlobalUnit::ArgText(args, 1));
            return PCVariant();
        }
    } else if (auto* params = PCScriptGlobalUnit::Exactly<PCDataSetParams>(instance, className, "PCDataSetParams")) {
        if (methodName == QLatin1String("PARAMS.GET"))
            return PCVariant(params->GetParams(PCScriptGlobalUnit::ArgText(args, 0)));
        if (methodName == QLatin1String("PARAMS.SET")) {
            const QString name = PCScriptGlobalUnit::ArgText(args, 0);
            params->SetParams(name, PCScriptGlobalUnit::ArgText(args, 1));
            return PCVariant();
        }
    } else if (auto* script = PCScriptGlobalUnit::Exactly<PCScripts>(instance, className, "PCScripts")) {
        // SameMember ignores case, so the spelling of these literals is free. The property names
        // above are compared exactly and must be upper case with their suffix.
        if (PCScriptGlobalUnit::SameMember(methodName, "SETMESSAGE")) {
            script->setMessage(PCScriptGlobalUnit::ArgText(args, 0));
            return PCVariant();
        }
        if (PCScriptGlobalUnit::SameMember(methodName, "GetMessage"))
            return PCVariant(script->getMessage());
        if (PCScriptGlobalUnit::SameMember(methodName, "Replace")) {
            const QString text = PCScriptGlobalUnit::ArgText(args, 0), oldPart = PCScriptGlobalUnit::ArgText(args, 1),
                          newPart = PCScriptGlobalUnit::ArgText(args, 2);
            return PCVariant(PCTools::ReplaceStr(text, oldPart, newPart));
        }
    }
    throw Exception(QStringLiteral("错误方法名称") + methodName);
}

// The lock covers both test and creation, so threads arriving together get the same register. If
// the global pointer has been emptied, a new register is made and registers everything again,
// which replaces the entries instead of doubling them.
QVPCBaseScripTypeRegister* QVPCBaseScripTypeRegister::Ensure() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (!globleVariableQVPCBaseScripTypeRegister.Ptr())
        globleVariableQVPCBaseScripTypeRegister = new QVPCBaseScripTypeRegister();
    return globleVariableQVPCBaseScripTypeRegister.Ptr();
}
