#pragma once
// Value rules of the formula language, shared by the evaluator and its built-in functions.
#include "platform/PCVariant.h"

#include <QString>

namespace pcformula {

// The lenient conversions: empty and null give "" or 0.
QString text(const PCVariant& v);
// VariantToDouble: through the value's text, so a double keeps 15 significant digits; no number is 0.
double number(const PCVariant& v);
// A double as its 15-significant-digit text would read back.
double round15(double d);
qint32 integer(const PCVariant& v);
double dateTime(const PCVariant& v);

// Comparison operators by token kind (21..26); null operands give false except for <>.
bool compare(int op, const PCVariant& l, const PCVariant& r);
// Truth of a value for AND, OR and IF (the platform's boolean conversion).
bool truth(const PCVariant& v);
// Whether a condition attribute's computed value holds: a boolean as it is, a number when it is
// not zero, a text when it reads "TRUE" or a non-zero number (blanks and case aside). Anything
// else (empty, null, a date) does not hold. Every reader of such conditions asks this one test,
// so that a condition giving 1 and one giving -1 mean the same everywhere.
bool conditionHolds(const PCVariant& v);

PCVariant add(const PCVariant& l, const PCVariant& r);
PCVariant subtract(const PCVariant& l, const PCVariant& r);
PCVariant multiply(const PCVariant& l, const PCVariant& r);
PCVariant divide(const PCVariant& l, const PCVariant& r);
PCVariant negate(const PCVariant& v);
PCVariant logicalNot(const PCVariant& v);

} // namespace pcformula
