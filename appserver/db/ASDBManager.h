#pragma once
// The process's one pool of database connections. Opening a connection is slow (a database file
// and its schema, or a server's log-in) and every batch needs one, so a batch takes a pooled
// connection and gives it back still open, rolled back and without temporary tables.
//
// Qt Sql lets a connection be opened, used and closed only by the thread that opened it. So each
// thread keeps its own idle connections, keyed by deployment (enterprise, connection text, time
// limit), at most ASDBManager::kMaxIdle of them, and closes them itself: when a deployment went
// stale (its enterprise was removed, its database made anew, or the pool replaced), at its next
// take of a connection or when it gives one back; and all of them when the thread ends. No thread
// ever touches another thread's connections. What a deployment's connection text tells (branch,
// engine, database file) is worked out once, when the pool first meets the deployment.
#include "appserver/db/ASDBEnterprise.h"
#include "appserver/db/ASDialect.h"
#include "core/base/PCObject.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class ASFileWatch;
class ASFlushGroup;
class ASWriterQueue;
class QSqlError;
class QSqlQuery;

// One deployment of the pool: the connections of an enterprise (none for tools and tests) made
// with one connection text and time limit, and what the text tells worked out once.
class ASDBItem : public PCObject {
    Q_OBJECT

public:
    ASDBItem(ASDBEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime);
    ~ASDBItem() override;

    // Compared by identity only; not owned.
    ASDBEnterprise* Enterprise() const { return enterprise_; }
    QString ConnectionText() const { return connectionText_; }
    int MaxRow() const { return maxRow_; }
    int MaxTime() const { return maxTime_; }
    // The dialect branch of the text ("MS" or "OR", ASDBConnection::DialectOfConnectionText).
    const QString& DBType() const { return dbType_; }
    // The engine of the text's Provider; none when no engine fits (opening then fails).
    const std::optional<ASDialect>& Dialect() const { return dialect_; }
    // Whether a connection may serve a later batch (not one to an in-memory database).
    bool Reusable() const { return reusable_; }
    // The database file the text opens; empty for a server.
    const QString& DatabaseFile() const { return databaseFile_; }
    // The process's writer queue of the deployment's database (ASWriterQueue), none where the
    // engine needs none. Found at the first ask, after a connection opened the database: its key
    // resolves the file's links, a look at every folder of the path, too slow for every batch.
    const std::shared_ptr<ASWriterQueue>& WriterQueue();
    // The watch of the deployment's database file (ASFileWatch); null for a server, or where the
    // file cannot be watched. Made at the first ask, when a connection has the file open.
    ASFileWatch* FileWatch();

    // Set when the enterprise is removed or the pool replaced; for good.
    bool Stale() const { return stale_.load(std::memory_order_acquire); }
    void MarkStale() { stale_.store(true, std::memory_order_release); }
    // Pooled connections of the deployment that exist, in use or idle, on every thread.
    int ConnectionCount() const { return connections_.load(std::memory_order_acquire); }

    // The texts the deployment's connections keep prepared and ran again while they held the
    // writer's turn, the most recently noted first, at most ASDBCon::kMaxStatements for each cache
    // of a connection: its kept statements (ASDBCon::Prepared) and its reader's (ASEngineReads). A
    // new connection prepares them as it opens, so that its first transactions do not prepare them
    // while every other writer of the file waits. Texts that may make temporary tables or change
    // the schema are left out; none are noted where the engine has no writer's turn.
    enum class Cache { Kept, Reads };
    void NotePrepared(Cache cache, const QString& text);
    // A copy of its own for the caller: connections of other threads read theirs while this one
    // is changed.
    std::vector<QString> PreparedTexts(Cache cache) const;

private:
    friend class ASDBCon;

    ASDBEnterprise* enterprise_;
    QString connectionText_;
    int maxRow_;
    int maxTime_;
    QString dbType_;
    std::optional<ASDialect> dialect_;
    bool reusable_ = false;
    QString databaseFile_;
    std::once_flag writerQueueOnce_;
    std::once_flag fileWatchOnce_;
    std::atomic<bool> writerQueueMade_{false};
    std::atomic<bool> fileWatchMade_{false};
    std::shared_ptr<ASFileWatch> fileWatch_;
    std::shared_ptr<ASWriterQueue> writerQueue_;
    std::atomic<bool> stale_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex preparedLock_;
    // Never shared with a caller: a list shared across threads is changed in place once the last
    // other holder lets it go, and nothing orders that holder's reads before the change.
    std::vector<QString> prepared_[2];
};

// One pooled connection: a Qt Sql connection of one thread for one deployment. It is made
// unopened; the database connection that takes it opens it (Open, outside the pool's lock).
class ASDBCon : public PCObject {
    Q_OBJECT

public:
    explicit ASDBCon(std::shared_ptr<ASDBItem> item);
    // Closes the connection; on its own thread only (elsewhere it is left to Qt with a warning).
    ~ASDBCon() override;

    // Name of the Qt Sql connection; unique in the process.
    QString ConnectionName() const { return name_; }
    QString ConnectionString() const { return item_->ConnectionText(); }
    int CommandTimeout() const { return item_->MaxTime(); }
    ASDBItem& Item() const { return *item_; }
    std::thread::id Thread() const { return thread_; }

    // Opens the connection with the deployment's text and runs the engine's session set-up;
    // raises the cause (the connection stays closed).
    void Open();
    // The opened handle; invalid until Open.
    const QSqlDatabase& Connection() const { return db_; }
    bool Connected() const { return db_.isValid() && db_.isOpen(); }
    // Closes the connection and drops its kept statements.
    void Close();
    // Whether the kept connection may serve another batch: a server still answers, the database
    // file open is still the one of its name (looked at only when its watch saw a change, or a
    // second after the last look); false with the cause in `error`.
    bool Probe(QString& error);

    // Statements prepared once and kept while the connection lives, so that a batch does not
    // make the engine parse and plan its statements again: the connection's statement of the
    // text, forward-only, prepared on first use. Null with the driver's error in `error` when
    // preparing fails; null without an error when the caller should run a statement of its own:
    // a statement that gives rows is handed out only when the caller allows it (inside a
    // transaction, where no other connection changes the schema between the check and the run)
    // and only while the schema it was prepared under holds, on an engine that stamps its
    // schema, since the driver cannot take a kept statement whose columns changed under it. Beyond
    // kMaxStatements the longest unused one goes; a long text (a generated list) is kept only
    // until the next one is asked for. Whoever runs a kept statement finishes it before the
    // connection serves anything else.
    static constexpr int kMaxStatements = 64;
    QSqlQuery* Prepared(const QString& text, std::optional<QSqlError>& error, bool rowsAllowed);
    // Drops the kept statement of the text (its plan no longer fits the tables).
    void Forget(const QString& text);
    // Whether the text was asked about on this connection before (it is noted now): a server
    // prepares a statement by a round trip of its own, worth it only for a text that comes again.
    // Beyond kMaxSeen texts the notes start afresh.
    bool SeenBefore(const QString& text);
    // The schema may have changed since it was last checked (a transaction begins, or the
    // connection ran a statement that may change it): a kept statement giving rows is checked
    // against the stamp before it runs again. Within a transaction the check is made once.
    void SchemaMayHaveChanged() { checkedStamp_ = -1; }
    // Kept statements, the control statements among them.
    int PreparedCount() const {
        return int(statements_.size()) + (control_ ? control_->count() : 0) + (reads_ ? reads_->count() : 0);
    }
    // Runs a statement without values or rows (a transaction's begin and end, a savepoint) on the
    // engine's own handle where the engine offers one, prepared once for the connection: false
    // when it did not run, for the caller to run it as a query; its failure raises the message.
    bool RunControl(const QString& text);
    // The connection's reader of statements on the engine's own handle (ASEngineReads), made at
    // the first ask; null where the engine has none.
    ASEngineReads* EngineReads();

    // When the statement running now must stop (milliseconds of ASDialect::deadlineClock), 0 for
    // none: set by the database connection that holds it, read by the engine's progress check,
    // which is installed once as the connection opens.
    std::atomic<qint64> Deadline{0};

    // The writer's turn of the database's queue (ASDBItem::WriterQueue), for the transaction on the
    // connection: taken at its first statement (true at once where the database has no queue,
    // false when it did not come within the engine's lock wait) and held until its commit, before
    // that commit's flush is waited for, its roll-back, or the connection's return to the pool.
    // writes: the turn is taken for a statement that writes, whose allocations the thread's heap
    // is made ready for before the turn is asked for; a read's turn goes without.
    bool TakeWriterTurn(bool writes);
    void LeaveWriterTurn();
    // The flushes the connection's commits join (ASDialect::commitFlush); null where each commit
    // flushes the engine's log itself.
    ASFlushGroup* FlushGroup() const { return flush_ ? &flush_->group() : nullptr; }
    // Whether a flush of the file's log failed: the connection writes nothing more, and is closed
    // rather than kept when it is given back.
    bool WritesStopped() const;
    // Whether the connection's last commit was written but not flushed (ASCommitFlush::takeUnflushed).
    bool TakeUnflushedCommit() { return flush_ && flush_->takeUnflushed(); }

    // Set while a database connection holds it.
    bool InUse = false;
    // Told by the database connection that gives it back: a transaction is still open, or a
    // statement may have left a temporary table.
    bool InTransaction = false;
    bool MayHoldTemporary = false;

private:
    // A text this long (a generated list) is rarely run twice: kept only until the next statement
    // is asked for, and never prepared ahead.
    static constexpr qsizetype kLongText = 4096;
    // Prepares the deployment's texts (ASDBItem::PreparedTexts) as their first use would, before
    // the connection serves anything and outside any writer's turn; a text the engine refuses now
    // (its table dropped, a temporary table of another connection) is left out.
    void prepareAhead();
    // Notes a kept text that comes again while the connection holds the writer's turn (one run
    // once, a step of a script, is not worth preparing ahead); false, to be told again, outside it.
    bool noteUsedAgain(ASDBItem::Cache cache, const QString& text);

    struct Kept {
        QString text;
        std::unique_ptr<QSqlQuery> query;
        bool givesRows = false;
        // The schema stamp it was prepared under; -1 none that can be trusted.
        qint64 schema = -1;
        // Whether its use again was noted (noteUsedAgain).
        bool noted = false;
    };
    // The stamp as checked since the schema last may have changed.
    qint64 checkedStamp();

    std::shared_ptr<ASDBItem> item_;
    QString name_;
    std::thread::id thread_;
    QSqlDatabase db_;
    // The most recently used first.
    std::list<Kept> statements_;
    QHash<QString, std::list<Kept>::iterator> statementIndex_;
    static constexpr qsizetype kMaxSeen = 1024;
    QSet<QString> seen_;
    std::unique_ptr<ASSchemaStamp> stamp_;
    qint64 checkedStamp_ = -1;
    std::unique_ptr<ASControlStatements> control_;
    bool controlAsked_ = false;
    std::unique_ptr<ASEngineReads> reads_;
    bool readsAsked_ = false;
    std::unique_ptr<ASCommitFlush> flush_;
    bool writerTurn_ = false;
    // Kept texts that came again in the writer's turn held now (noteUsedAgain).
    std::vector<std::pair<ASDBItem::Cache, QString>> usedAgain_;
    // The watch's generation at the last look that found the file unchanged, and when it was.
    bool probed_ = false;
    quint64 probedGeneration_ = 0;
    std::chrono::steady_clock::time_point probedAt_;
};

class ASDBManager : public PCObject, public std::enable_shared_from_this<ASDBManager> {
    Q_OBJECT

public:
    // Idle connections a thread keeps, over every deployment; the longest idle one makes room.
    static constexpr int kMaxIdle = 8;

    ASDBManager();
    // Marks every deployment stale: their connections close on their threads.
    ~ASDBManager() override;

    // A connection of the deployment for the calling thread, marked in use: the thread's idle one
    // of the same deployment and database file that still answers (of several, the one given back
    // last), else a new unopened one.
    // Without probe, an idle one is handed out unprobed: its first use is to tell whether it still
    // answers (ASDBConnection::CheckWithBegin).
    ASDBCon* GetDBCon(ASDBEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime,
                      bool probe = true);
    // Gives the connection back to its thread's idle connections, still open, after rolling back
    // an open transaction and removing temporary tables. It closes instead when it is not open,
    // its deployment went stale, it cannot be kept or reset, or it comes back on another thread.
    void FreeDBCon(ASDBCon* connection);
    // The enterprise is going: its deployments go stale, and the calling thread closes its idle
    // connections of them now.
    void RemoveEnterprise(ASDBEnterprise* enterprise);
    // The database of the connection text is about to be made anew (its file replaced, or the
    // server's database dropped): every deployment on that database file, or with that text, goes
    // stale the same way, so no kept connection serves the old database.
    void ForgetDatabase(const QString& connectionText);

    // Closes the calling thread's idle connections (done anyway when the thread ends).
    static void ReleaseThread();
    // Idle connections of the calling thread.
    static int IdleCount();

    // Deployments known to the pool.
    int ItemCount() const;
    // Pooled connections of the enterprise's deployments that exist, on every thread.
    int ConnectionCount(ASDBEnterprise* enterprise) const;

private:
    struct Key {
        const ASDBEnterprise* enterprise;
        QString connectionText;
        int maxTime;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept;

    mutable std::mutex lock_;
    QHash<Key, std::shared_ptr<ASDBItem>> items_;
};

// A pooled connection held for one database connection: taken from the process's pool, given
// back to the pool it came from when the lease ends.
class ASDBLease {
public:
    ASDBLease() = default;
    // Takes a connection of the deployment from globleDBManager (a kept one unprobed without probe:
    // ASDBManager::GetDBCon).
    ASDBLease(ASDBEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime, bool probe = true);
    ASDBLease(ASDBLease&& other) noexcept;
    ASDBLease& operator=(ASDBLease&& other) noexcept;
    ~ASDBLease() { reset(); }

    ASDBCon* get() const { return con_; }
    ASDBCon* operator->() const { return con_; }
    explicit operator bool() const { return con_ != nullptr; }
    // Gives the connection back now.
    void reset();

private:
    std::shared_ptr<ASDBManager> pool_;
    ASDBCon* con_ = nullptr;
};

// The pool of the process. The marketplace's destructor replaces it by an empty one; a batch
// still running keeps the old pool alive until it gives its connection back. Never destroyed at
// exit, when the database drivers may be gone.
extern std::atomic<std::shared_ptr<ASDBManager>>& globleDBManager;
