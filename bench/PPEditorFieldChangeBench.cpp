// The compact record editor over the sample's customer form (SQLite, in process), its data set
// holding 200 new rows, with a rule and a warning duplicate check on the phone and a computation
// of the extended status from the status: 1,000 field changes (phone, then status, on the rows in
// turn) through the editor's column events, against writing the same values with no events, in
// the same run. The counter "ratio" (hooked / plain) should stay at or below 10.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/edit/embedded/PPEditor.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCAttributeDef.h"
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

// The checks, added to the customer's data set in the definition the client read.
const char* kChecks = "<X><RULES><ITEM CODE=\"phone\" EXPRESSION=\"LENGTH(phone) &gt; 2\"/></RULES>"
                      "<DISTINCTCOLS><COL CODE=\"phone\" REPEATTYPE=\"WARN\"/></DISTINCTCOLS>"
                      "<COMPUTERS><COMPUTER DESTCOL=\"xstatus\"><SOURCECOL CODE=\"s\" COLCODE=\"estatus\" "
                      "DSINDEX=\"1\" VALUE=\"estatus\"/><EXPRESSION>:s * 2 + 1</EXPRESSION></COMPUTER></COMPUTERS></X>";

// Writes change i: the phone of row i % 200 on even changes, its status on odd ones.
void change(QVTable* rows, int i) {
    rows->setRecNo(i % 200 + 1);
    if (!rows->editing())
        rows->edit();
    if (i % 2 == 0)
        rows->fieldByName(u"phone").setAsString(QStringLiteral("P-%1-%2").arg(i % 200).arg(i));
    else
        rows->fieldByName(u"estatus").setValue(PCVariant(i % 7));
    rows->post();
}

void BM_EditorFieldChangesAgainstPlainWrites(benchmark::State& state) {
    benchWidgetApplication();
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    const QString session =
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));
    BenchClientMarketplace market{QString(), true};
    auto* enterpriseManager = new BenchEnterprise(&market);
    enterpriseManager->Logined(QStringLiteral("QVDEMO"), session);
    const XMLNode customers = market.GetAttDefByERI(QStringLiteral("QVDEMO.CUSTOMER.EDIT"))
                                  ->getSubDefNode(QStringLiteral("DATASETS.EDITDS"))
                                  .FindNode(QStringLiteral("DATASET"));
    customers.FindNode(QStringLiteral("EDITABLECOLS")).SetText(QStringLiteral("ecode~ename~phone~estatus"));
    const PCXML checks(QString::fromLatin1(kChecks));
    for (XMLNode c = checks.DocumentElement().FirstChild(); c; c = c.NextSibling())
        customers.AppendCopy(c);
    PPEditor editor(nullptr, QStringLiteral("QVDEMO.CUSTOMER.EDIT"), QStringLiteral("NEW"));
    editor.InitialData();
    editor.NewRec();
    QVTable* rows = editor.GetDataSetSvr(0)->GetDataSet()->GetDS();
    while (rows->recordCount() < 200) {
        rows->append();
        rows->post();
    }
    // The same rows with no events at all.
    QVTable plain;
    plain.copyFrom(*rows);
    plain.setReadOnly(false);
    for (int f = 0; f < plain.fieldCount(); ++f)
        plain.field(f)->setReadOnly(false);

    using Clock = std::chrono::steady_clock;
    double hooked = 0;
    double bare = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 1000; ++i)
            change(&plain, i);
        const auto t1 = Clock::now();
        for (int i = 0; i < 1000; ++i)
            change(rows, i);
        const auto t2 = Clock::now();
        bare += std::chrono::duration<double>(t1 - t0).count();
        hooked += std::chrono::duration<double>(t2 - t1).count();
    }
    rows->setRecNo(2);
    state.counters["rows"] = rows->recordCount();
    state.counters["computed"] = rows->fieldByName(u"xstatus").asFloat();
    state.counters["ratio"] = bare > 0 ? hooked / bare : 0;
}

} // namespace

BENCHMARK(BM_EditorFieldChangesAgainstPlainWrites)->Unit(benchmark::kMillisecond)->Iterations(3);
