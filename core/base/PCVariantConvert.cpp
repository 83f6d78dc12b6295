/*
 * Converts variants and texts to plain values, testing for an empty input before the variant's own
 * conversion can raise.
 */
#include "core/base/PCVariantConvert.h"

#include "platform/QVText.h"

namespace {
bool noValue(const PCVariant& v) {
    return v.isUnassigned() || (v.isString() && v.rawString().isEmpty());
}
} // namespace

QString VariantToString(const PCVariant& v) {
    return v.isUnassigned() ? QString() : v.toString();
}

int VariantToInt(const PCVariant& v) {
    return noValue(v) ? 0 : v.toInt();
}

double StringToDouble(const QString& s) {
    double d = 0;
    return qv::strToFloat(s, d) ? d : 0;
}

double VariantToDouble(const PCVariant& v) {
    if (v.isUnassigned())
        return 0;
    try {
        // Going through the text form makes "abc" end as 0, while the catch covers a value that
        // has no text form.
        return StringToDouble(VariantToString(v));
    } catch (const std::exception&) {
        return 0;
    }
}

double VariantToDateTime(const PCVariant& v) {
    return noValue(v) ? 0 : v.toDateTime();
}
