#include "appserver/invoker/QVInvokerDB.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASSessionBinder.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCException.h"
#include "core/base/PCMessageXML.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <memory>

namespace {

const QString kClassName = QStringLiteral("QVInvokerDB");

// A refused request leaves a line saying what was asked and by whom (never the session key).
[[noreturn]] void refuse(const QString& subject, const QString& message, const QString& request) {
    qvInfo(lcASInvoker, QStringLiteral("refused: ") + message + QStringLiteral(" (") + request + QStringLiteral(")"));
    PCException::raise(kClassName, subject, message);
}

QString requestOf(const PCCommand* command, const PCLoginSession* session) {
    return QStringLiteral("service %1 verb %2 action %3 on %4 by %5")
        .arg(command->ServiceName, command->Verb, command->Action, command->ERI,
             session ? session->getUserCode() : QStringLiteral("no session"));
}

// Whether a session whose enterprise code reads so belongs to the enterprise of the code: the
// enterprise part of the session's code, compared as the ERI split gives it. The common case,
// the same plain code, needs no split.
bool sessionOfEnterprise(const QString& sessionCode, const QString& code) {
    if (sessionCode == code && !code.isEmpty()) {
        bool plain = true;
        for (qsizetype i = 0; plain && i < code.size(); ++i) {
            const char16_t c = code[i].unicode();
            plain = c > ' ' && c < 0x80 && c != '.' && !(c >= 'a' && c <= 'z');
        }
        if (plain)
            return true;
    }
    return qv::trimStr(PCTools::ERIMDMCode(sessionCode)) == code;
}

int limitOf(const XMLNode& node, const QString& name) {
    const QString text = qv::trimStr(node.Attributes(name));
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw VariantConversionError(QStringLiteral("'%1' 不是有效的整数").arg(text));
    return value;
}

// Every database deployment's enterprise runs its batches here.
const bool factoryInstalled = [] {
    ASEnterprise::setInvokerFactory(QStringLiteral("DB"), [](ASEnterprise* enterprise, const XMLNode& deployNode) {
        return makeEnterprisePart<QVInvoker>(std::make_unique<QVInvokerDB>(enterprise, deployNode));
    });
    return true;
}();

} // namespace

QVInvokerDB::QVInvokerDB(ASEnterprise* enterprise, const XMLNode& deployNode) : QVInvoker(enterprise, deployNode) {
    Q_UNUSED(factoryInstalled);
    maxRow_ = limitOf(deployNode, QStringLiteral("MAXROW"));
    maxTime_ = limitOf(deployNode, QStringLiteral("MAXTIME"));
    connectionText_ = qv::trimStr(deployNode.Attributes(QStringLiteral("CONSTR")));
    if (connectionText_.isEmpty())
        PCException::raise(kClassName, QString(), QStringLiteral("没有指定数据库链接参数"));
    debugAllowed_ = ReadDebugAllowed();
}

QVInvokerDB::~QVInvokerDB() = default;

std::unique_ptr<ASDBConnection> QVInvokerDB::batchConnection() const {
    // A batch's work runs in its transaction: a kept connection is checked by the transaction's
    // begin rather than by a round trip of its own.
    return std::make_unique<ASDBConnection>(enterprise_, connectionText_, maxRow_, maxTime_,
                                            ASDBConnection::CheckWithBegin);
}

bool QVInvokerDB::ReadDebugAllowed() {
    return qv::isTrueText(
        QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("ALLOWDEBUG")).value_or(QString()));
}

std::unique_ptr<ASDBConnection> QVInvokerDB::CreateDBConnection() {
    return std::make_unique<ASDBConnection>(enterprise_, connectionText_, maxRow_, maxTime_);
}

std::unique_ptr<ASService> QVInvokerDB::CreateServiceA(const QString& serviceName, ASBatchContext& context,
                                                       const QString& eri) {
    return ASServiceRegistry::CreateOrRaise(serviceName, context.connection(), eri, kClassName, &context);
}

bool QVInvokerDB::IsLoginFreeCommand(const PCCommand* command) {
    // Exactly "SYS": the same service under "SYSTEM" or in another case needs a login.
    if (command->ServiceName != QLatin1String("SYS"))
        return false;
    static const char* const verbs[] = {"Login", "getEntityDefByCache", "getMetaDirByCache", "loadFile", "Update"};
    for (const char* verb : verbs)
        if (command->isSameVerb(QLatin1String(verb)))
            return true;
    return false;
}

// The client's identity values are the bound session's, whatever the client sent; without a
// session there is no identity to claim.
void QVInvokerDB::bindIdentity(PCCommands& commands, const ASBatchContext& context) const {
    const PCLoginSession* session = context.Session.get();
    PCValueList* info = commands.ClientInfoList.Ptr();
    // An empty value only overwrites what the client sent; it adds no name.
    auto bind = [info](const QString& name, const QString& value) {
        info->setNormalValue(name, value, !value.isEmpty());
    };
    bind(QStringLiteral("_USERID"), session ? session->getUserID() : QString());
    bind(QStringLiteral("_USERCODE"), session ? session->getUserCode() : QString());
    bind(QStringLiteral("_USERNAME"), session ? session->getUserName() : QString());
    bind(QStringLiteral("_HOSTNAME"), session ? session->getHostName() : QString());
}

void QVInvokerDB::bindSession(PCCommands& commands, ASBatchContext& context, bool required) const {
    if (required && qv::trimStr(commands.SessionID).isEmpty())
        refuse(QString(), QStringLiteral("必须首先登录系统"), QStringLiteral("no session"));
    // The batch's context holds the session the binder names (none unbinds).
    context.setSession(enterprise_->getSessionBinder()->CheckCommands(&commands, context.connection()));
    const PCLoginSession* session = context.Session.get();
    if (!session) {
        if (required)
            refuse(commands.SessionID, QStringLiteral("错误登录Session!"), QStringLiteral("no session bound"));
        return;
    }
    // A session of another enterprise never runs here.
    const QString code = enterprise_->getCode();
    if (!sessionOfEnterprise(session->getEnterpriseCode(), code))
        refuse(commands.SessionID, QStringLiteral("错误登录Session!"),
               QStringLiteral("a session of %1 in a batch of %2").arg(session->getEnterpriseCode(), code));
}

void QVInvokerDB::checkRight(const PCLoginSession* session, const QString& eri, const QString& action,
                             const std::function<QString()>& request) const {
    if (!session)
        refuse(eri, QStringLiteral("无权限执行此命令"), request());
    if (PCLoginSession::isAdmin(session->getUserCode()))
        return;
    // A request without an action needs some action on its ERI; a named one the services' check.
    const bool allowed = action.isEmpty() ? !qv::trimStr(session->actionsOfERI(eri)).isEmpty()
                                          : ASService::MayRunAction(session, eri, action);
    if (!allowed)
        refuse(eri, QStringLiteral("无权限执行此命令"), request());
}

bool QVInvokerDB::runInTransaction(ASDBConnection& connection, bool read, ASCallRef<void()> work,
                                   ASCallRef<void()> failed) {
    auto rollBack = [&connection] {
        while (connection.TransLevel() > 0)
            connection.RollbackTrans();
    };
    try {
        if (read)
            connection.BeginReadTrans();
        else
            connection.BeginTrans();
        work();
        // A service may have caught the failed statement and gone on without its change.
        if (read && connection.LostWriteRace()) {
            rollBack();
            return false;
        }
        connection.CommitTrans();
        return true;
    } catch (const std::exception&) {
        if (failed)
            failed();
        rollBack();
        if (read && connection.LostWriteRace())
            return false;
        throw;
    }
}

void QVInvokerDB::checkCommand(PCCommand* command, const ASBatchContext& context) const {
    const PCLoginSession* session = context.Session.get();
    if (!session && !IsLoginFreeCommand(command))
        refuse(command->ERI, QStringLiteral("必须正确登录系统"), requestOf(command, session));
    enterprise_->getSessionBinder()->CheckCommand(command, session);
    // An action on an attribute runs only with the session's right to it.
    if (PCMessageXML::isBlank(command->Action))
        return;
    const QString action = qv::trimStr(command->Action);
    const QString eri = PCTools::GetFullERI(enterprise_->getCode(), command->ERI);
    if (PCTools::ERIAttCode(eri).isEmpty())
        return;
    checkRight(session, eri, action, [&] { return requestOf(command, session); });
}

void QVInvokerDB::ExecuteCommands(const QString& commandsText, QString& resultsText) {
    // The marketplace, and with it this invoker, outlives the batch even when the process lets it
    // go meanwhile. Declared first, so it is let go last, after everything else of the batch.
    const std::shared_ptr<ASMarketplace> hold = enterprise_->holdMarketplace();
    PCCommands commands(commandsText);
    const QString code = enterprise_->getCode();

    // A batch of another enterprise of this process runs there, whole.
    if (commands.ERI != code) {
        ASEnterprise* other = enterprise_->getMarketplaceEnterprise(commands.ERI);
        QVInvoker* invoker = other ? other->getInvoker() : nullptr;
        if (!invoker || invoker == this)
            PCException::raise(kClassName, commands.ERI, QStringLiteral("无法找到企业对象:") + commands.ERI);
        invoker->ExecuteCommands(commandsText, resultsText);
        return;
    }

    PCResults results(&commands);
    std::unique_ptr<ASDBConnection> connection = batchConnection();
    // The batch's context, handed to each service the batch runs.
    ASBatchContext& context = ASBatchContext::of(connection.get());
    bindSession(commands, context, false);
    bindIdentity(commands, context);
    const bool debug =
        debugAllowed_ && qv::isTrueText(commands.ClientInfoList->GetPropValue(QStringLiteral("ISDEBUG")));

    try {
        runInTransaction(
            *connection, false,
            [&] {
                QString failure;
                for (int i = 0; i < commands.GetCommandCount(); ++i) {
                    PCCommand* command = commands.GetCommandByIndex(i);
                    connection->IsDebug = debug;
                    commands.CurCommandIndex = i;
                    PCResult* result = results.AddItem(-1, command);
                    result->SetSucceed(true);
                    std::unique_ptr<ASService> service;
                    try {
                        checkCommand(command, context);
                        service = CreateServiceA(command->ServiceName, context, command->ERI);
                        // The service may leave its answer's writing until the transaction ends.
                        context.setDeferrableResult(result);
                        service->DoCommand(command, result);
                        context.setDeferrableResult(nullptr);
                        service.reset();
                    } catch (const std::exception& e) {
                        service.reset();
                        failure = qv::messageOf(e);
                        result->MessageList->Add(failure);
                        result->SetSucceed(false);
                        break;
                    }
                }
                if (!results.Succeed)
                    PCException::raise(kClassName, code, failure);
            },
            // The caller gets the results text even when the roll-back itself fails.
            [&] {
                // A failed batch answers with its failure: an answer that cannot be written is
                // left empty rather than keep the transaction from its roll-back.
                try {
                    context.finishAnswers();
                } catch (const std::exception&) {
                }
                resultsText = results.GetStr();
            });
        context.finishAnswers();
    } catch (const std::exception& e) {
        PCException::raise(kClassName, code, qv::messageOf(e));
    }
    // The results go with the batch: their text takes over a large value rather than copy it.
    resultsText = results.TakeStr();
}
