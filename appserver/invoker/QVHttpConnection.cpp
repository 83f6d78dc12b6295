#include "appserver/invoker/QVHttpConnection.h"

#include "platform/QVHost.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string_view>

namespace {

// The longest header line or chunk size line, its line end included.
constexpr std::size_t kLineLimit = 8192;
constexpr std::size_t kBufferSize = 16 * 1024;
// How long the first read of an answer looks for it before it sleeps in the system call: a
// nearby server's answer to a short call mostly comes within it. A server on the same machine
// takes a hundred microseconds or more for a batch that reads a row (its database's own work is
// most of it), so a shorter look mostly ends just before the answer comes, and the wake-up from
// the sleep that follows costs the caller tens of microseconds more than the look saved.
constexpr auto kAnswerSpin = std::chrono::microseconds(500);
// A body framed by its length grows by this much at most before its bytes have come.
constexpr std::size_t kGrowStep = 256 * 1024;

// The agent name this client's requests have always carried; the service's peers may log or
// check it, so it stays as it is.
constexpr char kUserAgent[] = "cpp-httplib/0.11.4";

// Whether the bytes are the lower-case ASCII text b, ignoring the case of ASCII letters (as
// the C locale's tolower, without a call for each byte).
bool equalsIgnoringCase(const char* a, std::size_t n, const char* b) {
    if (std::strlen(b) != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(a[i]);
        if ((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) != static_cast<unsigned char>(b[i]))
            return false;
    }
    return true;
}

// Whether a comma-separated list of tokens holds the token (lower case), ignoring case.
bool hasToken(std::string_view list, const char* token) {
    std::size_t at = 0;
    while (at <= list.size()) {
        std::size_t end = list.find(',', at);
        if (end == std::string::npos)
            end = list.size();
        std::size_t b = at, e = end;
        while (b < e && (list[b] == ' ' || list[b] == '\t'))
            ++b;
        while (e > b && (list[e - 1] == ' ' || list[e - 1] == '\t'))
            --e;
        if (equalsIgnoringCase(list.data() + b, e - b, token))
            return true;
        at = end + 1;
    }
    return false;
}

timeval timevalOf(int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    // Zero would mean no limit at all.
    if (tv.tv_sec == 0 && tv.tv_usec == 0)
        tv.tv_usec = 1;
    return tv;
}

// A body of content coding gzip or deflate, inflated; false when it is not one.
bool inflated(QByteArray& body) {
    z_stream z{};
    // 32 + 15: a gzip or a zlib header, found by itself.
    if (inflateInit2(&z, 32 + 15) != Z_OK)
        return false;
    QByteArray out;
    char piece[16 * 1024];
    z.next_in = reinterpret_cast<Bytef*>(body.data());
    z.avail_in = uInt(body.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_OK || rc == Z_STREAM_END)
            out.append(piece, qsizetype(sizeof piece - z.avail_out));
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)
            rc = Z_DATA_ERROR; // the stream stops short
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return false;
    body = std::move(out);
    return true;
}

} // namespace

QVHttpConnection::QVHttpConnection(std::string host, int port) : host_(std::move(host)), port_(port) {
    // As the transport's requests have always named the server: the host alone on the default
    // port, else host and port (an IPv6 address in brackets).
    if (port_ == 80)
        hostHeader_ = host_;
    else if (host_.find(':') != std::string::npos)
        hostHeader_ = '[' + host_ + "]:" + std::to_string(port_);
    else
        hostHeader_ = host_ + ':' + std::to_string(port_);
    in_.resize(kBufferSize);
}

QVHttpConnection::~QVHttpConnection() {
    close();
}

void QVHttpConnection::close() {
    if (sock_ >= 0) {
        ::shutdown(sock_, SHUT_RDWR);
        ::close(sock_);
    }
    sock_ = -1;
    sendMs_ = receiveMs_ = -1;
    inPos_ = inEnd_ = 0;
}

bool QVHttpConnection::connect(const Timeouts& timeouts, std::string& error) {
    error = "Connection";
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &found) != 0)
        return false;
    for (addrinfo* a = found; a && sock_ < 0; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0)
            continue;
        bool connected = ::connect(s, a->ai_addr, a->ai_addrlen) == 0;
        if (!connected && errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            int n;
            do
                n = ::poll(&p, 1, std::max(timeouts.connectMs, 0));
            while (n < 0 && errno == EINTR);
            int soError = 0;
            socklen_t length = sizeof soError;
            if (n == 0)
                error = "ConnectionTimeout";
            else if (n > 0 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &soError, &length) == 0 && soError == 0)
                connected = true;
        }
        if (!connected) {
            ::close(s);
            continue;
        }
        // Reads and sends wait in the system call, bounded by the socket's own time limits.
        ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) & ~O_NONBLOCK);
        const int on = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sock_ = s;
    }
    ::freeaddrinfo(found);
    if (sock_ < 0)
        return false;
    error.clear();
    return true;
}

bool QVHttpConnection::setTimeouts(const Timeouts& timeouts) {
    if (timeouts.sendMs != sendMs_) {
        const timeval tv = timevalOf(timeouts.sendMs);
        if (::setsockopt(sock_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0)
            return false;
        sendMs_ = timeouts.sendMs;
    }
    if (timeouts.receiveMs != receiveMs_) {
        const timeval tv = timevalOf(timeouts.receiveMs);
        if (::setsockopt(sock_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
            return false;
        receiveMs_ = timeouts.receiveMs;
    }
    return true;
}

bool QVHttpConnection::post(const std::string& path, const std::string& soapAction, const std::string& contentType,
                            const QByteArray& body, const Timeouts& timeouts, Answer& answer, std::string& error) {
    // A kept connection with anything to read is one the server has closed (or one that holds
    // bytes no request asked for): a new one takes its place.
    if (sock_ >= 0) {
        pollfd p{sock_, POLLIN, 0};
        if (::poll(&p, 1, 0) != 0)
            close();
    }
    if (sock_ < 0 && !connect(timeouts, error))
        return false;
    if (!setTimeouts(timeouts)) {
        close();
        error = "Connection";
        return false;
    }
    // The header lines in the order they have always gone out (by name, ignoring case).
    head_.clear();
    head_.append("POST ").append(path).append(" HTTP/1.1\r\nAccept: */*\r\nContent-Length: ");
    head_.append(std::to_string(body.size()));
    head_.append("\r\nContent-Type: ").append(contentType);
    head_.append("\r\nHost: ").append(hostHeader_);
    head_.append("\r\nSOAPAction: ").append(soapAction);
    head_.append("\r\nUser-Agent: ").append(kUserAgent).append("\r\n\r\n");
    if (!sendAll(head_, body)) {
        close();
        error = "Write";
        return false;
    }
    catchAnswerSoon();
    bool keepOpen = false;
    if (!readAnswer(answer, keepOpen)) {
        close();
        error = "Read";
        return false;
    }
    if (!keepOpen)
        close();
    return true;
}

bool QVHttpConnection::sendAll(const std::string& head, const QByteArray& body) {
    iovec parts[2] = {{const_cast<char*>(head.data()), head.size()},
                      {const_cast<char*>(body.constData()), std::size_t(body.size())}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    while (message.msg_iovlen > 0) {
        const ssize_t n = ::sendmsg(sock_, &message, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false; // a failure, or the send time limit passed (EAGAIN)
        }
        std::size_t sent = std::size_t(n);
        while (message.msg_iovlen > 0 && sent >= message.msg_iov->iov_len) {
            sent -= message.msg_iov->iov_len;
            ++message.msg_iov;
            --message.msg_iovlen;
        }
        if (message.msg_iovlen > 0) {
            message.msg_iov->iov_base = static_cast<char*>(message.msg_iov->iov_base) + sent;
            message.msg_iov->iov_len -= sent;
        }
    }
    return true;
}

bool QVHttpConnection::fill() {
    if (inPos_ < inEnd_)
        return true;
    for (;;) {
        const ssize_t n = ::recv(sock_, in_.data(), in_.size(), 0);
        if (n > 0) {
            inPos_ = 0;
            inEnd_ = std::size_t(n);
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false; // the end of the stream, a failure, or the receive time limit passed
    }
}

void QVHttpConnection::catchAnswerSoon() {
    if (inPos_ < inEnd_)
        return;
    const ssize_t n = QVHost::receiveSoon(sock_, in_.data(), in_.size(), kAnswerSpin);
    if (n > 0) {
        inPos_ = 0;
        inEnd_ = std::size_t(n);
    }
}

bool QVHttpConnection::line(std::string& out) {
    out.clear();
    for (;;) {
        if (!fill())
            return false;
        const char* from = in_.data() + inPos_;
        const std::size_t available = inEnd_ - inPos_;
        const void* lf = std::memchr(from, '\n', available);
        const std::size_t take = lf ? std::size_t(static_cast<const char*>(lf) - from) + 1 : available;
        if (out.size() + take > kLineLimit)
            return false;
        out.append(from, take);
        inPos_ += take;
        if (lf)
            return true;
    }
}

bool QVHttpConnection::readExactly(QByteArray& to, std::size_t length) {
    std::size_t have = std::min(length, inEnd_ - inPos_);
    to.append(in_.data() + inPos_, qsizetype(have));
    inPos_ += have;
    std::size_t left = length - have;
    while (left > 0) {
        if (left < kBufferSize) {
            if (!fill())
                return false;
            have = std::min(left, inEnd_ - inPos_);
            to.append(in_.data() + inPos_, qsizetype(have));
            inPos_ += have;
            left -= have;
            continue;
        }
        // Large pieces go straight into the body, which grows only as its bytes come.
        const qsizetype at = to.size();
        const std::size_t room = std::min(left, std::max(kGrowStep, std::size_t(at)));
        to.resize(at + qsizetype(room));
        ssize_t n;
        do
            n = ::recv(sock_, to.data() + at, room, 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            to.truncate(at);
            return false;
        }
        to.truncate(at + qsizetype(n));
        left -= std::size_t(n);
    }
    return true;
}

bool QVHttpConnection::readChunked(QByteArray& to) {
    std::string l;
    for (;;) {
        if (!line(l))
            return false;
        std::size_t length = 0;
        std::size_t i = 0;
        for (; i < l.size() && std::isxdigit(static_cast<unsigned char>(l[i])); ++i) {
            if (length > (std::size_t(-1) >> 4))
                return false;
            const char c = char(std::tolower(static_cast<unsigned char>(l[i])));
            length = length * 16 + std::size_t(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        // At least one digit, then perhaps spaces and extensions, then the line's end.
        if (i == 0 || (l[i] != '\r' && l[i] != '\n' && l[i] != ';' && l[i] != ' ' && l[i] != '\t'))
            return false;
        if (length == 0)
            break;
        if (!readExactly(to, length) || !line(l) || (l != "\r\n" && l != "\n"))
            return false;
    }
    // Trailer lines, if any, up to the empty line.
    for (;;) {
        if (!line(l))
            return false;
        if (l == "\r\n" || l == "\n")
            return true;
    }
}

bool QVHttpConnection::readToEnd(QByteArray& to) {
    to.append(in_.data() + inPos_, qsizetype(inEnd_ - inPos_));
    inPos_ = inEnd_;
    for (;;) {
        const qsizetype at = to.size();
        const std::size_t room = std::max<std::size_t>(kBufferSize, std::min(std::size_t(at), kGrowStep));
        to.resize(at + qsizetype(room));
        ssize_t n;
        do
            n = ::recv(sock_, to.data() + at, room, 0);
        while (n < 0 && errno == EINTR);
        to.truncate(at + qsizetype(std::max<ssize_t>(n, 0)));
        if (n == 0)
            return true;
        if (n < 0)
            return false;
    }
}

bool QVHttpConnection::readAnswer(Answer& answer, bool& keepOpen) {
    std::string l;
    bool http11 = false;
    bool chunked = false;
    bool hasLength = false;
    bool closes = false;
    std::size_t length = 0;
    std::string coding;
    for (;;) {
        // "HTTP/1.x NNN", then a space and the reason or nothing, then CR LF.
        if (!line(l) || l.size() < 14 || l.compare(0, 7, "HTTP/1.") != 0 || (l[7] != '0' && l[7] != '1') ||
            l[8] != ' ' || !std::isdigit(static_cast<unsigned char>(l[9])) ||
            !std::isdigit(static_cast<unsigned char>(l[10])) || !std::isdigit(static_cast<unsigned char>(l[11])) ||
            (l[12] != ' ' && l[12] != '\r') || l.compare(l.size() - 2, 2, "\r\n") != 0)
            return false;
        http11 = l[7] == '1';
        answer.status = (l[9] - '0') * 100 + (l[10] - '0') * 10 + (l[11] - '0');
        chunked = hasLength = closes = false;
        length = 0;
        coding.clear();
        for (;;) {
            if (!line(l))
                return false;
            // Lines not ended by CR LF carry nothing.
            if (l.size() < 2 || l[l.size() - 2] != '\r')
                continue;
            if (l.size() == 2)
                break;
            const std::size_t colon = l.find(':');
            if (colon == std::string::npos || colon == 0)
                continue;
            std::size_t b = colon + 1, e = l.size() - 2;
            while (b < e && (l[b] == ' ' || l[b] == '\t'))
                ++b;
            while (e > b && (l[e - 1] == ' ' || l[e - 1] == '\t'))
                --e;
            const std::string_view value(l.data() + b, e - b);
            if (equalsIgnoringCase(l.data(), colon, "content-length")) {
                if (value.empty() || value.size() > 18 ||
                    !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
                    return false;
                std::size_t n = 0;
                for (const char c : value)
                    n = n * 10 + std::size_t(c - '0');
                if (hasLength && n != length)
                    return false;
                hasLength = true;
                length = n;
            } else if (equalsIgnoringCase(l.data(), colon, "transfer-encoding")) {
                chunked = equalsIgnoringCase(value.data(), value.size(), "chunked");
            } else if (equalsIgnoringCase(l.data(), colon, "connection")) {
                closes = closes || hasToken(value, "close");
            } else if (equalsIgnoringCase(l.data(), colon, "content-encoding")) {
                coding.assign(value);
            }
        }
        // An interim answer (100 Continue) precedes the real one.
        if (answer.status >= 200 || answer.status < 100)
            break;
    }
    answer.body.clear();
    bool framed = true;
    if (answer.status == 204 || answer.status == 304) {
        // No body.
    } else if (chunked) {
        if (!readChunked(answer.body))
            return false;
    } else if (hasLength) {
        if (!readExactly(answer.body, length))
            return false;
    } else {
        framed = false;
        if (!readToEnd(answer.body))
            return false;
    }
    if (!coding.empty() && !equalsIgnoringCase(coding.data(), coding.size(), "identity")) {
        const bool known = equalsIgnoringCase(coding.data(), coding.size(), "gzip") ||
                           equalsIgnoringCase(coding.data(), coding.size(), "deflate");
        if (!known || !inflated(answer.body))
            return false;
    }
    keepOpen = framed && http11 && !closes && inPos_ == inEnd_;
    return true;
}
