#pragma once
// An in-process stand-in of the web service for the web-service invoker: a cpp-httplib server on
// 127.0.0.1 at a free port that answers ExeCommands as the web service does, running the batch
// through the invoker it is given (a database invoker), and notes what each call carried.
#include "GatheringStream.h"
#include "appserver/invoker/IQVWebInvokerModual.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/invoker/QVSoapEnvelope.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <QString>

#include <httplib.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

// cpp-httplib's server whose answers leave in one send each, as the web host writes them: the
// keep-alive loop of cpp-httplib over a gathering stream.
class GatheringServer : public httplib::Server {
private:
    bool process_and_close_socket(socket_t sock) override {
        bool served = false;
        QVGatheringStream stream(sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
        for (std::size_t left = keep_alive_max_count_; left > 0 && (stream.buffered() || nextRequestCame(sock));
             --left) {
            stream.markReadable();
            bool closed = false;
            served = process_request(stream, left == 1, closed, nullptr);
            served = stream.flush() && served;
            if (!served || closed)
                break;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return served;
    }
    // Waits for the connection's next request while the server runs, at most the keep-alive time
    // (at least a few milliseconds).
    bool nextRequestCame(socket_t sock) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
        for (;;) {
            if (svr_sock_ == INVALID_SOCKET)
                return false;
            pollfd p{sock, POLLIN, 0};
            const int n = ::poll(&p, 1, 10);
            if (n > 0)
                return true;
            if (n < 0 && errno != EINTR)
                return false;
            if (std::chrono::steady_clock::now() >= until)
                return false;
        }
    }
};

class SoapLoopback {
public:
    struct Call {
        QString path, soapAction, operation, nameSpace, enterpriseCode, asPath, asParams, asMessage;
        int clientPort = 0; // the connection it came on
    };
    // The server keeps an idle connection for keepAliveSeconds (0: a few milliseconds), for at
    // most keepAliveMaxCount requests. Its workers wait out an idle connection when stopped, so the
    // default wait is short.
    explicit SoapLoopback(time_t keepAliveSeconds = 1, std::size_t keepAliveMaxCount = 1000) {
        const auto answer = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
        server_.Post("/soap/IQVWebInvokerModual", answer);
        // As the web host: an answer's header and body leave at once, in one send, not held back
        // for the client's acknowledgement of the header.
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_timeout(keepAliveSeconds);
        server_.set_keep_alive_max_count(keepAliveMaxCount);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~SoapLoopback() {
        server_.stop();
        thread_.join();
    }
    SoapLoopback(const SoapLoopback&) = delete;
    SoapLoopback& operator=(const SoapLoopback&) = delete;

    // The invoker that runs the batches; none answers every call with a fault.
    void setInvoker(QVInvoker* invoker) { invoker_.store(invoker); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/soap/IQVWebInvokerModual").arg(port_); }
    QString wsdlUrl() const { return QStringLiteral("http://127.0.0.1:%1/wsdl/IQVWebInvokerModual").arg(port_); }
    Call last() const {
        std::lock_guard<std::mutex> guard(lock_);
        return last_;
    }

private:
    void serve(const httplib::Request& req, httplib::Response& res) {
        try {
            const QVSoapMessage in = QVSoapEnvelope::read(QByteArray::fromStdString(req.body));
            Call call{QString::fromStdString(req.path),
                      QString::fromStdString(req.get_header_value("SOAPAction")),
                      in.operation,
                      in.nameSpace,
                      in.value("asEnterpriseCode"),
                      in.value("asPath"),
                      in.value("asParams"),
                      in.value("asMessage"),
                      req.remote_port};
            {
                std::lock_guard<std::mutex> guard(lock_);
                last_ = call;
            }
            QVInvoker* invoker = invoker_.load();
            if (!invoker)
                throw Exception("no invoker");
            // A message argument marks the batch as compressed, and the results go back compressed.
            const bool compressed = !call.asMessage.isEmpty();
            QString results = in.value("asResults");
            QString message;
            int answer = 1;
            try {
                invoker->ExecuteCommands(compressed ? PCTools::DeCompressStrForWS(call.asParams) : call.asParams,
                                         results);
            } catch (const Exception& e) {
                answer = -1;
                message = QStringLiteral("服务器返回错误信息如下:\r\n") + e.message();
            }
            QVSoapMessage out;
            out.operation = in.operation + QStringLiteral("Response");
            out.nameSpace = IQVWebInvokerModual::Namespace;
            out.parts = {{IQVWebInvokerModual::ReturnName, QString::number(answer)},
                         {"asResults", compressed ? PCTools::CompressStrForWS(results) : results},
                         {"asMessage", message}};
            res.set_content(QVSoapEnvelope::write(out).toStdString(), "text/xml; charset=utf-8");
        } catch (const Exception& e) {
            res.status = 500;
            res.set_content(QVSoapEnvelope::writeFault("SOAP-ENV:Server", e.message()).toStdString(),
                            "text/xml; charset=utf-8");
        }
    }

    GatheringServer server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<QVInvoker*> invoker_{nullptr};
    mutable std::mutex lock_;
    Call last_;
};
