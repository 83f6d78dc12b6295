// The data-set attribute's page in the model designer, on the sample's order data set DESIGNDS:
// the statement parsed by the server into the column list, the base information written back,
// the definition text refreshed, and the display formats listed, loaded, created, updated,
// replaced and laid out, each checked on the definition document.
#include "tests/clientmodel/ModelTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/PPDomainModelItemDataSet.h"
#include "client/model/designer/TPPFrameDomainModelViewItemDataSet.h"

#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTextDocument>

#include <functional>

namespace {

// Paths are dot-separated from the document's root element. Both constants are handed to
// children(), which lists the COL elements under the first and the FORMAT elements under the
// second.
const QString kCols = QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.COLUMNS");
const QString kFormats = QStringLiteral("DEF.ATTRIBUTE.FORMATS");

// Each test installs its scripted user, calls open(), drives the page through its widgets and
// handlers, and then reads the result from the definition document rather than from the page
// alone. The helpers use item and frame without checking them, so none of them may be called
// before open().
class DataSetFrameTest : public ModelWorld {
protected:
    // The table serves only KnownCodesKeyAndTypesShapeTheParsedColumns. The type of each numeric
    // or date column ends up as a different DATATYPE there: integer 3, float 6, money 7, numeric 8
    // and timestamp 11, so changing a type here changes what that test must expect.
    void prepare() override {
        // One column of each kind the parse treats apart.
        exec(QStringLiteral("create table t_kinds (k integer, f float, m money, b numeric(10,2), d timestamp, "
                            "s varchar(10))"));
        exec(QStringLiteral("insert into t_kinds (k, f, m, b, d, s) values (1, 1.5, 2, 3.25, null, 'x')"));
    }
    // Walks root, SALES, ORDER, DESIGNDS, expanding each parent before its child is looked up. The
    // page is taken from the item only after OpenItem(), and each pointer is asserted before the
    // next step uses it.
    void open() {
        market.askUser = true;
        svr = opened();
        ASSERT_NE(svr, nullptr);
        PPDomainModelItem* sales = child(svr->RootItem.get(), QStringLiteral("SALES"));
        ASSERT_NE(sales, nullptr);
        expand(sales);
        PPDomainModelItem* order = child(sales, QStringLiteral("ORDER"));
        ASSERT_NE(order, nullptr);
        expand(order);
        item = qobject_cast<PPDomainModelItemDataSet*>(child(order, QStringLiteral("DESIGNDS")));
        ASSERT_NE(item, nullptr);
        svr->OpenItem(item);
        frame = item->Frame();
        ASSERT_NE(frame, nullptr);
    }
    // The node is looked up anew on each call, so a check made after a parse, a re-indent or
    // LoadDef() sees the document as it is then and not a node kept from before.
    XMLNode def(const QString& path) const { return item->XML->GetSubNode(path); }
    // Re-indenting puts a line break before the text of an element: the text without it.
    QString defText(const QString& path) const { return def(path).Text().trimmed(); }
    // The element children of the node at the path.
    QList<XMLNode> children(const QString& path) const {
        QList<XMLNode> out;
        // Anything that is not an element, such as the text between tags, is skipped. The counts
        // and positions used by the tests, such as cols.at(8), therefore number elements only.
        for (XMLNode c = def(path).FirstChild(); c; c = c.NextSibling())
            if (c.IsElement())
                out << c;
        return out;
    }
    // Ignores case and returns the first match, so with two COLs of the code qty it gives the
    // earlier one. A code that is not there gives a null node, which callers test with isNull().
    XMLNode col(const QString& code) const {
        for (const XMLNode& c : children(kCols))
            if (c.Attributes(QStringLiteral("CODE")).compare(code, Qt::CaseInsensitive) == 0)
                return c;
        return {};
    }
    // Unlike col(), this compares the case exactly. The test of the hand-typed code depends on
    // that to tell the format abc from the format ABC.
    XMLNode format(const QString& code) const {
        for (const XMLNode& f : children(kFormats))
            if (f.Attributes(QStringLiteral("CODE")) == code)
                return f;
        return {};
    }
    // Names come in the order the element holds them, so comparing this list with an expected one
    // checks the order of the attributes as well as their presence.
    static QStringList attNames(const XMLNode& node) {
        QStringList out;
        for (int i = 0; i < node.AttributeCount(); ++i)
            out << node.AttributeName(i);
        return out;
    }
    // TYPE:CODE of each object of the format.
    QStringList objects(const QString& code) const {
        QStringList out;
        const XMLNode f = format(code);
        // A missing format gives an empty list instead of a walk over a null node. A child that is
        // no OBJECT is listed by its element name alone, which is how the PAGE of a spreadsheet
        // format shows up.
        for (XMLNode o = f ? f.FirstChild() : XMLNode(); o; o = o.NextSibling())
            if (o.IsElement() && o.NodeName() != QLatin1String("OBJECT"))
                out << o.NodeName();
            else if (o.IsElement())
                out << o.Attributes(QStringLiteral("TYPE")) + QLatin1Char(':') + o.Attributes(QStringLiteral("CODE"));
        return out;
    }
    // Starts at row 1 because row 0 holds the captions, so index 0 of the result is grid row 1.
    QStringList gridColumn(PPStringGrid* grid, int col) const {
        QStringList out;
        for (int r = 1; r < grid->RowCount(); ++r)
            out << grid->Cells(col, r);
        return out;
    }
    // Column 4 of the column grid holds the code, compared with its case. The result is a grid
    // row, so it is at least 1 when found and -1 otherwise, and it goes stale once rows are moved.
    int rowOf(const QString& code) const {
        for (int r = 1; r < frame->StringGridColumn->RowCount(); ++r)
            if (frame->StringGridColumn->Cells(4, r) == code)
                return r;
        return -1;
    }
    static QStringList texts(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    static QStringList texts(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Runs the handler directly, with the question it asks answered by the scripted user's
    // boxAnswer. Leaving out the key empties the key box, so a key from an earlier load does not
    // carry over into the parse.
    void parse(const QString& sql, const QString& key = QString()) {
        frame->Memo_SQL->setPlainText(sql);
        frame->cb_KeyColumn->setEditText(key);
        frame->bt_GenerateClick();
    }
    // The definition memo's text, its line breaks as the document's without carriage returns.
    QString shownText() const { return frame->Memo_DefContent->toPlainText().remove(QLatin1Char('\r')); }
    bool modified() const { return frame->Memo_DefContent->document()->isModified(); }
    // Reads the type over a connection of its own, so the expected DATATYPE comes from the
    // database and not from the page being tested.
    int fieldType(const QString& table, const QString& column) {
        ASDBConnection db(nullptr, constr_, 0, 0);
        return db.GetColumnFieldType(table, column);
    }
    // Types the code as a user does, and the name and style.
    void typeFormat(const QString& code, const QString& name, const QString& style) {
        // The code is set first because typing a code can clear the tab, as
        // AHandTypedLowerCaseCodeIsLoadedButNotUpdated shows; the name and style follow so that
        // they stand when a button is pressed.
        frame->ed_FormatCode->setEditText(code);
        frame->ed_FormatName->setText(name);
        frame->cb_FormatType->setEditText(style);
    }

    // Null until open() has run. The fixture only borrows the three objects and never deletes
    // them.
    PPDomainModelSvr* svr = nullptr;
    PPDomainModelItemDataSet* item = nullptr;
    TPPFrameDomainModelViewItemDataSet* frame = nullptr;
};

} // namespace

// A join of two sample tables: after a Yes the statement (with its pre-statement in the batch) is
// described by the server, and the columns are rebuilt with the catalogue's types, base columns
// and tables; the rest of the definition and the tab stay until "刷新(&F)"; a save stores the new
// columns, the item reloads them and the client's data-set service retrieves with them.
TEST_F(DataSetFrameTest, AParseRebuildsTheColumnsFromTheCatalogue) {
    ScriptedUserInstalled user;
    // 6 is the answer Yes to the question whether to parse; 7, used in
    // AParseThatCannotRunChangesNothing, is No.
    user.boxAnswer = 6;
    open();
    frame->Button3Click();
    // Nine rows are the caption row and the eight columns of the sample's stored statement. The
    // same number is checked again after the parse to show that the tab has not been reloaded.
    ASSERT_EQ(frame->StringGridColumn->RowCount(), 9);
    EXPECT_EQ(gridColumn(frame->StringGridColumn, 4).first(), QStringLiteral("orderid"));
    const QString sql = QStringLiteral("select t_order.orderid, t_order.ecode, t_customer.ename as customername, "
                                       "t_order.amount * 2 as twice from t_order join t_customer on "
                                       "t_customer.customerid = t_order.customerid");
    // The pre-statement leaves a visible trace in the database: the phone of customer 1. Reading
    // it back after the parse proves that the batch sent to the server really ran it, while the
    // stored PRESQL is checked further down to be the old one.
    frame->Memo_PreSQL->setPlainText(QStringLiteral("update t_customer set phone = 'parsed' where customerid = 1"));
    parse(QStringLiteral("  ") + sql + QStringLiteral("\n"));
    EXPECT_EQ(user.asked, QStringList{QStringLiteral("box:系统信息:是否解析SQL:4")});
    EXPECT_EQ(one(QStringLiteral("select phone from t_customer where customerid = 1")), QStringLiteral("parsed"));

    // defText() already drops outer blanks, so this compares the statement itself and says nothing
    // about the blanks typed around it.
    EXPECT_EQ(defText(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.SQL")), sql);
    EXPECT_EQ(def(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.SQL")).Attributes(QStringLiteral("TABLES")).toLower(),
              QStringLiteral("t_order~t_customer"));
    // The third row is the telling one: its code is the alias customername, while its DBNAME must
    // name the real column, t_customer.ename. An alias must therefore not find its way into
    // DBNAME.
    const struct {
        const char* code;
        const char* table; // null: computed
        const char* column;
    } expected[] = {{"orderid", "t_order", "orderid"},
                    {"ecode", "t_order", "ecode"},
                    {"customername", "t_customer", "ename"},
                    {"twice", nullptr, nullptr}};
    const QList<XMLNode> cols = children(kCols);
    ASSERT_EQ(cols.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].code);
        const XMLNode c = cols.at(i);
        EXPECT_EQ(c.NodeName(), QStringLiteral("COL"));
        EXPECT_EQ(c.Attributes(QStringLiteral("CODE")).toLower(), QLatin1String(expected[i].code));
        if (expected[i].table) {
            EXPECT_EQ(c.Attributes(QStringLiteral("DBNAME")).toLower(),
                      QLatin1String(expected[i].table) + QLatin1Char('.') + QLatin1String(expected[i].column));
            EXPECT_EQ(c.Attributes(QStringLiteral("DATATYPE")),
                      QString::number(fieldType(QLatin1String(expected[i].table), QLatin1String(expected[i].column))));
        } else {
            // Both checks are needed: a computed column such as twice must carry the attribute
            // DBNAME, and that attribute must be empty.
            EXPECT_TRUE(c.HasAttribute(QStringLiteral("DBNAME")));
            EXPECT_EQ(c.Attributes(QStringLiteral("DBNAME")), QString());
        }
    }
    // What the parse does not write stays; the tab and the memo show the old state.
    EXPECT_EQ(defText(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.PRESQL")),
              QStringLiteral("update t_order set memo = memo where 1 = 0"));
    EXPECT_EQ(defText(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.IDCOLS")), QStringLiteral("orderid"));
    EXPECT_EQ(def(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.UPDATE")).Attributes(QStringLiteral("TABLE")),
              QStringLiteral("t_order"));
    EXPECT_EQ(children(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.PARAMS")).size(), 3);
    // The column grid still has its nine rows and the memo lacks the new column, because the parse
    // changes only the document. Button3Click() below is what brings the four parsed columns into
    // the grid.
    EXPECT_EQ(frame->StringGridColumn->RowCount(), 9);
    EXPECT_FALSE(modified());
    EXPECT_FALSE(frame->Memo_DefContent->toPlainText().contains(QStringLiteral("customername")));

    frame->Button3Click();
    EXPECT_EQ(gridColumn(frame->StringGridColumn, 4).join(QLatin1Char(',')).toLower(),
              QStringLiteral("orderid,ecode,customername,twice"));

    // Re-indented by a format's update (which leaves the update table's settings alone), saved,
    // reloaded and used.
    frame->ed_FormatCode->setEditText(QStringLiteral("CARD"));
    frame->bt_FormatGenerateClick();
    frame->ed_FormatUpdateClick();
    ASSERT_TRUE(item->Save());
    // Reading the definition back after the save makes the following checks speak of what was
    // stored, not of the document still held in memory.
    item->LoadDef();
    EXPECT_EQ(children(kCols).size(), 4);
    EXPECT_EQ(children(kCols).at(2).Attributes(QStringLiteral("CODE")).toLower(), QStringLiteral("customername"));
    WatchedDataSetSvr* orders = service("DESIGNDS");
    orders->Retrieve();
    QVTable& table = *orders->GetDataSet()->GetDS();
    // The rows retrieved are counted against the same join run directly. The new field
    // customername must be there and lineno, which only the old statement had, must be gone, so
    // the service is using the saved statement and columns.
    EXPECT_EQ(table.recordCount(), one(QStringLiteral("select count(*) from t_order join t_customer on "
                                                      "t_customer.customerid = t_order.customerid"))
                                       .toInt());
    EXPECT_NE(table.findField(QStringLiteral("customername")), nullptr);
    EXPECT_EQ(table.findField(QStringLiteral("lineno")), nullptr);
}

// The codes the parse knows get their names, types and defaults, the key column is generated,
// and the data type sets the alignment and the date and decimal formats; the attributes come in
// the order the data sets write them.
TEST_F(DataSetFrameTest, KnownCodesKeyAndTypesShapeTheParsedColumns) {
    ScriptedUserInstalled user;
    user.boxAnswer = 6;
    open();
    // Aliases give the few columns of t_kinds the codes the parse knows, so the code decides name,
    // TYPE and default while the column beneath decides alignment and format. The key is passed
    // with blanks around it and must still match ecode, which alone gets GENERATED.
    parse(QStringLiteral("select s as ecode, s as ename, s as createby, d as createtime, s as modifyby, "
                         "d as modifytime, d as trantime, s as s_employee_ecode, s as s_employee_ename, "
                         "k as estatus, f, m, b from t_kinds"),
          QStringLiteral(" ecode "));
    // A null pointer means that the attribute must be absent, which differs from an empty string,
    // where it must be present and empty. EXPRESSION is written for each column, so it has no null
    // here.
    const struct {
        const char* code;
        const char* name; // null: no NAME
        const char* type;
        const char* expression;
        const char* defaultValue; // null: none
        const char* generated;    // null: none
        const char* alignment;
        const char* format; // null: none; the mask is the same but for dates
    } cases[] = {
        {"ecode", "代码", "FIELD", "", nullptr, "TRUE", "0", nullptr},
        {"ename", "名称", "FIELD", "", nullptr, nullptr, "0", nullptr},
        {"createby", "创建人", "FIELD", "", nullptr, nullptr, "0", nullptr},
        {"createtime", "创建时间", "FIELD", "", nullptr, nullptr, "0", "YYYY/MM/DD"},
        {"modifyby", "修改人", "FIELD", "", nullptr, nullptr, "0", nullptr},
        {"modifytime", "修改时间", "FIELD", "", nullptr, nullptr, "0", "YYYY/MM/DD"},
        {"trantime", "业务日期", "FIELD", "", "[_HOSTTIME]", nullptr, "0", "YYYY/MM/DD"},
        {"s_employee_ecode", "业务员代码", "FIELD", "", "[_USERCODE]", nullptr, "0", nullptr},
        {"s_employee_ename", "业务员姓名", "FIELD", "", nullptr, nullptr, "0", nullptr},
        {"estatus", "状态", "LOOKUP", "1=启用~2=停用~3=执行", nullptr, nullptr, "1", nullptr},
        {"f", nullptr, "FIELD", "", nullptr, nullptr, "0", nullptr},
        {"m", nullptr, "FIELD", "", nullptr, nullptr, "1", nullptr},
        {"b", nullptr, "FIELD", "", nullptr, nullptr, "1", "#,##0.00"},
    };
    // The count is taken from the table, so a column added to the select needs a row here and the
    // other way round.
    ASSERT_EQ(children(kCols).size(), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const XMLNode n = col(QLatin1String(c.code));
        ASSERT_FALSE(n.isNull());
        // Checks presence and value together: with a null value the attribute has to be missing,
        // and otherwise it must exist with exactly that text.
        auto optional = [&](const char* name, const char* value) {
            EXPECT_EQ(n.HasAttribute(QLatin1String(name)), value != nullptr) << name;
            if (value) {
                EXPECT_EQ(n.Attributes(QLatin1String(name)), QString::fromUtf8(value)) << name;
            }
        };
        optional("NAME", c.name);
        optional("DEFAULTVALUE", c.defaultValue);
        optional("GENERATED", c.generated);
        optional("FORMAT", c.format);
        // Only the date format has a mask that differs from it. Column b, numeric(10,2), gets
        // #,##0.00 for both FORMAT and MASK, while trantime gets YYYY/MM/DD with the mask
        // 9999/99/99;1; and its trailing blank. A column without a format has no mask either.
        const bool date = c.format && QLatin1String(c.format) == QLatin1String("YYYY/MM/DD");
        optional("MASK", date ? "9999/99/99;1; " : c.format);
        EXPECT_EQ(n.Attributes(QStringLiteral("TYPE")), QLatin1String(c.type));
        EXPECT_EQ(n.Attributes(QStringLiteral("EXPRESSION")), QString::fromUtf8(c.expression));
        EXPECT_EQ(n.Attributes(QStringLiteral("ALIGNMENT")), QLatin1String(c.alignment));
    }
    EXPECT_EQ(col(QStringLiteral("f")).Attributes(QStringLiteral("DATATYPE")), QStringLiteral("6"));
    EXPECT_EQ(col(QStringLiteral("m")).Attributes(QStringLiteral("DATATYPE")), QStringLiteral("7"));
    EXPECT_EQ(col(QStringLiteral("b")).Attributes(QStringLiteral("DATATYPE")), QStringLiteral("8"));
    EXPECT_EQ(col(QStringLiteral("estatus")).Attributes(QStringLiteral("DATATYPE")), QStringLiteral("3"));
    EXPECT_EQ(col(QStringLiteral("trantime")).Attributes(QStringLiteral("DATATYPE")), QStringLiteral("11"));
    // Optional attributes are appended after CODE: ecode ends with NAME and GENERATED, while
    // trantime ends with NAME, DEFAULTVALUE, FORMAT and MASK.
    EXPECT_EQ(attNames(col(QStringLiteral("ecode"))),
              QString("DBNAME DATATYPE ALIGNMENT TYPE EXPRESSION SIZE PRECISION CODE NAME GENERATED").split(' '));
    EXPECT_EQ(attNames(col(QStringLiteral("trantime"))),
              QString("DBNAME DATATYPE ALIGNMENT TYPE EXPRESSION SIZE PRECISION CODE NAME DEFAULTVALUE FORMAT MASK")
                  .split(' '));
}

// A second parse rebuilds the columns from the parse alone: a name typed and written before is
// gone; a statement whose fields have no base table keeps the tables and gives empty base columns.
TEST_F(DataSetFrameTest, ParsingAgainDropsTypedNamesAndKeepsTablesWithoutBaseTables) {
    ScriptedUserInstalled user;
    user.boxAnswer = 6;
    open();
    frame->Button3Click();
    const int product = rowOf(QStringLiteral("product"));
    ASSERT_GT(product, 0);
    // Column 5 of the grid is the name. The typed name reaches the document only through the
    // update below, and the assertion after it makes sure there is something for the second parse
    // to drop.
    frame->StringGridColumn->SetCells(5, product, QStringLiteral("产品名"));
    frame->bt_UpdateDefBaseInfoClick();
    ASSERT_EQ(col(QStringLiteral("product")).Attributes(QStringLiteral("NAME")), QStringLiteral("产品名"));
    // No new statement is typed, so this parses the one already on the tab. The eight COLs come
    // back, but product has no NAME, since the rebuilt COL takes nothing from the one it replaces.
    frame->bt_GenerateClick();
    ASSERT_FALSE(col(QStringLiteral("product")).isNull());
    EXPECT_FALSE(col(QStringLiteral("product")).HasAttribute(QStringLiteral("NAME")));
    EXPECT_EQ(children(kCols).size(), 8);

    // Neither count(*) nor 1 + 1 comes from a table column. With no base table to list, the parse
    // keeps the TABLES already stored instead of emptying it, but it still replaces the eight COLs
    // with two.
    parse(QStringLiteral("select count(*) as n, 1 + 1 as two from t_order"));
    EXPECT_EQ(def(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.SQL")).Attributes(QStringLiteral("TABLES")),
              QStringLiteral("t_order~t_orderline"));
    ASSERT_EQ(children(kCols).size(), 2);
    for (const XMLNode& c : children(kCols)) {
        EXPECT_TRUE(c.HasAttribute(QStringLiteral("DBNAME")));
        EXPECT_EQ(c.Attributes(QStringLiteral("DBNAME")), QString());
    }
}

// A parse that cannot run leaves the definition as it was: a No, an empty statement, a statement
// the database refuses and a user without the administrative right; the errors are shown.
TEST_F(DataSetFrameTest, AParseThatCannotRunChangesNothing) {
    ScriptedUserInstalled user;
    open();
    // The answer is Yes in each row but the first, so that the later rows get past the question
    // and fail for their own reason.
    const struct {
        const char* name;
        int answer;
        const char* sql;
        bool clerk;
        const char* shown; // empty: nothing shown; "*": the database's own text
    } cases[] = {
        {"no", 7, "select ecode from t_order", false, ""},
        {"empty", 6, "   ", false, "请输入SQL语句"},
        {"bad statement", 6, "select nothing from nowhere_at_all", false, "*"},
        {"not an administrator", 6, "select ecode from t_order", true, "无权限执行此命令"},
    };
    // Taken once before the loop, so each case is compared with the untouched start and a change
    // made by an earlier case could not go unnoticed.
    const QString before = item->XML->documentText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The login replaces the current user and nothing logs the former one in again, so this
        // case has to stay last; a case after it would also run without the right.
        if (c.clerk)
            PPEnterpriseServer::of(QStringLiteral("QVDEMO")).Login(QStringLiteral("zhangsan"), QStringLiteral("1234"));
        user.asked.clear();
        user.boxAnswer = c.answer;
        parse(QString::fromUtf8(c.sql));
        EXPECT_EQ(item->XML->documentText(), before);
        // The question before the parse is recorded in the same list under box:, so only the
        // entries with sys: count as messages.
        const QStringList shown = user.asked.filter(QStringLiteral("sys:"));
        if (QByteArray(c.shown).isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
        } else if (QByteArray(c.shown) == "*") {
            ASSERT_EQ(shown.size(), 1);
            // The prefix sys: is four characters long, so a longer entry means that some text
            // followed it. The wording belongs to the database and is not compared.
            EXPECT_GT(shown.first().size(), 4);
        } else {
            EXPECT_EQ(shown, QStringList{QStringLiteral("sys:") + QString::fromUtf8(c.shown)});
        }
    }
}

// "更新(&U)" writes the tab: type, update table (WHERECOL "UPD"), key, reader and writer, the grid's
// nine attributes onto the first COL of each code (a new COL for a code none has, the order of
// the COLs kept), the condition columns, the missing parameters; then the definition is
// re-indented with quoted text kept, shown and marked modified.
TEST_F(DataSetFrameTest, UpdateWritesTheTabIntoTheDefinition) {
    ScriptedUserInstalled user;
    open();
    // A second COL of the code qty, which the update never reaches.
    PCXML::AddNode(def(kCols), QStringLiteral("<COL CODE=\"qty\" NAME=\"dup\"/>"));
    frame->Button3Click();
    PPStringGrid* grid = frame->StringGridColumn;
    // The caption row, the eight columns of the sample and the second qty: both COLs of that code
    // get a row of their own, rows 8 and 9.
    ASSERT_EQ(grid->RowCount(), 10);
    EXPECT_EQ(texts(frame->cb_Params), (QStringList{"ecode", "estatus"}));
    EXPECT_EQ(texts(frame->cb_UpdateTable), (QStringList{"t_order", "t_orderline"}));
    EXPECT_EQ(frame->cb_KeyColumn->count(), 9);
    // The flags follow the rows: the second and seventh are set, which are ecode and product, the
    // condition columns at the start.
    EXPECT_EQ(gridColumn(grid, 9), QString("0 1 0 0 0 0 1 0 0").split(' '));

    // The statement holds a literal with two backslashes and one whose last character before the
    // closing quote is a backslash. Re-indenting must not take that backslash as escaping the
    // quote, or it would misjudge where the quoted text ends.
    frame->Memo_SQL->setPlainText(
        QStringLiteral(" select ecode from t_order where memo <> 'a\\\\b' and memo <> 'c\\' \n"));
    frame->Memo_PreSQL->setPlainText(QStringLiteral("\n"));
    // Blanks around the values are typed on purpose: the type is trimmed and stored in upper case
    // as EXPAND, while table, key and reader are trimmed but keep their case.
    frame->cb_dsType->setEditText(QStringLiteral(" expand "));
    frame->cb_UpdateTable->setEditText(QStringLiteral(" t_orderline "));
    frame->cb_KeyColumn->setEditText(QStringLiteral(" orderid "));
    frame->cb_ReadCOM->setEditText(QStringLiteral(" R1 "));
    frame->cb_WriteCOM->setEditText(QStringLiteral("W1"));
    // Trimmed and compared without case, this is the parameter ecode that exists already, so it
    // must not be added again. Only since is new.
    frame->cb_Params->addItem(QStringLiteral(" ECODE "));
    frame->cb_Params->addItem(QStringLiteral("since"));
    // Turns ecode off and amount and lineno on, while product keeps its flag, which gives
    // amount~lineno~product in CONCOLS. The blanks around the 1 for amount must not keep it from
    // counting.
    grid->SetCells(9, rowOf(QStringLiteral("ecode")), QStringLiteral("0"));
    grid->SetCells(9, rowOf(QStringLiteral("amount")), QStringLiteral(" 1 "));
    grid->SetCells(9, rowOf(QStringLiteral("lineno")), QStringLiteral("1"));
    // Rows 8 and 9 share the code qty and both write to the first COL of it, one after the other.
    // The later row wins, so that COL ends as 件数 and not as first, and the second COL keeps its
    // name dup.
    grid->SetCells(5, 8, QStringLiteral("first"));
    grid->SetCells(5, 9, QStringLiteral("件数"));
    // Adds row 10 for a code that no COL has; the update must create a COL for it at the end.
    grid->SetRowCount(11);
    grid->SetCells(4, 10, QStringLiteral("extra"));
    grid->SetCells(5, 10, QStringLiteral("附加"));
    // Moving rows leaves the order of the columns alone.
    grid->MoveRow(1, 3);
    frame->bt_UpdateDefBaseInfoClick();

    EXPECT_EQ(defText(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.SQL")),
              QStringLiteral("select ecode from t_order where memo <> 'a\\\\b' and memo <> 'c\\'"));
    EXPECT_EQ(defText(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.PRESQL")), QString());
    EXPECT_EQ(def(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE")).Attributes(QStringLiteral("TYPE")),
              QStringLiteral("EXPAND"));
    const XMLNode update = def(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.UPDATE"));
    EXPECT_EQ(update.Attributes(QStringLiteral("TABLE")), QStringLiteral("t_orderline"));
    EXPECT_EQ(update.Attributes(QStringLiteral("WHERECOL")), QStringLiteral("UPD"));
    EXPECT_EQ(defText(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.IDCOLS")), QStringLiteral("orderid"));
    EXPECT_EQ(defText(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.PROGID.READER")), QStringLiteral("R1"));
    EXPECT_EQ(defText(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.PROGID.WRITER")), QStringLiteral("W1"));
    EXPECT_EQ(defText(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.PARAMS.CONCOLS")),
              QStringLiteral("amount~lineno~product"));

    QStringList codes;
    for (const XMLNode& c : children(kCols))
        codes << c.Attributes(QStringLiteral("CODE"));
    EXPECT_EQ(codes, QString("orderid ecode orderdate amount estatus lineno product qty qty extra").split(' '));
    const QList<XMLNode> cols = children(kCols);
    EXPECT_EQ(cols.at(7).Attributes(QStringLiteral("NAME")), QStringLiteral("件数"));
    EXPECT_EQ(cols.at(8).Attributes(QStringLiteral("NAME")), QStringLiteral("dup"));
    // The second qty still has just the two attributes it was added with, which shows that none of
    // the grid's nine attributes were written to it.
    EXPECT_EQ(attNames(cols.at(8)), (QStringList{"CODE", "NAME"}));
    // These are the nine attributes the grid writes. Only code and name were filled in for the
    // row, yet the new COL carries all nine.
    EXPECT_EQ(attNames(cols.at(9)),
              QString("DBNAME DATATYPE SIZE PRECISION CODE NAME FORMAT MASK DEFAULTVALUE").split(' '));
    EXPECT_EQ(cols.at(9).Attributes(QStringLiteral("NAME")), QStringLiteral("附加"));
    // The grid's columns overwrite, the others stay.
    EXPECT_EQ(cols.at(0).Attributes(QStringLiteral("TYPE")), QStringLiteral("FIELD"));

    const QList<XMLNode> params = children(QStringLiteral("DEF.ATTRIBUTE.RETRIEVE.PARAMS"));
    // PARAMS held three elements before: the two parameters and CONCOLS. Only since is added,
    // making four and putting it at index 3.
    ASSERT_EQ(params.size(), 4);
    EXPECT_EQ(params.at(3).Attributes(QStringLiteral("CODE")), QStringLiteral("since"));
    EXPECT_EQ(attNames(params.at(3)),
              QString("TYPE CODE REQUIRED NAME DBNAME DATATYPE FORMAT DEFAULTVALUE PRECISION MASK").split(' '));
    EXPECT_EQ(params.at(3).Attributes(QStringLiteral("TYPE")), QStringLiteral("INSQL"));
    EXPECT_EQ(params.at(3).Attributes(QStringLiteral("REQUIRED")), QStringLiteral("TRUE"));

    EXPECT_TRUE(modified());
    EXPECT_EQ(shownText(), item->XML->GetXMLStringList()->Text().remove(QLatin1Char('\r')));
}

// "刷新" of "内容定义" puts the definition back into the memo and keeps its modified mark.
TEST_F(DataSetFrameTest, RefreshingTheTextKeepsTheModifiedMark) {
    ScriptedUserInstalled user;
    open();
    for (bool mark : {true, false}) {
        SCOPED_TRACE(mark);
        frame->Memo_DefContent->setPlainText(QStringLiteral("typed"));
        // Setting the text of a Qt text document resets its modified mark, so the test sets the
        // mark after the text. The refresh sets the text as well and must restore the mark itself.
        frame->Memo_DefContent->document()->setModified(mark);
        frame->Button1Click();
        EXPECT_EQ(shownText(), item->XML->GetXMLStringList()->Text().remove(QLatin1Char('\r')));
        EXPECT_EQ(modified(), mark);
    }
}

// "刷新" lists the formats and loads the one named (any case): a panel into the panel grid, a grid
// format transposed with its widths; the columns the format shows and those it does not.
TEST_F(DataSetFrameTest, RefreshListsAndLoadsFormats) {
    ScriptedUserInstalled user;
    open();
    // The typed code is trimmed and upper-cased: the box shows CARD afterwards.
    frame->ed_FormatCode->setEditText(QStringLiteral(" card "));
    frame->bt_FormatGenerateClick();
    EXPECT_EQ(texts(frame->ed_FormatCode), (QStringList{"CARD", "LINES"}));
    EXPECT_EQ(frame->ed_FormatCode->currentText(), QStringLiteral("CARD"));
    EXPECT_EQ(frame->ed_FormatName->text(), QStringLiteral("订单卡片"));
    EXPECT_EQ(frame->ed_FormatWidth->text(), QStringLiteral("640"));
    EXPECT_EQ(frame->PageControl2->currentWidget(), frame->TabSheet4);
    PPStringGrid* panel = frame->StringGrid_FormatPanel;
    // The caption row and eight objects: CARD shows four columns, each with a TEXT label followed
    // by its COL. The two lists checked below split the eight columns of the data set into those
    // four and the other four.
    ASSERT_EQ(panel->RowCount(), 9);
    EXPECT_EQ(panel->Cells(7, 0), QStringLiteral("Resize比例"));
    EXPECT_EQ(gridColumn(panel, 0).mid(0, 2), (QStringList{"t_ecode", "ecode"}));
    EXPECT_EQ(panel->Cells(2, 1), QStringLiteral("订单号"));
    EXPECT_EQ(panel->Cells(6, 2), QStringLiteral("21"));
    EXPECT_EQ(texts(frame->lb_Columns2), (QStringList{"ecode", "orderdate", "amount", "product"}));
    EXPECT_EQ(texts(frame->lb_Columns1), (QStringList{"orderid", "estatus", "lineno", "qty"}));
    EXPECT_EQ(frame->Memo_FormatContent->toPlainText(), format(QStringLiteral("CARD")).XML());

    frame->ed_FormatCode->setEditText(QStringLiteral("LINES"));
    frame->bt_FormatGenerateClick();
    EXPECT_EQ(frame->PageControl2->currentWidget(), frame->TabSheet5);
    PPStringGrid* grid = frame->StringGrid_FormatDBGrid;
    // In this grid a column stands for a field and a row for an attribute. Column 0 holds the
    // captions, so the eight fields take columns 1 to 8, and the stored width becomes the width of
    // the grid column itself.
    ASSERT_EQ(grid->ColCount(), 9);
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("只读否"));
    EXPECT_EQ(grid->Cells(7, 0), QStringLiteral("product"));
    EXPECT_EQ(grid->Cells(7, 1), QStringLiteral("产品"));
    EXPECT_EQ(grid->ColWidths(7), 160);
    // LINES shows all eight columns, so none is left to move in.
    EXPECT_EQ(frame->lb_Columns1->count(), 0);
}

// Creating a format of each style: the element of the style with the tab's values and the
// objects of the columns moved in beforehand, loaded and marked modified.
TEST_F(DataSetFrameTest, CreatingAFormatMakesTheElementOfItsStyle) {
    ScriptedUserInstalled user;
    open();
    // The last string lists what objects() gives. A panel gets a TEXT and a COL for each column, a
    // grid format only the COL, and a spreadsheet format a PAGE whatever columns were chosen.
    const struct {
        const char* style;
        const char* stored;
        const char* attributes;
        const char* objects;
    } cases[] = {
        {"panel", "PANEL", "STYLE CODE NAME WIDTH HEIGHT", "TEXT:t_ecode COL:ecode TEXT:t_amount COL:amount"},
        {" dbgrid ", "DBGRID", "STYLE CODE NAME WIDTH HEIGHT SHOWHEADER SHOWRECNO FIXEDCOLS", "COL:ecode COL:amount"},
        {"stringgrid", "STRINGGRID", "STYLE CODE NAME WIDTH HEIGHT SHOWHEADER SHOWRECNO FIXEDCOLS",
         "COL:ecode COL:amount"},
        {"excel", "EXCEL", "STYLE CODE NAME FILENAME WIDTH HEIGHT", "PAGE"},
        {"formula", "FORMULA", "STYLE CODE NAME FILENAME WIDTH HEIGHT", "PAGE"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const QString code = QStringLiteral("NEW%1").arg(++n);
        // Cleared for each case, because the creation before it has set the mark and the check at
        // the end would otherwise pass without this creation doing anything.
        frame->Memo_DefContent->document()->setModified(false);
        typeFormat(QStringLiteral(" new%1 ").arg(n), QStringLiteral(" 新格式 "), QLatin1String(c.style));
        frame->ed_FormatWidth->setText(QStringLiteral(" 300 "));
        frame->ed_FormatHeight->setText(QStringLiteral("200"));
        frame->lb_Columns2->clear();
        // The entries are matched after trimming and without case, so the first gives the column
        // ecode. The last is no column of the data set and must be skipped without a message, as
        // the check on user.asked confirms.
        frame->lb_Columns2->addItems({QStringLiteral(" ECODE "), QStringLiteral("amount"), QStringLiteral("none")});
        frame->Button2->click();
        EXPECT_TRUE(user.asked.isEmpty()) << user.asked.join('|').toStdString();
        const XMLNode f = format(code);
        ASSERT_FALSE(f.isNull());
        // A new format is appended after the existing ones and does not displace them.
        EXPECT_EQ(children(kFormats).last(), f);
        EXPECT_EQ(attNames(f), QString::fromLatin1(c.attributes).split(' '));
        EXPECT_EQ(f.Attributes(QStringLiteral("STYLE")), QLatin1String(c.stored));
        EXPECT_EQ(f.Attributes(QStringLiteral("NAME")), QStringLiteral("新格式"));
        EXPECT_EQ(f.Attributes(QStringLiteral("WIDTH")), QStringLiteral("300"));
        EXPECT_EQ(objects(code).join(' '), QLatin1String(c.objects));
        EXPECT_TRUE(modified());
        EXPECT_EQ(frame->Memo_FormatContent->toPlainText(), f.XML());
    }
    // In a panel the label and the field share the work: the TEXT carries LABEL, taken from the
    // name of the column, and the COL carries READONLY. The COL of a grid format has no TEXT
    // beside it and carries both.
    const XMLNode label = format(QStringLiteral("NEW1")).FirstChild();
    EXPECT_EQ(attNames(label), QString("TYPE CODE X Y WIDTH HEIGHT SIZERATIO LABEL VISIBLE").split(' '));
    EXPECT_EQ(label.Attributes(QStringLiteral("LABEL")), QStringLiteral("订单号"));
    EXPECT_EQ(attNames(label.NextSibling()),
              QString("TYPE CODE X Y WIDTH HEIGHT SIZERATIO READONLY VISIBLE").split(' '));
    EXPECT_EQ(label.NextSibling().Attributes(QStringLiteral("HEIGHT")), QStringLiteral("21"));
    EXPECT_EQ(attNames(format(QStringLiteral("NEW2")).FirstChild()),
              QString("TYPE CODE X Y WIDTH HEIGHT SIZERATIO READONLY LABEL VISIBLE").split(' '));
    // NEW4 is the excel case, fourth in the table. Its PAGE and the DETAIL inside it come from
    // defaults, not from anything typed on the tab.
    const XMLNode page = format(QStringLiteral("NEW4")).FirstChild();
    EXPECT_EQ(page.Attributes(QStringLiteral("WIDTH")), QStringLiteral("A1,J1"));
    EXPECT_EQ(page.FirstChild().NodeName(), QStringLiteral("DETAIL"));
    EXPECT_EQ(page.FirstChild().Attributes(QStringLiteral("RANGE")), QStringLiteral("5,5"));
}

// The refusals of the tab are shown and write nothing into the definition.
TEST_F(DataSetFrameTest, RefusedFormatOperationsWriteNothing) {
    ScriptedUserInstalled user;
    open();
    const struct {
        const char* name;
        const char* code;
        const char* formatName;
        const char* style;
        const char* content; // the content memo
        // Each case names its button through a small function, since the page exists only once
        // open() has run. Going through click() also checks that the button is connected to its
        // handler.
        std::function<QPushButton*(TPPFrameDomainModelViewItemDataSet*)> button;
        const char* shown;
    } cases[] = {
        {"create without code", " ", "n", "PANEL", "", [](auto* f) { return f->Button2; },
         "格式代码,名称和类型不能为空"},
        {"create without name", "X", " ", "PANEL", "", [](auto* f) { return f->Button2; },
         "格式代码,名称和类型不能为空"},
        {"create without style", "X", "n", " ", "", [](auto* f) { return f->Button2; }, "格式代码,名称和类型不能为空"},
        {"create a code there is", "card", "n", "PANEL", "", [](auto* f) { return f->Button2; },
         "格式已经存在,请删除后创建"},
        {"create a cross table", "X", "n", "CROSS", "", [](auto* f) { return f->Button2; }, "错误格式类型"},
        {"update without name", "CARD", "", "PANEL", "", [](auto* f) { return f->ed_FormatUpdate; },
         "格式代码,名称和类型不能为空"},
        {"update of no format", "X", "n", "PANEL", "", [](auto* f) { return f->ed_FormatUpdate; },
         "格式不存在,请先建立之"},
        {"columns without code", "", "n", "PANEL", "", [](auto* f) { return f->Button7; },
         "格式代码,名称和类型不能为空"},
        {"columns of no format", "X", "n", "PANEL", "", [](auto* f) { return f->Button7; }, "格式不存在,请先建立之"},
        {"replace without text", "CARD", "n", "PANEL", "  ", [](auto* f) { return f->Button6; },
         "必须输入格式代码和内容"},
        {"replace without code", " ", "n", "PANEL", "<FORMAT/>", [](auto* f) { return f->Button6; },
         "必须输入格式代码和内容"},
        {"replace of no format", "X", "n", "PANEL", "<FORMAT/>", [](auto* f) { return f->Button6; },
         "没有发现指定节点"},
    };
    // With a column waiting in the list, the two cases for creating columns have something to add,
    // so their refusal must come from the code and not from an empty list.
    frame->lb_Columns2->addItem(QStringLiteral("qty"));
    // The text of the whole document is compared after each case, so a partial write before a
    // refusal would be noticed too.
    const QString before = item->XML->documentText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user.asked.clear();
        typeFormat(QString::fromUtf8(c.code), QString::fromUtf8(c.formatName), QString::fromUtf8(c.style));
        frame->Memo_FormatContent->setPlainText(QString::fromUtf8(c.content));
        c.button(frame)->click();
        EXPECT_EQ(user.asked, QStringList{QStringLiteral("sys:") + QString::fromUtf8(c.shown)});
        EXPECT_EQ(item->XML->documentText(), before);
        EXPECT_FALSE(modified());
    }
}

// A format whose code was typed by hand in lower case: "刷新" loads it, typing its code clears the
// tab, the update does not find it and creating with its code makes a second format.
TEST_F(DataSetFrameTest, AHandTypedLowerCaseCodeIsLoadedButNotUpdated) {
    ScriptedUserInstalled user;
    open();
    // Put straight into the document because creating a format on the page stores its code in
    // upper case and could not produce this one.
    PCXML::AddNode(def(kFormats), QStringLiteral("<FORMAT CODE=\"abc\" NAME=\"手写\" STYLE=\"PANEL\"/>"));
    for (const char* typed : {"abc", "ABC"}) {
        SCOPED_TRACE(typed);
        // Emptied before each load, so the name checked below can only come from this load and not
        // from the one before.
        frame->ClearFormatInfo();
        frame->ed_FormatCode->setEditText(QLatin1String(typed));
        frame->bt_FormatGenerateClick();
        EXPECT_EQ(frame->ed_FormatName->text(), QStringLiteral("手写"));
    }
    frame->ed_FormatCode->lineEdit()->setText(QString());
    // Real key presses are needed: QLineEdit emits textEdited for them but not for setText() or
    // setEditText(). With no format loaded by typing, the name is empty and all eight columns
    // stand in the list of those not shown.
    QTest::keyClicks(frame->ed_FormatCode->lineEdit(), QStringLiteral("abc"));
    EXPECT_EQ(frame->ed_FormatName->text(), QString());
    EXPECT_EQ(frame->lb_Columns1->count(), 8);
    typeFormat(QStringLiteral("abc"), QStringLiteral("手写"), QStringLiteral("PANEL"));
    // The update looks for the typed code in upper case and compares exactly, so ABC does not
    // match the stored abc. The creation below finds no ABC for the same reason and adds one
    // beside the old format.
    frame->ed_FormatUpdate->click();
    EXPECT_EQ(user.asked, QStringList{QStringLiteral("sys:格式不存在,请先建立之")});
    frame->Button2->click();
    EXPECT_FALSE(format(QStringLiteral("abc")).isNull());
    EXPECT_FALSE(format(QStringLiteral("ABC")).isNull());
}

// "移入" and "移出" move the selected columns, last first, and touch no definition.
TEST_F(DataSetFrameTest, MovingColumnsAppendsTheSelectionInReverse) {
    ScriptedUserInstalled user;
    open();
    frame->ClearFormatInfo();
    const QString before = item->XML->documentText();
    // Rows 1 to 3 are ecode, orderdate and amount; row 0, orderid, stays. They are appended from
    // the last to the first, giving amount, orderdate, ecode.
    for (int i : {1, 2, 3})
        frame->lb_Columns1->item(i)->setSelected(true);
    frame->Button4->click();
    EXPECT_EQ(texts(frame->lb_Columns2), (QStringList{"amount", "orderdate", "ecode"}));
    EXPECT_EQ(texts(frame->lb_Columns1), (QStringList{"orderid", "estatus", "lineno", "product", "qty"}));
    // Selects amount and ecode, leaving orderdate between them. Moved back from the last to the
    // first, they land as ecode, amount behind the five columns that never left, which is why the
    // check below skips five entries.
    frame->lb_Columns2->item(0)->setSelected(true);
    frame->lb_Columns2->item(2)->setSelected(true);
    frame->Button5->click();
    EXPECT_EQ(texts(frame->lb_Columns2), (QStringList{"orderdate"}));
    EXPECT_EQ(texts(frame->lb_Columns1).mid(5), (QStringList{"ecode", "amount"}));
    EXPECT_EQ(item->XML->documentText(), before);
}

// The panel update writes the grid's rows in their order with their values and drops what the
// grid does not show, among them the objects "创建列(&E)" just added; after "刷新" they stay.
TEST_F(DataSetFrameTest, APanelUpdateWritesTheGridsRowsInOrder) {
    ScriptedUserInstalled user;
    open();
    frame->ed_FormatCode->setEditText(QStringLiteral("CARD"));
    frame->bt_FormatGenerateClick();
    frame->lb_Columns1->item(3)->setSelected(true); // qty
    frame->Button4Click();
    frame->Button7->click();
    // The list now holds five columns, but the four that CARD already shows are not added again.
    // Only qty brings a TEXT and a COL, so eight objects become ten.
    EXPECT_EQ(objects(QStringLiteral("CARD")).size(), 10);
    // Creating the columns changes the document without setting the mark or reloading the panel
    // grid.
    EXPECT_FALSE(modified());
    PPStringGrid* panel = frame->StringGrid_FormatPanel;
    // Puts the field ecode above its label. The two cells set next are addressed by the new rows:
    // the label text goes to the COL, now row 1, and the hidden flag to the TEXT, now row 2.
    panel->MoveRow(2, 1);
    panel->SetCells(2, 1, QStringLiteral("单号"));
    panel->SetCells(9, 2, QStringLiteral("FALSE"));
    frame->ed_FormatName->setText(QStringLiteral("卡片"));
    frame->ed_FormatUpdate->click();
    ASSERT_TRUE(user.asked.isEmpty()) << user.asked.join('|').toStdString();
    const QStringList codes = objects(QStringLiteral("CARD"));
    // The grid was not reloaded after the columns were created, so it still had eight rows, and
    // the update removed the two qty objects that it did not show.
    ASSERT_EQ(codes.size(), 8);
    EXPECT_EQ(codes.mid(0, 3), (QStringList{"COL:ecode", "TEXT:t_ecode", "TEXT:t_orderdate"}));
    const XMLNode f = format(QStringLiteral("CARD"));
    EXPECT_EQ(f.Attributes(QStringLiteral("NAME")), QStringLiteral("卡片"));
    EXPECT_EQ(f.FirstChild().Attributes(QStringLiteral("LABEL")), QStringLiteral("单号"));
    EXPECT_EQ(f.FirstChild().NextSibling().Attributes(QStringLiteral("VISIBLE")), QStringLiteral("FALSE"));
    EXPECT_TRUE(modified());
    EXPECT_EQ(frame->Memo_FormatContent->toPlainText(), f.XML());
    EXPECT_EQ(shownText(), item->XML->GetXMLStringList()->Text().remove(QLatin1Char('\r')));

    // The same steps again, but with a reload between creating and updating. Now the grid has ten
    // rows, so the update keeps the two qty objects.
    frame->Button7->click();
    frame->bt_FormatGenerateClick();
    frame->ed_FormatUpdate->click();
    EXPECT_EQ(objects(QStringLiteral("CARD")).size(), 10);
    // The content page written back unchanged gives the same element.
    const QString written = format(QStringLiteral("CARD")).XML();
    frame->Button6->click();
    EXPECT_EQ(format(QStringLiteral("CARD")).XML(), written);
}

// The grid page's update writes the columns in their order; a column narrower than 10 pixels
// is hidden with the width 10.
TEST_F(DataSetFrameTest, AGridUpdateWritesOrderAndWidths) {
    ScriptedUserInstalled user;
    open();
    frame->ed_FormatCode->setEditText(QStringLiteral("LINES"));
    frame->bt_FormatGenerateClick();
    PPStringGrid* grid = frame->StringGrid_FormatDBGrid;
    // Moves orderid behind orderdate, so the order is ecode, orderdate, orderid, amount. The cases
    // below are numbered by these new positions, which is why the widths are set only after the
    // move.
    grid->MoveCol(1, 3);
    // The widths 9 and 10 lie on either side of the limit: 9 hides the column and is stored as 10,
    // while 10 is stored unchanged and stays visible.
    const struct {
        int col;
        int width;
        const char* code;
        const char* visible;
        const char* written;
    } cases[] = {{1, 5, "ecode", "FALSE", "10"},
                 {2, 10, "orderdate", "TRUE", "10"},
                 {3, 150, "orderid", "TRUE", "150"},
                 {4, 9, "amount", "FALSE", "10"}};
    for (const auto& c : cases)
        grid->SetColWidths(c.col, c.width);
    grid->SetCells(3, 1, QStringLiteral("编号"));
    frame->ed_FormatUpdate->click();
    ASSERT_TRUE(user.asked.isEmpty()) << user.asked.join('|').toStdString();
    const QList<XMLNode> objects = [&] {
        QList<XMLNode> out;
        for (XMLNode o = format(QStringLiteral("LINES")).FirstChild(); o; o = o.NextSibling())
            out << o;
        return out;
    }();
    ASSERT_EQ(objects.size(), 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Grid column 0 holds the captions, so the field in grid column 1 is the first object of
        // the format.
        const XMLNode o = objects.at(c.col - 1);
        EXPECT_EQ(o.Attributes(QStringLiteral("CODE")), QLatin1String(c.code));
        EXPECT_EQ(o.Attributes(QStringLiteral("VISIBLE")), QLatin1String(c.visible));
        EXPECT_EQ(o.Attributes(QStringLiteral("WIDTH")), QLatin1String(c.written));
    }
    EXPECT_EQ(objects.at(2).Attributes(QStringLiteral("LABEL")), QStringLiteral("编号"));
}

// A spreadsheet format is updated from its text, and the content page replaces a format whole.
TEST_F(DataSetFrameTest, TextsReplaceFormats) {
    ScriptedUserInstalled user;
    open();
    typeFormat(QStringLiteral("SHEET"), QStringLiteral("表"), QStringLiteral("EXCEL"));
    frame->Button2->click();
    EXPECT_EQ(frame->PageControl2->currentWidget(), frame->TabSheet6);
    // The text leaves out FILENAME, WIDTH and HEIGHT, which the created format had. Their absence
    // afterwards shows that the element is replaced as a whole and not merged with the old one.
    frame->Memo_Format->setPlainText(QStringLiteral("<FORMAT CODE=\"SHEET\" STYLE=\"EXCEL\" NAME=\"新表\"/>"));
    frame->ed_FormatUpdate->click();
    ASSERT_TRUE(user.asked.isEmpty()) << user.asked.join('|').toStdString();
    EXPECT_EQ(attNames(format(QStringLiteral("SHEET"))), (QStringList{"CODE", "STYLE", "NAME"}));
    EXPECT_EQ(format(QStringLiteral("SHEET")).Attributes(QStringLiteral("NAME")), QStringLiteral("新表"));
    EXPECT_EQ(frame->Memo_FormatContent->toPlainText(), format(QStringLiteral("SHEET")).XML());

    frame->Memo_DefContent->document()->setModified(false);
    const QString shown = frame->Memo_DefContent->toPlainText();
    // Replacing from the content page needs only a code and a text, so name and style are left
    // empty here, which the update would refuse.
    typeFormat(QStringLiteral(" card "), QString(), QString());
    frame->Memo_FormatContent->setPlainText(QStringLiteral(" <FORMAT CODE=\"CARD\" NAME=\"换过\" STYLE=\"PANEL\"/> "));
    frame->Button6->click();
    EXPECT_EQ(format(QStringLiteral("CARD")).Attributes(QStringLiteral("NAME")), QStringLiteral("换过"));
    EXPECT_TRUE(objects(QStringLiteral("CARD")).isEmpty());
    EXPECT_TRUE(modified());
    // The definition memo keeps its old text although it is marked modified: replacing a format
    // does not refresh it, unlike the panel update tested above.
    EXPECT_EQ(frame->Memo_DefContent->toPlainText(), shown);
}

// "修改位置" lays the pairs out four to a row of 640 pixels; bad numbers stop it before any cell.
TEST_F(DataSetFrameTest, TheLayoutPlacesPairsInRows) {
    ScriptedUserInstalled user;
    open();
    frame->ed_FormatCode->setEditText(QStringLiteral("CARD"));
    frame->bt_FormatGenerateClick();
    PPStringGrid* panel = frame->StringGrid_FormatPanel;
    // Takes each cell with the caption row and column, so that a layout stopped halfway would
    // differ from the state before.
    auto snapshot = [&] {
        QStringList out;
        for (int r = 0; r < panel->RowCount(); ++r)
            for (int c = 0; c < panel->ColCount(); ++c)
                out << panel->Cells(c, r);
        return out;
    };
    const struct {
        const char* width;
        const char* perRow;
    } bad[] = {{"6x0", "4"}, {"640", "four"}, {"640", "0"}, {"", "4"}};
    // The first and last rows have a bad width, the two between a bad number of pairs, where 0 is
    // refused like a word. Each gives exactly one message.
    for (const auto& b : bad) {
        SCOPED_TRACE(b.perRow);
        const QStringList before = snapshot();
        user.asked.clear();
        frame->ed_FormatWidth->setText(QLatin1String(b.width));
        frame->EditCol->setText(QLatin1String(b.perRow));
        frame->bt_ModifyPosition->click();
        EXPECT_EQ(user.asked.size(), 1);
        EXPECT_EQ(snapshot(), before);
    }
    frame->ed_FormatWidth->setText(QStringLiteral("640"));
    frame->EditCol->setText(QStringLiteral("4"));
    frame->bt_ModifyPosition->click();
    // Each pair takes 150 pixels from x 20, label and field being 70 wide. Row 8, the field of the
    // fourth pair, is at 20 + 3 * 150 + 70 = 540. The ratio holds the share to the left of the
    // pair and that of the object: three pairs of 25 before it give 75,25, while a label has 0 as
    // its own share.
    const struct {
        int row;
        const char* x;
        const char* y;
        const char* width;
        const char* ratio;
    } cells[] = {{1, "20", "20", "70", "0,0"},
                 {2, "90", "20", "70", "0,25"},
                 {3, "170", "20", "70", "25,0"},
                 {4, "240", "20", "70", "25,25"},
                 {8, "540", "20", "70", "75,25"}};
    for (const auto& c : cells) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(panel->Cells(3, c.row), QLatin1String(c.x));
        EXPECT_EQ(panel->Cells(4, c.row), QLatin1String(c.y));
        EXPECT_EQ(panel->Cells(5, c.row), QLatin1String(c.width));
        EXPECT_EQ(panel->Cells(6, c.row), QStringLiteral("30"));
        EXPECT_EQ(panel->Cells(7, c.row), QLatin1String(c.ratio));
    }
    EXPECT_EQ(frame->ed_FormatHeight->text(), QStringLiteral("60"));
    EXPECT_EQ(frame->EditRow->text(), QStringLiteral("1"));
    // Two rows of pairs: the fifth pair starts the second.
    frame->EditCol->setText(QStringLiteral("3"));
    frame->bt_ModifyPosition->click();
    // Three pairs fill rows 1 to 6 of the grid, so row 7, the label of the fourth pair, opens the
    // second line. Its y is 50, the first line's 20 plus the height of 30.
    EXPECT_EQ(panel->Cells(3, 7), QStringLiteral("26"));
    EXPECT_EQ(panel->Cells(4, 7), QStringLiteral("50"));
    EXPECT_EQ(frame->EditRow->text(), QStringLiteral("2"));
}

// The ruler's maximum follows its width; the read-only switch locks what writes the definition.
TEST_F(DataSetFrameTest, RulerAndReadOnlySwitch) {
    ScriptedUserInstalled user;
    open();
    // The ruler counts in tens of pixels, rounded down: 921 gives a maximum of 92, and the edit
    // shows 92 * 10 = 920. FrameResize() is called directly, so the test does not depend on a
    // resize event arriving.
    frame->TrackBar1->resize(921, frame->TrackBar1->height());
    frame->FrameResize();
    EXPECT_EQ(frame->TrackBar1->maximum(), 92);
    EXPECT_EQ(frame->TrackBar1->value(), 92);
    EXPECT_EQ(frame->Edit1->text(), QStringLiteral("920"));
    // The second pass switches back, proving that the lock is lifted again and not just set.
    // Creating a format and reloading the tab stay enabled in both states.
    for (bool ro : {true, false}) {
        SCOPED_TRACE(ro);
        frame->setReadOnly(ro);
        EXPECT_EQ(frame->getReadOnly(), ro);
        for (QPushButton* b : {frame->ed_FormatUpdate, frame->Button6, frame->bt_UpdateDefBaseInfo, frame->bt_Generate})
            EXPECT_EQ(b->isEnabled(), !ro) << b->objectName().toStdString();
        EXPECT_EQ(frame->Memo_DefContent->isReadOnly(), ro);
        EXPECT_TRUE(frame->Button2->isEnabled());
        EXPECT_TRUE(frame->Button3->isEnabled());
    }
    // The loop ended with the switch off, so it is set again. Creating a format then still adds
    // its FORMAT to the document, since Button2 is not among what the switch locks.
    frame->setReadOnly(true);
    typeFormat(QStringLiteral("RO"), QStringLiteral("只读"), QStringLiteral("PANEL"));
    frame->Button2->click();
    EXPECT_FALSE(format(QStringLiteral("RO")).isNull());
}
