/*
 * Converts, calculates with and compares values whose kind is known only at run time. The kind in
 * type_ decides which store counts: i_ for booleans, integers and currency (in ten-thousandths),
 * d_ for doubles and date serials, s_ for text. The binary operators settle Null first, since the
 * conversions to numbers throw on it; + - and * then let arithOf choose the arithmetic and read
 * both operands through those conversions. A value that cannot be converted ends in convError, so
 * callers must expect a VariantConversionError.
 */
#include "platform/PCVariant.h"

#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

#include <cmath>
#include <limits>

namespace {

// Being noreturn lets the switches below end a case with this call, without a break or return
// after it.
[[noreturn]] void convError(PCVariant::Type from, const char* to) {
    throw VariantConversionError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                     .arg(PCVariant::typeName(from), QString::fromLatin1(to)));
}

bool isTextNumber(const QString& s, double& d) {
    return qv::strToFloat(s, d);
}

// Kind of arithmetic to use for two operands.
enum class Arith { Int, Double, Currency, DateTime };

// The operand of higher rank decides for both: date, then double, then currency, then integer. So
// currency with a double is worked out as a double, and currency with the text "3" stays currency.
// Null would rank as double, but the operators return before asking.
Arith arithOf(const PCVariant& a, const PCVariant& b) {
    using T = PCVariant::Type;
    auto rank = [](const PCVariant& v) {
        switch (v.type()) {
        case T::Empty:
        case T::Bool:
        case T::Int32:
        case T::Int64:
            return 0;
        case T::Currency:
            return 1;
        case T::String: {
            // The 9e15 limit lies just below 2^53, up to which a double holds every whole number
            // exactly. The test for a point makes "2.0" a double although its value is whole.
            double d;
            // Text that holds a whole number acts as an integer, anything else as double.
            if (isTextNumber(v.rawString(), d) && d == std::trunc(d) && std::fabs(d) < 9e15 &&
                !v.rawString().contains(QLatin1Char('.')))
                return 0;
            return 2;
        }
        case T::DateTime:
            return 3;
        default:
            return 2;
        }
    };
    int ra = rank(a), rb = rank(b);
    if (ra == 3 || rb == 3)
        return Arith::DateTime;
    if (ra == 2 || rb == 2)
        return Arith::Double;
    if (ra == 1 || rb == 1)
        return Arith::Currency;
    return Arith::Int;
}

// Keeps integer results in the smallest kind that holds them: 2147483647 + 1 comes back as Int64,
// while a small result of Int64 operands comes back as Int32.
PCVariant fromInt(qint64 v) {
    if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
        return PCVariant(int(v));
    return PCVariant(v);
}

} // namespace

// Rounds to four decimals, halves away from zero: 1.23456 becomes 12345.6 and is stored as 12346,
// that is 1.2346.
PCVariant PCVariant::currency(double value) {
    return currencyRaw(qint64(std::llround(value * 10000.0)));
}

QString PCVariant::typeName(Type t) {
    switch (t) {
    case Type::Empty:
        return QStringLiteral("Empty");
    case Type::Null:
        return QStringLiteral("Null");
    case Type::Bool:
        return QStringLiteral("Boolean");
    case Type::Int32:
        return QStringLiteral("Integer");
    case Type::Int64:
        return QStringLiteral("Int64");
    case Type::Double:
        return QStringLiteral("Double");
    case Type::Currency:
        return QStringLiteral("Currency");
    case Type::DateTime:
        return QStringLiteral("Date");
    case Type::String:
        return QStringLiteral("String");
    }
    return QString();
}

bool PCVariant::toBool() const {
    switch (type_) {
    case Type::Empty:
        return false;
    case Type::Null:
        convError(type_, "Boolean");
    case Type::Bool:
    case Type::Int32:
    case Type::Int64:
    // Currency is tested in its raw form, so even 0.0001 counts as true.
    case Type::Currency:
        return i_ != 0;
    case Type::Double:
    case Type::DateTime:
        return d_ != 0;
    case Type::String: {
        QString t = s_.trimmed();
        if (t.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
            return false;
        double d;
        if (isTextNumber(t, d))
            return d != 0;
        convError(type_, "Boolean");
    }
    }
    return false;
}

qint64 PCVariant::toInt64() const {
    switch (type_) {
    case Type::Empty:
        return 0;
    case Type::Null:
        convError(type_, "Int64");
    case Type::Bool:
        return i_ ? -1 : 0;
    case Type::Int32:
    case Type::Int64:
        return i_;
    case Type::Currency:
        // Under the default rounding mode nearbyint takes halves to the even neighbour: 2.5 gives
        // 2 and 3.5 gives 4.
        return qint64(std::nearbyint(double(i_) / 10000.0));
    case Type::Double:
    case Type::DateTime:
        // Casting a double outside the qint64 range is undefined, so NaN, infinities and values
        // close to 2^63 (about 9.223e18) are refused first.
        if (!std::isfinite(d_) || std::fabs(d_) > 9.2e18)
            convError(type_, "Int64");
        return qint64(std::nearbyint(d_));
    case Type::String: {
        bool ok = false;
        // Whole-number text is parsed as an integer first, because a detour through double would
        // lose digits above 2^53: "9007199254740993" would end in 2.
        qint64 v = s_.trimmed().toLongLong(&ok);
        if (ok)
            return v;
        double d;
        if (isTextNumber(s_, d) && std::fabs(d) < 9.2e18)
            return qint64(std::nearbyint(d));
        convError(type_, "Int64");
    }
    }
    return 0;
}

// A value outside 32 bits raises an error instead of being cut down to its low bits.
qint32 PCVariant::toInt() const {
    qint64 v = toInt64();
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        convError(type_, "Integer");
    return qint32(v);
}

double PCVariant::toDouble() const {
    switch (type_) {
    case Type::Empty:
        return 0;
    case Type::Null:
        convError(type_, "Double");
    case Type::Bool:
        return i_ ? -1 : 0;
    case Type::Int32:
    case Type::Int64:
        return double(i_);
    case Type::Currency:
        return double(i_) / 10000.0;
    case Type::Double:
    case Type::DateTime:
        return d_;
    case Type::String: {
        double d;
        if (isTextNumber(s_, d))
            return d;
        convError(type_, "Double");
    }
    }
    return 0;
}

double PCVariant::toDateTime() const {
    switch (type_) {
    case Type::String: {
        double d;
        // Text is tried as a written date first and only then as a plain number, which is taken as
        // the date serial itself.
        if (qv::parseDateTime(s_, d))
            return d;
        if (isTextNumber(s_, d))
            return d;
        convError(type_, "Date");
    }
    case Type::Null:
        convError(type_, "Date");
    default:
        return toDouble();
    }
}

qint64 PCVariant::toCurrencyRaw() const {
    if (type_ == Type::Currency)
        return i_;
    if (isOrdinal())
        return toInt64() * 10000;
    return qint64(std::llround(toDouble() * 10000.0));
}

QString PCVariant::toString() const {
    switch (type_) {
    case Type::Empty:
    // Empty and Null both become a null QString, so the text no longer tells them apart.
    case Type::Null:
        return QString();
    case Type::Bool:
        return i_ ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Int32:
    case Type::Int64:
        return QString::number(i_);
    case Type::Currency:
        return qv::floatToStr(double(i_) / 10000.0);
    case Type::Double:
        return qv::floatToStr(d_);
    case Type::DateTime:
        return qv::formatSerial(d_);
    case Type::String:
        return s_;
    }
    return QString();
}

PCVariant operator+(const PCVariant& a, const PCVariant& b) {
    if (a.isNull() || b.isNull())
        return PCVariant::null();
    // One text operand is enough to join instead of add: "1" + 2 gives "12", whereas "5" - 2 is
    // calculated and gives 3.
    if (a.isString() || b.isString())
        return PCVariant(a.toString() + b.toString());
    if (a.isEmpty() && b.isEmpty())
        return PCVariant(0);
    switch (arithOf(a, b)) {
    case Arith::Int: {
        qint64 r;
        // A sum that does not fit 64 bits is returned as a double, giving up exactness instead of
        // wrapping round.
        if (!__builtin_add_overflow(a.toInt64(), b.toInt64(), &r))
            return fromInt(r);
        return PCVariant(a.toDouble() + b.toDouble());
    }
    case Arith::Currency:
        return PCVariant::currencyRaw(a.toCurrencyRaw() + b.toCurrencyRaw());
    case Arith::DateTime:
        if (a.isDateTime() && b.isDateTime())
            return PCVariant(a.toDouble() + b.toDouble());
        return PCVariant::dateTime(a.toDouble() + b.toDouble());
    case Arith::Double:
        break;
    }
    return PCVariant(a.toDouble() + b.toDouble());
}

PCVariant operator-(const PCVariant& a, const PCVariant& b) {
    if (a.isNull() || b.isNull())
        return PCVariant::null();
    switch (arithOf(a, b)) {
    case Arith::Int: {
        qint64 r;
        if (!__builtin_sub_overflow(a.toInt64(), b.toInt64(), &r))
            return fromInt(r);
        return PCVariant(a.toDouble() - b.toDouble());
    }
    case Arith::Currency:
        return PCVariant::currencyRaw(a.toCurrencyRaw() - b.toCurrencyRaw());
    case Arith::DateTime:
        // The difference of two dates is a plain number of days, 45366.5 - 45365 = 1.5; a date
        // less a number remains a date.
        if (a.isDateTime() && b.isDateTime())
            return PCVariant(a.toDouble() - b.toDouble());
        return PCVariant::dateTime(a.toDouble() - b.toDouble());
    case Arith::Double:
        break;
    }
    return PCVariant(a.toDouble() - b.toDouble());
}

PCVariant operator*(const PCVariant& a, const PCVariant& b) {
    if (a.isNull() || b.isNull())
        return PCVariant::null();
    switch (arithOf(a, b)) {
    case Arith::Int: {
        qint64 r;
        if (!__builtin_mul_overflow(a.toInt64(), b.toInt64(), &r))
            return fromInt(r);
        break;
    }
    // Multiplies the real values, since the product of two raw amounts would carry the factor
    // 10000 twice. The result is rounded to four decimals again: 1.2345 * 1.2345 = 1.52399025
    // becomes 1.5240.
    case Arith::Currency:
        if (a.type() == PCVariant::Type::Currency && b.type() == PCVariant::Type::Currency)
            return PCVariant::currency(a.toDouble() * b.toDouble());
        return PCVariant::currency(a.toDouble() * b.toDouble());
    default:
        break;
    }
    return PCVariant(a.toDouble() * b.toDouble());
}

// The quotient is a double even for integers that divide evenly. Null is settled before the
// divisor is checked, so Null / 0 is Null, while an Empty divisor counts as 0 and throws.
PCVariant operator/(const PCVariant& a, const PCVariant& b) {
    if (a.isNull() || b.isNull())
        return PCVariant::null();
    double d = b.toDouble();
    if (d == 0)
        throw Exception(QStringLiteral("Division by zero"));
    return PCVariant(a.toDouble() / d);
}

PCVariant PCVariant::operator-() const {
    switch (type_) {
    case Type::Null:
        return null();
    case Type::Empty:
        return PCVariant(0);
    case Type::Int32:
    case Type::Int64:
    case Type::Bool:
        // Going through toInt64 turns True into 1, and fromInt widens the negated smallest Int32
        // to Int64.
        return fromInt(-toInt64());
    case Type::Currency:
        return currencyRaw(-i_);
    case Type::DateTime:
        return dateTime(-d_);
    default:
        return PCVariant(-toDouble());
    }
}

// Both operands are rounded to integers before dividing: 7.5 by 2 is 8 / 2 = 4, and a divisor of
// 0.4 becomes 0 and throws. The quotient is cut towards zero, so -7 by 2 gives -3.
PCVariant PCVariant::intDiv(const PCVariant& a, const PCVariant& b) {
    if (a.isNull() || b.isNull())
        return null();
    qint64 d = b.toInt64();
    if (d == 0)
        throw Exception(QStringLiteral("Division by zero"));
    return fromInt(a.toInt64() / d);
}

// Rounds its operands as intDiv does; the remainder takes the sign of the dividend, so -7 mod 2 is
// -1.
PCVariant PCVariant::mod(const PCVariant& a, const PCVariant& b) {
    if (a.isNull() || b.isNull())
        return null();
    qint64 d = b.toInt64();
    if (d == 0)
        throw Exception(QStringLiteral("Division by zero"));
    return fromInt(a.toInt64() % d);
}

// Returns -1, 0 or 1. Null equals Null and sorts before everything else.
int PCVariant::compare(const PCVariant& a, const PCVariant& b, bool ci) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    auto cmpStr = [ci](const QString& x, const QString& y) {
        int c = QString::compare(x, y, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    auto cmpNum = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    // Empty beside a text is compared as an empty text; beside a number it counts as 0.
    bool sa = a.isString() || (a.isEmpty() && b.isString());
    bool sb = b.isString() || (b.isEmpty() && a.isString());
    if (sa && sb)
        return cmpStr(a.toString(), b.toString());
    // With a single text operand the other side sets the reading: "10" against 9 compares as
    // numbers and is greater, though as two texts "10" sorts before "9". Text that cannot be read
    // so makes both sides compare as text.
    if (sa || sb) {
        const PCVariant& s = sa ? a : b;
        const PCVariant& o = sa ? b : a;
        double d;
        double od = o.toDouble();
        // The text may be either operand, so the order of the arguments is restored here to keep
        // the sign right.
        if (o.isDateTime() && qv::parseDateTime(s.rawString(), d))
            return sa ? cmpNum(d, od) : cmpNum(od, d);
        if (isTextNumber(s.rawString(), d))
            return sa ? cmpNum(d, od) : cmpNum(od, d);
        return cmpStr(a.toString(), b.toString());
    }
    // Integers are compared as such because large neighbours above 2^53 can become the same
    // double.
    if (a.isOrdinal() && b.isOrdinal()) {
        qint64 x = a.toInt64(), y = b.toInt64();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.type_ == Type::Currency && b.type_ == Type::Currency)
        return a.i_ < b.i_ ? -1 : (a.i_ > b.i_ ? 1 : 0);
    return cmpNum(a.toDouble(), b.toDouble());
}

bool PCVariant::operator==(const PCVariant& o) const {
    if (isNull() || o.isNull())
        return isNull() && o.isNull();
    try {
        return compare(*this, o) == 0;
    } catch (const Exception&) {
        // A comparison that throws counts as unequal, so callers of == need not handle an
        // Exception from it.
        return false;
    }
}
