#pragma once
// Idle processing of the user-interface thread: after events have been handled, a zero-time timer
// runs the registered idle handlers once, in the order they were added. Handlers that run while a
// pass is under way (a handler that shows a dialog) do not start a second pass.
#include <QObject>
#include <QTimer>

#include <exception>
#include <functional>
#include <vector>

class QVIdleDispatcher : public QObject {
    Q_OBJECT

public:
    // The dispatcher of the application's thread, made on first use.
    static QVIdleDispatcher& instance();

    // Adds a handler; gives the number that removes it.
    int add(std::function<void()> handler);
    // Safe during a pass (the handler is skipped from then on).
    void remove(int id);
    // One pass now; does nothing while a pass runs.
    void runIdle();
    bool running() const { return running_; }
    // Where an error that a handler lets out goes (the handlers after it still run); without
    // one it is logged.
    std::function<void(const std::exception&)> onError;
    // Whether a pass is due (an event came since the last one).
    bool armed() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVIdleDispatcher();
    void arm();

    struct Handler {
        int id;
        std::function<void()> run;
    };
    std::vector<Handler> handlers_;
    QTimer timer_;
    int nextId_ = 0;
    bool running_ = false;
    bool filtering_ = false;
};
