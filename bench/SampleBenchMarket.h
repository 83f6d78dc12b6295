#pragma once
// The sample enterprise QVDEMO on a fresh SQLite file in a temporary installation folder, opened
// as the process's marketplace, for benchmarks that run batches as a client would.
#include "BenchApplication.h"

#include "appserver/cache/ASSysCache.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/sample/ASSampleLoader.h"
#include "platform/QVText.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The installation folder is home (settings there too), the database file bench.db in it.
inline std::unique_ptr<ASMarketplace> openSampleBenchMarket(const QTemporaryDir& home, const QString& constr) {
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
    return std::make_unique<ASMarketplace>(ttPR);
}
