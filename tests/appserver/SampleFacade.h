#pragma once
// The sample enterprise QVDEMO on the test's engine, with its facade logged in as the sample
// administrator through the real "SYS" "Login", so batches run as the client's would.
#include "SampleMarket.h"
#include "TestDatabases.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/market/ASSessionMngr.h"
#include "core/session/PCLoginSession.h"
#include "platform/PCVariant.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class SampleFacadeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!db)
            return;
        market =
            openSampleMarket(install, folder.path(), db->connectionText(), enterpriseAttributes, deploymentAttributes);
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
    // The same for the deployment's ITEM element.
    QString deploymentAttributes;
    TestInstallation install;
    QTemporaryDir folder;
    std::unique_ptr<ASMarketplace> market;
    std::shared_ptr<PCLoginSession> session;
    ASAppServer* facade = nullptr;
};

// The same, with a connection of the sample's own (bound to the admin's session) for setting up
// rows and definitions and reading back what a batch wrote.
class SampleDataTest : public SampleFacadeTest {
protected:
    void SetUp() override {
        SampleFacadeTest::SetUp();
        if (!db)
            return;
        demo = market->GetEnterprise(QStringLiteral("QVDEMO"));
        conn = demo->getInvoker()->CreateDBConnection();
        ASBatchContext::of(conn.get()).setSession(session);
    }
    void TearDown() override {
        conn.reset();
        SampleFacadeTest::TearDown();
    }
    // A row of s_attribute of the entity, and of s_action for the attribute (its ACTION element
    // holding the body).
    void addAttribute(int id, int entityID, const QString& code, const QString& def) {
        conn->ExeSQL(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, "
                                    "attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) "
                                    "values (?, ?, ?, ?, ?, '', '6.1', 'test', '2024-01-02 09:00:00', 'test', "
                                    "'2024-01-02 09:00:00', 1)"),
                     {PCVariant(id), PCVariant(entityID), PCVariant(code), PCVariant(code), PCVariant(def)});
    }
    void addAction(int id, int attributeID, const QString& code, const QString& body) {
        conn->ExeSQL(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionmemo, "
                                    "actionright, typeworking, typeclass, typecurver, typedefine, createby, "
                                    "createtime, modifyby, modifytime, estatus) values (?, ?, ?, ?, ?, '', '1', '', "
                                    "'', '6.1', '', 'test', '2024-01-02 09:00:00', 'test', '2024-01-02 09:00:00', 1)"),
                     {PCVariant(id), PCVariant(attributeID), PCVariant(code), PCVariant(code),
                      PCVariant(QStringLiteral("<ACTION RIGHT=\"TRUE\">") + body + QStringLiteral("</ACTION>"))});
    }
    // The statement's rows: columns joined by "|" (null as "null"), rows by "; ".
    QString rows(const QString& sql) {
        ASQuery q;
        conn->RetrieveDS(sql, &q);
        QStringList out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (int i = 0; i < q.FieldCount(); ++i)
                cells.append(q.Value(i).isNull() ? QStringLiteral("null") : q.AsString(i));
            out.append(cells.join(QLatin1Char('|')));
        }
        return out.join(QStringLiteral("; "));
    }

    ASEnterprise* demo = nullptr;
    std::unique_ptr<ASDBConnection> conn;
};
