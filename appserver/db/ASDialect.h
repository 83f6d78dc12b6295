#pragma once
// The one place that knows the database engines. Statements arrive in the form of the
// connection's branch ("MS" or "OR"); where such a statement cannot run on the engine
// (getdate, CONVERT, #temp tables, SELECT INTO, "alias = expr", sysobjects, dual, sysdate,
// NVL, @@Identity, IF NOT EXISTS ... INSERT, TOP n ...), the rewrite gives the engine's form.
// The engine's ways with a connection are here too: opening one from a connection text, the
// session set-up, the probe and reset of a kept connection, statement deadlines, savepoints,
// and the database files or server statements that create a database.
#include "appserver/db/ASCallRef.h"
#include "appserver/db/ASSQLSplitter.h"
#include "platform/QVFieldType.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <span>

class ASFlushGroup;
class QSqlDatabase;
class QSqlError;
class QSqlField;
class QSqlQuery;

// The rows of a query read straight from the engine's statement, without the driver's copy of
// every value into a value object: many rows cost the engine's own work and little more.
class ASEngineRows {
public:
    // What a value is, as the driver would give it: null, an integer, a floating-point number, a
    // text, a date-time (as a serial), or anything else (valueAt).
    enum Kind { Null, Int, Double, Text, DateTime, Other };
    virtual ~ASEngineRows() = default;
    // Moves to the next row; false after the last. Raises the engine's error.
    virtual bool next() = 0;
    virtual Kind kind(int column) const = 0;
    virtual qint64 intAt(int column) const = 0;
    virtual double doubleAt(int column) const = 0;
    // Valid until the next call on the reader.
    virtual QStringView textAt(int column) const = 0;
    // The serial of a DateTime value, as the driver's date-time would give it.
    virtual double dateTimeAt(int column) const {
        Q_UNUSED(column);
        return 0;
    }
    virtual QVariant valueAt(int column) const = 0;
};

// Reads a connection's schema stamp: a number that changes whenever the schema does.
class ASSchemaStamp {
public:
    virtual ~ASSchemaStamp() = default;
    // -1 when it cannot be read.
    virtual qint64 read() = 0;
};

// Runs a connection's statements without values or rows (a transaction's begin and end,
// savepoints) on the engine's own handle, each prepared once: around so little work of the
// engine the driver's bookkeeping of a query would cost more than the statement.
class ASControlStatements {
public:
    virtual ~ASControlStatements() = default;
    // False with the message of the failure (as errorText gives a driver's) in `error`.
    virtual bool run(const QString& text, QString& error) = 0;
    // Statements prepared and kept.
    virtual int count() const = 0;
};

// Reads the rows of a connection's statements on the engine's own handle, and runs its writes that
// give no rows there, each text prepared once for the connection: around a read of a row or two,
// or a small insert, the driver's bookkeeping (its record of the columns, a copy of every row, its
// binding of every value, its own statement object and its finishing) costs more than the engine's
// work. Columns, values and counts of rows are those the driver gives for the same statement.
class ASEngineReads {
public:
    // A column as the driver's record of the statement names it, with the type id it reports.
    struct Column {
        QString name;
        int metaType = 0;
    };
    enum Outcome {
        // Nothing ran: the text or a value is not one for this way (the caller runs the statement
        // through the driver).
        NotTaken,
        Read,
        // The engine refused the statement: the message as errorText gives the driver's.
        Failed,
    };
    virtual ~ASEngineReads() = default;
    // Runs one statement that only reads and gives rows, its values bound as the driver binds them,
    // and gives each row (at most maxRows, 0: all) as the driver's values to `row`. `busy` tells
    // a failure for the write lock another connection held.
    virtual Outcome read(const QString& text, std::span<const QVariant> values, int maxRows, QList<Column>& columns,
                         ASCallRef<void(std::span<const QVariant>)> row, QString& error, bool& busy) = 0;
    // As read(), each row given as the engine's current row (its reader's next() not to be called),
    // its values as ASEngineRows gives them: no value object made for any of them. NotTaken where
    // the engine has no such way.
    virtual Outcome readRows(const QString& text, std::span<const QVariant> values, int maxRows, QList<Column>& columns,
                             ASCallRef<void(const ASEngineRows&)> row, QString& error, bool& busy) {
        Q_UNUSED(text);
        Q_UNUSED(values);
        Q_UNUSED(maxRows);
        Q_UNUSED(columns);
        Q_UNUSED(row);
        Q_UNUSED(error);
        Q_UNUSED(busy);
        return NotTaken;
    }
    // Runs one statement that writes and gives no rows, its values bound as the driver binds them,
    // with the number of rows it changed, as the driver counts them, in `affected`. NotTaken where
    // the engine has no such way, or for a text or value that is not one for it (the caller runs
    // it through the driver); `busy` as for read().
    virtual Outcome write(const QString& text, std::span<const QVariant> values, int& affected, QString& error,
                          bool& busy) {
        Q_UNUSED(text);
        Q_UNUSED(values);
        Q_UNUSED(affected);
        Q_UNUSED(error);
        Q_UNUSED(busy);
        return NotTaken;
    }
    // Statements prepared and kept.
    virtual int count() const = 0;
    // Prepares the text ahead of its first read and keeps it as that read would (a text that
    // writes is noted as one, as a read of it notes it). Nothing is kept for a text the engine
    // refuses, nor once the reader holds half as many statements as it keeps at most: the rest is
    // left for the texts its own reads bring. False when nothing was kept or noted.
    virtual bool prepare(const QString& text) {
        Q_UNUSED(text);
        return false;
    }
    // Told when a text the reader keeps (or has noted as one that writes) comes again; the
    // answer true tells it never to tell of that text again.
    void setOnUsedAgain(std::function<bool(const QString&)> told) { onUsedAgain_ = std::move(told); }
    // Gives back what the engine's cache of the connection holds beyond what a statement is using,
    // where the engine keeps such a cache of its own; nothing it has not written out is dropped.
    virtual void releaseCache() {}

protected:
    bool usedAgain(const QString& text) const { return !onUsedAgain_ || onUsedAgain_(text); }

private:
    std::function<bool(const QString&)> onUsedAgain_;
};

// A connection whose commits do not flush the engine's log themselves: each one is made durable
// inside the engine's commit, by a flush of the log shared with the other connections' commits on
// the same file (ASFlushGroup), before the commit returns. Belongs to the connection; it goes
// before the connection closes.
class ASCommitFlush {
public:
    virtual ~ASCommitFlush() = default;
    // The flushes the connection's commits join.
    virtual ASFlushGroup& group() const = 0;
    // Whether the connection's last commit was written to the log but not flushed, its flush
    // failed or its group stopped (whether it stays is settled when the file is opened again);
    // the ask clears it.
    virtual bool takeUnflushed() = 0;
};

class ASDialect {
public:
    enum Engine { SQLite, PostgreSQL };

    // Until a connection text names an engine, the file engine.
    explicit ASDialect(Engine engine = SQLite) : engine_(engine) {}
    Engine engine() const { return engine_; }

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

    // Whether date-times are kept as text in the form the system writes ("yyyy-MM-dd HH:mm:ss").
    bool keepsDateTimesAsText() const { return engine_ == SQLite; }
    // Whether a text column of a result is a memo (a text without a declared size).
    bool isMemo(const QSqlField& field) const;

    // The name as the engine keeps an unquoted name in its catalogue.
    QString storedName(const QString& name) const;

    // Sets a new Qt Sql connection of the engine up from a connection text: the database file,
    // or the server's host, port, database, user and password ("Password=$NAME" reads the
    // environment variable NAME). Raises what the text lacks.
    void configure(QSqlDatabase& db, const QString& connectionText) const;
    // Statements run once on a fresh connection (journal mode, busy timeout, encoding), with the
    // engine's own statement time limit when it has one (seconds, 0: none).
    QStringList sessionSetup(int timeLimit = 0) const;
    // Whether a connection of the text may serve a later batch: an in-memory database lives only
    // as long as its one connection.
    bool mayKeep(const QString& connectionText) const;
    // Whether a kept connection still answers (a server may drop an idle one) and still has the
    // database file it opened; the cause when not.
    bool probe(const QSqlDatabase& db, QString& error) const;
    // Whether a statement that just failed found the connection gone (the server dropped it), so
    // that nothing of it ran; never for a database file.
    bool connectionLost(const QSqlDatabase& db) const;
    // The message of a driver error: its first line (a server adds position and state on further
    // lines); the engine's interruption at a deadline reads "执行超时".
    static QString errorText(const QSqlError& error);
    // Whether a statement may leave a temporary table in the connection.
    static bool mayMakeTemporary(const QString& sql);
    // Leaves no temporary table in a connection that serves another batch; false when the
    // connection should rather close. Never throws.
    bool resetTemporaries(const QSqlDatabase& db) const;

    // Statement time limits the engine checks while a statement runs: the statement is interrupted
    // once deadlineClock() passes the value at `deadline` (0: no deadline). Installed once for the
    // pooled connection, whose batches each set and clear the value.
    void installDeadline(const QSqlDatabase& db, const std::atomic<qint64>* deadline) const;
    // Milliseconds of a steady clock.
    static qint64 deadlineClock();

    // Makes a commit's flush of the log the connection's own task, shared with the commits of the
    // process's other connections on the same file, where the engine writes commits to a log it can
    // flush apart from the commit (the file engine in WAL mode, on a file whose writes cannot
    // damage bytes beside them at a power loss): every commit of the connection, whatever statement
    // makes it, runs `committed` first (the writer's turn passes on), then waits for a flush of the
    // log that began after the commit; a failed flush fails the statement that committed, as a
    // failed flush inside the commit would, and stops the group: from then on the engine refuses
    // every commit of its connections (ASFlushGroup::stopped). The engine's own checkpoints of the log go on at the
    // threshold the connection had. None, the connection left as it was, anywhere else.
    std::unique_ptr<ASCommitFlush> commitFlush(const QSqlDatabase& db, std::function<void()> committed) const;
    // Whether the connection is inside a transaction the engine keeps open; true where the engine
    // does not tell.
    bool transactionOpen(const QSqlDatabase& db) const;

    // Statement that opens a batch's transaction; serializable where the engine knows levels (a
    // file engine's transaction holds the whole database's write lock already).
    QString beginStatement(bool serializable = false) const;
    // Statement that opens a transaction expected only to read. The file engine takes no lock
    // until the first statement, and its readers run beside a writer on their own snapshot; a
    // write inside such a transaction takes the write lock then, or fails at once when another
    // connection holds it or has written since the snapshot (isLostWriteRace): the work is then
    // to be run again in a transaction of beginStatement(). Elsewhere as beginStatement().
    QString beginReadStatement(bool serializable = false) const;
    // Whether a statement failed because another connection held the write lock that a
    // transaction of beginReadStatement() wanted, or had written since its snapshot.
    bool isLostWriteRace(const QSqlError& error) const;
    // The database whose transactions this process lets write one after the other, in the order
    // they asked (the file engine: every transaction takes the whole file's write lock, and its
    // own wait for that lock polls, so a steady stream of batches on one thread could keep
    // another's transaction waiting until it gives up); empty where the engine queues writers
    // itself.
    QString writerQueueKey(const QString& connectionText) const;
    // How long a transaction waits for the write lock before it fails (milliseconds).
    static constexpr int WriteLockWaitMs = 10000;
    // Stored procedures: a server keeps them in its catalogue and runs them by a call statement;
    // the file engine has none, so procedures are statement scripts kept in this process
    // (ASStoreProcRegistry) and run on the caller's connection.
    bool keepsProceduresInProcess() const { return engine_ == SQLite; }
    // Statement that calls the (checked) procedure with one bound value and gives its return value.
    QString procedureCallStatement(const QString& name) const;
    // Statement that keeps other transactions from writing the (checked) table until this one
    // ends, so a number read from it stays unused; empty when the batch's transaction holds the
    // whole database's write lock already.
    QString lockTableStatement(const QString& table) const;
    // Statement that inserts a row into the (checked) table, its values bound in the order of the
    // (checked) columns, unless a row of the same key is there: also one that another transaction
    // inserted and has not committed yet, which the statement waits for and then yields to
    // instead of failing on the key. Two first uses of a key at once both go on to the row.
    QString insertUnlessKeyExistsStatement(const QString& table, const QStringList& columns) const;
    // A reader of the query's rows after its current one (the query has given that row through
    // next()), straight from the engine; none where the engine has no such way or the query is
    // not the engine's. The query stays with the reader (which may move it on) and is finished by
    // its owner.
    std::unique_ptr<ASEngineRows> engineRows(QSqlQuery& query) const;

    // Whether a statement is prepared once and kept by its connection. A server that prepares
    // by name keeps only statements with values: the driver rewrites "?" in the text it prepares.
    bool keepsPreparedStatement(bool withValues) const { return engine_ == SQLite || withValues; }
    // The mark of an integer taken out of a statement's text and bound in its place, so that the
    // statement reads the bound value as it read the integer written there. The file engine gives
    // neither an affinity of its own. A server would give an unmarked value the type of the column
    // it is compared with (a number too large for a small integer column would then fail instead
    // of matching no row): marked as a 64-bit integer it compares with any numeric column as the
    // integer written there does.
    QString boundIntegerMark() const { return engine_ == SQLite ? QStringLiteral("?") : QStringLiteral("?::bigint"); }
    // Whether the engine has a stamp of its schema that a kept statement giving rows (givesRows)
    // is checked against before it runs again: the driver of such an engine reads the columns of
    // a statement before the engine sees a changed schema. The stamp reader of a connection
    // (none where the engine has no stamp) belongs to the connection and goes before it closes.
    bool stampsSchema() const { return engine_ == SQLite; }
    std::unique_ptr<ASSchemaStamp> schemaStamp(const QSqlDatabase& db) const;
    // The runner of a connection's control statements; none where the engine offers no handle
    // (they then run as queries of the driver). It belongs to the connection and goes before
    // the connection closes.
    std::unique_ptr<ASControlStatements> controlStatements(const QSqlDatabase& db) const;
    // The reader of statements on the connection's own handle (ASEngineReads), none where the
    // engine has no such way. It belongs to the connection and goes before the connection closes.
    std::unique_ptr<ASEngineReads> engineReads(const QSqlDatabase& db) const;
    bool givesRows(const QSqlQuery& prepared) const;
    // Whether a statement may change the schema: anything but queries, row changes and the
    // transaction control that keeps what was done (a roll-back may undo a change).
    static bool mayChangeSchema(const QString& sql);
    // Whether a rewritten statement only reads: a SELECT that locks no rows, fills no table and
    // calls no function but the engine's own that change nothing (a procedure, or a function the
    // database defines, may write). Such a statement means the same in a committed-read
    // transaction as on its own.
    static bool onlyReads(const ASSQLTokens& statement);
    // Whether a kept statement failed because its plan no longer fits the tables (prepare again).
    bool isStalePlan(const QSqlError& error) const;
    // Whether a failed statement dooms the whole transaction; each statement inside one then runs
    // under a savepoint, so a failure stays with the statement, as the batches expect.
    bool failureDoomsTransaction() const;
    static QString savepoint(const QString& name);
    static QString releaseSavepoint(const QString& name);
    static QString rollbackToSavepoint(const QString& name);

    // Creating a database. The schema script of the engine (a file name under schema/).
    QString schemaScript() const;
    // The files a database of the text is made of, the main file first; empty for a server.
    QStringList databaseFiles(const QString& connectionText) const;
    // For a server: the connection text of its maintenance database, from which databases are
    // created, and the statements that count, drop and create a database of a checked name
    // (the count binds storedName(name)).
    QString maintenanceConnectionText(const QString& connectionText) const;
    QString databaseCountStatement() const;
    QString dropDatabaseStatement(const QString& name) const;
    QString createDatabaseStatement(const QString& name) const;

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
    // The user tables of the database, one name a row, by name: the current schema's base tables
    // (names upper-cased, as the catalogue answers them), or a database file's own tables.
    QString tableListStatement() const;
    // Where each result column of a statement that ran comes from: base table, base column and
    // declared type, each empty for a computed column; names as the catalogue answers them. The
    // query must not be forward-only (the lookups may run further statements on the connection).
    struct ColumnOrigin {
        QString table;
        QString column;
        QString declared;
    };
    QList<ColumnOrigin> columnOrigins(const QSqlDatabase& db, const QSqlQuery& query) const;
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
    static void rewriteConcatenation(ASSQLTokens& t);
    ASSQLTokens nowTokens() const;
    ASSQLTokens convertTokens(const QString& type, const ASSQLTokens& expr, const QString& style) const;

    Engine engine_;
};
