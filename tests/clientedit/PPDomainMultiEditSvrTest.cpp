// The multi-record editor on a sheet of the sample enterprise (SQLite, in process), over a
// definition of the test's own: the customer's and the order's forms as its two editors, a record's
// type read from a small table, and a tree of those records.
#include "tests/client/DataSetTestWorld.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/edit/embedded/PPDSTreeNode.h"
#include "client/edit/embedded/PPDSTreeViewMngr.h"
#include "client/edit/embedded/PPDomainMultiEditSvr.h"
#include "client/edit/embedded/PPQVEditorMngr.h"
#include "client/edit/embedded/PPTreeViewMngr.h"
#include "client/edit/embedded/TPPDomainMultiEditMain.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "platform/QVText.h"

#include <QAction>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The definition; EDITORS replaced by the test where it needs another.
const char* const kEditors = "<EDITORS TYPEDSERI=\"..METYPE\" TYPEDSALIAS=\"DEFAULT\" IDPARAM=\"rid\" TYPEEXP=\"kind\">"
                             "<EDITOR ERI=\".CUSTOMER.EDIT\" ACTION=\"MODIFY\" TYPE=\"1\"/><NOTE/>"
                             "<EDITOR ERI=\".ORDER.EDIT\" ACTION=\"VIEW\" TYPE=\" 2 \"/>"
                             "<EDITOR ERI=\".CUSTOMER.EDIT\" ACTION=\"NEW\" TYPE=\"2\"/></EDITORS>";

// Empty editors leave out the EDITORS element and withTree false leaves out DSTREE, which gives
// the two definitions that must be refused. The text is put inside a single-quoted SQL literal, so
// its attributes use double quotes and no apostrophe may appear in it.
QString definition(const QString& editors, bool withTree = true) {
    return QStringLiteral("<ATTRIBUTE TYPE=\"PS\" PROGID=\"PPDomainMultiEditSvr\" SVRERI=\".ORDER.METEST\">") +
           (withTree ? QStringLiteral("<DSTREE DSERI=\"..METREE\" ALIAS=\"DEFAULT\" IDPARAM=\"rid\" ID=\"rid\" "
                                      "LABEL=\"label\" PARENTID=\"pid\"><TREE><NODE ID=\"ROOT\" LABEL=\"全部\"/>"
                                      "</TREE></DSTREE>")
                     : QString()) +
           editors + QStringLiteral("</ATTRIBUTE>");
}

// Builds the service in layers: database rows for the definitions, then the login, the window, the
// sheet on it and the service on the sheet. Tests drive it through run, which reports errors as
// text, and read the result back from the tabs and the tree.
class PPDomainMultiEditSvrTest : public DataSetWorld {
protected:
    void SetUp() override {
        DataSetWorld::SetUp();
        // A skip in the base's SetUp only returns from that function, so the rest must be left out
        // here.
        if (IsSkipped())
            return;
        // The records: 1 a customer, 2 an order under it, 3 of a type without editor.
        exec(QStringLiteral("create table t_metest (rid varchar(10), pid varchar(10), kind integer, label "
                            "varchar(40))"));
        // The parent column builds the tree and the kind column picks the editor: record 2 hangs
        // under 1, and kind 9 matches no TYPE in the definition.
        exec(QStringLiteral("insert into t_metest values ('1', 'ROOT', 1, '客户一'), ('2', '1', 2, '订单二'), "
                            "('3', 'ROOT', 9, '其他')"));
        // The number goes in first and the two texts together in one call, so a % sign inside a
        // text is not taken for a place marker. The SQL must contain no single quote, since it
        // lands inside a quoted literal.
        const auto dataSet = [this](int id, const char* code, const char* sql) {
            exec(QStringLiteral(
                     "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, estatus) values "
                     "(%1, 2, '%2', '%2', '<ATTRIBUTE TYPE=\"DS\" PROGID=\"PPDOMAINDATASETSVR\"><RETRIEVE><SQL>%3"
                     "</SQL><IDCOLS>rid</IDCOLS><COLUMNS><COL CODE=\"rid\" DBNAME=\"rid\" DATATYPE=\"1\" NAME=\"ID\"/>"
                     "<COL CODE=\"pid\" DBNAME=\"pid\" DATATYPE=\"1\" NAME=\"上级\"/><COL CODE=\"kind\" "
                     "DBNAME=\"kind\" DATATYPE=\"3\" NAME=\"类型\"/><COL CODE=\"label\" DBNAME=\"label\" "
                     "DATATYPE=\"1\" NAME=\"名称\"/></COLUMNS><PARAMS><PARAM CODE=\"rid\" DATATYPE=\"1\" "
                     "NAME=\"ID\"/></PARAMS></RETRIEVE><ALIASES><ALIAS CODE=\"DEFAULT\" NAME=\"默认\"/></ALIASES>"
                     "</ATTRIBUTE>', 1)")
                     .arg(id)
                     .arg(QString::fromLatin1(code), QString::fromLatin1(sql)));
        };
        // Gives the one record whose kind decides the editor.
        dataSet(9150, "METYPE", "select rid, pid, kind, label from t_metest where rid = :rid");
        // Gives a record together with its direct children: for 1 both rows 1 and 2, for 2 only
        // itself.
        dataSet(9151, "METREE", "select rid, pid, kind, label from t_metest where rid = :rid or pid = :rid");
        // Each attribute needs an action row too, because the tests send their commands with the
        // action DEFAULT. The action simply reuses the attribute's number, hence the doubled place
        // marker.
        const auto multi = [this](int id, const char* code, const QString& def) {
            exec(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, estatus) "
                                "values (%1, 2, '%2', '多记录编辑', '%3', 1)")
                     .arg(id)
                     .arg(QString::fromLatin1(code), def));
            exec(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, estatus) "
                                "values (%1, %1, 'DEFAULT', '默认', '<ACTION RIGHT=\"FALSE\"/>', 1)")
                     .arg(id));
        };
        multi(9152, "METEST", definition(QString::fromLatin1(kEditors)));
        multi(9153, "MENOEDITORS", definition(QString()));
        // Has editors but no tree, the opposite of the definition before it, so each missing
        // element is tested alone.
        multi(9154, "MENOTREE", definition(QString::fromLatin1(kEditors), false));
        // An editor whose definition names no service: the order lines are a data set.
        multi(9155, "MEBADEDITOR",
              definition(QStringLiteral(
                  "<EDITORS TYPEDSERI=\"..METYPE\" TYPEDSALIAS=\"DEFAULT\" IDPARAM=\"rid\" TYPEEXP=\"kind\"><EDITOR "
                  "ERI=\".CUSTOMER.EDIT\" ACTION=\"MODIFY\" TYPE=\"1\"/><EDITOR "
                  "ERI=\".ORDER.LINES\" ACTION=\"DEFAULT\" TYPE=\"2\"/></EDITORS>")));
        // The definitions are stored before the login and the lookup of the entity, so whatever
        // these read already contains them.
        login("admin", "admin");
        order = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("ORDER"));
        window = std::make_unique<TPPSheet>();
        // The popup test takes its points from the laid-out tree, so the window gets a definite
        // size with free room below the items.
        window->resize(1000, 700);
        sheet = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("SHEET"), window.get());
    }
    // Takes down in the reverse of making: the service stands on the sheet, the sheet on the
    // window, and all of them on the base world's data.
    void TearDown() override {
        svr.reset();
        sheet.reset();
        window.reset();
        DataSetWorld::TearDown();
    }
    // The service of the attribute, made on the sheet, after its first command.
    PPDomainMultiEditSvr* open(const char* code = "METEST") {
        svr = std::make_unique<PPDomainMultiEditSvr>(order, QString::fromLatin1(code), sheet.get());
        // The first command, with no verb and no IDs, is what makes the editors. Its error is not
        // looked at here, so a test that depends on the editors checks their count or its own next
        // command.
        run(QStringLiteral("QVDEMO.ORDER.") + QString::fromLatin1(code), QStringLiteral(""), QString());
        return svr.get();
    }
    // A command from elsewhere with the IDs of the order entity; the error's message.
    QString run(const QString& eri, const QString& verb, const QString& ids, PPService* env = nullptr,
                const QString& action = QStringLiteral("DEFAULT")) {
        PPCommand command(eri, action, verb);
        // Tells where the command comes from: null stands for elsewhere, one of the service's
        // editors for a command of that editor's own.
        command.EnvService = env;
        PPDataPack packet(dptCommand);
        if (!ids.isEmpty())
            packet.SetIDsOfERI(QStringLiteral("QVDEMO.ORDER"), ids);
        // Cleared before the run, so after an error lastDomain is empty and cannot show the
        // command before.
        lastDomain.clear();
        try {
            svr->ExeCommand(&command, &packet);
        } catch (const std::exception& e) {
            return qv::messageOf(e);
        }
        // Read after the run on purpose: handing a command to an editor replaces its ERI and
        // action by the editor's, for instance QVDEMO.ORDER.EDIT/VIEW.
        lastDomain = command.DomainERI + QLatin1Char('/') + command.ActionCode;
        return QString();
    }
    QString pageCaption() const {
        QTabWidget* tabs = window->PageControl1;
        // Looks the page up by its widget, because the sheet may have other pages and this one
        // need not be in front.
        return tabs->tabText(tabs->indexOf(svr->GetTabSheet()));
    }
    // Lists the tree from the top, each node before its children, as label:Kind. Kind 0 is a node
    // of the definition, 1 a record node and 2 one loaded below a record. The depth is not shown,
    // only the order.
    QStringList treeLabels() const {
        QStringList out;
        QTreeWidget* tree = svr->GetFrame()->cxTreeView1;
        // The lambda calls itself, so it needs a named type; auto could not be used inside its own
        // initializer.
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            out << item->text(0) + QLatin1Char(':') + QString::number(PPTreeViewMngr::NodeOf(item)->Kind);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i));
        return out;
    }

    // Found through the market and not owned by the test.
    PPEntity* order = nullptr;
    // Declared in the order of making, so even without TearDown the members would be destroyed
    // service first and window last.
    std::unique_ptr<TPPSheet> window;
    std::unique_ptr<PPDomainSheetSvr> sheet;
    std::unique_ptr<PPDomainMultiEditSvr> svr;
    QString lastDomain;
    ScriptedUserInstalled user;
};

} // namespace

// The definition has four children but only three editors: the NOTE element is passed over. TYPE "
// 2 " is read as 2, and two editors may share a type.
TEST_F(PPDomainMultiEditSvrTest, TheFirstCommandOpensAnEditorPerKindAndCaptionsThePages) {
    open();
    PPQVEditorMngr* editors = svr->GetEditorMngr();
    ASSERT_EQ(editors->Count(), 3);
    QTabWidget* tabs = svr->GetFrame()->cxPageControl1;
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("客户编辑[修改]"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("订单编辑[查看]"));
    EXPECT_EQ(editors->Types, (QList<int>{1, 2, 2}));
    EXPECT_EQ(editors->CurIndex(), 0);
    EXPECT_EQ(pageCaption(), QStringLiteral("多记录编辑[默认]"));
    // Before any record is opened the tree holds just the root from the definition.
    EXPECT_EQ(treeLabels(), QStringList{"全部:0"});
    // The ERI is matched without regard to blanks and case, the action without regard to case.
    EXPECT_TRUE(svr->HasReqAction(QStringLiteral(" qvdemo.order.metest "), QStringLiteral("default")));
    EXPECT_FALSE(svr->HasReqAction(QStringLiteral("QVDEMO.ORDER.METEST"), QStringLiteral("OTHER")));
    // The user's change of tab: the untranslated names, the action in parentheses.
    tabs->setCurrentIndex(1);
    EXPECT_EQ(editors->CurIndex(), 1);
    EXPECT_EQ(pageCaption(), QStringLiteral("多记录编辑(默认)"));
}

// The lookup makes the service the first time and must find the same one afterwards, with its
// three editors made once.
TEST_F(PPDomainMultiEditSvrTest, TwoCommandsWithTheSameERIAndActionReachOneService) {
    auto* global = qobject_cast<PPDomainGlobleCommandSvr*>(pp->GlobleCommandSvr);
    ASSERT_NE(global, nullptr);
    PPService* first =
        global->GetServiceOfReq(QStringLiteral("QVDEMO.ORDER.METEST"), QStringLiteral("DEFAULT"), sheet.get());
    auto* made = qobject_cast<PPDomainMultiEditSvr*>(first);
    ASSERT_NE(made, nullptr);
    PPCommand command(QStringLiteral("QVDEMO.ORDER.METEST"), QStringLiteral("DEFAULT"), QString());
    PPDataPack packet(dptCommand);
    // The service handles its first command between the two lookups, so the second lookup meets it
    // with its editors already open.
    made->DoCommand(&command, &packet);
    EXPECT_EQ(global->GetServiceOfReq(QStringLiteral("QVDEMO.ORDER.METEST"), QStringLiteral("DEFAULT"), sheet.get()),
              first);
    EXPECT_EQ(made->GetEditorMngr()->Count(), 3);
    // The service was made by the global commands and is not held in svr, so the test deletes it,
    // before TearDown removes the sheet it stands on.
    delete made;
}

// A menu's command runs through the global commands again and again: the editor it was handed to
// must not become its domain, or its next run would open that editor's form elsewhere.
TEST_F(PPDomainMultiEditSvrTest, AMenuCommandKeepsItsDomainAndReachesTheSameServiceAgain) {
    auto* global = qobject_cast<PPDomainGlobleCommandSvr*>(pp->GlobleCommandSvr);
    ASSERT_NE(global, nullptr);
    auto* made = qobject_cast<PPDomainMultiEditSvr*>(
        global->GetServiceOfReq(QStringLiteral("QVDEMO.ORDER.METEST"), QStringLiteral("DEFAULT"), sheet.get()));
    ASSERT_NE(made, nullptr);
    PPCommand first(QStringLiteral("QVDEMO.ORDER.METEST"), QStringLiteral("DEFAULT"), QString());
    PPDataPack packet(dptCommand);
    made->DoCommand(&first, &packet);
    PPCommand menu(QStringLiteral("QVDEMO.ORDER.METEST"), QStringLiteral("DEFAULT"), QStringLiteral("EdtOpen"));
    // The same command object runs twice, since a domain changed by the first run would only lead
    // astray in the second. The packet is new each time.
    for (int run = 0; run < 2; ++run) {
        PPDataPack ids(dptCommand);
        ids.SetIDsOfERI(QStringLiteral("QVDEMO.ORDER"), QStringLiteral("1"));
        ASSERT_NO_THROW(global->ExeCommand(&menu, &ids)) << run;
        EXPECT_EQ(menu.DomainERI, QStringLiteral("QVDEMO.ORDER.METEST")) << run;
        // Asked without a sheet this time: the service already made must still be found.
        EXPECT_EQ(global->GetServiceOfReq(QStringLiteral("QVDEMO.ORDER.METEST"), QStringLiteral("DEFAULT"), nullptr),
                  made)
            << run;
        // Record 1 is of kind 1, so the first editor must be in front after both runs.
        EXPECT_EQ(made->GetEditorMngr()->GetCurEditor(), made->GetEditorMngr()->Editor(0)) << run;
    }
    delete made;
}

// An ID is turned into a kind by the METYPE data set, and the first editor of that type gets the
// command. ID 2 has kind 2, which editors 1 and 2 both serve, so editor 1 takes it.
TEST_F(PPDomainMultiEditSvrTest, ACommandFromElsewhereGoesToTheEditorOfItsRecordsType) {
    open();
    PPQVEditorMngr* editors = svr->GetEditorMngr();
    // The cases build on each other and must keep their order: the one without IDs relies on
    // editor 1 left current by the first, and the refused one shows that neither editor nor tree
    // moved.
    const struct {
        const char* ids;
        const char* error;
        const char* domain; // the command as the editor ran it
        int current;
        QStringList tree;
    } cases[] = {
        // an order, its IDs trimmed; the editor's open loads its node: its parent is no
        // definition node, so it goes on top
        {" 2 ", "", "QVDEMO.ORDER.EDIT/VIEW", 1, {"订单二:1", "全部:0"}},
        // no IDs: the current editor, with its ERI and action
        {"", "", "QVDEMO.ORDER.EDIT/VIEW", 1, {"订单二:1", "全部:0"}},
        // a type without editor
        {"3", "错误纪录类型，无法打开纪录", "", 1, {"订单二:1", "全部:0"}},
        // a customer: the first editor of type 1; searches start at the first top-level node, so
        // its definition node is not found and it goes on top too, the order loaded below it
        {"1", "", "QVDEMO.CUSTOMER.EDIT/MODIFY", 0, {"客户一:1", "订单二:2", "订单二:1", "全部:0"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(QStringLiteral("QVDEMO.ORDER.METEST"), QStringLiteral("EdtOpen"), QString::fromLatin1(c.ids)),
                  QString::fromUtf8(c.error))
            << c.ids;
        EXPECT_EQ(lastDomain, QString::fromLatin1(c.domain)) << c.ids;
        EXPECT_EQ(editors->CurIndex(), c.current) << c.ids;
        EXPECT_EQ(treeLabels(), c.tree) << c.ids;
    }
    // Going on to the customer did not disturb the order's editor, which keeps its record.
    EXPECT_EQ(editors->Editor(1)->GetCurID(), QStringLiteral("2"));
    // A command of an editor's own runs there unchanged: its IDs, of a type without editor, are
    // not looked at.
    EXPECT_EQ(run(QStringLiteral("QVDEMO.CUSTOMER.EDIT"), QString(), QStringLiteral("3"), editors->Editor(0),
                  QStringLiteral("MODIFY")),
              QString());
    EXPECT_EQ(lastDomain, QStringLiteral("QVDEMO.CUSTOMER.EDIT/MODIFY"));
}

// AfterEditCommand is called directly, so nothing is really saved; only the service's answer to
// each verb is tested.
TEST_F(PPDomainMultiEditSvrTest, SavingReloadsTheNodeAndSavingWithPostingLeavesTheTree) {
    open();
    ASSERT_EQ(run(QStringLiteral("QVDEMO.ORDER.METEST"), QStringLiteral("EdtOpen"), QStringLiteral("1")), QString());
    // Opening 1 brings its child along: the customer is a record node and the order under it a
    // loaded one.
    EXPECT_EQ(treeLabels(), (QStringList{"全部:0", "客户一:1", "订单二:2"}));
    // Changed behind the editor's back, so the new label can reach the tree only by reading the
    // node again.
    exec(QStringLiteral("update t_metest set label = '客户改' where rid = '1'"));
    // EdtSavePost has to come first, while the tree still shows the old label; after EdtSave an
    // unwanted reload could no longer be told from none.
    const struct {
        const char* verb;
        QStringList tree;
    } cases[] = {
        {"EdtSavePost", {"全部:0", "客户一:1", "订单二:2"}},
        {"EdtSave", {"全部:0", "客户改:1", "订单二:2"}},
    };
    for (const auto& c : cases) {
        PPCommand command(QStringLiteral("QVDEMO.CUSTOMER.EDIT"), QStringLiteral("MODIFY"),
                          QString::fromLatin1(c.verb));
        svr->AfterEditCommand(&command, nullptr);
        EXPECT_EQ(treeLabels(), c.tree) << c.verb;
    }
}

TEST_F(PPDomainMultiEditSvrTest, ThePopupActsOnRecordNodesOnly) {
    open();
    ASSERT_EQ(run(QStringLiteral("QVDEMO.ORDER.METEST"), QStringLiteral("EdtOpen"), QStringLiteral("1")), QString());
    TPPDomainMultiEditMain* frame = svr->GetFrame();
    // The page must be in front, shown and laid out before positions are taken, otherwise the item
    // rectangles mean nothing.
    window->PageControl1->setCurrentWidget(svr->GetTabSheet());
    window->show();
    QCoreApplication::processEvents();
    QTreeWidget* tree = frame->cxTreeView1;
    const auto at = [tree](QTreeWidgetItem* item) { return tree->visualItemRect(item).center(); };
    // These three are the kinds of node in one branch: from the definition, the opened record, and
    // the one loaded below it.
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QTreeWidgetItem* customer = root->child(0);
    QTreeWidgetItem* loaded = customer->child(0);
    // The order matters for the last case: a click on empty space changes nothing, so it shows the
    // disabled state left by the loaded node.
    const struct {
        const char* where;
        QPoint point;
        bool fresh; // 刷新 and 清除 enabled
    } cases[] = {
        {"a record node", at(customer), true},
        {"a definition node", at(root), false},
        {"a loaded node", at(loaded), false},
        {"nothing there keeps the state", QPoint(5, tree->viewport()->height() - 3), false},
    };
    for (const auto& c : cases) {
        frame->PopupAt(c.point, false);
        EXPECT_EQ(frame->FreshTree->isEnabled(), c.fresh) << c.where;
        EXPECT_EQ(frame->ClearTree->isEnabled(), c.fresh) << c.where;
    }
    // Enables the actions again after the last case and makes the customer the node to act on.
    // Clearing removes it with the order below it, so the item pointers above must not be used
    // afterwards.
    frame->PopupAt(at(customer), false);
    frame->ClearTreeExecute();
    EXPECT_EQ(treeLabels(), QStringList{"全部:0"});
}

TEST_F(PPDomainMultiEditSvrTest, ADefinitionThatCannotBeServedIsRefusedAtItsFirstCommand) {
    const struct {
        const char* code;
        const char* error;
        int editors; // those made before the refusal
    } cases[] = {
        {"MENOEDITORS", "错误属性定义:EDITORS", 0},
        {"MENOTREE", "错误属性定义:DSTREE", 0},
        {"MEBADEDITOR", "错误命令格式,没有指定的服务存在", 1},
    };
    for (const auto& c : cases) {
        // The new service is built on the sheet before the assignment destroys the one of the case
        // before, so for a moment both exist.
        svr = std::make_unique<PPDomainMultiEditSvr>(order, QString::fromLatin1(c.code), sheet.get());
        EXPECT_EQ(run(QStringLiteral("QVDEMO.ORDER.") + QString::fromLatin1(c.code), QString(), QString()),
                  QString::fromUtf8(c.error))
            << c.code;
        // A refusal can come before there is an editor manager, which counts as none. In the last
        // case the customer's editor was made before the second entry failed, and it stays.
        EXPECT_EQ(svr->GetEditorMngr() ? svr->GetEditorMngr()->Count() : 0, c.editors) << c.code;
    }
}

TEST_F(PPDomainMultiEditSvrTest, TheServiceGoesWithItsEditorsAndPages) {
    const int pages = window->PageControl1->count();
    open();
    EXPECT_EQ(window->PageControl1->count(), pages + 1);
    // QPointer becomes null when its object is destroyed, so the end of the editor and its page
    // can be checked without touching freed memory.
    QPointer<QWidget> editorPage = svr->GetEditorMngr()->TabSheet(0);
    QPointer<PPDomainEditSvr> editor = svr->GetEditorMngr()->Editor(0);
    svr.reset();
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(editorPage.isNull());
    // The count returns to the value from before, so the service took its own page off the sheet
    // and no other.
    EXPECT_EQ(window->PageControl1->count(), pages);
}

TEST_F(PPDomainMultiEditSvrTest, ClosingWithUnsavedChangesAsksThroughThatEditor) {
    open();
    ASSERT_EQ(run(QStringLiteral("QVDEMO.ORDER.METEST"), QStringLiteral("EdtOpen"), QStringLiteral("1")), QString());
    PPDomainEditSvr* customer = svr->GetEditorMngr()->Editor(0);
    // Nothing changed: nobody is asked.
    market.messages.clear();
    EXPECT_TRUE(svr->CanClose());
    EXPECT_TRUE(market.messages.isEmpty());
    // The record was opened without being in modify state, so the form is switched first; only
    // then can a field be changed.
    customer->ModifyRec();
    ASSERT_EQ(customer->GetEditStatus(), psModify);
    PCDataSet* data = customer->getEditDataSetByIndex(0)->GetDataSet();
    data->GetDS()->edit();
    data->GetDS()->fieldByName(u"phone").setAsString(QStringLiteral("010-1"));
    // Posts the row, so the question depends on data changed in the form but not yet saved, not on
    // a row still being typed.
    data->GetDS()->post();
    // Cancel keeps the page; the question names the editor's own form.
    market.boxAnswers = {2};
    EXPECT_FALSE(svr->CanClose());
    // Exactly one question is expected: the other two editors have no changes and must not ask.
    EXPECT_EQ(market.messages, QStringList{"(*是否保存数据*):客户编辑[修改]"});
}

// The constructor itself must throw, so no half-made service remains to be taken down.
TEST_F(PPDomainMultiEditSvrTest, WithoutAPageTheServiceIsNotMade) {
    try {
        PPDomainMultiEditSvr made(order, QStringLiteral("METEST"), nullptr);
        // FAIL records the failure and returns; it is not caught by the handler below as if it
        // were the expected error.
        FAIL() << "made without a sheet";
    } catch (const std::exception& e) {
        EXPECT_EQ(qv::messageOf(e), QStringLiteral("无法打开Frame界面"));
    }
}

// The sample's catalogue: a form per kind, the folders as the tree's definition nodes, and a folder
// opened by its ID read into the tree with its items below it; an item opens in the items' form.
TEST_F(PPDomainMultiEditSvrTest, TheSamplesCatalogueOpensFoldersAndItemsInTheFormOfTheirKind) {
    PPEntity* catalogue = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("CATALOG"));
    ASSERT_NE(catalogue, nullptr);
    svr = std::make_unique<PPDomainMultiEditSvr>(catalogue, QStringLiteral("MULTIEDIT"), sheet.get());
    // The fixture's run files its IDs under the order entity, whereas here they have to stand
    // under the catalogue for the service to find them.
    const auto openRecord = [this](const QString& ids) {
        PPCommand command(QStringLiteral("QVDEMO.CATALOG.MULTIEDIT"), QStringLiteral("DEFAULT"),
                          QStringLiteral("EdtOpen"));
        PPDataPack packet(dptCommand);
        if (!ids.isEmpty())
            packet.SetIDsOfERI(QStringLiteral("QVDEMO.CATALOG"), ids);
        try {
            svr->ExeCommand(&command, &packet);
        } catch (const std::exception& e) {
            return qv::messageOf(e);
        }
        return QString();
    };
    // Without IDs this makes the two editors and the tree and opens no record.
    ASSERT_EQ(openRecord(QString()), QString());
    QTabWidget* tabs = svr->GetFrame()->cxPageControl1;
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("目录[修改]"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("物品[修改]"));
    EXPECT_EQ(pageCaption(), QStringLiteral("目录维护[维护]"));
    EXPECT_EQ(treeLabels(), (QStringList{"产品目录:0", "饮料:0", "文具:0"}));
    // The tree grows from case to case. Folder 1 brings in its two items; item 3 is then already
    // shown, so only the editor changes; item 5 adds a node.
    const struct {
        const char* id;
        int editor;
        QStringList tree;
    } cases[] = {
        {"1", 0, {"产品目录:0", "饮料:0", "咖啡:0", "绿茶:0", "文具:0"}},
        {" 3 ", 1, {"产品目录:0", "饮料:0", "咖啡:0", "绿茶:0", "文具:0"}},
        // an item not shown yet goes under its folder's definition node as a record node
        {"5", 1, {"产品目录:0", "饮料:0", "咖啡:0", "绿茶:0", "文具:0", "笔记本:1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(openRecord(QString::fromLatin1(c.id)), QString());
        EXPECT_EQ(svr->GetEditorMngr()->CurIndex(), c.editor);
        EXPECT_EQ(tabs->currentIndex(), c.editor);
        // Both sides are trimmed because the ID is given with blanks in one case and only its
        // value matters.
        EXPECT_EQ(qv::trimStr(svr->GetEditorMngr()->GetCurID()), qv::trimStr(QString::fromLatin1(c.id)));
        EXPECT_EQ(treeLabels(), c.tree);
    }
    // The node picked by the user and read again after a save stays the one picked: the editor
    // keeps its record and does not open the neighbour that stood in its place for a moment.
    QTreeWidget* tree = svr->GetFrame()->cxTreeView1;
    // The path is first root, first folder, first item. The next line confirms that it leads to
    // the expected item before the test relies on it.
    QTreeWidgetItem* coffee = tree->topLevelItem(0)->child(0)->child(0);
    ASSERT_EQ(coffee->text(0), QStringLiteral("咖啡"));
    tree->setCurrentItem(coffee);
    // Item 5 was open until now, so 3 here proves that picking a node opens its record.
    ASSERT_EQ(qv::trimStr(svr->GetEditorMngr()->GetCurID()), QStringLiteral("3"));
    svr->UpdateTree(QStringLiteral("3"));
    // The current item is asked for anew: the reading may have replaced the node, so the earlier
    // pointer must not be used.
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("咖啡"));
    EXPECT_EQ(qv::trimStr(svr->GetEditorMngr()->GetCurID()), QStringLiteral("3"));
    EXPECT_EQ(treeLabels(), (QStringList{"产品目录:0", "饮料:0", "咖啡:0", "绿茶:0", "文具:0", "笔记本:1"}));
}
