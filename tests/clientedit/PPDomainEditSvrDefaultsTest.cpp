// The defaults of a new order on the sample's form, in process on SQLite (and one save on
// PostgreSQL): the definition's default column values, the user's own defaults kept on the
// server, "@" for the value of the line above, and the key the form's kept values go under.
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "core/data/PCDataSet.h"

namespace {

class DefaultsWorld : public EditWorld {
protected:
    void TearDown() override {
        svr.reset();
        EditWorld::TearDown();
    }
    PPDomainEditSvr* open() {
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("NEW"));
        return svr.get();
    }
    QVTable* rowsOf(int i) { return svr->getDSEditableByIndex(i)->GetDataSet(); }
    QString cell(int i, int row, const char* field) {
        QVTable* rows = rowsOf(i);
        rows->setRecNo(row);
        return rows->fieldByName(QString::fromLatin1(field)).asString();
    }

    std::unique_ptr<PPDomainEditSvr> svr;
};

} // namespace

TEST_F(DefaultsWorld, ANewOrderTakesTheDefinitionsDefaultsUnlessTheUserKeepsHisOwn) {
    const struct {
        const char* name;
        const char* column; // a user default of the head ("" none)
        const char* value;
        const char* customer; // the new head's customer
        const char* memo;
    } cases[] = {
        {"the definition's", "", "", "1", ""},
        {"the user's over the definition's", " customerid ", "2", "2", ""},
        {"the user's where the definition has none", "MEMO", "加急", "1", "加急"},
    };
    for (const auto& c : cases) {
        PPDomainEditSvr* s = open();
        if (*c.column)
            s->GetRequirement()->SetLocalDefaultColValue(0, QString::fromUtf8(c.column), QString::fromUtf8(c.value));
        ASSERT_EQ(s->NewRec(true), 1) << c.name;
        EXPECT_EQ(cell(0, 1, "customerid"), QString::fromLatin1(c.customer)) << c.name;
        EXPECT_EQ(cell(0, 1, "memo"), QString::fromUtf8(c.memo)) << c.name;
        // NOW() of the definition gives today's date.
        EXPECT_TRUE(cell(0, 1, "orderdate").startsWith(QDate::currentDate().toString(Qt::ISODate))) << c.name;
        EXPECT_EQ(cell(1, 1, "qty"), QStringLiteral("1")) << c.name;
    }
}

TEST_F(DefaultsWorld, AnAtTakesTheValueOfTheLineAbove) {
    PPDomainEditSvr* s = open();
    // The price's own DEFAULTVALUE is "@"; the user keeps "@" for the product.
    s->GetRequirement()->SetLocalDefaultColValue(1, QStringLiteral("product"), QStringLiteral("@"));
    ASSERT_EQ(s->NewRec(true), 1);
    QVTable* lines = rowsOf(1);
    lines->first();
    lines->edit();
    lines->fieldByName(u"product").setAsString(QStringLiteral("垫圈 M6"));
    lines->fieldByName(u"price").setAsString(QStringLiteral("2.5"));
    lines->post();
    svr->getEditDataSetByIndex(1)->AddRow(-1);
    ASSERT_EQ(lines->recordCount(), 2);
    EXPECT_EQ(lines->recNo(), 2);
    EXPECT_EQ(lines->fieldByName(u"price").asFloat(), 2.5);
    EXPECT_EQ(lines->fieldByName(u"product").asString(), QStringLiteral("垫圈 M6"));
    // The head's "@" reads the first record of the first browse data set: here the orders of the
    // head's customer, the first.
    EXPECT_EQ(s->GetRequirement()->SetLastRecordValue(0, QStringLiteral("ecode")), QStringLiteral("SO202401-0001"));
    // The first line has no line above it.
    lines->first();
    EXPECT_EQ(s->GetRequirement()->SetLastRecordValue(1, QStringLiteral("price")), QString());
    EXPECT_EQ(lines->recNo(), 1);
}

TEST_F(DefaultsWorld, TheUsersDefaultsAreKeptOnTheServerUnderTheEntitysName) {
    PPDomainEditSvr* s = open();
    PPDomainEditIReq* r = s->GetRequirement();
    EXPECT_EQ(r->GetDefaultPrintFormat(), QString());
    r->SetLocalDefaultColValue(0, QStringLiteral(" amount "), QStringLiteral("5"));
    r->SetLocalDefaultColValue(1, QStringLiteral("qty"), QStringLiteral("3"));
    r->SetDefaultPrintFormat(QStringLiteral("INVOICE"));
    r->SaveDefaultColValue();
    const QString stored =
        market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->getLoginParam(QStringLiteral("ORDER_COLVALUE"));
    EXPECT_TRUE(stored.contains(QStringLiteral("DS1_AMOUNT"))) << stored.toStdString();

    // A form opened later reads them back; keys are trimmed and in upper case.
    svr.reset();
    PPDomainEditIReq* again = open()->GetRequirement();
    const struct {
        int i;
        const char* column;
        const char* value;
    } cases[] = {{0, "AMOUNT", "5"}, {0, "amount", "5"}, {1, " QTY", "3"}, {1, "amount", ""}, {2, "qty", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(again->GetLocalDefaultColValue(c.i, QString::fromLatin1(c.column)), QString::fromLatin1(c.value))
            << c.i << c.column;
    EXPECT_EQ(again->GetDefaultPrintFormat(), QStringLiteral("INVOICE"));
    EXPECT_EQ(again->GetPathName(), QStringLiteral("QVDEMO_ORDER_EDITSVR__QVDEMO_ORDER_EDIT"));
}

namespace {

// The same form over the sample on PostgreSQL.
class PostgreSQLDefaultsWorld : public DefaultsWorld {
protected:
    void SetUp() override {
        start(TestEngine::PostgreSQL);
        if (IsSkipped() || HasFatalFailure())
            return;
        enter();
    }
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
};

} // namespace

TEST_F(PostgreSQLDefaultsWorld, ANewOrderFromItsDefaultsIsSavedWithItsLineInOneCommand) {
    PPDomainEditSvr* s = open();
    ASSERT_EQ(s->NewRec(true), 1);
    QVTable* lines = rowsOf(1);
    lines->first();
    lines->edit();
    lines->fieldByName(u"product").setAsString(QStringLiteral("垫圈 M8"));
    lines->post();
    s->SaveRec(false);
    ASSERT_EQ(s->GetEditStatus(), psView);
    const QString id = s->GetCurID();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(value(QStringLiteral("select customerid from t_order where orderid = ") + id), QStringLiteral("1"));
    EXPECT_TRUE(value(QStringLiteral("select orderdate from t_order where orderid = ") + id)
                    .startsWith(QDate::currentDate().toString(Qt::ISODate)));
    EXPECT_EQ(value(QStringLiteral("select product from t_orderline where orderid = ") + id),
              QStringLiteral("垫圈 M8"));
    EXPECT_EQ(value(QStringLiteral("select qty from t_orderline where orderid = ") + id).toDouble(), 1.0);
}
