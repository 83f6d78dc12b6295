#pragma once
// The one place that knows the database engines. Statements arrive in the form of the
// connection's branch ("MS" or "OR"); where such a statement cannot run on the engine
// (getdate, CONVERT, #temp tables, SELECT INTO, "alias = expr", sysobjects, dual, sysdate,
// NVL, @@Identity, IF NOT EXISTS ... INSERT, TOP n ...), the rewrite gives the engine's form.
#include "appserver/db/ASSQLSplitter.h"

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

private:
    ASSQLTokens rewriteTokens(const ASSQLTokens& in) const;
    void rewriteSelectLists(ASSQLTokens& t) const;
    void rewriteStatementForms(ASSQLTokens& t) const;
    ASSQLTokens nowTokens() const;
    ASSQLTokens convertTokens(const QString& type, const ASSQLTokens& expr, const QString& style) const;

    Engine m_engine;
};
