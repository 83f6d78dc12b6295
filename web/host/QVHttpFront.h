#pragma once
// The connections of qvwebhost. One thread waits on every socket, reads each request whole
// within its deadlines and checks its framing strictly; only a whole, well-formed request goes
// to a worker. A slow client, an idle keep-alive connection or a malformed request therefore never
// holds a worker. The worker answers an ordinary request itself: it takes the checked head apart
// once, finds the route by its mount and writes the answer byte for byte as cpp-httplib writes it.
// A request that asks for what only cpp-httplib does (ranges, compressed or chunked bodies, form
// uploads, percent-escapes in headers, other methods or versions) goes to cpp-httplib's processing.
//
// The checks are those of HTTP/1.1 message framing: a request line of method, target and
// version; header lines "name: value" with a token name, no control characters and no folding;
// lines ending in CR LF only; at most one Content-Length value, digits only; Transfer-Encoding
// "chunked" alone, never beside Content-Length, with no trailer fields; limits on the number and the total size of the
// header lines. A request that fails them is answered 400 (501 for a transfer coding other than
// chunked, 505 for another major version) and its connection is closed. A body longer than the
// limit is answered 413 as soon as its length is known (from the head, or as chunks arrive), and
// its connection is closed without its bytes being kept.
#include <QLoggingCategory>

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

Q_DECLARE_LOGGING_CATEGORY(lcWebHost)

// cpp-httplib's server, whose processing of one request (parsing the checked bytes, routing,
// writing the answer) the front calls on a worker for the requests it does not answer itself.
class QVHttpServer : public httplib::Server {
public:
    using httplib::Server::process_request;
};

// A request as a route's handler sees it: views of the request's bytes, valid while it runs.
class QVHttpRequest {
public:
    std::string_view method;
    std::string_view target; // the path and query as sent
    std::string_view path;   // percent-escapes decoded
    std::string_view body;   // empty for methods that take none (GET, HEAD, OPTIONS)

    // The first non-empty value of the named header, whatever the case of the name; null when
    // there is none. REMOTE_ADDR, REMOTE_PORT, LOCAL_ADDR and LOCAL_PORT name the connection's ends
    // when the client sent no such header.
    const char* header(const char* name) const { return lookup_(source_, name); }

    using Lookup = const char* (*)(const void* source, const char* name);
    QVHttpRequest(Lookup lookup, const void* source) : lookup_(lookup), source_(source) {}

private:
    Lookup lookup_;
    const void* source_;
};

// The answer a route's handler gives; the front adds the framing headers.
struct QVHttpAnswer {
    int status = -1; // -1: 200
    httplib::Headers headers;
    std::string body;

    // A header more; a name or value holding CR or LF is dropped.
    void setHeader(const char* name, const char* value);
    // The body and its Content-Type, in place of any given before.
    void setContent(std::string content, const char* contentType);
};

using QVHttpHandler = std::function<void(const QVHttpRequest&, QVHttpAnswer&)>;

struct QVHttpLimits {
    int threads = 8;
    // From a request's first byte (a new connection's: from its accept) to the end of its headers.
    int headerTimeoutMs = 10000;
    // A body may take this long, plus its length at the minimum rate.
    int bodyTimeoutMs = 10000;
    long long bodyMinRate = 1024; // bytes per second
    // A connection between requests is closed after this long without a byte.
    int keepAliveTimeoutMs = 5000;
    int maxHeaders = 100;
    std::size_t maxHeaderBytes = 64 * 1024; // the request line and the header lines
    int maxConnectionsPerAddress = 64;      // 0: no cap
    // A request body declared or sent longer than this is answered 413 and its connection
    // closed; above the 190000000 bytes web-service clients take as their largest single post.
    unsigned long long maxBodyBytes = 256ULL * 1024 * 1024;
    // Requests on one connection; the last one's answer closes it.
    std::size_t keepAliveMaxCount = 1000;
    // Longest wait for the client to take more of an answer.
    int writeTimeoutMs = 5000;
    // False sends every request through cpp-httplib's processing.
    bool direct = true;
};

class QVHttpFront {
public:
    QVHttpFront(QVHttpServer& server, const QVHttpLimits& limits);
    ~QVHttpFront();
    QVHttpFront(const QVHttpFront&) = delete;
    QVHttpFront& operator=(const QVHttpFront&) = delete;

    // Routes the path equal to the mount, without regard to the case of its letters, and every
    // path below it, for GET, HEAD, POST, PUT, PATCH, DELETE and OPTIONS. Routes are tried in the
    // order they were added; set them before run().
    void route(const std::string& mount, QVHttpHandler handler);

    // Listens on the address; the port bound (0 takes a free one), -1 when it cannot.
    int bind(const std::string& address, int port);
    // Serves until stop(); returns when the workers have finished the requests they hold.
    void run();
    // Any thread, also before run().
    void stop();
    // Called on each worker thread as it ends, after its last request; set before run().
    void onWorkerEnd(std::function<void()> call);

private:
    class Loop;
    std::unique_ptr<Loop> loop_;
};
