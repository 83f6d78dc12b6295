/*
 * Calls the web node's SOAP service over HTTP or HTTPS. Each operation of the proxy is packed as
 * named text parts, written as an envelope and posted by the transport, and the answer is taken
 * apart into the return value and the in-and-out arguments. The transport derives the service
 * address, borrows a connection from a process-wide pool and gives it back once an answer has
 * arrived. Address parts and the quoted action are cached per thread, while the pool is shared
 * under a mutex. Failures to connect, unexpected HTTP statuses and malformed return values surface
 * as exceptions.
 */
#include "appserver/invoker/IQVWebInvokerModual.h"

#include "appserver/invoker/QVHttpConnection.h"
#include "appserver/invoker/QVSoapEnvelope.h"
#include "platform/Exception.h"

#include <QUrl>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// These texts are part of the wire format. The namespace goes into every request and also begins
// each SOAP action, so changing it changes both.
const QString IQVWebInvokerModual::Namespace = QStringLiteral("urn:QVWebInvokerModual-IQVWebInvokerModual");
const QString IQVWebInvokerModual::WSDLEncoding = QStringLiteral("utf-8");
// The part of an answer that holds the operation's own result; returned() and enterprises() look
// it up by this name.
const QString IQVWebInvokerModual::ReturnName = QStringLiteral("return");

// The operation follows a '#': "connect" gives
// "urn:QVWebInvokerModual-IQVWebInvokerModual#connect". The quotes that the header needs are added
// later, in QVSoapTransport::Post.
QString IQVWebInvokerModual::SoapAction(const QString& operationName) {
    return QStringLiteral("urn:QVWebInvokerModual-IQVWebInvokerModual#") + operationName;
}

namespace {

// One switch for the whole process, atomic because transports may be created on one thread while
// another sets it. It is read only when limits are assigned, so transports that already exist keep
// theirs.
std::atomic<bool> gWebLibraryTimeouts{false};

// Splits milliseconds into the seconds and microseconds that cpp-httplib takes: 1500 ms becomes 1
// s and 500000 µs. The setter comes in as a member pointer, so that one conversion serves all
// three limits.
void setTimeout(httplib::ClientImpl& client, void (httplib::ClientImpl::*set)(time_t, time_t), int ms) {
    (client.*set)(time_t(ms / 1000), time_t(ms % 1000) * 1000);
}

// The web node's time limits of the set in use.
void setWebNodeTimeouts(QVSoapTransport& transport) {
    // The limits are in milliseconds. With the switch on they are 60 s to send, 30 s to connect
    // and 600 s to receive; with it off, each is ten times as long.
    const bool web = gWebLibraryTimeouts.load();
    transport.SendTimeout = web ? 60000 : 600000;
    transport.ConnectTimeout = web ? 30000 : 300000;
    transport.ReceiveTimeout = web ? 600000 : 6000000;
}

// One connection to an origin: plain HTTP over our own connection, HTTPS over cpp-httplib's
// client.
class Connection {
public:
    // Connections are owned and destroyed through pointers to this base, both in the pool and in
    // Post, so the destructor has to be virtual for the socket behind them to be closed.
    virtual ~Connection() = default;
    // Posts the envelope; false with the failure's name.
    virtual bool post(const std::string& path, const std::string& soapAction, const QByteArray& envelope,
                      const QVSoapTransport& limits, QVHttpConnection::Answer& answer, std::string& error) = 0;
};

constexpr char kContentType[] = "text/xml; charset=utf-8";

class PlainConnection : public Connection {
public:
    PlainConnection(const std::string& host, int port) : http_(host, port) {}
    bool post(const std::string& path, const std::string& soapAction, const QByteArray& envelope,
              const QVSoapTransport& limits, QVHttpConnection::Answer& answer, std::string& error) override {
        // The limits are handed over with each request, not fixed at construction, because a
        // pooled connection can serve transports with different limits. The order in the braces is
        // connect, send, receive.
        const QVHttpConnection::Timeouts timeouts{limits.ConnectTimeout, limits.SendTimeout, limits.ReceiveTimeout};
        return http_.post(path, soapAction, kContentType, envelope, timeouts, answer, error);
    }

private:
    QVHttpConnection http_;
};

class TlsConnection : public Connection {
public:
    TlsConnection(const std::string& host, int port) : client_(host, port) {
        // The server's certificate is checked during the handshake. If the check fails, no request
        // is sent, and post reports the failure by its name.
        client_.enable_server_certificate_verification(true);
        // Small writes go out at once instead of waiting to be gathered with later ones, which
        // would delay a short envelope.
        client_.set_tcp_nodelay(true);
        // Without keep-alive the socket would close after each answer, and pooling this client
        // would save no handshake.
        client_.set_keep_alive(true);
    }
    bool post(const std::string& path, const std::string& soapAction, const QByteArray& envelope,
              const QVSoapTransport& limits, QVHttpConnection::Answer& answer, std::string& error) override {
        // Set anew for every request: a client from the pool still carries the limits of the
        // transport that used it last.
        setTimeout(client_, &httplib::ClientImpl::set_connection_timeout, limits.ConnectTimeout);
        setTimeout(client_, &httplib::ClientImpl::set_write_timeout, limits.SendTimeout);
        setTimeout(client_, &httplib::ClientImpl::set_read_timeout, limits.ReceiveTimeout);
        const httplib::Headers headers{{"SOAPAction", soapAction}};
        // The size is passed explicitly, so the body is sent by its length and not up to a first
        // zero byte. The result is empty only when no HTTP answer came; an answer with an error
        // status counts as a result and is judged in Post.
        const httplib::Result result =
            client_.Post(path, headers, envelope.constData(), size_t(envelope.size()), kContentType);
        if (!result) {
            error = httplib::to_string(result.error());
            return false;
        }
        answer.status = result->status;
        answer.body = QByteArray::fromStdString(result->body);
        return true;
    }

private:
    httplib::SSLClient client_;
};

// The idle keep-alive connections of the process, by origin ("scheme://host:port"). A call takes
// one for itself alone (or makes one) and gives it back when it is done, so calls from several
// threads never share a connection and calls in quick succession skip the connect (and the TLS
// handshake). A connection idle for longer than kIdleLimit is closed rather than reused: a server
// that closes idle connections after a second or more (the web host's shortest setting) cannot
// close it while our request is on its way, so a batch is never lost to a stale connection nor
// sent twice. One the server has closed sooner is found closed before the request goes out.
class ConnectionPool {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kIdleLimit = std::chrono::milliseconds(500);
    static constexpr std::size_t kIdlePerOrigin = 8;

    // The first call creates the pool, and the language guarantees that this happens once even
    // when several threads arrive together.
    static ConnectionPool& instance() {
        // Left to the end of the process: a call on another thread may still give one back.
        static auto* pool = new ConnectionPool;
        return *pool;
    }

    // Returns null when no idle connection is left for the origin, and the caller then makes its
    // own. What is returned belongs to the caller alone until giveBack.
    std::unique_ptr<Connection> take(const std::string& origin) {
        std::unique_ptr<Connection> client;
        std::lock_guard<std::mutex> guard(lock_);
        const Clock::time_point now = Clock::now();
        // Expired connections of all origins go first, so whatever is found below has been idle
        // for less than kIdleLimit. This is also the only place where they are cleared out:
        // without calls, idle ones stay open.
        dropExpired(now);
        const auto it = idle_.find(origin);
        if (it != idle_.end() && !it->second.empty()) {
            // Taken from the back, where the most recently returned connection stands. That keeps
            // the rest ordered by age, which dropExpired relies on.
            client = std::move(it->second.back().client);
            it->second.pop_back();
        }
        return client;
    }

    // To be called only after a completed exchange: a connection with half an answer still unread
    // would confuse the next caller.
    void giveBack(const std::string& origin, std::unique_ptr<Connection> client) {
        // Declared before the guard and therefore destroyed after it. Closing a connection beyond
        // the limit thus happens once the mutex is free and does not hold up other threads.
        std::unique_ptr<Connection> surplus;
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<Idle>& idle = idle_[origin];
        // With eight already idle for this origin, a ninth is closed instead of kept. The limit
        // concerns idle connections only; the number in use at one time is not bounded here.
        if (idle.size() >= kIdlePerOrigin)
            surplus = std::move(client);
        else
            idle.push_back(Idle{std::move(client), Clock::now()});
    }

private:
    struct Idle {
        std::unique_ptr<Connection> client;
        // The moment the connection was given back, not when it was opened. A connection in steady
        // use can therefore live far beyond kIdleLimit.
        Clock::time_point since;
    };

    // Needs lock_ held by the caller, as it changes idle_ without taking the mutex itself.
    void dropExpired(Clock::time_point now) {
        for (auto it = idle_.begin(); it != idle_.end();) {
            std::vector<Idle>& idle = it->second;
            // The oldest come first.
            std::size_t fresh = 0;
            // Despite its name, the counter ends as the number of expired entries at the front.
            // With idle times of 700, 520 and 100 ms it stops at 2, and the first two are erased.
            // Exactly 500 ms already counts as expired.
            while (fresh < idle.size() && now - idle[fresh].since >= kIdleLimit)
                ++fresh;
            idle.erase(idle.begin(), idle.begin() + long(fresh));
            // Origins without connections leave the map, so it does not grow with every address
            // ever called. erase returns the next iterator, as the erased one may not be advanced.
            it = idle.empty() ? idle_.erase(it) : std::next(it);
        }
    }

    // Guards idle_ only. No request runs while it is held, so a slow call does not block other
    // threads from taking connections.
    std::mutex lock_;
    std::unordered_map<std::string, std::vector<Idle>> idle_;
};

} // namespace

// A new transport starts with the limits of the switch as it stands at this moment; the caller may
// change them afterwards.
QVSoapTransport::QVSoapTransport() {
    setWebNodeTimeouts(*this);
}

// Affects transports created later and those passed to GetIQVWebInvokerModual later, not ones
// already in use.
void QVSoapTransport::UseWebLibraryTimeouts(bool on) {
    gWebLibraryTimeouts.store(on);
}

// A WSDL location takes precedence over URL. The address to post to is derived from it by
// exchanging the path, so no WSDL document is fetched.
QString QVSoapTransport::ServiceAddress() const {
    if (WSDLLocation.isEmpty())
        return URL;
    QString address = WSDLLocation;
    const QString wsdl = QStringLiteral("/wsdl/IQVWebInvokerModual");
    const qsizetype at = address.lastIndexOf(wsdl, -1, Qt::CaseInsensitive);
    if (at >= 0)
        address.replace(at, wsdl.size(), QStringLiteral("/soap/IQVWebInvokerModual"));
    return address;
}

namespace {

// The parts of a service address a call needs.
struct Target {
    // The text as the caller gave it, kept so that cachedTargetOf can recognise the same address
    // again.
    QString address;
    bool https = false;
    std::string host;
    int port = 0;
    std::string origin; // "scheme://host:port", the pool's key
    std::string path;   // with the query
};

// Accepts only valid http and https addresses with a host and throws for everything else, so the
// code after it can rely on a usable host and port.
Target targetOf(const QString& address) {
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw Exception(QStringLiteral("错误的Web服务地址:") + address);
    Target t;
    t.address = address;
    t.https = scheme == QLatin1String("https");
    t.host = url.host().toStdString();
    // A missing port becomes the scheme's usual one, 443 for https and 80 for http.
    t.port = url.port(t.https ? 443 : 80);
    t.origin = (scheme + QStringLiteral("://") + url.host() + QLatin1Char(':') + QString::number(t.port)).toStdString();
    // The request line needs the percent-encoded form; a decoded path could contain spaces. An
    // address without a path asks for "/".
    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (url.hasQuery())
        path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    t.path = path.toStdString();
    return t;
}

// Calls in a row mostly go to one address: the thread keeps the last one taken apart.
const Target& cachedTargetOf(const QString& address) {
    // The returned reference points into this thread's cache and holds until the same thread asks
    // for another address.
    thread_local Target last;
    // The null test matters for an empty address: Qt treats null and empty strings as equal, so
    // without it the first such call would return a blank target instead of the exception. If
    // targetOf throws, the old entry stays intact.
    if (last.address.isNull() || last.address != address)
        last = targetOf(address);
    return last;
}

} // namespace

// Sends one envelope and returns the body of the answer. It does not retry: a failed request is
// reported to the caller, who has to decide whether sending again could carry it out twice.
QByteArray QVSoapTransport::Post(const QString& soapAction, const QByteArray& envelope) {
    const QString address = ServiceAddress();
    const Target& target = cachedTargetOf(address);
    const std::string& origin = target.origin;
    // A pooled connection may come from another transport with the same origin, as only scheme,
    // host and port matter for sharing.
    std::unique_ptr<Connection> connection = ConnectionPool::instance().take(origin);
    if (!connection) {
        if (target.https)
            connection = std::make_unique<TlsConnection>(target.host, target.port);
        else
            connection = std::make_unique<PlainConnection>(target.host, target.port);
    }
    // Calls in a row mostly name one action: the thread keeps the last one quoted.
    thread_local QString lastAction;
    thread_local std::string quotedAction;
    // The null test makes the first call on a thread fill the cache even for an empty action. The
    // key is stored last, so a failed conversion cannot leave it paired with the wrong quoted
    // text.
    if (lastAction.isNull() || lastAction != soapAction) {
        quotedAction = ('"' + soapAction + '"').toStdString();
        lastAction = soapAction;
    }
    QVHttpConnection::Answer answer;
    std::string error;
    // The transport itself is passed for its limits, so changes to them take effect with the next
    // call.
    const bool answered = connection->post(target.path, quotedAction, envelope, *this, answer, error);
    // A connection that failed is dropped; one the server closed after its answer reconnects on
    // its next use.
    if (answered)
        ConnectionPool::instance().giveBack(origin, std::move(connection));
    // Only a missing answer ends here. An answer with an unwanted status, such as 404, has already
    // returned its connection to the pool, since the exchange itself was complete.
    if (!answered)
        throw Exception(QStringLiteral("无法调用Web服务") + address + QLatin1Char(':') + QString::fromStdString(error));
    // A SOAP fault comes with status 500 and is read from the body; other answers are errors.
    if (answer.status != 200 && answer.status != 500)
        throw Exception(QStringLiteral("无法调用Web服务") + address + QStringLiteral(":HTTP ") +
                        QString::number(answer.status));
    // A member of a local is not moved implicitly on return, hence the explicit move.
    return std::move(answer.body);
}

namespace {

// Every operation is one envelope out and one back: the answer's "return" and the texts of the
// in-and-out parts, by name.
class WebInvokerProxy : public IQVWebInvokerModual {
public:
    // The transport is shared with the caller, who can still adjust its address or limits between
    // calls.
    explicit WebInvokerProxy(std::shared_ptr<QVSoapTransport> transport) : transport_(std::move(transport)) {}

    int ExeCommands(const QString& asEnterpriseCode, const QString& asPath, const QString& asParams, QString& asResults,
                    QString& asMessage) override {
        const QVSoapMessage answer =
            call(QStringLiteral("ExeCommands"), {{QStringLiteral("asEnterpriseCode"), asEnterpriseCode},
                                                 {QStringLiteral("asPath"), asPath},
                                                 {QStringLiteral("asParams"), asParams},
                                                 {QStringLiteral("asResults"), asResults},
                                                 {QStringLiteral("asMessage"), asMessage}});
        // The in-and-out arguments are filled before the return value is parsed, so they hold the
        // answer's texts even when returned() throws.
        takeOut(answer, QStringLiteral("asResults"), asResults);
        takeOut(answer, QStringLiteral("asMessage"), asMessage);
        return returned(answer);
    }
    int connect(const QString& asEnterpriseCode, const QString& asUserCode, const QString& asUserPass,
                QString& asUserPropertys, QString& asResult) override {
        const QVSoapMessage answer =
            call(QStringLiteral("connect"), {{QStringLiteral("asEnterpriseCode"), asEnterpriseCode},
                                             {QStringLiteral("asUserCode"), asUserCode},
                                             {QStringLiteral("asUserPass"), asUserPass},
                                             {QStringLiteral("asUserPropertys"), asUserPropertys},
                                             {QStringLiteral("asResult"), asResult}});
        // The properties go out with the request and are replaced by the answer's, so the caller
        // must not pass a text it still needs unchanged.
        takeOut(answer, QStringLiteral("asUserPropertys"), asUserPropertys);
        takeOut(answer, QStringLiteral("asResult"), asResult);
        return returned(answer);
    }
    int disconnect(const QString& asEnterpriseCode, const QString& asSessionID, QString& asResult) override {
        const QVSoapMessage answer =
            call(QStringLiteral("disconnect"), {{QStringLiteral("asEnterpriseCode"), asEnterpriseCode},
                                                {QStringLiteral("asSessionID"), asSessionID},
                                                {QStringLiteral("asResult"), asResult}});
        // The session ID is input only; asResult is the one argument the answer can change.
        takeOut(answer, QStringLiteral("asResult"), asResult);
        return returned(answer);
    }
    int exeRestfulCommand(const QString& asSessionID, const QString& asERI, const QString& asOperation,
                          const QString& asParams, QString& asResult) override {
        // The two restful calls differ in the operation name alone, and restful() does the packing
        // and unpacking for both.
        return restful(QStringLiteral("exeRestfulCommand"), asSessionID, asERI, asOperation, asParams, asResult);
    }
    int exeRestfulCommandJson(const QString& asSessionID, const QString& asERI, const QString& asOperation,
                              const QString& asParams, QString& asResult) override {
        return restful(QStringLiteral("exeRestfulCommandJson"), asSessionID, asERI, asOperation, asParams, asResult);
    }
    // The one operation without parts and without a numeric result: the text of "return" is handed
    // over as it is.
    QString enterprises() override { return call(QStringLiteral("enterprises"), {}).value(ReturnName); }

private:
    int restful(const QString& operation, const QString& asSessionID, const QString& asERI, const QString& asOperation,
                const QString& asParams, QString& asResult) {
        const QVSoapMessage answer = call(operation, {{QStringLiteral("asSessionID"), asSessionID},
                                                      {QStringLiteral("asERI"), asERI},
                                                      {QStringLiteral("asOperation"), asOperation},
                                                      {QStringLiteral("asParams"), asParams},
                                                      {QStringLiteral("asResult"), asResult}});
        takeOut(answer, QStringLiteral("asResult"), asResult);
        return returned(answer);
    }

    // The common path of all operations. Parts are appended in the order of the list, and the
    // operation name serves both the envelope and the SOAP action, which keeps the two in
    // agreement.
    QVSoapMessage call(const QString& operation, const QList<std::pair<QString, QString>>& in) {
        QVSoapMessage request;
        request.operation = operation;
        request.nameSpace = Namespace;
        request.parts.reserve(in.size());
        for (const auto& [name, value] : in)
            request.parts.append(QVSoapPart{name, value});
        return QVSoapEnvelope::read(transport_->Post(SoapAction(operation), QVSoapEnvelope::write(request)));
    }
    // A part missing from the answer leaves the caller's value as it was, whereas a part that is
    // present but empty clears it.
    static void takeOut(const QVSoapMessage& answer, const QString& name, QString& out) {
        if (answer.has(name))
            out = answer.value(name);
    }
    // Surrounding blanks are tolerated, so " 1 " gives 1. A text that is not an int, an empty one
    // included, throws instead of passing for 0, which a caller could take for a genuine result.
    static int returned(const QVSoapMessage& answer) {
        bool ok = false;
        const int value = answer.value(ReturnName).trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("错误的SOAP消息"));
        return value;
    }

    std::shared_ptr<QVSoapTransport> transport_;
};

} // namespace

std::unique_ptr<IQVWebInvokerModual> GetIQVWebInvokerModual(bool useWSDL, const QString& addr,
                                                            std::shared_ptr<QVSoapTransport> transport) {
    // An empty address falls back to a service on the local machine, with a separate default for
    // each of the two modes.
    QString address = addr;
    if (address.isEmpty())
        address = useWSDL ? QStringLiteral("http://localhost/wsdl/IQVWebInvokerModual")
                          : QStringLiteral("http://localhost/wsdl/IQVWebInvokerModual/soap/IQVWebInvokerModual");
    // A transport passed in is changed, not copied: its address and limits are overwritten below,
    // also for anyone else sharing it.
    if (!transport)
        transport = std::make_shared<QVSoapTransport>();
    if (useWSDL) {
        transport->WSDLLocation = address;
        transport->Service = QStringLiteral("IQVWebInvokerModualservice");
        transport->Port = QStringLiteral("IQVWebInvokerModualPort");
    } else {
        transport->URL = address;
    }
    // Replaces limits set on the transport beforehand. A caller wanting its own has to set them
    // after this function returns.
    setWebNodeTimeouts(*transport);
    return std::make_unique<WebInvokerProxy>(std::move(transport));
}
