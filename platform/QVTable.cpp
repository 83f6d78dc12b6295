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

QVField::QVField(QVTable& table, int index, const QVFieldDef& def) : m_table(table), m_index(index), m_def(def) {}

bool QVField::canModify() const {
    return !m_def.readOnly && !m_def.calculated && !m_table.readOnly();
}

bool QVField::isNull() const {
    return m_table.bufferValue(m_index).isUnassigned();
}

PCVariant QVField::value() const {
    return m_table.bufferValue(m_index);
}

QString QVField::asString() const {
    PCVariant v = value();
    if (v.isUnassigned())
        return QString();
    switch (m_def.type) {
    case QVFieldType::Time:
        return qv::fromSerial(v.rawDouble()).time().toString(QStringLiteral("hh:mm:ss"));
    case QVFieldType::Date:
        return qv::formatSerial(std::floor(v.rawDouble()));
    default:
        return v.toString();
    }
}

qint64 QVField::asInteger() const {
    PCVariant v = value();
    if (v.isUnassigned())
        return 0;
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
    if (qvft::storageOf(m_def.type) == QVStorage::Bytes)
        return v.rawString().toLatin1();
    return v.toString().toUtf8();
}

PCVariant QVField::oldValue() const {
    QVTable& t = m_table;
    if (!t.active() || t.m_state == QVTableState::Insert)
        return PCVariant::null();
    qint64 slot = t.currentSlot();
    if (slot < 0)
        return PCVariant::null();
    QVTableStore& st = t.store();
    if (st.status(quint32(slot)) == QVRecordStatus::Inserted)
        return PCVariant::null();
    qint64 o = st.originalOf(quint32(slot));
    return st.value(quint32(o >= 0 ? o : slot), m_index);
}

PCVariant QVField::newValue() const {
    QVTable& t = m_table;
    if (!t.active())
        return PCVariant();
    PCVariant now = value();
    if (t.m_state == QVTableState::Insert)
        return now;
    switch (t.updateStatus()) {
    case QVRecordStatus::Inserted:
        return now;
    case QVRecordStatus::Modified:
        return now == oldValue() ? PCVariant() : now;
    default:
        return t.m_state == QVTableState::Edit && now != oldValue() ? now : PCVariant();
    }
}

void QVField::setValue(const PCVariant& v) {
    m_table.setFieldValue(*this, v);
}

void QVField::setAsString(const QString& text) {
    m_table.setFieldValue(*this, PCVariant(text));
}

void QVField::setAsBytes(const QByteArray& bytes) {
    if (qvft::storageOf(m_def.type) == QVStorage::Bytes)
        m_table.setFieldValue(*this, PCVariant(QString::fromLatin1(bytes)));
    else
        m_table.setFieldValue(*this, PCVariant(QString::fromUtf8(bytes)));
}

// =========================================================================================
// QVAggregate

QVAggregate::QVAggregate(QVTable& t, const QString& name, const QString& expr, const QString& index, int level)
    : m_table(t), m_name(name), m_expression(expr), m_indexName(index), m_level(level) {}

void QVAggregate::setIndexName(const QString& n) {
    m_indexName = n;
    m_cacheVersion = 0;
}

void QVAggregate::setActive(bool on) {
    if (on && m_table.active() && !m_expr)
        m_expr = std::make_unique<QVTableExpr>(m_expression, m_table.store(), true);
    m_active = on;
    m_cacheVersion = 0;
}

PCVariant QVAggregate::value() const {
    QVTable& t = m_table;
    if (!t.active() || !t.m_aggregatesActive || !m_active)
        return PCVariant::null();
    if (!m_indexName.isEmpty() && m_indexName.compare(t.m_indexName, Qt::CaseInsensitive) != 0)
        return PCVariant::null();
    if (m_level > 0 && (m_level > int(t.m_keys.size()) || m_level > t.groupingLevel()))
        return PCVariant::null();
    if (!m_expr)
        m_expr = std::make_unique<QVTableExpr>(m_expression, t.store(), true);
    m_expr->setCaseInsensitive(false);
    const std::vector<quint32>& v = t.view();
    qint64 from = 0, to = qint64(v.size());
    if (m_level > 0 && !v.empty())
        t.groupRange(m_level, from, to);
    // The view changes with every edit, filter and index switch; the cache follows it.
    if (m_cacheVersion == t.m_viewVersion && m_cacheGen == t.m_viewGen && from == m_cacheFrom && to == m_cacheTo)
        return m_cache;
    m_cache = m_expr->aggregate(v.data() + from, v.data() + to);
    m_cacheVersion = t.m_viewVersion;
    m_cacheGen = t.m_viewGen;
    m_cacheFrom = from;
    m_cacheTo = to;
    return m_cache;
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
    m_fieldDefs.push_back(d);
    return m_fieldDefs.back();
}

void QVTable::clearFieldDefs() {
    m_fieldDefs.clear();
}

void QVTable::checkActive() const {
    if (m_state == QVTableState::Inactive)
        throw QVTableError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void QVTable::checkCanModify() const {
    if (m_readOnly)
        throw QVTableError(QStringLiteral("Cannot modify a read-only dataset"));
}

QVTableStore& QVTable::store() const {
    checkActive();
    return *m_store;
}

void QVTable::createTable() {
    close();
    for (const QVFieldDef& d : m_fieldDefs)
        if (d.name.trimmed().isEmpty())
            throw QVTableError(QStringLiteral("Field name missing"));
    openStore(std::make_shared<QVTableStore>(m_fieldDefs));
}

void QVTable::open() {
    if (active())
        return;
    throw QVTableError(QStringLiteral("Missing data provider or data packet"));
}

void QVTable::openStore(std::shared_ptr<QVTableStore> store) {
    if (beforeOpen)
        beforeOpen(*this);
    m_store = std::move(store);
    m_state = QVTableState::Browse;
    buildFields();
    try {
        compileIndex();
        compileFilter();
    } catch (...) {
        m_state = QVTableState::Inactive;
        m_store.reset();
        m_fields.clear();
        throw;
    }
    resetCursor();
    if (afterOpen)
        afterOpen(*this);
    dataChanged(nullptr);
}

void QVTable::buildFields() {
    m_fields.clear();
    m_fieldDefs = m_store->defs();
    for (size_t i = 0; i < m_fieldDefs.size(); ++i)
        m_fields.push_back(std::make_unique<QVField>(*this, int(i), m_fieldDefs[i]));
}

void QVTable::resetCursor() {
    m_viewVersion = 0;
    m_curSlot = -1;
    m_pos = 0;
    ++m_viewGen;
    syncView();
}

void QVTable::close() {
    if (!active())
        return;
    if (beforeClose)
        beforeClose(*this);
    m_state = QVTableState::Inactive;
    m_buf.clear();
    m_store.reset();
    m_fields.clear();
    m_view.clear();
    m_view.shrink_to_fit();
    m_filterExpr.reset();
    for (auto& a : m_aggregates)
        a->m_expr.reset();
    m_curSlot = -1;
    m_bof = m_eof = true;
    if (afterClose)
        afterClose(*this);
}

void QVTable::emptyTable() {
    checkActive();
    if (editing())
        cancel();
    m_store->clearRows();
    resetCursor();
    dataChanged(nullptr);
}

void QVTable::reserve(quint32 rows) {
    checkActive();
    m_store->reserve(rows);
}

QVField* QVTable::findField(QStringView name) const {
    if (!m_store)
        return nullptr;
    int c = m_store->columnOf(name);
    return c < 0 ? nullptr : m_fields[size_t(c)].get();
}

QVField& QVTable::fieldByName(QStringView name) const {
    QVField* f = findField(name);
    if (!f)
        throw QVTableError(QStringLiteral("Field '%1' not found").arg(name.toString()));
    return *f;
}

QStringList QVTable::fieldNames() const {
    QStringList out;
    for (const auto& f : m_fields)
        out << f->name();
    return out;
}

// =========================================================================================
// QVTable: view and cursor

bool QVTable::passes(quint32 slot) const {
    return !m_filtered || !m_filterExpr || m_filterExpr->test(slot);
}

int QVTable::compareSlots(quint32 a, quint32 b, size_t keyCount) const {
    const QVTableStore& st = *m_store;
    for (size_t i = 0; i < keyCount && i < m_keys.size(); ++i) {
        const Key& k = m_keys[i];
        bool an = st.isNull(a, k.col), bn = st.isNull(b, k.col);
        int c = 0;
        if (an || bn) {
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
        if (c)
            return k.desc ? -c : c;
    }
    return 0;
}

bool QVTable::lessSlot(quint32 a, quint32 b) const {
    int c = compareSlots(a, b, m_keys.size());
    if (c)
        return c < 0;
    return m_store->seq(a) < m_store->seq(b);
}

const std::vector<quint32>& QVTable::view() {
    syncView();
    if (!m_store || plainView())
        return m_store ? m_store->natural() : m_view;
    return m_view;
}

void QVTable::rebuildView() {
    const std::vector<quint32>& nat = m_store->natural();
    m_view.clear();
    if (m_filtered && m_filterExpr) {
        for (quint32 s : nat)
            if (m_filterExpr->test(s))
                m_view.push_back(s);
    } else {
        m_view = nat;
    }
    if (!m_keys.empty())
        sortView();
    ++m_viewGen;
}

void QVTable::sortView() {
    const QVTableStore& st = *m_store;
    auto numeric = [&st](const Key& k) {
        QVStorage s = qvft::storageOf(st.defs()[size_t(k.col)].type);
        return s != QVStorage::Text && s != QVStorage::Bytes;
    };
    if (!numeric(m_keys[0])) {
        std::sort(m_view.begin(), m_view.end(), [this](quint32 a, quint32 b) { return lessSlot(a, b); });
        return;
    }
    // Numeric leading keys are taken out once, so the sort compares plain numbers and goes
    // back to the rows only on ties. Null sorts lowest, so last when descending.
    auto keyOf = [&st](const Key& k, quint32 s) {
        if (st.isNull(s, k.col))
            return k.desc ? HUGE_VAL : -HUGE_VAL;
        double d = st.numberAt(s, k.col);
        return k.desc ? -d : d;
    };
    bool second = m_keys.size() > 1 && numeric(m_keys[1]);
    struct Item {
        double k0, k1;
        quint32 slot;
    };
    std::vector<Item> items(m_view.size());
    for (size_t i = 0; i < m_view.size(); ++i) {
        quint32 s = m_view[i];
        items[i] = {keyOf(m_keys[0], s), second ? keyOf(m_keys[1], s) : 0.0, s};
    }
    std::sort(items.begin(), items.end(), [this](const Item& a, const Item& b) {
        if (a.k0 != b.k0)
            return a.k0 < b.k0;
        if (a.k1 != b.k1)
            return a.k1 < b.k1;
        return lessSlot(a.slot, b.slot);
    });
    for (size_t i = 0; i < items.size(); ++i)
        m_view[i] = items[i].slot;
}

void QVTable::syncView() {
    if (!m_store)
        return;
    QVTableStore& st = *m_store;
    if (m_viewVersion != st.version()) {
        if (!plainView()) {
            std::vector<quint32> changed;
            if (m_viewVersion && m_viewLayout == st.layoutVersion() && st.changedSince(m_viewVersion, changed) &&
                changed.size() <= 16) {
                std::sort(changed.begin(), changed.end());
                changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
                for (quint32 slot : changed) {
                    bool belongs = slot < st.slotCount() && st.isVisible(slot) && passes(slot);
                    auto it = m_view.end();
                    if (m_curSlot == qint64(slot) && m_pos >= 0 && m_pos < qint64(m_view.size()) &&
                        m_view[size_t(m_pos)] == slot)
                        it = m_view.begin() + m_pos; // the usual case: the cursor's own record
                    else
                        it = std::find(m_view.begin(), m_view.end(), slot);
                    if (it != m_view.end() && belongs && (it == m_view.begin() || lessSlot(*(it - 1), slot)) &&
                        (it + 1 == m_view.end() || lessSlot(slot, *(it + 1))))
                        continue; // still in order where it is
                    if (it != m_view.end())
                        m_view.erase(it);
                    if (belongs) {
                        auto at = std::lower_bound(m_view.begin(), m_view.end(), slot,
                                                   [this](quint32 a, quint32 b) { return lessSlot(a, b); });
                        m_view.insert(at, slot);
                    }
                }
            } else {
                rebuildView();
            }
        }
        m_viewVersion = st.version();
        m_viewLayout = st.layoutVersion();
    }
    const std::vector<quint32>& v = plainView() ? st.natural() : m_view;
    if (v.empty()) {
        m_pos = 0;
        m_curSlot = -1;
        m_bof = m_eof = true;
        return;
    }
    if (m_curSlot < 0) {
        m_pos = 0;
        m_curSlot = v[0];
        m_bof = true;
        m_eof = false;
        return;
    }
    if (m_pos >= 0 && m_pos < qint64(v.size()) && v[size_t(m_pos)] == quint32(m_curSlot))
        return;
    quint32 cur = quint32(m_curSlot);
    if (cur < st.slotCount() && st.isVisible(cur)) {
        if (plainView()) {
            auto it =
                std::lower_bound(v.begin(), v.end(), st.seq(cur), [&st](quint32 s, double q) { return st.seq(s) < q; });
            if (it != v.end() && *it == cur) {
                m_pos = it - v.begin();
                return;
            }
        } else {
            auto it = std::find(v.begin(), v.end(), cur);
            if (it != v.end()) {
                m_pos = it - v.begin();
                return;
            }
        }
    }
    // The current record left the view: the one after it takes its place.
    m_pos = std::clamp<qint64>(m_pos, 0, qint64(v.size()) - 1);
    m_curSlot = v[size_t(m_pos)];
}

qint64 QVTable::currentSlot() {
    if (!active())
        return -1;
    syncView();
    return m_curSlot;
}

int QVTable::recordCount() {
    checkActive();
    return int(view().size());
}

int QVTable::recNo() {
    checkActive();
    const std::vector<quint32>& v = view();
    if (m_state == QVTableState::Insert) {
        if (m_insertBefore < 0)
            return int(v.size()) + 1;
        return v.empty() ? 1 : int(m_pos) + 1;
    }
    return v.empty() ? 0 : int(m_pos) + 1;
}

void QVTable::moveTo(qint64 pos, bool scrollEvents) {
    if (scrollEvents && beforeScroll)
        beforeScroll(*this);
    const std::vector<quint32>& v = view();
    if (!v.empty()) {
        m_pos = std::clamp<qint64>(pos, 0, qint64(v.size()) - 1);
        m_curSlot = v[size_t(m_pos)];
    }
    if (scrollEvents && afterScroll)
        afterScroll(*this);
    dataChanged(nullptr);
}

void QVTable::setRecNo(int no) {
    checkActive();
    checkBrowseMode();
    const std::vector<quint32>& v = view();
    if (no < 1 || no > int(v.size()))
        return;
    m_bof = m_eof = false;
    moveTo(no - 1);
}

void QVTable::first() {
    checkActive();
    checkBrowseMode();
    moveTo(0);
    m_bof = true;
    m_eof = view().empty();
}

void QVTable::last() {
    checkActive();
    checkBrowseMode();
    moveTo(qint64(view().size()) - 1);
    m_eof = true;
    m_bof = view().empty();
}

int QVTable::moveBy(int distance) {
    checkActive();
    checkBrowseMode();
    const std::vector<quint32>& v = view();
    if (v.empty()) {
        m_bof = m_eof = true;
        return 0;
    }
    qint64 target = m_pos + distance;
    int moved = 0;
    if (beforeScroll)
        beforeScroll(*this);
    if (distance > 0) {
        if (target >= qint64(v.size())) {
            target = qint64(v.size()) - 1;
            m_eof = true;
        } else {
            m_eof = false;
        }
        m_bof = false;
    } else if (distance < 0) {
        if (target < 0) {
            target = 0;
            m_bof = true;
        } else {
            m_bof = false;
        }
        m_eof = false;
    }
    moved = int(target - m_pos);
    m_pos = target;
    m_curSlot = v[size_t(m_pos)];
    if (afterScroll)
        afterScroll(*this);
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
    if (m_disabled > 0) {
        m_pendingChange = true;
        return;
    }
    if (onDataChange)
        onDataChange(*this, f);
}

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
        if (recNo_ > 0 && table_->active() && recNo_ <= table_->recordCount() && table_->recNo() != recNo_)
            table_->setRecNo(recNo_);
    } catch (...) {
        // A destructor never throws: the walk's own error, if any, is the one that passes on.
        qvWarning(lcPlatform, QStringLiteral("cursor not put back on row %1: %2").arg(recNo_).arg(qv::caughtMessage()));
    }
    table_->enableControls();
}

void QVTable::enableControls() {
    if (m_disabled > 0)
        --m_disabled;
    if (m_disabled == 0 && m_pendingChange) {
        m_pendingChange = false;
        if (onDataChange)
            onDataChange(*this, nullptr);
    }
}

// =========================================================================================
// QVTable: editing

PCVariant QVTable::bufferValue(int col) const {
    if (!active())
        throw QVTableError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    if (editing())
        return m_buf[size_t(col)];
    qint64 slot = const_cast<QVTable*>(this)->currentSlot();
    if (slot < 0)
        return PCVariant::null();
    return m_store->value(quint32(slot), col);
}

void QVTable::setFieldValue(QVField& f, const PCVariant& v) {
    checkActive();
    if (!editing())
        throw QVTableError(QStringLiteral("Dataset not in edit or insert mode"));
    if (f.readOnly())
        throw QVTableError(QStringLiteral("Field '%1' cannot be modified").arg(f.name()));
    PCVariant nv = QVTableStore::coerce(f.def(), v);
    if (f.onValidate)
        f.onValidate(f, nv);
    m_buf[size_t(f.index())] = nv;
    m_modified = true;
    if (f.onChange)
        f.onChange(f);
    dataChanged(&f);
}

void QVTable::beginInsert(bool appending) {
    checkActive();
    checkBrowseMode();
    checkCanModify();
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    const std::vector<quint32>& v = view();
    m_insertBefore = (!appending && !v.empty()) ? m_curSlot : -1;
    m_buf.assign(m_fields.size(), PCVariant::null());
    m_modified = false;
    m_state = QVTableState::Insert;
    try {
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        if (m_state == QVTableState::Insert) {
            m_state = QVTableState::Browse;
            m_buf.clear();
            m_insertBefore = -1;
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
    if (recordCount() == 0) {
        insert();
        return;
    }
    checkCanModify();
    if (beforeEdit)
        beforeEdit(*this);
    quint32 slot = quint32(currentSlot());
    m_buf.resize(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_buf[i] = m_store->value(slot, int(i));
    m_modified = false;
    m_state = QVTableState::Edit;
    dataChanged(nullptr);
    if (afterEdit)
        afterEdit(*this);
}

void QVTable::checkBrowseMode() {
    checkActive();
    if (editing())
        post();
}

void QVTable::post() {
    checkActive();
    if (!editing())
        return;
    if (beforePost)
        beforePost(*this);
    if (!editing())
        return; // the handler finished the edit itself
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const QVField& f = *m_fields[i];
        if (f.required() && !f.calculated() && m_buf[i].isUnassigned())
            throw QVTableError(QStringLiteral("Field '%1' must have a value").arg(f.name()));
    }
    QVTableStore& st = *m_store;
    if (m_state == QVTableState::Edit) {
        quint32 slot = quint32(m_curSlot);
        if (m_modified && st.isVisible(slot)) {
            if (st.logChanges && st.status(slot) == QVRecordStatus::Unmodified) {
                st.keepOriginal(slot);
                st.setStatus(slot, QVRecordStatus::Modified);
            }
            for (size_t i = 0; i < m_buf.size(); ++i)
                st.setValue(slot, int(i), m_buf[i]);
            st.touch(slot);
        }
    } else {
        quint32 slot = st.newSlot();
        for (size_t i = 0; i < m_buf.size(); ++i)
            if (!m_buf[i].isUnassigned())
                st.setValue(slot, int(i), m_buf[i]);
        if (m_insertBefore >= 0 && quint32(m_insertBefore) < st.slotCount() && st.isVisible(quint32(m_insertBefore)))
            st.placeBefore(slot, quint32(m_insertBefore));
        else
            st.placeLast(slot);
        st.setStatus(slot, st.logChanges ? QVRecordStatus::Inserted : QVRecordStatus::Unmodified);
        m_curSlot = slot;
    }
    m_state = QVTableState::Browse;
    m_buf.clear();
    m_insertBefore = -1;
    m_modified = false;
    m_bof = m_eof = false;
    if (afterPost)
        afterPost(*this);
    dataChanged(nullptr);
}

void QVTable::cancel() {
    checkActive();
    if (!editing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    m_state = QVTableState::Browse;
    m_buf.clear();
    m_insertBefore = -1;
    m_modified = false;
    dataChanged(nullptr);
    if (afterCancel)
        afterCancel(*this);
}

void QVTable::deleteRecord() {
    checkActive();
    if (m_state == QVTableState::Insert) {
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
    QVTableStore& st = *m_store;
    quint32 slot = quint32(currentSlot());
    if (st.logChanges && st.status(slot) != QVRecordStatus::Inserted) {
        st.setStatus(slot, QVRecordStatus::Deleted);
        st.unplace(slot);
    } else {
        st.kill(slot);
    }
    m_state = QVTableState::Browse;
    m_buf.clear();
    m_modified = false;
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
    if (m_state == QVTableState::Insert)
        return QVRecordStatus::Inserted;
    qint64 slot = currentSlot();
    return slot < 0 ? QVRecordStatus::Unmodified : m_store->status(quint32(slot));
}

bool QVTable::logChanges() const {
    return m_store ? m_store->logChanges : true;
}

void QVTable::setLogChanges(bool on) {
    checkActive();
    m_store->logChanges = on;
}

int QVTable::changeCount() const {
    return m_store ? m_store->changeCount() : 0;
}

void QVTable::mergeChangeLog() {
    checkActive();
    checkBrowseMode();
    m_store->mergeChangeLog();
}

void QVTable::cancelUpdates() {
    checkActive();
    cancel();
    m_store->cancelChanges();
    syncView();
    dataChanged(nullptr);
}

bool QVTable::revertRecord() {
    checkActive();
    cancel();
    qint64 slot = currentSlot();
    if (slot < 0 || !m_store->revertRow(quint32(slot)))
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
    if (m_store)
        for (const QString& n : splitNames(def.fields))
            if (m_store->columnOf(n) < 0)
                throw QVTableError(QStringLiteral("Field '%1' not found").arg(n));
    if (QVIndexDef* old = findIndex(def.name))
        *old = def;
    else
        m_indexDefs.push_back(def);
    if (active() && m_indexName.compare(def.name, Qt::CaseInsensitive) == 0) {
        compileIndex();
        m_viewVersion = 0;
        ++m_viewGen;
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

QVIndexDef* QVTable::findIndex(const QString& name) {
    for (QVIndexDef& d : m_indexDefs)
        if (d.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

void QVTable::deleteIndex(const QString& name) {
    if (m_indexName.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
        setIndexName(QString());
    m_indexDefs.erase(
        std::remove_if(m_indexDefs.begin(), m_indexDefs.end(),
                       [&](const QVIndexDef& d) { return d.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0; }),
        m_indexDefs.end());
}

void QVTable::clearIndexDefs() {
    if (!m_indexName.isEmpty())
        setIndexName(QString());
    m_indexDefs.clear();
}

void QVTable::setIndexName(const QString& name) {
    if (active())
        checkBrowseMode();
    QString n = name.trimmed();
    if (!n.isEmpty()) {
        QVIndexDef* d = findIndex(n);
        if (!d)
            throw QVTableError(QStringLiteral("Index '%1' not found").arg(n));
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
    QString oldName = m_indexName, oldFields = m_indexFieldNames;
    m_indexName = name;
    m_indexFieldNames = fields;
    try {
        compileIndex();
    } catch (...) {
        m_indexName = oldName;
        m_indexFieldNames = oldFields;
        compileIndex();
        throw;
    }
    m_viewVersion = 0;
    ++m_viewGen;
    if (active())
        syncView();
}

void QVTable::compileIndex() {
    m_keys.clear();
    m_groupingLevel = 0;
    if (!m_store)
        return;
    QVIndexDef def;
    if (!m_indexName.isEmpty()) {
        QVIndexDef* d = findIndex(m_indexName);
        if (!d)
            return;
        def = *d;
    } else if (!m_indexFieldNames.isEmpty()) {
        def.fields = m_indexFieldNames;
    } else {
        return;
    }
    QStringList desc = splitNames(def.descFields), ci = splitNames(def.caseInsFields);
    for (const QString& n : splitNames(def.fields)) {
        int col = m_store->columnOf(n);
        if (col < 0) {
            m_keys.clear();
            throw QVTableError(QStringLiteral("Field '%1' not found").arg(n));
        }
        m_keys.push_back({col, def.descending || containsName(desc, n), def.caseInsensitive || containsName(ci, n)});
    }
    m_groupingLevel = def.groupingLevel;
}

int QVTable::groupingLevel() const {
    if (m_indexName.isEmpty())
        return 0;
    for (const QVIndexDef& d : m_indexDefs)
        if (d.name.compare(m_indexName, Qt::CaseInsensitive) == 0)
            return d.groupingLevel;
    return 0;
}

int QVTable::groupState(int level) {
    checkActive();
    const std::vector<quint32>& v = view();
    if (v.empty())
        return QVGroupFirst | QVGroupLast;
    size_t n = size_t(std::max(level, 0));
    int r = 0;
    quint32 cur = v[size_t(m_pos)];
    if (m_pos == 0 || compareSlots(v[size_t(m_pos) - 1], cur, n) != 0)
        r |= QVGroupFirst;
    if (m_pos + 1 >= qint64(v.size()) || compareSlots(v[size_t(m_pos) + 1], cur, n) != 0)
        r |= QVGroupLast;
    return r;
}

void QVTable::groupRange(int level, qint64& from, qint64& to) {
    // The view is sorted on the index, so the group's bounds are found by binary search.
    const std::vector<quint32>& v = view();
    size_t n = size_t(level);
    quint32 cur = v[size_t(m_pos)];
    auto lo = std::lower_bound(v.begin(), v.begin() + m_pos, cur,
                               [&](quint32 a, quint32 b) { return compareSlots(a, b, n) < 0; });
    auto hi = std::upper_bound(v.begin() + m_pos, v.end(), cur,
                               [&](quint32 a, quint32 b) { return compareSlots(a, b, n) < 0; });
    from = lo - v.begin();
    to = hi - v.begin();
}

// =========================================================================================
// QVTable: filter

void QVTable::compileFilter() {
    m_filterExpr.reset();
    if (!m_store || m_filterText.trimmed().isEmpty())
        return;
    m_filterExpr = std::make_unique<QVTableExpr>(m_filterText, *m_store, false);
    m_filterExpr->setCaseInsensitive(m_filterCI);
}

void QVTable::setFilter(const QString& text) {
    if (active())
        checkBrowseMode();
    QString old = m_filterText;
    m_filterText = text;
    try {
        compileFilter();
    } catch (...) {
        m_filterText = old;
        compileFilter();
        throw;
    }
    if (active() && m_filtered)
        resetCursor();
}

void QVTable::setFiltered(bool on) {
    if (active())
        checkBrowseMode();
    m_filtered = on;
    if (active())
        resetCursor();
}

void QVTable::setFilterCaseInsensitive(bool on) {
    m_filterCI = on;
    if (m_filterExpr)
        m_filterExpr->setCaseInsensitive(on);
    if (active() && m_filtered)
        resetCursor();
}

// =========================================================================================
// QVTable: aggregates

QVAggregate& QVTable::addAggregate(const QString& name, const QString& expression, const QString& indexName,
                                   int groupingLevel) {
    if (findAggregate(name))
        throw QVTableError(QStringLiteral("Aggregate '%1' already exists").arg(name));
    if (active())
        QVTableExpr check(expression, *m_store, true);
    m_aggregates.push_back(
        std::unique_ptr<QVAggregate>(new QVAggregate(*this, name, expression, indexName, groupingLevel)));
    return *m_aggregates.back();
}

QVAggregate* QVTable::findAggregate(const QString& name) const {
    for (const auto& a : m_aggregates)
        if (a->name().compare(name, Qt::CaseInsensitive) == 0)
            return a.get();
    return nullptr;
}

void QVTable::clearAggregates() {
    m_aggregates.clear();
}

// =========================================================================================
// QVTable: clones and copies

void QVTable::cloneCursor(QVTable& source, bool reset) {
    source.checkActive();
    if (&source == this)
        return;
    std::vector<QVFieldDef> defs;
    for (const auto& f : source.m_fields)
        defs.push_back(f->def());
    close();
    if (reset) {
        m_indexDefs.clear();
        m_indexName.clear();
        m_indexFieldNames.clear();
        m_filterText.clear();
        m_filtered = false;
        m_filterCI = false;
        m_readOnly = false;
    } else {
        m_indexDefs = source.m_indexDefs;
        m_indexName = source.m_indexName;
        m_indexFieldNames = source.m_indexFieldNames;
        m_filterText = source.m_filterText;
        m_filtered = source.m_filtered;
        m_filterCI = source.m_filterCI;
        m_readOnly = source.m_readOnly;
    }
    openStore(source.m_store);
    for (size_t i = 0; i < defs.size(); ++i)
        m_fields[i]->m_def = defs[i];
}

void QVTable::copyFrom(QVTable& source) {
    source.checkActive();
    if (&source == this)
        return;
    source.checkBrowseMode();
    std::vector<QVFieldDef> defs;
    for (const auto& f : source.m_fields)
        defs.push_back(f->def());
    auto copy = std::make_shared<QVTableStore>(*source.m_store);
    close();
    openStore(copy);
    for (size_t i = 0; i < defs.size(); ++i)
        m_fields[i]->m_def = defs[i];
}

size_t QVTable::memoryUsed() const {
    return (m_store ? m_store->memoryUsed() : 0) + m_view.capacity() * sizeof(quint32);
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

bool QVTable::locate(const QString& fields, const QList<PCVariant>& values, int options) {
    checkActive();
    checkBrowseMode();
    QStringList names = splitNames(fields);
    if (names.isEmpty() || names.size() != values.size())
        throw QVTableError(QStringLiteral("Locate needs one value per field"));
    const QVTableStore& st = *m_store;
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
                PCVariant c = QVTableStore::coerce(f.def(), val);
                if (c.isNull()) {
                    m.kind = 0;
                } else if (s != QVStorage::Bytes && s != QVStorage::Int8) {
                    m.kind = 1;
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
            m_bof = m_eof = false;
            moveTo(qint64(i));
            return true;
        }
    }
    return false;
}

PCVariant QVTable::lookup(const QString& fields, const QList<PCVariant>& values, const QString& resultField) {
    checkActive();
    checkBrowseMode();
    const QVField& r = fieldByName(resultField.trimmed());
    qint64 slot = m_curSlot, pos = m_pos;
    bool bof = m_bof, eof = m_eof;
    auto before = std::move(beforeScroll);
    auto after = std::move(afterScroll);
    auto change = std::move(onDataChange);
    PCVariant result = PCVariant::null();
    try {
        if (locate(fields, values, 0))
            result = m_store->value(quint32(m_curSlot), r.index());
    } catch (...) {
        beforeScroll = std::move(before);
        afterScroll = std::move(after);
        onDataChange = std::move(change);
        throw;
    }
    beforeScroll = std::move(before);
    afterScroll = std::move(after);
    onDataChange = std::move(change);
    m_curSlot = slot;
    m_pos = pos;
    m_bof = bof;
    m_eof = eof;
    return result;
}

int QVTable::compareKey(quint32 slot, const QList<PCVariant>& values, size_t n) const {
    const QVTableStore& st = *m_store;
    for (size_t i = 0; i < n; ++i) {
        const Key& k = m_keys[i];
        const QVFieldDef& def = st.defs()[size_t(k.col)];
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
    if (m_keys.empty())
        throw QVTableError(QStringLiteral("No index currently active"));
    size_t n = std::min(size_t(values.size()), m_keys.size());
    const std::vector<quint32>& v = view();
    auto it = std::lower_bound(v.begin(), v.end(), 0, [&](quint32 s, int) { return compareKey(s, values, n) < 0; });
    if (it == v.end() || compareKey(*it, values, n) != 0)
        return false;
    m_bof = m_eof = false;
    moveTo(it - v.begin());
    return true;
}

void QVTable::findNearest(const QList<PCVariant>& values) {
    checkActive();
    checkBrowseMode();
    if (m_keys.empty())
        throw QVTableError(QStringLiteral("No index currently active"));
    size_t n = std::min(size_t(values.size()), m_keys.size());
    const std::vector<quint32>& v = view();
    auto it = std::lower_bound(v.begin(), v.end(), 0, [&](quint32 s, int) { return compareKey(s, values, n) < 0; });
    m_bof = m_eof = false;
    moveTo(it - v.begin());
}

// =========================================================================================
// QVTableLoader and bulk loading

QVTableLoader::QVTableLoader(QVTable& table) : m_table(table), m_store(table.store()) {}

QVTableLoader::~QVTableLoader() {
    if (m_slot >= 0)
        m_store.discardNew(quint32(m_slot));
}

void QVTableLoader::ensureSlot() {
    if (m_slot < 0)
        m_slot = m_store.newSlot();
}

void QVTableLoader::setNull(int col) {
    ensureSlot();
    m_store.setNull(quint32(m_slot), col);
}

void QVTableLoader::setInt(int col, qint64 v) {
    ensureSlot();
    m_store.setInt(quint32(m_slot), col, v);
}

void QVTableLoader::setDouble(int col, double v) {
    ensureSlot();
    m_store.setDouble(quint32(m_slot), col, v);
}

void QVTableLoader::setText(int col, QStringView v) {
    ensureSlot();
    m_store.setText(quint32(m_slot), col, v);
}

void QVTableLoader::setBytes(int col, const QByteArray& v) {
    ensureSlot();
    m_store.setBytes(quint32(m_slot), col, v);
}

void QVTableLoader::setValue(int col, const PCVariant& v) {
    ensureSlot();
    m_store.setValue(quint32(m_slot), col, QVTableStore::coerce(m_store.defs()[size_t(col)], v));
}

void QVTableLoader::commit() {
    ensureSlot();
    m_store.placeLast(quint32(m_slot));
    m_slot = -1;
}

void QVTable::appendLoaded(const QList<PCVariant>& values) {
    checkActive();
    QVTableLoader l(*this);
    for (qsizetype i = 0; i < values.size() && i < qsizetype(m_fields.size()); ++i)
        l.setValue(int(i), values[i]);
    l.commit();
}

QByteArray QVTable::saveToBytes() {
    return QVTablePacket::save(*this);
}

void QVTable::loadFromBytes(const QByteArray& packet) {
    QVTablePacket::load(*this, packet);
}
