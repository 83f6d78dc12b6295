// What the connection answers from the database catalogue: tables, procedures, columns and
// foreign keys, the entity of a table, temporary key tables, column types, and a few lookups of
// the system tables. The engine's catalogue statements come from the dialect; every name and
// value a caller gives is bound or checked and quoted.
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASIDList.h"
#include "appserver/db/ASStoreProcRegistry.h"

#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCSQLSyntax.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Statements bind at most this many values, far below what either engine accepts.
constexpr int kValuesPerStatement = 500;

// Rows of a catalogue statement: every row, whatever the connection's row limit.
QList<QList<PCVariant>> catalogueRows(ASDBConnection& connection, ASDialect::Catalogue which, const QString& table) {
    // MaxRecords is left unset here, unlike in GetEmployeeDescribe, which is what keeps the row
    // limit out. The trimmed table name is the only bound value.
    ASQuery q(&connection);
    q.SQL = connection.Dialect().catalogueStatement(which);
    q.Params = {qv::trimStr(table)};
    q.CommandTimeout = connection.MaxTime();
    connection.openQuery(q);
    return q.Rows();
}

// The catalogue row of the column (name compared trimmed and upper-cased), or none.
const QList<PCVariant>* columnRow(const QList<QList<PCVariant>>& rows, const QString& column) {
    // The result points into the caller's rows, so that list must outlive it. Column 0 of a
    // catalogue row holds the column name.
    const QString want = qv::upTrim(column);
    for (const QList<PCVariant>& row : rows)
        if (qv::upTrim(row.value(0).toString()) == want)
            return &row;
    return nullptr;
}

// The flag is compared as text, so an empty or missing cell counts as "accepts nulls". It sits at
// column 1 of a Columns row and at column 4 of a ForeignKeys row.
bool acceptsNoNulls(const QList<PCVariant>& row, int at) {
    return row.value(at).toString().trimmed() == QLatin1String("1");
}

} // namespace

namespace {

// The database a connection reaches, as the procedure registry keys it: the database file.
QString procedureDatabase(const ASDBConnection& connection) {
    // The absolute path lets texts that spell one file differently share their procedures. Without
    // a file the whole connection text is the key, so two different texts then have separate
    // procedures.
    const QStringList files = connection.Dialect().databaseFiles(connection.ConnectionText());
    return files.isEmpty() ? connection.ConnectionText() : QFileInfo(files.first()).absoluteFilePath();
}

} // namespace

// Both sides of the name comparison are trimmed and upper-cased, while the type column is compared
// as stored. Text that is not a number converts to 0 and so means "does not exist".
bool ASDBConnection::DBObjectExists(const QString& name, const QString& type) {
    const QString count = GetValue(QStringLiteral(" SELECT count(*) FROM   sysobjects         where type=? and "
                                                  "RTrim(Upper(name))=?"),
                                   {qv::upTrim(type), qv::upTrim(name)});
    return count.trimmed().toLongLong() > 0;
}

bool ASDBConnection::TableExists(const QString& name) {
    return DBObjectExists(name, QStringLiteral("U"));
}

// Must look where CallStoreProc will look: in the process registry under the same database key, or
// in the engine's own sysobjects.
bool ASDBConnection::StoreProcExists(const QString& name) {
    if (dialect_.keepsProceduresInProcess())
        return ASStoreProcRegistry::Find(procedureDatabase(*this), name).has_value();
    return DBObjectExists(name, QStringLiteral("P"));
}

void ASDBConnection::RegisterStoreProc(const QString& name, const QString& script) {
    if (!dialect_.keepsProceduresInProcess())
        throw Exception(QStringLiteral("存储过程必须在数据库中创建:") + name);
    ASStoreProcRegistry::Register(procedureDatabase(*this), name, script);
}

// Where the engine keeps procedures, the call goes to it as one statement. Otherwise the
// registered script is split and run statement by statement on this connection. Either way a
// result that is not a whole number comes back as 0.
int ASDBConnection::CallStoreProc(const QString& name, int errorContinue) {
    if (!dialect_.keepsProceduresInProcess())
        return GetValue(dialect_.procedureCallStatement(name), {PCVariant(errorContinue)}).trimmed().toInt();
    const std::optional<QString> script = ASStoreProcRegistry::Find(procedureDatabase(*this), name);
    if (!script)
        throw Exception(QStringLiteral("存储过程不存在:") + name.trimmed());
    // Each ":errorcontinue" becomes a bound value; the last statement gives the return value.
    QList<ASSQLTokens> statements = ASSQLSplitter::splitStatements(ASSQLSplitter::tokenize(*script));
    QString value;
    for (qsizetype s = 0; s < statements.size(); ++s) {
        ASSQLTokens& st = statements[s];
        int count = 0;
        // Size is read again on each pass because a match removes the word after the colon. The
        // word must follow its colon without a space. Indexes restart at 0 in each statement: one
        // that names :errorcontinue twice gets parameters 0 and 1, and count ends at 2.
        for (qsizetype i = 0; i + 1 < st.size(); ++i) {
            if (st[i].isPunct(":") && st[i + 1].isWord("errorcontinue") && !st[i + 1].hasSpace()) {
                st[i].kind = ASSQLToken::Param;
                st[i].text = QStringLiteral("?");
                st[i].paramIndex = count++;
                st.remove(i + 1);
            }
        }
        const QString sql = ASSQLSplitter::render(st);
        // One copy of errorContinue for each placeholder of this statement; with none, the list is
        // empty.
        const ASParams values(count, PCVariant(errorContinue));
        if (s + 1 == statements.size())
            value = GetValue(sql, values);
        else
            ExeSQL(sql, values);
    }
    return value.trimmed().toInt();
}

// Entries read "name=TRUE" when the column refuses nulls: a row starting ("ecode", "1") gives
// "ecode=TRUE". GetRefColDefOfTable uses the opposite sense, where TRUE means nulls are accepted.
void ASDBConnection::GetColumnsOfTable(const QString& table, PCStringList* list) {
    list->Clear();
    for (const QList<PCVariant>& row : catalogueRows(*this, ASDialect::Catalogue::Columns, table))
        list->Add(row.value(0).toString() + QLatin1Char('=') +
                  (acceptsNoNulls(row, 1) ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
}

// Each entry is "c0=c1.c2.c3.flag", built from the first four cells of the row and its null flag.
// The rows are fetched before the list is cleared, so a failing query leaves the caller's list as
// it was.
void ASDBConnection::GetRefColDefOfTable(const QString& table, PCStringList* list) {
    const QList<QList<PCVariant>> rows = catalogueRows(*this, ASDialect::Catalogue::ForeignKeys, table);
    list->Clear();
    for (const QList<PCVariant>& row : rows)
        list->Add(row.value(0).toString() + QLatin1Char('=') + row.value(1).toString() + QLatin1Char('.') +
                  row.value(2).toString() + QLatin1Char('.') + row.value(3).toString() + QLatin1Char('.') +
                  (acceptsNoNulls(row, 4) ? QStringLiteral("FALSE") : QStringLiteral("TRUE")));
}

QString ASDBConnection::GetEntityOfTable(const QString& table) {
    return GetValue(QStringLiteral("   SELECT s_entity.ecode  as entitycode  FROM s_entity,   s_table WHERE ( "
                                   "s_entity.entityid = s_table.entityid and upper(rtrim(s_table.ecode)) = ? ) "),
                    {qv::upTrim(table)});
}

namespace {

// A key table filled with the values: "#NAME" and "##NAME" stay words that the dialect turns into
// its temporary tables, other names are quoted; the key is named after the table without its
// first two characters.
void createKeyTable(ASDBConnection& connection, const QString& table, const QString& column, const QString& type,
                    const ASParams& values) {
    // Only names that match go into the statement unquoted, so the pattern must stay strict:
    // "#ids" and "##ids" match, while "###ids" and "#1a" do not and are quoted.
    static const QRegularExpression temporary(QStringLiteral("^#{1,2}[A-Za-z_][A-Za-z0-9_$]*$"));
    const QString name = qv::trimStr(table);
    const QString quoted = temporary.match(name).hasMatch() ? name : connection.QuoteName(name);
    // "##KEYS" gives the key name "KEYStempidid", and "#KEYS" gives "EYStempidid".
    const QString key = connection.QuoteName(name.mid(2) + QStringLiteral("tempidid"));
    // Column and type enter the statement as they are, so callers must pass fixed words, as both
    // callers below do. The primary key makes a repeated value fail at the insert, when the table
    // already exists.
    connection.ExeSQL(QStringLiteral(" create table ") + quoted + QStringLiteral("( ") + column + QStringLiteral("  ") +
                      type + QStringLiteral(" , constraint ") + key + QStringLiteral(" primary key (") + column +
                      QStringLiteral("))"));
    // Each "(?)" is one row. 1200 values go in as 500, 500 and 200; an empty list leaves the table
    // created but empty.
    for (qsizetype from = 0; from < values.size(); from += kValuesPerStatement) {
        const ASParams part = values.mid(from, kValuesPerStatement);
        connection.ExeSQL(QStringLiteral(" insert into ") + quoted + QStringLiteral(" (") + column +
                              QStringLiteral(") values") + QStringList(part.size(), QStringLiteral("(?)")).join(','),
                          part);
    }
}

} // namespace

// All items are converted before createKeyTable runs, so an exception from the conversion leaves
// no table behind.
void ASDBConnection::CreateIDTableFromList(const QString& table, const QString& ids) {
    ASParams values;
    const PCStringList items(ids);
    for (int i = 0; i < items.Count(); ++i)
        values.append(PCVariant(ASIDList::wholeNumber(items[i])));
    createKeyTable(*this, table, QStringLiteral("ID"), QStringLiteral("int"), values);
}

// Codes are bound exactly as the list gives them, without trimming, into a 16-character key
// column.
void ASDBConnection::CreateECodeTableFromList(const QString& table, const QString& codes) {
    ASParams values;
    const PCStringList items(codes);
    for (int i = 0; i < items.Count(); ++i)
        values.append(PCVariant(items[i]));
    createKeyTable(*this, table, QStringLiteral("ecode"), QStringLiteral("varchar(16)"), values);
}

// A table without catalogue rows ends in the same exception as an unknown column.
bool ASDBConnection::ColumnNullable(const QString& table, const QString& column) {
    const QList<QList<PCVariant>> rows = catalogueRows(*this, ASDialect::Catalogue::Columns, table);
    const QList<PCVariant>* row = columnRow(rows, column);
    if (!row)
        throw Exception(QStringLiteral("列不存在"));
    return !acceptsNoNulls(*row, 1);
}

int ASDBConnection::GetColumnFieldType(const QString& table, const QString& column) {
    // The statement checks both names and gives the column's description; the catalogue its
    // declared type, which says more than the driver's value type (dates kept as text).
    ASQuery q(this);
    // The condition 1=0 returns no rows but still describes the column, and the engine rejects an
    // unknown table or column here.
    q.SQL = QStringLiteral("select ") + QuoteName(column) + QStringLiteral(" from ") + QuoteName(table) +
            QStringLiteral(" where 1=0 ");
    q.CommandTimeout = maxTime_;
    openQuery(q);
    const QList<QList<PCVariant>> rows = catalogueRows(*this, ASDialect::Catalogue::Columns, table);
    const QList<PCVariant>* row = columnRow(rows, column);
    // A missing row and a declared type that maps to nothing both give Unknown, and the type
    // reported with the query above is used instead.
    const QVFieldType declared = row ? ASDialect::fieldTypeOfDeclared(row->value(2).toString()) : QVFieldType::Unknown;
    if (declared != QVFieldType::Unknown)
        return qvft::code(declared);
    return q.FieldCount() > 0 ? q.Field(0).dataType : qvft::code(QVFieldType::Unknown);
}

// Runs the syntax's own query and copies the type, precision and size of each result field into
// the COLS elements of its XML. The pre-statements go in front of the query in one text, since it
// may depend on them.
void ASDBConnection::UpdateColDBType(PCSQLSyntax* syntax) {
    QString pre = syntax->PreSQL;
    QString sql = syntax->GetSQL();
    PCSQLSyntax::GetSQLNoParam(pre, sql);
    const QString text = pre.trimmed().isEmpty() ? sql : pre + QStringLiteral(" \r ") + sql;
    ASQuery q(this);
    RetrieveDS(text, &q);
    const XMLNode cols = syntax->SQLXML->GetSubNode(QStringLiteral("COLS"));
    for (XMLNode col = cols.FirstChild(); col; col = col.NextSibling()) {
        if (!col.IsElement())
            continue;
        const QString code = col.Attributes(QStringLiteral("CODE"));
        const int at = q.FindField(code);
        // Columns before the missing one have already been updated when this throws.
        if (at < 0)
            throw Exception(QStringLiteral("字段不存在:") + code);
        const ASQueryField& f = q.Field(at);
        col.SetAttribute(QStringLiteral("DATATYPE"), QString::number(f.dataType));
        // Negative values are written as 0, so a precision of -1 becomes "0".
        col.SetAttribute(QStringLiteral("PRECISION"), QString::number(qMax(f.precision, 0)));
        col.SetAttribute(QStringLiteral("SIZE"), QString::number(qMax(f.length, 0)));
    }
}

// Gives "ename(ecode)", or an empty string when no employee has the id.
QString ASDBConnection::GetEmployeeDescribe(const QString& employeeID) {
    ASQuery q(this);
    q.SQL = QStringLiteral(" select ecode,ename from s_employee where employeeid = ?");
    q.Params = {PCVariant(ASIDList::wholeNumber(employeeID))};
    q.CommandTimeout = maxTime_;
    q.MaxRecords = maxRow_;
    openQuery(q);
    q.First();
    if (q.Eof())
        return QString();
    return q.AsString(1) + QLatin1Char('(') + q.AsString(0) + QLatin1Char(')');
}

// Blank parts are dropped, so "A, ,B" binds A and B. Ids come in the order the engine returns
// them, not in that of the codes, and a code without a role adds nothing, so the result cannot be
// matched to the input by position.
QString ASDBConnection::GetRoleID(const QString& codes) {
    ASParams values;
    for (const QString& code : codes.split(QLatin1Char(',')))
        if (!qv::trimStr(code).isEmpty())
            values.append(PCVariant(qv::trimStr(code)));
    if (values.isEmpty())
        return QString();
    QStringList ids;
    // A code repeated within one statement gives its role once, but repeated across two statements
    // it gives the role twice.
    for (qsizetype from = 0; from < values.size(); from += kValuesPerStatement) {
        const ASParams part = values.mid(from, kValuesPerStatement);
        ASQuery q(this);
        q.SQL = QStringLiteral(" select roleid from s_role where ecode in (") +
                QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QStringLiteral(")");
        q.Params = part;
        q.CommandTimeout = maxTime_;
        openQuery(q);
        for (q.First(); !q.Eof(); q.Next())
            ids.append(q.AsString(0));
    }
    return ids.join(QLatin1Char('~'));
}

QString ASDBConnection::GetDBServerName() {
    // Upper-casing first lets "(local)" in any case match the test below, which swaps it for this
    // machine's name. Other names are returned in upper case.
    const QString server = qv::upTrim(dialect_.serverName(db_.hostName()));
    if (server.isEmpty())
        throw Exception(QStringLiteral("无法获得数据库服务器的名称"));
    if (server == QLatin1String("(LOCAL)"))
        return PCTools::GetLocalHostName();
    return server;
}
