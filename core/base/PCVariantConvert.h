#pragma once
// The lenient conversions that formulas, fields and tools use: an empty or null value (and for
// numbers a text that is no number) gives the empty text or 0 instead of an error.
#include "platform/PCVariant.h"

#include <QString>

// Empty text for an empty or null value; otherwise the value as text.
QString VariantToString(const PCVariant& v);
// 0 for an empty or null value or an empty text; otherwise the value as a 32-bit integer
// (VariantConversionError when it is no number).
int VariantToInt(const PCVariant& v);
// 0 for the empty text and for a text that is no number; otherwise its value.
double StringToDouble(const QString& s);
// 0 for an empty or null value; otherwise StringToDouble of the value's text, so a double
// keeps the precision of its text form (15 significant digits). Never fails.
double VariantToDouble(const PCVariant& v);
// Date-time serial: 0 for an empty or null value or an empty text; otherwise the value as a
// date-time (VariantConversionError when it is none).
double VariantToDateTime(const PCVariant& v);
