#include "core/data/PCNodeMatch.h"
#include "core/base/PCXML.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char* text; // UTF-8, as the parser holds it
    const char16_t* want;
    bool equal;
};

// Blanks and controls around, lower case, lengths that differ only after trimming, and texts
// whose upper case changes their length or lands on ASCII.
const MatchCase kCases[] = {
    {"PARAM", u"PARAM", true},
    {"param", u"PARAM", true},
    {" \tPaRaM\r\n", u"PARAM", true},
    {"PARAMS", u"PARAM", false},
    {"PARA", u"PARAM", false},
    {"PARAM X", u"PARAM", false},
    {"", u"", true},
    {" \t ", u"", true},
    {"AB ", u"AB ", false},
    {"a_b-1.c", u"A_B-1.C", true},
    {"\xC3\xA4"
     "b",
     u"\u00C4B", true}, // ä b
    {"\xC3\x9F"
     "x",
     u"SSX", true}, // ß grows to SS
    {"\xC4\xB1"
     "d",
     u"ID", true}, // dotless i becomes I
    {"\xC5\xBF"
     "ubds",
     u"SUBDS", true}, // long s becomes S
    {"\xEF\xBB\xBF"
     "PARAM",
     u"PARAM", false},                    // a leading U+FEFF is a character
    {"code\xE2\x80\x83", u"CODE", false}, // an em space is not trimmed
    {"AB", u"\u00C4B", false},
};

} // namespace

TEST(PCNodeMatchTest, UpTrimEqualsAsUpTrimCompares) {
    for (const MatchCase& c : kCases) {
        const QStringView want(c.want);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qv::upTrimEquals(c.text, want), c.equal);
        // The reference: the text read as XMLNode reads it, through qv::upTrim.
        EXPECT_EQ(qv::upTrim(XMLNode::fromUtf8(c.text)) == want, c.equal);
    }
}

TEST(PCNodeMatchTest, ElementNamesAndCodes) {
    PCXML doc(QStringLiteral("<ROOT>text<param code=' ab '/><PARAMS CODE='x'/></ROOT>"));
    XMLNode c = doc.DocumentElement().FirstChild();
    EXPECT_TRUE(c.IsText());
    EXPECT_FALSE(qv::isElementNamed(c, QLatin1StringView("#TEXT")));
    c = c.NextSibling();
    EXPECT_TRUE(qv::isElementNamed(c, QLatin1StringView("PARAM")));
    // Attribute names are matched exactly: "code" is not "CODE", and a missing one reads empty.
    EXPECT_TRUE(qv::attributeUpTrimIs(c, "code", QLatin1StringView("AB")));
    EXPECT_TRUE(qv::attributeUpTrimIs(c, "CODE", QLatin1StringView("")));
    c = c.NextSibling();
    EXPECT_FALSE(qv::isElementNamed(c, QStringView(u"PARAM")));
    EXPECT_TRUE(qv::isElementNamed(c, QStringView(u"PARAMS")));
}

TEST(PCNodeMatchTest, UpTrimEqualsCodeAsUpTrimOfBothCompares) {
    const MatchCase cases[] = {
        {"ORDERID", u"orderid", true},
        {" orderid ", u" OrderId\t", true},
        {"orderid", u"orderi", false},
        {"orderi", u"orderid", false},
        {"", u"  ", true},
        {"a", u"", false},
        {"\xC3\x9F", u"ss", true}, // ß grows to SS
        {"ss", u"\u00DF", true},   // and so does the code's
        {"\xC3\xA4", u"\u00C4", true},
        {"\xC3\xA4", u"a", false},
    };
    for (const MatchCase& c : cases) {
        const QStringView code(c.want);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(qv::upTrimEqualsCode(c.text, code), c.equal);
        EXPECT_EQ(qv::upTrim(XMLNode::fromUtf8(c.text)) == qv::upTrim(code.toString()), c.equal);
    }
}
