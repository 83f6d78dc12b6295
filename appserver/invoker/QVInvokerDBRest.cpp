// The web front ends' road through the database invoker: their single requests on one metadata
// object, the log-in and the log-off. The session, the rights and the transaction are the
// batch's own (QVInvokerDB.cpp); the service is the registry's choice for the definition.
#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASLoginService.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/market/ASSessionMngr.h"
#include "core/base/PCCommands.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/data/PCJsonStyled.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <json/reader.h>
#include <json/value.h>

#include <memory>
#include <sstream>

namespace {

const QString kClassName = QStringLiteral("QVInvokerDB");

// Reads are GET (edit records, data sets, views) and METAGET; every other operation may write.
bool isRead(const QString& operation) {
    const QString op = qv::upTrim(operation);
    return op == QLatin1String("GET") || op == QLatin1String("METAGET");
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

// The work's errors of our own class become a QVRestFailure; others pass on as raised.
template <class Work> auto asRestFailure(Work&& work) {
    try {
        return work();
    } catch (const QVRestFailure&) {
        throw;
    } catch (const Exception& e) {
        throw QVRestFailure(e.message());
    }
}

} // namespace

QVInvokerDB* QVInvokerDB::OfEnterprise(ASMarketplace* market, const QString& enterpriseCode) {
    if (qv::trimStr(enterpriseCode).isEmpty())
        throw Exception(QStringLiteral("必须提供企业代码"));
    return &Of<QVInvokerDB>(market->GetEnterprise(enterpriseCode), enterpriseCode);
}

QString QVInvokerDB::Login(const QString& eri, const QString& userCode, const QString& userPass, QString& properties) {
    const std::unique_ptr<ASDBConnection> connection = CreateDBConnection();
    return asRestFailure([&] {
        const std::unique_ptr<ASService> service =
            CreateServiceA(QStringLiteral("RIGHT"), ASBatchContext::of(connection.get()), eri);
        auto* login = dynamic_cast<ASLoginService*>(service.get());
        if (!login)
            ASServiceRegistry::RefuseCreation(QStringLiteral("RIGHT"), kClassName);
        return login->LoginNew(userCode, userPass, properties);
    });
}

void QVInvokerDB::LogOff(const QString& sessionID) {
    const std::unique_ptr<ASDBConnection> connection = CreateDBConnection();
    asRestFailure([&] {
        // An enterprise outside a marketplace holds no sessions: nothing to end.
        if (ASMarketplace* market = enterprise_->getMarketplace())
            market->getSessionMngr()->LogOff(sessionID, connection.get());
    });
}

void QVInvokerDB::ExecuteRestful(QVRestFrontEnd frontEnd, const QVRestRequest& request, Json::Value* json, QString* xml,
                                 PCJsonStyledObject* styled) {
    if (!json)
        styled = nullptr;
    // An answer laid out by the service, wanted as a tree after all: the members it holds, read
    // back from its own text, set as the service would have set them.
    const auto intoTree = [&] {
        if (!styled || styled->empty())
            return;
        Json::Value members;
        Json::CharReaderBuilder builder;
        std::string errors;
        const std::string text = styled->text();
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (reader->parse(text.data(), text.data() + text.size(), &members, &errors) && members.isObject())
            for (auto it = members.begin(); it != members.end(); ++it)
                (*json)[it.name()] = *it;
        styled->clear();
    };
    // The marketplace outlives the request even when the process lets it go meanwhile.
    const std::shared_ptr<ASMarketplace> hold = enterprise_->holdMarketplace();
    std::unique_ptr<ASDBConnection> connection = batchConnection();
    // The request's context, handed to the service that serves it.
    ASBatchContext& context = ASBatchContext::of(connection.get());
    auto run = [&](bool read) {
        try {
            return runInTransaction(*connection, read,
                                    [&] { runRestful(frontEnd, context, request, json, xml, styled); });
        } catch (const std::exception& e) {
            intoTree();
            // Only errors of our own class are answered as failures; others reach the front end.
            if (dynamic_cast<const Exception*>(&e))
                throw QVRestFailure(qv::messageOf(e));
            throw;
        }
    };
    // A read runs beside the other requests. Should it write after all (an adapter of the
    // retrieval) and find another request holding the write lock, it runs again from the start
    // as every other request does: holding the lock from its beginning.
    if (isRead(request.operation)) {
        const Json::Value jsonBefore = json ? *json : Json::Value();
        const QString xmlBefore = xml ? *xml : QString();
        if (run(true))
            return;
        if (json)
            *json = jsonBefore;
        if (styled)
            styled->clear();
        if (xml)
            *xml = xmlBefore;
    }
    run(false);
}

void QVInvokerDB::runRestful(QVRestFrontEnd frontEnd, ASBatchContext& context, const QVRestRequest& request,
                             Json::Value* json, QString* xml, PCJsonStyledObject* styled) const {
    PCCommands commands;
    commands.SessionID = request.sessionID;
    bindSession(commands, context, true);
    const std::shared_ptr<PCLoginSession> session = context.Session;

    // A read needs some action of the user on the attribute, every other operation the action
    // its parameters name; the right is checked once the definition is known to be served here.
    const auto checkTheRight = [&] {
        QString mdm, entity, att;
        PCTools::GetPartOfERI(request.eri, mdm, entity, att);
        const QString eri = mdm + QLatin1Char('.') + entity + QLatin1Char('.') + att;
        const QString action = isRead(request.operation) ? QString() : actionOf(request.params, json != nullptr);
        checkRight(session.get(), eri, action, [&] {
            return QStringLiteral("%1 on %2 by %3").arg(qv::upTrim(request.operation), eri, session->getUserCode()) +
                   (action.isEmpty() ? QString() : QStringLiteral(" action ") + action);
        });
    };
    const QString serviceName = ASServiceRegistry::ServiceOfDefinition(
        enterprise_->getAttDef(request.eri), request.eri,
        {kClassName, QStringLiteral("属性定义不存在") + request.eri,
         frontEnd == QVRestFrontEnd::Soap ? QStringLiteral("(*非公开属性*)") : QStringLiteral("非公开属性"),
         QStringLiteral("错误属性类型,不支持的接口")},
        request.operation, true, checkTheRight);
    const std::unique_ptr<ASService> service = CreateServiceA(serviceName, context, request.eri);
    service->ExeRestful(ASRestCall{request.operation, request.params, request.page, request.rows, styled}, json, xml);
    if (styled && !styled->empty())
        styled->setMember("result", "\"ok\"");
    else if (json)
        (*json)[Json::StaticString("result")] = Json::StaticString("ok");
}
