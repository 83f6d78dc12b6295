// One-command batches through the database invoker that read one row, against the same read
// through a bare QSqlQuery prepared once, each read in its own transaction opened with the
// engine's begin statement (as the invoker opens it) and committed. The counter "ratio" is
// invoker time over bare time, both measured in the same run in alternating rounds (aim: at
// most 3). SQLite always; PostgreSQL when QV_TEST_PG names a cluster (source scripts/common.sh
// and call qv_start_pg).
#include "InvokerBenchWorld.h"

#include "appserver/db/ASDialect.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

namespace {

int readsOf(BenchDatabase::Engine engine) {
    // A server round trip costs more than a read of a local file.
    return engine == BenchDatabase::SQLite ? 10000 : 2000;
}

// A statement run many times: prepared once where the driver can prepare it, else run as text.
class Repeated {
public:
    Repeated(const QSqlDatabase& db, const QString& text) : query_(db), text_(text) {
        prepared_ = query_.prepare(text);
    }
    bool exec() { return prepared_ ? query_.exec() : query_.exec(text_); }

private:
    QSqlQuery query_;
    QString text_;
    bool prepared_ = false;
};

struct World : InvokerBenchWorld {
    using InvokerBenchWorld::InvokerBenchWorld;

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
            const ASDialect dialect(db->engine() == BenchDatabase::SQLite ? ASDialect::SQLite : ASDialect::PostgreSQL);
            QSqlDatabase bare = db->openBare(QStringLiteral("bench_bare"));
            Repeated begin(bare, dialect.beginStatement());
            Repeated commit(bare, QStringLiteral("COMMIT"));
            QSqlQuery q(bare);
            q.setForwardOnly(true);
            q.prepare(QStringLiteral("select v from t_bench where id = ?"));
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < n; ++i) {
                begin.exec();
                q.bindValue(0, 42);
                q.exec();
                q.next();
                QString v = q.value(0).toString();
                benchmark::DoNotOptimize(v);
                q.finish();
                commit.exec();
            }
            elapsed = t.nsecsElapsed();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_bare"));
        return elapsed;
    }
};

void BM_InvokerAgainstBareQuery(benchmark::State& state, BenchDatabase::Engine engine) {
    std::unique_ptr<BenchDatabase> database = BenchDatabase::create(engine);
    if (!database) {
        state.SkipWithError("QV_TEST_PG is not set");
        return;
    }
    World world(std::move(database));
    const int reads = readsOf(engine);
    for (auto _ : state) {
        // In alternating rounds, so that both sides meet the same load of the machine.
        constexpr int kRounds = 10;
        qint64 invoker = 0;
        qint64 bare = 0;
        for (int round = 0; round < kRounds; ++round) {
            invoker += world.invokerNs(reads / kRounds);
            bare += world.bareNs(reads / kRounds);
        }
        state.counters["invoker_us_per_batch"] = double(invoker) / reads / 1000.0;
        state.counters["bare_us_per_read"] = double(bare) / reads / 1000.0;
        state.counters["ratio"] = double(invoker) / double(bare);
    }
}
BENCHMARK_CAPTURE(BM_InvokerAgainstBareQuery, SQLite, BenchDatabase::SQLite)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InvokerAgainstBareQuery, PostgreSQL, BenchDatabase::PostgreSQL)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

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
