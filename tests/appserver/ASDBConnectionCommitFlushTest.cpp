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

// The flush failed: the call that committed fails with the engine's message for a failed flush,
// its transaction is over (a roll-back after the failure has nothing left to do), and the
// connection serves the next commit. The commit itself is made: other connections read it.
TEST_P(ASDBConnectionCommitFlushTest, AFailedFlushFailsTheCallThatCommitted) {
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
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int before = rows();
        auto c = db->connect();
        {
            ScopedFlushProbe failing([] { return false; });
            try {
                k.run(*c);
                ADD_FAILURE() << "the call succeeded";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("disk I/O error"))) << e.message().toStdString();
            }
        }
        EXPECT_EQ(c->TransLevel(), 0);
        while (c->TransLevel() > 0)
            c->RollbackTrans();
        EXPECT_EQ(rows() - before, 1);
        c->BeginTrans();
        c->ExeSQL(insert);
        c->CommitTrans();
        EXPECT_EQ(flushGroupOf(*c)->flushedThrough(), flushGroupOf(*c)->commits());
        c.reset();
        EXPECT_EQ(rows() - before, 2);
    }
}

// Four connections commit while the first commit's flush is held: the writer's turn passed on at
// each commit, so the other three commit meanwhile; none of them returns before a flush that began
// after its commit, and one flush covers all three. A failure of the first flush fails only the
// commit it was to cover.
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
        EXPECT_EQ(group->flushes() - flushes, 2u);
        EXPECT_EQ(group->flushedThrough(), group->commits());
        EXPECT_EQ(succeeded, (std::vector<int>{firstFails ? 0 : 1, 1, 1, 1}));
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
