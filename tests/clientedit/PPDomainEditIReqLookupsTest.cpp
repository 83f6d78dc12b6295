// The order form's definition look-ups on the sample with a few children of the test's, in
// process on SQLite: rules by column, lookups by column, the print entry of the record (asked of
// the user among several), and the history's order.
#include "EditTestWorld.h"

#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"

namespace {

const char kHead[] = "<DATASET CODE=\"DATA\" ERI=\".ORDER.EDITHEAD\" MAIN=\"TRUE\" ALIAS=\"DEFAULT\" FORMAT=\"HEAD\" "
                     "CAPTION=\"订单\">";

class LookupsWorld : public EditWorld {
protected:
    // Logged in by open, once the definition has the test's children.
    void SetUp() override { DataSetWorld::SetUp(); }
    void TearDown() override {
        svr.reset();
        EditWorld::TearDown();
    }
    // The order's definition with the text after the head's DATASET element and the one before
    // the end of EDITDS, in place of the sample's own print entry.
    PPDomainEditIReq* open(const QString& inHead, const QString& inEditds = QString()) {
        exec(QStringLiteral("update s_attribute set attributedef = replace(replace(replace(attributedef, "
                            "'<PRINT ERI=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" FORMATS=\"INVOICE~REPORT\"/>', ''), "
                            "'%1', '%1%2'), '</EDITDS>', '%3</EDITDS>') where attributeid = 7")
                 .arg(QString::fromUtf8(kHead), inHead, inEditds));
        enter();
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), nullptr);
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
        return svr->GetRequirement();
    }
    static QString attr(const XMLNode& node, const char* name) {
        return node ? node.Attributes(QString::fromLatin1(name)) : QStringLiteral("(none)");
    }

    std::unique_ptr<PPDomainEditSvr> svr;
};

} // namespace

TEST_F(LookupsWorld, RulesAndLookupsAreFoundByColumn) {
    PPDomainEditIReq* r = open(QStringLiteral("<RULES><RULE CODE=\"orderdate~memo\" EXPRESSION=\" a \" MESSAGE=\"m1\"/>"
                                              "<RULE CODE=\"memo\" EXPRESSION=\"b\" MESSAGE=\" m2 \"/></RULES>"));
    const struct {
        const char* column;
        const char* rule;       // CODE of GetRuleDefNode
        const char* expression; // GetColRules: the whole CODE only
        const char* message;
    } cases[] = {
        {"orderdate", "orderdate~memo", "", ""},
        {" MEMO ", "orderdate~memo", "b", "m2"},
        {"customerid", "(none)", "", ""},
    };
    for (const auto& c : cases) {
        const QString column = QString::fromLatin1(c.column);
        EXPECT_EQ(attr(r->GetRuleDefNode(0, column), "CODE"), QString::fromLatin1(c.rule)) << c.column;
        EXPECT_EQ(r->GetColRules(0, column), QString::fromLatin1(c.expression)) << c.column;
        EXPECT_EQ(r->GetColRulesMsg(0, column), QString::fromLatin1(c.message)) << c.column;
    }
    EXPECT_EQ(attr(r->GetAttendeeColsNode(0, QStringLiteral(" CUSTOMERID")), "ERI"),
              QStringLiteral(".CUSTOMER.ATTENDEE"));
    EXPECT_EQ(attr(r->GetAttendeeColsNode(1, QStringLiteral("customerid")), "ERI"), QStringLiteral("(none)"));
    EXPECT_TRUE(r->GetDeleteDefNode(0).isNull());
    // The customer's orders take their parameter from the head: no history of the record.
    EXPECT_FALSE(r->IsHistoryBrowseds(0));
}

namespace {

struct PrintCase {
    const char* name;
    const char* prints;
    const char* answer; // the user's choice when asked
    bool asked;
    const char* chosen; // NAME of the answer
};

const PrintCase kPrintCases[] = {
    {"one condition holds", "<PRINT CON=\"1 == 2\" NAME=\"A\"/><PRINT CON=\"1 == 1\" NAME=\"B\"/>", "", false, "B"},
    {"two fit", "<PRINT NAME=\"A\"/><PRINT CON=\"1 == 1\" NAME=\"B\"/>", "B", true, "B"},
    {"the user chooses none", "<PRINT NAME=\"A\"/><PRINT NAME=\"B\"/>", "", true, "(none)"},
    {"a bare entry ends the search", "<PRINT NAME=\"A\"/><PRINT/><PRINT NAME=\"C\"/>", "", false, ""},
    {"none", "", "", false, "(none)"},
};

class PrintEntryWorld : public LookupsWorld, public ::testing::WithParamInterface<PrintCase> {};

} // namespace

TEST_P(PrintEntryWorld, ThePrintEntryIsTheOneThatFitsOrTheUsersChoice) {
    const PrintCase& c = GetParam();
    PPDomainEditIReq* r = open(QString(), QString::fromLatin1(c.prints));
    user.asked.clear();
    user.selectAnswer = QString::fromLatin1(c.answer);
    EXPECT_EQ(attr(r->GetPrintdsNode(), "NAME"), QString::fromLatin1(c.chosen));
    EXPECT_EQ(!user.asked.isEmpty(), c.asked);
    if (!user.asked.isEmpty()) {
        EXPECT_TRUE(user.asked[0].contains(QStringLiteral("选择打印格式"))) << user.asked[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, PrintEntryWorld, ::testing::ValuesIn(kPrintCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

namespace {

struct OrderCase {
    bool updateTable; // the history names its update table
    const char* before;
    const char* after;
};

const OrderCase kOrderCases[] = {
    {true, "", "t_order.modifytime desc"},
    {true, " ecode ", "ecode,t_order.modifytime desc"},
    // Without a table the term would name none: the order stays.
    {false, "ecode", "ecode"},
};

class HistoryOrderWorld : public LookupsWorld, public ::testing::WithParamInterface<OrderCase> {};

} // namespace

TEST_P(HistoryOrderWorld, TheHistoryIsOrderedNewestFirstAfterItsOwnOrder) {
    const OrderCase& c = GetParam();
    if (c.updateTable)
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</IDCOLS>', "
                            "'</IDCOLS><UPDATE TABLE=\"t_order\" WHERECOL=\"orderid\"/>') where entityid = 2 and "
                            "ecode = 'CUSTORDERS'"));
    PPDomainEditIReq* r = open(QString());
    PCDataSetParams* params = r->GetBrowsedsByIndex(0)->GetDataSet()->GetParams();
    // The form orders it once as it opens.
    EXPECT_EQ(params->GetOrderBy(), QString::fromLatin1(c.updateTable ? "t_order.modifytime desc" : ""));
    params->SetOrderBy(QString::fromLatin1(c.before));
    r->SetBrowseOrder();
    EXPECT_EQ(params->GetOrderBy(), QString::fromLatin1(c.after));
}

INSTANTIATE_TEST_SUITE_P(Orders, HistoryOrderWorld, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(LookupsWorld, BlankIDsEmptyTheHistory) {
    PPDomainEditIReq* r = open(QString());
    ASSERT_EQ(svr->NewRec(true), 1);
    ASSERT_GT(r->GetBrowsedsByIndex(0)->GetDataSet()->GetDS()->recordCount(), 0);
    r->OnRetrieveHistory(QStringLiteral("  "));
    EXPECT_EQ(r->GetBrowsedsByIndex(0)->GetDataSet()->GetDS()->recordCount(), 0);
}
