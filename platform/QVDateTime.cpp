#include "platform/QVDateTime.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <mutex>
#include <shared_mutex>

namespace qv {

static const QDate kEpoch(1899, 12, 30);

double toSerial(const QDate& d) {
    return double(kEpoch.daysTo(d));
}

double toSerial(const QDateTime& dt) {
    double days = double(kEpoch.daysTo(dt.date()));
    double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Serials before the epoch carry the time as a positive fraction of a negative day.
    return days >= 0 ? days + frac : days - frac;
}

namespace {

// The calendar day and the milliseconds into it of a serial; false for no date at all. Plain
// calendar arithmetic: a serial is a wall-clock value, so no time zone takes part (and no
// process-wide lock of the zone conversions is taken on the way).
bool splitSerial(double serial, QDate& day, qint64& ms) {
    // Far beyond any calendar year a date holds (and not a number): no date at all, rather than
    // a day count that does not fit its integer.
    if (!(std::fabs(serial) < 1e11))
        return false;
    double days = std::trunc(serial);
    double frac = std::fabs(serial - days);
    ms = qint64(std::llround(frac * 86400000.0));
    if (ms >= 86400000) {
        ms -= 86400000;
        days += serial >= 0 ? 1 : -1;
    }
    day = kEpoch.addDays(qint64(days));
    return day.isValid();
}

} // namespace

QDateTime fromSerial(double serial) {
    QDate d;
    qint64 ms = 0;
    if (!splitSerial(serial, d, ms))
        return QDateTime();
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString formatSerial(double serial) {
    QDate d;
    qint64 ms = 0;
    if (!splitSerial(serial, d, ms))
        return QString();
    // Round to whole seconds so 23:59:59.9995 never prints as 24:00:00.
    ms += ms % 1000 >= 500 ? 1000 - ms % 1000 : -(ms % 1000);
    if (ms >= 86400000) {
        ms -= 86400000;
        d = d.addDays(1);
    }
    const int year = d.year();
    if (year < 1000 || year > 9999) {
        // Qt's formats decide how a year of other than four digits is written.
        if (ms == 0)
            return d.toString(QStringLiteral("yyyy-MM-dd"));
        return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
               QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("hh:mm:ss"));
    }
    // The same digits as the formats above, written straight: every stamp a save writes passes
    // here, and the general format reader costs thousands of instructions a call.
    QString text(ms == 0 ? 10 : 19, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    auto two = [&out](int n) {
        *out++ = char16_t(u'0' + n / 10);
        *out++ = char16_t(u'0' + n % 10);
    };
    two(year / 100);
    two(year % 100);
    *out++ = u'-';
    two(d.month());
    *out++ = u'-';
    two(d.day());
    if (ms != 0) {
        const int seconds = int(ms / 1000);
        *out++ = u' ';
        two(seconds / 3600);
        *out++ = u':';
        two(seconds / 60 % 60);
        *out++ = u':';
        two(seconds % 60);
    }
    return text;
}

QTime timeFromParts(const QString& hour, const QString& minute, const QString& second, const QString& fraction) {
    QString ms = fraction;
    while (!ms.isEmpty() && ms.size() < 3)
        ms += QLatin1Char('0');
    return QTime(hour.toInt(), minute.toInt(), second.toInt(), ms.toInt());
}

bool dateTimeFromMatch(const QRegularExpressionMatch& m, QDateTime& dt) {
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        return false;
    QTime t(0, 0);
    if (m.capturedLength(4)) {
        t = timeFromParts(m.captured(4), m.captured(5), m.captured(6), m.captured(7));
        if (!t.isValid())
            return false;
    }
    dt = QDateTime(d, t);
    return true;
}

bool parseDateTime(const QString& text, double& serial) {
    static const QRegularExpression reDate(
        QStringLiteral("^\\s*(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ "
                       "T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3})\\d*)?)?)?\\s*$"));
    static const QRegularExpression reTime(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3})\\d*)?)?\\s*$"));
    QRegularExpressionMatch m = reDate.match(text);
    if (m.hasMatch()) {
        QDateTime dt;
        if (!dateTimeFromMatch(m, dt))
            return false;
        serial = toSerial(dt);
        return true;
    }
    m = reTime.match(text);
    if (m.hasMatch()) {
        const QTime t = timeFromParts(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
        if (!t.isValid())
            return false;
        serial = t.msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    return false;
}

double nowSerial() {
    return toSerial(QDateTime::currentDateTime());
}

namespace {

struct ProcessFormats {
    std::shared_mutex lock;
    bool set = false;
    QChar separator;
    QString shortDate, longTime; // Qt patterns
};

ProcessFormats& processFormats() {
    static ProcessFormats f;
    return f;
}

} // namespace

// Date format notation to a Qt pattern: letters Qt reads differently are mapped, any other
// letter and the quoted text become quoted literals.
QString toQtPattern(const QString& format, QChar separator) {
    QString out;
    bool afterHour = false;
    auto literal = [&out](const QString& text) {
        if (!text.isEmpty())
            out +=
                QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            literal(format.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        qsizetype n = 1;
        while (i + n < format.size() && format.at(i + n).toLower() == c.toLower())
            ++n;
        const QString run = format.mid(i, n);
        switch (c.toLower().unicode()) {
        case 'y':
            out += QString(n <= 2 ? 2 : 4, QLatin1Char('y'));
            break;
        case 'd':
            out += QString(qMin<qsizetype>(n, 4), QLatin1Char('d'));
            break;
        case 'm':
            out += QString(afterHour ? qMin<qsizetype>(n, 2) : qMin<qsizetype>(n, 4),
                           afterHour ? QLatin1Char('m') : QLatin1Char('M'));
            break;
        case 'h':
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('H'));
            break;
        case 'n':
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('m'));
            break;
        case 's':
            out += QString(qMin<qsizetype>(n, 2), QLatin1Char('s'));
            break;
        case 'z':
            out += QString(n >= 3 ? 3 : 1, QLatin1Char('z'));
            break;
        case '/':
            out += QString(n, separator);
            break;
        default:
            if (c.isLetter())
                literal(run);
            else
                out += run;
        }
        if (c.isLetter())
            afterHour = c.toLower() == QLatin1Char('h');
        i += n;
    }
    return out;
}

void setProcessDateFormats(QChar dateSeparator, const QString& shortDate, const QString& longTime) {
    ProcessFormats& f = processFormats();
    std::unique_lock lock(f.lock);
    f.set = true;
    f.separator = dateSeparator;
    f.shortDate = toQtPattern(shortDate, dateSeparator);
    f.longTime = toQtPattern(longTime, dateSeparator);
}

QChar dateSeparator() {
    ProcessFormats& f = processFormats();
    std::shared_lock lock(f.lock);
    if (f.set)
        return f.separator;
    const QString d = QLocale::system().dateFormat(QLocale::ShortFormat);
    for (QChar c : d)
        if (!c.isLetter())
            return c;
    return QLatin1Char('/');
}

QString shortDatePattern() {
    ProcessFormats& f = processFormats();
    std::shared_lock lock(f.lock);
    return f.set ? f.shortDate : QLocale::system().dateFormat(QLocale::ShortFormat);
}

QString longTimePattern() {
    ProcessFormats& f = processFormats();
    std::shared_lock lock(f.lock);
    return f.set ? f.longTime : QLocale::system().timeFormat(QLocale::LongFormat);
}

QString dateToStr(double serial) {
    return QLocale::c().toString(fromSerial(serial).date(), shortDatePattern());
}

QString timeToStr(double serial) {
    return QLocale::c().toString(fromSerial(serial).time(), longTimePattern());
}

} // namespace qv
