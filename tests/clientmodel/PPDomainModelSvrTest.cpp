// The model designer on the sample enterprise: the tree loaded one level ahead, the kinds made
// by their numbers, pages in tabs with their history, new packages and entities stored, reloaded
// and deleted, the questions before changes are lost, and the popup menu's enabling per kind.
#include "tests/clientmodel/ModelTestWorld.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPDomainModelItemEntity.h"
#include "client/model/designer/PPDomainModelItemPackage.h"
#include "client/model/designer/TPPDomainModelTools.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <functional>

namespace {

class ModelSvrTest : public ModelWorld {};

// The node texts of a tree, depth first, indented by their level with "-"; "+" marks an
// expanded node; placeholders (nodes without an item) as "?".
QStringList nodes(QTreeWidget* tree) {
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int level = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++level;
        if ((*it)->parent() && !(*it)->parent()->isExpanded())
            continue;
        const QString text = PPDomainModelItem::ItemOf(*it) ? (*it)->text(0) : QStringLiteral("?");
        out << QString(level, QLatin1Char('-')) + text + ((*it)->isExpanded() ? "+" : "");
    }
    return out;
}

// The page's text replaced as a user's edit does it (marking the page modified).
void type(QPlainTextEdit* memo, const QString& text) {
    memo->selectAll();
    memo->insertPlainText(text);
}

} // namespace

TEST_F(ModelSvrTest, EachKindIsMadeByItsNumber) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    const struct {
        int type;
        const char* className; // empty: no item
        const char* error;     // empty: none
    } cases[] = {
        {0, "PPDomainModelItemPackage", ""},
        {1, "PPDomainModelItemEntity", ""},
        {2, "PPDomainModelItemAttribute", ""},
        {3, "PPDomainModelItemAction", ""},
        {4, "", ""},
        {5, "", "不支持此种类型的节点"},
        {6, "PPDomainModelItemRole", ""},
        {7, "PPDomainModelItemEnterprise", ""},
        {8, "PPDomainModelItemDataSet", ""},
        {9, "PPDomainModelItemEdit", ""},
        {10, "", "不支持此种类型的节点"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        try {
            std::unique_ptr<PPDomainModelItem> item(
                svr->CreateItemByType(PPDomainModelItemType(c.type), svr->RootItem.get(), QStringLiteral("1")));
            EXPECT_STREQ(c.error, "");
            EXPECT_EQ(item ? QString::fromLatin1(item->metaObject()->className()) : QString(),
                      QString::fromLatin1(c.className));
            if (item) {
                EXPECT_EQ(int(item->ItemType), c.type);
            }
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.error));
        }
    }
}

// The root shows its packages, each loaded (with the arrow of its own children), nothing
// deeper; an expansion loads the next level once, and the SUBITEM list never reaches a page.
TEST_F(ModelSvrTest, TheTreeLoadsOneLevelAheadOfWhatShows) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    PPDomainModelItem* root = svr->RootItem.get();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->Node->isExpanded());
    EXPECT_EQ(svr->CurrentItem, root);
    EXPECT_EQ(tabs(svr), QStringList{root->GetCaption()});
    PPDomainModelItem* sales = child(root, QStringLiteral("SALES"));
    ASSERT_NE(sales, nullptr);
    EXPECT_TRUE(sales->Loaded);
    EXPECT_EQ(sales->Node->text(0), QStringLiteral("SALES(销售管理)"));
    ASSERT_GT(sales->SubItemCount(), 0);
    for (int i = 0; i < sales->SubItemCount(); ++i)
        EXPECT_FALSE(sales->SubItem(i)->SubItemsLoaded) << i;
    expand(sales);
    PPDomainModelItem* order = child(sales, QStringLiteral("ORDER"));
    ASSERT_NE(order, nullptr);
    EXPECT_TRUE(order->Loaded);
    EXPECT_EQ(order->Node->text(0), QStringLiteral("ORDER(销售订单)"));
    ASSERT_GT(order->SubItemCount(), 0);
    EXPECT_FALSE(order->SubItem(0)->SubItemsLoaded);
    // Loaded once: a second expansion keeps the very items.
    PPDomainModelItem* first = order->SubItem(0);
    sales->Node->setExpanded(false);
    expand(sales);
    EXPECT_EQ(order->SubItem(0), first);
    expand(order);
    EXPECT_TRUE(first->Loaded);
    for (PPDomainModelItem* item : {root, sales, order, first})
        EXPECT_FALSE(item->XML->DocumentElement().FindNode(QStringLiteral("SUBITEM")))
            << item->GetCaption().toStdString();
    const QStringList shown = nodes(svr->Frame->TreeView1);
    EXPECT_TRUE(shown.contains(QStringLiteral("-SALES(销售管理)+"))) << shown.join(' ').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("--ORDER(销售订单)+"))) << shown.join(' ').toStdString();
    EXPECT_EQ(svr->Frame->TabSet1->count(), 1);
}

// A new package and a new entity in it are stored with the numbering rules' IDs and their
// attributes set, read back from the server after an unload, and deleted.
TEST_F(ModelSvrTest, NewPackagesAndEntitiesAreStoredReloadedAndDeleted) {
    ScriptedUserInstalled user;
    closeWizards();
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    PPDomainModelItem* root = svr->RootItem.get();
    PPDomainModelItem* package = root->NewSubItem(mitPackage);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(svr->CurrentItem, package);
    EXPECT_TRUE(package->GetModified());
    EXPECT_EQ(package->NewSubItem(mitEntity), nullptr); // not below a new item
    QPlainTextEdit* text = memo(svr);
    ASSERT_NE(text, nullptr);
    type(text, text->toPlainText().replace(QStringLiteral("ecode=\"###\""), QStringLiteral("ecode=\"PKGT\"")));
    ASSERT_TRUE(package->Save());
    EXPECT_FALSE(package->ID.isEmpty());
    EXPECT_EQ(package->RootAtt(QStringLiteral("packageid")), package->ID);
    EXPECT_EQ(one(QStringLiteral("select ecode from s_package where packageid = ") + package->ID),
              QStringLiteral("PKGT"));
    EXPECT_FALSE(package->Save()); // nothing modified

    PPDomainModelItem* entity = package->NewSubItem(mitEntity);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->RootAtt(QStringLiteral("packageid")), package->ID);
    text = memo(svr);
    type(text, text->toPlainText().replace(QStringLiteral("ecode=\"###\""), QStringLiteral("ecode=\"ENTT\"")));
    ASSERT_TRUE(entity->Save());
    EXPECT_EQ(wizards, 1);
    EXPECT_FALSE(entity->ID.isEmpty());
    EXPECT_EQ(entity->RootAtt(QStringLiteral("entityid")), entity->ID);
    EXPECT_FALSE(entity->RootAtt(QStringLiteral("typecurver")).isEmpty());
    EXPECT_EQ(one(QStringLiteral("select ecode from s_entity where entityid = ") + entity->ID), QStringLiteral("ENTT"));

    // Read again from the server.
    const QString packageID = package->ID, entityID = entity->ID;
    root->Unload();
    EXPECT_EQ(root->SubItemCount(), 0);
    root->LoadSubItems();
    PPDomainModelItem* again = nullptr;
    for (int i = 0; i < root->SubItemCount(); ++i)
        if (root->SubItem(i)->ID == packageID)
            again = root->SubItem(i);
    ASSERT_NE(again, nullptr);
    again->LoadSubItems();
    again->LoadNextLevel();
    ASSERT_EQ(again->SubItemCount(), 1);
    EXPECT_EQ(again->SubItem(0)->ID, entityID);
    EXPECT_EQ(again->SubItem(0)->GetCode(), QStringLiteral("ENTT"));
    EXPECT_TRUE(again->SubItem(0)->CanDelete());
    EXPECT_FALSE(again->CanDelete()); // it holds the entity

    // Deleted from the tree and the server, the entity first.
    again->DeleteSubItem(again->SubItem(0));
    EXPECT_EQ(one(QStringLiteral("select ecode from s_entity where entityid = ") + entityID), QStringLiteral("<none>"));
    ASSERT_TRUE(again->CanDelete());
    root->DeleteSubItem(again);
    EXPECT_EQ(one(QStringLiteral("select ecode from s_package where packageid = ") + packageID),
              QStringLiteral("<none>"));
    EXPECT_EQ(wizards, 1);
}

// Text that is no XML fails before the server; the item keeps its text, ID and mark.
TEST_F(ModelSvrTest, PageTextThatIsNoXMLFailsBeforeTheServer) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    PPDomainModelItem* package = svr->RootItem->NewSubItem(mitPackage);
    ASSERT_NE(package, nullptr);
    type(memo(svr), QStringLiteral("<PACKAGE ecode=\"BAD\""));
    const QString before = one(QStringLiteral("select count(*) from s_package"));
    EXPECT_ANY_THROW(package->Save());
    EXPECT_EQ(one(QStringLiteral("select count(*) from s_package")), before);
    EXPECT_TRUE(package->ID.isEmpty());
    EXPECT_TRUE(package->GetModified());
    EXPECT_EQ(memo(svr)->toPlainText(), QStringLiteral("<PACKAGE ecode=\"BAD\""));
}

// The question names the item; Yes saves, No goes on, Cancel stops the walk.
TEST_F(ModelSvrTest, UnsavedChangesAreAskedAboutAndCancelStops) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    PPDomainModelItem* root = svr->RootItem.get();
    PPDomainModelItem* a = root->NewSubItem(mitPackage);
    PPDomainModelItem* b = root->NewSubItem(mitPackage);
    ASSERT_TRUE(a && b);
    const struct {
        QList<int> answers; // 6 yes, 7 no, 2 cancel
        int result;
        int questions;
    } cases[] = {
        {{7, 7}, 1, 2},
        {{2}, 0, 1},
        {{7, 2}, 0, 2},
    };
    for (const auto& c : cases) {
        market.messages.clear();
        market.boxAnswers = c.answers;
        a->SetModified(true);
        b->SetModified(true);
        ASSERT_TRUE(a->GetModified() && b->GetModified());
        EXPECT_EQ(root->PromptForSaveAll(), c.result);
        EXPECT_EQ(market.messages.size(), c.questions) << market.messages.join('|').toStdString();
    }
    EXPECT_EQ(market.messages.value(0), QStringLiteral("是否保存对条目:###(新建包) 的修改"));
    // Cancel keeps the tab of a close that asked.
    market.boxAnswers = {2};
    EXPECT_EQ(svr->CloseItem(a, true), -1);
    EXPECT_EQ(svr->Frame->TabSet1->count(), 3);
}

// Closing the last tab activates its left neighbour, another tab the one moved in; the root's
// page stays and the history keeps no closed item.
TEST_F(ModelSvrTest, ClosingTabsActivatesANeighbourAndCleansTheHistory) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    PPDomainModelItem* root = svr->RootItem.get();
    PPDomainModelItem* base = child(root, QStringLiteral("BASE"));
    PPDomainModelItem* sales = child(root, QStringLiteral("SALES"));
    PPDomainModelItem* system = child(root, QStringLiteral("SYSTEM"));
    ASSERT_TRUE(base && sales && system);
    for (PPDomainModelItem* item : {base, sales, system})
        svr->OpenItem(item);
    EXPECT_EQ(svr->Frame->TabSet1->count(), 4);
    EXPECT_EQ(svr->CloseItem(system, true), 1);
    EXPECT_EQ(svr->CurrentItem, sales);
    EXPECT_EQ(svr->CloseItem(base, true), 1);
    EXPECT_EQ(svr->CurrentItem, sales);
    EXPECT_EQ(tabs(svr), (QStringList{root->GetCaption(), sales->GetCaption()}));
    EXPECT_FALSE(svr->History.contains(base));
    EXPECT_FALSE(svr->History.contains(system));
    EXPECT_LT(svr->HistoryIndex, svr->History.size());
    EXPECT_EQ(svr->CloseItem(root, true), -1);
    svr->sbClose();
    svr->sbClose(); // on the root now: nothing
    EXPECT_EQ(tabs(svr), QStringList{root->GetCaption()});
    EXPECT_EQ(svr->CurrentItem, root);
    // Back and forth through what was opened.
    svr->OpenItem(sales);
    svr->OpenItem(base);
    svr->PreviousPage();
    EXPECT_EQ(svr->CurrentItem, sales);
    svr->NextPage();
    EXPECT_EQ(svr->CurrentItem, base);
    svr->UpLevel();
    EXPECT_EQ(svr->CurrentItem, root);
}

// The popup's actions are enabled by the kind of the item under the menu.
TEST_F(ModelSvrTest, ThePopupsActionsFollowTheKind) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    PPDomainModelItem* root = svr->RootItem.get();
    PPDomainModelItem* sales = child(root, QStringLiteral("SALES"));
    expand(sales);
    PPDomainModelItem* order = child(sales, QStringLiteral("ORDER"));
    ASSERT_TRUE(sales && order && order->SubItemCount() > 0);
    PPDomainModelItem* attribute = order->SubItem(0);
    ASSERT_EQ(attribute->ItemType, mitDataSet);
    TPPFrameDomainModel* f = svr->Frame.get();
    const auto on = [&](PPDomainModelItem* item) {
        svr->SetPopupNode(item->Node);
        QStringList out;
        for (QAction* a : f->Actions()) {
            a->setEnabled(false);
            svr->ActionList1Update(a);
            if (a->isEnabled())
                out << a->objectName();
        }
        return out.join(QLatin1Char(' '));
    };
    const struct {
        PPDomainModelItem* item;
        const char* enabled;
    } cases[] = {
        {root, "activeitem collapsitem expandallitem colapsallitem newpackage closeallitem freshitem closeitem"},
        {sales, "activeitem collapsitem expandallitem colapsallitem newpackage newentity newaction newworkflow newrole "
                "closeitem closeallitem freshitem"},
        {order, "activeitem expanditem expandallitem attributeitme newattribute newdataset newattedit closeitem "
                "closeallitem freshitem"},
        // The order's first attribute is a data set: deletable, with no actions of the designer's making.
        {attribute, "activeitem expanditem expandallitem closeitem closeallitem freshitem deleteitem"},
    };
    for (const auto& c : cases) {
        QStringList want = QString::fromLatin1(c.enabled).split(QLatin1Char(' '));
        QStringList got = on(c.item).split(QLatin1Char(' '));
        want.sort();
        got.sort();
        EXPECT_EQ(got, want) << c.item->GetCaption().toStdString();
    }
    // The two creators the popup menu leaves out.
    QStringList popup;
    std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator())
                popup << a->objectName();
        }
    };
    walk(f->PopupMenu1);
    EXPECT_FALSE(popup.contains(QStringLiteral("newworkflow")));
    EXPECT_FALSE(popup.contains(QStringLiteral("newrole")));
    EXPECT_EQ(popup.size(), 20);
}

// Re-indenting keeps quoted runs as they stand: a backslash in stored SQL survives.
TEST_F(ModelSvrTest, FormattingKeepsQuotedTextAsItStands) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    PPDomainModelItem* package = svr->RootItem->NewSubItem(mitPackage);
    ASSERT_NE(package, nullptr);
    // A backslash in an attribute and in the quoted text of a statement.
    package->XML->LoadFromXML(QStringLiteral("<PACKAGE ecode=\"A\\\\B\" ename=\"x\"><DEF><SQL>select replace(n, "
                                             "'\\\\', '/') from t</SQL></DEF><MEMO/></PACKAGE>"));
    package->FormatXML();
    EXPECT_EQ(package->RootAtt(QStringLiteral("ecode")), QStringLiteral("A\\\\B"));
    EXPECT_EQ(package->XML->GetItem(QStringLiteral("DEF.SQL")).simplified(),
              QStringLiteral("select replace(n, '\\\\', '/') from t"));
}

// Re-indenting a definition whose lines grow past the first guess (many short elements, each given
// a line of its own) loses nothing; blanks inside a quoted value stay, "a>=b" stays one token.
TEST_F(ModelSvrTest, FormattingADenseDefinitionKeepsEveryElement) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    PPDomainModelItem* package = svr->RootItem->NewSubItem(mitPackage);
    ASSERT_NE(package, nullptr);
    QString items;
    for (int i = 0; i < 500; ++i)
        items += QStringLiteral("<I/>");
    package->XML->LoadFromXML(QStringLiteral("<PACKAGE ecode=\"A  B\" ename=\"x\"><DEF>%1<W>a&gt;=b</W></DEF><MEMO/>"
                                             "</PACKAGE>")
                                  .arg(items));
    package->FormatXML();
    int count = 0;
    for (XMLNode n = package->XML->GetSubNode(QStringLiteral("DEF")).FirstChild(); n; n = n.NextSibling())
        count += n.IsElement() && n.NodeName() == QStringLiteral("I");
    EXPECT_EQ(count, 500);
    EXPECT_EQ(package->RootAtt(QStringLiteral("ecode")), QStringLiteral("A  B"));
    EXPECT_EQ(package->XML->GetItem(QStringLiteral("DEF.W")).trimmed(), QStringLiteral("a>=b"));
    EXPECT_EQ(package->XML->DocumentElement().NodeName(), QStringLiteral("PACKAGE"));
}

// Under versioning a package's check-out takes its entities in one request and shows the holder;
// a held entity is editable by its holder only, and the check-in gives it back.
TEST_F(ModelSvrTest, CheckOutShowsTheHolderAndGuardsTheEntity) {
    ScriptedUserInstalled user;
    versioning(true);
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    EXPECT_TRUE(svr->getIsVersioning());
    auto* sales = qobject_cast<PPDomainModelItemPackage*>(child(svr->RootItem.get(), QStringLiteral("SALES")));
    ASSERT_NE(sales, nullptr);
    expand(sales);
    auto* order = qobject_cast<PPDomainModelItemEntity*>(child(sales, QStringLiteral("ORDER")));
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->CheckOutUserID, -1);
    EXPECT_TRUE(order->GetReadOnly());
    EXPECT_FALSE(order->CanAddSubItem(mitAttribute));
    sales->CheckInOut(true);
    EXPECT_GT(order->CheckOutUserID, 0);
    EXPECT_FALSE(order->GetReadOnly());
    EXPECT_TRUE(order->Node->text(0).startsWith(QStringLiteral("ORDER(销售订单)/系统管理员/")))
        << order->Node->text(0).toStdString();
    EXPECT_TRUE(order->CanAddSubItem(mitAttribute));
    // The holder's edit is asked about before the check-in's reload; Cancel keeps it, read-only.
    svr->OpenItem(order);
    ASSERT_NE(memo(svr), nullptr);
    type(memo(svr), QStringLiteral("<ENTITY ecode=\"EDITED\"/>"));
    market.boxAnswers = {2};
    sales->CheckInOut(false);
    EXPECT_EQ(order->CheckOutUserID, -1);
    EXPECT_EQ(market.messages.value(0), QStringLiteral("是否保存对条目:ORDER(销售订单) 的修改"));
    EXPECT_EQ(memo(svr)->toPlainText(), QStringLiteral("<ENTITY ecode=\"EDITED\"/>"));
    EXPECT_TRUE(memo(svr)->isReadOnly());
    // No: the server's text comes back with the new holder.
    market.boxAnswers = {7};
    order->ApplyCheckValue(QStringLiteral("1,系统管理员,2024-01-02 03:04:05"));
    EXPECT_EQ(market.messages.size(), 2);
    EXPECT_TRUE(memo(svr)->toPlainText().contains(QStringLiteral("ecode=\"ORDER\"")));
    EXPECT_FALSE(memo(svr)->isReadOnly());
    order->ApplyCheckValue(QString());
    EXPECT_EQ(order->Node->text(0), QStringLiteral("ORDER(销售订单)"));
    // The answer's value as the server writes it.
    order->ApplyCheckValue(QStringLiteral("5,张三,2024-01-02 03:04:05"));
    EXPECT_EQ(order->Node->text(0), QStringLiteral("ORDER(销售订单)/张三/2024-01-02 03:04:05"));
    EXPECT_TRUE(order->GetReadOnly());
    // The same holder again reloads nothing: an edit in the page stays.
    svr->OpenItem(order);
    QPlainTextEdit* text = memo(svr);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    text->setReadOnly(false);
    type(text, QStringLiteral("<ENTITY/>"));
    order->ApplyCheckValue(QStringLiteral("5,张三,2024-01-02 03:04:05"));
    EXPECT_EQ(text->toPlainText(), QStringLiteral("<ENTITY/>"));
}

namespace {

// A designer of a user without the administrative right.
class ModelSvrSalesTest : public ModelWorld {
protected:
    const char* user() const override { return "zhangsan"; }
    const char* password() const override { return "1234"; }
};

} // namespace

// The model's definitions are the administrators': another user's "MdlOpen" is refused by the
// server, shown in the system message window, and leaves no tree.
TEST_F(ModelSvrSalesTest, AnotherUsersOpenIsRefused) {
    ScriptedUserInstalled user;
    PPClassMaker maker = PPClassRegistry::find(QStringLiteral("PPDomainModelSvr"));
    auto* svr =
        qobject_cast<PPDomainModelSvr*>(maker(market.GetEntityByERI(QStringLiteral("_PP.MDL.SVRMDL")),
                                              QStringLiteral("SVRMDL"), static_cast<PPSheetHost*>(sheet.get())));
    ASSERT_NE(svr, nullptr);
    PPRunUserAction([svr] { run(svr, QStringLiteral("MdlOpen")); });
    EXPECT_TRUE(user.asked.join(QLatin1Char('|')).contains(QStringLiteral("无权限执行此命令")))
        << user.asked.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(svr->RootItem, nullptr);
    EXPECT_EQ(svr->Frame->TreeView1->topLevelItemCount(), 0);
}

// A save the server refuses (the package was deleted meanwhile) shows in the system message
// window; the item keeps its text, its ID and its modified mark.
TEST_F(ModelSvrTest, ARefusedSaveShowsAndKeepsThePage) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    PPDomainModelItem* package = svr->RootItem->NewSubItem(mitPackage);
    ASSERT_NE(package, nullptr);
    ASSERT_TRUE(package->Save());
    const QString id = package->ID;
    exec(QStringLiteral("delete from s_package where packageid = ") + id);
    QPlainTextEdit* text = memo(svr);
    ASSERT_NE(text, nullptr);
    type(text, text->toPlainText().replace(QStringLiteral("新建包"), QStringLiteral("改过的包")));
    const QString typed = text->toPlainText();
    svr->SetPopupNode(package->Node);
    svr->Frame->saveitem->trigger();
    EXPECT_TRUE(user.asked.join(QLatin1Char('|')).contains(QStringLiteral("无此实体定义记录")))
        << user.asked.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(package->ID, id);
    EXPECT_TRUE(package->GetModified());
    EXPECT_EQ(text->toPlainText(), typed);
    EXPECT_EQ(package->RootAtt(QStringLiteral("ename")), QStringLiteral("新建包"));
}

// "刷新权限" on the sample's server marks the actions whose definitions set RIGHT to "TRUE";
// a second run leaves the same marks.
TEST_F(ModelSvrTest, RefreshingRightsTwiceLeavesTheSameMarks) {
    ScriptedUserInstalled user;
    exec(QStringLiteral("update s_action set actionright = null"));
    const auto marks = [this] {
        ASDBConnection db(nullptr, constr_, 0, 0);
        ASQuery q(&db);
        q.SQL = QStringLiteral("select actionid, actionright from s_action order by actionid");
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.AsString(0) + QLatin1Char('=') + q.AsString(1);
        return out;
    };
    TPPDomainModelTools tools(nullptr, QStringLiteral("QVDEMO"));
    tools.bt_FreshRight->click();
    const QStringList once = marks();
    tools.bt_FreshRight->click();
    EXPECT_EQ(marks(), once);
    EXPECT_TRUE(once.contains(QStringLiteral("8=1"))) << once.join(' ').toStdString();  // RIGHT="TRUE"
    EXPECT_FALSE(once.contains(QStringLiteral("7=1"))) << once.join(' ').toStdString(); // RIGHT="FALSE"
    EXPECT_EQ(market.messages, (QStringList{QStringLiteral("权限刷新完毕"), QStringLiteral("权限刷新完毕")}));
}

namespace {

// The enterprise entity in the package SYSTEM below a package Entitys, where the wizard looks for
// the default view.
class ModelSvrViewTest : public ModelWorld {
protected:
    void prepare() override {
        exec(QStringLiteral("insert into s_package (packageid, s_p_packageid, ecode, ename, estatus) values (90, null, "
                            "'Entitys', '实体', 1)"));
        exec(QStringLiteral("update s_package set s_p_packageid = 90 where packageid = 3"));
        exec(QStringLiteral("update s_entity set packageid = 3 where entityid = 0"));
    }
};

// The stored definition of the enterprise's default view, as the server keeps it.
const QString kDefaultView =
    QStringLiteral("select actiondef from s_action where ecode = 'DEFAULT' and attributeid = (select attributeid from "
                   "s_attribute where ecode = 'VIEW' and entityid = 0)");

// The LINK element below the view's items (at the path) of a view's definition, or null.
XMLNode linkOf(PCXML& doc, const QString& path) {
    const XMLNode holder = doc.GetSubNode(path);
    XMLNode link;
    for (XMLNode n = holder ? holder.FirstChild() : XMLNode(); n; n = n.NextSibling())
        if (n.IsElement() && n.Attributes(QStringLiteral("TYPE")) == QStringLiteral("LINK"))
            link = n;
    return link;
}

} // namespace

// The link to another view joins the default view's items as an element of its own, in the item
// and in what the server stores: an ERI with a quote stays one attribute value. A versioned model
// is left alone.
TEST_F(ModelSvrViewTest, TheLinkToAViewIsAnElementOfTheDefaultView) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    PPDomainModelItem* view =
        svr->getSubItem(QStringLiteral("Entitys.SYSTEM.ENTERPRISE.VIEW.DEFAULT"), svr->RootItem.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ItemType, mitAction);
    const QString eri = QStringLiteral("QVDEMO.CUSTOMER.BROWSEDS' EVIL='1");
    svr->AddLinkViewItemEP(eri, QStringLiteral("DEFAULT"));
    PCXML stored(one(kDefaultView));
    PCXML fetched(PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade()->GetActionDefInfo(view->ID));
    // The row holds the action's definition proper, the content of DEF.
    const struct {
        const char* where;
        PCXML* doc;
        const char* path;
    } cases[] = {{"in the item", view->XML.get(), "DEF.ACTION.ITEM.ITEM"},
                 {"stored", &stored, "ITEM.ITEM"},
                 {"read again", &fetched, "DEF.ACTION.ITEM.ITEM"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const XMLNode link = linkOf(*c.doc, QString::fromLatin1(c.path));
        ASSERT_TRUE(link);
        EXPECT_EQ(link.Attributes(QStringLiteral("ERI")), eri);
        EXPECT_EQ(link.Attributes(QStringLiteral("ACTION")), QStringLiteral("DEFAULT"));
        EXPECT_FALSE(link.HasAttribute(QStringLiteral("EVIL")));
    }
    EXPECT_FALSE(view->GetModified());
}

TEST_F(ModelSvrViewTest, AVersionedModelGetsNoLink) {
    ScriptedUserInstalled user;
    versioning(true);
    const QString before = one(kDefaultView);
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    svr->AddLinkViewItemEP(QStringLiteral("QVDEMO.CUSTOMER.BROWSEDS"), QStringLiteral("DEFAULT"));
    PPDomainModelItem* entitys = child(svr->RootItem.get(), QStringLiteral("Entitys"));
    ASSERT_NE(entitys, nullptr);
    EXPECT_EQ(entitys->SubItemCount(), 1);
    EXPECT_FALSE(entitys->SubItem(0)->Loaded); // nothing was looked for
    EXPECT_EQ(one(kDefaultView), before);
}

// Another designer (张三) holds ORDER: its page and what is below it are read-only here, and the
// package's check-out takes only the free STOCK, leaving ORDER with its holder.
TEST_F(ModelSvrTest, APackagesCheckOutTakesOnlyFreeEntities) {
    ScriptedUserInstalled user;
    versioning(true);
    exec(QStringLiteral("update s_entity set checkoutby = 2, checkouttime = '2024-01-02 03:04:05' where entityid = 2"));
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    auto* sales = qobject_cast<PPDomainModelItemPackage*>(child(svr->RootItem.get(), QStringLiteral("SALES")));
    ASSERT_NE(sales, nullptr);
    expand(sales);
    auto* order = qobject_cast<PPDomainModelItemEntity*>(child(sales, QStringLiteral("ORDER")));
    auto* stock = qobject_cast<PPDomainModelItemEntity*>(child(sales, QStringLiteral("STOCK")));
    ASSERT_TRUE(order && stock);
    EXPECT_EQ(order->CheckOutUserID, 2);
    EXPECT_TRUE(order->GetReadOnly());
    EXPECT_FALSE(order->CanDelete());
    EXPECT_FALSE(order->CanAddSubItem(mitDataSet));
    ASSERT_GT(order->SubItemCount(), 0);
    EXPECT_TRUE(order->SubItem(0)->GetReadOnly());
    svr->OpenItem(order);
    ASSERT_NE(memo(svr), nullptr);
    EXPECT_TRUE(memo(svr)->isReadOnly());
    sales->CheckInOut(true);
    EXPECT_EQ(order->CheckOutUserID, 2);
    EXPECT_EQ(order->CheckOutUserName, QStringLiteral("张三"));
    EXPECT_EQ(stock->CheckOutUserID, 1);
    EXPECT_EQ(one(QStringLiteral("select checkoutby from s_entity where entityid = 2")), QStringLiteral("2"));
    // The check-in gives back only what this designer holds.
    sales->CheckInOut(false);
    EXPECT_EQ(order->CheckOutUserID, 2);
    EXPECT_EQ(stock->CheckOutUserID, -1);
}

// The page's verbs are enabled by what is open and modified; others stay off.
TEST_F(ModelSvrTest, ThePagesVerbsFollowWhatIsModified) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    const auto states = [svr] {
        QStringList on;
        for (const char* verb :
             {"MdlSave", "MdlSaveAll", "MdlFresh", "MdlTools", "MdlImpExp", "MdlTest", "BrsHomePage"})
            if (enabled(svr, QString::fromLatin1(verb)))
                on << QString::fromLatin1(verb);
        return on.join(QLatin1Char(' '));
    };
    EXPECT_EQ(states(), QStringLiteral("MdlFresh MdlTools MdlImpExp MdlTest"));
    PPDomainModelItem* package = svr->RootItem->NewSubItem(mitPackage);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(states(), QStringLiteral("MdlSave MdlSaveAll MdlFresh MdlTools MdlImpExp MdlTest"));
    run(svr, QStringLiteral("MdlSave"));
    EXPECT_FALSE(package->ID.isEmpty());
    EXPECT_EQ(states(), QStringLiteral("MdlFresh MdlTools MdlImpExp MdlTest"));
    // A second "MdlOpen" keeps the open model.
    PPDomainModelItem* root = svr->RootItem.get();
    run(svr, QStringLiteral("MdlOpen"));
    EXPECT_EQ(svr->RootItem.get(), root);
    EXPECT_EQ(svr->Frame->TreeView1->topLevelItemCount(), 1);
}
