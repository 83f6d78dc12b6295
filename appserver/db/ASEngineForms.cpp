#include "appserver/db/ASEngineForms.h"

#include "appserver/db/ASSQLSplitter.h"

#include "core/data/PCSQLLexer.h"

#include <QHash>
#include <QMutex>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

// A number taken out of a text stands in its shape as one character of the private use area, a
// word to the lexer (made a number again before the rewrite); a text holding such a character
// has no shape.
constexpr char16_t kSlot = 0xE000;
constexpr int kMaxSlots = 64;

bool isSlot(char16_t c) {
    return c >= kSlot && c < kSlot + kMaxSlots;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

bool sameWord(const char16_t* s, qsizetype n, const char* word) {
    qsizetype i = 0;
    for (; i < n && word[i]; ++i) {
        char16_t c = s[i];
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        if (c != char16_t(word[i]))
            return false;
    }
    return i == n && !word[i];
}

// Where a scan stands: in a WHERE part, in a select list (or anything nested in one, whose text
// may name a result column), or elsewhere.
enum class Part { Other, Where, Select, InSelect };

Part partAfter(const char16_t* s, qsizetype n, Part part) {
    if (part == Part::InSelect || n < 2 || n > 9)
        return part;
    // Some of the words below may name a column of a select list; its FROM may not.
    if (part == Part::Select)
        return sameWord(s, n, "FROM") ? Part::Other : part;
    if (sameWord(s, n, "WHERE"))
        return Part::Where;
    if (sameWord(s, n, "SELECT"))
        return Part::Select;
    static const char* const ends[] = {"FROM",   "ORDER",  "GROUP", "LIMIT", "HAVING", "UNION",     "INTERSECT",
                                       "EXCEPT", "WINDOW", "SET",   "ON",    "JOIN",   "RETURNING", "OFFSET",
                                       "VALUES", "INTO",   "FETCH", "FOR",   "USING"};
    for (const char* w : ends)
        if (sameWord(s, n, w))
            return Part::Other;
    return part;
}

// A text with the numbers its WHERE parts compare with "=" taken out: the integers written
// "= 123" (digits alone, no sign, point or exponent, within 64 bits) outside literals, comments,
// quoted names and select lists.
struct Shape {
    QString key;
    QList<std::pair<qsizetype, qsizetype>> spans; // where each number stood (start, length)
    QList<qint64> numbers;
};

bool shapeOf(const QString& sql, Shape& shape) {
    const char16_t* s = reinterpret_cast<const char16_t*>(sql.utf16());
    const qsizetype n = sql.size();
    if (std::any_of(s, s + n, isSlot))
        return false;
    QVarLengthArray<Part, 16> outer;
    Part part = Part::Other;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = s[i];
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype e = sql.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'[') {
            const char16_t close = c == u'[' ? u']' : c;
            ++i;
            while (i < n) {
                if (s[i] == close) {
                    if (close != u']' && i + 1 < n && s[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        if (c == u'$' && i + 1 < n && (s[i + 1] == u'$' || QChar(s[i + 1]).isLetter() || s[i + 1] == u'_')) {
            qsizetype j = i + 1;
            while (j < n && (QChar(s[j]).isLetterOrNumber() || s[j] == u'_'))
                ++j;
            if (j < n && s[j] == u'$') {
                const qsizetype e = sql.indexOf(QStringView(s + i, j - i + 1), j + 1);
                i = e < 0 ? n : e + (j - i + 1);
            } else {
                i = j;
            }
            continue;
        }
        if (QChar(c).isSpace()) {
            ++i;
            continue;
        }
        if (QChar(c).isDigit() || (c == u'.' && i + 1 < n && QChar(s[i + 1]).isDigit())) {
            while (i < n && (QChar(s[i]).isDigit() || s[i] == u'.'))
                ++i;
            continue;
        }
        // Words as the lexer takes them apart.
        if (PCSQLLexer::isWordStart(c)) {
            const qsizetype start = i;
            while (i < n && PCSQLLexer::isWordChar(s[i]))
                ++i;
            part = partAfter(s + start, i - start, part);
            continue;
        }
        if (c == u'(') {
            outer.append(part);
            if (part == Part::Select)
                part = Part::InSelect;
            ++i;
            continue;
        }
        if (c == u')') {
            if (!outer.isEmpty()) {
                part = outer.back();
                outer.pop_back();
            }
            ++i;
            continue;
        }
        ++i;
        // "=" alone: not the second character of "<=", ">=", "!=", ":=", "==" or the like.
        if (c != u'=' || part != Part::Where || shape.numbers.size() >= kMaxSlots)
            continue;
        if (i >= 2 && QStringView(u"<>!=:*+-/%&|^~").contains(QChar(s[i - 2])))
            continue;
        qsizetype from = i;
        while (from < n && isBlank(s[from]))
            ++from;
        qsizetype to = from;
        while (to < n && isDigit(s[to]))
            ++to;
        // Written as the engine writes the integer it reads (no leading zero), so that the text
        // with its numbers bound back reads as it stands.
        if (to == from || to - from > 19 || (s[from] == u'0' && to - from > 1) ||
            (to < n && !isBlank(s[to]) && s[to] != u')' && s[to] != u',' && s[to] != u';'))
            continue;
        char digits[19];
        for (qsizetype k = from; k < to; ++k)
            digits[k - from] = char(s[k]);
        qint64 value = 0;
        const auto [end, ec] = std::from_chars(digits, digits + (to - from), value);
        if (ec != std::errc() || end != digits + (to - from))
            continue;
        shape.spans.append({from, to - from});
        shape.numbers.append(value);
        i = to;
    }
    if (shape.numbers.isEmpty())
        return false;
    shape.key.reserve(n);
    qsizetype at = 0;
    for (qsizetype k = 0; k < shape.spans.size(); ++k) {
        shape.key.append(QStringView(s + at, shape.spans[k].first - at));
        shape.key.append(QChar(char16_t(kSlot + k)));
        at = shape.spans[k].first + shape.spans[k].second;
    }
    shape.key.append(QStringView(s + at, n - at));
    return true;
}

// Comments go: the driver looks for values in a text it prepares and takes a quote inside a
// comment for the start of a literal.
void dropComments(ASSQLTokens& st) {
    for (ASSQLToken& t : st)
        if (t.space.contains(QLatin1String("--")) || t.space.contains(QLatin1String("/*")))
            t.space = QStringLiteral(" ");
}

ASEngineStatement formOf(const ASSQLTokens& st, const QString& text) {
    ASEngineStatement e;
    for (const ASSQLToken& t : st)
        if (t.kind == ASSQLToken::Param)
            e.paramIndexes.append(t.paramIndex);
    e.text = text;
    e.makesTemporary = ASDialect::mayMakeTemporary(e.text);
    e.changesSchema = ASDialect::mayChangeSchema(e.text);
    e.onlyReads = ASDialect::onlyReads(st);
    return e;
}

// One statement of a shape: its form in pieces, a number of the text to go between each two.
struct ShapeStatement {
    QList<QString> pieces;
    QList<int> gaps;
    QList<int> paramIndexes;
    bool makesTemporary = false;
    bool changesSchema = false;
    bool onlyReads = false;
    QString boundText;
    QList<int> boundIndexes;
};
struct ShapeForms {
    // False when the shape's forms are not those of its texts (the text goes the full way).
    bool usable = false;
    QList<ShapeStatement> statements;
};

// The forms of a shape, each number a token of its own in the place it stood; unusable unless
// each number comes out of the rewrite once.
ShapeForms shapeForms(const ASDialect& dialect, const Shape& shape) {
    ShapeForms forms;
    ASSQLTokens tokens = ASSQLSplitter::tokenize(shape.key);
    for (ASSQLToken& t : tokens)
        if (t.kind == ASSQLToken::Word && t.text.size() == 1 && isSlot(t.text.at(0).unicode()))
            t.kind = ASSQLToken::Number;
    QList<int> seen(shape.numbers.size(), 0);
    for (const ASSQLTokens& statement : ASSQLSplitter::splitStatements(tokens)) {
        ASSQLTokens st = dialect.rewrite(statement);
        dropComments(st);
        ShapeStatement f;
        QList<int> order;
        for (const ASSQLToken& t : st) {
            if (t.kind == ASSQLToken::Param) {
                f.paramIndexes.append(t.paramIndex);
                f.boundIndexes.append(t.paramIndex);
            } else if (t.kind == ASSQLToken::Number && t.text.size() == 1 && isSlot(t.text.at(0).unicode())) {
                const int slot = t.text.at(0).unicode() - kSlot;
                if (slot >= seen.size())
                    return forms;
                order.append(slot);
                f.boundIndexes.append(-2 - slot);
            }
        }
        const QString text = ASSQLSplitter::render(st).trimmed();
        qsizetype at = 0;
        for (qsizetype k = 0; k < text.size(); ++k) {
            if (!isSlot(text.at(k).unicode()))
                continue;
            const int slot = text.at(k).unicode() - kSlot;
            if (slot >= seen.size() || f.gaps.size() >= order.size() || order[f.gaps.size()] != slot)
                return forms;
            ++seen[slot];
            f.pieces.append(text.mid(at, k - at));
            f.gaps.append(slot);
            at = k + 1;
        }
        if (f.gaps.size() != order.size())
            return forms;
        f.pieces.append(text.mid(at));
        f.makesTemporary = ASDialect::mayMakeTemporary(text);
        f.changesSchema = ASDialect::mayChangeSchema(text);
        f.onlyReads = ASDialect::onlyReads(st);
        if (!f.gaps.isEmpty())
            f.boundText = f.pieces.join(dialect.boundIntegerMark());
        forms.statements.append(std::move(f));
    }
    forms.usable = std::all_of(seen.cbegin(), seen.cend(), [](int count) { return count == 1; });
    return forms;
}

QList<ASEngineStatement> formsOf(const ShapeForms& forms, const QString& sql, const Shape& shape) {
    QList<ASEngineStatement> out;
    out.reserve(forms.statements.size());
    for (const ShapeStatement& f : forms.statements) {
        ASEngineStatement e;
        qsizetype size = 0;
        for (const QString& p : f.pieces)
            size += p.size();
        for (const int slot : f.gaps)
            size += shape.spans[slot].second;
        e.text.reserve(size);
        e.text.append(f.pieces.front());
        for (qsizetype k = 0; k < f.gaps.size(); ++k) {
            const auto [start, length] = shape.spans[f.gaps[k]];
            e.text.append(QStringView(sql).mid(start, length));
            e.text.append(f.pieces[k + 1]);
        }
        e.paramIndexes = f.paramIndexes;
        e.makesTemporary = f.makesTemporary;
        e.changesSchema = f.changesSchema;
        e.onlyReads = f.onlyReads;
        if (!f.boundText.isEmpty()) {
            e.boundText = f.boundText;
            e.boundIndexes = f.boundIndexes;
            e.boundNumbers = shape.numbers;
        }
        out.append(std::move(e));
    }
    return out;
}

bool sameForms(const QList<ASEngineStatement>& a, const QList<ASEngineStatement>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype k = 0; k < a.size(); ++k)
        if (a[k].text != b[k].text || a[k].paramIndexes != b[k].paramIndexes ||
            a[k].makesTemporary != b[k].makesTemporary || a[k].changesSchema != b[k].changesSchema)
            return false;
    return true;
}

qsizetype bytesOf(const QString& key, const QList<ASEngineStatement>& forms) {
    qsizetype bytes = key.size() * qsizetype(sizeof(QChar)) + 64;
    for (const ASEngineStatement& e : forms)
        bytes += e.text.size() * qsizetype(sizeof(QChar)) + e.paramIndexes.size() * qsizetype(sizeof(int)) + 64;
    return bytes;
}

qsizetype bytesOf(const QString& key, const ShapeForms& forms) {
    qsizetype bytes = key.size() * qsizetype(sizeof(QChar)) + 64;
    for (const ShapeStatement& f : forms.statements) {
        for (const QString& p : f.pieces)
            bytes += p.size() * qsizetype(sizeof(QChar)) + 32;
        bytes += f.boundText.size() * qsizetype(sizeof(QChar)) +
                 (f.gaps.size() + f.paramIndexes.size() + f.boundIndexes.size()) * qsizetype(sizeof(int)) + 64;
    }
    return bytes;
}

} // namespace

QList<ASEngineStatement> ASEngineForms::make(const ASDialect& dialect, const QString& sql) {
    QList<ASEngineStatement> made;
    for (const ASSQLTokens& statement : ASSQLSplitter::splitStatements(ASSQLSplitter::tokenize(sql))) {
        ASSQLTokens st = dialect.rewrite(statement);
        dropComments(st);
        made.append(formOf(st, ASSQLSplitter::render(st).trimmed()));
    }
    return made;
}

namespace {

// Forms kept up to kFormBytes; the forms of one very long text are made for its run alone.
struct KeptForms {
    static constexpr qsizetype kFormBytes = 4 * 1024 * 1024;
    QHash<QString, QList<ASEngineStatement>> byText;
    QHash<QString, ShapeForms> byShape;
    qsizetype bytes = 0;

    bool makeRoom(qsizetype more) {
        if (more > kFormBytes / 16)
            return false;
        if (bytes + more > kFormBytes) {
            byText.clear();
            byShape.clear();
            bytes = 0;
        }
        bytes += more;
        return true;
    }
    void keep(const QString& sql, const QList<ASEngineStatement>& forms) {
        if (makeRoom(bytesOf(sql, forms)))
            byText.insert(sql, forms);
    }
    void keep(const QString& key, const ShapeForms& forms) {
        if (makeRoom(bytesOf(key, forms)))
            byShape.insert(key, forms);
    }
};

// Each thread keeps the forms it uses, without a lock; a thread's first use of a text takes the
// forms another thread made from the process's forms, which serve under a lock. A new session's
// thread then makes none of them again (its first batch would otherwise rewrite every statement
// it runs, on SQLite while its transaction holds the file's writer).
struct SharedForms {
    QMutex mutex;
    KeptForms forms;
};

KeptForms& threadForms(ASDialect::Engine engine) {
    thread_local KeptForms forms[2];
    return forms[int(engine)];
}

SharedForms& processForms(ASDialect::Engine engine) {
    static SharedForms forms[2];
    return forms[int(engine)];
}

} // namespace

QList<ASEngineStatement> ASEngineForms::of(const ASDialect& dialect, const QString& sql) {
    KeptForms& forms = threadForms(dialect.engine());
    if (const auto found = forms.byText.constFind(sql); found != forms.byText.constEnd())
        return found.value();
    SharedForms& shared = processForms(dialect.engine());
    Shape shape;
    if (shapeOf(sql, shape)) {
        auto found = forms.byShape.constFind(shape.key);
        if (found == forms.byShape.constEnd()) {
            std::optional<ShapeForms> known;
            {
                QMutexLocker lock(&shared.mutex);
                if (const auto there = shared.forms.byShape.constFind(shape.key);
                    there != shared.forms.byShape.constEnd())
                    known = there.value();
            }
            if (!known) {
                // The shape's forms serve only where they give what the full rewrite gives.
                const QList<ASEngineStatement> made = make(dialect, sql);
                ShapeForms shaped = shapeForms(dialect, shape);
                if (shaped.usable)
                    shaped.usable = sameForms(formsOf(shaped, sql, shape), made);
                if (!shaped.usable)
                    shaped.statements.clear();
                {
                    QMutexLocker lock(&shared.mutex);
                    shared.forms.keep(shape.key, shaped);
                    if (!shaped.usable)
                        shared.forms.keep(sql, made);
                }
                if (!shaped.usable)
                    forms.keep(sql, made);
                known = std::move(shaped);
            }
            forms.keep(shape.key, *known);
            if (known->usable)
                return formsOf(*known, sql, shape);
            if (const auto text = forms.byText.constFind(sql); text != forms.byText.constEnd())
                return text.value();
        } else if (found->usable) {
            return formsOf(found.value(), sql, shape);
        }
    }
    {
        QMutexLocker lock(&shared.mutex);
        if (const auto there = shared.forms.byText.constFind(sql); there != shared.forms.byText.constEnd()) {
            const QList<ASEngineStatement> known = there.value();
            lock.unlock();
            forms.keep(sql, known);
            return known;
        }
    }
    QList<ASEngineStatement> made = make(dialect, sql);
    {
        QMutexLocker lock(&shared.mutex);
        shared.forms.keep(sql, made);
    }
    forms.keep(sql, made);
    return made;
}
