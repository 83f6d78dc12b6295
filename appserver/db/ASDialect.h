#pragma once
// The one place that knows the database engines. Statements arrive in the form of the
// connection's branch ("MS" or "OR"); where such a statement cannot run on the engine
// (getdate, CONVERT, #temp tables, SELECT INTO, "alias = expr", sysobjects, dual, sysdate,
// NVL, @@Identity, IF NOT EXISTS ... INSERT, TOP n ...), the rewrite gives the engine's form.
#include "appserver/db/ASSQLSplitter.h"
#include "platform/QVFieldType.h"

#include <QString>

class ASDialect {
public:
    enum Engine { SQLite, PostgreSQL };

    explicit ASDialect(Engine engine) : m_engine(engine) {}
    Engine engine() const { return m_engine; }

    // Engine chosen by the Provider value of a connection text; false when none fits.
    static bool engineOfProvider(const QString& provider, Engine& engine);
    // Qt Sql driver name of the engine.
    QString driverName() const;

    // One statement in the engine's form. Param tokens keep their numbers, so values bound
    // by position can follow a statement whose parts were reordered.
    ASSQLTokens rewrite(const ASSQLTokens& statement) const;
    // Text form: every statement of the text rewritten, joined by ";\n".
    QString rewrite(const QString& sql) const;

    // Named fragments: "NOW" (current date-time), "LASTID" (identity of the last insert).
    QString form(const QString& key) const;

    // Identifier check ([A-Za-z_][A-Za-z0-9_$#]*) and the engine's quoting; raises on a bad name.
    static bool isValidName(const QString& name);
    QString quoteName(const QString& name) const;

    // Statements run once on a fresh connection (journal mode, busy timeout ...).
    QStringList sessionSetup() const;
    // Statement that opens a batch's transaction.
    QString beginStatement() const;

    // ---- catalogue and write-back ----
    // Catalogue statements, each with one value bound: the table name, trimmed.
    //   Columns: rows of (column, 1 when it accepts no nulls else 0, declared type), in column order.
    //   ForeignKeys: rows of (constraint, column, referenced table, referenced column, 1 when the
    //   column accepts no nulls else 0), one per column of each foreign key.
    // Names come back as an engine keeps them: SQLite as declared, PostgreSQL upper-cased (it folds
    // unquoted names, as the "OR" branch's server keeps them in upper case). SQLite keeps no
    // constraint names: a foreign key is named as PostgreSQL names one it was not given,
    // TABLE_COLUMN[_COLUMN…]_FKEY. Primary-key columns count as accepting no nulls on both.
    enum class Catalogue { Columns, ForeignKeys };
    QString catalogueStatement(Catalogue which) const;
    // Field type of a column's declared type ("varchar(20)", "timestamp(0) without time zone" …);
    // Unknown for an empty declaration.
    static QVFieldType fieldTypeOfDeclared(const QString& declared);
    // The database server of a connection to the host named (empty where the connection text
    // names none): "(LOCAL)" for an embedded database.
    QString serverName(const QString& host) const;
    // Clause appended to an INSERT so that it gives back the generated value of the column; empty
    // where the engine reads it afterwards with the identity statement ("@@Identity").
    QString returningClause(const QString& column) const;

private:
    ASSQLTokens rewriteTokens(const ASSQLTokens& in) const;
    void rewriteSelectLists(ASSQLTokens& t) const;
    void rewriteStatementForms(ASSQLTokens& t) const;
    ASSQLTokens nowTokens() const;
    ASSQLTokens convertTokens(const QString& type, const ASSQLTokens& expr, const QString& style) const;

    Engine m_engine;
};
