/*
 * Checks how connections are kept and handed out per thread and per deployment, using
 * ASDBConnection objects that take a pooled connection when built and give it back when destroyed.
 * The braces in the tests therefore matter: a closing brace is the moment a connection becomes
 * idle. Identity is followed by connection name: an equal name means the kept connection was
 * served again, and QSqlDatabase::contains tells whether it is still registered. The tests share
 * the calling thread's idle connections and the pool in globleDBManager, so the fixture releases
 * the thread's connections around each test. Engine differences are branched on GetParam(),
 * because a server can drop a session while a file engine can have its file replaced.
 */
#include "TestDatabases.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASDBManager.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "platform/Exception.h"

#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The pool tells enterprises apart by object, not by code: two of these with the same default code
// still get separate connections and separate counts.
class PoolEnterprise : public ASEnterprise {
public:
    explicit PoolEnterprise(const QString& code = QStringLiteral("ENT")) : ASEnterprise(code) {}
};

// The name is returned by value, so a test can go on asking about a connection after the object
// that held it is gone.
QString pooledName(const ASDBConnection& c) {
    return c.PoolEntry()->ConnectionName();
}

// A step both threads of a test agree on.
class Steps {
public:
    // Steps must be reached in rising order, since the value is simply overwritten. The
    // notification comes after the lock is released, so a woken thread does not run straight into
    // a held mutex.
    void reach(int step) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            step_ = step;
        }
        changed_.notify_all();
    }
    // Comparing with >= means a step reached before the wait began is not missed: await(1) after
    // reach(2) returns at once. The predicate also covers spurious wakeups.
    void await(int step) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return step_ >= step; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int step_ = 0;
};

class ASDBManagerTest : public EngineTest {
protected:
    // Connections left idle on this thread by an earlier test would disturb the exact IdleCount()
    // values expected below, so each test starts from none.
    void SetUp() override {
        EngineTest::SetUp();
        ASDBManager::ReleaseThread();
    }
    void TearDown() override { ASDBManager::ReleaseThread(); }

    // The time limit is part of what makes a deployment, so a different maxTime leads to a
    // different pooled connection. A null enterprise is allowed and also gets a connection of its
    // own.
    std::unique_ptr<ASDBConnection> connect(ASEnterprise* enterprise, int maxTime = 0) {
        return std::make_unique<ASDBConnection>(enterprise, db->connectionText(), 0, maxTime);
    }
};

TEST_P(ASDBManagerTest, AThreadGetsItsKeptConnectionOfTheDeploymentBack) {
    PoolEnterprise ent;
    const std::shared_ptr<ASDBManager> pool = globleDBManager.load();
    QString first;
    {
        auto c = connect(&ent);
        first = pooledName(*c);
        c->ExeSQL(QStringLiteral("create table t_pool(v integer)"));
        // The table is created before the transaction and so survives; the row is inserted inside
        // it and never committed. The next holder must find level 0 and a count of 0, which shows
        // that giving back ended the transaction and discarded the row.
        c->BeginTrans();
        c->ExeSQL(QStringLiteral("insert into t_pool(v) values (1)"));
        // given back inside its transaction
    }
    EXPECT_EQ(ASDBManager::IdleCount(), 1);
    EXPECT_EQ(pool->ConnectionCount(&ent), 1);
    QString second;
    {
        auto again = connect(&ent);
        EXPECT_EQ(pooledName(*again), first);
        EXPECT_EQ(again->TransLevel(), 0);
        EXPECT_EQ(again->GetValue(QStringLiteral("select count(*) from t_pool")), QStringLiteral("0"));
        // Held here: the thread's next connection of the deployment is another one.
        auto next = connect(&ent);
        second = pooledName(*next);
        EXPECT_NE(second, first);
    }
    EXPECT_EQ(ASDBManager::IdleCount(), 2);

    // Another deployment of the enterprise (another time limit), another enterprise with the same
    // text, and no enterprise: each its own connection.
    PoolEnterprise other;
    {
        auto limited = connect(&ent, 5);
        auto ofOther = connect(&other);
        auto ofNone = connect(nullptr);
        // The set drops duplicates, so its size equals the list's only if all five names differ.
        // The names are joined into the failure message to show which ones collided.
        const QStringList names{first, second, pooledName(*limited), pooledName(*ofOther), pooledName(*ofNone)};
        EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << names.join(u',').toStdString();
    }
    // The three are first, second and the one with the time limit. Those of the other enterprise
    // and of no enterprise are not counted for ent.
    EXPECT_EQ(pool->ConnectionCount(&ent), 3);

    // Threads at once get connections of their own, which they close when they end.
    QString names[2];
    // Neither thread can give its connection back before both have one, so the two are certainly
    // open at the same time.
    std::latch bothOpen(2);
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            auto c = connect(&ent);
            names[i] = pooledName(*c);
            bothOpen.arrive_and_wait();
        });
    // Joining comes before the names are read: it makes the threads' writes visible here, and the
    // connections a thread kept are closed only as it ends.
    for (std::thread& t : threads)
        t.join();
    EXPECT_NE(names[0], names[1]);
    for (const QString& name : names) {
        EXPECT_NE(name, first);
        EXPECT_NE(name, second);
        EXPECT_FALSE(QSqlDatabase::contains(name));
    }
    EXPECT_EQ(pool->ConnectionCount(&ent), 3);
}

// Two threads take turns through the steps: the helper leaves one connection idle, this thread
// then removes the enterprise while holding one and keeping another idle, and the helper takes
// again. A QSqlDatabase connection may be used only by the thread that created it, so the removal
// cannot close the helper's.
TEST_P(ASDBManagerTest, ARemovedEnterprisesConnectionsCloseEachOnItsOwnThread) {
    PoolEnterprise ent;
    const std::shared_ptr<ASDBManager> pool = globleDBManager.load();
    Steps steps;
    QString helperFirst, helperNext;
    // Starts as true so that the final check passes only if the helper really looked and found its
    // old connection closed.
    bool helperFirstOpenAtNextTake = true;
    std::thread helper([&] {
        {
            auto c = connect(&ent);
            helperFirst = pooledName(*c);
        }
        steps.reach(1);
        steps.await(2);
        // The enterprise went meanwhile: this thread's next take closes the kept one.
        auto c = connect(&ent);
        helperNext = pooledName(*c);
        helperFirstOpenAtNextTake = QSqlDatabase::contains(helperFirst);
    });
    steps.await(1);
    // Held across the next block, so the connection taken there has to be a second one, which
    // becomes idle while this one stays in use.
    auto held = connect(&ent);
    const QString heldName = pooledName(*held);
    QString idleName;
    {
        auto idle = connect(&ent);
        idleName = pooledName(*idle);
    }
    pool->RemoveEnterprise(&ent);
    // The count falls to zero at once, although the held connection and the helper's idle one are
    // still open, as the checks below show.
    EXPECT_EQ(pool->ConnectionCount(&ent), 0);
    EXPECT_FALSE(QSqlDatabase::contains(idleName));   // this thread's: closed at once
    EXPECT_TRUE(QSqlDatabase::contains(helperFirst)); // the helper's: left to the helper
    EXPECT_TRUE(QSqlDatabase::contains(heldName));
    EXPECT_EQ(held->GetValue(QStringLiteral("select 1")), QStringLiteral("1"));
    held.reset();
    EXPECT_FALSE(QSqlDatabase::contains(heldName)); // closed when given back
    // This has to come before the join, because the helper waits for step 2 and would otherwise
    // never end. Its results are read only after the join.
    steps.reach(2);
    helper.join();
    EXPECT_FALSE(helperFirstOpenAtNextTake);
    EXPECT_NE(helperNext, helperFirst);

    // An enterprise made again at the same place gets fresh connections.
    auto again = connect(&ent);
    EXPECT_NE(pooledName(*again), heldName);
    EXPECT_NE(pooledName(*again), idleName);
}

TEST_P(ASDBManagerTest, AReplacedPoolClosesTheThreadsKeptConnections) {
    PoolEnterprise ent;
    QString name;
    {
        auto c = connect(&ent);
        name = pooledName(*c);
    }
    ASSERT_TRUE(QSqlDatabase::contains(name));
    // Nothing is taken between the replacement and the checks, so the closing must happen with the
    // store itself and not at the thread's next take.
    globleDBManager.store(std::make_shared<ASDBManager>());
    EXPECT_FALSE(QSqlDatabase::contains(name));
    EXPECT_EQ(ASDBManager::IdleCount(), 0);
}

TEST_P(ASDBManagerTest, AThreadKeepsAtMostTheCapOfIdleConnections) {
    PoolEnterprise ent;
    std::vector<std::unique_ptr<ASDBConnection>> held;
    QStringList names;
    // Two more than the cap are held at once, which gives as many distinct connections and forces
    // two closings when they all come back.
    for (int i = 0; i < ASDBManager::kMaxIdle + 2; ++i) {
        held.push_back(connect(&ent));
        names.append(pooledName(*held.back()));
    }
    held.clear(); // given back the first first
    // Going over the cap costs the connections that have been idle longest, not the one just
    // arriving: the first two names are gone and the last is still there.
    EXPECT_EQ(ASDBManager::IdleCount(), ASDBManager::kMaxIdle);
    EXPECT_FALSE(QSqlDatabase::contains(names[0]));
    EXPECT_FALSE(QSqlDatabase::contains(names[1]));
    EXPECT_TRUE(QSqlDatabase::contains(names.last()));
}

TEST_P(ASDBManagerTest, AThreadGoesOnWithTheConnectionItGaveBackLast) {
    PoolEnterprise ent;
    QString first, last;
    {
        auto a = connect(&ent);
        auto b = connect(&ent);
        first = pooledName(*a);
        last = pooledName(*b);
        // Reset explicitly so that a goes back before b, which follows at the closing brace. Left
        // to the scope, the reverse order of destruction would make a the last one.
        a.reset();
    }
    // One connection at a time: always the one given back last, not each idle one in turn.
    for (int i = 0; i < 3; ++i) {
        auto c = connect(&ent);
        EXPECT_EQ(pooledName(*c), last) << i;
    }
    // The other one is still kept for a second connection held at the same time.
    auto c = connect(&ent);
    // With c holding the most recent connection, d gets the remaining idle one instead of a newly
    // opened one.
    auto d = connect(&ent);
    EXPECT_EQ(pooledName(*c), last);
    EXPECT_EQ(pooledName(*d), first);
}

TEST_P(ASDBManagerTest, AKeptConnectionToAChangedDatabaseIsNotServed) {
    const bool server = GetParam() == TestEngine::PostgreSQL;
    // A file engine's database is made anew with the pool told (as the sample loader does) or
    // behind its back.
    for (const bool told : server ? std::vector<bool>{false} : std::vector<bool>{false, true}) {
        PoolEnterprise ent;
        QString first;
        {
            auto c = connect(&ent);
            first = pooledName(*c);
            c->ExeSQL(QStringLiteral("create table t_old(v integer)"));
        }
        if (server) {
            // The server drops the idle connection.
            auto killer = connect(nullptr);
            killer->GetValue(QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_activity where "
                                            "pid <> pg_backend_pid() and datname = current_database()"));
        } else {
            if (told) {
                // A pool that is told closes its idle connection immediately. In the untold round
                // the old one stays open until the next take notices the change.
                globleDBManager.load()->ForgetDatabase(db->connectionText());
                EXPECT_FALSE(QSqlDatabase::contains(first));
            }
            const QString file =
                ASDBConnection::ConnectionTextValue(db->connectionText(), QStringLiteral("Data Source"));
            // SQLite keeps its write-ahead log and shared memory beside the database file. All
            // three must go, or remains of the old database would lie next to the new one.
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(file + QLatin1String(suffix));
        }
        auto c = connect(&ent);
        EXPECT_NE(pooledName(*c), first) << told;
        EXPECT_FALSE(QSqlDatabase::contains(first)) << told;
        // The server lost only the session, so t_old is still there and empty. The file engine now
        // opens a new, empty database in which the table does not exist.
        if (server)
            EXPECT_EQ(c->GetValue(QStringLiteral("select count(*) from t_old")), QStringLiteral("0"));
        else
            EXPECT_THROW(c->GetValue(QStringLiteral("select count(*) from t_old")), Exception) << told;
    }
}

// A batch's connection checks a kept connection with its transaction's begin: whatever the first
// use, it runs once, on a connection that answers, and keeps what it must; a kept connection that
// still answers is served again, and one whose transaction runs nothing is sent nothing.
TEST_P(ASDBManagerTest, AKeptConnectionCheckedWithTheBeginServesTheFirstUseOnce) {
    const bool server = GetParam() == TestEngine::PostgreSQL;
    auto count = [](ASDBConnection& c) { return c.GetValue(QStringLiteral("select count(*) from t_kept")); };
    // Each use must finish the transactions it begins, and rows is the count, as text, that a
    // later connection must find. The description doubles as a key: one case is picked out by it
    // further down.
    struct Case {
        const char* what;
        std::function<void(ASDBConnection&)> use;
        // Rows of t_kept after the use.
        const char* rows;
    };
    const Case cases[] = {
        {"a transaction's statement",
         [](ASDBConnection& c) {
             c.BeginTrans();
             c.ExeSQL(QStringLiteral("insert into t_kept(v) values (1)"));
             c.CommitTrans();
         },
         "1"},
        {"a transaction whose first statement fails keeps the rest",
         [](ASDBConnection& c) {
             c.BeginTrans();
             // PostgreSQL by itself refuses further statements in a transaction after an error.
             // The expected count of 1 therefore requires the connection to confine the failure to
             // this statement, so that the insert of 2 can still be committed.
             EXPECT_THROW(c.ExeSQL(QStringLiteral("insert into t_missing(v) values (1)")), Exception);
             c.ExeSQL(QStringLiteral("insert into t_kept(v) values (2)"));
             c.CommitTrans();
         },
         "1"},
        {"a failed transaction rolled back",
         [](ASDBConnection& c) {
             c.BeginTrans();
             c.ExeSQL(QStringLiteral("insert into t_kept(v) values (3)"));
             EXPECT_THROW(c.ExeSQL(QStringLiteral("insert into t_missing(v) values (3)")), Exception);
             c.RollbackTrans();
         },
         "0"},
        {"a statement outside a transaction", [&](ASDBConnection& c) { EXPECT_EQ(count(c), QStringLiteral("0")); },
         "0"},
        {"a read transaction's query, then a write",
         [&](ASDBConnection& c) {
             // A transaction begun for reading must also accept a write after its query, and the
             // commit must keep it: the count goes from 0 to 1.
             c.BeginReadTrans();
             EXPECT_EQ(count(c), QStringLiteral("0"));
             c.ExeSQL(QStringLiteral("insert into t_kept(v) values (4)"));
             c.CommitTrans();
         },
         "1"},
        {"a read transaction whose first query fails keeps the rest",
         [](ASDBConnection& c) {
             c.BeginReadTrans();
             EXPECT_THROW(c.GetValue(QStringLiteral("select v from t_missing where v = ?"), {PCVariant(5)}), Exception);
             c.ExeSQL(QStringLiteral("insert into t_kept(v) values (5)"));
             c.CommitTrans();
         },
         "1"},
        {"a read transaction that wrote, rolled back",
         [&](ASDBConnection& c) {
             c.BeginReadTrans();
             EXPECT_EQ(count(c), QStringLiteral("0"));
             c.ExeSQL(QStringLiteral("insert into t_kept(v) values (6)"));
             c.RollbackTrans();
         },
         "0"},
        {"a transaction that runs nothing",
         [](ASDBConnection& c) {
             c.BeginTrans();
             c.CommitTrans();
         },
         "0"},
    };
    for (const Case& k : cases) {
        for (const bool dropped : {false, true}) {
            // Only a server drops a connection; a file engine checks its kept one as it is taken.
            if (dropped && !server)
                continue;
            // Nothing may be idle at the start of a round, so that the connection named first is
            // the one the use below finds.
            ASDBManager::ReleaseThread();
            PoolEnterprise ent;
            QString first;
            QString pid;
            {
                auto c = connect(&ent);
                first = pooledName(*c);
                // The rounds share one database, so the table of the previous round is removed to
                // start again at 0 rows.
                c->ExeSQL(QStringLiteral("drop table if exists t_kept"));
                c->ExeSQL(QStringLiteral("create table t_kept(v integer)"));
                // This must stay the connection's last statement: the check on the idle
                // transaction expects the server to still report exactly this text for the
                // session.
                if (server)
                    pid = c->GetValue(QStringLiteral("select pg_backend_pid()"));
            }
            if (dropped) {
                // Gone before the next use, as a server restarted meanwhile leaves it.
                auto killer = connect(nullptr);
                // The second argument makes the server wait up to that many milliseconds for the
                // session to end, so the result is 1 only when it is really gone before the use
                // begins.
                EXPECT_EQ(killer->GetValue(QStringLiteral("select case when pg_terminate_backend(?, 10000) then 1 "
                                                          "else 0 end"),
                                           {pid.toInt()}),
                          QStringLiteral("1"));
            }
            {
                // Built directly because connect() does not pass the check mode. The name is
                // compared only when nothing was dropped, since otherwise a replacement is
                // expected.
                ASDBConnection c(&ent, db->connectionText(), 0, 0, ASDBConnection::CheckWithBegin);
                k.use(c);
                if (!dropped) {
                    EXPECT_EQ(pooledName(c), first) << k.what;
                }
                if (!dropped && server && QLatin1String(k.what) == QLatin1String("a transaction that runs nothing")) {
                    // The server saw nothing since the connection's last statement.
                    auto other = connect(nullptr);
                    EXPECT_EQ(other->GetValue(QStringLiteral("select query from pg_stat_activity where pid = ?"),
                                              {pid.toInt()}),
                              QStringLiteral("select pg_backend_pid()"));
                }
            }
            // Counted after the connection was given back, so only what the use committed is seen,
            // and not rows still pending in its own transaction.
            auto c = connect(&ent);
            EXPECT_EQ(count(*c), QLatin1String(k.rows)) << k.what << " dropped " << dropped;
        }
    }
}

// A kept connection that has served several batches is looked at before the next one only when its
// file's watch saw something happen: every way of putting another file under the name is seen
// at once.
TEST_P(ASDBManagerTest, AServedConnectionWhoseFileIsReplacedIsNotServedAgain) {
    if (GetParam() != TestEngine::SQLite)
        GTEST_SKIP() << "a server has no database file";
    const QString file = ASDBConnection::ConnectionTextValue(db->connectionText(), QStringLiteral("Data Source"));
    auto removeDatabase = [](const QString& f) {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(f + QLatin1String(suffix));
    };
    struct Case {
        const char* what;
        std::function<void(const QString&)> replace;
    };
    const Case cases[] = {
        {"removed", removeDatabase},
        {"another renamed onto it",
         [&](const QString& f) {
             const QString other = f + QStringLiteral(".other");
             {
                 ASDBConnection c(nullptr, QStringLiteral("Provider=SQLite;Data Source=") + other, 0, 0);
                 c.ExeSQL(QStringLiteral("create table t_other(v integer)"));
             }
             ASDBManager::ReleaseThread();
             std::rename(QFile::encodeName(other), QFile::encodeName(f));
         }},
    };
    for (const Case& c : cases) {
        PoolEnterprise ent;
        QString first;
        // The first round records the name and the next two must get it again, so the connection
        // has served repeatedly before its file is exchanged.
        for (int batch = 0; batch < 3; ++batch) {
            auto con = connect(&ent);
            if (batch == 0) {
                first = pooledName(*con);
                con->ExeSQL(QStringLiteral("create table if not exists t_mine(v integer)"));
            }
            EXPECT_EQ(pooledName(*con), first) << c.what;
        }
        c.replace(file);
        auto con = connect(&ent);
        EXPECT_NE(pooledName(*con), first) << c.what;
        // t_mine was created only in the file that was replaced, so finding it would mean the old
        // file is still being read.
        EXPECT_THROW(con->GetValue(QStringLiteral("select count(*) from t_mine")), Exception) << c.what;
    }
}

TEST_P(ASDBManagerTest, AFailedOpenLeavesNothingInThePool) {
    PoolEnterprise ent;
    const std::shared_ptr<ASDBManager> pool = globleDBManager.load();
    QTemporaryDir dir;
    // Both texts are well formed but cannot be opened: SQLite is given a folder in place of a
    // file, and the server a database name that does not exist.
    const QString bad =
        GetParam() == TestEngine::SQLite
            ? QStringLiteral("Provider=SQLite;Data Source=") + dir.path() // a folder
            : withConnectionItem(db->connectionText(), QStringLiteral("Database"), QStringLiteral("nope"));
    // The whole list is compared afterwards, so a registration left behind shows up whatever its
    // name is.
    const QStringList before = QSqlDatabase::connectionNames();
    // A constructor that throws runs no destructor, so the usual giving back does not happen here
    // and the failed open must clean up after itself.
    EXPECT_THROW(ASDBConnection(&ent, bad, 0, 0), Exception);
    EXPECT_EQ(pool->ConnectionCount(&ent), 0);
    EXPECT_EQ(QSqlDatabase::connectionNames(), before);
    EXPECT_EQ(ASDBManager::IdleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDBManagerTest, QV_ENGINES);

} // namespace
