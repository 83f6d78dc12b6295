/*
 * Checks a list of named pointers: names are stored and searched trimmed and in upper case, and
 * the constructor flag decides whether the set destroys its objects.
 */
#include "core/base/PCSet.h"
#include "core/base/PCObject.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
// Writes its id to the log when destroyed, so the log shows which objects died and in what order.
// The log is held by reference and must outlive the object.
struct Logged {
    Logged(std::vector<int>& log, int id) : log(log), id(id) {}
    ~Logged() { log.push_back(id); }
    std::vector<int>& log;
    int id;
};
} // namespace

TEST(PCSet, FindsByTrimmedUpperCaseName) {
    PCSet<PCObject> set(true);
    auto* x = new PCObject;
    auto* y = new PCObject;
    EXPECT_EQ(set.Add("x", x), 0);
    // Inserting at 0 moves x to index 1, and Add returns the position it used.
    EXPECT_EQ(set.Add(" y ", y, 0), 0);
    EXPECT_EQ(set.Strings(0), QStringLiteral("Y"));
    EXPECT_EQ(set.Strings(1), QStringLiteral("X"));
    EXPECT_EQ(set.Find("  X "), x);
    EXPECT_EQ(set.Find("x"), x);
    EXPECT_EQ(set.Find("absent"), nullptr);
    EXPECT_EQ(set[0], y);
    EXPECT_EQ(set.Items(1), x);
    EXPECT_THROW(set.Items(2), ListIndexError);
}

TEST(PCSet, OwningSetDestroysLastFirst) {
    std::vector<int> log;
    {
        PCSet<Logged> set(true);
        for (int i = 1; i <= 3; ++i)
            set.Add(QString::number(i), new Logged(log, i));
    }
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
}

TEST(PCSet, NotOwningSetLeavesObjectsAlive) {
    std::vector<int> log;
    Logged a(log, 1);
    {
        PCSet<Logged> set(false);
        // a lives on the stack, so a set that deleted it would corrupt memory.
        set.Add("a", &a);
        set.Add("a", &a); // names are not checked for uniqueness
        EXPECT_EQ(set.Count(), 2);
    }
    EXPECT_TRUE(log.empty());
}

TEST(PCSet, FreeAllEmptiesTheSet) {
    std::vector<int> log;
    PCSet<Logged> set(false);
    set.Add("a", new Logged(log, 1));
    set.Add("b", new Logged(log, 2));
    // Destroys the objects even though this set does not own them, last one first.
    set.FreeAll();
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    EXPECT_EQ(set.Count(), 0);
}
