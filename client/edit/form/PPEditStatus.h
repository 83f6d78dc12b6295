#pragma once
// The edit state of a record, one byte: the edit service, the requirement, the data-set manager
// and the embedded editors share it. Any other value is carried along and changes nothing.
#include <QtGlobal>

using PPEditStatus = quint8;

inline constexpr PPEditStatus psNone = 0;   // no record
inline constexpr PPEditStatus psNew = 1;    // a new record being entered
inline constexpr PPEditStatus psModify = 2; // a stored record being changed
inline constexpr PPEditStatus psView = 3;   // a stored record shown read-only
