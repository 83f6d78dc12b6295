#pragma once
// The process's one pool of database connections. Opening a connection is slow (a database file
// and its schema, or a server's log-in) and every batch needs one, so a batch takes a pooled
// connection and gives it back still open, rolled back and without temporary tables.
//
// Qt Sql lets a connection be opened, used and closed only by the thread that opened it. So each
// thread keeps its own idle connections, keyed by deployment (enterprise, connection text, time
// limit) and database file, at most ASDBManager::kMaxIdle of them, and closes them itself: when a
// deployment went stale (its enterprise was removed, or the pool replaced), at its next take of a
// connection or when it gives one back; and all of them when the thread ends. No thread ever
// touches another thread's connections.
#include "appserver/db/ASDialect.h"
#include "core/base/PCObject.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class ASEnterprise;

// One deployment of the pool: the connections of an enterprise (none for tools and tests) made
// with one connection text and time limit, and what the text tells worked out once.
class ASDBItem : public PCObject {
    Q_OBJECT

public:
    ASDBItem(ASEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime);
    ~ASDBItem() override;

    // Compared by identity only; not owned.
    ASEnterprise* Enterprise() const { return m_enterprise; }
    QString ConnectionText() const { return m_connectionText; }
    int MaxRow() const { return m_maxRow; }
    int MaxTime() const { return m_maxTime; }
    // The engine of the text's Provider; none when no engine fits (opening then fails).
    const std::optional<ASDialect>& Dialect() const { return m_dialect; }
    // Whether a connection may serve a later batch (not one to an in-memory database).
    bool Reusable() const { return m_reusable; }
    // The database file of the text as it is now (ASDialect::fileIdentity); empty for a server.
    QByteArray DatabaseIdentity() const;

    // Set when the enterprise is removed or the pool replaced; for good.
    bool Stale() const { return m_stale.load(std::memory_order_acquire); }
    void MarkStale() { m_stale.store(true, std::memory_order_release); }
    // Pooled connections of the deployment that exist, in use or idle, on every thread.
    int ConnectionCount() const { return m_connections.load(std::memory_order_acquire); }

private:
    friend class ASDBCon;

    ASEnterprise* m_enterprise;
    QString m_connectionText;
    int m_maxRow;
    int m_maxTime;
    std::optional<ASDialect> m_dialect;
    bool m_reusable = false;
    QString m_databaseFile;
    std::atomic<bool> m_stale{false};
    std::atomic<int> m_connections{0};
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
    QString ConnectionName() const { return m_name; }
    QString ConnectionString() const { return m_item->ConnectionText(); }
    int CommandTimeout() const { return m_item->MaxTime(); }
    ASDBItem& Item() const { return *m_item; }
    std::thread::id Thread() const { return m_thread; }

    // Opens the connection with the deployment's text and runs the engine's session set-up;
    // raises the cause (the connection stays closed).
    void Open();
    // The opened handle; invalid until Open.
    const QSqlDatabase& Connection() const { return m_db; }
    bool Connected() const { return m_db.isValid() && m_db.isOpen(); }
    // The database's identity when it was opened.
    const QByteArray& DatabaseIdentity() const { return m_identity; }
    void Close();

    // Set while a database connection holds it.
    bool InUse = false;
    // Told by the database connection that gives it back: a transaction is still open, or a
    // statement may have left a temporary table.
    bool InTransaction = false;
    bool MayHoldTemporary = false;

private:
    std::shared_ptr<ASDBItem> m_item;
    QString m_name;
    std::thread::id m_thread;
    QSqlDatabase m_db;
    QByteArray m_identity;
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
    // of the same deployment and database file that still answers, else a new unopened one.
    ASDBCon* GetDBCon(ASEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime);
    // Gives the connection back to its thread's idle connections, still open, after rolling back
    // an open transaction and removing temporary tables. It closes instead when it is not open,
    // its deployment went stale, it cannot be kept or reset, or it comes back on another thread.
    void FreeDBCon(ASDBCon* connection);
    // The enterprise is going: its deployments go stale, and the calling thread closes its idle
    // connections of them now.
    void RemoveEnterprise(ASEnterprise* enterprise);

    // Closes the calling thread's idle connections (done anyway when the thread ends).
    static void ReleaseThread();
    // Idle connections of the calling thread.
    static int IdleCount();

    // Deployments known to the pool.
    int ItemCount() const;
    // Pooled connections of the enterprise's deployments that exist, on every thread.
    int ConnectionCount(ASEnterprise* enterprise) const;

private:
    struct Key {
        const ASEnterprise* enterprise;
        QString connectionText;
        int maxTime;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept;

    mutable std::mutex m_lock;
    QHash<Key, std::shared_ptr<ASDBItem>> m_items;
};

// A pooled connection held for one database connection: taken from the process's pool, given
// back to the pool it came from when the lease ends.
class ASDBLease {
public:
    ASDBLease() = default;
    // Takes a connection of the deployment from globleDBManager.
    ASDBLease(ASEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime);
    ASDBLease(ASDBLease&& other) noexcept;
    ASDBLease& operator=(ASDBLease&& other) noexcept;
    ~ASDBLease() { reset(); }

    ASDBCon* get() const { return m_con; }
    ASDBCon* operator->() const { return m_con; }
    explicit operator bool() const { return m_con != nullptr; }
    // Gives the connection back now.
    void reset();

private:
    std::shared_ptr<ASDBManager> m_pool;
    ASDBCon* m_con = nullptr;
};

// The pool of the process. The marketplace's destructor replaces it by an empty one; a batch
// still running keeps the old pool alive until it gives its connection back. Never destroyed at
// exit, when the database drivers may be gone.
extern std::atomic<std::shared_ptr<ASDBManager>>& globleDBManager;
