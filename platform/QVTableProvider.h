#pragma once
// Writes the change log of a table back to a database table: one bound INSERT, UPDATE or
// DELETE per changed record. UPDATE and DELETE find the row by every in-where field on its
// original value ("IS NULL" for a null original); UPDATE sets the in-update fields that
// changed, INSERT the in-update fields that hold a value. The provider only builds statements
// and bindings; an executor (the server's connection) runs them.
#include "platform/QVTable.h"

#include <functional>

// One statement with the values for its "?" marks, in order, and their field types.
struct QVStatement {
    QString sql;
    QList<PCVariant> params;
    QList<QVFieldType> types;
    bool isEmpty() const { return sql.isEmpty(); }
};

enum class QVUpdateKind { Modify, Insert, Delete };

class QVStatementExecutor {
public:
    virtual ~QVStatementExecutor() = default;
    // Runs the statement and gives the number of rows it affected; raises Exception on failure.
    virtual qint64 execute(const QVStatement& statement) = 0;
    // The value the database generated for the last insert; null when it has none.
    virtual PCVariant lastIdentity() { return PCVariant::null(); }
};

// One record of the change log as the provider's handlers see it.
class QVChangeRecord {
public:
    QVChangeRecord(QVTable& table, quint32 slot);
    QVUpdateKind kind() const { return kind_; }
    QVRecordStatus status() const;
    QVTable& table() const { return table_; }
    int fieldCount() const { return table_.fieldCount(); }
    QVField* findField(const QString& name) const { return table_.findField(name); }
    // The record's values now (for a deleted record, when it was deleted).
    PCVariant value(const QString& field) const;
    // The values when loaded (null for an inserted record).
    PCVariant oldValue(const QString& field) const;
    // The new value where a modified record changed the field, unassigned where it did not.
    PCVariant newValue(const QString& field) const;
    // Writes into the record without logging (identity values and the like).
    void setValue(const QString& field, const PCVariant& v);
    quint32 slot() const { return slot_; }

private:
    int col(const QString& field) const;
    QVTable& table_;
    quint32 slot_;
    QVUpdateKind kind_;
};

class QVTableProvider {
public:
    virtual ~QVTableProvider() = default;
    // Table written; the handler may replace it per apply.
    QString tableName;
    std::function<void(QString& tableName)> onGetTableName;
    // Before each record; setting applied skips it without a statement, and it stays in the
    // change log (a later apply may write it).
    std::function<void(QVChangeRecord& record, QVUpdateKind kind, bool& applied)> beforeUpdateRecord;
    std::function<void(QVChangeRecord& record, QVUpdateKind kind)> afterUpdateRecord;
    // Told of each failed record, with the error.
    std::function<void(QVChangeRecord& record, const Exception& error, QVUpdateKind kind)> onUpdateError;
    // Field that receives the executor's identity value after an insert; empty for none.
    QString identityField;
    // Identifier quotes.
    QChar quoteOpen = QLatin1Char('"');
    QChar quoteClose = QLatin1Char('"');

    // Checks a name (parts separated by "." each [A-Za-z_][A-Za-z0-9_$#]*) and quotes it;
    // raises QVTableError for anything else. A database's own quoting replaces it.
    virtual QString quoteIdentifier(const QString& name) const;

    // Statements for the record of the change record; an update that changes nothing is empty.
    QVStatement insertStatement(const QVChangeRecord& rec, const QString& table) const;
    QVStatement updateStatement(const QVChangeRecord& rec, const QString& table) const;
    QVStatement deleteStatement(const QVChangeRecord& rec, const QString& table) const;

    // Writes the change log in record order. More than maxErrors failures (0: the first;
    // -1: never) stop the apply and leave the change log as it was; otherwise the written
    // records leave the log. Gives the number of failed records.
    int applyUpdates(QVTable& table, QVStatementExecutor& executor, int maxErrors = 0);
    // The message of the first failure of the last apply.
    const QString& errorMessage() const { return error_; }

private:
    void addWhere(const QVChangeRecord& rec, QString& sql, QVStatement& st) const;
    QString error_;
};
