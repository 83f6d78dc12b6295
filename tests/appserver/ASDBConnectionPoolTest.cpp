/*
 * Checks on each engine that a connection handed out again starts without the transaction,
 * temporary table or stopped statement of its last user. Each step takes a connection from
 * db->connect() and gives it back by letting the owner go out of scope, so the scopes decide when
 * the next call can be served by a kept one. The last test does without the fixture and builds its
 * connections directly, for a database that must not be kept at all.
 */
#include "TestDatabases.h"

#include "appserver/db/ASDBConnection.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

// A connection kept open for the thread's next batch must carry nothing of the batch before.
class ASDBConnectionPoolTest : public EngineTest {};

TEST_P(ASDBConnectionPoolTest, NextConnectionStartsClean) {
    // The temporary connection ends with this statement, so it is already back when the next
    // connect() runs, and the table is made outside the transactions under test.
    db->connect()->ExeSQL(QStringLiteral("create table t_keep(v integer)"));
    {
        auto plain = db->connect();
        plain->BeginTrans();
        plain->ExeSQL(QStringLiteral("insert into t_keep(v) values (1)"));
        // freed inside its transaction
    }
    // A count of 1 would mean that giving the connection back had committed the insert or left its
    // transaction open.
    EXPECT_EQ(db->connect()->GetValue(QStringLiteral("select count(*) from t_keep")), QStringLiteral("0"));
    {
        auto first = db->connect();
        first->ExeSQL(QStringLiteral("select 1 as v into #scratch"));
        first->BeginTrans();
        first->ExeSQL(QStringLiteral("insert into t_keep(v) values (1)"));
        // freed inside its transaction and holding a temporary table
    }
    // Round 0 checks what the block above left behind. Rounds 1 and 2 check what the round before
    // left, since each one ends with a #scratch table of its own.
    for (int i = 0; i < 3; ++i) {
        auto next = db->connect();
        EXPECT_EQ(next->TransLevel(), 0);
        EXPECT_EQ(next->GetValue(QStringLiteral("select count(*) from t_keep")), QStringLiteral("0"));
        // This read fails before BeginTrans, because on PostgreSQL an error inside a transaction
        // would make the statements after it fail too.
        EXPECT_THROW(next->GetValue(QStringLiteral("select v from #scratch")), Exception);
        // the temporary table can be made again
        next->ExeSQL(QStringLiteral("select 2 as v into #scratch"));
        next->BeginTrans();
        next->ExeSQL(QStringLiteral("insert into t_keep(v) values (2)"));
        next->RollbackTrans();
    }
}

TEST_P(ASDBConnectionPoolTest, TimeLimitHoldsOnAKeptConnection) {
    db->connect()->GetValue(QStringLiteral("select 1"));
    auto limited = db->connect(0, 1);
    // The recursion has no end condition, so on SQLite nothing but the limit can end this
    // statement.
    const QString slow = GetParam() == TestEngine::SQLite
                             ? QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) "
                                              "select count(*) from c")
                             : QStringLiteral("select pg_sleep(5)");
    EXPECT_THROW(limited->GetValue(slow), Exception);
}

// The time limit lives with the pooled connection across batches: it stops a long statement each
// time the connection is taken, and a statement it stopped never stops the next one.
TEST_P(ASDBConnectionPoolTest, AKeptConnectionStopsOnlyStatementsBeyondItsLimit) {
    const bool sqlite = GetParam() == TestEngine::SQLite;
    const QString slow = sqlite ? QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) "
                                                 "select count(*) from c")
                                : QStringLiteral("select pg_sleep(5)");
    const QString busy = sqlite ? QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c "
                                                 "where x < 200000) select count(*) from c")
                                : QStringLiteral("select count(*) from generate_series(1, 200000)");
    // Used just to compare identity between rounds. It is null in round 0, which has nothing to
    // compare with.
    const ASDBCon* pooled = nullptr;
    for (int round = 0; round < 3; ++round) {
        auto limited = db->connect(0, 1);
        if (pooled) {
            EXPECT_EQ(limited->PoolEntry(), pooled) << "round " << round;
        }
        pooled = limited->PoolEntry();
        EXPECT_EQ(limited->GetValue(busy), QStringLiteral("200000")) << "round " << round;
        EXPECT_THROW(limited->GetValue(slow), Exception) << "round " << round;
        EXPECT_EQ(limited->GetValue(busy), QStringLiteral("200000")) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDBConnectionPoolTest, QV_ENGINES);

TEST(ASDBConnectionPool, InMemoryDatabasesAreNeverShared) {
    // SQLite gives each :memory: connection a database of its own. Had the first one been kept and
    // reused, the count below would return 0 instead of failing.
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=:memory:");
    {
        ASDBConnection first(nullptr, constr, 0, 0);
        first.ExeSQL(QStringLiteral("create table t_mem(v integer)"));
    }
    ASDBConnection second(nullptr, constr, 0, 0);
    EXPECT_THROW(second.GetValue(QStringLiteral("select count(*) from t_mem")), Exception);
}

} // namespace
