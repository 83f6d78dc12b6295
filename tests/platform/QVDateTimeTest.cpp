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
