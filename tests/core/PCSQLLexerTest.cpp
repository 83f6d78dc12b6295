/*
 * Checks how PCSQLLexer cuts SQL text into tokens. The table test flattens each token list into
 * one string through shape(), so a single comparison covers kind, text, leading space and a
 * missing terminator. The other tests look at word matching, the backslash flag, parameter
 * numbers, and the spacing that lets tokens be joined back into the source text.
 */
#include "core/data/PCSQLLexer.h"

#include "tests/TestErrors.h"

#include <gtest/gtest.h>

namespace {

// Tokens written as kind:text, with "_" in front of a token that had white space or a comment
// before it and "!" behind one that the text ends inside of.
std::string shape(const PCSQLTokens& tokens) {
    // Indexed directly by t.kind, so the letters must stand in the order of the PCSQLToken::Kind
    // values. A kind beyond the sixth would read past the array.
    static const char* const kinds[] = {"W", "N", "S", "Q", "P", "?"};
    std::string out;
    for (const PCSQLToken& t : tokens) {
        if (!out.empty())
            out += ' ';
        if (t.hasSpace())
            out += '_';
        out += kinds[t.kind];
        out += ':';
        out += s(t.text);
        if (t.unterminated)
            out += '!';
    }
    return out;
}

// Rows worth knowing: "2e" has no exponent digits, so it splits into the number 2 and the word e.
// In the last row the backslash flag is off, so the quote after the backslash closes the literal
// and the final quote opens a new one that never ends.
TEST(PCSQLLexer, Tokens) {
    struct Case {
        const char* sql;
        const char* tokens;
    } const cases[] = {
        {"select a,b from t", "W:select _W:a P:, W:b _W:from _W:t"},
        {"x = 'a;b''c' and y <> \"n m\"", "W:x _P:= _S:'a;b''c' _W:and _W:y _P:<> _Q:\"n m\""},
        {"[a b].c", "Q:[a b] P:. W:c"},
        {"#tmp @v $x a$b 名称", "W:#tmp _W:@v _W:$x _W:a$b _W:名称"},
        {"1 .5 1.5e+3 2e", "N:1 _N:.5 _N:1.5e+3 _N:2 W:e"},
        {"a -- no ; here\n; b /* no 'quote */ c", "W:a _P:; _W:b _W:c"},
        {"a<=b>=c!=d||e::f:=g", "W:a P:<= W:b P:>= W:c P:!= W:d P:|| W:e P::: W:f P::= W:g"},
        {"? , '?' ?", "?:? _P:, _S:'?' _?:?"},
        {"$$a;b$$ $q$ x $q$", "S:$$a;b$$ _S:$q$ x $q$"},
        {"'open", "S:'open!"},
        {"\"open", "Q:\"open!"},
        {"$t$ open", "S:$t$ open!"},
        {"'it\\' s'", "S:'it\\' _W:s S:'!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape(PCSQLLexer::tokenize(QString::fromUtf8(c.sql))), c.tokens) << c.sql;
}

// A word matches in any case, as the text folds case: letters only, one unit for one.
TEST(PCSQLLexer, WordsMatchInAnyCase) {
    struct Case {
        PCSQLToken::Kind kind;
        const char* text;
        const char* word;
        bool match;
    };
    // '_' and DEL, like '@' and the backtick, differ only in bit 0x20, so folding case by setting
    // that bit would match them wrongly. The long s and the Kelvin sign do fold to s and k.
    const Case cases[] = {
        {PCSQLToken::Word, "select", "select", true},
        {PCSQLToken::Word, "SeLeCT", "select", true},
        {PCSQLToken::Word, "@@IDENTITY", "@@identity", true},
        {PCSQLToken::Word, "selec", "select", false},
        {PCSQLToken::Word, "selects", "select", false},
        {PCSQLToken::Word, "", "select", false},
        {PCSQLToken::Word, "a_b",
         "a\x7f"
         "b",
         false},
        {PCSQLToken::Word, "a@", "a`", false},
        {PCSQLToken::Word, "séléct", "select", false},
        {PCSQLToken::Word, "ſelect", "select", true},
        {PCSQLToken::Word, "\u212Aey", "key", true},
        {PCSQLToken::Punct, "select", "select", false},
        {PCSQLToken::QuotedName, "select", "select", false},
    };
    for (const Case& c : cases) {
        PCSQLToken t;
        t.kind = c.kind;
        t.text = QString::fromUtf8(c.text);
        EXPECT_EQ(t.isWord(c.word), c.match) << c.text << " / " << c.word;
    }
}

TEST(PCSQLLexer, BackslashEscapesKeepTheQuoteInTheLiteral) {
    EXPECT_EQ(shape(PCSQLLexer::tokenize(QStringLiteral("'it\\' s' x"), true)), "S:'it\\' s' _W:x");
    // An escaped backslash is used up as a pair, so the quote behind it still closes the literal.
    EXPECT_EQ(shape(PCSQLLexer::tokenize(QStringLiteral("'a\\\\' x"), true)), "S:'a\\\\' _W:x");
    // Only literals in single quotes know the escape.
    EXPECT_EQ(shape(PCSQLLexer::tokenize(QStringLiteral("\"a\\\" x"), true)), "Q:\"a\\\" _W:x");
}

TEST(PCSQLLexer, ParametersAreNumberedInOrder) {
    // The quoted '?' is a literal and takes no number, so the last parameter is 2, not 3.
    const PCSQLTokens t = PCSQLLexer::tokenize(QStringLiteral("a = ? and b in (?, '?', ?)"));
    QList<int> numbers;
    for (const PCSQLToken& x : t)
        if (x.kind == PCSQLToken::Param)
            numbers << x.paramIndex;
    EXPECT_EQ(numbers, (QList<int>{0, 1, 2}));
}

TEST(PCSQLLexer, SpacingAndCommentsStayWithTheNextTokenOrTheEnd) {
    const QString sql = QStringLiteral("  select /* c */ a\n  -- tail");
    QString trailing;
    const PCSQLTokens t = PCSQLLexer::tokenize(sql, false, &trailing);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(s(t[0].space), "  ");
    EXPECT_EQ(s(t[1].space), " /* c */ ");
    EXPECT_EQ(s(trailing), "\n  -- tail");
    // render() writes only the tokens and the space before each. Text behind the last token comes
    // back solely through the trailing argument, so both parts are needed to rebuild the source.
    EXPECT_EQ(s(PCSQLLexer::render(t)), "  select /* c */ a");
    EXPECT_EQ(s(PCSQLLexer::render(t) + trailing), s(sql));
}

} // namespace
