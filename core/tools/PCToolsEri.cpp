#include "core/tools/PCTools.h"

#include "core/base/PCExpressionPos.h"
#include "core/base/PCStringList.h"
#include "core/base/PCValueList.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

namespace {

// Writes a token the way every rebuild of an SQL text does: one blank for any white space
// that stood before it, nothing otherwise.
void putToken(QString& out, bool spaceBefore, const QString& text) {
    if (spaceBefore)
        out += QLatin1Char(' ');
    out += text;
}

// The three codes of an ERI, for the functions that want one or two of them.
struct EriParts {
    QString mdm, entity, att;
};

EriParts splitERI(const QString& eri) {
    EriParts p;
    PCTools::GetPartOfERI(eri, p.mdm, p.entity, p.att);
    return p;
}

// Copies the tokens of an SQL text. At each ":" `atColon` may write a replacement and move the
// tokenizer past what it replaced (true), or leave the colon to be copied like any token (false).
template <typename F> QString rewriteAtColons(const QString& sql, qsizetype reserve, F atColon) {
    PCExpressionPos tk(sql, false);
    QString out;
    out.reserve(reserve);
    while (tk.GetTokenType(0) != PCExpressionPos::tkEnd) {
        if (tk.GetTokenType(0) == PCExpressionPos::tkColon && atColon(tk, out))
            continue;
        putToken(out, tk.GetTokenSpace(0), tk.GetTokenName(0));
        tk.Advance();
    }
    return out;
}

} // namespace

// ---- ERIs ----

void PCTools::GetPartOfERI(const QString& eri, QString& mdmCode, QString& entityCode, QString& attCode) {
    const QString e = qv::upTrim(eri); // copy first: an output may be the input itself
    mdmCode.clear();
    entityCode.clear();
    attCode.clear();
    if (e.isEmpty())
        return;
    // The first three of the pieces between the dots, each trimmed; taken apart in place, as this
    // runs for every definition looked up.
    QString* const codes[] = {&mdmCode, &entityCode, &attCode};
    qsizetype from = 0;
    for (QString* code : codes) {
        const qsizetype dot = e.indexOf(QLatin1Char('.'), from);
        QStringView piece = QStringView(e).mid(from, dot < 0 ? e.size() - from : dot - from);
        while (!piece.isEmpty() && piece.front().unicode() <= ' ')
            piece = piece.mid(1);
        while (!piece.isEmpty() && piece.back().unicode() <= ' ')
            piece.chop(1);
        *code = piece.size() == e.size() ? e : piece.toString();
        if (dot < 0)
            break;
        from = dot + 1;
    }
}

QString PCTools::ERIMDMCode(const QString& eri) {
    return splitERI(eri).mdm;
}

QString PCTools::ERIEntityCode(const QString& eri) {
    return splitERI(eri).entity;
}

QString PCTools::ERIAttCode(const QString& eri) {
    return splitERI(eri).att;
}

QString PCTools::EntityERI(const QString& eri) {
    const EriParts p = splitERI(eri);
    return p.mdm + QLatin1Char('.') + p.entity;
}

QString PCTools::AttributeERI(const QString& eri, const QString& attCode) {
    return EntityERI(eri) + QLatin1Char('.') + qv::upTrim(attCode);
}

QString PCTools::GetRelativeEntityERI(const QString& eri) {
    const EriParts p = splitERI(eri);
    if (p.att.isEmpty())
        return QLatin1Char('.') + p.entity;
    return QLatin1Char('.') + p.entity + QLatin1Char('.') + p.att;
}

QString PCTools::GetERIFromPart(const QString& mdmCode, const QString& entityCode, const QString& attCode) {
    QString r = qv::upTrim(mdmCode);
    const QString e = qv::upTrim(entityCode);
    if (!e.isEmpty()) {
        r += QLatin1Char('.') + e;
        const QString a = qv::upTrim(attCode);
        if (!a.isEmpty())
            r += QLatin1Char('.') + a;
    }
    return r;
}

QString PCTools::GetFullERI(const QString& refERI, const QString& eri) {
    const QString e = qv::upTrim(eri);
    if (e == QLatin1String("..."))
        return refERI;
    QString m, en, a, rm, ren, ra;
    GetPartOfERI(e, m, en, a);
    GetPartOfERI(refERI, rm, ren, ra);
    if (m.isEmpty())
        m = rm;
    if (en.isEmpty())
        en = ren;
    // The reference's attribute code is never taken over.
    if (a.isEmpty())
        return m + QLatin1Char('.') + en;
    return m + QLatin1Char('.') + en + QLatin1Char('.') + a;
}

// ---- Parameter replacement ----

QString PCTools::ReplaceParam(const QString& sql, const QString& paramName, const QString& value) {
    const QString name = qv::upTrim(paramName);
    return rewriteAtColons(sql, sql.size() + value.size(), [&](PCExpressionPos& tk, QString& out) {
        if (qv::upTrim(tk.GetTokenName(1)) != name)
            return false;
        putToken(out, tk.GetTokenSpace(0), value);
        tk.Advance();
        tk.Advance();
        return true;
    });
}

QString PCTools::ReplaceParam(const QString& sql, PCValueList* values) {
    return rewriteAtColons(sql, sql.size(), [&](PCExpressionPos& tk, QString& out) {
        tk.Advance(); // the colon; white space before it is not carried over
        const bool blank = tk.GetTokenSpace(0);
        const QString name = qv::upTrim(tk.GetTokenName(0));
        if (name == QLatin1String("ERI")) {
            // :ERI('relative ERI') — the three tokens after the name are taken unchecked.
            QString literal = qv::trimStr(tk.GetTokenName(2));
            literal = literal.size() >= 2 ? literal.mid(1, literal.size() - 2) : QString();
            const QString ref = values ? values->GetPropValue(QStringLiteral("ERI")) : QString();
            putToken(out, blank, GetFullERI(ref, literal));
            for (int i = 0; i < 4; ++i)
                tk.Advance();
            return true;
        }
        putToken(out, blank, values ? qv::trimStr(values->GetPropValue(name)) : QString());
        tk.Advance();
        return true;
    });
}

QString PCTools::ReplaceParamWithNULL(const QString& sql) {
    return rewriteAtColons(sql, sql.size(), [](PCExpressionPos& tk, QString& out) {
        putToken(out, tk.GetTokenSpace(1), QStringLiteral("NULL"));
        tk.Advance();
        tk.Advance();
        return true;
    });
}

// ---- Texts ----

void PCTools::SeparateStr(const QString& text, QChar separator, QString& left, QString& right) {
    const QString t = text; // the outputs may be the input itself
    const qsizetype i = t.indexOf(separator);
    if (i < 0) {
        left = t;
        right.clear();
        return;
    }
    left = t.left(i);
    right = t.mid(i + 1);
}

void PCTools::SeparateStr(const QString& text, const QString& separator, QString& left, QString& right) {
    if (separator.isEmpty()) {
        const QString t = text;
        left = t;
        right.clear();
        return;
    }
    SeparateStr(text, separator.at(0), left, right);
}

void PCTools::SeparateStringByWord(const QString& text, const QString& word, QString& left, QString& right,
                                   bool wordToRight) {
    const QString w = qv::upTrim(word);
    PCExpressionPos tk(text, false);
    QString l, r;
    bool found = false;
    while (tk.GetTokenType(0) != PCExpressionPos::tkEnd) {
        const QString name = tk.GetTokenName(0);
        const bool space = tk.GetTokenSpace(0);
        if (!found && qv::upTrim(name) == w) {
            found = true;
            putToken(wordToRight ? r : l, space, name);
        } else {
            putToken(found ? r : l, space, name);
        }
        tk.Advance();
    }
    left = l;
    right = r;
}

QString PCTools::ReplaceChar(const QString& text, const QString& chars, const QString& replacement) {
    QString rep = replacement;
    if (replacement == QLatin1String("\\r\\n"))
        rep = QStringLiteral("\r\n");
    else if (replacement == QLatin1String("\\n"))
        rep = QStringLiteral("\n");
    else if (replacement == QLatin1String("\\r"))
        rep = QStringLiteral("\r");
    QString out = text;
    // Each character is replaced in what the earlier ones left, so a replacement holding later
    // characters multiplies the text: refuse before it outgrows any text a formula handles.
    constexpr qsizetype kMaxLength = qsizetype(1) << 24;
    for (QChar c : chars) {
        if (rep.size() > 1 && out.size() + out.count(c, Qt::CaseInsensitive) * (rep.size() - 1) > kMaxLength)
            throw Exception(QStringLiteral("替换后的文本过长"));
        out.replace(c, rep, Qt::CaseInsensitive);
    }
    return out;
}

QString PCTools::ReplaceStrAll(const QString& text, const QString& oldText, const QString& newText) {
    if (oldText.isEmpty())
        return text;
    QString out = text;
    return out.replace(oldText, newText, Qt::CaseInsensitive);
}

QString PCTools::ReplaceStr(const QString& text, const QString& oldText, const QString& newText) {
    if (oldText.isEmpty())
        return text;
    // Rescanning after each replacement would never end when the new text holds the old one:
    // then only the occurrences present before the pass are replaced.
    if (newText.contains(oldText)) {
        QString out = text;
        return out.replace(oldText, newText, Qt::CaseSensitive);
    }
    // Replace the first occurrence and search again from the start. The text already written
    // holds no occurrence, so the first one is the first to be completed when characters are
    // appended one by one; a replacement goes back into the input, so occurrences that it forms
    // with the text before it are found as the rescan would find them.
    const qsizetype oldLen = oldText.size();
    const qsizetype limit = qMax<qsizetype>(qsizetype(16) * text.size(), qsizetype(1) << 20);
    QString out;
    out.reserve(text.size());
    QString pending; // characters to read before the rest of the text, last one first
    qsizetype next = 0;
    while (!pending.isEmpty() || next < text.size()) {
        if (!pending.isEmpty()) {
            out += pending.back();
            pending.chop(1);
        } else {
            out += text.at(next++);
        }
        if (out.size() >= oldLen && QStringView(out).right(oldLen) == oldText) {
            out.chop(oldLen);
            for (qsizetype k = newText.size() - 1; k >= 0; --k)
                pending += newText.at(k);
            // Rewrites that keep growing the text (new longer than old, never holding it)
            // could run without end as well; refuse them instead.
            if (out.size() + pending.size() + (text.size() - next) > limit)
                throw Exception(QStringLiteral("ReplaceStr 替换无法结束"));
        }
    }
    return out;
}

bool PCTools::HasMatchStr(const QString& list1, const QString& list2) {
    PCStringList a, b;
    a.SetSeparatorString(list1);
    b.SetSeparatorString(list2);
    for (int i = 0; i < a.Count(); ++i)
        if (b.IndexOf(a.Strings(i)) >= 0)
            return true;
    return false;
}

int PCTools::PosLeft(const QString& text, const QString& sub, int from) {
    const QString t = qv::upTrim(text);
    const QString s = qv::upTrim(sub);
    if (s.isEmpty())
        return 0;
    if (from <= 0)
        from = 1;
    if (from > t.size())
        return 0;
    return int(t.indexOf(s, from - 1)) + 1;
}

int PCTools::PosRight(const QString& text, const QString& sub, int limit) {
    // Without a limit the whole text counts, an occurrence at the last position included.
    if (limit <= 0)
        limit = int(text.size()) + 1;
    const int step = int(qv::trimStr(sub).size());
    int last = 0;
    int p = PosLeft(text, sub, 1);
    while (p > 0 && p < limit) {
        last = p;
        p = PosLeft(text, sub, last + step);
    }
    return last;
}

QString PCTools::GetPatternPart(const QString& text, const QString& pattern, const QString& part) {
    const QString p = qv::upTrim(pattern);
    const QString u = part.toUpper();
    if (u.isEmpty())
        return QString();
    const qsizetype i = p.indexOf(u);
    if (i < 0)
        return QString();
    return text.mid(i, u.size());
}

QString PCTools::GetExp(const QString& text) {
    if (text.startsWith(QLatin1Char('~')))
        return text.mid(1);
    return QString();
}

QString PCTools::RemoveComma(const QString& text) {
    if (text.size() > 2 && (text.at(0) == QLatin1Char('\'') || text.at(0) == QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

QString PCTools::GetOperationPassWord(const QString& text) {
    // A digit per character, each depending on the whole text and its place in it.
    quint32 h = 2166136261u;
    for (QChar c : text)
        h = (h ^ c.unicode()) * 16777619u;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        h = (h ^ (text.at(i).unicode() + quint32(i))) * 16777619u;
        out += QChar(u'0' + char16_t((h >> 7) % 10));
    }
    return out;
}
