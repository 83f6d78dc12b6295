#pragma once
// The sample enterprise QVDEMO on the test's engine, with its facade bound to a session of the
// administrator that the process's session manager knows, so batches run as the client's would.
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
        ASEnterprise* demo = market->GetEnterprise(QStringLiteral("QVDEMO"));
        std::unique_ptr<ASDBConnection> c = demo->getInvoker()->CreateDBConnection();
        session = std::make_shared<PCLoginSession>(QStringLiteral("QVDEMO"), QStringLiteral("S-ADMIN"),
                                                   QStringLiteral("1"), QStringLiteral("admin"),
                                                   QStringLiteral("系统管理员"), QString(), QString(), QString(),
                                                   QString(), 0.0, 0.0, QString(), QString(), QString());
        market->getSessionMngr()->AddSession(session, c.get());
        facade = demo->getSysSvr();
        facade->setSession(session);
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
