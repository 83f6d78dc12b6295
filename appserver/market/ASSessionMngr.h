#pragma once
// The login sessions the application server has issued, grouped by enterprise: each is stored
// as an open row of s_loginsession in the enterprise's database until it logs off, and the
// session named by a batch is bound to the batch's connection, reloaded from that row when this
// process does not hold it (a restarted web server, a session issued by another process). A
// session this process holds is bound only while its row is still open, so a log-off in any
// process on the same database ends it everywhere before the next batch.
//
// Sessions are shared-owned: a batch keeps the session it runs under, so a log-off on another
// thread removes the session from the registry but never frees it under the running batch.
// One re-entrant lock guards the registry, and it is never held across a statement: a login's or
// a log-off's row is written before the registry changes (outside a batch in a transaction of its
// own, which waits for its turn among the writers as batches do), a reload reads its row without
// it, so binding a batch (which may hold the database's write lock by then) never waits for
// another connection's statement.
#include "appserver/enterprise/ASSessionBinder.h"
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"

#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <utility>

class ASDBConnection;
class PCCommand;
class PCCommands;
class PCLoginSession;

// The sessions of one enterprise, under their IDs (trimmed, upper case).
class ASSessionsOfEnterprise : public PCObject {
    Q_OBJECT

public:
    explicit ASSessionsOfEnterprise(const QString& enterpriseCode);
    ~ASSessionsOfEnterprise() override;

    QString GetEnterpriseCode() const { return ObjectNo; }
    int Count() const { return int(sessions_.size()); }
    std::shared_ptr<PCLoginSession> Find(const QString& sessionID) const;
    void Add(const QString& sessionID, std::shared_ptr<PCLoginSession> session);
    // Takes the session of the ID out of the group; false when there is none.
    bool Remove(const QString& sessionID);

private:
    QList<std::pair<QString, std::shared_ptr<PCLoginSession>>> sessions_;
};

class ASSessionMngr : public PCObject, public ASSessionBinder {
    Q_OBJECT

public:
    explicit ASSessionMngr(QObject* owner = nullptr);
    // Frees the groups and the sessions without touching the table: their rows stay open, so
    // another process can reload them.
    ~ASSessionMngr() override;

    // Stores the session's row and registers the session (the manager shares it with the batches
    // bound to it). A session of the same ID already in the enterprise's group is dropped first.
    // When the row cannot be stored, the session is not registered and the error passes on.
    void AddSession(std::shared_ptr<PCLoginSession> session, ASDBConnection* connection);
    // Ends the session's row and takes the registered session of its ID out of the registry;
    // "没有发现指定的Session对象,无法删除" + enterprise code when the enterprise has no group.
    void DropSession(const std::shared_ptr<PCLoginSession>& session, ASDBConnection* connection);
    // DropSession of the registered session of the ID, loaded from its open row first when this
    // process does not hold it; nothing at all when there is neither; "错误登录Session!" (and
    // nothing ended) when it is a session of another enterprise than the connection's.
    void LogOff(const QString& sessionID, ASDBConnection* connection);
    // Inserts the session's open row, unless an open row of its ID is already there.
    void SaveSession(const std::shared_ptr<PCLoginSession>& session, ASDBConnection* connection);
    // Registers the session of an open row of the ID when the ID is not registered. Only the
    // server's own row is read; a row whose session is of another ID or of another enterprise
    // than the connection's is ignored. The row is not written again.
    void LoadSession(const QString& sessionID, ASDBConnection* connection);

    // The registered session of the ID in any enterprise, or none.
    std::shared_ptr<PCLoginSession> getSessionOfID(const QString& sessionID);

    // The batch's session, for the invoker to bind (none for a batch without session ID);
    // "错误登录Session!" for an ID that is neither registered nor open in the table, or whose
    // session belongs to another enterprise than the connection's.
    std::shared_ptr<PCLoginSession> CheckCommands(PCCommands* commands, ASDBConnection* connection) override;
    // "必须首先登录系统" for a command of a service other than "SYS" when no session is bound.
    void CheckCommand(PCCommand* command, const PCLoginSession* session) override;
    // The session of the ID, as CheckCommands; an empty ID is "必须首先登录系统".
    std::shared_ptr<PCLoginSession> CheckSessions(const QString& sessionID, ASDBConnection* connection);

    // The groups by enterprise code (trimmed, upper case); read them under no other thread's changes.
    const PCSet<ASSessionsOfEnterprise>& GetEnterpriseSessions() const { return groups_; }

    // The enterprise code a session is filed under: the model part of its enterprise code.
    static QString EnterpriseKeyOf(const PCLoginSession& session);

private:
    // The registered (or reloaded) session of the ID, checked against its row and enterprise.
    std::shared_ptr<PCLoginSession> bind(const QString& sessionID, ASDBConnection* connection);
    // True while the session's row is open (one read of the indexed session ID).
    static bool isOpen(const PCLoginSession& session, ASDBConnection* connection);
    // Takes the session out of the registry without touching its row.
    void forget(const std::shared_ptr<PCLoginSession>& session);
    std::shared_ptr<PCLoginSession> findShared(const QString& key) const;
    ASSessionsOfEnterprise* groupOf(const QString& key);

    std::recursive_mutex lock_;
    PCSet<ASSessionsOfEnterprise> groups_{true};
};
