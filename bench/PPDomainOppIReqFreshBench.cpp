// The operation plan over the sample's production tasks (SQLite, in process) with 20,000 tasks:
// its refresh (the tasks retrieved through the plan's editor, then the shared indicator cloned
// and sorted by workshop and descending quantity) against retrieving the same tasks through a
// plain data set and sorting a plain clone of its rows by the same two columns, in the same run.
// The counter "ratio" (plan / plain) should stay at or below 1.5.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/edit/opp/PPDomainOppIReq.h"
#include "client/edit/opp/PPPlnOpIndicator.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

class BenchEnterprise : public PPMetaDataMngrCOMP {
public:
    explicit BenchEnterprise(PPMarketplace* market) : PPMetaDataMngrCOMP(market) {
        ObjectNo = QStringLiteral("QVDEMO");
    }
    PCAttributeDef* GetAttDefs(const QString& eri) override { return PPEnterpriseServer::of(eri).GetAttDef(eri); }
};

void BM_PlanFreshAgainstPlainRetrieveAndSort(benchmark::State& state) {
    benchWidgetApplication();
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    {
        ASDBConnection db(nullptr, constr, 0, 0);
        db.ExeSQL(QStringLiteral("delete from t_ptask"));
        for (int from = 1; from <= 20000; from += 500) {
            QStringList rows;
            for (int i = from; i < from + 500; ++i)
                rows << QStringLiteral("(%1, 'PT%1', 'P%2', %3, %4, 'W%5', 0, 1, '0', '0')")
                            .arg(i)
                            .arg(i % 97)
                            .arg((i * 37) % 5000)
                            .arg(i % 3 + 1)
                            .arg(i % 7);
            db.ExeSQL(QStringLiteral("insert into t_ptask (taskid, ecode, product, qty, orderid, workshop, days, "
                                     "estatus, lockstatus, closestatus) values ") +
                      rows.join(QLatin1Char(',')));
        }
    }
    const QString session =
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));
    BenchClientMarketplace market{QString(), true};
    auto* enterpriseManager = new BenchEnterprise(&market);
    enterpriseManager->Logined(QStringLiteral("QVDEMO"), session);
    PPDomainOppIReq plan(enterpriseManager->GetEntity(QStringLiteral("PTASK")), QStringLiteral("PLAN"), nullptr);
    plan.SetActionCode(QStringLiteral("DEFAULT"));
    plan.Open();
    plan.AfterOpened();
    auto plain = PPDomainDataSetSvr::CreateOf(QStringLiteral("QVDEMO.PTASK.TASKDS"));

    using Clock = std::chrono::steady_clock;
    double planned = 0;
    double bare = 0;
    int sharedRows = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        plain->Retrieve();
        QVTable clone;
        clone.cloneCursor(*plain->GetDataSet()->GetDS(), true);
        clone.addIndex(QStringLiteral("BENCH"), QStringLiteral("workshop;qty"), QStringLiteral("qty"));
        clone.setIndexName(QStringLiteral("BENCH"));
        clone.first();
        const auto t1 = Clock::now();
        plan.Fresh();
        const auto t2 = Clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        planned += std::chrono::duration<double>(t2 - t1).count();
        sharedRows = plan.GetIndicators()->Items(0)->GetDataSetSvr()->GetDataSet()->GetDS()->recordCount();
    }
    state.counters["tasks"] = plan.GetTaskSvr()->GetDataSet()->GetDS()->recordCount();
    state.counters["shared"] = sharedRows;
    state.counters["ratio"] = bare > 0 ? planned / bare : 0;
}

} // namespace

BENCHMARK(BM_PlanFreshAgainstPlainRetrieveAndSort)->Unit(benchmark::kMillisecond)->Iterations(3);
