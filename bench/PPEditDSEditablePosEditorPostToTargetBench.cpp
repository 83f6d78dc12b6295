// The sample's order form (SQLite, in process) with a new order: 1,000 entry rows of distinct
// products posted into the lines through the entry row (Enter's post), then the same 1,000
// products again, each replacing its line; against the same rows written into the lines with
// PCDataSet::UpdateDataFrom straight from the entry data set, in the same run. The counter
// "ratio" (posted / written directly) should stay at or below 2.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditablePosEditorPostToTarget.h"
#include "client/edit/form/PPEditDSMngr.h"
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

// The entry row holds the product of number n.
void typeEntry(QVTable* entry, int n, int round) {
    entry->first();
    entry->edit();
    entry->fieldByName(u"product").setAsString(QStringLiteral("P") + QString::number(n));
    entry->fieldByName(u"qty").setValue(PCVariant(double(n % 50 + 1 + round)));
    entry->fieldByName(u"price").setValue(PCVariant(1.5));
    entry->post();
}

void BM_EntryRowPostsAgainstUpdateDataFrom(benchmark::State& state) {
    benchWidgetApplication();
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    const QString session =
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));
    BenchClientMarketplace market{QString(), true};
    auto* enterpriseManager = new BenchEnterprise(&market);
    enterpriseManager->Logined(QStringLiteral("QVDEMO"), session);
    PPEntity* order = enterpriseManager->GetEntity(QStringLiteral("ORDER"));
    PPDomainEditSvr form(order, QStringLiteral("EDITSVR"), nullptr);
    form.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
    form.NewRec(true);
    auto* editor = qobject_cast<PPEditDSEditablePosEditorPostToTarget*>(
        form.getEditDSMngr()->getDSSet()->Find(QStringLiteral("ENTRY")));
    if (!editor) {
        state.SkipWithError("the sample's order form has no entry row");
        return;
    }
    PCDataSet* lines = editor->GetTarget()->GetDataSetSvr()->GetDataSet();
    QVTable* entry = editor->GetDataSet();

    using Clock = std::chrono::steady_clock;
    double posted = 0;
    double direct = 0;
    for (auto _ : state) {
        lines->clearRecords();
        const auto t0 = Clock::now();
        for (int round = 0; round < 2; ++round)
            for (int n = 0; n < 1000; ++n) {
                typeEntry(entry, n, round);
                editor->DoPost();
            }
        const auto t1 = Clock::now();
        lines->clearRecords();
        if (entry->isEmpty())
            editor->ClearEditor(true);
        const auto t2 = Clock::now();
        for (int round = 0; round < 2; ++round)
            for (int n = 0; n < 1000; ++n) {
                typeEntry(entry, n, round);
                lines->UpdateDataFrom(entry, QStringLiteral("product"), 1, 1, -1, true);
            }
        const auto t3 = Clock::now();
        posted += std::chrono::duration<double>(t1 - t0).count();
        direct += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["lines"] = lines->GetDS()->recordCount();
    state.counters["ratio"] = direct > 0 ? posted / direct : 0;
}

} // namespace

BENCHMARK(BM_EntryRowPostsAgainstUpdateDataFrom)->Unit(benchmark::kMillisecond)->Iterations(2);
