// Every commit of a pooled connection is durable before the call that made it returns: on a SQLite
// file in WAL mode the commit writes its log without a flush and then waits for a flush of the
// log shared with the other commits of the file; a flush that fails fails the call. On PostgreSQL
// the server flushes each commit itself: the same calls keep what they wrote.
#include "TestDatabases.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASDBManager.h"
#include "appserver/db/ASWriterQueue.h"
#include "platform/Exception.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

ASFlushGroup* flushGroupOf(const ASDBConnection& c) {
    return c.PoolEntry()->FlushGroup();
}

// The probe of every flush of the process for the length of a test.
class ScopedFlushProbe {
public:
    explicit ScopedFlushProbe(std::function<bool()> probe) { ASFlushGroup::setFlushProbe(std::move(probe)); }
    ~ScopedFlushProbe() { ASFlushGroup::setFlushProbe(nullptr); }
    ScopedFlushProbe(const ScopedFlushProbe&) = delete;
    ScopedFlushProbe& operator=(const ScopedFlushProbe&) = delete;
};

class ASDBConnectionCommitFlushTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (db)
            db->connect()->ExeSQL(QStringLiteral("create table t_flush(v integer)"));
    }
    void TearDown() override { ASDBManager::ReleaseThread(); }

    int rows() { return db->connect()->GetValue(QStringLiteral("select count(*) from t_flush")).toInt(); }
};

// Each way a statement commits: the outermost commit of a transaction, a write or a schema change
// outside one (each statement of a text its own commit), a write inside a transaction begun for
// reading, a script committing at each GO. A roll-back and a read commit nothing.
TEST_P(ASDBConnectionCommitFlushTest, EveryCommitIsFlushedBeforeItsCallReturns) {
    struct Case {
        const char* name;
        std::function<void(ASDBConnection&)> run;
        int commits;
        int rowsAdded;
    };
    const QString insert = QStringLiteral("insert into t_flush(v) values (1)");
    const std::vector<Case> cases = {
        {"transaction",
         [&](ASDBConnection& c) {
             c.BeginTrans();
             c.ExeSQL(insert);
             c.BeginTrans();
             c.ExeSQL(insert);
             c.CommitTrans();
             c.CommitTrans();
         },
         1, 2},
        {"write outside a transaction", [&](ASDBConnection& c) { c.ExeSQL(insert); }, 1, 1},
        {"two writes in one text", [&](ASDBConnection& c) { c.ExeSQL(insert + QStringLiteral("; ") + insert); }, 2, 2},
        {"schema change", [](ASDBConnection& c) { c.ExeSQL(QStringLiteral("create table t_other(v integer)")); }, 1, 0},
        {"write in a read transaction",
         [&](ASDBConnection& c) {
             c.BeginReadTrans();
             c.ExeSQL(insert);
             c.CommitTrans();
         },
         1, 1},
        {"script with GO",
         [&](ASDBConnection& c) {
             c.BeginTrans();
             c.ExeSQLWidthSyntaxAnalysis(insert + QStringLiteral("\nGO\n") + insert);
             c.CommitTrans();
         },
         2, 2},
        {"roll-back",
         [&](ASDBConnection& c) {
             c.BeginTrans();
             c.ExeSQL(insert);
             c.RollbackTrans();
         },
         0, 0},
        {"read", [](ASDBConnection& c) { c.GetValue(QStringLiteral("select count(*) from t_flush")); }, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int before = rows();
        auto c = db->connect();
        ASFlushGroup* group = flushGroupOf(*c);
        ASSERT_EQ(group != nullptr, GetParam() == TestEngine::SQLite);
        const quint64 commits = group ? group->commits() : 0;
        const quint64 flushes = group ? group->flushes() : 0;
        k.run(*c);
        if (group) {
            EXPECT_EQ(group->commits() - commits, quint64(k.commits));
            // Alone on the file, each commit waited for a flush of its own, which covered it.
            EXPECT_EQ(group->flushes() - flushes, quint64(k.commits));
            EXPECT_EQ(group->flushedThrough(), group->commits());
        }
        c.reset();
        EXPECT_EQ(rows() - before, k.rowsAdded);
    }
}

// The flush failed: the call that committed is told that its commit was written but not flushed
// (not that it failed), its transaction is over (a roll-back after it has nothing left to do). The
// database takes no more commits: the same connection, another one open at the time and one
// opened later are refused, and nothing of theirs is made. The commit is read meanwhile; once
// every connection has gone the file opens anew, the engine reads its log, the commit is there and
// the next one is flushed again.
TEST_P(ASDBConnectionCommitFlushTest, AFailedFlushStopsTheDatabaseForWriting) {
    if (GetParam() != TestEngine::SQLite)
        GTEST_SKIP() << "the server flushes each commit itself";
    struct Case {
        const char* name;
        std::function<void(ASDBConnection&)> run;
    };
    const QString insert = QStringLiteral("insert into t_flush(v) values (1)");
    const std::vector<Case> cases = {
        {"transaction",
         [&](ASDBConnection& c) {
             c.BeginTrans();
             c.ExeSQL(insert);
             c.CommitTrans();
         }},
        {"write outside a transaction", [&](ASDBConnection& c) { c.ExeSQL(insert); }},
    };
    const auto messageOf = [](const std::function<void()>& run) {
        try {
            run();
            return QStringLiteral("ok");
        } catch (const Exception& e) {
            return e.message();
        }
    };
    const QString unflushed = QString::fromUtf8(ASDBConnection::kCommitUnflushed);
    const QString stopped = QString::fromUtf8(ASDBConnection::kWritesStopped);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int before = rows();
        auto c = db->connect();
        auto other = db->connect();
        {
            ScopedFlushProbe failing([] { return false; });
            EXPECT_EQ(messageOf([&] { k.run(*c); }), unflushed);
        }
        EXPECT_EQ(c->TransLevel(), 0);
        EXPECT_TRUE(flushGroupOf(*c)->stopped());
        EXPECT_EQ(messageOf([&] {
                      c->BeginTrans();
                      c->ExeSQL(insert);
                  }),
                  stopped);
        while (c->TransLevel() > 0)
            c->RollbackTrans();
        EXPECT_EQ(messageOf([&] { other->ExeSQL(insert); }), stopped);
        EXPECT_EQ(messageOf([&] { db->connect()->ExeSQL(insert); }), stopped);
        EXPECT_EQ(other->GetValue(QStringLiteral("select count(*) from t_flush")).toInt() - before, 1);
        c.reset();
        other.reset();
        ASDBManager::ReleaseThread();
        EXPECT_EQ(rows() - before, 1);
        auto reopened = db->connect();
        EXPECT_FALSE(flushGroupOf(*reopened)->stopped());
        EXPECT_EQ(messageOf([&] { k.run(*reopened); }), QStringLiteral("ok"));
        EXPECT_EQ(flushGroupOf(*reopened)->flushedThrough(), flushGroupOf(*reopened)->commits());
        reopened.reset();
        EXPECT_EQ(rows() - before, 2);
    }
}

// Writers in every position when a flush fails: the commit that leads it, one that committed
// during it, one that holds the writer's turn, one waiting for that turn and one that comes later.
// The first two are told their commits were not flushed, and both stay once the file is opened
// again; the others are told the database stopped writing, and nothing of theirs stays. No writer
// is told its save failed while that save stays.
TEST_P(ASDBConnectionCommitFlushTest, NoWriterIsToldItFailedForACommitThatStays) {
    if (GetParam() != TestEngine::SQLite)
        GTEST_SKIP() << "the server flushes each commit itself";
    ASFlushGroup* group = flushGroupOf(*db->connect());
    ASSERT_TRUE(group);
    const quint64 commits = group->commits();
    std::atomic<int> probed{0};
    std::atomic<bool> fail{false};
    std::optional<ScopedFlushProbe> probe;
    probe.emplace([&] {
        probed.fetch_add(1);
        for (int i = 0; i < 3000 && !fail.load(); ++i)
            std::this_thread::sleep_for(10ms);
        return false;
    });
    enum Writer { Leading, DuringFlush, HoldingTurn, Waiting, Later, kWriters };
    std::vector<QString> told(kWriters);
    const auto write = [&](int v, bool transaction) {
        auto c = db->connect();
        try {
            if (transaction)
                c->BeginTrans();
            c->ExeSQL(QStringLiteral("insert into t_flush(v) values (?)"), {PCVariant(v)});
            if (transaction)
                c->CommitTrans();
            told[size_t(v)] = QStringLiteral("ok");
        } catch (const Exception& e) {
            told[size_t(v)] = e.message();
        }
        c.reset();
        ASDBManager::ReleaseThread();
    };
    std::vector<std::thread> threads;
    threads.emplace_back(write, Leading, true);
    while (probed.load() == 0)
        std::this_thread::sleep_for(1ms);
    threads.emplace_back(write, DuringFlush, true);
    while (group->commits() - commits < 2)
        std::this_thread::sleep_for(1ms);
    auto holding = db->connect();
    holding->BeginTrans();
    holding->ExeSQL(QStringLiteral("insert into t_flush(v) values (?)"), {PCVariant(int(HoldingTurn))});
    threads.emplace_back(write, Waiting, true);
    // Time for it to queue for the turn; one that comes after the failure is refused all the same.
    std::this_thread::sleep_for(50ms);
    fail = true;
    threads[0].join();
    threads[1].join();
    try {
        holding->CommitTrans();
        told[HoldingTurn] = QStringLiteral("ok");
    } catch (const Exception& e) {
        told[HoldingTurn] = e.message();
    }
    EXPECT_EQ(holding->TransLevel(), 0);
    threads[2].join();
    // While a connection of the stopped database is open.
    write(Later, false);
    holding.reset();
    ASDBManager::ReleaseThread();
    probe.reset();
    const QString unflushed = QString::fromUtf8(ASDBConnection::kCommitUnflushed);
    const QString stopped = QString::fromUtf8(ASDBConnection::kWritesStopped);
    EXPECT_EQ(told, (std::vector<QString>{unflushed, unflushed, stopped, stopped, stopped}));
    // The file opened anew: what its log holds.
    auto c = db->connect();
    EXPECT_EQ(c->GetValue(QStringLiteral("select group_concat(v) from (select v from t_flush order by v)")),
              QStringLiteral("0,1"));
    EXPECT_FALSE(flushGroupOf(*c)->stopped());
    c->ExeSQL(QStringLiteral("insert into t_flush(v) values (5)"));
    EXPECT_EQ(flushGroupOf(*c)->flushedThrough(), flushGroupOf(*c)->commits());
}

// Four connections commit while the first commit's flush is held: the writer's turn passed on at
// each commit, so the other three commit meanwhile; none of them returns before a flush that began
// after its commit, and one flush covers all three. A failure of the first flush stops the group:
// the three are told, without another flush, that theirs were not flushed either.
TEST_P(ASDBConnectionCommitFlushTest, CommitsDuringAFlushShareTheNextOne) {
    if (GetParam() != TestEngine::SQLite)
        GTEST_SKIP() << "the server flushes each commit itself";
    constexpr int kConnections = 4;
    for (const bool firstFails : {false, true}) {
        SCOPED_TRACE(firstFails ? "first flush fails" : "flushes succeed");
        ASFlushGroup* group = flushGroupOf(*db->connect());
        ASSERT_TRUE(group);
        const quint64 commits = group->commits();
        const quint64 flushes = group->flushes();
        std::atomic<int> returned{0};
        std::atomic<int> probed{0};
        std::atomic<int> returnedDuringFirst{-1};
        ScopedFlushProbe probe([&] {
            if (probed.fetch_add(1) > 0)
                return true;
            // Held until the others have committed (or long past any reasonable wait).
            for (int i = 0; i < 2000 && group->commits() - commits < kConnections; ++i)
                std::this_thread::sleep_for(10ms);
            returnedDuringFirst = returned.load();
            return !firstFails;
        });
        std::vector<int> succeeded(kConnections, -1);
        auto commitOne = [&](int i) {
            {
                auto c = db->connect();
                c->BeginTrans();
                c->ExeSQL(QStringLiteral("insert into t_flush(v) values (?)"), {PCVariant(i)});
                try {
                    c->CommitTrans();
                    succeeded[size_t(i)] = 1;
                } catch (const Exception&) {
                    succeeded[size_t(i)] = 0;
                }
                ++returned;
            }
            ASDBManager::ReleaseThread();
        };
        std::vector<std::thread> threads;
        threads.emplace_back(commitOne, 0);
        while (probed.load() == 0)
            std::this_thread::sleep_for(1ms);
        for (int i = 1; i < kConnections; ++i)
            threads.emplace_back(commitOne, i);
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(group->commits() - commits, quint64(kConnections));
        EXPECT_EQ(returnedDuringFirst.load(), 0);
        EXPECT_EQ(group->flushes() - flushes, firstFails ? 1u : 2u);
        EXPECT_EQ(group->flushedThrough() == group->commits(), !firstFails);
        EXPECT_EQ(succeeded, std::vector<int>(kConnections, firstFails ? 0 : 1));
    }
}

// The engine's checkpoints go on at their threshold: the log of a file written page by page far
// beyond it keeps about the threshold's size.
TEST_P(ASDBConnectionCommitFlushTest, CheckpointsKeepTheLogShort) {
    if (GetParam() != TestEngine::SQLite)
        GTEST_SKIP() << "the server flushes each commit itself";
    auto c = db->connect();
    c->ExeSQL(QStringLiteral("create table t_pages(b blob)"));
    const qint64 pageSize = c->GetValue(QStringLiteral("PRAGMA page_size")).toLongLong();
    // About ten pages a commit, three thousand pages in all.
    for (int i = 0; i < 300; ++i)
        c->ExeSQL(QStringLiteral("insert into t_pages(b) values (zeroblob(40000))"));
    const QString file =
        ASDBConnection::ConnectionTextValue(db->connectionText(), QStringLiteral("Data Source")).trimmed();
    const qint64 logPages = QFileInfo(file + QStringLiteral("-wal")).size() / pageSize;
    EXPECT_GT(logPages, 0);
    EXPECT_LT(logPages, 1500);
    EXPECT_EQ(c->GetValue(QStringLiteral("select count(*) from t_pages")), QStringLiteral("300"));
}

// Writers that each begin before the commit before them has copied the log back: two connections
// take turns, each beginning its transaction in the flush of the other's commit, on the turn that
// commit has just passed on. The engine starts its log again only in a writer that begins on a log
// copied back whole, so the log still starts again from its beginning once it holds four times the
// engine's checkpoint size, and the log file grows little beyond that. A reader on an older
// snapshot keeps the log from being copied back: the commits go on all the same, and the log starts
// again once the reader is gone. Every commit is made and reported as made.
TEST_P(ASDBConnectionCommitFlushTest, TheLogStartsAgainUnderWritersThatBeginBeforeEachCheckpoint) {
    if (GetParam() != TestEngine::SQLite)
        GTEST_SKIP() << "the server keeps its own log";
    const QString file =
        ASDBConnection::ConnectionTextValue(db->connectionText(), QStringLiteral("Data Source")).trimmed();
    // The engine's checkpoint size, which the connections of the deployment keep: read on a
    // connection of its own, as a pooled one answers 0 once its commits are flushed.
    int checkpointPages = 0;
    {
        QSqlDatabase plain = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("flush-test-plain"));
        plain.setDatabaseName(file);
        ASSERT_TRUE(plain.open());
        QSqlQuery q(plain);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint")) && q.next());
        checkpointPages = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("flush-test-plain"));
    ASSERT_GT(checkpointPages, 0);
    const int limit = 4 * checkpointPages;
    // A commit writes about 25 pages (a new 100 kB value): a few commits past the limit.
    const int margin = limit / 8;
    constexpr int kCommits = 600;

    struct Case {
        const char* name;
        int readerUntil; // the commit before which the reader ends; 0 for none
    };
    const std::vector<Case> cases = {
        {"writers alone", 0},
        {"a reader on an older snapshot for the first 250 commits", 250},
    };
    auto first = db->connect();
    auto second = db->connect();
    auto reader = db->connect();
    first->ExeSQL(QStringLiteral("create table t_log(n integer, b blob)"));
    first->ExeSQL(QStringLiteral("insert into t_log(n, b) values (0, zeroblob(0))"));
    const qint64 pageSize = first->GetValue(QStringLiteral("PRAGMA page_size")).toLongLong();
    ASDBConnection* writers[2] = {first.get(), second.get()};
    const QString write = QStringLiteral("update t_log set n = n + 1, b = randomblob(100000)");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int before = first->GetValue(QStringLiteral("select n from t_log")).toInt();
        if (k.readerUntil > 0) {
            reader->BeginReadTrans();
            reader->GetValue(QStringLiteral("select n from t_log"));
        }
        int next = 0;
        int failed = 0;
        writers[next]->BeginTrans();
        writers[next]->ExeSQL(write);
        {
            ScopedFlushProbe probe([&] {
                // The turn is free: the next writer begins before this commit's checkpoint.
                writers[next]->BeginTrans();
                writers[next]->ExeSQL(write);
                return true;
            });
            for (int i = 0; i < kCommits; ++i) {
                if (i == k.readerUntil && k.readerUntil > 0)
                    reader->CommitTrans();
                ASDBConnection& committing = *writers[next];
                next = 1 - next;
                try {
                    committing.CommitTrans();
                } catch (const Exception& e) {
                    ++failed;
                    ADD_FAILURE() << e.message().toStdString();
                }
            }
        }
        // The transaction the last flush began.
        writers[next]->CommitTrans();
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(first->GetValue(QStringLiteral("select n from t_log")).toInt() - before, kCommits + 1);
        // The log as it stands now: its frames, not those of the file, which keeps its size.
        first->GetValue(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        const int logFrames = first->Query()->Value(1).toInt();
        EXPECT_GT(logFrames, 0);
        EXPECT_LE(logFrames, limit + margin);
        // The file is as long as the longest log it held.
        if (k.readerUntil == 0) {
            const qint64 fileFrames = (QFileInfo(file + QStringLiteral("-wal")).size() - 32) / (pageSize + 24);
            EXPECT_GE(fileFrames, limit);
            EXPECT_LE(fileFrames, limit + margin);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDBConnectionCommitFlushTest, QV_ENGINES);

} // namespace
