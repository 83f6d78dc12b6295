// The entity wizard on the sample's entity WIZDOC: the working definition loaded, written and
// stored in the entity, the column grid and its round trip, tables and references from the
// server's catalogue, and the generated SELECT statements with their name checks.
#include "tests/clientmodel/ModelTestWorld.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPStringGrid.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <functional>

namespace {

// The message of the error the call raises; empty when none.
QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// Takes the entries in list order, because the order of tables and references is part of what the
// tests check.
QStringList itemsOf(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The check list as "text" or "text*" (checked), in its order.
QStringList checksOf(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? "*" : "");
    return out;
}

// Matches the whole text, including case. A text that is not in the list changes nothing and
// raises no failure, so a misspelt column shows up only in the checks that follow.
void check(QListWidget* list, const QString& text, bool on) {
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Fixture for the wizard on WIZDOC. Tests start either from wizard(), which opens what the entity
// holds, or from wizardOn(), which swaps in a hand-written definition. Until a store button or Yes
// on closing sends it to the server, the work stays in the wizard's document, and
// storedDefinition() is there to tell the two apart.
class EntityMngrTest : public ModelWorld {
protected:
    // The IsSkipped check is needed because a skip in the base SetUp returns from that function
    // alone. After it, failed lookups stop the test through ASSERT, so entity is valid in each
    // test body.
    void SetUp() override {
        ModelWorld::SetUp();
        if (IsSkipped())
            return;
        market.askUser = true;
        svr = opened();
        ASSERT_NE(svr, nullptr);
        PPDomainModelItem* sales = child(svr->RootItem.get(), QStringLiteral("SALES"));
        ASSERT_NE(sales, nullptr);
        expand(sales);
        entity = child(sales, QStringLiteral("WIZDOC"));
        ASSERT_NE(entity, nullptr);
    }
    std::unique_ptr<TPPFormEntityMngr> wizard() { return std::make_unique<TPPFormEntityMngr>(nullptr, entity); }
    // A wizard whose working definition is the text, loaded as 刷新 does.
    std::unique_ptr<TPPFormEntityMngr> wizardOn(const QString& defs) {
        // The constructor has already loaded the entity's own definition; the next two lines
        // replace the document and then refresh the controls from it. Without LoadDefinition the
        // controls would still show the old one.
        auto made = wizard();
        made->GetDefinition()->LoadFromXML(defs);
        made->LoadDefinition();
        return made;
    }
    // Reads the definition from the server by the entity's ID and so bypasses the client's tree
    // and the open wizard.
    QString storedDefinition() {
        return PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade()->GetEntityDefInfo(entity->ID);
    }

    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = nullptr;
    PPDomainModelItem* entity = nullptr;
};

// Example tables: T with a reference a to U; H and D for a document with lines.
const char* const kExampleT =
    "<DEFS><TABLES><TABLE CODE=\"T\" IDCOL=\"id\"><COL CODE=\"id\" SELECTED=\"TRUE\"/><COL CODE=\"code\" "
    "SELECTED=\"TRUE\"/><COL CODE=\"x\" SELECTED=\"FALSE\"/><REFS><REF ALIAS=\"a\" FK=\"uid\" TABLE=\"U\" PK=\"id\" "
    "JOIN=\"%1\"><COL CODE=\"name\" SELECTED=\"TRUE\"/><COL CODE=\"memo\" SELECTED=\"FALSE\"/></REF></REFS></TABLE>"
    "</TABLES></DEFS>";
// The marker sets H's IDCOL. With "hid" the detail statement joins on H.hid = D.hid, as D has a
// column of the same name; with an empty value there is nothing to join on, and the cases show
// what each tab then does.
const char* const kExampleHD =
    "<DEFS><TABLES><TABLE CODE=\"H\" IDCOL=\"%1\"><COL CODE=\"hid\" SELECTED=\"TRUE\"/><COL CODE=\"no\" "
    "SELECTED=\"TRUE\"/></TABLE><TABLE CODE=\"D\" IDCOL=\"did\"><COL CODE=\"hid\" SELECTED=\"TRUE\"/><COL "
    "CODE=\"qty\" SELECTED=\"TRUE\"/></TABLE></TABLES></DEFS>";

} // namespace

// The statements of the part tabs, byte for byte: the two worked examples, the join kinds, a
// main table without identity column, a blank type, the sub table without type condition.
TEST_F(EntityMngrTest, PartTabsGenerateTheirStatements) {
    // From T the two selected columns are taken and x is left out; the reference's column name
    // gets its alias as prefix, a_name. The foreign key uid has no table of its own and is written
    // as T.uid. Entity type 5 becomes the WHERE condition.
    const QString exampleMain =
        QStringLiteral(" SELECT T.id as id,\r\tT.code as code,\r\ta.name as a_name\r FROM    T   T"
                       "\r\t LEFT OUTER JOIN U  a on (T.uid = a.id) \r WHERE  ( T.entitytype =5 ) ");
    // H's columns keep their plain codes while D's get the prefix D_. Both tables have a column
    // hid, and the prefix keeps the two apart in the result: hid and D_hid.
    const QString exampleDetail = QStringLiteral(
        " SELECT H.hid as hid,\r\tH.no as no,\r\tD.hid as D_hid,\r\tD.qty as D_qty\r FROM    H   H,\r\tD  "
        " D\r WHERE  ( H.entitytype =5 )  and \r\t ( H.hid = D.hid) ");
    // The same statement with the other join. Only LEFT, in any case and with blanks around it,
    // gives the outer join; RIGHT and an empty JOIN are written as an inner join just like INNER.
    const QString inner = QStringLiteral(" SELECT T.id as id,\r\tT.code as code,\r\ta.name as a_name\r FROM    T   T"
                                         "\r\t INNER JOIN U  a on (T.uid = a.id) \r WHERE  ( T.entitytype =5 ) ");
    // Each case names a definition, an entity type and the tab whose button is pressed. The tab
    // number indexes the memo and button arrays in the loop, so those have to keep the order given
    // here.
    const struct {
        const char* what;
        QString defs;
        const char* type;
        int tab; // 0 主表, 1 子表, 2 明细
        QString expected;
    } cases[] = {
        {"example main", QString::fromUtf8(kExampleT).arg("LEFT"), "5", 0, exampleMain},
        {"left in lower case", QString::fromUtf8(kExampleT).arg("left"), "5", 0, exampleMain},
        {"LEFT with blanks", QString::fromUtf8(kExampleT).arg(" LEFT "), "5", 0, exampleMain},
        {"INNER", QString::fromUtf8(kExampleT).arg("INNER"), "5", 0, inner},
        {"RIGHT", QString::fromUtf8(kExampleT).arg("RIGHT"), "5", 0, inner},
        {"empty JOIN", QString::fromUtf8(kExampleT).arg(""), "5", 0, inner},
        {"blank type: no WHERE", QString::fromUtf8(kExampleT).arg("LEFT"), "  ", 0,
         QStringLiteral(" SELECT T.id as id,\r\tT.code as code,\r\ta.name as a_name\r FROM    T   T\r\t LEFT OUTER "
                        "JOIN U  a on (T.uid = a.id) ")},
        {"example detail", QString::fromUtf8(kExampleHD).arg("hid"), "5", 2, exampleDetail},
        {"sub table: its own columns, no type", QString::fromUtf8(kExampleHD).arg("hid"), "5", 1,
         QStringLiteral(" SELECT D.hid as hid,\r\tD.qty as qty\r FROM    D   D")},
        {"detail without the main table's IDCOL", QString::fromUtf8(kExampleHD).arg(""), "5", 2,
         QStringLiteral(" SELECT D.hid as D_hid,\r\tD.qty as D_qty\r FROM    D   D")},
        {"main without IDCOL keeps the memo", QString::fromUtf8(kExampleHD).arg(""), "5", 0, QStringLiteral("kept")},
        {"detail of one table is the main statement", QString::fromUtf8(kExampleT).arg("LEFT"), "5", 2, exampleMain},
        {"no selected column; reference column first begins with a tab",
         QStringLiteral("<DEFS><TABLES><TABLE CODE=\"T\" IDCOL=\"id\"><COL CODE=\"id\" SELECTED=\"FALSE\"/><REFS><REF "
                        "ALIAS=\"a\" FK=\"U2.uid\" TABLE=\"U\" PK=\"id\" JOIN=\"LEFT\"><COL CODE=\"name\" "
                        "SELECTED=\"TRUE\"/><REFS/></REF><REF ALIAS=\"b\" FK=\"vid\" TABLE=\"V\" PK=\"id\"/></REFS>"
                        "<REFS><REF ALIAS=\"c\" FK=\"w\" TABLE=\"W\" PK=\"id\"/></REFS></TABLE></TABLES></DEFS>"),
         "", 0,
         QStringLiteral(" SELECT \ta.name as a_name\r FROM    T   T\r\t LEFT OUTER JOIN U  a on (U2.uid = a.id) \r\t "
                        "INNER JOIN V  b on (T.vid = b.id) ")},
        {"nothing selected at all",
         QStringLiteral("<DEFS><TABLES><TABLE CODE=\"T\" IDCOL=\"id\"><COL CODE=\"id\" SELECTED=\"no\"/></TABLE>"
                        "</TABLES></DEFS>"),
         "", 0, QStringLiteral(" SELECT \r FROM    T   T")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = wizardOn(c.defs);
        // Set after the definition is loaded, since loading fills the header fields, this one
        // among them.
        w->ed_EntityType->setText(QLatin1String(c.type));
        QPlainTextEdit* memos[] = {w->mem_MainTable, w->mem_SubTable, w->mem_Detail};
        QPushButton* buttons[] = {w->cb_GeneratMainTableSQL, w->cxButton8, w->cxButton12};
        // The marker text shows whether the button wrote anything. For the main table without
        // IDCOL it must still be there afterwards, and without an error message, which the last
        // check covers.
        TPPFormEntityMngr::setMemoText(memos[c.tab], QStringLiteral("kept"));
        buttons[c.tab]->click();
        EXPECT_EQ(TPPFormEntityMngr::memoText(memos[c.tab]), c.expected);
        EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
    }
}

// A name that would reach the statement unchecked, a type that is no number and a missing
// table definition stop the generation with their text; the memo keeps its text.
TEST_F(EntityMngrTest, BadNamesStopTheStatementBeforeAnyText) {
    // One good definition serves as the base; each case spoils a single name in it, so the error
    // can come from that name alone.
    const QString t = QString::fromUtf8(kExampleT).arg("LEFT");
    // The text in "from" is swapped for "to" before loading. For a foreign key the pieces around
    // the dot are checked one by one: x.1uid fails with 1uid, because x is a plain name and a name
    // may not begin with a digit here.
    const struct {
        const char* what;
        QString from;
        QString to;
        const char* type;
        QString error;
    } cases[] = {
        {"column code", QStringLiteral("CODE=\"code\""), QStringLiteral("CODE=\"code;drop table x\""), "5",
         QStringLiteral("错误表定义code;drop table x")},
        {"identity column", QStringLiteral("IDCOL=\"id\""), QStringLiteral("IDCOL=\"id)--\""), "5",
         QStringLiteral("错误表定义id)--")},
        {"alias", QStringLiteral("ALIAS=\"a\""), QStringLiteral("ALIAS=\"a b\""), "5", QStringLiteral("错误表定义a b")},
        {"referenced table", QStringLiteral("TABLE=\"U\""), QStringLiteral("TABLE=\"U,x\""), "5",
         QStringLiteral("错误表定义U,x")},
        {"foreign key piece", QStringLiteral("FK=\"uid\""), QStringLiteral("FK=\"x.1uid\""), "5",
         QStringLiteral("错误表定义1uid")},
        {"referenced column", QStringLiteral("PK=\"id\""), QStringLiteral("PK=\"id or 1=1\""), "5",
         QStringLiteral("错误表定义id or 1=1")},
        {"referenced column code", QStringLiteral("CODE=\"name\""), QStringLiteral("CODE=\"n'm\""), "5",
         QStringLiteral("错误表定义n'm")},
        {"entity type", QString(), QString(), "5 or 1=1", QStringLiteral("输入不完全")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString defs = t;
        // The entity type case leaves the definition as it is and varies the type field alone.
        if (!c.from.isEmpty())
            defs.replace(c.from, c.to);
        auto w = wizardOn(defs);
        w->ed_EntityType->setText(QLatin1String(c.type));
        TPPFormEntityMngr::setMemoText(w->mem_MainTable, QStringLiteral("kept"));
        // Calls the handler and not the button, so that the exception comes out and its text can
        // be compared.
        EXPECT_EQ(errorOf([&] { w->cb_GeneratMainTableSQLClick(); }), c.error);
        EXPECT_EQ(TPPFormEntityMngr::memoText(w->mem_MainTable), QStringLiteral("kept"));
    }
    // A listed table without its definition.
    auto w = wizardOn(t);
    // Puts a name into the list that has no TABLE element behind it. It becomes the second entry
    // after T, and the sub table's statement cannot be built without its definition.
    w->db_TableName->addItem(QStringLiteral("GONE"));
    w->db_TableName->setEditText(QStringLiteral("GONE"));
    EXPECT_EQ(errorOf([&] { w->cxButton8Click(); }), QStringLiteral("错误表定义"));
}

TEST_F(EntityMngrTest, IdentityColumnsListEachTableOnce) {
    // The result is one "code=column" pair per table, joined by "~". Tables with an empty IDCOL
    // and elements other than TABLE are left out. A code given twice keeps its first place but
    // takes the later value: A with one, B, then A with two gives A=two~B=b.
    const struct {
        QString defs;
        QString expected;
    } cases[] = {
        {QStringLiteral("<DEFS/>"), QString()},
        {QStringLiteral("<DEFS><TABLES><TABLE CODE=\"A\" IDCOL=\"id\"/><TABLE CODE=\"B\" IDCOL=\"lineid\"/></TABLES>"
                        "</DEFS>"),
         QStringLiteral("A=id~B=lineid")},
        {QStringLiteral("<DEFS><TABLES><TABLE CODE=\"A\" IDCOL=\"\"/><TABLE CODE=\"B\" IDCOL=\"b\"/><OTHER CODE=\"C\" "
                        "IDCOL=\"c\"/></TABLES></DEFS>"),
         QStringLiteral("B=b")},
        {QStringLiteral("<DEFS><TABLES><TABLE CODE=\"A\" IDCOL=\"one\"/><TABLE CODE=\"B\" IDCOL=\"b\"/><TABLE "
                        "CODE=\"A\" IDCOL=\"two\"/></TABLES></DEFS>"),
         QStringLiteral("A=two~B=b")},
    };
    for (const auto& c : cases) {
        auto w = wizardOn(c.defs);
        EXPECT_EQ(w->GetTableIDCols(), c.expected) << c.defs.toStdString();
    }
}

// The grid shows a record per column and writes back all eighteen attributes: the width decides
// VISIBLE, only "1" is a set flag, the fixed rows stay, a dragged column moves its record, INDEX
// and other attributes go.
TEST_F(EntityMngrTest, ColumnGridRoundTrip) {
    // The test loads five children into the grid, edits and moves columns there, writes them back
    // and looks at the result. Grid column 0 holds the row titles, so child n of the element
    // stands in column n + 1 until a column is dragged.
    auto w = wizard();
    PCXML doc(QStringLiteral(
        "<COLUMNS><COL CODE=\"a\" DATATYPE=\"3\" VISIBLE=\"FALSE\" WIDTH=\"120\" INDEX=\"1\" EXTRA=\"x\"/>"
        "<COL CODE=\"b\" READONLY=\" true \"/><X/><COL CODE=\"c\" WIDTH=\"80\" VISIBLE=\"TRUE\"/>"
        "<COL CODE=\"d\" WIDTH=\"80\"/></COLUMNS>"));
    const XMLNode columns = doc.DocumentElement();
    PPStringGrid* grid = w->sg_Main;
    // A grid that showed more columns before.
    grid->SetColCount(9);
    w->ColumnsToGrid(columns, grid);
    ASSERT_EQ(grid->ColCount(), 6);
    EXPECT_EQ(grid->FixedRows(), 5);
    EXPECT_EQ(grid->RowCount(), 20);
    EXPECT_EQ(grid->Cells(0, 15), QStringLiteral("宽度"));
    // The record has WIDTH 120, yet it is shown 10 wide because VISIBLE is FALSE. Since the grid
    // writes back the shown width, the 120 is gone after the round trip, as the expected WIDTH of
    // 10 for this record shows.
    EXPECT_EQ(grid->ColWidths(1), 10); // hidden
    EXPECT_EQ(grid->ColWidths(2), 50); // no width
    // Row 7 is READONLY. A set flag is shown as "1", whatever the case and blanks of the TRUE it
    // was read from.
    EXPECT_EQ(grid->Cells(2, 7), QStringLiteral("1"));
    // An element that is no COL still takes up a column, with empty cells. On the way back it
    // becomes a record with an empty code, so it is not dropped.
    EXPECT_EQ(grid->Cells(3, 0), QString()); // the place of <X/>
    EXPECT_EQ(grid->ColWidths(4), 80);

    // The widths sit on both sides of the limit: 15 writes VISIBLE as FALSE and 16 writes it as
    // TRUE. The flags try two spellings, and " 1 " sets READONLY while "TRUE" in row 8 leaves
    // REQUIRED at FALSE, because cells count as set by "1" and not by the word.
    const struct {
        int col;
        int width;
        int flagRow;
        const char* flag;
    } edits[] = {{4, 15, 7, " 1 "}, {5, 16, 8, "TRUE"}};
    for (const auto& e : edits) {
        grid->SetColWidths(e.col, e.width);
        grid->SetCells(e.col, e.flagRow, QLatin1String(e.flag));
    }
    // Width 16 makes this column visible, so the 0 typed into the VISIBLE row must not win.
    grid->SetCells(5, 6, QStringLiteral("0"));    // row 6 is overruled by the width
    grid->SetCells(5, 15, QStringLiteral("999")); // the width row is not read
    grid->MoveCol(5, 1);                          // d dragged to the front
    // Records are written in the order the columns have now, which is how dragging a column
    // changes the stored order.
    w->GridToColumns(columns, grid);

    QStringList codes;
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling())
        codes << col.Attributes(QStringLiteral("CODE"));
    // The drag put d in front of the rest, which kept their order; the empty code between b and c
    // is the former X element.
    EXPECT_EQ(codes, (QStringList{"d", "a", "b", "", "c"}));
    // The index counts the records after the move: 0 is d, 1 is a, 2 is b and 4 is c. Thus the
    // READONLY of record 4 comes from the " 1 " typed into grid column 4, and the WIDTH of 16 at
    // record 0 from the grid and not from the 999 typed into its cell.
    const struct {
        int index;
        const char* attribute;
        const char* value;
    } expected[] = {
        {0, "WIDTH", "16"},      {0, "VISIBLE", "TRUE"},  {0, "REQUIRED", "FALSE"}, {1, "WIDTH", "10"},
        {1, "VISIBLE", "FALSE"}, {1, "DATATYPE", "3"},    {1, "INDEX", ""},         {1, "EXTRA", ""},
        {2, "WIDTH", "50"},      {2, "VISIBLE", "TRUE"},  {2, "READONLY", "TRUE"},  {4, "WIDTH", "15"},
        {4, "VISIBLE", "FALSE"}, {4, "READONLY", "TRUE"}, {4, "TYPE", ""},
    };
    for (const auto& e : expected)
        EXPECT_EQ(columns.Child(e.index).Attributes(QLatin1String(e.attribute)), QLatin1String(e.value))
            << e.index << " " << e.attribute;
    // Reading a missing attribute gives the same empty text as an empty one, so the table above
    // cannot tell them apart; this check shows that INDEX is really gone.
    EXPECT_FALSE(columns.Child(1).HasAttribute(QStringLiteral("INDEX")));
    const XMLNode first = columns.Child(0);
    // The attributes are written anew in a fixed order that runs along with the grid rows: number
    // 6 is VISIBLE, just as row 6 is. A new attribute in the middle would shift the rows that
    // other tests address by number, such as 5 for the caption.
    ASSERT_EQ(first.AttributeCount(), 18);
    EXPECT_EQ(first.AttributeName(6), QStringLiteral("VISIBLE"));
    EXPECT_EQ(first.AttributeName(17), QStringLiteral("EXPRESSION"));

    // An element without records leaves one cleared column; a width that is no number fails.
    PCXML none(QStringLiteral("<COLUMNS/>"));
    w->ColumnsToGrid(none.DocumentElement(), grid);
    // One title column and one empty column stay, and the cell from the earlier records must be
    // cleared, not merely left standing.
    EXPECT_EQ(grid->ColCount(), 2);
    EXPECT_EQ(grid->Cells(1, 0), QString());
    PCXML bad(QStringLiteral("<COLUMNS><COL CODE=\"z\" WIDTH=\"wide\"/></COLUMNS>"));
    EXPECT_FALSE(errorOf([&] { w->ColumnsToGrid(bad.DocumentElement(), grid); }).isEmpty());
}

// The header: flags read leniently and written as TRUE/FALSE, the code trimmed in upper case.
TEST_F(EntityMngrTest, HeaderIsReadLenientlyAndWrittenPlainly) {
    // TRUE counts in any case and with blanks around it. A "1" does not, unlike in the column
    // grid, where "1" is the mark of a set flag.
    const struct {
        const char* value;
        bool checked;
    } flags[] = {{"TRUE", true}, {" true ", true}, {"1", false}, {"", false}, {"yes", false}};
    for (const auto& f : flags) {
        // All three markers are the same %1, so one arg() call sets the three flags to the same
        // value.
        auto w = wizardOn(QStringLiteral("<DEFS DOUBLEEDIT=\"%1\" SHOWXSTATUS=\"%1\" TRAN=\"%1\"/>").arg(f.value));
        EXPECT_EQ(w->cbx_DoubleEdit->isChecked(), f.checked) << f.value;
        EXPECT_EQ(w->cbx_ShowXStatus->isChecked(), f.checked) << f.value;
        EXPECT_EQ(w->cbx_GenerateTran->isChecked(), f.checked) << f.value;
        // The comment box has no attribute among the three flags set here and must be ticked
        // whatever their value.
        EXPECT_TRUE(w->cbx_comment->isChecked());
    }
    // The root already has NAME and TRAN before the header is saved. They keep their places and
    // take the new values, and the other attributes are appended behind them, which explains the
    // order of the expected list.
    auto w = wizardOn(QStringLiteral("<DEFS NAME=\"旧\" TRAN=\"TRUE\"/>"));
    w->ed_EntityCode->setText(QStringLiteral(" wizdoc "));
    w->ed_EntityName->setText(QStringLiteral(" 向导 单据 "));
    w->ed_EntityType->setText(QStringLiteral(" 5 "));
    w->cbx_DoubleEdit->setChecked(true);
    // Writes the header fields into the working document and nowhere else; the last check of this
    // test finds no DEFS on the server.
    w->cxButton34->click();
    const XMLNode root = w->GetDefinition()->DocumentElement();
    // Blanks are cut at both ends but stay within the name, and just the code is turned to upper
    // case. Flags are written out as TRUE or FALSE, also when they are off.
    const QStringList expected{"NAME=向导 单据", "TRAN=TRUE",       "CODE=WIZDOC",
                               "TYPE=5",         "DOUBLEEDIT=TRUE", "SHOWXSTATUS=FALSE"};
    QStringList got;
    for (int i = 0; i < root.AttributeCount(); ++i)
        got << root.AttributeName(i) + QLatin1Char('=') + root.AttributeValue(i);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(storedDefinition().indexOf(QStringLiteral("<DEFS")), -1); // the entity is not touched
}

// Opening makes an empty DEFS in the entity; closing asks: Cancel stays open, No drops the
// changes, Yes (as any other answer but No and Cancel) stores them in the entity's definition.
TEST_F(EntityMngrTest, ClosingAsksWhetherToStore) {
    {
        auto w = wizard();
        // Opening loads the report tab, which leaves an empty REPORT in the working definition.
        EXPECT_EQ(w->GetDefinition()->DocumentElement().XML(),
                  QStringLiteral("<DEFS><REPORT><SQL/><PRESQL/><COLUMNS/></REPORT></DEFS>"));
        // Opening already adds the DEFS element to the entity's XML in the client's tree. Storing
        // is a separate step, covered by the cases below.
        EXPECT_TRUE(entity->XML->GetSubNode(QStringLiteral("DEF.ENTITY.DEFS")));
    }
    // The answers are 2 for Cancel, 7 for No and 6 for Yes. Yes comes last, so that the two cases
    // before it run against an entity in which nothing has been stored.
    const struct {
        int answer;
        bool closed;
        bool stored;
    } cases[] = {{2, false, false}, {7, true, false}, {6, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        auto w = wizard();
        // The answer's number is part of the code, so finding WIZDOC6 on the server can only come
        // from the Yes case and not from a case before it.
        w->ed_EntityCode->setText(QStringLiteral("WIZDOC%1").arg(c.answer));
        user.boxAnswers = {c.answer};
        user.asked.clear();
        bool closed = false;
        // The dialog's rejected signal tells a real closing from a call to reject() that was
        // stopped by Cancel.
        QObject::connect(w.get(), &QDialog::rejected, [&closed] { closed = true; });
        w->show();
        w->reject();
        EXPECT_EQ(user.asked.value(0), QStringLiteral("box:系统信息:是否保存实体定义:3"));
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(storedDefinition().contains(QStringLiteral("CODE=\"WIZDOC%1\"").arg(c.answer)), c.stored);
        // After Cancel the dialog is still open and has to be hidden before the wizard goes out of
        // scope at the end of the pass.
        w->hide();
    }
    // A fresh wizard starts from what was stored.
    auto again = wizard();
    EXPECT_EQ(again->ed_EntityCode->text(), QStringLiteral("WIZDOC6"));
}

// The definition text on its own tab: shown with its declaration, replaced after Yes, kept on No
// and when the text is not well-formed.
TEST_F(EntityMngrTest, DefinitionTextReplacesTheDocument) {
    // The cases work on one wizard, so each begins with the document the one before it left
    // behind. After A is kept and B taken over, the broken text with C must leave B in place.
    auto w = wizardOn(QStringLiteral("<DEFS CODE=\"A\"/>"));
    w->cb_FreshDefXML->click();
    EXPECT_TRUE(w->mem_Def->toPlainText().startsWith(QStringLiteral("<?xml")));
    const struct {
        const char* text;
        int answer;
        const char* code;
        bool fails;
    } cases[] = {
        {"<DEFS CODE=\"B\"/>", 7, "A", false},
        {"  <DEFS CODE=\"B\"/>  ", 6, "B", false},
        {"<DEFS CODE=\"C\">", 6, "B", true},
    };
    for (const auto& c : cases) {
        w->mem_Def->setPlainText(QString::fromUtf8(c.text));
        user.boxAnswers = {c.answer};
        // The result is compared as a whole: no message where the text is taken or refused by No,
        // some message where it cannot be parsed. The wording is left open.
        EXPECT_EQ(errorOf([&] { w->cxButton4Click(); }).isEmpty(), !c.fails) << c.text;
        EXPECT_EQ(w->GetDefinition()->DocumentElement().Attributes(QStringLiteral("CODE")), QLatin1String(c.code));
    }
    // Replacing the document does not refresh the header fields, which show A until the definition
    // is loaded again.
    EXPECT_EQ(w->ed_EntityCode->text(), QStringLiteral("A")); // until 刷新

    // The text shown, indented, replaces the document by itself.
    w->GetDefinition()->LoadFromXML(QStringLiteral("<DEFS CODE=\"D\"><TABLES><TABLE CODE=\"T\"><COL CODE=\"a\"/>"
                                                   "</TABLE></TABLES><MAIN><SQL>select a\nfrom T</SQL></MAIN></DEFS>"));
    // Taken from the document before it is shown, so the comparison at the end is between two
    // unindented forms.
    const QString before = w->GetDefinition()->DocumentElement().XML();
    w->cb_FreshDefXMLClick();
    // More than six lines prove that the text is shown indented. The comparison after the reload
    // then means something: the added line breaks must not become part of the document, while the
    // one inside the SQL text has to stay.
    EXPECT_GT(w->mem_Def->blockCount(), 6);
    user.boxAnswers = {6};
    w->cxButton4Click();
    EXPECT_EQ(w->GetDefinition()->DocumentElement().XML(), before);
}

// Tables from the server: a table the database lists is described and shown (every column
// checked, its foreign key as a reference); errors of the table and reference panels.
TEST_F(EntityMngrTest, TablesComeFromTheCatalogue) {
    auto w = wizard();
    // Two answers are set up, one for picking the table and one for the question whether a
    // definition should be created. The log keeps them in the order they were asked, which is why
    // entries 0 and 1 are checked apart.
    user.selectAnswer = QStringLiteral("t_wizdoc");
    user.boxAnswers = {6};
    w->cb_PromptForTable->click();
    EXPECT_TRUE(user.asked.value(0).startsWith(QStringLiteral("select:请选择表:")))
        << user.asked.value(0).toStdString();
    EXPECT_TRUE(user.asked.value(0).contains(QStringLiteral("t_wizdocline")));
    EXPECT_TRUE(user.asked.value(0).endsWith(QStringLiteral(":fixed")));
    EXPECT_EQ(user.asked.value(1), QStringLiteral("box:表定义:是否创建表定义:4"));
    EXPECT_EQ(itemsOf(w->db_TableName), QStringList{QStringLiteral("t_wizdoc")});
    const QStringList columns = checksOf(w->cbl_TableCols);
    // Nineteen is the number of columns the sample's t_wizdoc has on the server.
    EXPECT_EQ(columns.size(), 19);
    EXPECT_TRUE(columns.contains(QStringLiteral("customerid*")));
    // Compares the list with a sorted copy of itself, so the order is checked without listing
    // nineteen names. The star of a checked item is part of the text on both sides.
    EXPECT_EQ(columns, [&] {
        QStringList sorted = columns;
        sorted.sort();
        return sorted;
    }());
    // The reference found through the foreign key takes the referenced table's name as its alias
    // and is shown straight away in the fields of the reference panel, with the left join ticked.
    EXPECT_EQ(itemsOf(w->db_RefAlias), QStringList{QStringLiteral("t_customer")});
    EXPECT_EQ(w->db_AttRefTableList->text(), QStringLiteral("t_customer"));
    EXPECT_EQ(w->db_AttColList->currentText(), QStringLiteral("customerid"));
    EXPECT_TRUE(w->cbx_RefLeftJoin->isChecked());
    EXPECT_TRUE(checksOf(w->clb_RefCols).contains(QStringLiteral("ecode()*")));

    // 更新(&S): identity column, data-set code, the column flags by code.
    w->db_IDCol->setEditText(QStringLiteral(" wizdocid "));
    // Unchecks one column, so that the update has a changed flag to store besides the identity
    // column.
    check(w->cbl_TableCols, QStringLiteral("tranmemo"), false);
    w->cb_SaveTableDef->click();
    // Looked up in upper case although the table was picked in lower case, so table codes are
    // matched without regard to case.
    const XMLNode table = w->GetTableNode(QStringLiteral("T_WIZDOC"));
    EXPECT_EQ(table.Attributes(QStringLiteral("IDCOL")), QStringLiteral("wizdocid"));
    // The data-set code was left empty, and an empty one leaves no attribute behind.
    EXPECT_FALSE(table.HasAttribute(QStringLiteral("DSCODE")));
    EXPECT_EQ(w->GetTableIDCols(), QStringLiteral("t_wizdoc=wizdocid"));

    // The steps run in order on the same wizard and pass their field values on. The first sets the
    // table name to t_nowhere, and updating, deleting and moving rely on it; the data-set step
    // then goes back to t_wizdoc. A step inserted in between has to leave the fields as the next
    // one needs them.
    const struct {
        const char* what;
        std::function<void()> step;
        QString error;
    } cases[] = {
        {"a table the database does not list",
         [&] {
             // Yes to creating the definition is answered first, so the error comes from the
             // database not knowing the table and not from a refusal.
             user.boxAnswers = {6};
             w->db_TableName->setEditText(QStringLiteral("t_nowhere"));
             w->ShowOrCreateTable();
         },
         QStringLiteral("不存在表定义t_nowhere")},
        {"showing a table without definition", [&] { w->ShowTable(QStringLiteral("t_nowhere")); },
         QStringLiteral("不存在表定义")},
        {"updating a table without definition", [&] { w->cb_SaveTableDefClick(); }, QStringLiteral("没发现表定义")},
        {"deleting a table without definition", [&] { w->cb_DeleteTableClick(); }, QStringLiteral("没发现表定义")},
        {"moving a table without definition", [&] { w->cxButton2Click(); }, QStringLiteral("没发现表定义")},
        {"a data-set code that is no name",
         [&] {
             w->db_TableName->setEditText(QStringLiteral("t_wizdoc"));
             w->ed_dsname->setText(QStringLiteral("A.B"));
             w->SaveTableDefinition(QStringLiteral("t_wizdoc"));
         },
         QStringLiteral("输入不完全")},
        {"an alias already taken",
         [&] {
             // The previous step left a bad data-set code in the field; it is cleared before the
             // alias is tried. T_CUSTOMER differs from the existing alias in case alone and still
             // counts as taken.
             w->ed_dsname->clear();
             user.boxAnswers = {6};
             w->db_RefAlias->setEditText(QStringLiteral("T_CUSTOMER"));
             w->cxButton30Click();
         },
         QStringLiteral("参照关系列已经指定")},
        {"an alias that is no name",
         [&] {
             user.boxAnswers = {6};
             w->db_RefAlias->setEditText(QStringLiteral("c x"));
             w->db_AttColList->setEditText(QStringLiteral("customerid"));
             w->db_AttRefTableList->setText(QStringLiteral("t_customer"));
             w->cxButton30Click();
         },
         QStringLiteral("输入不完全")},
        {"an empty column",
         [&] {
             user.boxAnswers = {6};
             w->db_RefAlias->setEditText(QStringLiteral("cust2"));
             w->db_AttColList->setEditText(QString());
             w->cxButton30Click();
         },
         QStringLiteral("输入不完全")},
        {"a referenced table that is no name on 更新(&U)",
         [&] {
             // The alias field still holds cust2 from the step before, for which no reference
             // exists yet. The column is filled in again so that the referenced table is the one
             // bad entry.
             w->db_AttColList->setEditText(QStringLiteral("customerid"));
             w->db_AttRefTableList->setText(QStringLiteral("t_customer where 1=1"));
             w->cb_RefUpdateClick();
         },
         QStringLiteral("输入不完全")},
        {"moving an alias that names no reference",
         [&] {
             w->db_RefAlias->setEditText(QStringLiteral("cust9"));
             w->cxButton3Click();
         },
         QStringLiteral("没有更新参照设置")},
        {"moving without alias",
         [&] {
             w->db_RefAlias->setEditText(QString());
             w->cxButton3Click();
         },
         QStringLiteral("输入不完全")},
    };
    for (const auto& c : cases) {
        // Each step must leave the whole working document as it was, which shows that the input is
        // checked before anything is written.
        const QString before = w->GetDefinition()->DocumentElement().XML();
        EXPECT_EQ(errorOf(c.step), c.error) << c.what;
        EXPECT_EQ(w->GetDefinition()->DocumentElement().XML(), before) << c.what;
    }

    // 添加 of a second reference to the customer, then 上移 puts it first, 删除(&D) removes it.
    user.boxAnswers = {6};
    // The alias is new, while column and referenced table equal those of the existing reference.
    // Two references over the same foreign key are therefore allowed as long as their aliases
    // differ.
    w->db_RefAlias->setEditText(QStringLiteral("cust2"));
    w->db_AttColList->setEditText(QStringLiteral("customerid"));
    w->db_AttRefTableList->setText(QStringLiteral("t_customer"));
    w->db_AttRefColList->setText(QStringLiteral("customerid"));
    w->cbx_RefLeftJoin->setChecked(false);
    w->cxButton30Click();
    XMLNode ref = w->GetRefNode(QStringLiteral("t_wizdoc"), QStringLiteral("CUST2"), false);
    ASSERT_TRUE(ref);
    // Compares the start tag up to the first ">" and so leaves the referenced columns below it
    // aside. The unticked box gives JOIN="INNER".
    EXPECT_EQ(ref.XML().left(ref.XML().indexOf(QLatin1Char('>'))),
              QStringLiteral("<REF ALIAS=\"cust2\" FK=\"customerid\" PK=\"customerid\" TABLE=\"t_customer\" "
                             "JOIN=\"INNER\""));
    EXPECT_EQ(itemsOf(w->db_RefAlias), (QStringList{"t_customer", "cust2"}));
    w->cxButton3Click();
    EXPECT_EQ(itemsOf(w->db_RefAlias), (QStringList{"cust2", "t_customer"}));
    // Moving changes the node's place in the document, so the reference is fetched again before
    // its position is checked.
    ref = w->GetRefNode(QStringLiteral("t_wizdoc"), QStringLiteral("cust2"), false);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref, ref.ParentNode().FirstChild());
    // No keeps the reference and Yes removes it. Afterwards the alias list must match the document
    // again, with t_customer alone.
    user.boxAnswers = {7};
    w->cb_RefDeleteClick();
    EXPECT_TRUE(w->GetRefNode(QStringLiteral("t_wizdoc"), QStringLiteral("cust2"), false));
    user.boxAnswers = {6};
    w->cb_RefDeleteClick();
    EXPECT_FALSE(w->GetRefNode(QStringLiteral("t_wizdoc"), QStringLiteral("cust2"), false));
    EXPECT_EQ(itemsOf(w->db_RefAlias), QStringList{QStringLiteral("t_customer")});
}

// The whole road on the sample: both tables picked, the lines' reference back to the head
// deleted, the type set, the main and detail statements generated, the definition stored; the
// server gives the stored DEFS back, a fresh wizard shows it, and both statements give the rows.
TEST_F(EntityMngrTest, TheSampleDocumentIsDescribedStoredAndItsStatementsRun) {
    {
        auto w = wizard();
        // The lines table is picked last and is therefore the one shown afterwards. The reference
        // panel and the identity column below apply to it until the table is switched.
        for (const char* table : {"t_wizdoc", "t_wizdocline"}) {
            user.selectAnswer = QLatin1String(table);
            user.boxAnswers = {6};
            w->cb_PromptForTable->click();
        }
        // The lines' foreign key to the head has become a reference as well. It is deleted so that
        // the detail statement has t_wizdoc as its main table alone and not a second time as a
        // reference.
        EXPECT_EQ(itemsOf(w->db_RefAlias), QStringList{QStringLiteral("t_wizdoc")});
        user.boxAnswers = {6};
        w->cb_RefDelete->click();
        w->db_IDCol->setEditText(QStringLiteral("wizdoclineid"));
        w->cb_SaveTableDef->click();
        w->db_TableName->setEditText(QStringLiteral("t_wizdoc"));
        // Shows the table whose name was just typed in. It already has a definition, so the next
        // two lines set and save the identity column of the head, not of the lines.
        w->ShowOrCreateTable();
        w->db_IDCol->setEditText(QStringLiteral("wizdocid"));
        w->cb_SaveTableDef->click();
        w->ed_EntityCode->setText(QStringLiteral("WIZDOC"));
        w->ed_EntityType->setText(QStringLiteral("5"));
        w->cb_GeneratMainTableSQL->click();
        // The detail statement needs both identity columns' tables in place: it joins the lines to
        // the head by the head's IDCOL, which was saved just before.
        w->cxButton12->click();
        EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
        // The statements go into the parts only when they are saved; here they are kept in hand.
        w->GetDefinition()
            ->GetNodeByPath(QStringLiteral("MAIN.SQL"))
            .SetText(TPPFormEntityMngr::memoText(w->mem_MainTable));
        w->GetDefinition()
            ->GetNodeByPath(QStringLiteral("DETAIL.SQL"))
            .SetText(TPPFormEntityMngr::memoText(w->mem_Detail));
        // Sends the working definition to the entity on the server; the wizard is then destroyed,
        // so what follows can rest on the stored text alone.
        w->cxButton9->click();
    }
    const QString stored = storedDefinition();
    EXPECT_TRUE(stored.contains(QStringLiteral("<DEFS"))) << stored.toStdString();
    // The entity's definition is loaded again before a new wizard opens on it.
    entity->LoadDef();
    auto again = wizard();
    EXPECT_EQ(itemsOf(again->db_TableName), (QStringList{"t_wizdoc", "t_wizdocline"}));
    EXPECT_EQ(again->ed_EntityType->text(), QStringLiteral("5"));
    // The identity columns prove that both table definitions were stored complete and in the order
    // in which the tables were picked.
    EXPECT_EQ(again->GetTableIDCols(), QStringLiteral("t_wizdoc=wizdocid~t_wizdocline=wizdoclineid"));
    // The main statement gives one row per head, three in the sample, and the detail statement one
    // per line, four. The named columns are prefixed ones, from a reference and from the lines
    // table.
    const struct {
        QPlainTextEdit* memo;
        int rows;
        const char* column;
    } parts[] = {{again->mem_MainTable, 3, "t_customer_ename"}, {again->mem_Detail, 4, "t_wizdocline_qty"}};
    PPEnterpriseServer& server = PPEnterpriseServer::of(QStringLiteral("QVDEMO"));
    for (const auto& p : parts) {
        QString sql = TPPFormEntityMngr::memoText(p.memo);
        QString pre;
        // The server's analysis must list the prefixed column as a code of its own, which is what
        // the column grids are built from later on.
        const QString analysis = server.ParseSQL(sql, pre, QString());
        EXPECT_TRUE(analysis.contains(QStringLiteral("CODE=\"%1\"").arg(p.column))) << analysis.toStdString();
        // Wrapped as a subquery, the statement is run by the database itself and its rows are
        // counted, so a text that merely looks right would not pass.
        EXPECT_EQ(one(QStringLiteral("select count(*) from (") + sql + QStringLiteral(") q")), QString::number(p.rows))
            << sql.toStdString();
    }
}

namespace {

// The records of a COLUMNS element as "code:INDEX" in their order.
QStringList orderOf(const XMLNode& columns) {
    // INDEX holds the order key given by the column generator, so the text shows both the key and
    // the place it led to.
    QStringList out;
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling())
        out << col.Attributes(QStringLiteral("CODE")) + QLatin1Char(':') + col.Attributes(QStringLiteral("INDEX"));
    return out;
}

// Compares the code exactly, without trimming or change of case, and returns the first match or an
// empty node.
XMLNode columnOf(const XMLNode& columns, const QString& code) {
    for (XMLNode col = columns.FirstChild(); col; col = col.NextSibling())
        if (col.Attributes(QStringLiteral("CODE")) == code)
            return col;
    return XMLNode();
}

// The grid's row 0 (the codes) from column 1 on.
QStringList gridCodes(PPStringGrid* grid) {
    // Entry i of the result stands in grid column i + 1, because column 0 holds the titles.
    // Callers add 1 to an index before they address the grid.
    QStringList out;
    for (int c = 1; c < grid->ColCount(); ++c)
        out << grid->Cells(c, 0);
    return out;
}

} // namespace

// The two sample tables described and their identity columns set, the main and detail statements
// generated into the memos, as a person gets there.
class EntityMngrParseTest : public EntityMngrTest {
protected:
    // Goes through the same steps as the test of the whole road, but stops with the statements in
    // the memos and stores nothing. The order counts: the lines table is picked last, so its
    // reference and identity column come first, and then the head is shown for its own identity
    // column.
    std::unique_ptr<TPPFormEntityMngr> described() {
        auto w = wizard();
        for (const char* table : {"t_wizdoc", "t_wizdocline"}) {
            user.selectAnswer = QLatin1String(table);
            user.boxAnswers = {6};
            w->cb_PromptForTable->click();
        }
        user.boxAnswers = {6};
        w->cb_RefDelete->click();
        w->db_IDCol->setEditText(QStringLiteral("wizdoclineid"));
        w->cb_SaveTableDef->click();
        w->db_TableName->setEditText(QStringLiteral("t_wizdoc"));
        w->ShowOrCreateTable();
        w->db_IDCol->setEditText(QStringLiteral("wizdocid"));
        w->cb_SaveTableDef->click();
        w->ed_EntityType->setText(QStringLiteral("5"));
        w->cb_GeneratMainTableSQL->click();
        w->cxButton12->click();
        // The setup's own questions are dropped from the log, so that a test finds its first
        // question at entry 0.
        user.asked.clear();
        return w;
    }
};

// The column generator on a hand-made part: order keys (system columns first, the trailing
// stamps above K, "*id" and hidden boxes last), fixed definitions, earlier values put back,
// READONLY and REQUIRED computed afresh, captions taken from the table description.
TEST_F(EntityMngrTest, ColumnGeneratorDefaultsAndOrder) {
    // Builds a MAIN part with eleven fixed columns and any number of extra ones, to vary the
    // column count K that the trailing order keys depend on. The table description writes its code
    // as h and one column as "AMOUNT " with a blank, while the columns name H.amount, so captions
    // are found only if both are matched trimmed and in any case.
    const auto defsWith = [](int padding) {
        QString cols = QStringLiteral("<COL CODE=\"amount\" DBNAME=\"H.amount\" DATATYPE=\"8\"/>"
                                      "<COL CODE=\"estatus\" DBNAME=\"H.estatus\" DATATYPE=\"3\"/>"
                                      "<COL CODE=\"modifytime\" DBNAME=\"H.modifytime\" DATATYPE=\"11\"/>"
                                      "<COL CODE=\"c_ename\" DBNAME=\"C.ename\" DATATYPE=\"1\"/>"
                                      "<COL CODE=\"hid\" DBNAME=\"H.hid\" DATATYPE=\"3\"/>"
                                      "<COL CODE=\"ecode\" DBNAME=\"H.ecode\" DATATYPE=\"1\"/>"
                                      "<COL CODE=\"commentcount\" DBNAME=\"H.commentcount\" DATATYPE=\"3\"/>"
                                      "<COL CODE=\"xstatus\" DBNAME=\"H.xstatus\" DATATYPE=\"3\"/>"
                                      "<COL CODE=\"eversion\" DBNAME=\"H.eversion\" DATATYPE=\"3\"/>"
                                      "<COL CODE=\"entitytype\" DBNAME=\"H.entitytype\" DATATYPE=\"3\"/>"
                                      "<COL CODE=\"tranmemo\" DBNAME=\"H.tranmemo\" DATATYPE=\"1\"/>");
        for (int i = 0; i < padding; ++i)
            cols += QStringLiteral("<COL CODE=\"x%1\" DBNAME=\"H.x%1\" DATATYPE=\"9\"/>").arg(i);
        // The entry for U comes first and has no columns, so the table has to be found by the name
        // in DBNAME and not by its place.
        return QStringLiteral("<DEFS><TABLES><TABLE CODE=\"U\"/><TABLE CODE=\"h\" IDCOL=\"hid\"><COL CODE=\"ecode\" "
                              "NAME=\"单号\" REQUIRED=\"TRUE\"/><COL CODE=\"AMOUNT \" NAME=\"金额\"/></TABLE></TABLES>"
                              "<MAIN><COLUMNS>%1</COLUMNS></MAIN></DEFS>")
            .arg(cols);
    };
    // Each entry is a column code, then attribute and value pairs split by a dot and joined by
    // "~". The caption and width of c_ename are taken over, but its READONLY.FALSE is not: the
    // column belongs to C and not to the main table. The blank caption of amount gives way to the
    // one from the table description.
    const QStringList earlier{QStringLiteral("c_ename=NAME.客户~WIDTH.77~VISIBLE.FALSE~REQUIRED.~READONLY.FALSE"),
                              QStringLiteral("amount=NAME. ~WIDTH.~VISIBLE.~REQUIRED.TRUE~READONLY.TRUE")};
    // System columns get small fixed keys, such as 1 for estatus and 6 for ecode. Other columns
    // get 100 plus their place: with nothing saved, amount is first and gets 101, c_ename fourth
    // and gets 104. With earlier values their place in the saved list counts, so c_ename has 101
    // and amount 102. The trailing keys grow with K: modifytime is 1999 + K, which is 2010 for 11
    // columns and 2029 for 30. Hidden columns get 9999.
    const struct {
        const char* what;
        int padding; // K = 11 + padding
        bool tran, comment, xstatus;
        QStringList saved; // name=value
        QStringList order;
        QStringList attributes; // code.ATTRIBUTE=value
    } cases[] = {
        {"K = 11, boxes off but 评, nothing saved",
         0,
         false,
         true,
         false,
         QStringList(),
         {"estatus:1", "commentcount:4", "ecode:6", "amount:101", "c_ename:104", "tranmemo:1998", "modifytime:2010",
          "entitytype:2013", "hid:9999", "xstatus:9999", "eversion:9999"},
         {"estatus.NAME=审",
          "estatus.TYPE=CBX",
          "estatus.EXPRESSION=FALSE=1~GRAY=7~TRUE=2",
          "estatus.WIDTH=20",
          "estatus.ALIGNMENT=1",
          "commentcount.VISIBLE=TRUE",
          "xstatus.VISIBLE=FALSE",
          "xstatus.COND=FALSE",
          "amount.MASK=#,##0.000",
          "amount.NAME=金额",
          "amount.REQUIRED=",
          "amount.READONLY=FALSE",
          "ecode.REPEAT=FALSE",
          "ecode.DEFAULTVALUE='新建单据'",
          "ecode.NAME=单号",
          "ecode.REQUIRED=TRUE",
          "c_ename.READONLY=TRUE",
          "c_ename.REQUIRED=TRUE",
          "c_ename.WIDTH=120",
          "modifytime.MASK=9999/99/99;1; ",
          "modifytime.FORMAT=YYYY/MM/DD HH:MM",
          "modifytime.NAME=修改时间",
          "hid.WIDTH=10",
          "hid.VISIBLE=FALSE",
          "hid.COND=FALSE",
          "eversion.WIDTH=120",
          "eversion.VISIBLE=FALSE",
          "entitytype.VISIBLE=FALSE",
          "entitytype.COND=TRUE",
          "entitytype.WIDTH=10",
          "tranmemo.NAME=备注"}},
        {"K = 30, 记账 and ShowXStatus ticked, 评 off, earlier values",
         19,
         true,
         false,
         true,
         earlier,
         {"estatus:1", "xstatus:5", "ecode:6", "c_ename:101", "amount:102", "x0:112", "x18:130", "tranmemo:2017",
          "modifytime:2029", "entitytype:2032", "hid:9999", "commentcount:9999", "eversion:9999"},
         {"estatus.NAME=记", "xstatus.VISIBLE=TRUE", "commentcount.COND=FALSE", "c_ename.NAME=客户", "c_ename.WIDTH=77",
          "c_ename.VISIBLE=FALSE", "c_ename.READONLY=TRUE", "c_ename.REQUIRED=TRUE", "amount.NAME=金额",
          "amount.REQUIRED=", "amount.READONLY=FALSE", "x0.ALIGNMENT=0", "x0.MASK=", "x0.REQUIRED=FALSE"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = wizardOn(defsWith(c.padding));
        // The boxes are set after loading, because loading the definition sets them from the
        // header.
        w->cbx_GenerateTran->setChecked(c.tran);
        w->cbx_comment->setChecked(c.comment);
        w->cbx_ShowXStatus->setChecked(c.xstatus);
        PCStringList saved;
        // Name and value are split at the first "=" and the rest is kept whole, so a value may
        // itself contain that sign.
        for (const QString& item : c.saved)
            saved.SetValue(item.section('=', 0, 0), item.section('=', 1));
        w->GenerateColumns(QStringLiteral("MAIN"), saved);
        const XMLNode columns = w->GetDefinition()->GetSubNode(QStringLiteral("MAIN.COLUMNS"));
        // INDEX and position are compared together: the keys alone would not show that the records
        // were really moved into that order.
        QStringList order = orderOf(columns);
        // Of the padding columns, the first and the last stand for all.
        order.erase(std::remove_if(order.begin(), order.end(),
                                   [](const QString& s) {
                                       const QString code = s.section(':', 0, 0);
                                       // The code xstatus begins with x as well but is a real
                                       // column of the test, so it has to be spared along with x0
                                       // and x18.
                                       return code.startsWith('x') && code != "x0" && code != "x18" &&
                                              code != "xstatus";
                                   }),
                    order.end());
        EXPECT_EQ(order, c.order);
        for (const QString& a : c.attributes) {
            // Just the first dot and then the first "=" split the expectation. A mask such as
            // #,##0.000 and an expression such as FALSE=1~GRAY=7~TRUE=2 contain these signs
            // themselves and must stay whole.
            const QString code = a.section('.', 0, 0), rest = a.section('.', 1);
            EXPECT_EQ(columnOf(columns, code).Attributes(rest.section('=', 0, 0)), rest.section('=', 1))
                << a.toStdString();
        }
    }
    // No column list: nothing happens; a type that is no number stops with the conversion error.
    auto w = wizardOn(QStringLiteral("<DEFS><MAIN><COLUMNS><COL CODE=\"a\" DATATYPE=\"\"/></COLUMNS></MAIN></DEFS>"));
    // The definition has no SUB part, and the call must not create one.
    w->GenerateColumns(QStringLiteral("SUB"), PCStringList());
    EXPECT_FALSE(w->GetDefinition()->GetSubNode(QStringLiteral("SUB")));
    EXPECT_FALSE(errorOf([&] { w->GenerateColumns(QStringLiteral("MAIN"), PCStringList()); }).isEmpty());
}

TEST_F(EntityMngrTest, SystemColumnsAndTableColumns) {
    // Names are trimmed and compared in any case, as " XSTATUS " shows. Columns that merely look
    // like system columns, such as ecode, entitytype and tranmemo, count as ordinary ones here,
    // although the generator gives them keys of their own.
    const struct {
        const char* code;
        bool system;
    } codes[] = {{"estatus", true},      {" XSTATUS ", true},   {"eversion", true},  {"xh", true},
                 {"commentcount", true}, {"jzr", true},         {"ecode", false},    {"ename", false},
                 {"trantime", false},    {"entitytype", false}, {"wizdocid", false}, {"tranmemo", false}};
    for (const auto& c : codes)
        EXPECT_EQ(TPPFormEntityMngr::IsSystemColumn(QLatin1String(c.code)), c.system) << c.code;
    auto w = wizardOn(QStringLiteral("<DEFS><TABLES><TABLE CODE=\"H\"><X CODE=\"a\"/><col CODE=\" A \" N=\"1\"/>"
                                     "<COL CODE=\"a\" N=\"2\"/></TABLE></TABLES></DEFS>"));
    // Table code, column code and element name are all matched in any case, and the codes trimmed.
    // The first match wins, so " A " with N of 1 is found before the literal "a" with N of 2, and
    // the X element is passed over.
    EXPECT_EQ(w->GetTableColumnNode(QStringLiteral("h"), QStringLiteral("a ")).Attributes(QStringLiteral("N")),
              QStringLiteral("1"));
    // A missing column and, in the next line, a missing table both give an empty node and no
    // error, so callers have to test the result.
    EXPECT_FALSE(w->GetTableColumnNode(QStringLiteral("H"), QStringLiteral("b")));
    EXPECT_FALSE(w->GetTableColumnNode(QStringLiteral("G"), QStringLiteral("a")));
}

// Captions handed back to a table's description: codes matched trimmed and in any case, the first
// of two equal codes only, an empty caption clears; the description reaches the server.
TEST_F(EntityMngrTest, CaptionsAreWrittenBackToTheTable) {
    auto w = wizardOn(QStringLiteral(
        "<DEFS><TABLES><TABLE CODE=\"t_wizdoc\"><COL CODE=\"ecode\" NAME=\"old\"/><COL CODE=\"ENAME\" NAME=\"x\"/>"
        "<COL CODE=\"ename\" NAME=\"second\"/><COL CODE=\"amount\" NAME=\"keep\"/></TABLE></TABLES><MAIN><COLUMNS>"
        "<COL CODE=\" Ecode \" NAME=\"单号 &amp; &lt;号&gt; &quot;\" VISIBLE=\"TRUE\"/><COL CODE=\"ename\" NAME=\"\" "
        "VISIBLE=\"FALSE\"/><COL CODE=\"nowhere\" NAME=\"n\"/><OTHER CODE=\"amount\" NAME=\"no\"/></COLUMNS></MAIN>"
        "</DEFS>"));
    // Takes NAME and VISIBLE from each COL of the part and writes them to the column of that code
    // in the table's description. The codes of the table keep their own spelling, as ENAME in the
    // expected list shows.
    w->SaveColumnNamesToTable(QStringLiteral("T_WIZDOC"), QStringLiteral("MAIN"));
    const XMLNode table = w->GetTableNode(QStringLiteral("t_wizdoc"));
    // The first ename takes the empty caption and FALSE, the second keeps "second". The column
    // amount stays as it was because its counterpart in the part is no COL, and the code nowhere
    // has no column to go to and is passed over.
    const QStringList expected{"ecode:单号 & <号> \":TRUE", "ENAME::FALSE", "ename:second:", "amount:keep:"};
    QStringList got;
    for (XMLNode col = table.FirstChild(); col; col = col.NextSibling())
        got << col.Attributes("CODE") + ':' + col.Attributes("NAME") + ':' + col.Attributes("VISIBLE");
    EXPECT_EQ(got, expected);
    // Fetched anew from the server, which shows that the call stored the description and did not
    // merely change the working document. The caption's special characters must survive both ways.
    const PCXML fresh(PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetTableInfo(QStringLiteral("t_wizdoc")));
    XMLNode ecode;
    for (XMLNode col = fresh.DocumentElement().FirstChild(); col; col = col.NextSibling())
        if (col.Attributes("CODE") == "ecode")
            ecode = col;
    EXPECT_EQ(ecode.Attributes("NAME"), QStringLiteral("单号 & <号> \""));

    // An unknown table and a part that does not exist end with the same message, whereas storing
    // the description of an unknown table has its own, checked below.
    const struct {
        const char* table;
        const char* part;
        const char* error;
    } bad[] = {{"t_gone", "MAIN", "错误定义内容"}, {"t_wizdoc", "SUB", "错误定义内容"}};
    for (const auto& b : bad)
        EXPECT_EQ(errorOf([&] { w->SaveColumnNamesToTable(QLatin1String(b.table), QLatin1String(b.part)); }),
                  QString::fromUtf8(b.error));
    EXPECT_EQ(errorOf([&] { w->StoreTableDescription(QStringLiteral("t_gone")); }), QStringLiteral("错误表定义"));
}

// 解析(&A) on 主表 and 明细 of the sample: records in order, the part node rebuilt; a caption and
// a width changed and saved reach the table's description on the server; a second parse keeps
// both.
TEST_F(EntityMngrParseTest, PartsAreParsedSavedAndParsedAgain) {
    auto w = described();
    // One Yes for each of the two parses that follow.
    user.boxAnswers = {6, 6};
    w->cxButton5->click();
    w->cxButton15->click();
    EXPECT_EQ(user.asked.value(0), QStringLiteral("box:系统信息:是否解析SQL:4"));
    EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
    const QStringList mainCodes = gridCodes(w->sg_Main);
    // The status columns lead, then come code, name and time. The identity columns are at the far
    // end, the place the generator gives to codes that end in "id".
    EXPECT_EQ(mainCodes.mid(0, 6), (QStringList{"estatus", "closestatus", "lockstatus", "ecode", "ename", "trantime"}));
    EXPECT_EQ(mainCodes.mid(mainCodes.size() - 5),
              (QStringList{"modifytime", "entitytype", "wizdocid", "customerid", "storeid"}));
    const QStringList detailCodes = gridCodes(w->sg_Detail);
    // The lines' quantity appears under its prefixed code, as the detail statement names it.
    EXPECT_TRUE(detailCodes.contains(QStringLiteral("t_wizdocline_qty")));
    EXPECT_TRUE(detailCodes.last().endsWith(QStringLiteral("id")));
    PCXML* defs = w->GetDefinition();
    // The part keeps the names of the tables its statement reads, joined by "~" and including
    // referenced ones, so t_customer is there although it was never picked.
    EXPECT_EQ(defs->GetSubNode(QStringLiteral("MAIN.TABLES")).Text(), QStringLiteral("t_wizdoc~t_customer"));
    EXPECT_EQ(defs->GetSubNode(QStringLiteral("DETAIL.TABLES")).Text(),
              QStringLiteral("t_wizdoc~t_customer~t_wizdocline"));
    EXPECT_EQ(defs->GetSubNode(QStringLiteral("MAIN.PRESQL")).Text(), QString());
    // The parse writes the statement into the part as well, so memo and document agree afterwards
    // without a separate save.
    EXPECT_EQ(TPPFormEntityMngr::memoText(w->mem_MainTable), defs->GetSubNode(QStringLiteral("MAIN.SQL")).Text());

    // 金额 as caption of amount, its column widened, saved.
    const int amount = int(mainCodes.indexOf(QStringLiteral("amount"))) + 1;
    // A code that is not found has index -1 and would give column 0, the titles; the check stops
    // the test before those are overwritten.
    ASSERT_GT(amount, 0);
    const QString caption = QStringLiteral("金额 & <含税>");
    // Row 5 is the caption. The text again has characters that need escaping in XML.
    w->sg_Main->SetCells(amount, 5, caption);
    w->sg_Main->SetColWidths(amount, 88);
    // Saves the part: the grid goes back into the columns, and the captions go on to the table's
    // description on the server.
    w->cxButton10->click();
    EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty()) << user.asked.join('|').toStdString();
    const PCXML fresh(PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetTableInfo(QStringLiteral("t_wizdoc")));
    QString stored;
    for (XMLNode col = fresh.DocumentElement().FirstChild(); col; col = col.NextSibling())
        if (col.Attributes("CODE") == "amount")
            stored = col.Attributes("NAME");
    EXPECT_EQ(stored, caption);

    // The second parse builds the columns anew. Caption and width can be there afterwards only if
    // they were handed over as earlier values or found in the table's description.
    user.boxAnswers = {6};
    w->cxButton5Click();
    const XMLNode again = columnOf(defs->GetSubNode(QStringLiteral("MAIN.COLUMNS")), QStringLiteral("amount"));
    EXPECT_EQ(again.Attributes("NAME"), caption);
    EXPECT_EQ(again.Attributes("WIDTH"), QStringLiteral("88"));
    EXPECT_EQ(w->sg_Main->ColWidths(int(gridCodes(w->sg_Main).indexOf("amount")) + 1), 88);
}

// What stops a parse or a save, with its text; a refused statement and No leave the part alone.
TEST_F(EntityMngrParseTest, ParseAndSaveRefuseBadInput) {
    // Starts from a wizard whose statements are ready but not yet parsed, so MAIN has no columns
    // and the save case below has nothing to describe.
    auto w = described();
    PCXML* defs = w->GetDefinition();
    // The cases share one wizard and run in this order: the memo cleared in the first is still
    // empty in the second, and the table list emptied for 明细 is refilled by the save case. The
    // last field says whether the whole document has to stay the same.
    const struct {
        const char* what;
        QList<int> answers;
        std::function<void()> step;
        QString error;
        bool unchanged;
    } cases[] = {
        {"No to the question, even with an empty memo",
         {7},
         [&] {
             w->mem_MainTable->clear();
             w->cxButton5Click();
         },
         QString(),
         true},
        {"an empty memo", {6}, [&] { w->cxButton5Click(); }, QStringLiteral("请输入SQL语句"), true},
        {"a statement the server refuses",
         {6},
         [&] {
             w->mem_MainTable->setPlainText(QStringLiteral("select nothing from t_nowhere"));
             w->cxButton5Click();
         },
         QStringLiteral("*"),
         true},
        {"子表 with one table listed",
         {6},
         [&] {
             w->mem_SubTable->setPlainText(QStringLiteral("select 1 as a"));
             // Keeps the combo box from signalling the removal, so that no handler of the wizard
             // reacts and the case sees nothing but a shorter list. With t_wizdocline gone there
             // is no second table, and the sub table's parse ends quietly.
             const QSignalBlocker quiet(w->db_TableName);
             w->db_TableName->removeItem(1);
             w->cxButton22Click();
         },
         QString(),
         true},
        {"其他数据集 on the main table", {6}, [&] { w->cxButton42Click(); }, QString(), true},
        {"明细 without tables",
         {6},
         [&] {
             w->mem_Detail->setPlainText(QStringLiteral("select 1 as a"));
             w->db_TableName->clear();
             w->cxButton15Click();
         },
         QStringLiteral("*"),
         true},
        {"保存(&S) of 主表 never parsed: the statement is kept, no description",
         {},
         [&] {
             // One table is put back so that the save has something to work on. Here the document
             // does change: the statement is written before the missing columns raise the error.
             w->db_TableName->addItem(QStringLiteral("t_wizdoc"));
             w->mem_MainTable->setPlainText(QStringLiteral("select 1 as a"));
             w->cxButton10Click();
         },
         QStringLiteral("错误定义内容"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        user.boxAnswers = c.answers;
        const QString before = defs->DocumentElement().XML();
        const QString error = errorOf(c.step);
        // A star stands for any message, for cases whose wording the test leaves open; an empty
        // expectation means that no error may come.
        if (c.error == QLatin1String("*"))
            EXPECT_FALSE(error.isEmpty());
        else
            EXPECT_EQ(error, c.error);
        EXPECT_EQ(defs->DocumentElement().XML() == before, c.unchanged);
    }
    // Proves that the statement of the failed save was kept, which the loop could show only as
    // some change of the document.
    EXPECT_EQ(defs->GetSubNode(QStringLiteral("MAIN.SQL")).Text(), QStringLiteral("select 1 as a"));

    // 其他数据集 with a third table: its code must be a plain name.
    w->db_TableName->addItem(QStringLiteral("t_wizdocline"));
    w->db_TableName->addItem(QStringLiteral("t_customer"));
    w->db_TableName->setEditText(QStringLiteral("t_customer"));
    w->mem_sql->setPlainText(QStringLiteral("select ecode, ename from t_customer"));
    // The code names the part's element and is used in paths such as CUSTDS.TABLES, where a dot
    // separates the steps. A code with a dot would be read as two steps, and an element name may
    // not contain a blank.
    for (const char* code : {"", "A.B", "x y"}) {
        w->ed_dsname->setText(QLatin1String(code));
        user.boxAnswers = {6};
        EXPECT_EQ(errorOf([&] { w->cxButton42Click(); }), QStringLiteral("输入不完全")) << code;
        // Saving checks the code in the same way as parsing does, with the same message.
        EXPECT_EQ(errorOf([&] { w->cxButton43Click(); }), QStringLiteral("输入不完全")) << code;
    }
    w->ed_dsname->setText(QStringLiteral("CUSTDS"));
    user.boxAnswers = {6};
    w->cxButton42Click();
    EXPECT_EQ(gridCodes(w->sg_ds).mid(0, 2), (QStringList{"ecode", "ename"}));
    // The part stands under the entered code and lists the table its own statement reads.
    EXPECT_EQ(defs->GetSubNode(QStringLiteral("CUSTDS.TABLES")).Text(), QStringLiteral("t_customer"));
}

// The same parse and save on PostgreSQL: the codes, their type ordinals and their order as on the
// embedded database, the caption stored in the table's description there.
class EntityMngrPostgreSQLTest : public EntityMngrParseTest {
protected:
    void SetUp() override {
        // Chosen before the base SetUp runs, because that is where the world is set up on the
        // engine.
        engine = TestEngine::PostgreSQL;
        EntityMngrParseTest::SetUp();
    }
};

TEST_F(EntityMngrPostgreSQLTest, PartsAreParsedAndSavedAlike) {
    auto w = described();
    user.boxAnswers = {6};
    w->cxButton5Click();
    // The complete list is given here: nineteen columns of t_wizdoc and two of t_customer. Any
    // difference in order or naming between the engines would show at once.
    EXPECT_EQ(gridCodes(w->sg_Main),
              (QStringList{"estatus",  "closestatus",      "lockstatus",       "ecode",    "ename",      "trantime",
                           "amount",   "t_customer_ecode", "t_customer_ename", "tranmemo", "auditby",    "jzr",
                           "jzsj",     "createby",         "createtime",       "modifyby", "modifytime", "entitytype",
                           "wizdocid", "customerid",       "storeid"}));
    const XMLNode columns = w->GetDefinition()->GetSubNode(QStringLiteral("MAIN.COLUMNS"));
    // The type ordinals are the same ones the hand-made part of the generator test uses, 8 for
    // amount and 11 for a time. They must not depend on the engine, since masks and widths are
    // derived from them.
    const struct {
        const char* code;
        const char* dataType;
        const char* dbName;
    } types[] = {{"estatus", "3", "t_wizdoc.estatus"},
                 {"ecode", "1", "t_wizdoc.ecode"},
                 {"trantime", "11", "t_wizdoc.trantime"},
                 {"amount", "8", "t_wizdoc.amount"},
                 {"t_customer_ename", "1", "t_customer.ename"}};
    for (const auto& t : types) {
        const XMLNode col = columnOf(columns, QLatin1String(t.code));
        EXPECT_EQ(col.Attributes("DATATYPE"), QLatin1String(t.dataType)) << t.code;
        // The catalogue of this engine names tables and columns in upper case.
        EXPECT_EQ(col.Attributes("DBNAME").toLower(), QLatin1String(t.dbName)) << t.code;
    }
    // Index 0 would give column 1, so the added 1 again steps over the title column.
    const int amount = int(gridCodes(w->sg_Main).indexOf(QStringLiteral("amount"))) + 1;
    w->sg_Main->SetCells(amount, 5, QStringLiteral("金额"));
    w->cxButton10Click();
    const PCXML fresh(PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetTableInfo(QStringLiteral("t_wizdoc")));
    QString stored;
    // The column code is compared in lower case, as the description may come back with this
    // engine's spelling.
    for (XMLNode col = fresh.DocumentElement().FirstChild(); col; col = col.NextSibling())
        if (col.Attributes("CODE").toLower() == "amount")
            stored = col.Attributes("NAME");
    EXPECT_EQ(stored, QStringLiteral("金额"));
}
