#include "core/base/PCExpressionPos.h"

#include "platform/Exception.h"

namespace {

bool isAsciiDigit(char16_t c) {
    return c >= '0' && c <= '9';
}
bool isAsciiLetter(char16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isWhite(char16_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

PCExpressionPos::PCExpressionPos(const QString& text, bool escapes) : m_escapes(escapes) {
    if (!text.isEmpty())
        SetExp(text);
}

PCExpressionPos::~PCExpressionPos() {
    ClearEnv();
}

void PCExpressionPos::ClearEnv() {
    m_count = 0;
    m_text.clear();
    m_token.clear();
    m_position = 0;
}

void PCExpressionPos::SetExp(const QString& text) {
    ClearEnv();
    Reset();
    m_text = text;
    m_token.reserve(text.size() + 1);
}

void PCExpressionPos::Reset() {
    m_position = 0;
    m_text.clear();
    m_count = 0;
}

QChar PCExpressionPos::GetChar() const {
    return m_position < m_text.size() ? m_text.at(m_position) : QChar();
}

int PCExpressionPos::AdvanceOneChar() {
    int old = m_position;
    if (m_position < m_text.size())
        ++m_position;
    return old;
}

int PCExpressionPos::GetNextToken() {
    m_token.clear();
    const int n = int(m_text.size());
    const QChar* s = m_text.constData();
    // The flags are cleared even at the end, so the end token never carries the previous token's.
    m_spaceBefore = false;
    m_returnBefore = false;
    if (m_position >= n)
        return tkEnd;
    while (m_position < n && isWhite(s[m_position].unicode())) {
        m_spaceBefore = true;
        if (s[m_position] == u'\r' || s[m_position] == u'\n')
            m_returnBefore = true;
        ++m_position;
    }
    if (m_position >= n)
        return tkEnd;
    const char16_t c = s[m_position].unicode();
    m_token += s[m_position++];
    auto next = [&]() -> char16_t { return m_position < n ? s[m_position].unicode() : 0; };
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
            m_token += s[m_position++];
            return tkEqual;
        }
        return tkAssign;
    case '>':
        if (next() == '=') {
            m_token += s[m_position++];
            return tkGreaterEqual;
        }
        return tkGreater;
    case '<':
        if (next() == '=') {
            m_token += s[m_position++];
            return tkLessEqual;
        }
        if (next() == '>') {
            m_token += s[m_position++];
            return tkNotEqual;
        }
        return tkLess;
    case '.':
        if (!isAsciiDigit(next()))
            return tkPoint;
        while (isAsciiDigit(next()))
            m_token += s[m_position++];
        return tkNumber;
    case '\'':
    case '"':
        for (;;) {
            if (m_position >= n)
                throw Exception(QStringLiteral("错误字符串表达式"));
            char16_t b = s[m_position].unicode();
            if (m_escapes && b == '\\' && m_position + 1 < n) {
                char16_t e = s[m_position + 1].unicode();
                if (e == '\\' || e == '"' || e == '\'') {
                    m_token += s[m_position + 1];
                    m_position += 2;
                    continue;
                }
            }
            m_token += s[m_position++];
            if (b == c)
                return c == '\'' ? tkSingleQuoted : tkDoubleQuoted;
        }
    default:
        break;
    }
    if (isAsciiDigit(c)) {
        for (;;) {
            char16_t b = next();
            char16_t prev = m_token.back().unicode();
            if (isAsciiDigit(b) || b == '.' || b == 'e' || b == 'E' ||
                ((b == '+' || b == '-') && (prev == 'e' || prev == 'E')))
                m_token += s[m_position++];
            else
                break;
        }
        return tkNumber;
    }
    if (isAsciiLetter(c) || c == '_') {
        while (isAsciiLetter(next()) || isAsciiDigit(next()) || next() == '_')
            m_token += s[m_position++];
        if (m_token.size() <= 5) {
            if (m_token.compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0)
                return tkAnd;
            if (m_token.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0)
                return tkOr;
            if (m_token.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                return tkTrue;
            if (m_token.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
                return tkFalse;
        }
        return tkIdentifier;
    }
    // A character outside ASCII is one unit, a surrogate pair included.
    if (QChar::isHighSurrogate(c) && m_position < n && s[m_position].isLowSurrogate())
        m_token += s[m_position++];
    return tkOther;
}

void PCExpressionPos::StepWordsTo(int i) {
    if (i >= WindowSize)
        throw Exception(QStringLiteral("无法获得太多的表达式Token"));
    if (i < m_count)
        return;
    for (int k = m_count; k <= i; ++k) {
        m_kinds[k] = quint8(GetNextToken());
        m_names[k] = m_token;
        m_spaces[k] = m_spaceBefore;
        m_returns[k] = m_returnBefore;
    }
    m_count = i + 1;
}

void PCExpressionPos::Advance() {
    if (m_count == 0) {
        GetNextToken();
        return;
    }
    for (int k = 1; k < m_count; ++k) {
        m_kinds[k - 1] = m_kinds[k];
        m_names[k - 1] = std::move(m_names[k]);
        m_spaces[k - 1] = m_spaces[k];
        m_returns[k - 1] = m_returns[k];
    }
    --m_count;
    m_names[m_count].clear();
}

int PCExpressionPos::GetTokenType(int i) {
    StepWordsTo(i);
    return m_kinds[i];
}

QString PCExpressionPos::GetTokenName(int i) {
    StepWordsTo(i);
    return m_names[i];
}

bool PCExpressionPos::GetTokenSpace(int i) {
    StepWordsTo(i);
    return m_spaces[i];
}

bool PCExpressionPos::GetTokenReturn(int i) {
    StepWordsTo(i);
    return m_returns[i];
}

bool PCExpressionPos::IsRelationOperator(int i) {
    int k = GetTokenType(i);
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
