// SQL analysis for the model designer: a data set's statement, run with every parameter as NULL,
// described column by column with its type, base table and column, and the dictionary's name.
#include "appserver/db/ASDBConnection.h"
#include "appserver/meta/ASMetaSvr.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/data/PCSQLSyntax.h"
#include "platform/QVFieldType.h"

#include <algorithm>

QString ASMetaSvr::ParseSQL(QString& preSQL, QString& sql, const QString& updateTableName) {
    Q_UNUSED(updateTableName);
    QString pre = preSQL;
    QString statement = sql;
    PCSQLSyntax::GetSQLNoParam(pre, statement);
    if (!pre.trimmed().isEmpty()) {
        if (dbConnection_->getIsOracle())
            dbConnection_->ExeSQL(pre);
        else
            statement = pre + QStringLiteral("  ") + statement;
    }
    ASQuery q(dbConnection_);
    q.SQL = statement;
    q.WithOrigins = true;
    q.MaxRecords = 1; // only the description of the columns is read
    q.CommandTimeout = dbConnection_->MaxTime();
    q.Open();

    PCXML doc(QStringLiteral("<SQL> <COLS/><TABLES/><WHERE/> <PARAMS/> <ORDERBY/><GROUPBY/> </SQL>"));
    const XMLNode root = doc.DocumentElement();
    const XMLNode cols = root.FindNode(QStringLiteral("COLS"));
    const XMLNode tables = root.FindNode(QStringLiteral("TABLES"));
    QStringList listed;
    for (const ASQueryField& field : q.Fields()) {
        const XMLNode col = cols.AddChild(QStringLiteral("COL"));
        // The declared type says more than the driver's value type (date-times kept as text).
        const QVFieldType declared = ASDialect::fieldTypeOfDeclared(field.declaredType);
        const int dataType = declared != QVFieldType::Unknown ? qvft::code(declared) : field.dataType;
        col.SetAttribute(QStringLiteral("CODE"), field.name);
        col.SetAttribute(QStringLiteral("DATATYPE"), QString::number(dataType));
        col.SetAttribute(QStringLiteral("PRECISION"), QString::number(std::max(field.precision, 0)));
        col.SetAttribute(QStringLiteral("SIZE"), QString::number(std::max(field.length, 0)));
        const QString table = field.baseTable;
        const QString column = field.baseColumn;
        if (!table.isEmpty() && !listed.contains(table, Qt::CaseInsensitive)) {
            listed << table;
            tables.AddChild(QStringLiteral("TABLE")).SetAttribute(QStringLiteral("CODE"), table);
        }
        if (!table.isEmpty() && !column.isEmpty())
            col.SetAttribute(QStringLiteral("DBNAME"), table + QLatin1Char('.') + column);
        if (const XMLNode entry = GetColDefNode(table, column)) {
            col.SetAttribute(QStringLiteral("NAME"), entry.Attributes(QStringLiteral("NAME")));
            col.SetAttribute(QStringLiteral("VISIBLE"), entry.Attributes(QStringLiteral("VISIBLE")));
        }
    }
    return doc.documentText();
}
