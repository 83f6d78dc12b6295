/*
 * Pins how variants turn into text, integers, doubles and date serials. Null, empty and default
 * variants give an empty text or 0 throughout, but bad text splits the conversions: the integer
 * and date ones raise VariantConversionError, while the double one yields 0.
 */
#include "core/base/PCVariantConvert.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"

#include <gtest/gtest.h>

TEST(PCVariantConvert, ToStringAndInt) {
    EXPECT_EQ(VariantToString(PCVariant::null()), QString());
    EXPECT_EQ(VariantToString(PCVariant()), QString());
    EXPECT_EQ(VariantToString(PCVariant(12)), QStringLiteral("12"));
    // The sum is stored as 0.30000000000000004, so the expected text shows that the conversion
    // rounds away binary noise.
    EXPECT_EQ(VariantToString(PCVariant(0.1 + 0.2)), QStringLiteral("0.3"));

    struct Case {
        PCVariant v;
        int expect;
    } cases[] = {
        {PCVariant(), 0},      {PCVariant::null(), 0}, {PCVariant(""), 0},    {PCVariant("12"), 12},
        {PCVariant(" 7 "), 7}, {PCVariant(3.0), 3},    {PCVariant(true), -1},
    };
    // Blanks around digits are ignored, and true becomes -1, not 1.
    for (const auto& c : cases)
        EXPECT_EQ(VariantToInt(c.v), c.expect) << c.v.toString().toStdString();
    EXPECT_THROW(VariantToInt(PCVariant("abc")), VariantConversionError);
    // 2 to the power 40 is 1099511627776, beyond a 32-bit int; it must raise, not be cut to its
    // low bits.
    EXPECT_THROW(VariantToInt(PCVariant(qint64(1) << 40)), VariantConversionError);
}

TEST(PCVariantConvert, ToDoubleIsLenientAndGoesThroughText) {
    struct Case {
        PCVariant v;
        double expect;
    } cases[] = {
        {PCVariant(), 0},     {PCVariant::null(), 0},      {PCVariant("abc"), 0},
        {PCVariant(""), 0},   {PCVariant("1.5"), 1.5},     {PCVariant(" -2e3 "), -2000},
        {PCVariant(7), 7},    {PCVariant(0.1 + 0.2), 0.3}, {PCVariant::currency(1.2345), 1.2345},
        {PCVariant(true), 0}, // "True" is no number
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariantToDouble(c.v), c.expect) << c.v.toString().toStdString();
    EXPECT_EQ(StringToDouble(""), 0);
    // A comma is no decimal sign here, so the whole text counts as no number and gives 0, not 1.
    EXPECT_EQ(StringToDouble("1,5"), 0);
    EXPECT_EQ(StringToDouble("12.25"), 12.25);
}

TEST(PCVariantConvert, ToDateTime) {
    EXPECT_EQ(VariantToDateTime(PCVariant("")), 0);
    EXPECT_EQ(VariantToDateTime(PCVariant::null()), 0);
    EXPECT_EQ(VariantToDateTime(PCVariant()), 0);
    EXPECT_EQ(VariantToDateTime(PCVariant::dateTime(45000.5)), 45000.5);
    // Serials count days from 1899-12-30, which makes the following day 1.
    EXPECT_EQ(VariantToDateTime(PCVariant("1899-12-31")), 1);
    EXPECT_EQ(VariantToDateTime(PCVariant(2)), 2);
    EXPECT_THROW(VariantToDateTime(PCVariant("not a date")), VariantConversionError);
}
