/*
 * Decides how field values are judged, written into SQL text and converted from text, with the
 * field type choosing the rule in each case. Blob contents travel as base64 text in both
 * directions. Conversions that cannot read their input throw VariantConversionError and return no
 * substitute value.
 */
#include "core/base/PCCompressor.h"
#include "core/tools/PCTools.h"

#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

namespace {

// Quotes the text as the caller gave it, before trimming, so the message shows the blanks too.
[[noreturn]] void conversionError(const QString& text, const char* what) {
    throw VariantConversionError(QLatin1Char('\'') + text + QStringLiteral("' is not a valid ") + QLatin1String(what));
}

} // namespace

// A missing field counts as empty, and so do a text of blanks and a zero in the numeric types
// listed here; a caller cannot tell a stored 0 from null by this result.
bool PCTools::IsEmptyField(const QVField* field) {
    if (!field || field->isNull())
        return true;
    switch (field->type()) {
    case QVFieldType::String:
        return qv::trimStr(field->asString()).isEmpty();
    case QVFieldType::SmallInt:
    case QVFieldType::Integer:
    case QVFieldType::Float:
    case QVFieldType::Currency:
    case QVFieldType::BCD:
        return field->asFloat() == 0;
    default:
        return false; // dates and every other type: empty only when null
    }
}

bool PCTools::IsNumberFieldType(QVFieldType type) {
    switch (type) {
    case QVFieldType::SmallInt:
    case QVFieldType::Integer:
    case QVFieldType::Float:
    case QVFieldType::Currency:
    case QVFieldType::BCD:
    case QVFieldType::LargeInt:
    case QVFieldType::FMTBcd:
        return true;
    default:
        return false;
    }
}

// The types of IsNumberFieldType without the integer ones.
bool PCTools::IsFloatFieldType(QVFieldType type) {
    return type == QVFieldType::Float || type == QVFieldType::Currency || type == QVFieldType::BCD ||
           type == QVFieldType::FMTBcd;
}

QString PCTools::FieldSQLStr(const QString& value, QVFieldType type) {
    switch (type) {
    case QVFieldType::String:
    case QVFieldType::FixedChar:
    case QVFieldType::WideString:
    case QVFieldType::Memo:
    case QVFieldType::Date:
    case QVFieldType::Time:
    case QVFieldType::DateTime:
        // Inner quotes are doubled so that they do not end the literal: O'Brien becomes
        // 'O''Brien'. The replacement runs on a copy because QString::replace changes its object.
        return QLatin1Char('\'') + QString(value).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    default:
        return value;
    }
}

// An empty text gives an empty variant for every type. The test comes before trimming, so a text
// of blanks for an integer field is not empty and ends in the conversion error.
PCVariant PCTools::ToType(const QString& value, QVFieldType type) {
    if (value.isEmpty())
        return PCVariant();
    switch (type) {
    case QVFieldType::SmallInt:
    case QVFieldType::Integer: {
        bool ok = false;
        // A fraction or a number beyond the range of int clears ok and throws; nothing is rounded
        // or cut.
        const int v = qv::trimStr(value).toInt(&ok);
        if (!ok)
            conversionError(value, "integer value");
        return PCVariant(v);
    }
    case QVFieldType::Float:
    case QVFieldType::BCD:
    case QVFieldType::Currency: {
        double v = 0;
        if (!qv::strToFloat(qv::trimStr(value), v))
            conversionError(value, "floating point value");
        // Currency shares the parsing of the other two but keeps its own variant type.
        return type == QVFieldType::Currency ? PCVariant::currency(v) : PCVariant(v);
    }
    case QVFieldType::Date:
    case QVFieldType::Time:
    case QVFieldType::DateTime: {
        double serial = 0;
        if (!qv::parseDateTime(value, serial))
            conversionError(value, "date and time");
        return PCVariant::dateTime(serial);
    }
    default:
        return PCVariant(value);
    }
}

// Base64 lets arbitrary bytes, zeros included, pass through a QString. The field is used without a
// test and must not be null.
QString PCTools::BlobFieldContentToString(const QVField* field) {
    return QString::fromLatin1(PCCompressor::encodeBase64(field->asBytes()));
}

// The counterpart of BlobFieldContentToString; Latin-1 is enough because base64 consists of ASCII
// characters.
void PCTools::BlobFieldStringToContent(QVField* field, const QString& text) {
    const QByteArray bytes = PCCompressor::decodeBase64(text.toLatin1());
    field->setAsBytes(bytes);
}
