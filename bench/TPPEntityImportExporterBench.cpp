// Exporting 200 entities to an exchange file with the designer's import and export window
// (BM_ExportEntities: each definition asked of the server, added to the document, the file
// written) against the 200 definition calls alone (BM_GetEntityDefs), in the same run. The counter
// "ratio" of the first is its time over the second's; the aim is at most 1.5.
#include "BenchClientSample.h"

#include "appserver/facade/ASAppServer.h"
#include "client/model/designer/TPPEntityImportExporter.h"
#include "core/gui/QVUserInteraction.h"
#include "core/tools/PCTools.h"

#include <QFileInfo>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kEntities = 200;

// 200 entities of the sales package, each with two attributes of a few hundred characters.
const char* const entities =
    "insert into s_entity (entityid, packageid, ecode, ename, typecurver, entitydef, entitymemo, estatus) with "
    "recursive n(i) as (select 1 union all select i + 1 from n where i < 200) select 1000 + i, 2, 'BENCH' || i, "
    "'实体' || i, '6.1.' || i, '<ENTITYDEF MAINTABLE=\"t_bench' || i || '\"/>', '', 1 from n";
const char* const attributes =
    "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, typecurver, estatus) "
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) select 5000 + i, 1000 + (i + 1) / "
    "2, 'ATT' || i, '属性' || i, '<ATTRIBUTE TYPE=\"DS\" PROGID=\"PPDOMAINDATASETSVR\"><RETRIEVE><SQL>select a, b, c "
    "from t_bench where id = :id</SQL><IDCOLS>a</IDCOLS><COLUMNS><COL CODE=\"a\" DATATYPE=\"3\" NAME=\"甲\"/><COL "
    "CODE=\"b\" DATATYPE=\"1\" NAME=\"乙\"/><COL CODE=\"c\" DATATYPE=\"6\" NAME=\"丙\"/></COLUMNS></RETRIEVE>"
    "</ATTRIBUTE>', '', '6.1', 1 from n";

// Answers the save dialog with the bench's file and every question with Yes.
class BenchUser : public QVUserInteraction {
public:
    QString file;
    QString saveFileName(const QString&, const QString&, const QString&) override { return file; }
    int messageBox(const QString&, const QString&, int) override { return 6; }
};

struct ExportWorld {
    ExportWorld() : sample(QString::fromUtf8(entities)) {
        ASDBConnection(nullptr, sample.constr, 0, 0).ExeSQL(QString::fromUtf8(attributes));
        user.file = sample.home.filePath(QStringLiteral("export.xml"));
        QVUserInteraction::install(&user);
        window = std::make_unique<TPPEntityImportExporter>(nullptr, QStringLiteral("QVDEMO"));
        for (int i = 0; i < window->clb_Exp->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = window->clb_Exp->topLevelItem(i);
            const bool bench = row->text(0).startsWith(QStringLiteral("BENCH"));
            row->setCheckState(0, bench ? Qt::Checked : Qt::Unchecked);
            if (bench)
                codes << row->text(0);
        }
    }

    ~ExportWorld() {
        window.reset();
        QVUserInteraction::install(nullptr);
    }

    BenchClientSample sample;
    BenchUser user;
    std::unique_ptr<TPPEntityImportExporter> window;
    QStringList codes;
};

// One world for the run: Google Benchmark calls each function more than once.
ExportWorld& theWorld() {
    static ExportWorld w;
    return w;
}

double baselineSeconds = 0;

void BM_GetEntityDefs(benchmark::State& state) {
    ExportWorld& world = theWorld();
    ASAppServer* facade = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade();
    double total = 0;
    qsizetype size = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const QString& code : world.codes)
            size += facade->getEntityDef(PCTools::GetERIFromPart(QStringLiteral("QVDEMO"), code, QString())).size();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    benchmark::DoNotOptimize(size);
    baselineSeconds = total / double(state.iterations());
    state.counters["entities"] = double(world.codes.size());
    if (world.codes.size() != kEntities)
        state.SkipWithError("the bench's entities are not all listed");
}
BENCHMARK(BM_GetEntityDefs)->Unit(benchmark::kMillisecond);

void BM_ExportEntities(benchmark::State& state) {
    ExportWorld& world = theWorld();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        world.window->ExportEntities();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["bytes"] = double(QFileInfo(world.user.file).size());
    if (baselineSeconds > 0)
        state.counters["ratio"] = total / double(state.iterations()) / baselineSeconds;
}
BENCHMARK(BM_ExportEntities)->Unit(benchmark::kMillisecond);

} // namespace
