/*
 * Supplies the display names of status codes, reads and writes date-times as serial numbers
 * counted in days, and produces colour texts and GUIDs. Dates come in by two routes: a fixed
 * year-month-day form for stored texts, and a tolerant one that follows the short date pattern in
 * force. Both throw the same conversion error when nothing fits.
 */
#include "core/tools/PCTools.h"

#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Indexed directly by the status code, so the order must follow the es constants, with an entry
// for each value up to esAudit.
const char16_t* const kStatusNames[] = {u"未知", u"新", u"记", u"停用", u"启锁", u"停锁", u"执停", u"审"};
// Indexed the same way by the wfs constants, up to wfsFinish.
const char16_t* const kWfStatusNames[] = {u"未知", u"运行", u"停止", u"终止", u"完成"};

[[noreturn]] void notADate(const QString& text) {
    throw VariantConversionError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid date and time"));
}

} // namespace

// Codes outside the table fall back to esUnKnow before the lookup, which keeps the index in range.
QString PCTools::StatusName(int status) {
    if (status < 0 || status > esAudit)
        status = esUnKnow;
    return QString::fromUtf16(kStatusNames[status]);
}

// Builds "code=name" pairs joined by "~", from esUsing through esAudit, with the names taken from
// StatusName.
QString PCTools::StatusNameList() {
    QString out;
    for (int s = esUsing; s <= esAudit; ++s) {
        if (s > esUsing)
            out += QLatin1Char('~');
        out += QString::number(s) + QLatin1Char('=') + StatusName(s);
    }
    return out;
}

// Only an empty flag or exactly "0" gives the first name; the flag is not trimmed.
QString PCTools::XStatusName(const QString& flag) {
    return flag.isEmpty() || flag == QLatin1String("0") ? QStringLiteral("启") : QStringLiteral("停");
}

QString PCTools::WfStatusName(int status) {
    if (status < 0 || status > wfsFinish)
        status = wfsNone;
    return QString::fromUtf16(kWfStatusNames[status]);
}

// The time may be missing, and so may its seconds and milliseconds: "2024-3-5" and "2024-3-5 8:05"
// both match.
double PCTools::StringToDateTime(const QString& text) {
    // Fixed settings: "-" between year, month and day (in that order), ":" in the time.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    QDateTime dt;
    // The pattern checks only the shape, so dateTimeFromMatch can still refuse the values.
    if (!m.hasMatch() || !qv::dateTimeFromMatch(m, dt))
        notADate(text);
    return qv::toSerial(dt);
}

QString PCTools::DateTimeToString(double value) {
    return qv::formatSerial(value);
}

// Reading and writing again brings an accepted text into the one form of DateTimeToString.
QString PCTools::FormatDatetime(const QString& text) {
    return DateTimeToString(StringToDateTime(text));
}

double PCTools::ConvertDate(const QString& text) {
    const QLocale locale = QLocale::system();
    // The process's short date form (the script type register fixes it), else the locale's.
    const QString dateFormat = qv::shortDatePattern();
    // The text's separators are changed to the pattern's, so "2024-3-5" can also be read under a
    // pattern with slashes.
    const bool slash = dateFormat.contains(QLatin1Char('/'));
    QString t = qv::trimStr(text);
    if (slash)
        t.replace(QLatin1Char('-'), QLatin1Char('/'));
    else
        t.replace(QLatin1Char('/'), QLatin1Char('-'));

    // The locale's short date (two-digit years also read with four digits), alone or with a time.
    QStringList dateFormats{dateFormat};
    // "yy/M/d" also yields "yyyy/M/d". The locale's own form stays first and wins when both fit.
    if (dateFormat.contains(QLatin1String("yy")) && !dateFormat.contains(QLatin1String("yyyy")))
        dateFormats << QString(dateFormat).replace(QLatin1String("yy"), QLatin1String("yyyy"));
    // The platform's own form, whichever separator the locale uses.
    dateFormats << (slash ? QStringLiteral("yyyy/M/d") : QStringLiteral("yyyy-M-d"));
    const QString timeFormats[] = {QStringLiteral("H:m:s"), QStringLiteral("H:m"),
                                   locale.timeFormat(QLocale::ShortFormat), qv::longTimePattern()};
    for (const QString& df : dateFormats) {
        // toDate must match the whole text, so a text with a time fails here and goes on to the
        // time forms.
        const QDate d = locale.toDate(t, df);
        if (d.isValid())
            return qv::toSerial(d);
        for (const QString& tf : timeFormats) {
            const QDateTime dt = locale.toDateTime(t, df + QLatin1Char(' ') + tf);
            if (dt.isValid())
                return qv::toSerial(dt);
        }
    }
    notADate(text);
}

// Reads the offset as days:hours:minutes:seconds, from the left: "1:12" adds 1.5 days. A sign
// belongs to its own piece only, so "-1:12" adds -0.5. An unreadable piece counts as zero, and
// pieces after the fourth are ignored.
double PCTools::DateTimeAdd(double value, const QString& offset) {
    const QString o = qv::trimStr(offset);
    if (o.isEmpty())
        return value;
    const QStringList pieces = o.split(QLatin1Char(':'));
    static const double unit[] = {1.0, 1.0 / 24, 1.0 / 1440, 1.0 / 86400};
    double result = value;
    for (int i = 0; i < 4 && i < pieces.size(); ++i) {
        double n = 0;
        if (!qv::strToFloat(qv::trimStr(pieces[i]), n))
            n = 0;
        result += n * unit[i];
    }
    return result;
}

QString PCTools::ColorToHex(const QString& color) {
    if (color.isEmpty())
        return QString();
    if (color.at(0) != QLatin1Char('#'))
        return color;
    // Reverses the byte order, red ending up last: "#FF8000" becomes "0x000080FF". Texts without
    // "#" were returned unchanged above.
    return QStringLiteral("0x00") + color.mid(5, 2) + color.mid(3, 2) + color.mid(1, 2);
}

QUuid PCTools::GetGUID() {
    return QUuid::createUuid();
}

QString PCTools::GetGUIDStr() {
    // The hyphens stay; only the braces are left out.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
