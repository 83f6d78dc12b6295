#pragma once
// A query on an enterprise database: a statement, its bound values and the rows it gave,
// read with a cursor. The connection opens it (with its row and time limits); callers
// read the rows afterwards, as many server services do.
#include "platform/PCVariant.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class ASDBConnection;

using ASParams = QList<PCVariant>;

struct ASQueryField {
    QString name;
    int metaType = 0; // QMetaType id of the column as the driver reports it
    // The system's field-type code (DATATYPE): 1 string, 3 integer, 5 boolean, 6 float (numeric
    // and decimal columns too), 9 date, 10 time, 11 date and time, 15 blob, 16 memo, 25 large integer.
    int dataType = 1;
    int length = -1;
    int precision = -1;
    // Where the column comes from, read only for a query that asks (WithOrigins); empty for a
    // computed column.
    QString baseTable;
    QString baseColumn;
    QString declaredType;
};

class ASQuery {
public:
    ASQuery() = default;
    explicit ASQuery(ASDBConnection* connection) : Connection(connection) {}

    ASDBConnection* Connection = nullptr;
    QString SQL;
    ASParams Params;
    int MaxRecords = 0;       // 0: every row
    int CommandTimeout = 0;   // seconds, 0: no limit
    bool WithOrigins = false; // fill each field's base table, base column and declared type
    // Set before the statement runs: binary values also keep their bytes, which Value (a text)
    // cannot carry unchanged.
    bool KeepBytes = false;

    // Runs SQL on Connection (RetrieveDS of the connection) and stands on the first row.
    void Open();
    void Close();
    bool Active() const { return active_; }

    int RecordCount() const { return int(rows_.size()); }
    int RecNo() const { return pos_; }
    bool Eof() const { return pos_ >= rows_.size(); }
    bool Bof() const { return pos_ <= 0; }
    void First() { pos_ = 0; }
    void Next() {
        if (pos_ < rows_.size())
            ++pos_;
    }
    void Prior() {
        if (pos_ > 0)
            --pos_;
    }
    void Last() { pos_ = rows_.isEmpty() ? 0 : int(rows_.size()) - 1; }

    int FieldCount() const { return int(fields_.size()); }
    const ASQueryField& Field(int i) const { return fields_.at(i); }
    const QList<ASQueryField>& Fields() const { return fields_; }
    // Index of the field named so (case ignored), -1 when none.
    int FindField(const QString& name) const;
    // Value of a field in the current row; empty when there is no current row.
    PCVariant Value(int field) const;
    // Raises "字段不存在:" and the name when the result has no such field.
    PCVariant FieldByName(const QString& name) const;
    QString AsString(int field) const { return Value(field).toString(); }
    QString AsString(const QString& name) const { return FieldByName(name).toString(); }
    const QList<QList<PCVariant>>& Rows() const { return rows_; }
    // With KeepBytes: the field of the current row holds a binary value, and its bytes.
    bool IsBytes(int field) const { return bytes_.contains(bytesKey(field)); }
    QByteArray Bytes(int field) const { return bytes_.value(bytesKey(field)); }

    // Used by the connection when it has run the statement.
    void setResult(QList<ASQueryField> fields, QList<QList<PCVariant>> rows);
    void setBytes(int row, int field, const QByteArray& bytes) { bytes_.insert(qint64(row) << 32 | field, bytes); }

private:
    qint64 bytesKey(int field) const { return qint64(pos_) << 32 | field; }

    bool active_ = false;
    int pos_ = 0;
    QList<ASQueryField> fields_;
    QList<QList<PCVariant>> rows_;
    QHash<qint64, QByteArray> bytes_;
};
