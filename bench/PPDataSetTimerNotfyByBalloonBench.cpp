// One balloon pass of a list's timer over 10,000 orders of the sample enterprise (SQLite, in
// process): every record looked at, its condition, title, message and ID evaluated, against
// evaluating the same expressions with GetValues in a plain loop over the rows in the same run.
// The counter "ratio" (pass time / loop time) should stay at or below 1.5.
#include "BenchClientMarketplace.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/browse/browser/PPViewItemTimer.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Counts the balloons instead of posting them.
class CountingBalloons : public PPDataSetTimerNotfyByBalloon {
public:
    using PPDataSetTimerNotfyByBalloon::PPDataSetTimerNotfyByBalloon;
    void ShowNotify() override { ++shown; }
    // Runs on across all iterations and is divided by their number at the end, so it must not be
    // reset between passes.
    long shown = 0;
};

// Times the plain loop and the notifier's pass one after the other in each iteration, over the
// same loaded table, and adds up the two times separately. The ratio comes from the two sums, so a
// slow moment of the machine tends to touch both sides.
void BM_BalloonPassAgainstPlainEvaluation(benchmark::State& state) {
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    // The recursion counts i from 4 to 10000, which adds 9,997 rows with codes B4 to B10000. The
    // amount is i itself, so each added row meets the condition "amount > 0" and has its title,
    // message and ID evaluated too.
    ASDBConnection(nullptr, constr, 0, 0)
        .ExeSQL(QStringLiteral(
            "insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, closestatus, "
            "xstatus, createby, createtime, modifyby, modifytime) with recursive n(i) as (select 4 union all select "
            "i + 1 from n where i < 10000) select 'B' || i, '2024-02-01 00:00:00', 1, i, '', 1, '0', '0', 1, 'b', "
            "'2024-02-01 00:00:00', 'b', '2024-02-01 00:00:00' from n"));
    PPEnterpriseServer& enterprise = PPEnterpriseServer::of(QStringLiteral("QVDEMO"));
    enterprise.Login(QStringLiteral("admin"), QStringLiteral("admin"));

    BenchClientMarketplace market{QString(), true};
    auto* manager = new BenchServerManager(&market, QStringLiteral("QVDEMO"));
    market.RegisterMDM(manager);
    PPDomainDataSetSvr service(manager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("BROWSEDS"));
    // Loaded once before the timed loop, so neither side pays for the database; the insert above
    // has to come first for its rows to be seen.
    service.Retrieve();
    const QString condition = QStringLiteral("amount > 0");
    const QString title = QStringLiteral("ecode");
    const QString message = QStringLiteral("'订单' + ecode");
    const QString id = QStringLiteral("orderid");
    // toHtmlEscaped leaves the apostrophe alone, hence the extra replace: '订单' + ecode goes in as
    // &apos;订单&apos; + ecode. The arg call with four strings fills all places in one step, so a %
    // inside an expression is not taken for a place marker.
    PCXML node(
        QStringLiteral("<NOTIFY TYPE=\"BALLOON\" DURING=\"EACH\" CONDITION=\"%1\" TITLEEXP=\"%2\" "
                       "MESSAGEEXP=\"%3\" IDEXP=\"%4\"/>")
            .arg(condition, title, message.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&apos;")), id));
    CountingBalloons notifier(nullptr, node.DocumentElement(), &service, QStringLiteral("QVDEMO.ENTERPRISE.VIEW"));
    // GetValues is given no row, so the plain loop picks the record by moving the cursor of this
    // table, the service's own.
    QVTable* table = service.GetDataSet()->GetDS();

    using Clock = std::chrono::steady_clock;
    double plain = 0;
    double pass = 0;
    long evaluated = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (table->first(); !table->eof(); table->next()) {
            // The other three expressions are evaluated just for rows that meet the condition, so
            // "evaluated" counts matching rows and not rows visited.
            if (service.GetValues(condition).toBool()) {
                benchmark::DoNotOptimize(service.GetValues(title));
                benchmark::DoNotOptimize(service.GetValues(message));
                benchmark::DoNotOptimize(service.GetValues(id));
                ++evaluated;
            }
        }
        const auto t1 = Clock::now();
        // Starts with the cursor at the end of the table, where the plain loop left it. The
        // overridden ShowNotify keeps the posting of balloons out of this time.
        notifier.LookAtRecords(true);
        const auto t2 = Clock::now();
        plain += std::chrono::duration<double>(t1 - t0).count();
        pass += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["rows"] = table->recordCount();
    // Given per iteration, like "evaluated", so the two can be compared directly with each other
    // and with "rows".
    state.counters["balloons"] = double(notifier.shown) / double(state.iterations());
    state.counters["evaluated"] = double(evaluated) / double(state.iterations());
    state.counters["ratio"] = plain > 0 ? pass / plain : 0;
}

} // namespace

BENCHMARK(BM_BalloonPassAgainstPlainEvaluation)->Unit(benchmark::kMillisecond)->Iterations(5);
