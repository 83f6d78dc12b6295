// The front's own answers against cpp-httplib's: two fronts with the same routes, one answering
// ordinary requests itself and one sending every request through cpp-httplib's processing, are
// sent the same raw bytes and must answer the same bytes.
#include "web/host/QVHttpFront.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Answers with what it was given; some paths below the mount ask for other answers.
void probe(const std::string& tag, const QVHttpRequest& req, QVHttpAnswer& res) {
    // An absent header gives "none" and a present one its value in brackets, so "X-Empty:" with
    // nothing after it would show as "[]" and can be told from a header that was not sent.
    const auto header = [&req](const char* name) {
        const char* value = req.header(name);
        return value ? std::string("[") + value + "]" : std::string("none");
    };
    // The tag names the mount whose handler ran, so a front that picks another route shows it in
    // the body. Both fronts must produce this text byte for byte although they listen on different
    // ports, so nothing that differs from one front to the other, such as the port, may be added
    // here.
    const std::string text = tag + " " + std::string(req.method) + " target=" + std::string(req.target) +
                             " path=" + std::string(req.path) + " body=" + std::string(req.body) +
                             " host=" + header("Host") + " probe=" + header("X-Probe") + " empty=" + header("X-Empty") +
                             " remote=" + header("REMOTE_ADDR") + " local=" + header("local_addr");
    const std::string_view path = req.path;
    // The marker is looked for anywhere in the path, so a status can be asked for below every
    // mount.
    const std::size_t status = path.find("/status/");
    if (status != std::string_view::npos) {
        // The 8 is the length of "/status/". std::stoi stops at the first character that is no
        // digit and takes a leading minus, so "/status/401/empty" gives 401 and "/status/-5" gives
        // -5. Without a number it throws, and the request then ends like those of a failing
        // handler.
        res.status = std::stoi(std::string(path.substr(status + 8)));
        // With "/empty" in the path only the status is set and no content, which lets a test see
        // what a front does with a status that has no body.
        if (path.find("/empty") == std::string_view::npos)
            res.setContent(text, "text/html");
    } else if (path.ends_with("/empty")) {
    } else if (path.ends_with("/headers")) {
        // The same name in two spellings, then names that a server may also write itself. What
        // matters is not which of them win but that both fronts settle it alike and keep the same
        // order.
        res.setHeader("X-One", "1");
        res.setHeader("x-one", "2");
        res.setHeader("Keep-Alive", "mine");
        res.setHeader("connection", "mine");
        res.setHeader("Accept-Ranges", "none");
        // The value carries a line end followed by what looks like another header. The comparison
        // shows that both fronts treat such a value in the same way.
        res.setHeader("X-Split", "a\r\nX-Injected: b");
        res.setHeader("Set-Cookie", "a=1");
        // Content is set twice with different types, so the answer shows what a second call does
        // to the type and the body left by the first.
        res.setContent(text, "application/json");
        res.setContent(text, "application/xml");
    } else if (path.ends_with("/throw")) {
        // The message holds a line end, so if a front puts the text of the exception into its
        // answer, the treatment of that line end is compared too.
        throw std::runtime_error("broken\r\nline");
    } else if (path.ends_with("/throwother")) {
        // An int is not derived from std::exception, so a handler for that type does not catch it;
        // this reaches whatever the front does with other exceptions.
        throw 42;
    } else {
        res.setContent(text, "text/plain; charset=utf-8");
    }
}

// A front on a free loopback port, serving until it is destroyed.
class Front {
public:
    // The order counts: the routes are added and the port is bound before the thread starts, so
    // the port is known and connections can be made as soon as the constructor returns. Apart from
    // `direct`, two fronts built with the same count have the same limits and routes, so a
    // difference in their answers comes from the way they process requests.
    Front(bool direct, std::size_t keepAliveMaxCount) {
        QVHttpLimits limits;
        limits.threads = 2;
        limits.direct = direct;
        limits.keepAliveMaxCount = keepAliveMaxCount;
        front_ = std::make_unique<QVHttpFront>(server_, limits);
        // Each handler captures its own copy of the mount, because the loop variable is gone by
        // the time a request arrives. The root comes last and also begins every other mount.
        for (const std::string mount : {"/QVWebLib6", "/QVHTTPLib", "/v1.0+x", "/"})
            front_->route(mount, [mount](const QVHttpRequest& req, QVHttpAnswer& res) { probe(mount, req, res); });
        // Port 0 lets the system choose a free port, so several fronts can run side by side; the
        // port returned is the one to connect to.
        port_ = front_->bind("127.0.0.1", 0);
        // The thread uses `this`, so the object must stay where it is while it serves.
        thread_ = std::thread([this] { front_->run(); });
    }
    // The stop has to come before the join, as the join waits until run() has returned. Without
    // the join, destroying a thread that is still joinable would end the program.
    ~Front() {
        front_->stop();
        thread_.join();
    }
    int port() const { return port_; }

    // Sends the bytes, ends the sending side and reads until the front closes the connection.
    std::string exchange(const std::string& bytes) const {
        // All requests are sent before the first answer is read. The result holds every answer of
        // the connection in one string, or is empty if the connection failed or nothing came back.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string in;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            std::size_t sent = 0;
            while (sent < bytes.size()) {
                // send() may take only part of the bytes, so the loop goes on from where it
                // stopped. The front may close before it has read everything; MSG_NOSIGNAL then
                // makes send() fail instead of raising SIGPIPE, and the answers already sent can
                // still be read.
                const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += std::size_t(n);
            }
            ::shutdown(fd, SHUT_WR);
            for (;;) {
                pollfd p{fd, POLLIN, 0};
                // The 20 seconds apply to each wait, not to the whole exchange. A front that keeps
                // the connection open therefore delays the test but does not hang it, and what has
                // arrived so far is returned.
                if (::poll(&p, 1, 20000) <= 0)
                    break;
                char buffer[16384];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                in.append(buffer, std::size_t(n));
            }
        }
        ::close(fd);
        return in;
    }

private:
    // Members are destroyed in reverse order, so the front goes before the server it was built
    // with; keep this one declared first.
    QVHttpServer server_;
    std::unique_ptr<QVHttpFront> front_;
    std::thread thread_;
    int port_ = -1;
};

// Each line in `headers` must bring its own "\r\n", since the one added at the end is the empty
// line that closes the header block. The target is inserted as it is, without escaping, so broken
// targets can be sent too.
std::string get(const std::string& target, const std::string& headers = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: h\r\n" + headers + "\r\n";
}

// The length is counted from the body, so "a=1&b=2" is sent with "Content-Length: 7". The extra
// headers come before it and need their own line ends.
std::string withBody(const std::string& method, const std::string& target, const std::string& headers,
                     const std::string& body) {
    return method + " " + target + " HTTP/1.1\r\nHost: h\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const char kForm[] = "Content-Type: application/x-www-form-urlencoded\r\n";

// Two empty strings would be equal, so the answer of cpp-httplib is also checked for not being
// empty; otherwise two fronts that both fail to answer would pass. The checks do not stop the
// test, so the remaining cases still run, and `what` names the one that failed.
void expectSameAnswers(const Front& direct, const Front& throughHttplib, const std::string& what,
                       const std::string& request) {
    const std::string expected = throughHttplib.exchange(request);
    const std::string answered = direct.exchange(request);
    EXPECT_FALSE(expected.empty()) << what;
    EXPECT_EQ(answered, expected) << what;
}

} // namespace

TEST(QVHttpFront, AnswersAsCppHttplibDoes) {
    // The limit of three is what the case with four requests on one connection relies on: the
    // fourth lies beyond it.
    const Front direct(true, 3), throughHttplib(false, 3);
    ASSERT_GT(direct.port(), 0);
    ASSERT_GT(throughHttplib.port(), 0);
    const std::string longValue(9000, 'v');
    // The requests are raw bytes, so malformed ones can be written as well. Where a case calls
    // replace(0, 3, ...), it swaps the leading "GET" for another method and leaves the rest as
    // get() built it.
    const struct {
        const char* what;
        std::string request;
    } cases[] = {
        // Routes: every mount, case, slashes, queries, escapes, unknown paths.
        {"a mount itself", get("/QVHTTPLib")},
        {"below a mount", get("/QVHTTPLib/info")},
        {"the other mount", get("/QVWebLib6/soap/IQVWebInvokerModual")},
        {"letters in any case", get("/qvhttplib/INFO")},
        {"a trailing slash", get("/QVHTTPLib/")},
        {"a trailing slash below", get("/QVHTTPLib/info/")},
        {"two slashes", get("/QVHTTPLib//info")},
        {"a longer name is no mount", get("/QVHTTPLibx/info")},
        {"a shorter name is no mount", get("/QVHTTPLi")},
        {"a mount with signs", get("/v1.0+x/a")},
        {"signs are no patterns", get("/v1x0+x/a")},
        {"the root mount", get("/")},
        {"below the root mount", get("//a")},
        {"an unknown path", get("/elsewhere")},
        {"a query", get("/QVHTTPLib/info?a=1&b=%20x+y")},
        {"an empty query", get("/QVHTTPLib/info?")},
        {"two question marks", get("/QVHTTPLib/info?a?b")},
        {"a doubled question mark", get("/QVHTTPLib/info??b")},
        {"a query alone", get("?/QVHTTPLib")},
        {"a fragment", get("/QVHTTPLib/info#part")},
        {"an escaped slash", get("/QVHTTPLib%2Finfo")},
        {"an escaped mount letter", get("/%51VHTTPLib/info")},
        {"an escaped line end", get("/QVHTTPLib/a%0Ab")},
        {"an escape past the end", get("/QVHTTPLib/a%4")},
        {"no escape", get("/QVHTTPLib/a%zz")},
        {"a wide escape", get("/QVHTTPLib/a%u0041")},
        {"bytes above ASCII", get("/QVHTTPLib/\xC3\xA4")},
        {"a long target", get("/QVHTTPLib/" + longValue)},
        // Methods.
        {"HEAD", "HEAD /QVHTTPLib/info HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"HEAD of an empty answer", "HEAD /QVHTTPLib/empty HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"HEAD with its own ranges header", "HEAD /QVHTTPLib/headers HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"OPTIONS", "OPTIONS /QVHTTPLib/info HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"OPTIONS of an unknown path", "OPTIONS * HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"POST", withBody("POST", "/QVHTTPLib/info", kForm, "a=1&b=2")},
        {"PUT", withBody("PUT", "/QVHTTPLib/info", "", "body")},
        {"PATCH", withBody("PATCH", "/QVWebLib6/x", "", "body")},
        {"DELETE", withBody("DELETE", "/QVHTTPLib/info", "", "body")},
        {"DELETE without a length", "DELETE /QVHTTPLib/info HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"POST without a length", "POST /QVHTTPLib/info HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"a body on GET is not read", withBody("GET", "/QVHTTPLib/info", "", "body")},
        {"POST to an unknown path", withBody("POST", "/nowhere", kForm, "a=1")},
        {"a form at the limit", withBody("POST", "/QVHTTPLib/info", kForm, std::string(8192, 'f'))},
        {"a form over the limit", withBody("POST", "/QVHTTPLib/info", kForm, std::string(8193, 'f'))},
        {"a form type with parameters",
         withBody("POST", "/QVHTTPLib/info", "Content-Type: application/x-www-form-urlencoded; charset=utf-8\r\n",
                  std::string(9000, 'f'))},
        {"a form over the limit elsewhere", withBody("POST", "/nowhere", kForm, std::string(9000, 'f'))},
        {"a long body of another type",
         withBody("POST", "/QVWebLib6/soap", "Content-Type: text/xml\r\n", std::string(100000, 'x'))},
        {"a form upload", withBody("POST", "/QVHTTPLib/info", "Content-Type: multipart/form-data; boundary=xx\r\n",
                                   "--xx\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--xx--\r\n")},
        {"a chunked body",
         "POST /QVHTTPLib/info HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
        {"a body of an unknown coding", withBody("POST", "/QVHTTPLib/info", "Content-Encoding: identity\r\n", "abc")},
        {"a continue expected", withBody("POST", "/QVHTTPLib/info", "Expect: 100-continue\r\n", "abc")},
        {"two continues expected",
         withBody("POST", "/QVHTTPLib/info", "Expect: 100-continue\r\nExpect: 100-continue\r\n", "abc")},
        {"another expectation", withBody("POST", "/QVHTTPLib/info", "Expect: something\r\n", "abc")},
        {"TRACE", get("/QVHTTPLib/info").replace(0, 3, "TRACE")},
        {"CONNECT", "CONNECT h:80 HTTP/1.1\r\nHost: h\r\n\r\n"},
        {"an unknown method", get("/QVHTTPLib/info").replace(0, 3, "FETCH")},
        {"a method in small letters", get("/QVHTTPLib/info").replace(0, 3, "get")},
        // Versions and connections.
        {"HTTP/1.0", "GET /QVHTTPLib/info HTTP/1.0\r\n\r\n"},
        {"HTTP/1.0 kept alive", "GET /QVHTTPLib/info HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n"},
        {"HTTP/1.0 kept alive in small letters", "GET /QVHTTPLib/info HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"},
        {"HTTP/1.2", "GET /QVHTTPLib/info HTTP/1.2\r\n\r\n"},
        {"closing", get("/QVHTTPLib/info", "Connection: close\r\n")},
        {"closing in capitals", get("/QVHTTPLib/info", "Connection: Close\r\n")},
        {"two connection headers", get("/QVHTTPLib/info", "Connection: keep-alive\r\nConnection: close\r\n")},
        {"an empty connection header first", get("/QVHTTPLib/info", "Connection:\r\nConnection: close\r\n")},
        {"three requests, the last one allowed",
         get("/QVHTTPLib/a") + get("/QVWebLib6/b") + get("/QVHTTPLib/c") + get("/QVHTTPLib/d")},
        {"an unknown path between others", get("/QVHTTPLib/a") + get("/x") + get("/QVHTTPLib/c")},
        // Request headers.
        {"headers as the handler sees them",
         get("/QVHTTPLib/info", "X-Probe: one \t\r\nx-probe: two\r\nX-Empty:\r\nREMOTE_ADDR: 10.0.0.1\r\n")},
        {"an escaped header value", get("/QVHTTPLib/info", "X-Probe: %41b\r\n")},
        {"a long header line", get("/QVHTTPLib/info", "X-Probe: " + longValue + "\r\n")},
        {"no host", "GET /QVHTTPLib/info HTTP/1.1\r\n\r\n"},
        {"ranges", get("/QVHTTPLib/info", "Range: bytes=0-3\r\n")},
        {"a broken range", get("/QVHTTPLib/info", "Range: lines=1\r\n")},
        {"gzip accepted", get("/QVHTTPLib/info", "Accept-Encoding: gzip, deflate\r\n")},
        {"deflate accepted", get("/QVHTTPLib/info", "Accept-Encoding: deflate\r\n")},
        {"gzip accepted for an untyped answer", get("/QVHTTPLib/empty", "Accept-Encoding: gzip\r\n")},
        // Answers.
        {"an empty answer", get("/QVHTTPLib/empty")},
        {"headers of the handler", get("/QVHTTPLib/headers")},
        {"headers of the handler when closing", get("/QVHTTPLib/headers", "Connection: close\r\n")},
        {"an empty answer with a status", get("/QVHTTPLib/status/401/empty")},
        {"a failing handler", get("/QVHTTPLib/throw")},
        {"a handler failing otherwise", get("/QVHTTPLib/throwother")},
    };
    // Every case opens a new connection to each front, so one that ends its connection early does
    // not cut off the next.
    for (const auto& c : cases)
        expectSameAnswers(direct, throughHttplib, c.what, c.request);
}

TEST(QVHttpFront, EveryStatusIsWrittenAsCppHttplibWritesIt) {
    // The limit must be above the 505 requests sent on one connection, 500 from the first loop and
    // 5 from the second. With a limit of three, most statuses would never be compared.
    const Front direct(true, 1000), throughHttplib(false, 1000);
    std::string requests;
    for (int status = 100; status < 600; ++status)
        requests += get("/QVHTTPLib/status/" + std::to_string(status));
    // These lie outside the range of the loop above, including a negative and a four-digit number,
    // so the status line is also compared for values that are no regular status.
    for (const int status : {0, 600, 999, 1000, -5})
        requests += get("/QVHTTPLib/status/" + std::to_string(status));
    expectSameAnswers(direct, throughHttplib, "every status", requests);
}
