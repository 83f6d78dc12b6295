// The order's edit form with 200 header rows and 10,000 lines (50 per header) in its data sets:
// the header cursor moves over every row, each move re-filtering the lines through the
// master-detail relation, against setting the same filter texts on a bare data set holding the
// same lines, in the same run. The counter "ratio" (relation time / bare time) should stay at or
// below 1.5.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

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

namespace {

// Compares following a master cursor with setting the equivalent filter by hand. The edit form's
// header and line data sets are filled in memory by fill, and a bare data set receives a copy of
// the lines. Each iteration filters the copy once per header id with the text from filterOf, then
// walks the header table and reads the line count at every row. Both sides sum the counts they
// see, so linesShown and bareLinesShown agree only if both filters select equally many lines.
class BenchEnterprise : public PPMetaDataMngrCOMP {
public:
    explicit BenchEnterprise(PPMarketplace* market) : PPMetaDataMngrCOMP(market) {
        ObjectNo = QStringLiteral("QVDEMO");
    }
    PCAttributeDef* GetAttDefs(const QString& eri) override { return PPEnterpriseServer::of(eri).GetAttDef(eri); }
};

constexpr int kHeads = 200;
constexpr int kLinesPerHead = 50;

// Rows written with the service's events off, as a load writes them.
void fill(PPDomainDataSetSvr* service, bool lines) {
    QVTable* t = service->GetDataSet()->GetDS();
    service->setEventEnabled(false);
    t->setReadOnly(false);
    // Runs on across headers, so line ids stay unique: header 2 starts at orderlineid 51, while
    // its products start again at P0.
    int next = 1;
    for (int h = 1; h <= kHeads; ++h)
        for (int l = 0; l < (lines ? kLinesPerHead : 1); ++l) {
            t->append();
            if (lines) {
                t->fieldByName(u"orderlineid").setValue(PCVariant(next++));
                t->fieldByName(u"product").setAsString(QStringLiteral("P%1").arg(l));
            }
            // Set on headers and lines alike; this shared value is what ties 50 lines to each
            // header.
            t->fieldByName(u"orderid").setValue(PCVariant(h));
            t->post();
        }
    // Back on only after the last post, so the cursor moves in the timed loop raise the service's
    // events again.
    service->setEventEnabled(true);
}

QString filterOf(int id) {
    // For id 7 this gives "(orderid =  7) or (orderid  is null ) ". The second condition admits
    // lines without an order; fill creates none, so 50 lines match.
    return QStringLiteral("(orderid =  %1) or (orderid  is null ) ").arg(id);
}

void BM_MasterMovesRefilterTheDetailAgainstBareFilters(benchmark::State& state) {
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
    PPDomainEditReqMutiDouble requirement(order, QStringLiteral("EDIT"), nullptr);
    requirement.Open();
    PPEditDSMngr* manager = requirement.getEditDSMngr();
    manager->RetrieveFormat();
    // Assigned directly because no record is retrieved here; the rows come from fill.
    manager->editStatus = psView;
    PPDomainDataSetSvr* headSvr = manager->getEditdsSet()->Items(0)->GetDataSetSvr();
    PPDomainDataSetSvr* linesSvr = manager->getEditdsSet()->Items(1)->GetDataSetSvr();
    fill(headSvr, false);
    fill(linesSvr, true);
    QVTable* head = headSvr->GetDataSet()->GetDS();
    QVTable* lines = linesSvr->GetDataSet()->GetDS();

    PCDataSet bare(linesSvr->GetAttDef());
    // Copied after the fill and before the timed loop, so both sides start from the same lines and
    // filtering the copy leaves the form's table alone.
    bare.GetDS()->copyFrom(*lines);
    bare.SetFilter(QString());

    using Clock = std::chrono::steady_clock;
    double bareTime = 0;
    double through = 0;
    int shown = 0;
    int bareShown = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int id = 1; id <= kHeads; ++id) {
            bare.SetFilter(filterOf(id));
            bareShown += bare.GetDS()->recordCount();
        }
        const auto t1 = Clock::now();
        // No filter is set here: the move itself must refilter the lines, and reading the count
        // straight afterwards shows the result for that header.
        for (head->first(); !head->eof(); head->next())
            shown += lines->recordCount();
        const auto t2 = Clock::now();
        bareTime += std::chrono::duration<double>(t1 - t0).count();
        through += std::chrono::duration<double>(t2 - t1).count();
    }
    // Summed over all iterations without a reset: 200 headers x 50 lines x 5 iterations = 50,000
    // when each move shows its 50 lines.
    state.counters["linesShown"] = shown;
    state.counters["bareLinesShown"] = bareShown;
    state.counters["ratio"] = bareTime > 0 ? through / bareTime : 0;
}

} // namespace

BENCHMARK(BM_MasterMovesRefilterTheDetailAgainstBareFilters)->Unit(benchmark::kMillisecond)->Iterations(5);
