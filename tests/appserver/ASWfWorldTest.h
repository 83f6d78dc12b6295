#pragma once
// The sample enterprise QVDEMO with its workflow manager, on the test's engine: its flow on
// ORDER (event S on et:ORDER/SAVE → task T, whose event D on et:ORDER/DONE completes it → end
// event E), a connection of the administrator, and helpers that fire entity events inside a
// transaction as a batch would.
#include "SampleMarket.h"
#include "TestDatabases.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/workflow/ASWfEvent.h"
#include "appserver/workflow/ASWfManager.h"
#include "core/session/PCLoginSession.h"

#include <QTemporaryDir>

#include <memory>

class ASWfWorldTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!db)
            return;
        market = openSampleMarket(install, folder.path(), db->connectionText());
        demo = market->GetEnterprise(QStringLiteral("QVDEMO"));
        conn = demo->getInvoker()->CreateDBConnection();
        manager = demo->getWfManager();
        actAs("1", "admin");
    }
    void TearDown() override {
        conn.reset();
        market.reset();
    }

    // A session of the employee bound to the test's connection.
    void actAs(const char* id, const char* code) {
        ASBatchContext::of(conn.get())
            .setSession(std::make_shared<PCLoginSession>(
                QStringLiteral("QVDEMO"), QStringLiteral("S-") + QLatin1String(code), QLatin1String(id),
                QLatin1String(code), QLatin1String(code), QString(), QString(), QString(), QString(), 0.0, 0.0,
                QString(), QString(), QString()));
    }

    // Fires et:ORDER/<event> for the order inside one transaction, committed when every listener
    // succeeded and rolled back otherwise; the number of listeners of the dispatcher.
    int fire(const QString& event, const QString& orderID, ASDBConnection* on = nullptr) {
        ASDBConnection* c = on ? on : conn.get();
        c->BeginTrans();
        try {
            ASWfEntityEvent entityEvent(c, nullptr, QStringLiteral("ORDER"), event);
            entityEvent.getParams()->setValue(QStringLiteral("ORDER"), PCVariant(orderID));
            const int listeners = manager->getDispather()->fireEvent(&entityEvent);
            c->CommitTrans();
            return listeners;
        } catch (...) {
            c->RollbackTrans();
            throw;
        }
    }

    // Runs definition changes in a committed transaction of their own, then reloads the flow
    // ("" all flows).
    void changeDefinitions(const QStringList& statements, const QString& reload = QStringLiteral("1")) {
        conn->BeginTrans();
        for (const QString& sql : statements)
            conn->ExeSQL(sql);
        conn->CommitTrans();
        manager->loadWorkflows(reload);
    }

    QString value(const QString& sql, const ASParams& params = {}) { return conn->GetValue(sql, params); }
    // "status" of the flow instance of the order and of each of its objects by code, in id order
    // ("1|S4 T1" …); empty when the order has none.
    QString course(const QString& orderID) {
        const QString inst = value(QStringLiteral("select max(flowinstid) from s_wfFlowInst where tranid = ? and "
                                                  "flowid = 1"),
                                   {PCVariant(orderID)});
        if (inst.isEmpty())
            return QString();
        QString objects;
        ASQuery q(conn.get());
        q.SQL = QStringLiteral("select o.ecode, i.wfstatus from s_wfObjectInst i inner join s_wfObject o on o.flobjid "
                               "= i.flobjid where i.flowinstid = ? order by i.wfobjectinstid");
        q.Params = {PCVariant(inst)};
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            objects += (objects.isEmpty() ? QString() : QStringLiteral(" ")) + q.AsString(0) + q.AsString(1);
        return value(QStringLiteral("select wfstatus from s_wfFlowInst where flowinstid = ?"), {PCVariant(inst)}) +
               QLatin1Char('|') + objects;
    }

    TestInstallation install;
    QTemporaryDir folder;
    std::unique_ptr<ASMarketplace> market;
    ASEnterprise* demo = nullptr;
    std::unique_ptr<ASDBConnection> conn;
    ASWfManager* manager = nullptr;
};
