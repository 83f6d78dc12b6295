#include "platform/QVText.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    // buf: [-]d.dddddddddddddde[+-]xx
    QString s = QString::fromLatin1(buf);
    qsizetype e = s.indexOf(QLatin1Char('e'));
    int exp = s.mid(e + 1).toInt();
    QString mant = s.left(e);
    bool neg = mant.startsWith(QLatin1Char('-'));
    if (neg)
        mant.remove(0, 1);
    QString digits = mant;
    digits.remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString out;
    if (exp >= 15 || exp < -4) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exp);
    } else if (exp < 0) {
        out = QStringLiteral("0.") + QString(-exp - 1, QLatin1Char('0')) + digits;
    } else {
        if (digits.size() <= exp + 1)
            out = digits + QString(exp + 1 - digits.size(), QLatin1Char('0'));
        else
            out = digits.left(exp + 1) + QLatin1Char('.') + digits.mid(exp + 1);
    }
    return neg ? QLatin1Char('-') + out : out;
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

QString trimStr(const QString& text) {
    qsizetype a = 0, b = text.size();
    while (a < b && text.at(a).unicode() <= ' ')
        ++a;
    while (b > a && text.at(b - 1).unicode() <= ' ')
        --b;
    return text.mid(a, b - a);
}

QString upTrim(const QString& text) {
    // Most names and codes arrive upper-case ASCII with nothing around: answered as they are.
    bool normal = !text.isEmpty() && text.front().unicode() > ' ' && text.back().unicode() > ' ';
    for (qsizetype i = 0; normal && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        normal = c < 0x80 && !(c >= 'a' && c <= 'z');
    }
    return normal ? text : trimStr(text).toUpper();
}

bool isTrueText(QStringView text) {
    // Trimmed as trimStr trims, without a copy: flags are read where they stand in a message.
    while (!text.isEmpty() && text.front().unicode() <= u' ')
        text = text.mid(1);
    while (!text.isEmpty() && text.back().unicode() <= u' ')
        text.chop(1);
    return text.compare(QLatin1StringView("TRUE"), Qt::CaseInsensitive) == 0;
}

} // namespace qv
