#pragma once
// A connected socket as cpp-httplib reads and writes it, whose writes are gathered until the
// other side's words are read (or the writer flushes): a message's first line, header lines and
// body leave in one send instead of one each, so the peer is woken once per message rather than
// once for the head and again for the body. Reads wait at most the read time limit, sends the
// write time limit; the header lines, which cpp-httplib reads a byte at a time, come out of a
// buffer.
#include <httplib.h>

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
