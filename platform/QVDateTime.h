#pragma once
// Date-times as the system stores them: days since 1899-12-30, the time as fraction.
#include <QDateTime>
#include <QString>

class QRegularExpressionMatch;

namespace qv {

double toSerial(const QDateTime& dt);
double toSerial(const QDate& d);
QDateTime fromSerial(double serial);
// "yyyy-mm-dd hh:mm:ss", the time left out at exactly midnight.
QString formatSerial(double serial);
// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss[.zzz]]", "yyyy/mm/dd…", "hh:mm[:ss]" (a time alone
// gives the time on day zero) and ISO "T" forms.
bool parseDateTime(const QString& text, double& serial);
// The time of hour, minute, second and fraction texts as a date pattern caught them; the fraction
// has up to three digits and is read as milliseconds ("5" is 500 ms), an empty text counts as 0.
// Invalid when a part is out of range.
QTime timeFromParts(const QString& hour, const QString& minute, const QString& second, const QString& fraction);
// The date-time caught by a date pattern whose groups 1-3 are year, month and day and whose
// optional groups 4-7 are hour, minute, second and fraction (no time: midnight). False when a
// part is out of range.
bool dateTimeFromMatch(const QRegularExpressionMatch& m, QDateTime& dt);
// Current local date-time as a serial.
double nowSerial();

// The process's short date and long time forms, given in the notation of date format texts:
// y, m, d in a date form; h, n (minutes), s, z in a time form (m right after an hour also means
// minutes); "/" in a date form stands for the date separator; text in quotes is kept. Until they
// are set, the system locale's forms hold. Readers may run on any thread.
void setProcessDateFormats(QChar dateSeparator, const QString& shortDate, const QString& longTime);
QChar dateSeparator();
// The forms as Qt date/time patterns.
QString shortDatePattern();
QString longTimePattern();
// A form in that notation as a Qt date/time pattern: letters Qt reads differently are mapped,
// any other letter and quoted text become quoted literals; "/" becomes the separator.
QString toQtPattern(const QString& format, QChar separator);
// A serial in the short date form and in the long time form.
QString dateToStr(double serial);
QString timeToStr(double serial);

} // namespace qv
