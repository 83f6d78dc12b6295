#include "web/common/QVWebRestDispatch.h"

#include "appserver/data/ASBrowserSvr.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASDataSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/edit/ASEditSvr.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/market/ASSessionMngr.h"
#include "appserver/meta/ASMetaSvr.h"
#include "appserver/posting/ASTranMngrJZSvr.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"
#include "web/common/QVWebLog.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>
#include <sstream>

namespace QVWebRest {

namespace {

[[noreturn]] void refuse(const QString& message, const QString& request) {
    qvInfo(lcWeb, QStringLiteral("refused: ") + message + QStringLiteral(" (") + request + QStringLiteral(")"));
    throw Exception(message);
}

// The activity code a writing request names: ACTION of its XML or JSON form, else "DEFAULT".
QString actionOf(const QString& params, bool json) {
    QString action;
    if (json) {
        Json::CharReaderBuilder builder;
        Json::Value request;
        std::string errors;
        std::istringstream in(params.toStdString());
        if (Json::parseFromStream(builder, in, &request, &errors) && request.isObject()) {
            const Json::Value& value = request["ACTION"];
            if (value.isString())
                action = QString::fromStdString(value.asString());
        }
    } else {
        try {
            const PCXML request(params);
            const XMLNode node = request.DocumentElement().FindNode(QStringLiteral("ACTION"));
            if (!node.isNull())
                action = node.Text();
        } catch (const Exception&) {
            // The service reports the malformed text itself.
        }
    }
    action = qv::trimStr(action);
    return action.isEmpty() ? QStringLiteral("DEFAULT") : action;
}

// Reads are GET (edit records, data sets, views) and METAGET; every other operation may write.
bool isRead(const QString& operation) {
    const QString op = qv::upTrim(operation);
    return op == QLatin1String("GET") || op == QLatin1String("METAGET");
}

// The server trusted its client to offer only what the user may do; here any program asks.
// A read needs some action of the user on the ERI, every other operation the action it names.
void checkRight(const PCLoginSession& session, const QString& eri, const Request& request, bool json) {
    if (PCLoginSession::isAdmin(session.getUserCode()))
        return;
    const QString who = QStringLiteral("%1 on %2 by %3").arg(qv::upTrim(request.operation), eri, session.getUserCode());
    if (isRead(request.operation)) {
        if (qv::trimStr(session.actionsOfERI(eri)).isEmpty())
            refuse(QStringLiteral("无权限执行此命令"), who);
        return;
    }
    const QString action = actionOf(request.params, json);
    if (!session.hasRight(eri, action))
        refuse(QStringLiteral("无权限执行此命令"), who + QStringLiteral(" action ") + action);
}

// Runs the entry point of the request's form on a service made for the request.
template <class Service> void runService(Service& service, const Request& request, Json::Value* json, QString* xml) {
    if (json)
        service.exeRestfulCommandJson(request.operation, request.params, *json);
    else
        service.exeRestfulCommand(request.operation, request.params, *xml);
}

void dispatch(FrontEnd frontEnd, ASEnterprise* enterprise, ASDBConnection* connection, const Request& request,
              Json::Value* json, QString* xml) {
    GetWSMarketplace()->getSessionMngr()->CheckSessions(request.sessionID, connection);
    const std::shared_ptr<PCLoginSession> session = connection->Session;
    if (!session)
        throw Exception(QStringLiteral("错误登录Session!"));

    PCAttributeDef* def = enterprise->getAttDef(request.eri);
    if (!def)
        throw Exception(QStringLiteral("属性定义不存在") + request.eri);
    const XMLNode root = def->getSubDefNode(QString());
    if (qv::upTrim(root.Attributes(QStringLiteral("INVISIBLE"))) == QLatin1String("TRUE"))
        throw Exception((frontEnd == FrontEnd::Soap ? QStringLiteral("(*非公开属性*)") : QStringLiteral("非公开属性")) +
                        request.eri);

    QString mdm, entity, att;
    PCTools::GetPartOfERI(request.eri, mdm, entity, att);
    checkRight(*session, mdm + QLatin1Char('.') + entity + QLatin1Char('.') + att, request, json != nullptr);

    const QString type = qv::upTrim(root.Attributes(QStringLiteral("TYPE")));
    const QString op = qv::upTrim(request.operation);
    if (type == QLatin1String("DS")) {
        ASDataSetSvr service(connection, request.eri);
        if (json)
            service.exeRestfulCommandJson(request.operation, request.params, *json, request.page, request.rows);
        else
            service.exeRestfulCommand(request.operation, request.params, *xml);
    } else if (type == QLatin1String("ED")) {
        ASEditSvr service(connection, request.eri);
        runService(service, request, json, xml);
    } else if (att == QLatin1String("DATA")) {
        ASDataSvr service(connection, request.eri);
        runService(service, request, json, xml);
    } else if (op == QLatin1String("PROCESS") || op == QLatin1String("UNPROCESS")) {
        ASTranMngrJZSvr service(connection, request.eri);
        runService(service, request, json, xml);
    } else if (op == QLatin1String("METAGET")) {
        ASMetaSvr service(connection, request.eri);
        runService(service, request, json, xml);
    } else if (qv::upTrim(root.Attributes(QStringLiteral("SVRERI"))) == QLatin1String("_PP.BWR.SVRBWR")) {
        ASBrowserSvr service(connection, request.eri);
        runService(service, request, json, xml);
    } else {
        throw Exception(QStringLiteral("错误属性类型,不支持的接口"));
    }
    if (json)
        (*json)["result"] = "ok";
}

// Runs the request in one transaction, committed on success. False (rolled back) when a read
// transaction lost the write lock to another connection.
bool runInTransaction(FrontEnd frontEnd, ASEnterprise* enterprise, ASDBConnection& connection, const Request& request,
                      Json::Value* json, QString* xml, bool read) {
    try {
        if (read)
            connection.BeginReadTrans();
        else
            connection.BeginTrans();
        dispatch(frontEnd, enterprise, &connection, request, json, xml);
        // A service may have caught the failed statement and gone on without its change.
        if (read && connection.LostWriteRace()) {
            while (connection.TransLevel() > 0)
                connection.RollbackTrans();
            return false;
        }
        connection.CommitTrans();
        return true;
    } catch (const std::exception& e) {
        while (connection.TransLevel() > 0)
            connection.RollbackTrans();
        if (read && connection.LostWriteRace())
            return false;
        // Only errors of our own class are answered as failures; others reach the framework.
        if (dynamic_cast<const Exception*>(&e))
            throw Failure(qv::messageOf(e));
        throw;
    }
}

} // namespace

QString errorPrefix() {
    return QStringLiteral("服务器返回错误信息如下:");
}

std::string styled(const Json::Value& answer) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    return writer.write(answer);
#pragma GCC diagnostic pop
}

QVInvokerDB* GetDBInvoker(const QString& enterpriseCode) {
    ASMarketplace* market = GetWSMarketplace();
    if (qv::trimStr(enterpriseCode).isEmpty())
        throw Exception(QStringLiteral("必须提供企业代码"));
    ASEnterprise* enterprise = market->GetEnterprise(enterpriseCode);
    auto* invoker = qobject_cast<QVInvokerDB*>(enterprise->getInvoker());
    if (!invoker)
        throw Exception(QStringLiteral("无法找到调用对象") + enterpriseCode);
    return invoker;
}

void RunRestfulCommand(FrontEnd frontEnd, const Request& request, Json::Value* json, QString* xml) {
    QString mdm, entity, att;
    PCTools::GetPartOfERI(request.eri, mdm, entity, att);
    QVInvokerDB* invoker = GetDBInvoker(mdm);
    ASEnterprise* enterprise = invoker->GetEnterprise();
    // The marketplace outlives the request even when the library lets it go meanwhile.
    const std::shared_ptr<ASMarketplace> hold = enterprise->holdMarketplace();
    std::unique_ptr<ASDBConnection> connection = invoker->CreateDBConnection();
    // A read runs beside the other requests. Should it write after all (an adapter of the
    // retrieval) and find another request holding the write lock, it runs again from the start
    // as every other request does: holding the lock from its beginning.
    if (isRead(request.operation)) {
        const Json::Value jsonBefore = json ? *json : Json::Value();
        const QString xmlBefore = xml ? *xml : QString();
        if (runInTransaction(frontEnd, enterprise, *connection, request, json, xml, true))
            return;
        if (json)
            *json = jsonBefore;
        if (xml)
            *xml = xmlBefore;
    }
    runInTransaction(frontEnd, enterprise, *connection, request, json, xml, false);
}

} // namespace QVWebRest
