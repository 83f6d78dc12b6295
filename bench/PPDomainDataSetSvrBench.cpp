// 100,000 orders of the sample enterprise (SQLite, in process) retrieved through the client's
// data-set service with one listener, against the bare DATASET batch for the same rows in the
// same run. The counter "ratio" (service time / batch time) should stay at or below 1.3.
#include "BenchClientMarketplace.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/QVTable.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Hears every event and counts the retrievals.
class CountingListener : public PPDataSetEventListener {
public:
    using PPDataSetEventListener::PPDataSetEventListener;
    void afterRetrieve() override { ++retrievals; }
    // Total over all iterations; the benchmark divides it by their number.
    long retrievals = 0;
};

// Runs the bare batch and then the service in every iteration and sums their times apart. What the
// ratio shows above 1 is the service's extra cost over the facade call, including the work of
// telling the listener.
void BM_ServiceRetrieveAgainstBareBatch(benchmark::State& state) {
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    // Counts i from 4 to 100000 and so adds 99,997 orders. They are written before the service is
    // created and before any timing starts.
    ASDBConnection(nullptr, constr, 0, 0)
        .ExeSQL(QStringLiteral(
            "insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, closestatus, "
            "xstatus, createby, createtime, modifyby, modifytime) with recursive n(i) as (select 4 union all select "
            "i + 1 from n where i < 100000) select 'B' || i, '2024-02-01 00:00:00', 1, i, '', 1, '0', '0', 1, 'b', "
            "'2024-02-01 00:00:00', 'b', '2024-02-01 00:00:00' from n"));
    PPEnterpriseServer& enterprise = PPEnterpriseServer::of(QStringLiteral("QVDEMO"));
    enterprise.Login(QStringLiteral("admin"), QStringLiteral("admin"));

    BenchClientMarketplace market{QString(), true};
    auto* manager = new BenchServerManager(&market, QStringLiteral("QVDEMO"));
    market.RegisterMDM(manager);
    PPDomainDataSetSvr service(manager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("BROWSEDS"));
    // Created after the service and therefore destroyed before it, so the service it was given
    // outlives it. It has to exist before the loop for "heard" to cover each retrieval.
    CountingListener listener(&service, QString());
    // The address and parameters are taken from the service itself, so the bare call asks for the
    // same rows. Reading them once here keeps that work out of both times.
    const QString eri = service.GetERI();
    const QString params = service.GetDataSet()->GetParams()->GetParamsStr();

    using Clock = std::chrono::steady_clock;
    double bare = 0;
    double through = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // DoNotOptimize uses the otherwise ignored result, so the compiler cannot treat it as
        // unneeded.
        benchmark::DoNotOptimize(enterprise.GetFacade()->RetrieveDS(eri, params));
        const auto t1 = Clock::now();
        service.Retrieve();
        const auto t2 = Clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        through += std::chrono::duration<double>(t2 - t1).count();
        // Read after the last clock reading, so it costs neither side; the counter shows the row
        // count of the last iteration.
        rows = service.GetDataSet()->GetDS()->recordCount();
    }
    state.counters["rows"] = rows;
    // With 2.0 s for the bare calls and 2.4 s through the service the ratio is 1.2. The test for
    // zero avoids a division by zero.
    state.counters["ratio"] = bare > 0 ? through / bare : 0;
    // A value of 1 means the listener heard one afterRetrieve for each Retrieve.
    state.counters["heard"] = double(listener.retrievals) / double(state.iterations());
}

} // namespace

// The fixed count makes the library skip its search for a suitable number of iterations, which
// would call the function again and repeat the costly setup of server and orders.
BENCHMARK(BM_ServiceRetrieveAgainstBareBatch)->Unit(benchmark::kMillisecond)->Iterations(5);
