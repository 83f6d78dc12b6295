#include "appserver/market/ASSessionMngr.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCException.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

namespace {

const QString kClassName = QStringLiteral("ASSessionMngr");

[[noreturn]] void raise(const QString& subject, const QString& message) {
    throw PCException(etError, subject, kClassName, message);
}

// A refused request leaves a line saying why (never the session key).
[[noreturn]] void refuse(const QString& subject, const QString& message, const QString& why) {
    qvInfo(lcASMarket, QStringLiteral("refused: ") + message + QStringLiteral(" (") + why + QStringLiteral(")"));
    raise(subject, message);
}

// The user ID is stored as a number; a session without one stores none.
PCVariant userIDValue(const PCLoginSession* session) {
    const QString text = qv::trimStr(session->getUserID());
    if (text.isEmpty())
        return PCVariant::null();
    bool ok = false;
    const qint64 id = text.toLongLong(&ok, 10);
    if (!ok)
        throw VariantConversionError(QStringLiteral("'%1' 不是有效的整数").arg(text));
    return PCVariant(id);
}

} // namespace

ASSessionsOfEnterprise::ASSessionsOfEnterprise(const QString& enterpriseCode)
    : PCObject(nullptr, qv::upTrim(enterpriseCode)) {}

ASSessionsOfEnterprise::~ASSessionsOfEnterprise() {
    // The last first, as an owning set frees its objects.
    while (!m_sessions.isEmpty())
        m_sessions.removeLast();
}

std::shared_ptr<PCLoginSession> ASSessionsOfEnterprise::Find(const QString& sessionID) const {
    const QString key = qv::upTrim(sessionID);
    for (const auto& entry : m_sessions)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

std::shared_ptr<PCLoginSession> ASSessionsOfEnterprise::FindObject(const PCLoginSession* session) const {
    for (const auto& entry : m_sessions)
        if (entry.second.get() == session)
            return entry.second;
    return nullptr;
}

void ASSessionsOfEnterprise::Add(const QString& sessionID, std::shared_ptr<PCLoginSession> session) {
    m_sessions.append({qv::upTrim(sessionID), std::move(session)});
}

bool ASSessionsOfEnterprise::Remove(const QString& sessionID) {
    const QString key = qv::upTrim(sessionID);
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        if (m_sessions[i].first == key) {
            m_sessions.removeAt(i);
            return true;
        }
    }
    return false;
}

ASSessionMngr::ASSessionMngr(QObject* owner) : PCObject(owner) {}

ASSessionMngr::~ASSessionMngr() {
    QMutexLocker guard(&m_lock);
    m_groups.FreeAll();
}

QString ASSessionMngr::EnterpriseKeyOf(const PCLoginSession* session) {
    return qv::upTrim(PCTools::ERIMDMCode(session->getEnterpriseCode()));
}

std::shared_ptr<PCLoginSession> ASSessionMngr::findShared(const QString& key) const {
    for (int i = 0; i < m_groups.Count(); ++i)
        if (std::shared_ptr<PCLoginSession> s = m_groups.Items(i)->Find(key))
            return s;
    return nullptr;
}

std::shared_ptr<PCLoginSession> ASSessionMngr::findObject(const PCLoginSession* session) const {
    for (int i = 0; i < m_groups.Count(); ++i)
        if (std::shared_ptr<PCLoginSession> s = m_groups.Items(i)->FindObject(session))
            return s;
    return nullptr;
}

void ASSessionMngr::AddSession(PCLoginSession* session, ASDBConnection* connection) {
    if (!session)
        return;
    QMutexLocker guard(&m_lock);
    // The object may already be registered (a caller handing back what it was given): keep
    // its one owner rather than make a second.
    std::shared_ptr<PCLoginSession> shared = findObject(session);
    if (!shared)
        shared = std::shared_ptr<PCLoginSession>(session);
    AddSession(std::move(shared), connection);
}

void ASSessionMngr::AddSession(std::shared_ptr<PCLoginSession> session, ASDBConnection* connection) {
    if (!session)
        return;
    QMutexLocker guard(&m_lock);
    const QString key = EnterpriseKeyOf(session.get());
    ASSessionsOfEnterprise* group = m_groups.Find(key);
    if (!group) {
        group = new ASSessionsOfEnterprise(key);
        m_groups.Add(key, group);
    }
    const QString id = session->getSessionID();
    const std::shared_ptr<PCLoginSession> old = group->Find(id);
    if (old != session) {
        if (old)
            LogOff(id, connection);
        group->Add(id, session);
    }
    SaveSession(session.get(), connection);
}

void ASSessionMngr::SaveSession(PCLoginSession* session, ASDBConnection* connection) {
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
    connection->ExeSQL(sql, {PCVariant(id), userIDValue(session), PCVariant(session->getHostIP()),
                             PCVariant(session->getHostMac()), PCVariant(session->getHostName()),
                             PCVariant(session->getValueStr()), PCVariant(id)});
}

void ASSessionMngr::DropSession(PCLoginSession* session, ASDBConnection* connection) {
    if (!session)
        return;
    QMutexLocker guard(&m_lock);
    // Held while the row is ended: the caller's pointer may be the registry's only owner.
    std::shared_ptr<PCLoginSession> keep = findObject(session);
    const QString key = EnterpriseKeyOf(session);
    ASSessionsOfEnterprise* group = m_groups.Find(key);
    if (!group)
        raise(key, QStringLiteral("没有发现指定的Session对象,无法删除") + key);
    const QString id = session->getSessionID();
    connection->ExeSQL(connection->getIsOracle()
                           ? QStringLiteral(" update s_loginsession set endtime = sysdate where  sessionid = ?")
                           : QStringLiteral(" update s_loginsession set endtime = getdate() where  sessionid = ?"),
                       {PCVariant(id)});
    group->Remove(id);
}

void ASSessionMngr::LogOff(const QString& sessionID, ASDBConnection* connection) {
    QMutexLocker guard(&m_lock);
    if (std::shared_ptr<PCLoginSession> session = findShared(qv::upTrim(sessionID)))
        DropSession(session.get(), connection);
}

void ASSessionMngr::LoadSession(const QString& sessionID, ASDBConnection* connection) {
    const QString id = qv::upTrim(sessionID);
    if (id.isEmpty() || getSharedSessionOfID(id))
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
    if (ASEnterprise* enterprise = connection->getEnterprise())
        if (EnterpriseKeyOf(session.get()) != enterprise->getCode())
            return;
    QMutexLocker guard(&m_lock);
    if (findShared(id))
        return; // another thread loaded it meanwhile
    const QString key = EnterpriseKeyOf(session.get());
    ASSessionsOfEnterprise* group = m_groups.Find(key);
    if (!group) {
        group = new ASSessionsOfEnterprise(key);
        m_groups.Add(key, group);
    }
    group->Add(id, std::move(session));
}

PCLoginSession* ASSessionMngr::getSessionOfID(const QString& sessionID) {
    return getSharedSessionOfID(sessionID).get();
}

std::shared_ptr<PCLoginSession> ASSessionMngr::getSharedSessionOfID(const QString& sessionID) {
    QMutexLocker guard(&m_lock);
    return findShared(qv::upTrim(sessionID));
}

void ASSessionMngr::bind(const QString& sessionID, ASDBConnection* connection) {
    std::shared_ptr<PCLoginSession> session = getSharedSessionOfID(sessionID);
    if (!session) {
        LoadSession(sessionID, connection);
        session = getSharedSessionOfID(sessionID);
    }
    if (!session)
        refuse(sessionID, QStringLiteral("错误登录Session!"), QStringLiteral("no such session"));
    // A session runs batches of its own enterprise only.
    if (ASEnterprise* enterprise = connection->getEnterprise())
        if (EnterpriseKeyOf(session.get()) != enterprise->getCode())
            refuse(sessionID, QStringLiteral("错误登录Session!"),
                   QStringLiteral("a session of %1 in a batch of %2")
                       .arg(EnterpriseKeyOf(session.get()), enterprise->getCode()));
    connection->setSession(std::move(session));
}

void ASSessionMngr::CheckCommands(PCCommands* commands, ASDBConnection* connection) {
    if (qv::trimStr(commands->SessionID).isEmpty()) {
        connection->setSession(nullptr);
        return;
    }
    bind(commands->SessionID, connection);
}

void ASSessionMngr::CheckCommand(PCCommand* command, ASDBConnection* connection) {
    if (connection->Session)
        return;
    // Exactly "SYS": the login itself and the definition fetches of the client cache.
    if (command->ServiceName != QLatin1String("SYS"))
        refuse(command->ERI, QStringLiteral("必须首先登录系统"),
               QStringLiteral("service %1 verb %2 on %3").arg(command->ServiceName, command->Verb, command->ERI));
}

void ASSessionMngr::CheckSessions(const QString& sessionID, ASDBConnection* connection) {
    if (qv::trimStr(sessionID).isEmpty())
        refuse(QString(), QStringLiteral("必须首先登录系统"), QStringLiteral("no session"));
    bind(sessionID, connection);
}
