// One-command batches through the database invoker that read one row, against the same reads
// through a bare QSqlQuery on the same SQLite file. The counter "ratio" is invoker time over
// bare time for 10,000 reads each, measured in the same run (aim: at most 5).
#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCXML.h"
#include "core/session/PCLoginSession.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kReads = 10000;

class ReadService : public ASService {
public:
    using ASService::ASService;
    void ExeCommand() override {
        FCurResult->ReturnValue = FDBConnection->GetValue(QStringLiteral("select v from t_bench where id = ?"),
                                                          {FCurCommand->GetParams("asID")});
    }
};

const ASServiceRegistration readService(QStringLiteral("BENCHREAD"), ASServiceFactoryOf<ReadService>());

class OneSession : public ASSessionBinder {
public:
    PCLoginSession session{QStringLiteral("BENCH"),
                           QStringLiteral("B1"),
                           QStringLiteral("1"),
                           QStringLiteral("u"),
                           QStringLiteral("U"),
                           QString(),
                           QString(),
                           QString(),
                           QString(),
                           0.0,
                           0.0,
                           QString(),
                           QString(),
                           QString()};
    void CheckCommands(PCCommands*, ASDBConnection* connection) override { connection->Session = &session; }
    void CheckCommand(PCCommand*, ASDBConnection*) override {}
};

class BenchEnterprise : public ASEnterprise {
public:
    explicit BenchEnterprise(const QString& constr) : ASEnterprise(QStringLiteral("BENCH")) {
        PCXML deploy(QStringLiteral("<DEPLOY TYPE='DB'/>"));
        deploy.DocumentElement().SetAttribute(QStringLiteral("CONSTR"), constr);
        invoker = std::make_unique<QVInvokerDB>(this, deploy.DocumentElement());
    }
    QVInvoker* getInvoker() override { return invoker.get(); }
    PCAttributeDef* getAttDef(const QString&) override { return nullptr; }
    ASEnterprise* getMarketplaceEnterprise(const QString&) override { return nullptr; }
    ASSessionBinder* getSessionBinder() override { return &sessions; }

    OneSession sessions;
    std::unique_ptr<QVInvokerDB> invoker;
};

struct World {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("bench.db"));
    BenchEnterprise enterprise{QStringLiteral("Provider=SQLite;Data Source=") + file};
    QString batch;

    World() {
        ASDBConnection setup(&enterprise, enterprise.invoker->GetConnectionText(), 0, 0);
        setup.ExeSQL(QStringLiteral("create table t_bench(id integer primary key, v varchar(40))"));
        for (int i = 1; i <= 100; ++i)
            setup.ExeSQL(QStringLiteral("insert into t_bench(id, v) values (?, ?)"),
                         {i, QStringLiteral("row %1").arg(i)});
        PCCommands commands;
        commands.SetERI(QStringLiteral("BENCH"));
        commands.SessionID = QStringLiteral("B1");
        commands
            .AddItem(-1, QStringLiteral("BENCHREAD"), QStringLiteral("BENCH"), QString(), QStringLiteral("Read"),
                     QString(), QString())
            ->SetParams(QStringLiteral("asID"), QStringLiteral("42"));
        batch = commands.GetStr();
    }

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
