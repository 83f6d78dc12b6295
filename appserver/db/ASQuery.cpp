/*
 * Holds a result in memory and reads it through a cursor: Open hands the query to its connection,
 * setResult stores the fields and rows, and Value reads at the cursor.
 */
#include "appserver/db/ASQuery.h"

#include "appserver/db/ASDBConnection.h"
#include "platform/Exception.h"

void ASQuery::Open() {
    if (!Connection)
        throw Exception(QStringLiteral("查询没有数据库连接"));
    Connection->openQuery(*this);
}

void ASQuery::Close() {
    active_ = false;
    pos_ = 0;
    fields_.clear();
    rows_.clear();
    bytes_.clear();
}

int ASQuery::FindField(const QString& name) const {
    const QString n = name.trimmed();
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

PCVariant ASQuery::Value(int field) const {
    // At the end pos_ equals the row count, so a read there gives an empty value.
    if (pos_ < 0 || pos_ >= rows_.size() || field < 0 || field >= rows_[pos_].size())
        return PCVariant();
    return rows_[pos_][field];
}

PCVariant ASQuery::FieldByName(const QString& name) const {
    const int i = FindField(name);
    if (i < 0)
        throw Exception(QStringLiteral("字段不存在:") + name);
    return Value(i);
}

void ASQuery::setResult(QList<ASQueryField> fields, QList<QList<PCVariant>> rows) {
    fields_ = std::move(fields);
    rows_ = std::move(rows);
    // Bytes are keyed by row and column, so old ones would answer for new rows; setBytes must
    // follow setResult.
    bytes_.clear();
    pos_ = 0;
    active_ = true;
}
