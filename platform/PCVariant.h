#pragma once
// The system's value type: keeps empty and null apart (QVariant cannot), and gives the
// arithmetic, comparisons and conversions that formulas, fields and scripts rely on.
#include <QString>
#include <QtGlobal>

class PCVariant {
public:
    enum class Type : quint8 { Empty, Null, Bool, Int32, Int64, Double, Currency, DateTime, String };

    PCVariant() = default;
    PCVariant(bool v) : type_(Type::Bool) { i_ = v ? 1 : 0; }
    PCVariant(int v) : type_(Type::Int32) { i_ = v; }
    PCVariant(qint64 v) : type_(Type::Int64) { i_ = v; }
    PCVariant(long v) : type_(Type::Int64) { i_ = v; }
    PCVariant(double v) : type_(Type::Double) { d_ = v; }
    PCVariant(const QString& v) : type_(Type::String), s_(v) {}
    PCVariant(QString&& v) : type_(Type::String), s_(std::move(v)) {}
    PCVariant(const char* v) : type_(Type::String), s_(QString::fromUtf8(v)) {}
    PCVariant(const QChar* v, qsizetype n) : type_(Type::String), s_(v, n) {}

    static PCVariant null() {
        PCVariant v;
        v.type_ = Type::Null;
        return v;
    }
    static PCVariant dateTime(double serial) {
        PCVariant v;
        v.type_ = Type::DateTime;
        v.d_ = serial;
        return v;
    }
    // Currency keeps four decimals exactly, as a scaled 64-bit integer.
    static PCVariant currency(double value);
    static PCVariant currencyRaw(qint64 scaled) {
        PCVariant v;
        v.type_ = Type::Currency;
        v.i_ = scaled;
        return v;
    }

    Type type() const { return type_; }
    bool isEmpty() const { return type_ == Type::Empty; }
    bool isNull() const { return type_ == Type::Null; }
    // Empty or null: "no value" for the lenient conversions.
    bool isUnassigned() const { return type_ == Type::Empty || type_ == Type::Null; }
    bool isString() const { return type_ == Type::String; }
    bool isNumeric() const {
        return type_ == Type::Bool || type_ == Type::Int32 || type_ == Type::Int64 || type_ == Type::Double ||
               type_ == Type::Currency;
    }
    bool isOrdinal() const { return type_ == Type::Bool || type_ == Type::Int32 || type_ == Type::Int64; }
    bool isDateTime() const { return type_ == Type::DateTime; }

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
    qint64 rawInt() const { return i_; }
    double rawDouble() const { return d_; }
    const QString& rawString() const { return s_; }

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
    Type type_ = Type::Empty;
    union {
        qint64 i_ = 0;
        double d_;
    };
    QString s_;
};
