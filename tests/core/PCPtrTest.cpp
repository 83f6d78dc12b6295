/*
 * Checks that PCPtr owns one heap object: it destroys the object on reassignment, at the end of
 * its scope and during stack unwinding, and gives it up on a move. Tracked appends its id to a
 * shared log as it dies, so the log shows when and in which order objects went; TrackedObject sets
 * a flag instead.
 */
#include "core/base/PCPtr.h"
#include "core/base/PCObject.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {
struct Tracked {
    explicit Tracked(std::vector<int>& log, int id) : log(log), id(id) {}
    ~Tracked() { log.push_back(id); }
    std::vector<int>& log;
    int id;
};

struct TrackedObject : PCObject {
    explicit TrackedObject(bool& gone) : gone(gone) {}
    ~TrackedObject() override { gone = true; }
    bool& gone;
};
} // namespace

TEST(PCPtr, AssignDestroysPreviousAtOnce) {
    std::vector<int> log;
    {
        PCPtr<Tracked> p(new Tracked(log, 1));
        EXPECT_EQ(p->id, 1);
        Tracked* second = new Tracked(log, 2);
        EXPECT_EQ(p = second, second);
        EXPECT_EQ(log, std::vector<int>{1});
        EXPECT_EQ(p.Ptr(), second);
        p = p.Ptr(); // the same object again stays alive
        EXPECT_EQ(log, std::vector<int>{1});
        p = nullptr;
        EXPECT_EQ(log, (std::vector<int>{1, 2}));
        EXPECT_EQ(p.Ptr(), nullptr);
        // Nothing resets this object, so 3 can reach the log only through p's destructor at the
        // closing brace.
        p = new Tracked(log, 3);
    }
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST(PCPtr, DestroysThroughVirtualDestructorWhenErrorPasses) {
    bool gone = false;
    try {
        PCPtr<PCObject> p(new TrackedObject(gone));
        throw std::runtime_error("x");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(gone);
}

TEST(PCPtr, MoveHandsOwnershipOver) {
    std::vector<int> log;
    PCPtr<Tracked> a(new Tracked(log, 7));
    PCPtr<Tracked> b(std::move(a));
    EXPECT_EQ(a.Ptr(), nullptr);
    EXPECT_EQ(b->id, 7);
    b = PCPtr<Tracked>();
    EXPECT_EQ(log, std::vector<int>{7});
}
