// The display formats of fields: float patterns with their sections, date patterns, edit masks
// turned into the line editor's input masks, and the strict integer reading.
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"

#include <gtest/gtest.h>

namespace {

std::string s(const QString& text) {
    return text.toStdString();
}

TEST(PCToolsFormat, FloatPatternsWriteDigitsGroupsDecimalsAndSections) {
    const struct {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"#,##0.00", 1234567.5, "1,234,567.50"},
        {"#,##0.00", 0, "0.00"},
        {"#,##0.00", -1234.567, "-1,234.57"},
        {"###0.00", 1234567.5, "1234567.50"},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1.5"},
        {"#.##", 0.5, ".5"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {"0", -0.4, "0"}, // nothing but zeros: no sign
        {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
        {"#,##0.00;;零", 0, "零"},
        {"#,##0.00;;", 0, "0.00"}, // an empty zero section counts as none
        {"\"¥\"#,##0.00", 1234.5, "¥1,234.50"},
        {"0.00元", 3, "3.00元"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.0E-0", 0.00123, "1.2E-3"},
        {"", 0.1, "0.1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(PCTools::FormatFloat(QString::fromUtf8(c.pattern), c.value)), c.text)
            << c.pattern << " " << c.value;
}

TEST(PCToolsFormat, DatePatternsWriteTheSerialByTheFormatTokens) {
    double serial = 0;
    ASSERT_TRUE(qv::parseDateTime(QStringLiteral("2024-01-05 09:07:03"), serial));
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"yyyy-mm-dd", "2024-01-05"}, {"yyyy-mm-dd hh:nn:ss", "2024-01-05 09:07:03"},
        {"hh:mm", "09:07"}, // m after an hour: minutes
        {"YY.M.D", "24.1.5"},         {"yyyy\"年\"m\"月\"d\"日\"", "2024年1月5日"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(PCTools::FormatDateTime(QString::fromUtf8(c.pattern), serial)), c.text) << c.pattern;
}

TEST(PCToolsFormat, EditMasksBecomeInputMasks) {
    const struct {
        const char* mask;
        const char* input;
    } cases[] = {
        {"0000/00/00;1; ", "9999/99/99; "},
        {"00; ", "99;_"}, // the second section is whether literals are saved, not the blank
        {"!99:99;1;_", "00:00;_"},
        {"LLL-000;0;*", "AAA-999;*"},
        {">lll<aa;1;_", ">aaa<nn;_"},
        {"CCcc<>", "XXxx!;_"},
        {"\\A0;1; ", "\\A9; "},
        {"H0;1; ", "\\H9; "}, // a literal the editor would read as a place is escaped
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(PCTools::EditMaskToInputMask(QString::fromUtf8(c.mask))), c.input) << c.mask;
}

TEST(PCToolsFormat, StrToIntReadsDecimalIntegersOnly) {
    EXPECT_EQ(PCTools::StrToInt(QStringLiteral("-42")), -42);
    for (const char* bad : {"1O", "", "1.5", "0x10"}) {
        QString message;
        try {
            PCTools::StrToInt(QString::fromLatin1(bad));
        } catch (const VariantConversionError& e) {
            message = e.message();
        }
        EXPECT_EQ(s(message), "'" + std::string(bad) + "' is not a valid integer value") << bad;
    }
}

} // namespace
