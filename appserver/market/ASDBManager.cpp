/*
 * Lends database connections out per enterprise and thread and takes them back open. A request
 * finds or makes the enterprise's item, which reuses an idle connection of the calling thread or
 * makes one; a new one also notes the pool in a thread-local list, through which the thread's end
 * releases what it left idle. One mutex guards the items, the orphans and the in-use marks.
 * Functions that drop connections gather them under it and close them after letting go, so a slow
 * close holds up no other request.
 */
#include "appserver/market/ASDBManager.h"

#include "appserver/enterprise/ASEnterprise.h"

#include <algorithm>
#include <vector>

namespace {

// Shared by all pools, since an old pool may still be in use beside its successor: Qt Sql replaces
// a connection when another is added under its name, so no number may come twice. The first name
// is qvpool_1.
std::atomic<quint64> gPooledNo{0};

// The pools in which the current thread opened connections. When the thread ends, its idle
// connections are closed on that thread, as Qt Sql wants, and the pool stays bounded by the
// threads that live.
struct ThreadPools {
    std::vector<std::weak_ptr<ASDBManager>> pools;

    ~ThreadPools() {
        const std::thread::id self = std::this_thread::get_id();
        for (const std::weak_ptr<ASDBManager>& w : pools)
            if (std::shared_ptr<ASDBManager> pool = w.lock())
                pool->ReleaseThread(self);
    }

    void note(const std::weak_ptr<ASDBManager>& pool) {
        const auto same = [&](const std::weak_ptr<ASDBManager>& w) {
            // Compares the owners, not the pointers, which also works for a pool that has already
            // gone.
            return !w.owner_before(pool) && !pool.owner_before(w);
        };
        if (std::find_if(pools.begin(), pools.end(), same) == pools.end())
            pools.push_back(pool);
    }
};

thread_local ThreadPools tPools;

void closeAll(std::vector<ASDBCon*>& connections) {
    for (ASDBCon* c : connections)
        delete c;
    connections.clear();
}

} // namespace

std::atomic<std::shared_ptr<ASDBManager>>& globleDBManager =
    *new std::atomic<std::shared_ptr<ASDBManager>>(std::make_shared<ASDBManager>());

ASDBCon::ASDBCon(const QString& connectionText, int timeLimit)
    : PCObject(nullptr), m_name(QStringLiteral("qvpool_%1").arg(++gPooledNo)), m_connectionText(connectionText),
      m_timeLimit(timeLimit), m_thread(std::this_thread::get_id()) {}

ASDBCon::~ASDBCon() {
    InUse = false;
    if (m_db.isValid()) {
        m_db.close();
        // Qt Sql wants no handle left when a connection is removed by name, so the member lets go
        // first.
        m_db = QSqlDatabase();
    }
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

ASDBItem::ASDBItem(ASEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime)
    : PCObject(nullptr), m_enterprise(enterprise), m_enterpriseID(enterprise ? enterprise->ObjectID : -1),
      m_connectionText(connectionText), m_maxRow(maxRow), m_maxTime(maxTime) {}

ASDBItem::~ASDBItem() = default; // the owning set frees the connections, the last first

ASDBCon* ASDBItem::GetDBCon() {
    const std::thread::id self = std::this_thread::get_id();
    // A thread that asks again while its first connection is in use gets a second one; both stay
    // in the item.
    for (int i = 0; i < m_connections.Count(); ++i) {
        ASDBCon* c = m_connections.Items(i);
        if (!c->InUse && c->Thread() == self) {
            c->InUse = true;
            return c;
        }
    }
    auto* c = new ASDBCon(m_connectionText, m_maxTime);
    m_connections.Add(c->GetObjectIDStr(), c);
    c->InUse = true;
    return c;
}

ASDBManager::ASDBManager() : PCObject(nullptr) {}

ASDBManager::~ASDBManager() = default; // items (and their connections) go the last first, then orphans

ASDBItem* ASDBManager::findItem(const ASEnterprise* enterprise) const {
    const qint32 id = enterprise ? enterprise->ObjectID : -1;
    for (int i = 0; i < m_items.Count(); ++i) {
        ASDBItem* item = m_items.Items(i);
        if (item->Enterprise() == enterprise && item->EnterpriseID() == id)
            return item;
    }
    return nullptr;
}

ASDBCon* ASDBManager::GetDBCon(ASEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime) {
    std::lock_guard<std::mutex> guard(m_lock);
    ASDBItem* item = findItem(enterprise);
    if (!item) {
        item = new ASDBItem(enterprise, connectionText, maxRow, maxTime);
        m_items.Add(item->GetObjectIDStr(), item);
    }
    // A grown count, say from 2 to 3, means a connection was made for this thread. A reused one
    // needs no note, as its pool was noted when the thread made it.
    const int before = item->Connections().Count();
    ASDBCon* c = item->GetDBCon();
    if (item->Connections().Count() != before)
        tPools.note(weak_from_this());
    return c;
}

void ASDBManager::FreeDBCon(ASDBCon* connection) {
    if (!connection)
        return;
    ASDBCon* orphan = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        connection->InUse = false;
        // A connection that is no orphan stays in its item for the thread's next request; an
        // orphan is deleted below, so the caller must not touch the connection after this call.
        const int i = m_orphans.IndexOfObject(connection);
        if (i >= 0) {
            orphan = connection;
            m_orphans.Delete(i);
        }
    }
    delete orphan; // closing happens outside the lock
}

void ASDBManager::RemoveEnterprise(ASEnterprise* enterprise) {
    std::vector<ASDBCon*> idle;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ASDBItem* item = findItem(enterprise);
        if (!item)
            return;
        PCSet<ASDBCon>& cons = item->Connections();
        // With A, B and C pooled and B in use, C and A go to the idle list in that order and B to
        // the orphans.
        for (int i = cons.Count() - 1; i >= 0; --i) {
            ASDBCon* c = cons.Items(i);
            cons.SetObjects(i, nullptr);
            if (c->InUse)
                m_orphans.Add(c->GetObjectIDStr(), c);
            else
                idle.push_back(c);
        }
        cons.Clear();
        const int at = m_items.IndexOfObject(item);
        m_items.Delete(at);
        delete item;
    }
    closeAll(idle);
}

void ASDBManager::ReleaseThread(std::thread::id thread) {
    std::vector<ASDBCon*> idle;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int i = 0; i < m_items.Count(); ++i) {
            PCSet<ASDBCon>& cons = m_items.Items(i)->Connections();
            // Backwards, because deleting a slot moves the later ones down. A connection the
            // thread still has in use stays in its item.
            for (int j = cons.Count() - 1; j >= 0; --j) {
                ASDBCon* c = cons.Items(j);
                if (!c->InUse && c->Thread() == thread) {
                    cons.SetObjects(j, nullptr);
                    cons.Delete(j);
                    idle.push_back(c);
                }
            }
        }
    }
    closeAll(idle);
}

int ASDBManager::ItemCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_items.Count();
}

int ASDBManager::ConnectionCount(ASEnterprise* enterprise) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const ASDBItem* item = findItem(enterprise);
    // Idle and in-use connections both count, orphans do not.
    return item ? const_cast<ASDBItem*>(item)->Connections().Count() : 0;
}
