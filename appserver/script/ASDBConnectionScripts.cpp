#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCException.h"
#include "core/base/PCExpTkParser.h"
#include "core/formula/PCExpression.h"
#include "core/script/PCScripts.h"
#include "core/script/QVPCBaseScripTypeRegister.h"
#include "core/session/PCLoginSession.h"

#include <memory>
#include <mutex>
#include <optional>

std::atomic<bool> ASDBConnection::fScriptTypePrepared{false};

namespace {

// Constant-initialised, so the maker installed while the library loads is never overwritten.
using RegisterMaker = void (*)();
constinit RegisterMaker gScriptTypeRegisterMaker = nullptr;
std::once_flag gScriptTypeOnce;

[[noreturn]] void raise(const QString& subject, const QString& message) {
    throw PCException(etError, subject, QStringLiteral("ASDBConnection"), message);
}

} // namespace

// What the connection keeps for its own scripts and formulas; made on first use.
struct ASDBConnection::ScriptState {
    std::unique_ptr<PCScripts> script;
    std::optional<PCExpTkParserList> resolvers;
    // The session whose resolver the list holds: it stays alive as long as the list does, even
    // when the connection is bound to another session in between.
    std::shared_ptr<PCLoginSession> resolverSession;

    // The list, made at the first call from the session bound then and reused unchanged.
    PCExpTkParserList* resolversOf(const std::shared_ptr<PCLoginSession>& session, const QString& subject) {
        if (!resolvers) {
            if (!session)
                raise(subject, QStringLiteral("数据库连接没有绑定登录会话,无法计算公式"));
            resolverSession = session;
            resolvers.emplace(PCExpTkParserList{session->getTKParser()});
        }
        return &*resolvers;
    }
};

ASDBConnection::ScriptState& ASDBConnection::scriptState() {
    if (!scriptState_)
        scriptState_ = makeOwnedPtr<ScriptState>(std::make_unique<ScriptState>());
    return *scriptState_;
}

void ASDBConnection::setScriptTypeRegisterMaker(void (*maker)()) {
    gScriptTypeRegisterMaker = maker;
}

void ASDBConnection::PrepareScript() {
    std::call_once(gScriptTypeOnce, [] {
        QVPCBaseScripTypeRegister::Ensure();
        if (gScriptTypeRegisterMaker)
            gScriptTypeRegisterMaker();
        fScriptTypePrepared = true;
    });
}

PCScripts* ASDBConnection::getScripts() {
    ScriptState& state = scriptState();
    if (!state.script)
        state.script = CreateScript(enterprise_ ? enterprise_->getCode() : QString(), XMLNode());
    return state.script.get();
}

void ASDBConnection::runScript(const QString& text) {
    if (text.trimmed().isEmpty())
        return;
    PCScripts* script = getScripts();
    const QString code = enterprise_ ? enterprise_->getCode() : QString();
    if (!script)
        raise(code, QStringLiteral("无法创建脚本对象:") + code);
    script->setScriptText(text);
    if (PCScripts::IsVeto(script->Run()))
        raise(code, script->getMessage());
}

PCVariant ASDBConnection::GetValueOfExp(const QString& formula) {
    PCExpression expression;
    return expression.GetValueOfExp(formula, scriptState().resolversOf(Session, formula));
}

QString ASDBConnection::replaceSysValue(const QString& text) {
    PCExpression expression;
    return expression.replaceSysValue(text, scriptState().resolversOf(Session, text));
}
