#include "appserver/db/ASDBManager.h"

#include "appserver/db/ASFileWatch.h"
#include "appserver/db/ASWriterQueue.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "platform/Exception.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::atomic<quint64> gPooledNo{0};

// Deployments without a connection are forgotten once there are this many (tools and tests open
// many databases without an enterprise).
constexpr qsizetype kForgetItemsAt = 64;

// Qt's list of named connections is changed by one thread at a time, so that its own lock never
// waits: waiting, it runs inside Qt where the thread checker cannot follow it and reports misuse
// that is not there. Pooled connections are added and removed rarely; the wait costs nothing.
std::mutex& connectionListLock() {
    static std::mutex lock;
    return lock;
}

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

    // An idle connection of the deployment to the same database that still answers (unless not to
    // probe), taken out of the list; connections of the deployment that fail either test are closed
    // on the way. The one given back last comes first: a thread that once held several connections
    // of a deployment at the same time goes on with one of them, whose statements are prepared
    // already, rather than taking each in turn and preparing its statements on every one.
    std::unique_ptr<ASDBCon> take(const ASDBEnterprise* enterprise, const QString& connectionText, int maxTime,
                                  bool probe) {
        for (size_t i = idle.size(); i-- > 0;) {
            const ASDBItem& item = idle[i]->Item();
            if (item.Stale()) {
                idle.erase(idle.begin() + qsizetype(i));
                continue;
            }
            if (item.Enterprise() != enterprise || item.MaxTime() != maxTime || item.ConnectionText() != connectionText)
                continue;
            std::unique_ptr<ASDBCon> con = std::move(idle[i]);
            idle.erase(idle.begin() + qsizetype(i));
            QString error;
            if (probe && !con->Probe(error)) {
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

// What a save allocates while it holds the file's writer turn, with room to spare: the engine
// alone takes a block of 20 cache pages (about 86 KB) for a statement that returns the rows it
// changes, the number draw among them.
constexpr std::size_t kHeapAhead = 96 * 1024;

// Touches that much of the thread's heap before the turn is asked for. A thread's first writes
// otherwise grow its heap while they hold the turn, each new page a fault in the kernel (several
// microseconds alone, far more while other threads of the process fault too), and every writer
// queued behind waits for them. Freed at once, the block stays with the thread's heap (it is below
// the size at which the allocator maps a block of its own or hands memory back), so the turn's own
// allocations find its pages in place. On a heap that has grown already it still costs about 500
// instructions, over a percent of a one-row read, so a turn taken for a read goes without it.
void touchHeapAhead() {
    auto* block = static_cast<volatile char*>(std::malloc(kHeapAhead));
    if (!block)
        return;
    for (std::size_t at = 0; at < kHeapAhead; at += 4096)
        block[at] = 0;
    std::free(const_cast<char*>(block));
}

} // namespace

std::atomic<std::shared_ptr<ASDBManager>>& globleDBManager =
    *new std::atomic<std::shared_ptr<ASDBManager>>(std::make_shared<ASDBManager>());

ASDBItem::ASDBItem(ASDBEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime)
    : PCObject(nullptr), enterprise_(enterprise), connectionText_(connectionText), maxRow_(maxRow), maxTime_(maxTime),
      dbType_(ASDBConnection::DialectOfConnectionText(connectionText)) {
    ASDialect::Engine engine;
    if (ASDialect::engineOfProvider(
            ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Provider")).trimmed(), engine)) {
        dialect_.emplace(engine);
        reusable_ = dialect_->mayKeep(connectionText);
        databaseFile_ = dialect_->databaseFiles(connectionText).value(0);
    }
}

ASDBItem::~ASDBItem() = default;

// Each connection of a batch asks for both; once they are made, the flag alone answers (a call
// of call_once costs several thread-local accesses even when it has nothing to do).
const std::shared_ptr<ASWriterQueue>& ASDBItem::WriterQueue() {
    if (!writerQueueMade_.load(std::memory_order_acquire))
        std::call_once(writerQueueOnce_, [this] {
            if (const QString key = dialect_ ? dialect_->writerQueueKey(connectionText_) : QString(); !key.isEmpty())
                writerQueue_ = ASWriterQueue::of(key);
            writerQueueMade_.store(true, std::memory_order_release);
        });
    return writerQueue_;
}

ASFileWatch* ASDBItem::FileWatch() {
    if (!fileWatchMade_.load(std::memory_order_acquire))
        std::call_once(fileWatchOnce_, [this] {
            if (!databaseFile_.isEmpty())
                fileWatch_ = ASFileWatch::of(databaseFile_);
            fileWatchMade_.store(true, std::memory_order_release);
        });
    return fileWatch_.get();
}

void ASDBItem::NotePrepared(Cache cache, const QString& text) {
    std::lock_guard<std::mutex> guard(preparedLock_);
    std::vector<QString>& texts = prepared_[int(cache)];
    if (const auto at = std::find(texts.begin(), texts.end(), text); at != texts.end())
        texts.erase(at);
    texts.insert(texts.begin(), text);
    if (texts.size() > std::size_t(ASDBCon::kMaxStatements))
        texts.pop_back();
}

std::vector<QString> ASDBItem::PreparedTexts(Cache cache) const {
    std::lock_guard<std::mutex> guard(preparedLock_);
    return prepared_[int(cache)];
}

ASDBCon::ASDBCon(std::shared_ptr<ASDBItem> item)
    : PCObject(nullptr), item_(std::move(item)), name_(QStringLiteral("qvdb_%1").arg(++gPooledNo)),
      thread_(std::this_thread::get_id()) {
    item_->connections_.fetch_add(1, std::memory_order_acq_rel);
}

ASDBCon::~ASDBCon() {
    InUse = false;
    // Closed, the connection holds no transaction: the next writer may come in.
    Close();
    LeaveWriterTurn();
    item_->connections_.fetch_sub(1, std::memory_order_acq_rel);
}

void ASDBCon::Open() {
    Close();
    const std::optional<ASDialect>& dialect = item_->Dialect();
    if (!dialect)
        throw Exception(QStringLiteral("不支持的数据库提供者:") +
                        ASDBConnection::ConnectionTextValue(ConnectionString(), QStringLiteral("Provider")).trimmed());
    {
        std::lock_guard<std::mutex> guard(connectionListLock());
        db_ = QSqlDatabase::addDatabase(dialect->driverName(), name_);
    }
    try {
        dialect->configure(db_, ConnectionString());
        if (!db_.open())
            throw Exception(ASDialect::errorText(db_.lastError()));
        for (const QString& s : dialect->sessionSetup(CommandTimeout())) {
            QSqlQuery q(db_);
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
        Deadline.store(0, std::memory_order_relaxed);
        dialect->installDeadline(db_, &Deadline);
        // A commit passes the writer's turn on before its flush is waited for.
        flush_ = dialect->commitFlush(db_, [this] { LeaveWriterTurn(); });
    } catch (const Exception&) {
        Close();
        throw;
    }
    prepareAhead();
}

void ASDBCon::prepareAhead() {
    const std::vector<QString> kept = item_->PreparedTexts(ASDBItem::Cache::Kept);
    const std::vector<QString> reads = item_->PreparedTexts(ASDBItem::Cache::Reads);
    if (kept.empty() && reads.empty())
        return;
    // Statements that give rows are kept under the stamp read before any of them is prepared: a
    // schema change after it shows as another stamp at their first run, which prepares them anew.
    SchemaMayHaveChanged();
    checkedStamp();
    // The least recently noted first: the cache's order is then the deployment's.
    for (std::size_t i = std::min(kept.size(), std::size_t(kMaxStatements)); i-- > 0;) {
        std::optional<QSqlError> error;
        (void)Prepared(kept[i], error, true);
    }
    if (ASEngineReads* engineReads = reads.empty() ? nullptr : EngineReads())
        for (const QString& text : reads)
            (void)engineReads->prepare(text);
    SchemaMayHaveChanged();
}

bool ASDBCon::noteUsedAgain(ASDBItem::Cache cache, const QString& text) {
    if (!writerTurn_)
        return false;
    // Told to the deployment once the turn has passed on: no other writer waits for it.
    usedAgain_.emplace_back(cache, text);
    return true;
}

QSqlQuery* ASDBCon::Prepared(const QString& text, std::optional<QSqlError>& error, bool rowsAllowed) {
    const auto found = statementIndex_.constFind(text);
    if (found != statementIndex_.constEnd()) {
        Kept& kept = *found.value();
        if (kept.givesRows) {
            if (!rowsAllowed)
                return nullptr;
            if (kept.schema < 0 || kept.schema != checkedStamp()) {
                Forget(text);
                return Prepared(text, error, rowsAllowed);
            }
        }
        if (!kept.noted)
            kept.noted = noteUsedAgain(ASDBItem::Cache::Kept, text);
        statements_.splice(statements_.begin(), statements_, found.value());
        return kept.query.get();
    }
    auto query = std::make_unique<QSqlQuery>(db_);
    query->setForwardOnly(true);
    query->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query->prepare(text)) {
        error = query->lastError();
        return nullptr;
    }
    const ASDialect& dialect = *item_->Dialect();
    const bool givesRows = dialect.stampsSchema() && dialect.givesRows(*query);
    const qint64 schema = givesRows && rowsAllowed ? checkedStamp() : -1;
    if (!statements_.empty() && statements_.front().text.size() > kLongText)
        Forget(statements_.front().text);
    if (int(statements_.size()) >= kMaxStatements)
        Forget(statements_.back().text);
    statements_.push_front(Kept{text, std::move(query), givesRows, schema});
    statementIndex_.insert(text, statements_.begin());
    if (givesRows && schema < 0)
        return nullptr;
    return statements_.front().query.get();
}

qint64 ASDBCon::checkedStamp() {
    if (checkedStamp_ < 0) {
        if (!stamp_)
            stamp_ = item_->Dialect()->schemaStamp(db_);
        checkedStamp_ = stamp_ ? stamp_->read() : -1;
    }
    return checkedStamp_;
}

bool ASDBCon::TakeWriterTurn(bool writes) {
    if (writerTurn_)
        return true;
    const std::shared_ptr<ASWriterQueue>& queue = item_->WriterQueue();
    if (!queue)
        return true;
    if (writes)
        touchHeapAhead();
    if (!queue->enter(std::chrono::milliseconds(ASDialect::WriteLockWaitMs)))
        return false;
    writerTurn_ = true;
    return true;
}

bool ASDBCon::WritesStopped() const {
    return flush_ && flush_->group().stopped();
}

void ASDBCon::LeaveWriterTurn() {
    if (writerTurn_) {
        writerTurn_ = false;
        item_->WriterQueue()->leave();
        for (const auto& [cache, text] : std::exchange(usedAgain_, {}))
            if (text.size() <= kLongText && !ASDialect::mayMakeTemporary(text) && !ASDialect::mayChangeSchema(text))
                item_->NotePrepared(cache, text);
    }
}

bool ASDBCon::RunControl(const QString& text) {
    if (!controlAsked_) {
        controlAsked_ = true;
        control_ = item_->Dialect()->controlStatements(db_);
    }
    if (!control_)
        return false;
    QString error;
    if (!control_->run(text, error))
        throw Exception(error);
    return true;
}

ASEngineReads* ASDBCon::EngineReads() {
    if (!readsAsked_) {
        readsAsked_ = true;
        reads_ = item_->Dialect()->engineReads(db_);
        if (reads_)
            reads_->setOnUsedAgain([this](const QString& text) { return noteUsedAgain(ASDBItem::Cache::Reads, text); });
    }
    return reads_.get();
}

void ASDBCon::Forget(const QString& text) {
    const auto found = statementIndex_.find(text);
    if (found == statementIndex_.end())
        return;
    statements_.erase(found.value());
    statementIndex_.erase(found);
}

bool ASDBCon::SeenBefore(const QString& text) {
    if (seen_.contains(text))
        return true;
    if (seen_.size() >= kMaxSeen)
        seen_.clear();
    seen_.insert(text);
    return false;
}

void ASDBCon::Close() {
    statementIndex_.clear();
    seen_.clear();
    if (!onOwnThread(*this)) {
        // Kept statements belong to the connection's thread as much as the connection.
        for (Kept& k : statements_)
            (void)k.query.release();
        (void)stamp_.release();
        (void)control_.release();
        (void)reads_.release();
        (void)flush_.release();
    }
    statements_.clear();
    stamp_.reset();
    checkedStamp_ = -1;
    control_.reset();
    controlAsked_ = false;
    reads_.reset();
    readsAsked_ = false;
    flush_.reset();
    probed_ = false;
    if (!db_.isValid())
        return;
    if (!onOwnThread(*this)) {
        // Qt Sql forbids it; the connection is left to Qt rather than closed under its thread.
        qvWarning(lcASDB, QStringLiteral("pooled connection %1 not closed: freed on another thread").arg(name_));
        db_ = QSqlDatabase();
        return;
    }
    db_.close();
    db_ = QSqlDatabase();
    std::lock_guard<std::mutex> guard(connectionListLock());
    QSqlDatabase::removeDatabase(name_);
}

bool ASDBCon::Probe(QString& error) {
    // A changed file is seen at the latest a second later even where the system reports nothing.
    constexpr std::chrono::seconds kLookAtLeastEvery{1};
    ASFileWatch* watch = item_->FileWatch();
    // The generation is read before the look: whatever happens during it moves the generation,
    // and the next batch looks again.
    const quint64 generation = watch ? watch->Generation() : 0;
    // One that can write no more is not served again: once every connection of the process on
    // the file has gone, the next one opens it anew.
    if (WritesStopped()) {
        error = QString::fromUtf8(ASDBConnection::kWritesStopped);
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (watch && probed_ && generation == probedGeneration_ && now - probedAt_ < kLookAtLeastEvery)
        return true;
    if (!item_->Dialect()->probe(db_, error)) {
        probed_ = false;
        return false;
    }
    probed_ = true;
    probedGeneration_ = generation;
    probedAt_ = now;
    return true;
}

ASDBManager::ASDBManager() : PCObject(nullptr) {}

ASDBManager::~ASDBManager() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (const std::shared_ptr<ASDBItem>& item : std::as_const(items_))
            item->MarkStale();
        items_.clear();
    }
    tIdle.dropStale();
}

size_t qHash(const ASDBManager::Key& key, size_t seed) noexcept {
    return qHashMulti(seed, key.enterprise, key.connectionText, key.maxTime);
}

ASDBCon* ASDBManager::GetDBCon(ASDBEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime,
                               bool probe) {
    if (std::unique_ptr<ASDBCon> kept = tIdle.take(enterprise, connectionText, maxTime, probe)) {
        kept->InUse = true;
        return kept.release();
    }
    // A new connection is made under the lock, so that a deployment without connections is
    // never forgotten between finding it and counting the new one.
    std::lock_guard<std::mutex> guard(lock_);
    const Key key{enterprise, connectionText, maxTime};
    auto found = items_.constFind(key);
    if (found == items_.constEnd()) {
        if (items_.size() >= kForgetItemsAt)
            items_.removeIf([](const auto& it) { return it.value()->ConnectionCount() == 0; });
        found = items_.insert(key, std::make_shared<ASDBItem>(enterprise, connectionText, maxRow, maxTime));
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
    if (!onOwnThread(*con) || !con->Connected() || !item.Reusable() || item.Stale() || con->WritesStopped())
        return;
    const ASDialect& dialect = *item.Dialect();
    const QSqlDatabase& db = con->Connection();
    // The engine's progress check stays installed; with no deadline it never stops a statement.
    con->Deadline.store(0, std::memory_order_relaxed);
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
    // Rolled back: the next writer may come in. (A connection closed instead lets it in as it goes.)
    con->LeaveWriterTurn();
    tIdle.keep(std::move(con));
}

void ASDBManager::RemoveEnterprise(ASDBEnterprise* enterprise) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        items_.removeIf([enterprise](const auto& it) {
            if (it.value()->Enterprise() != enterprise)
                return false;
            it.value()->MarkStale();
            return true;
        });
    }
    tIdle.dropStale();
}

void ASDBManager::ForgetDatabase(const QString& connectionText) {
    const ASDBItem probe(nullptr, connectionText, 0, 0);
    {
        std::lock_guard<std::mutex> guard(lock_);
        items_.removeIf([&](const auto& it) {
            const ASDBItem& item = *it.value();
            if (item.ConnectionText() != connectionText &&
                (probe.DatabaseFile().isEmpty() || item.DatabaseFile() != probe.DatabaseFile()))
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
    std::lock_guard<std::mutex> guard(lock_);
    return int(items_.size());
}

int ASDBManager::ConnectionCount(ASDBEnterprise* enterprise) const {
    std::lock_guard<std::mutex> guard(lock_);
    int n = 0;
    for (const std::shared_ptr<ASDBItem>& item : items_)
        if (item->Enterprise() == enterprise)
            n += item->ConnectionCount();
    return n;
}

ASDBLease::ASDBLease(ASDBEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime, bool probe)
    : pool_(globleDBManager.load()) {
    con_ = pool_->GetDBCon(enterprise, connectionText, maxRow, maxTime, probe);
}

ASDBLease::ASDBLease(ASDBLease&& other) noexcept
    : pool_(std::move(other.pool_)), con_(std::exchange(other.con_, nullptr)) {}

ASDBLease& ASDBLease::operator=(ASDBLease&& other) noexcept {
    if (this != &other) {
        reset();
        pool_ = std::move(other.pool_);
        con_ = std::exchange(other.con_, nullptr);
    }
    return *this;
}

void ASDBLease::reset() {
    if (con_)
        pool_->FreeDBCon(std::exchange(con_, nullptr));
    pool_.reset();
}
