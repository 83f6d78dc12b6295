#pragma once
// What the device tests play: a settings store of their own, a pseudo-terminal pair standing in
// for a serial cable (the device end is the slave, the test writes and reads the master), and a
// card reader answering over a loopback socket.
#include "platform/QVSettings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

// A fresh settings store for the test's life.
class TempSettings {
public:
    TempSettings() {
        EXPECT_TRUE(dir_.isValid());
        qputenv("QV_REGISTRY", (dir_.path() + "/registry.ini").toLocal8Bit());
    }
    ~TempSettings() { qunsetenv("QV_REGISTRY"); }
    void set(const QString& item, const QString& value) { QVSettings::write("SOFTWARE/Quorvane", item, value); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// A pseudo-terminal pair, both ends raw.
class Pty {
public:
    Pty() {
        char name[128] = {};
        EXPECT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        slaveName_ = QString::fromLocal8Bit(name);
        termios raw{};
        tcgetattr(master_, &raw);
        cfmakeraw(&raw);
        tcsetattr(master_, TCSANOW, &raw);
    }
    ~Pty() {
        closeMaster();
        if (slave_ >= 0)
            ::close(slave_);
    }
    const QString& slaveName() const { return slaveName_; }

    // Writes to the device end and waits until the bytes can be read there.
    void send(const QByteArray& bytes) {
        ASSERT_EQ(::write(master_, bytes.constData(), size_t(bytes.size())), bytes.size());
        pollfd p{slave_, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
    }
    // What the device sent within the time.
    QByteArray received(int timeoutMs = 1000) {
        QByteArray out;
        pollfd p{master_, POLLIN, 0};
        while (::poll(&p, 1, out.isEmpty() ? timeoutMs : 50) == 1) {
            char buffer[256];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, int(n));
        }
        return out;
    }
    int master() const { return master_; }
    // Hangs the line up: the device end's reads and writes fail from now on.
    void closeMaster() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString slaveName_;
};

// The card reader on 127.0.0.1: answers OPEN with the handle, BEEP/RESET/CLOSE with 0, and CARD
// with "status serial" once the card lies on it (after cardAfter requests), "1 0" before.
class PlayedReader {
public:
    // Set by the test while the reader's thread already serves: atomics, like the counters.
    std::atomic<int> handle{5};
    std::atomic<int> cardAfter{0}; // requests before the card is there; -1 never
    std::atomic<int> status{0};
    std::atomic<unsigned> serial{0};

    PlayedReader() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        EXPECT_EQ(::listen(listener_, 4), 0);
        thread_ = std::thread([this] { serve(); });
    }
    ~PlayedReader() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // The requests so far, CARD requests counted instead of listed one by one.
    QStringList requests() const {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }
    int cardRequests() const { return cardRequests_.load(); }

private:
    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 100) != 1)
                continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string line;
            char c;
            while (!stop_) {
                pollfd q{client, POLLIN, 0};
                if (::poll(&q, 1, 100) != 1)
                    continue;
                if (::read(client, &c, 1) != 1)
                    break;
                if (c != '\n') {
                    line += c;
                    continue;
                }
                const std::string answer = answerTo(QString::fromStdString(line)) + "\n";
                line.clear();
                if (::write(client, answer.data(), answer.size()) < 0)
                    break;
            }
            ::close(client);
        }
    }
    std::string answerTo(const QString& request) {
        const QString verb = request.section(' ', 0, 0);
        if (verb == "CARD") {
            const int n = cardRequests_++;
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (requests_.isEmpty() || requests_.last() != request)
                    requests_ << request;
            }
            if (cardAfter < 0 || n < cardAfter)
                return "1 0";
            return QStringLiteral("%1 %2").arg(status.load()).arg(serial.load()).toStdString();
        }
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests_ << request;
        }
        if (verb == "OPEN")
            return std::to_string(handle.load());
        return "0";
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> cardRequests_{0};
    std::thread thread_;
    mutable std::mutex lock_;
    QStringList requests_;
};

// Runs the events until the condition holds or the time is up.
template <typename F> bool waitFor(F condition, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}
