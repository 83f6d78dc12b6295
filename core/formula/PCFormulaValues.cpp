/*
 * Carries out the operators of the formula language on PCVariant values. The four binary
 * arithmetic functions read their operands through number(), which rounds to 15 significant
 * digits; dates go to PCVariant's own operators instead, and add joins texts when its left operand
 * is one. Comparisons pass through order(), which reduces a pair to -1, 0, 1 or Incomparable, and
 * compare() reads that result by operator. No state is kept between calls, and failures leave as
 * exceptions.
 */
#include "core/formula/PCFormulaValues.h"

#include "core/base/PCExpressionPos.h"
#include "core/base/PCVariantConvert.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace pcformula {

QString text(const PCVariant& v) {
    return VariantToString(v);
}

double round15(double d) {
    if (!std::isfinite(d))
        return 0; // its text (NAN, INF) is no number
    // A whole number below 1e15 has at most 15 digits, so its text would give it back unchanged.
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return d;
    // A double that is the nearest one to a short decimal (m / 10^k with m below 10^15) is its
    // own 15-digit reading: the decimal lies on the 15-digit grid and the double is within half
    // an ulp of it. Most amounts and quantities are such values; this spares the text round trip.
    static constexpr double kPow10[] = {1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    for (double p : kPow10) {
        const double m = d * p;
        if (std::fabs(m) >= 1e15)
            break;
        // Dividing back rejects a product that only became whole by rounding. For 12.34, m is
        // 123.4 and then 1234, and 1234 / 100 gives 12.34 again, so d is returned as it is.
        if (m == std::trunc(m) && m / p == d)
            return d;
    }
    // The shortest round trip through 15 significant digits, as floatToStr writes them.
    char buf[40];
    // One digit before the point and 14 after it make 15: 0.1 + 0.2 is written as
    // 3.00000000000000e-01 and reads back as 0.3.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific, 14);
    double out = 0;
    std::from_chars(buf, r.ptr, out, std::chars_format::scientific);
    return out;
}

// VariantToDouble without writing and reading the text: the formula language converts every
// operand of its arithmetic, so this is the hot path. It gives exactly what VariantToDouble gives.
double number(const PCVariant& v) {
    using T = PCVariant::Type;
    switch (v.type()) {
    case T::Int32:
    case T::Int64:
        return double(v.rawInt());
    case T::Double:
        return round15(v.rawDouble());
    case T::Currency:
        // The raw value counts ten-thousandths: 123456 stands for 12.3456.
        return round15(double(v.rawInt()) / 10000.0);
    case T::String: {
        double d = 0;
        // Text that does not parse counts as 0 here, whereas order() raises an error for it.
        return qv::strToFloat(v.rawString(), d) ? d : 0;
    }
    default:
        return 0; // empty, null, and booleans and dates, whose texts are no numbers
    }
}

qint32 integer(const PCVariant& v) {
    return VariantToInt(v);
}

double dateTime(const PCVariant& v) {
    return VariantToDateTime(v);
}

namespace {

constexpr int Incomparable = 2;

bool isNum(const PCVariant& v) {
    using T = PCVariant::Type;
    return v.type() == T::Int32 || v.type() == T::Int64 || v.type() == T::Double || v.type() == T::Currency;
}

int cmp3(double a, double b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

[[noreturn]] void notNumber(const QString& s) {
    throw VariantConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
}

int order(const PCVariant& l, const PCVariant& r) {
    // Compared as 64-bit integers, since doubles cannot tell neighbours above 2^53 apart, such as
    // 9007199254740992 and 9007199254740993.
    if (l.isOrdinal() && r.isOrdinal()) {
        qint64 a = l.toInt64(), b = r.toInt64();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (isNum(l) && isNum(r))
        return cmp3(l.toDouble(), r.toDouble());
    if (l.isString() && r.isString()) {
        // Two texts compare by character code even when both look like numbers, so "10" comes
        // before "9".
        int c = QString::compare(l.rawString(), r.rawString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (l.isEmpty() || r.isEmpty())
        return l.isEmpty() && r.isEmpty() ? 0 : Incomparable;
    // The text is converted to suit the other operand: to a date, to -1 or 0 beside a boolean,
    // otherwise to a number.
    if (l.isString() || r.isString()) {
        const PCVariant& s = l.isString() ? l : r;
        const PCVariant& o = l.isString() ? r : l;
        double sd = 0;
        if (o.isDateTime())
            sd = s.toDateTime();
        else if (o.type() == PCVariant::Type::Bool)
            sd = s.toBool() ? -1 : 0;
        else if (!qv::strToFloat(s.rawString(), sd))
            notNumber(s.rawString());
        // Puts the operands back on their own sides, or the sign would flip: "5" against 7 gives
        // -1, and 7 against "5" gives 1.
        return l.isString() ? cmp3(sd, o.toDouble()) : cmp3(o.toDouble(), sd);
    }
    return cmp3(l.toDouble(), r.toDouble());
}

} // namespace

bool compare(int op, const PCVariant& l, const PCVariant& r) {
    // Decided before order() is asked; two nulls therefore also count as different.
    if (l.isNull() || r.isNull())
        return op == PCExpressionPos::tkNotEqual;
    int c = order(l, r);
    switch (op) {
    case PCExpressionPos::tkGreater:
        return c == 1;
    case PCExpressionPos::tkLess:
        return c == -1;
    case PCExpressionPos::tkEqual:
        return c == 0;
    // This test and the next two are written as "not", so Incomparable (2) passes them, while it
    // fails the three tests for an exact result.
    case PCExpressionPos::tkGreaterEqual:
        return c != -1;
    case PCExpressionPos::tkLessEqual:
        return c != 1;
    case PCExpressionPos::tkNotEqual:
        return c != 0;
    default:
        return false;
    }
}

bool truth(const PCVariant& v) {
    return v.toBool();
}

bool conditionHolds(const PCVariant& v) {
    using T = PCVariant::Type;
    switch (v.type()) {
    case T::Bool:
        return v.toBool();
    case T::Int32:
    case T::Int64:
    case T::Double:
    case T::Currency:
        return v.toDouble() != 0;
    case T::String: {
        // "0.0" parses to zero and does not hold; a word other than TRUE, such as "YES", does not
        // hold either.
        const QString t = qv::upTrim(v.toString());
        bool isNumber = false;
        const double n = t.toDouble(&isNumber);
        return isNumber ? n != 0 : t == QLatin1String("TRUE");
    }
    default:
        return false;
    }
}

PCVariant add(const PCVariant& l, const PCVariant& r) {
    // Only the left operand decides on joining: "A" + 5 gives "A5", while 5 + "7" gives 12.
    if (l.isString())
        return PCVariant(l.rawString() + text(r));
    if (!l.isDateTime() && !r.isDateTime())
        return PCVariant(number(l) + number(r));
    return l + r;
}

PCVariant subtract(const PCVariant& l, const PCVariant& r) {
    if (l.isDateTime() || r.isDateTime())
        return l - r;
    return PCVariant(number(l) - number(r));
}

PCVariant multiply(const PCVariant& l, const PCVariant& r) {
    return PCVariant(number(l) * number(r));
}

PCVariant divide(const PCVariant& l, const PCVariant& r) {
    double d = number(r);
    // Tested after conversion, so an empty or null divisor or a text that is no number raises this
    // error too.
    if (d == 0)
        throw Exception(QStringLiteral("被零除"));
    return PCVariant(number(l) / d);
}

PCVariant negate(const PCVariant& v) {
    return -v;
}

PCVariant logicalNot(const PCVariant& v) {
    using T = PCVariant::Type;
    switch (v.type()) {
    case T::Null:
        return v;
    case T::Bool:
        return PCVariant(!v.toBool());
    case T::Empty:
        return PCVariant(-1);
    case T::String: {
        // Only these two words are negated as booleans; other texts go on to the integer
        // complement below.
        QString t = v.rawString().trimmed();
        if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return PCVariant(!v.toBool());
        break;
    }
    default:
        break;
    }
    // A bitwise complement, not a flip of truth: 0 gives -1, 5 gives -6, and only -1 gives 0.
    qint64 i = v.toInt64();
    // The complement of a 32-bit value also fits 32 bits (-2147483648 gives 2147483647), so the
    // int cast loses nothing.
    if (i >= std::numeric_limits<qint32>::min() && i <= std::numeric_limits<qint32>::max())
        return PCVariant(int(~i));
    return PCVariant(qint64(~i));
}

} // namespace pcformula
