#include "appserver/base/ASBatchContext.h"

#include "appserver/base/ASService.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCException.h"
#include "core/base/PCExpTkParser.h"
#include "core/base/PCSet.h"
#include "core/formula/PCExpression.h"
#include "core/script/PCScripts.h"
#include "core/script/QVPCBaseScripTypeRegister.h"
#include "core/session/PCLoginSession.h"

#include <memory>
#include <mutex>
#include <optional>

std::atomic<bool> ASBatchContext::fScriptTypePrepared{false};

namespace {

// Constant-initialised, so the maker installed while the library loads is never overwritten.
using RegisterMaker = void (*)();
constinit RegisterMaker gScriptTypeRegisterMaker = nullptr;
std::once_flag gScriptTypeOnce;

const QString kClassName = QStringLiteral("ASDBConnection");

QString enterpriseCode(const ASDBConnection* connection) {
    return ASEnterprise::of(connection) ? ASEnterprise::of(connection)->getCode() : QString();
}

// Every connection prepares the script type registers as it opens: the process's date forms are
// fixed, and scripts see the platform's and the server's classes, from the first connection on.
const bool openingStepInstalled = [] {
    ASDBConnection::setOpeningStep(&ASBatchContext::PrepareScript);
    return true;
}();

} // namespace

// What the connection keeps for its own scripts and formulas; made on first use.
struct ASBatchContext::ScriptState {
    std::unique_ptr<PCScripts> script;
    std::optional<PCExpTkParserList> resolvers;
    // The session whose resolver the list holds: it stays alive as long as the list does, even
    // when the connection is bound to another session in between.
    std::shared_ptr<PCLoginSession> resolverSession;

    // The list, made at the first call from the session bound then and reused unchanged.
    PCExpTkParserList* resolversOf(const std::shared_ptr<PCLoginSession>& session, const QString& subject) {
        if (!resolvers) {
            if (!session)
                PCException::raise(kClassName, subject, QStringLiteral("数据库连接没有绑定登录会话,无法计算公式"));
            resolverSession = session;
            resolvers.emplace(PCExpTkParserList{session->getTKParser()});
        }
        return &*resolvers;
    }
};

// Made and freed here, where every part is complete.
ASBatchContext::ASBatchContext(ASDBConnection* connection) : connection_(connection) {}

ASBatchContext::~ASBatchContext() {
    // Answers still waiting hold data sets of the batch's services: they go first.
    deferredAnswers_.clear();
    // Services may still hold queries on the database; scripts may still reach services.
    services_.reset();
    scriptState_.reset();
    // The connection answers "DB.Script" and "DB.Session" no more from a context that is gone.
    connection_->setScriptSource(nullptr);
    connection_->setSessionSource(nullptr);
}

void ASBatchContext::finishAnswers() {
    // Taken first: a step that fails leaves none of the others to run twice.
    std::vector<std::function<void()>> steps;
    steps.swap(deferredAnswers_);
    deferrableResult_ = nullptr;
    for (const std::function<void()>& step : steps)
        step();
}

ASBatchContext::ScriptState& ASBatchContext::scriptState() {
    if (!scriptState_)
        scriptState_ = std::make_unique<ScriptState>();
    return *scriptState_;
}

void ASBatchContext::setScriptTypeRegisterMaker(void (*maker)()) {
    gScriptTypeRegisterMaker = maker;
}

void ASBatchContext::PrepareScript() {
    // Asked for by every connection: once prepared, the flag alone answers.
    if (fScriptTypePrepared.load(std::memory_order_acquire))
        return;
    std::call_once(gScriptTypeOnce, [] {
        QVPCBaseScripTypeRegister::Ensure();
        if (gScriptTypeRegisterMaker)
            gScriptTypeRegisterMaker();
        fScriptTypePrepared = true;
    });
}

PCScripts* ASBatchContext::getScripts() {
    ScriptState& state = scriptState();
    if (!state.script)
        state.script = CreateScript(enterpriseCode(connection_), XMLNode());
    return state.script.get();
}

void ASBatchContext::runScript(const QString& text) {
    if (text.trimmed().isEmpty())
        return;
    PCScripts* script = getScripts();
    const QString code = enterpriseCode(connection_);
    if (!script)
        PCException::raise(kClassName, code, QStringLiteral("无法创建脚本对象:") + code);
    script->setScriptText(text);
    if (PCScripts::IsVeto(script->Run()))
        PCException::raise(kClassName, code, script->getMessage());
}

PCVariant ASBatchContext::GetValueOfExp(const QString& formula) {
    PCExpression expression;
    return expression.GetValueOfExp(formula, scriptState().resolversOf(Session, formula));
}

QString ASBatchContext::replaceSysValue(const QString& text) {
    PCExpression expression;
    return expression.replaceSysValue(text, scriptState().resolversOf(Session, text));
}
