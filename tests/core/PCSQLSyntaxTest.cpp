/*
 * Checks PCSQLSyntax, which parses a select statement into an XML model and writes SQL back from
 * it. SetSQL fills the model under SQLXML; the tests then read its nodes (WORD, COLS, TABLES,
 * PARAMS and the clause texts) or have GetSQL and GetIntoTableSQL rebuild the statement. Expected
 * strings are exact down to blanks and line breaks, so a change in layout shows up here. The last
 * tests cover the static helpers, which need no model: they turn field values and dates into SQL
 * text and remove parameters.
 */
#include "core/data/PCSQLSyntax.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "tests/TestErrors.h"

#include <gtest/gtest.h>

namespace {

// Needs a model: SQLXML is null until a first statement has been read, and this dereferences it
// unchecked. An empty path addresses the node that carries the UPDATETABLE attribute.
XMLNode model(const PCSQLSyntax& sql, const QString& path) {
    return sql.SQLXML->GetSubNode(path);
}

// Skips nodes that are not elements, so that counts and indexes in the tests refer to COL, table
// and parameter entries alone.
QList<XMLNode> children(const XMLNode& parent) {
    QList<XMLNode> out;
    for (XMLNode c = parent.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement())
            out << c;
    return out;
}

std::string messageOf(const std::function<void()>& f) {
    return s(errorText(f));
}

// Holds one column of each form: a bare name, a name of the update table, a name of another table,
// a name assigned from a column, and a name assigned from an expression. The where part has one
// parameter.
const char* const kSample = "select a, t.b, x.c, n = t.d, m = isnull(e, 0) from t, x where t.id = x.id and t.k = :K "
                            "order by a";

} // namespace

TEST(PCSQLSyntax, ParsesTheSampleIntoTheModel) {
    PCSQLSyntax sql;
    // The blanks around the table name and the leading SQL are there to show that SetSQL trims
    // both.
    sql.SetSQL(QString::fromLatin1(kSample), QStringLiteral(" T "), QStringLiteral("  declare x  "));
    EXPECT_EQ(s(sql.UpdateTable), "T");
    EXPECT_EQ(s(sql.PreSQL), "declare x");
    EXPECT_EQ(s(model(sql, "").Attributes("UPDATETABLE")), "T");
    EXPECT_EQ(s(model(sql, "WORD").Text()), " SELECT ");

    // With update table T, the bare a is given the database name T.a. t.b keeps the plain code b,
    // but x.c comes from another table and gets the code x_c, which keeps it apart from a c of the
    // update table. An expression such as isnull(e, 0) belongs to no single column, so its DBNAME
    // is empty.
    struct Col {
        const char* code;
        const char* dbName;
        const char* text;
    } const expected[] = {{"a", "T.a", "a"},
                          {"b", "t.b", "t.b as b"},
                          {"x_c", "x.c", "x.c as x_c"},
                          {"n", "t.d", "n = t.d"},
                          {"m", "", "m = isnull(e, 0)"}};
    const QList<XMLNode> cols = children(model(sql, "COLS"));
    // An assertion rather than an expectation, because the loop below indexes five entries.
    ASSERT_EQ(cols.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s(cols[i].NodeName()), "COL");
        EXPECT_EQ(s(cols[i].Attributes("CODE")), expected[i].code);
        EXPECT_EQ(s(cols[i].Attributes("DBNAME")), expected[i].dbName);
        EXPECT_EQ(s(cols[i].Text()), expected[i].text);
    }

    const QList<XMLNode> tables = children(model(sql, "TABLES"));
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(s(tables[0].Attributes("CODE")), "t");
    EXPECT_EQ(s(tables[0].Attributes("AS")), "t");
    // A table without an alias is given its own name as one; code and alias are joined by three
    // blanks.
    EXPECT_EQ(s(tables[0].Text()), "t   t");
    EXPECT_EQ(s(tables[1].Text()), "x   x");

    const QList<XMLNode> params = children(model(sql, "PARAMS"));
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(s(params[0].Attributes("CODE")), "K");
    // The clause text keeps a leading blank, and each "and" is followed by a line break and three
    // blanks.
    EXPECT_EQ(s(model(sql, "WHERE").Text()), " t.id = x.id and\r\n   t.k = :K");
    EXPECT_EQ(s(model(sql, "ORDERBY").Text()), " a");
    EXPECT_EQ(s(model(sql, "GROUPBY").Text()), "");
}

TEST(PCSQLSyntax, WritesTheSampleBackWithItsSpacing) {
    PCSQLSyntax sql;
    sql.SetSQL(QString::fromLatin1(kSample), QStringLiteral("T"), QString());
    // Keywords come out in upper case on their own lines. The two blanks after WHERE and ORDER BY
    // are the writer's own and the one that the stored clause text starts with.
    EXPECT_EQ(s(sql.GetSQL()), "SELECT\r\n  a,\r\n  t.b as b,\r\n  x.c as x_c,\r\n  n = t.d,\r\n  m = isnull(e, 0)"
                               "\r\nFROM\r\n  t   t,\r\n  x   x"
                               "\r\nWHERE  t.id = x.id and\r\n   t.k = :K"
                               "\r\nORDER BY  a");
}

TEST(PCSQLSyntax, IntoFormNamesTheTableAfterTheColumns) {
    PCSQLSyntax sql;
    sql.SetSQL(QStringLiteral("select a from b"), QString(), QString());
    // The into part stands between the last column and FROM. The statement has no update table
    // here, which does not change the layout.
    EXPECT_EQ(s(sql.GetIntoTableSQL(QStringLiteral("#t"))), "SELECT\r\n  a\r\n  into #t \r\nFROM\r\n  b   b");
    sql.SetSQL(QString::fromLatin1(kSample), QStringLiteral("T"), QString());
    EXPECT_EQ(s(sql.GetIntoTableSQL(QStringLiteral("rpt_1"))),
              "SELECT\r\n  a,\r\n  t.b as b,\r\n  x.c as x_c,\r\n  n = t.d,\r\n  m = isnull(e, 0)\r\n  into rpt_1 "
              "\r\nFROM\r\n  t   t,\r\n  x   x\r\nWHERE  t.id = x.id and\r\n   t.k = :K\r\nORDER BY  a");
    // The name goes into the statement unquoted, so it has to be a plain identifier, with a
    // leading # allowed. An empty name, a leading digit, a blank or a punctuation mark is refused,
    // and the message ends with the refused name.
    for (const char* bad : {"#t; drop table x", "", "t x", "1t", "t--"})
        EXPECT_EQ(messageOf([&] { sql.GetIntoTableSQL(QString::fromLatin1(bad)); }), std::string("错误参数") + bad);
}

TEST(PCSQLSyntax, StatementErrorsCarryTheirTexts) {
    // Each message is a fixed text followed by the word at which parsing stopped. A statement of
    // nothing but white space counts as empty and names no word.
    struct Case {
        const char* sql;
        const char* message;
    } const cases[] = {
        {"select count(*) from t", "错误SQL语法count"},
        {"select a as b from t", "错误SQL语法a"},
        {"update t set a = 1", "错误数据集语法update"},
        {"select t.a b from t", "语法错误b"},
        {"select n = t.d + 1 from t", "语法错误+"},
        {"", "错误SQL"},
        {"  \r\n ", "错误SQL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        PCSQLSyntax sql;
        // A valid statement comes first, so that the failing call has columns, a parameter and an
        // update table to clear.
        sql.SetSQL(QStringLiteral("select a from t where a = :A"), QStringLiteral("T"), QString());
        EXPECT_EQ(messageOf([&] { sql.SetSQL(QString::fromUtf8(c.sql), QStringLiteral(" U "), QStringLiteral("p")); }),
                  c.message);
        // The model that was there is emptied; the texts keep their new values.
        EXPECT_EQ(s(sql.GetSQL()), "");
        EXPECT_EQ(s(sql.SQLXML->GetSubNode("").Attributes("UPDATETABLE")), "");
        EXPECT_TRUE(children(sql.SQLXML->GetSubNode("PARAMS")).isEmpty());
        EXPECT_EQ(s(sql.UpdateTable), "U");
        EXPECT_EQ(s(sql.PreSQL), "p");
    }
}

// On a fresh object the empty statement fails before a model is made, so SQLXML stays null. GetSQL
// has to cope with that and answers an empty text.
TEST(PCSQLSyntax, EmptyStatementBeforeAnyModelLeavesNone) {
    PCSQLSyntax sql;
    EXPECT_EQ(messageOf([&] { sql.SetSQL(QString(), QString(), QString()); }), "错误SQL");
    EXPECT_EQ(sql.SQLXML, nullptr);
    EXPECT_EQ(s(sql.GetSQL()), "");
}

TEST(PCSQLSyntax, TableItems) {
    // A join is kept whole in CODE, with its "on" condition, and has an empty AS. Its first table
    // still receives an alias if it had none: "t1 right join" becomes "t1   t1 right join". For a
    // subquery the matching closing bracket ends the code, so the inner "as i" is not taken for
    // the outer alias q.
    struct Case {
        const char* from;
        const char* code;
        const char* as;
        const char* where;
    } const cases[] = {
        {"t1 a left join t2 b on a.id = b.id where x = 1", "t1   a left join t2 b on a.id = b.id", "", " x = 1"},
        {"t1 right join t2 on t1.id = t2.id", "t1   t1 right join t2 on t1.id = t2.id", "", ""},
        {"#tmp x", "#tmp", "x", ""},
        {"#tmp", "#tmp", "#tmp", ""},
        {"t as q where 1 = 1", "t", "q", " 1 = 1"},
        {"(select a from b) as q", " (select a from b)", "q", ""},
        {"(select a from (select a from c) as i) as q", " (select a from (select a from c) as i)", "q", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        PCSQLSyntax sql;
        sql.SetSQL(QStringLiteral("select a from ") + QString::fromUtf8(c.from), QString(), QString());
        const QList<XMLNode> tables = children(sql.SQLXML->GetSubNode("TABLES"));
        ASSERT_EQ(tables.size(), 1);
        EXPECT_EQ(s(tables[0].Attributes("CODE")), c.code);
        EXPECT_EQ(s(tables[0].Attributes("AS")), c.as);
        // The node text is code, three blanks and alias, or the code alone when there is no alias.
        EXPECT_EQ(s(tables[0].Text()), *c.as ? std::string(c.code) + "   " + c.as : std::string(c.code));
        EXPECT_EQ(s(sql.SQLXML->GetItem("WHERE")), c.where);
    }
}

TEST(PCSQLSyntax, TrailingClauses) {
    // Where "having" lands depends on the clause before it: after "group by" it stays inside the
    // GROUPBY text, after "order by" it fills HAVING. An "order by" inside brackets belongs to the
    // subquery and does not end the where clause. Line breaks after "and" and "or" are put in
    // within brackets too.
    struct Case {
        const char* tail;
        const char* where;
        const char* groupBy;
        const char* having;
        const char* orderBy;
    } const cases[] = {
        {"group by a having count(*) > 1 order by a", "", " a having count(*) > 1", "", " a"},
        {"order by a desc having x", "", "", " x", " a desc"},
        {"where (a = 1 or b = 2) and c = 3", " (a = 1 or\r\n   b = 2) and\r\n   c = 3", "", "", ""},
        {"where a in (select x from y order by x) order by a", " a in (select x from y order by x)", "", "", " a"},
        // GROUP or ORDER without BY starts no clause: the word stays in the clause it stands in.
        {"where a = 1 group x order by a", " a = 1 group x", "", "", " a"},
        {"where a = order", " a = order", "", "", ""},
        {"group by a order x", "", " a order x", "", ""},
        {"order by a group x", "", "", "", " a group x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        PCSQLSyntax sql;
        sql.SetSQL(QStringLiteral("select a from t ") + QString::fromUtf8(c.tail), QString(), QString());
        EXPECT_EQ(s(sql.SQLXML->GetItem("WHERE")), c.where);
        EXPECT_EQ(s(sql.SQLXML->GetItem("GROUPBY")), c.groupBy);
        EXPECT_EQ(s(sql.SQLXML->GetItem("HAVING")), c.having);
        EXPECT_EQ(s(sql.SQLXML->GetItem("ORDERBY")), c.orderBy);
    }
}

TEST(PCSQLSyntax, ColumnsAndWordForms) {
    PCSQLSyntax sql;
    // Without an update table the bare e has the database name e, with no prefix. The bracketed
    // expression is accepted as a column, and like isnull(e, 0) in the sample it has no DBNAME.
    sql.SetSQL(QStringLiteral("select distinct a = b, c = (d + 1), e from t"), QString(), QString());
    EXPECT_EQ(s(sql.SQLXML->GetItem("WORD")), " SELECT DISTINCT ");
    EXPECT_EQ(s(sql.GetSQL()), "SELECT DISTINCT\r\n  a = b,\r\n  c = (d + 1),\r\n  e\r\nFROM\r\n  t   t");
    const QList<XMLNode> cols = children(sql.SQLXML->GetSubNode("COLS"));
    ASSERT_EQ(cols.size(), 3);
    EXPECT_EQ(s(cols[0].Attributes("DBNAME")), "b");
    EXPECT_EQ(s(cols[1].Attributes("DBNAME")), "");
    EXPECT_EQ(s(cols[2].Attributes("DBNAME")), "e");

    // A statement that ends inside the column list keeps what was read.
    sql.SetSQL(QStringLiteral("select a = 1"), QString(), QString());
    EXPECT_EQ(s(sql.GetSQL()), "SELECT\r\n  a = 1");
}

TEST(PCSQLSyntax, CommentsReadAsBlanks) {
    PCSQLSyntax sql;
    // Two colons must not count as parameters: the one inside the literal ':x' and the one in the
    // comment. That leaves Z alone. The line comment also has to end at its line break, or the
    // "from" and "and" on the next lines would be lost.
    sql.SetSQL(QStringLiteral("select a -- the key\nfrom t /* all */ where b = ':x' -- :y\n and c = :Z"), QString(),
               QString());
    EXPECT_EQ(s(sql.GetSQL()), "SELECT\r\n  a\r\nFROM\r\n  t   t\r\nWHERE  b = ':x' and\r\n   c = :Z");
    const QList<XMLNode> params = children(sql.SQLXML->GetSubNode("PARAMS"));
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(s(params[0].Attributes("CODE")), "Z");
}

TEST(PCSQLSyntax, WhereParametersAndEscapes) {
    PCSQLSyntax sql;
    sql.SetSQL(QStringLiteral("select a from t where a = :P or b = :P and c = 'it\\'s' and d = : 5"), QString(),
               QString());
    const QList<XMLNode> params = children(sql.SQLXML->GetSubNode("PARAMS"));
    // Parameters are listed once for each place they occur, so P appears twice. The colon in ": 5"
    // has no name directly behind it and adds none.
    ASSERT_EQ(params.size(), 2);
    EXPECT_EQ(s(params[0].Attributes("CODE")), "P");
    EXPECT_EQ(s(params[1].Attributes("CODE")), "P");
    EXPECT_EQ(s(sql.SQLXML->GetItem("WHERE")), " a = :P or\r\n   b = :P and\r\n   c = 'it's' and\r\n   d = : 5");
}

TEST(PCSQLSyntax, FieldSQLStr) {
    // The type decides how a value is written. Text is quoted and each quote in it doubled, so
    // a''b, with two quotes, comes out with four. An empty text stays '' while an empty number or
    // date becomes NULL. Numbers keep their spelling, so 12.50 does not lose its zero, and dates
    // are padded to two digits.
    struct Case {
        const char* value;
        int type;
        const char* result;
    } const cases[] = {
        {"O'Brien", PCSQLSyntax::ftString, "'O''Brien'"},
        {"a''b", PCSQLSyntax::ftMemo, "'a''''b'"},
        {"", PCSQLSyntax::ftWideString, "''"},
        {" ", PCSQLSyntax::ftInteger, " NULL "},
        {"", PCSQLSyntax::ftFloat, " NULL "},
        {"-12", PCSQLSyntax::ftInteger, "-12"},
        {"12.50", PCSQLSyntax::ftCurrency, "12.50"},
        {"1e5", PCSQLSyntax::ftFloat, "1e5"},
        {".5", PCSQLSyntax::ftBCD, ".5"},
        {" 7 ", PCSQLSyntax::ftLargeint, " 7 "},
        // A list (a multiple choice written without quotes): each item trimmed, written as a number.
        {"1,3", PCSQLSyntax::ftInteger, "1,3"},
        {" -1 , 2.5,3e2 ", PCSQLSyntax::ftFloat, "-1,2.5,3e2"},
        {"  ", PCSQLSyntax::ftSmallint, "  "},
        {"2024-3-5", PCSQLSyntax::ftDate, "'2024-03-05'"},
        {"", PCSQLSyntax::ftDateTime, " NULL "},
        {"2024/12/1", PCSQLSyntax::ftDateTime, "'2024-12-01'"},
        {"x", PCSQLSyntax::ftBoolean, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(s(PCSQLSyntax::FieldSQLStr(QString::fromUtf8(c.value), c.type)), c.result);
    }
}

TEST(PCSQLSyntax, FieldSQLStrRefusesWhatIsNoNumber) {
    // Numbers are written without quotes, so the whole value must read as a number, or every item
    // of a comma list must. "1e" lacks its exponent digits, "1," and "1,,3" contain an empty item,
    // and in "1,3) or (1=1" the second item is no number.
    const char* const values[] = {"1; drop table t", "1 or 1=1", "abc", "1e", "--1", "0x10", "1,", ",1", "1,,3", "1,x",
                                  "1,3) or (1=1"};
    for (const char* v : values) {
        SCOPED_TRACE(v);
        for (int type : {PCSQLSyntax::ftInteger, PCSQLSyntax::ftSmallint, PCSQLSyntax::ftFloat})
            EXPECT_EQ(messageOf([&] { PCSQLSyntax::FieldSQLStr(QString::fromUtf8(v), type); }), "错误参数");
    }
}

TEST(PCSQLSyntax, FormatDateStr) {
    EXPECT_EQ(s(PCSQLSyntax::FormatDateStr(QStringLiteral("2024/12/1"))), "'2024-12-01'");
    EXPECT_EQ(s(PCSQLSyntax::FormatDateStr(QStringLiteral("2024-3-5"))), "'2024-03-05'");
    // Slash, hyphen and dot all separate the parts, and blanks around a part are dropped.
    EXPECT_EQ(s(PCSQLSyntax::FormatDateStr(QStringLiteral("2024. 3 .5"))), "'2024-03-05'");
    EXPECT_EQ(messageOf([] { PCSQLSyntax::FormatDateStr(QStringLiteral("20241201")); }), "错误日期格式20241201");
    EXPECT_EQ(messageOf([] { PCSQLSyntax::FormatDateStr(QStringLiteral("2024-12")); }), "错误日期格式2024-12");
    // These two have three parts but name no real date. Only the fact that an error is raised is
    // fixed here, not its text, unlike the two malformed inputs above.
    EXPECT_NE(messageOf([] { PCSQLSyntax::FormatDateStr(QStringLiteral("2024-02-30")); }), "<no error>");
    EXPECT_NE(messageOf([] { PCSQLSyntax::FormatDateStr(QStringLiteral("2024-ab-01")); }), "<no error>");
}

TEST(PCSQLSyntax, ReplaceParamWithNULL) {
    // The replacement is "NULL " with its own trailing blank; together with the blank already in
    // the text that makes two before "and".
    EXPECT_EQ(s(PCSQLSyntax::ReplaceParamWithNULL(QStringLiteral("a = :X and b = :_Y"))), "a = NULL  and b =");
    EXPECT_EQ(s(PCSQLSyntax::ReplaceParamWithNULL(QStringLiteral("where a = : 5"))), "where a = 5");
    EXPECT_EQ(s(PCSQLSyntax::ReplaceParamWithNULL(QStringLiteral("  \r\n"))), "");
    // White space runs shrink to one blank, line breaks included, while the ':A' in quotes is left
    // as it is.
    EXPECT_EQ(s(PCSQLSyntax::ReplaceParamWithNULL(QStringLiteral(" select\r\n  ':A' from t"))), " select ':A' from t");

    // GetSQLNoParam rewrites both arguments in place, so they must be variables, and each is
    // checked after the call.
    QString pre = QStringLiteral("delete from w where k = :K"), sql = QStringLiteral("select * from w where u = :_U");
    PCSQLSyntax::GetSQLNoParam(pre, sql);
    EXPECT_EQ(s(pre), "delete from w where k = NULL ");
    EXPECT_EQ(s(sql), "select * from w where u =");
}
