/*
 * Splits an expression text into tokens and gives the parser a small look-ahead window over them.
 * StepWordsTo fills the window by calling GetNextToken, which skips white space and lets scanToken
 * classify the token, and Advance drops the window's first token. Window entries hold positions
 * into text_; a token's own string is made when GetTokenName asks for it, or during scanning when
 * escapes make it differ from the text. position_ is where scanning resumes, behind every token
 * already in the window, so it runs ahead of the parser after a look-ahead.
 */
#include "core/base/PCExpressionPos.h"

#include "platform/Exception.h"

namespace {

// Plain ASCII ranges: a full-width digit is not a number here and comes out of scanToken as
// tkOther.
bool isAsciiDigit(char16_t c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Spaces outside ASCII, such as U+3000, do not separate tokens; each becomes a tkOther token.
bool isWhite(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

PCExpressionPos::PCExpressionPos(const QString& text, bool escapes) : escapes_(escapes) {
    if (!text.isEmpty())
        SetExp(text);
}

PCExpressionPos::~PCExpressionPos() {
    ClearEnv();
}

void PCExpressionPos::ClearEnv() {
    count_ = 0;
    text_.clear();
    token_.clear();
    position_ = 0;
}

// The text is assigned last because both ClearEnv and Reset empty text_.
void PCExpressionPos::SetExp(const QString& text) {
    ClearEnv();
    Reset();
    text_ = text;
}

void PCExpressionPos::Reset() {
    position_ = 0;
    text_.clear();
    count_ = 0;
}

// Reads at the scan position, which lies after the last token looked ahead to, not after the
// window's first. Gives a null character at the end.
QChar PCExpressionPos::GetChar() const {
    return position_ < text_.size() ? text_.at(position_) : QChar();
}

int PCExpressionPos::AdvanceOneChar() {
    int old = position_;
    if (position_ < text_.size())
        ++position_;
    return old;
}

// At the end of the text this gives tkEnd with length 0, however often it is called. White space
// before the end still sets the flags of that end token.
int PCExpressionPos::GetNextToken() {
    token_.clear();
    tokenBuilt_ = false;
    tokenStart_ = position_;
    tokenLength_ = 0;
    const int n = int(text_.size());
    const QChar* s = text_.constData();
    // The flags are cleared even at the end, so the end token never carries the previous token's.
    spaceBefore_ = false;
    returnBefore_ = false;
    if (position_ >= n)
        return tkEnd;
    while (position_ < n && isWhite(s[position_].unicode())) {
        spaceBefore_ = true;
        if (s[position_] == u'\r' || s[position_] == u'\n')
            returnBefore_ = true;
        ++position_;
    }
    tokenStart_ = position_;
    if (position_ >= n)
        return tkEnd;
    const int kind = scanToken(s, n);
    tokenLength_ = position_ - tokenStart_;
    return kind;
}

int PCExpressionPos::scanToken(const QChar* s, int n) {
    const char16_t c = s[position_++].unicode();
    // The 0 given at the end matches none of the tests below, so the scanning loops stop there
    // without a bounds check of their own.
    auto next = [&]() -> char16_t { return position_ < n ? s[position_].unicode() : 0; };
    switch (c) {
    case '(':
        return tkLParen;
    case ')':
        return tkRParen;
    case '{':
        return tkLBrace;
    case '}':
        return tkRBrace;
    case '[':
        return tkLBracket;
    case ']':
        return tkRBracket;
    case ',':
        return tkComma;
    case ';':
        return tkSemicolon;
    case ':':
        return tkColon;
    case '+':
        return tkPlus;
    case '-':
        return tkMinus;
    case '*':
        return tkStar;
    case '/':
        return tkSlash;
    case '!':
        return tkNot;
    case '@':
        return tkAt;
    case '&':
        return tkAmpersand;
    case '\\':
        return tkBackslash;
    case '=':
        if (next() == '=') {
            ++position_;
            return tkEqual;
        }
        return tkAssign;
    case '>':
        if (next() == '=') {
            ++position_;
            return tkGreaterEqual;
        }
        return tkGreater;
    case '<':
        if (next() == '=') {
            ++position_;
            return tkLessEqual;
        }
        if (next() == '>') {
            ++position_;
            return tkNotEqual;
        }
        return tkLess;
    case '.':
        // A point starts a number only when a digit follows: ".5" is one tkNumber, while ".x"
        // gives tkPoint and then an identifier.
        if (!isAsciiDigit(next()))
            return tkPoint;
        while (isAsciiDigit(next()))
            ++position_;
        return tkNumber;
    case '\'':
    case '"':
        for (;;) {
            if (position_ >= n)
                throw Exception(QStringLiteral("错误字符串表达式"));
            char16_t b = s[position_].unicode();
            // With escapes on, a backslash is dropped only before a backslash or a quote; before
            // anything else it stays as text. The quotes around the string remain part of the
            // token: 'a\'b' is built as 'a'b'. With escapes off, a quote after a backslash can end
            // the string.
            if (escapes_ && b == '\\' && position_ + 1 < n) {
                char16_t e = s[position_ + 1].unicode();
                if (e == '\\' || e == '"' || e == '\'') {
                    // The token now differs from the text: it is built from here on.
                    if (!tokenBuilt_) {
                        token_ = QString(s + tokenStart_, position_ - tokenStart_);
                        tokenBuilt_ = true;
                    }
                    token_ += s[position_ + 1];
                    position_ += 2;
                    continue;
                }
            }
            if (tokenBuilt_)
                token_ += s[position_];
            ++position_;
            if (b == c)
                return c == '\'' ? tkSingleQuoted : tkDoubleQuoted;
        }
    default:
        break;
    }
    if (isAsciiDigit(c)) {
        for (;;) {
            char16_t b = next();
            // A sign belongs to the number only straight after an e: "1e+5" is one token, "1+5" is
            // three.
            char16_t prev = s[position_ - 1].unicode();
            if (isAsciiDigit(b) || b == '.' || b == 'e' || b == 'E' ||
                ((b == '+' || b == '-') && (prev == 'e' || prev == 'E')))
                ++position_;
            else
                break;
        }
        return tkNumber;
    }
    if (isAsciiLetter(c) || c == '_') {
        while (isAsciiLetter(next()) || isAsciiDigit(next()) || next() == '_')
            ++position_;
        // Each keyword has its own length: one comparison at most.
        const QStringView word(s + tokenStart_, position_ - tokenStart_);
        // Matching is by whole word in any case: "or" is tkOr, "order" an identifier. A new
        // keyword as long as an existing one needs a second comparison in its case.
        switch (word.size()) {
        case 2:
            return word.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0 ? tkOr : tkIdentifier;
        case 3:
            return word.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0 ? tkAnd : tkIdentifier;
        case 4:
            return word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ? tkTrue : tkIdentifier;
        case 5:
            return word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0 ? tkFalse : tkIdentifier;
        default:
            break;
        }
        return tkIdentifier;
    }
    // A character outside ASCII is one unit, a surrogate pair included.
    if (QChar::isHighSurrogate(c) && position_ < n && s[position_].isLowSurrogate())
        ++position_;
    return tkOther;
}

// Makes window entry i available, scanning only the tokens not held yet. Entries below count_ stay
// as they are, so repeated look-ahead costs nothing.
void PCExpressionPos::StepWordsTo(int i) {
    if (i >= WindowSize)
        throw Exception(QStringLiteral("无法获得太多的表达式Token"));
    if (i < count_)
        return;
    for (int k = count_; k <= i; ++k) {
        // Kinds are stored in one byte, so token values must stay within 0 to 255.
        kinds_[k] = quint8(GetNextToken());
        starts_[k] = tokenStart_;
        lengths_[k] = tokenLength_;
        named_[k] = tokenBuilt_;
        if (tokenBuilt_)
            names_[k] = token_;
        spaces_[k] = spaceBefore_;
        returns_[k] = returnBefore_;
    }
    count_ = i + 1;
}

// With an empty window the next token is scanned and discarded; otherwise the entries move down
// one place and the text is not touched.
void PCExpressionPos::Advance() {
    if (count_ == 0) {
        GetNextToken();
        return;
    }
    for (int k = 1; k < count_; ++k) {
        kinds_[k - 1] = kinds_[k];
        names_[k - 1] = std::move(names_[k]);
        starts_[k - 1] = starts_[k];
        lengths_[k - 1] = lengths_[k];
        named_[k - 1] = named_[k];
        spaces_[k - 1] = spaces_[k];
        returns_[k - 1] = returns_[k];
    }
    --count_;
    // The freed slot must not keep a name, or GetTokenName could return it for a later token.
    names_[count_].clear();
    named_[count_] = false;
}

// The string is cut from text_ on first request and kept in the window; the end token, of length
// 0, gives an empty one.
QString PCExpressionPos::GetTokenName(int i) {
    StepWordsTo(i);
    if (!named_[i]) {
        names_[i] = lengths_[i] ? text_.mid(starts_[i], lengths_[i]) : QString();
        named_[i] = true;
    }
    return names_[i];
}

bool PCExpressionPos::IsRelationOperator(int i) {
    int k = GetTokenType(i);
    // A range test on the token values: the relation kinds must stay contiguous from tkGreater to
    // tkNotEqual, as the arithmetic ones must from tkPlus to tkSlash in IsMathOperator.
    return k >= tkGreater && k <= tkNotEqual;
}

bool PCExpressionPos::IsLogicOperator(int i) {
    int k = GetTokenType(i);
    return k == tkAnd || k == tkOr;
}

bool PCExpressionPos::IsMathOperator(int i) {
    int k = GetTokenType(i);
    return k >= tkPlus && k <= tkSlash;
}
