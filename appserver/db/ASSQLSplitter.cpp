#include "appserver/db/ASSQLSplitter.h"

namespace {

bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'#' || c == u'@' || c.unicode() > 0x7f;
}

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'@' || c == u'$' || c.unicode() > 0x7f;
}

// Keywords that begin a statement of their own when they follow a complete statement
// without a ";" in between (a SQL Server batch needs no separators).
bool isStatementKeyword(const ASSQLToken& t) {
    static const char* const words[] = {"INSERT",   "DELETE",  "UPDATE", "CREATE",  "DROP", "ALTER",
                                        "TRUNCATE", "DECLARE", "EXEC",   "EXECUTE", "IF",   "SELECT"};
    return t.isAnyWord(words);
}

// Words after which a statement keyword is part of the running statement
// ("ON DELETE CASCADE", "FOR UPDATE", "UNION SELECT", "INSTEAD OF INSERT" ...).
bool keepsStatementOpen(const ASSQLToken& prev) {
    static const char* const words[] = {"ON",    "FOR",      "OF",       "OR",     "BEFORE",    "AFTER",  "INSTEAD",
                                        "EACH",  "UNION",    "ALL",      "EXCEPT", "INTERSECT", "MINUS",  "AS",
                                        "TABLE", "INDEX",    "VIEW",     "EXISTS", "SEQUENCE",  "SCHEMA", "TRIGGER",
                                        "NOT",   "DATABASE", "DISTINCT", "EXPLAIN"};
    return prev.isAnyWord(words);
}

} // namespace

ASSQLTokens ASSQLSplitter::tokenize(const QString& text, bool backslashEscapes) {
    ASSQLTokens out;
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
        ASSQLToken t;
        t.space = space;
        space.clear();
        const qsizetype start = i;
        if (c == u'\'' || c == u'"' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            t.kind = c == u'\'' ? ASSQLToken::String : ASSQLToken::QuotedName;
            ++i;
            while (i < n) {
                if (backslashEscapes && c == u'\'' && text[i] == u'\\' && i + 1 < n) {
                    i += 2;
                    continue;
                }
                if (text[i] == close) {
                    if (close != u']' && i + 1 < n && text[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (c == u'$' && i + 1 < n && (text[i + 1] == u'$' || text[i + 1].isLetter() || text[i + 1] == u'_')) {
            // PostgreSQL dollar quoting: $tag$ ... $tag$
            qsizetype j = i + 1;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == u'_'))
                ++j;
            if (j < n && text[j] == u'$') {
                const QString tag = text.mid(i, j - i + 1);
                const qsizetype e = text.indexOf(tag, j + 1);
                i = e < 0 ? n : e + tag.size();
                t.kind = ASSQLToken::String;
            } else {
                i = j;
                t.kind = ASSQLToken::Word;
            }
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && text[i + 1].isDigit())) {
            t.kind = ASSQLToken::Number;
            while (i < n && (text[i].isDigit() || text[i] == u'.'))
                ++i;
            if (i < n && (text[i] == u'e' || text[i] == u'E')) {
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
            t.kind = ASSQLToken::Word;
            while (i < n && isWordChar(text[i]))
                ++i;
        } else if (c == u'?') {
            t.kind = ASSQLToken::Param;
            t.paramIndex = paramNo++;
            ++i;
        } else {
            t.kind = ASSQLToken::Punct;
            static const char* const two[] = {"<=", ">=", "<>", "!=", "||", "::", ":="};
            ++i;
            if (i < n) {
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
    return out;
}

QString ASSQLSplitter::render(const ASSQLTokens& tokens) {
    QString s;
    for (const ASSQLToken& t : tokens) {
        s += t.space;
        s += t.text;
    }
    return s;
}

QList<ASSQLTokens> ASSQLSplitter::splitStatements(const ASSQLTokens& tokens) {
    QList<ASSQLTokens> out;
    ASSQLTokens cur;
    int depth = 0;
    int blockDepth = 0;      // BEGIN/CASE ... END inside trigger bodies
    bool compound = false;   // CREATE TRIGGER/FUNCTION/PROCEDURE: only ";" at block depth 0 ends it
    bool ifBodyOpen = false; // IF <condition> still waits for its one statement
    bool sawSelectOrValues = false;

    auto first = [&]() -> const ASSQLToken* { return cur.isEmpty() ? nullptr : &cur.first(); };
    auto flush = [&]() {
        if (!cur.isEmpty())
            out.append(cur);
        cur.clear();
        depth = blockDepth = 0;
        compound = ifBodyOpen = sawSelectOrValues = false;
    };

    for (const ASSQLToken& t : tokens) {
        if (t.isPunct("(")) {
            ++depth;
        } else if (t.isPunct(")")) {
            if (depth > 0)
                --depth;
        }
        if (t.isPunct(";") && depth == 0 && blockDepth == 0) {
            flush();
            continue;
        }
        if (compound) {
            if (t.isWord("BEGIN") || t.isWord("CASE"))
                ++blockDepth;
            else if (t.isWord("END") && blockDepth > 0)
                --blockDepth;
            cur.append(t);
            continue;
        }
        if (cur.isEmpty()) {
            cur.append(t);
            ifBodyOpen = t.isWord("IF");
            sawSelectOrValues = t.isWord("SELECT");
            continue;
        }
        if (cur.size() <= 3 && first()->isWord("CREATE") &&
            (t.isWord("TRIGGER") || t.isWord("FUNCTION") || t.isWord("PROCEDURE"))) {
            compound = true;
            cur.append(t);
            continue;
        }
        bool split = false;
        if (depth == 0 && isStatementKeyword(t) && !keepsStatementOpen(cur.last()) && !first()->isWord("GRANT") &&
            !first()->isWord("REVOKE")) {
            split = true;
            if (t.isWord("SELECT")) {
                // INSERT ... SELECT, CREATE ... AS SELECT and WITH ... SELECT carry one SELECT of their own.
                if (!sawSelectOrValues &&
                    (first()->isWord("INSERT") || first()->isWord("CREATE") || first()->isWord("WITH")))
                    split = false;
            }
            if (t.isWord("IF") && cur.last().kind == ASSQLToken::Word)
                split = false;
            if (ifBodyOpen) {
                // The statement an IF guards belongs to the IF.
                ifBodyOpen = false;
                split = false;
            }
        }
        if (split) {
            flush();
            cur.append(t);
            ifBodyOpen = t.isWord("IF");
            sawSelectOrValues = t.isWord("SELECT");
            continue;
        }
        if (depth == 0 && (t.isWord("SELECT") || t.isWord("VALUES")))
            sawSelectOrValues = true;
        cur.append(t);
    }
    flush();
    return out;
}

QStringList ASSQLSplitter::splitStatements(const QString& text) {
    QStringList out;
    for (const ASSQLTokens& st : splitStatements(tokenize(text)))
        out.append(render(st).trimmed());
    return out;
}

QList<ASSQLSplitter::GoStep> ASSQLSplitter::splitGoBatches(const QString& script, const QString* entityID) {
    QList<GoStep> out;
    const ASSQLTokens tokens = tokenize(script, true);
    QString batch;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const ASSQLToken& t = tokens[i];
        if (t.text.trimmed().toUpper() == QLatin1String("GO") && t.kind == ASSQLToken::Word) {
            if (!batch.trimmed().isEmpty())
                out.append(GoStep{false, batch});
            batch.clear();
            out.append(GoStep{true, QString()});
            continue;
        }
        if (entityID && t.isPunct(":")) {
            if (i + 1 < tokens.size() && tokens[i + 1].text.trimmed().toUpper() == QLatin1String("ENTITYID")) {
                batch += *entityID;
                ++i;
            } else {
                batch += t.text;
            }
            continue;
        }
        if (t.hasSpace())
            batch += QLatin1Char(' ');
        batch += t.text;
    }
    if (!batch.trimmed().isEmpty())
        out.append(GoStep{false, batch});
    return out;
}
