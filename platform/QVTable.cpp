/*
 * Gives callers a dataset with a cursor, an edit buffer, filtering, sorting and grouped aggregates
 * on top of a row store. A new value goes through setFieldValue() into buf_, and post() carries
 * the buffer to the store. syncView() then sees that the store's version differs from the one it
 * last used, repairs the list of slots and finds the cursor's row again. Moves, searches and index
 * switches first call checkBrowseMode(), which posts an open edit. Several tables can share one
 * store, each with its own view and cursor.
 */
#include "platform/QVTable.h"

#include "platform/QVDateTime.h"
#include "platform/QVLog.h"
#include "platform/QVTableExpr.h"
#include "platform/QVTablePacket.h"
#include "platform/QVText.h"

#include <QDataStream>
#include <QIODevice>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// Field lists for indexes and locate() pass through here: "a; b;;" gives a and b.
QStringList splitNames(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

bool containsName(const QStringList& names, const QString& n) {
    return std::any_of(names.begin(), names.end(),
                       [&](const QString& x) { return x.compare(n, Qt::CaseInsensitive) == 0; });
}

} // namespace

// =========================================================================================
// QVField

QVField::QVField(QVTable& table, int index, const QVFieldDef& def) : table_(table), index_(index), def_(def) {}

bool QVField::canModify() const {
    return !def_.readOnly && !def_.calculated && !table_.readOnly();
}

bool QVField::isNull() const {
    // A browsed row answers from the store's null bits: making the value only to look at its
    // type would copy a text for nothing.
    QVTable& t = table_;
    if (t.active() && !t.editing()) {
        const qint64 slot = t.currentSlot();
        // An empty view has no current slot, and its fields then count as null.
        return slot < 0 || t.store_->isNull(quint32(slot), index_);
    }
    // Reached while editing, when the buffer holds the values in force, and on a closed table,
    // where bufferValue() throws.
    return t.bufferValue(index_).isUnassigned();
}

PCVariant QVField::value() const {
    return table_.bufferValue(index_);
}

QString QVField::asString() const {
    PCVariant v = value();
    if (v.isUnassigned())
        return QString();
    switch (def_.type) {
    case QVFieldType::Time:
        return qv::fromSerial(v.rawDouble()).time().toString(QStringLiteral("hh:mm:ss"));
    case QVFieldType::Date:
        // The whole part of the serial is the day, the fraction the time: 45000.75 is formatted as
        // 45000.
        return qv::formatSerial(std::floor(v.rawDouble()));
    default:
        return v.toString();
    }
}

qint64 QVField::asInteger() const {
    PCVariant v = value();
    if (v.isUnassigned())
        return 0;
    // Fractions are rounded to the nearest whole number, halves away from zero: 2.5 gives 3 and
    // -2.5 gives -3.
    if (v.type() == PCVariant::Type::Double || v.type() == PCVariant::Type::Currency)
        return qint64(std::llround(v.toDouble()));
    return v.toInt64();
}

double QVField::asFloat() const {
    PCVariant v = value();
    return v.isUnassigned() ? 0.0 : v.toDouble();
}

bool QVField::asBoolean() const {
    PCVariant v = value();
    return v.isUnassigned() ? false : v.toBool();
}

QByteArray QVField::asBytes() const {
    PCVariant v = value();
    if (v.isUnassigned())
        return QByteArray();
    // Binary values travel as a text with one Latin-1 character per byte, so each byte value comes
    // back unchanged; setAsBytes() does the reverse. Other types give their text in UTF-8.
    if (qvft::storageOf(def_.type) == QVStorage::Bytes)
        return v.rawString().toLatin1();
    return v.toString().toUtf8();
}

// The value before the logged changes. A row that is new, whether still being entered or already
// posted as Inserted, has no earlier value and answers null.
PCVariant QVField::oldValue() const {
    QVTable& t = table_;
    if (!t.active() || t.state_ == QVTableState::Insert)
        return PCVariant::null();
    qint64 slot = t.currentSlot();
    if (slot < 0)
        return PCVariant::null();
    QVTableStore& st = t.store();
    if (st.status(quint32(slot)) == QVRecordStatus::Inserted)
        return PCVariant::null();
    qint64 o = st.originalOf(quint32(slot));
    // Without a kept original the row's own stored value is the old one; during an edit that is
    // still the value from before, since the edit lives in the buffer.
    return st.value(quint32(o >= 0 ? o : slot), index_);
}

// Answers the value when it differs from oldValue() and a default PCVariant() when the field is
// unchanged. In a new record the present value is returned for each field without comparing.
PCVariant QVField::newValue() const {
    QVTable& t = table_;
    if (!t.active())
        return PCVariant();
    PCVariant now = value();
    if (t.state_ == QVTableState::Insert)
        return now;
    switch (t.updateStatus()) {
    case QVRecordStatus::Inserted:
        return now;
    case QVRecordStatus::Modified:
        return now == oldValue() ? PCVariant() : now;
    default:
        // A first edit that is not posted yet leaves the row's status at Unmodified, so the buffer
        // is compared here to find its changes.
        return t.state_ == QVTableState::Edit && now != oldValue() ? now : PCVariant();
    }
}

void QVField::setValue(const PCVariant& v) {
    table_.setFieldValue(*this, v);
}

void QVField::setAsString(const QString& text) {
    table_.setFieldValue(*this, PCVariant(text));
}

QString QVField::text(bool display) {
    if (!onGetText)
        return asString();
    // The handler replaces the standard text altogether; one that leaves out untouched yields an
    // empty text.
    QString out;
    onGetText(*this, out, display);
    return out;
}

void QVField::setText(const QString& text) {
    // With a handler in place nothing is stored here, so the handler has to set the field itself.
    if (onSetText)
        onSetText(*this, text);
    else
        setAsString(text);
}

void QVField::setAsBytes(const QByteArray& bytes) {
    if (qvft::storageOf(def_.type) == QVStorage::Bytes)
        table_.setFieldValue(*this, PCVariant(QString::fromLatin1(bytes)));
    else
        table_.setFieldValue(*this, PCVariant(QString::fromUtf8(bytes)));
}

// =========================================================================================
// QVAggregate

QVAggregate::QVAggregate(QVTable& t, const QString& name, const QString& expr, const QString& index, int level)
    : table_(t), name_(name), expression_(expr), indexName_(index), level_(level) {}

void QVAggregate::setIndexName(const QString& n) {
    indexName_ = n;
    // Zero marks the cached result as stale, so the next value() calculates again.
    cacheVersion_ = 0;
}

void QVAggregate::setActive(bool on) {
    // Compiling comes before active_ is set, so an expression that fails to compile leaves the
    // aggregate in its former state.
    if (on && table_.active() && !expr_)
        expr_ = std::make_unique<QVTableExpr>(expression_, table_.store(), true);
    active_ = on;
    cacheVersion_ = 0;
}

// Calculates over the whole view at level 0, or over the group around the cursor at a higher
// level. The answer is null when the table is closed, aggregates are off, or the aggregate is tied
// to an index other than the one in use.
PCVariant QVAggregate::value() const {
    QVTable& t = table_;
    if (!t.active() || !t.aggregatesActive_ || !active_)
        return PCVariant::null();
    if (!indexName_.isEmpty() && indexName_.compare(t.indexName_, Qt::CaseInsensitive) != 0)
        return PCVariant::null();
    // A level needs that many sort keys and must lie within the index's grouping level: with two
    // keys and a grouping level of 1, level 2 answers null.
    if (level_ > 0 && (level_ > int(t.keys_.size()) || level_ > t.groupingLevel()))
        return PCVariant::null();
    if (!expr_)
        expr_ = std::make_unique<QVTableExpr>(expression_, t.store(), true);
    expr_->setCaseInsensitive(false);
    // Calling view() brings viewVersion_ up to date, so it has to come before the cache test
    // below.
    const std::vector<quint32>& v = t.view();
    qint64 from = 0, to = qint64(v.size());
    if (level_ > 0 && !v.empty())
        t.groupRange(level_, from, to);
    // The view changes with every edit, filter and index switch; the cache follows it.
    if (cacheVersion_ == t.viewVersion_ && cacheGen_ == t.viewGen_ && from == cacheFrom_ && to == cacheTo_)
        return cache_;
    // The range is half open: from is the first row counted and to is the one after the last.
    cache_ = expr_->aggregate(v.data() + from, v.data() + to);
    cacheVersion_ = t.viewVersion_;
    cacheGen_ = t.viewGen_;
    cacheFrom_ = from;
    cacheTo_ = to;
    return cache_;
}

// =========================================================================================
// QVTable: structure

QVTable::QVTable() = default;

QVTable::~QVTable() = default;

QVFieldDef& QVTable::addFieldDef(const QString& name, QVFieldType type, int size, bool required, int precision) {
    QVFieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.required = required;
    d.precision = precision;
    fieldDefs_.push_back(d);
    // The reference points into fieldDefs_, so finish with it before the next definition is added
    // or the list is cleared.
    return fieldDefs_.back();
}

void QVTable::clearFieldDefs() {
    fieldDefs_.clear();
}

void QVTable::checkActive() const {
    if (state_ == QVTableState::Inactive)
        throw QVTableError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void QVTable::checkCanModify() const {
    if (readOnly_)
        throw QVTableError(QStringLiteral("Cannot modify a read-only dataset"));
}

QVTableStore& QVTable::store() const {
    checkActive();
    return *store_;
}

void QVTable::createTable() {
    // The old data is closed before the names are checked, so a missing field name leaves the
    // table closed.
    close();
    for (const QVFieldDef& d : fieldDefs_)
        if (d.name.trimmed().isEmpty())
            throw QVTableError(QStringLiteral("Field name missing"));
    openStore(std::make_shared<QVTableStore>(fieldDefs_));
}

void QVTable::open() {
    if (active())
        return;
    // There is no source to open from here. A closed table becomes active through openStore(),
    // which createTable(), cloneCursor() and copyFrom() call with a store.
    throw QVTableError(QStringLiteral("Missing data provider or data packet"));
}

// Makes the given store the table's data. Fields come first, then the index and filter are
// compiled against the store's columns, and the cursor goes to the first row before afterOpen
// runs.
void QVTable::openStore(std::shared_ptr<QVTableStore> store) {
    if (beforeOpen)
        beforeOpen(*this);
    store_ = std::move(store);
    state_ = QVTableState::Browse;
    buildFields();
    try {
        compileIndex();
        compileFilter();
    } catch (...) {
        // An index or filter that does not fit the new columns undoes the opening, so the table is
        // closed again when the error reaches the caller.
        state_ = QVTableState::Inactive;
        store_.reset();
        fields_.clear();
        throw;
    }
    resetCursor();
    if (afterOpen)
        afterOpen(*this);
    dataChanged(nullptr);
}

void QVTable::buildFields() {
    fields_.clear();
    // The store's definitions win over the table's own, so a field's index is also its column
    // number in the store.
    fieldDefs_ = store_->defs();
    for (size_t i = 0; i < fieldDefs_.size(); ++i)
        fields_.push_back(std::make_unique<QVField>(*this, int(i), fieldDefs_[i]));
}

// Forgets both the view and the current row. Version 0 makes syncView() rebuild, slot -1 makes it
// choose the first row, and the raised generation outdates the aggregate caches even where the
// store itself did not change.
void QVTable::resetCursor() {
    viewVersion_ = 0;
    curSlot_ = -1;
    pos_ = 0;
    ++viewGen_;
    syncView();
}

void QVTable::close() {
    if (!active())
        return;
    // The handler runs while the data can still be read. An edit that is open after it is dropped
    // with the buffer, not posted.
    if (beforeClose)
        beforeClose(*this);
    state_ = QVTableState::Inactive;
    buf_.clear();
    store_.reset();
    fields_.clear();
    view_.clear();
    // clear() alone would keep the memory of a large view.
    view_.shrink_to_fit();
    filterExpr_.reset();
    // The compiled expressions were built on the store being released; value() builds them again
    // after the next opening.
    for (auto& a : aggregates_)
        a->expr_.reset();
    curSlot_ = -1;
    bof_ = eof_ = true;
    if (afterClose)
        afterClose(*this);
}

void QVTable::emptyTable() {
    checkActive();
    // The edit is cancelled rather than posted, since its row is about to go.
    if (editing())
        cancel();
    store_->clearRows();
    resetCursor();
    dataChanged(nullptr);
}

void QVTable::reserve(quint32 rows) {
    checkActive();
    store_->reserve(rows);
}

QVField* QVTable::findField(QStringView name) const {
    if (!store_)
        return nullptr;
    // The column number serves directly as the index into fields_, because buildFields() makes one
    // field per column in the same order.
    int c = store_->columnOf(name);
    return c < 0 ? nullptr : fields_[size_t(c)].get();
}

QVField& QVTable::fieldByName(QStringView name) const {
    QVField* f = findField(name);
    if (!f)
        throw QVTableError(QStringLiteral("Field '%1' not found").arg(name.toString()));
    return *f;
}

QStringList QVTable::fieldNames() const {
    QStringList out;
    for (const auto& f : fields_)
        out << f->name();
    return out;
}

// =========================================================================================
// QVTable: view and cursor

bool QVTable::passes(quint32 slot) const {
    return !filtered_ || !filterExpr_ || filterExpr_->test(slot);
}

// Compares two rows on their first keyCount sort keys and gives -1, 0 or 1. Grouping passes its
// level as keyCount, so rows that agree on those leading keys count as equal whatever the later
// keys say.
int QVTable::compareSlots(quint32 a, quint32 b, size_t keyCount) const {
    const QVTableStore& st = *store_;
    for (size_t i = 0; i < keyCount && i < keys_.size(); ++i) {
        const Key& k = keys_[i];
        bool an = st.isNull(a, k.col), bn = st.isNull(b, k.col);
        int c = 0;
        if (an || bn) {
            // Null sorts below any value, and two nulls are equal.
            c = an == bn ? 0 : (an ? -1 : 1);
        } else {
            switch (qvft::storageOf(st.defs()[size_t(k.col)].type)) {
            case QVStorage::Double: {
                double x = st.doubleAt(a, k.col), y = st.doubleAt(b, k.col);
                c = x < y ? -1 : (x > y ? 1 : 0);
                break;
            }
            case QVStorage::Text:
                c = st.compareTexts(a, b, k.col, k.ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
                c = c < 0 ? -1 : (c > 0 ? 1 : 0);
                break;
            case QVStorage::Bytes: {
                QByteArray x = st.bytesAt(a, k.col), y = st.bytesAt(b, k.col);
                c = x < y ? -1 : (y < x ? 1 : 0);
                break;
            }
            default: {
                qint64 x = st.intAt(a, k.col), y = st.intAt(b, k.col);
                c = x < y ? -1 : (x > y ? 1 : 0);
            }
            }
        }
        // The sign is turned for nulls too, so they come last in a descending key.
        if (c)
            return k.desc ? -c : c;
    }
    return 0;
}

bool QVTable::lessSlot(quint32 a, quint32 b) const {
    int c = compareSlots(a, b, keys_.size());
    if (c)
        return c < 0;
    // Rows with equal keys keep their store order. This leaves no ties between different rows,
    // which std::sort would otherwise put in any order, and gives each row one definite place for
    // the binary search in syncView().
    return store_->seq(a) < store_->seq(b);
}

// Brings the view up to date and returns it by reference. Without filter and sorting the store's
// own order is used and no copy is kept. Posting, deleting or switching the index can change the
// vector behind the reference, so fetch it again afterwards.
const std::vector<quint32>& QVTable::view() {
    syncView();
    if (!store_ || plainView())
        return store_ ? store_->natural() : view_;
    return view_;
}

void QVTable::rebuildView() {
    const std::vector<quint32>& nat = store_->natural();
    view_.clear();
    if (filtered_ && filterExpr_) {
        for (quint32 s : nat)
            if (filterExpr_->test(s))
                view_.push_back(s);
    } else {
        view_ = nat;
    }
    if (!keys_.empty())
        sortView();
    // A new generation tells the aggregates that the rows may differ even when the store's version
    // is the same, as after an index switch.
    ++viewGen_;
}

void QVTable::sortView() {
    const QVTableStore& st = *store_;
    auto numeric = [&st](const Key& k) {
        QVStorage s = qvft::storageOf(st.defs()[size_t(k.col)].type);
        return s != QVStorage::Text && s != QVStorage::Bytes;
    };
    // A leading text or byte key has no plain number to take out, so the rows themselves are
    // compared.
    if (!numeric(keys_[0])) {
        std::sort(view_.begin(), view_.end(), [this](quint32 a, quint32 b) { return lessSlot(a, b); });
        return;
    }
    // Numeric leading keys are taken out once, so the sort compares plain numbers and goes
    // back to the rows only on ties. Null sorts lowest, so last when descending.
    auto keyOf = [&st](const Key& k, quint32 s) {
        // Minus infinity puts null first; for a descending key the values are negated, so plus
        // infinity puts it last.
        if (st.isNull(s, k.col))
            return k.desc ? HUGE_VAL : -HUGE_VAL;
        double d = st.numberAt(s, k.col);
        return k.desc ? -d : d;
    };
    // A second key that is text or bytes gets 0.0 in each item, which leaves the decision to
    // lessSlot().
    bool second = keys_.size() > 1 && numeric(keys_[1]);
    struct Item {
        double k0, k1;
        quint32 slot;
    };
    std::vector<Item> items(view_.size());
    for (size_t i = 0; i < view_.size(); ++i) {
        quint32 s = view_[i];
        items[i] = {keyOf(keys_[0], s), second ? keyOf(keys_[1], s) : 0.0, s};
    }
    std::sort(items.begin(), items.end(), [this](const Item& a, const Item& b) {
        if (a.k0 != b.k0)
            return a.k0 < b.k0;
        if (a.k1 != b.k1)
            return a.k1 < b.k1;
        // Goes through the full key list, which covers a third key or a second one that is text,
        // and ends with the store order.
        return lessSlot(a.slot, b.slot);
    });
    for (size_t i = 0; i < items.size(); ++i)
        view_[i] = items[i].slot;
}

// Brings the view up to the store's version, then finds the cursor's row in it. Reading calls this
// again and again, so when version and position both still fit it ends after a few comparisons. It
// can change pos_, curSlot_, bof_ and eof_.
void QVTable::syncView() {
    if (!store_)
        return;
    QVTableStore& st = *store_;
    if (viewVersion_ != st.version()) {
        if (!plainView()) {
            std::vector<quint32> changed;
            // Small changes are patched in place. This needs an earlier view, an unchanged layout
            // and a list of changes from the store; above 16 slots the table rebuilds, since each
            // patched slot can cost a scan of the view.
            if (viewVersion_ && viewLayout_ == st.layoutVersion() && st.changedSince(viewVersion_, changed) &&
                changed.size() <= 16) {
                // unique() drops neighbouring repeats alone, so the slots are sorted first and
                // each one is then handled once.
                std::sort(changed.begin(), changed.end());
                changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
                for (quint32 slot : changed) {
                    // The range is tested first, so that visibility and filter are not asked about
                    // a slot that does not exist.
                    bool belongs = slot < st.slotCount() && st.isVisible(slot) && passes(slot);
                    auto it = view_.end();
                    if (curSlot_ == qint64(slot) && pos_ >= 0 && pos_ < qint64(view_.size()) &&
                        view_[size_t(pos_)] == slot)
                        it = view_.begin() + pos_; // the usual case: the cursor's own record
                    else
                        it = std::find(view_.begin(), view_.end(), slot);
                    // Comparing with both neighbours is enough to see that an edit left the sort
                    // keys, or at least the row's place, unchanged.
                    if (it != view_.end() && belongs && (it == view_.begin() || lessSlot(*(it - 1), slot)) &&
                        (it + 1 == view_.end() || lessSlot(slot, *(it + 1))))
                        continue; // still in order where it is
                    // The row must come out before the search below: with its new key in the old
                    // place the view would not be in order, and a binary search relies on that.
                    if (it != view_.end())
                        view_.erase(it);
                    if (belongs) {
                        auto at = std::lower_bound(view_.begin(), view_.end(), slot,
                                                   [this](quint32 a, quint32 b) { return lessSlot(a, b); });
                        view_.insert(at, slot);
                    }
                }
            } else {
                rebuildView();
            }
        }
        // The version is noted for a plain view too, although there is no list to repair in that
        // case.
        viewVersion_ = st.version();
        viewLayout_ = st.layoutVersion();
    }
    const std::vector<quint32>& v = plainView() ? st.natural() : view_;
    // With no rows the cursor stands at both ends at once, so a loop that runs until eof does not
    // start.
    if (v.empty()) {
        pos_ = 0;
        curSlot_ = -1;
        bof_ = eof_ = true;
        return;
    }
    // No current row means a fresh start: the first row is taken and bof is set.
    if (curSlot_ < 0) {
        pos_ = 0;
        curSlot_ = v[0];
        bof_ = true;
        eof_ = false;
        return;
    }
    if (pos_ >= 0 && pos_ < qint64(v.size()) && v[size_t(pos_)] == quint32(curSlot_))
        return;
    quint32 cur = quint32(curSlot_);
    if (cur < st.slotCount() && st.isVisible(cur)) {
        if (plainView()) {
            // Natural order rises by seq, so the row can be found by binary search; a sorted or
            // filtered view is scanned instead.
            auto it =
                std::lower_bound(v.begin(), v.end(), st.seq(cur), [&st](quint32 s, double q) { return st.seq(s) < q; });
            if (it != v.end() && *it == cur) {
                pos_ = it - v.begin();
                return;
            }
        } else {
            auto it = std::find(v.begin(), v.end(), cur);
            if (it != v.end()) {
                pos_ = it - v.begin();
                return;
            }
        }
    }
    // The current record left the view: the one after it takes its place.
    pos_ = std::clamp<qint64>(pos_, 0, qint64(v.size()) - 1);
    // When the last of five rows goes, pos_ is 4 with four rows left; the clamp makes it 3, the
    // new last row.
    curSlot_ = v[size_t(pos_)];
}

qint64 QVTable::currentSlot() {
    // The answer is -1 both for a closed table and for an empty view.
    if (!active())
        return -1;
    syncView();
    return curSlot_;
}

int QVTable::recordCount() {
    checkActive();
    return int(view().size());
}

// Row numbers start at 1, and 0 means that there are no rows. A record still being entered has a
// number as well, although it is not in the view yet.
int QVTable::recNo() {
    checkActive();
    const std::vector<quint32>& v = view();
    if (state_ == QVTableState::Insert) {
        // Appending to three rows gives 4; an insert before the current row gives that row's
        // number, the place it will take in natural order.
        if (insertBefore_ < 0)
            return int(v.size()) + 1;
        return v.empty() ? 1 : int(pos_) + 1;
    }
    return v.empty() ? 0 : int(pos_) + 1;
}

// Goes to a position of the view, clamped to its ends, and does not set bof or eof for the move;
// the callers do that. On an empty view no row is chosen, but the events still run.
void QVTable::moveTo(qint64 pos, bool scrollEvents) {
    if (scrollEvents && beforeScroll)
        beforeScroll(*this);
    // The view is fetched after beforeScroll, so changes made by that handler are taken into
    // account.
    const std::vector<quint32>& v = view();
    if (!v.empty()) {
        pos_ = std::clamp<qint64>(pos, 0, qint64(v.size()) - 1);
        curSlot_ = v[size_t(pos_)];
    }
    if (scrollEvents && afterScroll)
        afterScroll(*this);
    dataChanged(nullptr);
}

void QVTable::setRecNo(int no) {
    checkActive();
    checkBrowseMode();
    const std::vector<quint32>& v = view();
    // A number outside the view leaves the cursor where it is, without an error or events.
    if (no < 1 || no > int(v.size()))
        return;
    bof_ = eof_ = false;
    moveTo(no - 1);
}

void QVTable::first() {
    checkActive();
    checkBrowseMode();
    moveTo(0);
    // Set after the move, so it describes the final position; eof is true here only for an empty
    // view.
    bof_ = true;
    eof_ = view().empty();
}

void QVTable::last() {
    checkActive();
    checkBrowseMode();
    moveTo(qint64(view().size()) - 1);
    eof_ = true;
    bof_ = view().empty();
}

// Moves by a number of rows and returns how many it really moved. From position 3 of five rows, a
// distance of 4 aims at 7, stops at 4, sets eof_ and returns 1.
int QVTable::moveBy(int distance) {
    checkActive();
    checkBrowseMode();
    const std::vector<quint32>& v = view();
    if (v.empty()) {
        bof_ = eof_ = true;
        return 0;
    }
    qint64 target = pos_ + distance;
    int moved = 0;
    if (beforeScroll)
        beforeScroll(*this);
    if (distance > 0) {
        // Reaching the last row does not set eof; trying to pass it does. A loop over next()
        // therefore still handles the last row before it ends.
        if (target >= qint64(v.size())) {
            target = qint64(v.size()) - 1;
            eof_ = true;
        } else {
            eof_ = false;
        }
        bof_ = false;
    } else if (distance < 0) {
        if (target < 0) {
            target = 0;
            bof_ = true;
        } else {
            bof_ = false;
        }
        eof_ = false;
    }
    moved = int(target - pos_);
    pos_ = target;
    curSlot_ = v[size_t(pos_)];
    if (afterScroll)
        afterScroll(*this);
    // A next() on the last row changes no more than the flags, so the scroll handlers run but no
    // data change is reported.
    if (moved)
        dataChanged(nullptr);
    return moved;
}

void QVTable::next() {
    moveBy(1);
}

void QVTable::prior() {
    moveBy(-1);
}

void QVTable::dataChanged(QVField* f) {
    // While controls are disabled a single flag stands for all changes, whichever fields they
    // concerned; enableControls() turns it into one report.
    if (disabled_ > 0) {
        pendingChange_ = true;
        return;
    }
    if (onDataChange)
        onDataChange(*this, f);
}

// Holds change reports back for the guard's lifetime. A null table is accepted and makes both
// constructor and destructor do nothing.
QVWalkGuard::QVWalkGuard(QVTable* table, Mode mode) : table_(table) {
    if (!table_)
        return;
    table_->disableControls();
    if (mode == KeepRow && table_->active())
        recNo_ = table_->recNo();
}

QVWalkGuard::~QVWalkGuard() {
    if (!table_)
        return;
    try {
        // The row number is restored, not the record: after deletions or a new sort order another
        // record may stand there. When fewer rows are left than that number, the cursor stays
        // where the walk ended.
        if (recNo_ > 0 && table_->active() && recNo_ <= table_->recordCount() && table_->recNo() != recNo_)
            table_->setRecNo(recNo_);
    } catch (...) {
        // A destructor never throws: the walk's own error, if any, is the one that passes on.
        qvWarning(lcPlatform, QStringLiteral("cursor not put back on row %1: %2").arg(recNo_).arg(qv::caughtMessage()));
    }
    // Outside the try block, so the controls come back even when the cursor could not be restored.
    table_->enableControls();
}

// Calls nest: two disables need two enables before the held-back change is reported.
void QVTable::enableControls() {
    if (disabled_ > 0)
        --disabled_;
    if (disabled_ == 0 && pendingChange_) {
        // Cleared before the handler runs, so a handler that disables and enables controls itself
        // does not set off the same report again.
        pendingChange_ = false;
        if (onDataChange)
            onDataChange(*this, nullptr);
    }
}

// =========================================================================================
// QVTable: editing

PCVariant QVTable::bufferValue(int col) const {
    if (!active())
        throw QVTableError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // In an edit or insert the buffer answers, so unposted values are seen through this table
    // while the store still holds the old ones.
    if (editing())
        return buf_[size_t(col)];
    // currentSlot() may have to repair the view first and is therefore not const.
    qint64 slot = const_cast<QVTable*>(this)->currentSlot();
    if (slot < 0)
        return PCVariant::null();
    return store_->value(quint32(slot), col);
}

// Stores a value in the edit buffer; the row store is not touched until post(). The order is
// convert, validate, store, report, so an error in one of the first two leaves the old value in
// the buffer.
void QVTable::setFieldValue(QVField& f, const PCVariant& v) {
    checkActive();
    if (!editing())
        throw QVTableError(QStringLiteral("Dataset not in edit or insert mode"));
    if (f.readOnly())
        throw QVTableError(QStringLiteral("Field '%1' cannot be modified").arg(f.name()));
    // Converted before validation, so the handler judges the value in the field's own type.
    PCVariant nv = QVTableStore::coerce(f.def(), v);
    if (f.onValidate)
        f.onValidate(f, nv);
    buf_[size_t(f.index())] = nv;
    modified_ = true;
    // Runs after the buffer has changed, so the handler reads the new value and can set other
    // fields from it.
    if (f.onChange)
        f.onChange(f);
    dataChanged(&f);
}

// Opens an empty record in the buffer for append() and insert(). An edit in progress is posted
// first, so a failure there stops the new record before it begins.
void QVTable::beginInsert(bool appending) {
    checkActive();
    checkBrowseMode();
    checkCanModify();
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    const std::vector<quint32>& v = view();
    // The slot is remembered and not the position, as positions shift when the view changes. -1
    // means at the end, which is also used for an empty view.
    insertBefore_ = (!appending && !v.empty()) ? curSlot_ : -1;
    buf_.assign(fields_.size(), PCVariant::null());
    modified_ = false;
    // The state is set before onNewRecord, because setFieldValue() accepts the handler's default
    // values only in edit or insert mode.
    state_ = QVTableState::Insert;
    try {
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        // The handler may have posted or cancelled before it failed; the insert is undone only if
        // it is still open.
        if (state_ == QVTableState::Insert) {
            state_ = QVTableState::Browse;
            buf_.clear();
            insertBefore_ = -1;
        }
        throw;
    }
    dataChanged(nullptr);
    if (afterInsert)
        afterInsert(*this);
    if (afterScroll)
        afterScroll(*this);
}

void QVTable::append() {
    beginInsert(true);
}

void QVTable::insert() {
    beginInsert(false);
}

void QVTable::edit() {
    checkActive();
    if (editing())
        return;
    // With no row to edit, a new record is begun instead.
    if (recordCount() == 0) {
        insert();
        return;
    }
    checkCanModify();
    if (beforeEdit)
        beforeEdit(*this);
    // Read after beforeEdit, so a move made by that handler is respected.
    quint32 slot = quint32(currentSlot());
    buf_.resize(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i)
        buf_[i] = store_->value(slot, int(i));
    modified_ = false;
    // From here on bufferValue() reads the copy just made, and cancel() can drop it without
    // undoing anything in the store.
    state_ = QVTableState::Edit;
    dataChanged(nullptr);
    if (afterEdit)
        afterEdit(*this);
}

// Ends an open edit by posting it. If post() refuses, for example because a required field is
// empty, the error reaches the caller and its move or search does not take place.
void QVTable::checkBrowseMode() {
    checkActive();
    if (editing())
        post();
}

// Carries the buffer into the store: an edit overwrites its slot, an insert gets a new one. The
// checks come before the first write, so a refused post leaves the store as it was and the edit
// open for correction.
void QVTable::post() {
    checkActive();
    if (!editing())
        return;
    if (beforePost)
        beforePost(*this);
    if (!editing())
        return; // the handler finished the edit itself
    for (size_t i = 0; i < fields_.size(); ++i) {
        const QVField& f = *fields_[i];
        if (f.required() && !f.calculated() && buf_[i].isUnassigned())
            throw QVTableError(QStringLiteral("Field '%1' must have a value").arg(f.name()));
    }
    QVTableStore& st = *store_;
    if (state_ == QVTableState::Edit) {
        quint32 slot = quint32(curSlot_);
        // An edit that set no field writes nothing. A row that is no longer visible, for instance
        // after a deletion through a table sharing the store, is left alone.
        if (modified_ && st.isVisible(slot)) {
            // The original is kept at the first change alone, so after several edits oldValue()
            // still gives the value from before all of them. A row logged as Inserted keeps that
            // status.
            if (st.logChanges && st.status(slot) == QVRecordStatus::Unmodified) {
                st.keepOriginal(slot);
                st.setStatus(slot, QVRecordStatus::Modified);
            }
            for (size_t i = 0; i < buf_.size(); ++i)
                st.setValue(slot, int(i), buf_[i]);
            st.touch(slot);
        }
    } else {
        quint32 slot = st.newSlot();
        for (size_t i = 0; i < buf_.size(); ++i)
            if (!buf_[i].isUnassigned())
                st.setValue(slot, int(i), buf_[i]);
        // The row to insert before may have gone while the record was being entered; the new one
        // then goes to the end.
        if (insertBefore_ >= 0 && quint32(insertBefore_) < st.slotCount() && st.isVisible(quint32(insertBefore_)))
            st.placeBefore(slot, quint32(insertBefore_));
        else
            st.placeLast(slot);
        st.setStatus(slot, st.logChanges ? QVRecordStatus::Inserted : QVRecordStatus::Unmodified);
        // Names the new record as current, and the next syncView() finds its position. If the
        // filter keeps it out, the row at the old position becomes current instead.
        curSlot_ = slot;
    }
    // The edit is fully closed before afterPost, so that handler can start another one.
    state_ = QVTableState::Browse;
    buf_.clear();
    insertBefore_ = -1;
    modified_ = false;
    bof_ = eof_ = false;
    if (afterPost)
        afterPost(*this);
    dataChanged(nullptr);
}

// Drops the buffer. The store was not changed, and starting an insert did not move the cursor, so
// the former row is current again.
void QVTable::cancel() {
    checkActive();
    if (!editing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    state_ = QVTableState::Browse;
    buf_.clear();
    insertBefore_ = -1;
    modified_ = false;
    dataChanged(nullptr);
    if (afterCancel)
        afterCancel(*this);
}

void QVTable::deleteRecord() {
    checkActive();
    // A record that was not posted yet has nothing in the store to delete.
    if (state_ == QVTableState::Insert) {
        cancel();
        return;
    }
    if (recordCount() == 0)
        throw QVTableError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    checkCanModify();
    if (beforeDelete)
        beforeDelete(*this);
    if (beforeScroll)
        beforeScroll(*this);
    QVTableStore& st = *store_;
    quint32 slot = quint32(currentSlot());
    // A logged deletion keeps the slot with status Deleted and takes it out of the row order, so
    // the log still knows it. A row that the log itself counts as Inserted is removed outright, as
    // is any row when logging is off.
    if (st.logChanges && st.status(slot) != QVRecordStatus::Inserted) {
        st.setStatus(slot, QVRecordStatus::Deleted);
        st.unplace(slot);
    } else {
        st.kill(slot);
    }
    state_ = QVTableState::Browse;
    buf_.clear();
    modified_ = false;
    // Puts the cursor on the row that follows before the handlers run, so they do not see the
    // deleted one as current.
    syncView();
    if (afterDelete)
        afterDelete(*this);
    if (afterScroll)
        afterScroll(*this);
    dataChanged(nullptr);
}

// =========================================================================================
// QVTable: change log

QVRecordStatus QVTable::updateStatus() {
    checkActive();
    // A record still being entered has no slot of its own, so its status comes from the table's
    // state.
    if (state_ == QVTableState::Insert)
        return QVRecordStatus::Inserted;
    qint64 slot = currentSlot();
    return slot < 0 ? QVRecordStatus::Unmodified : store_->status(quint32(slot));
}

bool QVTable::logChanges() const {
    return store_ ? store_->logChanges : true;
}

void QVTable::setLogChanges(bool on) {
    checkActive();
    // The flag belongs to the store, so it also holds for other tables sharing that store.
    store_->logChanges = on;
}

int QVTable::changeCount() const {
    return store_ ? store_->changeCount() : 0;
}

void QVTable::mergeChangeLog() {
    checkActive();
    // An open edit is posted first and so takes part in the merge.
    checkBrowseMode();
    store_->mergeChangeLog();
}

void QVTable::cancelUpdates() {
    checkActive();
    // The edit goes first, since the row it belongs to may disappear with the log.
    cancel();
    store_->cancelChanges();
    syncView();
    dataChanged(nullptr);
}

// Takes back the logged changes of the current row. An unposted insert is dropped first, and the
// row under the cursor is then the one reverted. False means no row, or nothing the store could
// revert.
bool QVTable::revertRecord() {
    checkActive();
    cancel();
    qint64 slot = currentSlot();
    if (slot < 0 || !store_->revertRow(quint32(slot)))
        return false;
    syncView();
    dataChanged(nullptr);
    return true;
}

// =========================================================================================
// QVTable: indexes

void QVTable::addIndex(const QVIndexDef& def) {
    if (def.name.trimmed().isEmpty())
        throw QVTableError(QStringLiteral("Index name missing"));
    // Field names can be checked only against an open store; on a closed table a wrong name shows
    // when compileIndex() runs at opening.
    if (store_)
        for (const QString& n : splitNames(def.fields))
            if (store_->columnOf(n) < 0)
                throw QVTableError(QStringLiteral("Field '%1' not found").arg(n));
    if (QVIndexDef* old = findIndex(def.name))
        *old = def;
    else
        indexDefs_.push_back(def);
    // Redefining the index in use takes effect at once: its keys are compiled again and the view
    // is marked for a rebuild.
    if (active() && indexName_.compare(def.name, Qt::CaseInsensitive) == 0) {
        compileIndex();
        viewVersion_ = 0;
        ++viewGen_;
    }
}

void QVTable::addIndex(const QString& name, const QString& fields, const QString& descFields,
                       const QString& caseInsFields, int groupingLevel) {
    QVIndexDef d;
    d.name = name;
    d.fields = fields;
    d.descFields = descFields;
    d.caseInsFields = caseInsFields;
    d.groupingLevel = groupingLevel;
    addIndex(d);
}

// The pointer leads into indexDefs_ and is good only until definitions are added or removed. Null
// means that no index has this name.
QVIndexDef* QVTable::findIndex(const QString& name) {
    for (QVIndexDef& d : indexDefs_)
        if (d.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

void QVTable::deleteIndex(const QString& name) {
    // The index in use is switched off first, so indexName_ does not go on naming a definition
    // that is gone.
    if (indexName_.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
        setIndexName(QString());
    indexDefs_.erase(
        std::remove_if(indexDefs_.begin(), indexDefs_.end(),
                       [&](const QVIndexDef& d) { return d.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0; }),
        indexDefs_.end());
}

void QVTable::clearIndexDefs() {
    if (!indexName_.isEmpty())
        setIndexName(QString());
    indexDefs_.clear();
}

void QVTable::setIndexName(const QString& name) {
    if (active())
        checkBrowseMode();
    QString n = name.trimmed();
    if (!n.isEmpty()) {
        QVIndexDef* d = findIndex(n);
        if (!d)
            throw QVTableError(QStringLiteral("Index '%1' not found").arg(n));
        // Takes the spelling of the definition. An empty name gets past this block and turns the
        // index off.
        n = d->name;
    }
    applyIndex(n, QString());
}

void QVTable::setIndexFieldNames(const QString& fields) {
    if (active())
        checkBrowseMode();
    applyIndex(QString(), fields.trimmed());
}

// A named index and a field list exclude each other: one of the two is always empty. When the new
// order cannot be compiled, the old one stays in force and the error goes on to the caller.
void QVTable::applyIndex(const QString& name, const QString& fields) {
    QString oldName = indexName_, oldFields = indexFieldNames_;
    indexName_ = name;
    indexFieldNames_ = fields;
    try {
        compileIndex();
    } catch (...) {
        indexName_ = oldName;
        indexFieldNames_ = oldFields;
        // The failed attempt cleared keys_, so the old names alone are not enough and the old keys
        // are compiled again.
        compileIndex();
        throw;
    }
    viewVersion_ = 0;
    ++viewGen_;
    if (active())
        syncView();
}

// Turns the chosen index, or the plain field list, into keys_: a column number with its descending
// and case flags. Without a store the keys stay empty, and openStore() calls this again.
void QVTable::compileIndex() {
    keys_.clear();
    groupingLevel_ = 0;
    if (!store_)
        return;
    QVIndexDef def;
    if (!indexName_.isEmpty()) {
        QVIndexDef* d = findIndex(indexName_);
        if (!d)
            return;
        def = *d;
    } else if (!indexFieldNames_.isEmpty()) {
        def.fields = indexFieldNames_;
    } else {
        return;
    }
    QStringList desc = splitNames(def.descFields), ci = splitNames(def.caseInsFields);
    for (const QString& n : splitNames(def.fields)) {
        int col = store_->columnOf(n);
        if (col < 0) {
            // An error must not leave half a key list, which would sort by the first fields only.
            keys_.clear();
            throw QVTableError(QStringLiteral("Field '%1' not found").arg(n));
        }
        // The flags of the whole index add to those of single fields: fields "a;b" with descFields
        // "b" sorts a upwards and b downwards, while descending turns both.
        keys_.push_back({col, def.descending || containsName(desc, n), def.caseInsensitive || containsName(ci, n)});
    }
    groupingLevel_ = def.groupingLevel;
}

int QVTable::groupingLevel() const {
    // A plain field list carries no grouping, so its level is 0.
    if (indexName_.isEmpty())
        return 0;
    for (const QVIndexDef& d : indexDefs_)
        if (d.name.compare(indexName_, Qt::CaseInsensitive) == 0)
            return d.groupingLevel;
    return 0;
}

// Tells whether the current row begins or ends its group by comparing it with its neighbours on
// the leading keys. For key values A, A, B the second row is only QVGroupLast, and the third is
// both first and last.
int QVTable::groupState(int level) {
    checkActive();
    const std::vector<quint32>& v = view();
    if (v.empty())
        return QVGroupFirst | QVGroupLast;
    // At level 0 or below no key is compared, so the whole view is one group.
    size_t n = size_t(std::max(level, 0));
    int r = 0;
    quint32 cur = v[size_t(pos_)];
    if (pos_ == 0 || compareSlots(v[size_t(pos_) - 1], cur, n) != 0)
        r |= QVGroupFirst;
    if (pos_ + 1 >= qint64(v.size()) || compareSlots(v[size_t(pos_) + 1], cur, n) != 0)
        r |= QVGroupLast;
    return r;
}

// Needs a view with rows, sorted on at least level keys; value() tests both before calling. For
// key values A, A, B, B, B and the cursor at position 3 it gives from 2 and to 5.
void QVTable::groupRange(int level, qint64& from, qint64& to) {
    // The view is sorted on the index, so the group's bounds are found by binary search.
    const std::vector<quint32>& v = view();
    size_t n = size_t(level);
    quint32 cur = v[size_t(pos_)];
    // The current row belongs to the group, so the start is sought up to it and the end from it
    // onwards.
    auto lo = std::lower_bound(v.begin(), v.begin() + pos_, cur,
                               [&](quint32 a, quint32 b) { return compareSlots(a, b, n) < 0; });
    auto hi = std::upper_bound(v.begin() + pos_, v.end(), cur,
                               [&](quint32 a, quint32 b) { return compareSlots(a, b, n) < 0; });
    from = lo - v.begin();
    to = hi - v.begin();
}

// =========================================================================================
// QVTable: filter

void QVTable::compileFilter() {
    filterExpr_.reset();
    if (!store_ || filterText_.trimmed().isEmpty())
        return;
    filterExpr_ = std::make_unique<QVTableExpr>(filterText_, *store_, false);
    // A newly compiled expression knows nothing of the earlier setting, so the case flag is passed
    // on each time.
    filterExpr_->setCaseInsensitive(filterCI_);
}

// Takes a new filter text, checked at once on an open table even while filtering is off. A text
// that fails to compile leaves the former filter in force and passes the error on.
void QVTable::setFilter(const QString& text) {
    if (active())
        checkBrowseMode();
    QString old = filterText_;
    filterText_ = text;
    try {
        compileFilter();
    } catch (...) {
        filterText_ = old;
        compileFilter();
        throw;
    }
    // A changed filter sends the cursor to the first row that passes; with filtering off the
    // cursor stays.
    if (active() && filtered_)
        resetCursor();
}

void QVTable::setFiltered(bool on) {
    if (active())
        checkBrowseMode();
    // Switching moves the cursor to the first row in either direction, on or off.
    filtered_ = on;
    if (active())
        resetCursor();
}

void QVTable::setFilterCaseInsensitive(bool on) {
    filterCI_ = on;
    if (filterExpr_)
        filterExpr_->setCaseInsensitive(on);
    if (active() && filtered_)
        resetCursor();
}

// =========================================================================================
// QVTable: aggregates

QVAggregate& QVTable::addAggregate(const QString& name, const QString& expression, const QString& indexName,
                                   int groupingLevel) {
    if (findAggregate(name))
        throw QVTableError(QStringLiteral("Aggregate '%1' already exists").arg(name));
    // A trial compilation whose result is thrown away: a faulty expression raises its error here,
    // before the aggregate is added. On a closed table the expression is first compiled when it is
    // needed.
    if (active())
        QVTableExpr check(expression, *store_, true);
    // Each aggregate is allocated separately, so the returned reference stays good when more are
    // added, until clearAggregates().
    aggregates_.push_back(
        std::unique_ptr<QVAggregate>(new QVAggregate(*this, name, expression, indexName, groupingLevel)));
    return *aggregates_.back();
}

QVAggregate* QVTable::findAggregate(const QString& name) const {
    for (const auto& a : aggregates_)
        if (a->name().compare(name, Qt::CaseInsensitive) == 0)
            return a.get();
    return nullptr;
}

void QVTable::clearAggregates() {
    aggregates_.clear();
}

// =========================================================================================
// QVTable: clones and copies

void QVTable::cloneCursor(QVTable& source, bool reset) {
    // Tested before close(), so a closed source leaves this table's own data in place.
    source.checkActive();
    if (&source == this)
        return;
    // Field definitions are taken from the source's fields, since openStore() would give those of
    // the store and lose settings changed on the fields since.
    std::vector<QVFieldDef> defs;
    for (const auto& f : source.fields_)
        defs.push_back(f->def());
    close();
    if (reset) {
        indexDefs_.clear();
        indexName_.clear();
        indexFieldNames_.clear();
        filterText_.clear();
        filtered_ = false;
        filterCI_ = false;
        readOnly_ = false;
    } else {
        indexDefs_ = source.indexDefs_;
        indexName_ = source.indexName_;
        indexFieldNames_ = source.indexFieldNames_;
        filterText_ = source.filterText_;
        filtered_ = source.filtered_;
        filterCI_ = source.filterCI_;
        readOnly_ = source.readOnly_;
    }
    // Both tables now hold the same store. A row posted in one appears in the other when its
    // syncView() notices the new version, while cursor and edit buffer stay separate.
    openStore(source.store_);
    for (size_t i = 0; i < defs.size(); ++i)
        fields_[i]->def_ = defs[i];
}

void QVTable::copyFrom(QVTable& source) {
    source.checkActive();
    if (&source == this)
        return;
    // An open edit of the source is posted, so that the copy contains it.
    source.checkBrowseMode();
    std::vector<QVFieldDef> defs;
    for (const auto& f : source.fields_)
        defs.push_back(f->def());
    // A store of its own, unlike cloneCursor(). It is made before close(), so a failed copy does
    // not cost this table its data.
    auto copy = std::make_shared<QVTableStore>(*source.store_);
    close();
    // This table's own index and filter stay set and are compiled against the new columns; if one
    // does not fit, the table ends up closed.
    openStore(copy);
    for (size_t i = 0; i < defs.size(); ++i)
        fields_[i]->def_ = defs[i];
}

size_t QVTable::memoryUsed() const {
    // Tables sharing a store each count it in full, so their sums cannot simply be added up.
    return (store_ ? store_->memoryUsed() : 0) + view_.capacity() * sizeof(quint32);
}

// =========================================================================================
// QVTable: search

namespace {

// One field's test for locate: typed where the column allows, variant comparison otherwise.
struct Matcher {
    int col = 0;
    int kind = 3; // 0 null, 1 number, 2 text, 3 variant
    double num = 0;
    QString text;
    PCVariant v;
};

} // namespace

// Looks through the view from its first row, not from the cursor, and moves to the first record
// where all fields match. Without a match the cursor stays. No index is needed or used for speed;
// findKey() is the search that uses one.
bool QVTable::locate(const QString& fields, const QList<PCVariant>& values, int options) {
    checkActive();
    checkBrowseMode();
    QStringList names = splitNames(fields);
    if (names.isEmpty() || names.size() != values.size())
        throw QVTableError(QStringLiteral("Locate needs one value per field"));
    const QVTableStore& st = *store_;
    bool ci = options & QVLocateCaseInsensitive, partial = options & QVLocatePartialKey;
    std::vector<Matcher> ms;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QVField& f = fieldByName(names[i]);
        Matcher m;
        m.col = f.index();
        m.kind = 3;
        const PCVariant& val = values[i];
        QVStorage s = qvft::storageOf(f.type());
        if (val.isUnassigned()) {
            m.kind = 0;
        } else if (s == QVStorage::Text) {
            m.kind = 2;
            m.text = val.toString();
        } else {
            try {
                // Each value is converted once here, so the scan can compare plain numbers or
                // texts for each row.
                PCVariant c = QVTableStore::coerce(f.def(), val);
                if (c.isNull()) {
                    m.kind = 0;
                } else if (s != QVStorage::Bytes && s != QVStorage::Int8) {
                    m.kind = 1;
                    // A currency value is held as a whole number of ten-thousandths: 125000 stands
                    // for 12.5, the scale in which the rows are compared.
                    m.num = c.type() == PCVariant::Type::Currency ? double(c.rawInt()) / 10000.0 : c.toDouble();
                } else {
                    m.v = c;
                }
            } catch (const QVTableError&) {
                return false; // a value the field cannot hold matches no record
            }
        }
        ms.push_back(m);
    }
    Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto match = [&](quint32 slot) {
        for (const Matcher& m : ms) {
            bool isNull = st.isNull(slot, m.col);
            // A null value finds rows where the field is null, and a null field matches nothing
            // else.
            if (m.kind == 0) {
                if (!isNull)
                    return false;
                continue;
            }
            if (isNull)
                return false;
            switch (m.kind) {
            case 1:
                if (st.numberAt(slot, m.col) != m.num)
                    return false;
                break;
            case 2: {
                // Partial matching concerns text fields, wherever they stand in the list; other
                // types must be equal even with the option set.
                if (partial ? !st.textStartsWith(slot, m.col, m.text, cs) : !st.textEquals(slot, m.col, m.text, cs))
                    return false;
                break;
            }
            default:
                if (PCVariant::compare(st.value(slot, m.col), m.v, ci) != 0)
                    return false;
            }
        }
        return true;
    };
    const std::vector<quint32>& v = view();
    for (size_t i = 0; i < v.size(); ++i) {
        if (match(v[i])) {
            bof_ = eof_ = false;
            moveTo(qint64(i));
            return true;
        }
    }
    return false;
}

// Fetches a field of the first matching record, or null when there is none, and leaves the cursor
// where it was. An open edit is still posted first.
PCVariant QVTable::lookup(const QString& fields, const QList<PCVariant>& values, const QString& resultField) {
    checkActive();
    checkBrowseMode();
    // Resolved before the handlers are set aside, so an unknown field name throws with nothing to
    // put back.
    const QVField& r = fieldByName(resultField.trimmed());
    // Taken after checkBrowseMode(), because posting a new record changes the current row.
    qint64 slot = curSlot_, pos = pos_;
    bool bof = bof_, eof = eof_;
    // locate() really moves the cursor; with the handlers set aside no one is told of a move that
    // is undone below. They are put back on both ways out.
    auto before = std::move(beforeScroll);
    auto after = std::move(afterScroll);
    auto change = std::move(onDataChange);
    PCVariant result = PCVariant::null();
    try {
        if (locate(fields, values, 0))
            result = store_->value(quint32(curSlot_), r.index());
    } catch (...) {
        beforeScroll = std::move(before);
        afterScroll = std::move(after);
        onDataChange = std::move(change);
        throw;
    }
    beforeScroll = std::move(before);
    afterScroll = std::move(after);
    onDataChange = std::move(change);
    // The search changes no rows, so the saved slot and position still belong together.
    curSlot_ = slot;
    pos_ = pos;
    bof_ = bof;
    eof_ = eof;
    return result;
}

// Compares a row with the wanted values on the first n keys. Null and descending keys must be
// treated just as in compareSlots(), or the binary searches would run against the order of the
// view. The caller keeps n within both values and keys_.
int QVTable::compareKey(quint32 slot, const QList<PCVariant>& values, size_t n) const {
    const QVTableStore& st = *store_;
    for (size_t i = 0; i < n; ++i) {
        const Key& k = keys_[i];
        const QVFieldDef& def = st.defs()[size_t(k.col)];
        // A value the field cannot hold raises an error to the caller here, whereas locate()
        // answers that nothing was found.
        PCVariant val = QVTableStore::coerce(def, values[qsizetype(i)]);
        bool an = st.isNull(slot, k.col), bn = val.isNull();
        int c;
        if (an || bn) {
            c = an == bn ? 0 : (an ? -1 : 1);
        } else if (qvft::storageOf(def.type) == QVStorage::Text) {
            c = st.compareText(slot, k.col, val.rawString(), k.ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            c = c < 0 ? -1 : (c > 0 ? 1 : 0);
        } else {
            c = PCVariant::compare(st.value(slot, k.col), val);
        }
        if (c)
            return k.desc ? -c : c;
    }
    return 0;
}

bool QVTable::findKey(const QList<PCVariant>& values) {
    checkActive();
    checkBrowseMode();
    if (keys_.empty())
        throw QVTableError(QStringLiteral("No index currently active"));
    // Fewer values than keys search on the leading keys alone; surplus values are ignored.
    size_t n = std::min(size_t(values.size()), keys_.size());
    const std::vector<quint32>& v = view();
    // The 0 is a filler that lower_bound() demands, as the wanted values come in through the
    // lambda. The result is the first of several equal rows.
    auto it = std::lower_bound(v.begin(), v.end(), 0, [&](quint32 s, int) { return compareKey(s, values, n) < 0; });
    if (it == v.end() || compareKey(*it, values, n) != 0)
        return false;
    bof_ = eof_ = false;
    moveTo(it - v.begin());
    return true;
}

// Goes to the first row that does not sort before the values, whether it matches or not.
void QVTable::findNearest(const QList<PCVariant>& values) {
    checkActive();
    checkBrowseMode();
    if (keys_.empty())
        throw QVTableError(QStringLiteral("No index currently active"));
    size_t n = std::min(size_t(values.size()), keys_.size());
    const std::vector<quint32>& v = view();
    auto it = std::lower_bound(v.begin(), v.end(), 0, [&](quint32 s, int) { return compareKey(s, values, n) < 0; });
    bof_ = eof_ = false;
    // When all rows sort before the values this is one past the end, and moveTo() brings it back
    // to the last row.
    moveTo(it - v.begin());
}

// =========================================================================================
// QVTableLoader and bulk loading

QVTableLoader::QVTableLoader(QVTable& table) : table_(table), store_(table.store()) {}

// A row begun but not committed is given back, so a load that breaks off with an error leaves no
// half-filled row.
QVTableLoader::~QVTableLoader() {
    if (slot_ >= 0)
        store_.discardNew(quint32(slot_));
}

void QVTableLoader::ensureSlot() {
    // The first value set after a commit takes a new slot, so one loader can fill any number of
    // rows in turn.
    if (slot_ < 0)
        slot_ = store_.newSlot();
}

void QVTableLoader::setNull(int col) {
    ensureSlot();
    store_.setNull(quint32(slot_), col);
}

void QVTableLoader::setInt(int col, qint64 v) {
    ensureSlot();
    store_.setInt(quint32(slot_), col, v);
}

void QVTableLoader::setDouble(int col, double v) {
    ensureSlot();
    store_.setDouble(quint32(slot_), col, v);
}

void QVTableLoader::setText(int col, QStringView v) {
    ensureSlot();
    store_.setText(quint32(slot_), col, v);
}

void QVTableLoader::setBytes(int col, const QByteArray& v) {
    ensureSlot();
    store_.setBytes(quint32(slot_), col, v);
}

void QVTableLoader::setValue(int col, const PCVariant& v) {
    ensureSlot();
    // Converts to the column's type first; the typed setters above hand their value to the store
    // as it is.
    store_.setValue(quint32(slot_), col, QVTableStore::coerce(store_.defs()[size_t(col)], v));
}

// Puts the filled row at the end of the store and readies the loader for the next one. Unlike
// post() it runs no handlers, tests no required fields and sets no record status. Without any
// value set, the row is placed as it came from newSlot().
void QVTableLoader::commit() {
    ensureSlot();
    store_.placeLast(quint32(slot_));
    slot_ = -1;
}

void QVTable::appendLoaded(const QList<PCVariant>& values) {
    checkActive();
    QVTableLoader l(*this);
    // Surplus values are ignored and fields without a value stay as newSlot() left them. If a
    // value cannot be converted, the loader's destructor discards the row.
    for (qsizetype i = 0; i < values.size() && i < qsizetype(fields_.size()); ++i)
        l.setValue(int(i), values[i]);
    l.commit();
}

QByteArray QVTable::saveToBytes() {
    return QVTablePacket::save(*this);
}

void QVTable::loadFromBytes(const QByteArray& packet) {
    QVTablePacket::load(*this, packet);
}
