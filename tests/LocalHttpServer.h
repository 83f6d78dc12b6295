#pragma once
// A small HTTP server on 127.0.0.1 for tests that play a peer: the test adds its routes to
// server(), then start() binds a free port and serves on a thread of its own until the object
// goes.
#include <QString>

#include <httplib.h>

#include <thread>

class LocalHttpServer {
public:
    LocalHttpServer() = default;
    ~LocalHttpServer() { stop(); }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    httplib::Server& server() { return server_; }

    void start() {
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    void stop() {
        if (!thread_.joinable())
            return;
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QString url(const char* path) const { return address() + QLatin1String(path); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};
