#pragma once
// The lexer of formulas, and of the colon-parameter replacements in SQL texts (PCTools::ReplaceParam,
// the data-set parameter builder): tokens with integer kinds. Whole SQL statements are read by
// core/data/PCSQLLexer.
// Each token records whether white space or a line break stood before it, so SQL can be
// rebuilt token by token. A non-ASCII character (a surrogate pair included) is one unit.
#include <QString>
#include <QtGlobal>

class PCExpressionPos {
public:
    // Token kinds; users compare GetTokenType against these values.
    enum TokenKind : int {
        tkOther = 0,
        tkLParen = 1,
        tkRParen = 2,
        tkLBrace = 3,
        tkRBrace = 4,
        tkLBracket = 5,
        tkRBracket = 6,
        tkIdentifier = 8,
        tkComma = 9,
        tkSemicolon = 10,
        tkColon = 11,
        tkAssign = 14,
        tkPlus = 17,
        tkMinus = 18,
        tkStar = 19,
        tkSlash = 20,
        tkGreater = 21,
        tkLess = 22,
        tkEqual = 23,
        tkGreaterEqual = 24,
        tkLessEqual = 25,
        tkNotEqual = 26,
        tkNot = 27,
        tkAnd = 28,
        tkOr = 29,
        tkTrue = 30,
        tkFalse = 31,
        tkNumber = 32,
        tkSingleQuoted = 33,
        tkDoubleQuoted = 34,
        tkPoint = 35,
        tkBackslash = 36,
        tkEnd = 37,
        tkAt = 38,
        tkAmpersand = 39,
    };
    static constexpr int WindowSize = 10;

    explicit PCExpressionPos(const QString& text = QString(), bool escapes = false);
    ~PCExpressionPos();
    PCExpressionPos(const PCExpressionPos&) = delete;
    PCExpressionPos& operator=(const PCExpressionPos&) = delete;

    void ClearEnv();
    void SetExp(const QString& text);
    QString GetExp() const { return text_; }
    void Reset();

    QChar GetChar() const;
    int AdvanceOneChar();
    int GetNextToken();
    void StepWordsTo(int i);
    void Advance();

    // The window's readers are inline: a token already read costs no call.
    int GetTokenType(int i) {
        if (i >= count_)
            StepWordsTo(i);
        return kinds_[i];
    }
    QString GetTokenName(int i);
    // The token's text without a copy; valid until the window moves (Advance) or the text changes.
    QStringView GetTokenView(int i) {
        if (i >= count_)
            StepWordsTo(i);
        return named_[i] ? QStringView(names_[i]) : QStringView(text_).mid(starts_[i], lengths_[i]);
    }
    bool GetTokenSpace(int i) {
        if (i >= count_)
            StepWordsTo(i);
        return spaces_[i];
    }
    bool GetTokenReturn(int i) {
        if (i >= count_)
            StepWordsTo(i);
        return returns_[i];
    }
    bool IsRelationOperator(int i);
    bool IsLogicOperator(int i);
    bool IsMathOperator(int i);

private:
    // Reads the token that starts at position_ (not white space, not the end) and gives its kind.
    int scanToken(const QChar* s, int n);

    bool escapes_ = false;
    int position_ = 0;
    int count_ = 0;
    QString text_;
    // The last token is the run of text_ at tokenStart_, tokenLength_ long; token_ holds its text
    // only when escapes changed it (tokenBuilt_), so a plain token is never copied unless asked for.
    QString token_;
    int tokenStart_ = 0;
    int tokenLength_ = 0;
    bool tokenBuilt_ = false;
    bool spaceBefore_ = false;
    bool returnBefore_ = false;
    QString names_[WindowSize];
    int starts_[WindowSize] = {};
    int lengths_[WindowSize] = {};
    bool named_[WindowSize] = {};
    quint8 kinds_[WindowSize] = {};
    bool spaces_[WindowSize] = {};
    bool returns_[WindowSize] = {};
};
