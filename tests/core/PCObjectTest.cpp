/*
 * Checks how PCObject numbers its objects, derives and replaces their codes, exposes both as Qt
 * properties and destroys owned objects, then how PCVariantValueObject carries a name and value on
 * top of that. Every construction advances the shared static counter fCurrentObjectID, which holds
 * the last number given. Tests therefore compare numbers relative to one another, and the one that
 * sets the counter puts it back.
 */
#include "core/base/PCObject.h"
#include "core/base/PCVariantValueObject.h"

#include <QPointer>
#include <QVariant>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

TEST(PCObject, ConsecutiveNumbersAndCodes) {
    PCObject a;
    PCObject b(nullptr, QStringLiteral("  ab.c \t"));
    // Holds only while nothing else constructs a PCObject between a and b, since all objects draw
    // from one counter.
    EXPECT_EQ(b.ObjectID, a.ObjectID + 1);
    EXPECT_EQ(b.ObjectNo, QStringLiteral("AB.C"));
    EXPECT_EQ(a.ObjectNo, QString::number(a.ObjectID));
    EXPECT_EQ(a.ObjectNo, a.GetObjectIDStr());
    EXPECT_EQ(PCObject::fCurrentObjectID.load(), b.ObjectID);
}

// The number as text, as QString::number writes it, from one digit to the widest and past the
// wrap of the counter.
TEST(PCObject, NumberTexts) {
    const qint32 saved = PCObject::fCurrentObjectID.load();
    // The next object gets the value after each entry: 9 gives 10, 2147483647 wraps to
    // -2147483648, and -2 gives -1.
    for (const qint32 before : {0, 8, 9, 99, 12344, 999999999, 2147483646, 2147483647, -2}) {
        PCObject::fCurrentObjectID = before;
        PCObject o;
        EXPECT_EQ(o.ObjectNo, QString::number(o.ObjectID)) << before;
        EXPECT_EQ(o.GetObjectIDStr(), QString::number(o.ObjectID)) << before;
    }
    // The loop leaves the counter at -1; without this, later objects in the same process would be
    // numbered from 0.
    PCObject::fCurrentObjectID = saved;
}

TEST(PCObject, PublishedProperties) {
    PCObject o(nullptr, QStringLiteral("x"));
    EXPECT_EQ(o.property("ObjectID").toInt(), o.ObjectID);
    EXPECT_EQ(o.property("ObjectIDStr").toString(), QString::number(o.ObjectID));
    EXPECT_EQ(o.property("ObjectNo").toString(), QStringLiteral("X"));
    // Unlike a code passed to the constructor, which is trimmed and upper-cased, one set later
    // stays as written.
    EXPECT_TRUE(o.setProperty("ObjectNo", QStringLiteral("free text")));
    EXPECT_EQ(o.ObjectNo, QStringLiteral("free text"));
    EXPECT_FALSE(o.setProperty("ObjectID", 5));
}

// The code is the number as text until a code is given; given before it was first read, the
// number is never written over it.
TEST(PCObject, CodeGivenOrNumber) {
    const struct {
        const char* name;
        bool readFirst;
        bool give;
    } cases[] = {{"number", true, false}, {"given unread", false, true}, {"given after reading", true, true}};
    for (const auto& k : cases) {
        PCObject o;
        if (k.readFirst) {
            EXPECT_EQ(o.ObjectNo, QString::number(o.ObjectID)) << k.name;
        }
        if (k.give)
            o.ObjectNo = QStringLiteral("given");
        const QString expected = k.give ? QStringLiteral("given") : QString::number(o.ObjectID);
        EXPECT_EQ(o.ObjectNo, expected) << k.name;
        EXPECT_EQ(o.property("ObjectNo").toString(), expected) << k.name;
    }
}

// Threads reading a fresh object's code at once all see its number.
TEST(PCObject, CodeReadFromThreadsAtOnce) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 50; ++round) {
        PCObject o;
        // Sized before the threads start, so each writes its own element without a lock; the joins
        // must precede the reads.
        std::vector<QString> seen(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&o, &seen, t] { seen[t] = o.ObjectNo; });
        for (std::thread& th : threads)
            th.join();
        for (const QString& s : seen)
            EXPECT_EQ(s, QString::number(o.ObjectID));
    }
}

TEST(PCObject, OwnerDestroysOwned) {
    auto* owner = new PCObject;
    // QPointer turns null when its object is destroyed, so the check after the delete touches no
    // freed memory.
    QPointer<PCObject> child = new PCObject(owner, QStringLiteral("c"));
    delete owner;
    EXPECT_TRUE(child.isNull());
}

TEST(PCObject, NumbersStayUniqueAcrossThreads) {
    constexpr int kThreads = 8, kPerThread = 2000;
    std::vector<std::vector<qint32>> ids(kThreads);
    // Joined as std::threads, which the thread checker sees (QThread::wait synchronises inside Qt).
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[t].push_back(PCObject().ObjectID);
        });
    for (std::thread& th : threads)
        th.join();
    std::set<qint32> all;
    for (const auto& v : ids)
        all.insert(v.begin(), v.end());
    // The set drops duplicates, so one repeated number among the 16000 would leave 15999. Each
    // temporary dies at once, which also shows that numbers are not reused.
    EXPECT_EQ(all.size(), size_t(kThreads * kPerThread));
}

TEST(PCVariantValueObject, KeepsNameAndValueWithoutOwner) {
    PCVariantValueObject v(QStringLiteral(" mixed Name "), PCVariant(42));
    // The name keeps its blanks and case, unlike an object code.
    EXPECT_EQ(v.Name, QStringLiteral(" mixed Name "));
    EXPECT_EQ(v.Value.toInt(), 42);
    EXPECT_EQ(v.parent(), nullptr);
    EXPECT_EQ(v.ObjectNo, v.GetObjectIDStr());
    PCVariantValueObject n(QStringLiteral("n"), PCVariant::null());
    EXPECT_TRUE(n.Value.isNull());
}
