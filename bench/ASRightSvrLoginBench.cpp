// A login batch ("SYS" "Login" through the facade of the sample enterprise: the password
// check, the user's roles and actions, the session's row) against one password hash at the
// iteration count of the settings, in the same run. The counter "ratio" is login time over hash
// time (aim: at most 1.5): the slow hash is meant to be nearly the whole cost of a login.
// Beside it, saves of the process on the file while other threads log in without pause.
#include "BenchDatabase.h"
#include "SampleBenchMarket.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/rights/ASPasswordHash.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kLogins = 20;

struct World {
    std::unique_ptr<BenchDatabase> database;
    QTemporaryDir home;
    std::unique_ptr<ASMarketplace> market;

    explicit World(std::unique_ptr<BenchDatabase> db) : database(std::move(db)) {
        market = openSampleBenchMarket(home, database->connectionText());
    }

    qint64 loginNs() {
        ASEnterprisePart<ASAppServer> facade = market->GetEnterprise(QStringLiteral("QVDEMO"))->createSysSvr();
        qint64 elapsed = 0;
        for (int i = 0; i < kLogins; ++i) {
            QString properties;
            QElapsedTimer timer;
            timer.start();
            benchmark::DoNotOptimize(facade->Login(QStringLiteral("zhangsan"), QStringLiteral("1234"), properties));
            elapsed += timer.nsecsElapsed();
            facade->LogOff(QString());
        }
        return elapsed;
    }

    static qint64 hashNs() {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kLogins; ++i)
            benchmark::DoNotOptimize(ASPasswordHash::hash(QStringLiteral("1234")));
        return timer.nsecsElapsed();
    }
};

void BM_LoginBatchAgainstOnePasswordHash(benchmark::State& state, BenchDatabase::Engine engine) {
    std::unique_ptr<BenchDatabase> database = BenchDatabase::create(engine);
    if (!database) {
        state.SkipWithError("QV_TEST_PG is not set");
        return;
    }
    World world(std::move(database));
    world.loginNs(); // definitions cached, connection pooled: the clock measures logins
    for (auto _ : state) {
        const qint64 login = world.loginNs();
        const qint64 hash = World::hashNs();
        state.counters["login_ms"] = double(login) / 1e6 / kLogins;
        state.counters["hash_ms"] = double(hash) / 1e6 / kLogins;
        state.counters["ratio"] = double(login) / double(hash);
    }
}
BENCHMARK_CAPTURE(BM_LoginBatchAgainstOnePasswordHash, SQLite, BenchDatabase::SQLite)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoginBatchAgainstOnePasswordHash, PostgreSQL, BenchDatabase::PostgreSQL)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

constexpr int kLoginThreads = 3;
constexpr qint64 kSavingMs = 1000;

// Save batches (a system parameter written through the facade), one after the other for a second,
// while kLoginThreads threads log in and out without pause: "save_ms" is the median time of a save,
// "save_max_ms" the longest, "logins_per_s" the logins done meanwhile. A login whose password check
// held the writer's turn of the file would make each save wait out the hashes of the logins queued
// before it.
void BM_SavesBesideLogins(benchmark::State& state, BenchDatabase::Engine engine) {
    std::unique_ptr<BenchDatabase> database = BenchDatabase::create(engine);
    if (!database) {
        state.SkipWithError("QV_TEST_PG is not set");
        return;
    }
    World world(std::move(database));
    world.loginNs();
    ASEnterprise* demo = world.market->GetEnterprise(QStringLiteral("QVDEMO"));
    ASEnterprisePart<ASAppServer> admin = demo->createSysSvr();
    QString adminProperties;
    admin->Login(QStringLiteral("admin"), QStringLiteral("admin"), adminProperties);
    for (auto _ : state) {
        std::vector<ASEnterprisePart<ASAppServer>> facades;
        for (int t = 0; t < kLoginThreads; ++t)
            facades.push_back(demo->createSysSvr());
        std::atomic<bool> stop{false};
        std::atomic<int> logins{0};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kLoginThreads; ++t)
            threads.emplace_back([&, t] {
                while (!stop.load()) {
                    try {
                        QString properties;
                        facades[t]->Login(QStringLiteral("zhangsan"), QStringLiteral("1234"), properties);
                        facades[t]->LogOff(QString());
                        ++logins;
                    } catch (...) {
                        ++failures;
                    }
                }
            });
        std::vector<double> saves;
        QElapsedTimer all;
        all.start();
        const int loginsBefore = logins.load();
        for (int i = 0; all.elapsed() < kSavingMs; ++i) {
            QElapsedTimer timer;
            timer.start();
            admin->setSysParam(QStringLiteral("BENCHSAVE"), QString::number(i));
            saves.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double seconds = double(all.nsecsElapsed()) / 1e9;
        const int loginsDone = logins.load() - loginsBefore;
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
        std::sort(saves.begin(), saves.end());
        state.counters["saves"] = double(saves.size());
        state.counters["save_ms"] = saves[saves.size() / 2];
        state.counters["save_max_ms"] = saves.back();
        state.counters["logins_per_s"] = double(loginsDone) / seconds;
        state.counters["failures"] = failures.load();
    }
}
BENCHMARK_CAPTURE(BM_SavesBesideLogins, SQLite, BenchDatabase::SQLite)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SavesBesideLogins, PostgreSQL, BenchDatabase::PostgreSQL)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
