#pragma once
// The application server's one door to an enterprise database: one connection per batch
// and thread, opened from the deployment's connection text with its row and time limits.
// Statements arrive in the form of the connection's dialect branch ("MS" or "OR"); the
// connection's dialect table turns them into the engine's form.
#include "appserver/db/ASCallRef.h"
#include "appserver/db/ASDBConnectionPart.h"
#include "appserver/db/ASDBEnterprise.h"
#include "appserver/db/ASDBManager.h"
#include "appserver/db/ASDialect.h"
#include "appserver/db/ASQuery.h"
#include "core/base/PCObject.h"
#include "core/base/PCPtr.h"
#include "platform/PCVariant.h"

#include <QDateTime>
#include <QFlags>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>

class Exception;
class PCLoginSession;
class PCScripts;
class PCSQLSyntax;
class PCStringList;
class QSqlQuery;
class QVTable;

// The kinds of change a client data-set update writes.
enum class ASUpdateStatus { Modified = 1, Inserted = 2, Deleted = 4 };
Q_DECLARE_FLAGS(ASUpdateStatuses, ASUpdateStatus)
Q_DECLARE_OPERATORS_FOR_FLAGS(ASUpdateStatuses)

// A statement with its values, made now and run later.
struct ASStatement {
    QString sql;
    ASParams params;
};

class ASDBConnection : public PCObject {
    Q_OBJECT
    Q_MOC_INCLUDE("core/script/PCScripts.h")
    Q_MOC_INCLUDE("core/session/PCLoginSession.h")
    Q_PROPERTY(QDateTime Now READ GetNow)
    Q_PROPERTY(QString NowStr READ GetNowStr)
    Q_PROPERTY(QString DBType READ GetDBType)
    Q_PROPERTY(bool IsOracle READ getIsOracle)
    Q_PROPERTY(bool IsDebug MEMBER IsDebug)
    Q_PROPERTY(PCScripts* Script READ getScripts)
    // Scripts read the batch's bound session (kept by the batch's context, bound by the invoker).
    Q_PROPERTY(PCLoginSession* Session READ sessionObject)

public:
    // When a kept connection taken from the pool is checked that it still answers (a server may
    // have dropped it while it was idle).
    enum KeptCheck {
        // As it is taken.
        CheckAtOnce,
        // Where the check is a round trip of its own (on a server, whose outermost transaction
        // begins with its first savepoint): by the text that opens the outermost transaction,
        // which a dropped connection fails having run nothing; that text then goes again on
        // another connection of the pool. Anything else the connection runs first is preceded by
        // the check. Until then PoolEntry may still change.
        CheckWithBegin,
    };
    // Opens the database; a failure raises the cause followed by the connection-error text.
    ASDBConnection(ASDBEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime,
                   KeptCheck check = CheckAtOnce);
    ~ASDBConnection() override;

    // While true, ExeSQL and RetrieveDS with a query add the failing statement to their errors.
    bool IsDebug = false;

    // "MS" when the Provider of the connection text begins with "SQL" (case kept), else "OR".
    static QString DialectOfConnectionText(const QString& connectionText);
    // Value of a name=value item of a connection text (name compared without case), "" when absent.
    static QString ConnectionTextValue(const QString& connectionText, const QString& name);

    // The errors of a database file whose log could not be flushed. Stopped: a write refused, as
    // the database takes no more commits; nothing of it was made. Unflushed: a commit was written
    // to the log but its flush failed; whether it stays is settled when the file is opened again,
    // so it must not simply be made again.
    static const char* const kWritesStopped;
    static const char* const kCommitUnflushed;

    QString GetDBType() const { return dbType_; }
    bool getIsOracle() const { return dbType_ == QLatin1String("OR"); }
    // The enterprise served, as the connection keeps it; ASEnterprise::of gives it to the layers above.
    ASDBEnterprise* getEnterprise() const { return enterprise_; }
    const ASDialect& Dialect() const { return dialect_; }
    int MaxRow() const { return maxRow_; }
    int MaxTime() const { return maxTime_; }
    // The pooled connection this one holds (the pool entry); it goes back to the pool at the end.
    ASDBCon* PoolEntry() const { return lease_.get(); }
    // The connection's own query: GetValue and RetrieveDS with a statement alone leave their rows
    // here. It reads every row: the row limit cuts only the data users retrieve (GetRS, and
    // RetrieveDS into a table or a query of the caller).
    ASQuery* Query() { return &query_; }

    // Fills a client data set (the table engine) with the statement's rows, at most the row limit:
    // every field writable and without provider flags, then the fields named in the "~" lists
    // marked in-update and in-where. Any failure is raised with " sql 如下:" and the statement.
    void GetRS(const QString& sql, const QString& updateFields, const QString& whereFields, QVTable& clientDS);
    void GetRS(const QString& sql, ASQuery* query);
    QString GetValue(const QString& sql, const ASParams& params = {});
    QString GetValues(const QString& asSQL, const QString& asRecMark, const QString& asContentMark);
    // The statement's rows into the query, at most the row limit.
    void RetrieveDS(const QString& sql, ASQuery* query);
    // The statement's rows, all of them, into the connection's own query.
    void RetrieveDS(const QString& sql, const ASParams& params = {});
    // The statement's rows (at most the row limit) as a fresh table of the table engine.
    void RetrieveDS(const QString& sql, QVTable& table, const ASParams& params = {});
    // Replaces the table's structure and rows by the query's fields and rows.
    static void FillTable(const ASQuery& query, QVTable& table);
    int ExeSQL(const QString& sql, const ASParams& params = {});
    int ExeSQLInTran(const QString& sql, const ASParams& params = {});
    // Runs a script batch by batch at the word GO, committing and beginning a new transaction at
    // each GO; ":ENTITYID" becomes the entity ID when one is given (the data service's).
    void ExeSQLWidthSyntaxAnalysis(const QString& script, std::optional<qint64> entityID = std::nullopt);
    // The same with GO separating statements only: everything stays in the caller's transaction.
    void ExeSQLInBatches(const QString& script, std::optional<qint64> entityID = std::nullopt);

    // The connection's next transaction begins serializable where the engine knows levels; the
    // level ends with the connection (a pooled one taken again starts at the default).
    void SetSerializable() { serializable_ = true; }
    // The connection text the connection was opened with.
    QString ConnectionText() const;

    // Stored procedures (ASDBConnectionCatalogue.cpp). StoreProcExists above asks the catalogue, or the
    // process's registry where the engine keeps its procedures there. Registers a procedure script
    // for this database (only where the engine keeps procedures in the process).
    void RegisterStoreProc(const QString& name, const QString& script);
    // Runs the procedure with the value for its parameter errorcontinue, on this connection and
    // inside its transaction, and gives its return value. A missing procedure raises
    // "存储过程不存在:" and the name.
    int CallStoreProc(const QString& name, int errorContinue);

    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    int TransLevel() const { return transLevel_; }
    // Begins the outermost transaction for work expected only to read: on an engine whose readers
    // run beside its writer, no other transaction waits for it (ASDialect::beginReadStatement).
    // Inside a transaction, as BeginTrans.
    int BeginReadTrans();
    // Whether a statement since the last BeginReadTrans failed because another connection held the
    // write lock, or had written since this transaction's snapshot: its work is to be rolled back
    // and run again in a transaction of BeginTrans.
    bool LostWriteRace() const { return lostWriteRace_; }
    // Runs the query's read ahead of the transaction whose begin is still owed (BeginTrans leaves
    // it to the first statement), as a statement of its own outside the transaction: it takes no
    // writer's turn and no snapshot of the transaction, and sees what is committed. The transaction
    // stays owed as it was. False, having run nothing, when no begin is owed: outside a transaction,
    // or once its begin was sent, the caller's read is the one to run.
    bool OpenBeforeOwedBegin(ASQuery& query);

    QDateTime GetNow();
    // The database's clock as a serial, as qv::toSerial(GetNow()) gives it, with no time zone conversion.
    double GetNowSerial();
    QString GetNowStr();

    // A checked identifier in the engine's quoting; raises on a name outside [A-Za-z_][A-Za-z0-9_$#]*.
    QString QuoteName(const QString& name) const { return dialect_.quoteName(name); }

    // Runs the query's statement with its values and limits; used by ASQuery::Open.
    void openQuery(ASQuery& query);

    // ---- the batch beside the connection ----
    // The batch's context (login session, services, scripts, write-back state:
    // appserver/base/ASBatchContext), kept for the connection's life and freed first when it ends;
    // the connection never calls it.
    std::unique_ptr<ASDBConnectionPart>& batchContext() { return batchContext_; }
    const std::unique_ptr<ASDBConnectionPart>& batchContext() const { return batchContext_; }
    // The batch's own script object, as scripts read it ("DB.Script"): from the source the
    // context installs; none before a context exists.
    void setScriptSource(std::function<PCScripts*()> source) { scriptSource_ = std::move(source); }
    PCScripts* getScripts() const { return scriptSource_ ? scriptSource_() : nullptr; }
    // The batch's login session, as scripts read it ("DB.Session"): from the source the context
    // installs (the context holds the session); none before a context exists or while unbound.
    void setSessionSource(std::function<PCLoginSession*()> source) { sessionSource_ = std::move(source); }
    PCLoginSession* sessionObject() const { return sessionSource_ ? sessionSource_() : nullptr; }
    // A step every connection runs first as it opens, installed by the layer above (the script
    // type registers, which fix the process's date forms); none: nothing.
    static void setOpeningStep(void (*step)());

    // ---- catalogue (ASDBConnectionCatalogue.cpp) ----
    // Names are compared trimmed and upper-cased; every value is bound.
    // An object of the type ("U" table, "V" view, "P" procedure …) by that name exists.
    bool DBObjectExists(const QString& name, const QString& type);
    bool TableExists(const QString& name);
    bool StoreProcExists(const QString& name);
    // COLUMN=TRUE for a column that accepts no nulls, COLUMN=FALSE for one that does.
    void GetColumnsOfTable(const QString& table, PCStringList* list);
    // CONSTRAINT=COLUMN.REFTABLE.REFCOLUMN.TRUE (the column accepts nulls) or ….FALSE, one item
    // per column of each foreign key of the table.
    void GetRefColDefOfTable(const QString& table, PCStringList* list);
    // The code of the entity that lists the table among its tables (s_table), or "".
    QString GetEntityOfTable(const QString& table);
    // A key table ("#NAME" or "##NAME": a temporary one) filled with the items of the "~" list:
    // whole numbers (anything else is refused) or codes.
    void CreateIDTableFromList(const QString& table, const QString& ids);
    void CreateECodeTableFromList(const QString& table, const QString& codes);
    // "列不存在" when the table has no such column.
    bool ColumnNullable(const QString& table, const QString& column);
    // Field-type code of the column, from its declared type.
    int GetColumnFieldType(const QString& table, const QString& column);
    // Sets DATATYPE, PRECISION and SIZE on each column of the statement model from the columns
    // of its statement, run with every parameter as NULL.
    void UpdateColDBType(PCSQLSyntax* syntax);
    // NAME(CODE) of the employee, "" when there is none; the ID must be a whole number.
    QString GetEmployeeDescribe(const QString& employeeID);
    // The role IDs of the "," list of role codes joined by "~"; "" for no code.
    QString GetRoleID(const QString& codes);
    // The database server, upper-cased; "(LOCAL)" (an embedded database too) is this computer.
    QString GetDBServerName();

private:
    // The database clock's date and time, as its text reads.
    std::pair<QDate, QTime> nowOfDatabase();
    // Runs every statement of the text; `read` reads the rows of the last one when it gives rows
    // (run scrollable with `origins`, for reading where its columns come from). The number of
    // rows the others changed.
    int execute(const QString& sql, const ASParams& params, ASCallRef<void(QSqlQuery&)> read, int timeout,
                bool origins = false);
    // One read-only statement of sql run on the engine's own handle by run (given the engine, the
    // statement's text and its bound values) within the time limit; false, having run nothing,
    // where that way does not take the statement. The engine's failure is thrown with its message.
    using StraightRun =
        ASCallRef<ASEngineReads::Outcome(ASEngineReads&, const QString&, std::span<const QVariant>, QString&, bool&)>;
    bool runStraight(const QString& sql, const ASParams& params, int timeout, StraightRun run);
    // The query's rows read on the engine's own handle (ASEngineReads), as the driver would give
    // them; false, having run nothing, where that way does not take the statement.
    bool readStraight(ASQuery& query);
    // The statement's columns and rows read on the engine's own handle into a fresh table, as the
    // driver's columns and values would fill it; false, having run nothing and left the table as it
    // was, where that way does not take the statement.
    bool fillStraight(const QString& sql, const ASParams& params, QVTable& table, int maxRows, int timeout);
    // The statement's rows, at most maxRows (0: all), straight into a fresh table.
    void fillTable(const QString& sql, const ASParams& params, QVTable& table, int maxRows, int timeout);
    // A statement without values or rows that begins, commits or rolls back a transaction or a
    // savepoint: none of those makes a temporary table or changes the schema.
    void runRaw(const QString& sql);
    // The outermost transaction's begin statement, sent now or, where it can wait, with the
    // first savepoint (pendingBegin_).
    void beginOuter(const QString& begin);
    // Where the process queues the writers of the file, the outermost transaction's begin waits
    // for the first statement: the writer's turn is taken and the begin sent then. writes: that
    // statement writes (ASDBCon::TakeWriterTurn).
    void beginOwedWrite(bool writes);
    // After a failed commit or write: raises kCommitUnflushed when the connection's commit was
    // written but its flush failed, kWritesStopped when the engine refused to commit as the
    // database stopped; returns otherwise.
    void throwIfUnflushed();
    // Opens the savepoint, in one text with what is still owed before it: the transaction's
    // begin, the release of the last statement's savepoint.
    void openSavepoint(const QString& name);
    // The check of a kept connection still owed (CheckWithBegin), made now: one that fails it is
    // closed and another connection of the pool taken.
    void checkKept();
    // Runs the text that opens the outermost transaction (its begin and first savepoint) as the
    // owed check: on a connection found dropped, again on another connection of the pool.
    void runCheckingBegin(const QString& begin, const QString& text);
    // Closes the pooled connection (it answers no more) and takes another of the pool.
    void renewLease();
    // Opens the leased connection if it is not open yet (a failure raises the cause followed by
    // the connection-error text) and works on it.
    void openLeased();
    void setDeadline(int seconds);
    [[noreturn]] void raiseFrom(const QSqlQuery& q);

    ASDBEnterprise* enterprise_ = nullptr;
    QString dbType_ = QStringLiteral("MS");
    ASDialect dialect_;
    // The pooled connection (pool entry) and its opened handle.
    ASDBLease lease_;
    QSqlDatabase db_;
    ASQuery query_;
    int maxRow_ = 0;
    int maxTime_ = 0;
    int transLevel_ = 0;
    bool serializable_ = false;
    bool lostWriteRace_ = false;
    // The begin statement of the outermost transaction, not yet sent (beginOuter, beginOwedWrite).
    QString pendingBegin_;
    // The savepoint of the last statement in a transaction is still open (released with the next
    // savepoint, or with its level or transaction).
    bool statementSavepoint_ = false;
    // The kept connection taken is not checked yet (CheckWithBegin).
    bool checkOwed_ = false;
    // A read transaction on a server in committed-read mode: while its begin is still owed, each
    // statement that only reads (ASEngineStatement::onlyReads) runs on its own, without begin,
    // savepoint or commit. Each such statement sees what was committed when it began, in the
    // transaction or not; the first other statement, or an inner level, sends the begin.
    bool readsAlone_ = false;
    // The process's queue of writers of this database, where the engine needs one; the turn is
    // held by the pooled connection (ASDBCon::TakeWriterTurn).
    std::shared_ptr<ASWriterQueue> writers_;
    void leaveWriterQueue();
    // The batch's context, made and freed by the layer that defines it; freed first at the end.
    std::unique_ptr<ASDBConnectionPart> batchContext_;
    std::function<PCScripts*()> scriptSource_;
    std::function<PCLoginSession*()> sessionSource_;
    // Temporary tables outlive the batch in a connection that is kept: a statement that may make
    // one has the connection checked before it serves another batch.
    bool mayHoldTemp_ = false;
};
