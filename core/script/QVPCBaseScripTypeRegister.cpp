#include "core/script/QVPCBaseScripTypeRegister.h"

#include "core/base/PCValueList.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSetParams.h"
#include "core/script/PCScriptGlobalUnit.h"
#include "core/script/PCScripts.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"

#include <QMutex>
#include <QObject>

PCPtr<QVPCBaseScripTypeRegister> globleVariableQVPCBaseScripTypeRegister;

namespace {

QString argText(const QList<PCVariant>& args, int i) {
    return i < args.size() ? VariantToString(args.at(i)) : QString();
}

// The object when its exact class is `name`: a derived class does not match.
template <typename T> T* exactly(QObject* instance, const QString& className, const char* name) {
    if (!instance || className != QLatin1String(name) || qstrcmp(instance->metaObject()->className(), name) != 0)
        return nullptr;
    return qobject_cast<T*>(instance);
}

bool sameName(const QString& methodName, const char* name) {
    return methodName.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

QVPCBaseScripTypeRegister::QVPCBaseScripTypeRegister() {
    qv::setProcessDateFormats(QLatin1Char('-'), QStringLiteral("yyyy-mm-dd"), QStringLiteral("hh:nn:ss"));

    PCScriptGlobalUnit& unit = PCScriptGlobalUnit::instance();
    unit.AddEnum(QStringLiteral("PCEntityStatus"),
                 {QStringLiteral("esUnKnow"), QStringLiteral("esUsing"), QStringLiteral("esExecuted"),
                  QStringLiteral("esStoped"), QStringLiteral("esUsingLock"), QStringLiteral("esStopedLock"),
                  QStringLiteral("esExeStoped"), QStringLiteral("esAudit")});
    unit.AddEnum(QStringLiteral("QVWorkflowStatus"),
                 {QStringLiteral("wfsNone"), QStringLiteral("wfsRun"), QStringLiteral("wfsStop"),
                  QStringLiteral("wfsTerminate"), QStringLiteral("wfsFinish")});

    // The registrations outlive the register, so they call the stateless dispatcher, not this object.
    const PCScriptMethodCall call = &QVPCBaseScripTypeRegister::Dispatch;
    const QString component = QStringLiteral("TComponent");
    const QString text = QStringLiteral("String");

    unit.AddClass(QStringLiteral("TClientDataSet"), QStringLiteral("TDataSet"));
    unit.AddClass(QStringLiteral("PCStringList"), QStringLiteral("TStringList"));
    unit.AddClass(QStringLiteral("PCValueList"), component);
    unit.AddIndexProperty(QStringLiteral("PCValueList"), QStringLiteral("Values"), text, text, call);
    unit.AddClass(QStringLiteral("PCScripts"), component);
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

PCVariant QVPCBaseScripTypeRegister::MethodCall(QObject* instance, const QString& className, const QString& methodName,
                                                const QList<PCVariant>& args) {
    return Dispatch(instance, className, methodName, args);
}

PCVariant QVPCBaseScripTypeRegister::Dispatch(QObject* instance, const QString& className, const QString& methodName,
                                              const QList<PCVariant>& args) {
    if (auto* values = exactly<PCValueList>(instance, className, "PCValueList")) {
        if (methodName == QLatin1String("VALUES.GET"))
            return PCVariant(values->GetPropValue(argText(args, 0)));
        if (methodName == QLatin1String("VALUES.SET")) {
            const QString name = argText(args, 0);
            values->SetValue(name, argText(args, 1));
            return PCVariant();
        }
    } else if (auto* params = exactly<PCDataSetParams>(instance, className, "PCDataSetParams")) {
        if (methodName == QLatin1String("PARAMS.GET"))
            return PCVariant(params->GetParams(argText(args, 0)));
        if (methodName == QLatin1String("PARAMS.SET")) {
            const QString name = argText(args, 0);
            params->SetParams(name, argText(args, 1));
            return PCVariant();
        }
    } else if (auto* script = exactly<PCScripts>(instance, className, "PCScripts")) {
        if (sameName(methodName, "SETMESSAGE")) {
            script->setMessage(argText(args, 0));
            return PCVariant();
        }
        if (sameName(methodName, "GetMessage"))
            return PCVariant(script->getMessage());
        if (sameName(methodName, "Replace")) {
            const QString text = argText(args, 0), oldPart = argText(args, 1), newPart = argText(args, 2);
            return PCVariant(PCTools::ReplaceStr(text, oldPart, newPart));
        }
    }
    throw Exception(QStringLiteral("错误方法名称") + methodName);
}

QVPCBaseScripTypeRegister* QVPCBaseScripTypeRegister::Ensure() {
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    if (!globleVariableQVPCBaseScripTypeRegister.Ptr())
        globleVariableQVPCBaseScripTypeRegister = new QVPCBaseScripTypeRegister();
    return globleVariableQVPCBaseScripTypeRegister.Ptr();
}
