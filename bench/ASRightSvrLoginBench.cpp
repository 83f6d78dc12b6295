// A login batch ("SYS" "Login" through the facade of the sample enterprise on SQLite: the password
// check, the user's roles and actions, the session's row) against one password hash at the
// iteration count of the settings, in the same run. The counter "ratio" is login time over hash
// time (aim: at most 1.5): the slow hash is meant to be nearly the whole cost of a login.
#include "SampleBenchMarket.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/rights/ASPasswordHash.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kLogins = 20;

struct World {
    QTemporaryDir home;
    QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    std::unique_ptr<ASMarketplace> market;

    World() { market = openSampleBenchMarket(home, constr); }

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

void BM_LoginBatchAgainstOnePasswordHash(benchmark::State& state) {
    World world;
    world.loginNs(); // definitions cached, connection pooled: the clock measures logins
    for (auto _ : state) {
        const qint64 login = world.loginNs();
        const qint64 hash = World::hashNs();
        state.counters["login_ms"] = double(login) / 1e6 / kLogins;
        state.counters["hash_ms"] = double(hash) / 1e6 / kLogins;
        state.counters["ratio"] = double(login) / double(hash);
    }
}
BENCHMARK(BM_LoginBatchAgainstOnePasswordHash)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
