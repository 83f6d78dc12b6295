// Colours as the deploy file and the formats write them: names, system colours, numbers in
// blue-green-red order.
#include "core/tools/PCTools.h"

#include <gtest/gtest.h>

TEST(PCToolsColor, NamesNumbersAndSystemColoursGiveRGB) {
    const struct {
        const char* text;
        bool ok;
        quint32 rgb;
    } cases[] = {
        {"clRed", true, 0xFF0000},     {" CLNAVY ", true, 0x000080},
        {"clBtnFace", true, 0xF0F0F0}, {"14872546", true, 0xE2EFE2},
        {"$000000FF", true, 0xFF0000}, {"0x00FF0000", true, 0x0000FF},
        {"-16777201", true, 0xF0F0F0}, {"#FF8000", true, 0xFF8000},
        {"clNoSuch", false, 0},        {"", false, 0},
        {"16777216", false, 0},        {"#FF80", false, 0},
    };
    for (const auto& c : cases) {
        quint32 rgb = 0x123456;
        EXPECT_EQ(PCTools::StringToColor(QString::fromLatin1(c.text), rgb), c.ok) << c.text;
        EXPECT_EQ(rgb, c.ok ? c.rgb : 0x123456u) << c.text;
    }
}
