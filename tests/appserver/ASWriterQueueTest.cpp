// The writer queue serves its callers one at a time in the order they asked, and a caller that
// gives up leaves the others their turns.
#include "appserver/db/ASWriterQueue.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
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

// The first in line looks for its turn without sleeping, the others sleep; each comes first in
// line in turn. Whether the turns pass to callers that look (a moment longer than the test), to
// callers that have gone to sleep (no moment at all) or as the queue's own moment has it, they are
// served in the order they asked, and one that gives up leaves the turn to the one behind.
class ASWriterQueueTurnsTest : public testing::TestWithParam<std::chrono::microseconds> {};

TEST_P(ASWriterQueueTurnsTest, WaitersAreServedInTheOrderTheyAsked) {
    ASWriterQueue queue(GetParam());
    ASSERT_TRUE(queue.enter(1s));
    std::mutex lock;
    std::vector<int> served;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 5; ++i) {
        waiters.emplace_back([&, i] {
            if (!queue.enter(30s))
                return;
            {
                std::lock_guard guard(lock);
                served.push_back(i);
            }
            // The one behind is first in line now: it looks for the end of this turn, or sleeps.
            letThreadQueue();
            queue.leave();
        });
        letThreadQueue();
    }
    queue.leave();
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(queue.enter(0ms));
    queue.leave();
}

TEST_P(ASWriterQueueTurnsTest, ACallerThatGivesUpLeavesTheTurnToTheNext) {
    ASWriterQueue queue(GetParam());
    ASSERT_TRUE(queue.enter(1s));
    bool firstServed = true, secondServed = false;
    qint64 secondWaitMs = 0;
    std::thread first([&] { firstServed = queue.enter(100ms); });
    letThreadQueue();
    // Behind the first, which looks (or sleeps) until its wait runs out.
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
    EXPECT_TRUE(queue.enter(0ms));
    queue.leave();
}

INSTANTIATE_TEST_SUITE_P(LookMoments, ASWriterQueueTurnsTest,
                         testing::Values(std::chrono::microseconds(0), ASWriterQueue::kLookMoment,
                                         std::chrono::microseconds(60s)),
                         [](const auto& info) {
                             return info.param.count() == 0                    ? "Sleeps"
                                    : info.param == ASWriterQueue::kLookMoment ? "AsSet"
                                                                               : "Looks";
                         });

TEST(ASWriterQueueTest, AWaitShorterThanTheLookIsHonoured) {
    // The caller would look for a minute; its wait ends first, and it gives up its place.
    ASWriterQueue queue(60s);
    ASSERT_TRUE(queue.enter(1s));
    bool served = true;
    qint64 waitedMs = 0;
    std::thread waiter([&] {
        QElapsedTimer t;
        t.start();
        served = queue.enter(100ms);
        waitedMs = t.elapsed();
    });
    waiter.join();
    EXPECT_FALSE(served);
    EXPECT_LT(waitedMs, 20000);
    queue.leave();
    // Nobody was left waiting for the turn that ended.
    EXPECT_TRUE(queue.enter(0ms));
    queue.leave();
}

TEST(ASWriterQueueTest, TurnsTakenInQuickSuccessionNeverOverlap) {
    // Many short turns: most pass to a caller that looks, some to one that has just gone to sleep
    // or is still being woken to look.
    ASWriterQueue queue(std::chrono::microseconds(50));
    constexpr int kThreads = 6, kTurns = 2000;
    std::atomic<int> inside{0}, overlaps{0}, refused{0};
    long total = 0; // touched only within a turn
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            for (int n = 0; n < kTurns; ++n) {
                if (!queue.enter(30s)) {
                    ++refused;
                    continue;
                }
                if (inside.fetch_add(1) != 0)
                    ++overlaps;
                ++total;
                inside.fetch_sub(1);
                queue.leave();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(total, long(kThreads) * kTurns);
}

} // namespace
