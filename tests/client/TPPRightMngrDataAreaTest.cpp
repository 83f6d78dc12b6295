// The data-area tab of the rights manager over the sample enterprise QVDEMO (SQLite, in
// process), run by the administrator: a new data area typed, saved and given a conditional read
// restriction on the orders in the query-condition dialog, which a user of that data area then
// meets in the client's order list and in a plain server batch; the server's refusal to delete
// a data area in use; the memo lines of stored definitions; a cancelled condition dialog.
#include "RightMngrTestWorld.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/conditions/TPPDataSetCond.h"
#include "client/base/conditions/TPPDataSetCond_Col.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/server/PPThreadable.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSetParams.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// A scripted dialog that a failed check left open is closed, so that the test goes on.
struct CloseOnExit {
    // Not owned. The destructor calls through it, so the dialog has to exist until the scope that
    // holds this object ends.
    QDialog* dialog;
    ~CloseOnExit() {
        // A dialog that was confirmed or cancelled is already hidden and is left alone. The reject
        // is for a handler that an ASSERT_ left early: the modal dialog would otherwise stay open
        // and the click that opened it would not return.
        if (dialog->isVisible())
            dialog->reject();
    }
};

// Rows go into the database before openAsAdmin, which loads the list of data areas once as the
// window opens. A test then picks an area with choose, a tree node with item, and compares what
// the window shows. UpdateActions is called by hand before enabled states are read.
class DataAreaWorld : public RightMngrWorld {
protected:
    // The administrator's window with the data areas and the tree loaded.
    std::unique_ptr<TPPRightMngr> openAsAdmin() {
        // An EXPECT_, because the ASSERT_ macros return without a value and so do not compile in a
        // function that returns the window.
        EXPECT_NE(login("admin", "admin"), nullptr);
        auto window = openWindow();
        window->LoadDataAreas();
        window->AddDataAreaNodes();
        window->UpdateActions();
        return window;
    }
    // A data area written straight into the database (before the login).
    void insertDataArea(int id, const QString& code, const QString& definition) {
        // The code fills both places of %2, so SPARE gets the name SPARE区, which the login tab's
        // test expects. The definition stands between single quotes as it is, so it must contain
        // none; the XML uses double quotes.
        exec(QStringLiteral("insert into s_dataarea (dataareaid, ecode, ename, dataareadef, xstatus, tranmemo, "
                            "createby, createtime, modifyby, modifytime, estatus) values (%1, '%2', '%2区', '%3', 1, "
                            "'', 'admin', '2005-01-01', 'admin', '2005-02-02', 1)")
                 .arg(id)
                 .arg(code, definition));
    }
    static QTreeWidgetItem* item(TPPRightMngr& window, const QString& label) {
        // The label must occur once in the whole tree. A wrong count is reported without stopping
        // the test: with several matches the first is returned, with none a null pointer.
        const QList<QTreeWidgetItem*> found = window.TreeView1->findItems(label, Qt::MatchExactly | Qt::MatchRecursive);
        EXPECT_EQ(found.size(), 1) << label.toStdString();
        return found.value(0);
    }
    static void choose(TPPRightMngr& window, const QString& code) {
        // The code arrives in one piece here, whereas typed keys would pass through each prefix of
        // it on the way.
        window.DataAreaCode->setEditText(code);
        window.UpdateActions();
    }
    static QStringList lines(const QPlainTextEdit* memo) {
        const QString text = memo->toPlainText();
        // Splitting an empty text would give a list with one empty string. Mapping it to an empty
        // list keeps a memo without lines apart from one that starts with a blank line, and both
        // occur in the expectations below.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    static QStringList codes(const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Answers the condition dialog as a user would: one column row "金额 大于 100", confirmed.
    static void answerAmountAbove100(bool& ran) {
        // Call this before the click that opens the dialog, and check ran after that click: if no
        // dialog came up, none of the checks in here were made. The flag is captured by reference
        // and must outlive the handler.
        onModal<TPPDataSetCond>([&ran](TPPDataSetCond* dialog) {
            ran = true;
            const CloseOnExit closer{dialog};
            PPDataSetCondEditor* e = dialog->Editor();
            // The rows are usable only once the editor reports that it has loaded. The wait keeps
            // the event loop running meanwhile and fails when its time is up.
            ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
            if (e->GetColRowCount() == 0)
                e->bt_NewColCon->click();
            // Holds for both ways in: an editor that opened empty has just been given a row by the
            // button, and one that opened with a row kept it.
            ASSERT_EQ(e->GetColRowCount(), 1);
            TPPDataSetCond_Col* row = e->GetColRow(0);
            // A caption that is not in the list gives index -1 and so no column; the check for the
            // stored code amount would then fail.
            row->cb_ColList->setCurrentIndex(row->cb_ColList->findText(QStringLiteral("金额")));
            row->cb_OpList->setCurrentIndex(0); // 大于
            row->ed_Value->setFocus();
            QTest::keyClicks(row->ed_Value, QStringLiteral("100"));
            dialog->cxButton1->click();
        });
    }
    // The body is shared by the tests on both database engines, so each has to meet the same
    // expectations.
    void conditionalReadLimitsTheUsersRows();
    static QStringList sorted(QStringList list) {
        // The list is a copy, so the caller's order stays. The order is that of text, not of
        // numbers: "10" would come before "2".
        list.sort();
        return list;
    }
};

// The administrator gives a new data area a conditional read on the orders; zhangsan, given
// that data area, then sees the orders above 100 only.
void DataAreaWorld::conditionalReadLimitsTheUsersRows() {
    std::unique_ptr<TPPRightMngr> window = openAsAdmin();
    EXPECT_EQ(codes(window->DataAreaCode), QStringList{"ALL"});
    EXPECT_FALSE(window->daSave->isEnabled());
    EXPECT_FALSE(window->daDelete->isEnabled());

    // A new code typed: it can be saved at once, but nothing is set on a node before that.
    QTest::keyClicks(window->DataAreaCode->lineEdit(), QStringLiteral("NORTH"));
    window->DataAreaName->setText(QStringLiteral(" 北区 "));
    window->UpdateActions();
    EXPECT_TRUE(window->daSave->isEnabled());
    EXPECT_FALSE(window->daDelete->isEnabled());
    window->TreeView1->setCurrentItem(item(*window, QStringLiteral("客户")));
    // While the typed code has no record, selecting a tree node gives no current definition node.
    // The click on rb_Read2 therefore has nothing to write to, and the document stays bare.
    EXPECT_FALSE(window->CurDataAreaNode);
    window->rb_Read2->click();
    EXPECT_EQ(window->DataAreaDoc->DocumentElement().XML(), QStringLiteral("<DATAAREA/>"));

    window->cxButton7->click();
    // The first save gives the new area its ID. Without one the steps below would have no record
    // to work on, so the test stops here.
    ASSERT_FALSE(window->CurDataAreaID.isEmpty());
    window->UpdateActions();
    EXPECT_FALSE(window->daSave->isEnabled());
    EXPECT_TRUE(window->daDelete->isEnabled());
    EXPECT_EQ(codes(window->DataAreaCode), (QStringList{"ALL", "NORTH"}));
    EXPECT_EQ(window->DataAreaCode->currentText(), QStringLiteral("NORTH"));
    // Kept for three later uses: to show that the second save keeps the same record, to read the
    // area back from the server, and to assign it to zhangsan after the window is gone.
    const QString areaID = window->CurDataAreaID;

    // The order node: conditional read, the condition from the dialog.
    window->TreeView1->setCurrentItem(item(*window, QStringLiteral("销售订单")));
    EXPECT_EQ(window->gb_Read->title(), QStringLiteral("销售订单::读授权"));
    EXPECT_EQ(window->gb_Write->title(), QStringLiteral("销售订单::写授权(修改删除)"));
    EXPECT_TRUE(window->rb_Read1->isChecked());
    window->rb_Read2->click();
    // The choice of the radio button reaches the document at once, before the condition dialog and
    // before any save. TYPE is 2 for rb_Read2, as 0 is for rb_Read0.
    EXPECT_EQ(window->DataAreaDoc->GetItemAtt(QStringLiteral("ORDER.READ"), QStringLiteral("TYPE")), "2");
    bool ran = false;
    answerAmountAbove100(ran);
    window->cxButton10->click();
    ASSERT_TRUE(ran);
    EXPECT_EQ(lines(window->mem_Read), QStringList{"金额 > 100"});
    EXPECT_TRUE(window->rb_Read2->isChecked());
    // The dotted path walks down from the document element. What was picked by caption is stored
    // by code: 金额 becomes amount and 大于 becomes the sign >, while the memo shows the caption
    // again.
    const XMLNode stored = window->DataAreaDoc->GetSubNode(QStringLiteral("ORDER.READ.COLSFILTER.COL"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.Attributes(QStringLiteral("CODE")), QStringLiteral("amount"));
    EXPECT_EQ(stored.Attributes(QStringLiteral("OP")), QStringLiteral(">"));
    EXPECT_EQ(stored.Attributes(QStringLiteral("VALUE")), QStringLiteral("100"));
    window->UpdateActions();
    // The save above had switched this button off; the new read condition counts as a change and
    // switches it on again.
    EXPECT_TRUE(window->daSave->isEnabled());
    shoot(*window, window->cxTabSheet3, QStringLiteral("DataAreaTab.png"));

    window->cxButton7->click();
    EXPECT_EQ(window->CurDataAreaID, areaID);
    EXPECT_FALSE(window->DataAreaChanged);
    // Entries starting with sys: are the system messages, the form in which a server's refusal
    // shows up. None means that both saves went through.
    EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('\n').toStdString();
    // Read through the server's facade and not from the window, so it shows what was really
    // stored. The name was typed with blanks around it and comes back without them.
    PCXML reread(PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade()->GetDataAreaInfo(areaID));
    EXPECT_EQ(reread.DocumentElement().Attributes(QStringLiteral("NAME")), QStringLiteral("北区"));
    EXPECT_EQ(reread.GetItemAtt(QStringLiteral("ORDER.READ.COLSFILTER.COL"), QStringLiteral("CODE")), "amount");
    window.reset();

    // zhangsan, given the data area, sees the orders above 100 only (80, 850, 180 in the sample).
    market.CloseMDM(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")));
    // The assignment is made before the login, so the session that opens next has it from the
    // start. The ID goes into the statement without quotes and must be a number.
    exec(QStringLiteral("update s_employee set dataareaid = %1 where ecode = 'zhangsan'").arg(areaID));
    ASSERT_NE(login("zhangsan", "1234"), nullptr);

    WatchedDataSetSvr* list = service("BROWSEDS");
    list->SetCurAlias(QStringLiteral("DEFAULT"));
    list->Retrieve();
    // Of the amounts 80, 850 and 180 the first fails the test > 100, which leaves two orders. The
    // sort makes the check independent of the order in which rows arrive.
    EXPECT_EQ(sorted(column(list->GetDataSet(), "orderid")), (QStringList{"2", "3"}));
    ASSERT_FALSE(list->sent.isEmpty());
    // Here the client itself sent the condition with its request. The batch below leaves it out,
    // so the two parts test the client's share and the server's share separately.
    EXPECT_TRUE(list->sent.last().contains(QStringLiteral("CODE=\"amount\""))) << list->sent.last().toStdString();

    // A batch that carries no condition at all: the server adds the data area's itself.
    const QString eri = QStringLiteral("QVDEMO.ORDER.BROWSEDS");
    PPEnterpriseServer& server = PPEnterpriseServer::of(QStringLiteral("QVDEMO"));
    // Built from the attribute's definition alone. It supplies the parameters for the command and
    // afterwards takes in the rows that come back.
    PCDataSet plain(server.GetAttDef(eri));
    PPThreadable job;
    // The session is that of the current login, zhangsan, and is what ties the batch to a user and
    // so to a data area.
    job.SetCommands(eri, false, false, server.GetFacade()->GetSession().get());
    PCCommand* command =
        job.AddCommand(QStringLiteral("DATASET"), eri, QString(), QStringLiteral("Retrieve"), QString(), QString());
    command->SetParams(QStringLiteral("asParam"), plain.GetParams()->GetParamsStr());
    job.Process();
    ASSERT_EQ(job.GetResults()->GetCount(), 1);
    ASSERT_TRUE(job.GetResults()->Succeed) << job.GetResults()->GetItemsByIndex(0)->MessageList->Text().toStdString();
    plain.SetXMLData(job.GetResults()->GetItemsByIndex(0)->ReturnValue);
    EXPECT_EQ(sorted(column(&plain, "orderid")), (QStringList{"2", "3"}));
}

TEST_F(DataAreaWorld, AConditionalReadOnOrdersIsSavedAndLimitsTheUsersRows) {
    conditionalReadLimitsTheUsersRows();
}

class DataAreaWorldPg : public DataAreaWorld {
protected:
    // Takes the place of the inherited SetUp and does not call it, so the world is started once,
    // on PostgreSQL.
    void SetUp() override { start(TestEngine::PostgreSQL); }
};

TEST_F(DataAreaWorldPg, AConditionalReadOnOrdersIsSavedAndLimitsTheUsersRows) {
    conditionalReadLimitsTheUsersRows();
}

TEST_F(DataAreaWorld, DeletingSaysWhatHappened) {
    insertDataArea(5, QStringLiteral("SPARE"),
                   QStringLiteral("<DATAAREA><ORDER><READ TYPE=\"0\"/></ORDER></DATAAREA>"));
    // The test's marketplace answers every question with OK and notes the texts.
    const struct {
        const char* name;
        const char* code;
        QStringList boxes;   // the questions and messages, in order
        const char* refusal; // the server's words in the system message, if any
        QStringList codesAfter;
    } cases[] = {
        {"in use by zhangsan", "ALL", {"是否删除此记录?"}, "本区域已经被使用无法删除", {"ALL", "SPARE"}},
        {"unused", "SPARE", {"是否删除此记录?", "删除完毕"}, nullptr, {"ALL"}},
    };
    // One window and one database serve both cases, so their order matters: the refusal comes
    // first and leaves both areas, then SPARE goes and ALL remains.
    std::unique_ptr<TPPRightMngr> window = openAsAdmin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choose(*window, QString::fromLatin1(c.code));
        // A copy, because a successful delete empties the window's own ID before the comparison
        // below.
        const QString id = window->CurDataAreaID;
        ASSERT_FALSE(id.isEmpty());
        // SPARE stores TYPE 0 for this node, which checks rb_Read0. Finding rb_Read1 checked after
        // the delete therefore shows that the display was really reset.
        window->TreeView1->setCurrentItem(item(*window, QStringLiteral("销售订单")));
        // Both lists grow as the test goes on; emptied here, they hold just what the delete click
        // brings up.
        user.asked.clear();
        market.messages.clear();
        window->cxButton8->click();
        EXPECT_EQ(market.messages, c.boxes);
        const QStringList shown = user.asked.filter(QStringLiteral("sys:"));
        if (c.refusal) {
            ASSERT_EQ(shown.size(), 1) << user.asked.join('\n').toStdString();
            EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.refusal))) << shown[0].toStdString();
        } else {
            EXPECT_EQ(shown, QStringList());
        }
        EXPECT_EQ(codes(window->DataAreaCode), c.codesAfter);
        // Derived from the expected list: ALL is still in {ALL, SPARE}, so it was refused; SPARE
        // is missing from {ALL}, so it was deleted.
        const bool deleted = !c.codesAfter.contains(QString::fromLatin1(c.code));
        EXPECT_EQ(window->CurDataAreaID, deleted ? QString() : id);
        if (deleted) {
            EXPECT_EQ(window->DataAreaCode->currentText(), QString());
            EXPECT_EQ(window->DataAreaName->text(), QString());
            EXPECT_EQ(lines(window->mem_Read), QStringList());
            EXPECT_TRUE(window->rb_Read1->isChecked());
            window->UpdateActions();
            EXPECT_FALSE(window->daDelete->isEnabled());
            EXPECT_FALSE(window->daSave->isEnabled());
        } else {
            EXPECT_EQ(window->DataAreaCode->currentText(), QString::fromLatin1(c.code));
        }
    }
}

// Blanks and case are ignored, so " all " finds area 1. ALLX matches no area and counts as a new
// code that can be saved but not deleted. A code of blanks alone is neither an area nor a change.
TEST_F(DataAreaWorld, TypedCodesChooseTheAreaWithoutRegardToCaseOrBlanks) {
    const struct {
        const char* typed;
        const char* id;
        const char* name;
        bool changed;
    } cases[] = {
        {" all ", "1", "全部数据", false},
        {"All", "1", "全部数据", false},
        {"ALLX", "", "", true},
        {"  ", "", "", false},
    };
    // The window is shared, so each case starts from the one before: ALLX follows a found area and
    // must clear its ID and name, and the blank code must clear the change mark ALLX left.
    std::unique_ptr<TPPRightMngr> window = openAsAdmin();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        choose(*window, QString::fromUtf8(c.typed));
        EXPECT_EQ(window->CurDataAreaID, QString::fromLatin1(c.id));
        EXPECT_EQ(window->DataAreaName->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(window->DataAreaChanged, c.changed);
        EXPECT_EQ(window->daSave->isEnabled(), c.changed);
        // Tests the first character of the expected ID: an empty string begins with the
        // terminating zero, which stands for no area and no delete.
        EXPECT_EQ(window->daDelete->isEnabled(), *c.id != 0);
    }
}

TEST_F(DataAreaWorld, MemoLinesFollowTheStoredDefinition) {
    const struct {
        const char* name;
        const char* node;
        const char* definition; // below DATAAREA
        // A pointer to a member, because the table is built before there is a window; it is
        // applied to the window in the loop.
        QRadioButton* TPPRightMngr::*read;
        QStringList readLines;
        QRadioButton* TPPRightMngr::*write;
        QStringList writeLines;
        bool writePanel;
    } cases[] = {
        {"no element",
         "销售订单",
         "<CUSTOMER><READ TYPE=\"0\"/></CUSTOMER>",
         &TPPRightMngr::rb_Read1,
         {},
         &TPPRightMngr::rb_Write1,
         {},
         true},
        {"no read, no write of an element",
         "销售订单",
         "<ORDER/>",
         &TPPRightMngr::rb_Read1,
         {},
         &TPPRightMngr::rb_Write1,
         {},
         true},
        {"unknown type number",
         "销售订单",
         "<ORDER><READ TYPE=\"7\"/><WRITE TYPE=\" 0 \"/></ORDER>",
         &TPPRightMngr::rb_Read1,
         {},
         &TPPRightMngr::rb_Write0,
         {},
         true},
        {"column rows; the last row's logical word hidden; a row without value",
         "销售订单",
         "<ORDER><READ TYPE=\"2\"><COLSFILTER><COL CODE=\"amount\" OP=\"&gt;\" VALUE=\"100\" LOGICOP=\" AND \"/>"
         "<COL CODE=\"ecode\" OP=\"LIKE\" VALUE=\"\" LOGICOP=\" OR \"/>"
         "<COL CODE=\"estatus\" OP=\"=\" VALUE=\" 1\" LOGICOP=\" OR \"/></COLSFILTER></READ>"
         "<WRITE TYPE=\"2\"><COLSFILTER><COL CODE=\"ecode\" OP=\"=\" VALUE=\" \" LOGICOP=\" AND \"/>"
         "<COL CODE=\"amount\" OP=\"&lt;\" VALUE=\"50\" LOGICOP=\" AND \"/></COLSFILTER></WRITE></ORDER>",
         &TPPRightMngr::rb_Read2,
         {"金额 > 100  AND ", "订单号 LIKE   OR ", "状态 =  1"},
         &TPPRightMngr::rb_Write2,
         {"", "金额 < 50"},
         true},
        {"a bracket group adds no line",
         "销售订单",
         "<ORDER><READ TYPE=\"2\"><COLSFILTER><KH><COL CODE=\"amount\" OP=\"&gt;\" VALUE=\"1\" LOGICOP=\" OR \"/>"
         "</KH><COL CODE=\"amount\" OP=\"&lt;\" VALUE=\"9\" LOGICOP=\" OR \"/></COLSFILTER></READ></ORDER>",
         &TPPRightMngr::rb_Read2,
         {"金额 < 9"},
         &TPPRightMngr::rb_Write1,
         {},
         true},
        {"report: parameters with a value only, no write panel",
         "客户选择表",
         "<CUSTOMERREPT><READ TYPE=\"2\"><PARAMS><PARAM CODE=\"customerid\" VALUE=\"\"/>"
         "<PARAM CODE=\"ecode\" VALUE=\" C001 \"/></PARAMS></READ><WRITE TYPE=\"0\"/></CUSTOMERREPT>",
         &TPPRightMngr::rb_Read2,
         {"客户编号 = C001"},
         &TPPRightMngr::rb_Write1,
         {},
         false},
        {"report without rights",
         "客户选择表",
         "<CUSTOMERREPT><READ TYPE=\"0\"/></CUSTOMERREPT>",
         &TPPRightMngr::rb_Read0,
         {},
         &TPPRightMngr::rb_Write1,
         {},
         false},
    };
    // Each case gets an area of its own, all inserted before the window loads its list. The case
    // at index 3, for example, has ID 13 and code D3, and the loop below finds it again by that
    // code.
    for (int i = 0; i < int(std::size(cases)); ++i)
        insertDataArea(10 + i, QStringLiteral("D%1").arg(i),
                       QStringLiteral("<DATAAREA>%1</DATAAREA>").arg(QString::fromUtf8(cases[i].definition)));
    std::unique_ptr<TPPRightMngr> window = openAsAdmin();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        // Another node first, so that choosing the case's node shows it anew.
        window->TreeView1->setCurrentItem(item(*window, QStringLiteral("权限管理")));
        choose(*window, QStringLiteral("D%1").arg(i));
        ASSERT_FALSE(window->CurDataAreaID.isEmpty());
        window->TreeView1->setCurrentItem(item(*window, QString::fromUtf8(c.node)));
        // The outer parentheses are needed: -> binds tighter than .* and would otherwise be
        // applied to c.read.
        EXPECT_TRUE(((*window).*c.read)->isChecked());
        // Lines follow the COL elements in order. Three rows ending in AND, OR and OR show the
        // first two words, since nothing follows the last row. For the report, customerid without
        // a value gives no line, and " C001 " is shown trimmed.
        EXPECT_EQ(lines(window->mem_Read), c.readLines);
        EXPECT_TRUE(((*window).*c.write)->isChecked());
        EXPECT_EQ(lines(window->mem_Write), c.writeLines);
        // isHidden tells whether the panel itself was hidden; isVisible would also be false
        // whenever the window around it is not showing.
        EXPECT_EQ(!window->Panel6->isHidden(), c.writePanel);
        EXPECT_TRUE(window->ShowingDone);
        // Showing a definition sets radio buttons and memos from code, and that must not be taken
        // for an edit by the user.
        EXPECT_FALSE(window->DataAreaChanged);
    }
}

TEST_F(DataAreaWorld, ACancelledConditionDialogChangesNothing) {
    const struct {
        const char* name;
        const char* definition;
        QStringList readLines;
    } cases[] = {
        {"no condition yet", "<DATAAREA><ORDER><READ TYPE=\"2\"/></ORDER></DATAAREA>", {}},
        {"a stored condition",
         "<DATAAREA><ORDER><READ TYPE=\"2\"><COLSFILTER><COL CODE=\"amount\" OP=\"&gt;\" VALUE=\"100\" "
         "LOGICOP=\" AND \"/></COLSFILTER></READ></ORDER></DATAAREA>",
         {"金额 > 100"}},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        insertDataArea(20 + i, QStringLiteral("C%1").arg(i), QString::fromUtf8(cases[i].definition));
    std::unique_ptr<TPPRightMngr> window = openAsAdmin();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Moves off the order node left current by the previous case, so that selecting it again
        // after the area is chosen is a real change of node.
        window->TreeView1->setCurrentItem(item(*window, QStringLiteral("客户")));
        choose(*window, QStringLiteral("C%1").arg(i));
        window->TreeView1->setCurrentItem(item(*window, QStringLiteral("销售订单")));
        // The whole definition as text, taken before the dialog opens, so that a change anywhere
        // in it would show, not only in the read condition.
        const QString before = window->DataAreaDoc->DocumentElement().XML();
        bool ran = false;
        onModal<TPPDataSetCond>([&ran](TPPDataSetCond* dialog) {
            ran = true;
            const CloseOnExit closer{dialog};
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Editor()->GetLoaded(); }));
            dialog->cxButton4->click(); // 取消
        });
        window->cxButton10->click();
        // The checks below would also hold if no dialog had opened, so this one gives them their
        // meaning.
        EXPECT_TRUE(ran);
        EXPECT_EQ(window->DataAreaDoc->DocumentElement().XML(), before);
        EXPECT_FALSE(window->DataAreaChanged);
        EXPECT_EQ(lines(window->mem_Read), cases[i].readLines);
    }
}

} // namespace

TEST_F(DataAreaWorld, TheLoginTabsDataAreaBoxKeepsItsChoiceAcrossReloads) {
    insertDataArea(5, QStringLiteral("SPARE"), QStringLiteral("<DATAAREA/>"));
    std::unique_ptr<TPPRightMngr> window = openAsAdmin();
    // The box belongs to the login tab; a plain one stands in where that tab is not built.
    if (!window->cb_DataArea)
        window->cb_DataArea = new QComboBox(window.get());
    // Loaded once more because the box may have been created just above, after openAsAdmin had
    // filled the lists.
    window->LoadDataAreas();
    // A blank entry comes first, then code and name of each area, so index 1 is ALL and index 2 is
    // SPARE in the cases below.
    EXPECT_EQ(codes(window->cb_DataArea), (QStringList{"", "ALL(全部数据)", "SPARE(SPARE区)"}));
    EXPECT_EQ(window->cb_DataArea->currentIndex(), -1);

    enum Then { Reload, SaveNewArea, DeleteSpare };
    const struct {
        const char* name;
        // An index into the box as the earlier cases left it. The new area is listed after SPARE,
        // so 2 still means SPARE in the last case.
        int chosen;
        Then then;
        const char* shownAfter; // nullptr: no selection
    } cases[] = {
        {"blank entry", 0, Reload, nullptr},
        {"an area, the list unchanged", 1, Reload, "ALL(全部数据)"},
        {"an area, a new one saved", 2, SaveNewArea, "SPARE(SPARE区)"},
        {"the chosen area deleted", 2, DeleteSpare, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window->cb_DataArea->setCurrentIndex(c.chosen);
        // Read after the selection, which may itself mark the employee as changed; what is tested
        // is that refilling the box leaves the mark as it was.
        const bool employeeChanged = window->EmployeeChanged;
        switch (c.then) {
        case Reload:
            window->LoadDataAreas();
            break;
        case SaveNewArea:
            choose(*window, QStringLiteral("NEW"));
            window->cxButton7->click();
            EXPECT_EQ(codes(window->DataAreaCode), (QStringList{"ALL", "SPARE", "NEW"}));
            break;
        case DeleteSpare:
            choose(*window, QStringLiteral("SPARE"));
            window->cxButton8->click();
            EXPECT_EQ(codes(window->DataAreaCode), (QStringList{"ALL", "NEW"}));
            break;
        }
        // The choice is followed by its text through the refill. The blank entry does not come
        // back as index 0 but as no selection, the same result as for an area that has been
        // deleted.
        if (c.shownAfter)
            EXPECT_EQ(window->cb_DataArea->currentText(), QString::fromUtf8(c.shownAfter));
        else
            EXPECT_EQ(window->cb_DataArea->currentIndex(), -1);
        EXPECT_EQ(window->EmployeeChanged, employeeChanged);
    }
}
