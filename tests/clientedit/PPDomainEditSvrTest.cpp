// The edit form's service on the sample's order, in process on SQLite: the host it lives on,
// a new order saved in one command, a stored one taken into modify under the edit mark, changed
// and saved, and a record another user edits.
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/kernel/PPCommand.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/TTPPFrameDomainEditMutiPlain.h"
#include "core/data/PCDataSet.h"

#include <QPointer>

namespace {

class EditSvrWorld : public EditWorld {
protected:
    EditSvrWorld() { keepOrderAudited = true; } // the sample's order 1 is audited
    void SetUp() override {
        // The server keeps edit marks only where the enterprise asks for them.
        enterpriseAttributes = QStringLiteral(" EDITLOG='TRUE'");
        EditWorld::SetUp();
    }
    void TearDown() override {
        svr.reset();
        EditWorld::TearDown();
    }
    PPDomainEditSvr* open(void* parent = nullptr) {
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), parent);
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        return svr.get();
    }
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    QVTable* rowsOf(int i) { return svr->getDSEditableByIndex(i)->GetDataSet(); }
    void set(int i, const char* field, const QString& text) {
        QVTable* rows = rowsOf(i);
        rows->edit();
        rows->fieldByName(QString::fromLatin1(field)).setAsString(text);
        rows->post();
    }
    QString openMarks(const char* order) {
        return value(QStringLiteral("select count(*) from s_editlog where tranid = %1 and endtime is null")
                         .arg(QString::fromLatin1(order)));
    }

    std::unique_ptr<PPDomainEditSvr> svr;
};

} // namespace

TEST_F(EditSvrWorld, TheServiceUsesTheHostItIsGivenAndFreesOnlyWhatItMade) {
    TTPPFrameDomainEditMutiPlain givenFrame;
    QWidget givenPage;
    struct {
        const char* host;
        void* parent;
        bool ownFrame; // the service made a plain frame of its own
    } cases[] = {
        {"nothing", nullptr, true},
        {"a plain frame", static_cast<QObject*>(&givenFrame), false},
        {"a page", static_cast<QObject*>(&givenPage), false},
    };
    for (const auto& c : cases) {
        PPDomainEditSvr* s = open(c.parent);
        QPointer<QWidget> frame = s->GetRequirement()->GetFrame();
        ASSERT_TRUE(frame) << c.host;
        QPointer<QWidget> host = c.parent ? static_cast<QWidget*>(static_cast<QObject*>(c.parent)) : s->GetPlainFrame();
        ASSERT_TRUE(host) << c.host;
        EXPECT_EQ(frame->parentWidget(), host.data()) << c.host;
        EXPECT_EQ(s->GetEditStatus(), psNone) << c.host;
        EXPECT_EQ(s->GetCaption(), QStringLiteral("订单编辑[") + s->GetCaption().section(u'[', 1)) << c.host;
        svr.reset();
        // The requirement's frame goes with the requirement; a given host stays.
        EXPECT_FALSE(frame) << c.host;
        EXPECT_EQ(bool(host), !c.ownFrame) << c.host;
    }
    EXPECT_EQ(givenFrame.findChildren<QWidget*>().size(), 0);
    EXPECT_EQ(givenPage.findChildren<QWidget*>().size(), 0);
}

TEST_F(EditSvrWorld, ANewOrderIsSavedInOneCommandAndShownInViewWithItsNewID) {
    PPDomainEditSvr* s = open();
    const QString before = value(QStringLiteral("select count(*) from t_order"));
    ASSERT_EQ(s->NewRec(true), 1);
    EXPECT_EQ(s->GetEditStatus(), psNew);
    EXPECT_EQ(s->GetCurID(), QString());
    ASSERT_EQ(rowsOf(0)->recordCount(), 1);
    set(0, "orderdate", QStringLiteral("2026-12-01"));
    set(0, "customerid", QStringLiteral("2"));
    ASSERT_GE(rowsOf(1)->recordCount(), 1);
    set(1, "product", QStringLiteral("垫圈 M6"));
    set(1, "qty", QStringLiteral("7"));

    s->SaveRec(false);
    EXPECT_EQ(s->GetEditStatus(), psView);
    const QString id = s->GetCurID();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order")).toInt(), before.toInt() + 1);
    EXPECT_EQ(value(QStringLiteral("select customerid from t_order where orderid = ") + id), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("select product from t_orderline where orderid = ") + id),
              QStringLiteral("垫圈 M6"));
    EXPECT_FALSE(s->isSaving);
}

TEST_F(EditSvrWorld, AModifiedOrderHoldsTheEditMarkUntilItIsSaved) {
    PPDomainEditSvr* s = open();
    s->OpenRec(QStringLiteral("2~1"), false);
    EXPECT_EQ(s->GetEditStatus(), psView);
    EXPECT_EQ(s->GetCurID(), QStringLiteral("2"));
    EXPECT_EQ(openMarks("2"), QStringLiteral("0"));

    s->ModifyRec();
    EXPECT_EQ(s->GetEditStatus(), psModify);
    EXPECT_EQ(openMarks("2"), QStringLiteral("1"));
    QVTable* lines = rowsOf(1);
    lines->first();
    lines->edit();
    lines->fieldByName(u"qty").setValue(PCVariant(42));
    lines->post();

    s->SaveRec(false);
    EXPECT_EQ(s->GetEditStatus(), psView);
    EXPECT_EQ(openMarks("2"), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline where orderid = 2 and qty = 42")),
              QStringLiteral("1"));
}

TEST_F(EditSvrWorld, AnUnchangedModifiedOrderIsNotSentAndLetsTheMarkGo) {
    PPDomainEditSvr* s = open();
    s->OpenRec(QStringLiteral("2"), false);
    s->ModifyRec();
    ASSERT_EQ(openMarks("2"), QStringLiteral("1"));
    const QString stamp = value(QStringLiteral("select modifytime from t_order where orderid = 2"));
    s->SaveRec(false);
    EXPECT_EQ(s->GetEditStatus(), psView);
    EXPECT_EQ(openMarks("2"), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select modifytime from t_order where orderid = 2")), stamp);
}

TEST_F(EditSvrWorld, ARecordAnotherUserEditsAsksWhetherToGoOn) {
    PPDomainEditSvr* s = open();
    s->OpenRec(QStringLiteral("2"), false);
    exec(QStringLiteral("insert into s_editlog (attributeid, employeeid, begintime, endtime, tranid, ecode) "
                        "select attributeid, 2, '2026-12-01 08:00:00', null, 2, 'SO202401-0002' from s_attribute "
                        "where entityid = 2 and ecode = 'DATA'"));
    struct {
        const char* answer;
        int box;
        PPEditStatus status;
    } cases[] = {
        {"no", 7, psView},
        {"yes", 6, psModify},
    };
    for (const auto& c : cases) {
        market.messages.clear();
        market.boxAnswers = {c.box};
        s->ModifyRec();
        EXPECT_EQ(s->GetEditStatus(), c.status) << c.answer;
        EXPECT_EQ(market.messages, QStringList{QStringLiteral("数据正在被张三编辑,是否继续?")}) << c.answer;
    }
    // Going on writes no mark of this user's: the other user's stays the only one.
    EXPECT_EQ(openMarks("2"), QStringLiteral("1"));
}

TEST_F(EditSvrWorld, OpeningWithModifyWantedFollowsTheDefinitionAndTheRecordStatus) {
    PPDomainEditSvr* s = open();
    struct {
        const char* ids;
        bool tryModify;
        PPEditStatus status;
        const char* marks; // open edit marks of the order afterwards
    } cases[] = {
        {"2", false, psView, "0"},
        {"2", true, psModify, "1"},
        // An audited order may not change: it stays in view (the mark of order 2 goes on leaving it).
        {"1", true, psView, "0"},
        // An order the server does not find leaves the form empty.
        {"999999", true, psNone, "0"},
    };
    for (const auto& c : cases) {
        s->OpenRec(QString::fromLatin1(c.ids), c.tryModify);
        EXPECT_EQ(s->GetEditStatus(), c.status) << c.ids << c.tryModify;
        EXPECT_EQ(openMarks("2").toStdString(), c.marks) << c.ids << c.tryModify;
    }
}

TEST_F(EditSvrWorld, ANewOrderFromContentTakesItsRowsTrimmedAndKeepsAnEmptyRowWhereNoneCame) {
    struct {
        const char* content;
        QStringList products; // the lines' products afterwards
        int headRows;
    } cases[] = {
        {"<RESULTS><LINES><REC product=' 垫圈 M6 ' qty='3'/><REC product='螺栓 M8' qty=' '/><OTHER product='x'/>"
         "</LINES></RESULTS>",
         {"垫圈 M6", "螺栓 M8"},
         1},
        // A data set element without rows empties it.
        {"<RESULTS><LINES/></RESULTS>", {}, 1},
    };
    PPDomainEditSvr* s = open();
    for (const auto& c : cases) {
        s->NewRecWithContent(QString::fromUtf8(c.content));
        EXPECT_EQ(s->GetEditStatus(), psNew) << c.content;
        EXPECT_EQ(rowsOf(0)->recordCount(), c.headRows) << c.content;
        QStringList products;
        QVTable* lines = rowsOf(1);
        for (lines->first(); !lines->eof(); lines->next())
            products << lines->fieldByName(u"product").asString();
        EXPECT_EQ(products, c.products) << c.content;
    }
}

namespace {

// The order's lines with a save rule of the test's, stricter than the server's own check (above
// zero): every line needs a quantity above one.
class SaveRuleWorld : public EditSvrWorld {
protected:
    void SetUp() override {
        enterpriseAttributes = QStringLiteral(" EDITLOG='TRUE'");
        DataSetWorld::SetUp();
        if (IsSkipped())
            return;
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, "
                            "'<REFCOLS><COL COLCODE=\"headid\"', '<PRSAVERULES><item EXPRESSION=\"qty > 1\" "
                            "MESSAGE=\"行{lineno}数量错误\" EACH=\"TRUE\" %1/></PRSAVERULES>"
                            "<REFCOLS><COL COLCODE=\"headid\"') where attributeid = 7")
                 .arg(QString::fromLatin1(confirm)));
        enter();
    }
    const char* confirm = "";
};

class ConfirmedSaveRuleWorld : public SaveRuleWorld {
protected:
    ConfirmedSaveRuleWorld() { confirm = "CONFIRM=\"TRUE\""; }
};

// Order 3 (two lines) in modify with a quantity of 1 typed into its second line.
void breakTheSecondLine(PPDomainEditSvr* s, QVTable* lines) {
    s->OpenRec(QStringLiteral("3"), false);
    s->ModifyRec();
    lines->first();
    lines->next();
    lines->edit();
    lines->fieldByName(u"qty").setValue(PCVariant(1));
    lines->post();
}

} // namespace

TEST_F(SaveRuleWorld, ABrokenRuleShowsItsMessageFilledFromTheRowAndKeepsTheRecordInModify) {
    PPDomainEditSvr* s = open();
    breakTheSecondLine(s, rowsOf(1));
    ASSERT_EQ(s->GetEditStatus(), psModify);
    EXPECT_EQ(failure([&] { s->SaveRec(false); }), QStringLiteral("行2数量错误"));
    EXPECT_EQ(s->GetEditStatus(), psModify);
    EXPECT_EQ(rowsOf(1)->fieldByName(u"qty").asString(), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select qty from t_orderline where orderid = 3 and lineno = 2")).toDouble(), 5.0);
}

TEST_F(ConfirmedSaveRuleWorld, AConfirmedRuleAsksAndSavesOnYesOrEndsQuietlyOnNo) {
    // The order's third line has a quantity of 1 as well: with Yes the walk goes on to it.
    struct {
        const char* answer;
        QList<int> boxes;
        QStringList asked;
        PPEditStatus status;
        double stored; // the second line's quantity in the database
    } cases[] = {
        {"no", {7}, {"行2数量错误"}, psModify, 5.0},
        {"yes", {6, 6}, {"行2数量错误", "行3数量错误"}, psView, 1.0},
    };
    PPDomainEditSvr* s = open();
    breakTheSecondLine(s, rowsOf(1));
    for (const auto& c : cases) {
        market.messages.clear();
        market.boxAnswers = c.boxes;
        EXPECT_EQ(failure([&] { s->SaveRec(false); }), QStringLiteral("<no error>")) << c.answer;
        EXPECT_EQ(market.messages, c.asked) << c.answer;
        EXPECT_EQ(s->GetEditStatus(), c.status) << c.answer;
        EXPECT_EQ(value(QStringLiteral("select qty from t_orderline where orderid = 3 and lineno = 2")).toDouble(),
                  c.stored)
            << c.answer;
    }
}
