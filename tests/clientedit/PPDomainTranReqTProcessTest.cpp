// The audit panel of an order: the sample's audit requirement made by the order's processing
// service, its requests answered by a stand-in audit service that keeps its rows in the sample's
// audit-record table, on SQLite.
#include "tests/client/DataSetTestWorld.h"
#include "tests/client/OrderAuditStub.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/edit/processing/PPDomainTranReqTProcess.h"
#include "client/edit/processing/PPDomainTranSvr.h"
#include "client/edit/processing/TPPFrameInPanel_TProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <optional>

namespace {

// Audit records of the sample's orders: order 1 has an open one and a confirmed one, order 2 an
// open one; order 3 has none.
const char* const kAuditRows =
    "insert into t_orderaudit (shqrid, actionid, ywtable, ywid, shqrresult, shqrreason, shqrdetail, xstatus, "
    "createby) values (1, 56, 't_order', 1, 'PASS', '资料齐全', '第一次', 2, 'admin'), "
    "(2, 56, 't_order', 1, 'REJECT', '价格过高', '第二次', 1, 'admin'), "
    "(3, 56, 't_order', 2, 'PASS', '价格合理', '', 1, 'admin'), "
    "(4, 99, 't_order', 1, 'PASS', '', '别的动作', 1, 'admin')";

// Builds an order panel as the client would, on a SQLite database, and drives it by menu commands
// and by its own controls. A command goes from run() through the processing service to the
// requirement, which asks OrderAuditStub for the audit rows and fills its frame. The tests then
// compare four things: the frame's controls, the edit status, the requests the stub logged and the
// rows stored() reads back. The stub's settings and log are static and the table outlives a loop
// pass, so the tables of cases reset the first and depend on their order for the second.
class PPDomainTranReqTProcessTest : public DataSetWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // looked for here before the database is used.
        if (HasFatalFailure())
            return;
        // The audit rows and the action variants are written before login and before the entity is
        // fetched, so everything that reads them later finds them in place.
        exec(QString::fromUtf8(kAuditRows));
        // Variants of the sample's action: each lacks one element the panel needs, or asks more.
        const struct {
            // Each variant is a copy of action 56 under its own ID and code. The text `from` is
            // replaced by `to` in the copy only, and action 56 itself stays complete for the AUDIT
            // cases.
            int id;
            const char* code;
            const char* from;
            const char* to;
        } variants[] = {
            {9001, "NORESULTS", "<RESULTS ", "<NORESULTS "},
            {9002, "NOOK", "<OK ", "<NOOK "},
            {9003, "NOCANCEL", "<CANCEL ", "<NOCANCEL "},
            {9004, "NODATASET", "<DATASET ", "<NODATASET "},
            {9005, "NOATTENDEE", "<ATTENDEE ", "<NOATTENDEE "},
            {9006, "NOSOURCE", "<SOURCE ", "<NOSOURCE "},
            {9007, "NODETAIL", "<DETAIL ", "<NODETAIL "},
            {9008, "STRICT", "<DETAIL CAPTION=\"详情\" REQUIRED=\"FALSE\"/>",
             "<DETAIL CAPTION=\"详情\" REQUIRED=\"TRUE\"/>"},
            {9009, "NOPROCESS", "<PROCESS ", "<NOPROCESS "},
        };
        // The closing tag of a renamed element that has children.
        const auto closing = [](const char* open) {
            // "<RESULTS " becomes "</RESULTS>", so the element is renamed at both ends and the
            // definition stays well formed. The STRICT texts still hold a space after trimming and
            // give "-" for both `from` and `to`, which makes the outer replace swap "-" for "-"
            // and change nothing.
            const QString tag = QString::fromUtf8(open).mid(1).trimmed();
            return tag.contains(QLatin1Char(' ')) ? QStringLiteral("-") : QStringLiteral("</") + tag + QLatin1Char('>');
        };
        // The ID takes %1 first; the five texts then fill %2 to %6 in a single call, so a percent
        // sign in one of them would not be taken for a place marker. The inner replace handles the
        // opening tag and the outer one the closing tag.
        for (const auto& v : variants)
            exec(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionright, "
                                "estatus) select %1, attributeid, '%2', ename, replace(replace(actiondef, '%3', '%4'), "
                                "'%5', '%6'), actionright, estatus from s_action where actionid = 56")
                     .arg(v.id)
                     .arg(QString::fromLatin1(v.code), QString::fromUtf8(v.from), QString::fromUtf8(v.to),
                          closing(v.from), closing(v.to)));
        ASSERT_NE(login("admin", "admin"), nullptr);
        order = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("ORDER"));
        window = std::make_unique<TPPSheet>();
        // The sheet service is built on the window and the processing service on the sheet
        // service, each by raw pointer, so they have to be created in this order.
        sheet = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("SHEET"), window.get());
        service = std::make_unique<PPDomainTranSvr>(order, QStringLiteral("TRANSVR"), sheet.get());
        OrderAuditStub::reset();
        // Registers the stub under the service name the panel's requests go to. The registration
        // lasts as long as this optional holds it, and resetting it is how a test takes the
        // service off the server.
        stub.emplace(QStringLiteral("ASTProcessSvr"), ASServiceFactoryOf<OrderAuditStub>());
    }
    // Releases in the reverse of the order of creation, because each object was given a raw
    // pointer to the next one. GoogleTest calls this even after a fatal failure in SetUp, when
    // some of the pointers are still null; reset() does nothing on those.
    void TearDown() override {
        service.reset();
        sheet.reset();
        window.reset();
        stub.reset();
        DataSetWorld::TearDown();
    }
    // A command of the order form's menu on the orders of the IDs, through the processing
    // service as the menu sends it; the requirement it made.
    PPDomainTranReqTProcess* run(const char* verb, const QString& ids, const char* action = "AUDIT") {
        // The address stays QVDEMO.ORDER.AUDIT whichever action is asked for; only the action code
        // changes, for example to STRICT. That is why the requirement can be looked up below under
        // one fixed address.
        PPCommand command(QStringLiteral("QVDEMO.ORDER.AUDIT"), QString::fromLatin1(action), QString::fromLatin1(verb));
        PPDataPack packet(dptCommand);
        // An empty string leaves the packet without any IDs, which is the case of a command sent
        // with no order selected. Several orders are joined by "~", as in "1~2".
        if (!ids.isEmpty())
            packet.SetIDsOfERI(QStringLiteral("QVDEMO.ORDER.EDIT"), ids);
        service->ExeCommand(&command, &packet);
        // The cast gives null when there is no requirement or it is of another class. Fetch the
        // pointer again after replacing the service, as it comes from the service that ran the
        // command.
        return qobject_cast<PPDomainTranReqTProcess*>(service->GetRequirement(QStringLiteral("QVDEMO.ORDER.AUDIT")));
    }
    // Picks the system messages out of everything the user was shown, in order, and cuts off the
    // four characters of "sys:". The list grows until a test clears user.asked.
    QStringList sysMessages() const {
        QStringList found;
        for (const QString& a : user.asked)
            if (a.startsWith(QLatin1String("sys:")))
                found << a.mid(4);
        return found;
    }
    static QStringList entries(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Reads the table over a connection of its own, so the result is what was really written and
    // not what the panel holds. The condition goes into the SQL as it stands. Each row becomes one
    // text with "|" between the fields, and an empty detail leaves two bars together:
    // "3|2|PASS|价格合理||1".
    QStringList stored(const char* where) {
        QStringList out;
        ASDBConnection db(nullptr, constr_, 0, 0);
        QVTable rows;
        db.RetrieveDS(QStringLiteral("select shqrid, ywid, shqrresult, shqrreason, shqrdetail, xstatus from "
                                     "t_orderaudit where ") +
                          QString::fromLatin1(where) + QStringLiteral(" order by shqrid"),
                      rows);
        for (rows.first(); !rows.eof(); rows.next()) {
            QStringList fields;
            for (int i = 0; i < rows.fieldCount(); ++i)
                fields << rows.field(i)->asString();
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }
    // The panel of order 1 in view status on its open audit record.
    PPDomainTranReqTProcess* viewOpenRecord() {
        // Order 1 lists audit 1, which is confirmed, at index 0 and audit 2, which is open, at
        // index 1. The result is an open record only as long as the test has not confirmed or
        // deleted audit 2.
        PPDomainTranReqTProcess* r = run("TRNAUDIT", QStringLiteral("1"));
        r->GetFrame()->cb_Source->setCurrentIndex(1);
        // Setting the index in code does not emit activated(), which Qt keeps for a choice by the
        // user, so the signal is sent by hand to make the panel load the entry.
        emit r->GetFrame()->cb_Source->activated(1);
        return r;
    }

    // Fetched from the metadata manager and not released here, unlike the members below.
    PPEntity* order = nullptr;
    std::unique_ptr<TPPSheet> window;
    std::unique_ptr<PPDomainSheetSvr> sheet;
    std::unique_ptr<PPDomainTranSvr> service;
    std::optional<ASServiceRegistration> stub;
};

} // namespace

// With "1~2" only order 1 is requested, and of its records the last one, audit 2, is shown. Audit
// 4 belongs to action 99 and stays out of the list. A request reads verb, action, order, audit
// record, result, reason and detail, so "RETRIEVEINFO|AUDIT|1||||" asks for order 1 without naming
// an audit record. Without an order, or with another verb, the frame exists but nothing is sent.
TEST_F(PPDomainTranReqTProcessTest, AuditCommandShowsTheFirstRecordsAuditRowsAndOtherVerbsOnlyThePanel) {
    const struct {
        const char* verb;
        const char* ids;
        QStringList requests;
        const char* record;
        QStringList sources;
        const char* audit; // the audit record shown
        // The edit status, as the cases of the button test name it: 0 none, 1 new, 2 modify, 3
        // view, 4 no audit record.
        int status;
        const char* business;
    } cases[] = {
        {"TRNAUDIT", "1~2", {"RETRIEVEINFO|AUDIT|1||||"}, "1", {"审核1", "审核2", "<新建>"}, "2", 3, "SO202401-0001"},
        {"TRNAUDIT", "2", {"RETRIEVEINFO|AUDIT|2||||"}, "2", {"审核3", "<新建>"}, "3", 3, "SO202401-0002"},
        // no audit record yet: nothing to show, and no error
        {"TRNAUDIT", "3", {"RETRIEVEINFO|AUDIT|3||||"}, "3", {"<新建>"}, "", 4, "SO202401-0003"},
        {"TRNAUDIT", "", {}, "", {}, "", 0, ""},
        {"TrnShow", "1", {}, "", {}, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.verb) + " " + c.ids);
        // A new service makes the case start without the requirement of the case before. The new
        // object is built before the assignment destroys the old one, so for a moment both exist
        // on the same sheet.
        service = std::make_unique<PPDomainTranSvr>(order, QStringLiteral("TRANSVR"), sheet.get());
        OrderAuditStub::reset();
        user.asked.clear();
        PPDomainTranReqTProcess* r = run(c.verb, QString::fromLatin1(c.ids));
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(sysMessages().isEmpty()) << sysMessages().join('|').toStdString();
        ASSERT_NE(r->GetFrame(), nullptr);
        EXPECT_EQ(r->GetFrame()->GetPanel(), window->GetBottomPanel());
        EXPECT_EQ(OrderAuditStub::requests, c.requests);
        EXPECT_EQ(r->GetCurRecordID(), QString::fromLatin1(c.record));
        EXPECT_EQ(entries(r->GetFrame()->cb_Source), c.sources);
        EXPECT_EQ(r->GetCurAuditID(), QString::fromLatin1(c.audit));
        EXPECT_EQ(r->GetEditStatus(), c.status);
        EXPECT_EQ(r->GetFrame()->ed_TranInfo->text(), QString::fromLatin1(c.business));
        EXPECT_FALSE(r->GetProcessing());
    }
}

// The reasons on offer depend on the result: the box is filled with those of 同意 for audit 1 and
// with those of 不同意 for audit 2. Both records are shown in view status whether confirmed or open.
TEST_F(PPDomainTranReqTProcessTest, TheFormShowsTheChosenAuditRecord) {
    PPDomainTranReqTProcess* r = run("TRNAUDIT", QStringLiteral("1"));
    TPPFrameInPanel_TProcess* f = r->GetFrame();
    // the action's texts
    EXPECT_EQ(f->Panel_Title->text(), QStringLiteral("订单审核记录"));
    EXPECT_EQ(f->PageControl1->tabText(1), QStringLiteral("执行情况"));
    EXPECT_EQ(f->lb_Source->text(), QStringLiteral("记录"));
    EXPECT_EQ(entries(f->cb_Result), (QStringList{"同意", "不同意"}));
    const struct {
        int entry;
        const char* audit;
        const char* result;
        QStringList reasons;
        const char* reason;
        const char* detail;
    } cases[] = {
        {0, "1", "同意", {"资料齐全", "价格合理"}, "资料齐全", "第一次"},
        {1, "2", "不同意", {"价格过高", "数量不符"}, "价格过高", "第二次"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        f->cb_Source->setCurrentIndex(c.entry);
        emit f->cb_Source->activated(c.entry);
        EXPECT_EQ(r->GetCurAuditID(), QString::fromLatin1(c.audit));
        EXPECT_EQ(f->cb_Result->currentText(), QString::fromUtf8(c.result));
        EXPECT_EQ(entries(f->cb_Reason), c.reasons);
        EXPECT_EQ(f->cb_Reason->currentText(), QString::fromUtf8(c.reason));
        EXPECT_EQ(f->Mem_Detail->toPlainText(), QString::fromUtf8(c.detail));
        EXPECT_EQ(r->GetEditStatus(), 3);
        // Filling the controls from a record must not count as input by the user, or merely
        // looking at a record would mark it as changed.
        EXPECT_FALSE(r->GetModified());
    }
}

TEST_F(PPDomainTranReqTProcessTest, EveryStatusSetsTheButtonsAndTheirCaptions) {
    struct Controls {
        // The fields stand in the order in which the checks below read them, and the cases fill
        // them by position, so a new one has to be added to every case at the same place.
        // detailEditable is the opposite of the editor's read-only flag, since that control is
        // locked and not disabled.
        bool source, result, reason, detailEditable, fresh, ok;
        const char* okText;
        bool save;
        const char* saveText;
        bool remove, add, tranInfo;
    };
    const struct {
        const char* name;
        // Called only after the loop has replaced the service, so each case makes its own way to
        // the status from a new panel.
        std::function<PPDomainTranReqTProcess*()> reach;
        int status;
        Controls wanted;
    } cases[] = {
        {"none: shown without a record",
         [&] { return run("TrnShow", QString()); },
         0,
         {false, false, false, false, false, false, "确认", false, "保存(&S)", false, false, true}},
        {"new",
         [&] {
             PPDomainTranReqTProcess* r = run("TRNAUDIT", QStringLiteral("3"));
             r->GetFrame()->bt_new->click();
             return r;
         },
         1,
         {true, true, true, true, true, false, "确认", true, "保存(&S)", true, true, true}},
        {"modify",
         [&] {
             PPDomainTranReqTProcess* r = viewOpenRecord();
             // bt_Save has two roles: in view status it reads 修改 and opens the record for editing,
             // in the new and modify statuses it reads 保存 and saves. This first click therefore
             // sends no save.
             r->GetFrame()->bt_Save->click();
             return r;
         },
         2,
         {true, true, true, true, true, false, "确认", true, "保存(&S)", true, true, true}},
        {"view of an open record",
         [&] { return viewOpenRecord(); },
         3,
         {true, false, false, false, true, true, "确认(&K)", true, "修改(&M)", true, true, true}},
        {"view of a confirmed record",
         [&] {
             PPDomainTranReqTProcess* r = run("TRNAUDIT", QStringLiteral("1"));
             // Audit 1 is confirmed, so saving and deleting are closed, while bt_Ok stays open
             // with the caption for taking the confirmation back.
             r->GetFrame()->cb_Source->setCurrentIndex(0);
             emit r->GetFrame()->cb_Source->activated(0);
             return r;
         },
         3,
         {true, false, false, false, true, true, "取消确认(&K)", false, "修改(&M)", false, true, true}},
        {"no audit record",
         [&] { return run("TRNAUDIT", QStringLiteral("3")); },
         4,
         {true, false, false, false, true, false, "确认", false, "保存(&S)", false, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service = std::make_unique<PPDomainTranSvr>(order, QStringLiteral("TRANSVR"), sheet.get());
        PPDomainTranReqTProcess* r = c.reach();
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->GetEditStatus(), c.status);
        TPPFrameInPanel_TProcess* f = r->GetFrame();
        const Controls& w = c.wanted;
        EXPECT_EQ(f->cb_Source->isEnabled(), w.source);
        EXPECT_EQ(f->cb_Result->isEnabled(), w.result);
        EXPECT_EQ(f->cb_Reason->isEnabled(), w.reason);
        EXPECT_EQ(!f->Mem_Detail->isReadOnly(), w.detailEditable);
        EXPECT_EQ(f->bt_Fresh->isEnabled(), w.fresh);
        EXPECT_EQ(f->bt_Ok->isEnabled(), w.ok);
        EXPECT_EQ(f->bt_Ok->text(), QString::fromUtf8(w.okText));
        EXPECT_EQ(f->bt_Save->isEnabled(), w.save);
        EXPECT_EQ(f->bt_Save->text(), QString::fromUtf8(w.saveText));
        EXPECT_EQ(f->bt_Delete->isEnabled(), w.remove);
        EXPECT_EQ(f->bt_new->isEnabled(), w.add);
        EXPECT_EQ(f->bt_TranInfo->isEnabled(), w.tranInfo);
        if (c.status == 1) {
            EXPECT_EQ(f->cb_Source->currentText(), QStringLiteral("<新建>"));
        }
    }
}

TEST_F(PPDomainTranReqTProcessTest, NewAuditRecordsOnlyWhereTheServerAllowsThem) {
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        service = std::make_unique<PPDomainTranSvr>(order, QStringLiteral("TRANSVR"), sheet.get());
        OrderAuditStub::reset();
        // Has to be set after the reset and before the command, because the list filled from the
        // first answer already shows whether a new record may be made.
        OrderAuditStub::canNew = allowed;
        PPDomainTranReqTProcess* r = run("TRNAUDIT", QStringLiteral("2"));
        TPPFrameInPanel_TProcess* f = r->GetFrame();
        EXPECT_EQ(entries(f->cb_Source).contains(QStringLiteral("<新建>")), allowed);
        // The handler is called directly, as a click would do nothing on a disabled button. Where
        // new records are not allowed the call has to leave the panel viewing audit 3.
        r->OnFrameNew(f->bt_new);
        EXPECT_EQ(r->GetEditStatus(), allowed ? 1 : 3);
        EXPECT_EQ(r->GetCurAuditID(), allowed ? QString() : QStringLiteral("3"));
        if (allowed) {
            EXPECT_EQ(f->cb_Result->currentText(), QStringLiteral("同意"));
            EXPECT_EQ(f->cb_Reason->currentText(), QStringLiteral("资料齐全"));
            EXPECT_TRUE(f->Mem_Detail->toPlainText().isEmpty());
        }
    }
}

// The steps run on one panel and each builds on the row the last one left, so they cannot be
// reordered or run alone. The row gets ID 5, the next after the four inserted in SetUp. Every step
// has to log exactly one request, so neither entering the modify status nor a reload after saving
// may add another.
TEST_F(PPDomainTranReqTProcessTest, NewSaveConfirmAndCancelKeepTheRowsInTheAuditTable) {
    PPDomainTranReqTProcess* r = run("TRNAUDIT", QStringLiteral("3"));
    TPPFrameInPanel_TProcess* f = r->GetFrame();
    const struct {
        const char* name;
        std::function<void()> act;
        const char* request;
        QStringList rows;
        int status;
        const char* ok;
    } steps[] = {
        {"new and save",
         [&] {
             f->bt_new->click();
             f->cb_Result->setCurrentIndex(1);
             f->cb_Reason->setCurrentIndex(1);
             // The blanks around the text are there on purpose: both the request and the stored
             // row hold it trimmed.
             f->Mem_Detail->setPlainText(QStringLiteral(" 数量待查 "));
             f->bt_Save->click();
         },
         "NEWSAVE|AUDIT|3||REJECT|数量不符|数量待查",
         {"5|3|REJECT|数量不符|数量待查|1"},
         3,
         "确认(&K)"},
        {"modified and saved",
         [&] {
             // The first click only opens the record for editing. The reason is not set here:
             // changing the result from 不同意 to 同意 refills the box, and the first reason of 同意,
             // 资料齐全, is what the second click sends.
             f->bt_Save->click();
             f->cb_Result->setCurrentIndex(0);
             f->bt_Save->click();
         },
         "MODIFYSAVE|AUDIT|3|5|PASS|资料齐全|数量待查",
         {"5|3|PASS|资料齐全|数量待查|1"},
         3,
         "确认(&K)"},
        {"confirmed",
         [&] { f->bt_Ok->click(); },
         "OK|AUDIT|3|5|||",
         {"5|3|PASS|资料齐全|数量待查|2"},
         3,
         "取消确认(&K)"},
        {"confirmation cancelled",
         [&] { f->bt_Ok->click(); },
         "CANCEL|AUDIT|3|5|||",
         {"5|3|PASS|资料齐全|数量待查|1"},
         3,
         "确认(&K)"},
        {"deleted",
         [&] {
             // Queues the reply to the question that deleting asks. Reply 6 lets the deletion go
             // on and 7 stops it.
             market.boxAnswers = {6};
             f->bt_Delete->click();
         },
         "DELETE|AUDIT|3|5|||",
         {},
         4,
         "确认"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        OrderAuditStub::requests.clear();
        user.asked.clear();
        s.act();
        EXPECT_TRUE(sysMessages().isEmpty()) << sysMessages().join('|').toStdString();
        EXPECT_EQ(OrderAuditStub::requests, QStringList{QString::fromUtf8(s.request)});
        EXPECT_EQ(stored("ywid = 3"), s.rows);
        EXPECT_EQ(r->GetEditStatus(), s.status);
        EXPECT_EQ(f->bt_Ok->text(), QString::fromUtf8(s.ok));
        EXPECT_FALSE(r->GetProcessing());
    }
    EXPECT_EQ(entries(f->cb_Source), QStringList{"<新建>"});
}

// Save() checks the result first, then the reason, then the detail, and returns false without a
// request when one is lacking. Texts of blanks only count as empty. Whether a reason or a detail
// is needed depends on the chosen result and on the action: AUDIT with 同意 passes with both empty,
// STRICT insists on the detail.
TEST_F(PPDomainTranReqTProcessTest, AnIncompleteFormIsRefusedWithTheFocusOnTheControlConcerned) {
    window->show();
    window->activateWindow();
    // Focus can only be checked in an active window, so the test stops here if the platform does
    // not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const struct {
        const char* action;
        int result; // -1: none chosen
        const char* reason;
        const char* detail;
        const char* focus; // the control with the focus; empty: sent
    } cases[] = {
        {"AUDIT", -1, "", "说明", "cb_Result"},
        {"AUDIT", 1, "  ", "说明", "cb_Reason"}, // 不同意 needs a reason
        {"AUDIT", 0, "", "", ""},                // 同意 needs none
        {"STRICT", 0, "资料齐全", " ", "Mem_Detail"},
        {"STRICT", 0, "资料齐全", "说明", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.result) + " " + c.focus);
        service = std::make_unique<PPDomainTranSvr>(order, QStringLiteral("TRANSVR"), sheet.get());
        OrderAuditStub::reset();
        PPDomainTranReqTProcess* r = run("TRNAUDIT", QStringLiteral("3"), c.action);
        TPPFrameInPanel_TProcess* f = r->GetFrame();
        // Starts every case on a new record, whatever an earlier case has saved for order 3.
        f->bt_new->click();
        // The result has to be set before the reason, since a change of result refills the reason
        // box and would overwrite the text.
        f->cb_Result->setCurrentIndex(c.result);
        f->cb_Reason->setEditText(QString::fromUtf8(c.reason));
        f->Mem_Detail->setPlainText(QString::fromUtf8(c.detail));
        // Cleared after the setup steps, so that only what Save() shows and sends is counted.
        user.asked.clear();
        OrderAuditStub::requests.clear();
        EXPECT_EQ(r->Save(), !*c.focus);
        if (*c.focus) {
            EXPECT_EQ(sysMessages(), QStringList{"输入不完全"});
            EXPECT_TRUE(OrderAuditStub::requests.isEmpty());
            // an editable box takes the focus in its line edit
            QWidget* focused = window->focusWidget();
            ASSERT_NE(focused, nullptr);
            // A focused widget without an object name is reported under its parent's name, so
            // cb_Reason is found whether the box or its inner line edit holds the focus.
            const QString name = focused->objectName().isEmpty() && focused->parentWidget()
                                     ? focused->parentWidget()->objectName()
                                     : focused->objectName();
            EXPECT_EQ(name, QString::fromLatin1(c.focus));
            EXPECT_EQ(r->GetEditStatus(), 1);
        } else {
            EXPECT_TRUE(sysMessages().isEmpty()) << sysMessages().join('|').toStdString();
            EXPECT_EQ(OrderAuditStub::requests.size(), 1);
            EXPECT_EQ(r->GetEditStatus(), 3);
        }
    }
}

TEST_F(PPDomainTranReqTProcessTest, RefusalsOfTheFormAndOfTheAnswer) {
    const struct {
        const char* name;
        std::function<void(PPDomainTranReqTProcess*)> act;
        const char* ids; // the panel's record first
        QStringList shown;
        QStringList requests;
        int status;
    } cases[] = {
        {"OK outside the view status",
         [](PPDomainTranReqTProcess* r) {
             r->GetFrame()->bt_new->click();
             // bt_Ok is disabled in the new status and a click would be lost, so the handler is
             // called itself. It refuses by throwing, and errorText() returns the message.
             EXPECT_EQ(errorText([&] { r->OnFrameOk(r->GetFrame()->bt_Ok); }), QStringLiteral("此状态下无法处理"));
         },
         "3",
         {},
         {},
         1},
        {"an order that is gone", [](PPDomainTranReqTProcess*) {}, "999", {"原始业务数据已经被删除"}, {}, 0},
        {"an answer without audit rows after OK",
         [](PPDomainTranReqTProcess* r) {
             // Set only now, after the panel has loaded audit 3, so that just the answer to the OK
             // comes without rows. The panel then reports it and falls to status 4; the same
             // answer to a reload, in the next case, gives status 4 without a message.
             OrderAuditStub::noRows = true;
             r->GetFrame()->bt_Ok->click();
         },
         "2",
         {"无法获得操作记录"},
         {"OK|AUDIT|2|3|||"},
         4},
        {"an answer without audit rows after a reload",
         [](PPDomainTranReqTProcess* r) {
             OrderAuditStub::noRows = true;
             r->GetFrame()->bt_Fresh->click();
         },
         "2",
         {},
         {"RETRIEVEINFO|AUDIT|2|3|||"},
         4},
        // order 1's open record: the confirmation above left order 2's confirmed
        {"saving without changes only reloads",
         [](PPDomainTranReqTProcess* r) {
             // The first click starts the modification and the second saves. As nothing was
             // changed between them, a RETRIEVEINFO for audit 2 goes out in place of a MODIFYSAVE.
             r->GetFrame()->bt_Save->click();
             r->GetFrame()->bt_Save->click();
         },
         "1",
         {},
         {"RETRIEVEINFO|AUDIT|1|2|||"},
         3},
        {"an unsaved new record deleted: asked, then reloaded",
         [this](PPDomainTranReqTProcess* r) {
             // The new record was never stored, so no DELETE is sent. The reload names no audit
             // record and brings back the one order 2 already has, in view status.
             r->GetFrame()->bt_new->click();
             market.boxAnswers = {6};
             r->GetFrame()->bt_Delete->click();
         },
         "2",
         {},
         {"RETRIEVEINFO|AUDIT|2||||"},
         3},
        {"an unsaved new record kept",
         [this](PPDomainTranReqTProcess* r) {
             r->GetFrame()->bt_new->click();
             market.boxAnswers = {7};
             r->GetFrame()->bt_Delete->click();
         },
         "2",
         {},
         {},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service = std::make_unique<PPDomainTranSvr>(order, QStringLiteral("TRANSVR"), sheet.get());
        OrderAuditStub::reset();
        user.asked.clear();
        PPDomainTranReqTProcess* r = run("TRNAUDIT", QString::fromLatin1(c.ids));
        OrderAuditStub::requests.clear();
        // The message about the deleted order appears while run() opens the panel and not in
        // act(), so it must be kept for that case. For an empty list value(0) gives an empty
        // string, and the messages are cleared.
        if (c.shown.value(0) != QStringLiteral("原始业务数据已经被删除"))
            user.asked.clear();
        c.act(r);
        EXPECT_EQ(sysMessages(), c.shown);
        EXPECT_EQ(OrderAuditStub::requests, c.requests);
        EXPECT_EQ(r->GetEditStatus(), c.status);
        EXPECT_FALSE(r->GetProcessing());
    }
    // a retrieval needs a record
    PPDomainTranReqTProcess* r = run("TrnShow", QString());
    // The separator with nothing but blanks around it holds no ID, so it counts as no record at
    // all.
    EXPECT_EQ(errorText([&] { r->RetrieveAuditInfo(QStringLiteral(" ~ ")); }), QStringLiteral("必须提供操作记录"));
}

// The refusal has to come first: reply 7 leaves the row of audit 3 for the second pass, where
// reply 6 removes it. Both passes use the same service, and run() loads order 2 again.
TEST_F(PPDomainTranReqTProcessTest, DeletingAsksFirst) {
    const struct {
        int answer;
        QStringList requests;
        QStringList rows;
    } cases[] = {{7, {}, {"3|2|PASS|价格合理||1"}}, {6, {"DELETE|AUDIT|2|3|||"}, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        PPDomainTranReqTProcess* r = run("TRNAUDIT", QStringLiteral("2"));
        OrderAuditStub::requests.clear();
        market.messages.clear();
        market.boxAnswers = {c.answer};
        r->GetFrame()->bt_Delete->click();
        EXPECT_EQ(market.messages, QStringList{"是否删除当前记录"});
        EXPECT_EQ(OrderAuditStub::requests, c.requests);
        EXPECT_EQ(stored("ywid = 2"), c.rows);
    }
}

TEST_F(PPDomainTranReqTProcessTest, EnterAndShiftEnterMoveBetweenTheBoxesWhileEditing) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    PPDomainTranReqTProcess* r = run("TRNAUDIT", QStringLiteral("3"));
    TPPFrameInPanel_TProcess* f = r->GetFrame();
    const auto name = [&] {
        QWidget* w = window->focusWidget();
        if (!w)
            return QStringLiteral("<none>");
        return w->objectName().isEmpty() && w->parentWidget() ? w->parentWidget()->objectName() : w->objectName();
    };
    // The cases hold pointers to widgets of this one frame, so the loop keeps to a single service
    // and panel and does not replace them as other tests do.
    const struct {
        bool editing;
        QWidget* from;
        Qt::KeyboardModifiers shift;
        const char* to;
    } cases[] = {
        {true, f->cb_Source, Qt::NoModifier, "cb_Result"},
        {true, f->cb_Result, Qt::NoModifier, "cb_Reason"},
        {true, f->cb_Reason, Qt::NoModifier, "Mem_Detail"},
        {true, f->cb_Reason, Qt::ShiftModifier, "cb_Result"},
        {true, f->cb_Result, Qt::ShiftModifier, "cb_Source"},
        {true, f->cb_Source, Qt::ShiftModifier, "cb_Source"},
        // outside editing the keys are the box's own
        {false, f->cb_Source, Qt::NoModifier, "cb_Source"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(qPrintable(c.from->objectName())) + " " + c.to);
        if (c.editing && r->GetEditStatus() != 1)
            f->bt_new->click();
        // Reloading takes the panel out of the new status that the cases before left it in. The
        // reply is queued for a question the reload may ask.
        if (!c.editing) {
            market.boxAnswers = {7};
            r->GetFrame()->bt_Fresh->click();
        }
        c.from->setFocus();
        // The reason box is editable and the user's keys arrive in its line edit, so the key is
        // sent there; the other boxes get it themselves.
        QWidget* target = c.from == f->cb_Reason ? static_cast<QWidget*>(f->cb_Reason->lineEdit()) : c.from;
        QTest::keyClick(target, Qt::Key_Return, c.shift);
        EXPECT_EQ(name(), QString::fromLatin1(c.to));
    }
}

// Each variant has one element renamed, so exactly one message is expected. The definition is
// checked before anything is sent: the requirement still exists, but it has no audit data set and
// no request was logged.
TEST_F(PPDomainTranReqTProcessTest, AnActionWithoutAnElementThePanelNeedsIsRefused) {
    const struct {
        const char* action;
        const char* shown;
    } cases[] = {
        {"NORESULTS", "错误属性定义,必须有结果选项"},
        {"NOOK", "错误属性定义OK"},
        {"NOCANCEL", "错误属性定义CANCEL"},
        {"NODATASET", "错误属性定义ENTITY.DATASET"},
        {"NOATTENDEE", "错误属性定义ENTITY.ATTENDEE"},
        {"NOSOURCE", "错误属性定义SOURCE"},
        {"NODETAIL", "错误属性定义DETAIL"},
        {"NOPROCESS", "错误属性定义PROCESS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        service = std::make_unique<PPDomainTranSvr>(order, QStringLiteral("TRANSVR"), sheet.get());
        OrderAuditStub::reset();
        user.asked.clear();
        PPDomainTranReqTProcess* r = run("TRNAUDIT", QStringLiteral("1"), c.action);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(sysMessages(), QStringList{QString::fromUtf8(c.shown)});
        EXPECT_TRUE(OrderAuditStub::requests.isEmpty());
        EXPECT_EQ(r->GetAuditDataSet(), nullptr);
    }
}

TEST_F(PPDomainTranReqTProcessTest, AFailedRequestLeavesThePanelAsItWas) {
    const struct {
        const char* name;
        bool registered;
        const char* failure;
        const char* shown; // a part of the message
    } cases[] = {
        {"the service refuses", true, "审核服务拒绝了请求", "审核服务拒绝了请求~"},
        {"no audit service on the server", false, "", "无法创建服务对象"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service = std::make_unique<PPDomainTranSvr>(order, QStringLiteral("TRANSVR"), sheet.get());
        OrderAuditStub::reset();
        // Registers the service again for each case, as the one without a service takes it away.
        // emplace() ends the old registration before it makes the new one.
        stub.emplace(QStringLiteral("ASTProcessSvr"), ASServiceFactoryOf<OrderAuditStub>());
        PPDomainTranReqTProcess* r = viewOpenRecord();
        TPPFrameInPanel_TProcess* f = r->GetFrame();
        // The record has to be loaded and changed while the service still works; the failure is
        // arranged only after that, so it hits the save alone.
        f->bt_Save->click(); // modify
        f->cb_Reason->setEditText(QStringLiteral("改过的原因"));
        ASSERT_TRUE(r->GetModified());
        if (!c.registered)
            stub.reset();
        OrderAuditStub::failure = QString::fromUtf8(c.failure);
        user.asked.clear();
        user.sounds.clear();
        EXPECT_FALSE(r->Save());
        EXPECT_FALSE(r->GetProcessing());
        EXPECT_EQ(user.sounds, (QStringList{"beep", "beep", "beep"}));
        ASSERT_EQ(sysMessages().size(), 1);
        EXPECT_TRUE(sysMessages().first().contains(QString::fromUtf8(c.shown))) << sysMessages().first().toStdString();
        if (c.registered) {
            // The message is the service's own text and the market's task message, joined by "~".
            EXPECT_EQ(sysMessages().first(), QString::fromUtf8(c.failure) + QLatin1Char('~') + market.GetTaskMessage());
        }
        // the form as it was, usable again, its input kept
        EXPECT_EQ(r->GetEditStatus(), 2);
        EXPECT_TRUE(r->GetModified());
        // The operation has to be cleared after a failure as well, so that the panel does not go
        // on as if the save were still under way.
        EXPECT_EQ(r->GetCurOperation(), QString());
        EXPECT_EQ(f->cb_Reason->currentText(), QStringLiteral("改过的原因"));
        EXPECT_TRUE(f->bt_Save->isEnabled());
        EXPECT_FALSE(f->Mem_Detail->isReadOnly());
        EXPECT_EQ(f->Panel_Title->text(), QStringLiteral("订单审核记录"));
        EXPECT_EQ(stored("shqrid = 2"), QStringList{"2|1|REJECT|价格过高|第二次|1"});
    }
}

// The flag is set by hand, which shows the locked panel without a request that really runs. The
// refusals differ in form: ExeCommand() throws, RetrieveAuditInfo() shows a system message and
// returns, EnvIDChanged() returns false and the close query answers through its argument.
TEST_F(PPDomainTranReqTProcessTest, WhileProcessingCommandsAndTheClosingAreRefused) {
    PPDomainTranReqTProcess* r = run("TRNAUDIT", QStringLiteral("2"));
    r->SetProcessing(true);
    TPPFrameInPanel_TProcess* f = r->GetFrame();
    EXPECT_EQ(f->Panel_Title->text(),
              QStringLiteral("订单审核记录(正在处理，请不要修改本业务的相关数据,请稍候... ...)"));
    for (QWidget* w : std::initializer_list<QWidget*>{f->bt_TranInfo, f->cb_Source, f->bt_Fresh, f->cb_Result,
                                                      f->cb_Reason, f->bt_Ok, f->bt_Save, f->bt_new, f->bt_Delete})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The detail is made read-only and not disabled, so it is checked apart from the nine controls
    // above.
    EXPECT_TRUE(f->Mem_Detail->isReadOnly());
    PPCommand command(QStringLiteral("QVDEMO.ORDER.AUDIT"), QStringLiteral("AUDIT"), QStringLiteral("TRNAUDIT"));
    EXPECT_EQ(errorText([&] { r->ExeCommand(&command, nullptr); }), QStringLiteral("任务正在处理中,不能重复启动任务"));
    EXPECT_FALSE(r->EnvIDChanged(nullptr, nullptr));
    bool canClose = true;
    r->OnFrameCloseQuery(nullptr, canClose);
    EXPECT_FALSE(canClose);
    user.asked.clear();
    OrderAuditStub::requests.clear();
    r->RetrieveAuditInfo(QStringLiteral("2"));
    EXPECT_EQ(sysMessages(), QStringList{"任务正在处理中,不能重复启动任务"});
    EXPECT_TRUE(OrderAuditStub::requests.isEmpty());
    r->SetProcessing(false);
    // canClose still holds false from the query before, so this also shows that the handler writes
    // true itself and does not just leave the argument alone.
    r->OnFrameCloseQuery(nullptr, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_EQ(f->Panel_Title->text(), QStringLiteral("订单审核记录"));
}

// The panel starts with no order at all, so the order it shows in the end can only come from the
// audit record picked in the search result.
TEST_F(PPDomainTranReqTProcessTest, OpeningAFoundAuditRecordShowsItsOrder) {
    PPDomainTranReqTProcess* r = run("TrnShow", QString());
    PPDomainDataSetSvr* found = r->GetFindDataSet();
    ASSERT_NE(found, nullptr);
    found->Retrieve();
    // the search keeps to the action and the business table: the other action's record is left out
    EXPECT_EQ(column(found->GetDataSet(), "shqrid"), (QStringList{"1", "2", "3"}));
    // Record numbers count from 1: the third of the rows 1, 2, 3 is audit 3, which belongs to
    // order 2.
    found->GetDataSet()->GetDS()->setRecNo(3);
    r->GetFrame()->PageControl1->setCurrentIndex(2);
    r->GetFrame()->bt_Open->click();
    EXPECT_EQ(r->GetCurRecordID(), QStringLiteral("2"));
    EXPECT_EQ(r->GetCurAuditID(), QStringLiteral("3"));
    EXPECT_EQ(r->GetEditStatus(), 3);
    // Opening a record also has to leave the search page, index 2, for the first page, where the
    // record is shown.
    EXPECT_EQ(r->GetFrame()->PageControl1->currentIndex(), 0);
    EXPECT_EQ(r->GetFrame()->ed_TranInfo->text(), QStringLiteral("SO202401-0002"));
}
