// The transform of 10,000 order lines grouped on two levels (customer, order) into three levels of
// RESULTS, from the data set the packet carries, on the sample enterprise (SQLite, in process),
// against sorting the same rows with grouping and writing the same RECs through PCXML in a plain
// loop, in the same run. The counter "ratio" should stay at or below 2.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/processing/PPDomainTransformSvr.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Times two ways of turning the same order lines into A, B and C records and reports the
// transform's time divided by the plain loop's. The benchmark fills a temporary SQLite database,
// stores an action that describes the transform, logs in and retrieves one source data set. In
// each iteration plainResults runs first on that data set and the transform then gets the same
// one, in the row order the loop left. The keys and fields in plainResults must match those in the
// stored action, or the ratio compares different work.
class BenchEnterprise : public PPMetaDataMngrCOMP {
public:
    explicit BenchEnterprise(PPMarketplace* market) : PPMetaDataMngrCOMP(market) {
        ObjectNo = QStringLiteral("QVDEMO");
    }
    // The definition is looked up on the enterprise server that the ERI selects, so client and
    // server work from one definition.
    PCAttributeDef* GetAttDefs(const QString& eri) override { return PPEnterpriseServer::of(eri).GetAttDef(eri); }
};

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The plain loop: the same three levels, the same attributes, read straight from the fields.
int plainResults(PCDataSet* data) {
    // Has to come before the walk, since groupState below reports on the groups set up here. It is
    // part of the plain side's measured time.
    data->Sort(QStringLiteral("customerid~orderid"), true);
    QVTable* rows = data->GetDS();
    PCXML doc(QStringLiteral("<RESULTS/>"));
    const XMLNode root = doc.DocumentElement();
    const XMLNode a = root.AddChild(QStringLiteral("A"));
    const XMLNode b = root.AddChild(QStringLiteral("B"));
    const XMLNode c = root.AddChild(QStringLiteral("C"));
    int recs = 0;
    for (rows->first(); !rows->eof(); rows->next()) {
        // Record numbers start at 1, so A gets a single REC, taken from the first row in sort
        // order, however many customers follow.
        if (rows->recNo() == 1) {
            a.AddChild(QStringLiteral("REC"))
                .SetAttribute(QStringLiteral("customerid"), rows->fieldByName(u"customerid").asString());
            ++recs;
        }
        // An order's fields repeat on its lines, so B takes them only from the row that opens a
        // group. With 100 orders of 100 lines the returned count is 1 + 100 + 10,000 = 10,101.
        if (rows->groupState(1) & QVGroupFirst) {
            const XMLNode rec = b.AddChild(QStringLiteral("REC"));
            rec.SetAttribute(QStringLiteral("orderid"), rows->fieldByName(u"orderid").asString());
            rec.SetAttribute(QStringLiteral("ecode"), rows->fieldByName(u"ecode").asString());
            ++recs;
        }
        const XMLNode rec = c.AddChild(QStringLiteral("REC"));
        rec.SetAttribute(QStringLiteral("product"), rows->fieldByName(u"product").asString());
        rec.SetAttribute(QStringLiteral("qty"), rows->fieldByName(u"qty").asString());
        rec.SetAttribute(QStringLiteral("price"), rows->fieldByName(u"price").asString());
        ++recs;
    }
    // Producing the text counts towards the plain loop's time, and DoNotOptimize keeps the
    // compiler from discarding it.
    benchmark::DoNotOptimize(doc.GetXMLStringList()->Text());
    return recs;
}

void BM_TransformAgainstAPlainLoop(benchmark::State& state) {
    benchWidgetApplication();
    // Declared before the server and the connection, so it is destroyed after them and the
    // database file outlasts both.
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    ASDBConnection db(nullptr, constr, 0, 0);
    // 100 orders of the three customers, 100 lines each.
    db.ExeSQL(QStringLiteral("delete from t_orderline"));
    // Ids 100 to 199 are written explicitly because the lines below compute the same range.
    // Customers rotate: order 100 gets 1 + 100 % 3 = 2, order 101 gets 3.
    db.ExeSQL(QStringLiteral("insert into t_order (orderid, ecode, orderdate, customerid, amount, estatus) with "
                             "recursive n(i) as (select 100 union all select i + 1 from n where i < 199) select i, "
                             "'SO-' || i, '2024-02-01', 1 + i % 3, i, 1 from n"));
    // Neighbouring rows land in different orders: i = 0 goes to order 100, i = 1 to order 101, and
    // i = 9999 to order 199 with lineno 99.
    db.ExeSQL(QStringLiteral("insert into t_orderline (orderlineid, orderid, lineno, product, qty, price) with "
                             "recursive n(i) as (select 0 union all select i + 1 from n where i < 9999) select "
                             "1000 + i, 100 + i % 100, i / 100, '产品' || i, 1 + i % 7, 2.5 from n"));
    // The nesting of the DATASET elements gives the three levels, and the code BENCH is the one
    // passed to Transform in the loop.
    db.ExeSQL(QStringLiteral(
        "insert into s_action (actionid, attributeid, ecode, ename, actiondef, estatus) values (9190, 1134, 'BENCH', "
        "'BENCH', '<ACTION RIGHT=\"FALSE\"><TRANSFORM DSTYPE=\"DATASET\" GROUPBY=\"customerid~orderid\"><DATASET "
        "CODE=\"A\"><FIELD CODE=\"customerid\" EXPRESSION=\"customerid\"/><DATASET CODE=\"B\"><FIELD "
        "CODE=\"orderid\" EXPRESSION=\"orderid\"/><FIELD CODE=\"ecode\" EXPRESSION=\"ecode\"/><DATASET CODE=\"C\">"
        "<FIELD CODE=\"product\" EXPRESSION=\"product\"/><FIELD CODE=\"qty\" EXPRESSION=\"qty\"/><FIELD "
        "CODE=\"price\" EXPRESSION=\"price\"/></DATASET></DATASET></DATASET></TRANSFORM></ACTION>', 1)"));
    const QString session =
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));
    BenchClientMarketplace market{QString(), true};
    auto* enterpriseManager = new BenchEnterprise(&market);
    enterpriseManager->Logined(QStringLiteral("QVDEMO"), session);
    PPEntity* order = enterpriseManager->GetEntity(QStringLiteral("ORDER"));
    auto source = PPDomainDataSetSvr::CreateOf(QStringLiteral("QVDEMO.ORDER.TRANSSRC"));
    source->SetCurAlias(QStringLiteral("DEFAULT"));
    source->Retrieve();
    PPDomainTransformSvr transform(order, QStringLiteral("TODELIVERY"), nullptr);
    PPDataPack packet(dptCommand);
    // A plain pointer to the service that source owns; source is declared earlier and so outlives
    // the packet.
    packet.DataSetSvr = source.get();
    double bare = 0;
    double through = 0;
    int recs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        recs = plainResults(source->GetDataSet());
        // Ends the plain span and starts the transform's, so no work falls between them.
        const auto t1 = Clock::now();
        transform.Transform(QStringLiteral("QVDEMO.ORDER.TODELIVERY"), QStringLiteral("BENCH"), &packet);
        const auto t2 = Clock::now();
        bare += seconds(t0, t1);
        through += seconds(t1, t2);
    }
    state.counters["rows"] = source->GetDataSet()->GetDS()->recordCount();
    state.counters["recs"] = recs;
    // A quotient of the summed times, not a mean of per-iteration ratios; 0 if the plain side
    // measured no time.
    state.counters["ratio"] = bare > 0 ? through / bare : 0;
}

} // namespace

BENCHMARK(BM_TransformAgainstAPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
