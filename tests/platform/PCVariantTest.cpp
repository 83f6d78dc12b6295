/*
 * Pins down PCVariant's conversions, arithmetic and ordering, the text helpers in qv, and the date
 * serials. Several tests run a table of inputs with expected results through one function, so a
 * new case there is a new row. The tests share no state and may run in any order.
 */
#include "platform/PCVariant.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

#include <gtest/gtest.h>

TEST(PCVariant, EmptyAndNullStayApart) {
    PCVariant e, n = PCVariant::null();
    EXPECT_TRUE(e.isEmpty());
    EXPECT_FALSE(e.isNull());
    EXPECT_TRUE(n.isNull());
    EXPECT_EQ(e.toString(), QString());
    EXPECT_EQ(n.toString(), QString());
    // Empty counts as 0 when a number is asked for, whereas null refuses the conversion, although
    // both give an empty text.
    EXPECT_EQ(e.toInt(), 0);
    EXPECT_THROW(n.toInt(), VariantConversionError);
}

// With a text operand such as "a", plus joins and gives "a2", while minus reads "10" as a number
// and gives 6. An integer sum that overflows 32 bits widens: 2147483647 + 1 is 2147483648, not a
// negative number.
TEST(PCVariant, Arithmetic) {
    struct Case {
        PCVariant a, b;
        char op;
        QString expect;
    } cases[] = {
        {PCVariant(1), PCVariant(2), '+', "3"},        {PCVariant("a"), PCVariant(2), '+', "a2"},
        {PCVariant(1.5), PCVariant("x"), '+', "1.5x"}, {PCVariant("10"), PCVariant(4), '-', "6"},
        {PCVariant(7), PCVariant(2), '/', "3.5"},      {PCVariant(2147483647), PCVariant(1), '+', "2147483648"},
        {PCVariant(0.1), PCVariant(0.2), '+', "0.3"},  {PCVariant::currency(1.25), PCVariant(2), '*', "2.5"},
    };
    for (const auto& c : cases) {
        // An operator other than '+', '-' and '*' falls through to division, so a row with a new
        // operator needs a branch here first.
        PCVariant r = c.op == '+' ? c.a + c.b : c.op == '-' ? c.a - c.b : c.op == '*' ? c.a * c.b : c.a / c.b;
        EXPECT_EQ(r.toString(), c.expect) << c.a.toString().toStdString() << c.op << c.b.toString().toStdString();
    }
    EXPECT_TRUE((PCVariant::null() + PCVariant(1)).isNull());
    EXPECT_THROW(PCVariant("abc") - PCVariant(1), VariantConversionError);
    EXPECT_THROW(PCVariant(1) / PCVariant(0), Exception);
}

TEST(PCVariant, Compare) {
    // The text is compared by its number: as characters, "10" would sort before "9" and give -1.
    EXPECT_EQ(PCVariant::compare(PCVariant("10"), PCVariant(9)), 1);
    EXPECT_EQ(PCVariant::compare(PCVariant("abc"), PCVariant("ABC"), true), 0);
    EXPECT_EQ(PCVariant::compare(PCVariant::null(), PCVariant(0)), -1);
    EXPECT_TRUE(PCVariant::null() == PCVariant::null());
    EXPECT_FALSE(PCVariant::null() == PCVariant(0));
    EXPECT_TRUE(PCVariant(2) == PCVariant(2.0));
}

// The sum 0.1 + 0.2 is 0.30000000000000004 as a double; rounding to fifteen significant digits
// gives 0.3. Large numbers take the exponent form from 1E15 on, and small ones have it at 1E-5,
// while 0.0001 is still written out.
TEST(QVText, FloatToStr) {
    struct {
        double v;
        const char* s;
    } cases[] = {{0, "0"},
                 {1, "1"},
                 {-2.5, "-2.5"},
                 {1e15, "1E15"},
                 {1e-5, "1E-5"},
                 {0.0001, "0.0001"},
                 {123456789012345.0, "123456789012345"},
                 {0.1 + 0.2, "0.3"},
                 {1.5e20, "1.5E20"},
                 {100, "100"},
                 // Fifteen significant digits, an exact half rounded to the even digit.
                 {123456789012345.5, "123456789012346"},
                 {123456789012344.5, "123456789012344"},
                 {1234567890123455.0, "1.23456789012346E15"},
                 {999999999999999.5, "1E15"},
                 {0.00012345, "0.00012345"},
                 {-2.5e-7, "-2.5E-7"},
                 {5e-324, "4.94065645841247E-324"},
                 {1.7976931348623157e308, "1.79769313486232E308"}};
    for (const auto& c : cases)
        EXPECT_EQ(qv::floatToStr(c.v), QString::fromLatin1(c.s)) << c.v;
}

TEST(QVText, UpTrimGivesTheTrimmedTextInUpperCase) {
    // Whatever road a text takes, the answer is the trimmed text in Unicode upper case.
    const QString texts[] = {QString(),
                             QStringLiteral(""),
                             QStringLiteral("   "),
                             QStringLiteral("SAVEEDITDS"),
                             QStringLiteral("SaveEditDS"),
                             QStringLiteral("  qvdemo.Order.edit\t\r\n"),
                             QStringLiteral("\x01a_b-9{}~"),
                             QStringLiteral(" ABC "),
                             QStringLiteral("straße"),
                             QStringLiteral("  café "),
                             QStringLiteral("订单 order"),
                             QStringLiteral("ǆ")};
    for (const QString& text : texts)
        EXPECT_EQ(qv::upTrim(text), qv::trimStr(text).toUpper()) << qPrintable(text);
    // Upper case may be longer than the input: six characters become seven here, so converting
    // character by character would not do.
    EXPECT_EQ(qv::upTrim(QStringLiteral("straße")), QStringLiteral("STRASSE"));
}

TEST(QVText, GB18030BytesAndLength) {
    QString t = QStringLiteral("ab中文");
    EXPECT_EQ(qv::gbLength(t), 6);
    EXPECT_EQ(qv::toGB(t).size(), 6);
    EXPECT_EQ(qv::fromGB(qv::toGB(t)), t);
    EXPECT_EQ(qv::gbMid(t, 2, 2), QStringLiteral("中"));
    // Offsets count bytes from 0. Offset 3 falls on the second byte of 中, and no half character is
    // returned.
    EXPECT_EQ(qv::gbMid(t, 3, 2), QString());
}

TEST(QVText, GB18030BytesOfTexts) {
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {QByteArray(), QString()},
        {QByteArray("asSessionID=1&x={\"PARAM\":\"1\"}"), QStringLiteral("asSessionID=1&x={\"PARAM\":\"1\"}")},
        {QByteArray("\0\x01\t\x7f", 4), QStringView(u"\0\x01\t\x7f", 4).toString()},
        {QByteArray("ab\xD6\xD0\xCE\xC4"), QStringLiteral("ab中文")},
        {QByteArray("\xD6\xD0z"), QStringLiteral("中z")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv::toGB(c.text), c.bytes) << c.bytes.toHex().toStdString();
        EXPECT_EQ(qv::fromGB(c.bytes), c.text) << c.bytes.toHex().toStdString();
        // The overload with a pointer gets the size as well, since the row that begins with a zero
        // byte would otherwise look empty.
        EXPECT_EQ(qv::fromGB(c.bytes.constData(), c.bytes.size()), c.text) << c.bytes.toHex().toStdString();
    }
}

TEST(QVDateTime, SerialRoundTrip) {
    EXPECT_EQ(qv::toSerial(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(qv::toSerial(QDate(2000, 1, 1)), 36526.0);
    double s;
    // ASSERT rather than EXPECT: s has no value until the parse succeeds, and the lines below read
    // it.
    ASSERT_TRUE(qv::parseDateTime("2024-03-05 12:00:00", s));
    EXPECT_DOUBLE_EQ(s, qv::toSerial(QDate(2024, 3, 5)) + 0.5);
    EXPECT_EQ(qv::formatSerial(s), QStringLiteral("2024-03-05 12:00:00"));
    EXPECT_EQ(qv::formatSerial(qv::toSerial(QDate(2024, 3, 5))), QStringLiteral("2024-03-05"));
    EXPECT_FALSE(qv::parseDateTime("2024-02-30", s));
}
