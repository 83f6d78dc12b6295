#pragma once
// PCVariant to and from QVariant, written once: the connection binds and reads column values
// through it, the script engine the values of properties and calls.
#include "platform/PCVariant.h"

#include <QVariant>

namespace qv {

// No value (an invalid QVariant) is Empty; a typed null (a NULL column) or a null pointer is Null;
// flags, integers (64-bit kinds as Int64), floats, texts, bytes (UTF-8) as themselves; a date,
// time or date-time as the serial of its own wall-clock time; anything else as its text.
PCVariant fromQVariant(const QVariant& value);
// Empty is an invalid QVariant, Null a null pointer; the rest as the Qt type of its kind, a
// date-time as a local QDateTime.
QVariant toQVariant(const PCVariant& value);

} // namespace qv
