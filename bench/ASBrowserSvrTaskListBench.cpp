// "GetTaskList" over two tasks that list 50,000 rows together (the task data set run once per
// task, the rows of the second appended to the first's, the whole answered as XML data), against
// the two retrievals of the same task queries alone, measured in the same run. The counter
// "ratio" is task-list time over retrieval time (aim: at most 2).
#include "InvokerBenchWorld.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASBrowserSvr.h"
#include "appserver/data/ASDataSetSvr.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

// The total over both tasks, which each timed path checks its row count against; the kind column
// splits it into 25,000 rows each.
constexpr int kRows = 50000;

// Both measured paths end in the same query: the task list in VIEW refers to TASKS, and its two
// tasks differ in KIND=1 and KIND=2, the values retrievalsNs sets by hand. Change one side and the
// other must follow, or the ratio compares different work.
const char* const kDefinition =
    "<E><ATTRIBUTE CODE='TASKS' TYPE='DS'><RETRIEVE><SQL>select id, code, qty, amount, memo, :SM as sm from t_tasks "
    "where kind = :KIND</SQL><IDCOLS>id</IDCOLS><COLUMNS><COL CODE='id' DBNAME='t_tasks.id' DATATYPE='3'/>"
    "<COL CODE='code' DBNAME='t_tasks.code' DATATYPE='1'/><COL CODE='qty' DBNAME='t_tasks.qty' DATATYPE='3'/>"
    "<COL CODE='amount' DBNAME='t_tasks.amount' DATATYPE='6'/><COL CODE='memo' DBNAME='t_tasks.memo' DATATYPE='1'/>"
    "</COLUMNS><PARAMS><PARAM CODE='KIND' DATATYPE='3'/><PARAM CODE='SM' DATATYPE='1'/>"
    "<PARAM CODE='TABLE' DATATYPE='1'/><PARAM CODE='ID' DATATYPE='1'/><PARAM CODE='ATTID' DATATYPE='1'/></PARAMS>"
    "</RETRIEVE></ATTRIBUTE>"
    "<ATTRIBUTE CODE='VIEW' TYPE='PS'><ACTIONS><ACTION CODE='TASKS'><TASKLIST ERI='..TASKS'>"
    "<TASK FLOWERI='..FLOW' PARAMS='KIND=1'>first</TASK><TASK FLOWERI='..FLOW' PARAMS='KIND=2'>second</TASK>"
    "</TASKLIST></ACTION></ACTIONS></ATTRIBUTE>"
    "<ATTRIBUTE CODE='DATA' TYPE='DS'><TABLES><TABLE CODE='t_tasks' IDCOL='id'/></TABLES></ATTRIBUTE>"
    "<ATTRIBUTE CODE='FLOW' TYPE='PS' ID='77'/></E>";

// Member order matters: file is built from dir and enterprise from file. Destruction runs
// backwards, so the temporary directory is removed last, after the objects that use the database
// in it.
struct World {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("tasks.db"));
    EntityBenchEnterprise enterprise{QStringLiteral("Provider=SQLite;Data Source=") + file, kDefinition};
    std::unique_ptr<ASDBConnection> connection;

    World() {
        // The global hook captures this, so the World must stay where it was built and clear the
        // hook before it goes.
        globleVariableGetAttDef = [this](const QString& eri) { return enterprise.getAttDef(eri); };
        connection = std::make_unique<ASDBConnection>(&enterprise, enterprise.invoker->GetConnectionText(), 0, 0);
        ASBatchContext::of(connection.get()).setSession(enterprise.sessions.session);
        connection->ExeSQL(QStringLiteral("create table t_tasks(id integer primary key, code varchar(20), qty integer, "
                                          "amount numeric(18,2), memo varchar(60), kind integer)"));
        // One transaction around the inserts, since SQLite would otherwise commit each of the
        // 50,000 rows separately and make the setup very slow.
        connection->BeginTrans();
        // Row 1 gets qty 1, amount 1.25 and kind 2, and row 2 gets kind 1, so odd ids belong to
        // the second task and even ids to the first.
        for (int i = 1; i <= kRows; ++i)
            connection->ExeSQL(
                QStringLiteral("insert into t_tasks values (?, ?, ?, ?, ?, ?)"),
                {i, QStringLiteral("T%1").arg(i), i % 97, i * 1.25, QStringLiteral("task row %1").arg(i), i % 2 + 1});
        connection->CommitTrans();
    }
    ~World() {
        // The connection was given a pointer to the enterprise, so it is closed first, while the
        // enterprise and the hook still exist.
        connection.reset();
        globleVariableGetAttDef = nullptr;
    }

    qint64 taskListNs() {
        QElapsedTimer t;
        t.start();
        ASBrowserSvr browser(connection.get(), QStringLiteral("BENCH.E.VIEW"));
        const QString answer = browser.GetTaskList(QStringLiteral("BENCH.E.VIEW"), QStringLiteral("TASKS"), QString());
        // The clock stops before the answer is parsed. Decoding the XML only serves the check that
        // both tasks' rows arrived, and would otherwise inflate the ratio.
        const qint64 elapsed = t.nsecsElapsed();
        QVTable rows;
        PCDataSet::SetDSXMLData(&rows, answer);
        if (rows.recordCount() != kRows)
            throw std::runtime_error("the task list lost rows");
        return elapsed;
    }

    // Runs the query once for each kind with a fresh ASDataSetSvr, whose construction is timed
    // too. The row counts are added up and checked after the clock has stopped, so a retrieval
    // that came back short cannot pass as a fast one.
    qint64 retrievalsNs() {
        QElapsedTimer t;
        t.start();
        int rows = 0;
        for (const char* kind : {"1", "2"}) {
            ASDataSetSvr tasks(connection.get(), QStringLiteral("BENCH.E.TASKS"));
            PCDataSetParams* params = tasks.getDataSet()->GetParams();
            params->SetParams(QStringLiteral("KIND"), QLatin1String(kind));
            // The query selects :SM as a column, so it needs a value here as well; a constant is
            // enough, because only the number of rows is checked.
            params->SetParams(QStringLiteral("SM"), QStringLiteral("task"));
            tasks.Retrieve();
            rows += tasks.getClientDS()->recordCount();
        }
        const qint64 elapsed = t.nsecsElapsed();
        if (rows != kRows)
            throw std::runtime_error("the retrievals lost rows");
        return elapsed;
    }
};

// The World is built once, outside the loop, so filling the table is not measured. Each pass
// overwrites the counters, which therefore report the last pass: 300 ms for the list and 200 ms
// for the retrievals give a ratio of 1.5.
void BM_TaskListAgainstItsRetrievals(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        const qint64 list = world.taskListNs();
        const qint64 alone = world.retrievalsNs();
        state.counters["tasklist_ms"] = double(list) / 1e6;
        state.counters["retrievals_ms"] = double(alone) / 1e6;
        state.counters["ratio"] = double(list) / double(alone);
    }
}
// The benchmark's own time covers both paths and the parsing of the answer, so the result to read
// is in the counters.
BENCHMARK(BM_TaskListAgainstItsRetrievals)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
