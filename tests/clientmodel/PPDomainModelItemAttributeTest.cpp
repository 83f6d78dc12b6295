// The designer's attribute, data-set, edit, action and role items on the sample enterprise: each
// made from its template, stored with the ID the server numbers, read again and deleted; the
// role's grants; what may be added and deleted, also under another designer's check-out; and the
// edit attribute's page over the order's edit form ORDER.EDIT.
#include "tests/clientmodel/ModelTestWorld.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPDomainModelItemEdit.h"
#include "client/model/designer/TPPFrameDomainModelViewItemEdit.h"
#include "platform/Exception.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

class ModelItemTest : public ModelWorld {
protected:
    // The designer with the order entity's attributes and their actions loaded.
    void open() {
        svr = opened();
        ASSERT_NE(svr, nullptr);
        sales = child(svr->RootItem.get(), QStringLiteral("SALES"));
        ASSERT_NE(sales, nullptr);
        expand(sales);
        order = child(sales, QStringLiteral("ORDER"));
        ASSERT_NE(order, nullptr);
        expand(order);
    }
    PPDomainModelItem* attribute(const QString& code) { return child(order, code); }
    // The message of the error the call raises; empty when it raises none.
    static QString failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const Exception& e) {
            return e.message();
        }
        return QString();
    }
    static QStringList rows(const QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static QStringList elementNames(const XMLNode& node) {
        QStringList out;
        for (XMLNode n = node ? node.FirstChild() : XMLNode(); n; n = n.NextSibling())
            if (n.IsElement())
                out << n.NodeName();
        return out;
    }

    PPDomainModelSvr* svr = nullptr;
    PPDomainModelItem* sales = nullptr;
    PPDomainModelItem* order = nullptr;
};

struct Kind {
    const char* name;
    const char* parent; // below ORDER; "" the order entity, "@" the package SALES
    PPDomainModelItemType type;
    const char* table;
    const char* idCol;
    const char* caption; // of the template
};

const Kind kKinds[] = {
    {"plain attribute", "", mitAttribute, "s_attribute", "attributeid", "###(新建属性)"},
    {"data set", "", mitDataSet, "s_attribute", "attributeid", "###(新建属性)"},
    {"edit attribute", "", mitEdit, "s_attribute", "attributeid", "###(新建属性)"},
    {"action", "EDIT", mitAction, "s_action", "actionid", "###(新建活动)"},
    {"role", "@", mitRole, "s_role", "roleid", "###(新建角色)"},
};

} // namespace

// Each kind's template opens marked modified, is stored under its parent with a numbered ID that
// its document carries, reads back from the server and is deleted there.
TEST_F(ModelItemTest, EachKindIsStoredReadAgainAndDeleted) {
    ScriptedUserInstalled user;
    open();
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        PPDomainModelItem* parent = QByteArray(k.parent) == "@" ? sales
                                    : *k.parent                 ? attribute(QString::fromLatin1(k.parent))
                                                                : order;
        ASSERT_NE(parent, nullptr);
        PPDomainModelItem* item = parent->NewSubItem(k.type);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetCaption(), QString::fromUtf8(k.caption));
        EXPECT_TRUE(item->GetModified());
        const QString code = QStringLiteral("T%1").arg(int(k.type));
        item->XML->DocumentElement().SetAttribute(QStringLiteral("ecode"), code);
        item->FreshView();
        item->SetModified(true);
        ASSERT_TRUE(item->Save());
        ASSERT_FALSE(item->ID.isEmpty());
        EXPECT_FALSE(item->GetModified());
        EXPECT_EQ(item->RootAtt(QString::fromLatin1(k.idCol)), item->ID);
        const QString row = QStringLiteral("select ecode from %1 where %2 = %3").arg(k.table, k.idCol, item->ID);
        EXPECT_EQ(one(row), code);
        item->XML->LoadFromXML(QStringLiteral("<X/>"));
        item->LoadDef();
        EXPECT_EQ(item->GetCode(), code);
        parent->DeleteSubItem(item);
        EXPECT_EQ(one(row), QStringLiteral("<none>"));
    }
}

// An unsaved item goes without a word to the server; nothing of its kind is stored.
TEST_F(ModelItemTest, DeletingANewItemStoresNothing) {
    ScriptedUserInstalled user;
    open();
    for (const Kind& k : kKinds) {
        SCOPED_TRACE(k.name);
        PPDomainModelItem* parent = QByteArray(k.parent) == "@" ? sales
                                    : *k.parent                 ? attribute(QString::fromLatin1(k.parent))
                                                                : order;
        const QString count = QStringLiteral("select count(*) from %1").arg(k.table);
        const QString before = one(count);
        PPDomainModelItem* item = parent->NewSubItem(k.type);
        ASSERT_NE(item, nullptr);
        const int children = parent->SubItemCount();
        EXPECT_TRUE(failure([&] { parent->DeleteSubItem(item); }).isEmpty());
        EXPECT_EQ(parent->SubItemCount(), children - 1);
        EXPECT_EQ(one(count), before);
    }
}

// A role's grants are the ITEM elements under RIGHT: stored as given, read back the same.
TEST_F(ModelItemTest, ARolesTwoGrantsReadBackAsThey) {
    ScriptedUserInstalled user;
    open();
    PPDomainModelItem* role = sales->NewSubItem(mitRole);
    ASSERT_NE(role, nullptr);
    EXPECT_EQ(role->RootAtt(QStringLiteral("packageid")), sales->ID);
    ASSERT_NE(memo(svr), nullptr);
    memo(svr)->setPlainText(QStringLiteral("<ROLE ecode=\"CLERK\" ename=\"文员\" packageid=\"%1\" roleid=\"\"><DEF/>"
                                           "<RIGHT><ITEM ACTIONID=\"4\"/><ITEM ACTIONID=\"8\"/></RIGHT><MEMO/></ROLE>")
                                .arg(sales->ID));
    role->SetModified(true);
    ASSERT_TRUE(role->Save());
    role->LoadDef();
    QStringList grants;
    for (XMLNode n = role->XML->GetSubNode(QStringLiteral("RIGHT")).FirstChild(); n; n = n.NextSibling())
        if (n.IsElement())
            grants << n.NodeName() + QLatin1Char('=') + n.Attributes(QStringLiteral("ACTIONID"));
    EXPECT_EQ(grants, (QStringList{QStringLiteral("ITEM=4"), QStringLiteral("ITEM=8")}));
    // A page that is no XML goes no further than the client.
    memo(svr)->setPlainText(QStringLiteral("<ROLE"));
    role->SetModified(true);
    EXPECT_FALSE(failure([&] { role->Save(); }).isEmpty());
    EXPECT_EQ(role->GetCode(), QStringLiteral("CLERK"));
}

// Actions go below plain and edit attributes, never below a data set, though the server's actions
// of one are listed; a data set with actions is offered for deletion and the server refuses.
TEST_F(ModelItemTest, WhatMayGoBelowAnAttribute) {
    ScriptedUserInstalled user;
    open();
    const struct {
        const char* code;
        bool actions;
    } cases[] = {{"DATAOP", true}, {"BROWSEDS", false}, {"EDIT", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        PPDomainModelItem* item = attribute(QString::fromLatin1(c.code));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->CanAddSubItem(mitAction), c.actions);
        EXPECT_FALSE(item->CanAddSubItem(mitAttribute));
    }
    PPDomainModelItem* browse = attribute(QStringLiteral("BROWSEDS"));
    EXPECT_GT(browse->SubItemCount(), 0);
    EXPECT_TRUE(browse->CanDelete());
    EXPECT_EQ(failure([&] { browse->DeleteDef(); }), QStringLiteral("有活动属于属性,不能删除属性定义"));
    EXPECT_NE(one(QStringLiteral("select ecode from s_attribute where attributeid = 6")), QStringLiteral("<none>"));
    // A plain attribute with actions is not offered at all.
    EXPECT_FALSE(attribute(QStringLiteral("DATAOP"))->CanDelete());
}

// Under versioning, with ORDER held by another designer, its attributes and actions open
// read-only and nothing goes below or away; a role stays editable.
TEST_F(ModelItemTest, AnotherDesignersEntityLocksWhatIsBelowIt) {
    ScriptedUserInstalled user;
    versioning(true);
    exec(QStringLiteral("update s_entity set checkoutby = 2, checkouttime = '2024-01-02 03:04:05' where entityid = 2"));
    open();
    ASSERT_TRUE(order->GetReadOnly());
    auto* edit = qobject_cast<PPDomainModelItemEdit*>(attribute(QStringLiteral("EDIT")));
    ASSERT_NE(edit, nullptr);
    svr->OpenItem(edit);
    ASSERT_NE(edit->Frame(), nullptr);
    EXPECT_TRUE(edit->Frame()->getReadOnly());
    EXPECT_FALSE(edit->Frame()->Button1->isEnabled());
    EXPECT_FALSE(edit->Frame()->Button3->isEnabled());
    EXPECT_TRUE(edit->Frame()->Button5->isEnabled());
    const struct {
        const char* what;
        PPDomainModelItem* item;
    } memos[] = {{"plain attribute", attribute(QStringLiteral("DATAOP"))},
                 {"action", child(attribute(QStringLiteral("EDIT")), QStringLiteral("NEW"))}};
    for (const auto& c : memos) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.item, nullptr);
        svr->OpenItem(c.item);
        ASSERT_NE(memo(svr), nullptr);
        EXPECT_TRUE(memo(svr)->isReadOnly());
        EXPECT_FALSE(c.item->CanDelete());
        EXPECT_FALSE(c.item->CanAddSubItem(mitAction));
    }
    EXPECT_FALSE(edit->CanAddSubItem(mitAction));
    EXPECT_FALSE(edit->CanDelete());
    PPDomainModelItem* role = child(sales, QStringLiteral("SALES"));
    ASSERT_NE(role, nullptr);
    svr->OpenItem(role);
    ASSERT_NE(memo(svr), nullptr);
    EXPECT_FALSE(memo(svr)->isReadOnly());
    EXPECT_TRUE(role->CanDelete());
}

// The edit template names the edit data set's format FORMAT and the browse data set's FORMATS.
TEST_F(ModelItemTest, TheEditTemplatesDataSets) {
    PCXML doc(PPDomainModelItemAttribute::EditTemplate());
    const struct {
        const char* path;
        const char* has;
        const char* lacks;
    } cases[] = {{"DEF.ATTRIBUTE.DATASETS.EDITDS.DATASET", "FORMAT", "FORMATS"},
                 {"DEF.ATTRIBUTE.DATASETS.BROWSEDS.DATASET", "FORMATS", "FORMAT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const XMLNode ds = doc.GetSubNode(QString::fromLatin1(c.path));
        ASSERT_TRUE(ds);
        EXPECT_EQ(ds.Attributes(QString::fromLatin1(c.has)), QStringLiteral("DEFAULT"));
        EXPECT_FALSE(ds.HasAttribute(QString::fromLatin1(c.lacks)));
    }
    EXPECT_EQ(elementNames(doc.GetSubNode(QStringLiteral("DEF.ATTRIBUTE.DATASETS.EDITDS.DATASET"))),
              (QStringList{"EDITABLECOLS", "REQUIREDCOLS", "REFCOLS", "AUTONOCOL", "DISTINCTCOLS", "DISTINCTCOLSSVR",
                           "ATTENDEES", "COMPUTERS"}));
    PCXML ds(PPDomainModelItemAttribute::DataSetTemplate());
    EXPECT_EQ(elementNames(ds.GetSubNode(QStringLiteral("DEF.ATTRIBUTE"))),
              (QStringList{"RETRIEVE", "FORMATS", "ALIASES"}));
}

namespace {

class EditFrameTest : public ModelItemTest {
protected:
    void openEdit() {
        open();
        item = qobject_cast<PPDomainModelItemEdit*>(attribute(QStringLiteral("EDIT")));
        ASSERT_NE(item, nullptr);
        svr->OpenItem(item);
        frame = item->Frame();
        ASSERT_NE(frame, nullptr);
    }
    XMLNode data() const { return frame->GetEditDSNode(QStringLiteral("DATA")); }
    int dataSets() const {
        int n = 0;
        for (XMLNode c = item->XML->GetSubNode(QStringLiteral("DEF.ATTRIBUTE.DATASETS.EDITDS")).FirstChild(); c;
             c = c.NextSibling())
            n += c.IsElement() && c.NodeName() == QStringLiteral("DATASET");
        return n;
    }

    PPDomainModelItemEdit* item = nullptr;
    TPPFrameDomainModelViewItemEdit* frame = nullptr;
};

const QStringList kHeadColumns = {"orderid",  "ecode",      "orderdate",   "customerid", "amount",   "memo",
                                  "estatus",  "lockstatus", "closestatus", "xstatus",    "createby", "createtime",
                                  "modifyby", "modifytime", "custcode",    "custname"};

} // namespace

// Choosing a code shows its data set: the stored editable columns below, the data set's other
// columns above; two moved down and "更新" write them into the definition, which is then modified.
TEST_F(EditFrameTest, MovedColumnsAreWrittenByTheUpdate) {
    ScriptedUserInstalled user;
    openEdit();
    EXPECT_EQ(frame->cb_EditDSCode->count(), 4); // DATA, LINES, ENTRY and QUERY
    EXPECT_EQ(frame->GetDSCols(QStringLiteral("DATA")).split(QLatin1Char('~')), kHeadColumns);
    frame->cb_EditDSCode->setEditText(QStringLiteral(" DATA "));
    EXPECT_EQ(frame->ed_EditDSERI->text(), QStringLiteral(".ORDER.EDITHEAD"));
    EXPECT_EQ(frame->ed_EditDSFormat->text(), QStringLiteral("HEAD"));
    EXPECT_EQ(frame->ed_DSParams->text(), QStringLiteral("orderid"));
    EXPECT_EQ(rows(frame->lb_EditDestCol), (QStringList{"orderdate", "custcode", "customerid", "memo"}));
    QStringList others = kHeadColumns;
    for (const char* c : {"orderdate", "custcode", "customerid", "memo"})
        others.removeAll(QLatin1String(c));
    EXPECT_EQ(rows(frame->lb_EditSourceCol), others);
    EXPECT_EQ(rows(frame->lb_RequiredDestCol), (QStringList{"orderdate", "customerid"}));
    frame->lb_EditSourceCol->item(1)->setSelected(true); // ecode
    frame->lb_EditSourceCol->item(2)->setSelected(true); // amount
    frame->Button5->click();
    EXPECT_EQ(rows(frame->lb_EditDestCol),
              (QStringList{"orderdate", "custcode", "customerid", "memo", "ecode", "amount"}));
    EXPECT_FALSE(rows(frame->lb_EditSourceCol).contains(QStringLiteral("ecode")));
    frame->Button3->click();
    EXPECT_EQ(data().FindNode(QStringLiteral("EDITABLECOLS")).Text(),
              QStringLiteral("orderdate~custcode~customerid~memo~ecode~amount"));
    EXPECT_TRUE(item->GetModified());
    EXPECT_TRUE(frame->PPFrameDomainModelViewItemMemo1->Memo1->toPlainText().contains(QStringLiteral("~ecode~amount")));
    EXPECT_TRUE(frame->Memo_Edit->toPlainText().contains(QStringLiteral("~ecode~amount")));
}

// Stored codes are matched to the data set's columns without regard to case; a code the data set
// lost stays listed and is written back.
TEST_F(EditFrameTest, StoredColumnsKeepTheirPlace) {
    ScriptedUserInstalled user;
    openEdit();
    data().FindNode(QStringLiteral("EDITABLECOLS")).SetText(QStringLiteral(" ORDERDATE ~gone"));
    frame->LoadEditds(QStringLiteral("DATA"));
    EXPECT_EQ(rows(frame->lb_EditDestCol), (QStringList{"ORDERDATE", "gone"}));
    EXPECT_FALSE(rows(frame->lb_EditSourceCol).contains(QStringLiteral("orderdate")));
    EXPECT_EQ(frame->lb_EditSourceCol->count(), kHeadColumns.size() - 1);
    frame->cb_EditDSCode->setEditText(QStringLiteral("DATA"));
    frame->UpdateEditds();
    EXPECT_EQ(data().FindNode(QStringLiteral("EDITABLECOLS")).Text(), QStringLiteral("ORDERDATE~gone"));
}

// Refusals write nothing: a code that exists, an empty code (no empty data set is left behind), a
// memo of another code (also in case), an update of a code of none.
TEST_F(EditFrameTest, RefusalsLeaveTheDefinition) {
    ScriptedUserInstalled user;
    openEdit();
    frame->cb_EditDSCode->setEditText(QStringLiteral("DATA"));
    const QString before = item->XML->documentText();
    const struct {
        const char* what;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"create of an existing code", [&] { frame->CreateEditds(QStringLiteral("data")); },
         "编辑数据集的定义已经存在"},
        {"create without a code", [&] { frame->CreateEditds(QStringLiteral("  ")); }, "必须提供数据集代码"},
        {"memo of another case",
         [&] {
             frame->Memo_Edit->setPlainText(QStringLiteral("<DATASET CODE=\"data\"/>"));
             frame->StoreMemoEdit();
         },
         "数据代码不同"},
        {"memo of another code",
         [&] {
             frame->Memo_Edit->setPlainText(QStringLiteral("<DATASET CODE=\"editds\"/>"));
             frame->StoreMemoEdit();
         },
         "数据代码不同"},
        {"update of a code of none",
         [&] {
             frame->cb_EditDSCode->setEditText(QStringLiteral("NONE"));
             frame->UpdateEditds();
         },
         "数据集节点不存在"},
        {"update without a code",
         [&] {
             frame->cb_EditDSCode->setEditText(QString());
             frame->UpdateEditds();
         },
         "必须提供数据集代码"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame->cb_EditDSCode->setEditText(QStringLiteral("DATA"));
        EXPECT_EQ(failure(c.call), QString::fromUtf8(c.message));
        EXPECT_EQ(item->XML->documentText(), before);
        EXPECT_EQ(dataSets(), 4);
    }
}

// A data set made while another is shown takes that one's values; it joins the code list after
// "刷新"; the memo of the shown data set replaces it in place.
TEST_F(EditFrameTest, CreateAndStoreTheMemo) {
    ScriptedUserInstalled user;
    openEdit();
    frame->cb_EditDSCode->setEditText(QStringLiteral("DATA"));
    frame->cb_EditDSCode->setEditText(QStringLiteral("HEAD2"));
    frame->Button1->click();
    const XMLNode made = frame->GetEditDSNode(QStringLiteral("HEAD2"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made.Attributes(QStringLiteral("ERI")), QStringLiteral(".ORDER.EDITHEAD"));
    EXPECT_EQ(made.FindNode(QStringLiteral("EDITABLECOLS")).Text(),
              QStringLiteral("orderdate~custcode~customerid~memo"));
    EXPECT_EQ(made.FindNode(QStringLiteral("AUTONOCOL")).FirstChild().Attributes(QStringLiteral("FORMAT")),
              QStringLiteral("[_SN('id')]"));
    EXPECT_EQ(frame->cb_EditDSCode->count(), 4);
    frame->Button2->click();
    EXPECT_EQ(frame->cb_EditDSCode->count(), 5);
    frame->Memo_Edit->setPlainText(QStringLiteral("<DATASET CODE=\"HEAD2\" ERI=\".ORDER.EDITLINES\"/>"));
    frame->Button4->click();
    EXPECT_EQ(frame->GetEditDSNode(QStringLiteral("HEAD2")).Attributes(QStringLiteral("ERI")),
              QStringLiteral(".ORDER.EDITLINES"));
    EXPECT_EQ(dataSets(), 5);
    EXPECT_TRUE(item->GetModified());
    // What the page now holds is what the item stores.
    ASSERT_TRUE(item->Save());
    PCXML stored(PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade()->GetAttDefInfo(item->ID));
    int codes = 0;
    for (XMLNode c = stored.GetSubNode(QStringLiteral("DEF.ATTRIBUTE.DATASETS.EDITDS")).FirstChild(); c;
         c = c.NextSibling())
        codes += c.IsElement() && c.Attributes(QStringLiteral("CODE")) == QStringLiteral("HEAD2");
    EXPECT_EQ(codes, 1);
}

// The memo shows the shown data set one element a line, indented by depth, and storing that text
// unchanged leaves the data set as it was.
TEST_F(EditFrameTest, TheMemoShowsTheDataSetIndentedAndStoresItAsItWas) {
    ScriptedUserInstalled user;
    openEdit();
    frame->cb_EditDSCode->setEditText(QStringLiteral("DATA"));
    const QString before = data().XML();
    const QStringList lines = frame->Memo_Edit->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 3) << frame->Memo_Edit->toPlainText().toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("<DATASET CODE=\"DATA\""))) << lines.first().toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("</DATASET>"));
    EXPECT_TRUE(lines.contains(QStringLiteral("  <EDITABLECOLS>orderdate~custcode~customerid~memo</EDITABLECOLS>")))
        << frame->Memo_Edit->toPlainText().toStdString();
    frame->Button4->click();
    EXPECT_EQ(data().XML(), before);
}
