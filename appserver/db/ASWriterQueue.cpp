#include "appserver/db/ASWriterQueue.h"

#include <QHash>

#include <algorithm>

std::shared_ptr<ASWriterQueue> ASWriterQueue::of(const QString& key) {
    static std::mutex registryLock;
    static QHash<QString, std::weak_ptr<ASWriterQueue>> registry;
    std::lock_guard<std::mutex> guard(registryLock);
    std::shared_ptr<ASWriterQueue> queue = registry.value(key).lock();
    if (!queue) {
        // Queues of databases no deployment uses any more go with the next new one.
        registry.removeIf([](const auto& it) { return it.value().expired(); });
        queue = std::make_shared<ASWriterQueue>();
        registry.insert(key, queue);
    }
    return queue;
}

bool ASWriterQueue::enter(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> guard(lock_);
    if (!busy_ && waiting_.empty()) {
        busy_ = true;
        return true;
    }
    Waiter me;
    waiting_.push_back(&me);
    if (me.turn.wait_for(guard, wait, [&] { return me.served; }))
        return true;
    // Not served: the turn never passed to this caller, so nobody else waits on its leaving.
    std::erase(waiting_, &me);
    return false;
}

void ASWriterQueue::leave() {
    std::lock_guard<std::mutex> guard(lock_);
    if (waiting_.empty()) {
        busy_ = false;
        return;
    }
    // The queue stays busy: the turn goes to the first waiter. It is woken under the lock, as
    // its condition lives only as long as it waits.
    Waiter* next = waiting_.front();
    waiting_.pop_front();
    next->served = true;
    next->turn.notify_one();
}
