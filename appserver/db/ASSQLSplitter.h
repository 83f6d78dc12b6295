#pragma once
// Reads SQL texts token by token with quotes and comments in mind, so that statement
// separators, "GO" lines and parameter markers inside literals never count. Every
// multi-statement text the server runs goes through here.
#include <QList>
#include <QString>

#include <span>

struct ASSQLToken {
    enum Kind { Word, Number, String, QuotedName, Punct, Param };
    Kind kind = Punct;
    QString text;
    // White space and comments in front of the token, as they stood in the source.
    QString space;
    // For Param tokens ("?"): position of the value among the statement's values.
    int paramIndex = -1;

    bool isWord(const char* w) const {
        return kind == Word && text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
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
};

using ASSQLTokens = QList<ASSQLToken>;

class ASSQLSplitter {
public:
    // Tokens of a text. With backslash escapes on, a backslash inside a quoted literal keeps
    // the next character in the literal. "?" outside literals becomes a Param token numbered
    // from 0 in order of appearance.
    static ASSQLTokens tokenize(const QString& text, bool backslashEscapes = false);
    // Text of tokens with their original spacing (trailing text after the last token dropped).
    static QString render(const ASSQLTokens& tokens);
    // Statements of a text: split at ";" outside literals and, as SQL Server reads a batch,
    // where a new statement keyword begins at the top level. Blank statements are left out.
    static QList<ASSQLTokens> splitStatements(const ASSQLTokens& tokens);
    static QStringList splitStatements(const QString& text);
    // Steps of a script separated by the word GO: each non-blank batch, rebuilt as the script
    // runner wants it (tokens joined with single blanks where white space stood; ":ENTITYID"
    // replaced by the entity ID when one is given), and one GO step per GO word.
    struct GoStep {
        bool isGo = false;
        QString sql;
    };
    static QList<GoStep> splitGoBatches(const QString& script, const QString* entityID = nullptr);
};
