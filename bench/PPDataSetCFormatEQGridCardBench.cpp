// 10,000 orders of the sample enterprise (SQLite, in process), offscreen: scrolling from the first
// record to the last, a page at a time with each page painted, as cards of eight rows (the card
// format, cards side by side) against the grid's table view over the same service in the same
// run. The counter "ratio" (cards / table view) should stay at or below 2.
#include "BenchClientSample.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormatEQGrid.h"
#include "client/base/formats/PPDataSetCFormatEQGridCard.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTableView>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Eight rows of the order data, as both the cards and the table show them.
const char* const objects = "<OBJECT TYPE='COL' CODE='ecode' LABEL='订单号'/>"
                            "<OBJECT TYPE='COL' CODE='orderdate' LABEL='订单日期'/>"
                            "<OBJECT TYPE='COL' CODE='customername' LABEL='客户'/>"
                            "<OBJECT TYPE='COL' CODE='amount' LABEL='金额'/>"
                            "<OBJECT TYPE='COL' CODE='estatus' LABEL='状态'/>"
                            "<OBJECT TYPE='COL' CODE='memo' LABEL='备注'/>"
                            "<OBJECT TYPE='COL' CODE='orderid' LABEL='ID'/>"
                            "<OBJECT TYPE='COL' CODE='customerid' LABEL='客户号'/>";

struct World {
    World()
        : sample(QStringLiteral(
              "insert into t_order (ecode, orderdate, customerid, amount, memo, estatus, lockstatus, closestatus, "
              "xstatus, createby, createtime, modifyby, modifytime) with recursive n(i) as (select 4 union all "
              "select i + 1 from n where i < 10000) select 'B' || i, '2024-02-01 00:00:00', 1, i, 'm' || i, 1, '0', "
              "'0', 1, 'b', '2024-02-01 00:00:00', 'b', '2024-02-01 00:00:00' from n")),
          service(std::make_unique<PPDomainDataSetSvr>(sample.manager->GetEntity(QStringLiteral("ORDER")),
                                                       QStringLiteral("DATA"))) {
        service->GetDataSet()->SetXMLData(
            PPEnterpriseServer::of(QStringLiteral("QVDEMO"))
                .GetFacade()
                ->RetrieveDS(service->GetERI(), service->GetDataSet()->GetParams()->GetParamsStr()));
    }
    BenchClientSample sample;
    std::unique_ptr<PPDomainDataSetSvr> service;
};

World& world() {
    static World w;
    return w;
}

using Clock = std::chrono::steady_clock;

// Pages through the scroll area from its start to its end, painting each page; the pages taken.
int scrollThrough(QAbstractScrollArea* area, QScrollBar* bar) {
    int pages = 0;
    bar->setValue(0);
    for (;;) {
        area->viewport()->repaint();
        ++pages;
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + bar->pageStep());
    }
    return pages;
}

void BM_CardsScrollAgainstTheTableView(benchmark::State& state) {
    World& w = world();
    PPDomainDataSetSvr& service = *w.service;
    const QString body = QString::fromUtf8(objects);
    double cards = 0;
    double table = 0;
    int records = 0;
    int cardPages = 0;
    int tablePages = 0;
    QSize viewSize;
    for (auto _ : state) {
        {
            QWidget host;
            host.resize(800, 600);
            auto* grid = new PPDataSetCFormatEQGrid(&service);
            service.SetCurFormat(grid);
            grid->SetFormatStr(QStringLiteral("<FORMAT STYLE='STRINGGRID'>") + body + QStringLiteral("</FORMAT>"));
            grid->SetControl(&host);
            host.show();
            QCoreApplication::processEvents(); // the layout gives the view the host's size
            QTableView* view = grid->GetGridView();
            viewSize = view->viewport()->size();
            const auto t0 = Clock::now();
            tablePages = scrollThrough(view, view->verticalScrollBar());
            table += std::chrono::duration<double>(Clock::now() - t0).count();
            records = view->model()->rowCount();
            delete grid;
        }
        {
            QWidget host;
            host.resize(800, 600);
            auto* card = new PPDataSetCFormatEQGridCard(&service);
            service.SetCurFormat(card);
            card->SetFormatStr(QStringLiteral("<FORMAT STYLE='CARD' LAYOUT='VERTICAL' WIDTH='250'>") + body +
                               QStringLiteral("</FORMAT>"));
            card->SetControl(&host);
            host.show();
            QCoreApplication::processEvents();
            QAbstractScrollArea* view = card->GetCardView();
            if (view->viewport()->height() < viewSize.height() - 20)
                state.SkipWithError("the cards have less room than the table");
            const auto t0 = Clock::now();
            cardPages = scrollThrough(view, view->verticalScrollBar());
            cards += std::chrono::duration<double>(Clock::now() - t0).count();
            if (card->RecordCount() != records)
                state.SkipWithError("the cards and the table show different records");
            delete card;
        }
    }
    state.counters["records"] = records;
    state.counters["cardPages"] = cardPages;
    state.counters["tablePages"] = tablePages;
    state.counters["ratio"] = table > 0 ? cards / table : 0;
}

} // namespace

BENCHMARK(BM_CardsScrollAgainstTheTableView)->Unit(benchmark::kMillisecond)->Iterations(2);
