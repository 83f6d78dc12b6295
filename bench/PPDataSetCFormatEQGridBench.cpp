// 100,000 orders of the sample enterprise (SQLite, in process) in the grid format, offscreen.
// (a) Opening the list in the grid (the rows loaded into the service, the format text set, the host
// bound and the first paint) against loading the same rows into a bare data set in the same run:
// the counter "ratio" (opening / loading) should stay at or below 1.5.
// (b) The IDs of 100,000 selected rows (GetSelectedIDs) against joining the same IDs in a plain
// loop over a cursor of the data set: "ratio" should stay at or below 2.
// (c) 1,000,000 cells' display text and background colour through the grid's model against
// reading the same texts from a cursor and the colours from a table of them directly: "ratio"
// should stay at or below 2.
// (d) The colour pass over the 100,000 records (updateCellColorByRetrieve) against evaluating the
// colour formula record by record in a loop: "ratio" should stay at or below 1.5.
#include "BenchClientSample.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/formats/PPDataSetColumnEQ.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCVariantConvert.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"

#include <QColor>
#include <QHash>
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

const char* const colourFormula = "IF(amount > 500, '#FFE0C0', 'clWindow')";

// The list with a colour formula on its first column, bound to a host.
PPDataSetCFormatEQGrid* colouredGrid(PPDomainDataSetSvr& service, QWidget& host) {
    service.GetDataSet()->SetXMLData(world().data);
    host.setProperty("qvHostKind", QStringLiteral("TcxGrid"));
    auto* grid = new PPDataSetCFormatEQGrid(&service);
    service.SetCurFormat(grid);
    grid->SetFormatStr(QStringLiteral("<FORMAT STYLE='STRINGGRID'><OBJECT TYPE='COL' CODE='ecode' LABEL='订单号' "
                                      "BCOLOREXP=\"%1\"/><OBJECT TYPE='COL' CODE='amount' LABEL='金额'/></FORMAT>")
                           .arg(QString::fromLatin1(colourFormula).toHtmlEscaped()));
    grid->SetControl(&host);
    return grid;
}

void BM_CellRolesAgainstFormattingDirectly(benchmark::State& state) {
    World& w = world();
    PPDomainDataSetSvr& service = *w.service;
    QWidget host;
    PPDataSetCFormatEQGrid* grid = colouredGrid(service, host);
    QAbstractItemModel* model = grid->GetGridView()->model();
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    constexpr int cells = 1000000;
    // The direct way: a cursor of its own and the colours as a table by record number.
    QVTable walker;
    walker.cloneCursor(*service.GetDataSet()->GetDS(), false);
    QHash<QString, QColor> colours;
    auto* first = dynamic_cast<PPDataSetColumnEQ*>(grid->GetColByName(QStringLiteral("ecode")));
    for (int r = 1; r <= rows; ++r) {
        QColor back, fore;
        first->GetRowColors(r, back, fore);
        colours.insert(QString::number(r), back);
    }
    double direct = 0;
    double viaModel = 0;
    qint64 sink = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < cells; ++i) {
            const int row = (i / columns) % rows;
            walker.setRecNo(row + 1);
            const QString text = walker.field(i % columns == 0 ? 1 : 3)->asString();
            const QColor colour = colours.value(QString::number(row + 1));
            sink += text.size() + colour.alpha();
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < cells; ++i) {
            const QModelIndex cell = model->index((i / columns) % rows, i % columns);
            sink +=
                cell.data(Qt::DisplayRole).toString().size() + cell.data(Qt::BackgroundRole).value<QColor>().alpha();
        }
        const auto t2 = Clock::now();
        direct += seconds(t0, t1);
        viaModel += seconds(t1, t2);
    }
    benchmark::DoNotOptimize(sink);
    delete grid;
    state.counters["cells"] = cells;
    state.counters["ratio"] = direct > 0 ? viaModel / direct : 0;
}

void BM_ColourPassAgainstTheFormulaInALoop(benchmark::State& state) {
    World& w = world();
    PPDomainDataSetSvr& service = *w.service;
    QWidget host;
    PPDataSetCFormatEQGrid* grid = colouredGrid(service, host);
    QVTable* table = service.GetDataSet()->GetDS();
    const QString formula = QString::fromLatin1(colourFormula);
    double loop = 0;
    double pass = 0;
    qint64 sink = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        service.DisableControls();
        for (table->first(); !table->eof(); table->next())
            sink += PPDataSetCObject::ColorOf(PCTools::ColorToHex(VariantToString(service.GetValues(formula)))).red();
        service.EnableControls();
        const auto t1 = Clock::now();
        grid->updateCellColorByRetrieve();
        const auto t2 = Clock::now();
        loop += seconds(t0, t1);
        pass += seconds(t1, t2);
    }
    benchmark::DoNotOptimize(sink);
    delete grid;
    state.counters["records"] = table->recordCount();
    state.counters["ratio"] = loop > 0 ? pass / loop : 0;
}

} // namespace

BENCHMARK(BM_GridOpensAgainstLoadingTheRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SelectedIDsAgainstAPlainJoin)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CellRolesAgainstFormattingDirectly)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ColourPassAgainstTheFormulaInALoop)->Unit(benchmark::kMillisecond)->Iterations(2);
