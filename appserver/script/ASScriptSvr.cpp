/*
 * Answers a command by running up to two script nodes of an attribute definition and returning
 * their joined messages. ExeCommand splits the record ID, finds the definition and the optional
 * action, and lets the verb choose between the before and the after scripts; runPSScript then runs
 * one node. A veto leaves by exception, so the scripts that would follow do not run and
 * ReturnValue is not assigned.
 */
#include "appserver/script/ASScriptSvr.h"

#include "appserver/base/ASServiceRegistry.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCCommand.h"
#include "core/base/PCException.h"
#include "core/base/PCResult.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/script/PCScripts.h"
#include "platform/QVText.h"

#include <memory>

namespace {

const ASServiceRegistration scriptRegistration(QStringLiteral("SCRIPT"), ASServiceFactoryOf<ASScriptSvr>());

const QString kClassName = QStringLiteral("ASScriptSvr");

} // namespace

ASScriptSvr::ASScriptSvr(ASDBConnection* connection, const QString& eri) : ASService(connection, eri) {}

ASScriptSvr::~ASScriptSvr() = default;

void ASScriptSvr::ExeCommand() {
    PCCommand* command = curCommand_;
    const QString eri = command->ERI;
    // The command's own Verb carries the phase, before or after, so the client command whose
    // scripts are wanted travels as the parameter VERB.
    const QString clientCommand = command->GetParams(QStringLiteral("VERB"));
    // "12.3": record 12, sub-record 3; anything without a "." is the record ID as it stands.
    const QString ids = command->getIDs();
    // The split is at the first dot: "12.3.4" gives record "12" and sub-record "3.4", and ".5"
    // gives an empty record with sub-record "5".
    const qsizetype dot = ids.indexOf(QLatin1Char('.'));
    const QString entityID = dot < 0 ? ids : ids.left(dot);
    const QString subEntityID = dot < 0 ? QString() : ids.mid(dot + 1);

    PCAttributeDef* def = enterprise_ ? enterprise_->getAttDef(eri) : nullptr;
    if (!def)
        PCException::raise(kClassName, eri, QStringLiteral("属性定义不存在") + eri);
    // A null action is no error: a command with a blank Action runs the attribute's script alone.
    PCActionDef* action = qv::trimStr(command->Action).isEmpty() ? nullptr : def->GetActionDef(command->Action);

    QString messages;
    const QString verb = qv::upTrim(command->Verb);
    if (verb == QLatin1String("BEFOREPRCMD")) {
        const QString veto = QStringLiteral("条件不满足:");
        runPSScript(def->GetPSBefScripts(clientCommand), entityID, subEntityID, veto, messages);
        if (action)
            runPSScript(action->GetPSBefScripts(clientCommand), entityID, subEntityID, veto, messages);
    } else if (verb == QLatin1String("AFTERPRCMD")) {
        const QString veto = QStringLiteral("无法完成操作:");
        runPSScript(def->GetPSAftScripts(clientCommand), entityID, subEntityID, veto, messages);
        if (action)
            runPSScript(action->GetPSAftScripts(clientCommand), entityID, subEntityID, veto, messages);
    } else {
        PCException::raise(kClassName, eri, QStringLiteral("错误服务命令，脚本对象"));
    }
    curResult_->ReturnValue = messages;
}

void ASScriptSvr::runPSScript(const XMLNode& node, const QString& entityID, const QString& subEntityID,
                              const QString& vetoText, QString& messages) {
    // An empty node means there is nothing to run, so it neither vetoes nor adds a message.
    if (!node)
        return;
    const QString eri = curCommand_->ERI;
    std::unique_ptr<PCScripts> script = NewScript(eri, node);
    script->GetParams()->SetValue(QStringLiteral("EntityID"), entityID);
    script->GetParams()->SetValue(QStringLiteral("SubEntityID"), subEntityID);
    if (PCScripts::IsVeto(script->Run()))
        PCException::raise(kClassName, eri, vetoText + script->getMessage());
    // Joined without a separator: "A" from the attribute and "B" from the action reach the client
    // as "AB".
    messages += script->getMessage();
}
