#include "appserver/market/ASSessionMngr.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCException.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

namespace {

const QString kClassName = QStringLiteral("ASSessionMngr");

// A refused request leaves a line saying why (never the session key).
[[noreturn]] void refuse(const QString& subject, const QString& message, const QString& why) {
    qvInfo(lcASMarket, QStringLiteral("refused: ") + message + QStringLiteral(" (") + why + QStringLiteral(")"));
    PCException::raise(kClassName, subject, message);
}

// The user ID is stored as a number; a session without one stores none.
PCVariant userIDValue(const PCLoginSession& session) {
    const QString text = qv::trimStr(session.getUserID());
    if (text.isEmpty())
        return PCVariant::null();
    bool ok = false;
    const qint64 id = text.toLongLong(&ok, 10);
    if (!ok)
        throw VariantConversionError(QStringLiteral("'%1' 不是有效的整数").arg(text));
    return PCVariant(id);
}

// Writes a row of the registry. Outside a batch's transaction the write takes its turn among the
// database's writers as a batch does (on SQLite its write lock would otherwise be polled for, and
// missed, while batches hand it on to each other).
void writeRow(ASDBConnection* connection, const QString& sql, const ASParams& params) {
    if (connection->TransLevel() > 0) {
        connection->ExeSQL(sql, params);
        return;
    }
    connection->BeginTrans();
    try {
        connection->ExeSQL(sql, params);
        connection->CommitTrans();
    } catch (...) {
        while (connection->TransLevel() > 0)
            connection->RollbackTrans();
        throw;
    }
}

} // namespace

ASSessionsOfEnterprise::ASSessionsOfEnterprise(const QString& enterpriseCode)
    : PCObject(nullptr, qv::upTrim(enterpriseCode)) {}

ASSessionsOfEnterprise::~ASSessionsOfEnterprise() {
    // The last first, as an owning set frees its objects.
    while (!sessions_.isEmpty())
        sessions_.removeLast();
}

std::shared_ptr<PCLoginSession> ASSessionsOfEnterprise::Find(const QString& sessionID) const {
    const QString key = qv::upTrim(sessionID);
    for (const auto& entry : sessions_)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

void ASSessionsOfEnterprise::Add(const QString& sessionID, std::shared_ptr<PCLoginSession> session) {
    sessions_.append({qv::upTrim(sessionID), std::move(session)});
}

bool ASSessionsOfEnterprise::Remove(const QString& sessionID) {
    const QString key = qv::upTrim(sessionID);
    for (qsizetype i = 0; i < sessions_.size(); ++i) {
        if (sessions_[i].first == key) {
            sessions_.removeAt(i);
            return true;
        }
    }
    return false;
}

ASSessionMngr::ASSessionMngr(QObject* owner) : PCObject(owner) {}

ASSessionMngr::~ASSessionMngr() {
    std::lock_guard guard(lock_);
    groups_.FreeAll();
}

QString ASSessionMngr::EnterpriseKeyOf(const PCLoginSession& session) {
    return qv::upTrim(PCTools::ERIMDMCode(session.getEnterpriseCode()));
}

std::shared_ptr<PCLoginSession> ASSessionMngr::findShared(const QString& key) const {
    for (int i = 0; i < groups_.Count(); ++i)
        if (std::shared_ptr<PCLoginSession> s = groups_.Items(i)->Find(key))
            return s;
    return nullptr;
}

ASSessionsOfEnterprise* ASSessionMngr::groupOf(const QString& key) {
    ASSessionsOfEnterprise* group = groups_.Find(key);
    if (!group) {
        group = new ASSessionsOfEnterprise(key);
        groups_.Add(key, group);
    }
    return group;
}

void ASSessionMngr::AddSession(std::shared_ptr<PCLoginSession> session, ASDBConnection* connection) {
    if (!session)
        return;
    const QString key = EnterpriseKeyOf(*session);
    const QString id = session->getSessionID();
    std::shared_ptr<PCLoginSession> old;
    {
        std::lock_guard guard(lock_);
        if (ASSessionsOfEnterprise* group = groups_.Find(key))
            old = group->Find(id);
    }
    // The rows first, without the registry's lock: a batch that holds the database's write lock
    // takes the registry's lock to bind its session. A session whose row could not be stored is
    // never filed.
    if (old && old != session)
        DropSession(old, connection);
    SaveSession(session, connection);
    std::lock_guard guard(lock_);
    ASSessionsOfEnterprise* group = groupOf(key);
    if (group->Find(id) == session)
        return;
    group->Remove(id);
    group->Add(id, std::move(session));
}

void ASSessionMngr::SaveSession(const std::shared_ptr<PCLoginSession>& session, ASDBConnection* connection) {
    const QString id = session->getSessionID();
    // One open row per session: saving again (a reloaded session, a second save) adds none.
    const QString sql =
        connection->getIsOracle()
            ? QStringLiteral(
                  " insert into s_loginsession(sid,sessionid,userid,begintime,hostip,hostmac,hostname,sessioninfo)"
                  " select INNERID.nextval,cast(? as varchar(100)),cast(? as integer),sysdate,cast(? as varchar(50)),"
                  "cast(? as varchar(50)),cast(? as varchar(100)),cast(? as text) from dual"
                  " where not exists (select 1 from s_loginsession where sessionid=? and endtime is null)")
            : QStringLiteral(
                  " insert into s_loginsession(sessionid,userid,begintime,hostip,hostmac,hostname,sessioninfo)"
                  " select cast(? as varchar(100)),cast(? as integer),getdate(),cast(? as varchar(50)),"
                  "cast(? as varchar(50)),cast(? as varchar(100)),cast(? as text)"
                  " where not exists (select 1 from s_loginsession where sessionid=? and endtime is null)");
    writeRow(connection, sql,
             {PCVariant(id), userIDValue(*session), PCVariant(session->getHostIP()), PCVariant(session->getHostMac()),
              PCVariant(session->getHostName()), PCVariant(session->getValueStr()), PCVariant(id)});
}

void ASSessionMngr::DropSession(const std::shared_ptr<PCLoginSession>& session, ASDBConnection* connection) {
    if (!session)
        return;
    const QString key = EnterpriseKeyOf(*session);
    {
        std::lock_guard guard(lock_);
        if (!groups_.Find(key))
            PCException::raise(kClassName, key, QStringLiteral("没有发现指定的Session对象,无法删除") + key);
    }
    const QString id = session->getSessionID();
    // The row is ended without the registry's lock, as AddSession writes; a group once made stays.
    writeRow(connection,
             connection->getIsOracle()
                 ? QStringLiteral(" update s_loginsession set endtime = sysdate where  sessionid = ?")
                 : QStringLiteral(" update s_loginsession set endtime = getdate() where  sessionid = ?"),
             {PCVariant(id)});
    std::lock_guard guard(lock_);
    groups_.Find(key)->Remove(id);
}

void ASSessionMngr::LogOff(const QString& sessionID, ASDBConnection* connection) {
    // A session another process issued and this one never used is loaded from its open row
    // first, so that its row is ended here too.
    LoadSession(sessionID, connection);
    // Held here while the row is ended: the registry's may be the session's only owner.
    const std::shared_ptr<PCLoginSession> session = getSessionOfID(sessionID);
    if (!session)
        return;
    // A session is ended through its own enterprise only, as it runs batches only there.
    if (ASEnterprise* enterprise = ASEnterprise::of(connection))
        if (EnterpriseKeyOf(*session) != enterprise->getCode())
            refuse(sessionID, QStringLiteral("错误登录Session!"),
                   QStringLiteral("log-off of a session of %1 through %2")
                       .arg(EnterpriseKeyOf(*session), enterprise->getCode()));
    DropSession(session, connection);
}

void ASSessionMngr::LoadSession(const QString& sessionID, ASDBConnection* connection) {
    const QString id = qv::upTrim(sessionID);
    if (id.isEmpty() || getSessionOfID(id))
        return;
    // Read without the registry's lock: no other thread waits for this database. The row is
    // open already, so nothing is written either (saving again would only add a second row).
    const QString text = connection->GetValue(
        QStringLiteral(" select sessioninfo from s_loginsession where   endtime is null  and upper(sessionid) = ?"),
        {PCVariant(id)});
    if (qv::trimStr(text).isEmpty())
        return;
    auto session = std::make_shared<PCLoginSession>(text);
    if (qv::upTrim(session->getSessionID()) != id)
        return;
    if (ASEnterprise* enterprise = ASEnterprise::of(connection))
        if (EnterpriseKeyOf(*session) != enterprise->getCode())
            return;
    std::lock_guard guard(lock_);
    if (findShared(id))
        return; // another thread loaded it meanwhile
    groupOf(EnterpriseKeyOf(*session))->Add(id, std::move(session));
}

std::shared_ptr<PCLoginSession> ASSessionMngr::getSessionOfID(const QString& sessionID) {
    std::lock_guard guard(lock_);
    return findShared(qv::upTrim(sessionID));
}

bool ASSessionMngr::isOpen(const PCLoginSession& session, ASDBConnection* connection) {
    return connection
               ->GetValue(
                   QStringLiteral(" select count(*) from s_loginsession where sessionid = ? and endtime is null"),
                   {PCVariant(session.getSessionID())})
               .toInt() > 0;
}

void ASSessionMngr::forget(const std::shared_ptr<PCLoginSession>& session) {
    std::lock_guard guard(lock_);
    if (ASSessionsOfEnterprise* group = groups_.Find(EnterpriseKeyOf(*session)))
        if (group->Find(session->getSessionID()) == session)
            group->Remove(session->getSessionID());
}

std::shared_ptr<PCLoginSession> ASSessionMngr::bind(const QString& sessionID, ASDBConnection* connection) {
    std::shared_ptr<PCLoginSession> session = getSessionOfID(sessionID);
    // Another process on the same database (a second web host) may have ended the session: its
    // row, read in the batch's own transaction, is what counts. A session just loaded was read
    // from its open row.
    if (session && !isOpen(*session, connection)) {
        forget(session);
        refuse(sessionID, QStringLiteral("错误登录Session!"), QStringLiteral("session ended"));
    }
    if (!session) {
        LoadSession(sessionID, connection);
        session = getSessionOfID(sessionID);
    }
    if (!session)
        refuse(sessionID, QStringLiteral("错误登录Session!"), QStringLiteral("no such session"));
    // A session runs batches of its own enterprise only.
    if (ASEnterprise* enterprise = ASEnterprise::of(connection))
        if (EnterpriseKeyOf(*session) != enterprise->getCode())
            refuse(sessionID, QStringLiteral("错误登录Session!"),
                   QStringLiteral("a session of %1 in a batch of %2")
                       .arg(EnterpriseKeyOf(*session), enterprise->getCode()));
    return session;
}

std::shared_ptr<PCLoginSession> ASSessionMngr::CheckCommands(PCCommands* commands, ASDBConnection* connection) {
    if (qv::trimStr(commands->SessionID).isEmpty())
        return nullptr;
    return bind(commands->SessionID, connection);
}

void ASSessionMngr::CheckCommand(PCCommand* command, const PCLoginSession* session) {
    if (session)
        return;
    // Exactly "SYS": the login itself and the definition fetches of the client cache.
    if (command->ServiceName != QLatin1String("SYS"))
        refuse(command->ERI, QStringLiteral("必须首先登录系统"),
               QStringLiteral("service %1 verb %2 on %3").arg(command->ServiceName, command->Verb, command->ERI));
}

std::shared_ptr<PCLoginSession> ASSessionMngr::CheckSessions(const QString& sessionID, ASDBConnection* connection) {
    if (qv::trimStr(sessionID).isEmpty())
        refuse(QString(), QStringLiteral("必须首先登录系统"), QStringLiteral("no session"));
    return bind(sessionID, connection);
}
