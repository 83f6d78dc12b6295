// Display formats of fields: numbers by float patterns, date-times by date patterns, edit masks
// as the line editor's input masks, and the strict integer reading of format attributes. Grids,
// cards and panels show every cell through these, so a pattern is read once and kept.
#include "core/tools/PCTools.h"

#include "platform/Exception.h"
#include "platform/QVDateTime.h"

#include <QLocale>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// One section of a float pattern, read once.
struct FloatSection {
    QString prefix; // text before the first digit placeholder
    QString suffix; // text after the last one
    int minInt = 0; // integer digits always written (from the first "0" on)
    bool intPlaceholder = false;
    bool thousands = false; // a "," among the integer placeholders
    int minDec = 0;         // decimals always written
    int maxDec = 0;         // decimals written at most
    bool scientific = false;
    bool expSignAlways = false; // "E+": the exponent's sign also when positive
    int expDigits = 0;
    bool empty = true; // nothing between the semicolons
};

struct FloatPattern {
    std::vector<FloatSection> sections; // one to three
};

// Splits at ";" outside quotes.
QStringList splitSections(const QString& pattern) {
    QStringList out(QString{});
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            if (out.size() == 3)
                break;
            out << QString();
            continue;
        }
        out.last() += c;
    }
    return out;
}

FloatSection readSection(const QString& text) {
    FloatSection s;
    s.empty = text.isEmpty();
    bool seenDigit = false, afterPoint = false, seenZero = false;
    QString* literal = &s.prefix;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? text.size() : end;
            *literal += text.mid(i + 1, stop - i - 1);
            i = stop;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenDigit = true;
            if (s.scientific) {
                ++s.expDigits;
                continue;
            }
            literal = &s.suffix;
            if (afterPoint) {
                ++s.maxDec;
                if (c == QLatin1Char('0'))
                    s.minDec = s.maxDec;
            } else {
                s.intPlaceholder = true;
                if (c == QLatin1Char('0'))
                    seenZero = true;
                if (seenZero)
                    ++s.minInt;
            }
        } else if (c == QLatin1Char('.') && !afterPoint && !s.scientific) {
            afterPoint = true;
            seenDigit = true;
            literal = &s.suffix;
        } else if (c == QLatin1Char(',') && !afterPoint && !s.scientific) {
            if (seenDigit)
                s.thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && seenDigit && !s.scientific &&
                   i + 1 < text.size() && (text.at(i + 1) == QLatin1Char('+') || text.at(i + 1) == QLatin1Char('-'))) {
            s.scientific = true;
            s.expSignAlways = text.at(i + 1) == QLatin1Char('+');
            ++i;
        } else {
            *literal += c;
        }
    }
    return s;
}

const FloatPattern& floatPattern(const QString& pattern) {
    // The last pattern of the thread: a column shows its cells one after another.
    thread_local QString lastText;
    thread_local FloatPattern last;
    thread_local bool made = false;
    if (!made || pattern != lastText) {
        last.sections.clear();
        for (const QString& section : splitSections(pattern))
            last.sections.push_back(readSection(section));
        lastText = pattern;
        made = true;
    }
    return last;
}

// The digits of a non-negative value with the section's decimals, the integer part grouped.
QString digits(const FloatSection& s, double value) {
    char buffer[400];
    int exponent = 0;
    if (s.scientific && value != 0) {
        const int intDigits = qMax(1, s.minInt);
        exponent = int(std::floor(std::log10(value))) - (intDigits - 1);
        value /= std::pow(10.0, exponent);
        // Rounding may carry into one more integer digit.
        std::snprintf(buffer, sizeof buffer, "%.*f", s.maxDec, value);
        if (std::strtod(buffer, nullptr) >= std::pow(10.0, intDigits)) {
            value /= 10;
            ++exponent;
        }
    }
    const int n = std::snprintf(buffer, sizeof buffer, "%.*f", s.maxDec, value);
    if (n <= 0 || n >= int(sizeof buffer))
        return QString::number(value, 'g', 15);
    const char* point = s.maxDec > 0 ? static_cast<const char*>(std::memchr(buffer, '.', size_t(n))) : nullptr;
    const int intLen = point ? int(point - buffer) : n;
    // The integer digits without leading zeros, then padded to the digits always written.
    int start = 0;
    while (start < intLen && buffer[start] == '0')
        ++start;
    const int significant = intLen - start;
    const int width = qMax(significant, s.minInt);
    QString out;
    out.reserve(width + width / 3 + s.maxDec + 2);
    for (int i = 0; i < width; ++i) {
        if (s.thousands && i > 0 && (width - i) % 3 == 0)
            out += QLatin1Char(',');
        const int from = intLen - width + i;
        out += from < start ? QLatin1Char('0') : QLatin1Char(buffer[from]);
    }
    if (point) {
        int decimals = s.maxDec;
        while (decimals > s.minDec && point[decimals] == '0')
            --decimals;
        if (decimals > 0) {
            out += QLatin1Char('.');
            out += QLatin1String(point + 1, decimals);
        }
    }
    if (s.scientific) {
        out += QLatin1Char('E');
        if (exponent < 0)
            out += QLatin1Char('-');
        else if (s.expSignAlways)
            out += QLatin1Char('+');
        const QString e = QString::number(std::abs(exponent));
        out += QString(qMax<qsizetype>(0, s.expDigits - e.size()), QLatin1Char('0')) + e;
    }
    return out;
}

bool allZero(const QString& text) {
    for (const QChar c : text)
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    return true;
}

// Date patterns read once: the last of the thread.
const QString& qtDatePattern(const QString& pattern) {
    thread_local QString lastText;
    thread_local QString last;
    thread_local bool made = false;
    if (!made || pattern != lastText) {
        last = qv::toQtPattern(pattern, qv::dateSeparator());
        lastText = pattern;
        made = true;
    }
    return last;
}

} // namespace

QString PCTools::FormatFloat(const QString& pattern, double value) {
    if (std::isnan(value) || std::isinf(value))
        return QString::number(value);
    if (pattern.isEmpty())
        return QString::number(value, 'g', 15);
    const FloatPattern& p = floatPattern(pattern);
    const FloatSection* section = &p.sections[0];
    bool minus = false;
    if (value < 0) {
        if (p.sections.size() > 1 && !p.sections[1].empty)
            section = &p.sections[1];
        else
            minus = true;
    } else if (value == 0 && p.sections.size() > 2 && !p.sections[2].empty) {
        section = &p.sections[2];
    }
    if (!section->intPlaceholder && section->maxDec == 0 && !section->scientific)
        return section->prefix + section->suffix; // a section of text alone
    const QString number = digits(*section, std::fabs(value));
    if (minus && allZero(number))
        minus = false;
    return (minus ? QStringLiteral("-") : QString()) + section->prefix + number + section->suffix;
}

QString PCTools::FormatDateTime(const QString& pattern, double serial) {
    return QLocale::c().toString(qv::fromSerial(serial), qtDatePattern(pattern));
}

QString PCTools::EditMaskToInputMask(const QString& mask) {
    // The mask's sections: the characters, whether literals are saved (the editor's text always
    // holds them), the character that shows an empty place ("_" unless given).
    QString characters;
    qsizetype i = 0;
    for (; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            characters += c;
            characters += mask.at(++i);
            continue;
        }
        if (c == QLatin1Char(';'))
            break;
        characters += c;
    }
    QChar blank = QLatin1Char('_');
    const qsizetype second = i < mask.size() ? mask.indexOf(QLatin1Char(';'), i + 1) : -1;
    if (second >= 0 && second + 1 < mask.size())
        blank = mask.at(second + 1);

    static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!;\\[]{}");
    QString out;
    for (qsizetype k = 0; k < characters.size(); ++k) {
        const QChar c = characters.at(k);
        switch (c.unicode()) {
        case '\\':
            if (k + 1 < characters.size()) {
                out += QLatin1Char('\\');
                out += characters.at(++k);
            }
            break;
        case '!': // leading blanks dropped when saved: nothing the editor offers
            break;
        case '<':
            if (k + 1 < characters.size() && characters.at(k + 1) == QLatin1Char('>')) {
                out += QLatin1Char('!');
                ++k;
            } else {
                out += QLatin1Char('<');
            }
            break;
        case '>':
            out += QLatin1Char('>');
            break;
        case 'L':
            out += QLatin1Char('A');
            break;
        case 'l':
            out += QLatin1Char('a');
            break;
        case 'A':
            out += QLatin1Char('N');
            break;
        case 'a':
            out += QLatin1Char('n');
            break;
        case 'C':
            out += QLatin1Char('X');
            break;
        case 'c':
            out += QLatin1Char('x');
            break;
        case '0':
            out += QLatin1Char('9');
            break;
        case '9':
            out += QLatin1Char('0');
            break;
        case '#':
            out += QLatin1Char('#');
            break;
        case '_':
            out += QLatin1Char(' ');
            break;
        default:
            if (qtSpecial.contains(c))
                out += QLatin1Char('\\');
            out += c;
        }
    }
    if (out.isEmpty())
        return QString();
    return out + QLatin1Char(';') + blank;
}

int PCTools::StrToInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw VariantConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}
