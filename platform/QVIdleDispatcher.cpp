#include "platform/QVIdleDispatcher.h"

#include "platform/QVLog.h"

#include <QCoreApplication>

#include <algorithm>

QVIdleDispatcher& QVIdleDispatcher::instance() {
    static QVIdleDispatcher* dispatcher = new QVIdleDispatcher; // lives as long as the process
    return *dispatcher;
}

QVIdleDispatcher::QVIdleDispatcher() {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &QVIdleDispatcher::runIdle);
}

int QVIdleDispatcher::add(std::function<void()> handler) {
    if (!filtering_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
    handlers_.push_back({++nextId_, std::move(handler)});
    arm();
    return nextId_;
}

void QVIdleDispatcher::remove(int id) {
    for (Handler& h : handlers_)
        if (h.id == id)
            h.run = nullptr; // taken out after the pass, so a running pass keeps its positions
    if (!running_)
        handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [](const Handler& h) { return !h.run; }),
                        handlers_.end());
}

void QVIdleDispatcher::arm() {
    if (!running_ && !timer_.isActive())
        timer_.start();
}

void QVIdleDispatcher::runIdle() {
    if (running_)
        return;
    running_ = true;
    struct Finish {
        QVIdleDispatcher* d;
        ~Finish() {
            d->running_ = false;
            d->handlers_.erase(
                std::remove_if(d->handlers_.begin(), d->handlers_.end(), [](const Handler& h) { return !h.run; }),
                d->handlers_.end());
        }
    } finish{this};
    // Counted afresh at each step: handlers added during the pass run in it too.
    for (size_t i = 0; i < handlers_.size(); ++i) {
        std::function<void()> run = handlers_[i].run; // a copy: the handler may remove itself
        if (!run)
            continue;
        // An error must not leave through the event loop.
        try {
            run();
        } catch (const std::exception& e) {
            if (onError)
                onError(e);
            else
                qvWarning(lcPlatform, QStringLiteral("idle handler: ") + QString::fromUtf8(e.what()));
        }
    }
}

bool QVIdleDispatcher::eventFilter(QObject* watched, QEvent* event) {
    // Every event handled re-arms the pass; the pass's own timer and events during a pass do not.
    if (watched != &timer_ && !running_)
        arm();
    return QObject::eventFilter(watched, event);
}
