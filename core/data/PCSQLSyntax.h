#pragma once
// The XML model of a SELECT statement in the system's own SQL dialect: columns, tables
// (with LEFT/RIGHT joins), colon parameters of the WHERE clause and the trailing clauses,
// read from statement text and written back, optionally into a new table.
#include <QString>
#include <memory>

class PCXML;

class PCSQLSyntax {
public:
    PCSQLSyntax();
    ~PCSQLSyntax();
    PCSQLSyntax(const PCSQLSyntax&) = delete;
    PCSQLSyntax& operator=(const PCSQLSyntax&) = delete;

    // Field type codes of the data-set library that the literal helpers tell apart.
    enum FieldTypeCode : int {
        ftUnknown = 0,
        ftString = 1,
        ftSmallint = 2,
        ftInteger = 3,
        ftWord = 4,
        ftBoolean = 5,
        ftFloat = 6,
        ftCurrency = 7,
        ftBCD = 8,
        ftDate = 9,
        ftTime = 10,
        ftDateTime = 11,
        ftAutoInc = 14,
        ftMemo = 16,
        ftFixedChar = 23,
        ftWideString = 24,
        ftLargeint = 25,
        ftFMTBcd = 37
    };

    // Parses the statement into the model; keeps the trimmed pre-statement and update table.
    void SetSQL(const QString& sql, const QString& updateTable, const QString& preSQL);
    // The statement written from the model.
    QString GetSQL() const;
    // The statement as SELECT ... into <table> FROM ..., which fills a new table ("#name": a
    // temporary one). The connection's dialect turns it into the engine's CREATE [TEMP] TABLE ... AS.
    // A table that is no plain name raises "错误参数".
    QString GetIntoTableSQL(const QString& table) const;

    static QString FieldSQLStr(const QString& value, int fieldType);
    static QString FormatDateStr(const QString& date);
    static void GetSQLNoParam(QString& preSQL, QString& sql);
    static QString ReplaceParamWithNULL(const QString& sql);

    // The model; null until the first SetSQL.
    std::unique_ptr<PCXML> SQLXML;
    QString PreSQL;
    QString UpdateTable;

private:
    void resetModel();
    QString writeSelect(const QString& afterColumns) const;
};
