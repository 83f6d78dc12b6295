// Posting 10,000 orders of one month by date range ("TRANJZ" "Process" of the sample's ORDER.POST
// into its stock ledger, with the sample's procedure) against the same set-based statements
// written out by hand and run on the same connection, on a SQLite file; both are rolled back
// after each run. The counter "ratio" is service time over script time, measured in the same run
// (aim: at most 2).
#include "SampleBenchMarket.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/posting/ASTranMngrJZSvr.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVDateTime.h"

#include <QDate>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

// serviceNs compares this number with the count of all rows in t_order whose estatus is 2, not
// just those inserted here, so the check holds only while no other order ends up with that status.
constexpr int kOrders = 10000;

// The hand-written form of one posting run over March 2025.
const char* const kScript[] = {
    "select orderid as id into #ids from t_order where trantime >= '2025-03-01' and trantime < '2025-04-01'",
    "delete from #ids where id not in (select orderid from t_order where orderid in (select id from #ids) and "
    "estatus <> '2' and lockstatus = '0' and closestatus = '0')",
    "create table #title (customerid int not null, storeid int not null, trantime datetime not null)",
    "insert into #title (customerid, storeid, trantime) select t_order.customerid, coalesce(t_order.storeid, 1), "
    "coalesce(t_order.trantime, t_order.orderdate) from #ids, t_order where t_order.orderid = #ids.id",
    "select min(trantime) as trantime, customerid, storeid, rtrim(cast(customerid as varchar(300))) || '-' || "
    "rtrim(cast(storeid as varchar(300))) as specinfo into #titleresult from #title group by customerid, storeid",
    "insert into t_stock (specinfo, customerid, storeid) select specinfo, customerid, storeid from #titleresult r "
    "where r.specinfo not in (select specinfo from t_stock)",
    "update t_stock set trantime = r.trantime from #titleresult r where t_stock.specinfo = r.specinfo",
    "insert into t_stockline (stockid, entityid, ywid, product, qty) select t_stock.stockid, 2, t_order.orderid, "
    "t_orderline.product, t_orderline.qty from #ids, t_order, t_orderline, t_stock where t_order.orderid = #ids.id "
    "and t_orderline.orderid = t_order.orderid and t_stock.customerid = t_order.customerid and t_stock.storeid = "
    "coalesce(t_order.storeid, 1)",
    "create table #errors (titleid int not null, entityid int not null, tranid int not null, msg varchar(255))",
    "insert into #errors (titleid, entityid, tranid, msg) select l.stockid, l.entityid, l.ywid, 'negative' from "
    "t_stockline l where l.qty < 0",
    "update t_stock set qty = (select coalesce(sum(l.qty), 0) from t_stockline l where l.stockid = t_stock.stockid)",
    "update t_order set estatus = '2', jzr = ?, jzsj = getdate() where orderid in (select id from #ids)",
    "drop table #title",
    "drop table #titleresult",
    "drop table #errors",
};

// Both timings run on the one connection and start from the same committed orders, since each
// rolls its own work back. Members are built in declaration order and destroyed in reverse: the
// path in constr needs home first, and the connection goes before the market it came from, which
// goes before the directory with the file.
struct World {
    QTemporaryDir home;
    QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    std::unique_ptr<ASMarketplace> market;
    std::unique_ptr<ASDBConnection> connection;
    // No login takes place, so the session is built by hand. Its user name is also what scriptNs
    // binds as jzr.
    std::shared_ptr<PCLoginSession> session =
        std::make_shared<PCLoginSession>(QStringLiteral("QVDEMO"), QStringLiteral("B1"), QStringLiteral("1"),
                                         QStringLiteral("admin"), QStringLiteral("系统管理员"), QString(), QString(),
                                         QString(), QString(), 0.0, 0.0, QString(), QString(), QString());

    World() {
        market = openSampleBenchMarket(home, constr);
        connection = market->GetEnterprise(QStringLiteral("QVDEMO"))->getInvoker()->CreateDBConnection();
        // The posting manager is handed just the connection, so the session has to be in that
        // connection's batch context before serviceNs first runs.
        ASBatchContext::of(connection.get()).setSession(session);
        // One transaction for all 20,000 inserts; otherwise SQLite would commit each statement to
        // the file by itself.
        connection->BeginTrans();
        for (int i = 1; i <= kOrders; ++i) {
            // Ids run from 1001 to 11000 and must not be taken in the sample's tables already.
            const int id = 1000 + i;
            // Days cycle through 01 to 28, so every order falls in March: i = 27 gives day 28, i =
            // 28 gives day 01. Customers cycle through 1 to 3 and stores through 1 to 2, which
            // makes six pairs, and so six rows in the script's #titleresult. The status values are
            // ones that the script's delete from #ids leaves in.
            connection->ExeSQL(
                QStringLiteral("insert into t_order (orderid, ecode, orderdate, trantime, customerid, storeid, amount, "
                               "estatus, lockstatus, closestatus) values (?, ?, ?, ?, ?, ?, 10, 1, '0', '0')"),
                {id, QStringLiteral("B%1").arg(id),
                 QStringLiteral("2025-03-%1 00:00:00").arg(1 + i % 28, 2, 10, QChar('0')),
                 QStringLiteral("2025-03-%1 00:00:00").arg(1 + i % 28, 2, 10, QChar('0')), 1 + i % 3, 1 + i % 2});
            // One line per order, with the order's id as its own. The quantity is positive, so the
            // script's search for negative lines finds none among these.
            connection->ExeSQL(QStringLiteral("insert into t_orderline (orderlineid, orderid, lineno, product, qty, "
                                              "price, amount) values (?, ?, 1, 'P', 2, 5, 10)"),
                               {id, id});
        }
        // Committed here, so that the later rollbacks return to unposted orders and not to an
        // empty month.
        connection->CommitTrans();
    }

    // Building the batch, opening the transaction and constructing the manager stay outside the
    // clock; DoCommand alone is timed.
    qint64 serviceNs() {
        PCCommands batch;
        PCCommand* command = batch.AddItem(-1, QStringLiteral("TRANJZ"), QStringLiteral("QVDEMO.ORDER.POST"),
                                           QStringLiteral("DEFAULT"), QStringLiteral("Process"), QString(), QString());
        command->SetParams(QStringLiteral("asBeginDate"), QString::number(qv::toSerial(QDate(2025, 3, 1))));
        // The script's upper bound is before 1 April. As the inserted orders end at midnight on
        // the 28th, the two ways of giving the range pick the same ones.
        command->SetParams(QStringLiteral("asEndDate"), QString::number(qv::toSerial(QDate(2025, 3, 31))));
        PCResults results(&batch);
        PCResult* result = results.AddItem(-1, command);
        connection->BeginTrans();
        ASTranMngrJZSvr manager(connection.get(), QStringLiteral("QVDEMO.ORDER.POST"));
        QElapsedTimer t;
        t.start();
        manager.DoCommand(command, result);
        const qint64 elapsed = t.nsecsElapsed();
        // Counted before the rollback, which would undo the new statuses.
        const QString posted = connection->GetValue(QStringLiteral("select count(*) from t_order where estatus = 2"));
        // Comes before the check, so that a throw does not leave the transaction open.
        connection->RollbackTrans();
        // Checked outside the timing: every order of the month posted.
        if (posted.trimmed() != QString::number(kOrders))
            throw std::runtime_error("the service posted too few orders");
        return elapsed;
    }

    qint64 scriptNs() {
        connection->BeginTrans();
        QElapsedTimer t;
        t.start();
        // Array order matters: the first statement fills #ids, and later ones read it and the
        // tables made on the way.
        for (const char* statement : kScript) {
            const QString sql = QString::fromUtf8(statement);
            // A single value is bound, so a statement may hold one placeholder at most; here it is
            // the update of t_order that has it.
            if (sql.contains(QLatin1Char('?')))
                connection->ExeSQL(sql, {PCVariant(session->getUserName())});
            else
                connection->ExeSQL(sql);
        }
        // The script drops its other temporary tables but keeps #ids for this query, whose time
        // counts as script time.
        ASQuery ids(connection.get());
        ids.SQL = QStringLiteral("select id from #ids");
        connection->openQuery(ids);
        benchmark::DoNotOptimize(ids.RecordCount());
        const qint64 elapsed = t.nsecsElapsed();
        connection->RollbackTrans();
        return elapsed;
    }
};

void BM_PostTenThousandOrdersAgainstScript(benchmark::State& state) {
    World world;
    world.serviceNs(); // definitions cached, the procedure registered
    // Each pass overwrites the counters, so the figures reported are those of the last pass, not a
    // mean. The library's own time per iteration covers both runs with their rollbacks, so the
    // counters are the ones to compare.
    for (auto _ : state) {
        const qint64 service = world.serviceNs();
        const qint64 script = world.scriptNs();
        state.counters["service_ms"] = double(service) / 1e6;
        state.counters["script_ms"] = double(script) / 1e6;
        // Divided as doubles, since whole numbers would cut a ratio of 1.9 down to 1.
        state.counters["ratio"] = double(service) / double(script);
    }
}
// A fixed count keeps the library from calling the function again and again to find one, each call
// inserting all the orders anew.
BENCHMARK(BM_PostTenThousandOrdersAgainstScript)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
