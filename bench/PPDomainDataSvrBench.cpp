// "DatAudit" of 10,000 customers of the sample enterprise (SQLite, in process), each ID selected
// twice, through the client's record service with two open sheets listening, against the facade's
// SetStatusOfIDs of the distinct list in the same run (both from status 1). The counter "ratio"
// (service time / facade time) should stay at or below 1.5: dropping the repetitions, the edit
// check and the packet of 10,000 statuses handed to every sheet cost little beside the server's work.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/services/PPDomainDataSvr.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"

#include <QMdiArea>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Answers every message box with OK and keeps the main window service.
class BenchMarketplace : public BenchClientMarketplace {
public:
    BenchMarketplace() : BenchClientMarketplace(QString(), true) {
        presentationMngr_ = new PPMetaDataMngrPP(this);
        presentationMngr_->MDIFrmSvr = new PPDomainMDIFrmSvr(nullptr, QStringLiteral("SVRMDI"));
    }
    ~BenchMarketplace() override { delete presentationMngr_->MDIFrmSvr; }
    int MessageBoxA(const QString&, int) override {
        ++boxes;
        return 1;
    }
    long boxes = 0;
};

// The enterprise's manager with the server's definitions.
class BenchEnterprise : public PPMetaDataMngrCOMP {
public:
    explicit BenchEnterprise(PPMarketplace* market) : PPMetaDataMngrCOMP(market) {
        ObjectNo = QStringLiteral("QVDEMO");
    }
    PCAttributeDef* GetAttDefs(const QString& eri) override { return PPEnterpriseServer::of(eri).GetAttDef(eri); }
};

// A page of a sheet: counts the statuses it hears.
class ListeningPage : public PPService {
public:
    ListeningPage(PPDomainSheetSvr* sheet, long& heard)
        : PPService(nullptr, QStringLiteral("P"), sheet), heard_(heard) {}
    void BroadcastMsg(PPDataPack* packet) override {
        heard_ += packet->GetIDsOfERI(packet->SourceERI).count(QLatin1Char('~')) + 1;
    }

private:
    long& heard_;
};

void BM_AuditThroughTheRecordServiceAgainstTheFacade(benchmark::State& state) {
    benchWidgetApplication();
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    ASDBConnection db(nullptr, constr, 0, 0);
    db.ExeSQL(QStringLiteral(
        "insert into t_customer (customerid, ecode, ename, phone, estatus, lockstatus, closestatus, xstatus, createby, "
        "createtime, modifyby, modifytime) with recursive n(i) as (select 10 union all select i + 1 from n where i < "
        "10009) select i, 'B' || i, 'b', '', 1, '0', '0', 1, 'b', '2024-02-01 00:00:00', 'b', '2024-02-01 00:00:00' "
        "from n"));
    PPEnterpriseServer& enterprise = PPEnterpriseServer::of(QStringLiteral("QVDEMO"));
    enterprise.Login(QStringLiteral("admin"), QStringLiteral("admin"));

    BenchMarketplace market;
    TPPMDIForm form;
    Marketplace = &market;
    auto* manager = new BenchEnterprise(&market);
    market.RegisterMDM(manager);
    long heard = 0;
    for (int i = 0; i < 2; ++i) {
        auto* window = new TPPSheet;
        form.MdiArea()->addSubWindow(window);
        auto* sheet = new PPDomainSheetSvr(nullptr, QStringLiteral("S%1").arg(i), window);
        new ListeningPage(sheet, heard);
    }
    PPDomainDataSvr records(manager->GetEntity(QStringLiteral("CUSTOMER")), QStringLiteral("SVRDAT"));

    const QString eri = QStringLiteral("QVDEMO.CUSTOMER.DATA");
    QStringList distinct, twice;
    for (int id = 10; id < 10010; ++id) {
        distinct << QString::number(id);
        twice << QString::number(id) << QString::number(id);
    }
    const QString distinctIDs = distinct.join(QLatin1Char('~'));
    const QString reset = QStringLiteral("update t_customer set estatus = 1, auditby = null, audittime = null");

    using Clock = std::chrono::steady_clock;
    double service = 0;
    double facade = 0;
    for (auto _ : state) {
        db.ExeSQL(reset);
        PPCommand command(eri, QString(), QStringLiteral("DatAudit"));
        PPDataPack packet(dptCommand);
        packet.SetIDsOfERI(eri, twice.join(QLatin1Char('~')));
        const auto t0 = Clock::now();
        records.DoCommand(&command, &packet);
        const auto t1 = Clock::now();
        db.ExeSQL(reset);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(
            enterprise.GetFacade()->SetStatusOfIDs(eri, distinctIDs, QStringLiteral("7"), QStringLiteral("FALSE")));
        const auto t3 = Clock::now();
        service += std::chrono::duration<double>(t1 - t0).count();
        facade += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["ratio"] = facade > 0 ? service / facade : 0;
    state.counters["heard"] = double(heard) / double(state.iterations());
    state.counters["boxes"] = double(market.boxes) / double(state.iterations());
    for (PPSheetHost* sheet : market.GetPresentationMngr()->MDIFrmSvr->GetSheetSvrs())
        delete sheet;
}

} // namespace

BENCHMARK(BM_AuditThroughTheRecordServiceAgainstTheFacade)->Unit(benchmark::kMillisecond)->Iterations(5);
