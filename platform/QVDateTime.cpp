#include "platform/QVDateTime.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace qv {

static const QDate kEpoch(1899, 12, 30);

double toSerial(const QDate& d) { return double(kEpoch.daysTo(d)); }

double toSerial(const QDateTime& dt) {
    double days = double(kEpoch.daysTo(dt.date()));
    double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Serials before the epoch carry the time as a positive fraction of a negative day.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime fromSerial(double serial) {
    double days = std::trunc(serial);
    double frac = std::fabs(serial - days);
    qint64 ms = qint64(std::llround(frac * 86400000.0));
    if (ms >= 86400000) {
        ms -= 86400000;
        days += serial >= 0 ? 1 : -1;
    }
    QDate d = kEpoch.addDays(qint64(days));
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString formatSerial(double serial) {
    QDateTime dt = fromSerial(serial);
    // Round to whole seconds so 23:59:59.9995 never prints as 24:00:00.
    QTime t = dt.time();
    if (t.msec() >= 500)
        dt = dt.addMSecs(1000 - t.msec());
    else
        dt = dt.addMSecs(-t.msec());
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

bool parseDateTime(const QString& text, double& serial) {
    static const QRegularExpression reDate(
        QStringLiteral("^\\s*(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3})\\d*)?)?)?\\s*$"));
    static const QRegularExpression reTime(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3})\\d*)?)?\\s*$"));
    QRegularExpressionMatch m = reDate.match(text);
    if (m.hasMatch()) {
        QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!d.isValid())
            return false;
        QTime t(0, 0);
        if (m.capturedLength(4)) {
            QString ms = m.captured(7);
            while (!ms.isEmpty() && ms.size() < 3)
                ms += QLatin1Char('0');
            t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms.toInt());
            if (!t.isValid())
                return false;
        }
        serial = toSerial(QDateTime(d, t));
        return true;
    }
    m = reTime.match(text);
    if (m.hasMatch()) {
        QString ms = m.captured(4);
        while (!ms.isEmpty() && ms.size() < 3)
            ms += QLatin1Char('0');
        QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), ms.toInt());
        if (!t.isValid())
            return false;
        serial = t.msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    return false;
}

double nowSerial() { return toSerial(QDateTime::currentDateTime()); }

} // namespace qv
