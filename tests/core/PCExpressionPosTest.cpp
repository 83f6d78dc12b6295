/*
 * Checks how an expression is cut into tokens, and that a name resolver gets its arguments by
 * reference. The tokenizer keeps a window of tokens in which index 0 is the current one: a lookup
 * reads ahead as far as its index, and Advance moves the window on by one. Some tests drain a
 * whole text through the helpers below and compare lists. Others hold the tokenizer itself, to see
 * the window, the blank flags and errors that come up midway. Kinds are mostly written as plain
 * numbers, so renumbering the enum breaks these tests.
 */
#include "core/base/PCExpressionPos.h"
#include "core/base/PCExpTkParser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Tok {
    int kind;
    QString text;
};

// Takes the token at index 0 and advances until that token is tkEnd. The guard stops after 100
// tokens, so a tokenizer that never reaches its end fails a comparison instead of hanging the run;
// a longer text would come back cut.
std::vector<Tok> tokens(const QString& text, bool escapes = false) {
    PCExpressionPos p(text, escapes);
    std::vector<Tok> out;
    for (int guard = 0; guard < 100; ++guard) {
        int k = p.GetTokenType(0);
        if (k == PCExpressionPos::tkEnd)
            break;
        out.push_back({k, p.GetTokenName(0)});
        p.Advance();
    }
    return out;
}

std::vector<int> kinds(const QString& text, bool escapes = false) {
    std::vector<int> out;
    for (const Tok& t : tokens(text, escapes))
        out.push_back(t.kind);
    return out;
}

} // namespace

// The longest operator wins: <> is one token 26, while < > with a blank is 22 and 21. In 1e+5 the
// sign belongs to the exponent, in 1+5 it is an operator of its own. The tokenizer does not check
// a number's form, so 1.2.3 and 2e each pass as one number. Characters such as ~ or # get kind 0
// and raise no error.
TEST(PCExpressionPos, TokenKinds) {
    struct Case {
        const char* text;
        std::vector<int> kinds;
    } cases[] = {
        {"a<>b", {8, 26, 8}},
        {"a< >b", {8, 22, 21, 8}},
        {"a=b", {8, 14, 8}},
        {"a==b", {8, 23, 8}},
        {"a>=b<=c>d<e", {8, 24, 8, 25, 8, 21, 8, 22, 8}},
        {"and Or true FALSE Andy", {28, 29, 30, 31, 8}},
        {"1e+5", {32}},
        {"1+5", {32, 17, 32}},
        {".5", {32}},
        {"a.b", {8, 35, 8}},
        {"1.2.3 2e", {32, 32}},
        {"( ) { } [ ] , ; : + - * / !", {1, 2, 3, 4, 5, 6, 9, 10, 11, 17, 18, 19, 20, 27}},
        {"\\ @ & ~ # $ % ? ^ | `", {36, 38, 39, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"'x' \"y\"", {33, 34}},
        {"_a1 b_2", {8, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kinds(QString::fromUtf8(c.text)), c.kinds) << c.text;
}

TEST(PCExpressionPos, TextsAsWritten) {
    auto t = tokens("And .5 1e+5 'a b' == x");
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].text, "And");
    EXPECT_EQ(t[1].text, ".5");
    EXPECT_EQ(t[2].text, "1e+5");
    EXPECT_EQ(t[3].text, "'a b'");
    EXPECT_EQ(t[4].text, "==");
}

TEST(PCExpressionPos, EmptyAndBlankTexts) {
    PCExpressionPos empty(QString(), true);
    EXPECT_EQ(empty.GetTokenType(0), PCExpressionPos::tkEnd);
    EXPECT_EQ(empty.GetTokenName(0), QString());
    PCExpressionPos blanks("   ");
    EXPECT_EQ(blanks.GetTokenType(0), PCExpressionPos::tkEnd);
    // Blanks at the end of a text are reported on the end token.
    EXPECT_TRUE(blanks.GetTokenSpace(0));
    // Looking and advancing past the end stays at the end.
    blanks.Advance();
    blanks.Advance();
    EXPECT_EQ(blanks.GetTokenType(3), PCExpressionPos::tkEnd);
}

// Both flags describe what stands before a token: b follows a space, c follows \r\n and so has
// both flags, and d follows a tab, which counts as space but not as return.
TEST(PCExpressionPos, SpaceAndReturnFlags) {
    PCExpressionPos p("a b\r\nc\td");
    EXPECT_FALSE(p.GetTokenSpace(0));
    EXPECT_TRUE(p.GetTokenSpace(1));
    EXPECT_FALSE(p.GetTokenReturn(1));
    EXPECT_TRUE(p.GetTokenSpace(2));
    EXPECT_TRUE(p.GetTokenReturn(2));
    EXPECT_TRUE(p.GetTokenSpace(3));
    EXPECT_FALSE(p.GetTokenReturn(3));
    // The end token does not inherit the flags of the token before it.
    PCExpressionPos q(" a");
    EXPECT_TRUE(q.GetTokenSpace(0));
    EXPECT_FALSE(q.GetTokenSpace(1));
}

// With escapes on, the backslash goes before a quote or another backslash but stays before d. The
// outer quotes remain part of the name.
TEST(PCExpressionPos, Escapes) {
    auto on = tokens("'it\\'s' 'a\\\\b' 'c\\d'", true);
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[0].kind, 33);
    EXPECT_EQ(on[0].text, "'it's'");
    EXPECT_EQ(on[1].text, "'a\\b'");
    EXPECT_EQ(on[2].text, "'c\\d'");
    // With escapes off the backslash is plain text, so the string closes at the second quote and s
    // becomes a name. The last quote opens a string with no end, which throws only once token 2 is
    // asked for.
    PCExpressionPos off("'it\\'s'", false);
    EXPECT_EQ(off.GetTokenName(0), "'it\\'");
    EXPECT_EQ(off.GetTokenType(1), PCExpressionPos::tkIdentifier);
    EXPECT_EQ(off.GetTokenName(1), "s");
    try {
        off.GetTokenType(2);
        FAIL() << "unclosed string accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "错误字符串表达式");
    }
}

// The uncopied view of a token is its name, wherever it stands in the window and after the window
// moves, escaped quotes included.
TEST(PCExpressionPos, TokenViewsAreTheNames) {
    const struct {
        const char* text;
        bool escapes;
    } cases[] = {
        {"a >= 'x y' 1e+5 <> \"q\" 中 .5", false},
        {"'it\\'s' b 'a\\\\b' 'c\\d' x", true},
        {"'a\\\\b' 'c\\d' x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PCExpressionPos p(QString::fromUtf8(c.text), c.escapes);
        const int ahead = 3;
        for (int guard = 0; guard < 20 && p.GetTokenType(0) != PCExpressionPos::tkEnd; ++guard) {
            p.GetTokenType(ahead); // the window filled beyond the current token
            // Near the end of the text these indexes reach past the last token, so the end token's
            // view is compared too.
            for (int i = ahead; i >= 0; --i)
                EXPECT_EQ(p.GetTokenView(i).toString(), p.GetTokenName(i)) << i;
            p.Advance();
        }
    }
}

// Ten tokens, indexes 0 to 9, can be seen at once. Index 10 throws but leaves the tokenizer
// usable: after one Advance, index 9 gives k.
TEST(PCExpressionPos, WindowLimit) {
    PCExpressionPos p("a b c d e f g h i j k l");
    EXPECT_EQ(p.GetTokenName(9), "j");
    EXPECT_EQ(p.GetTokenName(0), "a");
    try {
        p.GetTokenType(10);
        FAIL() << "window overrun accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "无法获得太多的表达式Token");
    }
    p.Advance();
    EXPECT_EQ(p.GetTokenName(9), "k");
}

// Advance must read a token itself when none was looked at before. Otherwise the first call would
// drop nothing and index 0 would still be a.
TEST(PCExpressionPos, AdvanceOnEmptyWindowConsumesOneToken) {
    PCExpressionPos p("a b c");
    p.Advance();
    EXPECT_EQ(p.GetTokenName(0), "b");
    p.Advance();
    p.Advance();
    EXPECT_EQ(p.GetTokenType(0), PCExpressionPos::tkEnd);
}

// Each character outside ASCII is a token of kind 0, even two in a row. The last one takes two
// UTF-16 units and must not be split, which makes seven tokens in all.
TEST(PCExpressionPos, NonAsciiCharacterIsOneUnit) {
    auto t = tokens(QString::fromUtf8("中文[名称]") + QString::fromUcs4(U"\U0001F600"));
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[0].kind, 0);
    EXPECT_EQ(t[0].text, QString::fromUtf8("中"));
    EXPECT_EQ(t[1].text, QString::fromUtf8("文"));
    EXPECT_EQ(t[2].kind, 5);
    EXPECT_EQ(t[6].text, QString::fromUcs4(U"\U0001F600"));
}

TEST(PCExpressionPos, OperatorClassesAndSetExp) {
    PCExpressionPos p("a + b >= c OR d");
    EXPECT_TRUE(p.IsMathOperator(1));
    EXPECT_TRUE(p.IsRelationOperator(3));
    EXPECT_TRUE(p.IsLogicOperator(5));
    EXPECT_FALSE(p.IsMathOperator(0));
    // Tokens up to index 5 are already in the window, so SetExp has to discard them or index 0
    // would still give a.
    p.SetExp("x");
    EXPECT_EQ(p.GetExp(), "x");
    EXPECT_EQ(p.GetTokenName(0), "x");
    EXPECT_EQ(p.GetTokenType(1), PCExpressionPos::tkEnd);
}

namespace {
// Appends to the caller's array and returns the new size, so a copy made on the way would show as
// a missing second argument.
struct Echo : PCExpTkParser {
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override {
        handled = true;
        args.append(PCVariant(token));
        return PCVariant(int(args.size()));
    }
};
} // namespace

TEST(PCExpTkParser, ArgumentsPassedByReference) {
    Echo e;
    PCExpTkParser& r = e;
    PCVariantArray args{PCVariant(1)};
    bool handled = false;
    EXPECT_EQ(r.GetValueOfToken("X", args, handled).toInt(), 2);
    EXPECT_TRUE(handled);
    EXPECT_EQ(args.size(), 2);
    EXPECT_THROW(args.arg(2), PCArgIndexError);
    EXPECT_EQ(args.arg(1).toString(), "X");
}
