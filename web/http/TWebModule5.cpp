/*
 * Serves a small set of fixed paths by handing each request to the action listed for its path.
 * Most actions read text fields from the exchange, call the shared QVWebRest layer or the
 * marketplace, and build a JSON value that leaves through writeJson, which adds the cross-origin
 * header. A QVWebRest::Failure caught by an action becomes a JSON answer with result "error";
 * other exceptions pass on to the caller of dispatch. The one piece of shared state is the allowed
 * origin, set by readSettings and read under the same lock for each JSON answer.
 */
#include "web/http/TWebModule5.h"

#include "appserver/market/ASMarketplace.h"
#include "core/base/PCStringList.h"
#include "core/data/PCJsonStyled.h"
#include "platform/QVLog.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"
#include "web/common/QVWebExchange.h"
#include "web/common/QVWebLog.h"
#include "web/common/QVWebLogin.h"
#include "web/common/QVWebRestDispatch.h"

#include <mutex>

namespace {

std::mutex gSettingsLock;
QString gAllowOrigin = QStringLiteral("*");

// Returns a copy made under the lock, so the caller can go on using it while readSettings replaces
// the original.
QString allowOrigin() {
    std::lock_guard guard(gSettingsLock);
    return gAllowOrigin;
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The answer of a failure caught by an action.
void failed(Json::Value& answer, const QString& message) {
    // Members already in the answer stay, and the HTTP status is left as it was, so a client has
    // to look at "result" to notice the failure.
    answer["message"] = utf8(QVWebRest::errorPrefix() + QStringLiteral("\r") + message);
    answer["result"] = "error";
}

void writeJson(QVWebExchange& exchange, const std::string& text) {
    exchange.setHeader(QStringLiteral("Access-Control-Allow-Origin"), allowOrigin());
    exchange.setContent(QByteArray::fromStdString(text), QStringLiteral("application/json; charset=utf-8"));
}

} // namespace

void TWebModule5::readSettings() {
    const QString value =
        QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("ACCESSCONTROLALLOWORIGIN"))
            .value_or(QStringLiteral("*"));
    // The setting is read before the lock is taken, so requests wait for no more than the
    // assignment.
    std::lock_guard guard(gSettingsLock);
    gAllowOrigin = value;
}

void TWebModule5::WriteJsonResponse(QVWebExchange& exchange, const Json::Value& answer) {
    writeJson(exchange, QVWebRest::styled(answer));
}

bool TWebModule5::dispatch(QVWebExchange& exchange) {
    static const struct {
        const char* path;
        void (*action)(QVWebExchange&);
    } actions[] = {
        {"/connect", WebModule5connectAction},
        {"/disconnect", WebModule5disconnectAction},
        {"/exeRestfulCommand", WebModule5exeRestfulCommandAction},
        {"/enterprises", WebModule5enterprisesAction},
        {"/info", WebModule5infoAction},
    };
    const QString path = exchange.pathInfo();
    // The whole path has to match, in any letter case: "/Connect" finds the connect action, while
    // "/connect/" finds none.
    for (const auto& a : actions)
        if (path.compare(QLatin1String(a.path), Qt::CaseInsensitive) == 0) {
            a.action(exchange);
            return true;
        }
    return false;
}

void TWebModule5::WebModule5connectAction(QVWebExchange& exchange) {
    const QString enterpriseCode = exchange.field(QStringLiteral("asEnterpriseCode"));
    const QString userPass = exchange.field(QStringLiteral("asUserPass"));
    const QString userCode = exchange.field(QStringLiteral("asUserCode"));
    Json::Value answer(Json::objectValue);
    // Errors of the lookup are no Failure: they reach the host as errors (its error page), not as JSON.
    try {
        QString properties;
        const QString sessionID = QVWebRest::Connect(enterpriseCode, userCode, userPass, properties);
        // Filled in only once Connect has returned, so a Failure leaves no half-built value beside
        // the error.
        answer["result"] = "ok";
        answer["value"]["sessionid"] = utf8(sessionID);
        answer["value"]["userproperty"] = utf8(properties);
    } catch (const QVWebRest::Failure& e) {
        failed(answer, e.message());
    }
    WriteJsonResponse(exchange, answer);
}

void TWebModule5::WebModule5disconnectAction(QVWebExchange& exchange) {
    const QString enterpriseCode = exchange.field(QStringLiteral("asEnterpriseCode"));
    const QString sessionID = exchange.field(QStringLiteral("asSessionID"));
    Json::Value answer(Json::objectValue);
    try {
        QVWebRest::Disconnect(enterpriseCode, sessionID);
        answer["result"] = "ok";
    } catch (const QVWebRest::Failure& e) {
        failed(answer, e.message());
    }
    WriteJsonResponse(exchange, answer);
}

void TWebModule5::WebModule5exeRestfulCommandAction(QVWebExchange& exchange) {
    const QVWebRest::Request request{
        exchange.field(QStringLiteral("asSessionID")), exchange.field(QStringLiteral("asERI")),
        exchange.field(QStringLiteral("asOperation")), exchange.field(QStringLiteral("asParams")),
        exchange.field(QStringLiteral("page")),        exchange.field(QStringLiteral("rows"))};
    Json::Value answer(Json::objectValue);
    PCJsonStyledObject written; // the answer, when the service lays it out itself
    try {
        // The null stands for the plain text target, which the SOAP side uses instead. Whatever
        // the answer held when a Failure came is still sent, with result and message set over it.
        QVWebRest::RunRestfulCommand(QVWebRest::FrontEnd::Http, request, &answer, nullptr, &written);
    } catch (const QVWebRest::Failure& e) {
        failed(answer, e.message());
    }
    writeJson(exchange, QVWebRest::styled(answer, written));
}

void TWebModule5::WebModule5enterprisesAction(QVWebExchange& exchange) {
    const PCStringList codes(GetWSMarketplace()->GetAvailableEnterprises(), QStringLiteral("~"));
    Json::Value answer; // null while nothing is appended
    // The first append turns the null value into an array: "A~B" is answered as ["A","B"], while
    // no codes at all give null, not [].
    for (int i = 0; i < codes.Count(); ++i)
        answer.append(utf8(codes.Strings(i)));
    WriteJsonResponse(exchange, answer);
}

void TWebModule5::WebModule5infoAction(QVWebExchange& exchange) {
    exchange.setContent(
        QStringLiteral("<h1> Quorvane HTTP Interface 接口</h1> \tString connect(string asEnterpriseCode, "
                       "string asUserCode, string asUserPass, string asUserPropertys)  <br/>\tString "
                       "disconnect(string asEnterpriseCode, string asSessionID)  <br/>\tString "
                       "exeRestfulCommand(string asSessionID, string asERI, string asOperation, string "
                       "asParams) <br/>\tString enterprises()")
            .toUtf8(),
        QStringLiteral("text/html; charset=utf-8"));
}
