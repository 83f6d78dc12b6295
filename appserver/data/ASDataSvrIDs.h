#pragma once
// Record ID lists of the data service: "~"-separated texts whose items are the main table's
// integer keys, bound one parameter each.
#include "appserver/db/ASQuery.h"

#include <QString>
#include <QStringList>

namespace ASDataSvrIDs {

// The items, each trimmed; an empty (or blank) text is an empty list.
QStringList split(const QString& ids);
// One integer parameter per item; an item that is no integer raises the conversion error.
ASParams bind(const QStringList& ids);
// "?,?,…" for n items.
QString placeholders(qsizetype n);
// A column name from a command: a plain name (letters, digits, underscores) only, with
// `qualified` optionally after a plain table name and a dot; anything else raises.
QString plainColumn(const QString& name, bool qualified = false);

} // namespace ASDataSvrIDs
