#pragma once
// Record IDs as the services take them from a command: whole decimal numbers, one alone or a
// "~"-separated list. The services check the IDs they bind into statements here, so an item that
// is no whole number ("1.5", "2e0", "x") fails the command before anything is written, instead
// of being rounded to the ID of another record.
#include "appserver/db/ASQuery.h"

#include <QString>
#include <QStringList>

namespace ASIDList {

// The ID as a number: a whole decimal number, blanks around it allowed; anything else raises
// the integer-conversion error "'<text>' 不是有效的整数".
qint64 wholeNumber(const QString& text);
// The items of a list, each trimmed; an empty (or blank) text is an empty list. An empty item
// stays in the list (and is refused by bind).
QStringList split(const QString& ids);
// One integer parameter per item, each checked by wholeNumber.
ASParams bind(const QStringList& ids);
// "?,?,…" for n items.
QString placeholders(qsizetype n);

} // namespace ASIDList
