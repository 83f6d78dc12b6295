#pragma once
// The write transactions of the process on one database file, served one at a time in the order
// they asked. The engine's own wait for its write lock polls, so a connection that commits and
// begins again at once could take the lock again and again while another connection of the same
// process waits; queueing them here first makes the wait fair. A transaction that is not served
// within the engine's lock wait fails as the engine's own wait would.
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class ASWriterQueue {
public:
    // The queue of the key (ASDialect::writerQueueKey), shared by every deployment of the process
    // on the same database, made at the first ask.
    static std::shared_ptr<ASWriterQueue> of(const QString& key);

    // Waits for the turn of the caller; false when it did not come within the wait.
    bool enter(std::chrono::milliseconds wait);
    // Ends the caller's turn: it passes straight to the first waiter, if any.
    void leave();

private:
    // A caller waiting for its turn. Each waits on a condition of its own, so a turn that ends
    // wakes only the one caller it passes to, not every waiter to find out whose turn it is.
    struct Waiter {
        std::condition_variable turn;
        bool served = false;
    };

    std::mutex lock_;
    std::deque<Waiter*> waiting_;
    bool busy_ = false;
};
