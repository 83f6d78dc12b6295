#include "platform/QVText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// GB18030 is ASCII below 0x80: such texts need no converter, and most are such.
bool isAscii(const char* bytes, qsizetype length) {
    for (qsizetype i = 0; i < length; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    return true;
}

bool isAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QByteArray toGB(const QString& text) {
    if (isAscii(text))
        return text.toLatin1();
    QStringEncoder enc("GB18030");
    QByteArray out = enc.encode(text);
    return out;
}

QString fromGB(const QByteArray& bytes) {
    return fromGB(bytes.constData(), bytes.size());
}

QString fromGB(const char* bytes, qsizetype length) {
    if (isAscii(bytes, length))
        return QString::fromLatin1(bytes, length);
    QStringDecoder dec("GB18030");
    return dec.decode(QByteArrayView(bytes, length));
}

qsizetype gbLength(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        ushort c = text.at(i).unicode();
        if (c < 0x80)
            ++n;
        else if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
            n += 4;
            ++i;
        } else {
            // Every BMP character outside ASCII is two bytes in GBK, four in the
            // GB18030 extension ranges; ask the codec only for those rare ones.
            n += toGB(QString(text.at(i))).size();
        }
    }
    return n;
}

QString gbMid(const QString& text, qsizetype byteStart, qsizetype byteCount) {
    QByteArray b = toGB(text);
    if (byteStart < 0)
        byteStart = 0;
    if (byteStart >= b.size())
        return QString();
    if (byteCount < 0 || byteStart + byteCount > b.size())
        byteCount = b.size() - byteStart;
    // Walk characters so a multi-byte character is never split.
    QString out;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch = text.at(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ch += text.at(++i);
        qsizetype len = ch.at(0).unicode() < 0x80 ? 1 : toGB(ch).size();
        if (pos >= byteStart && pos + len <= byteStart + byteCount)
            out += ch;
        pos += len;
        if (pos >= byteStart + byteCount)
            break;
    }
    return out;
}

QString floatToStr(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits, correctly rounded as "%.14e" writes them:
    // [-]d.dddddddddddddde[+-]xx, laid out again in a buffer of its own.
    char buf[40];
    const char* const bufEnd = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14).ptr;
    const char* p = buf;
    const bool neg = *p == '-';
    if (neg)
        ++p;
    char digits[24];
    int count = 0;
    for (; p != bufEnd && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exp = 0;
    if (p != bufEnd) {
        const char* e = p + 1;
        if (e != bufEnd && *e == '+')
            ++e;
        std::from_chars(e, bufEnd, exp);
    }
    while (count > 1 && digits[count - 1] == '0')
        --count;
    char out[64];
    int o = 0;
    if (neg)
        out[o++] = '-';
    const auto put = [&](const char* from, int n) {
        std::memcpy(out + o, from, size_t(n));
        o += n;
    };
    if (exp >= 15 || exp < -4) {
        out[o++] = digits[0];
        if (count > 1) {
            out[o++] = '.';
            put(digits + 1, count - 1);
        }
        out[o++] = 'E';
        o = int(std::to_chars(out + o, out + sizeof out, exp).ptr - out);
    } else if (exp < 0) {
        put("0.", 2);
        for (int i = 0; i < -exp - 1; ++i)
            out[o++] = '0';
        put(digits, count);
    } else if (count <= exp + 1) {
        put(digits, count);
        for (int i = 0; i < exp + 1 - count; ++i)
            out[o++] = '0';
    } else {
        put(digits, exp + 1);
        out[o++] = '.';
        put(digits + exp + 1, count - exp - 1);
    }
    return QString::fromLatin1(out, o);
}

bool strToFloat(const QString& text, double& value) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Only plain decimal forms: no hex, no inf/nan, no thousands separators.
    for (QChar c : t) {
        ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '-' || u == '+' || u == 'e' || u == 'E'))
            return false;
    }
    QByteArray b = t.toLatin1();
    char* end = nullptr;
    double v = std::strtod(b.constData(), &end);
    if (end != b.constData() + b.size())
        return false;
    value = v;
    return true;
}

namespace {

// Where the text stands without the blanks and control characters at its ends: [from, to).
struct Trimmed {
    qsizetype from;
    qsizetype to;
};

Trimmed trimmedOf(QStringView text) {
    qsizetype a = 0, b = text.size();
    while (a < b && text[a].unicode() <= ' ')
        ++a;
    while (b > a && text[b - 1].unicode() <= ' ')
        --b;
    return {a, b};
}

} // namespace

QString trimStr(const QString& text) {
    const Trimmed t = trimmedOf(text);
    return text.mid(t.from, t.to - t.from);
}

QString upTrim(const QString& text) {
    const Trimmed t = trimmedOf(text);
    bool lower = false;
    for (qsizetype i = t.from; i < t.to; ++i) {
        const char16_t c = text.at(i).unicode();
        // Beyond ASCII the case mapping is Unicode's (one letter may become two).
        if (c >= 0x80)
            return text.mid(t.from, t.to - t.from).toUpper();
        lower = lower || (c >= 'a' && c <= 'z');
    }
    // Most names and codes arrive upper-case ASCII with nothing around: answered as they are.
    if (!lower)
        return text.mid(t.from, t.to - t.from);
    // In ASCII only a to z change, which is all the general mapping would do, at a fraction of
    // its cost: codes and verbs written in mixed case are upper-cased on every comparison.
    QString upper(t.to - t.from, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(upper.data());
    for (qsizetype i = t.from; i < t.to; ++i) {
        const char16_t c = text.at(i).unicode();
        *out++ = c >= 'a' && c <= 'z' ? char16_t(c - ('a' - 'A')) : c;
    }
    return upper;
}

bool isTrueText(QStringView text) {
    // Trimmed as trimStr trims, without a copy: flags are read where they stand in a message.
    const Trimmed t = trimmedOf(text);
    return text.sliced(t.from, t.to - t.from).compare(QLatin1StringView("TRUE"), Qt::CaseInsensitive) == 0;
}

} // namespace qv
