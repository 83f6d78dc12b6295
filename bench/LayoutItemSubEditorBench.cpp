// The sample's customer form (SQLite, in process) moved through 200 customers of three orders
// each: every customer loaded re-reads the embedded order form's list of the customer's orders
// and opens the first of them, against the same lists retrieved by the list's bare Retrieve with
// the customer's ID as its parameter, in the same run. The counter "ratio" (form time / bare
// time) is aimed at 1.5 or below.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/form/LayoutItemSubEditor.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/QVTable.h"
#include "samples/SampleInstallation.h"

#include <QCoreApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// A client-side manager that takes attribute definitions from the enterprise's server object in
// the same process.
class BenchEnterprise : public PPMetaDataMngrCOMP {
public:
    explicit BenchEnterprise(PPMarketplace* market) : PPMetaDataMngrCOMP(market) {
        ObjectNo = QStringLiteral("QVDEMO");
    }
    PCAttributeDef* GetAttDefs(const QString& eri) override { return PPEnterpriseServer::of(eri).GetAttDef(eri); }
};

// The customers added have the IDs 101 to 300; the inserts and both timed loops derive their
// ranges from these two constants.
constexpr int kFirst = 101;
constexpr int kCustomers = 200;

// Prepares the data and an open form, then times two passes over the same customers in each
// iteration: first the list alone, then the whole form.
void BM_CustomerFormMovesReReadTheEmbeddedOrdersAgainstBareRetrieves(benchmark::State& state) {
    benchWidgetApplication();
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    ASDBConnection db(nullptr, constr, 0, 0);
    // The recursive query counts from 101 to 300 and makes one customer of each number, so the
    // customer's ID is known without reading it back.
    db.ExeSQL(QStringLiteral("insert into t_customer (customerid, ecode, ename, estatus, lockstatus, closestatus, "
                             "xstatus) with recursive n(i) as (select %1 union all select i + 1 from n where i < %2) "
                             "select i, 'B' || i, '客户' || i, 1, '0', '0', 1 from n")
                  .arg(kFirst)
                  .arg(kFirst + kCustomers - 1));
    // Here i runs from 0 to 599, and the integer division puts three orders in a row on one
    // customer: 0, 1 and 2 go to 101 + 0 = 101, and 597 to 599 go to 101 + 199 = 300.
    db.ExeSQL(QStringLiteral("insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, "
                             "closestatus, xstatus) with recursive n(i) as (select 0 union all select i + 1 from n "
                             "where i < %1) select 'BO' || i, '2024-03-01', %2 + i / 3, 10, '', 1, '0', '0', 1 from n")
                  .arg(kCustomers * 3 - 1)
                  .arg(kFirst));
    // The server's session is handed to the client's manager in Logined below.
    const QString session =
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));
    // The sample's presentation files, where the embedded form's edit service is defined.
    const QByteArray oldHome = qgetenv("QV_HOME");
    // Set before the marketplace loads; the former value is put back after the measurement.
    qputenv("QV_HOME", home.path().toLocal8Bit());
    SampleInstallation::writePresentationFiles(home.path() + QLatin1Char('/'));
    BenchClientMarketplace market{QStringLiteral("PR"), true};
    if (market.Load() != 1) {
        state.SkipWithError("presentation not loaded");
        return;
    }
    auto* enterpriseManager = new BenchEnterprise(&market);
    enterpriseManager->Logined(QStringLiteral("QVDEMO"), session);
    PPEntity* customer = enterpriseManager->GetEntity(QStringLiteral("CUSTOMER"));

    PPDomainEditSvr form(customer, QStringLiteral("EDITSVR"), nullptr);
    // The form is sized, opened on a record, shown and given its idle turn before the loop, so
    // that the work of the first display stays out of both times.
    form.GetPlainFrame()->resize(900, 700);
    form.OpenReq(QStringLiteral("QVDEMO.CUSTOMER.EDIT"), QStringLiteral("MODIFY"));
    form.GetPlainFrame()->show();
    QCoreApplication::processEvents();
    form.Idle();
    auto* requirement = static_cast<PPDomainEditReqMutiDouble*>(form.GetRequirement());
    // Relies on the embedded order form being the second child of the form's edit root. If the
    // layout changes, the cast gives null and the benchmark is skipped with a message.
    auto* sub = qobject_cast<LayoutItemSubEditor*>(requirement->GetEditRoot()->GetChild(1));
    if (!sub) {
        state.SkipWithError("the customer form has no embedded order form");
        return;
    }
    // This is the form's own list and not a copy. Both passes fill the same data set, so the
    // difference between them is what the form adds.
    PPDomainDataSetSvr* list = sub->GetRelationDS();

    using Clock = std::chrono::steady_clock;
    double bareTime = 0;
    double formTime = 0;
    int listed = 0;
    int bareListed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int id = kFirst; id < kFirst + kCustomers; ++id) {
            // The bare pass has to set the customer itself; in the form's pass, opening the record
            // does it.
            list->GetDataSet()->GetParams()->SetParams(QStringLiteral("customerid"), QString::number(id));
            list->Retrieve();
            // Counted inside the timed part in both passes, so its cost falls on both alike.
            bareListed += list->GetDataSet()->GetDS()->recordCount();
        }
        const auto t1 = Clock::now();
        for (int id = kFirst; id < kFirst + kCustomers; ++id) {
            form.OpenRec(QString::number(id), false);
            listed += list->GetDataSet()->GetDS()->recordCount();
        }
        const auto t2 = Clock::now();
        bareTime += std::chrono::duration<double>(t1 - t0).count();
        formTime += std::chrono::duration<double>(t2 - t1).count();
    }
    // Both counts run over all iterations. With three orders for each of 200 customers and two
    // iterations, a full reading gives 1,200 on either side; unequal counts would mean that the
    // ratio compares different work.
    state.counters["listed"] = listed;
    state.counters["bareListed"] = bareListed;
    state.counters["bareMs"] = 1000 * bareTime / double(state.iterations());
    state.counters["formMs"] = 1000 * formTime / double(state.iterations());
    // Taken from the totals, not from the averages above, though the result is the same: 0.8 s
    // bare and 1.0 s for the form over two iterations give 400 ms, 500 ms and a ratio of 1.25. A
    // bare time of zero gives 0 instead of a division by zero.
    state.counters["ratio"] = bareTime > 0 ? formTime / bareTime : 0;
    qputenv("QV_HOME", oldHome);
}

} // namespace

BENCHMARK(BM_CustomerFormMovesReReadTheEmbeddedOrdersAgainstBareRetrieves)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
