/*
 * Cuts a token list in one pass, gathering tokens in cur and closing the statement at a ";" or
 * before a keyword that cannot belong to it. The depths and flags describe only the statement
 * being gathered, and flush resets them together. The text form tokenizes first and renders each
 * statement afterwards. splitGoBatches works apart from this: it cuts only at GO and leaves every
 * ";" inside its batches.
 */
#include "appserver/db/ASSQLSplitter.h"

namespace {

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
        // The ";" itself is dropped, and flush ignores an empty cur, so ";;" yields no blank
        // statement.
        if (t.isPunct(";") && depth == 0 && blockDepth == 0) {
            flush();
            continue;
        }
        if (compound) {
            // CASE is counted because its END would otherwise close the enclosing BEGIN, and the
            // next ";" would cut the body in two.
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
        // Up to three tokens may stand before the word, as in CREATE OR REPLACE TRIGGER; later on,
        // it no longer makes the statement compound.
        if (cur.size() <= 3 && first()->isWord("CREATE") &&
            (t.isWord("TRIGGER") || t.isWord("FUNCTION") || t.isWord("PROCEDURE"))) {
            compound = true;
            cur.append(t);
            continue;
        }
        bool split = false;
        // GRANT and REVOKE list statement keywords as rights ("GRANT SELECT, INSERT ON t"), so
        // only a ";" ends them.
        if (depth == 0 && isStatementKeyword(t) && !keepsStatementOpen(cur.last()) && !first()->isWord("GRANT") &&
            !first()->isWord("REVOKE")) {
            split = true;
            if (t.isWord("SELECT")) {
                // INSERT ... SELECT, CREATE ... AS SELECT and WITH ... SELECT carry one SELECT of their own.
                if (!sawSelectOrValues &&
                    (first()->isWord("INSERT") || first()->isWord("CREATE") || first()->isWord("WITH")))
                    split = false;
            }
            // In "DROP PROCEDURE IF EXISTS p" the IF follows a word and stays; after a number or
            // ")" it begins a new statement.
            if (t.isWord("IF") && cur.last().kind == ASSQLToken::Word)
                split = false;
            // The flag is spent on the first keyword: "IF @a = 1 DELETE FROM t UPDATE s SET b = 2"
            // keeps DELETE with the IF and splits before UPDATE.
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
        // In "INSERT INTO t VALUES (1) SELECT 2" VALUES sets the flag, so SELECT begins a second
        // statement; without VALUES it would be the source of the INSERT.
        if (depth == 0 && (t.isWord("SELECT") || t.isWord("VALUES")))
            sawSelectOrValues = true;
        cur.append(t);
    }
    // The last statement needs no ";" to be taken.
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
        // The kind check keeps a literal that reads GO in its batch. "SELECT 1 GO GO SELECT 2"
        // gives four steps: a batch, two GO steps and a batch.
        if (t.text.trimmed().toUpper() == QLatin1String("GO") && t.kind == ASSQLToken::Word) {
            if (!batch.trimmed().isEmpty())
                out.append(GoStep{false, batch});
            batch.clear();
            out.append(GoStep{true, QString()});
            continue;
        }
        // The ID goes in as bare text, without quotes, and the name after the colon is skipped.
        // Any other ":" is copied, as are all of them when entityID is null.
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
