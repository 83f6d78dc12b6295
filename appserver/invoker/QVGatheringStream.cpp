/*
 * Gathers written bytes in out_ and sends them together when a read, a readability check, an
 * explicit flush or the size limit calls for it. Input is served from in_ first and from the
 * socket once that is used up. A failed send sets failed_, which stays set, so later writes and
 * flushes report failure. The output state is mutable because is_readable, a const method, has to
 * flush.
 */
#include "appserver/invoker/QVGatheringStream.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A gathered message this large goes out before the rest is written.
constexpr std::size_t kFlushAt = 64 * 1024;

// Clamped because poll takes an int and reads a negative limit as no limit. Microseconds are cut
// to whole milliseconds: 1 s and 500999 us give 1500.
int milliseconds(time_t sec, time_t usec) {
    const long long ms = (long long)sec * 1000 + (long long)usec / 1000;
    return int(std::clamp<long long>(ms, 0, INT_MAX));
}

ssize_t receive(socket_t sock, char* ptr, std::size_t size, int flags = 0) {
    for (;;) {
        const ssize_t n = ::recv(sock, ptr, size, flags);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Leaves ip and port as they were if either lookup fails; the numeric flags avoid a name lookup.
void addressOf(socket_t sock, int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) {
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

} // namespace

QVGatheringStream::QVGatheringStream(socket_t sock, time_t readSec, time_t readUsec, time_t writeSec, time_t writeUsec)
    : sock_(sock), readMs_(milliseconds(readSec, readUsec)), writeMs_(milliseconds(writeSec, writeUsec)) {}

bool QVGatheringStream::is_readable() const {
    if (!flush())
        return false;
    // Buffered bytes must count, since poll sees only what is still in the socket.
    return inPos_ < inEnd_ || waitFor(POLLIN, readMs_);
}

bool QVGatheringStream::is_writable() const {
    // No poll is needed: write only appends, and flush itself waits for room.
    return !failed_;
}

ssize_t QVGatheringStream::read(char* ptr, std::size_t size) {
    if (!out_.empty() && !flush())
        return -1;
    if (inPos_ == inEnd_) {
        // A large read goes straight to the caller.
        char* to = size >= sizeof in_ ? ptr : in_;
        const std::size_t room = size >= sizeof in_ ? size : sizeof in_;
        ssize_t n = -1;
        // What is likely there already is taken without a wait.
        if (!sentLast_) {
            n = receive(sock_, to, room, MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                return n;
        }
        sentLast_ = false;
        // n is still -1 here if the first try was skipped or found nothing.
        if (n < 0) {
            if (!waitFor(POLLIN, readMs_))
                return -1;
            n = receive(sock_, to, room);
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
    // May give less than asked: with 30 bytes left, a read of 100 returns 30.
    const std::size_t n = std::min(size, inEnd_ - inPos_);
    std::memcpy(ptr, in_ + inPos_, n);
    inPos_ += n;
    return ssize_t(n);
}

ssize_t QVGatheringStream::write(const char* ptr, std::size_t size) {
    if (failed_)
        return -1;
    // Success means gathered, not sent; a send error shows up in a later flush.
    out_.append(ptr, size);
    if (out_.size() >= kFlushAt && !flush())
        return -1;
    return ssize_t(size);
}

// Asked for each request a server reads; the connection's addresses do not change.
void QVGatheringStream::addressesOnce() const {
    if (addressesKnown_)
        return;
    addressOf(sock_, &getpeername, remoteIp_, remotePort_);
    addressOf(sock_, &getsockname, localIp_, localPort_);
    addressesKnown_ = true;
}

void QVGatheringStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    addressesOnce();
    ip = remoteIp_;
    port = remotePort_;
}

void QVGatheringStream::get_local_ip_and_port(std::string& ip, int& port) const {
    addressesOnce();
    ip = localIp_;
    port = localPort_;
}

socket_t QVGatheringStream::socket() const {
    return sock_;
}

bool QVGatheringStream::flush() const {
    std::size_t sent = 0;
    // Keeps an earlier true, so a read after an explicit flush still waits although its own flush
    // has nothing to send.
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
    // Cleared after a failure too, so a partly sent message is not sent again.
    out_.clear();
    return !failed_;
}

// An error or hang-up also counts as ready; the recv or send that follows reports it.
bool QVGatheringStream::waitFor(short events, int ms) const {
    pollfd p{sock_, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, ms);
        if (n >= 0 || errno != EINTR)
            return n > 0;
    }
}
