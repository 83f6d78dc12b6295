#pragma once
// The write transactions of the process on one database file, served one at a time in the order
// they asked. The engine's own wait for its write lock polls, so a connection that commits and
// begins again at once could take the lock again and again while another connection of the same
// process waits; queueing them here first makes the wait fair. A transaction that is not served
// within the engine's lock wait fails as the engine's own wait would.
#include "appserver/db/ASCallRef.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class ASWriterQueue {
public:
    // How long the first in line looks for its turn before it sleeps (see enter): about the
    // length of a short transaction, as it starts looking when the turn before it begins.
    static constexpr std::chrono::microseconds kLookMoment{2000};

    // A queue whose first in line looks for `lookMoment` (tests choose a moment of their own).
    explicit ASWriterQueue(std::chrono::microseconds lookMoment = kLookMoment) : lookMoment_(lookMoment) {}

    // The queue of the key (ASDialect::writerQueueKey), shared by every deployment of the process
    // on the same database, made at the first ask.
    static std::shared_ptr<ASWriterQueue> of(const QString& key);

    // Waits for the turn of the caller; false when it did not come within the wait. The first in
    // line looks for its turn without sleeping for a moment, giving way between looks to any
    // thread ready to run on its processor: a turn that ends meanwhile is taken up at once, not
    // after the wake-up of a sleeper, which can take longer than a short transaction. Those
    // behind it sleep until they come first.
    bool enter(std::chrono::milliseconds wait);
    // Ends the caller's turn: it passes straight to the first waiter, if any, and the one behind
    // that, now first in line, starts to look for its own.
    void leave();

private:
    // A caller waiting for its turn. Each waits on a condition of its own, so a turn that ends
    // wakes only the one caller it passes to, not every waiter to find out whose turn it is.
    struct Waiter {
        std::condition_variable turn;
        // Set by the one that passes the turn; read without the lock while the waiter looks.
        std::atomic<bool> served{false};
        // Under the lock. A waiter looks once, when it is first in line; while it looks, the
        // one that serves it sets `served` and touches it no more (it may be gone at once).
        enum class Look { NotYet, Asked, Looking, Done } look = Look::NotYet;
    };
    // The caller's look for its turn, until `until`, outside the lock: true when it was served.
    static bool lookFor(const Waiter& me, std::chrono::steady_clock::time_point until);

    const std::chrono::microseconds lookMoment_;
    std::mutex lock_;
    std::deque<Waiter*> waiting_;
    bool busy_ = false;
};

// The commits of the process on one database file, made durable together. A commit is written to
// the engine's log without a flush, and its writer's turn passes on at once; the committer then
// waits until a flush of the log that began after its commit has ended. The first committer to
// wait flushes the log for every commit made so far, those that commit meanwhile wait for the next
// flush, which the first of them runs for all of them when the running one ends.
//
// A flush that fails stops the group for good: the log may hold commits the disk never got, and a
// later flush that succeeds proves nothing about them (the system may have dropped the pages it
// failed to write). Every commit it was to cover, and every commit that waits after it, is told
// that its flush failed, and the connections of the group refuse every further commit (stopped).
// A group goes with the last connection that holds it: the next connection of the process on the
// file makes a new one, and the engine then reads the file's log afresh.
class ASFlushGroup {
public:
    // The group of the key (the file's identity as the engine holds it open), shared by every
    // connection of the process on that file, made at the first ask.
    static std::shared_ptr<ASFlushGroup> of(const QString& key);

    // Called once the caller's commit is written: returns when a flush that began after that has
    // ended, true when that flush succeeded. `flush` flushes the log through the caller's own
    // connection; it runs, outside the group's lock, when the caller leads a flush. False at once,
    // with nothing flushed, once the group is stopped.
    bool awaitFlush(ASCallRef<bool()> flush);

    // Whether a flush of the group failed: no connection of the group may commit any more.
    bool stopped() const { return stopped_.load(std::memory_order_acquire); }

    // Commits waited for, flushes run, and the last commit a successful flush covered (commits are
    // numbered from 1 in the order they came to wait).
    quint64 commits() const;
    quint64 flushes() const;
    quint64 flushedThrough() const;

    // Held while a connection of the process copies the file's log back into the file: a copy that
    // must run waits for one under way, where the engine would refuse it at once.
    std::mutex& checkpointLock() { return checkpointLock_; }

    // For tests: runs before every flush of the process, outside any group's lock; false fails the
    // flush without flushing. None (the default): flushes run as they are.
    static void setFlushProbe(std::function<bool()> probe);

private:
    // A committer waiting for a flush, on a condition of its own: a flush that ends wakes only
    // those it covered, and the one that leads the next flush.
    struct Waiter {
        quint64 ticket = 0;
        std::condition_variable wake;
        bool done = false;
        bool ok = false;
        bool lead = false;
    };
    // Runs one flush for every commit numbered so far, then settles the waiters it covered and
    // passes the lead to the first one left; with the lock held on entry and on return.
    bool lead(std::unique_lock<std::mutex>& guard, ASCallRef<bool()> flush);

    mutable std::mutex lock_;
    // In the order of their tickets.
    std::deque<Waiter*> waiting_;
    bool flushing_ = false;
    // Set under the lock, read without it by the engine's check before each commit.
    std::atomic<bool> stopped_{false};
    quint64 committed_ = 0;
    quint64 flushes_ = 0;
    quint64 flushedThrough_ = 0;
    std::mutex checkpointLock_;
};
