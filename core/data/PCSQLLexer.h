#pragma once
// The one reader of SQL text: tokens with quotes and comments in mind, so that separators,
// parameter markers, keywords and comment openers inside literals never count. The statement
// model, the check of client filters and the server's statement splitter all read SQL here.
#include <QList>
#include <QString>

#include <span>

struct PCSQLToken {
    enum Kind { Word, Number, String, QuotedName, Punct, Param };
    Kind kind = Punct;
    QString text;
    // White space and comments in front of the token, as they stood in the source.
    QString space;
    // For Param tokens ("?"): position of the value among the statement's values.
    int paramIndex = -1;
    // A literal or quoted name that the text ends inside of (no closing quote or tag).
    bool unterminated = false;

    bool isWord(const char* w) const {
        if (kind != Word)
            return false;
        // Case folding maps each unit to one unit, so a word of another length never matches;
        // ASCII folds to ASCII alone, checked here unit by unit. The statement rewriter asks this
        // of every token many times over.
        const QLatin1String word(w);
        if (text.size() != word.size())
            return false;
        const QChar* units = text.constData();
        for (qsizetype i = 0; i < word.size(); ++i) {
            const char16_t a = units[i].unicode();
            const uchar b = uchar(word[i].toLatin1());
            if (a >= 0x80 || b >= 0x80)
                return text.compare(word, Qt::CaseInsensitive) == 0;
            if (asciiLower(a) != asciiLower(b))
                return false;
        }
        return true;
    }
    // True when the token is a word that stands in the list (any case).
    bool isAnyWord(std::span<const char* const> words) const {
        if (kind != Word)
            return false;
        for (const char* w : words)
            if (isWord(w))
                return true;
        return false;
    }
    bool isPunct(const char* p) const { return kind == Punct && text == QLatin1String(p); }
    bool hasSpace() const { return !space.isEmpty(); }

private:
    static constexpr char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
};

using PCSQLTokens = QList<PCSQLToken>;

class PCSQLLexer {
public:
    // Tokens of a text. Words are letters, digits, "_", "#", "@", "$" and any non-ASCII
    // character; literals are '…' (quotes doubled), "…" and […] names, PostgreSQL $tag$…$tag$;
    // "--" and "/* */" comments count as white space. With backslash escapes on, a backslash
    // inside a '…' literal keeps the next character in the literal. "?" outside literals becomes
    // a Param token numbered from 0 in order of appearance. Two-character operators: <= >= <>
    // != || :: :=. White space and comments after the last token go to trailing when given.
    static PCSQLTokens tokenize(const QString& text, bool backslashEscapes = false, QString* trailing = nullptr);
    // Text of tokens with their original spacing (trailing text after the last token dropped).
    static QString render(const PCSQLTokens& tokens);
    // The characters that start a word, and those that go on with one.
    static bool isWordStart(QChar c) {
        return c.isLetter() || c == u'_' || c == u'#' || c == u'@' || c.unicode() > 0x7f;
    }
    static bool isWordChar(QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'@' || c == u'$' || c.unicode() > 0x7f;
    }
};
