// Posting and un-posting through the processing service: the service hands each command to the
// requirement of its ERI and refuses everything while a run is under way; the requirement sends
// one TRANJZ batch, lists the server's lines numbered and tells the open pages of the new states.
#include "tests/client/DataSetTestWorld.h"
#include "tests/client/ServiceTestWorld.h"
#include "tests/client/UserTestWorld.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/server/PPThreadable.h"
#include "client/edit/processing/PPDomainTranReqJZ.h"
#include "client/edit/processing/PPDomainTranSvr.h"
#include "client/edit/processing/TPPFrameInPanel_TranByDate.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCStringList.h"

#include <QDateTime>
#include <QListWidget>

namespace {

// The requirement with the server scripted: the batch is noted and answered with the messages
// given, as a success or (with fail) as a failure; the packets it would broadcast are noted.
class NotingTranReqJZ : public PPDomainTranReqJZ {
public:
    using PPDomainTranReqJZ::PPDomainTranReqJZ;
    // Notes the question and answers with the scripted names. An empty text means that nobody is
    // editing the records, so the requirement has nothing to ask the user.
    QString ServerIsEditing(const QString& eri, const QString& ids) override {
        asked << QStringLiteral("editing:") + eri + QLatin1Char(':') + ids;
        return editors;
    }
    // Answers 1 for any record. That is why the packet after un-posting is expected as "7=1,8=1":
    // the states in it are the ones read back here.
    int ServerGetStatus(const QString& eri, const QString& id) override {
        asked << QStringLiteral("status:") + eri + QLatin1Char(':') + id;
        return 1;
    }
    PCLoginSession* ServerSession() override { return nullptr; }
    // Takes the place of the server run: notes the batch, packs the scripted messages into results
    // made from that batch and ends the run through the base's success or failure handling, which
    // lists lines, beeps and sends states.
    void RunBatch(PPBatchJob& job) override {
        // Thrown before anything is noted, so a run that fails this way leaves no batch, no range
        // and no result behind.
        if (!runError.isEmpty())
            throw Exception(runError);
        PCCommands* batch = job.GetCommands();
        // Just the first command is looked at; the count noted below lets a test see that there is
        // no second one.
        PCCommand* c = batch->GetCommandByIndex(0);
        // Later tests read this list by position: 7 is the verb, 8 the IDs and 9 the error limit.
        // A field inserted before them shifts those expectations.
        batches << QStringList{batch->ERI,
                               batch->InTran ? "TRUE" : "FALSE",
                               batch->ErrorContinue ? "TRUE" : "FALSE",
                               QString::number(batch->GetCommandCount()),
                               c->ServiceName,
                               c->ERI,
                               c->Action,
                               c->Verb,
                               c->getIDs(),
                               c->GetParams(QStringLiteral("asMaxError"))};
        // A run by selection sets neither date and is noted as "/"; a run by range reads like
        // "45292.5/45322".
        range << c->GetParams(QStringLiteral("asBeginDate")) + QLatin1Char('/') +
                     c->GetParams(QStringLiteral("asEndDate"));
        // Read in the middle of the run, since afterwards the flag is cleared again and could no
        // longer show that it had been set.
        processingDuringRun = GetProcessing();
        PCResults results(batch);
        PCResult* first = results.AddItem(-1, c);
        for (const QString& m : messages)
            first->MessageList->Add(m);
        if (fail)
            ProcessError(&results);
        else
            ProcessSucess(&results);
    }
    // Writes the packet as its type, a colon and the state of each ID, such as "1:7=2,8=2", and
    // sends it nowhere. The IDs are looked up under the requirement's own ERI.
    void SendPacket(PPDataPack& packet) override {
        QStringList states;
        for (const QString& id : packet.GetIDsOfERI(GetERI()).split(QLatin1Char('~')))
            states << id + QLatin1Char('=') + packet.GetPropOfID(GetERI(), id, QStringLiteral("estatus"));
        packets << QString::number(packet.Type) + QLatin1Char(':') + states.join(QLatin1Char(','));
    }
    // Without a frame the list is empty, so a test can ask for the lines before or after a run.
    QStringList lines() const { return GetFrame() ? GetFrame()->GetInfoList() : QStringList(); }

    // The script and the notes live as long as the requirement, which the service keeps from one
    // command to the next. A test with several cases sets or clears the members it uses in each of
    // them.
    QString editors;
    QStringList messages;
    bool fail = false;
    // When not empty, the batch fails with this text as an exception, in contrast to fail, which
    // lets the run end with a failed result.
    QString runError;
    bool processingDuringRun = false;
    QStringList asked;
    QList<QStringList> batches;
    QStringList range; // asBeginDate/asEndDate of each batch
    QStringList packets;
};

// The definitions below name this class in PROGID, so the service can make it by name like any
// other requirement.
const PPClassRegistration notingRegistration("NotingTranReqJZ", PPMakeWithParam<NotingTranReqJZ>);

// JZ carries a complete action, POST, and BARE, which lacks the posting definition. JZ2 is a
// second requirement of the same class, for commands that arrive while JZ is busy. FVS names a
// class that is no requirement.
const char* const kOrder = "<ORDER>"
                           "<ATTRIBUTE CODE='TRANSVR' PROGID='PPDomainTranSvr'/>"
                           "<ATTRIBUTE CODE='FVS' PROGID='PPDomainFieldValueSetSvr'/>"
                           "<ATTRIBUTE CODE='JZ' PROGID='NotingTranReqJZ' SVRERI='..TRANSVR'><ACTIONS>"
                           "<ACTION CODE='POST' NAME='订单过账'><TRANMNGR ERI='.ORDER.POST' ACTION='DEFAULT'/>"
                           "<PROCESS CAPTION='过账' TITLE='订单过账'/><UNPROCESS CAPTION='反过账' TITLE='订单反过账'/>"
                           "</ACTION>"
                           "<ACTION CODE='BARE' NAME='无定义'/>"
                           "</ACTIONS></ATTRIBUTE>"
                           "<ATTRIBUTE CODE='JZ2' PROGID='NotingTranReqJZ'><ACTIONS>"
                           "<ACTION CODE='POST' NAME='另一个'><TRANMNGR ERI='.ORDER.POST' ACTION='DEFAULT'/>"
                           "<PROCESS CAPTION='过账' TITLE='t'/><UNPROCESS CAPTION='反过账' TITLE='t'/></ACTION>"
                           "</ACTIONS></ATTRIBUTE>"
                           "</ORDER>";

class PPDomainTranReqJZTest : public ServiceWorld {
protected:
    // The definition is added before the service is made on the entity. The service gets no sheet,
    // so these tests run without a window.
    void SetUp() override {
        ServiceWorld::SetUp();
        defs.addEntity(QStringLiteral("DEMO.ORDER"), QString::fromUtf8(kOrder));
        service = std::make_unique<PPDomainTranSvr>(order, QStringLiteral("TRANSVR"), nullptr);
    }
    // A command of the service with the packet's IDs for DEMO.ORDER.JZ.
    void run(const QString& eri, const QString& verb, const QString& ids, const QString& action = "POST") {
        // The IDs are filed under DEMO.ORDER.JZ whatever ERI the command names. The action
        // defaults to POST and becomes the requirement's action when the service hands the command
        // on.
        PPCommand command(eri, action, verb);
        PPDataPack packet(dptCommand);
        packet.SetIDsOfERI(QStringLiteral("DEMO.ORDER.JZ"), ids);
        service->ExeCommand(&command, &packet);
    }
    NotingTranReqJZ* requirement(const char* eri = "DEMO.ORDER.JZ") {
        // The cast is unchecked. It holds for JZ and JZ2, whose definitions name the noting class,
        // and must not be used with an ERI of another class such as FVS.
        return static_cast<NotingTranReqJZ*>(service->GetRequirement(QString::fromUtf8(eri)));
    }
    QStringList sysMessages() const {
        QStringList found;
        for (const QString& a : user.asked)
            if (a.startsWith(QLatin1String("sys:")))
                found << a.mid(4);
        return found;
    }
    // Declared before the service, so it is destroyed after it and a message shown while the
    // service goes away still finds its user.
    ScriptedUserInstalled user;
    std::unique_ptr<PPDomainTranSvr> service;
};

} // namespace

// Case and surrounding blanks do not make a new requirement: three spellings lead to the same
// object and the count stays 1. The verb is unknown on purpose, so the action is taken over while
// nothing runs and nothing is reported.
TEST_F(PPDomainTranReqJZTest, OneRequirementAnswersEverySpellingOfItsERIAndCarriesTheCommandsAction) {
    NotingTranReqJZ* first = requirement();
    const struct {
        const char* eri;
        const char* action;
    } cases[] = {{" demo.order.jz ", "POST"}, {"DEMO.ORDER.JZ", "BARE"}, {"Demo.Order.Jz  ", "POST"}};
    for (const auto& c : cases) {
        run(QString::fromUtf8(c.eri), QStringLiteral("NoSuchVerb"), QString(), QString::fromUtf8(c.action));
        EXPECT_EQ(requirement(c.eri), first) << c.eri;
        EXPECT_EQ(first->ActionCode, QString::fromUtf8(c.action)) << c.eri;
    }
    EXPECT_EQ(service->Requirements->Count(), 1);
    EXPECT_TRUE(sysMessages().isEmpty()) << sysMessages().join('|').toStdString();
}

// The attribute exists, but its class is not a requirement. The service names the ERI in a system
// message and keeps nothing in its list, so the count stays 0.
TEST_F(PPDomainTranReqJZTest, ARequirementThatCannotBeMadeIsReported) {
    const struct {
        const char* eri;
        const char* shown;
    } cases[] = {
        {"DEMO.ORDER.FVS", "无法建立需求对象:DEMO.ORDER.FVS"},
    };
    for (const auto& c : cases) {
        user.asked.clear();
        run(QString::fromUtf8(c.eri), QStringLiteral("TrnProcess"), QStringLiteral("7"));
        ASSERT_FALSE(sysMessages().isEmpty()) << c.eri;
        EXPECT_TRUE(sysMessages().last().contains(QString::fromUtf8(c.shown))) << sysMessages().last().toStdString();
    }
    EXPECT_EQ(service->Requirements->Count(), 0);
}

// The lock covers the whole service: with JZ marked busy, a command for JZ2 is refused as well.
// Closing is refused by the service and by the busy requirement, and allowed again once the mark
// is gone.
TEST_F(PPDomainTranReqJZTest, WhileARunIsUnderWayEveryCommandAndTheClosingAreRefused) {
    NotingTranReqJZ* busy = requirement();
    NotingTranReqJZ* other = requirement("DEMO.ORDER.JZ2");
    EXPECT_EQ(service->CanCloseAnswer(), 1);
    busy->SetProcessing(true);
    run(QStringLiteral("DEMO.ORDER.JZ2"), QStringLiteral("TrnProcess"), QStringLiteral("7"));
    EXPECT_TRUE(other->batches.isEmpty());
    EXPECT_EQ(sysMessages(), QStringList{"正在由任务进行中，不能重复启动处理任务"});
    // The service itself accepts the change of environment; the refusal comes from the requirement
    // that is running.
    EXPECT_TRUE(service->EnvIDChanged(nullptr, nullptr));
    EXPECT_FALSE(busy->EnvIDChanged(nullptr, nullptr));
    market.messages.clear();
    // The answer is 1 when the page may close and -1 when it may not, and the refusal also leaves
    // a message in the market.
    EXPECT_EQ(service->CanCloseAnswer(), -1);
    EXPECT_EQ(market.messages, QStringList{"正在处理数据不能关闭"});
    EXPECT_FALSE(service->CanClose());
    bool mayClose = true;
    busy->CloseQuery(nullptr, mayClose);
    EXPECT_FALSE(mayClose);
    busy->SetProcessing(false);
    // mayClose still holds the false of the refusal, so this call must set it to true.
    busy->CloseQuery(nullptr, mayClose);
    EXPECT_TRUE(mayClose);
    EXPECT_EQ(service->CanCloseAnswer(), 1);
}

// Follows a run from the question about other editors to the packet with the new states. Posting
// asks who edits the records and, if someone does, the user; un-posting skips both and reads the
// states back after the run.
TEST_F(PPDomainTranReqJZTest, ARunBySelectionSendsOneTRANJZBatchAndTellsThePagesTheNewStates) {
    const struct {
        const char* verb;
        const char* editors; // the server's answer to who edits the records
        // 6 is yes and 7 is no. The last row scripts a no that is never asked for, and the run
        // goes ahead all the same.
        int answer;          // the user's answer to the question
        const char* asked;   // the server's questions
        const char* sent;    // the batch's VERB; empty: none
        const char* packet;  // the status packet; empty: none
    } cases[] = {
        // No: nothing is sent and no frame is shown
        {"TrnProcess", "李四", 7, "editing:DEMO.ORDER.DATA:7~8", "", ""},
        {"TrnProcess", "", 6, "editing:DEMO.ORDER.DATA:7~8", "PROCESS", "1:7=2,8=2"},
        {"TrnProcess", "李四", 6, "editing:DEMO.ORDER.DATA:7~8", "PROCESS", "1:7=2,8=2"},
        // un-posting never asks, and reads each record's state back
        {"trnunprocess", "李四", 7, "status:DEMO.ORDER.JZ:7|status:DEMO.ORDER.JZ:8", "UNPROCESS", "1:7=1,8=1"},
    };
    // The cases share one requirement, and a frame once made stays. The refused run therefore has
    // to come first, or its check for no frame would find the frame of an earlier run.
    for (const auto& c : cases) {
        NotingTranReqJZ* r = requirement();
        r->asked.clear(), r->batches.clear(), r->packets.clear();
        r->editors = QString::fromUtf8(c.editors);
        market.messages.clear();
        market.boxAnswers = {c.answer};
        run(QStringLiteral("DEMO.ORDER.JZ"), QString::fromUtf8(c.verb), QStringLiteral("7~8"));
        EXPECT_EQ(r->asked.join(QLatin1Char('|')), QString::fromUtf8(c.asked)) << c.verb << c.editors;
        // The question must appear exactly when someone is editing and the verb is the posting
        // one. The verb is trimmed and upper-cased for the comparison because the table spells one
        // in lower case.
        EXPECT_EQ(market.messages.isEmpty(), !*c.editors || qv::upTrim(c.verb) != "TRNPROCESS") << c.verb;
        if (!market.messages.isEmpty()) {
            EXPECT_EQ(market.messages[0], QStringLiteral("数据正在被李四编辑,是否继续?"));
        }
        if (*c.sent) {
            ASSERT_EQ(r->batches.size(), 1) << c.verb;
            // One command in one transaction that does not go on after an error, with both IDs in
            // it and an error limit of 1000.
            EXPECT_EQ(r->batches[0], (QStringList{"DEMO", "TRUE", "FALSE", "1", "TRANJZ", "DEMO.ORDER.POST", "DEFAULT",
                                                  QString::fromUtf8(c.sent), "7~8", "1000"}));
            EXPECT_EQ(r->range.last(), QStringLiteral("/")) << "a run by selection sends no range";
            EXPECT_TRUE(r->processingDuringRun);
        } else {
            EXPECT_TRUE(r->batches.isEmpty()) << c.verb;
            EXPECT_EQ(r->GetFrame(), nullptr) << "a refused run shows no frame";
        }
        EXPECT_EQ(r->packets.join(QLatin1Char('|')), QString::fromUtf8(c.packet)) << c.verb << c.editors;
        EXPECT_FALSE(r->GetProcessing());
        EXPECT_FALSE(market.GetTaskTimer());
    }
    // Without records selected for the requirement's ERI nothing happens.
    NotingTranReqJZ* r = requirement();
    r->batches.clear();
    // Blanks count as no selection, so the command ends before a batch is built.
    run(QStringLiteral("DEMO.ORDER.JZ"), QStringLiteral("TrnProcess"), QStringLiteral("  "));
    EXPECT_TRUE(r->batches.isEmpty());
}

// The number is the message's position, not the count of lines shown, and it is padded to the
// width of the largest: three messages give "1.", twelve give " 1.". The elapsed time takes the
// next number after the messages.
TEST_F(PPDomainTranReqJZTest, TheServersLinesAreNumberedByPositionWithTheElapsedTimeLast) {
    QStringList thirteen;
    // Twelve messages are enough: the line with the elapsed time becomes the thirteenth.
    for (int i = 1; i <= 12; ++i)
        thirteen << QStringLiteral("m%1").arg(i);
    const struct {
        const char* name;
        QStringList messages;
        QStringList lines;
    } cases[] = {
        {"three", {"甲", "乙", "丙"}, {"1.甲", "2.乙", "3.丙"}},
        {"a blank item is skipped but counted", {"甲", "  ", "丙"}, {"1.甲", "3.丙"}},
        {"thirteen lines", thirteen, {}},
    };
    for (const auto& c : cases) {
        NotingTranReqJZ* r = requirement();
        r->messages = c.messages;
        run(QStringLiteral("DEMO.ORDER.JZ"), QStringLiteral("TrnUnprocess"), QStringLiteral("7"));
        const QStringList lines = r->lines();
        // A short run may leave this text blank, and then no line is added. Both outcomes are
        // accepted, so the test does not depend on how fast the machine is.
        const QString elapsed = market.GetTaskMessage();
        // An empty list of expected lines marks the long case, which is checked at chosen places:
        // the first line, the last with one digit and the last message.
        if (c.lines.isEmpty()) {
            ASSERT_EQ(lines.size(), qv::trimStr(elapsed).isEmpty() ? 12 : 13) << c.name;
            EXPECT_EQ(lines[0], QStringLiteral(" 1.m1"));
            EXPECT_EQ(lines[8], QStringLiteral(" 9.m9"));
            EXPECT_EQ(lines[11], QStringLiteral("12.m12"));
            if (lines.size() == 13) {
                EXPECT_EQ(lines[12], QStringLiteral("13.") + elapsed);
            }
        } else {
            QStringList expected = c.lines;
            // The number 4 fits both short cases, because the blank message was counted: "甲",
            // blank, "丙" gives 1 and 3, and the time still gets 4.
            if (!qv::trimStr(elapsed).isEmpty())
                expected << QStringLiteral("4.") + elapsed;
            EXPECT_EQ(lines, expected) << c.name;
        }
        EXPECT_EQ(user.sounds, QStringList{"beep"}) << c.name;
        user.sounds.clear();
    }
}

// The server answers, but with a failure: its lines are listed as after a success, three beeps
// replace the single one and a general message points to the list. No packet goes out, since no
// state has changed.
TEST_F(PPDomainTranReqJZTest, AFailedRunListsTheLinesBeepsThreeTimesAndSendsNoState) {
    NotingTranReqJZ* r = requirement();
    r->messages = {QStringLiteral("订单2过账失败")};
    r->fail = true;
    run(QStringLiteral("DEMO.ORDER.JZ"), QStringLiteral("TrnProcess"), QStringLiteral("1~2"));
    ASSERT_FALSE(r->lines().isEmpty());
    EXPECT_EQ(r->lines()[0], QStringLiteral("1.订单2过账失败"));
    EXPECT_EQ(user.sounds, (QStringList{"beep", "beep", "beep"}));
    EXPECT_EQ(sysMessages(), QStringList{"处理错误,请查看错误信息"});
    EXPECT_TRUE(r->packets.isEmpty());
    EXPECT_FALSE(r->GetProcessing());
    EXPECT_FALSE(market.GetTaskTimer());
}

// Two ways to fail before a result exists: the batch throws, or the BARE action has no definition
// to build a batch from. In both the error is shown, the running mark and the task timer are off
// again and no states are sent.
TEST_F(PPDomainTranReqJZTest, AnErrorBeforeTheRunEndsLeavesNothingMarkedRunning) {
    const struct {
        const char* action;
        const char* error; // set up to fail the batch
        const char* shown;
    } cases[] = {
        {"POST", "服务器不可用", "服务器不可用"},
        {"BARE", "", "错误属性定义"},
    };
    for (const auto& c : cases) {
        user.asked.clear();
        NotingTranReqJZ* r = requirement();
        // Set in each case, so the second one, with an empty text, fails for its lacking
        // definition and not for the error scripted before.
        r->runError = QString::fromUtf8(c.error);
        run(QStringLiteral("DEMO.ORDER.JZ"), QStringLiteral("TrnUnprocess"), QStringLiteral("7"),
            QString::fromUtf8(c.action));
        ASSERT_FALSE(sysMessages().isEmpty()) << c.action;
        EXPECT_TRUE(sysMessages().last().contains(QString::fromUtf8(c.shown))) << sysMessages().last().toStdString();
        EXPECT_FALSE(r->GetProcessing()) << c.action;
        EXPECT_FALSE(market.GetTaskTimer()) << c.action;
        EXPECT_TRUE(r->packets.isEmpty()) << c.action;
    }
}

// The window verb shows the frame with its date fields and sends nothing by itself; the buttons
// then send a batch with the range and without IDs. The query button sends PROCESSINFO, the
// process button PROCESS.
TEST_F(PPDomainTranReqJZTest, TheDateRangeRunsSendTheDaysWithTheTimeAsFractionAndNoState) {
    NotingTranReqJZ* r = requirement();
    run(QStringLiteral("DEMO.ORDER.JZ"), QStringLiteral("TrnProcessWin"), QString());
    ASSERT_NE(r->GetFrame(), nullptr);
    // isHidden tells whether the group was hidden itself. isVisible would be false here in any
    // case, as no window is on the screen.
    EXPECT_FALSE(r->GetFrame()->GroupBox1->isHidden());
    EXPECT_EQ(r->GetFrame()->GetCaption(), QStringLiteral("过账"));
    // Dates travel as day numbers with the time as fraction: noon of January 1, 2024 is 45292.5
    // and midnight of January 31, thirty days after the first, is 45322.
    r->GetFrame()->SetBeginDate(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
    r->GetFrame()->SetEndDate(QDateTime(QDate(2024, 1, 31), QTime(0, 0)));
    const struct {
        const char* name;
        std::function<void()> press;
        const char* verb;
    } cases[] = {
        {"处理", [r] { r->GetFrame()->cxButton2->click(); }, "PROCESS"},
        {"查询", [r] { r->GetFrame()->cxButton1->click(); }, "PROCESSINFO"},
    };
    for (const auto& c : cases) {
        r->batches.clear();
        c.press();
        ASSERT_EQ(r->batches.size(), 1) << c.name;
        EXPECT_EQ(r->batches[0][7], QString::fromUtf8(c.verb));
        EXPECT_EQ(r->batches[0][8], QString());
        EXPECT_EQ(r->range.last(), QStringLiteral("45292.5/45322")) << c.name;
        EXPECT_EQ(r->batches[0][9], QStringLiteral("1000")) << c.name;
    }
    // Checked after both buttons: neither the count nor the posting by range sends a state packet.
    EXPECT_TRUE(r->packets.isEmpty());
}

namespace {

// The sample enterprise on each engine: the list's 过账 and 反过账 of the order's posting
// requirement through the processing service, against the real posting service and stock ledger.
class TranSampleWorld : public DataSetWorld, public ::testing::WithParamInterface<TestEngine> {
protected:
    void SetUp() override { start(GetParam()); }
    // Reads the database through a connection of its own that ends with the call, so the tests see
    // what was really stored and not what the client holds.
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    // The IDs are filed under the entity QVDEMO.ORDER, while the command goes to its attribute
    // TRANREQ. The verbs that just show the frame are sent with empty IDs.
    void run(PPDomainTranSvr* svr, const char* verb, const char* ids) {
        PPCommand command(QStringLiteral("QVDEMO.ORDER.TRANREQ"), QStringLiteral("POST"), QString::fromLatin1(verb));
        PPDataPack packet(dptCommand);
        packet.SetIDsOfERI(QStringLiteral("QVDEMO.ORDER"), QString::fromLatin1(ids));
        svr->ExeCommand(&command, &packet);
    }
    // estatus of the sample's orders 1 to 3, "~"-joined.
    QString states() {
        QStringList found;
        for (int id = 1; id <= 3; ++id)
            found << value(QStringLiteral("select estatus from t_order where orderid = %1").arg(id));
        return found.join(QLatin1Char('~'));
    }
    // Counts the ledger rows of the three orders. Each order has two lines, so two posted orders
    // give "4" and three give "6".
    QString ledgerRows() {
        return value(QStringLiteral("select count(*) from t_stockline where entityid = 2 and ywid in (1, 2, 3)"));
    }
    // Returns null when the login fails, so that the calling test can stop with its own assertion;
    // an assertion of that kind cannot be used in a function that returns a value.
    std::unique_ptr<PPDomainTranSvr> loggedInService() {
        if (!login("admin", "admin"))
            return nullptr;
        PPEntity* order = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("ORDER"));
        return std::make_unique<PPDomainTranSvr>(order, QStringLiteral("TRANSVR"), nullptr);
    }
    PPDomainTranReqJZ* requirementOf(PPDomainTranSvr* svr) {
        return qobject_cast<PPDomainTranReqJZ*>(svr->GetRequirement(QStringLiteral("QVDEMO.ORDER.TRANREQ")));
    }
};

} // namespace

// The second step takes back what the first has posted, so the order of the steps matters. Orders
// 2 and 3 go from 1 to 2 with four ledger rows, then back to 1 with none.
TEST_P(TranSampleWorld, TheSelectedOrdersArePostedIntoTheLedgerAndTakenBackInOneRunEach) {
    auto svr = loggedInService();
    ASSERT_NE(svr, nullptr);
    const struct {
        const char* verb;
        const char* states;     // estatus of orders 2 and 3 afterwards
        const char* ledgerRows; // ledger rows (one per order line) of orders 2 and 3 afterwards
        const char* sounds;
    } steps[] = {
        {"TrnProcess", "2~2", "4", "beep"},
        {"TrnUnprocess", "1~1", "0", "beep"},
    };
    for (const auto& s : steps) {
        user.asked.clear(), user.sounds.clear();
        run(svr.get(), s.verb, "2~3");
        EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 2")) + QLatin1Char('~') +
                      value(QStringLiteral("select estatus from t_order where orderid = 3")),
                  QString::fromLatin1(s.states))
            << s.verb << user.asked.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_stockline where entityid = 2 and ywid in (2, 3)")),
                  QString::fromLatin1(s.ledgerRows))
            << s.verb;
        EXPECT_EQ(user.sounds.join(QLatin1Char('|')), QString::fromLatin1(s.sounds)) << s.verb;
        PPDomainTranReqJZ* r = requirementOf(svr.get());
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->GetFrame(), nullptr);
        const QStringList lines = r->GetFrame()->GetInfoList();
        EXPECT_FALSE(lines.isEmpty()) << s.verb;
        if (!lines.isEmpty()) {
            // The number may be padded with a blank when there are ten lines or more, so the line
            // is trimmed before it is compared.
            EXPECT_TRUE(lines[0].trimmed().startsWith(QStringLiteral("1."))) << lines[0].toStdString();
        }
        EXPECT_FALSE(r->GetProcessing());
    }
}

// The frame's date range: 查询 counts, 处理 posts or un-posts the orders whose posting day falls
// in the range (both ends' days included), in one server run each; no status packet follows.
TEST_P(TranSampleWorld, TheFramesDateRangeCountsPostsAndTakesBackTheOrdersOfItsDays) {
    auto svr = loggedInService();
    ASSERT_NE(svr, nullptr);
    // Each row starts from the state the row before has left. The count alone changes nothing;
    // January 10 to 20 posts orders 2 and 3; February finds none; un-posting January counts three
    // orders but leaves order 1 at 7, as it was never posted; the last row posts all three.
    const struct {
        const char* verb; // shows the frame: posting or un-posting
        const char* button;
        QDate begin, end;
        const char* counted; // the server's count of the range's orders
        const char* states;  // estatus of orders 1 to 3 afterwards (order 1 starts audited, 7)
        const char* ledgerRows;
    } cases[] = {
        {"TrnProcessWin", "查询", {2024, 1, 1}, {2024, 1, 31}, "范围内共有记录数 3 条。", "7~1~1", "0"},
        // the end's whole day counts: order 3 is of January 20
        {"TrnProcessWin", "处理", {2024, 1, 10}, {2024, 1, 20}, "范围内共有记录数 2 条。", "7~2~2", "4"},
        {"TrnProcessWin", "处理", {2024, 2, 1}, {2024, 2, 29}, "范围内共有记录数 0 条。", "7~2~2", "4"},
        {"TrnUnprocessWin", "处理", {2024, 1, 1}, {2024, 1, 31}, "范围内共有记录数 3 条。", "7~1~1", "0"},
        {"TrnProcessWin", "处理", {2024, 1, 1}, {2024, 1, 31}, "范围内共有记录数 3 条。", "2~2~2", "6"},
    };
    for (const auto& c : cases) {
        user.asked.clear(), user.sounds.clear();
        run(svr.get(), c.verb, "");
        PPDomainTranReqJZ* r = requirementOf(svr.get());
        ASSERT_NE(r, nullptr);
        TPPFrameInPanel_TranByDate* frame = r->GetFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(frame->GroupBox1->isHidden()) << c.verb;
        frame->SetBeginDate(QDateTime(c.begin, QTime(0, 0)));
        // The end is given as midnight at the start of its day, and orders of that day are still
        // expected in the range.
        frame->SetEndDate(QDateTime(c.end, QTime(0, 0)));
        (QString::fromUtf8(c.button) == QStringLiteral("处理") ? frame->cxButton2 : frame->cxButton1)->click();
        const QString lines = frame->GetInfoList().join(QLatin1Char('|'));
        // Searched for within the joined lines, because other lines, such as the elapsed time, may
        // stand around the count.
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.counted))) << c.verb << c.button << " " << lines.toStdString();
        EXPECT_EQ(states(), QString::fromLatin1(c.states)) << c.verb << c.button << " " << lines.toStdString();
        EXPECT_EQ(ledgerRows(), QString::fromLatin1(c.ledgerRows)) << c.verb << c.button;
        EXPECT_EQ(user.sounds.join(QLatin1Char('|')), QStringLiteral("beep")) << c.verb << c.button;
        EXPECT_FALSE(r->GetProcessing());
    }
}

namespace {

// A ledger procedure that refuses the second order (order 3) whatever the error allowance, in
// each engine's own procedure language.
QString failingProcedure(TestEngine engine) {
    // PostgreSQL gets a function, and the table's name is quoted because "#" is not allowed in a
    // plain identifier. The result is -1 as soon as one message row exists and 0 otherwise.
    if (engine == TestEngine::PostgreSQL)
        return QStringLiteral(
            "create function qv_failsecond(errorcontinue integer) returns integer language plpgsql as $$\n"
            "begin\n"
            "  insert into \"#errormessage\" (titleid, entityid, tranid, msg) select l.stockid, l.entityid, "
            "l.ywid, '第二张订单不能过账' from t_stockline l where l.ywid = 3;\n"
            "  if exists (select 1 from \"#errormessage\") then return -1; end if;\n"
            "  return 0;\n"
            "end $$");
    // Here plain statements do the same: the insert notes a message for the ledger rows of order
    // 3, and the final select yields -1 or 0. Order 2 adds no message, so the refusal comes from
    // the second order alone.
    return QStringLiteral("insert into #ERRORMESSAGE (titleid, entityid, tranid, msg) select l.stockid, l.entityid, "
                          "l.ywid, '第二张订单不能过账' from t_stockline l where l.ywid = 3;\n"
                          "select case when (select count(*) from #ERRORMESSAGE) > 0 then -1 else 0 end");
}

} // namespace

// A run the server refuses part-way: one transaction, so neither order is posted and the ledger
// keeps no row; the server's lines are listed, three beeps, the error shown, no status packet,
// and the page may close again.
TEST_P(TranSampleWorld, ARunTheLedgerRefusesOnTheSecondOrderLeavesNeitherOrderPosted) {
    {
        ASDBConnection connection(nullptr, constr_, 0, 0);
        QString def =
            connection.GetValue(QStringLiteral("select attributedef from s_attribute where attributeid = 314"));
        // Replacing a text that is not found changes nothing and reports nothing. This check makes
        // sure that the procedure's name is really swapped.
        ASSERT_TRUE(def.contains(QStringLiteral("BOOKPROC=\"qv_stockbook\"")));
        def.replace(QStringLiteral("BOOKPROC=\"qv_stockbook\""), QStringLiteral("BOOKPROC=\"qv_failsecond\""));
        // The procedure's text becomes the content of an XML element, so its quotes and comparison
        // signs must be escaped or the definition could not be parsed.
        def.replace(QStringLiteral("</PROCESS>"), QStringLiteral("<PROCEDURE CODE=\"qv_failsecond\">") +
                                                      failingProcedure(GetParam()).toHtmlEscaped() +
                                                      QStringLiteral("</PROCEDURE></PROCESS>"));
        // The definition is bound as a parameter, so the quotes inside it need no treatment for
        // SQL.
        connection.ExeSQL(QStringLiteral("update s_attribute set attributedef = ? where attributeid = 314"),
                          {PCVariant(def)});
    }
    // The login comes after the change, so the run works with the altered definition.
    auto svr = loggedInService();
    ASSERT_NE(svr, nullptr);
    run(svr.get(), "TrnProcess", "2~3");
    EXPECT_EQ(states(), QStringLiteral("7~1~1"));
    EXPECT_EQ(ledgerRows(), QStringLiteral("0"));
    // The stock quantities are checked too: the rollback has to cover them as well as the order
    // states and the ledger rows.
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_stock where qty <> 0")), QStringLiteral("0"));
    PPDomainTranReqJZ* r = requirementOf(svr.get());
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->GetFrame(), nullptr);
    const QString lines = r->GetFrame()->GetInfoList().join(QLatin1Char('|'));
    // Both texts must arrive: the message the procedure wrote for order 3 and the server's own
    // line that the procedure failed.
    EXPECT_TRUE(lines.contains(QStringLiteral("第二张订单不能过账"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("存储过程执行错误!!"))) << lines.toStdString();
    EXPECT_EQ(user.sounds, (QStringList{"beep", "beep", "beep"}));
    QStringList shown;
    for (const QString& a : user.asked)
        if (a.startsWith(QLatin1String("sys:")))
            shown << a.mid(4);
    EXPECT_EQ(shown, QStringList{"处理错误,请查看错误信息"});
    EXPECT_FALSE(r->GetProcessing());
    EXPECT_EQ(svr->CanCloseAnswer(), 1);
}

// The server decides who posts: the sales role posts with the posting definition's right, and
// without it the run is refused and nothing changes.
TEST_P(TranSampleWorld, TheServerRefusesASalesUserWithoutThePostingRight) {
    const struct {
        bool granted;
        const char* states;
        const char* line; // in the frame's lines
        const char* sounds;
    } cases[] = {
        {true, "7~2~2", "成功完成", "beep"},
        {false, "7~1~1", "无权限执行此命令", "beep|beep|beep"},
    };
    for (const auto& c : cases) {
        // Puts orders 2 and 3 back to unposted and empties the ledger, so the refused case does
        // not start with what the granted case has posted.
        exec(QStringLiteral("update t_order set estatus = 1 where orderid in (2, 3)"));
        exec(QStringLiteral("delete from t_stockline"));
        // Takes the right away before the login, so the user's session begins without it.
        if (!c.granted)
            exec(QStringLiteral("delete from s_roleaction where roleid = 2 and actionid = 32"));
        PPMetaDataMngrCOMP* manager = login("zhangsan", "1234");
        ASSERT_NE(manager, nullptr);
        user.sounds.clear();
        {
            // The service lives in a block of its own because it points to an entity of this
            // login's manager; it must be gone before the manager is closed below.
            PPDomainTranSvr svr(manager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("TRANSVR"), nullptr);
            run(&svr, "TrnProcess", "2~3");
            EXPECT_EQ(states(), QString::fromLatin1(c.states)) << c.granted;
            PPDomainTranReqJZ* r = requirementOf(&svr);
            ASSERT_NE(r, nullptr);
            ASSERT_NE(r->GetFrame(), nullptr);
            const QString lines = r->GetFrame()->GetInfoList().join(QLatin1Char('|'));
            EXPECT_TRUE(lines.contains(QString::fromUtf8(c.line))) << c.granted << " " << lines.toStdString();
            EXPECT_EQ(user.sounds.join(QLatin1Char('|')), QString::fromLatin1(c.sounds)) << c.granted;
        }
        // Ends this login, so the next case logs in anew with the rights stored by then.
        market.CloseMDM(manager);
    }
}

// Runs each test of the sample world once per engine in QV_ENGINES, with the engine passed to
// SetUp as the parameter.
INSTANTIATE_TEST_SUITE_P(Engines, TranSampleWorld, QV_ENGINES);
