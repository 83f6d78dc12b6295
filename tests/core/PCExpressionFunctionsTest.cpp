/*
 * Evaluates formula texts with PCExpression and compares the result, its type or the error
 * message. The fixture supplies a few named values through a resolver list, which the evaluator
 * asks for names it doesn't know itself. Large tables cover the built-in functions, and later
 * tests cover argument evaluation, functions passed on to resolvers, and scripts.
 */
#include "core/formula/PCExpression.h"
#include "platform/QVDateTime.h"
#include "tests/TestErrors.h"

#include <gtest/gtest.h>

namespace {

// Resolver for three names. Setting handled is what marks a name as known: NUL is known and null,
// while any other name stays unhandled and yields an empty value.
struct Values : PCExpTkParser {
    PCVariant GetValueOfToken(const QString& token, PCVariantArray&, bool& handled) override {
        if (token == "CODE") {
            handled = true;
            return code;
        }
        if (token == "D") {
            handled = true;
            return PCVariant::dateTime(qv::toSerial(QDateTime(QDate(2024, 3, 15), QTime(8, 5, 9))));
        }
        if (token == "NUL") {
            handled = true;
            return PCVariant::null();
        }
        return PCVariant();
    }
    PCVariant code = PCVariant(1);
};

// The list holds a pointer to values, so both live in the fixture. Each eval uses a new
// PCExpression, so no evaluator state passes from one formula to the next.
class PCExpressionFunctionsTest : public ::testing::Test {
protected:
    PCExpressionFunctionsTest() { list << &values; }
    PCVariant eval(const char* text) {
        PCExpression e;
        return e.GetValueOfExp(QString::fromUtf8(text), &list);
    }
    QString error(const char* text) {
        return errorText([&] { eval(text); });
    }
    Values values;
    PCExpTkParserList list;
};

} // namespace

TEST_F(PCExpressionFunctionsTest, ResultsAsText) {
    struct Case {
        // CHOOSE takes "key=expression" texts and evaluates the chosen one; a text without a key
        // is the default. In FORMATDT, mm after h means minutes, so 8:05 and not 8:03, and "/"
        // comes out as "-". enMoney uses the given currency only when the name for cents is given
        // too. DateSub is the second date minus the first.
        const char* formula;
        const char* expect;
    } cases[] = {
        {"if(1 > 0, 'a', 'b')", "a"},
        {" If (1 < 0, 'a', 'b')", "b"},
        {"ISNULL(UNKNOWN)", "True"},
        {"ISNULL(UNKNOWN, 5)", "5"},
        {"ISNULL(NUL, 5)", "5"},
        {"ISNULL(0, 5)", "0"},
        {"ISEMPTY('')", "True"},
        {"ISEMPTY(NULL)", "True"},
        {"ISEMPTY(' ')", "False"},
        {"IsZero(0, 7)", "7"},
        {"IsZero('abc', 7)", "7"},
        {"IsZero(3, 7)", "3"},
        {"ABS(-2.5)", "2.5"},
        {"ABS(3)", "3"},
        {"ROUND(2.5)", "3"},
        {"ROUND(-2.5)", "-3"},
        {"ROUND(1234.5678, 2)", "1234.57"},
        {"ROUND(1250, -2)", "1300"},
        {"ROUND(1234.5678, 2.9)", "1234.57"},
        {"ROUNDUP(1.21, 1)", "1.3"},
        {"ROUNDUP(1.2, 1)", "1.2"},
        {"ROUNDUP(1.1, 2)", "1.1"},
        {"ROUNDUP(-1.21, 1)", "-1.3"},
        {"ROUNDUP(21474836.49, 1)", "21474836.5"},
        {"ROUNDUP(12345678901.01)", "12345678902"},
        {"ROUNDDOWN(1.29, 1)", "1.2"},
        {"ROUNDDOWN(-1.29, 1)", "-1.2"},
        {"ROUNDDOWN(0.29, 2)", "0.29"},
        {"ROUNDDOWN(21474836.49, 2)", "21474836.49"},
        {"ROUNDDOWN(98765432109.876, 1)", "98765432109.8"},
        {"INT(-2.7)", "-2"},
        {"INT(2.7)", "2"},
        {"INT(12345678901.9)", "12345678901"},
        {"ZERO(0)", "0"},
        {"ZERO(5)", "1"},
        {"Power(2, 10)", "1024"},
        {"STR(12) + 1", "121"},
        {"DOUBLE('2.5') * 2", "5"},
        {"RIGHT('ab中文', 2)", "中文"},
        {"LEFT('中文ab', 3)", "中文a"},
        {"TRIM('  a b ')", "a b"},
        {"UPPER('aB')", "AB"},
        {"LOWER('aB')", "ab"},
        {"QuotedStr('it\\'s')", "'it''s'"},
        {"VALUEOF('1+2')", "3"},
        {"VALUEOF('CODE * 10')", "10"},
        {"CHOOSE(CODE, '1=\\'one\\'', '2=\\'two\\'', '\\'other\\'')", "one"},
        {"CHOOSE(5, '1=\\'one\\'', '2=\\'two\\'', '\\'other\\'')", "other"},
        {"CHOOSE(2, '1=10', '2=20')", "20"},
        {"REPLACE('aaa', 'a', 'b')", "bbb"},
        {"REPLACECHAR('a-b_c', '-_', '.')", "a.b.c"},
        {"POS('abc', 'c')", "3"},
        {"POS('中abc', 'b')", "4"},
        {"POS('abc', 'x')", "0"},
        {"SUBSTR('abcdef', 2, 3)", "bcd"},
        {"SUBSTR('abc', 0, 2)", "ab"},
        {"SUBSTR('abc', 4, 2)", ""},
        {"SUBSTR('abc', 2, 0)", ""},
        {"SUBSTR('abc', 2, 10)", "bc"},
        {"SUBSTR('中文字', 3, 2)", "文"},
        {"SUBWORD('a,b;c', ',', 3, ';')", "c"},
        {"SUBWORD('a, b ,c', ',', 2)", "b"},
        {"SUBWORD('a,b', ',', 5)", ""},
        {"LENGTH('中文')", "4"},
        {"LENGTH('abc')", "3"},
        {"MOD(7, 3)", "1"},
        {"MOD(-7, 3)", "-1"},
        {"COMB('2A+3B-1')", "A1,B2"},
        {"COMB('')", ""},
        {"VALUELIST(' a ', '', 'b')", "a,b"},
        {"VALUELIST()", ""},
        {"RMB(1234.56)", "壹仟贰佰叁拾肆圆伍角陆分"},
        {"enMoney(100)", "U.S. DOLLARS ONE HUNDRED ONLY"},
        {"enMoney(1.5, 'EUR', 'CT')", "EUR ONE AND CT FIFTY ONLY"},
        {"enMoney(1.5, 'EUR')", "U.S. DOLLARS ONE AND CENTS FIFTY ONLY"},
        {"FORMATDT(D, 'yyyy-mm-dd hh:nn:ss')", "2024-03-15 08:05:09"},
        {"FORMATDT(D, 'yyyy/m/d h:mm')", "2024-3-15 8:05"},
        {"FORMATDT(D, 'yyyymmdd \"at\" hh')", "20240315 at 08"},
        {"FORMATDT(0, 'yyyy')", ""},
        {"FORMATDT('', 'yyyy')", ""},
        {"STRTODATE('15/03/2024', 'DD/MM/YYYY')", "2024-03-15"},
        {"STRTODATE('2024-03-15 10:20:30')", "2024-03-15 10:20:30"},
        {"STRTODATE('  ')", "0"},
        {"DateSub(STRTODATE('2024-03-15'), STRTODATE('2024-03-16'))", "1"},
        {"DateSub(NULL, STRTODATE('2024-03-16'))", "0"},
        {"DateAdd(STRTODATE('2024-03-15'), NULL)", "2024-03-15"},
        {"DateAdd(STRTODATE('2024-03-15'), 1.5)", "2024-03-16 12:00:00"},
        {"DateAdd(NULL, 1)", "0"},
    };
    // Results are compared as text, so this table doesn't notice a change of type; the next test
    // does that. The formula is printed to identify a failing row.
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.formula).toString(), QString::fromUtf8(c.expect)) << c.formula;
}

// NULL() gives an empty value but the word NULL gives a null one. INT widens to 64 bits when
// needed: 3000000000 is above the 32-bit limit of 2147483647. A blank STRTODATE gives the integer
// 0, not a date.
TEST_F(PCExpressionFunctionsTest, ResultKinds) {
    using T = PCVariant::Type;
    EXPECT_EQ(eval("NULL()").type(), T::Empty);
    EXPECT_EQ(eval("NULL").type(), T::Null);
    EXPECT_EQ(eval("ROUND(2.5)").type(), T::Double);
    EXPECT_EQ(eval("INT(2.5)").type(), T::Int32);
    EXPECT_EQ(eval("INT(3000000000.5)").type(), T::Int64);
    EXPECT_EQ(eval("STRTODATE('')").type(), T::Int32);
    EXPECT_EQ(eval("STRTODATE('15/03/2024', 'DD/MM/YYYY')").type(), T::DateTime);
    EXPECT_EQ(eval("Now()").type(), T::DateTime);
    EXPECT_EQ(eval("LENGTH('ab')").type(), T::Int32);
    EXPECT_TRUE(eval("ABS(UNKNOWN)").isEmpty());
}

// The message is a fixed prefix, the formula exactly as typed, and then the reason.
TEST_F(PCExpressionFunctionsTest, Failures) {
    struct Case {
        const char* formula;
        const char* expect;
    } cases[] = {
        {"IF(1, 2)", "错误表达式:IF(1, 2)错误函数参数"},
        {"IsZero(1)", "错误表达式:IsZero(1)isZero 必须有两个参数"},
        {"ROUND()", "错误表达式:ROUND()ROUND必须指定参数"},
        {"ROUNDUP()", "错误表达式:ROUNDUP()ROUNDUP必须指定参数"},
        {"ROUNDDOWN()", "错误表达式:ROUNDDOWN()ROUNDDOWN必须指定参数"},
        {"CHOOSE(3, '1=10', '2=20')", "错误表达式:CHOOSE(3, '1=10', '2=20')Choose 函数没有满足条件的值可以返回"},
        {"CHOOSE(3)", "错误表达式:CHOOSE(3)Choose 函数没有满足条件的值可以返回"},
        {"MOD(1, 0)", "错误表达式:MOD(1, 0)被零除"},
        {"nosuch(1)", "错误表达式:nosuch(1)函数名错误或参数NOSUCH(...)"},
        {"STRTODATE('31/02/2024', 'DD/MM/YYYY')",
         "错误表达式:STRTODATE('31/02/2024', 'DD/MM/YYYY')Invalid argument to date encode"},
        {"STRTODATE('xx/03/2024', 'DD/MM/YYYY')",
         "错误表达式:STRTODATE('xx/03/2024', 'DD/MM/YYYY')'xx' is not a valid integer value"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error(c.formula), QString::fromUtf8(c.expect)) << c.formula;
    // COMB replaces each letter with "*" and a number, so 'A+B', which has no coefficients, turns
    // into "*1+*0" and fails in the inner evaluation. The inner message follows the outer one, so
    // the prefix appears twice.
    EXPECT_TRUE(error("COMB('A+B')").startsWith(QString::fromUtf8("错误表达式:COMB('A+B')错误表达式:*1+*0")));
    EXPECT_TRUE(error("SUBWORD('a', ',', 0)").startsWith(QString::fromUtf8("错误表达式:SUBWORD('a', ',', 0)")));
    EXPECT_TRUE(error("STRTODATE('nodate')").startsWith(QString::fromUtf8("错误表达式:STRTODATE('nodate')")));
}

// A formula therefore can't use IF to guard a division by zero.
TEST_F(PCExpressionFunctionsTest, EveryArgumentIsEvaluated) {
    // Both branches of IF are computed, so an error in the branch not taken still fails.
    EXPECT_EQ(error("IF(true, 1, 1/0)"), QString::fromUtf8("错误表达式:IF(true, 1, 1/0)被零除"));
}

// Spaces around the function name are dropped, and a dotted name arrives whole, with its leading
// dot.
TEST_F(PCExpressionFunctionsTest, NotBuiltInGoesToResolversUpperCased) {
    struct Fn : PCExpTkParser {
        QString seen;
        PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override {
            seen = token;
            // Accepts the name only when arguments came with it, so the test also proves that they
            // are passed on.
            handled = !args.isEmpty();
            return PCVariant(42);
        }
    } fn;
    PCExpTkParserList l{&fn};
    PCExpression e;
    EXPECT_EQ(e.GetValueOfExp(" myFunc (1)", &l).toInt(), 42);
    EXPECT_EQ(fn.seen, "MYFUNC");
    EXPECT_EQ(e.GetValueOfExp(".parent.fn(1)", &l).toInt(), 42);
    EXPECT_EQ(fn.seen, ".PARENT.FN");
}

// The script text is run as a whole and its last value becomes the result: 1 + 2 * 3 gives 7.
TEST_F(PCExpressionFunctionsTest, ExecScript) {
    EXPECT_EQ(eval("ExecScript('1 + 2 * 3')").toString(), "7");
    std::cerr << error("ExecScript('1 +')").toStdString() << "\n";
    // Only the prefix is compared; the script error's own wording is left open.
    EXPECT_TRUE(error("ExecScript('1 +')").startsWith(QString::fromUtf8("错误表达式:ExecScript('1 +')")));
}
