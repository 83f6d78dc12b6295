#pragma once
// One plain HTTP/1.1 connection of the SOAP transport's client, kept open between calls: a POST
// leaves in one system call (head and body gathered), and its answer is read here over the
// socket, a buffer at a time: the status line, the header lines and the body, framed by
// Content-Length, chunked, or running until the server closes. The request's head is the one
// the transport has always written (the same header lines in the same order).
//
// Limits: a header line (and a chunk's size line) of at most 8 KB; a body as long as the server
// frames it. Every wait is bounded: the connect by its time limit, each send by the send limit
// and each read by the receive limit (the first, for an answer, after a look of at most 500 µs
// that does not sleep).
#include <QByteArray>

#include <cstddef>
#include <string>

class QVHttpConnection {
public:
    struct Timeouts {
        int connectMs = 0;
        int sendMs = 0;
        int receiveMs = 0;
    };
    struct Answer {
        int status = 0;
        QByteArray body;
    };

    QVHttpConnection(std::string host, int port);
    ~QVHttpConnection();
    QVHttpConnection(const QVHttpConnection&) = delete;
    QVHttpConnection& operator=(const QVHttpConnection&) = delete;

    // Posts the body to the path (with its query) with a SOAPAction header and the content
    // type, connecting first when the connection is closed or the server has closed it. False
    // on failure, with the failure's name in error ("Connection", "ConnectionTimeout", "Write",
    // "Read"); the connection is closed then.
    bool post(const std::string& path, const std::string& soapAction, const std::string& contentType,
              const QByteArray& body, const Timeouts& timeouts, Answer& answer, std::string& error);
    // The last answer left the connection open for the next request.
    bool reusable() const { return sock_ >= 0; }

private:
    bool connect(const Timeouts& timeouts, std::string& error);
    void close();
    bool setTimeouts(const Timeouts& timeouts);
    bool sendAll(const std::string& head, const QByteArray& body);
    bool readAnswer(Answer& answer, bool& keepOpen);
    // Refills the buffer from the socket when it is empty; false at the end of the stream or
    // on a failure.
    bool fill();
    // Looks for the answer's first bytes for a moment without sleeping (giving way to any thread
    // ready to run on the same processor): a server near at hand answers a short call within
    // it, and the wake-up a blocking read costs is saved. What
    // comes is in the buffer; nothing else changes (an end or a failure is met by the read
    // after it).
    void catchAnswerSoon();
    // The next line with its CR LF (or LF); false when none comes or it is longer than the limit.
    bool line(std::string& out);
    bool readExactly(QByteArray& to, std::size_t length);
    bool readChunked(QByteArray& to);
    bool readToEnd(QByteArray& to);

    std::string host_;
    int port_;
    std::string hostHeader_;
    int sock_ = -1;
    int sendMs_ = -1;
    int receiveMs_ = -1;
    std::string in_;
    std::size_t inPos_ = 0;
    std::size_t inEnd_ = 0;
    std::string head_; // the request's head, reused
};
