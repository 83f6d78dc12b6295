#pragma once
// The sample enterprise QVDEMO as the server runs it, for tests that go through the whole server.
#include "MarketTestWorld.h"
#include "appserver/cache/ASSysCache.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/sample/ASSampleLoader.h"

#include <QString>

#include <memory>

// Puts in the library's cache and facade, makes the sample database on the connection, writes a
// deploy file naming it for QVDEMO with `folder` as the enterprise's path, and gives the
// marketplace that reads that file. `enterpriseAttributes` go into the ENTERPRISE element as they
// stand (" EDITLOG='TRUE'"), `deploymentAttributes` into the deployment's ITEM (" MAXROW='2'").
inline std::unique_ptr<ASMarketplace> openSampleMarket(const TestInstallation& install, const QString& folder,
                                                       const QString& connectionText,
                                                       const QString& enterpriseAttributes = QString(),
                                                       const QString& deploymentAttributes = QString()) {
    ASSysCache::InstallFactory();
    ASAppServer::InstallFactory();
    ASSampleLoader::createDatabase(connectionText, true);
    install.writeDeployFile(QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO' PATH='%1'%3><PR DEPLOY='D'/>"
                                           "</ENTERPRISE><DEPLOYMENTS><ITEM CODE='D' TYPE='DB' CONSTR='%2'%4/>"
                                           "</DEPLOYMENTS></ENTERPRISES>")
                                .arg(folder, connectionText, enterpriseAttributes, deploymentAttributes));
    return std::make_unique<ASMarketplace>(ttPR);
}
