#pragma once
// Date-times as the system stores them: days since 1899-12-30, the time as fraction.
#include <QDateTime>
#include <QString>

namespace qv {

double toSerial(const QDateTime& dt);
double toSerial(const QDate& d);
QDateTime fromSerial(double serial);
// "yyyy-mm-dd hh:mm:ss", the time left out at exactly midnight.
QString formatSerial(double serial);
// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:mm[:ss[.zzz]]", "yyyy/mm/dd…", "hh:mm[:ss]" (a time alone
// gives the time on day zero) and ISO "T" forms.
bool parseDateTime(const QString& text, double& serial);
// Current local date-time as a serial.
double nowSerial();

} // namespace qv
