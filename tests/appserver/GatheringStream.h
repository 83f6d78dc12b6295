#pragma once
// A connected socket as cpp-httplib reads and writes it, whose writes are gathered until the
// other side's words are read (or the writer flushes): a message's first line, header lines and
// body leave in one send instead of one each, so the peer is woken once per message rather than
// once for the head and again for the body. Reads wait at most the read time limit, sends the
// write time limit; the header lines, which cpp-httplib reads a byte at a time, come out of a
// buffer. The loopback stand-in server of the web-service tests and benchmark reads through it.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <httplib.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstddef>
#include <ctime>
#include <string>

class QVGatheringStream : public httplib::Stream {
public:
    QVGatheringStream(socket_t sock, time_t readSec, time_t readUsec, time_t writeSec, time_t writeUsec);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, std::size_t size) override;
    ssize_t write(const char* ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override;

    // Sends what has been gathered; false once the connection has failed.
    bool flush() const;
    // Bytes read from the socket and not yet taken (a next request the client sent early).
    std::size_t buffered() const { return inEnd_ - inPos_; }
    // The caller has seen the socket readable: the next read takes what is there without
    // waiting for it first.
    void markReadable() { sentLast_ = false; }

private:
    bool waitFor(short events, int ms) const;
    void addressesOnce() const;

    socket_t sock_;
    int readMs_;
    int writeMs_;
    mutable std::string out_;
    mutable bool failed_ = false;
    // Bytes went out since the last read: the answer is not there yet, so a read waits first.
    mutable bool sentLast_ = false;
    mutable bool addressesKnown_ = false;
    mutable std::string remoteIp_, localIp_;
    mutable int remotePort_ = 0, localPort_ = 0;
    char in_[16 * 1024];
    std::size_t inPos_ = 0;
    std::size_t inEnd_ = 0;
};

namespace gathering {

// A gathered message this large goes out before the rest is written.
constexpr std::size_t kFlushAt = 64 * 1024;

inline int milliseconds(time_t sec, time_t usec) {
    const long long ms = (long long)sec * 1000 + (long long)usec / 1000;
    return int(std::clamp<long long>(ms, 0, INT_MAX));
}

inline ssize_t receive(socket_t sock, char* ptr, std::size_t size, int flags = 0) {
    for (;;) {
        const ssize_t n = ::recv(sock, ptr, size, flags);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

inline void addressOf(socket_t sock, int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) {
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    char host[NI_MAXHOST] = {0};
    char serv[NI_MAXSERV] = {0};
    if (get(sock, reinterpret_cast<sockaddr*>(&a), &length) == 0 &&
        getnameinfo(reinterpret_cast<sockaddr*>(&a), length, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(serv);
    }
}

} // namespace gathering

inline QVGatheringStream::QVGatheringStream(socket_t sock, time_t readSec, time_t readUsec, time_t writeSec,
                                            time_t writeUsec)
    : sock_(sock), readMs_(gathering::milliseconds(readSec, readUsec)),
      writeMs_(gathering::milliseconds(writeSec, writeUsec)) {}

inline bool QVGatheringStream::is_readable() const {
    if (!flush())
        return false;
    return inPos_ < inEnd_ || waitFor(POLLIN, readMs_);
}

inline bool QVGatheringStream::is_writable() const {
    return !failed_;
}

inline ssize_t QVGatheringStream::read(char* ptr, std::size_t size) {
    if (!out_.empty() && !flush())
        return -1;
    if (inPos_ == inEnd_) {
        // A large read goes straight to the caller.
        char* to = size >= sizeof in_ ? ptr : in_;
        const std::size_t room = size >= sizeof in_ ? size : sizeof in_;
        ssize_t n = -1;
        // What is likely there already is taken without a wait.
        if (!sentLast_) {
            n = gathering::receive(sock_, to, room, MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return n;
        }
        sentLast_ = false;
        if (n < 0) {
            if (!waitFor(POLLIN, readMs_))
                return -1;
            n = gathering::receive(sock_, to, room);
        }
        if (n <= 0 || to == ptr)
            return n;
        inPos_ = 0;
        inEnd_ = std::size_t(n);
    }
    // The header lines are read a byte at a time.
    if (size == 1) {
        *ptr = in_[inPos_++];
        return 1;
    }
    const std::size_t n = std::min(size, inEnd_ - inPos_);
    std::memcpy(ptr, in_ + inPos_, n);
    inPos_ += n;
    return ssize_t(n);
}

inline ssize_t QVGatheringStream::write(const char* ptr, std::size_t size) {
    if (failed_)
        return -1;
    out_.append(ptr, size);
    if (out_.size() >= gathering::kFlushAt && !flush())
        return -1;
    return ssize_t(size);
}

// Asked for each request a server reads; the connection's addresses do not change.
inline void QVGatheringStream::addressesOnce() const {
    if (addressesKnown_)
        return;
    gathering::addressOf(sock_, &getpeername, remoteIp_, remotePort_);
    gathering::addressOf(sock_, &getsockname, localIp_, localPort_);
    addressesKnown_ = true;
}

inline void QVGatheringStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    addressesOnce();
    ip = remoteIp_;
    port = remotePort_;
}

inline void QVGatheringStream::get_local_ip_and_port(std::string& ip, int& port) const {
    addressesOnce();
    ip = localIp_;
    port = localPort_;
}

inline socket_t QVGatheringStream::socket() const {
    return sock_;
}

inline bool QVGatheringStream::flush() const {
    std::size_t sent = 0;
    sentLast_ = sentLast_ || !out_.empty();
    while (!failed_ && sent < out_.size()) {
        const ssize_t n = ::send(sock_, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += std::size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            failed_ = !waitFor(POLLOUT, writeMs_);
        else
            failed_ = true;
    }
    out_.clear();
    return !failed_;
}

inline bool QVGatheringStream::waitFor(short events, int ms) const {
    pollfd p{sock_, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, ms);
        if (n >= 0 || errno != EINTR)
            return n > 0;
    }
}
