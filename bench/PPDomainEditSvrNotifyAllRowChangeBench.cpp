// The order form of the sample enterprise (SQLite, in process) with a new order of 1,000 lines:
// the quantity's field change run again on every line (the rule on the quantity and the line
// amount of quantity times price), against evaluating the same two formulas on the same rows
// through the lines' service alone (the formula language over the row), in the same run. The
// counter "ratio" (field changes / formulas alone) should stay at or below 4.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

// The recompute pass runs the COMPUTERALL formulas: the lines carry the amount as one.
const char* kDefinition =
    "update s_attribute set attributedef = replace(attributedef, '<EXPRESSION>:qty * :price</EXPRESSION></COMPUTER>', "
    "'<EXPRESSION>:qty * :price</EXPRESSION></COMPUTER><COMPUTERALL DESTCOL=\"amount\"><SOURCECOL COLCODE=\"qty\" "
    "DSINDEX=\"2\" CODE=\"qty\" VALUE=\"qty\"/><SOURCECOL COLCODE=\"price\" DSINDEX=\"2\" CODE=\"price\" "
    "VALUE=\"price\"/><EXPRESSION>:qty * :price</EXPRESSION></COMPUTERALL>') where attributeid = 7";

void BM_NotifyAllRowChangeAgainstTheFormulasAlone(benchmark::State& state) {
    benchWidgetApplication();
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    ASDBConnection(nullptr, constr, 0, 0).ExeSQL(QString::fromLatin1(kDefinition));
    const QString session =
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));
    BenchClientMarketplace market{QString(), true};
    auto* enterpriseManager = new BenchEnterprise(&market);
    enterpriseManager->Logined(QStringLiteral("QVDEMO"), session);
    PPEntity* order = enterpriseManager->GetEntity(QStringLiteral("ORDER"));
    PPDomainEditSvr form(order, QStringLiteral("EDITSVR"), nullptr);
    form.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
    form.NewRec(true);
    PPDomainDataSetSvr* lines = form.getEditDataSetByIndex(1);
    QVTable* rows = lines->GetDataSet()->GetDS();
    form.getEditDSMngr()->SetEventEnabled(false);
    while (rows->recordCount() < 1000)
        lines->AddRow(-1);
    int n = 0;
    for (rows->first(); !rows->eof(); rows->next(), ++n) {
        rows->edit();
        rows->fieldByName(u"product").setAsString(QStringLiteral("P") + QString::number(n));
        rows->fieldByName(u"qty").setValue(PCVariant(double(n % 50 + 1)));
        rows->fieldByName(u"price").setValue(PCVariant(1.5));
        rows->post();
    }
    form.getEditDSMngr()->SetEventEnabled(true);
    form.recomputeTarget = 1;

    using Clock = std::chrono::steady_clock;
    double alone = 0;
    double chain = 0;
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (rows->first(); !rows->eof(); rows->next()) {
            benchmark::DoNotOptimize(lines->GetValues(QStringLiteral("qty > 0")).toBool());
            benchmark::DoNotOptimize(lines->GetValues(QStringLiteral("qty * price")).toDouble());
        }
        const auto t1 = Clock::now();
        form.NotifyAllRowChange(1, QStringLiteral("qty"));
        const auto t2 = Clock::now();
        alone += std::chrono::duration<double>(t1 - t0).count();
        chain += std::chrono::duration<double>(t2 - t1).count();
    }
    for (rows->first(); !rows->eof(); rows->next())
        sum += rows->fieldByName(u"amount").asFloat();
    state.counters["lines"] = rows->recordCount();
    state.counters["amounts"] = sum;
    state.counters["ratio"] = alone > 0 ? chain / alone : 0;
}

} // namespace

BENCHMARK(BM_NotifyAllRowChangeAgainstTheFormulasAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
