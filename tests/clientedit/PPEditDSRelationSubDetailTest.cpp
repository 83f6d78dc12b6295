// The order's lines follow its header: they are filtered to the header row in view, a header row
// reached while the record is edited gets a first line, a new line takes the header's key (or
// goes when there is no header), a deleted header takes its lines with it, and a new order with
// several lines is stored with every line under the order's new ID.
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSRelationSubDetail.h"
#include "core/data/PCDataSet.h"

namespace {

PPDomainDataSetSvr* svrOf(PPEditDSMngr* m, const char* code) {
    return m->getDSSet()->Find(QString::fromLatin1(code))->GetDataSetSvr();
}

// Every row of a table, whatever its filter shows: "orderid:product".
QStringList allLines(QVTable* lines) {
    QVTable walker;
    walker.cloneCursor(*lines, true);
    QStringList out;
    for (walker.first(); !walker.eof(); walker.next())
        out << walker.fieldByName(u"orderid").asString() + QLatin1Char(':') + walker.fieldByName(u"product").asString();
    return out;
}

class RelationWorld : public EditWorld {
protected:
    // The sample's order 1 (two lines) loaded by a manager of the test's.
    NotingMngr* loaded(const char* id = "1") {
        NotingMngr* m = orderMngr();
        m->RetrieveFormat();
        m->RetrieveRec(QString::fromLatin1(id));
        return m;
    }
    static PPEditDSRelationSubDetail* relationOf(PPEditDSMngr* m) { return m->getRelations()->Items(0); }
};

} // namespace

TEST_F(RelationWorld, TheDetailFilterNamesTheMasterRowAndIsNotSetAgainWhenEqual) {
    NotingMngr* m = loaded();
    PPEditDSRelationSubDetail* r = relationOf(m);
    EXPECT_EQ(r->GetMaster()->GetCode(), QStringLiteral("DATA"));
    EXPECT_EQ(r->GetDetail()->GetCode(), QStringLiteral("LINES"));
    EXPECT_TRUE(r->GetDetail()->detailSide);
    PCDataSet* lines = svrOf(m, "LINES")->GetDataSet();
    const struct {
        int id;
        const char* filter;
        int visible;
    } cases[] = {
        {17, "(orderid =  17) or (orderid  is null ) ", 0},
        {-2, "(orderid =  -2) or (orderid  is null ) ", 0},
        {1, "(orderid =  1) or (orderid  is null ) ", 2},
        {0, "(orderid =  0) or (orderid  is null ) ", 0},
    };
    for (const auto& c : cases) {
        r->SetDetailFilter(c.id);
        EXPECT_EQ(lines->GetFilter(), QString::fromLatin1(c.filter)) << c.id;
        EXPECT_EQ(lines->GetDS()->recordCount(), c.visible) << c.id;
        // The same filter again is not set: the rows, unfiltered behind its back, stay so.
        lines->GetDS()->setFiltered(false);
        r->SetDetailFilter(c.id);
        EXPECT_EQ(lines->GetDS()->recordCount(), 2) << c.id;
    }
    m->SetEditStatus(psModify);
    // A line without a key shows under every header row.
    QVTable* rows = lines->GetDS();
    rows->last();
    rows->edit();
    rows->fieldByName(u"orderid").clear();
    rows->post();
    r->SetDetailFilter(99);
    EXPECT_EQ(rows->recordCount(), 1);
}

TEST_F(RelationWorld, AHeaderRowReachedWhileEditingGetsAFirstLineWithItsKey) {
    const struct {
        const char* name;
        PPEditStatus status;
        bool saving;
        bool lookupFilling;
        QStringList visible; // the lines shown afterwards, "orderid:product"
    } cases[] = {
        {"new", psNew, false, false, {"-1:"}},
        {"modify", psModify, false, false, {"-1:"}},
        {"view", psView, false, false, {}},
        {"a lookup filling rows", psModify, false, true, {}},
        // A save re-filters nothing while the row is made, and adds no line.
        {"a save", psModify, true, false, {}},
    };
    for (const auto& c : cases) {
        NotingMngr* m = loaded();
        m->SetEditStatus(c.status);
        m->saving = c.saving;
        m->lookupFilling = c.lookupFilling;
        svrOf(m, "DATA")->AddRow(-1);
        QVTable* head = rowsOf(m, "DATA");
        EXPECT_EQ(head->fieldByName(u"orderid").asString(), QStringLiteral("-1")) << c.name;
        QStringList visible;
        QVTable* lines = rowsOf(m, "LINES");
        for (lines->first(); !lines->eof(); lines->next())
            visible << lines->fieldByName(u"orderid").asString() + QLatin1Char(':') +
                           lines->fieldByName(u"product").asString();
        EXPECT_EQ(visible, c.visible) << c.name;
        // The line made is new: its own key is temporary too.
        if (!c.visible.isEmpty()) {
            EXPECT_LT(lines->fieldByName(u"orderlineid").asInteger(), 0) << c.name;
        }
        // Back on order 1 its two lines show again; no line is added to a header that has some.
        head->first();
        EXPECT_EQ(lines->recordCount(), c.saving ? 0 : 2) << c.name;
    }
}

TEST_F(RelationWorld, ANewLineTakesTheHeadersKeyAndGoesWithoutAHeader) {
    NotingMngr* m = loaded();
    m->SetEditStatus(psModify);
    svrOf(m, "LINES")->AddRow(-1);
    QVTable* lines = rowsOf(m, "LINES");
    EXPECT_EQ(lines->fieldByName(u"orderid").asString(), QStringLiteral("1"));
    EXPECT_EQ(lines->fieldByName(u"orderlineid").asString(), QStringLiteral("-1"));
    EXPECT_EQ(lines->recordCount(), 3);

    // A record loaded while editing brings its own lines; none is added to them.
    m->RetrieveRec(QStringLiteral("1"));
    EXPECT_EQ(allLines(lines), (QStringList{"1:螺丝 M6", "1:螺母 M6"}));

    NotingMngr* empty = orderMngr();
    empty->RetrieveFormat();
    empty->SetEditStatus(psNew);
    svrOf(empty, "LINES")->AddRow(-1);
    EXPECT_EQ(allLines(rowsOf(empty, "LINES")), QStringList{});
}

TEST_F(RelationWorld, ADeletedHeaderTakesItsLinesAndTheLinesWithoutKeyAndKeepsTheFilter) {
    NotingMngr* m = loaded();
    m->SetEditStatus(psModify);
    QVTable* head = rowsOf(m, "DATA");
    QVTable* lines = rowsOf(m, "LINES");
    // A second header row with its own first line, then a line of order 1 without key.
    svrOf(m, "DATA")->AddRow(-1);
    head->first();
    lines->last();
    lines->edit();
    lines->fieldByName(u"orderid").clear();
    lines->post();
    ASSERT_EQ(allLines(lines), (QStringList{"1:螺丝 M6", ":螺母 M6", "-1:"}));

    head->first();
    const QString before = svrOf(m, "LINES")->GetDataSet()->GetFilter();
    head->deleteRecord();
    EXPECT_EQ(allLines(lines), QStringList{"-1:"});
    // The header row now current is the new one, whose line shows.
    EXPECT_EQ(head->fieldByName(u"orderid").asString(), QStringLiteral("-1"));
    EXPECT_EQ(lines->recordCount(), 1);
    EXPECT_NE(before, QString());
}

TEST_F(RelationWorld, ABadRelationIsADefinitionError) {
    const auto relation = [](const char* attributes) {
        return QStringLiteral("<DATASETS><IDPARAMCODE EDIT='orderid'/><EDITDS>"
                              "<DATASET CODE='DATA' ERI='.ORDER.EDITHEAD' ALIAS='DEFAULT' FORMAT='HEAD'/>"
                              "<DATASET CODE='LINES' ERI='.ORDER.EDITLINES' ALIAS='DEFAULT' FORMAT='LINES'/></EDITDS>"
                              "<RELATIONS><RELATION TYPE='SUBDETAIL' %1/></RELATIONS></DATASETS>")
            .arg(QString::fromLatin1(attributes));
    };
    const struct {
        const char* attributes;
        const char* error;
    } cases[] = {
        {"ISEDITOR='TRUE' MASTERTYPE='EDIT' MASTERINDEX='x' DSINDEX='2' RELFIELDS='orderid=orderid'",
         "'x' is not a valid integer value"},
        {"ISEDITOR='TRUE' MASTERTYPE='EDIT' MASTERINDEX='1' DSINDEX='3' RELFIELDS='orderid=orderid'",
         "List index out of bounds (2)"},
        // A browse master where the definition has none.
        {"ISEDITOR='TRUE' MASTERINDEX='1' DSINDEX='2' RELFIELDS='orderid=orderid'", "List index out of bounds (0)"},
        {"ISEDITOR='TRUE' MASTERTYPE='EDIT' MASTERINDEX='1' DSINDEX='2' RELFIELDS='orderid=orderid'", "<no error>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure([&] { defined(relation(c.attributes)); }), QString::fromUtf8(c.error)) << c.attributes;
}

namespace {

// A new order with three lines through the edit service, saved in one command.
class RelationSaveWorld : public RelationWorld {
protected:
    void TearDown() override {
        svr.reset();
        RelationWorld::TearDown();
    }
    void savesEveryLineUnderTheNewOrder() {
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        ASSERT_EQ(svr->NewRec(true), 1);
        QVTable* head = svr->getDSEditableByIndex(0)->GetDataSet();
        QVTable* lines = svr->getDSEditableByIndex(1)->GetDataSet();
        ASSERT_EQ(lines->recordCount(), 1);
        const auto set = [](QVTable* rows, const char* field, const QString& text) {
            rows->edit();
            rows->fieldByName(QString::fromLatin1(field)).setAsString(text);
            rows->post();
        };
        set(head, "orderdate", QStringLiteral("2026-12-01"));
        set(head, "customerid", QStringLiteral("2"));
        const char* products[] = {"垫圈 M6", "螺栓 M8", "螺母 M8"};
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                svr->getEditDataSetByIndex(1)->AddRow(-1);
            set(lines, "product", QString::fromUtf8(products[i]));
            set(lines, "qty", QString::number(i + 2));
            EXPECT_EQ(lines->fieldByName(u"orderid").asString(), head->fieldByName(u"orderid").asString());
        }
        svr->SaveRec(false);
        ASSERT_EQ(svr->GetEditStatus(), psView);
        const QString id = svr->GetCurID();
        ASSERT_GT(id.toInt(), 0);
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline where orderid = %1 and headid = %1").arg(id)),
                  QStringLiteral("3"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline where orderid < 0 or orderlineid < 0")),
                  QStringLiteral("0"));
        // Shown again, the lines follow the stored header.
        EXPECT_EQ(lines->recordCount(), 3);
        EXPECT_EQ(lines->fieldByName(u"orderid").asString(), id);
    }
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    std::unique_ptr<PPDomainEditSvr> svr;
};

class RelationSaveWorldPG : public RelationSaveWorld {
protected:
    void SetUp() override {
        start(TestEngine::PostgreSQL);
        if (IsSkipped())
            return;
        enter();
    }
};

} // namespace

TEST_F(RelationSaveWorld, ANewOrdersLinesAreStoredUnderItsNewIDOnSQLite) {
    savesEveryLineUnderTheNewOrder();
}

TEST_F(RelationSaveWorldPG, ANewOrdersLinesAreStoredUnderItsNewIDOnPostgreSQL) {
    savesEveryLineUnderTheNewOrder();
}
