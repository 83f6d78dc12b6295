// 10,000 numbers drawn with ASSNSvr::GetCurSN in one transaction, against the same increment and
// read of the sequence row through a bare QSqlQuery in one transaction, on the same SQLite file
// of the sample enterprise. The counter "ratio" is GetCurSN time over bare time, measured in the
// same run (aim: at most 2).
#include "appserver/db/ASDBConnection.h"
#include "appserver/sample/ASSampleLoader.h"
#include "appserver/sn/ASSNSvr.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>

namespace {

constexpr int kCalls = 10000;

struct World {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("bench.db"));
    QString constr = QStringLiteral("Provider=SQLite;Data Source=") + file;

    World() { ASSampleLoader::createDatabase(constr, true); }

    qint64 serviceNs() {
        ASDBConnection connection(nullptr, constr, 0, 0);
        ASSNSvr numbers(&connection, QStringLiteral("QVDEMO"));
        QElapsedTimer timer;
        timer.start();
        connection.BeginTrans();
        for (int i = 0; i < kCalls; ++i)
            benchmark::DoNotOptimize(numbers.GetCurSN(QString(), QStringLiteral("@BENCH")));
        connection.CommitTrans();
        return timer.nsecsElapsed();
    }

    qint64 bareNs() {
        qint64 elapsed = 0;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_bare"));
            db.setDatabaseName(file);
            db.open();
            QSqlQuery begin(db);
            QElapsedTimer timer;
            timer.start();
            begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
            QSqlQuery update(db);
            update.prepare(
                QStringLiteral("update s_serialnumber set currentvalue = currentvalue + 1 where sncode = ?"));
            QSqlQuery read(db);
            read.prepare(QStringLiteral("select currentvalue from s_serialnumber where sncode = ?"));
            for (int i = 0; i < kCalls; ++i) {
                update.addBindValue(QStringLiteral("@BARE"));
                update.exec();
                read.addBindValue(QStringLiteral("@BARE"));
                read.exec();
                read.next();
                benchmark::DoNotOptimize(read.value(0).toLongLong() - 1);
            }
            begin.exec(QStringLiteral("COMMIT"));
            elapsed = timer.nsecsElapsed();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_bare"));
        return elapsed;
    }
};

void BM_GetCurSNAgainstBareStatements(benchmark::State& state) {
    World world;
    {
        // Both keys exist before the clock runs: the benchmark measures drawing, not first use.
        ASDBConnection setup(nullptr, world.constr, 0, 0);
        ASSNSvr numbers(&setup, QStringLiteral("QVDEMO"));
        numbers.SetCurSN(QString(), QStringLiteral("@BENCH"), QStringLiteral("1"));
        numbers.SetCurSN(QString(), QStringLiteral("@BARE"), QStringLiteral("1"));
    }
    for (auto _ : state) {
        const qint64 service = world.serviceNs();
        const qint64 bare = world.bareNs();
        state.counters["getcursn_ms"] = double(service) / 1e6;
        state.counters["bare_ms"] = double(bare) / 1e6;
        state.counters["ratio"] = double(service) / double(bare);
    }
}
BENCHMARK(BM_GetCurSNAgainstBareStatements)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
