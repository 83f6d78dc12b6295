#include "appserver/db/ASDBConnection.h"

#include "appserver/db/ASEngineForms.h"
#include "appserver/db/ASLog.h"
#include "appserver/db/ASWriterQueue.h"

#include "core/base/PCPoolHelper.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/PCVariantQt.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"

#include <QHash>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace {

const char* const kConnectError = " 数据库连接错误，请检查连接参数设置，在服务器QV.xml文件中。";

// A failing statement inside a transaction that the engine would doom keeps its failure to itself.
const QString kStatementSavepoint = QStringLiteral("qv_stmt");

// A table fill of at least this many rows has read its way through more pages than the file
// engine's page cache keeps at its default size (about 2 MB), for rows of a hundred bytes or more.
constexpr qint64 kLargeFill = 20000;

// How often (in rows) a fill past kLargeFill rows gives back what the engine's cache holds.
constexpr qint64 kCacheStep = 4096;

// The savepoint of a nested transaction level.
QString levelSavepoint(int level) {
    return QStringLiteral("qv_level%1").arg(level);
}

PCVariant fromQt(const QVariant& v) {
    // SQL knows no empty value: a missing one reads as NULL.
    return v.isValid() ? qv::fromQVariant(v) : PCVariant::null();
}

// A bound value: no value binds as NULL and a flag as 1/0 (flag columns are integers).
QVariant toQt(const PCVariant& v, const ASDialect& dialect) {
    switch (v.type()) {
    case PCVariant::Type::Empty:
    case PCVariant::Type::Null:
        return QVariant();
    case PCVariant::Type::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    case PCVariant::Type::DateTime:
        if (dialect.keepsDateTimesAsText())
            return QVariant(qv::fromSerial(v.toDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        break;
    default:
        break;
    }
    return qv::toQVariant(v);
}

// The values a statement binds, in order: a value of its own (an index into `params`), or an
// integer taken out of its text (index -2 - k: numbers[k]).
void appendValues(QVarLengthArray<QVariant, 8>& values, const QList<int>& indexes, const QList<qint64>& numbers,
                  const ASParams& params, const ASDialect& dialect) {
    values.reserve(indexes.size());
    for (const int index : indexes) {
        if (index <= -2)
            values.append(QVariant(qlonglong(numbers[-2 - index])));
        else
            values.append(toQt(index >= 0 && index < params.size() ? params[index] : PCVariant(), dialect));
    }
}

// The field-type code of a column of the type the driver reports (a memo: the server's long text).
int dataTypeOf(int metaType, bool memo) {
    switch (metaType) {
    case QMetaType::Bool:
        return 5;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return 3;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return 25;
    case QMetaType::Double:
    case QMetaType::Float:
        return 6;
    case QMetaType::QDate:
        return 9;
    case QMetaType::QTime:
        return 10;
    case QMetaType::QDateTime:
        return 11;
    case QMetaType::QByteArray:
        return 15;
    default:
        return memo ? 16 : 1;
    }
}

int dataTypeOf(const QSqlField& f, const ASDialect& dialect) {
    return dataTypeOf(f.metaType().id(), dialect.isMemo(f));
}

// The fields of columns the engine named itself: the driver tells no size of those.
QList<ASQueryField> fieldsOf(const QList<ASEngineReads::Column>& columns) {
    QList<ASQueryField> fields;
    fields.reserve(columns.size());
    for (const ASEngineReads::Column& column : columns) {
        ASQueryField field;
        field.name = column.name;
        field.metaType = column.metaType;
        field.dataType = dataTypeOf(column.metaType, false);
        field.length = -1;
        field.precision = -1;
        fields.append(std::move(field));
    }
    return fields;
}

QList<ASQueryField> fieldsOf(const QSqlRecord& rec, const ASDialect& dialect) {
    QList<ASQueryField> fields;
    fields.reserve(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        ASQueryField field;
        field.name = f.name();
        field.metaType = f.metaType().id();
        field.dataType = dataTypeOf(f, dialect);
        field.length = f.length();
        field.precision = f.precision();
        fields.append(std::move(field));
    }
    return fields;
}

QStringView trimmedView(QStringView text) {
    while (!text.isEmpty() && text.front().unicode() <= ' ')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back().unicode() <= ' ')
        text.chop(1);
    return text;
}

// The names of a "~" list, each trimmed, empty ones too, as a string list reads them: taken
// in place, as a list object for two short lists of every retrieval costs more than the fill's
// own bookkeeping.
template <class F> void forEachListed(const QString& text, F&& take) {
    const QStringView rest = trimmedView(text);
    if (rest.isEmpty())
        return;
    qsizetype from = 0, at;
    while ((at = rest.indexOf(u'~', from)) >= 0) {
        take(trimmedView(rest.sliced(from, at - from)));
        from = at + 1;
    }
    take(trimmedView(rest.sliced(from)));
}

// The table's field of each name of a "~" list. The lists follow the statement's columns as a
// rule: a field named exactly so right after the one found before is taken without a lookup
// (field names are unique whatever their case, so it is the one the lookup would find).
template <class F> void forEachListedField(QVTable& table, const QString& text, F&& take) {
    int next = 0;
    forEachListed(text, [&](QStringView name) {
        QVField* field = next < table.fieldCount() ? table.field(next) : nullptr;
        if (!field || QStringView(field->name()) != name)
            field = &table.fieldByName(name);
        next = field->index() + 1;
        take(*field);
    });
}

// Rows arrive one by one, in arrays that grew by doubling: what they hold beyond the rows is
// given back, unless the table is small enough that doing so would cost more than it keeps.
void squeezeFilled(QVTable& table) {
    constexpr size_t kKeptRoom = 64 * 1024;
    QVTableStore& store = table.store();
    if (store.memoryUsed() > kKeptRoom)
        store.squeeze();
}

// A fresh table with a column for each field: every column writable and without provider flags.
void defineTable(const QList<ASQueryField>& fields, QVTable& table) {
    table.close();
    table.clearFieldDefs();
    for (const ASQueryField& f : fields) {
        QVFieldDef& d = table.addFieldDef(f.name, QVFieldType(f.dataType),
                                          f.dataType == int(QVFieldType::String) && f.length > 0 ? f.length : 0);
        d.providerFlags = 0;
        d.readOnly = false;
    }
    table.createTable();
}

// The same for the columns as the engine names them (every one of the type its value kind gives,
// without a size).
void defineTableOfColumns(const QList<ASEngineReads::Column>& columns, QVTable& table) {
    table.close();
    table.clearFieldDefs();
    for (const ASEngineReads::Column& c : columns) {
        QVFieldDef& d = table.addFieldDef(c.name, QVFieldType(dataTypeOf(c.metaType, false)), 0);
        d.providerFlags = 0;
        d.readOnly = false;
    }
    table.createTable();
}

// How a value of a result goes into a column: the common pairs of value and column straight into
// the column's storage, every other one through the table's own conversion.
enum class LoadKind { Int, Double, Text, Bytes, Converted };

LoadKind loadKindOf(const QVFieldDef& def) {
    if (qvft::isDateTime(def.type) || def.type == QVFieldType::Currency)
        return LoadKind::Converted;
    switch (qvft::storageOf(def.type)) {
    case QVStorage::Int8:
    case QVStorage::Int16:
    case QVStorage::Int32:
    case QVStorage::Int64:
        return LoadKind::Int;
    case QVStorage::Double:
        return LoadKind::Double;
    case QVStorage::Text:
        return LoadKind::Text;
    case QVStorage::Bytes:
        return LoadKind::Bytes;
    default:
        return LoadKind::Converted;
    }
}

void loadValue(QVTableLoader& load, int col, LoadKind kind, const QVariant& v) {
    if (v.isNull()) {
        load.setNull(col);
        return;
    }
    switch (kind) {
    case LoadKind::Int:
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            load.setInt(col, v.toLongLong());
            return;
        default:
            break;
        }
        break;
    case LoadKind::Double:
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            load.setDouble(col, v.toDouble());
            return;
        }
        break;
    case LoadKind::Text:
        if (v.typeId() == QMetaType::QString) {
            load.setText(col, *static_cast<const QString*>(v.constData()));
            return;
        }
        break;
    case LoadKind::Bytes:
        // Read as text, bytes that are no UTF-8 (pictures, documents) would be lost.
        if (v.typeId() == QMetaType::QByteArray) {
            load.setBytes(col, v.toByteArray());
            return;
        }
        break;
    case LoadKind::Converted:
        break;
    }
    load.setValue(col, fromQt(v));
}

// A value of the engine's current row into its column, as loadValue takes the driver's value of it.
void loadEngineValue(QVTableLoader& load, int col, LoadKind kind, const ASEngineRows& row) {
    switch (row.kind(col)) {
    case ASEngineRows::Null:
        load.setNull(col);
        return;
    case ASEngineRows::Int:
        if (kind == LoadKind::Int)
            load.setInt(col, row.intAt(col));
        else
            loadValue(load, col, kind, QVariant(qlonglong(row.intAt(col))));
        return;
    case ASEngineRows::Double:
        if (kind == LoadKind::Double)
            load.setDouble(col, row.doubleAt(col));
        else
            loadValue(load, col, kind, QVariant(row.doubleAt(col)));
        return;
    case ASEngineRows::Text:
        if (kind == LoadKind::Text)
            load.setText(col, row.textAt(col));
        else
            loadValue(load, col, kind, QVariant(row.textAt(col).toString()));
        return;
    case ASEngineRows::DateTime:
        load.setValue(col, PCVariant::dateTime(row.dateTimeAt(col)));
        return;
    case ASEngineRows::Other:
        loadValue(load, col, kind, row.valueAt(col));
        return;
    }
}

// The engine's current row into the table, value by value.
void loadEngineRow(QVTableLoader& load, const std::vector<LoadKind>& kinds, const ASEngineRows& row) {
    const int count = int(kinds.size());
    for (int i = 0; i < count; ++i)
        loadEngineValue(load, i, kinds[size_t(i)], row);
    load.commit();
}

// ---- a large fill on two threads ----

// From this many rows on, a fill hands its rows to a helper of the shared thread pool, which
// loads them into the table while the engine steps on to the next ones: the engine's own work
// and the table's are each about half of a fill. Below it a helper costs more than it saves.
constexpr qint64 kLoadAheadFrom = 2048;
// Rows go to the helper in batches of this many rows, or fewer once their texts take this many
// UTF-16 units; so many batches at most are held at once.
constexpr int kBatchRows = 128;
constexpr size_t kBatchUnits = 8 * 1024;
constexpr int kBatches = 3;
// How long the reader waits for a started helper to take its rows before loading them itself: the
// pool's helper may have taken another fill's rows instead.
constexpr std::chrono::milliseconds kHelperWait{2};

// A batch of engine rows, their values copied as ASEngineRows gives them and read back the same
// way, so that loadEngineValue does with them what it does with the engine's rows.
class CopiedRows final : public ASEngineRows {
public:
    explicit CopiedRows(int columns) : columns_(columns) { cells_.reserve(size_t(columns) * kBatchRows); }

    bool empty() const { return rows_ == 0; }
    bool full() const { return rows_ >= kBatchRows || units_.size() >= kBatchUnits; }
    void copy(const ASEngineRows& row) {
        for (int c = 0; c < columns_; ++c) {
            Cell cell;
            cell.kind = row.kind(c);
            switch (cell.kind) {
            case Null:
                break;
            case Int:
                cell.value = row.intAt(c);
                break;
            case Double:
                cell.value = std::bit_cast<qint64>(row.doubleAt(c));
                break;
            case DateTime:
                cell.value = std::bit_cast<qint64>(row.dateTimeAt(c));
                break;
            case Text: {
                const QStringView t = row.textAt(c);
                cell.value = qint64(units_.size());
                cell.length = quint32(t.size());
                units_.insert(units_.end(), t.utf16(), t.utf16() + t.size());
                break;
            }
            case Other:
                cell.value = qint64(others_.size());
                others_.push_back(row.valueAt(c));
                break;
            }
            cells_.push_back(cell);
        }
        ++rows_;
    }
    // Empty again, for the next batch.
    void clear() {
        cells_.clear();
        units_.clear();
        others_.clear();
        rows_ = 0;
        at_ = -1;
    }

    bool next() override { return ++at_ < rows_; }
    Kind kind(int column) const override { return cell(column).kind; }
    qint64 intAt(int column) const override { return cell(column).value; }
    double doubleAt(int column) const override { return std::bit_cast<double>(cell(column).value); }
    double dateTimeAt(int column) const override { return std::bit_cast<double>(cell(column).value); }
    QStringView textAt(int column) const override {
        const Cell& c = cell(column);
        // An empty text is not the null one, as the engine's reader gives it.
        if (c.length == 0)
            return QStringView(u"", 0);
        return QStringView(units_.data() + c.value, c.length);
    }
    QVariant valueAt(int column) const override { return others_[size_t(cell(column).value)]; }

private:
    struct Cell {
        Kind kind = Null;
        quint32 length = 0; // of a text
        qint64 value = 0;   // a number, a serial's bits, or where a text or other value lies
    };
    const Cell& cell(int column) const { return cells_[size_t(at_) * size_t(columns_) + size_t(column)]; }

    int columns_;
    std::vector<Cell> cells_;
    std::vector<char16_t> units_;
    std::vector<QVariant> others_;
    int rows_ = 0;
    int at_ = -1;
};

// The batches of one fill between the thread that reads them from the engine and the helper that
// loads them into the table, in their order. The table's loader is used only by whoever holds
// the rows.
struct LoadAhead {
    enum Holder { Nobody, Helper, Reader };
    QVTableLoader* load = nullptr;
    const std::vector<LoadKind>* kinds = nullptr;
    std::mutex m;
    std::condition_variable cv;
    Holder holder = Nobody;
    std::deque<std::unique_ptr<CopiedRows>> full;   // to be loaded, oldest first
    std::vector<std::unique_ptr<CopiedRows>> spare; // loaded, for the reader to fill again
    bool ended = false;                             // no batch follows the full ones
    bool stop = false;                              // the reader is going: the helper leaves
    bool helperGone = false;                        // the helper no longer touches the table
    std::exception_ptr error;                       // what stopped the loading

    // The helper's part: loads the full batches until the end, an error or the stop.
    void work() {
        for (;;) {
            std::unique_ptr<CopiedRows> batch;
            {
                std::unique_lock lock(m);
                cv.wait(lock, [this] { return !full.empty() || ended || stop; });
                if (stop || full.empty())
                    break;
                batch = std::move(full.front());
                full.pop_front();
            }
            std::exception_ptr failed;
            try {
                while (batch->next())
                    loadEngineRow(*load, *kinds, *batch);
            } catch (...) {
                failed = std::current_exception();
            }
            batch->clear();
            std::lock_guard lock(m);
            spare.push_back(std::move(batch));
            cv.notify_all();
            if (failed) {
                error = failed;
                break;
            }
        }
        std::lock_guard lock(m);
        helperGone = true;
        cv.notify_all();
    }
};

// Fills waiting for a helper.
using LoadHelper = PCPoolHelper<LoadAhead>;

// The rows of a fill into the table: the first ones here, as they come; the rest of a large fill,
// where a helper is idle, copied here and loaded by the helper meanwhile. The table ends with the
// same rows and values either way, and a value the table refuses raises the same error (a few
// rows later in the reading, never after a later row's error of the engine, see finish).
class RowLoading {
public:
    RowLoading(QVTableLoader& load, const std::vector<LoadKind>& kinds) : load_(load), kinds_(kinds) {}
    ~RowLoading() {
        if (!ahead_)
            return;
        LoadAhead& a = *ahead_;
        std::unique_lock lock(a.m);
        // No helper has taken it: none will now.
        if (!LoadHelper::helperCame(ahead_, lock, {}))
            return;
        a.stop = true;
        a.cv.notify_all();
        a.cv.wait(lock, [&a] { return a.helperGone; });
    }
    RowLoading(const RowLoading&) = delete;
    RowLoading& operator=(const RowLoading&) = delete;

    void add(const ASEngineRows& row) {
        if (ahead_) {
            current_->copy(row);
            if (current_->full())
                handOver();
            return;
        }
        loadEngineRow(load_, kinds_, row);
        if (++rows_ == kLoadAheadFrom)
            startHelper();
    }

    // Waits until every row is in the table; raises the error that stopped the loading.
    void finish() {
        if (!ahead_)
            return;
        LoadAhead& a = *ahead_;
        std::unique_lock lock(a.m);
        if (!current_->empty())
            a.full.push_back(std::move(current_));
        a.ended = true;
        a.cv.notify_all();
        if (!helperCame(lock))
            return;
        a.cv.wait(lock, [&a] { return a.helperGone; });
        const std::exception_ptr error = a.error;
        lock.unlock();
        ahead_.reset();
        if (error)
            std::rethrow_exception(error);
    }

private:
    void startHelper() {
        if (QThreadPool::globalInstance()->maxThreadCount() < 2)
            return;
        auto a = std::make_shared<LoadAhead>();
        a->load = &load_;
        a->kinds = &kinds_;
        // Without a helper the rows are this reader's to load, as they come.
        if (!LoadHelper::offer(a))
            return;
        ahead_ = std::move(a);
        current_ = std::make_unique<CopiedRows>(int(kinds_.size()));
        made_ = 1;
    }

    // The batch just filled to the helper, and an empty one to fill next.
    void handOver() {
        LoadAhead& a = *ahead_;
        std::unique_lock lock(a.m);
        a.full.push_back(std::move(current_));
        a.cv.notify_all();
        if (a.spare.empty() && made_ >= kBatches) {
            if (!helperCame(lock))
                return;
            a.cv.wait(lock, [&a] { return !a.spare.empty() || a.helperGone; });
        }
        // The helper leaves early only for an error.
        if (a.error)
            std::rethrow_exception(a.error);
        if (a.spare.empty()) {
            current_ = std::make_unique<CopiedRows>(int(kinds_.size()));
            ++made_;
        } else {
            current_ = std::move(a.spare.back());
            a.spare.pop_back();
        }
    }

    // Whether the helper holds the rows; when it has not come within a short wait, the reader
    // takes them back and loads the full batches here, and every row after them as it comes.
    bool helperCame(std::unique_lock<std::mutex>& lock) {
        if (LoadHelper::helperCame(ahead_, lock, kHelperWait))
            return true;
        const std::shared_ptr<LoadAhead> taken = std::move(ahead_);
        current_.reset();
        for (const std::unique_ptr<CopiedRows>& batch : taken->full)
            while (batch->next())
                loadEngineRow(load_, kinds_, *batch);
        return false;
    }

    QVTableLoader& load_;
    const std::vector<LoadKind>& kinds_;
    qint64 rows_ = 0;
    std::shared_ptr<LoadAhead> ahead_;
    std::unique_ptr<CopiedRows> current_;
    int made_ = 0; // batches made for the helper
};

// One statement run on the connection: the pooled connection's kept statement where the engine
// keeps it, else one made for this run; finished (its rows and locks let go) when the run ends.
class StatementRun {
public:
    // A statement that is not kept may be run scrollable (not forward-only).
    StatementRun(ASDBCon& con, const QSqlDatabase& db, const QString& text, bool keep, bool rowsAllowed,
                 bool forwardOnly = true)
        : con_(con), db_(db), text_(text), rowsAllowed_(rowsAllowed), forwardOnly_(forwardOnly) {
        if (keep)
            prepareKept();
        if (!query_)
            useOwn();
    }
    ~StatementRun() { finish(); }
    StatementRun(const StatementRun&) = delete;
    StatementRun& operator=(const StatementRun&) = delete;

    QSqlQuery& query() { return *query_; }
    bool kept() const { return !own_; }

    bool exec(std::span<const QVariant> values = {}) {
        if (own_) {
            if (values.empty())
                return own_->exec(text_);
            if (!own_->prepare(text_))
                return false;
        }
        for (qsizetype i = 0; i < qsizetype(values.size()); ++i)
            query_->bindValue(int(i), values[i]);
        return query_->exec();
    }
    // The kept statement prepared anew (its plan no longer fits the tables).
    void renew() {
        finish();
        query_ = nullptr;
        con_.Forget(text_);
        prepareKept();
        if (!query_)
            useOwn();
    }
    void finish() {
        if (query_)
            query_->finish();
    }

private:
    void useOwn() {
        own_.emplace(db_);
        own_->setForwardOnly(forwardOnly_);
        own_->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        query_ = &*own_;
    }
    void prepareKept() {
        // Made only when preparing fails: every statement of a batch comes this way.
        std::optional<QSqlError> error;
        query_ = con_.Prepared(text_, error, rowsAllowed_);
        if (!query_ && error && error->isValid())
            throw Exception(ASDialect::errorText(*error));
    }

    ASDBCon& con_;
    const QSqlDatabase& db_;
    const QString& text_;
    bool rowsAllowed_;
    bool forwardOnly_;
    std::optional<QSqlQuery> own_;
    QSqlQuery* query_ = nullptr;
};

// Whether any of the statements writes: a writer's turn taken for them readies the heap first.
bool anyWrites(const QList<ASEngineStatement>& statements) {
    return std::any_of(statements.cbegin(), statements.cend(),
                       [](const ASEngineStatement& statement) { return !statement.onlyReads; });
}

} // namespace

const char* const ASDBConnection::kWritesStopped =
    "数据库日志未能写入磁盘,数据库已停止写入,本次修改没有保存;数据库重新打开后才能再保存";
const char* const ASDBConnection::kCommitUnflushed =
    "数据库日志未能写入磁盘,数据库已停止写入;本次提交已写入日志,数据库重新打开后才能确定是否保存,请勿重复保存";

QString ASDBConnection::ConnectionTextValue(const QString& connectionText, const QString& name) {
    const QStringList items = connectionText.split(QLatin1Char(';'));
    for (const QString& raw : items) {
        const QString item = raw.trimmed();
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (item.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return item.mid(eq + 1);
    }
    return QString();
}

QString ASDBConnection::DialectOfConnectionText(const QString& connectionText) {
    return ConnectionTextValue(connectionText, QStringLiteral("Provider")).left(3) == QLatin1String("SQL")
               ? QStringLiteral("MS")
               : QStringLiteral("OR");
}

namespace {

// The step every connection runs as it opens; constant-initialised, so a step installed while the
// library loads is never overwritten.
constinit std::atomic<void (*)()> openingStep{nullptr};

} // namespace

void ASDBConnection::setOpeningStep(void (*step)()) {
    openingStep.store(step, std::memory_order_release);
}

ASDBConnection::ASDBConnection(ASDBEnterprise* enterprise, const QString& connectionText, int maxRow, int maxTime,
                               KeptCheck check)
    : PCObject(nullptr), enterprise_(enterprise), maxRow_(maxRow), maxTime_(maxTime) {
    if (const auto step = openingStep.load(std::memory_order_acquire))
        step();
    // The own query serves the server's reads (definitions, rights, formats, marks, statuses):
    // every row, whatever the deployment's row limit, which is for the data users retrieve.
    query_.Connection = this;
    query_.CommandTimeout = maxTime;
    // The pool gives the thread's kept connection of the deployment, or a new one to open here;
    // what the connection text tells comes with it, worked out once for the deployment.
    const bool deferCheck = check == CheckWithBegin;
    lease_ = ASDBLease(enterprise, connectionText, maxRow, maxTime, !deferCheck);
    dbType_ = lease_->Item().DBType();
    if (const std::optional<ASDialect>& dialect = lease_->Item().Dialect())
        dialect_ = *dialect;
    // A kept connection comes open; a new one is checked by its opening.
    checkOwed_ = deferCheck && lease_->Connected();
    // The check waits only where the outermost begin does (beginOuter).
    if (!dialect_.failureDoomsTransaction())
        checkKept();
    openLeased();
}

ASDBConnection::~ASDBConnection() {
    // Services may still hold queries on the database; scripts may still reach services.
    scriptSource_ = nullptr;
    batchContext_.reset();
    query_.Close();
    // The pool resets the connection for the thread's next batch, or closes it.
    db_ = QSqlDatabase();
    lease_->InTransaction = transLevel_ > 0 && pendingBegin_.isEmpty();
    lease_->MayHoldTemporary = mayHoldTemp_;
    // The pool rolls an open transaction back before the next writer is let in (the writer's turn
    // stays with the pooled connection until then).
    lease_.reset();
}

void ASDBConnection::leaveWriterQueue() {
    lease_->LeaveWriterTurn();
}

void ASDBConnection::checkKept() {
    if (!checkOwed_)
        return;
    checkOwed_ = false;
    QString error;
    if (lease_->Probe(error))
        return;
    qvWarning(
        lcASDB,
        QStringLiteral("pooled connection %1 failed its probe and is closed: %2").arg(lease_->ConnectionName(), error));
    renewLease();
}

void ASDBConnection::runCheckingBegin(const QString& begin, const QString& text) {
    checkOwed_ = false;
    try {
        runRaw(text);
        return;
    } catch (const Exception& e) {
        // A server that dropped the connection ran nothing of the text: no transaction was open.
        if (!dialect_.connectionLost(db_))
            throw;
        qvWarning(lcASDB, QStringLiteral("pooled connection %1 was dropped and is closed: %2")
                              .arg(lease_->ConnectionName(), e.message()));
    }
    try {
        renewLease();
    } catch (...) {
        // Without a connection the begin stays owed: the transaction's end sends nothing.
        pendingBegin_ = begin;
        throw;
    }
    runRaw(text);
}

void ASDBConnection::renewLease() {
    const QString connectionText = lease_->ConnectionString();
    db_ = QSqlDatabase();
    // Closed, it is not kept when the lease gives it back.
    lease_->Close();
    lease_ = ASDBLease(enterprise_, connectionText, maxRow_, maxTime_);
    openLeased();
}

void ASDBConnection::openLeased() {
    // A connection that does not open stays with the lease, which gives it back to the pool (and
    // the pool closes it).
    if (!lease_->Connected()) {
        try {
            lease_->Open();
        } catch (const Exception& e) {
            throw Exception(e.message() + QString::fromUtf8(kConnectError));
        }
    }
    db_ = lease_->Connection();
    writers_ = lease_->Item().WriterQueue();
}

void ASDBConnection::runRaw(const QString& sql) {
    checkKept();
    // Its statements are the transaction's own (two of them per batch): nothing to note for them.
    if (lease_->RunControl(sql))
        return;
    QSqlError error;
    {
        StatementRun run(*lease_.get(), db_, sql, dialect_.keepsPreparedStatement(false), transLevel_ > 0);
        if (run.exec())
            return;
        error = run.query().lastError();
    }
    // A kept statement that failed is prepared afresh next time: the driver would not run it again.
    lease_->Forget(sql);
    throw Exception(ASDialect::errorText(error));
}

void ASDBConnection::beginOuter(const QString& begin) {
    // On a server every control statement is a round trip: its begin waits for the first savepoint
    // (every statement in a transaction opens one there), and goes in one text with it. The engine
    // takes its snapshot at the first statement anyway; a transaction that runs nothing sends
    // nothing.
    if (dialect_.failureDoomsTransaction())
        pendingBegin_ = begin;
    else
        runRaw(begin);
}

void ASDBConnection::beginOwedWrite(bool writes) {
    // Refused before it runs: the engine would refuse its commit anyway.
    if (writes && lease_->WritesStopped())
        throw Exception(QString::fromUtf8(kWritesStopped));
    if (!writers_ || pendingBegin_.isEmpty())
        return;
    if (!lease_->TakeWriterTurn(writes))
        throw Exception(QStringLiteral("database is locked"));
    // A writer that waited for its turn while a flush failed: the turn passes on to the next.
    if (lease_->WritesStopped()) {
        leaveWriterQueue();
        throw Exception(QString::fromUtf8(kWritesStopped));
    }
    try {
        runRaw(pendingBegin_);
    } catch (...) {
        // Still owed: the transaction's end sends nothing for a begin the engine refused.
        leaveWriterQueue();
        throw;
    }
    pendingBegin_.clear();
    // Other connections may have changed the schema before this transaction.
    lease_->SchemaMayHaveChanged();
}

void ASDBConnection::openSavepoint(const QString& name) {
    // A savepoint is opened for work that writes.
    beginOwedWrite(true);
    QString text = ASDialect::savepoint(name);
    if (statementSavepoint_)
        text = ASDialect::releaseSavepoint(kStatementSavepoint) + QStringLiteral("; ") + text;
    const QString begin = std::exchange(pendingBegin_, QString());
    if (!begin.isEmpty())
        text = begin + QStringLiteral("; ") + text;
    statementSavepoint_ = false;
    if (!begin.isEmpty() && checkOwed_)
        runCheckingBegin(begin, text);
    else
        runRaw(text);
}

void ASDBConnection::raiseFrom(const QSqlQuery& q) {
    if (dialect_.isLostWriteRace(q.lastError()))
        lostWriteRace_ = true;
    throw Exception(ASDialect::errorText(q.lastError()));
}

void ASDBConnection::setDeadline(int seconds) {
    lease_->Deadline.store(seconds > 0 ? ASDialect::deadlineClock() + qint64(seconds) * 1000 : 0,
                           std::memory_order_relaxed);
}

int ASDBConnection::execute(const QString& sql, const ASParams& params, ASCallRef<void(QSqlQuery&)> read, int timeout,
                            bool origins) {
    const QList<ASEngineStatement> statements = ASEngineForms::of(dialect_, sql);
    beginOwedWrite(anyWrites(statements));
    int affected = 0;
    for (qsizetype s = 0; s < statements.size(); ++s) {
        const ASEngineStatement& statement = statements[s];
        // A read's statement that only reads, before anything else of its transaction was sent,
        // runs on its own: no begin, and no savepoint, which only a transaction needs.
        const bool alone = readsAlone_ && transLevel_ == 1 && !pendingBegin_.isEmpty() && statement.onlyReads;
        const bool guard = dialect_.failureDoomsTransaction() && transLevel_ > 0 && !alone;
        // A statement whose origins are read runs once and not forward-only: the lookups of its
        // origins run further statements on the connection while it is open.
        const bool scrollable = origins && s == statements.size() - 1;
        // A text served from its shape runs as the shape's one statement, its numbers bound, where
        // the statement is kept: the engine then prepares (and a server plans) the shape once
        // instead of every text of it. A statement run once goes as it is written, and so does a
        // shape's first text on a server, where preparing it costs a round trip of its own and
        // would take the place of a kept statement that comes again.
        const bool bound = !statement.boundText.isEmpty() && !scrollable &&
                           (dialect_.keepsPreparedStatement(false) || lease_->SeenBefore(statement.boundText));
        const QString& text = bound ? statement.boundText : statement.text;
        // A statement that writes and gives no rows runs on the engine's own handle where the
        // engine offers one: around a small insert or update the driver's binding of each value
        // costs more than the engine's work. One that makes a temporary table or may change the
        // schema goes through the driver, which the connection's other bookkeeping follows.
        const bool onHandle = !(read && s == statements.size() - 1) && !scrollable && !statement.onlyReads &&
                              !statement.makesTemporary && !statement.changesSchema;
        // A statement has few values: they stay on the stack.
        QVarLengthArray<QVariant, 8> values;
        appendValues(values, bound ? statement.boundIndexes : statement.paramIndexes, statement.boundNumbers, params,
                     dialect_);
        if (statement.makesTemporary)
            mayHoldTemp_ = true;
        if (statement.changesSchema)
            lease_->SchemaMayHaveChanged();
        if (guard) {
            openSavepoint(kStatementSavepoint);
            // Released with the next savepoint, or with the end of its transaction or level: one
            // round trip less for every statement.
            statementSavepoint_ = true;
        }
        try {
            // A kept statement that gives rows serves only inside a transaction, where no other
            // connection changes the schema between its check and its run, and not after this
            // batch may have made temporary tables, whose changes no stamp shows.
            // Without a begin to check a kept connection with, the statement itself checks it: one
            // that fails on a connection found dropped ran nothing there and runs again on another.
            bool checking = alone && std::exchange(checkOwed_, false);
            if (!alone)
                checkKept();
            // Asked of the lease only now: the check may have given the connection up for another.
            if (ASEngineReads* const engine = onHandle ? lease_->EngineReads() : nullptr) {
                int changed = 0;
                QString error;
                bool busy = false;
                setDeadline(timeout);
                const ASEngineReads::Outcome outcome =
                    engine->write(text, {values.constData(), size_t(values.size())}, changed, error, busy);
                setDeadline(0);
                if (outcome == ASEngineReads::Failed) {
                    if (busy)
                        lostWriteRace_ = true;
                    throw Exception(error);
                }
                if (outcome == ASEngineReads::Read) {
                    affected += changed;
                    continue;
                }
            }
            // The driver may not have seen the end of a dropped connection yet: a failure of the
            // checking statement is looked at once more.
            const auto dropped = [&](const QString& error) {
                QString probeError;
                if (!checking || (!dialect_.connectionLost(db_) && dialect_.probe(db_, probeError)))
                    return false;
                qvWarning(lcASDB, QStringLiteral("pooled connection %1 was dropped and is closed: %2")
                                      .arg(lease_->ConnectionName(), error));
                return true;
            };
            // False when the connection was found dropped before the statement ran.
            const auto runOnce = [&] {
                std::optional<StatementRun> prepared;
                try {
                    prepared.emplace(*lease_.get(), db_, text,
                                     !scrollable && dialect_.keepsPreparedStatement(!values.isEmpty()),
                                     transLevel_ > 0 && !mayHoldTemp_, !scrollable);
                } catch (const Exception& e) {
                    if (dropped(e.message()))
                        return false;
                    throw;
                }
                StatementRun& run = *prepared;
                setDeadline(timeout);
                bool ok = run.exec({values.constData(), size_t(values.size())});
                if (!ok && run.kept() && dialect_.isStalePlan(run.query().lastError())) {
                    if (guard) {
                        QSqlQuery r(db_);
                        r.exec(ASDialect::rollbackToSavepoint(kStatementSavepoint));
                    }
                    run.renew();
                    ok = run.exec({values.constData(), size_t(values.size())});
                }
                if (!ok && dropped(ASDialect::errorText(run.query().lastError())))
                    return false;
                if (!ok)
                    raiseFrom(run.query());
                if (read && s == statements.size() - 1 && run.query().isSelect())
                    read(run.query());
                else if (run.query().numRowsAffected() > 0)
                    affected += run.query().numRowsAffected();
                return true;
            };
            if (!runOnce()) {
                checking = false;
                lease_->Forget(text);
                renewLease();
                runOnce();
            }
        } catch (...) {
            setDeadline(0);
            // A failure inside the transaction stays with the statement.
            if (guard) {
                QSqlQuery r(db_);
                r.exec(ASDialect::rollbackToSavepoint(kStatementSavepoint));
            }
            // A kept statement that failed is prepared afresh next time (the driver would not
            // run it again), let go once the transaction is usable again.
            lease_->Forget(text);
            if (!statement.onlyReads)
                throwIfUnflushed();
            throw;
        }
        setDeadline(0);
    }
    return affected;
}

bool ASDBConnection::runStraight(const QString& sql, const ASParams& params, int timeout, StraightRun run) {
    if (dialect_.failureDoomsTransaction() && transLevel_ > 0)
        return false;
    ASEngineReads* reads = lease_->EngineReads();
    if (!reads)
        return false;
    // A statement that writes and gives rows runs straight too: the number draw's update.
    const QList<ASEngineStatement> statements = ASEngineForms::of(dialect_, sql);
    beginOwedWrite(anyWrites(statements));
    if (statements.size() != 1 || statements.front().makesTemporary || statements.front().changesSchema)
        return false;
    const ASEngineStatement& statement = statements.front();
    // A text served from its shape runs the shape's one statement, its numbers bound.
    const bool bound = !statement.boundText.isEmpty();
    QVarLengthArray<QVariant, 8> values;
    appendValues(values, bound ? statement.boundIndexes : statement.paramIndexes, statement.boundNumbers, params,
                 dialect_);
    QString error;
    bool busy = false;
    setDeadline(timeout);
    ASEngineReads::Outcome outcome = ASEngineReads::NotTaken;
    try {
        outcome = run(*reads, bound ? statement.boundText : statement.text, {values.constData(), size_t(values.size())},
                      error, busy);
    } catch (...) {
        setDeadline(0);
        throw;
    }
    setDeadline(0);
    if (outcome == ASEngineReads::NotTaken)
        return false;
    if (outcome == ASEngineReads::Failed) {
        if (busy)
            lostWriteRace_ = true;
        if (!statement.onlyReads)
            throwIfUnflushed();
        throw Exception(error);
    }
    return true;
}

bool ASDBConnection::readStraight(ASQuery& query) {
    if (query.WithOrigins)
        return false;
    QList<ASEngineReads::Column> columns;
    QList<QList<PCVariant>> rows;
    QList<std::tuple<int, int, QByteArray>> bytes;
    const bool keepBytes = query.KeepBytes;
    const bool taken = runStraight(
        query.SQL, query.Params, query.CommandTimeout,
        [&](ASEngineReads& reads, const QString& text, std::span<const QVariant> values, QString& error, bool& busy) {
            return reads.read(
                text, values, query.MaxRecords, columns,
                [&](std::span<const QVariant> values) {
                    QList<PCVariant> row;
                    row.reserve(qsizetype(values.size()));
                    for (const QVariant& v : values) {
                        if (keepBytes && v.metaType().id() == QMetaType::QByteArray)
                            bytes.append({int(rows.size()), int(row.size()), v.toByteArray()});
                        row.append(fromQt(v));
                    }
                    rows.append(std::move(row));
                },
                error, busy);
        });
    if (!taken)
        return false;
    query.setResult(fieldsOf(columns), std::move(rows));
    for (const auto& [row, field, value] : bytes)
        query.setBytes(row, field, value);
    return true;
}

void ASDBConnection::openQuery(ASQuery& query) {
    query.Close();
    query.setResult({}, {});
    // A statement that only reads, straight from the engine where it can.
    if (readStraight(query))
        return;
    const int maxRows = query.MaxRecords;
    execute(
        query.SQL, query.Params,
        [&](QSqlQuery& q) {
            QList<ASQueryField> fields = fieldsOf(q.record(), dialect_);
            if (query.WithOrigins) {
                const QList<ASDialect::ColumnOrigin> found = dialect_.columnOrigins(db_, q);
                for (qsizetype i = 0; i < found.size() && i < fields.size(); ++i) {
                    fields[i].baseTable = found[i].table;
                    fields[i].baseColumn = found[i].column;
                    fields[i].declaredType = found[i].declared;
                }
            }
            const qsizetype columns = fields.size();
            QList<QList<PCVariant>> rows;
            QList<std::tuple<int, int, QByteArray>> bytes;
            while ((maxRows <= 0 || rows.size() < maxRows) && q.next()) {
                QList<PCVariant> row;
                row.reserve(columns);
                for (int i = 0; i < columns; ++i) {
                    const QVariant v = q.value(i);
                    if (query.KeepBytes && v.metaType().id() == QMetaType::QByteArray)
                        bytes.append({int(rows.size()), i, v.toByteArray()});
                    row.append(fromQt(v));
                }
                rows.append(std::move(row));
            }
            if (q.lastError().isValid())
                raiseFrom(q);
            query.setResult(std::move(fields), std::move(rows));
            for (const auto& [row, field, value] : bytes)
                query.setBytes(row, field, value);
        },
        query.CommandTimeout, query.WithOrigins);
}

bool ASDBConnection::fillStraight(const QString& sql, const ASParams& params, QVTable& table, int maxRows,
                                  int timeout) {
    QList<ASEngineReads::Column> columns;
    std::vector<LoadKind> kinds;
    std::optional<QVTableLoader> load;
    std::optional<RowLoading> loading;
    // The table takes its columns as the engine names them for the first row (or none).
    auto define = [&] {
        defineTableOfColumns(columns, table);
        kinds.reserve(table.fieldDefs().size());
        for (const QVFieldDef& def : table.fieldDefs())
            kinds.push_back(loadKindOf(def));
        load.emplace(table);
        loading.emplace(*load, kinds);
    };
    qint64 rows = 0;
    const bool taken = runStraight(
        sql, params, timeout,
        [&](ASEngineReads& reads, const QString& text, std::span<const QVariant> values, QString& error, bool& busy) {
            const ASEngineReads::Outcome outcome = reads.readRows(
                text, values, maxRows, columns,
                [&](const ASEngineRows& row) {
                    if (!load)
                        define();
                    loading->add(row);
                    // Past that many rows the cache holds pages a scan has done with, beside the
                    // growing table: given back as the read goes on, the table's largest moment
                    // does not find them there too. Pages a statement reads again (a join's
                    // inner table) come back from the file system's cache.
                    if (++rows >= kLargeFill && rows % kCacheStep == 0)
                        reads.releaseCache();
                },
                error, busy);
            // Every row read is in the table before the read's own outcome counts: a value the
            // table refused fails the fill as it would have before the engine's later failure.
            if (loading)
                loading->finish();
            // A read this long has gone through more pages than the engine's cache keeps: what the
            // cache holds now is the tail of that read, of little use to the next statement, and
            // it would stay beside the table (and its packet) for as long as the connection lives.
            if (rows >= kLargeFill)
                reads.releaseCache();
            return outcome;
        });
    if (!taken)
        return false;
    if (!load)
        define();
    loading.reset();
    load.reset();
    squeezeFilled(table);
    return true;
}

void ASDBConnection::fillTable(const QString& sql, const ASParams& params, QVTable& table, int maxRows, int timeout) {
    bool filled = false;
    try {
        // A statement that only reads, straight from the engine where it can.
        if (fillStraight(sql, params, table, maxRows, timeout)) {
            table.first();
            return;
        }
        execute(
            sql, params,
            [&](QSqlQuery& q) {
                defineTable(fieldsOf(q.record(), dialect_), table);
                std::vector<LoadKind> kinds;
                for (const QVFieldDef& def : table.fieldDefs())
                    kinds.push_back(loadKindOf(def));
                const int columns = int(kinds.size());
                QVTableLoader load(table);
                int rows = 0;
                if ((maxRows <= 0 || rows < maxRows) && q.next()) {
                    for (int i = 0; i < columns; ++i)
                        loadValue(load, i, kinds[size_t(i)], q.value(i));
                    load.commit();
                    ++rows;
                    // The rows after the first straight from the engine where it can, else
                    // through the driver.
                    if (std::unique_ptr<ASEngineRows> engine = dialect_.engineRows(q)) {
                        for (; (maxRows <= 0 || rows < maxRows) && engine->next(); ++rows) {
                            for (int i = 0; i < columns; ++i)
                                loadEngineValue(load, i, kinds[size_t(i)], *engine);
                            load.commit();
                        }
                    } else {
                        for (; (maxRows <= 0 || rows < maxRows) && q.next(); ++rows) {
                            for (int i = 0; i < columns; ++i)
                                loadValue(load, i, kinds[size_t(i)], q.value(i));
                            load.commit();
                        }
                    }
                }
                if (q.lastError().isValid())
                    raiseFrom(q);
                squeezeFilled(table);
                filled = true;
            },
            timeout);
    } catch (...) {
        // No half-filled table outlives the failure.
        table.close();
        throw;
    }
    if (!filled)
        defineTable({}, table);
    table.first();
}

void ASDBConnection::FillTable(const ASQuery& query, QVTable& table) {
    defineTable(query.Fields(), table);
    for (const QList<PCVariant>& row : query.Rows())
        table.appendLoaded(row);
    table.first();
}

void ASDBConnection::GetRS(const QString& sql, const QString& updateFields, const QString& whereFields,
                           QVTable& clientDS) {
    try {
        clientDS.close();
        query_.Close();
        query_.SQL = sql;
        query_.Params.clear();
        fillTable(sql, {}, clientDS, maxRow_, query_.CommandTimeout);
        // Each field found once: a lookup by name costs more than the flag.
        forEachListedField(clientDS, updateFields,
                           [](QVField& field) { field.setProviderFlags(field.providerFlags() | QVInUpdate); });
        forEachListedField(clientDS, whereFields,
                           [](QVField& field) { field.setProviderFlags(field.providerFlags() | QVInWhere); });
        query_.Close();
    } catch (const Exception& e) {
        query_.Close();
        throw Exception(e.message() + QStringLiteral(" sql 如下:") + sql);
    }
}

void ASDBConnection::RetrieveDS(const QString& sql, QVTable& table, const ASParams& params) {
    fillTable(sql, params, table, maxRow_, maxTime_);
}

void ASDBConnection::GetRS(const QString& sql, ASQuery* query) {
    query->Close();
    query->SQL = sql;
    if (!query->Connection)
        query->Connection = this;
    query->Open();
}

QString ASDBConnection::GetValue(const QString& sql, const ASParams& params) {
    query_.Close();
    query_.SQL = sql;
    query_.Params = params;
    openQuery(query_);
    query_.First();
    if (query_.Eof() || query_.FieldCount() == 0)
        return QString();
    return query_.Value(0).toString();
}

QString ASDBConnection::GetValues(const QString& asSQL, const QString& asRecMark, const QString& asContentMark) {
    QString rec = asRecMark.trimmed();
    QString content = asContentMark.trimmed();
    if (content.isEmpty())
        content = QStringLiteral("DATA");
    if (rec.isEmpty())
        rec = QStringLiteral("REC");
    query_.Close();
    query_.SQL = asSQL;
    query_.Params.clear();
    openQuery(query_);
    PCXML doc(QStringLiteral("<") + content + QStringLiteral("/>"));
    const XMLNode root = doc.DocumentElement();
    for (query_.First(); !query_.Eof(); query_.Next()) {
        const XMLNode r = root.AddChild(rec);
        for (int i = 0; i < query_.FieldCount(); ++i)
            r.AddChild(query_.Field(i).name).SetText(query_.Value(i).toString());
    }
    query_.First();
    return doc.documentText();
}

void ASDBConnection::RetrieveDS(const QString& sql, ASQuery* query) {
    query->Connection = this;
    query->CommandTimeout = maxTime_;
    query->MaxRecords = maxRow_;
    try {
        query->Close();
        query->SQL = sql;
        openQuery(*query);
    } catch (const Exception& e) {
        throw Exception(IsDebug ? e.message() + QStringLiteral(" ") + sql : e.message());
    }
}

void ASDBConnection::RetrieveDS(const QString& sql, const ASParams& params) {
    query_.Close();
    query_.SQL = sql;
    query_.Params = params;
    openQuery(query_);
}

int ASDBConnection::ExeSQL(const QString& sql, const ASParams& params) {
    try {
        return execute(sql, params, nullptr, maxTime_);
    } catch (const Exception& e) {
        throw Exception(IsDebug ? e.message() + QStringLiteral(" sql 为") + sql : e.message());
    }
}

int ASDBConnection::ExeSQLInTran(const QString& sql, const ASParams& params) {
    return execute(sql, params, nullptr, maxTime_);
}

void ASDBConnection::ExeSQLWidthSyntaxAnalysis(const QString& script, std::optional<qint64> entityID) {
    const QString id = entityID ? QString::number(*entityID) : QString();
    for (const ASSQLSplitter::GoStep& step : ASSQLSplitter::splitGoBatches(script, entityID ? &id : nullptr)) {
        if (step.isGo) {
            CommitTrans();
            BeginTrans();
        } else {
            ExeSQL(step.sql);
        }
    }
}

void ASDBConnection::ExeSQLInBatches(const QString& script, std::optional<qint64> entityID) {
    const QString id = entityID ? QString::number(*entityID) : QString();
    for (const ASSQLSplitter::GoStep& step : ASSQLSplitter::splitGoBatches(script, entityID ? &id : nullptr))
        if (!step.isGo)
            ExeSQL(step.sql);
}

QString ASDBConnection::ConnectionText() const {
    return lease_->ConnectionString();
}

int ASDBConnection::BeginTrans() {
    if (transLevel_ == 0) {
        readsAlone_ = false;
        if (writers_) {
            // The one writer of the file is taken at the first statement (beginOwedWrite): the
            // batch's work before it (services made from their definitions, packets read, rights
            // checked) reads nothing of the database and keeps no other writer waiting.
            pendingBegin_ = dialect_.beginStatement(serializable_);
        } else {
            beginOuter(dialect_.beginStatement(serializable_));
            // Other connections may have changed the schema before this transaction.
            lease_->SchemaMayHaveChanged();
        }
    } else {
        openSavepoint(levelSavepoint(transLevel_));
    }
    return ++transLevel_;
}

int ASDBConnection::BeginReadTrans() {
    if (transLevel_ > 0)
        return BeginTrans();
    beginOuter(dialect_.beginReadStatement(serializable_));
    readsAlone_ = dialect_.failureDoomsTransaction() && !serializable_;
    lease_->SchemaMayHaveChanged();
    lostWriteRace_ = false;
    return ++transLevel_;
}

bool ASDBConnection::OpenBeforeOwedBegin(ASQuery& query) {
    // An owed begin is that of the outermost level: every inner level opens a savepoint, which
    // sends it.
    if (transLevel_ != 1 || pendingBegin_.isEmpty())
        return false;
    // For the statement the connection is outside any transaction, as it is before BeginTrans:
    // nothing of the transaction is sent, nor kept for a statement that only runs within one.
    struct Owed {
        ASDBConnection& connection;
        QString begin;
        ~Owed() {
            connection.pendingBegin_ = begin;
            connection.transLevel_ = 1;
        }
    } owed{*this, std::exchange(pendingBegin_, QString())};
    transLevel_ = 0;
    query.Open();
    return true;
}

void ASDBConnection::CommitTrans() {
    if (transLevel_ == 0)
        throw Exception(QStringLiteral("没有活动的事务"));
    // The statement savepoint still open is newer than every level: it goes with the level.
    if (transLevel_ == 1 && !pendingBegin_.isEmpty()) {
        pendingBegin_.clear();
    } else if (transLevel_ == 1) {
        try {
            runRaw(QStringLiteral("COMMIT"));
        } catch (...) {
            // A commit whose flush failed, or one the engine rolled back as it failed, has ended
            // the transaction all the same: its level goes too, so that a roll-back after the
            // failure finds nothing to undo rather than failing in turn.
            if (!dialect_.transactionOpen(db_)) {
                statementSavepoint_ = false;
                transLevel_ = 0;
                leaveWriterQueue();
            }
            throwIfUnflushed();
            throw;
        }
    } else {
        runRaw(ASDialect::releaseSavepoint(levelSavepoint(transLevel_ - 1)));
    }
    statementSavepoint_ = false;
    if (--transLevel_ == 0) {
        readsAlone_ = false;
        leaveWriterQueue();
    }
}

void ASDBConnection::throwIfUnflushed() {
    if (lease_->TakeUnflushedCommit())
        throw Exception(QString::fromUtf8(kCommitUnflushed));
    // A commit the engine refused, after a flush failed while its transaction ran: rolled back.
    if (transLevel_ == 0 && lease_->WritesStopped())
        throw Exception(QString::fromUtf8(kWritesStopped));
}

void ASDBConnection::RollbackTrans() {
    if (transLevel_ == 0)
        throw Exception(QStringLiteral("没有活动的事务"));
    statementSavepoint_ = false;
    if (transLevel_ == 1 && !pendingBegin_.isEmpty()) {
        pendingBegin_.clear();
    } else if (transLevel_ == 1) {
        runRaw(QStringLiteral("ROLLBACK"));
    } else {
        runRaw(ASDialect::rollbackToSavepoint(levelSavepoint(transLevel_ - 1)));
        runRaw(ASDialect::releaseSavepoint(levelSavepoint(transLevel_ - 1)));
    }
    if (--transLevel_ == 0) {
        readsAlone_ = false;
        leaveWriterQueue();
    }
}

std::pair<QDate, QTime> ASDBConnection::nowOfDatabase() {
    const QString t =
        GetValue(getIsOracle() ? QStringLiteral("select to_char(sysdate,'yyyy-mm-dd hh24:mi:ss') from dual")
                               : QStringLiteral(" select rtrim(convert(char(200),getdate(),120))"));
    auto num = [&](int from, int len) {
        bool ok = false;
        const int v = t.mid(from - 1, len).toInt(&ok);
        if (!ok)
            throw VariantConversionError(QStringLiteral("'%1' 不是有效的整数").arg(t.mid(from - 1, len)));
        return v;
    };
    const QDate d(num(1, 4), num(6, 2), num(9, 2));
    const QTime tm(num(12, 2), num(15, 2), num(18, 2));
    return {d, tm};
}

QDateTime ASDBConnection::GetNow() {
    const auto [d, tm] = nowOfDatabase();
    return QDateTime(d, tm);
}

double ASDBConnection::GetNowSerial() {
    // A serial is the wall clock's date and time, which a local date-time keeps as given (even in
    // a gap of daylight saving): one without a time zone gives the same serial with no zone
    // conversion on the way.
    const auto [d, tm] = nowOfDatabase();
    return qv::toSerial(QDateTime(d, tm, Qt::UTC));
}

QString ASDBConnection::GetNowStr() {
    return qv::formatSerial(qv::toSerial(GetNow()));
}
