// 2,000 entity events et:ORDER/SAVE on the sample enterprise (SQLite), each starting the sample
// flow for a new record and storing its instance (the flow row, the rows of S and T, the
// transition's row) through the instance edit, in one transaction; against saving the same rows
// through the instance edit directly (a new record, its rows with temporary ids, the save) and
// nothing else, in the same run. Both are rolled back after each run. The counter "ratio" is
// event time over direct-save time (aim: at most 2).
#include "SampleBenchMarket.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/edit/ASEditSvr.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/workflow/ASWfEvent.h"
#include "appserver/workflow/ASWfFlowInst.h"
#include "appserver/workflow/ASWfManager.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

// Both halves use this count, and both number their records from 100000, so a run covers the
// records 100000 to 101999 whichever way they are stored.
constexpr int kEvents = 2000;

// The order of the members matters. The connection text is built from the folder, so the folder is
// declared first. On destruction the connection goes before the marketplace, and the folder with
// the database file goes last. The enterprise pointer is borrowed from the marketplace and must
// not be deleted here.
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
        // The events and the editor are both handed just the connection, so the logged-in user is
        // attached to that connection's batch context and need not be passed along.
        ASBatchContext::of(connection.get())
            .setSession(std::make_shared<PCLoginSession>(QStringLiteral("QVDEMO"), QStringLiteral("B1"),
                                                         QStringLiteral("1"), QStringLiteral("admin"),
                                                         QStringLiteral("admin"), QString(), QString(), QString(),
                                                         QString(), 0.0, 0.0, QString(), QString(), QString()));
    }

    // Counts the whole table, not the rows of one run. The exact check against 2 * kEvents
    // therefore relies on the table being empty when a run starts, which the rollback restores. It
    // has to be called before the rollback, on the connection that holds the uncommitted rows.
    int stored() { return connection->GetValue(QStringLiteral("select count(*) from s_wfObjectInst")).toInt(); }

    // Gives the nanoseconds spent on the events alone: the clock starts after the transaction is
    // opened and is read before the rows are counted and rolled back.
    qint64 eventsNs() {
        ASWfManager* manager = demo->getWfManager();
        connection->BeginTrans();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kEvents; ++i) {
            ASWfEntityEvent event(connection.get(), nullptr, QStringLiteral("ORDER"), QStringLiteral("SAVE"));
            // The record's ID travels as a parameter named after the entity. It differs for each
            // event (100000, 100001 and so on), so no event meets a record that already has a flow
            // from this run.
            event.getParams()->setValue(QStringLiteral("ORDER"), PCVariant(QString::number(100000 + i)));
            manager->getDispather()->fireEvent(&event);
        }
        const qint64 elapsed = t.nsecsElapsed();
        const int rows = stored();
        connection->RollbackTrans();
        // Each event must leave two object rows, 4,000 in all; otherwise the time would belong to
        // work that was not done. The check follows the rollback, so the exception leaves no
        // transaction open.
        if (rows != 2 * kEvents)
            throw std::runtime_error("the events stored too few object rows");
        return elapsed;
    }

    // Writes to the row the table stands on, so an append has to come before the first call and a
    // post after the last. The column name is looked up on each call, and that lookup is part of
    // the direct save's time.
    static void put(QVTable& rows, const char* column, const PCVariant& value) {
        rows.fieldByName(QString::fromLatin1(column)).setValue(value);
    }

    // Builds by hand the rows that an event stores, with the same record IDs and the same limits
    // on what is timed as in eventsNs, so that the two results can be divided.
    qint64 directNs() {
        const QString eri = demo->getCode() + ASWfManager::WORKFLOW_EDITOR_ERI;
        connection->BeginTrans();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kEvents; ++i) {
            // A new editor for each record, as each event stores one instance. Creating it and its
            // first Retrieve are inside the measured time.
            ASEditSvr editor(connection.get(), eri);
            editor.ActionCode = QStringLiteral("DEFAULT");
            editor.Retrieve(QStringLiteral("-1"));
            // The time is asked for once per record, so the flow row and both object rows carry
            // the same begin time.
            const PCVariant now = PCVariant::dateTime(qv::toSerial(connection->GetNow()));
            const QString record = QString::number(100000 + i);
            // This one temporary ID ties the instance together: it goes into flowinstid of the
            // flow row, of both object rows and of the transition's row.
            const QString flow = ASWfObjectInst::newTempID();
            QVTable& flows = *editor.getDataSetByIndex(0)->getClientDS();
            flows.append();
            put(flows, "flowinstid", PCVariant(flow));
            put(flows, "flowid", PCVariant(QStringLiteral("1")));
            put(flows, "begintime", now);
            put(flows, "tranid", PCVariant(record));
            put(flows, "estatus", PCVariant(QStringLiteral("1")));
            put(flows, "lockstatus", PCVariant(QStringLiteral("0")));
            put(flows, "tranmemo", PCVariant(QStringLiteral("订单") + record + QStringLiteral("审批")));
            put(flows, "wfstatus", PCVariant(QStringLiteral("1")));
            put(flows, "version", PCVariant(0));
            flows.post();
            QVTable& objects = *editor.getDataSetByIndex(1)->getClientDS();
            // Kept beyond the loop because the transition's row below has to name both objects.
            QString ids[2];
            for (int k = 0; k < 2; ++k) {
                ids[k] = ASWfObjectInst::newTempID();
                objects.append();
                put(objects, "wfobjectinstid", PCVariant(ids[k]));
                put(objects, "flowinstid", PCVariant(flow));
                // The loop counts from 0 and the flow's objects from 1: k = 0 writes "1" for S and
                // k = 1 writes "2" for T.
                put(objects, "flobjid", PCVariant(QString::number(k + 1)));
                put(objects, "begintime", now);
                put(objects, "estatus", PCVariant(QStringLiteral("1")));
                put(objects, "lockstatus", PCVariant(QStringLiteral("0")));
                put(objects, "tranmemo", PCVariant(k == 0 ? QString() : QStringLiteral("确认订单") + record));
                // Just the first object gets an end time, equal to its begin time; the second
                // stays open. The status below differs between the two in the same way.
                if (k == 0)
                    put(objects, "endtime", now);
                put(objects, "employeeid", PCVariant(QStringLiteral("1")));
                put(objects, "wfstatus", PCVariant(QString::number(k == 0 ? 4 : 1)));
                objects.post();
            }
            QVTable& transitions = *editor.getDataSetByIndex(2)->getClientDS();
            transitions.append();
            put(transitions, "flowinstid", PCVariant(flow));
            put(transitions, "wftraninstid", PCVariant(ASWfObjectInst::newTempID()));
            put(transitions, "wftransitionid", PCVariant(QStringLiteral("1")));
            // The transition leads from the first object to the second, so swapping the two IDs
            // would turn it round.
            put(transitions, "wfobjectinstid", PCVariant(ids[0]));
            put(transitions, "s_w_wfobjectinstid", PCVariant(ids[1]));
            transitions.post();
            // Saves once per record, inside the transaction opened above, so the rollback after
            // the loop removes these rows too.
            editor.Save(false);
        }
        const qint64 elapsed = t.nsecsElapsed();
        const int rows = stored();
        connection->RollbackTrans();
        if (rows != 2 * kEvents)
            throw std::runtime_error("the direct saves stored too few object rows");
        return elapsed;
    }
};

void BM_EntityEventsAgainstDirectInstanceSaves(benchmark::State& state) {
    World world;
    world.eventsNs(); // statements prepared, definitions cached: the clock measures events
    for (auto _ : state) {
        const qint64 events = world.eventsNs();
        const qint64 direct = world.directNs();
        // The counters are assigned, not added up, so the report shows the last iteration's
        // values. For example, 900 ms of events against 600 ms of direct saves gives a ratio of
        // 1.5.
        state.counters["events_ms"] = double(events) / 1e6;
        state.counters["direct_ms"] = double(direct) / 1e6;
        state.counters["ratio"] = double(events) / double(direct);
    }
}
// An iteration runs both halves, 2,000 events and then 2,000 direct saves, so the time the library
// reports is their sum along with the checks and rollbacks. Compare the halves by the counters.
BENCHMARK(BM_EntityEventsAgainstDirectInstanceSaves)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
