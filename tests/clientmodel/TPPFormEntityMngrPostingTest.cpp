// The entity wizard's posting definitions on the sample's WIZDOC posting into the stock ledger
// STOCK: the two statements byte for byte, the refused definitions, the tab's road from the core
// business lookup to the generated statements, and the generated posting attributes read back
// from the server.
#include "tests/clientmodel/ModelTestWorld.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace {

// Runs the call and hands back the message of a thrown Exception, or a null string when nothing is
// thrown, so one comparison covers both outcomes. Exceptions of other types are not caught here
// and reach the test itself.
QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// WIZDOC's head and lines with the columns the posting takes its values from.
const char* const kTables = "<TABLES><TABLE CODE=\"t_wizdoc\" IDCOL=\"wizdocid\"/>"
                            "<TABLE CODE=\"t_wizdocline\" IDCOL=\"wizdoclineid\"/></TABLES>";
// The DBNAME values are table-qualified, the form in which they turn up in the generated
// statements. The tab test relies on them too: customerid and storeid of MAIN and qty of SUB are
// what blank key and quantity values get filled with there.
const char* const kParts = "<MAIN><COLUMNS><COL CODE=\"ecode\" DBNAME=\"t_wizdoc.ecode\"/>"
                           "<COL CODE=\"trantime\" DBNAME=\"t_wizdoc.trantime\"/>"
                           "<COL CODE=\"customerid\" DBNAME=\"t_wizdoc.customerid\"/>"
                           "<COL CODE=\"storeid\" DBNAME=\"t_wizdoc.storeid\"/></COLUMNS></MAIN>"
                           "<SUB><COLUMNS><COL CODE=\"product\" DBNAME=\"t_wizdocline.product\"/>"
                           "<COL CODE=\"qty\" DBNAME=\"t_wizdocline.qty\"/></COLUMNS></SUB>";

// One posting definition into the stock ledger; the key values given.
QString tran(const char* code, const char* summed, const QString& keys, const char* qty = "t_wizdocline.qty",
             const char* mainTable = "t_stock") {
    // The multi-argument arg() replaces the markers in one pass, so a percent sign inside keys is
    // not taken for a marker. Values go into the XML as they are, so a quote or an angle bracket
    // in one would break the text. With two keys the element has four children: KEY, KEY, YWL and
    // ADD.
    return QStringLiteral("<TRAN CODE=\"%1\" NAME=\"库存记账\" ERI=\"STOCK\" SUMARY=\"%2\" "
                          "TRANTIME=\"t_wizdoc.trantime\" MAINTABLE=\"%3\" IDCOL=\"stockid\" "
                          "SUBTABLE=\"t_stockline\">%4<YWL COL=\"qty\" VALUE=\"%5\"/>"
                          "<ADD COL=\"product\" VALUE=\"t_wizdocline.product\"/></TRAN>")
        .arg(QLatin1String(code), QLatin1String(summed), QLatin1String(mainTable), keys, QLatin1String(qty));
}

// VALUE is the document's side and COLFIELD the ledger's. Each pair becomes one "VALUE = COLFIELD"
// condition of the ledger join, and COL names the value in the title statement's select list, as
// in customerid=t_wizdoc.customerid.
const QString kBothKeys =
    QStringLiteral("<KEY COL=\"customerid\" VALUE=\"t_wizdoc.customerid\" COLFIELD=\"t_stock.customerid\"/>"
                   "<KEY COL=\"storeid\" VALUE=\"t_wizdoc.storeid\" COLFIELD=\"t_stock.storeid\"/>");

// Fixture for posting tests on WIZDOC. SetUp finds the entity in the opened model, wizardOn puts a
// hand-written definition into a wizard on it, and the static helpers read back the definition's
// nodes and the lists on the tab. The methods item and stored go the other way round and look at
// what a run has left in the model tree and on the server.
class WizardPostingTest : public ModelWorld {
protected:
    // A skip raised in the base SetUp ends that function but not this one, hence the IsSkipped
    // check before anything uses the world. A failed ASSERT here also keeps the test body from
    // running, so the tests use svr and entity without checking them again.
    void SetUp() override {
        ModelWorld::SetUp();
        if (IsSkipped())
            return;
        market.askUser = true;
        svr = opened();
        ASSERT_NE(svr, nullptr);
        PPDomainModelItem* sales = child(svr->RootItem.get(), QStringLiteral("SALES"));
        ASSERT_NE(sales, nullptr);
        // SALES is expanded before its child WIZDOC is looked up; the lookup below goes through
        // the children of that item.
        expand(sales);
        entity = child(sales, QStringLiteral("WIZDOC"));
        ASSERT_NE(entity, nullptr);
    }
    // Builds a wizard on the entity and then replaces its working document, so the text given here
    // counts and not what the entity holds. The text goes in as DEFS with the tables first, then
    // MAIN and SUB, then inner, which usually carries the TRANS element. An empty tables string
    // gives a definition without TABLES. LoadDefinition and LoadPostingList have to follow the new
    // text, as they bring the controls in line with it.
    std::unique_ptr<TPPFormEntityMngr> wizardOn(const QString& inner, const char* tables = kTables) {
        auto made = std::make_unique<TPPFormEntityMngr>(nullptr, entity);
        made->GetDefinition()->LoadFromXML(QStringLiteral("<DEFS CODE=\"WIZDOC\" NAME=\"向导单据\" TRAN=\"TRUE\">") +
                                           QLatin1String(tables) + QLatin1String(kParts) + inner +
                                           QStringLiteral("</DEFS>"));
        made->LoadDefinition();
        made->LoadPostingList();
        return made;
    }
    // The false asks for a plain lookup: a missing code gives an empty node, which tests as false.
    // With true, as for P3 in the last test, the node is created.
    static XMLNode tranOf(TPPFormEntityMngr* w, const char* code) {
        return w->GetPostingNode(QLatin1String(code), false);
    }
    static QString textOf(const XMLNode& tran, const char* child) {
        const XMLNode node = tran.FindNode(QLatin1String(child));
        return node ? node.Text() : QStringLiteral("<none>");
    }
    // Turns the two-column list into "key=value" lines. Row 0 is the title row and is included, so
    // expected lists begin with it and the first real entry is row 1. The second cell may have no
    // item yet and then counts as empty.
    static QStringList rows(const QTableWidget* list) {
        QStringList out;
        for (int r = 0; r < list->rowCount(); ++r)
            out << list->item(r, 0)->text() + QLatin1Char('=') + (list->item(r, 1) ? list->item(r, 1)->text() : "");
        return out;
    }
    // Looks below the entity unless a parent is given. A code that is not there gives nullptr,
    // which the tests use to show that a run created nothing.
    PPDomainModelItem* item(const QString& code, PPDomainModelItem* parent = nullptr) {
        return child(parent ? parent : entity, code);
    }
    ASAppServer* facade() { return PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade(); }
    // Asks the server's facade for the definition by ID, so a check on the result proves what was
    // stored and not just what the client's tree holds.
    std::unique_ptr<PCXML> stored(PPDomainModelItem* attribute) {
        return std::make_unique<PCXML>(facade()->GetAttDefInfo(attribute->ID));
    }

    // Answers the wizard's questions from boxAnswers and selectAnswer and logs them in asked, with
    // "box:", "select:" or "sys:" in front. The tests count on that log to see which questions and
    // error messages came up.
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = nullptr;
    PPDomainModelItem* entity = nullptr;
};

// Expected texts are compared byte for byte, so the carriage returns, tabs and doubled blanks in
// these pieces are part of the contract. This one is the FROM part of the title statement when the
// definition lists two tables.
const QString kJoin = QStringLiteral("t_wizdoc\r\t  inner join t_wizdocline on t_wizdoc.wizdocid = "
                                     "t_wizdocline.wizdocid");
// Unlike the title statement's join, this one has a single blank after the tab and goes on to the
// ledger table. It stops at "on" because the key conditions differ from case to case.
const QString kDetailJoin = QStringLiteral("t_wizdoc\r\t inner join t_wizdocline on t_wizdoc.wizdocid = "
                                           "t_wizdocline.wizdocid\r\t inner join  t_stock on ");
// The first two columns come from the definition's YWL and ADD elements, the other eight are the
// same in each case. The select list has to follow this order, since an INSERT ... SELECT pairs
// columns by position: qty with the quantity, product with the ADD value, then entityid with
// :entityid and xh with 0.
const QString kColumns =
    QStringLiteral(" INSERT INTO t_stockline (qty,product,entityid,xh,trantime,ywid,mxywid,ecode,tranmemo,stockid ) "
                   " \rSELECT ");
// Starts right after the quantity and fills product, entityid, xh, trantime and ywid. The line's
// ID for mxywid is left to each case, as it comes from t_wizdocline with two tables and from
// t_wizdoc with one.
const QString kFixed = QStringLiteral(",t_wizdocline.product,:entityid,0,t_wizdoc.trantime,t_wizdoc.wizdocid,");
// Tail of the detail statement when SUMARY is true; the unsummed cases end at WHERE :IDCON.
const QString kSumGroup = QStringLiteral(
    " \r\tGROUP BY t_wizdoc.trantime,t_wizdoc.wizdocid,t_wizdoc.ecode,t_wizdoc.tranmemo,t_stock.stockid");

// Each case builds one definition P1, generates its statements and compares both texts. The title
// statement goes to the SQL child and finds the ledger keys with the earliest trantime; the detail
// statement goes to SUBSQL and inserts the ledger lines. Reading two neighbouring cases side by
// side shows what a single switch changes: " true " for SUMARY is accepted in spite of blanks and
// lower case and turns the quantity into sum(t_wizdocline.qty).
TEST_F(WizardPostingTest, StatementsOfEachKindOfDefinition) {
    const QString bothOn = QStringLiteral("t_wizdoc.customerid = t_stock.customerid and t_wizdoc.storeid = "
                                          "t_stock.storeid \r\tWHERE :IDCON");
    const struct {
        const char* name;
        const char* tables;
        QString tran;
        QString title;
        QString detail;
    } cases[] = {
        {"two tables, not summed", kTables, tran("P1", "FALSE", kBothKeys),
         QStringLiteral(" SELECT customerid=t_wizdoc.customerid,storeid=t_wizdoc.storeid,trantime=min(t_wizdoc."
                        "trantime)\r\tFROM ") +
             kJoin + QStringLiteral("\r\tWHERE :IDCON\r\tGROUP BY t_wizdoc.customerid,t_wizdoc.storeid"),
         kColumns + QStringLiteral("t_wizdocline.qty") + kFixed +
             QStringLiteral("t_wizdocline.wizdoclineid,t_wizdoc.ecode,t_wizdoc.tranmemo,t_stock.stockid\r\tFROM ") +
             kDetailJoin + bothOn},
        {"two tables, summed", kTables, tran("P1", " true ", kBothKeys),
         QStringLiteral(" SELECT customerid=t_wizdoc.customerid,storeid=t_wizdoc.storeid,trantime=min(t_wizdoc."
                        "trantime)\r\tFROM ") +
             kJoin + QStringLiteral("\r\tWHERE :IDCON\r\tGROUP BY t_wizdoc.customerid,t_wizdoc.storeid"),
         kColumns + QStringLiteral("sum(t_wizdocline.qty)") + kFixed +
             QStringLiteral("t_wizdocline.wizdoclineid,t_wizdoc.ecode,t_wizdoc.tranmemo,t_stock.stockid\r\tFROM ") +
             kDetailJoin + bothOn + kSumGroup},
        // A summed quantity without a table is taken as it stands; the title row's ID and the
        // line's both come from the one table.
        {"one table, summed, quantity without a table",
         "<TABLES><TABLE CODE=\"t_wizdoc\" IDCOL=\"wizdocid\"/></TABLES>", tran("P1", "TRUE", kBothKeys, "1"),
         QStringLiteral(" SELECT customerid=t_wizdoc.customerid,storeid=t_wizdoc.storeid,trantime=min(t_wizdoc."
                        "trantime)\r\tFROM t_wizdoc\r\tWHERE :IDCON\r\tGROUP BY t_wizdoc.customerid,t_wizdoc.storeid"),
         kColumns + QStringLiteral("1") + kFixed +
             QStringLiteral("t_wizdoc.wizdocid,t_wizdoc.ecode,t_wizdoc.tranmemo,t_stock.stockid\r\tFROM t_wizdoc\r\t "
                            "inner join  t_stock on ") +
             bothOn + kSumGroup},
        // A key value without a table stands in the select list only; with no grouped column
        // left the title statement has no grouping clause at all.
        {"keys without a table", kTables,
         tran("P1", "FALSE",
              QStringLiteral("<KEY COL=\"customerid\" VALUE=\"1\" COLFIELD=\"t_stock.customerid\"/>"
                             "<KEY COL=\"storeid\" VALUE=\"2\" COLFIELD=\"t_stock.storeid\"/>")),
         QStringLiteral(" SELECT customerid=1,storeid=2,trantime=min(t_wizdoc.trantime)\r\tFROM ") + kJoin +
             QStringLiteral("\r\tWHERE :IDCON"),
         kColumns + QStringLiteral("t_wizdocline.qty") + kFixed +
             QStringLiteral("t_wizdocline.wizdoclineid,t_wizdoc.ecode,t_wizdoc.tranmemo,t_stock.stockid\r\tFROM ") +
             kDetailJoin + QStringLiteral("1 = t_stock.customerid and 2 = t_stock.storeid \r\tWHERE :IDCON")},
    };
    // Every case uses the code P1, so the lookup after generation is the same for all;
    // SCOPED_TRACE puts the case's name into a failure message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = wizardOn(QStringLiteral("<TRANS>") + c.tran + QStringLiteral("</TRANS>"), c.tables);
        w->GeneratePostingSQL();
        // The node stays connected to the working document, so the second run's result can be read
        // through the same t without looking it up again.
        const XMLNode t = tranOf(w.get(), "P1");
        EXPECT_EQ(textOf(t, "SQL"), c.title);
        EXPECT_EQ(textOf(t, "SUBSQL"), c.detail);
        // A second run writes the same texts into the same children.
        w->GeneratePostingSQL();
        EXPECT_EQ(textOf(t, "SQL"), c.title);
        // Six children are two KEY, one YWL, one ADD, one SQL and one SUBSQL. Eight would mean
        // that the second run had appended new statement nodes.
        EXPECT_EQ(t.ChildCount(), 6);
    }
}

// Where a case has two definitions, the good P1 stands before the faulty P2. P1 must still have no
// SQL afterwards, which shows that the definitions are checked before the first statement is
// written. The messages end with what is at fault: the definition's code when something is
// missing, as in P2, or the name itself when it is not a plain name.
TEST_F(WizardPostingTest, RefusedDefinitionsWriteNoStatement) {
    const struct {
        const char* name;
        const char* tables;
        QString inner;
        const char* message;
    } cases[] = {
        {"no posting definitions", kTables, QString(), "没有定义记账属性"},
        {"no tables", "", QStringLiteral("<TRANS>") + tran("P1", "FALSE", kBothKeys) + "</TRANS>", "没有定义表"},
        {"no key", kTables,
         QStringLiteral("<TRANS>") + tran("P1", "FALSE", kBothKeys) + tran("P2", "FALSE", "") + "</TRANS>",
         "错误定义内容P2"},
        {"no title table", kTables,
         QStringLiteral("<TRANS>") + tran("P1", "FALSE", kBothKeys) + tran("P2", "FALSE", kBothKeys, "x", "") +
             "</TRANS>",
         "没有定义表P2"},
        {"title table not a name", kTables,
         QStringLiteral("<TRANS>") + tran("P1", "FALSE", kBothKeys) +
             tran("P2", "FALSE", kBothKeys, "x", "t_stock;delete from s_user") + "</TRANS>",
         "错误表定义t_stock;delete from s_user"},
        {"key column not a name", kTables,
         QStringLiteral("<TRANS>") + tran("P1", "FALSE", kBothKeys) +
             tran("P2", "FALSE", QStringLiteral("<KEY COL=\"a b\" VALUE=\"t_wizdoc.customerid\" COLFIELD=\"c\"/>")) +
             "</TRANS>",
         "错误表定义a b"},
        {"table's ID column not a name", "<TABLES><TABLE CODE=\"t_wizdoc\" IDCOL=\"wizdocid--\"/></TABLES>",
         QStringLiteral("<TRANS>") + tran("P1", "FALSE", kBothKeys) + "</TRANS>", "错误表定义wizdocid--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = wizardOn(c.inner, c.tables);
        EXPECT_EQ(errorOf([&] { w->GeneratePostingSQL(); }), QString::fromUtf8(c.message));
        // The case without posting definitions has no P1 to look at, so the check applies just
        // where the lookup finds a node.
        if (const XMLNode first = tranOf(w.get(), "P1")) {
            EXPECT_EQ(textOf(first, "SQL"), QStringLiteral("<none>"));
        }
    }
}

// Follows one definition through the tab's controls: core business looked up, definition created,
// statements shown, values updated, definition deleted. The steps share one wizard and build on
// each other, so their order matters.
TEST_F(WizardPostingTest, TabCreatesUpdatesShowsAndDeletesADefinition) {
    auto w = wizardOn(QString());
    w->db_TranAttCode->setEditText(QStringLiteral("P1"));
    w->ed_CoreTranCode->setText(QStringLiteral("STOCK"));
    // The click looks up STOCK and fills both name fields from it. The second one, ed_TranAttName,
    // must not be empty when a definition is created, as the next test shows.
    w->cxButton32->click();
    EXPECT_EQ(w->ed_CoreTranName->text(), QStringLiteral("库存台账"));
    EXPECT_EQ(w->ed_TranAttName->text(), QStringLiteral("库存台账"));
    // Answer 7 is No and 6 is Yes. The same button is pressed twice, so the missing node after No
    // and the present one after Yes can be put down to the answer alone.
    user.boxAnswers = {7};
    w->cxButton19->click();
    EXPECT_FALSE(tranOf(w.get(), "P1"));
    user.boxAnswers = {6};
    w->cxButton19->click();
    // Errors raised behind a button end up in the log as "sys:" entries, so an empty filter means
    // that the click went through. The log itself is printed on failure.
    EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
    EXPECT_TRUE(user.asked.contains(QStringLiteral("box:系统信息:是否创建记账属性:4")));
    const XMLNode t = tranOf(w.get(), "P1");
    ASSERT_TRUE(t);
    // Nothing but the code and the core business was entered, so the table names and the ID column
    // come from STOCK's own definition, while TRANTIME points to the wizard's column. Joining the
    // values makes one failure show all five.
    EXPECT_EQ(t.Attributes("MAINTABLE") + "|" + t.Attributes("IDCOL") + "|" + t.Attributes("SUBTABLE") + "|" +
                  t.Attributes("TRANTIME") + "|" + t.Attributes("SUMARY"),
              QStringLiteral("t_stock|stockid|t_stockline|t_wizdoc.trantime|FALSE"));
    // Blank key and quantity values come from the wizard's columns; the further column's stays.
    EXPECT_EQ(rows(w->vl_Key),
              (QStringList{"主键=对应值", "customerid=t_wizdoc.customerid", "storeid=t_wizdoc.storeid"}));
    EXPECT_EQ(rows(w->vl_ywl), (QStringList{"业务量字段=对应取值", "qty=t_wizdocline.qty"}));
    EXPECT_EQ(t.FindNode("ADD").Attributes("VALUE"), QStringLiteral("t_wizdocline.product"));
    EXPECT_EQ(w->db_TranAttCode->count(), 1);

    // Generates the statements and puts them into the two memos; just their beginnings are
    // compared, since the full texts are covered by the first test.
    w->cxButton36->click();
    EXPECT_TRUE(w->mem_TranMain->toPlainText().startsWith(" SELECT customerid=t_wizdoc.customerid"));
    EXPECT_TRUE(w->mem_TranSub->toPlainText().startsWith(" INSERT INTO t_stockline"));

    // An update takes the list's values into the matching keys; the title row changes nothing.
    w->vl_Key->item(2, 1)->setText(QStringLiteral("1"));
    // An answer is prepared so that a question would be noticed: a double click on row 0, the
    // title row, must not open the selection at all.
    user.selectAnswer = QStringLiteral("t_wizdocline.qty");
    w->vl_KeyDblClick(0);
    EXPECT_EQ(user.asked.filter("select:").size(), 0);
    // The same button that created P1 now finds it in place and writes the list's values into it.
    // Row 2 of the list is the second key, hence storeid=1 while customerid keeps its value.
    w->cxButton19->click();
    QStringList keys;
    for (XMLNode c = t.FirstChild(); c; c = c.NextSibling())
        if (c.NodeName() == QStringLiteral("KEY"))
            keys << c.Attributes("COL") + QLatin1Char('=') + c.Attributes("VALUE");
    EXPECT_EQ(keys, (QStringList{"customerid=t_wizdoc.customerid", "storeid=1"}));

    user.boxAnswers = {6};
    w->cxButton20->click();
    EXPECT_FALSE(tranOf(w.get(), "P1"));
    EXPECT_EQ(w->db_TranAttCode->count(), 0);
    EXPECT_EQ(rows(w->vl_Key), QStringList{"主键=对应值"});
    // Emptied so that the filter below sees just the message for P9, a code that has no
    // definition.
    user.asked.clear();
    w->db_TranAttCode->setEditText(QStringLiteral("P9"));
    user.boxAnswers = {6};
    w->cxButton20->click();
    EXPECT_EQ(user.asked.filter("sys:"), QStringList{"sys:业务不存在"});
}

// AddPostingFromCore is called directly, so its error reaches errorOf as an exception; behind the
// button it would be shown as a message. In each case the failure must leave neither a node nor an
// entry in the code list.
TEST_F(WizardPostingTest, CreationFailingAtTheCoreBusinessLeavesNoDefinition) {
    const struct {
        const char* name;
        const char* code;
        const char* core;
        const char* attName;
        const char* message;
    } cases[] = {
        {"no name", "P1", "STOCK", "", "输入不完全"},
        {"no code", "", "STOCK", "x", "输入不完全"},
        // WIZDOC has a DATA but no TRAN of its own.
        {"core business without TRAN", "P1", "WIZDOC", "x", "属性定义不存在QVDEMO.WIZDOC.TRAN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = wizardOn(QString());
        w->db_TranAttCode->setEditText(QLatin1String(c.code));
        w->ed_CoreTranCode->setText(QLatin1String(c.core));
        w->ed_TranAttName->setText(QString::fromUtf8(c.attName));
        const QString error = errorOf([&] { w->AddPostingFromCore(); });
        // Compared by its beginning, so that text following the attribute's path does not matter.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
        EXPECT_FALSE(tranOf(w.get(), "P1"));
        EXPECT_EQ(w->db_TranAttCode->count(), 0);
    }
}

TEST_F(WizardPostingTest, PostingAttributesAreStoredAndARefusedRunKeepsThem) {
    auto w = wizardOn(QStringLiteral("<TRANS>") + tran("P1", "FALSE", kBothKeys) + tran("P2", "TRUE", kBothKeys) +
                      QStringLiteral("</TRANS>"));
    // Quotes, angle brackets and an apostrophe have special meaning in XML attributes. The
    // captions built from this name must come back unchanged, which holds only if they were
    // escaped on the way in.
    const QString name = QStringLiteral("向导\"单<据>'");
    // Unticked, the run does nothing.
    w->cbx_GenerateTran->setChecked(false);
    w->GeneratePostingAttribute(name);
    EXPECT_EQ(item("TRANPP"), nullptr);
    w->cbx_GenerateTran->setChecked(true);
    // No leaves the model as it was, like the unticked box before it; just the Yes below may
    // create TRANPP.
    user.boxAnswers = {7};
    w->ed_EntityName->setText(name);
    w->cxButton7->click();
    EXPECT_EQ(item("TRANPP"), nullptr);
    user.boxAnswers = {6};
    w->cxButton7->click();
    EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
    EXPECT_TRUE(user.asked.contains(QStringLiteral("box:系统信息:是否是否生成记账属性:4")));

    // The run leaves several attributes under the entity: TRANPP with its action, the manager
    // TRNMNGR, one request per definition and the menu GMTBALL. They refer to each other by
    // relative names such as "..TRNMNGR", so a renamed attribute has to be changed in its
    // references too.
    PPDomainModelItem* posting = item("TRANPP");
    ASSERT_NE(posting, nullptr);
    auto def = stored(posting);
    const XMLNode att = def->GetSubNode("DEF.ATTRIBUTE");
    EXPECT_EQ(att.Attributes("TYPE") + "|" + att.Attributes("PROGID") + "|" + att.Attributes("SVRERI"),
              QStringLiteral("PR|PPDomainTranReqJZ|_PP.TRN.SVRTRN"));
    PPDomainModelItem* action = item("DEFAULT", posting);
    ASSERT_NE(action, nullptr);
    const XMLNode steps = action->XML->GetSubNode("DEF.ACTION");
    EXPECT_EQ(steps.FindNode("PROCESS").Attributes("MSGCAPTION"), name + QStringLiteral("记账结果"));
    EXPECT_EQ(steps.FindNode("UNPROCESS").Attributes("CAPTION"), name + QStringLiteral("撤销记账"));
    EXPECT_EQ(steps.FindNode("TRANMNGR").Attributes("ERI"), QStringLiteral("..TRNMNGR"));
    EXPECT_FALSE(steps.HasAttribute("INSTCOMMAND"));

    PPDomainModelItem* manager = item("TRNMNGR");
    ASSERT_NE(manager, nullptr);
    auto managerDef = stored(manager);
    const XMLNode requests = managerDef->GetSubNode("DEF.ATTRIBUTE.TRANREQS");
    ASSERT_TRUE(requests);
    // One entry per definition, in the definitions' order: child 1 counts from zero and is
    // therefore the second, P2.
    EXPECT_EQ(requests.ChildCount(), 2);
    EXPECT_EQ(requests.Child(1).Attributes("ERI"), QStringLiteral("..P2"));
    EXPECT_NE(item("DEFAULT", manager), nullptr);
    for (const char* code : {"P1", "P2"}) {
        PPDomainModelItem* request = item(QLatin1String(code));
        ASSERT_NE(request, nullptr);
        auto requestDef = stored(request);
        // The request points to the core business's TRAN through the ERI given in the definition,
        // STOCK becoming .STOCK.TRAN.
        EXPECT_EQ(requestDef->GetSubNode("DEF.ATTRIBUTE").Attributes("SVRERI"), QStringLiteral(".STOCK.TRAN"));
        // The designer stores the statement laid out anew; its words and order stay.
        EXPECT_EQ(requestDef->GetSubNode("DEF.ATTRIBUTE.PROCESS.SQLSUB").Text().simplified(),
                  tranOf(w.get(), code).FindNode("SUBSQL").Text().simplified());
        EXPECT_NE(item("DEFAULT", request), nullptr);
    }
    PPDomainModelItem* menu = item("GMTBALL");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->XML->GetSubNode("DEF.ATTRIBUTE.LINKS").Child(0).Attributes("LINKERI"),
              QStringLiteral("_PP.TRN.GMTB"));

    // A definition without its tables is refused before the stored posting attribute goes.
    const QString id = posting->ID;
    // Creates P3 as a bare node without a title table. P1 and P2 before it are still good, so the
    // refusal has to come from checking the whole list.
    w->GetPostingNode("P3", true);
    user.asked.clear();
    user.boxAnswers = {6};
    w->cxButton7->click();
    EXPECT_EQ(user.asked.filter("sys:"), QStringList{"sys:没有定义表P3"});
    ASSERT_NE(item("TRANPP"), nullptr);
    // The ID was copied before the run, and the item is looked up again. An equal ID shows that
    // the stored attribute is the same one and was not deleted and made anew.
    EXPECT_EQ(item("TRANPP")->ID, id);
}

} // namespace
