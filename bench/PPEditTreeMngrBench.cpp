// The order form's tree on the sample enterprise (SQLite, in process): a MODE "TREE" tree of 200
// customers and 5,000 orders built by the tree manager (its retrieval included), against filling
// a QTreeWidget with the same captions in a plain loop, in the same run. The counter "ratio"
// should stay at or below 2.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/form/PPDomainEditReqMutiDouble.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditTreeMngr.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Measures how long the tree manager takes to rebuild its tree compared with creating the same
// captions as bare QTreeWidget items. The sample tables are first topped up to fixed sizes, then
// the form is opened and the tree manager is constructed on a live widget. The captions are copied
// out of that first tree, so the plain fill needs no database access. Each iteration fills the
// plain widget, refreshes the real tree and then repeats the data retrieval by itself, to estimate
// its share of the refresh.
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

void BM_WholeTreeAgainstAPlainFill(benchmark::State& state) {
    benchWidgetApplication();
    QTemporaryDir home;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    auto server = openSampleBenchMarket(home, constr);
    ASDBConnection db(nullptr, constr, 0, 0);
    // The sample's own rows are counted first, because the inserts below add only what is missing
    // from 200 customers and 5,000 orders.
    const int customers = db.GetValue(QStringLiteral("select count(*) from t_customer")).toInt();
    const int orders = db.GetValue(QStringLiteral("select count(*) from t_order")).toInt();
    // The anchor row counts too, hence the final - 1. With 3 customers present, ids run from 1000
    // to 1196, which is 197 new rows. The table must hold fewer than 200 beforehand.
    db.ExeSQL(QStringLiteral("insert into t_customer (customerid, ecode, ename, estatus) with recursive n(i) as "
                             "(select 1000 union all select i + 1 from n where i < %1) select i, 'C' || i, '客户' || "
                             "i, 1 from n")
                  .arg(1000 + 200 - customers - 1));
    // The modulus equals the number of customers just added, so new orders hang only on those:
    // with 197 added, i = 197 wraps round to customer 1000.
    db.ExeSQL(QStringLiteral("insert into t_order (ecode, orderdate, customerid, amount, estatus) with recursive "
                             "n(i) as (select 1 union all select i + 1 from n where i < %1) select 'SO-' || i, "
                             "'2024-02-01', 1000 + i % %2, i, 1 from n")
                  .arg(5000 - orders)
                  .arg(200 - customers));
    const QString session =
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));
    BenchClientMarketplace market{QString(), true};
    auto* enterpriseManager = new BenchEnterprise(&market);
    enterpriseManager->Logined(QStringLiteral("QVDEMO"), session);
    PPDomainEditReqMutiDouble requirement(enterpriseManager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("EDIT"),
                                          nullptr);
    requirement.Open();
    PPEditDSMngr* manager = requirement.getEditDSMngr();
    manager->RetrieveFormat();
    manager->RetrieveRec(QStringLiteral("1"));
    const PCXML definition(QStringLiteral(
        "<TREE ERI='.ORDER.TREEDS' ALIAS='DEFAULT' MODE='TREE' TYPEEXP='ntype' IDEXP='nid' PARENTTYPEEXP='ptype' "
        "PARENTIDEXP='pid' LABELEXP='label' EDITTYPE='2' EDITIDEXP='orderid' PATHTYPE='1' PATHID='customerid'/>"));
    QTreeWidget treeView;
    // The constructor must already have built the tree, since the captions are read from the
    // widget right after it and before any refresh.
    auto* tree = new PPEditTreeMngr(manager, definition.DocumentElement(), &treeView);

    // The same captions, read once.
    std::vector<std::pair<QString, QStringList>> captions;
    // One root is expected, with customers below it and orders below them; anything deeper would
    // not be copied.
    QTreeWidgetItem* root = treeView.topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        QStringList children;
        for (int j = 0; j < root->child(i)->childCount(); ++j)
            children << root->child(i)->child(j)->text(0);
        captions.emplace_back(root->child(i)->text(0), children);
    }
    QTreeWidget plainView;
    double bare = 0;
    double through = 0;
    double retrieval = 0; // the tree data set's retrieval alone, part of the tree's time
    int nodes = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Inside the timed span, so from the second iteration on the plain side also pays for
        // destroying the previous items.
        plainView.clear();
        auto* top = new QTreeWidgetItem(&plainView, QStringList(QStringLiteral("根")));
        for (const auto& [customer, children] : captions) {
            auto* item = new QTreeWidgetItem(top, QStringList(customer));
            // The parent item takes ownership, so the pointer need not be kept; the next clear
            // deletes it.
            for (const QString& child : children)
                new QTreeWidgetItem(item, QStringList(child));
        }
        plainView.expandAll();
        const auto t1 = Clock::now();
        tree->refresh();
        const auto t2 = Clock::now();
        // A second retrieval, outside the refresh time. Dividing it by that time estimates the
        // share spent on data rather than on building nodes.
        tree->GetTreeDataSet()->Retrieve();
        const auto t3 = Clock::now();
        bare += seconds(t0, t1);
        through += seconds(t1, t2);
        retrieval += seconds(t2, t3);
        nodes = 0;
        // Counts the root as well and stays outside the timed spans; a full tree gives 1 + 200 +
        // 5,000 = 5,201.
        for (QTreeWidgetItemIterator it(&treeView); *it; ++it)
            ++nodes;
    }
    state.counters["nodes"] = nodes;
    state.counters["ratio"] = bare > 0 ? through / bare : 0;
    state.counters["retrievalShare"] = through > 0 ? retrieval / through : 0;
}

} // namespace

// The time printed per iteration covers both fills, the extra retrieval and the node count, so the
// counters carry the comparison.
BENCHMARK(BM_WholeTreeAgainstAPlainFill)->Unit(benchmark::kMillisecond)->Iterations(5);
