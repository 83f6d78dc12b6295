// The order form's exchange text on the sample enterprise (SQLite, in process): ExportToStr then
// ImportFromStr of an order of 1 header and 1,000 lines, against the same table packets written
// and read with PCDataSet alone, in the same run. The counter "ratio" should stay at or below 1.3.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Answers attribute definitions straight from the in-process server, so the client side resolves
// an ERI without a lookup of its own.
class BenchEnterprise : public PPMetaDataMngrCOMP {
public:
    explicit BenchEnterprise(PPMarketplace* market) : PPMetaDataMngrCOMP(market) {
        ObjectNo = QStringLiteral("QVDEMO");
    }
    PCAttributeDef* GetAttDefs(const QString& eri) override { return PPEnterpriseServer::of(eri).GetAttDef(eri); }
};

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void BM_ExchangeTextAgainstBarePackets(benchmark::State& state) {
    benchWidgetApplication();
    // Declared before the server and the marketplace, so it is destroyed after them and the
    // directory outlives both.
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    ASDBConnection(nullptr, constr, 0, 0)
        .ExeSQL(QStringLiteral(
            "insert into t_orderline (orderid, lineno, product, qty, price, amount) with recursive n(i) as (select 3 "
            "union all select i + 1 from n where i < 1000) select 1, i, 'P' || i, i, 1.5, i * 1.5 from n"));
    const QString session =
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));
    BenchClientMarketplace market{QString(), true};
    // The marketplace owns this manager, so it is not deleted here.
    auto* enterpriseManager = new BenchEnterprise(&market);
    enterpriseManager->Logined(QStringLiteral("QVDEMO"), session);
    PPDomainEditReqMutiDouble requirement(enterpriseManager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("EDIT"),
                                          nullptr);
    requirement.Open();
    PPEditDSMngr* manager = requirement.getEditDSMngr();
    manager->RetrieveFormat();
    manager->RetrieveRec(QStringLiteral("1"));
    // Collected once, outside the timing. The pointers are used again after each import, so they
    // must stay valid across ImportFromStr.
    std::vector<PCDataSet*> sets;
    for (int i = 0; i < manager->getEditdsSet()->Count(); ++i)
        sets.push_back(manager->getEditdsSet()->Items(i)->GetDataSetSvr()->GetDataSet());

    double bare = 0;
    double through = 0;
    int lines = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Each packet is read into a fresh table, which leaves the source rows as they were for
        // the export timed next.
        for (PCDataSet* set : sets) {
            QVTable read;
            PCDataSet::fromStreamString(set->toStreamString(), &read);
            benchmark::DoNotOptimize(read.recordCount());
        }
        const auto t1 = Clock::now();
        // The text goes back into the requirement it came from, so each round exports what the
        // previous import left.
        requirement.ImportFromStr(requirement.ExportToStr());
        const auto t2 = Clock::now();
        bare += seconds(t0, t1);
        through += seconds(t1, t2);
        // Read after the last clock reading, so it adds to neither sum. A count other than 1,000
        // would show that the round trip changed the number of lines.
        lines = manager->getEditdsSet()->Items(1)->GetDataSet()->recordCount();
    }
    state.counters["lines"] = lines;
    // Divides the totals of all rounds: 0.50 s bare and 0.60 s through the form give 1.2. With no
    // bare time it reports 0.
    state.counters["ratio"] = bare > 0 ? through / bare : 0;
}

} // namespace

// The time reported per iteration covers both halves of the loop, so only the counter compares
// them.
BENCHMARK(BM_ExchangeTextAgainstBarePackets)->Unit(benchmark::kMillisecond)->Iterations(10);
