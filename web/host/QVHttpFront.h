#pragma once
// The connections of qvwebhost. One thread waits on every socket, reads each request whole
// within its deadlines and checks its framing strictly; only a whole, well-formed request goes
// to a worker, which lets cpp-httplib route it and write the answer as before. A slow client, an
// idle keep-alive connection or a malformed request therefore never holds a worker.
//
// The checks are those of HTTP/1.1 message framing: a request line of method, target and
// version; header lines "name: value" with a token name, no control characters and no folding;
// lines ending in CR LF only; at most one Content-Length value, digits only; Transfer-Encoding
// "chunked" alone, never beside Content-Length, with no trailer fields; limits on the number and the total size of the
// header lines. A request that fails them is answered 400 (501 for a transfer coding other than
// chunked, 505 for another major version) and its connection is closed.
#include <QLoggingCategory>

#include <httplib.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

Q_DECLARE_LOGGING_CATEGORY(lcWebHost)

// cpp-httplib's server, whose processing of one request (parsing the checked bytes, routing,
// writing the answer) the front calls on a worker.
class QVHttpServer : public httplib::Server {
public:
    using httplib::Server::process_request;
};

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
    // Requests on one connection; the last one's answer closes it.
    std::size_t keepAliveMaxCount = 1000;
    // Longest wait for the client to take more of an answer.
    int writeTimeoutMs = 5000;
};

class QVHttpFront {
public:
    QVHttpFront(QVHttpServer& server, const QVHttpLimits& limits);
    ~QVHttpFront();
    QVHttpFront(const QVHttpFront&) = delete;
    QVHttpFront& operator=(const QVHttpFront&) = delete;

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
