#include "appserver/db/ASDBManager.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "platform/Exception.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <vector>

namespace {

std::atomic<quint64> gPooledNo{0};

// Deployments without a connection are forgotten once there are this many (tools and tests open
// many databases without an enterprise).
constexpr qsizetype kForgetItemsAt = 64;

bool onOwnThread(const ASDBCon& con) {
    return con.Thread() == std::this_thread::get_id();
}

// The idle connections of the current thread, the longest idle first. Only this thread takes,
// gives back and closes them, so they need no lock.
struct ThreadIdle {
    std::vector<std::unique_ptr<ASDBCon>> idle;

    ~ThreadIdle() { idle.clear(); }

    void dropStale() {
        std::erase_if(idle, [](const std::unique_ptr<ASDBCon>& c) { return c->Item().Stale(); });
    }

    // An idle connection of the deployment to the same database that still answers, taken out of
    // the list; connections of the deployment that fail either test are closed on the way.
    std::unique_ptr<ASDBCon> take(const ASEnterprise* enterprise, const QString& connectionText, int maxTime) {
        for (size_t i = 0; i < idle.size();) {
            const ASDBItem& item = idle[i]->Item();
            if (item.Stale()) {
                idle.erase(idle.begin() + qsizetype(i));
                continue;
            }
            if (item.Enterprise() != enterprise || item.MaxTime() != maxTime ||
                item.ConnectionText() != connectionText) {
                ++i;
                continue;
            }
            std::unique_ptr<ASDBCon> con = std::move(idle[i]);
            idle.erase(idle.begin() + qsizetype(i));
            if (con->DatabaseIdentity() != item.DatabaseIdentity())
                continue; // the database file was replaced
            QString error;
            if (!item.Dialect()->probe(con->Connection(), error)) {
                qvWarning(lcASDB, QStringLiteral("pooled connection %1 failed its probe and is closed: %2")
                                      .arg(con->ConnectionName(), error));
                continue;
            }
            return con;
        }
        return nullptr;
    }

    void keep(std::unique_ptr<ASDBCon> con) {
        if (idle.size() >= size_t(ASDBManager::kMaxIdle))
            idle.erase(idle.begin());
        idle.push_back(std::move(con));
    }
};

thread_local ThreadIdle tIdle;

} // namespace

std::atomic<std::shared_ptr<ASDBManager>>& globleDBManager =
    *new std::atomic<std::shared_ptr<ASDBManager>>(std::make_shared<ASDBManager>());

ASDBItem::ASDBItem(ASEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime)
    : PCObject(nullptr), m_enterprise(enterprise), m_connectionText(connectionText), m_maxRow(maxRow),
      m_maxTime(maxTime) {
    ASDialect::Engine engine;
    if (ASDialect::engineOfProvider(
            ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Provider")).trimmed(), engine)) {
        m_dialect.emplace(engine);
        m_reusable = m_dialect->mayKeep(connectionText);
        m_databaseFile = m_dialect->databaseFiles(connectionText).value(0);
    }
}

ASDBItem::~ASDBItem() = default;

QByteArray ASDBItem::DatabaseIdentity() const {
    return m_databaseFile.isEmpty() ? QByteArray() : ASDialect::fileIdentity(m_databaseFile);
}

ASDBCon::ASDBCon(std::shared_ptr<ASDBItem> item)
    : PCObject(nullptr), m_item(std::move(item)), m_name(QStringLiteral("qvdb_%1").arg(++gPooledNo)),
      m_thread(std::this_thread::get_id()) {
    m_item->m_connections.fetch_add(1, std::memory_order_acq_rel);
}

ASDBCon::~ASDBCon() {
    InUse = false;
    Close();
    m_item->m_connections.fetch_sub(1, std::memory_order_acq_rel);
}

void ASDBCon::Open() {
    Close();
    const std::optional<ASDialect>& dialect = m_item->Dialect();
    if (!dialect)
        throw Exception(QStringLiteral("不支持的数据库提供者:") +
                        ASDBConnection::ConnectionTextValue(ConnectionString(), QStringLiteral("Provider")).trimmed());
    m_db = QSqlDatabase::addDatabase(dialect->driverName(), m_name);
    try {
        dialect->configure(m_db, ConnectionString());
        if (!m_db.open())
            throw Exception(ASDialect::errorText(m_db.lastError()));
        for (const QString& s : dialect->sessionSetup(CommandTimeout())) {
            QSqlQuery q(m_db);
            // A new database file that several connections open at once answers "busy" (5) to all
            // but one while its journal mode changes, without waiting: such a step is tried again.
            bool ok = q.exec(s);
            for (int retry = 0; !ok && q.lastError().nativeErrorCode() == QLatin1String("5") && retry < 100; ++retry) {
                QThread::msleep(20);
                ok = q.exec(s);
            }
            if (!ok)
                throw Exception(ASDialect::errorText(q.lastError()));
        }
        // Opening may have made the database file.
        m_identity = m_item->DatabaseIdentity();
    } catch (const Exception&) {
        Close();
        throw;
    }
}

void ASDBCon::Close() {
    if (!m_db.isValid())
        return;
    if (!onOwnThread(*this)) {
        // Qt Sql forbids it; the connection is left to Qt rather than closed under its thread.
        qvWarning(lcASDB, QStringLiteral("pooled connection %1 not closed: freed on another thread").arg(m_name));
        m_db = QSqlDatabase();
        return;
    }
    m_db.close();
    m_db = QSqlDatabase();
    m_identity.clear();
    QSqlDatabase::removeDatabase(m_name);
}

ASDBManager::ASDBManager() : PCObject(nullptr) {}

ASDBManager::~ASDBManager() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const std::shared_ptr<ASDBItem>& item : std::as_const(m_items))
            item->MarkStale();
        m_items.clear();
    }
    tIdle.dropStale();
}

size_t qHash(const ASDBManager::Key& key, size_t seed) noexcept {
    return qHashMulti(seed, key.enterprise, key.connectionText, key.maxTime);
}

ASDBCon* ASDBManager::GetDBCon(ASEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime) {
    if (std::unique_ptr<ASDBCon> kept = tIdle.take(enterprise, connectionText, maxTime)) {
        kept->InUse = true;
        return kept.release();
    }
    // A new connection is made under the lock, so that a deployment without connections is
    // never forgotten between finding it and counting the new one.
    std::lock_guard<std::mutex> guard(m_lock);
    const Key key{enterprise, connectionText, maxTime};
    auto found = m_items.constFind(key);
    if (found == m_items.constEnd()) {
        if (m_items.size() >= kForgetItemsAt)
            m_items.removeIf([](const auto& it) { return it.value()->ConnectionCount() == 0; });
        found = m_items.insert(key, std::make_shared<ASDBItem>(enterprise, connectionText, maxRow, maxTime));
    }
    auto* con = new ASDBCon(found.value());
    con->InUse = true;
    return con;
}

void ASDBManager::FreeDBCon(ASDBCon* connection) {
    if (!connection)
        return;
    std::unique_ptr<ASDBCon> con(connection);
    con->InUse = false;
    const ASDBItem& item = con->Item();
    if (!onOwnThread(*con) || !con->Connected() || !item.Reusable() || item.Stale())
        return;
    const ASDialect& dialect = *item.Dialect();
    const QSqlDatabase& db = con->Connection();
    dialect.removeDeadline(db);
    if (con->InTransaction) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("ROLLBACK"))) {
            qvDebug(lcASDB, QStringLiteral("pooled connection %1 closed: roll-back failed: %2")
                                .arg(con->ConnectionName(), ASDialect::errorText(q.lastError())));
            return;
        }
    }
    if (con->MayHoldTemporary && !dialect.resetTemporaries(db))
        return;
    con->InTransaction = false;
    con->MayHoldTemporary = false;
    tIdle.keep(std::move(con));
}

void ASDBManager::RemoveEnterprise(ASEnterprise* enterprise) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_items.removeIf([enterprise](const auto& it) {
            if (it.value()->Enterprise() != enterprise)
                return false;
            it.value()->MarkStale();
            return true;
        });
    }
    tIdle.dropStale();
}

void ASDBManager::ReleaseThread() {
    tIdle.idle.clear();
}

int ASDBManager::IdleCount() {
    return int(tIdle.idle.size());
}

int ASDBManager::ItemCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_items.size());
}

int ASDBManager::ConnectionCount(ASEnterprise* enterprise) const {
    std::lock_guard<std::mutex> guard(m_lock);
    int n = 0;
    for (const std::shared_ptr<ASDBItem>& item : m_items)
        if (item->Enterprise() == enterprise)
            n += item->ConnectionCount();
    return n;
}

ASDBLease::ASDBLease(ASEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime)
    : m_pool(globleDBManager.load()) {
    m_con = m_pool->GetDBCon(enterprise, connectionText, maxRow, maxTime);
}

ASDBLease::ASDBLease(ASDBLease&& other) noexcept
    : m_pool(std::move(other.m_pool)), m_con(std::exchange(other.m_con, nullptr)) {}

ASDBLease& ASDBLease::operator=(ASDBLease&& other) noexcept {
    if (this != &other) {
        reset();
        m_pool = std::move(other.m_pool);
        m_con = std::exchange(other.m_con, nullptr);
    }
    return *this;
}

void ASDBLease::reset() {
    if (m_con)
        m_pool->FreeDBCon(std::exchange(m_con, nullptr));
    m_pool.reset();
}
