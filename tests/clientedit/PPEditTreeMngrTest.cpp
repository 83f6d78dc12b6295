// The tree beside the order form, in process on SQLite and through the web host on PostgreSQL:
// the fixed nodes, lazy and whole trees, the record's node found through its path node, the
// click that opens a record, the reactions to the record's events and the timed rebuild.
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditTreeFresher.h"
#include "client/edit/form/PPEditTreeMngr.h"
#include "client/edit/form/PPEditTreeNode.h"
#include "client/edit/form/TPPFrameDomainEditMutiDoubleLayout.h"

#include <QTreeWidget>

namespace {

// Customers under the root, their orders under them (the sample's tree data set).
const QString kCustomerTree = QStringLiteral(
    "<TREE ERI='.ORDER.TREEDS' ALIAS='DEFAULT' MODE='%1' TYPEEXP='ntype' IDEXP='nid' PARENTTYPEEXP='ptype' "
    "PARENTIDEXP='pid' LABELEXP='label' EDITTYPE='2' EDITIDEXP='orderid' PATHTYPE='1' PATHID='customerid'>%2</TREE>");

// The orders of the record's customer straight under the root (a data set with a parameter).
const QString kCustomerOrders = QStringLiteral(
    "<TREE ERI='.ORDER.CUSTORDERS' ALIAS='DEFAULT' MODE='' TYPEEXP='2' IDEXP='orderid' PARENTTYPEEXP='0' "
    "PARENTIDEXP='0' LABELEXP='ecode' EDITTYPE='2' EDITIDEXP='orderid'><PARAMS><PARAM CODE='customerid' "
    "EXP='customerid' REQUIRED='TRUE'/></PARAMS></TREE>");

class TreeWorld : public EditWorld {
protected:
    void TearDown() override {
        tree.reset();
        svr.reset();
        view.reset();
        EditWorld::TearDown();
    }
    PPEditTreeMngr* make(const QString& definition) {
        doc = std::make_unique<PCXML>(definition);
        m = orderMngr();
        m->RetrieveFormat();
        view = std::make_unique<QTreeWidget>();
        tree.reset(new PPEditTreeMngr(m, doc->DocumentElement(), view.get()));
        tree->openRecord = [this](const QString& id) { opened << id; };
        return tree.get();
    }
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    // The captions of the node's children ("*" after a node whose children were not loaded).
    static QStringList captions(QTreeWidgetItem* item) {
        QStringList out;
        for (int i = 0; item && i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }
    QTreeWidgetItem* root() const { return view->topLevelItem(0); }
    QString current() const { return view->currentItem() ? view->currentItem()->text(0) : QString(); }
    QStringList customerNames() {
        QStringList out;
        const int count = value(QStringLiteral("select count(*) from t_customer")).toInt();
        for (int i = 0; i < count; ++i)
            out << value(QStringLiteral("select ename from t_customer order by customerid limit 1 offset %1").arg(i));
        return out;
    }

    std::unique_ptr<PCXML> doc;
    NotingMngr* m = nullptr;
    std::unique_ptr<QTreeWidget> view;
    PPOwned<PPEditTreeMngr> tree;
    std::unique_ptr<PPDomainEditSvr> svr;
    QStringList opened;
};

// Each table runs in process on SQLite and through the web host on PostgreSQL.
using EditTree = OnEachRoad<TreeWorld>;

} // namespace

TEST_P(EditTree, ALazyTreeShowsTheDefaultRootTheCustomersAndAnOrdersNodeWhenItsCustomerIsOpened) {
    PPEditTreeMngr* t = make(kCustomerTree.arg(QStringLiteral("NODE"), QString()));
    ASSERT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(root()->text(0), QStringLiteral("根"));
    EXPECT_EQ(PPEditTreeMngr::nodeOf(root())->ICON, QStringLiteral("TB_Root.bmp"));
    EXPECT_TRUE(root()->isExpanded());
    EXPECT_EQ(captions(root()), customerNames());
    QTreeWidgetItem* first = root()->child(0);
    EXPECT_FALSE(PPEditTreeMngr::nodeOf(first)->childrenLoaded);
    EXPECT_EQ(first->childCount(), 0);
    // Opening (or selecting) a customer loads its orders once.
    first->setExpanded(true);
    EXPECT_EQ(captions(first), QStringList{"SO202401-0001"});
    EXPECT_TRUE(PPEditTreeMngr::nodeOf(first)->childrenLoaded);
    view->setCurrentItem(root()->child(1));
    EXPECT_EQ(captions(root()->child(1)), QStringList{"SO202401-0002"});
    EXPECT_EQ(t->GetFresher(), nullptr);
}

TEST_P(EditTree, TheRecordsNodeIsFoundBelowItsPathNodeAndAClickOnAnOrderOpensIt) {
    make(kCustomerTree.arg(QStringLiteral("NODE"), QString()));
    m->RetrieveRec(QStringLiteral("2"));
    // The customer's orders were loaded on the way to the record's node.
    EXPECT_EQ(current(), QStringLiteral("SO202401-0002"));
    EXPECT_EQ(captions(root()->child(0)), QStringList());

    const struct {
        const char* node;
        QTreeWidgetItem* item;
        QStringList opened;
    } clicks[] = {
        {"an order", view->currentItem(), {"2"}},
        {"a customer", root()->child(1), {}},
        {"the root", root(), {}},
    };
    for (const auto& c : clicks) {
        opened.clear();
        tree->clickNode(c.item);
        EXPECT_EQ(opened, c.opened) << c.node;
    }
    // A click of the view opens the record once the click is over.
    opened.clear();
    QTreeWidgetItem* order = view->currentItem();
    emit view->itemClicked(order, 0);
    EXPECT_EQ(opened, QStringList());
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, QStringList{"2"});
}

TEST_P(EditTree, ARecordTypeDifferingOnlyInCaseStillOpensTheRecord) {
    make(QStringLiteral("<TREE ERI='.ORDER.TREEDS' ALIAS='DEFAULT' MODE='NODE' EDITTYPE='order' TYPEEXP='ntype' "
                        "IDEXP='nid' PARENTTYPEEXP='ptype' PARENTIDEXP='pid' LABELEXP='label'><NODE ID='R' "
                        "TYPE='R' LABEL='全部'><NODE ID='7' TYPE='ORDER' LABEL='七'/><NODE ID='8' TYPE='Kunde' "
                        "LABEL='八'/></NODE></TREE>"));
    EXPECT_EQ(captions(root()), (QStringList{"八", "七"}));
    tree->clickNode(root()->child(1));
    tree->clickNode(root()->child(0));
    EXPECT_EQ(opened, QStringList{"7"});
}

TEST_F(TreeWorld, ANodeIsFoundByItsIDAndTypeTrimmedInAnyCase) {
    make(QStringLiteral("<TREE ERI='.ORDER.TREEDS' ALIAS='DEFAULT' MODE='NODE' EDITTYPE='order' TYPEEXP='ntype' "
                        "IDEXP='nid' PARENTTYPEEXP='ptype' PARENTIDEXP='pid' LABELEXP='label'><NODE ID='R' "
                        "TYPE='R' LABEL='全部'><NODE ID='AB' TYPE='k' LABEL='甲'/><NODE ID='Straße' TYPE='Kunde' "
                        "LABEL='乙'/><NODE ID='é1' TYPE='x' LABEL='丙'/></NODE></TREE>"));
    const struct {
        const char* id;
        const char* type;
        const char* found; // the node's caption, empty for none
    } cases[] = {
        {"AB", "k", "甲"},
        {" ab ", "K\t", "甲"},
        {"A", "k", ""},
        {"ABC", "k", ""},
        {"AB", "", ""},
        // Beyond ASCII the letters' Unicode case decides, one letter becoming two included.
        {"STRASSE", "KUNDE", "乙"},
        {"straße", "kunde", "乙"},
        {"Strass", "Kunde", ""},
        {"É1", "X", "丙"},
        {"e1", "x", ""},
    };
    for (const auto& c : cases) {
        QTreeWidgetItem* item = tree->findNode(QString::fromUtf8(c.id), QString::fromUtf8(c.type));
        EXPECT_EQ(item ? item->text(0) : QString(), QString::fromUtf8(c.found)) << c.id << "/" << c.type;
    }
}

TEST_P(EditTree, FixedNodesHangUnderTheirParentIDAndInFrontOfTheDataNodes) {
    make(kCustomerTree.arg(
        QStringLiteral("NODE"),
        QStringLiteral("<NODE ID='0' TYPE='0' LABEL='客户'><NODE ID='X' TYPE='9' LABEL='停用'/></NODE>"
                       "<NODE ID='Y' TYPE='9' LABEL='黑名单' PARENTID=' x ' PARENTTYPE='9'/>")));
    // The second NODE was built after the first and found its parent there.
    ASSERT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(root()->text(0), QStringLiteral("客户"));
    EXPECT_EQ(captions(root()), QStringList{"停用"} + customerNames());
    EXPECT_EQ(captions(root()->child(0)), QStringList{"黑名单"});
    // Loading the root again keeps the fixed nodes in front.
    PPEditTreeMngr::nodeOf(root())->childrenLoaded = false;
    tree->loadChildren(root());
    EXPECT_EQ(captions(root()), QStringList{"停用"} + customerNames());
}

TEST_P(EditTree, AWholeTreeFollowsEveryRecordEvent) {
    make(kCustomerTree.arg(QStringLiteral("TREE"), QString()));
    // Without a record nothing is retrieved in this mode.
    EXPECT_EQ(captions(root()), QStringList());
    m->RetrieveRec(QStringLiteral("3"));
    EXPECT_EQ(captions(root()), customerNames());
    EXPECT_TRUE(root()->child(0)->isExpanded());
    EXPECT_EQ(captions(root()->child(0)), QStringList{"SO202401-0001"});
    EXPECT_EQ(current(), QStringLiteral("SO202401-0003"));
    m->OnNewRec(false);
    EXPECT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(captions(root()), QStringList());
}

TEST_P(EditTree, AFilteredTreeRetrievesWithItsParametersAndKeepsItsRowsWithoutARequiredValue) {
    PPEditTreeMngr* t = make(kCustomerOrders);
    EXPECT_EQ(t->GetParamCount(), 1);
    EXPECT_EQ(captions(root()), QStringList());
    m->RetrieveRec(QStringLiteral("1"));
    // A loaded record only selects; the tree is built on refresh and after a save.
    EXPECT_EQ(captions(root()), QStringList());
    m->FireRefresh();
    EXPECT_EQ(captions(root()), QStringList{"SO202401-0001"});
    EXPECT_EQ(current(), QStringLiteral("SO202401-0001"));

    m->SetEditStatus(psModify);
    QVTable* head = rowsOf(m, "DATA");
    head->edit();
    head->fieldByName(u"customerid").setValue(PCVariant());
    head->post();
    m->FireRefresh();
    EXPECT_EQ(captions(root()), QStringList{"SO202401-0001"});

    // After a save the record's node is taken again from a fresh retrieval, also under a parent
    // that had loaded its children.
    m->RetrieveRec(QStringLiteral("2"));
    m->FireRefresh();
    EXPECT_EQ(captions(root()), QStringList{"SO202401-0002"});
    m->FireAfterSave();
    EXPECT_EQ(captions(root()), QStringList{"SO202401-0002"});
    EXPECT_EQ(current(), QStringLiteral("SO202401-0002"));
}

TEST_P(EditTree, ABrokenDefinitionIsRefusedAndTheRefresherOnlyTicksInTheLazyMode) {
    const struct {
        const char* name;
        QString definition;
        QString error; // empty: built
        int interval;  // of the refresher; 0: none
    } cases[] = {
        {"no ERI", QStringLiteral("<TREE ALIAS='DEFAULT'/>"), QStringLiteral("编辑树结构定义错误，数据集定义错误"), 0},
        {"no alias", QStringLiteral("<TREE ERI='.ORDER.TREEDS' ALIAS=' '/>"),
         QStringLiteral("编辑树结构定义错误，数据集定义错误"), 0},
        {"a word for seconds", kCustomerTree.arg("NODE", "<REFRESH INTERVAL='soon'/>"), QStringLiteral("soon"), 0},
        {"lazy, 30 s", kCustomerTree.arg("NODE", "<REFRESH INTERVAL='30'/>"), QString(), 30},
        {"lazy, 0 s", kCustomerTree.arg("NODE", "<REFRESH INTERVAL='0'/>"), QString(), 0},
        {"whole, 30 s", kCustomerTree.arg("TREE", "<REFRESH INTERVAL='30'/>"), QString(), 0},
    };
    for (const auto& c : cases) {
        tree.reset();
        const QString error = failure([&] { make(c.definition); });
        if (c.error.isEmpty()) {
            EXPECT_EQ(error, QStringLiteral("<no error>")) << c.name;
            ASSERT_TRUE(tree) << c.name;
            EXPECT_EQ(tree->GetFresher() ? tree->GetFresher()->Interval : 0, c.interval) << c.name;
        } else {
            EXPECT_TRUE(error.contains(c.error)) << c.name << ": " << qPrintable(error);
        }
    }
}

TEST_P(EditTree, TheRefresherRebuildsTheTreeAfterItsSecondsHavePassed) {
    make(kCustomerTree.arg(QStringLiteral("NODE"), QStringLiteral("<REFRESH INTERVAL='3'/>")));
    const QStringList before = customerNames();
    ASSERT_EQ(captions(root()), before);
    ASSERT_TRUE(Marketplace->HasTimerListener(tree->GetFresher()));
    ASDBConnection(nullptr, constr_, 0, 0)
        .ExeSQL(QStringLiteral("insert into t_customer (customerid, ecode, ename, estatus) values "
                               "(990, 'C990', '新来的客户', 1)"));
    // The marketplace's timer counts the ticks; the third one rebuilds.
    for (int tick = 1; tick <= 2; ++tick) {
        if (tree->GetFresher()->isTimeOut())
            tree->GetFresher()->OnTimer(nullptr);
        EXPECT_EQ(captions(root()), before) << tick;
    }
    if (tree->GetFresher()->isTimeOut())
        tree->GetFresher()->OnTimer(nullptr);
    EXPECT_EQ(captions(root()), before + QStringList{"新来的客户"});
    PPEditTreeFresher* fresher = tree->GetFresher();
    tree.reset();
    EXPECT_FALSE(Marketplace->HasTimerListener(fresher));
}

namespace {

class TreeFormWorld : public TreeWorld {
protected:
    PPDomainEditSvr* open() {
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        return svr.get();
    }
    PPEditTreeMngr* formTree() const {
        return static_cast<PPDomainEditReqMutiDouble*>(svr->GetRequirement())->GetTree();
    }
    void set(int i, const char* field, const QString& text) {
        QVTable* rows = svr->getDSEditableByIndex(i)->GetDataSet();
        rows->edit();
        rows->fieldByName(QString::fromLatin1(field)).setAsString(text);
        rows->post();
    }
    // A new order of customer 2 saved through the form; its tree shows it under the customer.
    void savedNewOrderAppearsUnderItsCustomer() {
        PPDomainEditSvr* s = open();
        PPEditTreeMngr* t = formTree();
        ASSERT_NE(t, nullptr);
        QTreeWidget* shown = t->GetTreeView();
        EXPECT_EQ(shown, static_cast<PPDomainEditReqMutiDouble*>(s->GetRequirement())->GetLayoutFrame()->cxTreeView1);
        ASSERT_EQ(s->NewRec(true), 1);
        set(0, "customerid", QStringLiteral("2"));
        set(1, "product", QStringLiteral("垫圈 M6"));
        set(1, "qty", QStringLiteral("3"));
        s->SaveRec(false);
        ASSERT_EQ(s->GetEditStatus(), psView);
        const QString id = s->GetCurID();
        QTreeWidgetItem* node = t->findNode(id, QStringLiteral("2"));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(PPEditTreeMngr::nodeOf(node->parent())->ID, QStringLiteral("2"));
        EXPECT_EQ(shown->currentItem(), node);
        EXPECT_EQ(node->text(0), value(QStringLiteral("select ecode from t_order where orderid = ") + id));
        // A click on another order opens it in the form.
        QTreeWidgetItem* other = t->findNode(QStringLiteral("1"), QStringLiteral("2"));
        ASSERT_EQ(other, nullptr); // customer 1's orders are not loaded yet
        t->loadChildren(t->findNode(QStringLiteral("1"), QStringLiteral("1")));
        t->clickNode(t->findNode(QStringLiteral("1"), QStringLiteral("2")));
        EXPECT_EQ(s->GetCurID(), QStringLiteral("1"));
        EXPECT_EQ(shown->currentItem(), t->findNode(QStringLiteral("1"), QStringLiteral("2")));
    }
};

class TreeFormWorldPG : public TreeFormWorld {
protected:
    void SetUp() override {
        start(TestEngine::PostgreSQL);
        if (IsSkipped() || HasFatalFailure())
            return;
        enter();
    }
};

using EditTreeForm = OnEachRoad<TreeFormWorld>;

} // namespace

TEST_P(EditTreeForm, ASavedNewOrderAppearsUnderItsCustomerAndAClickOpensAnother) {
    savedNewOrderAppearsUnderItsCustomer();
}

TEST_F(TreeFormWorldPG, ASavedNewOrderAppearsUnderItsCustomerOnPostgreSQL) {
    savedNewOrderAppearsUnderItsCustomer();
}

INSTANTIATE_TEST_SUITE_P(Roads, EditTree, QV_ROADS);
INSTANTIATE_TEST_SUITE_P(Roads, EditTreeForm, QV_ROADS);
