/*
 * Checks how amounts become Chinese and English money wording, and the rounding and hex helpers
 * beside it. English wording is tested through PCTools::enMoney, which rounds to cents, and on
 * FloatToEnglish directly, which cuts further digits off.
 */
#include "core/tools/FloatToEnglish.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

TEST(PCToolsMoney, NumToRMBStr) {
    // Amounts are rounded to two decimals first, so 2.999 reads as three. The closing 整 appears
    // only without decimals, and a zero is spoken before single cents when the integer part is not
    // zero, as in 100.05. An amount that is too large puts an error text into the result and does
    // not raise.
    struct Case {
        double amount;
        const char* expect;
    } cases[] = {
        {0, "零圆整"},
        {1234.56, "壹仟贰佰叁拾肆圆伍角陆分"},
        {100.05, "壹佰圆零伍分"},
        {0.5, "零圆伍角"},
        {0.05, "零圆伍分"},
        {-3, "负叁圆整"},
        {1001, "壹仟零壹圆整"},
        {10010, "壹万零壹拾圆整"},
        {100000, "壹拾万圆整"},
        {100000000, "壹亿圆整"},
        {10001000, "壹仟万壹仟圆整"},
        {2.999, "叁圆整"},
        {0.07, "零圆柒分"},
        {1.1, "壹圆壹角"},
        {105000000.5, "壹亿零伍佰万圆伍角"},
        {123456789012.34, "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰圆叁角肆分"},
        {1e15, "输入含非数字字符!圆整"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PCTools::NumToRMBStr(c.amount), QString::fromUtf8(c.expect)) << c.amount;
}

TEST(PCToolsMoney, EnMoney) {
    struct Case {
        double amount;
        const char* expect;
    } cases[] = {
        {1234.56, "U.S. DOLLARS ONE THOUSAND TWO HUNDRED AND THIRTY-FOUR AND CENTS FIFTY-SIX ONLY"},
        {0.5, "CENTS FIFTY ONLY"},
        {100, "U.S. DOLLARS ONE HUNDRED ONLY"},
        {105, "U.S. DOLLARS ONE HUNDRED AND FIVE ONLY"},
        {1000, "U.S. DOLLARS ONE THOUSAND  ONLY"},
        {0, "ZERO"},
        {0.001, "ZERO"},
        {19.999, "U.S. DOLLARS TWENTY ONLY"},
        {45, "U.S. DOLLARS FORTY-FIVE ONLY"},
        // A group of three zeros has no scale word.
        {1000000, "U.S. DOLLARS ONE MILLION  ONLY"},
        {2000000005, "U.S. DOLLARS TWO BILLION FIVE ONLY"},
        // Integer parts of 2^31 and above.
        {2147483648.25, "U.S. DOLLARS TWO BILLION ONE HUNDRED AND FORTY-SEVEN MILLION FOUR HUNDRED AND EIGHTY-THREE "
                        "THOUSAND SIX HUNDRED AND FORTY-EIGHT AND CENTS TWENTY-FIVE ONLY"},
        {999999999999, "U.S. DOLLARS NINE HUNDRED AND NINETY-NINE BILLION NINE HUNDRED AND NINETY-NINE MILLION NINE "
                       "HUNDRED AND NINETY-NINE THOUSAND NINE HUNDRED AND NINETY-NINE ONLY"},
        {-5, "MINUS U.S. DOLLARS FIVE ONLY"},
    };
    // A null or blank name falls back to the default, here U.S. DOLLARS and CENTS.
    for (const auto& c : cases)
        EXPECT_EQ(PCTools::enMoney(c.amount, QString(), "  "), QString::fromLatin1(c.expect)) << c.amount;
    // A given name keeps its own blanks, hence the double space before TWO.
    EXPECT_EQ(PCTools::enMoney(2.01, " euro ", "ct"), " euro  TWO AND ct ONE ONLY");
    try {
        // This is the first whole amount out of range; 999999999999 above still works.
        PCTools::enMoney(1e12, QString(), QString());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("数字超出范围,无法转化为英文"));
    }
}

TEST(PCToolsMoney, FloatToEnglishWithoutRounding) {
    FloatToEnglish f;
    EXPECT_EQ(f.CurrencyName, "U.S. DOLLARS");
    EXPECT_EQ(f.HundredthName, "CENTS");
    // The third decimal is dropped: 3.456 gives 45 cents, not 46.
    EXPECT_EQ(f.ToEnglish(3.456), "U.S. DOLLARS THREE AND CENTS FORTY-FIVE ONLY");
}

TEST(PCToolsMoney, RoundAAndHex) {
    // Halves go away from zero on both sides; a negative digit count rounds left of the point, so
    // -2 means hundreds.
    EXPECT_DOUBLE_EQ(PCTools::roundA(1.25, 1), 1.3);
    EXPECT_DOUBLE_EQ(PCTools::roundA(-1.25, 1), -1.3);
    EXPECT_DOUBLE_EQ(PCTools::roundA(1234, -2), 1200);
    EXPECT_DOUBLE_EQ(PCTools::roundA(2.675, 2), 2.68);
    const unsigned char bytes[] = {0x0A, 0xFF, 0x00, 0x7b};
    // The second argument counts bytes, not digits: 2 bytes give 4 characters.
    EXPECT_EQ(PCTools::hexToStr(bytes, 2), "0AFF");
    EXPECT_EQ(PCTools::hexToStr(bytes, 4), "0AFF007B");
    EXPECT_EQ(PCTools::hexToStr(bytes, 0), "");
}
