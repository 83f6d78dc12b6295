// The approval-opinion panel of the sample's orders, in process on SQLite: its commands through
// the sub-entity service, the opinion stored with its order and writer and listed, the IDs a
// command carries, the buttons, the refusals, the question when a typed opinion would be lost,
// and opinions of another employee refused by the panel and by the server alike. Opinion 1 on
// order 1 is 张三's (employee 2), opinion 2 on order 2 the administrator's; order 3 has none.
#include "EditTestWorld.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/embedded/PPDomainSubEntityIReq.h"
#include "client/edit/embedded/PPDomainSubEntitySvr.h"
#include "client/edit/embedded/PPEditor.h"
#include "client/edit/embedded/TPPFrameInPanel_SubEntity.h"
#include "core/data/PCDataSet.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

// The requirement and the action that run() uses unless a test names others.
const QString kReq = QStringLiteral("QVDEMO.ORDER.OPINIONREQ");
const QString kAction = QStringLiteral("OPINION");

// Puts the sub-entity service over the sample's orders and offers short ways to both sides of a
// test: run() sends a command in, req(), editor() and opinion() look at what the panel holds, and
// stored() asks the database past all of them. Comparing the two sides shows whether a change was
// merely typed or really saved.
class OpinionWorld : public EditWorld {
protected:
    void SetUp() override {
        // Starts from DataSetWorld's SetUp and calls enter() by hand further down, so that the two
        // opinions and the second action are already in the database when the metadata and the
        // service come to use them.
        DataSetWorld::SetUp();
        if (IsSkipped())
            return;
        exec(QStringLiteral("insert into t_orderopinion (opinionid, orderid, orderno, employeeid, opinion) values "
                            "(1, 1, 'SO202401-0001', 2, '张三同意'), (2, 2, 'SO202401-0002', 1, '管理员同意')"));
        // A second action of the same requirement: its own panel.
        exec(QStringLiteral(
            "insert into s_action (actionid, attributeid, ecode, ename, actiondef, estatus) values (9013, 1114, "
            "'REVIEW', '复核意见', '<ACTION RIGHT=\"FALSE\" DISABLECMDS=\"SUBDELETE\"><SUBENTITY "
            "SUBERI=\".ORDEROPINION.EDIT\" EDITACTION=\"EDIT\" MAINDSERI=\".ORDER.EDITHEAD\" MAINDSALIAS=\"DEFAULT\" "
            "CAPTIONEDIT=\"复核\"/></ACTION>', 1)"));
        enter();
        svr = std::make_unique<PPDomainSubEntitySvr>(order, QStringLiteral("OPINIONSVR"), nullptr);
    }
    void TearDown() override {
        // The service was made over the order entity of this world, so it has to go before the
        // world is taken down.
        svr.reset();
        EditWorld::TearDown();
    }
    // Sends a verb as a page would, with IDs written "order" or "order.opinion". Errors are not
    // caught here: a test that expects a refusal wraps the call in failure().
    void run(const char* verb, const QString& ids, const QString& eri = kReq, const QString& action = kAction) {
        svr->OnCommand(eri, action, ids, QString::fromLatin1(verb));
    }
    // Stays on the OPINION panel even after a REVIEW command has opened a second one. It is
    // dereferenced unchecked by the helpers below, so a test must open the entity before using
    // them.
    PPDomainSubEntityIReq* req() { return svr->GetSubEntityReq(); }
    PPEditor* editor() { return req()->GetEditor(); }
    QVTable* opinion() { return editor()->GetDataSetSvr(0)->GetDataSet()->GetDS(); }
    QString field(const char* name) { return opinion()->fieldByName(QString::fromLatin1(name)).asString(); }
    // Changes the text in the editor's data set only. The post ends the row's editing, but nothing
    // reaches the database before a SubSave. A row already being edited is not put into edit a
    // second time.
    void type(const QString& text) {
        if (!opinion()->editing())
            opinion()->edit();
        opinion()->fieldByName(u"opinion").setAsString(text);
        opinion()->post();
    }
    QStringList listed() { return column(req()->GetBrowseDataSetSvr()->GetDataSet(), "opinion"); }
    // Uses a connection of its own for each query and so reports the database's content, not the
    // panel's.
    QString stored(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    QStringList logged() { return codes(market.GetErrorLog()); }

    std::unique_ptr<PPDomainSubEntitySvr> svr;
};

// Follows one opinion through its life: none, new, viewed, modified, viewed, deleted. Each part
// starts from the state the one before it left, so the order of the commands matters.
TEST_F(OpinionWorld, TheFirstOpinionOnAnOrderIsStoredWithItsWriterAndListed) {
    run("SubOpenEntity", QStringLiteral("3"));
    ASSERT_NE(req(), nullptr);
    TPPFrameInPanel_SubEntity* f = req()->GetFrame();
    EXPECT_EQ(f->GetCaption(), QStringLiteral("审批意见")) << "the action's name";
    EXPECT_EQ(f->GetTitle(), QStringLiteral("订单审批意见"));
    EXPECT_EQ(f->GetPageCaption(0), QStringLiteral("审批意见"));
    EXPECT_EQ(f->GetPageCaption(1), QStringLiteral("审批信息"));
    EXPECT_EQ(f->GetPageCaption(2), QStringLiteral("审批查询"));
    EXPECT_EQ(req()->GetIDColName(), QStringLiteral("orderid"));
    EXPECT_EQ(req()->GetPrintFormat(), QStringLiteral("LIST"));
    // Opening the entity fills the list for the order but opens no opinion in the editor.
    EXPECT_EQ(editor()->GetEditStatus(), psNone);
    EXPECT_TRUE(listed().isEmpty());

    run("SubNew", QStringLiteral("3"));
    EXPECT_EQ(editor()->GetEditStatus(), psNew);
    // All three values are there before anything is typed: the order comes from the command's ID,
    // the writer from the login and the number from the order record.
    EXPECT_EQ(field("orderid"), QStringLiteral("3"));
    EXPECT_EQ(field("employeeid"), QStringLiteral("1")) << "the administrator writes it";
    EXPECT_EQ(field("orderno"), QStringLiteral("SO202401-0003")) << "taken from the order";
    type(QStringLiteral("同意发货"));
    run("SubSave", QStringLiteral("3"));
    EXPECT_EQ(editor()->GetEditStatus(), psView);
    // The number of a new opinion is not known to the test beforehand, so it is read back by its
    // order.
    const QString id = stored(QStringLiteral("select opinionid from t_orderopinion where orderid = 3"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("select employeeid || '|' || opinion || '|' || orderno from t_orderopinion "
                                    "where orderid = 3")),
              QStringLiteral("1|同意发货|SO202401-0003"));
    // The save completes the panel's ID with the new opinion. With opinion 3, for example, "3"
    // becomes "3.3", and the following commands can address the record through GetID().
    EXPECT_EQ(req()->GetID(), QStringLiteral("3.") + id);
    EXPECT_EQ(listed(), QStringList{"同意发货"}) << "the first opinion reaches the empty list";

    // Modified and saved: the list shows the change, still one row.
    run("SubModify", req()->GetID());
    EXPECT_EQ(editor()->GetEditStatus(), psModify);
    type(QStringLiteral("同意，尽快发货"));
    run("SubSave", req()->GetID());
    EXPECT_EQ(listed(), QStringList{"同意，尽快发货"});
    // The count tells an update from a second insert, which the changed text alone would not.
    EXPECT_EQ(stored(QStringLiteral("select count(*) from t_orderopinion where orderid = 3")), QStringLiteral("1"));

    run("SubDelete", req()->GetID());
    EXPECT_EQ(editor()->GetEditStatus(), psNone);
    // Deleting also clears the opinion part of the ID, so the panel no longer points at a record
    // that is gone.
    EXPECT_EQ(req()->GetSubID(), QString());
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(stored(QStringLiteral("select count(*) from t_orderopinion where orderid = 3")), QStringLiteral("0"));

    // Another order re-filters the list and empties the editor; its opinion opens by "order.opinion".
    run("SubOpenEntity", QStringLiteral("2"));
    EXPECT_EQ(listed(), QStringList{"管理员同意"});
    run("SubOpen", QStringLiteral("2.2"));
    EXPECT_EQ(editor()->GetEditStatus(), psView);
    EXPECT_EQ(field("opinion"), QStringLiteral("管理员同意"));
}

TEST_F(OpinionWorld, IDsSplitIntoTheOrderAndTheOpinionAtTheFirstDot) {
    run("SubOpenEntity", QStringLiteral("1"));
    // Trace of "1.7.3": the first dot gives order "1" and leaves "7.3" whole as the opinion, and
    // joining restores the input. Spaces around "  1.7 " are dropped. Without a dot, as in "12",
    // everything is the order and GetID() adds no trailing dot; an empty text leaves both parts
    // empty.
    const struct {
        const char* ids;
        const char* main;
        const char* sub;
        const char* joined;
    } cases[] = {
        {"1", "1", "", "1"},         {"1.7", "1", "7", "1.7"}, {"1.7.3", "1", "7.3", "1.7.3"},
        {"  1.7 ", "1", "7", "1.7"}, {"12", "12", "", "12"},   {"", "", "", ""},
    };
    for (const auto& c : cases) {
        req()->SetID(QString::fromLatin1(c.ids));
        EXPECT_EQ(req()->GetMainID(), QString::fromLatin1(c.main)) << c.ids;
        EXPECT_EQ(req()->GetSubID(), QString::fromLatin1(c.sub)) << c.ids;
        EXPECT_EQ(req()->GetID(), QString::fromLatin1(c.joined)) << c.ids;
    }
}

// A panel is identified by its ERI together with its action. The test first shows when two
// commands share a panel, then when they do not, and last which message each unusable command
// gets.
TEST_F(OpinionWorld, CommandsOfOneERIAndActionReachOnePanelAndRefusalsNameTheirCause) {
    run("SubOpenEntity", QStringLiteral("1"));
    // Case and surrounding spaces differ from the first command in both the ERI and the action. If
    // either counted, a second requirement would appear and the count below would be 2.
    run("SubOpenEntity", QStringLiteral("2"), QStringLiteral(" qvdemo.order.OpinionReq "), QStringLiteral(" opinion "));
    EXPECT_EQ(svr->Requirements->Count(), 1);
    EXPECT_EQ(listed(), QStringList{"管理员同意"}) << "the second command went to the same panel";
    run("SubOpenEntity", QStringLiteral("1"), kReq, QStringLiteral("REVIEW"));
    ASSERT_EQ(svr->Requirements->Count(), 2);
    // Taken from the service's list, because req() still answers with the OPINION panel.
    auto* review = qobject_cast<PPDomainSubEntityIReq*>(svr->Requirements->Items(1));
    EXPECT_NE(review->GetFrame(), req()->GetFrame());
    EXPECT_EQ(review->GetFrame()->GetPageCaption(0), QStringLiteral("复核"));

    // The review action disables deletion: the service's activity refuses the verb, and handed to
    // the panel itself it does nothing at all.
    run("SubOpen", QStringLiteral("2.2"), kReq, QStringLiteral("REVIEW"));
    ASSERT_EQ(review->GetEditor()->GetEditStatus(), psView);
    // Opinion 2 is the administrator's own, so this refusal can only come from the action's
    // DISABLECMDS and not from the rule about other employees' opinions.
    EXPECT_EQ(failure([this] { run("SubDelete", QStringLiteral("2.2"), kReq, QStringLiteral("REVIEW")); }),
              QStringLiteral("无权限执行此命令"));
    // Built by hand to go round OnCommand and its check. The IDs then have to travel in the
    // packet, filed under the requirement's ERI.
    PPCommand deletion(kReq, QStringLiteral("REVIEW"), QStringLiteral("SubDelete"));
    PPDataPack packet(dptCommand);
    packet.SetIDsOfERI(kReq, QStringLiteral("2.2"));
    review->ExeCommand(&deletion, &packet);
    // Doing nothing means both that the row is still stored and that the editor still shows it.
    EXPECT_EQ(stored(QStringLiteral("select count(*) from t_orderopinion where opinionid = 2")), QStringLiteral("1"));
    EXPECT_EQ(review->GetEditor()->GetEditStatus(), psView);

    // Blanks count as no ID at all, and ".5" is refused just the same, because the part before its
    // dot, the order, is empty. A missing action and an unknown one get different messages, the
    // latter repeating the name it was given.
    const struct {
        const char* verb;
        const char* ids;
        const char* action;
        const char* error;
    } refusals[] = {
        {"SubOpenEntity", "", "OPINION", "必须指定实体记录"}, {"SubOpenEntity", "  ", "OPINION", "必须指定实体记录"},
        {"SubNew", "", "OPINION", "必须指定实体记录"},        {"SubNew", ".5", "OPINION", "必须指定实体记录"},
        {"SubOpenEntity", "1", "", "没有指定活动"},           {"SubOpenEntity", "1", "NOSUCH", "没有指定的操作:NOSUCH"},
    };
    for (const auto& r : refusals)
        EXPECT_EQ(failure([&] { run(r.verb, QString::fromLatin1(r.ids), kReq, QString::fromLatin1(r.action)); }),
                  QString::fromUtf8(r.error))
            << r.verb << " [" << r.ids << "] " << r.action;
}

TEST_F(OpinionWorld, TheButtonsFollowTheEditorsState) {
    run("SubOpenEntity", QStringLiteral("1"));
    TPPFrameInPanel_SubEntity* f = req()->GetFrame();
    // The save button has two roles: while viewing it is captioned 修改 and starts a modification,
    // otherwise it reads 保存. The value 9 stands for a status outside the four named ones and must
    // give the same buttons as psNone.
    const struct {
        PPEditStatus status;
        bool newOn;
        const char* saveCaption;
        bool saveOn;
        bool deleteOn;
        bool flowOn;
    } cases[] = {
        {psNew, true, "保存", true, true, false},
        {psModify, true, "保存", true, true, false},
        {psView, true, "修改", true, true, true},
        {psNone, true, "保存", false, false, false},
        {PPEditStatus(9), true, "保存", false, false, false},
    };
    for (const auto& c : cases) {
        // Called directly, so just the buttons change while the editor itself keeps its state.
        req()->UpdateStatus(c.status);
        EXPECT_EQ(f->bt_new->isEnabled(), c.newOn) << int(c.status);
        // The caption need only be contained, which leaves room for other text on the button.
        EXPECT_TRUE(f->bt_save->text().contains(QString::fromUtf8(c.saveCaption))) << int(c.status);
        EXPECT_EQ(f->bt_save->isEnabled(), c.saveOn) << int(c.status);
        EXPECT_EQ(f->bt_delete->isEnabled(), c.deleteOn) << int(c.status);
        EXPECT_EQ(f->bt_flow->isEnabled(), c.flowOn) << int(c.status);
    }
    // Enabled while viewing, yet hidden. isVisibleTo() asks whether the button would appear if the
    // frame were shown, so the check holds although the test never shows the frame.
    EXPECT_FALSE(f->bt_flow->isVisibleTo(f));
    EXPECT_FALSE(f->cxPageControl1->isTabVisible(2));

    // The buttons send their verbs: new, then save.
    f->bt_new->click();
    EXPECT_EQ(editor()->GetEditStatus(), psNew);
    type(QStringLiteral("按钮录入"));
    // The last case of the table left this button disabled, and click() on a disabled button does
    // nothing. The click therefore works only because the new record has enabled it again.
    f->bt_save->click();
    EXPECT_EQ(editor()->GetEditStatus(), psView);
    QStringList both = listed();
    // Sorting makes the comparison independent of the order in which the list shows its rows. 张
    // sorts before 按.
    both.sort();
    EXPECT_EQ(both, (QStringList{"张三同意", "按钮录入"}));
    f->bt_save->click(); // viewing: 修改
    EXPECT_EQ(editor()->GetEditStatus(), psModify);
}

TEST_F(OpinionWorld, AnotherEmployeesOpinionCannotBeChangedOrDeleted) {
    run("SubOpenEntity", QStringLiteral("1"));
    run("SubOpen", QStringLiteral("1.1"));
    ASSERT_EQ(field("opinion"), QStringLiteral("张三同意"));
    TPPFrameInPanel_SubEntity* f = req()->GetFrame();
    // The first four roads start from an opinion that is merely viewed. The last one puts the
    // editor into modify itself, past the panel's refusal, so that the save is what has to refuse.
    const struct {
        const char* how;
        std::function<void()> act;
    } roads[] = {
        {"SubModify through OnCommand", [this] { run("SubModify", QStringLiteral("1.1")); }},
        {"SubDelete through OnCommand", [this] { run("SubDelete", QStringLiteral("1.1")); }},
        {"the modify button", [f] { f->bt_save->click(); }},
        {"the delete button", [f] { f->bt_delete->click(); }},
        {"SubSave of the opinion forced into modify",
         [this] {
             editor()->ModifyRec();
             type(QStringLiteral("改掉"));
             run("SubSave", QStringLiteral("1.1"));
         }},
    };
    for (const auto& r : roads) {
        // Emptied for each road, so that the last entry read below cannot stem from an earlier
        // one.
        market.GetErrorLog()->Clear();
        const QString error = failure(r.act);
        const QStringList log = logged();
        // A refusal can surface as a thrown error or as an entry in the error log. Either is
        // accepted, since commands and button clicks share this check.
        EXPECT_TRUE(error == QStringLiteral("无权限执行此命令") ||
                    (!log.isEmpty() && log.last().contains(QStringLiteral("无权限执行此命令"))))
            << r.how << ": " << error.toStdString();
        // The message is not enough: the stored text must be untouched as well.
        EXPECT_EQ(stored(QStringLiteral("select opinion from t_orderopinion where opinionid = 1")),
                  QStringLiteral("张三同意"))
            << r.how;
        // A road that ended in modify is taken back to viewing, so the changed state does not
        // carry over.
        if (editor()->GetEditStatus() == psModify)
            editor()->SetEditStatus(psView);
    }
}

// What a client of its own could send: the server keeps to the writer whatever the panel does.
TEST_F(OpinionWorld, TheServerRefusesChangesToAnotherEmployeesOpinion) {
    const QString edit = QStringLiteral("QVDEMO.ORDEROPINION.EDIT");
    // Opinion 1 is another employee's and opinion 2 the administrator's own. The second case shows
    // that the refusal depends on the writer and not on the editor being used without a panel.
    const struct {
        const char* opinion;
        bool refused;
    } saves[] = {{"1", true}, {"2", false}};
    for (const auto& s : saves) {
        // An editor standing alone, with no service or panel around it, so none of their checks
        // comes before the save.
        PPEditor bare(nullptr, edit, QStringLiteral("EDIT"));
        bare.InitialData();
        bare.OpenRec(QString::fromLatin1(s.opinion));
        bare.ModifyRec();
        QVTable* rows = bare.GetDataSetSvr(0)->GetDataSet()->GetDS();
        rows->edit();
        rows->fieldByName(u"opinion").setAsString(QStringLiteral("改掉"));
        // Claiming the opinion does not help: the stored writer counts.
        rows->fieldByName(u"employeeid").setAsString(QStringLiteral("1"));
        rows->post();
        const QString error = failure([&] { bare.SaveRec(); });
        EXPECT_EQ(error.contains(QStringLiteral("无权限执行此命令")), s.refused) << s.opinion << error.toStdString();
        // Both sides are truth values: the new text must be found exactly when the save was not
        // refused.
        EXPECT_EQ(stored(QStringLiteral("select opinion from t_orderopinion where opinionid = ") +
                         QString::fromLatin1(s.opinion)) == QStringLiteral("改掉"),
                  !s.refused)
            << s.opinion;
    }

    // Goes below the editor as well and calls the deletion on the facade directly.
    ASAppServer* facade = PPEnterpriseServer::of(edit).GetFacade();
    const QString data = QStringLiteral("QVDEMO.ORDEROPINION.DATA");
    // "~" separates several records in one call: "3~1" names the administrator's opinion 3 and the
    // foreign 1. The action " edit " shows that case and surrounding spaces do not get a call past
    // the rule.
    const struct {
        const char* action;
        const char* ids;
        bool refused;
    } deletions[] = {
        {"EDIT", "1", true},   {" edit ", "1", true},
        {"EDIT", "3~1", true},                   // one foreign opinion refuses the whole deletion
        {"EDIT", "2", false},  {"", "1", false}, // another action is not the writer's: unchanged
    };
    for (const auto& d : deletions) {
        // Gives "3~1" an own opinion to go with the foreign one. The condition makes the insert
        // repeatable, as opinion 3 usually survives from the round before.
        exec(QStringLiteral("insert into t_orderopinion (opinionid, orderid, employeeid, opinion) select 3, 3, 1, 'x' "
                            "where not exists (select 1 from t_orderopinion where opinionid = 3)"));
        const QString before = stored(QStringLiteral("select count(*) from t_orderopinion"));
        const QString error =
            failure([&] { facade->DeleteRec(data, QString::fromLatin1(d.action), QString::fromLatin1(d.ids)); });
        EXPECT_EQ(error.contains(QStringLiteral("无权限执行此命令")), d.refused) << d.action << d.ids;
        // For "3~1" the equal count proves that opinion 3 was not deleted before opinion 1 was
        // refused.
        EXPECT_EQ(stored(QStringLiteral("select count(*) from t_orderopinion")) == before, d.refused)
            << d.action << d.ids;
        // Two of the cases really delete, "2" under EDIT and "1" without an action. Both rows are
        // put back after each round, so no case depends on the ones before it.
        exec(QStringLiteral("insert into t_orderopinion (opinionid, orderid, employeeid, opinion) select 1, 1, 2, "
                            "'张三同意' where not exists (select 1 from t_orderopinion where opinionid = 1)"));
        exec(QStringLiteral("insert into t_orderopinion (opinionid, orderid, employeeid, opinion) select 2, 2, 1, "
                            "'管理员同意' where not exists (select 1 from t_orderopinion where opinionid = 2)"));
    }
}

// Runs the three answers to the question about unsaved data, then two saves that fail for
// different reasons. After a failed save the editor must still hold what was typed.
TEST_F(OpinionWorld, ClosingWhileTypingAsksAndARefusedSaveKeepsTheText) {
    const struct {
        int answer;
        bool closes;
        PPEditStatus status;
        const char* storedCount;
    } cases[] = {
        {2, false, psNew, "0"}, // Cancel keeps the typed opinion
        {7, true, psNone, "0"}, // No discards it
        {6, true, psView, "1"}, // Yes saves it
    };
    for (const auto& c : cases) {
        // Each case counts the opinions on order 3 from zero, so whatever an earlier run of the
        // loop stored there has to go first.
        exec(QStringLiteral("delete from t_orderopinion where orderid = 3"));
        run("SubOpenEntity", QStringLiteral("3"));
        run("SubNew", QStringLiteral("3"));
        type(QStringLiteral("尚未保存"));
        user.asked.clear();
        user.boxAnswers = {c.answer};
        EXPECT_EQ(svr->CanClose(), c.closes) << c.answer;
        // Comparing the whole list also proves that the question was put exactly once.
        EXPECT_EQ(user.asked, QStringList{QStringLiteral("box:系统信息:是否保存数据?:3")}) << c.answer;
        EXPECT_EQ(editor()->GetEditStatus(), c.status) << c.answer;
        EXPECT_EQ(stored(QStringLiteral("select count(*) from t_orderopinion where orderid = 3")),
                  QString::fromLatin1(c.storedCount))
            << c.answer;
        if (c.status == psNew) {
            EXPECT_EQ(field("opinion"), QStringLiteral("尚未保存"));
        }
        // After Cancel the editor is still in psNew. It is set back, so that the next case does
        // not begin with an unsaved opinion.
        editor()->SetEditStatus(psNone);
    }

    // Without an opinion typed the check refuses; with the table gone the server does: the text stays.
    run("SubNew", QStringLiteral("3"));
    // The new opinion is still empty here, and the message names the field that must be filled.
    EXPECT_EQ(failure([this] { run("SubSave", QStringLiteral("3")); }), QStringLiteral("必须输入数据:意见"));
    type(QStringLiteral("服务器拒绝"));
    // With its table renamed the insert has to fail in the database. The wording of that error is
    // the engine's own, so the next check only asks that there is one.
    exec(QStringLiteral("alter table t_orderopinion rename to t_orderopinion_gone"));
    EXPECT_NE(failure([this] { run("SubSave", QStringLiteral("3")); }), QStringLiteral("<no error>"));
    EXPECT_EQ(editor()->GetEditStatus(), psNew);
    EXPECT_EQ(field("opinion"), QStringLiteral("服务器拒绝"));
    // No opinion was stored, so the panel's ID must not have gained an opinion part.
    EXPECT_EQ(req()->GetSubID(), QString());
}

} // namespace
