// A metadata script that reads through "DB": 10,000 DB.GetValue calls in one script run, against
// the same 10,000 GetValue calls from C++ on the same connection, measured in the same run. The
// counter "ratio" is script time over C++ time (aim: at most 2).
#include "BenchApplication.h"
#include "appserver/base/ASBatchContext.h"
#include "appserver/db/ASDBConnection.h"
#include "core/base/PCXML.h"
#include "core/script/PCScripts.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kCalls = 10000;
// This text is also pasted between double quotes in the script, so it must not contain a double
// quote or a backslash.
const QString kSQL = QStringLiteral("select v from t_bench where id = 42");

// The script is made from the connection's batch context and declared after the connection, so it
// is destroyed first.
struct World {
    QTemporaryDir dir;
    std::unique_ptr<ASDBConnection> connection;
    std::unique_ptr<PCScripts> script;

    World() {
        connection = std::make_unique<ASDBConnection>(
            nullptr, QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("bench.db")), 0, 0);
        connection->ExeSQL(QStringLiteral("create table t_bench(id integer primary key, v varchar(40))"));
        // Row 42 must be among these rows with the text "row 42", because scriptNs compares the
        // script's message with it.
        for (int i = 1; i <= 100; ++i)
            connection->ExeSQL(QStringLiteral("insert into t_bench(id, v) values (?, ?)"),
                               {i, QStringLiteral("row %1").arg(i)});
        script = ASBatchContext::of(connection.get()).CreateScript(QString(), XMLNode());
        // The first arg fills the loop limit with 10000 and the second the query. Only the last
        // value read is handed out, through Script.Message, so the loop does little besides the
        // calls.
        script->setScriptText(QStringLiteral("var v;\nfor (var i = 0; i < %1; i++) v = DB.GetValue(\"%2\");\n"
                                             "Script.Message = v;")
                                  .arg(kCalls)
                                  .arg(kSQL));
    }

    qint64 scriptNs() {
        QElapsedTimer t;
        t.start();
        script->Run();
        const qint64 elapsed = t.nsecsElapsed();
        // Checked after the clock has stopped; a script that did not read the row would otherwise
        // give a meaningless time.
        if (script->getMessage() != QLatin1String("row 42"))
            throw std::runtime_error("the script read a wrong value");
        return elapsed;
    }

    qint64 nativeNs() {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kCalls; ++i) {
            QString v = connection->GetValue(kSQL);
            // Keeps the compiler from treating the value as unused and dropping work on it.
            benchmark::DoNotOptimize(v);
        }
        return t.nsecsElapsed();
    }
};

void BM_ScriptGetValueAgainstNative(benchmark::State& state) {
    benchApplication();
    World world;
    for (auto _ : state) {
        const qint64 script = world.scriptNs();
        const qint64 native = world.nativeNs();
        // Nanoseconds for the run, divided by 10,000 calls and by 1,000, give microseconds per
        // call: 50,000,000 ns is 5 µs. The ratio needs no such division, since both sides make the
        // same number of calls.
        state.counters["script_us_per_call"] = double(script) / kCalls / 1000.0;
        state.counters["native_us_per_call"] = double(native) / kCalls / 1000.0;
        state.counters["ratio"] = double(script) / double(native);
    }
}
BENCHMARK(BM_ScriptGetValueAgainstNative)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
