// A find page of the sample's orders with two details of 1,000 order lines each: a move of the
// main data set's cursor to another order, which retrieves both details again with the new order's
// ID (BM_FindMainRecordChange), against the two detail retrievals alone with that ID set by hand
// (BM_TwoDetailRetrievals), in the same run. The counter "ratio" of the first is its time over the
// second's; the aim is at most 1.5.
#include "BenchClientSample.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/browse/find/PPDomainFindSvr.h"
#include "client/browse/find/TPPFrameDomainFind.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/QVTable.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// 1,000 lines for each of the orders 1 and 2, and a find definition of the orders above two
// detail lists of their lines.
const char* const lines =
    "insert into t_orderline (orderid, lineno, product, qty, price, amount) with recursive n(i) as (select 1 "
    "union all select i + 1 from n where i < 2000) select 1 + (i % 2), 100 + i, 'P' || i, 1, i, i from n";
const char* const definition =
    "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, "
    "createby, createtime, modifyby, modifytime, estatus) values (990, 2, 'BENCHFIND', '查找', '<ATTRIBUTE "
    "TYPE=\"PS\" PROGID=\"PPDOMAINFINDSVR\"><DATASETS><DATASET ERI=\"..BROWSEDS\" DEFAULTALIAS=\"DEFAULT\"/>"
    "<DATASET ERI=\"..LINES\" PARAMS=\"orderid=orderid\"/><DATASET ERI=\"..LINES\" PARAMS=\"orderid=orderid\"/>"
    "</DATASETS></ATTRIBUTE>', '', '6.1', 'admin', '2024-01-02 09:00:00', 'admin', '2024-01-02 09:00:00', 1)";
const char* const action = "insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionright, "
                           "estatus) values (990, 990, 'DEFAULT', 'DEFAULT', '<ACTION RIGHT=\"FALSE\"/>', '0', 1)";

// The enterprise's manager with the server's definitions and the login's session, so the page's
// data sets read the user's own layouts.
class BenchEnterprise : public PPMetaDataMngrCOMP {
public:
    explicit BenchEnterprise(PPMarketplace* market) : PPMetaDataMngrCOMP(market) {
        ObjectNo = QStringLiteral("QVDEMO");
    }
    PCAttributeDef* GetAttDefs(const QString& eri) override { return PPEnterpriseServer::of(eri).GetAttDef(eri); }
};

struct FindWorld {
    FindWorld() {
        benchWidgetApplication();
        const QString constr =
            QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
        server = openSampleBenchMarket(home, constr);
        for (const char* statement : {lines, definition, action})
            ASDBConnection(nullptr, constr, 0, 0).ExeSQL(QString::fromUtf8(statement));
        const QString session =
            PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));
        market = std::make_unique<BenchClientMarketplace>(QString(), true);
        auto* manager = new BenchEnterprise(market.get());
        manager->Logined(QStringLiteral("QVDEMO"), session);
        order = manager->GetEntity(QStringLiteral("ORDER"));
        sheet = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("SHEET"), &window());
        find = new PPDomainFindSvr(order, QStringLiteral("FIND"), sheet.get());
        for (const char* verb : {"FndOpen", "FndFresh"}) {
            PPCommand command(QStringLiteral("QVDEMO.ORDER.BENCHFIND"), QStringLiteral("DEFAULT"), QLatin1String(verb));
            PPDataPack packet(dptCommand);
            find->DoCommand(&command, &packet);
        }
    }
    ~FindWorld() {
        sheet.reset();
        window_.reset();
    }
    TPPSheet& window() {
        if (!window_)
            window_ = std::make_unique<TPPSheet>();
        return *window_;
    }
    int detailRows() const {
        int rows = 0;
        for (int i = 1; i <= 2; ++i)
            rows += find->GetDataSetSvr(i)->GetDataSet()->GetDS()->recordCount();
        return rows;
    }

    QTemporaryDir home;
    std::unique_ptr<ASMarketplace> server;
    std::unique_ptr<BenchClientMarketplace> market;
    std::unique_ptr<TPPSheet> window_;
    std::unique_ptr<PPDomainSheetSvr> sheet;
    PPEntity* order = nullptr;
    PPDomainFindSvr* find = nullptr; // the sheet's
};

// One world for the run: Google Benchmark calls each function more than once, and the server's
// registries outlive a world's database.
FindWorld& theWorld() {
    static FindWorld w;
    return w;
}

double baselineSeconds = 0;

void BM_TwoDetailRetrievals(benchmark::State& state) {
    FindWorld& world = theWorld();
    double total = 0;
    int next = 2;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= 2; ++i) {
            PPDomainDataSetSvr* lines = world.find->GetDataSetSvr(i);
            lines->GetDataSet()->GetParams()->SetParams(QStringLiteral("orderid"), QString::number(next));
            lines->Retrieve();
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        next = 3 - next;
    }
    baselineSeconds = total / double(state.iterations());
    state.counters["rows"] = world.detailRows();
}
BENCHMARK(BM_TwoDetailRetrievals)->Unit(benchmark::kMillisecond);

void BM_FindMainRecordChange(benchmark::State& state) {
    FindWorld& world = theWorld();
    QVTable* orders = world.find->GetCurDataSetSvr()->GetDataSet()->GetDS();
    double total = 0;
    int next = 2;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        orders->setRecNo(next);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        next = 3 - next;
    }
    state.counters["rows"] = world.detailRows();
    if (baselineSeconds > 0)
        state.counters["ratio"] = total / double(state.iterations()) / baselineSeconds;
}
BENCHMARK(BM_FindMainRecordChange)->Unit(benchmark::kMillisecond);

} // namespace
