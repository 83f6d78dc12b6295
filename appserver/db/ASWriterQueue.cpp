#include "appserver/db/ASWriterQueue.h"

#include <QHash>

#include <algorithm>
#include <atomic>

#include <sched.h>

namespace {

// The one object of the key for as long as anyone holds it, made at the first ask. Objects of
// databases no deployment uses any more go with the next new one.
template <typename T> std::shared_ptr<T> sharedOfKey(const QString& key) {
    static std::mutex registryLock;
    static QHash<QString, std::weak_ptr<T>> registry;
    std::lock_guard<std::mutex> guard(registryLock);
    std::shared_ptr<T> object = registry.value(key).lock();
    if (!object) {
        registry.removeIf([](const auto& it) { return it.value().expired(); });
        object = std::make_shared<T>();
        registry.insert(key, object);
    }
    return object;
}

} // namespace

std::shared_ptr<ASWriterQueue> ASWriterQueue::of(const QString& key) {
    return sharedOfKey<ASWriterQueue>(key);
}

bool ASWriterQueue::enter(std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    std::unique_lock<std::mutex> guard(lock_);
    if (!busy_ && waiting_.empty()) {
        busy_ = true;
        return true;
    }
    Waiter me;
    waiting_.push_back(&me);
    if (waiting_.size() == 1)
        me.look = Waiter::Look::Asked;
    for (;;) {
        if (me.look == Waiter::Look::Asked) {
            me.look = Waiter::Look::Looking;
            guard.unlock();
            if (lookFor(me, std::min(until, std::chrono::steady_clock::now() + lookMoment_)))
                return true;
            guard.lock();
            me.look = Waiter::Look::Done;
        }
        // Woken when served, or when it comes first in line and is to look.
        if (!me.turn.wait_until(guard, until, [&] {
                return me.served.load(std::memory_order_relaxed) || me.look == Waiter::Look::Asked;
            }))
            break;
        if (me.served.load(std::memory_order_relaxed))
            return true;
    }
    // Not served: the turn never passed to this caller, so nobody else waits on its leaving.
    std::erase(waiting_, &me);
    return false;
}

bool ASWriterQueue::lookFor(const Waiter& me, std::chrono::steady_clock::time_point until) {
    for (;;) {
        if (me.served.load(std::memory_order_acquire))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        ::sched_yield();
    }
}

void ASWriterQueue::leave() {
    std::lock_guard<std::mutex> guard(lock_);
    if (waiting_.empty()) {
        busy_ = false;
        return;
    }
    // The queue stays busy: the turn goes to the first waiter. One that sleeps is woken under the
    // lock, as its condition lives only as long as it waits; one that looks sees it by itself.
    Waiter* next = waiting_.front();
    waiting_.pop_front();
    if (next->look == Waiter::Look::Looking) {
        next->served.store(true, std::memory_order_release);
    } else {
        next->served.store(true, std::memory_order_relaxed);
        next->turn.notify_one();
    }
    // The next in line looks for its turn while this one runs.
    if (!waiting_.empty() && waiting_.front()->look == Waiter::Look::NotYet) {
        waiting_.front()->look = Waiter::Look::Asked;
        waiting_.front()->turn.notify_one();
    }
}

namespace {

// The tests' probe of every flush; read under its lock only while one is installed.
std::atomic<bool> probeInstalled{false};
std::mutex probeLock;
std::function<bool()>& flushProbe() {
    static std::function<bool()> probe;
    return probe;
}

bool probeAllows() {
    if (!probeInstalled.load(std::memory_order_acquire))
        return true;
    std::function<bool()> probe;
    {
        std::lock_guard<std::mutex> guard(probeLock);
        probe = flushProbe();
    }
    return !probe || probe();
}

} // namespace

std::shared_ptr<ASFlushGroup> ASFlushGroup::of(const QString& key) {
    return sharedOfKey<ASFlushGroup>(key);
}

void ASFlushGroup::setFlushProbe(std::function<bool()> probe) {
    std::lock_guard<std::mutex> guard(probeLock);
    probeInstalled.store(bool(probe), std::memory_order_release);
    flushProbe() = std::move(probe);
}

bool ASFlushGroup::awaitFlush(ASCallRef<bool()> flush) {
    std::unique_lock<std::mutex> guard(lock_);
    Waiter me;
    // Numbered after the commit was written: a flush that starts from here on covers it.
    me.ticket = ++committed_;
    if (stopped())
        return false;
    if (!flushing_) {
        flushing_ = true;
        return lead(guard, flush);
    }
    waiting_.push_back(&me);
    me.wake.wait(guard, [&] { return me.done || me.lead; });
    if (me.done)
        return me.ok;
    return lead(guard, flush);
}

bool ASFlushGroup::lead(std::unique_lock<std::mutex>& guard, ASCallRef<bool()> flush) {
    const quint64 through = committed_;
    guard.unlock();
    bool ok = false;
    try {
        ok = probeAllows() && flush();
    } catch (...) {
        ok = false;
    }
    guard.lock();
    ++flushes_;
    if (ok)
        flushedThrough_ = std::max(flushedThrough_, through);
    else
        stopped_.store(true, std::memory_order_release);
    // The waiters are in ticket order: those the flush covered come first (once stopped, every
    // one). They are woken under the lock, as their conditions live only as long as they wait.
    while (!waiting_.empty() && (!ok || waiting_.front()->ticket <= through)) {
        Waiter* covered = waiting_.front();
        waiting_.pop_front();
        covered->done = true;
        covered->ok = ok;
        covered->wake.notify_one();
    }
    if (waiting_.empty()) {
        flushing_ = false;
    } else {
        // Those that committed during the flush: the first of them flushes for all of them.
        waiting_.front()->lead = true;
        waiting_.front()->wake.notify_one();
        waiting_.pop_front();
    }
    return ok;
}

quint64 ASFlushGroup::commits() const {
    std::lock_guard<std::mutex> guard(lock_);
    return committed_;
}

quint64 ASFlushGroup::flushes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return flushes_;
}

quint64 ASFlushGroup::flushedThrough() const {
    std::lock_guard<std::mutex> guard(lock_);
    return flushedThrough_;
}
