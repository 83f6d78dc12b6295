// 100,000 orders of the sample enterprise (SQLite, in process) in the grid format, offscreen.
// (a) Opening the list in the grid (the rows loaded into the service, the format text set, the host
// bound and the first paint) against loading the same rows into a bare data set in the same run:
// the counter "ratio" (opening / loading) should stay at or below 1.5.
// (b) The IDs of 100,000 selected rows (GetSelectedIDs) against joining the same IDs in a plain
// loop over a cursor of the data set: "ratio" should stay at or below 2.
#include "BenchClientSample.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/QVTable.h"

#include <QTableView>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

const char* const listFormat = "<FORMAT STYLE='STRINGGRID'>"
                               "<OBJECT TYPE='COL' CODE='ecode' LABEL='订单号' WIDTH='120'/>"
                               "<OBJECT TYPE='COL' CODE='orderdate' LABEL='订单日期'/>"
                               "<OBJECT TYPE='COL' CODE='amount' LABEL='金额'/>"
                               "<OBJECT TYPE='COL' CODE='estatus' LABEL='状态'/></FORMAT>";

// The sample with 100,000 more orders, the administrator logged in, a client marketplace and the
// order list's data text as the server answers it.
struct World {
    World()
        : sample(QStringLiteral(
              "insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, closestatus, "
              "xstatus, createby, createtime, modifyby, modifytime) with recursive n(i) as (select 4 union all "
              "select i + 1 from n where i < 100000) select 'B' || i, '2024-02-01 00:00:00', 1, i, '', 1, '0', "
              "'0', 1, 'b', '2024-02-01 00:00:00', 'b', '2024-02-01 00:00:00' from n")),
          service(std::make_unique<PPDomainDataSetSvr>(sample.manager->GetEntity(QStringLiteral("ORDER")),
                                                       QStringLiteral("BROWSEDS"))) {
        data = PPEnterpriseServer::of(QStringLiteral("QVDEMO"))
                   .GetFacade()
                   ->RetrieveDS(service->GetERI(), service->GetDataSet()->GetParams()->GetParamsStr());
    }
    BenchClientSample sample;
    std::unique_ptr<PPDomainDataSetSvr> service;
    QString data;
};

World& world() {
    static World w;
    return w;
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void BM_GridOpensAgainstLoadingTheRows(benchmark::State& state) {
    World& w = world();
    PPDomainDataSetSvr& service = *w.service;
    double load = 0;
    double open = 0;
    int rows = 0;
    // One open before the clock runs: the program's first paint loads fonts and styles once.
    {
        QWidget host;
        host.resize(800, 600);
        service.GetDataSet()->SetXMLData(w.data);
        auto* grid = new PPDataSetCFormatEQGrid(&service);
        service.SetCurFormat(grid);
        grid->SetFormatStr(QString::fromUtf8(listFormat));
        grid->SetControl(&host);
        host.show();
        benchmark::DoNotOptimize(host.grab());
        delete grid;
    }
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            PCDataSet bare(service.GetAttDef());
            bare.SetXMLData(w.data);
            benchmark::DoNotOptimize(bare.GetDS()->recordCount());
        }
        const auto t1 = Clock::now();
        QWidget host;
        host.resize(800, 600);
        host.setProperty("qvHostKind", QStringLiteral("TcxGrid"));
        service.GetDataSet()->SetXMLData(w.data);
        auto* grid = new PPDataSetCFormatEQGrid(&service);
        service.SetCurFormat(grid);
        grid->SetFormatStr(QString::fromUtf8(listFormat));
        grid->SetControl(&host);
        grid->FreshData(false);
        host.show();
        benchmark::DoNotOptimize(host.grab());
        const auto t2 = Clock::now();
        rows = grid->GetGridView()->model()->rowCount();
        delete grid;
        load += seconds(t0, t1);
        open += seconds(t1, t2);
    }
    state.counters["rows"] = rows;
    state.counters["ratio"] = load > 0 ? open / load : 0;
}

void BM_SelectedIDsAgainstAPlainJoin(benchmark::State& state) {
    World& w = world();
    PPDomainDataSetSvr& service = *w.service;
    service.GetDataSet()->SetXMLData(w.data);
    QWidget host;
    host.setProperty("qvHostKind", QStringLiteral("TcxGrid"));
    auto* grid = new PPDataSetCFormatEQGrid(&service);
    service.SetCurFormat(grid);
    grid->SetFormatStr(QString::fromUtf8(listFormat));
    grid->SetControl(&host);
    grid->GetGridView()->selectAll();
    // The plain loop walks a cursor of its own, as a caller joining IDs would, without the
    // service's events.
    QVTable walker;
    walker.cloneCursor(*service.GetDataSet()->GetDS(), false);
    double plain = 0;
    double selected = 0;
    qsizetype length = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QString joined;
        {
            // The list goes with its scope, as the answer's own list goes inside the call.
            QStringList ids;
            QVField& key = walker.fieldByName(QStringLiteral("orderid"));
            for (walker.first(); !walker.eof(); walker.next())
                ids << key.asString();
            joined = ids.join(QLatin1Char('~'));
        }
        const auto t1 = Clock::now();
        const QString answered = service.GetSelectedIDs();
        const auto t2 = Clock::now();
        if (answered != joined)
            state.SkipWithError("the selected IDs differ from the data set's");
        length = answered.size();
        plain += seconds(t0, t1);
        selected += seconds(t1, t2);
    }
    delete grid;
    state.counters["chars"] = double(length);
    state.counters["ratio"] = plain > 0 ? selected / plain : 0;
}

} // namespace

BENCHMARK(BM_GridOpensAgainstLoadingTheRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SelectedIDsAgainstAPlainJoin)->Unit(benchmark::kMillisecond)->Iterations(10);
