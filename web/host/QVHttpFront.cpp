#include "web/host/QVHttpFront.h"
#include "platform/QVHost.h"
#include "platform/QVLog.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <regex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

Q_LOGGING_CATEGORY(lcWebHost, "qv.web.host")

namespace {

using Clock = std::chrono::steady_clock;

// A lingering close after a refusal reads and drops what the client still sends this long, so the
// client reads the refusal rather than a reset.
constexpr auto kDrainTime = std::chrono::seconds(2);
// Deadlines are looked at this often.
constexpr int kTickMs = 100;
// A chunk-size line (with its extensions) longer than this is refused.
constexpr std::size_t kMaxChunkLine = 4096;
// How long a worker that has just answered waits for the client's next request, when no other
// request waits for a worker.
constexpr int kNextRequestWaitMs = 2;
// Before that wait sleeps, it looks for the request this long without sleeping (giving way to any
// thread ready to run on the same processor): a client close by sends it within it, and neither
// end pays for the wake-up.
constexpr auto kNextRequestSpin = std::chrono::microseconds(50);
// At most this much is read from one connection before the others get their turn.
constexpr std::size_t kReadPerTurn = 256 * 1024;
// The input block a connection keeps between requests at most.
constexpr std::size_t kKeptInputBytes = 1024 * 1024;

bool isTchar(unsigned char c) {
    if (c < 0x80 && std::isalnum(c))
        return true;
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return isTchar(static_cast<unsigned char>(c)); });
}

// Field values and chunk extensions: visible characters, spaces, tabs and bytes above 0x7F.
bool isFieldText(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c == '\t' || (c >= 0x20 && c != 0x7F);
    });
}

std::string_view trimOws(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, const char* b) {
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

enum class Verdict { Incomplete, Complete, BadRequest, TooLarge, NotImplemented, VersionNotSupported };

const char* refusal(Verdict v) {
    switch (v) {
    case Verdict::TooLarge:
        return "HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    case Verdict::NotImplemented:
        return "HTTP/1.1 501 Not Implemented\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    case Verdict::VersionNotSupported:
        return "HTTP/1.1 505 HTTP Version Not Supported\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    default:
        return "HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    }
}

const char kTimeout[] = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";

struct Connection {
    enum class State { Head, Body, Worker, Draining };

    int fd = -1;
    std::string peer;
    int peerPort = 0;
    std::string local;
    int localPort = 0;

    State state = State::Head;
    std::string in;
    // Head: when the request's first byte came (or the accept); idle: when the last answer went.
    Clock::time_point started;
    bool idle = false;
    std::size_t scanned = 0; // how far the head has been searched for its end

    // The request being read.
    std::size_t headEnd = 0;
    bool chunked = false;
    unsigned long long contentLength = 0;
    std::size_t requestEnd = 0;
    // The chunked body's scan.
    enum class Chunk { Size, Data, DataEnd, Trailer } chunk = Chunk::Size;
    std::size_t chunkPos = 0;
    unsigned long long chunkLeft = 0;
    unsigned long long chunkedBytes = 0;

    std::size_t served = 0;
    bool closeAfter = false;
    // The loop's (waiting for bytes, refused, idle) or a worker's (serving); changed from a
    // worker's to the loop's under the loop's hand-over lock.
    bool inLoop = true;
};

// A request the front has read, as cpp-httplib reads it; its answer goes to the socket, in as few
// writes as it takes.
class RequestStream : public httplib::Stream {
public:
    RequestStream(Connection& c, int writeTimeoutMs) : c_(c), writeTimeoutMs_(writeTimeoutMs) {}

    bool is_readable() const override { return pos_ < c_.requestEnd; }
    bool is_writable() const override { return !failed_; }
    ssize_t read(char* ptr, std::size_t size) override {
        const std::size_t n = std::min(size, c_.requestEnd - pos_);
        std::memcpy(ptr, c_.in.data() + pos_, n);
        pos_ += n;
        return ssize_t(n);
    }
    ssize_t write(const char* ptr, std::size_t size) override {
        if (failed_)
            return -1;
        out_.append(ptr, size);
        if (out_.size() >= 64 * 1024 && !flush())
            return -1;
        return ssize_t(size);
    }
    // The bytes as they are, taken over when nothing else waits to go.
    void write(std::string&& bytes) {
        if (failed_)
            return;
        if (out_.empty())
            out_ = std::move(bytes);
        else
            out_.append(bytes);
        if (out_.size() >= 64 * 1024)
            flush();
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.peer;
        port = c_.peerPort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.local;
        port = c_.localPort;
    }
    socket_t socket() const override { return c_.fd; }

    bool flush() {
        std::size_t sent = 0;
        while (!failed_ && sent < out_.size()) {
            const ssize_t n = ::send(c_.fd, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += std::size_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{c_.fd, POLLOUT, 0};
                if (::poll(&p, 1, writeTimeoutMs_) <= 0)
                    failed_ = true;
            } else {
                failed_ = true;
            }
        }
        out_.clear();
        return !failed_;
    }

private:
    Connection& c_;
    int writeTimeoutMs_;
    std::size_t pos_ = 0;
    std::string out_;
    bool failed_ = false;
};

std::string addressText(const sockaddr_storage& a, int& port) {
    char host[NI_MAXHOST] = {0};
    char serv[NI_MAXSERV] = {0};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&a),
                    a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in), host, sizeof host, serv,
                    sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        port = 0;
        return std::string();
    }
    port = std::atoi(serv);
    return host;
}

// What cpp-httplib takes as one line of a request at most (with its CR LF); the front answers
// only requests well within it.
constexpr std::size_t kLineLimit = 8000;
// A form's body longer than this is refused by cpp-httplib with 413.
constexpr std::size_t kFormBodyLimit = 8192;

bool hasCrLf(const char* s) {
    return std::strpbrk(s, "\r\n") != nullptr;
}

// The reason phrases cpp-httplib writes.
const char* reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocol";
    case 102:
        return "Processing";
    case 103:
        return "Early Hints";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 203:
        return "Non-Authoritative Information";
    case 204:
        return "No Content";
    case 205:
        return "Reset Content";
    case 206:
        return "Partial Content";
    case 207:
        return "Multi-Status";
    case 208:
        return "Already Reported";
    case 226:
        return "IM Used";
    case 300:
        return "Multiple Choice";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 305:
        return "Use Proxy";
    case 306:
        return "unused";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 407:
        return "Proxy Authentication Required";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 417:
        return "Expectation Failed";
    case 418:
        return "I'm a teapot";
    case 421:
        return "Misdirected Request";
    case 422:
        return "Unprocessable Entity";
    case 423:
        return "Locked";
    case 424:
        return "Failed Dependency";
    case 425:
        return "Too Early";
    case 426:
        return "Upgrade Required";
    case 428:
        return "Precondition Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 451:
        return "Unavailable For Legal Reasons";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    case 506:
        return "Variant Also Negotiates";
    case 507:
        return "Insufficient Storage";
    case 508:
        return "Loop Detected";
    case 510:
        return "Not Extended";
    case 511:
        return "Network Authentication Required";
    default:
        return "Internal Server Error";
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The path of a target with its percent-escapes of two hex digits decoded, as cpp-httplib
// decodes it; false for what it decodes otherwise ("%u" and four digits) or for a path that
// decodes to control characters, which its routing treats apart.
bool decodePath(std::string_view raw, std::string& decoded) {
    decoded.clear();
    decoded.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%' && i + 1 < raw.size()) {
            if (raw[i + 1] == 'u')
                return false;
            const int high = hexValue(raw[i + 1]);
            const int low = i + 2 < raw.size() ? hexValue(raw[i + 2]) : -1;
            if (high >= 0 && low >= 0) {
                c = char(high * 16 + low);
                i += 2;
                if (static_cast<unsigned char>(c) < 0x20)
                    return false;
            }
        }
        decoded += c;
    }
    return true;
}

// The mount as a pattern of the path, without regard to case, with anything below it.
std::string mountPattern(const std::string& mount) {
    std::string pattern;
    for (const char c : mount) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            pattern += '[';
            pattern += char(std::tolower(static_cast<unsigned char>(c)));
            pattern += char(std::toupper(static_cast<unsigned char>(c)));
            pattern += ']';
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-') {
            pattern += c;
        } else {
            pattern += '\\';
            pattern += c;
        }
    }
    return pattern + "(/.*)?";
}

// A request the front answers itself, taken apart once.
struct DirectRequest {
    const Connection* connection = nullptr;
    std::vector<std::pair<std::string_view, std::string_view>> headers; // non-empty values only
    mutable std::deque<std::string> texts;                              // the values handed out

    const char* header(const char* name) const {
        const std::size_t length = std::strlen(name);
        for (const auto& [key, value] : headers)
            if (key.size() == length && strncasecmp(key.data(), name, length) == 0)
                return texts.emplace_back(value).c_str();
        const Connection& c = *connection;
        if (strcasecmp(name, "REMOTE_ADDR") == 0)
            return c.peer.c_str();
        if (strcasecmp(name, "REMOTE_PORT") == 0)
            return texts.emplace_back(std::to_string(c.peerPort)).c_str();
        if (strcasecmp(name, "LOCAL_ADDR") == 0)
            return c.local.c_str();
        if (strcasecmp(name, "LOCAL_PORT") == 0)
            return texts.emplace_back(std::to_string(c.localPort)).c_str();
        return nullptr;
    }
    static const char* lookup(const void* source, const char* name) {
        return static_cast<const DirectRequest*>(source)->header(name);
    }
};

const char* httplibHeader(const void* source, const char* name) {
    const auto& headers = static_cast<const httplib::Request*>(source)->headers;
    const auto it = headers.find(name);
    return it == headers.end() ? nullptr : it->second.c_str();
}

} // namespace

void QVHttpAnswer::setHeader(const char* name, const char* value) {
    if (!hasCrLf(name) && !hasCrLf(value))
        headers.emplace(name, value);
}

void QVHttpAnswer::setContent(std::string content, const char* contentType) {
    body = std::move(content);
    headers.erase("Content-Type");
    setHeader("Content-Type", contentType);
}

class QVHttpFront::Loop {
public:
    void setWorkerEnd(std::function<void()> call) { workerEnd_ = std::move(call); }

    Loop(QVHttpServer& server, const QVHttpLimits& limits) : server_(server), limits_(limits) {
        // Told to the client in each answer's Keep-Alive header; the front keeps to them.
        server_.set_keep_alive_max_count(limits_.keepAliveMaxCount);
        server_.set_keep_alive_timeout(time_t(limits_.keepAliveTimeoutMs / 1000));
        keepAlive_ = "timeout=" + std::to_string(limits_.keepAliveTimeoutMs / 1000) +
                     ", max=" + std::to_string(limits_.keepAliveMaxCount);
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.ptr = &wake_;
        epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev);
    }
    ~Loop() {
        if (listener_ >= 0)
            ::close(listener_);
        ::close(wake_);
        ::close(epoll_);
    }

    void route(const std::string& mount, QVHttpHandler handler) {
        auto shared = std::make_shared<QVHttpHandler>(std::move(handler));
        const std::string pattern = mountPattern(mount);
        const auto viaHttplib = [shared](const httplib::Request& req, httplib::Response& res) {
            QVHttpRequest request(httplibHeader, &req);
            request.method = req.method;
            request.target = req.target;
            request.path = req.path;
            request.body = req.body;
            QVHttpAnswer answer;
            (*shared)(request, answer);
            res.status = answer.status;
            for (auto& header : answer.headers)
                res.headers.emplace(header.first, std::move(header.second));
            res.body = std::move(answer.body);
        };
        server_.Get(pattern, viaHttplib);
        server_.Post(pattern, viaHttplib);
        server_.Put(pattern, viaHttplib);
        server_.Patch(pattern, viaHttplib);
        server_.Delete(pattern, viaHttplib);
        server_.Options(pattern, viaHttplib);
        routes_.push_back(Route{mount, std::move(shared)});
    }

    int bind(const std::string& address, int port) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE;
        addrinfo* found = nullptr;
        if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
            return -1;
        for (addrinfo* ai = found; ai && listener_ < 0; ai = ai->ai_next) {
            const int s = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
            if (s < 0)
                continue;
            const int yes = 1;
            setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            if (::bind(s, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(s, SOMAXCONN) == 0)
                listener_ = s;
            else
                ::close(s);
        }
        freeaddrinfo(found);
        if (listener_ < 0)
            return -1;
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
        int boundPort = 0;
        addressText(bound, boundPort);
        armListener();
        return boundPort;
    }

    void run() {
        for (int i = 0; i < std::max(1, limits_.threads); ++i)
            workers_.emplace_back([this] {
                work();
                if (workerEnd_)
                    workerEnd_();
            });
        std::vector<epoll_event> events(256);
        auto lastTick = Clock::now();
        while (!stopping_) {
            const int n = epoll_wait(epoll_, events.data(), int(events.size()), kTickMs);
            for (int i = 0; i < n && !stopping_; ++i) {
                void* tag = events[i].data.ptr;
                if (tag == &wake_)
                    takeBack();
                else if (tag == &listener_)
                    accept();
                else
                    readable(takeOver(static_cast<Connection*>(tag)));
            }
            const auto now = Clock::now();
            if (now - lastTick >= std::chrono::milliseconds(kTickMs)) {
                lastTick = now;
                expire(now);
            }
        }
        {
            std::lock_guard<std::mutex> guard(jobsLock_);
            workersStop_ = true;
        }
        jobsReady_.notify_all();
        for (std::thread& t : workers_)
            t.join();
        workers_.clear();
        for (auto& entry : connections_)
            ::close(entry.first->fd);
        connections_.clear();
    }

    void stop() {
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }

private:
    // The listener and each connection are armed for one event at a time: what the loop does
    // not hold (a connection on a worker) gets no events.
    void armListener() {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLONESHOT;
        ev.data.ptr = &listener_;
        if (epoll_ctl(epoll_, EPOLL_CTL_MOD, listener_, &ev) != 0)
            epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &ev);
    }
    void arm(Connection* c) {
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
        ev.data.ptr = c;
        epoll_ctl(epoll_, EPOLL_CTL_MOD, c->fd, &ev);
    }

    // A worker arms the connection it gives back under the hand-over lock; taking that lock
    // before reading the connection orders what the worker wrote before what the loop reads.
    // The event alone does so only by the kernel's word, outside the language's memory model.
    Connection* takeOver(Connection* c) {
        std::lock_guard<std::mutex> guard(handLock_);
        return c;
    }

    void accept() {
        for (;;) {
            sockaddr_storage peer{};
            socklen_t length = sizeof peer;
            const int fd =
                ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE) {
                    // Out of descriptors: accept again at the next tick rather than spin.
                    acceptPaused_ = true;
                    return;
                }
                break;
            }
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            c->peer = addressText(peer, c->peerPort);
            int& count = perAddress_[c->peer];
            if (limits_.maxConnectionsPerAddress > 0 && count >= limits_.maxConnectionsPerAddress) {
                qvDebug(lcWebHost, QStringLiteral("connection refused: too many from one address"));
                if (count == 0)
                    perAddress_.erase(c->peer);
                ::close(fd);
                continue;
            }
            ++count;
            sockaddr_storage local{};
            length = sizeof local;
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
            c->local = addressText(local, c->localPort);
            const int yes = 1;
            // Answers leave as soon as they are written; without this each keep-alive answer
            // would wait for the client's delayed acknowledgement.
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            c->started = Clock::now();
            Connection* raw = c.get();
            connections_.emplace(raw, std::move(c));
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
            ev.data.ptr = raw;
            epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
        }
        armListener();
    }

    void close(Connection* c) {
        ::close(c->fd);
        const auto it = perAddress_.find(c->peer);
        if (it != perAddress_.end() && --it->second <= 0)
            perAddress_.erase(it);
        connections_.erase(c);
    }

    // Answers the refusal, stops reading requests and lets the client's remaining bytes drain.
    void refuse(Connection* c, const char* answer) {
        startDraining(*c, answer);
        arm(c);
    }
    static void startDraining(Connection& c, const char* answer) {
        [[maybe_unused]] const ssize_t n = ::send(c.fd, answer, std::strlen(answer), MSG_NOSIGNAL);
        ::shutdown(c.fd, SHUT_WR);
        c.state = Connection::State::Draining;
        // Its block too: a refused body's bytes are not kept while the connection drains.
        std::string().swap(c.in);
        c.started = Clock::now();
    }

    void readable(Connection* c) {
        char buffer[16 * 1024];
        std::size_t taken = 0;
        bool closed = false;
        while (taken < kReadPerTurn) {
            const ssize_t n = ::recv(c->fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                taken += std::size_t(n);
                if (c->state != Connection::State::Draining) {
                    if (c->in.empty() && c->idle) {
                        c->idle = false;
                        c->started = Clock::now();
                    }
                    c->in.append(buffer, std::size_t(n));
                }
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
        if (c->state == Connection::State::Draining) {
            if (closed)
                close(c);
            else
                arm(c);
            return;
        }
        if (advance(c))
            return;
        // A client that stops sending before its request is whole gets nothing more.
        if (closed)
            close(c);
        else
            arm(c);
    }

    // Moves the connection's reading on; true when it has left the loop's hands (to a worker,
    // refused or closed).
    bool advance(Connection* c) {
        const Verdict v = step(*c);
        switch (v) {
        case Verdict::Incomplete:
            return false;
        case Verdict::Complete:
            dispatch(c);
            return true;
        default:
            qvDebug(lcWebHost, QStringLiteral("request refused: %1").arg(int(v)));
            refuse(c, refusal(v));
            return true;
        }
    }

    // Reads the head, then the body, as far as the bytes go: Complete when the request is whole.
    Verdict step(Connection& c) {
        Verdict v = Verdict::Incomplete;
        if (c.state == Connection::State::Head) {
            v = readHead(c);
            if (v == Verdict::Complete) {
                c.state = Connection::State::Body;
                c.started = Clock::now();
                c.chunk = Connection::Chunk::Size;
                c.chunkPos = c.headEnd;
                c.chunkedBytes = 0;
                c.requestEnd = c.chunked ? 0 : c.headEnd + std::size_t(c.contentLength);
                // The whole request in one block from here: growing it by doubling would hold a
                // large body about twice over while it is copied.
                if (!c.chunked)
                    c.in.reserve(c.requestEnd);
                v = Verdict::Incomplete;
            }
        }
        if (c.state == Connection::State::Body && v == Verdict::Incomplete) {
            if (c.chunked)
                v = scanChunks(c);
            else if (c.in.size() >= c.requestEnd)
                v = Verdict::Complete;
        }
        return v;
    }

    // The connection waits for its next request from now on.
    static void awaitNext(Connection& c) {
        c.state = Connection::State::Head;
        c.scanned = 0;
        c.started = Clock::now();
        c.idle = c.in.empty();
    }

    Verdict readHead(Connection& c) {
        // Empty lines before a request line are passed over.
        std::size_t skip = 0;
        while (c.in.size() >= skip + 2 && c.in[skip] == '\r' && c.in[skip + 1] == '\n')
            skip += 2;
        if (skip) {
            c.in.erase(0, skip);
            c.scanned = 0;
        }
        if (c.in.empty())
            return Verdict::Incomplete;
        const std::size_t from = c.scanned > 3 ? c.scanned - 3 : 0;
        const std::size_t end = c.in.find("\r\n\r\n", from);
        if (end == std::string::npos) {
            c.scanned = c.in.size();
            return c.in.size() > limits_.maxHeaderBytes ? Verdict::BadRequest : Verdict::Incomplete;
        }
        c.scanned = 0;
        c.headEnd = end + 4;
        if (c.headEnd > limits_.maxHeaderBytes)
            return Verdict::BadRequest;
        return parseHead(c, std::string_view(c.in.data(), end + 2));
    }

    // The head without its blank line: the request line and the header lines, each with CR LF.
    Verdict parseHead(Connection& c, std::string_view head) {
        std::vector<std::string_view> lines;
        for (std::size_t pos = 0; pos < head.size();) {
            const std::size_t eol = head.find("\r\n", pos);
            const std::string_view line = head.substr(pos, eol - pos);
            // A lone CR or LF is no line end.
            if (line.find_first_of("\r\n") != std::string_view::npos)
                return Verdict::BadRequest;
            lines.push_back(line);
            pos = eol + 2;
        }
        if (lines.size() - 1 > std::size_t(limits_.maxHeaders))
            return Verdict::BadRequest;

        // method SP target SP HTTP/d.d
        const std::string_view requestLine = lines[0];
        const std::size_t sp1 = requestLine.find(' ');
        const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
        if (sp2 == std::string_view::npos)
            return Verdict::BadRequest;
        const std::string_view method = requestLine.substr(0, sp1);
        const std::string_view target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::string_view version = requestLine.substr(sp2 + 1);
        if (!isToken(method) || target.empty() || !std::all_of(target.begin(), target.end(), [](char ch) {
                return static_cast<unsigned char>(ch) > 0x20 && ch != 0x7F;
            }))
            return Verdict::BadRequest;
        if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !std::isdigit((unsigned char)version[5]) ||
            version[6] != '.' || !std::isdigit((unsigned char)version[7]))
            return Verdict::BadRequest;
        if (version[5] != '1')
            return Verdict::VersionNotSupported;
        const bool http10 = version == "HTTP/1.0";

        bool haveLength = false, haveEncoding = false;
        std::string_view length, encoding;
        std::size_t expectLine = std::string_view::npos, expectLength = 0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            const std::size_t colon = line.find(':');
            // No colon, a folded line, space before the colon, a name that is no token.
            if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
                return Verdict::BadRequest;
            const std::string_view name = line.substr(0, colon);
            const std::string_view value = trimOws(line.substr(colon + 1));
            if (!isFieldText(value))
                return Verdict::BadRequest;
            if (equalsNoCase(name, "Content-Length")) {
                if (value.empty() || value.size() > 18 ||
                    !std::all_of(value.begin(), value.end(), [](char ch) { return std::isdigit((unsigned char)ch); }))
                    return Verdict::BadRequest;
                // Two lengths could frame the request two ways: one for us, another for a proxy.
                if (haveLength && value != length)
                    return Verdict::BadRequest;
                haveLength = true;
                length = value;
            } else if (equalsNoCase(name, "Transfer-Encoding")) {
                if (haveEncoding)
                    return Verdict::BadRequest;
                haveEncoding = true;
                encoding = value;
            } else if (equalsNoCase(name, "Expect") && equalsNoCase(value, "100-continue")) {
                expectLine = std::size_t(line.data() - c.in.data());
                expectLength = line.size() + 2;
            }
        }
        if (haveEncoding && (haveLength || http10))
            return Verdict::BadRequest;
        if (haveEncoding && !equalsNoCase(encoding, "chunked"))
            return Verdict::NotImplemented;
        c.chunked = haveEncoding;
        c.contentLength = haveLength ? std::stoull(std::string(length)) : 0;
        // Refused before a byte of it is read or the client is told to go on.
        if (c.contentLength > limits_.maxBodyBytes)
            return Verdict::TooLarge;
        if (expectLine != std::string_view::npos) {
            // The front reads the body itself, so it answers the expectation and cpp-httplib
            // never sees it.
            c.in.erase(expectLine, expectLength);
            c.headEnd -= expectLength;
            if (c.chunked || c.in.size() - c.headEnd < c.contentLength) [[maybe_unused]]
                const ssize_t n = ::send(c.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
        }
        return Verdict::Complete;
    }

    // Finds the end of a chunked body (and its trailer lines) without decoding it.
    Verdict scanChunks(Connection& c) {
        for (;;) {
            switch (c.chunk) {
            case Connection::Chunk::Size: {
                const std::size_t eol = c.in.find("\r\n", c.chunkPos);
                if (eol == std::string::npos)
                    return c.in.size() - c.chunkPos > kMaxChunkLine ? Verdict::BadRequest : Verdict::Incomplete;
                const std::string_view line(c.in.data() + c.chunkPos, eol - c.chunkPos);
                std::size_t digits = 0;
                while (digits < line.size() && std::isxdigit((unsigned char)line[digits]))
                    ++digits;
                if (digits == 0 || digits > 15 || line.size() > kMaxChunkLine)
                    return Verdict::BadRequest;
                const std::string_view rest = line.substr(digits);
                if (!rest.empty() && rest[0] != ';' && rest[0] != ' ' && rest[0] != '\t')
                    return Verdict::BadRequest;
                if (!isFieldText(rest))
                    return Verdict::BadRequest;
                c.chunkLeft = std::stoull(std::string(line.substr(0, digits)), nullptr, 16);
                // The chunks' sizes so far, without their framing, are the body's least length.
                c.chunkedBytes += c.chunkLeft;
                if (c.chunkedBytes > limits_.maxBodyBytes)
                    return Verdict::TooLarge;
                c.chunkPos = eol + 2;
                c.chunk = c.chunkLeft == 0 ? Connection::Chunk::Trailer : Connection::Chunk::Data;
                break;
            }
            case Connection::Chunk::Data: {
                const std::size_t take =
                    std::size_t(std::min<unsigned long long>(c.chunkLeft, c.in.size() - c.chunkPos));
                c.chunkPos += take;
                c.chunkLeft -= take;
                if (c.chunkLeft > 0)
                    return Verdict::Incomplete;
                c.chunk = Connection::Chunk::DataEnd;
                break;
            }
            case Connection::Chunk::DataEnd:
                if (c.in.size() - c.chunkPos < 2)
                    return Verdict::Incomplete;
                if (c.in.compare(c.chunkPos, 2, "\r\n") != 0)
                    return Verdict::BadRequest;
                c.chunkPos += 2;
                c.chunk = Connection::Chunk::Size;
                break;
            case Connection::Chunk::Trailer:
                // cpp-httplib takes no trailer fields: the last chunk ends the body with an empty line.
                if (c.in.size() - c.chunkPos < 2)
                    return Verdict::Incomplete;
                if (c.in.compare(c.chunkPos, 2, "\r\n") != 0)
                    return Verdict::BadRequest;
                c.requestEnd = c.chunkPos + 2;
                return Verdict::Complete;
            }
        }
    }

    void dispatch(Connection* c) {
        c->state = Connection::State::Worker;
        c->inLoop = false;
        {
            std::lock_guard<std::mutex> guard(jobsLock_);
            jobs_.push_back(c);
        }
        jobsReady_.notify_one();
    }

    void work() {
        for (;;) {
            Connection* c = nullptr;
            {
                std::unique_lock<std::mutex> guard(jobsLock_);
                jobsReady_.wait(guard, [this] { return !jobs_.empty() || workersStop_; });
                if (jobs_.empty())
                    return;
                c = jobs_.front();
                jobs_.pop_front();
            }
            serve(*c);
            bool armed = false;
            // The worker reads on what the client sent behind its request and arms the
            // connection for the loop itself: a keep-alive client's next request costs the loop
            // no hand-back. Only a closing connection goes back through the loop.
            while (!c->closeAfter) {
                awaitNext(*c);
                // A keep-alive client usually sends its next request right after the answer:
                // with no other request waiting for a worker, a moment's wait for it saves two
                // hand-overs. Whatever has come by then goes to the loop as usual.
                if (c->in.empty() && noJobWaiting())
                    readSoon(*c);
                if (c->closeAfter)
                    break;
                const Verdict v = c->in.empty() ? Verdict::Incomplete : step(*c);
                if (v == Verdict::Complete) {
                    serve(*c);
                    continue;
                }
                if (v != Verdict::Incomplete)
                    startDraining(*c, refusal(v));
                std::lock_guard<std::mutex> guard(handLock_);
                c->inLoop = true;
                arm(c);
                // From here the connection is the loop's, which may close and free it at once.
                armed = true;
                break;
            }
            if (!armed) {
                {
                    std::lock_guard<std::mutex> guard(backLock_);
                    back_.push_back(c);
                }
                const std::uint64_t one = 1;
                [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
            }
        }
    }

    bool noJobWaiting() {
        std::lock_guard<std::mutex> guard(jobsLock_);
        return jobs_.empty();
    }

    // Reads what comes within the moment's wait; a closed connection is closed.
    void readSoon(Connection& c) {
        char buffer[16 * 1024];
        ssize_t n = QVHost::receiveSoon(c.fd, buffer, sizeof buffer, kNextRequestSpin);
        if (n < 0 && errno == EAGAIN) {
            pollfd p{c.fd, POLLIN, 0};
            if (::poll(&p, 1, kNextRequestWaitMs) <= 0)
                return;
            n = ::recv(c.fd, buffer, sizeof buffer, 0);
        }
        if (n > 0) {
            c.idle = false;
            c.started = Clock::now();
            c.in.append(buffer, std::size_t(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            c.closeAfter = true;
        }
    }

    void serve(Connection& c) {
        const bool last = c.served + 1 >= limits_.keepAliveMaxCount;
        bool closed = false;
        bool written = false;
        RequestStream stream(c, limits_.writeTimeoutMs);
        if (limits_.direct && serveDirect(c, stream, last, closed)) {
            written = true;
        } else {
            try {
                written = server_.process_request(stream, last, closed, nullptr);
            } catch (...) {
                written = false;
            }
        }
        written = stream.flush() && written;
        c.in.erase(0, c.requestEnd);
        // A large body's block is let go with its request, not kept for the connection's next.
        if (c.in.capacity() > kKeptInputBytes)
            c.in.shrink_to_fit();
        ++c.served;
        c.closeAfter = last || closed || !written;
    }

    // The route whose mount the path is, or lies below; null when none.
    const QVHttpHandler* findRoute(std::string_view path) const {
        for (const Route& route : routes_) {
            const std::string& mount = route.mount;
            if (path.size() < mount.size() || (path.size() > mount.size() && path[mount.size()] != '/'))
                continue;
            bool same = true;
            for (std::size_t i = 0; same && i < mount.size(); ++i) {
                const auto m = static_cast<unsigned char>(mount[i]);
                const char p = path[i];
                same = std::isalpha(m) ? p == char(std::tolower(m)) || p == char(std::toupper(m)) : p == char(m);
            }
            // Below the mount anything but a line end may follow.
            if (same && path.find_first_of("\r\n", mount.size()) == std::string_view::npos)
                return route.handler.get();
        }
        return nullptr;
    }

    // Answers the request the way cpp-httplib answers it, without it; false, with nothing
    // written or called, for a request only cpp-httplib's processing answers so.
    bool serveDirect(Connection& c, RequestStream& stream, bool last, bool& closed) {
        // The head lines end in CR LF, checked; the blank line is left out.
        const std::string_view head(c.in.data(), c.headEnd - 2);
        std::size_t eol = head.find("\r\n");
        const std::string_view line = head.substr(0, eol);
        if (line.size() > kLineLimit)
            return false;
        const std::size_t sp1 = line.find(' ');
        const std::size_t sp2 = line.find(' ', sp1 + 1);
        const std::string_view method = line.substr(0, sp1);
        const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::string_view version = line.substr(sp2 + 1);
        const bool http10 = version == "HTTP/1.0";
        if (!http10 && version != "HTTP/1.1")
            return false;
        const bool takesBody = method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
        if (!takesBody && method != "GET" && method != "HEAD" && method != "OPTIONS")
            return false;
        const std::size_t mark = target.find('?');
        if (mark == 0 || target.find('#') != std::string_view::npos ||
            (mark != std::string_view::npos && target.find('?', mark + 1) != std::string_view::npos))
            return false;
        const std::string_view rawPath = target.substr(0, mark);
        std::string decoded;
        std::string_view path = rawPath;
        if (rawPath.find('%') != std::string_view::npos) {
            if (!decodePath(rawPath, decoded))
                return false;
            path = decoded;
        }

        DirectRequest direct;
        direct.connection = &c;
        std::string_view connection, contentType;
        bool haveConnection = false, haveContentType = false;
        while (eol + 2 < head.size()) {
            const std::size_t from = eol + 2;
            eol = head.find("\r\n", from);
            const std::string_view field = head.substr(from, eol - from);
            if (field.size() > kLineLimit)
                return false;
            const std::size_t colon = field.find(':');
            const std::string_view name = field.substr(0, colon);
            const std::string_view value = trimOws(field.substr(colon + 1));
            // cpp-httplib keeps no empty value, and decodes percent-escapes in the others.
            if (value.empty())
                continue;
            if (value.find('%') != std::string_view::npos || equalsNoCase(name, "Range") ||
                equalsNoCase(name, "Content-Encoding") || equalsNoCase(name, "Transfer-Encoding") ||
                equalsNoCase(name, "Expect"))
                return false;
            if (equalsNoCase(name, "Accept-Encoding") &&
                (value.find("br") != std::string_view::npos || value.find("gzip") != std::string_view::npos))
                return false;
            if (equalsNoCase(name, "Content-Type")) {
                if (value.substr(0, 19) == "multipart/form-data")
                    return false;
                if (!haveContentType)
                    contentType = value;
                haveContentType = true;
            } else if (equalsNoCase(name, "Connection") && !haveConnection) {
                connection = value;
                haveConnection = true;
            }
            direct.headers.emplace_back(name, value);
        }
        closed = connection == "close" || (http10 && connection != "Keep-Alive");

        QVHttpRequest request(DirectRequest::lookup, &direct);
        request.method = method;
        request.target = target;
        request.path = path;
        if (takesBody)
            request.body = std::string_view(c.in.data() + c.headEnd, c.requestEnd - c.headEnd);

        QVHttpAnswer answer;
        bool routed = false;
        if (takesBody && contentType.substr(0, 33) == "application/x-www-form-urlencoded" &&
            request.body.size() > kFormBodyLimit) {
            answer.status = 413;
        } else if (const QVHttpHandler* handler = findRoute(path)) {
            routed = true;
            try {
                (*handler)(request, answer);
            } catch (const std::exception& e) {
                routed = false;
                answer = QVHttpAnswer();
                answer.status = 500;
                std::string what;
                for (const char* s = e.what(); *s; ++s)
                    what += *s == '\r' ? std::string("\\r") : *s == '\n' ? std::string("\\n") : std::string(1, *s);
                answer.setHeader("EXCEPTION_WHAT", what.c_str());
            } catch (...) {
                routed = false;
                answer = QVHttpAnswer();
                answer.status = 500;
                answer.setHeader("EXCEPTION_WHAT", "UNKNOWN");
            }
            if (answer.status == -1)
                answer.status = 200;
        } else {
            answer.status = 404;
        }
        writeAnswer(stream, answer, method == "HEAD", routed, last || connection == "close");
        return true;
    }

    // The answer's bytes as cpp-httplib writes them: its headers in their map's order, the
    // framing headers among the handler's as that map would place them (after the handler's
    // headers of the same name).
    void writeAnswer(RequestStream& stream, QVHttpAnswer& answer, bool head, bool routed, bool closing) {
        static const std::string kContentLength = "Content-Length", kConnection = "Connection",
                                 kKeepAlive = "Keep-Alive", kContentType = "Content-Type",
                                 kAcceptRanges = "Accept-Ranges";
        const httplib::Headers& headers = answer.headers;
        struct Added {
            const std::string* name;
            std::string_view value;
        };
        Added added[4];
        int count = 0;
        char length[24];
        if (routed && !answer.body.empty()) {
            const auto written = std::to_chars(length, length + sizeof length, answer.body.size());
            added[count++] = {&kContentLength, std::string_view(length, std::size_t(written.ptr - length))};
        }
        if (closing)
            added[count++] = {&kConnection, "close"};
        else
            added[count++] = {&kKeepAlive, keepAlive_};
        if (!answer.body.empty() && headers.find(kContentType) == headers.end())
            added[count++] = {&kContentType, "text/plain"};
        if (answer.body.empty() && headers.find(kContentLength) == headers.end())
            added[count++] = {&kContentLength, "0"};
        if (head && headers.find(kAcceptRanges) == headers.end())
            added[count++] = {&kAcceptRanges, "bytes"};
        // In the map's order; their names differ.
        const httplib::detail::ci less;
        for (int i = 1; i < count; ++i)
            for (int j = i; j > 0 && less(*added[j].name, *added[j - 1].name); --j)
                std::swap(added[j], added[j - 1]);

        std::string out;
        out.reserve(256 + (head ? 0 : answer.body.size()));
        out += "HTTP/1.1 ";
        char number[16];
        const auto written = std::to_chars(number, number + sizeof number, answer.status);
        out.append(number, written.ptr);
        out += ' ';
        out += reasonPhrase(answer.status);
        out += "\r\n";
        int next = 0;
        const auto addUpTo = [&](const std::string* before) {
            for (; next < count && (!before || less(*added[next].name, *before)); ++next) {
                out += *added[next].name;
                out += ": ";
                out += added[next].value;
                out += "\r\n";
            }
        };
        for (const auto& [name, value] : headers) {
            addUpTo(&name);
            // Written as C strings.
            out.append(name.c_str());
            out += ": ";
            out.append(value.c_str());
            out += "\r\n";
        }
        addUpTo(nullptr);
        out += "\r\n";
        if (!head)
            out += answer.body;
        stream.write(std::move(out));
    }

    void takeBack() {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
        std::deque<Connection*> back;
        {
            std::lock_guard<std::mutex> guard(backLock_);
            back.swap(back_);
        }
        for (Connection* c : back) {
            ::shutdown(c->fd, SHUT_WR);
            close(c);
        }
    }

    void expire(Clock::time_point now) {
        if (acceptPaused_) {
            acceptPaused_ = false;
            armListener();
        }
        std::vector<std::pair<Connection*, const char*>> due;
        // Held until the due ones are dealt with: no worker hands a connection back meanwhile.
        std::lock_guard<std::mutex> guard(handLock_);
        for (auto& entry : connections_) {
            Connection* c = entry.first;
            if (!c->inLoop)
                continue;
            using std::chrono::milliseconds;
            switch (c->state) {
            case Connection::State::Worker:
                break;
            case Connection::State::Draining:
                if (now - c->started > kDrainTime)
                    due.emplace_back(c, nullptr);
                break;
            case Connection::State::Head:
                if (c->idle) {
                    if (now - c->started > milliseconds(limits_.keepAliveTimeoutMs))
                        due.emplace_back(c, nullptr);
                } else if (now - c->started > milliseconds(limits_.headerTimeoutMs)) {
                    // A connection that never sent a byte is just closed.
                    due.emplace_back(c, c->in.empty() ? nullptr : kTimeout);
                }
                break;
            case Connection::State::Body: {
                const long long received =
                    c->chunked ? (long long)(c->chunkPos - c->headEnd) : (long long)(c->in.size() - c->headEnd);
                const long long allowedMs =
                    limits_.bodyTimeoutMs + (limits_.bodyMinRate > 0 ? received * 1000 / limits_.bodyMinRate : 0);
                if (now - c->started > milliseconds(allowedMs))
                    due.emplace_back(c, kTimeout);
                break;
            }
            }
        }
        for (const auto& [c, answer] : due) {
            if (answer) {
                qvDebug(lcWebHost, QStringLiteral("request timed out"));
                refuse(c, answer);
            } else {
                close(c);
            }
        }
    }

    struct Route {
        std::string mount;
        std::shared_ptr<QVHttpHandler> handler;
    };

    QVHttpServer& server_;
    const QVHttpLimits limits_;
    std::string keepAlive_;
    std::vector<Route> routes_;
    int epoll_ = -1;
    int wake_ = -1;
    int listener_ = -1;
    bool acceptPaused_ = false;
    std::atomic<bool> stopping_{false};
    std::unordered_map<Connection*, std::unique_ptr<Connection>> connections_;
    std::map<std::string, int> perAddress_;

    std::vector<std::thread> workers_;
    std::function<void()> workerEnd_; // set before run()
    std::mutex jobsLock_;
    std::condition_variable jobsReady_;
    std::deque<Connection*> jobs_;
    bool workersStop_ = false;
    std::mutex backLock_;
    std::deque<Connection*> back_;
    std::mutex handLock_;
};

QVHttpFront::QVHttpFront(QVHttpServer& server, const QVHttpLimits& limits)
    : loop_(std::make_unique<Loop>(server, limits)) {}

QVHttpFront::~QVHttpFront() = default;

void QVHttpFront::route(const std::string& mount, QVHttpHandler handler) {
    loop_->route(mount, std::move(handler));
}

int QVHttpFront::bind(const std::string& address, int port) {
    return loop_->bind(address, port);
}

void QVHttpFront::run() {
    loop_->run();
}

void QVHttpFront::stop() {
    loop_->stop();
}

void QVHttpFront::onWorkerEnd(std::function<void()> call) {
    loop_->setWorkerEnd(std::move(call));
}
