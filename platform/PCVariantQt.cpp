/*
 * Converts between PCVariant and QVariant by switching on the type each value carries, with no
 * state of its own. Empty and Null survive the trip to QVariant and back, while Currency returns
 * as Double.
 */
#include "platform/PCVariantQt.h"

#include "platform/QVDateTime.h"

namespace qv {

PCVariant fromQVariant(const QVariant& v) {
    // Must precede the isNull test: an invalid QVariant answers true there as well, so Empty would
    // turn into Null.
    if (!v.isValid())
        return PCVariant();
    if (v.isNull())
        return PCVariant::null();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return PCVariant(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return PCVariant(v.toInt());
    // Unsigned 32-bit values belong with the wide kinds because 4000000000 does not fit an int.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        return PCVariant(qint64(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return PCVariant(v.toDouble());
    case QMetaType::QDateTime:
        return PCVariant::dateTime(toSerial(v.toDateTime()));
    case QMetaType::QDate:
        return PCVariant::dateTime(toSerial(v.toDate()));
    case QMetaType::QTime:
        // A time alone is a fraction of a day: 06:00 gives 21600000 / 86400000 = 0.25.
        return PCVariant::dateTime(v.toTime().msecsSinceStartOfDay() / 86400000.0);
    case QMetaType::QByteArray:
        return PCVariant(QString::fromUtf8(v.toByteArray()));
    default:
        return PCVariant(v.toString());
    }
}

QVariant toQVariant(const PCVariant& v) {
    using T = PCVariant::Type;
    switch (v.type()) {
    case T::Empty:
        return QVariant();
    case T::Null:
        return QVariant::fromValue(nullptr);
    case T::Bool:
        return QVariant(v.rawInt() != 0);
    case T::Int32:
        return QVariant(int(v.rawInt()));
    case T::Int64:
        return QVariant(qlonglong(v.rawInt()));
    case T::Double:
    // Currency holds a scaled integer, so its raw value cannot be handed out as the amount.
    case T::Currency:
        return QVariant(v.toDouble());
    case T::DateTime:
        return QVariant(fromSerial(v.rawDouble()));
    case T::String:
        return QVariant(v.rawString());
    }
    return QVariant();
}

} // namespace qv
