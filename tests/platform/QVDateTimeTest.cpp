#include "platform/QVDateTime.h"

#include <gtest/gtest.h>

TEST(QVDateTime, ProcessDateFormsInDateFormatNotation) {
    const double serial = qv::toSerial(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 30, 250)));
    struct Case {
        char separator;
        const char *shortDate, *longTime, *date, *time;
    } cases[] = {
        {'-', "yyyy-mm-dd", "hh:nn:ss", "2024-03-05", "09:07:30"},
        {'.', "yyyy/m/d", "h:mm:ss.zzz", "2024.3.5", "9:07:30.250"},
        {'/', "dd/mm/yy", "hh:nn 'h'", "05/03/24", "09:07 h"},
        {'-', "\"day\" d", "hh\"x\"nn", "day 5", "09x07"},
    };
    for (const auto& c : cases) {
        qv::setProcessDateFormats(QLatin1Char(c.separator), c.shortDate, c.longTime);
        EXPECT_EQ(qv::dateToStr(serial), c.date) << c.shortDate;
        EXPECT_EQ(qv::timeToStr(serial), c.time) << c.longTime;
        EXPECT_EQ(qv::dateSeparator(), QLatin1Char(c.separator));
    }
    qv::setProcessDateFormats(QLatin1Char('-'), "yyyy-mm-dd", "hh:nn:ss");
}

// A serial is a wall-clock value: its text is the same whatever the local zone, also for an hour
// that the zone's change to summer time skips.
TEST(QVDateTime, SerialTextIsTheWallClockInAnyZone) {
    struct Case {
        QDate date;
        QTime time;
        const char* text;
    } cases[] = {
        {QDate(2024, 3, 10), QTime(2, 30), "2024-03-10 02:30:00"}, // skipped in New York
        {QDate(2024, 11, 3), QTime(1, 30), "2024-11-03 01:30:00"}, // twice in New York
        {QDate(2024, 3, 5), QTime(12, 0, 0, 499), "2024-03-05 12:00:00"},
        {QDate(2024, 3, 5), QTime(23, 59, 59, 500), "2024-03-06"},
        {QDate(1899, 12, 29), QTime(6, 0), "1899-12-29 06:00:00"},
        {QDate(2024, 3, 5), QTime(0, 0), "2024-03-05"},
    };
    const QByteArray zone = qgetenv("TZ");
    for (const char* tz : {"UTC", "America/New_York"}) {
        qputenv("TZ", tz);
        for (const auto& c : cases) {
            const double serial = qv::toSerial(c.date) +
                                  (qv::toSerial(c.date) >= 0 ? 1 : -1) * c.time.msecsSinceStartOfDay() / 86400000.0;
            EXPECT_EQ(qv::formatSerial(serial), QString::fromLatin1(c.text)) << tz << ' ' << c.text;
        }
    }
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
}

// The text of a serial is Qt's "yyyy-MM-dd hh:mm:ss" of its day and second, the date alone at
// midnight, for every year: from the first days of the calendar's four-digit years to the last.
TEST(QVDateTime, SerialTextIsTheDayAndSecondInIsoForm) {
    const QDate days[] = {QDate(999, 12, 31), QDate(1000, 1, 1),  QDate(1899, 12, 29), QDate(1899, 12, 30),
                          QDate(1970, 1, 1),  QDate(2000, 2, 29), QDate(2026, 12, 20), QDate(9999, 12, 31)};
    const QTime times[] = {QTime(0, 0), QTime(0, 0, 1), QTime(9, 5, 7), QTime(12, 0), QTime(23, 59, 59)};
    for (const QDate& day : days)
        for (const QTime& time : times) {
            const double serial = qv::toSerial(QDateTime(day, time));
            const QString expected = time == QTime(0, 0)
                                         ? day.toString(QStringLiteral("yyyy-MM-dd"))
                                         : QDateTime(day, time).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
            EXPECT_EQ(qv::formatSerial(serial), expected) << qPrintable(expected);
        }
}
