#pragma once
// The system's value type: keeps empty and null apart (QVariant cannot), and gives the
// arithmetic, comparisons and conversions that formulas, fields and scripts rely on.
#include <QString>
#include <QtGlobal>

class PCVariant {
public:
    enum class Type : quint8 { Empty, Null, Bool, Int32, Int64, Double, Currency, DateTime, String };

    PCVariant() = default;
    PCVariant(bool v) : m_type(Type::Bool) { m_i = v ? 1 : 0; }
    PCVariant(int v) : m_type(Type::Int32) { m_i = v; }
    PCVariant(qint64 v) : m_type(Type::Int64) { m_i = v; }
    PCVariant(long v) : m_type(Type::Int64) { m_i = v; }
    PCVariant(double v) : m_type(Type::Double) { m_d = v; }
    PCVariant(const QString& v) : m_type(Type::String), m_s(v) {}
    PCVariant(QString&& v) : m_type(Type::String), m_s(std::move(v)) {}
    PCVariant(const char* v) : m_type(Type::String), m_s(QString::fromUtf8(v)) {}
    PCVariant(const QChar* v, qsizetype n) : m_type(Type::String), m_s(v, n) {}

    static PCVariant null() {
        PCVariant v;
        v.m_type = Type::Null;
        return v;
    }
    static PCVariant dateTime(double serial) {
        PCVariant v;
        v.m_type = Type::DateTime;
        v.m_d = serial;
        return v;
    }
    // Currency keeps four decimals exactly, as a scaled 64-bit integer.
    static PCVariant currency(double value);
    static PCVariant currencyRaw(qint64 scaled) {
        PCVariant v;
        v.m_type = Type::Currency;
        v.m_i = scaled;
        return v;
    }

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool isNull() const { return m_type == Type::Null; }
    // Empty or null: "no value" for the lenient conversions.
    bool isUnassigned() const { return m_type == Type::Empty || m_type == Type::Null; }
    bool isString() const { return m_type == Type::String; }
    bool isNumeric() const {
        return m_type == Type::Bool || m_type == Type::Int32 || m_type == Type::Int64 || m_type == Type::Double ||
               m_type == Type::Currency;
    }
    bool isOrdinal() const { return m_type == Type::Bool || m_type == Type::Int32 || m_type == Type::Int64; }
    bool isDateTime() const { return m_type == Type::DateTime; }

    // Strict conversions: raise VariantConversionError when the value is not of that kind.
    // Empty converts to false / 0 / "" ; null raises for everything but toString (which gives "").
    bool toBool() const;
    qint32 toInt() const;
    qint64 toInt64() const;
    double toDouble() const;
    double toDateTime() const;
    qint64 toCurrencyRaw() const;
    QString toString() const;

    // Raw access for engines that switch on type().
    qint64 rawInt() const { return m_i; }
    double rawDouble() const { return m_d; }
    const QString& rawString() const { return m_s; }

    // Arithmetic with the system's rules: null propagates; text + anything concatenates;
    // other operators convert text to numbers (raising when it is none); integers widen
    // instead of overflowing; date-time +/- number stays a date-time.
    friend PCVariant operator+(const PCVariant& a, const PCVariant& b);
    friend PCVariant operator-(const PCVariant& a, const PCVariant& b);
    friend PCVariant operator*(const PCVariant& a, const PCVariant& b);
    friend PCVariant operator/(const PCVariant& a, const PCVariant& b);
    PCVariant operator-() const;
    static PCVariant intDiv(const PCVariant& a, const PCVariant& b);
    static PCVariant mod(const PCVariant& a, const PCVariant& b);

    // Three-way comparison: null below everything (two nulls equal), empty as 0 or "",
    // texts compared by code unit (caseInsensitive folds case), mixed text/number compares
    // as numbers when the text is one, as texts otherwise.
    static int compare(const PCVariant& a, const PCVariant& b, bool caseInsensitive = false);
    // Same type class and same value (null equals null); no conversion errors.
    bool operator==(const PCVariant& o) const;
    bool operator!=(const PCVariant& o) const { return !(*this == o); }

    static QString typeName(Type t);

private:
    Type m_type = Type::Empty;
    union {
        qint64 m_i = 0;
        double m_d;
    };
    QString m_s;
};
