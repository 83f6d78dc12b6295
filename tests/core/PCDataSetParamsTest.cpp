/*
 * Checks how a data set's parameter document is read and changed, and how SQL is assembled from
 * it. The tests set aliases, formats, parameter values and filters through PCDataSetParams, then
 * compare either the XML text it gives back or the statement that ParseSQL leaves in SQL.
 * Definitions come from a TestDefinitionProvider, which has to exist before a definition is asked
 * for by its ERI. Where a setter stores text without judging it, the matching test shows the later
 * step that does, such as ReplaceParam, SetParamsStr or ParseSQL. Failures are compared by message
 * through errorOf, which gives an empty text when nothing was raised.
 */
#include "core/data/PCDataSetParams.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCAttributeDef.h"
#include "tests/TestErrors.h"
#include "tests/core/TestDefinitionProvider.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test a fresh data set over DEMO.DSORDER.LIST, so values set in one test don't reach
// the next. The shortcut p() hands out the data set's own Params by reference, and changes made
// through it last for the rest of the test.
class PCDataSetParamsTest : public ::testing::Test {
protected:
    void SetUp() override { ds = std::make_unique<PCDataSet>(globleVariableGetAttDef("DEMO.DSORDER.LIST")); }
    PCDataSetParams& p() { return *ds->Params; }
    // The statement with runs of blanks made one, for readable expectations.
    QString sql() { return p().SQL.simplified(); }

    // Declared before ds on purpose: members are built in order and destroyed in reverse, so the
    // provider is there when SetUp asks for the definition and outlives the data set made from it.
    TestDefinitionProvider defs;
    std::unique_ptr<PCDataSet> ds;
};

} // namespace

// A new data set already holds the ALIAS and FORMAT skeleton, including SUBDS and USERFILTER. With
// nothing chosen yet the getters answer with empty text instead of raising.
TEST_F(PCDataSetParamsTest, InitialDocument) {
    PCXML doc(p().GetParamsStr());
    const XMLNode root = doc.DocumentElement();
    EXPECT_EQ(s(root.NodeName()), "DATASET");
    EXPECT_EQ(s(root.Attributes("ERI")), "DEMO.DSORDER.LIST");
    EXPECT_TRUE(doc.GetSubNode("ALIAS.SUBDS"));
    EXPECT_TRUE(doc.GetSubNode("ALIAS.USERFILTER"));
    EXPECT_TRUE(doc.GetSubNode("FORMAT"));
    EXPECT_EQ(s(p().GetAliasCode()), "");
    EXPECT_EQ(s(p().GetFilter()), "");
    EXPECT_EQ(s(p().GetOrderBy()), "");
    EXPECT_EQ(s(p().GetParams("STATUS")), "");
}

TEST_F(PCDataSetParamsTest, EriGoesInThroughTheDom) {
    TestDefinitionProvider local;
    local.addEntity("Q.X", "<E><ATTRIBUTE CODE=\"A\" TYPE=\"DS\"><RETRIEVE><SQL>select 1</SQL></RETRIEVE>"
                           "</ATTRIBUTE></E>");
    PCDataSet d(globleVariableGetAttDef("Q.X.A"));
    // The quote in this ERI would end the attribute if the document were put together as text, and
    // PRINTFORMAT would become an attribute of its own. Set through the DOM, the whole string
    // stays the value of ERI.
    d.DataSetERI = "Q.X.A' PRINTFORMAT='evil";
    // A second PCDataSetParams is built here because the one inside d was made before DataSetERI
    // was changed.
    PCDataSetParams params(&d);
    PCXML doc(params.GetParamsStr());
    EXPECT_EQ(s(doc.DocumentElement().Attributes("ERI")), "Q.X.A' PRINTFORMAT='evil");
    EXPECT_EQ(s(params.GetPrintFormatCode()), "");
}

TEST_F(PCDataSetParamsTest, SetParamsNeedsADefinitionUnlessSystem) {
    // A name starting with SYS_ needs no definition. Reading ignores case, so sys_groupby finds
    // it, but the prefix test on writing does not: sys_other counts as an ordinary name and raises
    // because it isn't defined.
    p().SetParams("SYS_GROUPBY", "code");
    EXPECT_EQ(s(p().GetParams("sys_groupby")), "code");
    try {
        p().SetParams("sys_other", "x");
        FAIL() << "lower-case system prefix accepted";
    } catch (const PCException& e) {
        EXPECT_EQ(s(e.message()), "错误数据集语法DEMO.DSORDER.LIST没有发现指定的参数sys_other");
        EXPECT_EQ(s(e.RaisingClass), "PCDataSetParams");
        EXPECT_EQ(int(e.ErrorType), 3);
    }
    p().SetParams("STATUS", "A");
    p().SetParams("status", "B");
    PCXML doc(p().GetParamsStr());
    // Two children: SYS_GROUPBY and one STATUS. The second call, with the name in lower case,
    // replaced A by B instead of adding an element, and the refused sys_other left nothing behind.
    EXPECT_EQ(doc.GetSubNode("ALIAS.PARAMS").ChildCount(), 2);
    EXPECT_EQ(s(p().GetParams("STATUS")), "B");
    EXPECT_EQ(p().GetParamType("opt"), 3);
    EXPECT_EQ(s(errorOf([&] { p().GetParamType("NOPE"); })), "不存在参数定义NOPE");
}

// Looking up a node and reading a value differ in their side effects. GetParamNode leaves a
// document without PARAMS as it is, while GetParams adds the empty PARAMS element even though it
// returns nothing. The order of the checks matters, since the text must be inspected before
// GetParams is called.
TEST_F(PCDataSetParamsTest, GetParamsLeavesEmptyParamsGetParamNodeNothing) {
    p().SetParamsStr("<DATASET><ALIAS/><FORMAT/></DATASET>");
    EXPECT_FALSE(p().GetParamNode("STATUS"));
    EXPECT_EQ(s(p().GetParamsStr()).find("PARAMS"), std::string::npos);
    EXPECT_EQ(s(p().GetParams("STATUS")), "");
    EXPECT_NE(s(p().GetParamsStr()).find("<PARAMS"), std::string::npos);
}

TEST_F(PCDataSetParamsTest, AliasAndFormatChoice) {
    // Set before the alias so that its loss can be seen: choosing an alias empties the user filter
    // but keeps the USERFILTER element, which later calls need.
    p().SetUserFilter("code = 'x'");
    // The code is trimmed and upper-cased before the lookup, so " all " finds ALL. The choice also
    // brings in the alias's order, its filter and its preset value A for STATUS.
    p().SetAliasCode(" all ");
    EXPECT_EQ(s(p().GetAliasCode()), "ALL");
    EXPECT_EQ(s(p().GetAliasName()), "全部");
    EXPECT_EQ(s(p().GetAliasID()), "1");
    EXPECT_EQ(s(p().GetOrderBy()), "code");
    EXPECT_EQ(s(p().GetFilter()), "t_order.amount >= 0");
    EXPECT_EQ(s(p().GetParams("STATUS")), "A");
    EXPECT_EQ(s(p().GetUserFilter()), "");
    EXPECT_TRUE(PCXML(p().GetParamsStr()).GetSubNode("ALIAS.USERFILTER"));

    // An unknown alias raises before anything is replaced, so ALL is still in force afterwards.
    EXPECT_EQ(s(errorOf([&] { p().SetAliasCode("NONE"); })), "错误数据集语法DEMO.DSORDER.LIST 不存在别名 NONE");
    EXPECT_EQ(s(p().GetAliasCode()), "ALL");

    p().SetFormatCode("a");
    EXPECT_EQ(s(p().GetFormatCode()), "A");
    EXPECT_EQ(s(p().GetFormatName()), "格式A");
    EXPECT_EQ(s(p().GetFormatObjectNode("code").Attributes("WIDTH")), "10");
    EXPECT_EQ(s(errorOf([&] { p().SetFormatCode("Z"); })), "错误数据集语法");
    p().SetPrintFormatCode("P1");
    EXPECT_EQ(s(p().GetPrintFormatCode()), "P1");
    p().SetParamsStrFormat("<FORMAT CODE='Q'/>");
    EXPECT_EQ(s(p().GetFormatCode()), "Q");
    // Replaces the retrieval part of the document. The text returned below is written out again
    // from the parsed document, which is why the single quotes around R come back as double
    // quotes.
    p().SetParamsStrRetrieve("<ALIAS CODE='R'><FILTER>code</FILTER></ALIAS>");
    EXPECT_EQ(s(p().GetAliasCode()), "R");
    EXPECT_EQ(s(p().GetParamsStrRetrieve()), "<ALIAS CODE=\"R\"><FILTER>code</FILTER></ALIAS>");
}

// Without an ALIAS element there is no place for a user filter, so reading raises just as writing
// does. This differs from a missing PARAMS, which GetParams adds by itself.
TEST_F(PCDataSetParamsTest, UserFilterWithoutAliasIsASyntaxError) {
    p().SetParamsStr("<DATASET><FORMAT/></DATASET>");
    EXPECT_EQ(s(errorOf([&] { p().GetUserFilter(); })), "错误数据集语法");
    EXPECT_EQ(s(errorOf([&] { p().SetUserFilter("x"); })), "错误数据集语法");
}

TEST_F(PCDataSetParamsTest, SetParamsStrRaisesOnMalformedTextAndKeepsThePrevious) {
    p().SetParams("STATUS", "A");
    // The complete text is kept for comparison, since a failed parse must leave the former
    // document unchanged and not half replaced.
    const QString before = p().GetParamsStr();
    EXPECT_NE(s(errorOf([&] { p().SetParamsStr("<DATASET><ALIAS>"); })), "");
    EXPECT_EQ(p().GetParamsStr(), before);
}

TEST_F(PCDataSetParamsTest, AddParamsMergesKnownValuesAndDefinedColumns) {
    p().SetParams("STATUS", "A");
    // Three PARAM cases in one text: ' B ' is trimmed and replaces A, PLAIN has no node in the
    // document yet and is not added, and the later empty STATUS does not wipe out B.
    p().AddParams("<ALIAS><PARAMS><PARAM CODE='STATUS' VALUE=' B '/><PARAM CODE='PLAIN' VALUE='x'/>"
                  "<PARAM CODE='STATUS' VALUE=''/></PARAMS>"
                  "<COLSFILTER><COL CODE='code' OP='=' VALUE='1'/><COL CODE='nope' OP='=' VALUE='2'/>"
                  "<KH><COL CODE='code' OP='=' VALUE='3'/></KH></COLSFILTER></ALIAS>");
    EXPECT_EQ(s(p().GetParams("STATUS")), "B");
    EXPECT_FALSE(p().GetParamNode("PLAIN"));
    PCXML doc(p().GetParamsStr());
    const XMLNode kh = doc.GetSubNode("ALIAS.COLSFILTER.KH");
    ASSERT_TRUE(kh);
    // The first KH group holds just the condition on code with VALUE 1. The column nope was
    // dropped, and the 3 from the incoming nested group did not get into this one.
    EXPECT_EQ(kh.ChildCount(), 1);
    EXPECT_EQ(s(kh.Child(0).Attributes("VALUE")), "1");

    p().AddParams("<ALIAS><COLSFILTER/></ALIAS>");
    EXPECT_EQ(PCXML(p().GetParamsStr()).GetSubNode("ALIAS.COLSFILTER").ChildCount(), 2);
    // Blank text is accepted as nothing to add; it is not parsed as a broken document.
    p().AddParams("   ");
}

TEST_F(PCDataSetParamsTest, AddFilterAndIdCondition) {
    // The first condition is stored as it stands, and the next is put in parentheses behind "and".
    // A text that brings its own joiner, like " or c = 3", is appended unchanged, without
    // parentheses.
    p().AddFilter("a = 1");
    EXPECT_EQ(s(p().GetFilter()), "a = 1");
    p().AddFilter("b = 2");
    EXPECT_EQ(s(p().GetFilter()), "a = 1 and ( b = 2 ) ");
    p().AddFilter(" or c = 3");
    EXPECT_EQ(s(p().GetFilter()), "a = 1 and ( b = 2 )  or c = 3");
    p().SetFilter("");
    // Ids come as one text separated by ~. Each becomes a quoted literal with inner quotes
    // doubled, so 1~o'k gives '1','o''k'. The leading "and" is written even when the filter was
    // empty.
    p().AddIDCon("1~o'k");
    EXPECT_EQ(s(p().GetFilter()), " and ( t_order.id in ( '1','o''k' )) ");
}

// ---- SQL assembly ----

TEST_F(PCDataSetParamsTest, ParseSqlReplacesParametersByKind) {
    // STATUS must have a value before the statement can be built; a parameter of this kind raises
    // instead of leaving a gap in the condition.
    EXPECT_EQ(s(errorOf([&] { p().ParseSQL("MS"); })),
              "参数不完全,InSQL 类型参数没有指定DEMO.DSORDER.LIST 参数 STATUS");
    // The quote in A'B is doubled, which keeps the value one literal. The same replacement is made
    // in PreSQL as in the main statement.
    p().SetParams("STATUS", "A'B");
    p().ParseSQL("MS");
    // OPTION without a value vanishes; the line breaks are single blanks; no conditions yet.
    EXPECT_EQ(s(p().SQL), "select t_order.id, t_order.code, t_order.amount, t_order.odate, t_order.status from "
                          "t_order where t_order.status = 'A''B' order by t_order.code");
    EXPECT_EQ(s(p().PreSQL), "delete from t_log where status = 'A''B'");

    // With values, both parameters appear: OPT brings its fragment to the place where it stands in
    // the statement, and MINAMT is added as a further condition in parentheses, ahead of the order
    // by.
    p().SetParams("OPT", "7");
    p().SetParams("MINAMT", "10.5");
    p().ParseSQL("MS");
    EXPECT_EQ(s(sql()), "select t_order.id, t_order.code, t_order.amount, t_order.odate, t_order.status from "
                        "t_order where t_order.status = 'A''B' and t_order.id <> 7 AND (t_order.amount >= 10.5) "
                        "order by t_order.code");

    // The value for OPT goes in without quotes, so anything beyond a number would become part of
    // the statement. It is stored by SetParams and refused by ParseSQL.
    p().SetParams("OPT", "7 or 1=1");
    EXPECT_EQ(s(errorOf([&] { p().ParseSQL("MS"); })), "错误参数");
}

TEST_F(PCDataSetParamsTest, ReplaceParamErrors) {
    p().SetParams("STATUS", "A");
    // A colon must be followed directly by a name. A name that isn't defined raises too, but
    // PLAIN, which is defined and has no value, is simply left out, and the result is trimmed to
    // "x =".
    EXPECT_EQ(s(errorOf([&] { p().ReplaceParam("x = : 1"); })), "错误参数x = : 1");
    EXPECT_EQ(s(errorOf([&] { p().ReplaceParam("x = :NOPE"); })), "参数不存在,数据集DEMO.DSORDER.LIST 参数 NOPE");
    EXPECT_EQ(s(p().ReplaceParam("x = :PLAIN")), "x =");
    EXPECT_EQ(s(p().ReplaceParam("  ")), "");
    TestDefinitionProvider local;
    local.addEntity("Q.X", "<E><ATTRIBUTE CODE=\"A\" TYPE=\"DS\"><RETRIEVE><SQL>select 1</SQL>"
                           "<PARAMS><PARAM CODE=\"P\"/></PARAMS></RETRIEVE></ATTRIBUTE></E>");
    PCDataSet d(globleVariableGetAttDef("Q.X.A"));
    d.Params->SetParams("P", "1");
    // P has a value but its definition has no DATATYPE, so there is no way to tell how the value
    // should be written, and replacing it raises.
    EXPECT_EQ(s(errorOf([&] { d.Params->ReplaceParam("x = :P"); })), "必须制定参数数据类型Q.X.A");
}

TEST(PCDataSetParamsStatic, DefinedStatementBuildsAsItsTextTakenApartAnew) {
    // The defined statement's tokens are kept with the definition, runs of plain tokens joined:
    // the statement built from them is the one ReplaceParam builds from its text, errors included.
    const char* const statements[] = {
        "select a from t where a = :P",
        "select :P from t",
        "select a from t where a=:P and b=:Q order by a",
        "select a from t where a in (:P,:P)",
        "select 'a:b', \"c\" from t where a=:P",
        "select a  from   t\n where a=:P  and  b = 2",
        "select a from t where a = :P::int",
        "select a from t where a = : 1",
        "select a from t where a = :NOPE",
    };
    int n = 0;
    for (const char* statement : statements) {
        TestDefinitionProvider local;
        // Every statement gets an entity of its own, Q.S1 to Q.S9, so the tokens kept with one
        // definition can't be reused for the next statement.
        const QString eri = QStringLiteral("Q.S%1").arg(++n);
        local.addEntity(eri, QStringLiteral("<E><ATTRIBUTE CODE='A' TYPE='DS'><RETRIEVE><SQL/>"
                                            "<PARAMS><PARAM CODE='P' DATATYPE='5'/><PARAM CODE='Q' DATATYPE='5'/>"
                                            "</PARAMS></RETRIEVE></ATTRIBUTE></E>"));
        PCAttributeDef* def = globleVariableGetAttDef(eri + QStringLiteral(".A"));
        // The text is put into the definition node before the data set is made and ParseSQL runs,
        // because what is kept with the definition is taken from this node.
        PCXML::getSubNodeByPath(def->GetDefNode(), QStringLiteral("RETRIEVE.SQL")).SetText(statement);
        PCDataSet d(def);
        // Q stays without a value, so the third statement also compares how both ways leave out an
        // empty parameter.
        d.Params->SetParams("P", "1");
        QString built;
        // When ParseSQL raises, built stays empty, just as anew does below. The comparison of the
        // texts therefore holds for the failing statements as well, and the messages are compared
        // separately.
        const QString error = errorOf([&] {
            d.Params->ParseSQL("MS");
            built = d.Params->SQL;
        });
        QString anew;
        const QString anewError = errorOf([&] { anew = d.Params->ReplaceParam(statement); });
        EXPECT_EQ(s(error), s(anewError)) << statement;
        EXPECT_EQ(s(built), s(anew)) << statement;
    }
}

// Splits a statement into the part up to its conditions and the tail that starts at order by or
// group by, and tells whether the outer statement has a where. A where inside a subquery does not
// count. Runs of blanks and line breaks become one blank, while the tail keeps its leading blank.
TEST(PCDataSetParamsStatic, SeparatedSqlByWhere) {
    struct Case {
        const char* sql;
        bool where;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"select a from t", false, "select a from t", ""},
        {"select a from t where a=1 order by a", true, "select a from t where a=1", " order by a"},
        {"select a from (select b from u where b=1) x group by a", false, "select a from (select b from u where b=1) x",
         " group by a"},
        // A backslash in a literal is the engines' plain character: it is kept.
        {"select a\nfrom   t where 'x\\' = a", true, "select a from t where 'x\\' = a", ""},
    };
    for (const Case& c : cases) {
        QString before, after;
        EXPECT_EQ(PCDataSetParams::SeparatedSQLByWhere(c.sql, before, after), c.where) << c.sql;
        EXPECT_EQ(s(before), c.before) << c.sql;
        EXPECT_EQ(s(after), c.after) << c.sql;
    }
}

TEST_F(PCDataSetParamsTest, AddWhereConForms) {
    struct Case {
        const char* sql;
        const char* condition;
        const char* result;
    };
    // The condition goes before an order by, opened by "where" or joined by AND as needed. A
    // leading "or" or "and" is taken as the joiner and is dropped when there is no where yet: "AND
    // a = 1" becomes "where ( a = 1)". "not" is no joiner and stays inside the parentheses, and a
    // blank condition changes nothing.
    const Case cases[] = {
        {"select a from t", "a = 1", "select a from t  where   (a = 1)"},
        {"select a from t where b = 2", "a = 1", "select a from t where b = 2  AND (a = 1)"},
        {"select a from t where b = 2", "or a = 1", "select a from t where b = 2   OR ( a = 1) "},
        {"select a from t", "AND a = 1", "select a from t  where     ( a = 1) "},
        {"select a from t order by a", "a = 1", "select a from t  where   (a = 1) order by a"},
        {"select a from t", "not a = 1", "select a from t  where   (not a = 1)"},
        {"select a from t", "   ", "select a from t"},
    };
    for (const Case& c : cases) {
        p().SQL = c.sql;
        p().AddWhereCon(c.condition);
        // Compared without simplifying, so the exact blanks are part of what is expected.
        EXPECT_EQ(s(p().SQL), c.result) << c.condition;
    }
}

namespace {

struct ColCase {
    const char* cols; // COLSFILTER content
    // Passed on to ParseColumnParam. For date columns it selects the conversion to text: CONVERT
    // for MS, to_char for OR.
    const char* kind;
    const char* expected; // simplified
};

} // namespace

TEST_F(PCDataSetParamsTest, ColumnConditions) {
    // An element without a value is skipped unless its operator is ISNULL, and '' as the value
    // stands for the empty string. Unknown columns and empty operators are skipped too. LIKE puts
    // % on both sides unless the value has one already: ab becomes '%ab%', a% stays. A date is
    // compared as text in the length given, so 2024-01-05 uses ten characters, and a written time
    // of 00:00:00 still uses nineteen. A skipped element takes no joiner with it.
    const ColCase cases[] = {
        {"<COL CODE='code' OP='=' VALUE='x'/>", "MS", "( ( t_order.code = 'x' ) )"},
        {"<COL CODE='code' OP='=' VALUE='x' LOGICOP=' OR '/><COL CODE='amount' OP='&gt;' VALUE='5'/>", "MS",
         "( ( t_order.code = 'x' ) OR ( t_order.amount > 5 ) )"},
        {"<COL CODE='code' OP='=' VALUE='x'/><COL CODE='amount' OP='&gt;' VALUE=''/>"
         "<COL CODE='amount' OP='&lt;' VALUE='9'/>",
         "MS", "( ( t_order.code = 'x' ) AND ( t_order.amount < 9 ) )"},
        {"<COL CODE='code' OP='ISNULL' VALUE=''/>", "MS", "( ( t_order.code is null ) )"},
        {"<COL CODE='code' OP='LIKE' VALUE='ab'/>", "MS", "( ( t_order.code LIKE '%ab%' ) )"},
        {"<COL CODE='code' OP='like' VALUE='a%'/>", "MS", "( ( t_order.code like 'a%' ) )"},
        {"<COL CODE='code' OP='NOTLIKE' VALUE=\"o'k\"/>", "MS", "( ( t_order.code NOT LIKE '%o''k%' ) )"},
        {"<COL CODE='code' OP='&lt;&gt;' VALUE=\"''\"/>", "MS", "( ( t_order.code <> '' ) )"},
        {"<COL CODE='odate' OP='&gt;=' VALUE='2024-01-05'/>", "MS",
         "( ( CONVERT(char(10),t_order.odate,120) >= '2024-01-05' ) )"},
        {"<COL CODE='odate' OP='&gt;=' VALUE='2024-01-05'/>", "OR",
         "( ( to_char(t_order.odate,'yyyy-mm-dd') >= '2024-01-05' ) )"},
        {"<COL CODE='odate' OP='=' VALUE='2024-01-05 10:11:12'/>", "OR",
         "( ( to_char(t_order.odate,'YYYY-MM-DD HH24:MI:SS') = '2024-01-05 10:11:12' ) )"},
        {"<COL CODE='odate' OP='=' VALUE='2024-01-05 10:11:12'/>", "MS",
         "( ( CONVERT(char(19),t_order.odate,120) = '2024-01-05 10:11:12' ) )"},
        {"<COL CODE='odate' OP='=' VALUE='2024-01-05 00:00:00'/>", "MS",
         "( ( CONVERT(char(19),t_order.odate,120) = '2024-01-05 00:00:00' ) )"},
        {"<KH/><KH><COL CODE='code' OP='=' VALUE='a'/></KH><KH><COL CODE='code' OP='=' VALUE='b'/></KH>", "MS",
         "( ( ( t_order.code = 'a' ) ) AND ( ( t_order.code = 'b' ) ) )"},
        {"<COL CODE='code' OP='=' VALUE='a' LOGICOP='or'/><KH><COL CODE='code' OP='=' VALUE='b'/></KH>", "MS",
         "( ( t_order.code = 'a' ) or ( ( t_order.code = 'b' ) ) )"},
        {"<COL CODE='nope' OP='=' VALUE='a'/><COL CODE='code' OP='' VALUE='a'/>", "MS", ""},
    };
    for (const ColCase& c : cases) {
        PCXML doc(QStringLiteral("<COLSFILTER>") + c.cols + "</COLSFILTER>");
        EXPECT_EQ(s(p().ParseColumnParam(doc.DocumentElement(), c.kind).simplified()), c.expected) << c.cols;
    }
    // A null node means no column filter and gives an empty text, so callers need not test for it
    // first.
    EXPECT_EQ(s(p().ParseColumnParam(XMLNode(), "MS")), "");
}

// The joiner between two conditions is the first one's LOGICOP exactly as stored, blanks and case kept.
TEST_F(PCDataSetParamsTest, ColumnConditionJoinersAsStored) {
    // An empty LOGICOP gives the same blanks as " AND " would, one more on either side than a bare
    // "and".
    const std::pair<const char*, const char*> cases[] = {
        {"OR", " ( ( t_order.code = 'x' )   OR ( t_order.code = 'y' ) ) "},
        {" OR ", " ( ( t_order.code = 'x' )    OR  ( t_order.code = 'y' ) ) "},
        {"and", " ( ( t_order.code = 'x' )   and ( t_order.code = 'y' ) ) "},
        {"", " ( ( t_order.code = 'x' )    AND  ( t_order.code = 'y' ) ) "},
    };
    for (const auto& [logic, expected] : cases) {
        PCXML doc(QStringLiteral("<COLSFILTER><COL CODE='code' OP='=' VALUE='x' LOGICOP='%1'/>"
                                 "<COL CODE='code' OP='=' VALUE='y'/></COLSFILTER>")
                      .arg(QLatin1String(logic)));
        EXPECT_EQ(s(p().ParseColumnParam(doc.DocumentElement(), "MS")), expected) << logic;
    }
}

TEST_F(PCDataSetParamsTest, ColumnConditionErrors) {
    // Operators and joiners become part of the statement as they are written, so they have to be
    // among the known ones; even IN is refused. The column's type decides the rest: LIKE and the
    // empty string need a character column, and a number or date must be readable as such. "*"
    // stands for any message.
    const std::pair<const char*, const char*> cases[] = {
        {"<COL CODE='amount' OP='LIKE' VALUE='1'/>", "类似于条件只能应用于字符型数据"},
        {"<COL CODE='amount' OP='NOTLIKE' VALUE='1'/>", "类似于条件只能应用于字符型数据"},
        {"<COL CODE='amount' OP='=' VALUE=\"''\"/>", "不能应用条件空字符串到非字符类型的列上"},
        {"<COL CODE='amount' OP='=' VALUE='1 or 1=1'/>", "错误参数"},
        {"<COL CODE='amount' OP='= 1 or 1 =' VALUE='1'/>", "错误的条件运算符:= 1 or 1 ="},
        {"<COL CODE='code' OP='IN' VALUE='1'/>", "错误的条件运算符:IN"},
        {"<COL CODE='code' OP='=' VALUE='1' LOGICOP=' OR 1=1 OR '/><COL CODE='code' OP='=' VALUE='2'/>",
         "错误的逻辑运算符: OR 1=1 OR "},
        {"<COL CODE='odate' OP='=' VALUE='not a date'/>", "*"},
    };
    for (const auto& [cols, message] : cases) {
        PCXML doc(QStringLiteral("<COLSFILTER>") + cols + "</COLSFILTER>");
        const QString e = errorOf([&] { p().ParseColumnParam(doc.DocumentElement(), "MS"); });
        // Converted to std::string because comparing two char pointers with == would compare
        // addresses, not text.
        if (std::string(message) == "*")
            EXPECT_FALSE(e.isEmpty()) << cols;
        else
            EXPECT_EQ(s(e), message) << cols;
    }
}

TEST_F(PCDataSetParamsTest, FullStatementOrderOfConditions) {
    // The alias has to be chosen first, as choosing it later would empty the user filter. It also
    // supplies A for STATUS and the filter on amount.
    p().SetAliasCode("ALL");
    p().SetParams("MINAMT", "1");
    p().AddParams("<ALIAS><COLSFILTER><COL CODE='code' OP='LIKE' VALUE='0'/></COLSFILTER></ALIAS>");
    p().SetUserFilter("t_order.status <> 'X'");
    // Added to the alias's filter, so the id list ends up inside the same parentheses as amount >=
    // 0, after the user filter.
    p().AddIDCon("1~2");
    p().ParseSQL("OR");
    EXPECT_EQ(s(sql()), "select t_order.id, t_order.code, t_order.amount, t_order.odate, t_order.status from t_order "
                        "where t_order.status = 'A' AND (t_order.amount >= 1) AND (( ( ( t_order.code LIKE '%0%' ) ) "
                        ")) AND (t_order.status <> 'X') AND (t_order.amount >= 0 and ( t_order.id in ( '1','2' ))) "
                        "order by t_order.code");
}

TEST_F(PCDataSetParamsTest, ValuesFromOutsideBringNoFormulas) {
    // The server replaces formulas in braces in the built statement: only the definition may put them there.
    p().SetAliasCode("ALL");
    // PLAIN has its formula here from alias ALL, that is from the definition, and it passes into
    // the statement as a quoted literal.
    EXPECT_EQ(s(p().ReplaceParam("x = :PLAIN")), "x = '{GETUSERCODE}'");
    p().SetParams("PLAIN", "{ExecScript('x')}");
    EXPECT_EQ(s(errorOf([&] { p().ReplaceParam("x = :PLAIN"); })), "参数值不能包含公式:PLAIN");
    p().SetAliasCode("OPEN");
    // The very text that passed as ALL's own value raises once it is set through SetParams under
    // another alias: what counts is where the value comes from, not what it says.
    p().SetParams("PLAIN", "{GETUSERCODE}");
    EXPECT_EQ(s(errorOf([&] { p().ReplaceParam("x = :PLAIN"); })), "参数值不能包含公式:PLAIN");
    PCXML doc("<COLSFILTER><COL CODE='code' OP='=' VALUE='{GETUSERCODE}'/></COLSFILTER>");
    EXPECT_EQ(s(errorOf([&] { p().ParseColumnParam(doc.DocumentElement(), "MS"); })), "参数值不能包含公式:code");
}

TEST_F(PCDataSetParamsTest, ParseSqlWithoutStatement) {
    TestDefinitionProvider local;
    // A statement of blanks counts as none. The ERI is put directly behind the message, without a
    // separator.
    local.addEntity("Q.X", "<E><ATTRIBUTE CODE=\"A\" TYPE=\"DS\"><RETRIEVE><SQL>  </SQL></RETRIEVE></ATTRIBUTE></E>");
    PCDataSet d(globleVariableGetAttDef("Q.X.A"));
    EXPECT_EQ(s(errorOf([&] { d.Params->ParseSQL("MS"); })), "错误数据集语法,没有指定SQL"
                                                             "Q.X.A");
}

TEST_F(PCDataSetParamsTest, FilterTextsMustBePlainConditions) {
    // Plain conditions over the data set's columns: comparisons, like, in, between, null tests,
    // and/or/not and ||. The marks -- and ; are harmless inside a literal, so the text has to be
    // read token by token and not searched for them.
    const char* accepted[] = {
        "code = 'x'",
        "t_order.code like 'a%' and (amount >= 1.5 or amount is null)",
        "status in ('A','B') and not id between 1 and 9",
        "code = 'it''s -- fine; x'",
        "\"code\" <> 'x'",
        " and ( t_order.id in ( '1','2' )) ",
        "amount != 1 or code || 'a' = 'xa'",
    };
    for (const char* f : accepted)
        EXPECT_EQ(s(errorOf([&] { p().CheckFilterText(f); })), "") << f;
    // Refused are second statements, comments, subqueries, function calls, casts, placeholders,
    // other ways of quoting, columns that aren't the data set's, and unclosed quotes or
    // parentheses. Braces are refused even within a literal, because formulas are replaced in the
    // finished text without regard to quotes. The no-break space is no separator here.
    const char* refused[] = {
        "code = 'x'; delete from t_order",
        "code = 'x' -- comment",
        "code = (select max(code) from s_user)",
        "password = 'x'",
        "code = {GETUSERCODE}",
        "lower(code) = 'x'",
        "code = 'x' /* c */",
        "code = 'x'::text",
        "(code = 'x'",
        "code = 'unterminated",
        "code = $$x$$",
        "code = '{ExecScript(1)}'",
        "[code] = 'x'",
        "\"code\"\"x\" = 'x'",
        "code\u00a0= 'x'",
        "code = ?",
        "code = 1 /* open",
        "#code = 1",
        "code = 'x' */ 1",
        "code = 'x'--",
    };
    for (const char* f : refused)
        EXPECT_EQ(s(errorOf([&] { p().CheckFilterText(f); })), s(QStringLiteral("错误的过滤条件:") + f)) << f;
}

TEST_F(PCDataSetParamsTest, FiltersFromAParamsTextAreChecked) {
    PCXML doc(p().GetParamsStr());
    doc.GetNodeByPath("ALIAS.USERFILTER").SetText("code = 'a' or 1 = (select 1)");
    EXPECT_NE(s(errorOf([&] { p().SetParamsStr(doc.documentText()); })), "");

    // The alias's own filter is the definition's; what a client adds to it is checked.
    p().SetAliasCode("ALL");
    // The document now holds the alias's filter followed by an id condition. Its own text has to
    // pass when read back, or a client could not return what it was given.
    p().AddIDCon("3");
    EXPECT_EQ(s(errorOf([&] { p().SetParamsStr(p().GetParamsStr()); })), "");
    // AddFilter stores the subquery without complaint; it is SetParamsStr that refuses it when the
    // text comes back in.
    p().AddFilter("exists (select 1 from s_user)");
    const QString bad = p().GetParamsStr();
    // Switching to OPEN makes the result visible: bad was taken under ALL, so the alias would read
    // ALL again if the refused text had been adopted.
    p().SetAliasCode("OPEN");
    EXPECT_NE(s(errorOf([&] { p().SetParamsStr(bad); })), "");
    EXPECT_EQ(s(p().GetAliasCode()), "OPEN");

    EXPECT_NE(s(errorOf([&] { p().SetParamsStrRetrieve("<ALIAS><USERFILTER>1=1;</USERFILTER></ALIAS>"); })), "");
    EXPECT_EQ(s(p().GetAliasCode()), "OPEN");

    // The user filter is checked again when the statement is built.
    p().SetParams("STATUS", "A");
    // SetUserFilter stores this unchecked. STATUS was given a value just before because its
    // absence would also make ParseSQL raise, and the check below accepts any message.
    p().SetUserFilter("1 = 1; drop table t_order");
    EXPECT_NE(s(errorOf([&] { p().ParseSQL("MS"); })), "");
}

TEST_F(PCDataSetParamsTest, ValuesOfOtherTypesGoInOnlyAsOneLiteralOrNumber) {
    // Types without a literal form of their own (boolean, unknown) take the value as written:
    // a quoted value must be one literal, not a quote that ends early.
    TestDefinitionProvider local;
    local.addEntity("Q.X", "<E><ATTRIBUTE CODE=\"A\" TYPE=\"DS\"><RETRIEVE><SQL>select flag from t</SQL>"
                           "<PARAMS><PARAM CODE=\"P\" DATATYPE=\"5\"/></PARAMS>"
                           "<COLUMNS><COL CODE=\"flag\" DBNAME=\"t.flag\" DATATYPE=\"5\"/></COLUMNS>"
                           "</RETRIEVE></ATTRIBUTE></E>");
    PCDataSet d(globleVariableGetAttDef("Q.X.A"));
    // Two forms pass: a single complete literal, or a decimal number with optional sign, fraction
    // and exponent. In 'a''' the inner pair is one quote and the last one closes it; in 'a'' the
    // pair leaves the literal open. Two literals in a row are refused even across a line break. 7.
    // and +.5E2 are numbers, while 1e lacks its exponent digits.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "x = 1"},
        {"'T'", "x = 'T'"},
        {"'it''s'", "x = 'it''s'"},
        {"' or 1=1 or 'a'='a", "错误参数' or 1=1 or 'a'='a"},
        {"'T' or 1=1", "错误参数'T' or 1=1"},
        {"'T", "错误参数'T"},
        {"''", "x = ''"},
        {"'a'''", "x = 'a'''"},
        {"'a''", "错误参数'a''"},
        {"'a'\n'b'", "错误参数'a'\n'b'"},
        {"-1.5e+3", "x = -1.5e+3"},
        {"+.5E2", "x = +.5E2"},
        {"7.", "x = 7."},
        {" 42 ", "x = 42"},
        {"1e", "错误参数1e"},
        {"1.2.3", "错误参数1.2.3"},
        {"-", "错误参数-"},
        {".", "错误参数."},
        {"0x1F", "错误参数0x1F"},
        {"\u0661", "错误参数\u0661"}, // a digit, but not an ASCII one
    };

    for (const auto& [value, expected] : cases) {
        d.Params->SetParams("P", value);
        const QString e = errorOf([&] { d.Params->ReplaceParam("x = :P"); });
        // ReplaceParam is called a second time for the text when the first call raised nothing, so
        // one table can hold both results and messages.
        EXPECT_EQ(s(e.isEmpty() ? d.Params->ReplaceParam("x = :P").simplified() : e), expected) << value;
    }
    // The same rule holds for column conditions: this value starts with a complete literal, but
    // the text after it would close the condition's parentheses.
    PCXML doc("<COLSFILTER><COL CODE='flag' OP='=' VALUE=\"'T') or ('a'='a\"/></COLSFILTER>");
    EXPECT_EQ(s(errorOf([&] { d.Params->ParseColumnParam(doc.DocumentElement(), "MS"); })), "错误参数'T') or ('a'='a");
}
