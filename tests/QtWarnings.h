#pragma once
// Qt's warnings that a test picks out (by category and text), collected from any thread while
// the collector lives; every message still reaches the handler that was installed before.
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <mutex>

class QtWarnings {
public:
    using Picks = std::function<bool(const QMessageLogContext& context, const QString& message)>;

    explicit QtWarnings(Picks picks) : picks_(std::move(picks)) {
        s_self = this;
        previous_ = qInstallMessageHandler(&QtWarnings::handle);
    }
    ~QtWarnings() {
        qInstallMessageHandler(previous_);
        s_self = nullptr;
    }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;

    QStringList taken() {
        std::lock_guard<std::mutex> guard(lock_);
        return warnings_;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtDebugMsg && type != QtInfoMsg && s_self && s_self->picks_(context, message)) {
            std::lock_guard<std::mutex> guard(s_self->lock_);
            s_self->warnings_.append(message);
        }
        if (s_self && s_self->previous_)
            s_self->previous_(type, context, message);
    }

    static inline QtWarnings* s_self = nullptr;
    Picks picks_;
    QtMessageHandler previous_ = nullptr;
    std::mutex lock_;
    QStringList warnings_;
};
