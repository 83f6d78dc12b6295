// The entity wizard's whole generation (生成(&G)) of an entity on a table of 200 columns
// (BM_WholeGeneration: every item replaced in the designer's tree, re-indented and stored, then
// the entity itself) against storing the same attribute and action definitions through the
// server object's writers alone (BM_TheWritersAlone), in the same run. The counter "ratio" of the
// first is its time over the second's; the aim is at most 2. The generation also deletes each
// replaced item's stored definition (and its actions') one by one, a server write of its own
// that the writers alone do not pay.
#include "BenchClientSample.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/model/designer/PPDomainModelItem.h"
#include "client/model/designer/PPDomainModelSvr.h"
#include "client/model/designer/TPPFormEntityMngr.h"
#include "core/base/PCXML.h"
#include "core/gui/QVUserInteraction.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kColumns = 200;

// The table t_bench of 200 columns beside its key, and the entity BENCHE in the sales package.
QString bulk() {
    QString table = QStringLiteral("create table t_bench (benchid integer primary key");
    for (int i = 1; i <= kColumns; ++i)
        table += QStringLiteral(", c%1 varchar(20)").arg(i);
    return table + QStringLiteral(");") +
           QStringLiteral("insert into s_entity (entityid, packageid, ecode, ename, typecurver, entitydef, "
                          "entitymemo, createby, createtime, modifyby, modifytime, estatus) values (1000, 2, "
                          "'BENCHE', '台账', '6.1', '<ENTITY/>', '', 'b', '2024-02-01 00:00:00', 'b', "
                          "'2024-02-01 00:00:00', 1)");
}

// The working definition: the one table, and the main and detail parts over its 201 columns.
QString workingDefinition() {
    QString columns, names;
    for (int i = 0; i <= kColumns; ++i) {
        const QString code = i == 0 ? QStringLiteral("benchid") : QStringLiteral("c%1").arg(i);
        names += (i ? QStringLiteral(", t_bench.") : QStringLiteral("t_bench.")) + code;
        columns += QStringLiteral("<COL CODE=\"%1\" NAME=\"列%2\" DBNAME=\"t_bench.%1\" DATATYPE=\"%3\" TYPE=\"COL\" "
                                  "VISIBLE=\"TRUE\" WIDTH=\"80\" READONLY=\"FALSE\" REQUIRED=\"FALSE\" COND=\"%4\"/>")
                       .arg(code)
                       .arg(i)
                       .arg(i == 0 ? 3 : 1)
                       .arg(i % 10 == 1 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    const QString part = QStringLiteral("<SQL>select %1 from t_bench</SQL><PRESQL/><TABLES>t_bench</TABLES>"
                                        "<COLUMNS>%2</COLUMNS>")
                             .arg(names, columns);
    return QStringLiteral("<DEFS CODE=\"BENCHE\" NAME=\"台账\"><TABLES><TABLE CODE=\"t_bench\" IDCOL=\"benchid\"/>"
                          "</TABLES><MAIN>") +
           part + QStringLiteral("</MAIN><DETAIL>") + part + QStringLiteral("</DETAIL></DEFS>");
}

// Yes to every question.
class BenchUser : public QVUserInteraction {
public:
    int messageBox(const QString&, const QString&, int) override { return 6; }
};

// An attribute or action definition as the designer stored it, with its place.
struct Stored {
    bool action;
    QString parentID;
    QString id;
    QString text;
};

struct World {
    World() : sample(bulk()) {
        QVUserInteraction::install(&user);
        PPEntity* enterprise = sample.manager->GetEntity(QStringLiteral("ENTERPRISE"));
        window = std::make_unique<TPPSheet>();
        sheet = std::make_unique<PPDomainSheetSvr>(enterprise, QStringLiteral("SHEET"), window.get());
        sheet->MetaDataMngr = sample.manager;
        svr = new PPDomainModelSvr(enterprise, QStringLiteral("SVRMDL"), static_cast<PPSheetHost*>(sheet.get()));
        svr->OpenEnterprise(QString(), QStringLiteral("QVDEMO"));
        entity = svr->FindItem(QStringLiteral("BENCHE"), mitEntity, nullptr);
        if (!entity)
            return;
        wizard = std::make_unique<TPPFormEntityMngr>(nullptr, entity);
        wizard->GetDefinition()->LoadFromXML(workingDefinition());
        wizard->LoadDefinition();
    }
    ~World() {
        wizard.reset();
        sheet.reset();
        window.reset();
        QVUserInteraction::install(nullptr);
    }
    // What the last generation stored below the entity, depth first.
    void collect(PPDomainModelItem* item) {
        for (int i = 0; i < item->SubItemCount(); ++i) {
            PPDomainModelItem* child = item->SubItem(i);
            const bool action = child->ItemType == mitAction;
            stored.push_back({action, item->ID, child->ID, child->XML->documentText()});
            collect(child);
        }
    }

    BenchClientSample sample;
    BenchUser user;
    std::unique_ptr<TPPSheet> window;
    std::unique_ptr<PPDomainSheetSvr> sheet; // destroys the designer's page with it
    PPDomainModelSvr* svr = nullptr;
    PPDomainModelItem* entity = nullptr;
    std::unique_ptr<TPPFormEntityMngr> wizard;
    std::vector<Stored> stored;
};

World& world() {
    static World w;
    return w;
}

double generationSeconds = 0;

void BM_WholeGeneration(benchmark::State& state) {
    World& w = world();
    if (!w.wizard) {
        state.SkipWithError("no entity BENCHE");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        try {
            w.wizard->cb_GenerateClick();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    generationSeconds = total / double(state.iterations());
    w.stored.clear();
    w.collect(w.entity);
    state.counters["items"] = double(w.stored.size());
}
BENCHMARK(BM_WholeGeneration)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TheWritersAlone(benchmark::State& state) {
    World& w = world();
    if (w.stored.empty()) {
        state.SkipWithError("nothing generated");
        return;
    }
    ASAppServer* facade = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (Stored& s : w.stored) {
            if (s.action)
                facade->SetActionDefInfo(s.parentID, s.id, s.text, QStringLiteral("BENCHE"));
            else
                facade->SetAttDefInfo(s.parentID, s.id, s.text, QStringLiteral("BENCHE"));
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double alone = total / double(state.iterations());
    if (alone > 0)
        state.counters["ratio"] = generationSeconds / alone;
}
BENCHMARK(BM_TheWritersAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
