/*
 * Runs formulas through the evaluator and compares the value, its type or the exact error text.
 * The fixture registers one resolver with a few known names in a list; eval hands that list to a
 * fresh evaluator, and str and error build on eval. Evaluation goes along with reading, so what
 * stands left of a mistake has already run when the mistake is found. The later tests need no
 * fixture: they check rounding, the conversion of a value to a number and the truth of a
 * condition.
 */
#include "core/formula/PCExpression.h"
#include "platform/QVDateTime.h"
#include "tests/TestErrors.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

// Knows a few names; records what it was asked.
struct MapResolver : PCExpTkParser {
    QMap<QString, PCVariant> values;
    QStringList asked;
    // Leaves handled untouched for a name it does not know, which lets the next resolver in the
    // list be asked. Each name is recorded before it is matched, so asked also holds names that
    // were not found.
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override {
        asked << token;
        if (token == "TWICE" && !args.isEmpty()) {
            handled = true;
            return PCVariant(args.arg(0).toDouble() * 2);
        }
        if (token == "Lit") {
            handled = true;
            QStringList parts;
            // Writes each argument as its type number and its text, so a test can tell the text 12
            // from the number 12.
            for (const PCVariant& a : args)
                parts << QString::number(int(a.type())) + ":" + a.toString();
            return PCVariant(parts.join("|"));
        }
        if (values.contains(token)) {
            handled = true;
            return values.value(token);
        }
        return PCVariant();
    }
};

// The list holds a pointer to res, and both live as long as the fixture. Each test gets its own
// fixture, so names added to res in one test are not seen in another.
class PCExpressionTest : public ::testing::Test {
protected:
    PCExpressionTest() {
        res.values["A"] = PCVariant(3);
        res.values["B"] = PCVariant(4.5);
        res.values["S"] = PCVariant("xy");
        res.values["N"] = PCVariant::null();
        res.values["FIELD.NAME"] = PCVariant("fn");
        res.values[QString::fromUtf8("名称")] = PCVariant("cn");
        res.values["D"] = PCVariant::dateTime(qv::toSerial(QDate(2024, 3, 15)));
        list << &res;
    }
    PCVariant eval(const QString& text) {
        PCExpression e;
        return e.GetValueOfExp(text, &list);
    }
    QString str(const QString& text) { return eval(text).toString(); }
    QString error(const QString& text) {
        return errorText([&] { eval(text); });
    }
    MapResolver res;
    PCExpTkParserList list;
};

} // namespace

// The left operand decides what + does: 'a' + 1 joins to a1, while 1 + 'a' adds and takes the
// unreadable text as 0. AND and OR have equal rank and run left to right, so the mixed case is
// (True OR False) AND False, which is False. Reading stops without error at a token that cannot
// continue the formula, so a=b gives A, 3. On a number ! flips the bits, hence !0 is -1. 1 / 3 * 3
// shows a quotient kept to fifteen digits: 0.333333333333333 * 3.
TEST_F(PCExpressionTest, Values) {
    struct Case {
        const char* formula;
        const char* expect;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"-2 * 3", "-6"},
        {"10 - 4 - 3", "3"},
        {"8 / 4 / 2", "1"},
        {"1 / 3 * 3", "0.999999999999999"},
        {"{1 + 1} * 2", "4"},
        {"'a' + 1", "a1"},
        {"1 + 'a'", "1"},
        {"'a' - 1", "-1"},
        {"1 + '2'", "3"},
        {"'1' + 2", "12"},
        {"\"x\" + NULL", "x"},
        {"A * B", "13.5"},
        {"S + A", "xy3"},
        {"[FIELD.NAME]", "fn"},
        {"[名称]", "cn"},
        {"TWICE(A + 1)", "8"},
        {"twice(2)", "4"},
        {"a=b", "3"},
        {"1 2", "1"},
        {"--3", "3"},
        {"!true", "False"},
        {"!0", "-1"},
        {"true AND 1 == 1", "True"},
        {"1 == 1 OR 1 == 2 AND 1 == 2", "False"},
        {"D + 1", "2024-03-16"},
        {"D - 1.5", "2024-03-13 12:00:00"},
        {"'it\\'s'", "it's"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(QString::fromUtf8(c.formula)), QString::fromUtf8(c.expect)) << c.formula;
}

// With NULL on either side only <> holds, even against another NULL. A name no resolver knows is
// empty, not null: against 0 it passes >=, <= and <> but fails == and <. Two texts compare as
// texts, so '2' > '10' holds, while '10' == 10 compares numbers.
TEST_F(PCExpressionTest, Comparisons) {
    struct Case {
        const char* formula;
        bool expect;
    } cases[] = {
        {"NULL == NULL", false}, {"NULL < 1", false},         {"NULL == 1", false},    {"NULL <> 1", true},
        {"NULL <> NULL", true},  {"N >= 0", false},           {"UNKNOWN == 0", false}, {"UNKNOWN >= 0", true},
        {"UNKNOWN <= 0", true},  {"UNKNOWN <> 0", true},      {"UNKNOWN < 0", false},  {"'a' < 'b'", true},
        {"'a' == 'A'", false},   {"'10' == 10", true},        {"2 > 10", false},       {"'2' > '10'", true},
        {"D > 45000", true},     {"D == '2024-03-15'", true},
    };
    for (const Case& c : cases) {
        PCVariant v = eval(c.formula);
        EXPECT_EQ(v.type(), PCVariant::Type::Bool) << c.formula;
        EXPECT_EQ(v.toBool(), c.expect) << c.formula;
    }
}

// Each message is a fixed prefix, the whole formula and then the cause. Arithmetic reads 'x' as 0,
// so 1 / 'x' is a division by zero, whereas comparing 'x' with 1 fails on the conversion. 1.2.3 is
// a single token and fails only when its value is taken.
TEST_F(PCExpressionTest, Errors) {
    struct Case {
        const char* formula;
        const char* expect;
    } cases[] = {
        {"1 / 0", "错误表达式:1 / 0被零除"},
        {"1 / 'x'", "错误表达式:1 / 'x'被零除"},
        {"", "错误表达式:表达式不能为空"},
        {"   ", "错误表达式:表达式不能为空"},
        {"(1 + 2", "错误表达式:(1 + 2错误表达式"},
        {"1 +", "错误表达式:1 +错误表达式"},
        {"1 + )", "错误表达式:1 + )错误表达式 )"},
        {"F(1,", "错误表达式:F(1,表达式函数错误"},
        {"NOSUCH(1)", "错误表达式:NOSUCH(1)函数名错误或参数NOSUCH(...)"},
        {".x", "错误表达式:.x表达式错误，用户函数调用错误"},
        {"[a", "错误表达式:[a表达式函数错误"},
        {"'abc", "错误表达式:'abc错误字符串表达式"},
        {"1.2.3", "错误表达式:1.2.3'1.2.3' is not a valid floating point value"},
        {"'x' > 1", "错误表达式:'x' > 1'x' is not a valid floating point value"},
        // An evaluation error in front of a syntax error is the one reported, as reading in order gives.
        {"1 / 0 + (", "错误表达式:1 / 0 + (被零除"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error(QString::fromUtf8(c.formula)), QString::fromUtf8(c.expect)) << c.formula;
}

// The inner formula is evaluated on its own and gets its own prefix; the outer one then puts its
// prefix and text in front of that whole message.
TEST_F(PCExpressionTest, NestedErrorsStackPrefixes) {
    EXPECT_EQ(error("VALUEOF('1/0')"), QString::fromUtf8("错误表达式:VALUEOF('1/0')错误表达式:1/0被零除"));
}

// Power needs a second argument. The index error keeps its own type all the way to the caller.
TEST_F(PCExpressionTest, MissingArgumentPassesUnwrapped) {
    EXPECT_THROW(eval("Power(2)"), PCArgIndexError);
}

TEST_F(PCExpressionTest, ResolversAskedInOrder) {
    MapResolver first, second;
    second.values["X"] = PCVariant(2);
    first.values["Y"] = PCVariant(1);
    second.values["Y"] = PCVariant(9);
    PCExpTkParserList two{&first, &second};
    PCExpression e;
    EXPECT_EQ(e.GetValueOfExp("X", &two).toInt(), 2);
    // Blanks around the name are ignored and y is looked up as Y. The first resolver answers 1, so
    // the second is not asked and its 9 plays no part.
    EXPECT_EQ(e.GetValueOfExp(" y ", &two).toInt(), 1);
    EXPECT_FALSE(second.asked.contains("Y"));
    // No list: a name is empty and a function unknown.
    EXPECT_TRUE(e.GetValueOfExp("X", nullptr).isEmpty());
}

// TWICE is called before the open bracket turns out to have no content. An evaluator that parsed
// the whole text first would leave asked empty.
TEST_F(PCExpressionTest, SideEffectsBeforeASyntaxErrorStillHappen) {
    res.asked.clear();
    error("TWICE(1) + (");
    EXPECT_EQ(res.asked, QStringList{"TWICE"});
}

// Inside square brackets the call's name keeps its case, and bare words are passed as texts rather
// than looked up. A leading ~ has the argument evaluated, so 1+2 arrives as 3, with the same type
// number 8 as the others.
TEST_F(PCExpressionTest, BracketCallPassesLiteralTexts) {
    EXPECT_EQ(str("[Lit(a, 'b c', 12, ~1+2)]"), "8:a|8:b c|8:12|8:3");
}

// Evaluation stops at the comma and leaves it as the current token, so a caller can go on reading
// from the same tokenizer.
TEST_F(PCExpressionTest, EvaluatesFromAGivenTokenizer) {
    PCExpressionPos tk("1 + A, rest", true);
    PCExpression e;
    EXPECT_EQ(e.GetValueOfExp(&list, &tk).toInt(), 4);
    EXPECT_EQ(tk.GetTokenType(0), PCExpressionPos::tkComma);
    EXPECT_EQ(tk.GetTokenName(1), "rest");
}

TEST_F(PCExpressionTest, ReplaceSysValue) {
    PCExpression e;
    EXPECT_EQ(e.replaceSysValue("a{1+1}b{2*2}c", &list), "a2b4c");
    EXPECT_EQ(e.replaceSysValue("no braces", &list), "no braces");
    QString now = e.replaceSysValue("select * from t where d = '{Now()}'", &list);
    EXPECT_TRUE(now.startsWith("select * from t where d = '20")) << now.toStdString();
    try {
        e.replaceSysValue("a{1", &list);
        FAIL();
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.message(), QString::fromUtf8("SQL 表达式没有关闭位置在2 内容是:a{1"));
    }
    try {
        e.replaceSysValue("中{1}x{2", &list);
        FAIL();
    } catch (const Exception& ex) {
        // Positions count from 1 in the text as replaced so far: after {1} has become 1, the open
        // brace is the fourth character of 中1x{2, though it was the sixth before.
        EXPECT_EQ(ex.message(), QString::fromUtf8("SQL 表达式没有关闭位置在4 内容是:中1x{2"));
    }
}

TEST_F(PCExpressionTest, ReplaceSysValueDoesNotScanInsertedValues) {
    // A value that holds braces is inserted as it is, never evaluated...
    res.values["V"] = PCVariant("{1/0}");
    PCExpression e;
    EXPECT_EQ(e.replaceSysValue("x={V} y={1+1}", &list), "x={1/0} y=2");
    // ...and a value that reproduces its own formula cannot make the replacement loop.
    res.values["SELF"] = PCVariant("{SELF}");
    EXPECT_EQ(e.replaceSysValue("{SELF}", &list), "{SELF}");
}

// Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. Negative places round to tens and
// hundreds: 1250 at -2 is 1300. 1.005 gives 1 because its nearest double lies just below the half.
TEST(PCExpressionRound, RoundA) {
    struct Case {
        double x;
        int places;
        double expect;
    } cases[] = {
        {2.5, 0, 3},      {-2.5, 0, -3},
        {1.25, 1, 1.3},   {-1.25, 1, -1.3},
        {1234, -2, 1200}, {1250, -2, 1300},
        {0, 2, 0},        {1234.5678, 2, 1234.57},
        {1.005, 2, 1},    {123456789012.345, 2, 123456789012.35},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PCExpression::roundA(c.x, c.places), c.expect) << c.x << " " << c.places;
    // Scaled by 100 this is far beyond a 64-bit integer; the value must come back unchanged.
    EXPECT_EQ(PCExpression::roundA(1e300, 2), 1e300);
}

#include "core/base/PCVariantConvert.h"
#include "core/formula/PCFormulaValues.h"
#include "platform/QVText.h"

#include <cmath>
#include <cstring>
#include <random>

TEST(PCFormulaValues, NumberIsVariantToDouble) {
    const PCVariant samples[] = {
        PCVariant(),
        PCVariant::null(),
        PCVariant(true),
        PCVariant(-7),
        PCVariant(qint64(1) << 53),
        PCVariant(1.0 / 3),
        PCVariant(2.0 / 3 * 1e20),
        PCVariant(1e-7 / 3),
        PCVariant(123456789.123456789),
        PCVariant(-0.1 - 0.2),
        PCVariant(1e15 + 0.3),
        PCVariant::currency(12.3456),
        PCVariant::dateTime(45000.5),
        PCVariant("12.50"),
        PCVariant(" 3 "),
        PCVariant("abc"),
        PCVariant(""),
        PCVariant(1e308 * 10),
    };
    for (const PCVariant& v : samples)
        EXPECT_EQ(pcformula::number(v), VariantToDouble(v)) << v.toString().toStdString();
    // Short decimals, their products and quotients, and arbitrary doubles.
    std::mt19937_64 rng(7);
    // The seed is fixed, so a failure comes back with the same values. b runs from 0.01 to 50 and
    // is never 0, which keeps a / b defined; c takes raw random bits to reach very large and very
    // small magnitudes.
    for (int i = 0; i < 20000; ++i) {
        double a = double(rng() % 2000000) / double(std::pow(10, rng() % 7));
        double b = double(rng() % 5000 + 1) / 100;
        double c;
        std::uint64_t bits = rng();
        std::memcpy(&c, &bits, sizeof c);
        for (double d : {a, -a, a * b, a / b, a + b / 3, c}) {
            PCVariant v(d);
            ASSERT_EQ(pcformula::number(v), VariantToDouble(v)) << qv::floatToStr(d).toStdString();
        }
    }
}

// A condition attribute holds by its value's plain truth: 1 and -1 alike, so a count or a
// comparison written as a number never reads as "false" by a bitwise reading.
TEST(PCFormulaCondition, HoldsByPlainTruth) {
    struct Case {
        PCVariant value;
        bool holds;
    };
    // Texts are trimmed and read without regard to case as true or false, or else as a number, so
    // "yes" does not hold. A small currency amount counts without being cut to 0, and a date does
    // not hold although its serial is 1.
    const Case cases[] = {
        {PCVariant(true), true},
        {PCVariant(false), false},
        {PCVariant(1), true},
        {PCVariant(-1), true},
        {PCVariant(0), false},
        {PCVariant(qint64(7)), true},
        {PCVariant(0.0), false},
        {PCVariant::currency(0.01), true},
        {PCVariant(" true "), true},
        {PCVariant("True"), true},
        {PCVariant("false"), false},
        {PCVariant("1"), true},
        {PCVariant(" 0 "), false},
        {PCVariant("-2.5"), true},
        {PCVariant("yes"), false},
        {PCVariant(""), false},
        {PCVariant(), false},
        {PCVariant::null(), false},
        {PCVariant::dateTime(1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pcformula::conditionHolds(c.value), c.holds) << c.value.toString().toStdString();
}
