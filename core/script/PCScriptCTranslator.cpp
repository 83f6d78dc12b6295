/*
 * Turns scripts with C-style typed declarations into JavaScript by patching the text, without a
 * full parse. The source is split into tokens, one pass looks at statement starts and records
 * edits, and these are then applied to a copy, so text outside them comes through unchanged. For
 * example "int add(int a, string b) { int c = a; }" becomes "function add(a, b) { var c = a; }".
 */
#include "core/script/PCScriptCTranslator.h"

#include <QList>
#include <QSet>

#include <algorithm>

namespace {

enum class Tok { Ident, Number, String, Punct };

// Holds offsets into the source, not text, so that edits can address the original directly.
struct Token {
    Tok kind;
    qsizetype start;
    qsizetype end; // one past the last character
};

bool identStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$');
}
bool identPart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

QList<Token> tokenize(const QString& s) {
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('/')) {
            while (i < n && s.at(i) != QLatin1Char('\n') && s.at(i) != QLatin1Char('\r'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = s.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype b = i++;
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. An unclosed string stops before the line break, and the next line is
            // tokenised normally.
            while (i < n && s.at(i) != c && s.at(i) != QLatin1Char('\n')) {
                if (s.at(i) == QLatin1Char('\\') && i + 1 < n)
                    ++i;
                ++i;
            }
            if (i < n && s.at(i) == c)
                ++i;
            out.append({Tok::String, b, i});
        } else if (identStart(c)) {
            const qsizetype b = i;
            while (i < n && identPart(s.at(i)))
                ++i;
            out.append({Tok::Ident, b, i});
        } else if (c.isDigit()) {
            const qsizetype b = i;
            while (i < n && (identPart(s.at(i)) || s.at(i) == QLatin1Char('.')))
                ++i;
            out.append({Tok::Number, b, i});
        } else {
            out.append({Tok::Punct, i, i + 1});
            ++i;
        }
    }
    return out;
}

// Keeps ordinary statements from passing for declarations: "return x" is two identifiers in a row,
// just like "int x". The words void and const are listed too, but declaration() lets them through
// as the first word.
const QSet<QString>& jsKeywords() {
    static const QSet<QString> words = {
        QStringLiteral("break"),   QStringLiteral("case"),     QStringLiteral("catch"),    QStringLiteral("class"),
        QStringLiteral("const"),   QStringLiteral("continue"), QStringLiteral("debugger"), QStringLiteral("default"),
        QStringLiteral("delete"),  QStringLiteral("do"),       QStringLiteral("else"),     QStringLiteral("export"),
        QStringLiteral("extends"), QStringLiteral("finally"),  QStringLiteral("for"),      QStringLiteral("function"),
        QStringLiteral("if"),      QStringLiteral("import"),   QStringLiteral("in"),       QStringLiteral("instanceof"),
        QStringLiteral("let"),     QStringLiteral("new"),      QStringLiteral("return"),   QStringLiteral("super"),
        QStringLiteral("switch"),  QStringLiteral("this"),     QStringLiteral("throw"),    QStringLiteral("try"),
        QStringLiteral("typeof"),  QStringLiteral("var"),      QStringLiteral("void"),     QStringLiteral("while"),
        QStringLiteral("with"),    QStringLiteral("yield"),    QStringLiteral("null"),     QStringLiteral("true"),
        QStringLiteral("false"),   QStringLiteral("of"),
    };
    return words;
}

struct Edit {
    qsizetype start;
    qsizetype end;
    QString text;
};

// The removed span's line breaks are kept so that line numbers do not move.
QString keepBreaks(const QString& s, qsizetype start, qsizetype end, const QString& replacement) {
    // Breaks come after the replacement: "int", a line break and "x" give "var ", the break and
    // "x".
    QString r = replacement;
    for (qsizetype i = start; i < end; ++i)
        if (s.at(i) == QLatin1Char('\n') || s.at(i) == QLatin1Char('\r'))
            r.append(s.at(i));
    return r;
}

class Translator {
public:
    explicit Translator(const QString& s) : s_(s), t_(tokenize(s)) {}

    QString run() {
        // Brace depth, which tells a function header from a local variable. A stray "}" leaves it
        // at 0, so functions after it are still recognised.
        int depth = 0;
        bool stmtStart = true;
        for (qsizetype k = 0; k < t_.size();) {
            if (stmtStart && t_[k].kind == Tok::Ident) {
                const qsizetype next = declaration(k, depth);
                if (next > k) {
                    // Only the head of the statement is consumed. An initialiser or further names
                    // pass through the loop as they are: "int a = 1, b;" becomes "var a = 1, b;".
                    k = next;
                    stmtStart = false;
                    continue;
                }
            }
            const QString tx = text(k);
            // "catch {" without a variable: JavaScript wants one.
            if (t_[k].kind == Tok::Ident && tx == QLatin1String("catch") && isPunct(k + 1, "{"))
                edits_.append({t_[k].end, t_[k].end, QStringLiteral(" (__error)")});
            if (t_[k].kind == Tok::Punct) {
                if (tx == QLatin1String("{"))
                    ++depth;
                else if (tx == QLatin1String("}"))
                    depth = std::max(0, depth - 1);
                // The "(" of a for counts as a statement start, so "for (int i = 0;" becomes "for
                // (var i = 0;".
                stmtStart = tx == QLatin1String(";") || tx == QLatin1String("{") || tx == QLatin1String("}") ||
                            (tx == QLatin1String("(") && k > 0 && text(k - 1) == QLatin1String("for"));
            } else {
                stmtStart = false;
            }
            ++k;
        }
        QString out = s_;
        // Applied from the end backwards so that the offsets of edits still to come stay valid;
        // the line breaks are taken from s_, the untouched source.
        std::sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) { return a.start > b.start; });
        for (const Edit& e : edits_)
            out.replace(e.start, e.end - e.start, keepBreaks(s_, e.start, e.end, e.text));
        return out;
    }

private:
    QString text(qsizetype k) const { return s_.mid(t_[k].start, t_[k].end - t_[k].start); }
    bool isIdent(qsizetype k) const { return k < t_.size() && t_[k].kind == Tok::Ident; }
    bool isPunct(qsizetype k, const char* p) const {
        return k < t_.size() && t_[k].kind == Tok::Punct && text(k) == QLatin1String(p);
    }

    // At a statement start: "type [type…] [*|&] name". Gives the token index after the rewritten
    // part, or k when the statement is no typed declaration.
    qsizetype declaration(qsizetype k, int depth) {
        const QString first = text(k);
        const bool isVoid = first == QLatin1String("void");
        const bool isConst = first == QLatin1String("const");
        if (jsKeywords().contains(first) && !isVoid && !isConst)
            return k;
        // Words of the type, then the declared name: identifiers with optional * or & between.
        qsizetype j = k;
        QList<qsizetype> words;
        while (isIdent(j)) {
            words.append(j);
            ++j;
            while (isPunct(j, "*") || isPunct(j, "&"))
                ++j;
        }
        if (words.size() < 2)
            return k;
        const qsizetype name = words.last();
        if (jsKeywords().contains(text(name)))
            return k;
        // A keyword between the words means an expression, as in "a in b".
        for (qsizetype w : words)
            if (w != words.first() && jsKeywords().contains(text(w)))
                return k;
        if (isPunct(name + 1, "(") && depth == 0) {
            edits_.append({t_[k].start, t_[name].start, QStringLiteral("function ")});
            return parameters(name + 1);
        }
        if (isVoid)
            return k;
        // Replaces everything from the first word up to the name, including * and &: "const int
        // *p" gives "var p".
        edits_.append({t_[k].start, t_[name].start, QStringLiteral("var ")});
        return name + 1;
    }

    // From the "(" of a function header: drop the types of its parameters. Gives the index after ")".
    qsizetype parameters(qsizetype open) {
        qsizetype k = open + 1;
        while (k < t_.size() && !isPunct(k, ")")) {
            const qsizetype segStart = k;
            int level = 0;
            QList<qsizetype> words;
            // Set at "=", so that names in a default value are not taken for the parameter: in
            // "int a = x" the last word must stay a, or the edit would remove "int a = " as well.
            bool pastDefault = false;
            while (k < t_.size()) {
                // Commas inside brackets do not end a parameter: in "int a = f(1, 2), int b" the
                // first one ends at the comma after the ")".
                if (level == 0 && (isPunct(k, ",") || isPunct(k, ")")))
                    break;
                if (isPunct(k, "(") || isPunct(k, "["))
                    ++level;
                else if (isPunct(k, ")") || isPunct(k, "]"))
                    --level;
                else if (level == 0 && isPunct(k, "="))
                    pastDefault = true;
                else if (!pastDefault && level == 0 && isIdent(k))
                    words.append(k);
                ++k;
            }
            // A bare "void" list is emptied, giving "f()"; any other single word is an untyped
            // parameter and stays.
            if (words.size() == 1 && k == segStart + 1 && text(words.first()) == QLatin1String("void"))
                edits_.append({t_[segStart].start, t_[segStart].end, QString()});
            else if (words.size() >= 2)
                edits_.append({t_[segStart].start, t_[words.last()].start, QString()});
            if (isPunct(k, ","))
                ++k;
        }
        // Without a closing ")" k is already at the end of the tokens, and the loop in run() stops
        // there.
        return k < t_.size() ? k + 1 : k;
    }

    const QString& s_;
    QList<Token> t_;
    QList<Edit> edits_;
};

} // namespace

QString PCScriptCTranslator::Translate(const QString& source) {
    return Translator(source).run();
}
