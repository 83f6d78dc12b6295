// Workflow instances on the sample flow: entity events start and advance them, and their rows
// are stored inside the event's transaction; users, conditions, scripts, other flows, runaway
// recursion, and reloads on another thread while events are handled.
#include "ASWfWorldTest.h"
#include "tests/TestErrors.h"

#include "appserver/data/ASDataSetSvr.h"
#include "appserver/edit/ASEditSvr.h"
#include "appserver/workflow/ASWfFlowDef.h"
#include "appserver/workflow/ASWfFlowInst.h"
#include "platform/QVTable.h"

#include <QSet>

#include <atomic>
#include <mutex>
#include <thread>

// Fires entity events at the sample flow and reads the results back from the workflow tables, so
// the checks see stored rows rather than objects in memory. Most tests change the definitions,
// fire SAVE to start an instance and DONE to complete its task, then compare the course text: the
// flow's status before the bar, then object codes with their statuses, as in 1|S4 T1. Definitions
// must be in place before the event that is to use them, and old instance rows must go where a
// case could pick them up. The test of temporary ids uses no fixture.
class ASWfFlowInstTest : public ASWfWorldTest {
protected:
    // Orders newest first because one order can have several instances: a completed one and the
    // one a later save started. The column name becomes part of the SQL text, while the order id
    // is bound as a string.
    QString flowRow(const QString& columns, const QString& orderID = QStringLiteral("3")) {
        return value(
            QStringLiteral("select %1 from s_wfFlowInst where tranid = ? order by flowinstid desc").arg(columns),
            {PCVariant(orderID)});
    }
    // Instance rows carry only flobjid, so the code is looked up through the definition table.
    // There is no filter on the order: the newest row of that object across all instances is
    // meant, so use it only right after the event in question.
    QString objectRow(const char* code, const QString& columns) {
        return value(QStringLiteral("select i.%1 from s_wfObjectInst i inner join s_wfObject o on o.flobjid = "
                                    "i.flobjid where o.ecode = ? order by i.wfobjectinstid desc")
                         .arg(columns),
                     {PCVariant(QLatin1String(code))});
    }
};

// Takes order 3 through a start, a completion by another user and a second start, checking the
// stored columns at each stage.
TEST_P(ASWfFlowInstTest, SaveStartsTheFlowAndDoneCompletesIt) {
    // S, D and the audit event A listen on the entity dispatcher.
    EXPECT_EQ(fire(QStringLiteral("SAVE"), QStringLiteral("3")), 3);
    // The start event is complete at once (4), while the task it leads to stays active (1) and
    // keeps the flow at 1.
    EXPECT_EQ(course(QStringLiteral("3")), QStringLiteral("1|S4 T1"));
    // The first save leaves version 0; the save made by DONE below raises it to 1.
    EXPECT_EQ(flowRow(QStringLiteral("version")), QStringLiteral("0"));
    EXPECT_EQ(flowRow(QStringLiteral("tranmemo")), QStringLiteral("订单3审批"));
    EXPECT_EQ(flowRow(QStringLiteral("estatus")), QStringLiteral("1"));
    EXPECT_EQ(flowRow(QStringLiteral("lockstatus")), QStringLiteral("0"));
    EXPECT_FALSE(flowRow(QStringLiteral("begintime")).isEmpty());
    EXPECT_TRUE(flowRow(QStringLiteral("endtime")).isEmpty());
    EXPECT_EQ(objectRow("T", QStringLiteral("tranmemo")), QStringLiteral("确认订单3"));
    EXPECT_TRUE(objectRow("T", QStringLiteral("endtime")).isEmpty());
    // The transition row names its source in wfobjectinstid and its target in s_w_wfobjectinstid.
    // The two joins prove that it runs from S (flobjid 1) to T (flobjid 2) and not the other way
    // round.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_wfTranInst t inner join s_wfObjectInst a on "
                                   "a.wfobjectinstid = t.wfobjectinstid inner join s_wfObjectInst b on "
                                   "b.wfobjectinstid = t.s_w_wfobjectinstid where t.wftransitionid = 1 and a.flobjid "
                                   "= 1 and b.flobjid = 2")),
              QStringLiteral("1"));

    // A salesman allowed on T through his role completes it; the end event completes the flow.
    actAs("2", "zhangsan");
    fire(QStringLiteral("DONE"), QStringLiteral("3"));
    EXPECT_EQ(course(QStringLiteral("3")), QStringLiteral("4|S4 T4 D4 E4"));
    // The task records the user who completed it, not the one who started the flow.
    EXPECT_EQ(objectRow("T", QStringLiteral("employeeid")), QStringLiteral("2"));
    EXPECT_FALSE(objectRow("T", QStringLiteral("endtime")).isEmpty());
    EXPECT_EQ(objectRow("D", QStringLiteral("tranid")), QStringLiteral("3"));
    EXPECT_FALSE(flowRow(QStringLiteral("endtime")).isEmpty());
    EXPECT_EQ(flowRow(QStringLiteral("version")), QStringLiteral("1"));
    // Two rows for four objects: S to T and T to E. D acts on T as its owner task and needs no
    // transition for that.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_wfTranInst")), QStringLiteral("2"));

    // A completed flow is not found again: the next save starts another instance.
    actAs("1", "admin");
    fire(QStringLiteral("SAVE"), QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_wfFlowInst where tranid = '3'")), QStringLiteral("2"));
    EXPECT_EQ(course(QStringLiteral("3")), QStringLiteral("1|S4 T1"));
}

// Separates two questions that are easily mixed up: whether the acting user may complete T, and
// what DONE does when there is no T to complete.
TEST_P(ASWfFlowInstTest, DoneOnlyByUsersOfTheTask) {
    // isenforce matters only when no task is running: DONE is then ignored with 0 and an error
    // with 1. With a running task the further users decide how a stranger is treated. Without them
    // user 7 leaves no trace (1|S4 T1); with '7, 8' user 9 still gets D stored as complete, but T
    // stays active (1|S4 T1 D4).
    struct Case {
        const char* user;
        const char* idstr;    // further users of T
        const char* enforce;  // T's isenforce
        bool started;         // whether SAVE came first
        const char* expected; // course of the order, or the error
    } cases[] = {
        {"1", "", "0", true, "4|S4 T4 D4 E4"},
        {"7", "", "0", true, "1|S4 T1"},
        {"7", "", "1", true, "1|S4 T1"}, // not a user of a task without further users: ignored
        {"7", "'7, 8'", "0", true, "4|S4 T4 D4 E4"},
        {"9", "'7, 8'", "0", true, "1|S4 T1 D4"}, // D completes, T refuses
        {"9", "'7, 8'", "1", false, "没有流程任务，无法继续执行"},
        {"1", "", "0", false, ""},
        {"1", "", "1", false, "没有流程任务，无法继续执行"},
    };
    for (const Case& c : cases) {
        QString idstr = QString::fromUtf8(c.idstr);
        // The formula contains quotes of its own, so they are doubled for the SQL literal: '7, 8'
        // is sent as ''7, 8'' and stored as '7, 8' again.
        idstr.replace(QLatin1Char('\''), QStringLiteral("''"));
        changeDefinitions({QStringLiteral("update s_wfObject set idstr = '%1', isenforce = '%2' where flobjid = 2")
                               .arg(idstr, QLatin1String(c.enforce))});
        conn->BeginTrans();
        // Several cases leave T active. Without this cleanup, DONE in a case that skips SAVE would
        // find that old task instead of none.
        conn->ExeSQL(QStringLiteral("delete from s_wfFlowInst"));
        conn->ExeSQL(QStringLiteral("delete from s_wfObjectInst"));
        conn->CommitTrans();
        actAs("1", "admin");
        if (c.started)
            fire(QStringLiteral("SAVE"), QStringLiteral("3"));
        actAs(c.user, "someone");
        // One expected column serves both outcomes: the error text if the event failed, otherwise
        // the course, which is empty when no instance exists.
        const QString error = errorOf([&] { fire(QStringLiteral("DONE"), QStringLiteral("3")); });
        EXPECT_EQ(error.isEmpty() ? course(QStringLiteral("3")) : error, QString::fromUtf8(c.expected))
            << c.user << " " << c.idstr << " " << c.enforce;
    }
    // The further users are stored with the active task; empty formulas and items add none.
    changeDefinitions({QStringLiteral("update s_wfObject set idstr = ' ; ''7, 8,'' ; ''''' where flobjid = 2")});
    actAs("1", "admin");
    fire(QStringLiteral("SAVE"), QStringLiteral("5"));
    // The stored text holds three formulas: a blank one, '7, 8,' and ''. Only the second yields
    // users, and its trailing comma leaves an empty item that must not become a row.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_wfUserInst u inner join s_wfFlowInst f on f.flowinstid = "
                                   "u.flowinstid where f.tranid = '5' and u.employeeid in (7, 8)")),
              QStringLiteral("2"));
    // The same count without the filter on 7 and 8 shows that no further row was stored beside
    // those two.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_wfUserInst u inner join s_wfFlowInst f on f.flowinstid = "
                                   "u.flowinstid where f.tranid = '5'")),
              QStringLiteral("2"));
}

// Conditions can use the codes of objects and transitions as their statuses, the event's parameter
// by its entity code, and fields of the main record as in ORDER('amount').
TEST_P(ASWfFlowInstTest, ConditionsSeeTheInstanceTheRecordAndTheEvent) {
    // The ST condition is tested during SAVE, the TE condition during DONE. Order 1 fails amount >
    // 100, so T is never created and DONE changes nothing. In the last case TE = 4 asks for the
    // transition's own completion, which has not happened while it is being tested: T completes, E
    // is not reached and the flow stays at 1.
    struct Case {
        const char* transition; // condition of ST
        const char* end;        // condition of TE
        const char* order;
        const char* afterSave;
        const char* afterDone;
    } cases[] = {
        {"ORDER('amount') > 100", "", "3", "1|S4 T1", "4|S4 T4 D4 E4"},
        {"ORDER('amount') > 100", "", "1", "1|S4", "1|S4"},
        {"S = 4 and ORDER = '2'", "D = 4 and ST = 4 and T = 4", "2", "1|S4 T1", "4|S4 T4 D4 E4"},
        {"", "TE = 4", "2", "1|S4 T1", "1|S4 T4 D4"},
    };
    for (const Case& c : cases) {
        // The instance rows go together with the old conditions, because the last two cases use
        // the same order and the second of them must start afresh.
        changeDefinitions({QStringLiteral("delete from s_wfFlowInst"), QStringLiteral("delete from s_wfObjectInst"),
                           QStringLiteral("update s_wftransition set constr = '%1' where wftransitionid = 1")
                               .arg(QString::fromUtf8(c.transition).replace(QLatin1Char('\''), QStringLiteral("''"))),
                           QStringLiteral("update s_wftransition set constr = '%1' where wftransitionid = 2")
                               .arg(QLatin1String(c.end))});
        fire(QStringLiteral("SAVE"), QLatin1String(c.order));
        EXPECT_EQ(course(QLatin1String(c.order)), QLatin1String(c.afterSave)) << c.transition;
        fire(QStringLiteral("DONE"), QLatin1String(c.order));
        EXPECT_EQ(course(QLatin1String(c.order)), QLatin1String(c.afterDone)) << c.end;
    }
    // A refused transition is not stored.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_wfTranInst t inner join s_wfFlowInst f on "
                                   "f.flowinstid = t.flowinstid where f.tranid = '1'")),
              QStringLiteral("0"));
}

// A script on S refuses orders above 100 by setting a negative ReturnValue; its Message becomes
// the text of the error that the caller gets.
TEST_P(ASWfFlowInstTest, EventScriptsSeeTheFlowAndVetoTheBatch) {
    changeDefinitions({QStringLiteral("update s_wfObject set contstr = 'if (flow.Values[\"ORDER(''amount'')\"] > 100) "
                                      "{ Script.Message = \"金额过大\"; "
                                      "Script.ReturnValue = -1; }' where flobjid = 1")});
    EXPECT_EQ(errorOf([&] { fire(QStringLiteral("SAVE"), QStringLiteral("3")); }), QStringLiteral("金额过大"));
    // The veto must leave neither the flow row nor the row of S, whose script raised it.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_wfFlowInst")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_wfObjectInst")), QStringLiteral("0"));
    // Order 1 does not exceed the limit, so the same script lets it pass and the flow starts as
    // usual.
    fire(QStringLiteral("SAVE"), QStringLiteral("1"));
    EXPECT_EQ(course(QStringLiteral("1")), QStringLiteral("1|S4 T1"));
}

// D can complete in two ways. Fired by DONE it also completes its owner T; reached by a transition
// it completes alone, so T stays at 1 and the flow stays open.
TEST_P(ASWfFlowInstTest, TaskEventReachedByATransitionAppliesNothing) {
    // S leads straight to D, T's event: D completes without T's instance, and T stays untouched.
    changeDefinitions({QStringLiteral("insert into s_wftransition (wftransitionid, flowid, ecode, ename, constr, "
                                      "flobjid, s_w_flobjid) values (3, 1, 'SD', 'skip', '', 1, 3)")});
    fire(QStringLiteral("SAVE"), QStringLiteral("3"));
    EXPECT_EQ(course(QStringLiteral("3")), QStringLiteral("1|S4 T1 D4"));
}

TEST_P(ASWfFlowInstTest, FlowsThatListenToThemselvesStopWithAnError) {
    // X waits for S's own flow event and leads back to T, whose activation fires S's event again.
    changeDefinitions(
        {QStringLiteral("insert into s_wfObject (flobjid, flowid, ecode, ename, type, idstr, operation, isenforce) "
                        "values (5, 1, 'X', 'loop', 2, 'wf:ORDERFLOW//S', null, '0')"),
         QStringLiteral("insert into s_wftransition (wftransitionid, flowid, ecode, ename, constr, flobjid, "
                        "s_w_flobjid) values (3, 1, 'XT', 'loop', '', 5, 2)")});
    // The nesting limit turns an endless chain of events into an ordinary exception, which the
    // caller can handle by rolling back.
    EXPECT_EQ(errorOf([&] { fire(QStringLiteral("SAVE"), QStringLiteral("3")); }),
              QStringLiteral("工作流事件嵌套过深"));
    // The levels that ran before the limit was hit must not leave instances behind.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_wfFlowInst")), QStringLiteral("0"));
}

// Flow 0 names a flow that is read after it, so the link cannot depend on the source being there
// already. The path also has blanks around it and a lower-case flow code, and must still match.
TEST_P(ASWfFlowInstTest, OtherFlowsFollowWhateverTheLoadOrder) {
    // WATCH (loaded first) starts when ORDERFLOW's instance starts.
    changeDefinitions(
        {QStringLiteral("insert into s_wfflow (flowid, ecode, ename, entityid, tranmemo, mainds, closestatus) values "
                        "(0, 'WATCH', 'watch', 2, 'w{ORDER}', '', '0')"),
         QStringLiteral("insert into s_wfObject (flobjid, flowid, ecode, ename, type, idstr, operation, isenforce) "
                        "values (10, 0, 'W', 'seen', 2, ' wf:orderflow//S ', 1, '0')")},
        QString());
    // An empty id reloads all flows, 1 only the flow being watched and 0 only the watcher. The
    // link has to survive the replacement of either end.
    for (const char* reload : {"", "1", "0"}) {
        manager->loadWorkflows(QLatin1String(reload));
        conn->BeginTrans();
        conn->ExeSQL(QStringLiteral("delete from s_wfFlowInst"));
        conn->CommitTrans();
        fire(QStringLiteral("SAVE"), QStringLiteral("2"));
        EXPECT_EQ(value(QStringLiteral("select wfstatus from s_wfFlowInst where flowid = 0 and tranid = '2'")),
                  QStringLiteral("1"))
            << reload;
        // The memo w{ORDER} becomes w2, so the parameter of the original entity event reaches the
        // second flow too.
        EXPECT_EQ(value(QStringLiteral("select tranmemo from s_wfFlowInst where flowid = 0")), QStringLiteral("w2"));
    }
}

// Both events run before the commit, so DONE can find the instance only by reading rows that SAVE
// wrote in the still open transaction.
TEST_P(ASWfFlowInstTest, EventsOfOneBatchFindTheRowsTheEarlierOnesStored) {
    conn->BeginTrans();
    for (const char* event : {"SAVE", "DONE"}) {
        ASWfEntityEvent entityEvent(conn.get(), nullptr, QStringLiteral("ORDER"), QLatin1String(event));
        // The record's id travels as a parameter named after the entity code, which is also the
        // name that memos and conditions use.
        entityEvent.getParams()->setValue(QStringLiteral("ORDER"), PCVariant(QStringLiteral("3")));
        manager->getDispather()->fireEvent(&entityEvent);
    }
    conn->CommitTrans();
    EXPECT_EQ(course(QStringLiteral("3")), QStringLiteral("4|S4 T4 D4 E4"));
    // A second instance here would mean that DONE had missed the uncommitted one.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_wfFlowInst")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_wfTranInst")), QStringLiteral("2"));
}

// Counts saves through the hook that the edit service calls, noting for each the edit's ERI and
// the flow status it carried.
TEST_P(ASWfFlowInstTest, EverySaveRunsTheInstanceEditsSave) {
    QStringList saves;
    // The hook is shared by the whole process and setting it returns the former one, which has to
    // be kept for putting back.
    ASEditSvr::AfterSaveHook previous = ASEditSvr::setAfterSaveAdapterHook([&](ASEditSvr& edit) {
        QVTable& flow = *edit.getDataSetByIndex(0)->getClientDS();
        flow.first();
        saves << edit.GetERI() + QLatin1Char(':') + flow.fieldByName(u"wfstatus").asString();
    });
    // A destructor puts the hook back even if an event throws. Being declared after saves, it also
    // runs before that list is destroyed, so the hook never outlives what it refers to.
    struct Restore {
        ASEditSvr::AfterSaveHook hook;
        ~Restore() { ASEditSvr::setAfterSaveAdapterHook(std::move(hook)); }
    } restore{std::move(previous)};
    fire(QStringLiteral("SAVE"), QStringLiteral("3"));
    fire(QStringLiteral("DONE"), QStringLiteral("3"));
    // One save for each event, although DONE changes several objects: status 1 after the start, 4
    // after completion.
    EXPECT_EQ(saves, QStringList(
                         {QStringLiteral("QVDEMO.WORKFLOWINST.EDIT:1"), QStringLiteral("QVDEMO.WORKFLOWINST.EDIT:4")}));
}

// DONE has to load the stored instance before it can act, so rows damaged after a good SAVE
// surface as an error there.
TEST_P(ASWfFlowInstTest, StoredRowsTheFlowDoesNotKnowStopTheLoad) {
    // The first two changes point to definitions that do not exist, and the message ends with the
    // unknown id. The third takes away a transition's target instance.
    struct Case {
        const char* change;
        const char* error;
    } cases[] = {
        {"update s_wfObjectInst set flobjid = 99 where flobjid = 2", "错误流程对象类型,不存在组件类型定义99"},
        {"update s_wfTranInst set wftransitionid = 98", "错误流程对象类型,不存在转移类型定义98"},
        {"update s_wfTranInst set s_w_wfobjectinstid = 0", "转移没有来源或者去向组件"},
    };
    for (const Case& c : cases) {
        // Clears what the case before damaged, so that the error can come only from this case's
        // change.
        conn->BeginTrans();
        conn->ExeSQL(QStringLiteral("delete from s_wfFlowInst"));
        conn->ExeSQL(QStringLiteral("delete from s_wfObjectInst"));
        conn->ExeSQL(QStringLiteral("delete from s_wfTranInst"));
        conn->CommitTrans();
        fire(QStringLiteral("SAVE"), QStringLiteral("3"));
        conn->BeginTrans();
        conn->ExeSQL(QLatin1String(c.change));
        conn->CommitTrans();
        EXPECT_EQ(errorOf([&] { fire(QStringLiteral("DONE"), QStringLiteral("3")); }), QString::fromUtf8(c.error))
            << c.change;
    }
}

TEST(ASWfObjectInst, TemporaryIDsComeFromOneCounter) {
    const qint64 first = ASWfObjectInst::newTempID().toLongLong();
    EXPECT_LT(first, 0);
    std::atomic<int> clashes{0};
    std::vector<std::thread> threads;
    // Each thread appends to its own list, so the lists need no lock; they are read only after the
    // joins.
    QList<qint64> seen[4];
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i)
                seen[t].append(ASWfObjectInst::newTempID().toLongLong());
        });
    for (std::thread& t : threads)
        t.join();
    QSet<qint64> all;
    for (const auto& list : seen)
        for (qint64 id : list) {
            // The counter runs downwards, so an id drawn later must lie below the first one. A
            // repeated id or one that is not lower counts as a clash.
            if (all.contains(id) || id >= first)
                ++clashes;
            all.insert(id);
        }
    EXPECT_EQ(clashes.load(), 0);
}

// The flow's memo and T's memo are changed together, always to the same letter. An event that took
// one from the old definitions and the other from the new would store a pair that differs.
TEST_P(ASWfFlowInstTest, ReloadsOnAnotherThreadNeverSplitAnEvent) {
    // The pair must agree before the threads start, since events may run ahead of the first
    // reload.
    changeDefinitions({QStringLiteral("update s_wfflow set tranmemo = 'B' where flowid = 1"),
                       QStringLiteral("update s_wfObject set tranmemo = 'B' where flobjid = 2")});
    std::atomic<bool> done{false};
    // Both threads add to the list of failures, so each append takes this lock.
    std::mutex failuresLock;
    QStringList failures;
    auto failed = [&](const QString& where, const std::exception& error) {
        std::lock_guard<std::mutex> guard(failuresLock);
        failures.append(where + QStringLiteral(": ") + qv::messageOf(error));
    };
    std::thread reloader([&] {
        // The thread works on a connection of its own, because conn is in use by the events
        // meanwhile.
        auto c = demo->getInvoker()->CreateDBConnection();
        for (int round = 0; round < 20; ++round) {
            const QString tag = round % 2 ? QStringLiteral("B") : QStringLiteral("A");
            // An exception leaving the thread's function would end the whole process, so it is
            // noted as a failure instead.
            try {
                c->BeginTrans();
                c->ExeSQL(QStringLiteral("update s_wfflow set tranmemo = ? where flowid = 1"), {PCVariant(tag)});
                c->ExeSQL(QStringLiteral("update s_wfObject set tranmemo = ? where flobjid = 2"), {PCVariant(tag)});
                c->CommitTrans();
                // Rounds 0, 3, 6 and so on reload everything, the others only flow 1, so both
                // kinds of reload run against the events.
                manager->loadWorkflows(round % 3 ? QStringLiteral("1") : QString());
            } catch (const std::exception& error) {
                failed(QStringLiteral("reload"), error);
            }
        }
        done = true;
    });
    int order = 1000;
    // Runs as long as the reloads do, and for ten events at least. The number rises even when an
    // event fails, so the loop comes to an end, and each new number starts an instance of its own.
    while (!done || order < 1010) {
        try {
            fire(QStringLiteral("SAVE"), QString::number(order++));
        } catch (const std::exception& error) {
            failed(QStringLiteral("event"), error);
        }
    }
    // After the join only this thread is left, so failures can be read without the lock.
    reloader.join();
    EXPECT_EQ(failures.join(QLatin1Char('\n')), QString());
    ASQuery q(conn.get());
    q.SQL = QStringLiteral("select f.tranmemo, o.tranmemo from s_wfFlowInst f inner join s_wfObjectInst o on "
                           "o.flowinstid = f.flowinstid where o.flobjid = 2");
    q.Open();
    // Without a minimum, an empty result would pass the comparison below unnoticed.
    EXPECT_GE(q.RecordCount(), 10);
    for (q.First(); !q.Eof(); q.Next())
        EXPECT_EQ(q.AsString(0), q.AsString(1));
}

INSTANTIATE_TEST_SUITE_P(Engines, ASWfFlowInstTest, QV_ENGINES);
