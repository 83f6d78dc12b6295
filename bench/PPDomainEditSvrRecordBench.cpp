// The sample's order form (SQLite, in process) shown with its field monitors, on orders of 1
// header and 1,000 lines, both measures in the same run:
// - opening: the form's OpenRec of the order against the same order loaded by the data-set
//   manager's RetrieveRec alone (a second requirement with no form). The counter "openRatio"
//   (form time / manager time) is aimed at 1.5 or below.
// - saving: the form's SaveRec of a new order of 1,000 lines against the same save packet sent
//   through PPEnterpriseServer's SaveEditds alone. The counter "saveRatio" (form time / server
//   call time) is aimed at 1.3 or below.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "platform/QVTable.h"
#include "samples/SampleInstallation.h"

#include <QCoreApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kLines = 1000;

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

// The sample enterprise with order 1 grown to 1,000 lines, the presentation files installed and
// the order form shown in a plain frame of its own.
struct OrderFormWorld {
    OrderFormWorld() {
        benchWidgetApplication();
        constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
        server = openSampleBenchMarket(home, constr);
        ASDBConnection(nullptr, constr, 0, 0)
            .ExeSQL(QStringLiteral("insert into t_orderline (orderid, lineno, product, qty, price, amount) with "
                                   "recursive n(i) as (select 3 union all select i + 1 from n where i < %1) select 1, "
                                   "i, 'P' || i, i, 1.5, i * 1.5 from n")
                        .arg(kLines));
        const QString session =
            PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));
        oldHome = qgetenv("QV_HOME");
        qputenv("QV_HOME", home.path().toLocal8Bit());
        SampleInstallation::writePresentationFiles(home.path() + QLatin1Char('/'));
        market = std::make_unique<BenchClientMarketplace>(QStringLiteral("PR"), true);
        loaded = market->Load() == 1;
        if (!loaded)
            return;
        enterpriseManager = new BenchEnterprise(market.get());
        enterpriseManager->Logined(QStringLiteral("QVDEMO"), session);
        order = enterpriseManager->GetEntity(QStringLiteral("ORDER"));
        form = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        form->GetPlainFrame()->resize(900, 700);
        form->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        form->GetPlainFrame()->show();
        QCoreApplication::processEvents();
        form->Idle();
    }
    ~OrderFormWorld() {
        form.reset();
        qputenv("QV_HOME", oldHome);
    }
    QVTable* formRows(int i) const { return form->getDSEditableByIndex(i)->GetDataSet(); }

    QTemporaryDir home;
    QString constr;
    QByteArray oldHome;
    std::unique_ptr<ASMarketplace> server;
    std::unique_ptr<BenchClientMarketplace> market;
    bool loaded = false;
    BenchEnterprise* enterpriseManager = nullptr; // owned by the marketplace
    PPEntity* order = nullptr;
    std::unique_ptr<PPDomainEditSvr> form;
};

void BM_OpenAndSaveOfTheFormAgainstTheManagerAndTheServer(benchmark::State& state) {
    OrderFormWorld world;
    if (!world.loaded) {
        state.SkipWithError("presentation not loaded");
        return;
    }
    PPDomainEditSvr& form = *world.form;
    PPDomainEditIReq* requirement = form.GetRequirement();
    const QString eri = requirement->GetERI();
    PPEnterpriseServer& enterprise = PPEnterpriseServer::of(eri);
    PPDomainEditReqMutiDouble bareRequirement(world.order, QStringLiteral("EDIT"), nullptr);
    bareRequirement.Open();
    PPEditDSMngr* manager = bareRequirement.getEditDSMngr();
    manager->RetrieveFormat();
    QString content = QStringLiteral("<RESULTS><LINES>");
    for (int i = 1; i <= kLines; ++i)
        content += QStringLiteral("<REC lineno='%1' product='P%1' qty='%1' price='1.5'/>").arg(i);
    content += QStringLiteral("</LINES></RESULTS>");

    double bareOpen = 0;
    double formOpen = 0;
    double bareSave = 0;
    double formSave = 0;
    int opened = 0;
    int bareOpened = 0;
    int saved = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        manager->RetrieveRec(QStringLiteral("1"));
        const auto t1 = Clock::now();
        form.OpenRec(QStringLiteral("1"), false);
        const auto t2 = Clock::now();
        bareOpened = manager->getEditdsSet()->Items(1)->GetDataSet()->recordCount();
        opened = world.formRows(1)->recordCount();

        // A new order typed in (not timed), then the same packet saved both ways.
        form.NewRecWithContent(content);
        for (int i = 0; i < form.getEditdsCount(); ++i)
            if (QVTable* rows = world.formRows(i); rows && rows->active())
                rows->post();
        const QString packet = requirement->MakeSavePacket();
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(enterprise.SaveEditds(eri, requirement->ActionCode, packet, false));
        const auto t4 = Clock::now();
        form.SaveRec(false);
        const auto t5 = Clock::now();
        saved = world.formRows(1)->recordCount();

        bareOpen += seconds(t0, t1);
        formOpen += seconds(t1, t2);
        bareSave += seconds(t3, t4);
        formSave += seconds(t4, t5);
    }
    state.counters["openedLines"] = opened;
    state.counters["bareOpenedLines"] = bareOpened;
    state.counters["savedLines"] = saved;
    const double n = double(state.iterations());
    state.counters["bareOpenMs"] = 1000 * bareOpen / n;
    state.counters["formOpenMs"] = 1000 * formOpen / n;
    state.counters["bareSaveMs"] = 1000 * bareSave / n;
    state.counters["formSaveMs"] = 1000 * formSave / n;
    state.counters["openRatio"] = bareOpen > 0 ? formOpen / bareOpen : 0;
    state.counters["saveRatio"] = bareSave > 0 ? formSave / bareSave : 0;
}

} // namespace

BENCHMARK(BM_OpenAndSaveOfTheFormAgainstTheManagerAndTheServer)->Unit(benchmark::kMillisecond)->Iterations(5);
