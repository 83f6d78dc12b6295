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
    const quint64 ticket = nextTicket_++;
    waiting_.push_back(ticket);
    const bool served = turn_.wait_for(guard, wait, [&] { return !busy_ && waiting_.front() == ticket; });
    if (!served) {
        std::erase(waiting_, ticket);
        turn_.notify_all();
        return false;
    }
    waiting_.pop_front();
    busy_ = true;
    return true;
}

void ASWriterQueue::leave() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        busy_ = false;
    }
    turn_.notify_all();
}
