// An edit form embedded in the order form, in process on SQLite: the orders of the order's
// customer listed in an embedded order form, following the parent record, opened from the list,
// new ones linked to the parent, the rights that allow it and the definition errors.
#include "EditFormTestWorld.h"

#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/LayoutItemSubEditor.h"
#include "client/edit/form/TTPPFrameDomainEditMutiPlain.h"
#include "core/data/PCDataSetParams.h"

namespace {

// These tests drive a parent form and an edit form embedded in it through a layout item, and check
// that the two stay in step. Most tests open the order form with open(), make the item from this
// text, then move the parent with OpenRec, NewRec or SetEditStatus. They read the outcome from the
// related list, the embedded form's status and the database. The item has to be made after open(),
// because the form's requirement creates it and open() drops earlier items. The last test takes
// its item from the customer form's own layout instead.
const char* kEditor = "<LAYOUT TYPE='EDITOR' ERI='.ORDER.EDIT' ACTION='VIEW' RELATIONDS='CUSTORDERS' "
                      "IDMAP='customerid=customerid' %1/>";

// Adds the helpers the tests share to the order form fixture. The parent form is svr from the
// base, and items made here live there too, so a second open() in a test ends them.
class SubEditorWorld : public EditFormWorld {
protected:
    void SetUp() override {
        // The server keeps edit marks only where the enterprise asks for them.
        enterpriseAttributes = QStringLiteral(" EDITLOG='TRUE'");
        // The attribute is set first because the base SetUp already logs in and builds the order's
        // requirement.
        EditFormWorld::SetUp();
    }
    // Counts the record's edit marks that have no end time yet, over a connection of its own, so
    // it reads what the database holds and not what a form remembers. The result is text: "1"
    // while one mark is held, "0" once it is let go.
    QString openMarks(const char* id) {
        return ASDBConnection(nullptr, constr_, 0, 0)
            .GetValue(QStringLiteral("select count(*) from s_editlog where tranid = %1 and endtime is null")
                          .arg(QString::fromLatin1(id)));
    }
    // Puts the extra attributes in the %1 slot of kEditor; without any, the slot becomes empty.
    // XML forbids the same attribute twice in an element, so a test that needs another ACTION
    // writes out its whole node.
    LayoutItemSubEditor* editor(const QString& attributes = QString()) {
        return item<LayoutItemSubEditor>(QString::fromLatin1(kEditor).arg(attributes));
    }
    // An action of the order's edit definition whose DISABLECMDS are given, before it is read.
    void addAction(const char* code, const char* disabled) {
        XMLNode actions = editDef()->GetDefNode().FindNode(QStringLiteral("ACTIONS"));
        // A failed ASSERT leaves only this helper; the calling test still goes on with its next
        // line.
        ASSERT_TRUE(actions);
        PCXML doc(QStringLiteral("<ACTION CODE='%1' RIGHT='TRUE' DISABLECMDS='%2'/>")
                      .arg(QString::fromLatin1(code), QString::fromLatin1(disabled)));
        actions.AppendCopy(doc.DocumentElement());
    }
    static QStringList listed(LayoutItemSubEditor* sub) {
        return column(sub->GetRelationDS()->GetDataSet(), "orderid");
    }
    // The value the list was asked with, as opposed to listed(), which gives the rows it holds.
    static QString param(LayoutItemSubEditor* sub, const char* code) {
        return sub->GetRelationDS()->GetDataSet()->GetParams()->GetParams(QString::fromLatin1(code));
    }
    // The listener the item keeps on its list.
    static PPDataSetEventListener* relationListener(LayoutItemSubEditor* sub) {
        PPDomainDataSetSvr* relation = sub->GetRelationDS();
        // The loop ends only at a match, so the item must have put its listener on the relation
        // before this is called.
        for (int i = 0;; ++i)
            if (auto* l = dynamic_cast<PPLayoutItemSubEditorRelationDSListener*>(relation->GetListener(i)))
                return l;
    }
    ScriptedUserInstalled user;
};

} // namespace

// Without OPENFIRST a filled list must not open a record by itself: the embedded form stays at
// psNone although new sub records are allowed.
TEST_F(SubEditorWorld, TheListFollowsTheParentRecordAndTheEmbeddedFormStaysEmpty) {
    open();
    LayoutItemSubEditor* sub = editor();
    PPDomainEditSvr* embedded = sub->GetEditor();
    EXPECT_TRUE(embedded->Embedded);
    EXPECT_EQ(embedded->GetRequirement()->GetERI(), QStringLiteral("QVDEMO.ORDER.EDIT"));
    EXPECT_TRUE(sub->GetFrame()->isAncestorOf(embedded->GetRequirement()->GetFrame()));
    // Nothing hands the embedded form out as the entity's edit service.
    PPEntity* services = Marketplace->GetEntityByERI(QStringLiteral("_PP.EDT"));
    ASSERT_TRUE(services);
    EXPECT_EQ(services->getIndependentService(QStringLiteral("SVREDT")), nullptr);

    EXPECT_FALSE(sub->GetRelationDS()->GetHasData());
    // Going back to order 1 shows that the list follows every move of the parent, not just the
    // first one.
    for (const char* id : {"1", "2", "1"}) {
        ASSERT_TRUE(svr->OpenRec(QString::fromLatin1(id), false)) << id;
        const QString customer =
            svr->getEditDataSetByIndex(0)->GetDataSet()->GetDS()->fieldByName(u"customerid").asString();
        EXPECT_EQ(param(sub, "customerid"), customer) << id;
        const QStringList orders = listed(sub);
        EXPECT_FALSE(orders.isEmpty()) << id;
        // The parent order belongs to the customer whose orders are listed, so it must appear in
        // its own list.
        EXPECT_TRUE(orders.contains(QString::fromLatin1(id))) << id;
        EXPECT_EQ(embedded->GetEditStatus(), psNone) << id;
        EXPECT_TRUE(embedded->getEditDSMngr()->newEnabled) << id;
    }
    // No parent record: the list is emptied and new sub records are off.
    svr->SetEditStatus(psNone);
    EXPECT_FALSE(sub->GetRelationDS()->GetHasData());
    EXPECT_FALSE(embedded->getEditDSMngr()->newEnabled);
}

// OPENFIRST counts as set for ' true ', so surrounding blanks and case do not matter, while 'yes'
// leaves it off. Both items name the same relation and differ only in this attribute.
TEST_F(SubEditorWorld, OpenFirstEnterAndDoubleClickOpenASubRecordForViewing) {
    open();
    LayoutItemSubEditor* first = editor(QStringLiteral("OPENFIRST=' true '"));
    LayoutItemSubEditor* plain = editor(QStringLiteral("OPENFIRST='yes'"));
    svr->OpenRec(QStringLiteral("1"), false);
    EXPECT_EQ(first->GetEditor()->GetEditStatus(), psView);
    EXPECT_EQ(first->GetEditor()->GetCurID(), first->GetRelationDS()->GetDataSet()->GetCurRecID());
    EXPECT_EQ(plain->GetEditor()->GetEditStatus(), psNone);

    PPDomainDataSetSvr* relation = plain->GetRelationDS();
    QVTable* rows = relation->GetDataSet()->GetDS();
    rows->last();
    // Read after the move to the last row, since the key must open the list's current record.
    const QString last = relation->GetDataSet()->GetCurRecID();
    bool handled = false;
    unsigned short key = 40; // another key does nothing
    // The listener is called directly, so no grid or keyboard focus is needed.
    relationListener(plain)->keyUp(QString(), key, Qt::NoModifier, handled);
    EXPECT_EQ(plain->GetEditor()->GetEditStatus(), psNone);
    key = 13;
    relationListener(plain)->keyUp(QString(), key, Qt::NoModifier, handled);
    EXPECT_EQ(plain->GetEditor()->GetEditStatus(), psView);
    EXPECT_EQ(plain->GetEditor()->GetCurID(), last);
    rows->first();
    // No record is passed in; what opens is the list's current record.
    relationListener(plain)->dblClickRecord(nullptr);
    EXPECT_EQ(plain->GetEditor()->GetCurID(), relation->GetDataSet()->GetCurRecID());

    // An empty list opens nothing.
    relation->clearRecords();
    // The form still views a record from the double click, so it is closed first; otherwise the
    // final psNone would prove nothing.
    plain->GetEditor()->SetEditStatus(psNone);
    key = 13;
    relationListener(plain)->keyUp(QString(), key, Qt::NoModifier, handled);
    relationListener(plain)->dblClickRecord(nullptr);
    EXPECT_EQ(plain->GetEditor()->GetEditStatus(), psNone);
}

// With the parent on order 2, the new sub order gets customer 2 in place of the default 1. While
// the parent is itself a new record, NewRec still returns 1, but the message appears and the
// default customer stays.
TEST_F(SubEditorWorld, ANewSubRecordTakesTheParentsKeyOnlyWhileTheParentIsOpen) {
    open();
    LayoutItemSubEditor* sub = editor();
    PPDomainEditSvr* embedded = sub->GetEditor();
    const auto subCustomer = [embedded] {
        return embedded->getEditDataSetByIndex(0)->GetDataSet()->GetDS()->fieldByName(u"customerid").asString();
    };
    const QString box = QStringLiteral("只有在主记录打开的情况下,才可以录入子记录");
    // Order 2 belongs to customer 2; a new order starts with customer 1 of the defaults.
    const struct {
        const char* parent;
        std::function<void()> act;
        const char* customer;
        QStringList asked;
    } cases[] = {
        {"view", [&] { svr->OpenRec(QStringLiteral("2"), false); }, "2", {}},
        {"modify", [&] { svr->OpenRec(QStringLiteral("2"), true); }, "2", {}},
        {"new", [&] { svr->NewRec(true); }, "1", {box}},
    };
    for (const auto& c : cases) {
        // Both forms are closed, the embedded one first, so that no case starts from the record
        // the one before left open.
        embedded->SetEditStatus(psNone);
        svr->SetEditStatus(psNone);
        c.act();
        // Cleared after the parent's step, so only messages raised by the embedded NewRec are
        // compared.
        market.messages.clear();
        ASSERT_EQ(embedded->NewRec(true), 1) << c.parent;
        EXPECT_EQ(subCustomer(), QString::fromLatin1(c.customer)) << c.parent;
        EXPECT_EQ(market.messages, c.asked) << c.parent;
    }
}

// DISABLECMDS holds command names parted by "~" and matched without regard to case. SUBWRITE
// disables only reading, yet the list still follows, because the write right brings the read right
// with it.
TEST_F(SubEditorWorld, TheRightsDecideWhetherTheListFollowsAndTheFormMayBeUsed) {
    addAction("SUBREAD", "edtSubEditWrite");
    addAction("SUBNONE", "EDTSUBEDITWRITE~edtSubEditRead");
    addAction("SUBWRITE", "edtSubEditRead");
    const struct {
        const char* action;
        bool read, write, follows;
    } cases[] = {
        {"DEFAULT", true, true, true},
        {"SUBREAD", true, false, true},
        {"SUBNONE", false, false, false},
        {"SUBWRITE", true, true, true}, // writing implies reading
    };
    for (const auto& c : cases) {
        // Each case builds a new parent form under its action, which also discards the previous
        // case's item.
        open(QString::fromLatin1(c.action));
        LayoutItemSubEditor* sub = editor(QStringLiteral("OPENFIRST='TRUE'"));
        EXPECT_EQ(sub->GetReadRight(), c.read) << c.action;
        EXPECT_EQ(sub->GetWriteRight(), c.write) << c.action;
        svr->OpenRec(QStringLiteral("1"), false);
        EXPECT_EQ(sub->GetRelationDS()->GetHasData(), c.follows) << c.action;
        EXPECT_EQ(sub->GetEditor()->getEditDSMngr()->newEnabled, c.write) << c.action;
        // The first sub record is shown wherever the list follows.
        EXPECT_EQ(sub->GetEditor()->GetEditStatus(), c.follows ? psView : psNone) << c.action;
    }
}

// The expression is worked out on the parent's record: 1 > 1 is false for order 1, so both the
// list and new sub records are off; 2 > 1 is true for order 2 and turns both on. The &gt; is the
// XML escape for the greater-than sign.
TEST_F(SubEditorWorld, AnEnablingExpressionOverTheParentDecides) {
    open();
    LayoutItemSubEditor* sub = editor(QStringLiteral("ENABLEEXP=' orderid &gt; 1 '"));
    svr->OpenRec(QStringLiteral("1"), false);
    EXPECT_FALSE(sub->GetEditor()->getEditDSMngr()->newEnabled);
    EXPECT_FALSE(sub->GetRelationDS()->GetHasData());
    svr->OpenRec(QStringLiteral("2"), false);
    EXPECT_TRUE(sub->GetEditor()->getEditDSMngr()->newEnabled);
    EXPECT_FALSE(listed(sub).isEmpty());
}

TEST_F(SubEditorWorld, TheEmbeddedFormAsksBeforeTheParentMovesOnAndLetsItsEditMarkGo) {
    open();
    LayoutItemSubEditor* sub = item<LayoutItemSubEditor>(
        QStringLiteral("<LAYOUT TYPE='EDITOR' ERI='.ORDER.EDIT' ACTION='MODIFY' RELATIONDS='CUSTORDERS' "
                       "IDMAP='customerid=customerid'/>"));
    PPDomainEditSvr* embedded = sub->GetEditor();
    // The cases depend on their order. Order 2's memo reads as changed after "cancel" only because
    // "yes" saved it one case earlier; cancelling itself saves nothing.
    const struct {
        const char* answer;
        int box;
        const char* parent; // the parent's record afterwards
        PPEditStatus status;
        const char* marks;
        const char* memo; // order 2's memo afterwards
    } cases[] = {
        {"no", 7, "1", psNone, "0", "原备注"},
        {"yes", 6, "1", psNone, "0", "子单修改"},
        {"cancel", 2, "3", psModify, "1", "子单修改"}, // nothing moves
    };
    ASDBConnection(nullptr, constr_, 0, 0)
        .ExeSQL(QStringLiteral("update t_order set memo = '原备注' where orderid = 2"));
    for (const auto& c : cases) {
        // The parent goes to order 3 before the sub record is opened, so the later move to order 1
        // is a real change, and a cancelled move can be told by the parent still being on 3.
        svr->OpenRec(QStringLiteral("3"), false);
        ASSERT_TRUE(embedded->OpenRec(QStringLiteral("2"), true)) << c.answer;
        ASSERT_EQ(embedded->GetEditStatus(), psModify) << c.answer;
        EXPECT_EQ(openMarks("2"), QStringLiteral("1")) << c.answer;
        QVTable* head = embedded->getEditDataSetByIndex(0)->GetDataSet()->GetDS();
        // Posting puts the change in the embedded form's data set only; the database gets it when
        // the question is answered with yes.
        head->edit();
        head->fieldByName(u"memo").setAsString(QStringLiteral("子单修改"));
        head->post();
        market.messages.clear();
        market.boxAnswers = {c.box};
        svr->OpenRec(QStringLiteral("1"), false);
        ASSERT_EQ(market.messages.size(), 1) << c.answer;
        EXPECT_TRUE(market.messages.at(0).startsWith(QStringLiteral("(*是否保存数据*):"))) << c.answer;
        EXPECT_EQ(svr->GetCurID(), QString::fromLatin1(c.parent)) << c.answer;
        EXPECT_EQ(embedded->GetEditStatus(), c.status) << c.answer;
        EXPECT_EQ(openMarks("2"), QString::fromLatin1(c.marks)) << c.answer;
        EXPECT_EQ(ASDBConnection(nullptr, constr_, 0, 0)
                      .GetValue(QStringLiteral("select memo from t_order where orderid = 2")),
                  QString::fromUtf8(c.memo))
            << c.answer;
    }
    // The parent closing its record empties the embedded form: asked once more, its mark goes
    // whatever the answer.
    market.messages.clear();
    // The cancel case left order 2 in modify with its mark held, so there is still something to
    // ask about. Here the cancel answer does not stop the closing.
    market.boxAnswers = {2};
    svr->SetEditStatus(psNone);
    EXPECT_EQ(market.messages.size(), 1);
    EXPECT_EQ(embedded->GetEditStatus(), psNone);
    EXPECT_EQ(openMarks("2"), QStringLiteral("0"));
}

// A missing ERI, RELATIONDS or IDMAP, a blank ACTION and the relation HISTORY all give the same
// error. An ERI that leads to no edit service has its own message, with the leading dot filled out
// to QVDEMO. The complete node comes last as the counter-check.
TEST_F(SubEditorWorld, AnIncompleteDefinitionKeepsTheFormFromOpening) {
    open();
    const QString incomplete = QStringLiteral("子编辑,元数据配置不完全");
    const struct {
        const char* node;
        QString error;
    } cases[] = {
        {"<LAYOUT TYPE='EDITOR' ACTION='VIEW' RELATIONDS='CUSTORDERS' IDMAP='customerid=customerid'/>", incomplete},
        {"<LAYOUT TYPE='EDITOR' ERI='.ORDER.EDIT' ACTION=' ' RELATIONDS='CUSTORDERS' IDMAP='customerid=customerid'/>",
         incomplete},
        {"<LAYOUT TYPE='EDITOR' ERI='.ORDER.EDIT' ACTION='VIEW' IDMAP='customerid=customerid'/>", incomplete},
        {"<LAYOUT TYPE='EDITOR' ERI='.ORDER.EDIT' ACTION='VIEW' RELATIONDS='CUSTORDERS'/>", incomplete},
        {"<LAYOUT TYPE='EDITOR' ERI='.ORDER.EDIT' ACTION='VIEW' RELATIONDS='HISTORY' IDMAP='customerid=customerid'/>",
         incomplete},
        {"<LAYOUT TYPE='EDITOR' ERI='.ORDER.CUSTORDERS' ACTION='VIEW' RELATIONDS='CUSTORDERS' IDMAP='a=b'/>",
         QStringLiteral("(*错误命令格式,没有指定的服务存在*)QVDEMO.ORDER.CUSTORDERS")},
        {"<LAYOUT TYPE='EDITOR' ERI='.ORDER.EDIT' ACTION='VIEW' RELATIONDS='CUSTORDERS' "
         "IDMAP='customerid=customerid'/>",
         QStringLiteral("<no error>")},
    };
    // The error is thrown while the item is being created, before it reaches the items list, so a
    // failed case leaves nothing behind for the next.
    for (const auto& c : cases)
        EXPECT_EQ(failure([&] { item(QString::fromUtf8(c.node)); }), c.error) << c.node;
}

TEST_F(SubEditorWorld, TheSampleCustomerFormListsTheCustomersOrdersAndOpensTheFirst) {
    PPEntity* customer = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("CUSTOMER"));
    // This form is local and separate from svr, so it is gone before TearDown closes the world
    // around it.
    PPDomainEditSvr form(customer, QStringLiteral("EDITSVR"), nullptr);
    form.GetPlainFrame()->resize(900, 700);
    form.OpenReq(QStringLiteral("QVDEMO.CUSTOMER.EDIT"), QStringLiteral("MODIFY"));
    form.GetPlainFrame()->show();
    QCoreApplication::processEvents();
    form.Idle();
    auto* requirement = static_cast<PPDomainEditReqMutiDouble*>(form.GetRequirement());
    ASSERT_TRUE(requirement->GetEditRoot());
    // The item is expected as the child at index 1 of the layout's root; a changed order in the
    // sample layout makes the cast give null and stops the test here.
    auto* sub = qobject_cast<LayoutItemSubEditor*>(requirement->GetEditRoot()->GetChild(1));
    ASSERT_NE(sub, nullptr);
    // Attached before the first record is opened, so the count is 1 after customer 1 and 2 after
    // customer 2.
    FetchCounter fetched(sub->GetRelationDS());
    int fetches = 0;
    for (const char* id : {"1", "2"}) {
        ASSERT_TRUE(form.OpenRec(QString::fromLatin1(id), false)) << id;
        // One read of the customer's orders: opening the first of them does not read them again.
        EXPECT_EQ(fetched.fetches, ++fetches) << id;
        // The expected number of rows comes straight from the table, so the test does not rely on
        // fixed sample counts.
        const QString count =
            ASDBConnection(nullptr, constr_, 0, 0)
                .GetValue(
                    QStringLiteral("select count(*) from t_order where customerid = %1").arg(QString::fromLatin1(id)));
        EXPECT_EQ(QString::number(listed(sub).size()), count) << id;
        EXPECT_EQ(sub->GetEditor()->GetEditStatus(), psView) << id;
        const QString first = sub->GetRelationDS()->GetDataSet()->GetCurRecID();
        EXPECT_EQ(sub->GetEditor()->GetCurID(), first) << id;
        EXPECT_EQ(
            sub->GetEditor()->getEditDataSetByIndex(0)->GetDataSet()->GetDS()->fieldByName(u"customerid").asString(),
            QString::fromLatin1(id));
        EXPECT_TRUE(sub->GetFrame()->isVisible()) << id;
    }
}
