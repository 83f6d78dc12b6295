// The order form of the sample enterprise (SQLite, in process) on a new order: 1,000 products
// chosen at once in the lines' product lookup (the lookup answers without its window) written as
// 1,000 lines, each with its chosen price and the new-row filling of the form, against adding the
// same rows and setting the same two values through the lines' data-set service alone (the form's
// events off), in the same run. The counter "ratio" (lookup writing / rows alone) should stay at or below 3.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/lookup/PPAttendeeRecord.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

class BenchEnterprise : public PPMetaDataMngrCOMP {
public:
    explicit BenchEnterprise(PPMarketplace* market) : PPMetaDataMngrCOMP(market) {
        ObjectNo = QStringLiteral("QVDEMO");
    }
    PCAttributeDef* GetAttDefs(const QString& eri) override { return PPEnterpriseServer::of(eri).GetAttDef(eri); }
};

constexpr int kChosen = 1000;

// The lines' product looked up in the sample's lookup of the products ordered before, several at
// once, each with its price.
const char* kProductLookup =
    "update s_attribute set attributedef = replace(attributedef, '<ATTENDEE CODECOL=\"attachname\"', '<ATTENDEE "
    "CODECOL=\"product\" ERI=\".ORDER.PRODUCTATTENDEE\" ACTION=\"DEFAULT\" ATTCODE=\"product\" MULTISELECT=\"TRUE\">"
    "<DATACOL CODE=\"price\" COL=\"price\" DSINDEX=\"2\" ATTVALUE=\"price\" FROMSELECTION=\"TRUE\"/></ATTENDEE>"
    "<ATTENDEE CODECOL=\"attachname\"') where attributeid = 7";

QString productOf(int i) {
    return QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
}

QString priceOf(int i) {
    return QString::number(1 + i % 97) + QStringLiteral(".5");
}

// The lookup without its window: the 1,000 products, each record with the mapped values the
// form asks for (its price).
class ChosenProducts : public PPDomainAttendeeSvr {
public:
    using PPDomainAttendeeSvr::PPDomainAttendeeSvr;
    void prompt(const QString&, const QString&, PCValueList*, const QString&, bool, QString& answer, bool,
                QString& mapping, const QString&, bool, const QString&, PCSet<PPAttendeeRecord>* records, QWidget*,
                bool) override {
        QStringList codes;
        const PCValueList requested(mapping);
        for (int r = 0; r < kChosen; ++r) {
            codes << productOf(r);
            if (!records)
                continue;
            auto* record = new PPAttendeeRecord;
            records->Add(QString::number(r), record);
            for (int m = 0; m < requested.GetCount(); ++m) {
                const QString name = requested.GetValueNameByIndex(m);
                record->Values->Add(name, new PPAttendeeValue(name, priceOf(r)));
            }
        }
        answer = codes.join(QLatin1Char('~'));
    }
};

void BM_PromptFromSelectionAgainstAddRowAlone(benchmark::State& state) {
    benchWidgetApplication();
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    ASDBConnection(nullptr, constr, 0, 0).ExeSQL(QString::fromLatin1(kProductLookup));
    const QString session =
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));
    BenchClientMarketplace market{QString(), true};
    auto* enterpriseManager = new BenchEnterprise(&market);
    enterpriseManager->Logined(QStringLiteral("QVDEMO"), session);
    PPEntity* order = enterpriseManager->GetEntity(QStringLiteral("ORDER"));
    PPMetaDataMngrPP* pp = market.GetPresentationMngr();
    if (!order || !pp) {
        state.SkipWithError("the sample's order or the presentation manager is missing");
        return;
    }
    ChosenProducts lookups(market.GetEntityByERI(QStringLiteral("_PP.ATD.SVRATD")), QStringLiteral("SVRATD"));
    PPService* previous = pp->AttendeeSvr;
    pp->AttendeeSvr = &lookups;

    using Clock = std::chrono::steady_clock;
    double alone = 0;
    double lookup = 0;
    double lines = 0;
    for (auto _ : state) {
        {
            PPDomainEditSvr form(order, QStringLiteral("EDITSVR"), nullptr);
            form.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
            form.NewRec(true);
            PPDomainDataSetSvr* svr = form.getEditDataSetByIndex(1);
            PCDataSet* data = svr->GetDataSet();
            // The service alone: none of the form's listeners hears the rows.
            form.getEditDSMngr()->SetEventEnabled(false);
            const auto t0 = Clock::now();
            for (int r = 0; r < kChosen; ++r) {
                if (r > 0)
                    svr->AddRow(-1);
                data->setFieldValueStr(QStringLiteral("product"), productOf(r));
                data->setFieldValueStr(QStringLiteral("price"), priceOf(r));
            }
            alone += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        PPDomainEditSvr form(order, QStringLiteral("EDITSVR"), nullptr);
        form.OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        form.NewRec(true);
        QString result;
        const auto t0 = Clock::now();
        form.PromptFromSelection(1, QStringLiteral("product"), result, false, false);
        lookup += std::chrono::duration<double>(Clock::now() - t0).count();
        lines = form.getEditDataSetByIndex(1)->GetDataSet()->GetDS()->recordCount();
    }
    pp->AttendeeSvr = previous;
    state.counters["lines"] = lines;
    state.counters["ratio"] = alone > 0 ? lookup / alone : 0;
}

} // namespace

BENCHMARK(BM_PromptFromSelectionAgainstAddRowAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
