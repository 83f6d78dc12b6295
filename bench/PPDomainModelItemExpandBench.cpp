// Expanding a package of 1,000 entities in the model designer (the package's definition, each
// entity's definition and one check-out request, with the tree's nodes) against the same facade
// calls alone. Compare the two times: the aim is at most one and a half times the calls.
#include "BenchClientSample.h"
#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/model/designer/PPDomainModelItem.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "core/base/PCValueList.h"

#include <benchmark/benchmark.h>

namespace {

// The sample with a package BIG (900) of 1,000 entities, and the designer open on it.
struct World {
    // Seeds in two steps before the designer opens: the sample's extra SQL makes entities 10001 to
    // 11000 (i runs from 1 to 1000) in package 900, and a separate connection then adds the
    // package row itself. Both must be in place before OpenEnterprise, because BIG is looked up
    // straight after it.
    World()
        : sample(QStringLiteral(
              "insert into s_entity (entityid, packageid, ecode, ename, typecurver, entitydef, "
              "entitymemo, createby, createtime, modifyby, modifytime, estatus) with recursive n(i) as (select 1 "
              "union all select i + 1 from n where i < 1000) select 10000 + i, 900, 'BIG' || i, '实体' || i, '6.1', "
              "'<ENTITYDEF MAINTABLE=\"t_big\"/>', '', 'b', '2024-02-01 00:00:00', 'b', '2024-02-01 00:00:00', 1 "
              "from n")) {
        ASDBConnection(nullptr, sample.constr, 0, 0)
            .ExeSQL(QStringLiteral("insert into s_package (packageid, s_p_packageid, ecode, ename, estatus) values "
                                   "(900, null, 'BIG', '大包', 1)"));
        PPEntity* enterprise = sample.manager->GetEntity(QStringLiteral("ENTERPRISE"));
        window = std::make_unique<TPPSheet>();
        sheet = std::make_unique<PPDomainSheetSvr>(enterprise, QStringLiteral("SHEET"), window.get());
        sheet->MetaDataMngr = sample.manager;
        svr = new PPDomainModelSvr(enterprise, QStringLiteral("SVRMDL"), static_cast<PPSheetHost*>(sheet.get()));
        svr->OpenEnterprise(QString(), QStringLiteral("QVDEMO"));
        // Searches the root's children by code, as their order is not assumed; big stays null when
        // no child matches, and the expansion benchmark checks for that.
        for (int i = 0; i < svr->RootItem->SubItemCount(); ++i)
            if (svr->RootItem->SubItem(i)->GetCode() == QStringLiteral("BIG"))
                big = svr->RootItem->SubItem(i);
        // These ids must match the 10000 + i of the seeding SQL, so that both benchmarks cover the
        // same entities.
        for (int i = 1; i <= 1000; ++i)
            ids << QString::number(10000 + i);
    }
    // Members are destroyed in reverse order: the sheet goes first, while its window and the
    // sample with its manager still exist. Keep this order when adding members.
    BenchClientSample sample;
    std::unique_ptr<TPPSheet> window;
    std::unique_ptr<PPDomainSheetSvr> sheet; // destroys the designer's page with it
    PPDomainModelSvr* svr = nullptr;
    PPDomainModelItem* big = nullptr;
    QStringList ids;
};

// Built on the first call and shared by both benchmarks; each calls it before its loop, so the
// seeding is never timed.
World& world() {
    static World w;
    return w;
}

void BM_ExpandAPackageOf1000Entities(benchmark::State& state) {
    World& w = world();
    if (!w.big) {
        state.SkipWithError("no package BIG");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Drops the nodes of the previous round with the clock stopped; otherwise later rounds
        // could find the package already expanded.
        w.big->Unload();
        state.ResumeTiming();
        w.big->LoadSubItems();
        w.big->LoadNextLevel();
    }
    // Looks at the tree left by the last round; an incomplete expansion is reported as an error
    // instead of as a good time.
    if (w.big->SubItemCount() != 1000)
        state.SkipWithError("not 1,000 entities");
}
BENCHMARK(BM_ExpandAPackageOf1000Entities)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TheFacadeCallsAlone(benchmark::State& state) {
    World& w = world();
    ASAppServer* facade = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade();
    qsizetype size = 0;
    for (auto _ : state) {
        size += facade->GetPackageDefInfo(QStringLiteral("900")).size();
        // Adding up the lengths gives every answer a use, and DoNotOptimize keeps the sum alive
        // after the loop.
        for (const QString& id : w.ids)
            size += facade->GetEntityDefInfo(id).size();
        PCValueList answer;
        // One request for all ids, joined as "10001~10002~...~11000"; the joining is timed too. A
        // round thus makes 1,002 facade calls: 1 + 1,000 + 1.
        facade->getCheckInfo(w.ids.join(QLatin1Char('~')), &answer);
    }
    benchmark::DoNotOptimize(size);
}
BENCHMARK(BM_TheFacadeCallsAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
