#include "appserver/sn/ASSNSvr.h"

#include "appserver/db/ASDBConnection.h"
#include "core/base/PCException.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

namespace {

// Increment first, then read what the increment left: the row is locked (PostgreSQL) or the
// database is (SQLite, whose batches begin IMMEDIATE) from the first statement on, so no other
// transaction can read the same value between the read and the increment.
const QString kIncrement =
    QStringLiteral("update s_serialnumber set currentvalue = currentvalue + 1 where sncode = ? returning currentvalue");
const QString kSet = QStringLiteral("update s_serialnumber set currentvalue = ? where sncode = ?");

bool isNumberType(QVFieldType type) {
    switch (type) {
    case QVFieldType::SmallInt:
    case QVFieldType::Integer:
    case QVFieldType::Word:
    case QVFieldType::AutoInc:
    case QVFieldType::LargeInt:
    case QVFieldType::Float:
    case QVFieldType::Currency:
    case QVFieldType::BCD:
    case QVFieldType::FMTBcd:
        return true;
    default:
        return false;
    }
}

// First column of the first row through a query of its own: the connection's shared query may
// hold rows a caller is still walking.
QString firstValue(ASDBConnection* connection, const QString& sql, const ASParams& params = {}) {
    ASQuery q(connection);
    q.SQL = sql;
    q.Params = params;
    q.Open();
    return q.Eof() ? QString() : q.AsString(0);
}

} // namespace

ASSNSvr::ASSNSvr(ASDBConnection* connection, const QString& eri) : ASAttribute(connection, eri) {}

QString ASSNSvr::SequenceKey(const QString& entityERI, const QString& code) {
    // The form is decided on the code as given: " @X" is an ordinary code.
    if (code.startsWith(QLatin1Char('@')))
        return qv::upTrim(code);
    return PCTools::GetRelativeEntityERI(qv::upTrim(entityERI)) + qv::upTrim(code);
}

void ASSNSvr::ensureRow(const QString& key) {
    // The first use of a key. Another transaction may be making the same row at the same time:
    // the insert then waits for it and yields to its row, so both go on to the guarded increment.
    static const QStringList columns{QStringLiteral("sncode"), QStringLiteral("currentvalue")};
    dbConnection_->ExeSQL(
        dbConnection_->Dialect().insertUnlessKeyExistsStatement(QStringLiteral("s_serialnumber"), columns),
        {PCVariant(key), PCVariant(1)});
}

QString ASSNSvr::drawNumber(const QString& key) {
    ASQuery q(dbConnection_);
    q.SQL = kIncrement;
    q.Params = {PCVariant(key)};
    q.Open();
    if (q.Eof()) {
        ensureRow(key);
        q.Open();
        if (q.Eof())
            throw PCException(etError, QString(), QStringLiteral("ASSNSvr"), QStringLiteral("无法获得SN编号") + key);
    }
    return QString::number(q.Value(0).toInt64() - 1);
}

QString ASSNSvr::GetCurSN(const QString& entityERI, const QString& code) {
    return drawNumber(SequenceKey(entityERI, code));
}

void ASSNSvr::SetCurSN(const QString& entityERI, const QString& code, const QString& value) {
    const QString key = SequenceKey(entityERI, code);
    ensureRow(key);
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    dbConnection_->ExeSQL(kSet, {ok ? PCVariant(number) : PCVariant(value), PCVariant(key)});
}

QString ASSNSvr::GetCurSNField(const QString& tableName, const QString& fieldName, QVFieldType fieldType,
                               const QString& code) {
    const QString table = dbConnection_->QuoteName(tableName);
    const QString field = dbConnection_->QuoteName(fieldName);
    const QString sequence = code.trimmed().isEmpty()
                                 ? QStringLiteral("@") + tableName.trimmed() + QLatin1Char(':') + fieldName.trimmed()
                                 : QStringLiteral("@") + code.trimmed();
    const QString countSQL =
        QStringLiteral(" select count(*) from ") + table + QStringLiteral(" where ") + field + QStringLiteral(" = ?");
    const auto held = [&](const QString& number) {
        const PCVariant value = isNumberType(fieldType) ? PCVariant(number.toLongLong()) : PCVariant(number);
        return firstValue(dbConnection_, countSQL, {value}).toLongLong() > 0;
    };
    QString number = GetCurSN(QString(), sequence);
    if (!held(number))
        return number;
    // The sequence fell behind the column: carry on after the column's largest value.
    const QString next =
        firstValue(dbConnection_, QStringLiteral(" select max(") + field + QStringLiteral(" + 1 ) from ") + table);
    SetCurSN(QString(), sequence, next);
    number = GetCurSN(QString(), sequence);
    if (held(number))
        throw PCException(etError, QString(), QStringLiteral("ASSNSvr"), QStringLiteral("无法获得SN编号") + fieldName);
    return number;
}
