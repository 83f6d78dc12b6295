#pragma once
// Record ID lists of the data service: "~"-separated texts whose items are the main table's
// integer keys, bound one parameter each through the services' one ID check.
#include "appserver/db/ASIDList.h"
#include "appserver/db/ASQuery.h"

#include <QString>
#include <QStringList>

namespace ASDataSvrIDs {

using ASIDList::bind;
using ASIDList::placeholders;
using ASIDList::split;

// A column name from a command: a plain name (letters, digits, underscores) only, with
// `qualified` optionally after a plain table name and a dot; anything else raises.
QString plainColumn(const QString& name, bool qualified = false);

} // namespace ASDataSvrIDs
