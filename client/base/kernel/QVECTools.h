#pragma once
// Value helpers of the client that read empty and null values as "" or 0, and the prompt for a
// value. VariantToInt is the platform core's (the same rule).
#include "core/base/PCVariantConvert.h"
#include "platform/PCVariant.h"

#include <QString>

// "" for an empty or null value; otherwise the value as text.
inline QString VariantToStr(const PCVariant& v) {
    return VariantToString(v);
}

// 0 for the empty text and for a text that is no number; never raises.
inline double StrToFloatOrZero(const QString& text) {
    return StringToDouble(text);
}

class QVECTools {
public:
    QVECTools() = delete;

    // Asks for a value with the prompt window: items are "name=value" joined by "~" and their
    // names are offered; with freeText any typed text is the answer, otherwise the value of the
    // picked name ("" when cancelled).
    static QString PromptForValue(const QString& caption, const QString& label, const QString& items, bool freeText);
};
