#pragma once
// The sample enterprise for the client's widget benchmarks: a fresh SQLite file with the rows of a
// bulk statement added, the administrator logged in on the server, and a client marketplace whose
// metadata manager reads the server's definitions.
#include "BenchClientMarketplace.h"
#include "BenchWidgetApplication.h"
#include "SampleBenchMarket.h"

#include "appserver/db/ASDBConnection.h"

struct BenchClientSample {
    explicit BenchClientSample(const QString& bulkStatement) {
        benchWidgetApplication();
        constr = QStringLiteral("Provider=SQLite;Data Source=") + home.filePath(QStringLiteral("bench.db"));
        server = openSampleBenchMarket(home, constr);
        ASDBConnection(nullptr, constr, 0, 0).ExeSQL(bulkStatement);
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("admin"), QStringLiteral("admin"));
        market = std::make_unique<BenchClientMarketplace>(QString(), true);
        manager = new BenchServerManager(market.get(), QStringLiteral("QVDEMO"));
        market->RegisterMDM(manager);
    }
    QTemporaryDir home;
    QString constr;
    std::unique_ptr<ASMarketplace> server;
    std::unique_ptr<BenchClientMarketplace> market;
    BenchServerManager* manager = nullptr; // owned by the marketplace
};
