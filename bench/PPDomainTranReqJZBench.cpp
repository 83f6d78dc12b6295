// "TrnProcess" of 2,000 selected orders of the sample enterprise (SQLite, in process) through the
// order's posting requirement, with a second open sheet whose list of 10,000 orders takes the
// status packet, against the same TRANJZ batch run through the invoker alone, in the same run.
// The orders are put back (unposted, no ledger rows) between the runs, outside the timing. The
// counter "ratio" (requirement time / batch time) should stay at or below 1.3.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/facade/ASAppServer.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/server/PPThreadable.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "client/edit/processing/PPDomainTranReqJZ.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <QMdiArea>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kOrders = 10000;
// Must not exceed kOrders: the stride between chosen orders is kOrders / kSelected in whole
// numbers, and a stride of 0 would choose the same order again and again.
constexpr int kSelected = 2000;

// The program's side of the marketplace with nothing to show, and the main window service set.
class BenchMarketplace : public BenchClientMarketplace {
public:
    BenchMarketplace() : BenchClientMarketplace(QString(), true) {
        presentationMngr_ = new PPMetaDataMngrPP(this);
        presentationMngr_->MDIFrmSvr = new PPDomainMDIFrmSvr(nullptr, QStringLiteral("SVRMDI"));
    }
    // Runs before the base destructor, so the presentation manager can still be reached through
    // its pointer here.
    ~BenchMarketplace() override { delete presentationMngr_->MDIFrmSvr; }
};

// The enterprise's manager with the server's definitions and the login's session.
class BenchEnterprise : public PPMetaDataMngrCOMP {
public:
    explicit BenchEnterprise(PPMarketplace* market) : PPMetaDataMngrCOMP(market) {
        ObjectNo = QStringLiteral("QVDEMO");
    }
    // Asks the in-process server directly for each definition, choosing the enterprise by the ERI
    // itself.
    PCAttributeDef* GetAttDefs(const QString& eri) override { return PPEnterpriseServer::of(eri).GetAttDef(eri); }
};

// An order list open on a sheet: it brings its rows up to date with each packet, as a list does.
class OpenList : public PPService {
public:
    // Retrieves at once, so the list already holds its rows when the first packet arrives; the
    // orders must therefore be in the database before the page is made.
    OpenList(PPEntity* order, PPDomainSheetSvr* sheet)
        : PPService(order, QStringLiteral("LISTPAGE"), sheet),
          list(std::make_unique<PPDomainDataSetSvr>(order, QStringLiteral("BROWSEDS"))) {
        list->Retrieve();
    }
    // The work done here is the extra load that an open list adds to a posting; heard counts the
    // packets over the whole run and ends up in a counter.
    void BroadcastMsg(PPDataPack* packet) override {
        ++heard;
        packet->UpdateDS(list.get(), false);
    }
    // Counts from the list's rows in memory, not from the database, so it shows whether the
    // packets reached the list. It walks all rows and leaves the cursor at the end.
    int posted() const {
        int n = 0;
        QVTable& t = *list->GetDataSet()->GetDS();
        for (t.first(); !t.eof(); t.next())
            n += t.fieldByName(QStringLiteral("estatus")).asString() == QLatin1String("2");
        return n;
    }
    std::unique_ptr<PPDomainDataSetSvr> list;
    int heard = 0;
};

void BM_PostSelectedOrdersThroughTheRequirementAgainstTheBatchAlone(benchmark::State& state) {
    benchWidgetApplication();
    // Declared before the server and the connection so that it is destroyed after them: the
    // database file lies in this folder.
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    ASDBConnection db(nullptr, constr, 0, 0);
    // The recursion starts at 1001 and stops at 1000 + kOrders = 11000, which gives 10,000 orders,
    // all in status 1. Ids above 1000 mark the benchmark's own orders, and the later statements
    // rely on that limit.
    db.ExeSQL(QStringLiteral(
                  "insert into t_order (orderid, ecode, orderdate, trantime, customerid, storeid, amount, estatus, "
                  "lockstatus, "
                  "closestatus) with recursive n(i) as (select 1001 union all select i + 1 from n where i < %1) select "
                  "i, 'B' "
                  "|| i, '2025-03-01 00:00:00', '2025-03-01 00:00:00', 1 + i % 3, 1 + i % 2, 10, 1, '0', '0' from n")
                  .arg(1000 + kOrders));
    // Needs the orders inserted first, as it makes one line for each of them; quantity 2 at price
    // 5 gives the 10 that the order has as its amount.
    db.ExeSQL(
        QStringLiteral("insert into t_orderline (orderid, lineno, product, qty, price, amount) select orderid, 1, "
                       "'P', 2, 5, 10 from t_order where orderid > 1000"));
    const QString session =
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));

    BenchMarketplace market;
    TPPMDIForm form;
    Marketplace = &market; // the main window's making leaves the marketplace unset
    auto* enterprise = new BenchEnterprise(&market);
    enterprise->Logined(QStringLiteral("QVDEMO"), session);
    PPEntity* order = enterprise->GetEntity(QStringLiteral("ORDER"));
    auto* window = new TPPSheet;
    // The MDI area takes the window over as a subwindow, so nothing here deletes it directly.
    form.MdiArea()->addSubWindow(window);
    auto* sheet = new PPDomainSheetSvr(nullptr, QStringLiteral("S1"), window);
    auto* page = new OpenList(order, sheet); // the sheet's from now on
    PPDomainTranReqJZ requirement(order, QStringLiteral("TRANREQ"), nullptr);
    requirement.SetActionCode(QStringLiteral("POST"));

    QStringList chosen;
    // Spreads the choice evenly over the list: the stride is 10000 / 2000 = 5, giving 1001, 1006,
    // 1011 and so on up to 1001 + 1999 * 5 = 10996, which is still within the inserted ids.
    for (int i = 0; i < kSelected; ++i)
        chosen << QString::number(1001 + i * (kOrders / kSelected));
    // The same ids in two forms: with '~' for the batch and the requirement, with ',' for the SQL
    // "in" list.
    const QString ids = chosen.join(QLatin1Char('~'));
    const QString idList = chosen.join(QLatin1Char(','));
    // Runs before each of the two postings, so both start from unposted orders. It changes only
    // the database; the open list is not retrieved again.
    const auto putBack = [&] {
        db.ExeSQL(QStringLiteral("delete from t_stockline where ywid > 1000"));
        db.ExeSQL(QStringLiteral("update t_order set estatus = 1 where orderid in (%1)").arg(idList));
    };
    // An answer that is not a number becomes 0, which fails the comparison with kSelected and so
    // does not pass unnoticed.
    const auto postedInDatabase = [&] {
        return db.GetValue(QStringLiteral("select count(*) from t_order where estatus = 2 and orderid > 1000"))
            .trimmed()
            .toInt();
    };

    PCValueList maxError;
    maxError.SetValue(QStringLiteral("asMaxError"), QStringLiteral("1000"));

    using Clock = std::chrono::steady_clock;
    // Both sums are in seconds from the steady clock, kept apart from the benchmark's own timer,
    // which cannot tell the two paths from each other.
    double alone = 0;
    double through = 0;
    for (auto _ : state) {
        state.PauseTiming();
        putBack();
        state.ResumeTiming();
        // The job lives in its own block, so its setup and destruction both count as batch time.
        const auto t0 = Clock::now();
        {
            PPThreadable job;
            job.SetCommands(QStringLiteral("QVDEMO.ORDER.POST"), true, false,
                            PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade()->GetSession().get());
            job.AddCommand(QStringLiteral("TRANJZ"), QStringLiteral("QVDEMO.ORDER.POST"), QStringLiteral("DEFAULT"),
                           QStringLiteral("PROCESS"), ids, maxError.GetValuesStr());
            job.Process();
        }
        const auto t1 = Clock::now();
        state.PauseTiming();
        // An exact comparison catches orders left out as well as orders posted beyond the chosen
        // ones. The exception ends the run, so no ratio comes from unequal work.
        if (postedInDatabase() != kSelected)
            throw std::runtime_error("the batch posted another number of orders");
        putBack();
        state.ResumeTiming();
        const auto t2 = Clock::now();
        // Takes the same ids as the batch above; the time until t3 includes whatever the open list
        // does with packets during the call.
        requirement.ProcessByID(true, ids);
        const auto t3 = Clock::now();
        state.PauseTiming();
        // The list is only required to reach kSelected, as posted() counts all its rows, while the
        // database count leaves out ids up to 1000.
        if (postedInDatabase() != kSelected || page->posted() < kSelected)
            throw std::runtime_error("the requirement posted another number of orders");
        state.ResumeTiming();
        alone += std::chrono::duration<double>(t1 - t0).count();
        through += std::chrono::duration<double>(t3 - t2).count();
    }
    state.counters["listRows"] = page->list->GetDataSet()->GetDS()->recordCount();
    state.counters["packets"] = page->heard;
    // For example, 2.0 s for the batches and 2.4 s through the requirement give 1.2; without any
    // measured batch time the counter is 0 instead of a division by zero.
    state.counters["ratio"] = alone > 0 ? through / alone : 0;
    // The page belongs to its sheet and goes with it, so its counters are read above. The sheets
    // are deleted while the main window and the marketplace still exist, as those locals go only
    // when the function returns.
    for (PPSheetHost* s : market.GetPresentationMngr()->MDIFrmSvr->GetSheetSvrs())
        delete s;
}

} // namespace

// The reported milliseconds cover both paths together, as both run with the timer on; only the
// counter compares them. Five rounds post 5 * 2 * 2000 = 20,000 orders.
BENCHMARK(BM_PostSelectedOrdersThroughTheRequirementAgainstTheBatchAlone)->Unit(benchmark::kMillisecond)->Iterations(5);
