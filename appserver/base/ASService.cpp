/*
 * Runs a command through its stages and checks rights for the verbs that ask for it. DoCommand
 * makes the command and result current, then runs the before-scripts, the work and the
 * after-scripts; an exception in one stage skips the rest. The script stages find their nodes
 * through the current command, so outside such a run they have nothing to execute. Session and
 * script objects are reached through the batch context.
 */
#include "appserver/base/ASService.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASRequirement.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCException.h"
#include "core/base/PCMessageXML.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/script/PCScripts.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVLog.h"
#include "platform/QVText.h"

#include <memory>

namespace {

const QString kClassName = QStringLiteral("ASService");

} // namespace

ASService::ASService(ASDBConnection* connection, const QString& eri) : ASAttribute(connection, eri) {}

ASBatchContext& ASService::batchContext() const {
    // A context handed over by the maker takes precedence. The fallback needs a connection, since
    // ASBatchContext::of dereferences it.
    return batchContext_ ? *batchContext_ : ASBatchContext::of(dbConnection_);
}

ASBatchContext* ASService::findBatchContext() const {
    return batchContext_ ? batchContext_ : ASBatchContext::find(dbConnection_);
}

const std::shared_ptr<PCLoginSession>& ASService::batchSession() const {
    return batchContext_ ? batchContext_->Session : ASBatchContext::sessionOf(dbConnection_);
}

ASService::~ASService() = default;

// Both pointers are cleared, not put back to earlier values, so a nested run wipes the outer
// command. Code that nests must save and restore them itself, as DoOwnCommand does.
void ASService::RunAsCurrent(PCCommand* command, PCResult* result, const std::function<void()>& work) {
    curCommand_ = command;
    curResult_ = result;
    try {
        work();
    } catch (...) {
        curCommand_ = nullptr;
        curResult_ = nullptr;
        throw;
    }
    curCommand_ = nullptr;
    curResult_ = nullptr;
}

void ASService::DoCommand(PCCommand* command, PCResult* result) {
    // A veto in the before-scripts throws, so neither the command's work nor the after-scripts
    // run. The three calls are virtual, and a subclass may replace one stage and keep the order.
    RunAsCurrent(command, result, [this] {
        BeforeInstCommand();
        ExeCommand();
        AfterInstCommandSuc();
    });
}

QString ASService::DoOwnCommand(const QString& serviceName, const QString& action, const QString& verb,
                                const QString& ids, const QList<std::pair<QString, QString>>& params) {
    // The batch and its results are locals that end with this call, so nothing may keep the
    // command or result pointer beyond it.
    PCCommands batch;
    batch.SetERI(FERI);
    PCCommand* command = batch.AddItem(-1, serviceName, FERI, action, verb, ids, QString());
    for (const auto& [name, value] : params)
        command->SetParams(name, value);
    PCResults results(&batch);
    PCResult* result = results.AddItem(-1, command);
    // Success is set in advance; a failure leaves as an exception and not through this flag.
    result->SetSucceed(true);
    // A script of a running command may call here: its command stays the current one afterwards.
    PCCommand* outerCommand = curCommand_;
    PCResult* outerResult = curResult_;
    // DoCommand leaves both pointers null on success and on failure alike, so the outer ones are
    // put back on both paths.
    const auto restore = [&] {
        curCommand_ = outerCommand;
        curResult_ = outerResult;
    };
    try {
        DoCommand(command, result);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return result->ReturnValue;
}

void ASService::BeforeInstCommand() {
    runScriptsOf(true);
}

void ASService::AfterInstCommandSuc() {
    runScriptsOf(false);
}

// The first node belongs to the definition, the second to the action; either may be empty.
std::pair<XMLNode, XMLNode> ASService::scriptsOf(bool before) const {
    PCCommand* command = curCommand_;
    // Commands on a bare enterprise code (most facade commands) have no definition to script.
    if (!command || !command->GetIsValid())
        return {};
    PCAttributeDef* def = enterprise_ ? enterprise_->getAttDef(command->ERI) : nullptr;
    // A valid command must have a definition: a missing one, or no enterprise to ask, is an error
    // here and not a case of "no scripts".
    if (!def)
        PCException::raise(kClassName, command->ERI, QStringLiteral("属性定义不存在") + command->ERI);
    PCActionDef* action = def->GetActionDef(command->Action);
    const QString verb = command->Verb;
    XMLNode own = before ? def->GetAsBefScripts(verb) : def->GetAsAftScripts(verb);
    XMLNode actions;
    // An action unknown to the definition only leaves the second node empty; the definition's own
    // scripts still run.
    if (action)
        actions = before ? action->GetAsBefScripts(verb) : action->GetAsAftScripts(verb);
    return {own, actions};
}

// Both nodes are fetched before either runs. A veto by the definition's script throws, so the
// action's script is then not reached.
void ASService::runScriptsOf(bool before) {
    const auto [own, actions] = scriptsOf(before);
    if (own)
        ExeScripts(own);
    if (actions)
        ExeScripts(actions);
}

// Uses the same lookup as the after-stage, so it is true exactly when that stage would call
// ExeScripts, and it raises the same error for a missing definition.
bool ASService::hasAfterScripts() const {
    const auto [own, actions] = scriptsOf(false);
    return own || actions;
}

void ASService::ExeScripts(const XMLNode& scriptNode) {
    PCCommand* command = curCommand_;
    // Called without a current command, the script runs under the service's own ERI and sees
    // neither "Params" nor "Command".
    const QString eri = command ? command->ERI : FERI;
    std::unique_ptr<PCScripts> script = NewScript(eri, scriptNode);
    script->AddObj(QStringLiteral("Service"), this);
    if (command) {
        script->AddObj(QStringLiteral("Params"), command->ParamList.Ptr());
        script->AddObj(QStringLiteral("Command"), command);
    }
    if (!script->GetHasContent())
        return;
    if (PCScripts::IsVeto(script->Run()))
        PCException::raise(kClassName, eri, script->getMessage());
}

std::unique_ptr<PCScripts> ASService::NewScript(const QString& eri, const XMLNode& scriptNode) const {
    // With neither a context nor a connection, batchContext() must not be called; that case joins
    // the failed creation in the error below.
    std::unique_ptr<PCScripts> script =
        batchContext_ || dbConnection_ ? batchContext().CreateScript(eri, scriptNode) : nullptr;
    if (!script)
        PCException::raise(kClassName, eri, QStringLiteral("无法创建脚本对象:") + eri);
    return script;
}

void ASService::ExeCommand() {}

void ASService::ExeRestful(const ASRestCall& /*call*/, Json::Value* /*json*/, QString* /*xml*/) {
    PCException::raise(kClassName, FERI, QStringLiteral("错误属性类型,不支持的接口"));
}

// Takes the ERI before release() because the unique_ptr is empty afterwards. The argument must not
// be null.
void ASService::AddRequirement(std::unique_ptr<ASRequirement> requirement) {
    if (!requirements_)
        requirements_ = std::make_unique<PCSet<ASRequirement>>(true);
    const QString eri = requirement->GetERI();
    requirements_->Add(eri, requirement.release());
}

int ASService::GetRequirementCount() const {
    return requirements_ ? requirements_->Count() : 0;
}

ASRequirement* ASService::GetRequirementByIndex(int index) const {
    // An index out of range gives null and no error: with two requirements kept, 0 and 1 answer an
    // object, -1 and 2 null.
    if (!requirements_ || index < 0 || index >= requirements_->Count())
        return nullptr;
    return requirements_->Items(index);
}

void ASService::CloseRequirement(ASRequirement* requirement) {
    const int i = requirements_ ? requirements_->IndexOfObject(requirement) : -1;
    if (i < 0)
        PCException::raise(kClassName, FERI, QStringLiteral("#3"));
    requirements_->Delete(i);
    delete requirement;
}

// The order matters: no session is refused first, then an administrator passes whatever the
// action. For others, an action of "  " asks for some right on the entity, while " Edit " asks for
// the right to "Edit".
bool ASService::MayRunAction(const PCLoginSession* session, const QString& eri, const QString& action) {
    if (!session)
        return false;
    if (PCLoginSession::isAdmin(session->getUserCode()))
        return true;
    // Blank as the invoker reads a command's action: nothing above a space.
    return PCMessageXML::isBlank(action) ? session->hasRightOnEntity(eri) : session->hasRight(eri, qv::trimStr(action));
}

void ASService::CheckActionRight(const QString& eri, const QString& action) const {
    const PCLoginSession* session = batchSession().get();
    const QString full = PCTools::GetFullERI(enterprise_ ? enterprise_->getCode() : QString(), eri);
    if (MayRunAction(session, full, action))
        return;
    // The log names verb, ERI, action and user; the exception carries only the general refusal.
    qvInfo(lcASBase, QStringLiteral("refused: %1 of %2.%3 by %4")
                         .arg(curCommand_ ? curCommand_->Verb : QString(), full, action,
                              session ? session->getUserCode() : QStringLiteral("no session")));
    throw Exception(QStringLiteral("无权限执行此命令"));
}

void ASService::CheckRecordChangeRight() const {
    // Without a session this check passes, whereas CheckActionRight called directly refuses. The
    // empty action handed on below selects the entity-wide right.
    if (!curCommand_ || !batchSession() || !PCMessageXML::isBlank(curCommand_->Action))
        return;
    CheckActionRight(curCommand_->ERI, QString());
}
