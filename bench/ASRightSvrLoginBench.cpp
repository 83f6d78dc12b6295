// A login batch ("SYS" "Login" through the facade of the sample enterprise on SQLite: the password
// check, the user's roles and actions, the session's row) against one password hash at the
// iteration count of the settings, in the same run. The counter "ratio" is login time over hash
// time (aim: at most 1.5): the slow hash is meant to be nearly the whole cost of a login.
#include "BenchApplication.h"

#include "appserver/cache/ASSysCache.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/rights/ASPasswordHash.h"
#include "appserver/sample/ASSampleLoader.h"
#include "platform/QVText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kLogins = 20;

struct World {
    QTemporaryDir home;
    QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
    std::unique_ptr<ASMarketplace> market;

    World() {
        benchApplication();
        qputenv("QV_HOME", home.path().toLocal8Bit());
        qputenv("QV_REGISTRY", home.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
        ASSysCache::InstallFactory();
        ASAppServer::InstallFactory();
        ASSampleLoader::createDatabase(constr, true);
        QDir().mkpath(home.filePath(QStringLiteral("SET")));
        QFile deploy(home.filePath(QStringLiteral("SET/QV.XML")));
        deploy.open(QIODevice::WriteOnly);
        deploy.write(qv::toGB(QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO' PATH='%1'><PR DEPLOY='D'/>"
                                             "</ENTERPRISE><DEPLOYMENTS><ITEM CODE='D' TYPE='DB' CONSTR='%2'/>"
                                             "</DEPLOYMENTS></ENTERPRISES>")
                                  .arg(home.path(), constr)));
        deploy.close();
        market = std::make_unique<ASMarketplace>(ttPR);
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
