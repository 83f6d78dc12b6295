// Workflow definitions: event paths, the load of the sample flow, faulty definitions, reloads of
// one flow and of all, and a database without workflow tables.
#include "ASWfWorldTest.h"
#include "tests/TestErrors.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/edit/ASEditSvr.h"
#include "appserver/market/ASSessionMngr.h"
#include "appserver/workflow/ASWfFlowDef.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "platform/QVTable.h"

// Checks how stored definitions turn into flows in memory, and what remains there when a load
// fails or a reload replaces them. Path parsing is tested by itself; most other tests change
// definition rows, reload through the manager and look the flow up again by its id. A reload leads
// to a new set of definitions, while a set that someone still holds keeps its flows, so results
// must be looked up after the reload. The last test builds a second database and a manager of its
// own.
TEST(ASWfEventDefPath, PartsOfPaths) {
    // The kind stands before the colon. A wf path has flow, task and event, and the task may be
    // empty but its slash may not be left out. An et path has entity and event, and a further part
    // is dropped. Blanks around parts are trimmed, while the kind keeps its case, so WF comes back
    // as WF. Without a colon, as in et/SAVE, the source is empty.
    struct Case {
        const char* path;
        const char* kind;
        const char* source;
        const char* task;
        const char* event;
    } cases[] = {
        {"et:ORDER/SAVE", "et", "ORDER", "", "SAVE"},
        {" wf : F1 / T1 / E1 ", "wf", "F1", "T1", "E1"},
        {"WF:F1//E1", "WF", "F1", "", "E1"},
        {"et:ORDER/SAVE/ignored", "et", "ORDER", "", "SAVE"},
        {"et/SAVE", "et", "", "", "SAVE"},
    };
    for (const Case& c : cases) {
        const ASWfPath parts = ASWfEventDef::getPartOfPath(QLatin1String(c.path));
        EXPECT_EQ(parts.kind, QLatin1String(c.kind)) << c.path;
        EXPECT_EQ(parts.source, QLatin1String(c.source)) << c.path;
        EXPECT_EQ(parts.task, QLatin1String(c.task)) << c.path;
        EXPECT_EQ(parts.event, QLatin1String(c.event)) << c.path;
    }
    // In turn: an entity without an event, an unknown kind, and a flow path with two parts where
    // three are needed.
    const char* wrong[] = {"et:ORDER", "xx:A/B/C", "wf:F1/T1"};
    for (const char* path : wrong)
        EXPECT_EQ(errorText([&] { ASWfEventDef::getPartOfPath(QLatin1String(path)); }),
                  QStringLiteral("错误事件路径") + QLatin1String(path));
    // A path of blanks counts as empty and gets its own message, as there is nothing to quote.
    EXPECT_EQ(errorText([] { ASWfEventDef::getPartOfPath(QStringLiteral("  ")); }), QStringLiteral("事件路径不能为空"));
}

class ASWfManagerTest : public ASWfWorldTest {
protected:
    // Returns null when the flow is not loaded. The pointer owns nothing and is good only while
    // some set of definitions holds the flow, so call this again after each reload.
    ASWfFlowDef* flow(const char* id = "1") { return manager->getDefinitions()->findFlow(QLatin1String(id)); }
};

TEST_P(ASWfManagerTest, SampleFlowLoadsWhole) {
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getInstEditERI(), QStringLiteral("QVDEMO.WORKFLOWINST.EDIT"));
    EXPECT_EQ(manager->getFlowEditERI(), QStringLiteral("QVDEMO.WFFLOW.EDIT"));
    ASWfFlowDef* f = flow();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->code, QStringLiteral("ORDERFLOW"));
    EXPECT_EQ(f->entityCode, QStringLiteral("ORDER"));
    // The stored text .WFFLOW.ORDERMAIN//orderid is cut at its slashes into ERI, alias and
    // parameter. The leading dot is completed with the enterprise code, and the empty middle part
    // gives an empty alias.
    EXPECT_EQ(f->mainDSERI, QStringLiteral("QVDEMO.WFFLOW.ORDERMAIN"));
    EXPECT_EQ(f->mainDSAlias, QString());
    EXPECT_EQ(f->mainDSParam, QStringLiteral("orderid"));
    EXPECT_EQ(f->getCompDefs().Count(), 5); // S, T, D, E and the audit event A
    EXPECT_EQ(f->getTranDefs().Count(), 2);

    // Codes are found regardless of blanks and case: " s " finds S here, and st finds the
    // transition ST below.
    auto* s = dynamic_cast<ASWfEventDef*>(f->getCompDefByCode(QStringLiteral(" s ")));
    auto* t = dynamic_cast<ASWfTaskDef*>(f->getCompDefByCode(QStringLiteral("T")));
    auto* d = dynamic_cast<ASWfEventDef*>(f->getCompDefByCode(QStringLiteral("D")));
    // A failed cast gives null, so the test has to stop here before the pointers are used.
    ASSERT_TRUE(s && t && d);
    EXPECT_EQ(s->operation, 1);
    EXPECT_EQ(s->getOwnerTask(), nullptr);
    // S belongs to no task, which leaves the middle part of its path empty; D has its owner T
    // there.
    EXPECT_EQ(s->getPath(), QStringLiteral("wf:ORDERFLOW//S"));
    EXPECT_EQ(d->getOwnerTask(), t);
    EXPECT_EQ(d->getPath(), QStringLiteral("wf:ORDERFLOW/T/D"));
    EXPECT_EQ(d->entityCode, QStringLiteral("ORDER"));
    EXPECT_EQ(t->getOutTrans().Count(), 1);
    EXPECT_EQ(f->getTranDefByCode(QStringLiteral("st"))->target, t);
    // The administrator by name, the salesmen by their role.
    for (const char* user : {"1", "2", "3"})
        EXPECT_TRUE(t->isValidUser(QLatin1String(user))) << user;
    EXPECT_FALSE(t->isValidUser(QStringLiteral("4")));
    // Three of the four events wait for the entity: S, D and A. E is reached by a transition and
    // does not listen here.
    EXPECT_EQ(manager->getDefinitions()->getEntityDispatcher()->getListenerCount(), 3);
}

// Covers stored values that are easily confused: a flag with a blank, a null operation against 0,
// and an empty main data set.
TEST_P(ASWfManagerTest, FlagsAndOperationsAsStored) {
    changeDefinitions({QStringLiteral("update s_wfObject set isenforce = ' 1' where flobjid = 2"),
                       QStringLiteral("update s_wfObject set operation = null where flobjid = 1"),
                       QStringLiteral("update s_wfObject set operation = 0 where flobjid = 4"),
                       QStringLiteral("update s_wfflow set mainds = '' where flowid = 1")});
    ASWfFlowDef* f = flow();
    // The flag is compared as stored, without trimming: ' 1' does not switch it on, while '1' does
    // further below.
    EXPECT_FALSE(dynamic_cast<ASWfTaskDef*>(f->getCompDefByCode(QStringLiteral("T")))->enforce);
    // Null becomes NoOperation and must stay distinct from 0, which is kept as an operation in its
    // own right.
    EXPECT_EQ(dynamic_cast<ASWfEventDef*>(f->getCompDefByCode(QStringLiteral("S")))->operation,
              ASWfEventDef::NoOperation);
    EXPECT_EQ(dynamic_cast<ASWfEventDef*>(f->getCompDefByCode(QStringLiteral("E")))->operation, 0);
    // A flow may do without a main data set: an empty text is accepted, whereas a text with the
    // wrong number of parts is refused in the next test.
    EXPECT_TRUE(f->mainDSERI.isEmpty());
    changeDefinitions({QStringLiteral("update s_wfObject set isenforce = '1' where flobjid = 2")});
    EXPECT_TRUE(dynamic_cast<ASWfTaskDef*>(flow()->getCompDefByCode(QStringLiteral("T")))->enforce);
}

TEST_P(ASWfManagerTest, FaultyDefinitionsStopTheLoadAndDropTheFlow) {
    // The main data set needs exactly three parts, so one slash fails and so do three. The
    // messages on transitions and on the owner task end with the id of the faulty row, the one on
    // types with the type.
    struct Case {
        const char* change;
        const char* undo;
        const char* message;
    } cases[] = {
        {"update s_wfflow set mainds = '.WFFLOW.ORDERMAIN/orderid' where flowid = 1",
         "update s_wfflow set mainds = '.WFFLOW.ORDERMAIN//orderid' where flowid = 1", "流程主数据集定义错误"},
        {"update s_wfflow set mainds = '.WFFLOW.ORDERMAIN//orderid/x' where flowid = 1",
         "update s_wfflow set mainds = '.WFFLOW.ORDERMAIN//orderid' where flowid = 1", "流程主数据集定义错误"},
        {"update s_wfObject set type = 9 where flobjid = 4", "update s_wfObject set type = 2 where flobjid = 4",
         "错误流程组件类型9"},
        {"update s_wftransition set flobjid = 99 where wftransitionid = 2",
         "update s_wftransition set flobjid = 2 where wftransitionid = 2", "转移没有来源2"},
        {"update s_wftransition set s_w_flobjid = 99 where wftransitionid = 2",
         "update s_wftransition set s_w_flobjid = 4 where wftransitionid = 2", "转移没有去向2"},
        {"update s_wfObject set s_w_flobjid = 99 where flobjid = 3",
         "update s_wfObject set s_w_flobjid = 2 where flobjid = 3", "无法获得事件所属任务定义3"},
        {"update s_wfObject set idstr = 'et:ORDER' where flobjid = 3",
         "update s_wfObject set idstr = 'et:ORDER/DONE' where flobjid = 3", "错误事件路径et:ORDER"},
    };
    for (const Case& c : cases) {
        // The change is made by hand instead of through changeDefinitions, so that the reload and
        // its error can be caught separately.
        conn->BeginTrans();
        conn->ExeSQL(QLatin1String(c.change));
        conn->CommitTrans();
        EXPECT_EQ(errorText([&] { manager->loadWorkflows(QStringLiteral("1")); }), QString::fromUtf8(c.message))
            << c.change;
        // After a failed load the flow is gone; its former version does not stay in use.
        EXPECT_EQ(flow(), nullptr) << c.change;
        changeDefinitions({QLatin1String(c.undo)});
        // Loading the repaired rows brings the flow back, which also gives the next case a sound
        // starting point.
        EXPECT_NE(flow(), nullptr) << c.undo;
    }
}

TEST_P(ASWfManagerTest, ReloadsFollowTheDatabase) {
    changeDefinitions({QStringLiteral("insert into s_wfflow (flowid, ecode, ename, entityid, tranmemo, mainds, "
                                      "closestatus) values (2, 'SECOND', 'B', 1, '', '', '0')"),
                       QStringLiteral("insert into s_wfflow (flowid, ecode, ename, entityid, tranmemo, mainds, "
                                      "closestatus) values (3, 'NOENTITY', 'C', 77, '', '', '0')")},
                      QString());
    // Three flows are stored, but the one with the unknown entity 77 is left out without an error.
    ASSERT_EQ(manager->getDefinitions()->getFlows().size(), 2);
    EXPECT_EQ(flow("2")->entityCode, QStringLiteral("CUSTOMER"));
    // Holding the shared pointer keeps this set alive across the reload, as an event in progress
    // would.
    const std::shared_ptr<const ASWfDefinitions> before = manager->getDefinitions();

    // A closed flow leaves memory; the other one stays the same object.
    changeDefinitions({QStringLiteral("update s_wfflow set closestatus = '1' where flowid = 1")},
                      QStringLiteral(" 1 "));
    EXPECT_EQ(flow("1"), nullptr);
    // Compares pointers, not contents: reloading flow 1 must not rebuild flow 2. The id given as "
    // 1 " is trimmed first.
    EXPECT_EQ(flow("2"), before->findFlow(QStringLiteral("2")));
    // What a running event holds stays whole.
    ASSERT_NE(before->findFlow(QStringLiteral("1")), nullptr);
    EXPECT_EQ(before->findFlow(QStringLiteral("1"))->getCompDefs().Count(), 5);
}

// Sends the save as a batch command, the way a client does, and never calls loadWorkflows itself.
TEST_P(ASWfManagerTest, SavingAFlowThroughItsEditReloadsItAtOnce) {
    // The batch names its session only by id, so the session has to be registered before the batch
    // runs.
    market->getSessionMngr()->AddSession(ASBatchContext::sessionOf(conn.get()), conn.get());
    ASEditSvr editor(conn.get(), QStringLiteral("QVDEMO.WFFLOW.EDIT"));
    editor.Retrieve(QStringLiteral("1"));
    QVTable& head = *editor.getDataSetByIndex(0)->getClientDS();
    ASSERT_EQ(head.recordCount(), 1);
    // The change is posted to the editor's client data only; it reaches the database when the
    // batch hands over the editor's answer.
    head.edit();
    head.fieldByName(u"tranmemo").setValue(QStringLiteral("新{ORDER}"));
    head.post();

    // The save commits before the batch goes on: the failing command after it leaves it saved.
    PCCommands batch;
    batch.SetERI(QStringLiteral("QVDEMO"));
    batch.SessionID = QStringLiteral("S-admin");
    PCCommand* save = batch.AddItem(-1, QStringLiteral("EDIT"), QStringLiteral("QVDEMO.WFFLOW.EDIT"), QString(),
                                    QStringLiteral("SaveEditDS"), QString(), QString());
    save->SetParams(QStringLiteral("asClientDS"), editor.GetAnswer());
    save->SetParams(QStringLiteral("abPost"), QStringLiteral("FALSE"));
    batch.AddItem(-1, QStringLiteral("NOSUCHSERVICE"), QStringLiteral("QVDEMO.WFFLOW.EDIT"), QString(),
                  QStringLiteral("Run"), QString(), QString());
    QString results;
    // The unknown service makes the whole batch report an error, although the save before it has
    // taken effect.
    EXPECT_EQ(errorText([&] { demo->getInvoker()->ExecuteCommands(batch.GetStr(), results); }),
              QStringLiteral("无法创建服务对象"));
    EXPECT_EQ(value(QStringLiteral("select tranmemo from s_wfflow where flowid = 1")), QStringLiteral("新{ORDER}"));
    // Memory has to agree with the committed row, even though the batch ended in an error.
    EXPECT_EQ(flow()->memo, QStringLiteral("新{ORDER}"));
    fire(QStringLiteral("SAVE"), QStringLiteral("3"));
    // The new memo 新{ORDER} gives 新3, so the next event already works with the reloaded flow.
    EXPECT_EQ(value(QStringLiteral("select tranmemo from s_wfFlowInst where tranid = '3'")), QStringLiteral("新3"));
}

// Treats a missing table in two situations: under a manager that has flows loaded, and for one
// that is just being built.
TEST_P(ASWfManagerTest, NoWorkflowTablesNoFlows) {
    conn->BeginTrans();
    conn->ExeSQL(QStringLiteral("drop table s_wfflow"));
    conn->CommitTrans();
    manager->loadWorkflows(QString());
    ASSERT_NE(flow(), nullptr); // nothing read, nothing removed

    // Takes the fixture down early and rebuilds it in order of dependence: database, market,
    // enterprise, connection.
    TearDown();
    db = TestDatabase::create(GetParam());
    market = openSampleMarket(install, folder.path(), db->connectionText());
    demo = market->GetEnterprise(QStringLiteral("QVDEMO"));
    conn = demo->getInvoker()->CreateDBConnection();
    conn->BeginTrans();
    conn->ExeSQL(QStringLiteral("drop table s_wfflow"));
    conn->CommitTrans();
    // The table must be dropped before this line, since the manager is meant to find no workflow
    // table from its very start.
    ASWfManager fresh(demo);
    EXPECT_TRUE(fresh.getDefinitions()->getFlows().isEmpty());
    actAs("1", "admin");
    manager = &fresh;
    // No listener is there to take the event, so the result is 0 where the sample flow gives 3,
    // and no error is raised.
    EXPECT_EQ(fire(QStringLiteral("SAVE"), QStringLiteral("3")), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ASWfManagerTest, QV_ENGINES);
