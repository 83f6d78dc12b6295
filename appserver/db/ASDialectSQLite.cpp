// The file engine's half of the dialect: its own handle behind the driver's connection (rows and
// reads straight from its statements, control statements, the schema stamp, commits flushed with
// the file's other commits, statement deadlines), the database file of a connection text, and the
// catalogue.
#include "appserver/db/ASDialect.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASDialectEngines.h"
#include "appserver/db/ASWriterQueue.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVarLengthArray>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

using ASDialectEngines::messageOf;
using ASDialectEngines::resultHandle;
using ASDialectEngines::utf16Of;

namespace {

// The engine counts every allocation of every connection under one process-wide lock, for
// statistics the server never reads; with many sessions at work that lock serializes them all,
// the writer among them. Counted off before the engine's first use (it is refused after that,
// which leaves the counting on and changes nothing else).
[[maybe_unused]] const bool engineAllocationsUncounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// The SQLite handle behind a Qt Sql connection of the QSQLITE driver; null for any other.
sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.isValid() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(h.data());
}

class SQLiteRows final : public ASEngineRows {
public:
    explicit SQLiteRows(sqlite3_stmt* statement) : statement_(statement) {}

    bool next() override {
        stepped();
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw Exception(messageOf(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement_))).trimmed()));
    }
    Kind kind(int column) const override {
        switch (sqlite3_value_type(valueOf(column))) {
        case SQLITE_NULL:
            return Null;
        case SQLITE_INTEGER:
            return Int;
        case SQLITE_FLOAT:
            return Double;
        case SQLITE_TEXT:
            return Text;
        default:
            return Other;
        }
    }
    qint64 intAt(int column) const override { return sqlite3_value_int64(valueOf(column)); }
    double doubleAt(int column) const override { return sqlite3_value_double(valueOf(column)); }
    QStringView textAt(int column) const override {
        // The engine keeps texts as UTF-8: decoded here into a buffer that is used again, rather
        // than converted by the engine into a block of its own for every value. A text that is
        // not valid UTF-8 is left to the engine's own conversion, as it always was.
        sqlite3_value* const value = valueOf(column);
        const auto* bytes = sqlite3_value_text(value);
        const int length = sqlite3_value_bytes(value);
        if (length == 0)
            return QStringView(u"", 0);
        if (bytes) {
            if (units_.size() < size_t(length))
                units_.resize(size_t(length));
            const qsizetype count = utf16Of(bytes, length, units_.data());
            if (count >= 0)
                return QStringView(units_.data(), count);
        }
        const void* units = sqlite3_column_text16(statement_, column);
        const int unitBytes = sqlite3_column_bytes16(statement_, column);
        return QStringView(static_cast<const QChar*>(units), unitBytes / qsizetype(sizeof(QChar)));
    }
    QVariant valueAt(int column) const override {
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement_, column)),
                          sqlite3_column_bytes(statement_, column));
    }
    // Told when the statement was stepped to its next row by someone else.
    void stepped() { column_ = -1; }

private:
    // The engine's value of the current row's column, asked for once per value: each call for a
    // column takes the connection's lock and checks it again, about two of every three calls
    // for a text. The value is the statement's own, read on the one thread that runs it, and
    // read as the calls for the column read it.
    sqlite3_value* valueOf(int column) const {
        if (column != column_) {
            value_ = sqlite3_column_value(statement_, column);
            column_ = column;
        }
        return value_;
    }

    sqlite3_stmt* statement_;
    mutable std::vector<char16_t> units_;
    mutable sqlite3_value* value_ = nullptr;
    mutable int column_ = -1;
};

int sqliteProgress(void* deadline) {
    const qint64 at = static_cast<const std::atomic<qint64>*>(deadline)->load(std::memory_order_relaxed);
    return at != 0 && ASDialect::deadlineClock() > at ? 1 : 0;
}

bool isInMemory(const QString& file) {
    return file == QLatin1String(":memory:");
}

// The database file of a SQLite connection text: Data Source (or Database), a relative path
// taken under the installation folder.
QString databaseFileOf(const QString& connectionText) {
    QString file = ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Data Source")).trimmed();
    if (file.isEmpty())
        file = ASDBConnection::ConnectionTextValue(connectionText, QStringLiteral("Database")).trimmed();
    if (!file.isEmpty() && !isInMemory(file) && QFileInfo(file).isRelative())
        file = PCTools::GetPath() + file;
    return file;
}

sqlite3_stmt* sqliteStatement(const QSqlQuery& query) {
    return resultHandle<sqlite3_stmt>(query, "sqlite3_stmt*");
}

class SQLiteSchemaStamp final : public ASSchemaStamp {
public:
    explicit SQLiteSchemaStamp(sqlite3* handle) {
        if (sqlite3_prepare_v2(handle, "PRAGMA schema_version", -1, &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }
    ~SQLiteSchemaStamp() override { sqlite3_finalize(statement_); }
    qint64 read() override {
        if (!statement_)
            return -1;
        const qint64 stamp = sqlite3_step(statement_) == SQLITE_ROW ? sqlite3_column_int64(statement_, 0) : -1;
        sqlite3_reset(statement_);
        return stamp;
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

class SQLiteControlStatements final : public ASControlStatements {
public:
    explicit SQLiteControlStatements(sqlite3* handle) : handle_(handle) {}
    ~SQLiteControlStatements() override { clear(); }

    bool run(const QString& text, QString& error) override {
        sqlite3_stmt* statement = statements_.value(text);
        if (!statement) {
            // A connection runs a handful of these (its transaction's and its savepoints'); a
            // name beyond them starts the set afresh.
            if (statements_.size() >= kMaxStatements)
                clear();
            if (sqlite3_prepare16_v2(handle_, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))), &statement,
                                     nullptr) != SQLITE_OK) {
                sqlite3_finalize(statement);
                error = failure();
                return false;
            }
            statements_.insert(text, statement);
        }
        int rc = sqlite3_step(statement);
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        // Read after the reset, which names a failure raised once the statement had done its work
        // (a commit's flush) by its own code, as the driver reads it.
        if (rc != SQLITE_DONE)
            error = failure();
        return rc == SQLITE_DONE;
    }
    int count() const override { return int(statements_.size()); }

private:
    static constexpr qsizetype kMaxStatements = 16;

    QString failure() const { return messageOf(QString::fromUtf8(sqlite3_errmsg(handle_)).trimmed()); }
    void clear() {
        for (sqlite3_stmt* s : std::as_const(statements_))
            sqlite3_finalize(s);
        statements_.clear();
    }

    sqlite3* handle_;
    QHash<QString, sqlite3_stmt*> statements_;
};

// The type the driver reports for a column of a declared type.
int driverTypeOfDeclared(const QString& declared) {
    const QString type = declared.toLower();
    if (type == QLatin1String("integer") || type == QLatin1String("int"))
        return QMetaType::Int;
    if (type == QLatin1String("double") || type == QLatin1String("float") || type == QLatin1String("real") ||
        type.startsWith(QLatin1String("numeric")))
        return QMetaType::Double;
    if (type == QLatin1String("blob"))
        return QMetaType::QByteArray;
    if (type == QLatin1String("boolean") || type == QLatin1String("bool"))
        return QMetaType::Bool;
    return QMetaType::QString;
}

// The type the driver reports for a column without a declared type: that of the first row's value,
// none for no row.
int driverTypeOfValue(int kind) {
    switch (kind) {
    case SQLITE_INTEGER:
        return QMetaType::Int;
    case SQLITE_FLOAT:
        return QMetaType::Double;
    case SQLITE_BLOB:
        return QMetaType::QByteArray;
    case SQLITE_TEXT:
        return QMetaType::QString;
    default:
        return QMetaType::UnknownType;
    }
}

QString textOf(const void* units) {
    return units ? QString(static_cast<const QChar*>(units)) : QString();
}

class SQLiteReads final : public ASEngineReads {
public:
    explicit SQLiteReads(sqlite3* handle) : handle_(handle) {}
    ~SQLiteReads() override {
        finalizeAll(statements_);
        finalizeAll(writeStatements_);
    }

    Outcome read(const QString& text, std::span<const QVariant> values, int maxRows, QList<Column>& columns,
                 ASCallRef<void(std::span<const QVariant>)> row, QString& error, bool& busy) override {
        QVarLengthArray<QVariant, 8> current;
        return run(text, values, maxRows, columns, error, busy, [&](sqlite3_stmt* statement, int count) {
            current.resize(count);
            for (int i = 0; i < count; ++i)
                current[i] = valueOf(statement, i);
            row(std::span<const QVariant>(current.constData(), size_t(count)));
        });
    }
    Outcome readRows(const QString& text, std::span<const QVariant> values, int maxRows, QList<Column>& columns,
                     ASCallRef<void(const ASEngineRows&)> row, QString& error, bool& busy) override {
        std::optional<SQLiteRows> current;
        return run(text, values, maxRows, columns, error, busy, [&](sqlite3_stmt* statement, int) {
            if (!current)
                current.emplace(statement);
            current->stepped();
            row(*current);
        });
    }
    Outcome write(const QString& text, std::span<const QVariant> values, int& affected, QString& error,
                  bool& busy) override {
        if (!allBindable(values))
            return NotTaken;
        Kept* kept = keptFor(writeStatements_, text);
        sqlite3_stmt* once = nullptr;
        if (!kept) {
            if (statements_.contains(text) || declinedWrites_.contains(text))
                return NotTaken;
            once = prepareWrite(text, kept);
            if (!once) {
                // Left to the driver from now on, rather than prepared here again at every run.
                if (declinedWrites_.size() >= kMaxStatements)
                    declinedWrites_.clear();
                declinedWrites_.insert(text);
                return NotTaken;
            }
            if (kept)
                once = nullptr;
        }
        return runBound(writeStatements_, text, kept, once, values, error, busy,
                        [&](sqlite3_stmt* statement, const auto& failed) {
                            const int rc = sqlite3_step(statement);
                            if (rc != SQLITE_DONE) {
                                // Read after the reset, which names a failure raised once the
                                // statement had done its work (the flush of a commit outside a
                                // transaction) by its own code, as the driver reads it.
                                sqlite3_reset(statement);
                                return failed(rc);
                            }
                            affected = sqlite3_changes(handle_);
                            return Read;
                        });
    }
    int count() const override { return int(statements_.size() + writeStatements_.size()); }
    bool prepare(const QString& text) override {
        if (statements_.contains(text) || writes_.contains(text) || writeStatements_.contains(text) ||
            statements_.size() >= kMaxStatements / 2 || writes_.size() >= kMaxStatements / 2)
            return false;
        Kept* kept = nullptr;
        sqlite3_stmt* statement = prepareNew(text, kept);
        if (statement && !kept)
            sqlite3_finalize(statement);
        if (kept || !writes_.contains(text))
            return kept;
        // A text that writes and gives no rows is kept for the write it comes for.
        if (writeStatements_.size() < kMaxStatements / 2 && (statement = prepareWrite(text, kept)) && !kept)
            sqlite3_finalize(statement);
        return true;
    }
    void releaseCache() override { sqlite3_db_release_memory(handle_); }

private:
    // Runs the statement and hands each row on to `each` (the statement on that row, and the
    // number of its columns).
    template <class Each>
    Outcome run(const QString& text, std::span<const QVariant> values, int maxRows, QList<Column>& columns,
                QString& error, bool& busy, Each&& each) {
        if (!allBindable(values))
            return NotTaken;
        // A statement that writes stays one: it is not prepared again only to be refused again.
        if (const auto write = writes_.find(text); write != writes_.end()) {
            if (!write.value())
                write.value() = usedAgain(text);
            return NotTaken;
        }
        Kept* kept = keptFor(statements_, text);
        sqlite3_stmt* once = nullptr;
        if (!kept) {
            sqlite3_stmt* statement = prepareNew(text, kept);
            // Left to the driver, which gives its own error for a text the engine refuses.
            if (!statement)
                return NotTaken;
            if (!kept)
                once = statement;
        }
        return runBound(statements_, text, kept, once, values, error, busy,
                        [&](sqlite3_stmt* statement, const auto& failed) {
                            int rc = sqlite3_step(statement);
                            // The driver names the columns as the first step leaves them (the
                            // engine prepares a kept statement anew there when the schema
                            // changed): a column without a declared type takes the type of the
                            // first row's value. Columns that all have a declared type stay as
                            // they are until the engine prepares the statement anew.
                            const int count = sqlite3_column_count(statement);
                            const int reprepared = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0);
                            if (kept && kept->reprepared == reprepared) {
                                columns = kept->columns;
                            } else {
                                bool declared = true;
                                columns = columnsOf(statement, count, rc == SQLITE_ROW, declared);
                                if (kept) {
                                    kept->columns = declared ? columns : QList<Column>();
                                    kept->reprepared = declared ? reprepared : -1;
                                }
                            }
                            for (int rows = 0; rc == SQLITE_ROW;) {
                                each(statement, count);
                                if (maxRows > 0 && ++rows >= maxRows)
                                    return Read;
                                rc = sqlite3_step(statement);
                            }
                            if (rc != SQLITE_DONE)
                                return failed(rc);
                            return Read;
                        });
    }

    struct Kept {
        sqlite3_stmt* statement = nullptr;
        // The columns, when every one has a declared type, as of the engine's preparation count.
        QList<Column> columns;
        int reprepared = -1;
        // Whether the reader's owner was told of its use again (ASEngineReads::usedAgain).
        bool told = false;
    };

    // The statement kept in `cache` for the text, its owner told of its use again; null for none.
    Kept* keptFor(QHash<QString, Kept>& cache, const QString& text) {
        const auto found = cache.find(text);
        if (found == cache.end())
            return nullptr;
        if (!found.value().told)
            found.value().told = usedAgain(text);
        return &found.value();
    }
    static bool allBindable(std::span<const QVariant> values) {
        for (const QVariant& v : values)
            if (v.isValid() && !bindable(v.typeId()))
                return false;
        return true;
    }

    // Runs the kept statement of the text in `cache` (or `once`, prepared for this run alone) with
    // its values bound: `body` steps it, given the statement and the way to fail, which drops a
    // kept statement (it is prepared afresh next time). The statement is reset however the run
    // ends, and every run binds all its values anew.
    template <class Body>
    Outcome runBound(QHash<QString, Kept>& cache, const QString& text, Kept*& kept, sqlite3_stmt* once,
                     std::span<const QVariant> values, QString& error, bool& busy, Body&& body) {
        sqlite3_stmt* const statement = kept ? kept->statement : once;
        if (sqlite3_bind_parameter_count(statement) != int(values.size())) {
            if (!kept)
                sqlite3_finalize(statement);
            return NotTaken;
        }
        struct Done {
            sqlite3_stmt* statement;
            bool finalize;
            ~Done() {
                sqlite3_reset(statement);
                if (finalize)
                    sqlite3_finalize(statement);
            }
        } done{statement, !kept};
        auto failed = [&](int rc) {
            error = messageOf(QString::fromUtf8(sqlite3_errmsg(handle_)).trimmed());
            busy = (rc & 0xff) == SQLITE_BUSY;
            if (kept) {
                cache.remove(text);
                kept = nullptr;
                done.finalize = true;
            }
            return Failed;
        };
        for (qsizetype i = 0; i < qsizetype(values.size()); ++i)
            if (const int rc = bind(statement, int(i) + 1, values[size_t(i)]); rc != SQLITE_OK)
                return failed(rc);
        return body(statement, failed);
    }

    // The statement of a text not prepared yet, kept in `kept` unless the text is long (then it
    // serves one run); null for a text that is not a read of rows, and one that writes is noted
    // as such.
    sqlite3_stmt* prepareNew(const QString& text, Kept*& kept) {
        const void* tail = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare16_v2(handle_, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))), &statement,
                                 &tail) != SQLITE_OK ||
            !statement || !onlyBlanks(tail, text) || !sqlite3_stmt_readonly(statement) ||
            sqlite3_column_count(statement) <= 0) {
            if (statement && onlyBlanks(tail, text) && !sqlite3_stmt_readonly(statement) && text.size() <= kLongText) {
                if (writes_.size() >= kMaxStatements)
                    writes_.clear();
                writes_.insert(text, false);
            }
            sqlite3_finalize(statement);
            return nullptr;
        }
        kept = keep(statements_, text, statement);
        return statement;
    }

    // The statement of a text that writes and gives no rows, kept in `kept` unless the text is long
    // (then it serves one run); null for any other text.
    sqlite3_stmt* prepareWrite(const QString& text, Kept*& kept) {
        const void* tail = nullptr;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare16_v2(handle_, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))), &statement,
                                 &tail) != SQLITE_OK ||
            !statement || !onlyBlanks(tail, text) || sqlite3_stmt_readonly(statement) ||
            sqlite3_column_count(statement) != 0) {
            sqlite3_finalize(statement);
            return nullptr;
        }
        kept = keep(writeStatements_, text, statement);
        return statement;
    }

    // The statement kept in `cache` for the text, none for a long text (the statement then serves
    // one run); a full cache starts afresh.
    static Kept* keep(QHash<QString, Kept>& cache, const QString& text, sqlite3_stmt* statement) {
        if (text.size() > kLongText)
            return nullptr;
        if (cache.size() >= kMaxStatements)
            finalizeAll(cache);
        return &cache.insert(text, Kept{statement, {}, -1}).value();
    }
    static void finalizeAll(QHash<QString, Kept>& cache) {
        for (const Kept& k : std::as_const(cache))
            sqlite3_finalize(k.statement);
        cache.clear();
    }

    static constexpr qsizetype kMaxStatements = 64;
    // A text this long (a generated list) is rarely run twice: prepared for its run alone.
    static constexpr qsizetype kLongText = 4096;

    static QList<Column> columnsOf(sqlite3_stmt* statement, int count, bool row, bool& declared) {
        QList<Column> columns;
        columns.reserve(count);
        for (int i = 0; i < count; ++i) {
            const QString type = textOf(sqlite3_column_decltype16(statement, i));
            declared = declared && !type.isEmpty();
            Column column;
            column.name = textOf(sqlite3_column_name16(statement, i)).remove(QLatin1Char('"'));
            column.metaType = !type.isEmpty() ? driverTypeOfDeclared(type)
                                              : driverTypeOfValue(row ? sqlite3_column_type(statement, i) : -1);
            columns.append(std::move(column));
        }
        return columns;
    }
    static bool onlyBlanks(const void* tail, const QString& text) {
        if (!tail)
            return true;
        const auto* from = static_cast<const QChar*>(tail);
        const QChar* end = text.constData() + text.size();
        for (; from < end; ++from)
            if (!from->isSpace())
                return false;
        return true;
    }
    // The kinds of value the driver binds as one of the engine's own (a null text or none as NULL).
    static bool bindable(int type) {
        switch (type) {
        case QMetaType::Int:
        case QMetaType::Bool:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Double:
        case QMetaType::QString:
            return true;
        default:
            return false;
        }
    }
    static int bind(sqlite3_stmt* statement, int at, const QVariant& v) {
        if (!v.isValid() || v.isNull())
            return sqlite3_bind_null(statement, at);
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::Bool:
            return sqlite3_bind_int(statement, at, v.toInt());
        case QMetaType::Double:
            return sqlite3_bind_double(statement, at, v.toDouble());
        case QMetaType::UInt:
        case QMetaType::LongLong:
            return sqlite3_bind_int64(statement, at, v.toLongLong());
        default: {
            const QString* s = static_cast<const QString*>(v.constData());
            if (s->isNull())
                return sqlite3_bind_null(statement, at);
            // The value outlives the run, which binds every value anew.
            return sqlite3_bind_text16(statement, at, s->utf16(), int(s->size() * qsizetype(sizeof(QChar))),
                                       SQLITE_STATIC);
        }
        }
    }
    static QVariant valueOf(sqlite3_stmt* statement, int i) {
        switch (sqlite3_column_type(statement, i)) {
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, i)),
                              sqlite3_column_bytes(statement, i));
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(statement, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(statement, i));
        case SQLITE_NULL:
            return QVariant(QMetaType::fromType<QString>());
        default: {
            // The engine keeps texts as UTF-8: decoded here, rather than converted by the engine
            // into a block of its own first. A text that is not valid UTF-8 is left to the engine's
            // conversion, as the driver has it.
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_text(statement, i));
            const int length = sqlite3_column_bytes(statement, i);
            if (bytes && length > 0) {
                QString text(length, Qt::Uninitialized);
                const qsizetype units = utf16Of(bytes, length, reinterpret_cast<char16_t*>(text.data()));
                if (units >= 0) {
                    text.truncate(units);
                    return text;
                }
            }
            return QString(static_cast<const QChar*>(sqlite3_column_text16(statement, i)),
                           sqlite3_column_bytes16(statement, i) / qsizetype(sizeof(QChar)));
        }
        }
    }

    sqlite3* handle_;
    QHash<QString, Kept> statements_;
    // Statements that write and give no rows, kept for write().
    QHash<QString, Kept> writeStatements_;
    // Texts write() found to be no such statement for the handle (one that gives rows, or one the
    // engine refused): the driver runs them.
    QSet<QString> declinedWrites_;
    // Texts the engine prepared as statements that write (an update that gives rows back).
    // Each with whether the owner was told of its use again.
    QHash<QString, bool> writes_;
};

// The commits of a connection in WAL mode, each flushed with the file's other commits of the
// process before the statement that made it returns.
class SQLiteCommitFlush final : public ASCommitFlush {
public:
    SQLiteCommitFlush(sqlite3* handle, std::shared_ptr<ASFlushGroup> group, int checkpointPages,
                      std::function<void()> committed)
        : handle_(handle), group_(std::move(group)), checkpointPages_(checkpointPages),
          committed_(std::move(committed)) {
        sqlite3_wal_hook(handle_, &SQLiteCommitFlush::onCommit, this);
        sqlite3_commit_hook(handle_, &SQLiteCommitFlush::beforeCommit, this);
    }
    // The engine's own checkpoints again, and no call into this object once it is gone.
    ~SQLiteCommitFlush() override {
        sqlite3_commit_hook(handle_, nullptr, nullptr);
        sqlite3_wal_autocheckpoint(handle_, checkpointPages_);
    }
    ASFlushGroup& group() const override { return *group_; }
    bool takeUnflushed() override { return std::exchange(unflushed_, false); }

private:
    // Called by the engine before every commit of the connection, holding the write lock: a
    // non-zero answer turns the commit into a roll-back. Once a flush of the group failed nothing
    // more is committed, so that what the log holds beyond the last good flush stays as it is.
    static int beforeCommit(void* self) { return static_cast<SQLiteCommitFlush*>(self)->group_->stopped() ? 1 : 0; }

    // The engine starts its log again from the beginning only in a writer whose transaction
    // begins after a checkpoint has copied the whole log back (and while no reader still uses an
    // older part of it). A commit passes the writer's turn on before its checkpoint, so under a
    // queue of writers the next one has always begun by then, and the log would grow for as long
    // as the queue lasts. A log this many times the engine's checkpoint size is copied back by the
    // committing writer before it passes the turn on, so that the next writer starts the log
    // again: often enough to keep the log, and the reads that search it, within a few times the
    // engine's own size; seldom enough that most commits still pass the turn on at once.
    static constexpr qint64 kLogLimitTimes = 4;

    // Called by the engine after every commit of the connection on a database in WAL mode, once
    // the commit is written and its write lock released; an error it answers becomes the error of
    // the statement that committed (the commit stays made). `pages` is the length of the log.
    static int onCommit(void* self, sqlite3* handle, const char* name, int pages) {
        auto* me = static_cast<SQLiteCommitFlush*>(self);
        const bool due = me->checkpointPages_ > 0 && pages >= me->checkpointPages_;
        const bool beforeTurn = due && qint64(pages) >= kLogLimitTimes * me->checkpointPages_;
        bool ok = false;
        // Nothing may be thrown through the engine.
        try {
            // Passive, it waits for no reader, and what it answers is not the commit's: a log it
            // could not copy back whole is copied again at the next commit.
            if (beforeTurn) {
                std::lock_guard<std::mutex> guard(me->group_->checkpointLock());
                sqlite3_wal_checkpoint_v2(handle, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
            if (me->committed_)
                me->committed_();
            // An attached database is a file of its own: flushed alone.
            ok = qstrcmp(name, "main") == 0 ? me->group_->awaitFlush([&] { return syncLog(handle, name); })
                                            : syncLog(handle, name);
            // What the engine's own hook, replaced by this one, does at every commit; left out while
            // another connection of the process is at it, as the engine would refuse it then.
            if (ok && due && !beforeTurn) {
                std::unique_lock<std::mutex> guard(me->group_->checkpointLock(), std::try_to_lock);
                if (guard.owns_lock())
                    sqlite3_wal_checkpoint_v2(handle, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
        } catch (...) {
            ok = false;
        }
        me->unflushed_ = !ok;
        return ok ? SQLITE_OK : SQLITE_IOERR_FSYNC;
    }
    // The sync the engine runs at a commit when it flushes the log itself, through the
    // connection's own handle on the log: it reaches every write of every connection to the file.
    static bool syncLog(sqlite3* handle, const char* name) {
        sqlite3_file* log = nullptr;
        if (sqlite3_file_control(handle, name, SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log ||
            !log->pMethods)
            return false;
        return log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) == SQLITE_OK;
    }

    sqlite3* handle_;
    std::shared_ptr<ASFlushGroup> group_;
    int checkpointPages_;
    std::function<void()> committed_;
    bool unflushed_ = false;
};

// The first column of the first row of a statement without values, as text; empty when it fails.
QByteArray sqliteAnswer(sqlite3* handle, const char* text) {
    sqlite3_stmt* statement = nullptr;
    QByteArray answer;
    if (sqlite3_prepare_v2(handle, text, -1, &statement, nullptr) == SQLITE_OK && statement &&
        sqlite3_step(statement) == SQLITE_ROW)
        answer = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return answer;
}

QString fromC(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

namespace ASDialectEngines::sqlite {

void configure(QSqlDatabase& db, const QString& connectionText) {
    const QString file = databaseFileOf(connectionText);
    if (file.isEmpty())
        throw Exception(QStringLiteral("没有指定数据库文件"));
    if (!isInMemory(file))
        QDir().mkpath(QFileInfo(file).absolutePath());
    db.setDatabaseName(file);
}

bool probe(const QSqlDatabase& db, QString& error) {
    int moved = 0;
    sqlite3* handle = sqliteHandle(db);
    if (handle && sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) {
        error = QStringLiteral("the database file was replaced");
        return false;
    }
    return true;
}

std::unique_ptr<ASEngineRows> engineRows(QSqlQuery& query) {
    // The driver has stepped the statement to the query's current row, and reads no further
    // until the query moves: from here the statement steps on under this reader.
    sqlite3_stmt* statement = sqliteStatement(query);
    if (!statement)
        return nullptr;
    return std::make_unique<SQLiteRows>(statement);
}

QString catalogueStatement(Catalogue which) {
    if (which == Catalogue::Columns)
        return QStringLiteral(
            "select name, case when \"notnull\" <> 0 or pk > 0 then 1 else 0 end, type from pragma_table_info(?) "
            "order by cid");
    return QStringLiteral(
        "select upper(t.n) || '_' || (select group_concat(upper(g.\"from\"), '_') from "
        "pragma_foreign_key_list(t.n) g where g.id = f.id) || '_FKEY', f.\"from\", f.\"table\", "
        "coalesce(f.\"to\", (select r.name from pragma_table_info(f.\"table\") r where r.pk = f.seq + 1)), "
        "(select case when p.\"notnull\" <> 0 or p.pk > 0 then 1 else 0 end from pragma_table_info(t.n) p "
        "where p.name = f.\"from\") from (select ? as n) t, pragma_foreign_key_list(t.n) f order by 1, f.seq");
}

QString tableListStatement() {
    return QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite\\_%' "
                          "escape '\\' order by name");
}

QList<ColumnOrigin> columnOrigins(const QSqlQuery& query) {
    QList<ColumnOrigin> origins;
    // Needs a library built with column metadata (Debian's is).
    sqlite3_stmt* stmt = sqliteStatement(query);
    if (!stmt)
        return origins;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        ColumnOrigin o{fromC(sqlite3_column_table_name(stmt, i)), fromC(sqlite3_column_origin_name(stmt, i)),
                       fromC(sqlite3_column_decltype(stmt, i))};
        if (o.table.isEmpty() || o.column.isEmpty())
            o = ColumnOrigin();
        origins.append(o);
    }
    return origins;
}

} // namespace ASDialectEngines::sqlite

bool ASDialect::mayKeep(const QString& connectionText) const {
    return engine_ != SQLite || !isInMemory(databaseFileOf(connectionText));
}

std::unique_ptr<ASCommitFlush> ASDialect::commitFlush(const QSqlDatabase& db, std::function<void()> committed) const {
    sqlite3* handle = engine_ == SQLite ? sqliteHandle(db) : nullptr;
    if (!handle || sqliteAnswer(handle, "PRAGMA journal_mode").toLower() != "wal")
        return nullptr;
    // Synced alone, a commit pads its log to a whole sector where a later write could damage the
    // bytes beside it at a power loss; without its own sync there is no such padding.
    int powerSafe = -1;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_POWERSAFE_OVERWRITE, &powerSafe) != SQLITE_OK ||
        powerSafe != 1)
        return nullptr;
    // The group is the file's: its device and node, looked up by the name the engine opened and
    // checked to be the file the connection holds (a file replaced under that name is another).
    const char* name = sqlite3_db_filename(handle, "main");
    struct stat file {};
    int moved = 1;
    if (!name || !*name || ::stat(name, &file) != 0 ||
        sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved)
        return nullptr;
    // Read before the hook is replaced, which then reads 0.
    const int checkpointPages = sqliteAnswer(handle, "PRAGMA wal_autocheckpoint").toInt();
    if (sqlite3_exec(handle, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    const QString key = QStringLiteral("%1:%2").arg(quint64(file.st_dev)).arg(quint64(file.st_ino));
    return std::make_unique<SQLiteCommitFlush>(handle, ASFlushGroup::of(key), checkpointPages, std::move(committed));
}

bool ASDialect::transactionOpen(const QSqlDatabase& db) const {
    sqlite3* handle = engine_ == SQLite ? sqliteHandle(db) : nullptr;
    return !handle || sqlite3_get_autocommit(handle) == 0;
}

std::unique_ptr<ASEngineReads> ASDialect::engineReads(const QSqlDatabase& db) const {
    sqlite3* handle = engine_ == SQLite ? sqliteHandle(db) : nullptr;
    if (!handle)
        return nullptr;
    return std::make_unique<SQLiteReads>(handle);
}

std::unique_ptr<ASControlStatements> ASDialect::controlStatements(const QSqlDatabase& db) const {
    sqlite3* handle = engine_ == SQLite ? sqliteHandle(db) : nullptr;
    if (!handle)
        return nullptr;
    return std::make_unique<SQLiteControlStatements>(handle);
}

std::unique_ptr<ASSchemaStamp> ASDialect::schemaStamp(const QSqlDatabase& db) const {
    sqlite3* handle = engine_ == SQLite ? sqliteHandle(db) : nullptr;
    if (!handle)
        return nullptr;
    return std::make_unique<SQLiteSchemaStamp>(handle);
}

bool ASDialect::givesRows(const QSqlQuery& prepared) const {
    if (engine_ != SQLite)
        return false;
    sqlite3_stmt* statement = sqliteStatement(prepared);
    // Unknown: as if it gave rows, so that it is checked.
    return !statement || sqlite3_column_count(statement) > 0;
}

void ASDialect::installDeadline(const QSqlDatabase& db, const std::atomic<qint64>* deadline) const {
    // PostgreSQL has the deployment's statement_timeout of the session set-up.
    if (sqlite3* handle = engine_ == SQLite ? sqliteHandle(db) : nullptr)
        sqlite3_progress_handler(handle, 1000, &sqliteProgress, const_cast<void*>(static_cast<const void*>(deadline)));
}

bool ASDialect::isLostWriteRace(const QSqlError& error) const {
    if (engine_ != SQLite)
        return false;
    // SQLITE_BUSY and its extended forms (the snapshot one among them).
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok && (code & 0xff) == SQLITE_BUSY;
}

QString ASDialect::writerQueueKey(const QString& connectionText) const {
    if (engine_ != SQLite)
        return QString();
    const QString file = databaseFileOf(connectionText);
    // Each connection to memory has a database of its own.
    if (file.isEmpty() || isInMemory(file))
        return QString();
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QStringList ASDialect::databaseFiles(const QString& connectionText) const {
    if (engine_ != SQLite)
        return {};
    const QString file = databaseFileOf(connectionText);
    return {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")};
}
