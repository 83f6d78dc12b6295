// A retrieval of 100,000 rows through a DATASET batch of the database invoker (statement from the
// definition, rows into the data set, its XML data as the answer), against a bare QSqlQuery that
// fetches and reads the same rows from the same SQLite file. The counter "ratio" is batch time
// over bare time, measured in the same run (aim: at most 3).
#include "InvokerBenchWorld.h"

#include "appserver/data/ASDataSetSvr.h"
#include "core/base/PCResults.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

// Times one retrieval of the same table two ways: as a serialized command batch handed to the
// invoker, and as a plain query on a second connection to the same file. World creates and fills
// the table and builds the batch text before the measured loop starts; the benchmark then calls
// batchNs and bareNs in turn and divides the results. Definition lookups go through a global hook
// that World points at its own enterprise while it lives, so two Worlds must not overlap.
constexpr int kRows = 100000;

const char* const kDefinition =
    "<E><ATTRIBUTE CODE='ROWS' TYPE='DS'><RETRIEVE><SQL>select id, code, qty, amount, memo from t_rows</SQL>"
    "<IDCOLS>id</IDCOLS><UPDATE TABLE='t_rows' WHERECOL='id'/><COLUMNS>"
    "<COL CODE='id' DBNAME='t_rows.id' DATATYPE='3'/><COL CODE='code' DBNAME='t_rows.code' DATATYPE='1'/>"
    "<COL CODE='qty' DBNAME='t_rows.qty' DATATYPE='3'/><COL CODE='amount' DBNAME='t_rows.amount' DATATYPE='6'/>"
    "<COL CODE='memo' DBNAME='t_rows.memo' DATATYPE='1'/></COLUMNS></RETRIEVE></ATTRIBUTE></E>";

class DataSetEnterprise : public BenchEnterprise {
public:
    using BenchEnterprise::BenchEnterprise;
    // The requested name is ignored: the empty string passed in World's constructor and the
    // batch's BENCH.E.ROWS both get the ROWS attribute.
    PCAttributeDef* getAttDef(const QString&) override { return entity.GetAttDef(QStringLiteral("ROWS")); }
    PCEntityDef entity{QStringLiteral("ROWSET.E"), QString::fromLatin1(kDefinition)};
};

struct World {
    QTemporaryDir dir;
    // Members are built in declaration order and destroyed in reverse. The path needs dir, and the
    // enterprise needs the path; the temporary directory is removed last, after the enterprise is
    // gone.
    QString file = dir.filePath(QStringLiteral("rows.db"));
    DataSetEnterprise enterprise{QStringLiteral("Provider=SQLite;Data Source=") + file};
    QString batch;

    World() {
        // The lambda captures this, so a World must stay where it was built; a copy or move would
        // leave the hook pointing at the old object.
        globleVariableGetAttDef = [this](const QString& eri) { return enterprise.getAttDef(eri); };
        ASDBConnection setup(&enterprise, enterprise.invoker->GetConnectionText(), 0, 0);
        setup.ExeSQL(QStringLiteral("create table t_rows(id integer primary key, code varchar(20), qty integer, "
                                    "amount numeric(18,2), memo varchar(60))"));
        // One transaction around the inserts. Without it SQLite would commit each of the 100,000
        // rows separately, and the setup would take far longer.
        setup.BeginTrans();
        // Row 100, for example, becomes code R100, qty 3 (100 % 97), amount 125 and "memo of row
        // 100".
        for (int i = 1; i <= kRows; ++i)
            setup.ExeSQL(QStringLiteral("insert into t_rows values (?, ?, ?, ?, ?)"),
                         {i, QStringLiteral("R%1").arg(i), i % 97, i * 1.25, QStringLiteral("memo of row %1").arg(i)});
        setup.CommitTrans();
        PCCommands commands;
        commands.SetERI(QStringLiteral("BENCH"));
        commands.SessionID = QStringLiteral("B1");
        // This data set supplies the parameter string for the Retrieve command; no rows are read
        // into it here.
        PCDataSet fresh(enterprise.getAttDef(QString()));
        commands
            .AddItem(-1, QStringLiteral("DATASET"), QStringLiteral("BENCH.E.ROWS"), QString(),
                     QStringLiteral("Retrieve"), QString(), QString())
            ->SetParams(QStringLiteral("asParam"), fresh.Params->GetParamsStr());
        // Serialized once here, so building the command text stays out of the batch timing, while
        // whatever ExecuteCommands does with the text counts.
        batch = commands.GetStr();
    }
    // Clears the hook before the members go, so no later lookup reaches a destroyed enterprise.
    ~World() { globleVariableGetAttDef = nullptr; }

    qint64 batchNs() {
        QString results;
        QElapsedTimer t;
        t.start();
        enterprise.invoker->ExecuteCommands(batch, results);
        const qint64 elapsed = t.nsecsElapsed();
        // Checked outside the timing: the answer must hold the rows.
        if (!results.contains(QStringLiteral("DATASET0")))
            throw std::runtime_error("the batch answered no rows");
        return elapsed;
    }

    qint64 bareNs() {
        qint64 elapsed = 0;
        {
            // The connection and query live in an inner block because Qt wants no QSqlDatabase or
            // QSqlQuery left on a connection when removeDatabase is called. Removing the name also
            // lets the next iteration add it again.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("rows_bare"));
            db.setDatabaseName(file);
            db.open();
            QElapsedTimer t;
            // The clock starts after the open, so it covers preparing, running and reading the
            // query but not connecting.
            t.start();
            QSqlQuery q(db);
            // Spares Qt from caching rows for backward movement, which keeps the baseline lean.
            q.setForwardOnly(true);
            q.exec(QStringLiteral("select id, code, qty, amount, memo from t_rows"));
            int rows = 0;
            while (q.next()) {
                for (int i = 0; i < 5; ++i) {
                    QVariant v = q.value(i);
                    // Keeps the compiler from dropping the reads, since nothing else uses the
                    // values.
                    benchmark::DoNotOptimize(v);
                }
                ++rows;
            }
            elapsed = t.nsecsElapsed();
            benchmark::DoNotOptimize(rows);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("rows_bare"));
        return elapsed;
    }
};

void BM_DataSetBatchAgainstBareQuery(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        const qint64 batch = world.batchNs();
        const qint64 bare = world.bareNs();
        // The counters are assigned, not summed, so the report shows the figures of the last
        // iteration.
        state.counters["batch_ms"] = double(batch) / 1e6;
        state.counters["bare_ms"] = double(bare) / 1e6;
        state.counters["ratio"] = double(batch) / double(bare);
    }
}
BENCHMARK(BM_DataSetBatchAgainstBareQuery)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
