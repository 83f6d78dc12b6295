// The web host under clients that misbehave: malformed and oversized requests, slow senders,
// idle keep-alive connections and too many connections from one address. Spoken to over raw
// loopback sockets; waits are bounded by the host's settings, never by exact figures.
#include "WebHostWorld.h"
#include "platform/QVSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace {

const QString kHostSettings = QStringLiteral("SOFTWARE\\Quorvane\\WebHost");

// One client connection speaking bytes.
class Raw {
public:
    explicit Raw(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Raw() { ::close(fd_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    bool connected() const { return connected_; }
    // Ends the client's sending side: the host reads the end of its stream.
    void endSending() { ::shutdown(fd_, SHUT_WR); }
    bool send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }
    // The status of the next final answer (its content read too); 0 when the connection ended or
    // the wait passed first.
    int answer(int waitMs) {
        int status = 100;
        while (status == 100)
            status = nextAnswer(waitMs);
        return status;
    }
    int nextAnswer(int waitMs) {
        std::size_t headEnd;
        while ((headEnd = in_.find("\r\n\r\n")) == std::string::npos)
            if (!fill(waitMs))
                return 0;
        const int status = std::atoi(in_.c_str() + 9);
        std::size_t length = 0;
        const std::string head = in_.substr(0, headEnd);
        const std::size_t at = head.find("Content-Length: ");
        if (at != std::string::npos)
            length = std::stoul(head.substr(at + 16));
        while (in_.size() < headEnd + 4 + length)
            if (!fill(waitMs))
                return 0;
        in_.erase(0, headEnd + 4 + length);
        return status;
    }
    // True when the host ends the connection within the wait and sent nothing more before.
    bool endsQuietly(int waitMs) { return !fill(waitMs) && ended_ && in_.empty(); }
    // True when nothing has come and the connection is still open after the wait.
    bool staysOpen(int waitMs) { return !fill(waitMs) && !ended_; }

private:
    bool fill(int waitMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        in_.append(buffer, std::size_t(n));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool ended_ = false;
    std::string in_;
};

const std::string kInfo = "GET /QVHTTPLib/info HTTP/1.1\r\nHost: x\r\n\r\n";

std::string post(const std::string& headers, const std::string& body) {
    return "POST /QVHTTPLib/info HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n" + body;
}

std::string manyHeaders(int count, std::size_t valueSize = 8) {
    std::string lines;
    for (int i = 0; i < count; ++i)
        lines += "X-H" + std::to_string(i) + ": " + std::string(valueSize, 'v') + "\r\n";
    return lines;
}

// A host on a throw-away installation with the settings given; no database is needed for the
// service page it is asked for.
class WebHostClientsTest : public ::testing::Test {
protected:
    void start(const std::map<QString, QString>& settings, const QStringList& args = {}) {
        for (const auto& [item, value] : settings)
            QVSettings::write(kHostSettings, item, value);
        ASSERT_TRUE(host.start(args));
        port = QStringView(host.base()).mid(host.base().lastIndexOf(QLatin1Char(':')) + 1).toInt();
        ASSERT_GT(port, 0);
    }
    void TearDown() override { host.stop(); }

    TestInstallation install;
    WebHost host;
    int port = 0;
};

// Waits for answers that must come: far below any deadline the tests set.
constexpr int kAnswerMs = 20000;

} // namespace

TEST_F(WebHostClientsTest, RequestsAreFramedStrictly) {
    start({});
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"plain", kInfo, 200},
        {"two lengths, different", post("Content-Length: 3\r\nContent-Length: 5\r\n", "abcde"), 400},
        {"two lengths, the same", post("Content-Length: 3\r\nContent-Length: 3\r\n", "abc"), 200},
        {"a length that is no number", post("Content-Length: 3x\r\n", "abc"), 400},
        {"a negative length", post("Content-Length: -3\r\n", "abc"), 400},
        {"a list of lengths", post("Content-Length: 3, 3\r\n", "abc"), 400},
        {"chunked beside a length",
         post("Transfer-Encoding: chunked\r\nContent-Length: 3\r\n", "3\r\nabc\r\n0\r\n\r\n"), 400},
        {"chunked", post("Transfer-Encoding: chunked\r\n", "3;x=y\r\nabc\r\n0\r\n\r\n"), 200},
        {"chunked with a trailer field", post("Transfer-Encoding: chunked\r\n", "3\r\nabc\r\n0\r\nX-T: 1\r\n\r\n"),
         400},
        {"chunk size with 0x", post("Transfer-Encoding: chunked\r\n", "0x3\r\nabc\r\n0\r\n\r\n"), 400},
        {"chunk without its CR LF", post("Transfer-Encoding: chunked\r\n", "3\r\nabcd\r\n0\r\n\r\n"), 400},
        {"another transfer coding", post("Transfer-Encoding: gzip, chunked\r\n", "3\r\nabc\r\n0\r\n\r\n"), 501},
        // Refused at once, not held until the body's deadline.
        {"a length of 4 GiB", post("Content-Length: 4294967296\r\n", "abc"), 413},
        {"a chunk of 4 GiB", post("Transfer-Encoding: chunked\r\n", "100000000\r\nabc"), 413},
        {"a header line without a colon", "GET /QVHTTPLib/info HTTP/1.1\r\nHost: x\r\nNoColonHere\r\n\r\n", 400},
        {"space before the colon", "GET /QVHTTPLib/info HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        {"a folded line", "GET /QVHTTPLib/info HTTP/1.1\r\nHost: x\r\nX-A: 1\r\n  2\r\n\r\n", 400},
        {"a line ending in LF only", "GET /QVHTTPLib/info HTTP/1.1\r\nHost: x\nX-A: 1\r\n\r\n", 400},
        {"a lone CR", "GET /QVHTTPLib/info HTTP/1.1\r\nX-A: 1\r2\r\n\r\n", 400},
        {"a control character in a value", "GET /QVHTTPLib/info HTTP/1.1\r\nX-A: 1\x01\r\n\r\n", 400},
        {"no version", "GET /QVHTTPLib/info\r\nHost: x\r\n\r\n", 400},
        {"another major version", "GET /QVHTTPLib/info HTTP/2.0\r\nHost: x\r\n\r\n", 505},
        {"empty lines before the request line", "\r\n\r\n" + kInfo, 200},
        {"100,000 header lines", "GET /QVHTTPLib/info HTTP/1.1\r\n" + manyHeaders(100000) + "\r\n", 400},
        {"100 header lines", "GET /QVHTTPLib/info HTTP/1.1\r\n" + manyHeaders(100) + "\r\n", 200},
        {"101 header lines", "GET /QVHTTPLib/info HTTP/1.1\r\n" + manyHeaders(101) + "\r\n", 400},
        {"headers within 64 KiB", "GET /QVHTTPLib/info HTTP/1.1\r\n" + manyHeaders(7, 8000) + "\r\n", 200},
        {"headers beyond 64 KiB", "GET /QVHTTPLib/info HTTP/1.1\r\n" + manyHeaders(9, 8000) + "\r\n", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Raw raw(port);
        ASSERT_TRUE(raw.connected());
        raw.send(c.request);
        EXPECT_EQ(raw.answer(kAnswerMs), c.status);
        // A refused request ends its connection: nothing after it is read as a request.
        if (c.status != 200) {
            EXPECT_TRUE(raw.endsQuietly(kAnswerMs));
        }
    }
}

// Requests sent back to back on one connection are answered in turn, each framed by its own
// length (a GET's body included), never by what the library's reader would take.
TEST_F(WebHostClientsTest, PipelinedRequestsKeepTheirFraming) {
    start({});
    Raw raw(port);
    ASSERT_TRUE(raw.connected());
    const std::string smuggled = "GET /elsewhere HTTP/1.1\r\nHost: x\r\n\r\n";
    raw.send("GET /QVHTTPLib/info HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(smuggled.size()) +
             "\r\n\r\n" + smuggled + post("Content-Length: 3\r\nExpect: 100-continue\r\n", "abc") + kInfo);
    EXPECT_EQ(raw.answer(kAnswerMs), 200);
    EXPECT_EQ(raw.answer(kAnswerMs), 200);
    EXPECT_EQ(raw.answer(kAnswerMs), 200);
    EXPECT_TRUE(raw.staysOpen(200));
}

// A keep-alive connection's next request is answered whenever it comes after the answer: at once,
// while the worker that answered still waits for it, after that worker has let it go, or split
// across those moments; a client that ends its sending instead is let go quietly.
TEST_F(WebHostClientsTest, AKeptConnectionTakesItsNextRequestWheneverItComes) {
    start({});
    const std::size_t half = kInfo.size() / 2;
    const struct {
        const char* name;
        std::string first;  // sent right after the answer
        int pauseMs;        // then this pause
        std::string second; // then this
    } cases[] = {
        {"at once", kInfo, 0, ""},
        {"after a moment", "", 1, kInfo},
        {"after the worker has let it go", "", 50, kInfo},
        {"half at once and the rest after a moment", kInfo.substr(0, half), 1, kInfo.substr(half)},
        {"half at once and the rest later", kInfo.substr(0, half), 50, kInfo.substr(half)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Raw raw(port);
        ASSERT_TRUE(raw.connected());
        ASSERT_TRUE(raw.send(kInfo));
        ASSERT_EQ(raw.answer(kAnswerMs), 200);
        if (!c.first.empty()) {
            ASSERT_TRUE(raw.send(c.first));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
        if (!c.second.empty()) {
            ASSERT_TRUE(raw.send(c.second));
        }
        EXPECT_EQ(raw.answer(kAnswerMs), 200);
        EXPECT_TRUE(raw.staysOpen(0));
    }
    for (const int pauseMs : {0, 1, 50}) {
        SCOPED_TRACE("the client ends its sending after " + std::to_string(pauseMs) + " ms");
        Raw raw(port);
        ASSERT_TRUE(raw.connected());
        ASSERT_TRUE(raw.send(kInfo));
        ASSERT_EQ(raw.answer(kAnswerMs), 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        raw.endSending();
        EXPECT_TRUE(raw.endsQuietly(kAnswerMs));
    }
}

// The header limits are settings.
TEST_F(WebHostClientsTest, HeaderLimitsAreSettings) {
    start({{QStringLiteral("MAXHEADERS"), QStringLiteral("5")},
           {QStringLiteral("MAXHEADERSIZE"), QStringLiteral("2048")}});
    const struct {
        std::string headers;
        int status;
    } cases[] = {
        {manyHeaders(4), 200}, {manyHeaders(5), 400}, {manyHeaders(1, 1500), 200}, {manyHeaders(1, 2100), 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers.size());
        Raw raw(port);
        raw.send("GET /QVHTTPLib/info HTTP/1.1\r\nHost: x\r\n" + c.headers + "\r\n");
        EXPECT_EQ(raw.answer(kAnswerMs), c.status);
    }
}

// The longest body is a setting, the same for a declared length and for chunks that add up past
// it; a body within it is served on a connection that stays open.
TEST_F(WebHostClientsTest, BodyLimitIsASetting) {
    start({{QStringLiteral("MAXBODYSIZE"), QStringLiteral("1024")}});
    const std::string chunk(512, 'b');
    const auto chunks = [&chunk](int count) {
        std::string body;
        for (int i = 0; i < count; ++i)
            body += "200\r\n" + chunk + "\r\n";
        return body + "0\r\n\r\n";
    };
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"a length at the limit", post("Content-Length: 1024\r\n", std::string(1024, 'b')), 200},
        {"a length past the limit", post("Content-Length: 1025\r\n", std::string(1025, 'b')), 413},
        {"a length past the limit, expecting to go on", post("Content-Length: 1025\r\nExpect: 100-continue\r\n", ""),
         413},
        {"chunks up to the limit", post("Transfer-Encoding: chunked\r\n", chunks(2)), 200},
        {"chunks past the limit", post("Transfer-Encoding: chunked\r\n", chunks(3)), 413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Raw raw(port);
        ASSERT_TRUE(raw.connected());
        raw.send(c.request);
        // Its very first answer: no 100 Continue comes before the refusal.
        EXPECT_EQ(raw.nextAnswer(kAnswerMs), c.status);
        if (c.status == 200) {
            EXPECT_TRUE(raw.staysOpen(0));
        } else {
            EXPECT_TRUE(raw.endsQuietly(kAnswerMs));
        }
    }
}

// Slow senders and idle keep-alive connections, more of them than the host has workers, while a
// well-behaved client is served. The deadlines are far away: every slow connection is still open
// when the well-behaved client has its answer.
TEST_F(WebHostClientsTest, SlowAndIdleClientsHoldNoWorker) {
    start({{QStringLiteral("HEADERTIMEOUT"), QStringLiteral("300")},
           {QStringLiteral("BODYTIMEOUT"), QStringLiteral("300")},
           {QStringLiteral("KEEPALIVETIMEOUT"), QStringLiteral("300")}},
          {QStringLiteral("--threads"), QStringLiteral("2")});
    std::vector<std::unique_ptr<Raw>> slow;
    for (int i = 0; i < 8; ++i) {
        // A request line and one header line, the rest to follow "later".
        slow.push_back(std::make_unique<Raw>(port));
        ASSERT_TRUE(slow.back()->send("GET /QVHTTPLib/info HTTP/1.1\r\nX-Slow: " + std::to_string(i) + "\r\n"));
    }
    for (int i = 0; i < 8; ++i) {
        // Whole headers, a body of which only a part comes.
        slow.push_back(std::make_unique<Raw>(port));
        ASSERT_TRUE(slow.back()->send(post("Content-Length: 100\r\n", "part")));
    }
    std::vector<std::unique_ptr<Raw>> idle;
    for (int i = 0; i < 8; ++i) {
        // Served once, then idle with keep-alive.
        idle.push_back(std::make_unique<Raw>(port));
        ASSERT_TRUE(idle.back()->send(kInfo));
        ASSERT_EQ(idle.back()->answer(kAnswerMs), 200);
    }
    // The slow ones go on sending, one header line each, while the ninth client asks.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(slow[std::size_t(i)]->send("X-More: 1\r\n"));
    auto ninth = host.client();
    ninth->set_read_timeout(kAnswerMs / 1000, 0);
    const httplib::Result r = ninth->Get("/QVHTTPLib/info");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    for (const auto& s : slow)
        EXPECT_TRUE(s->staysOpen(0));
    for (const auto& s : idle)
        EXPECT_TRUE(s->staysOpen(0));
    // Each finishes its request and is answered.
    for (int i = 0; i < 8; ++i) {
        slow[std::size_t(i)]->send("\r\n");
        EXPECT_EQ(slow[std::size_t(i)]->answer(kAnswerMs), 200);
        slow[std::size_t(i + 8)]->send(std::string(96, 'b'));
        EXPECT_EQ(slow[std::size_t(i + 8)]->answer(kAnswerMs), 200);
    }
}

// Past a deadline the host answers 408 to a request begun and closes; an idle or silent
// connection is closed without an answer. A trickle of bytes does not move a deadline.
TEST_F(WebHostClientsTest, DeadlinesEndSlowAndIdleConnections) {
    start({{QStringLiteral("HEADERTIMEOUT"), QStringLiteral("1")},
           {QStringLiteral("BODYTIMEOUT"), QStringLiteral("1")},
           {QStringLiteral("BODYMINRATE"), QStringLiteral("100000")},
           {QStringLiteral("KEEPALIVETIMEOUT"), QStringLiteral("1")}});
    Raw silent(port);
    Raw idle(port);
    ASSERT_TRUE(idle.send(kInfo));
    ASSERT_EQ(idle.answer(kAnswerMs), 200);
    Raw headers(port);
    ASSERT_TRUE(headers.send("GET /QVHTTPLib/info HTTP/1.1\r\n"));
    Raw body(port);
    ASSERT_TRUE(body.send(post("Content-Length: 1000000\r\n", std::string(1000, 'b'))));
    // Header lines keep coming, each well within any read timeout, but the request never ends.
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        for (int i = 0; trickling && headers.send("X-" + std::to_string(i) + ": 1\r\n"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    EXPECT_EQ(headers.answer(kAnswerMs), 408);
    trickling = false;
    trickle.join();
    EXPECT_EQ(body.answer(kAnswerMs), 408);
    EXPECT_TRUE(silent.endsQuietly(kAnswerMs));
    EXPECT_TRUE(idle.endsQuietly(kAnswerMs));
}

TEST_F(WebHostClientsTest, ConnectionsPerAddressAreCapped) {
    start({{QStringLiteral("MAXCONNECTIONSPERADDRESS"), QStringLiteral("3")},
           {QStringLiteral("KEEPALIVETIMEOUT"), QStringLiteral("300")}});
    std::vector<std::unique_ptr<Raw>> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(std::make_unique<Raw>(port));
        ASSERT_TRUE(open.back()->send(kInfo));
        ASSERT_EQ(open.back()->answer(kAnswerMs), 200);
    }
    Raw fourth(port);
    fourth.send(kInfo);
    EXPECT_EQ(fourth.answer(kAnswerMs), 0);
    // The three are served on; once one is gone another may come.
    for (auto& c : open) {
        ASSERT_TRUE(c->send(kInfo));
        EXPECT_EQ(c->answer(kAnswerMs), 200);
    }
    open.pop_back();
    int status = 0;
    // The host learns of the close when it reads it: a few tries.
    for (int attempt = 0; attempt < 100 && status == 0; ++attempt) {
        Raw next(port);
        next.send(kInfo);
        status = next.answer(kAnswerMs);
        if (status == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(status, 200);
}
