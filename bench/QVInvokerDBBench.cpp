// One-command batches through the database invoker that read one row, against the same reads
// through a bare QSqlQuery on the same SQLite file. The counter "ratio" is invoker time over
// bare time for 10,000 reads each, measured in the same run (aim: at most 5).
#include "InvokerBenchWorld.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

constexpr int kReads = 10000;

struct World : InvokerBenchWorld {
    qint64 invokerNs(int n) {
        QString results;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            enterprise.invoker->ExecuteCommands(batch, results);
            benchmark::DoNotOptimize(results);
        }
        return t.nsecsElapsed();
    }

    qint64 bareNs(int n) {
        qint64 elapsed = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_bare"));
            db.setDatabaseName(file);
            db.open();
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < n; ++i) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("select v from t_bench where id = ?"));
                q.addBindValue(42);
                q.exec();
                q.next();
                QString v = q.value(0).toString();
                benchmark::DoNotOptimize(v);
            }
            elapsed = t.nsecsElapsed();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_bare"));
        return elapsed;
    }
};

void BM_InvokerAgainstBareQuery(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        const qint64 invoker = world.invokerNs(kReads);
        const qint64 bare = world.bareNs(kReads);
        state.counters["invoker_us_per_batch"] = double(invoker) / kReads / 1000.0;
        state.counters["bare_us_per_read"] = double(bare) / kReads / 1000.0;
        state.counters["ratio"] = double(invoker) / double(bare);
    }
}
BENCHMARK(BM_InvokerAgainstBareQuery)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InvokerOneBatch(benchmark::State& state) {
    World world;
    QString results;
    for (auto _ : state) {
        world.enterprise.invoker->ExecuteCommands(world.batch, results);
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_InvokerOneBatch)->Unit(benchmark::kMicrosecond);

} // namespace
