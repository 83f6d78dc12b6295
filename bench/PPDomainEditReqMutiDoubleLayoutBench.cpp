// The sample's laid-out order form (SQLite, in process) opened on an order with a header and
// 1,000 lines: the requirement opened with its layout, the record loaded, the layout arranged at
// the idle step and the form painted once (grab), against the same data sets' formats bound into
// a plain widget with one box each in a QVBoxLayout, loaded and painted the same way, in the same
// run. The counter "ratio" (laid-out time / plain time) should stay at or below 1.5.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataSetFormat.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngrIReq.h"
#include "core/base/PCSet.h"
#include "platform/QVTable.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

// The enterprise's manager with the server's definitions and the login's session.
class BenchEnterprise : public PPMetaDataMngrCOMP {
public:
    explicit BenchEnterprise(PPMarketplace* market) : PPMetaDataMngrCOMP(market) {
        ObjectNo = QStringLiteral("QVDEMO");
    }
    PCAttributeDef* GetAttDefs(const QString& eri) override { return PPEnterpriseServer::of(eri).GetAttDef(eri); }
};

void BM_OpenTheLaidOutOrderFormAgainstAPlainStack(benchmark::State& state) {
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

    using Clock = std::chrono::steady_clock;
    double laidOut = 0;
    double plain = 0;
    int lines = 0;
    int plainLines = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            QWidget host;
            host.resize(900, 700);
            auto* hostLayout = new QVBoxLayout(&host);
            PPDomainEditReqMutiDouble requirement(order, QStringLiteral("EDIT"), nullptr);
            requirement.Open();
            requirement.RetrieveFormat();
            hostLayout->addWidget(requirement.GetFrame());
            host.show();
            requirement.getEditDSMngr()->RetrieveRec(QStringLiteral("1"));
            QCoreApplication::processEvents();
            requirement.Idle();
            benchmark::DoNotOptimize(host.grab());
            lines = requirement.getEditDSMngr()->getEditdsSet()->Items(1)->GetDataSet()->recordCount();
        }
        const auto t1 = Clock::now();
        {
            QWidget host;
            host.resize(900, 700);
            auto* stack = new QVBoxLayout(&host);
            PPDomainEditReqMutiDouble requirement(order, QStringLiteral("EDIT"), nullptr);
            PPEditDSMngrIReq manager(&requirement);
            PCSet<PPEditDS>* all = manager.getDSSet();
            for (int i = 0; i < all->Count(); ++i) {
                PPEditDS* ds = all->Items(i);
                auto* box = new QGroupBox(ds->GetCaption());
                auto* boxLayout = new QVBoxLayout(box);
                auto* control = new QWidget(box);
                const bool panel =
                    ds->GetDataSetSvr()->GetFormat() && !ds->GetDataSetSvr()->GetFormat()->IsGridFormat();
                control->setProperty("qvHostKind", panel ? QStringLiteral("TPanel") : QStringLiteral("TcxGrid"));
                boxLayout->addWidget(control);
                stack->addWidget(box);
                ds->SetControl(control);
            }
            manager.RetrieveFormat();
            host.show();
            manager.RetrieveRec(QStringLiteral("1"));
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(host.grab());
            plainLines = manager.getEditdsSet()->Items(1)->GetDataSet()->recordCount();
            // The data sets let go of their controls before the widgets go.
            for (int i = 0; i < all->Count(); ++i)
                all->Items(i)->SetControl(nullptr);
        }
        const auto t2 = Clock::now();
        laidOut += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["lines"] = lines;
    state.counters["plainLines"] = plainLines;
    state.counters["ratio"] = plain > 0 ? laidOut / plain : 0;
}

} // namespace

BENCHMARK(BM_OpenTheLaidOutOrderFormAgainstAPlainStack)->Unit(benchmark::kMillisecond)->Iterations(10);
