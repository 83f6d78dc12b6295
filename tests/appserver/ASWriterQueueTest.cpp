// The writer queue serves its callers one at a time in the order they asked, and a caller that
// gives up leaves the others their turns.
#include "appserver/db/ASWriterQueue.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Long enough for a started thread to have joined the queue.
void letThreadQueue() {
    std::this_thread::sleep_for(50ms);
}

TEST(ASWriterQueueTest, WaitersAreServedInTheOrderTheyAsked) {
    ASWriterQueue queue;
    ASSERT_TRUE(queue.enter(1s));
    std::mutex lock;
    std::vector<int> served;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 5; ++i) {
        waiters.emplace_back([&, i] {
            if (!queue.enter(10s))
                return;
            {
                std::lock_guard guard(lock);
                served.push_back(i);
            }
            queue.leave();
        });
        letThreadQueue();
    }
    queue.leave();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ASWriterQueueTest, ACallerThatGivesUpLeavesTheTurnToTheNext) {
    ASWriterQueue queue;
    ASSERT_TRUE(queue.enter(1s));
    bool firstServed = true, secondServed = false;
    qint64 secondWaitMs = 0;
    std::thread first([&] { firstServed = queue.enter(100ms); });
    letThreadQueue();
    std::thread second([&] {
        QElapsedTimer t;
        t.start();
        secondServed = queue.enter(30s);
        secondWaitMs = t.elapsed();
        if (secondServed)
            queue.leave();
    });
    first.join();
    EXPECT_FALSE(firstServed);
    queue.leave();
    second.join();
    EXPECT_TRUE(secondServed);
    // Served when the holder left, not when its own wait ran out.
    EXPECT_LT(secondWaitMs, 20000);
    // The turn is free again.
    EXPECT_TRUE(queue.enter(1s));
    queue.leave();
}

} // namespace
