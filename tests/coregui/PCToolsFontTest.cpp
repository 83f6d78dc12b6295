/*
 * Checks that a font turned into a value list and back keeps its name, size and style. The style
 * is a string of letters, one for each attribute that is set.
 */
#include "core/base/PCValueList.h"
#include "core/gui/PCToolsGui.h"
#include "platform/Exception.h"

#include <QFont>

#include <gtest/gtest.h>

TEST(PCToolsFont, TextAndBack) {
    QFont f(QStringLiteral("Noto Sans"), 12);
    f.setBold(true);
    f.setItalic(true);
    const QString text = PCToolsGui::fontToString(f);
    PCValueList v(text);
    EXPECT_EQ(v.GetPropValue("NAME"), "Noto Sans");
    EXPECT_EQ(v.GetPropValue("SIZE"), "12");
    EXPECT_EQ(v.GetPropValue("STYLE"), "BI");

    f.setUnderline(true);
    f.setStrikeOut(true);
    // The letters come in a fixed order, so bold, italic, underline and strikeout give exactly
    // BIUS.
    EXPECT_EQ(PCValueList(PCToolsGui::fontToString(f)).GetPropValue("STYLE"), "BIUS");

    QFont back;
    PCToolsGui::recoveryFont(text, back);
    EXPECT_EQ(back.family(), "Noto Sans");
    EXPECT_EQ(back.pointSize(), 12);
    EXPECT_TRUE(back.bold());
    EXPECT_TRUE(back.italic());
    EXPECT_FALSE(back.underline());
}

TEST(PCToolsFont, StyleLettersAreUpperCaseOnlyAndSizeIsRequired) {
    PCValueList v;
    v.SetValue("name", "Serif");
    v.SetValue("size", "9");
    v.SetValue("style", "ib");
    QFont f;
    // Bold is set beforehand to show that the style replaces the old attributes: the lower-case
    // "ib" is not recognised, so bold ends up cleared.
    f.setBold(true);
    PCToolsGui::recoveryFont(v.GetValuesStr(), f);
    EXPECT_FALSE(f.bold());
    EXPECT_FALSE(f.italic());
    EXPECT_EQ(f.pointSize(), 9);

    // A size that is no number raises, but the font passed in has already been changed by then.
    v.SetValue("size", "x");
    QFont g;
    EXPECT_THROW(PCToolsGui::recoveryFont(v.GetValuesStr(), g), VariantConversionError);
    EXPECT_EQ(g.family(), "Serif"); // the face name is set before the size fails
}
