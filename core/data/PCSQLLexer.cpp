/*
 * Cuts SQL text into tokens in one pass from left to right and can join such tokens into text
 * again. White space and comments never become tokens: they gather in a buffer that the next token
 * takes as its space, so joining gives the source back up to the last token. The branches are
 * tried in order and the first match fixes the token's kind.
 */
#include "core/data/PCSQLLexer.h"

PCSQLTokens PCSQLLexer::tokenize(const QString& text, bool backslashEscapes, QString* trailing) {
    PCSQLTokens out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    int paramNo = 0;
    QString space;
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            space += c;
            ++i;
            continue;
        }
        if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            // The comment stops before its line end, which the white space branch then adds to the
            // same buffer. An unclosed block comment below runs to the end of the text.
            const qsizetype e = text.indexOf(u'\n', i);
            const qsizetype end = e < 0 ? n : e;
            space += text.mid(i, end - i);
            i = end;
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype e = text.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype end = e < 0 ? n : e + 2;
            space += text.mid(i, end - i);
            i = end;
            continue;
        }
        PCSQLToken t;
        t.space = space;
        space.clear();
        const qsizetype start = i;
        if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            t.kind = c == u'\'' ? PCSQLToken::String : PCSQLToken::QuotedName;
            // Stays true unless the closing character turns up, so a literal cut off by the end of
            // the text keeps the mark.
            t.unterminated = true;
            ++i;
            while (i < n) {
                if (backslashEscapes && c == u'\'' && text[i] == u'\\' && i + 1 < n) {
                    i += 2;
                    continue;
                }
                if (text[i] == close) {
                    // A doubled quote stays inside: 'it''s' is one token of seven characters. A ]
                    // ends its name at once.
                    if (close != u']' && i + 1 < n && text[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    t.unterminated = false;
                    break;
                }
                ++i;
            }
        } else if (c == u'$' && i + 1 < n && (text[i + 1] == u'$' || text[i + 1].isLetter() || text[i + 1] == u'_')) {
            // PostgreSQL dollar quoting: $tag$ ... $tag$
            qsizetype j = i + 1;
            // With no second $ after the letters, as in $abc, the text is a word. $1 never gets
            // here and becomes the mark $ and the number 1.
            while (j < n && (text[j].isLetterOrNumber() || text[j] == u'_'))
                ++j;
            if (j < n && text[j] == u'$') {
                const QString tag = text.mid(i, j - i + 1);
                const qsizetype e = text.indexOf(tag, j + 1);
                i = e < 0 ? n : e + tag.size();
                t.kind = PCSQLToken::String;
                t.unterminated = e < 0;
            } else {
                i = j;
                t.kind = PCSQLToken::Word;
            }
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && text[i + 1].isDigit())) {
            t.kind = PCSQLToken::Number;
            while (i < n && (text[i].isDigit() || text[i] == u'.'))
                ++i;
            if (i < n && (text[i] == u'e' || text[i] == u'E')) {
                // The exponent is taken only with a digit in it: 1.5e-3 is one number, while 1e
                // gives the number 1 and the word e.
                qsizetype j = i + 1;
                if (j < n && (text[j] == u'+' || text[j] == u'-'))
                    ++j;
                if (j < n && text[j].isDigit()) {
                    i = j;
                    while (i < n && text[i].isDigit())
                        ++i;
                }
            }
        } else if (isWordStart(c)) {
            t.kind = PCSQLToken::Word;
            while (i < n && isWordChar(text[i]))
                ++i;
        } else if (c == u'?') {
            t.kind = PCSQLToken::Param;
            t.paramIndex = paramNo++;
            ++i;
        } else {
            t.kind = PCSQLToken::Punct;
            static const char* const two[] = {"<=", ">=", "<>", "!=", "||", "::", ":="};
            ++i;
            if (i < n) {
                // Reading :: as one token keeps a cast such as a::int from looking like a single
                // colon before a name.
                const QString pair = text.mid(start, 2);
                for (const char* p : two)
                    if (pair == QLatin1String(p)) {
                        ++i;
                        break;
                    }
            }
        }
        t.text = text.mid(start, i - start);
        out.append(t);
    }
    if (trailing)
        *trailing = space;
    return out;
}

QString PCSQLLexer::render(const PCSQLTokens& tokens) {
    QString s;
    for (const PCSQLToken& t : tokens) {
        s += t.space;
        s += t.text;
    }
    return s;
}
