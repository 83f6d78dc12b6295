#pragma once
// The process-wide pool of server database connections (the "OR" branch): opening a server
// connection is slow and every batch needs one, so a batch takes a pooled connection and gives
// it back still open. Items are kept per enterprise; Qt Sql lets a connection serve only the
// thread that opened it, so within an item each connection belongs to one thread, and a thread
// is given only its own connections back. When a thread ends, its idle connections are closed.
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"

#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class ASEnterprise;

// One pooled connection. It is made unopened; the database connection that takes it opens it
// (outside the pool's lock) with the item's connection text and hands the opened handle back.
class ASDBCon : public PCObject {
    Q_OBJECT

public:
    ASDBCon(const QString& connectionText, int timeLimit);
    ~ASDBCon() override;

    // Name of the Qt Sql connection; unique in the process.
    QString ConnectionName() const { return m_name; }
    QString ConnectionString() const { return m_connectionText; }
    int CommandTimeout() const { return m_timeLimit; }
    // The opened handle; invalid until SetConnection.
    QSqlDatabase Connection() const { return m_db; }
    void SetConnection(const QSqlDatabase& db) { m_db = db; }
    // True while the connection's handle is valid and open.
    bool Connected() const { return m_db.isValid() && m_db.isOpen(); }
    std::thread::id Thread() const { return m_thread; }

    // Set while a database connection holds it (guarded by the manager's lock).
    bool InUse = false;

private:
    QString m_name;
    QString m_connectionText;
    int m_timeLimit;
    std::thread::id m_thread;
    QSqlDatabase m_db;
};

// The connections of one enterprise, made with the connection text of its first request.
class ASDBItem : public PCObject {
    Q_OBJECT

public:
    ASDBItem(ASEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime);
    ~ASDBItem() override;

    // A free connection of the calling thread marked in use, or a new one; called under the
    // manager's lock.
    ASDBCon* GetDBCon();

    ASEnterprise* Enterprise() const { return m_enterprise; }
    qint32 EnterpriseID() const { return m_enterpriseID; }
    QString ConnectionText() const { return m_connectionText; }
    int MaxRow() const { return m_maxRow; }
    int MaxTime() const { return m_maxTime; }
    PCSet<ASDBCon>& Connections() { return m_connections; }

private:
    ASEnterprise* m_enterprise; // not owned
    // The enterprise's object number: an enterprise made later at the same address is another one.
    qint32 m_enterpriseID;
    QString m_connectionText;
    int m_maxRow;
    int m_maxTime;
    PCSet<ASDBCon> m_connections{true};
};

class ASDBManager : public PCObject, public std::enable_shared_from_this<ASDBManager> {
    Q_OBJECT

public:
    ASDBManager();
    ~ASDBManager() override;

    // A connection of the enterprise for the calling thread, marked in use. The connection text
    // and limits matter only for the enterprise's first request.
    ASDBCon* GetDBCon(ASEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime);
    // Gives the connection back, still open.
    void FreeDBCon(ASDBCon* connection);
    // Drops the enterprise's item (the enterprise is going): idle connections close now, those
    // still in use when they are given back.
    void RemoveEnterprise(ASEnterprise* enterprise);
    // Closes the idle connections that the thread opened (the thread is ending).
    void ReleaseThread(std::thread::id thread);

    int ItemCount() const;
    // Number of pooled connections of the enterprise (0 without an item).
    int ConnectionCount(ASEnterprise* enterprise) const;

private:
    ASDBItem* findItem(const ASEnterprise* enterprise) const;

    mutable std::mutex m_lock;
    PCSet<ASDBItem> m_items{true};
    // Connections in use whose item went; freed when given back.
    PCSet<ASDBCon> m_orphans{true};
};

// The pool of the process. The marketplace's destructor replaces it by an empty one, which
// closes every idle pooled connection; a batch still running keeps the old pool alive until it
// gives its connection back. Never destroyed at exit, when the database drivers may be gone.
extern std::atomic<std::shared_ptr<ASDBManager>>& globleDBManager;
