#include "TestDatabases.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/market/ASDBManager.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <latch>
#include <new>
#include <thread>

namespace {

class PoolEnterprise : public ASEnterprise {
public:
    explicit PoolEnterprise(const QString& code) : ASEnterprise(code) {}
};

TEST(ASDBManager, ConnectionsByEnterpriseAndThread) {
    auto pool = std::make_shared<ASDBManager>();
    PoolEnterprise a(QStringLiteral("A"));
    PoolEnterprise b(QStringLiteral("B"));
    ASDBCon* a1 = pool->GetDBCon(&a, QStringLiteral("T1"), 0, 7);
    EXPECT_TRUE(a1->InUse);
    // Every connection of the enterprise in use: a new one, made with the first request's text.
    ASDBCon* a2 = pool->GetDBCon(&a, QStringLiteral("T2"), 5, 9);
    EXPECT_NE(a1, a2);
    EXPECT_EQ(a2->ConnectionString(), QStringLiteral("T1"));
    EXPECT_EQ(a2->CommandTimeout(), 7);
    // Another enterprise never shares, even with the same text.
    ASDBCon* b1 = pool->GetDBCon(&b, QStringLiteral("T1"), 0, 7);
    EXPECT_NE(b1, a1);
    EXPECT_NE(b1, a2);
    pool->FreeDBCon(a2);
    pool->FreeDBCon(a1);
    EXPECT_FALSE(a1->InUse);
    // The first free one in creation order comes back to the same thread.
    EXPECT_EQ(pool->GetDBCon(&a, QStringLiteral("T1"), 0, 7), a1);
    pool->FreeDBCon(a1);

    // Another thread never gets this thread's connections; its own close when it ends.
    ASDBCon* other = nullptr;
    std::thread([&] {
        other = pool->GetDBCon(&a, QStringLiteral("T1"), 0, 7);
        EXPECT_EQ(pool->ConnectionCount(&a), 3);
        pool->FreeDBCon(other);
    }).join();
    EXPECT_NE(other, a1);
    EXPECT_NE(other, a2);
    EXPECT_EQ(pool->ConnectionCount(&a), 2);
    EXPECT_EQ(pool->ItemCount(), 2);

    // An enterprise that goes takes its item along; a connection still in use is freed when
    // it is given back.
    ASDBCon* held = pool->GetDBCon(&b, QStringLiteral("T1"), 0, 7);
    pool->RemoveEnterprise(&b);
    EXPECT_EQ(pool->ConnectionCount(&b), 0);
    EXPECT_EQ(pool->ItemCount(), 1);
    pool->FreeDBCon(held);
    pool->FreeDBCon(b1);
}

TEST(ASDBManager, AnEnterpriseMadeLaterAtTheSameAddressIsAnotherOne) {
    auto pool = std::make_shared<ASDBManager>();
    alignas(PoolEnterprise) unsigned char storage[sizeof(PoolEnterprise)];
    auto* first = new (storage) PoolEnterprise(QStringLiteral("A"));
    pool->FreeDBCon(pool->GetDBCon(first, QStringLiteral("OLD"), 0, 0));
    first->~PoolEnterprise();
    auto* second = new (storage) PoolEnterprise(QStringLiteral("A"));
    ASDBCon* c = pool->GetDBCon(second, QStringLiteral("NEW"), 0, 0);
    EXPECT_EQ(c->ConnectionString(), QStringLiteral("NEW"));
    pool->FreeDBCon(c);
    second->~PoolEnterprise();
}

class ASDBManagerEngineTest : public EngineTest {
protected:
    QString backend(ASDBConnection& c) {
        return c.GetValue(GetParam() == TestEngine::PostgreSQL ? QStringLiteral("select pg_backend_pid()")
                                                               : QStringLiteral("select 1"));
    }
};

TEST_P(ASDBManagerEngineTest, ServerConnectionsOfAnEnterpriseArePooledPerThread) {
    PoolEnterprise ent(QStringLiteral("ENT"));
    const std::shared_ptr<ASDBManager> pool = globleDBManager.load();
    QString first;
    {
        ASDBConnection c(&ent, db->connectionText(), 0, 0);
        first = backend(c);
        c.ExeSQL(QStringLiteral("create table t_pool(v integer)"));
        c.BeginTrans();
        c.ExeSQL(QStringLiteral("insert into t_pool(v) values (1)"));
        // given back inside its transaction
    }
    if (GetParam() == TestEngine::SQLite) {
        // The "MS" branch never enters the pool.
        EXPECT_EQ(pool->ConnectionCount(&ent), 0);
        return;
    }
    EXPECT_EQ(pool->ConnectionCount(&ent), 1);
    {
        ASDBConnection again(&ent, db->connectionText(), 0, 0);
        EXPECT_EQ(backend(again), first);
        EXPECT_EQ(again.TransLevel(), 0);
        EXPECT_EQ(again.GetValue(QStringLiteral("select count(*) from t_pool")), QStringLiteral("0"));
        // Held here: the same thread's next connection is a second one.
        ASDBConnection second(&ent, db->connectionText(), 0, 0);
        EXPECT_NE(backend(second), first);
    }
    EXPECT_EQ(pool->ConnectionCount(&ent), 2);

    // Two threads at once get two distinct connections, neither of them this thread's.
    QString pids[2];
    std::latch bothOpen(2);
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            ASDBConnection c(&ent, db->connectionText(), 0, 0);
            pids[i] = backend(c);
            bothOpen.arrive_and_wait();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_NE(pids[0], pids[1]);
    EXPECT_NE(pids[0], first);
    EXPECT_NE(pids[1], first);
    // The threads' connections closed with the threads.
    EXPECT_EQ(pool->ConnectionCount(&ent), 2);

    // The enterprise's first text holds for every later request; another enterprise has its own.
    const QString other = withConnectionItem(db->connectionText(), QStringLiteral("Database"), QStringLiteral("nope"));
    {
        ASDBConnection c(&ent, other, 0, 0);
        EXPECT_EQ(backend(c), first);
    }
    PoolEnterprise ent2(QStringLiteral("ENT"));
    {
        ASDBConnection c(&ent2, db->connectionText(), 0, 0);
        EXPECT_NE(backend(c), first);
    }

    // A connection the server dropped while idle is opened again by the next batch.
    {
        ASDBConnection killer(nullptr, db->connectionText(), 0, 0);
        killer.GetValue(QStringLiteral("select pg_terminate_backend(") + first + QStringLiteral(")"));
    }
    ASDBConnection reopened(&ent, db->connectionText(), 0, 0);
    EXPECT_NE(backend(reopened), first);
    EXPECT_EQ(reopened.GetValue(QStringLiteral("select count(*) from t_pool")), QStringLiteral("0"));
}

TEST_P(ASDBManagerEngineTest, AFailedOpenGivesTheConnectionBack) {
    PoolEnterprise ent(QStringLiteral("ENT"));
    const std::shared_ptr<ASDBManager> pool = globleDBManager.load();
    if (GetParam() == TestEngine::SQLite) {
        // A file that cannot be a database: the "MS" branch fails without touching the pool.
        QTemporaryDir dir;
        EXPECT_THROW(ASDBConnection(&ent, QStringLiteral("Provider=SQLite;Data Source=") + dir.path(), 0, 0),
                     Exception);
        EXPECT_EQ(pool->ConnectionCount(&ent), 0);
        return;
    }
    const QString bad = withConnectionItem(db->connectionText(), QStringLiteral("Database"), QStringLiteral("nope"));
    EXPECT_THROW(ASDBConnection(&ent, bad, 0, 0), Exception);
    ASSERT_EQ(pool->ConnectionCount(&ent), 1);
    // The item keeps its first (failing) text; the free connection is taken again, not a new one.
    EXPECT_THROW(ASDBConnection(&ent, db->connectionText(), 0, 0), Exception);
    EXPECT_EQ(pool->ConnectionCount(&ent), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDBManagerEngineTest, QV_ENGINES);

} // namespace
