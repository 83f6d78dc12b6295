// HTTP calls of the marketplace: forms posted to services outside the application server (the
// deployment server of an enterprise, the reader service of the shell) with a JSON answer. The
// calls are synchronous on the caller's thread; the time limit is the settings item
// HTTPTIMEOUT (seconds) of SOFTWARE\Quorvane, 30 when absent. An https address has its server
// certificate verified. Neither the fields nor the answers are logged: they carry the
// deployment's KEY and the definitions.
#include "client/base/kernel/PPMarketplace.h"

#include "core/base/XMLNode.h"
#include "core/gui/QVUserInteraction.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QUrl>

#include <httplib.h>
#include <json/json.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Longest answer body that is put into an error message (and so shown to the user).
constexpr qsizetype kShownBody = 2000;

// Gives the limit for one request in seconds. The setting is read anew at each call, so a changed
// value takes effect without a restart.
int timeoutSeconds() {
    bool ok = false;
    const int seconds = QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("HTTPTIMEOUT"))
                            .value_or(QString())
                            .toInt(&ok);
    // A missing item arrives here as an empty text, which fails the conversion like "abc" does;
    // both give 30, and so do "0" and "-5".
    return ok && seconds > 0 ? seconds : 30;
}

// A body that becomes an error message: trimmed and cut, shown as plain text by the windows.
QString shownBody(const QString& body) {
    // Trimming comes before the measuring, so blanks around the answer don't use up the limit. A
    // cut text is one character longer than kShownBody because of the ellipsis.
    const QString text = qv::trimStr(body);
    return text.size() > kShownBody ? text.left(kShownBody) + QStringLiteral("…") : text;
}

// Cookies the servers set, per host, for the rest of the run (never written anywhere).
std::mutex cookiesLock;
// The caller must hold cookiesLock for as long as it uses the returned reference. The outer key is
// the host in lower case, the inner one the cookie's name.
std::map<std::string, std::map<std::string, std::string>>& cookies() {
    static std::map<std::string, std::map<std::string, std::string>> jar;
    return jar;
}

// A cookie sent again under the same name replaces the earlier value for that host.
void keepCookies(const std::string& host, const httplib::Response& response) {
    std::lock_guard<std::mutex> guard(cookiesLock);
    // A response may carry several Set-Cookie headers, hence the range and not a single lookup.
    const auto range = response.headers.equal_range("Set-Cookie");
    for (auto it = range.first; it != range.second; ++it) {
        // Only the pair before the first ";" is kept: "SID=abc; Path=/" gives "SID=abc", and the
        // attributes are dropped. Without a ";" find gives npos and substr takes the whole text.
        const std::string pair = it->second.substr(0, it->second.find(';'));
        const size_t eq = pair.find('=');
        // A pair without "=" or with an empty name is skipped. The split is at the first "=", so
        // "a=b=c" keeps "b=c" as its value, and "a=" is kept with an empty one.
        if (eq != std::string::npos && eq > 0)
            cookies()[host][pair.substr(0, eq)] = pair.substr(eq + 1);
    }
}

// Joins the host's cookies as "a=1; b=2", in the order of their names. The lock is needed though
// this looks like a read: the [] lookup adds an empty entry for a host not seen before.
httplib::Headers cookieHeader(const std::string& host) {
    std::lock_guard<std::mutex> guard(cookiesLock);
    std::string text;
    for (const auto& [name, value] : cookies()[host])
        text += (text.empty() ? "" : "; ") + name + "=" + value;
    // Without cookies no header is given at all, rather than a Cookie header with an empty value.
    return text.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", text}};
}

// Redirects followed in one call. Hops 0 to 4 may move on, so at most six requests go out; a
// redirect in the sixth answer ends as an HTTP status error.
constexpr int kRedirects = 5;

// Posts the fields as a form (each "name=value": the value after the first "="), answers the body.
// Redirects are followed (307 and 308 post again, the others fetch), never from https to http.
QString post(const QString& address, const QStringList& fields) {
    QUrl url(qv::trimStr(address));
    httplib::Params params;
    for (const QString& field : fields) {
        // A field without "=" is sent as a name with an empty value; "param=a=b" gives the name
        // "param" and the value "a=b".
        const qsizetype eq = field.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? field : field.left(eq);
        const QString value = eq < 0 ? QString() : field.mid(eq + 1);
        params.emplace(name.toStdString(), value.toStdString());
    }
    // Once a redirect has turned the call into a fetch it stays one, even if a later hop answers
    // 307 or 308.
    bool posting = true;
    for (int hop = 0;; ++hop) {
        // The check is inside the loop so that it covers redirect targets too: a Location with
        // another scheme or without a host stops here. The message names the address the caller
        // gave, not the target.
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            throw Exception(QStringLiteral("错误的地址:") + address);
        const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
        // Each hop builds its own client, because a redirect may change the scheme, host or port
        // that a client is bound to.
        httplib::Client client(
            (scheme + QStringLiteral("://") + url.host() + QLatin1Char(':') + QString::number(port)).toStdString());
        client.enable_server_certificate_verification(true);
        // The limit is set on each hop's client and separately for connecting, reading and
        // writing, so a whole call can last longer than the configured seconds.
        const int limit = timeoutSeconds();
        client.set_connection_timeout(limit, 0);
        client.set_read_timeout(limit, 0);
        client.set_write_timeout(limit, 0);
        // The path and query stay percent-encoded, as they go into the request line as they are.
        // An address without a path asks for "/".
        QString path = url.path(QUrl::FullyEncoded);
        if (path.isEmpty())
            path = QStringLiteral("/");
        if (url.hasQuery())
            path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
        const std::string host = url.host().toLower().toStdString();
        const httplib::Headers headers = cookieHeader(host);
        const httplib::Result answer =
            posting ? client.Post(path.toStdString(), headers, params) : client.Get(path.toStdString(), headers);
        // No answer came at all, for example a failed connection, a timeout or a refused
        // certificate. A status such as 404 is an answer and is handled further down.
        if (!answer)
            throw Exception(QStringLiteral("无法连接") + url.toString(QUrl::RemoveUserInfo) + QLatin1Char(':') +
                            QString::fromStdString(httplib::to_string(answer.error())));
        // Must come before the redirect is followed: a cookie set by the redirecting answer, as
        // logins often do, is then sent with the next hop to the same host.
        keepCookies(host, *answer);
        if (answer->status >= 300 && answer->status < 400 && answer->has_header("Location") && hop < kRedirects) {
            // Location may be relative; resolved against the current address it takes over the
            // scheme and host, so a relative one on https passes the check below.
            const QUrl next = url.resolved(QUrl(QString::fromStdString(answer->get_header_value("Location"))));
            if (scheme == QLatin1String("https") && next.scheme().toLower() != QLatin1String("https"))
                throw Exception(QStringLiteral("错误的地址:") + next.toString(QUrl::RemoveUserInfo));
            posting = posting && (answer->status == 307 || answer->status == 308);
            url = next;
            continue;
        }
        // Also reached by a redirect without Location or beyond the hop limit. Only a 2xx answer
        // gives its body back.
        if (answer->status < 200 || answer->status >= 300)
            throw Exception(
                QStringLiteral("HTTP/1.1 %1 %2").arg(answer->status).arg(QString::fromStdString(answer->reason)));
        return QString::fromUtf8(answer->body);
    }
}

// Parses the answer and guarantees the callers an object with a "result" member. A body that isn't
// JSON, such as an HTML error page, becomes the error message itself, shortened by shownBody.
Json::Value parseAnswer(const QString& body) {
    Json::Value root;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const QByteArray bytes = body.toUtf8();
    std::string errors;
    if (!reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &root, &errors))
        throw Exception(shownBody(body));
    // isObject has to be asked first, since isMember may only be called on an object or null.
    if (!root.isObject() || !root.isMember("result"))
        throw Exception(QStringLiteral("没有结果对象"));
    return root;
}

// Gives a member as text. A missing member and a JSON null both give an empty string. Other types
// are written as JSON, so 5 becomes "5"; the trim removes the line end that toStyledString adds.
QString member(const Json::Value& root, const char* name) {
    const Json::Value& v = root[name];
    if (v.isNull())
        return QString();
    return v.isString() ? QString::fromStdString(v.asString()) : QString::fromStdString(v.toStyledString()).trimmed();
}

// The answer's object when its result is ok (any case, trimmed); "调用错误" + message otherwise.
Json::Value okAnswer(const QString& address, const QStringList& fields) {
    const Json::Value root = parseAnswer(post(address, fields));
    if (qv::upTrim(member(root, "result")) != QLatin1String("OK"))
        throw Exception(QStringLiteral("调用错误") + member(root, "message"));
    return root;
}

// The empty indentation makes the writer put everything on one line, without line breaks between
// the members.
QString jsonText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return QString::fromStdString(Json::writeString(builder, value));
}

// The web broker's URL encoding: letters, digits and *@._-$!'() stay, a blank becomes "+", every
// other byte of the UTF-8 text is written %XX.
QString httpEncode(const QString& text) {
    // Letters and digits are tested by range below; this holds just the other bytes that stay as
    // they are.
    static const QByteArray plain = QByteArrayLiteral("*@._-$!'()");
    QString out;
    for (const char c : text.toUtf8()) {
        // Without the cast, a signed char above 0x7F would turn negative and print as a long hex
        // number. "é" is the bytes C3 A9 and gives "%C3%A9"; a line feed gives "%0A" thanks to the
        // zero padding.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || plain.contains(c))
            out += QLatin1Char(c);
        else if (c == ' ')
            out += QLatin1Char('+');
        else
            out += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// The deployment settings of an enterprise: a sub-node of its ".ENTERPRISE" "DEFAULT" definition.
struct Deployment {
    // The values are kept as the definition has them; configured() ignores KEY and RELOAD, so
    // these may be empty in a usable deployment.
    QString url, dplID, systemID, key, reload;
    bool configured() const {
        return !qv::trimStr(url).isEmpty() && !qv::trimStr(dplID).isEmpty() && !qv::trimStr(systemID).isEmpty();
    }
};

// Reads the sub-node named by node, "SRP" or "SRPDEPLOY" here. When it is absent, all fields stay
// empty and configured() answers false, which is how the callers notice it.
Deployment deploymentOf(PPMarketplace* market, const QString& enterpriseCode, const char* node) {
    PCAttributeDef* def = market->GetAttDefByERI(qv::upTrim(enterpriseCode) + QStringLiteral(".ENTERPRISE.DEFAULT"));
    const XMLNode n = def->getSubDefNode(QString::fromLatin1(node));
    if (!n)
        return {};
    return {n.Attributes(QStringLiteral("URL")), n.Attributes(QStringLiteral("DPLID")),
            n.Attributes(QStringLiteral("SYSTEMID")), n.Attributes(QStringLiteral("KEY")),
            n.Attributes(QStringLiteral("RELOAD"))};
}

// The "info" field that tells the service which path and operation is called. Its systemid is
// fixed; the enterprise's own SYSTEMID travels in "param" instead.
QString infoText(const QString& dplID, const char* path, const char* operation) {
    Json::Value info(Json::objectValue);
    info["deploymentid"] = dplID.toStdString();
    info["systemid"] = "2";
    info["path"] = path;
    info["operation"] = operation;
    return jsonText(info);
}

// "param" is encoded here and once more when the form is built, and "encode=1" goes along with it.
// "info" gets only the form's own encoding.
QStringList encodedFields(const Json::Value& param, const QString& info) {
    return {QStringLiteral("param=") + httpEncode(jsonText(param)), QStringLiteral("encode=1"),
            QStringLiteral("info=") + info};
}

const char kSystemManager[] = "SYSTEM.DEPLOYMENT_SYSTEMMNGR";

} // namespace

QString PPMarketplace::HttpPost(const QString& address, const QStringList& fields) {
    return post(address, fields);
}

// Gives the answer's "message". Any failure is shown to the user and then thrown on unchanged, so
// callers still have to handle it but needn't show it again.
QString PPMarketplace::HttpCall(const QString& address, const QStringList& fields) {
    try {
        return member(okAnswer(address, fields), "message");
    } catch (const std::exception& e) {
        QVUserInteraction::current().messageBox(qv::messageOf(e), QString(), 0);
        throw;
    }
}

// Gives the answer's "returnvalue", empty when the answer has none. Unlike HttpCall it shows
// nothing; a failure reaches the caller only as an exception.
QString PPMarketplace::HttpCallSrp(const QString& address, const QStringList& fields) {
    return member(okAnswer(address, fields), "returnvalue");
}

bool PPMarketplace::hasSrp(const QString& enterpriseCode) {
    return deploymentOf(this, enterpriseCode, "SRP").configured();
}

bool PPMarketplace::reloadSrp(const QString& enterpriseCode) {
    const Deployment d = deploymentOf(this, enterpriseCode, "SRP");
    return d.configured() && qv::upTrim(d.reload) == QLatin1String("TRUE");
}

// An empty result can mean that no service is configured as well as that the answer had no value;
// hasSrp tells them apart. Here "param" is the bare system ID, not a JSON object, so it goes
// without encodedFields.
QString PPMarketplace::HttpCallSrpMetaInfo(const QString& enterpriseCode) {
    const Deployment d = deploymentOf(this, enterpriseCode, "SRP");
    if (!d.configured())
        return QString();
    return HttpCallSrp(d.url, {QStringLiteral("param=") + d.systemID,
                               QStringLiteral("info=") + infoText(d.dplID, kSystemManager, "inf")});
}

// Does nothing, without an error, when the enterprise has no service configured. The answer's
// value is dropped; a refused update shows up as the exception from HttpCallSrp.
void PPMarketplace::HttpCallSrpUpdateMeta(const QString& enterpriseCode, const QString& definitions, bool fullUpdate) {
    const Deployment d = deploymentOf(this, enterpriseCode, "SRP");
    if (!d.configured())
        return;
    Json::Value param(Json::objectValue);
    param["id"] = d.systemID.toStdString();
    param["id1"] = qv::upTrim(d.reload) == QLatin1String("TRUE") ? "1" : "0";
    param["code"] = definitions.toStdString();
    // "id2" is left out entirely for a partial update, not sent as "0" like "id1".
    if (fullUpdate)
        param["id2"] = "1";
    param["code1"] = d.key.toStdString();
    HttpCallSrp(d.url, encodedFields(param, infoText(d.dplID, kSystemManager, "set")));
}

// Needs two configured sub-nodes, "SRP" and "SRPDEPLOY"; when either is incomplete the call ends
// silently and nothing is sent.
void PPMarketplace::HttpCallSrpSynMeta(const QString& enterpriseCode, const QString& text) {
    const Deployment d = deploymentOf(this, enterpriseCode, "SRP");
    if (!d.configured())
        return;
    const Deployment target = deploymentOf(this, enterpriseCode, "SRPDEPLOY");
    if (!target.configured())
        return;
    Json::Value param(Json::objectValue);
    param["id"] = d.systemID.toStdString();
    param["code"] = target.url.toStdString();
    param["id1"] = target.dplID.toStdString();
    param["id2"] = target.systemID.toStdString();
    param["code1"] = text.toStdString();
    HttpCallSrp(target.url, encodedFields(param, infoText(d.dplID, kSystemManager, "syn")));
}

QString PPMarketplace::HttpCallSrpExportJasper(const QString& enterpriseCode, const QString& dataSetERI,
                                               const QString& formatCode) {
    const Deployment d = deploymentOf(this, enterpriseCode, "SRP");
    if (!d.configured())
        return QString();
    Json::Value param(Json::objectValue);
    param["id"] = d.systemID.toStdString();
    param["code"] = dataSetERI.toStdString();
    param["code1"] = d.key.toStdString();
    param["code2"] = formatCode.toStdString();
    return HttpCallSrp(
        d.url, encodedFields(param, infoText(d.dplID, "SYSTEM.DEPLOYMENT_SYSTEMMNGR:DATASET_TEMPLATE", "export")));
}
