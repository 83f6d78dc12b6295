// The order form among the client's services, in process on SQLite: packets of other services
// for the order it shows (read again, emptied, or left alone), the record it hands to commands,
// commands that need a record, and the simple workflow activity of an action of TYPE "SIMPLE".
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/edit/form/PPActivityEditSimple.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "core/data/PCDataSet.h"

namespace {

class BroadcastWorld : public EditWorld {
protected:
    void SetUp() override {
        enterpriseAttributes = QStringLiteral(" EDITLOG='TRUE'");
        DataSetWorld::SetUp();
        if (IsSkipped())
            return;
        // The modify action follows a workflow task with the simple activity.
        exec(QStringLiteral(
            "update s_action set actiondef = '<ACTION RIGHT=\"TRUE\" DISABLECMDS=\"\" TYPE=\"SIMPLE\"/>' "
            "where actionid = 5"));
        enter();
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
    }
    void TearDown() override {
        svr.reset();
        EditWorld::TearDown();
    }
    QString memo() {
        QVTable* head = svr->getDSEditableByIndex(0)->GetDataSet();
        return head->active() && !head->isEmpty() ? head->fieldByName(u"memo").asString() : QStringLiteral("<none>");
    }
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    QString openMarks(const char* id) {
        return value(QStringLiteral("select count(*) from s_editlog where tranid = %1 and endtime is null")
                         .arg(QString::fromLatin1(id)));
    }

    std::unique_ptr<PPDomainEditSvr> svr;
};

} // namespace

TEST_F(BroadcastWorld, AFormFollowsPacketsForTheRecordItShows) {
    const struct {
        const char* what;
        PPDataPackType type;
        const char* ids;
        bool own;          // sent by the form itself
        bool modify;       // the form holds the order in modify
        QString memo;      // what the form shows afterwards
        int status;        // its edit status afterwards
        const char* marks; // open edit marks of the order afterwards
    } cases[] = {
        {"changed", dptChanged, "2", false, false, QStringLiteral("改过"), psView, "0"},
        {"status changed", dptStatus, "5~2", false, false, QStringLiteral("改过"), psView, "0"},
        {"to be re-read", dptReread, "2", false, false, QStringLiteral("改过"), psView, "0"},
        {"a process message", dptProcess, "2", false, false, QStringLiteral("改过"), psView, "0"},
        {"changed, in modify", dptChanged, "2", false, true, QStringLiteral("改过"), psView, "0"},
        {"its own packet", dptChanged, "2", true, false, QStringLiteral("首单"), psView, "0"},
        {"another order", dptChanged, "1~3", false, false, QStringLiteral("首单"), psView, "0"},
        {"added", dptAdded, "2", false, false, QStringLiteral("首单"), psView, "0"},
        {"a command's selection", dptCommand, "2", false, false, QStringLiteral("首单"), psView, "0"},
        {"deleted", dptDeleted, "2", false, false, QStringLiteral("<none>"), psNone, "0"},
        // The emptied form lets the record's edit mark go.
        {"deleted, in modify", dptDeleted, "2", false, true, QStringLiteral("<none>"), psNone, "0"},
        {"another order deleted", dptDeleted, "3", false, true, QStringLiteral("首单"), psModify, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("update t_order set memo = '首单' where orderid = 2"));
        svr->OpenRec(QStringLiteral("2"), false);
        if (c.modify)
            svr->ModifyRec();
        ASSERT_EQ(memo(), QStringLiteral("首单"));
        // Someone else changes the order meanwhile.
        exec(QStringLiteral("update t_order set memo = '改过' where orderid = 2"));
        PPDataPack packet(c.type);
        packet.SetSource(c.own ? static_cast<PPService*>(svr.get()) : nullptr, QStringLiteral("QVDEMO.ORDER.BRSLIST"),
                         QString());
        packet.SetIDsOfERI(QStringLiteral("QVDEMO.ORDER.BRSLIST"), QString::fromLatin1(c.ids));
        svr->BroadcastMsg(&packet);
        EXPECT_EQ(memo(), c.memo);
        EXPECT_EQ(int(svr->GetEditStatus()), c.status);
        EXPECT_EQ(openMarks("2"), QString::fromLatin1(c.marks));
        if (svr->GetEditStatus() == psModify)
            svr->SaveRec(false);
    }
}

TEST_F(BroadcastWorld, ANewRecordIgnoresEveryPacket) {
    svr->NewRec(true);
    for (const PPDataPackType type : {dptChanged, dptDeleted, dptReread}) {
        PPDataPack packet(type);
        packet.SetIDsOfERI(QStringLiteral("QVDEMO.ORDER"), QString());
        svr->BroadcastMsg(&packet);
        EXPECT_EQ(svr->GetEditStatus(), psNew) << int(type);
    }
}

TEST_F(BroadcastWorld, CommandsGetTheRecordShownAndThoseNeedingOneWaitForIt) {
    PPCommand needing(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"), QStringLiteral("EdtAudit"));
    needing.RequireID = QStringLiteral("QVDEMO.ORDER");
    PPCommand plain(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"), QStringLiteral("EdtNew"));
    PPDataPack none(dptEnvironment);
    EXPECT_FALSE(svr->EnvIDChanged(&needing, &none));
    EXPECT_TRUE(svr->EnvIDChanged(&plain, &none));

    svr->OpenRec(QStringLiteral("2"), false);
    EXPECT_TRUE(svr->EnvIDChanged(&needing, &none));
    PPDataPack selection(dptCommand);
    svr->PrepareSelectedIDs(&selection);
    EXPECT_EQ(selection.SourceService, svr.get());
    EXPECT_EQ(selection.SourceERI, QStringLiteral("QVDEMO.ORDER.EDIT"));
    EXPECT_EQ(selection.SourceAction, QStringLiteral("DEFAULT"));
    EXPECT_EQ(selection.GetIDsOfERI(QStringLiteral("QVDEMO.ORDER")), QStringLiteral("2"));
}

// A finished task (state other than 1) keeps the order out of modify, in the menus too; opening
// and saving stay possible.
TEST_F(BroadcastWorld, ASimpleActivityRefusesModifyOnceItsTaskIsFinished) {
    PPCommand open(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("MODIFY"), QStringLiteral("EdtOpen"));
    PPDataPack ids(dptCommand);
    ids.SetIDsOfERI(QStringLiteral("QVDEMO.ORDER"), QStringLiteral("2"));
    svr->DoCommand(&open, &ids);
    auto* activity = dynamic_cast<PPActivityEditSimple*>(svr->Activity.get());
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->getEditSvr(), svr.get());
    svr->SaveRec(false);
    ASSERT_EQ(svr->GetEditStatus(), psView);

    const struct {
        quint8 state;
        bool modifyOn;
        QString refusal;
        PPEditStatus after;
    } cases[] = {
        {2, false, QStringLiteral("任务已经完成不能编辑"), psView},
        {0, false, QStringLiteral("任务已经完成不能编辑"), psView},
        {1, true, QStringLiteral("<no error>"), psModify},
    };
    for (const auto& c : cases) {
        activity->Status = c.state;
        PPCommand modify(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("MODIFY"), QStringLiteral("EdtModify"));
        PPCommand save(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("MODIFY"), QStringLiteral("EdtSave"));
        EXPECT_EQ(svr->EnvIDChanged(&modify, &ids), c.modifyOn) << int(c.state);
        EXPECT_TRUE(svr->EnvIDChanged(&save, &ids)) << int(c.state);
        EXPECT_EQ(failure([&] { svr->DoCommand(&modify, &ids); }), c.refusal) << int(c.state);
        EXPECT_EQ(svr->GetEditStatus(), c.after) << int(c.state);
    }
    // Another action of the form gets the base activity.
    PPCommand view(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"), QStringLiteral("Edtfresh"));
    svr->DoCommand(&view, &ids);
    EXPECT_EQ(dynamic_cast<PPActivityEditSimple*>(svr->Activity.get()), nullptr);
}

// A new record leaves the focus to the next idle moment, which takes it once.
TEST_F(BroadcastWorld, TheNextIdleMomentTakesThePendingFocusOnce) {
    svr->NewRec(true);
    EXPECT_EQ(svr->GetPendingFocusDataSet(), svr->getEditDataSetByIndex(0));
    svr->Idle();
    EXPECT_EQ(svr->GetPendingFocusDataSet(), nullptr);
    EXPECT_EQ(svr->GetPendingFocusColumn(), QString());
}
