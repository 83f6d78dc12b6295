// 2,000 entity events et:ORDER/SAVE on the sample enterprise (SQLite), each starting the sample
// flow for a new record and storing its instance (the flow row, the rows of S and T, the
// transition's row), in one transaction; against writing the same rows with the same bound
// statements (generated ids read back) and nothing else, in the same run. Both are rolled back
// after each run. The counter "ratio" is event time over bare-write time (aim: at most 2).
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/workflow/ASWfEvent.h"
#include "appserver/workflow/ASWfManager.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVDateTime.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr int kEvents = 2000;

struct World {
    QTemporaryDir home;
    QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    std::unique_ptr<ASMarketplace> market;
    ASEnterprise* demo = nullptr;
    std::unique_ptr<ASDBConnection> connection;

    World() {
        ASWfManager::InstallFactory();
        market = openSampleBenchMarket(home, constr);
        demo = market->GetEnterprise(QStringLiteral("QVDEMO"));
        connection = demo->getInvoker()->CreateDBConnection();
        connection->setSession(
            std::make_shared<PCLoginSession>(QStringLiteral("QVDEMO"), QStringLiteral("B1"), QStringLiteral("1"),
                                             QStringLiteral("admin"), QStringLiteral("admin"), QString(), QString(),
                                             QString(), QString(), 0.0, 0.0, QString(), QString(), QString()));
    }

    int stored() { return connection->GetValue(QStringLiteral("select count(*) from s_wfObjectInst")).toInt(); }

    qint64 eventsNs() {
        ASWfManager* manager = demo->getWfManager();
        connection->BeginTrans();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kEvents; ++i) {
            ASWfEntityEvent event(connection.get(), nullptr, QStringLiteral("ORDER"), QStringLiteral("SAVE"));
            event.getParams()->setValue(QStringLiteral("ORDER"), PCVariant(QString::number(100000 + i)));
            manager->getDispather()->fireEvent(&event);
        }
        const qint64 elapsed = t.nsecsElapsed();
        const int rows = stored();
        connection->RollbackTrans();
        if (rows != 2 * kEvents)
            throw std::runtime_error("the events stored too few object rows");
        return elapsed;
    }

    QString insert(const QString& sql, const ASParams& values) {
        connection->ExeSQL(sql, values);
        return connection->GetValue(QStringLiteral("select  @@Identity as FId "));
    }

    qint64 bareNs() {
        connection->BeginTrans();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kEvents; ++i) {
            const PCVariant now = PCVariant::dateTime(qv::toSerial(connection->GetNow()));
            const QString record = QString::number(100000 + i);
            const QString flow = insert(
                QStringLiteral("insert into s_wfFlowInst (flowid, tranid, wfstatus, begintime, endtime, version, "
                               "tranmemo, estatus, lockstatus) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {PCVariant(QStringLiteral("1")), PCVariant(record), PCVariant(1), now, PCVariant::null(), PCVariant(0),
                 PCVariant(QStringLiteral("订单") + record + QStringLiteral("审批")), PCVariant(1),
                 PCVariant(QStringLiteral("0"))});
            QString objects[2];
            const int kinds[2] = {1, 2};
            for (int k = 0; k < 2; ++k)
                objects[k] = insert(
                    QStringLiteral("insert into s_wfObjectInst (flowinstid, flobjid, wfstatus, begintime, endtime, "
                                   "employeeid, tranid, tranmemo, estatus, lockstatus) values (?, ?, ?, ?, ?, ?, ?, ?, "
                                   "?, ?)"),
                    {PCVariant(flow), PCVariant(QString::number(kinds[k])), PCVariant(k == 0 ? 4 : 1), now,
                     k == 0 ? now : PCVariant::null(), PCVariant(QStringLiteral("1")), PCVariant::null(),
                     PCVariant(QString()), PCVariant(1), PCVariant(QStringLiteral("0"))});
            connection->ExeSQL(QStringLiteral("delete from s_wfUserInst where wfobjectinstid = ?"),
                               {PCVariant(objects[1])});
            insert(QStringLiteral("insert into s_wfTranInst (flowinstid, wftransitionid, wfobjectinstid, "
                                  "s_w_wfobjectinstid) values (?, ?, ?, ?)"),
                   {PCVariant(flow), PCVariant(QStringLiteral("1")), PCVariant(objects[0]), PCVariant(objects[1])});
        }
        const qint64 elapsed = t.nsecsElapsed();
        const int rows = stored();
        connection->RollbackTrans();
        if (rows != 2 * kEvents)
            throw std::runtime_error("the bare writes stored too few object rows");
        return elapsed;
    }
};

void BM_EntityEventsAgainstBareInstanceRows(benchmark::State& state) {
    World world;
    world.eventsNs(); // statements prepared, definitions cached: the clock measures events
    for (auto _ : state) {
        const qint64 events = world.eventsNs();
        const qint64 bare = world.bareNs();
        state.counters["events_ms"] = double(events) / 1e6;
        state.counters["bare_ms"] = double(bare) / 1e6;
        state.counters["ratio"] = double(events) / double(bare);
    }
}
BENCHMARK(BM_EntityEventsAgainstBareInstanceRows)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
