#pragma once
// The sample enterprise QVDEMO on the test's engine, with its facade logged in as the sample
// administrator through the real "SYS" "Login", so batches run as the client's would.
#include "SampleMarket.h"
#include "TestDatabases.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/market/ASSessionMngr.h"
#include "core/session/PCLoginSession.h"

#include <QTemporaryDir>

#include <memory>

class SampleFacadeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!db)
            return;
        market = openSampleMarket(install, folder.path(), db->connectionText(), enterpriseAttributes);
        facade = market->GetEnterprise(QStringLiteral("QVDEMO"))->getSysSvr();
        QString properties;
        facade->Login(QStringLiteral("admin"), QStringLiteral("admin"), properties);
        session = facade->GetSession();
    }
    void TearDown() override {
        if (facade)
            facade->setSession(nullptr);
        market.reset();
    }

    // Set by a test class before SetUp: more attributes of the ENTERPRISE element.
    QString enterpriseAttributes;
    TestInstallation install;
    QTemporaryDir folder;
    std::unique_ptr<ASMarketplace> market;
    std::shared_ptr<PCLoginSession> session;
    ASAppServer* facade = nullptr;
};
