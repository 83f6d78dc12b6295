#pragma once
// Field-type codes of the system. The numbers are the ones stored in metadata (DATATYPE,
// DATETYPE) and exchanged with the server, so they never change; this is the one list.
#include <QtGlobal>

enum class QVFieldType : quint8 {
    Unknown = 0,
    String = 1,   // text of a declared size
    SmallInt = 2, // 16-bit integer
    Integer = 3,  // 32-bit integer
    Word = 4,     // unsigned 16-bit integer
    Boolean = 5,
    Float = 6,    // double
    Currency = 7, // four decimals exactly (scaled 64-bit integer)
    BCD = 8,      // fixed-point decimal, kept as double
    Date = 9,
    Time = 10,
    DateTime = 11,
    Bytes = 12,
    VarBytes = 13,
    AutoInc = 14, // 32-bit integer the database generates
    Blob = 15,
    Memo = 16,    // long text
    Graphic = 17, // picture bytes
    FmtMemo = 18,
    ParadoxOle = 19,
    DBaseOle = 20,
    TypedBinary = 21,
    Cursor = 22,
    FixedChar = 23,  // text of a fixed size
    WideString = 24, // Unicode text
    LargeInt = 25,   // 64-bit integer
    ADT = 26,
    Array = 27,
    Reference = 28,
    DataSet = 29,
    OraBlob = 30,
    OraClob = 31,
    Variant = 32,
    Interface = 33,
    IDispatch = 34,
    Guid = 35, // GUID text
    TimeStamp = 36,
    FMTBcd = 37, // fixed-point decimal of large precision, kept as double
};

// How a column of the type is stored in a table: one compact typed array per column.
enum class QVStorage : quint8 { Int8, Int16, Int32, Int64, Double, Text, Bytes };

namespace qvft {

inline constexpr int code(QVFieldType t) {
    return int(t);
}
inline constexpr bool isValidCode(int c) {
    return c >= 0 && c <= int(QVFieldType::FMTBcd);
}

inline constexpr QVStorage storageOf(QVFieldType t) {
    switch (t) {
    case QVFieldType::Boolean:
        return QVStorage::Int8;
    case QVFieldType::SmallInt:
    case QVFieldType::Word:
        return QVStorage::Int16;
    case QVFieldType::Integer:
    case QVFieldType::AutoInc:
        return QVStorage::Int32;
    case QVFieldType::LargeInt:
    case QVFieldType::Currency:
        return QVStorage::Int64;
    case QVFieldType::Float:
    case QVFieldType::BCD:
    case QVFieldType::FMTBcd:
    case QVFieldType::Date:
    case QVFieldType::Time:
    case QVFieldType::DateTime:
    case QVFieldType::TimeStamp:
        return QVStorage::Double;
    case QVFieldType::Bytes:
    case QVFieldType::VarBytes:
    case QVFieldType::Blob:
    case QVFieldType::Graphic:
    case QVFieldType::TypedBinary:
    case QVFieldType::ParadoxOle:
    case QVFieldType::DBaseOle:
    case QVFieldType::OraBlob:
        return QVStorage::Bytes;
    default:
        return QVStorage::Text;
    }
}

inline constexpr bool isInteger(QVFieldType t) {
    return t == QVFieldType::SmallInt || t == QVFieldType::Integer || t == QVFieldType::Word ||
           t == QVFieldType::AutoInc || t == QVFieldType::LargeInt;
}
inline constexpr bool isFloat(QVFieldType t) {
    return t == QVFieldType::Float || t == QVFieldType::Currency || t == QVFieldType::BCD || t == QVFieldType::FMTBcd;
}
inline constexpr bool isNumber(QVFieldType t) {
    return isInteger(t) || isFloat(t);
}
inline constexpr bool isDateTime(QVFieldType t) {
    return t == QVFieldType::Date || t == QVFieldType::Time || t == QVFieldType::DateTime ||
           t == QVFieldType::TimeStamp;
}
inline constexpr bool isText(QVFieldType t) {
    return storageOf(t) == QVStorage::Text;
}
// Large objects: binary, memo and picture fields.
inline constexpr bool isBlob(QVFieldType t) {
    switch (t) {
    case QVFieldType::Blob:
    case QVFieldType::Memo:
    case QVFieldType::Graphic:
    case QVFieldType::FmtMemo:
    case QVFieldType::ParadoxOle:
    case QVFieldType::DBaseOle:
    case QVFieldType::TypedBinary:
    case QVFieldType::OraBlob:
    case QVFieldType::OraClob:
        return true;
    default:
        return false;
    }
}

} // namespace qvft
