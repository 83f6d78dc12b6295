// One order of the sample enterprise (SQLite, in process) with a header and 1,000 lines, loaded
// by the edit form's data-set manager in one server call (its editable data sets and their
// services, the customer's orders left to their own fetch), against the same edit batch through
// the invoker loaded into bare data sets of the same definitions, in the same run. The counter
// "ratio" (manager time / bare time) should stay at or below 1.5.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// The enterprise's manager with the server's definitions and the login's session, so the data
// sets find the user's stored formats.
class BenchEnterprise : public PPMetaDataMngrCOMP {
public:
    explicit BenchEnterprise(PPMarketplace* market) : PPMetaDataMngrCOMP(market) {
        ObjectNo = QStringLiteral("QVDEMO");
    }
    PCAttributeDef* GetAttDefs(const QString& eri) override { return PPEnterpriseServer::of(eri).GetAttDef(eri); }
};

void BM_RetrieveRecIntoTheManagerAgainstBareDataSets(benchmark::State& state) {
    benchWidgetApplication();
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
    auto* enterpriseManager = new BenchEnterprise(&market);
    enterpriseManager->Logined(QStringLiteral("QVDEMO"), session);
    PPEntity* order = enterpriseManager->GetEntity(QStringLiteral("ORDER"));
    PPDomainEditReqMutiDouble requirement(order, QStringLiteral("EDIT"), nullptr);
    requirement.Open();
    PPEditDSMngr* manager = requirement.getEditDSMngr();
    manager->RetrieveFormat();
    const QString eri = requirement.GetERI();
    PPEnterpriseServer& enterprise = PPEnterpriseServer::of(eri);

    // The bare side: one data set per editable data set, of the same definition.
    std::vector<std::unique_ptr<PCDataSet>> bareSets;
    QStringList codes;
    for (int i = 0; i < manager->getEditdsSet()->Count(); ++i) {
        PPEditDSEditable* ds = manager->getEditdsSet()->Items(i);
        bareSets.push_back(std::make_unique<PCDataSet>(ds->GetDataSetSvr()->GetAttDef()));
        codes << ds->GetCode();
    }

    using Clock = std::chrono::steady_clock;
    double bare = 0;
    double through = 0;
    int lines = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const PCValueList answer(enterprise.GetFacade()->RetrieveRec(eri, QString(), QStringLiteral("1")));
        for (size_t i = 0; i < bareSets.size(); ++i)
            bareSets[i]->SetXMLData(answer.GetPropValue(codes[int(i)]));
        const auto t1 = Clock::now();
        manager->RetrieveRec(QStringLiteral("1"));
        const auto t2 = Clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        through += std::chrono::duration<double>(t2 - t1).count();
        lines = manager->getEditdsSet()->Items(1)->GetDataSet()->recordCount();
    }
    state.counters["lines"] = lines;
    state.counters["bareLines"] = bareSets[1]->GetDS()->recordCount();
    state.counters["ratio"] = bare > 0 ? through / bare : 0;
}

} // namespace

BENCHMARK(BM_RetrieveRecIntoTheManagerAgainstBareDataSets)->Unit(benchmark::kMillisecond)->Iterations(10);
