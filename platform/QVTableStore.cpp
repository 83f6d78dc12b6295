#include "platform/QVTableStore.h"

#include "platform/QVDateTime.h"
#include "platform/QVText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr size_t JournalCap = 4096;

// Writes the name trimmed and upper-cased to `to` (room for the whole name) and its length to
// `length`; false, with nothing of use written, for a name that is not ASCII.
bool upperAscii(QStringView n, char16_t* to, qsizetype& length) {
    qsizetype a = 0, b = n.size();
    const auto blank = [](char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (a < b && blank(n[a].unicode()))
        ++a;
    while (b > a && blank(n[b - 1].unicode()))
        --b;
    for (qsizetype i = a; i < b; ++i) {
        const char16_t c = n[i].unicode();
        if (c >= 0x80)
            return false;
        to[i - a] = c >= 'a' && c <= 'z' ? char16_t(c - ('a' - 'A')) : c;
    }
    length = b - a;
    return true;
}

QString normName(QStringView n) {
    // Names are nearly always ASCII: trimmed and upper-cased in one pass, into one text.
    QString out(n.size(), Qt::Uninitialized);
    qsizetype length = 0;
    if (!upperAscii(n, reinterpret_cast<char16_t*>(out.data()), length))
        return n.toString().trimmed().toUpper();
    out.truncate(length);
    return out;
}

[[noreturn]] void badValue(const QVFieldDef& def, const PCVariant& v, const char* kind) {
    throw QVTableError(QStringLiteral("'%1' is not a valid %2 value for field '%3'")
                           .arg(v.toString(), QString::fromLatin1(kind), def.name));
}

// Calls f on each vector of a column that holds one entry per row slot: the values of a number
// column, the pool places of a text or bytes column.
template <typename Column, typename F> void forEachRowVector(Column& c, F f) {
    switch (c.st) {
    case QVStorage::Int8:
        f(c.i8);
        break;
    case QVStorage::Int16:
        f(c.i16);
        break;
    case QVStorage::Int32:
        f(c.i32);
        break;
    case QVStorage::Int64:
        f(c.i64);
        break;
    case QVStorage::Double:
        f(c.f64);
        break;
    case QVStorage::Text:
    case QVStorage::Bytes:
        if (c.wideOffsets)
            f(c.off);
        else
            f(c.off16);
        if (c.wideLengths)
            f(c.len32);
        else
            f(c.len8);
        break;
    }
}

} // namespace

QVTableStore::Column QVTableStore::emptyColumn(QVStorage st) {
    Column c;
    c.st = st;
    c.wideLengths = st == QVStorage::Bytes;
    c.wideOffsets = st != QVStorage::Text;
    return c;
}

namespace {

// The name index of the fields, names trimmed and in upper case; raises on a name given twice.
// Tables are made again and again with the names of one statement: the indexes last made on
// this thread are kept and shared (the index is implicitly shared and never changed).
QHash<QString, int> nameIndexOf(const std::vector<QVFieldDef>& defs) {
    struct Made {
        std::vector<QString> names;
        QHash<QString, int> index;
    };
    constexpr std::size_t kKept = 8;
    thread_local Made kept[kKept];
    thread_local std::size_t nextKept = 0;
    const auto sameNames = [&defs](const Made& m) {
        return m.names.size() == defs.size() &&
               std::equal(m.names.begin(), m.names.end(), defs.begin(),
                          [](const QString& name, const QVFieldDef& def) { return name == def.name; });
    };
    for (const Made& m : kept)
        if (!m.names.empty() && sameNames(m))
            return m.index;
    Made made;
    made.names.reserve(defs.size());
    made.index.reserve(qsizetype(defs.size()));
    for (size_t i = 0; i < defs.size(); ++i) {
        QString key = normName(defs[i].name);
        if (made.index.contains(key))
            throw QVTableError(QStringLiteral("Duplicate field name '%1'").arg(defs[i].name));
        made.index.insert(key, int(i));
        made.names.push_back(defs[i].name);
    }
    if (made.names.empty())
        return made.index;
    kept[nextKept] = std::move(made);
    const QHash<QString, int>& index = kept[nextKept].index;
    nextKept = (nextKept + 1) % kKept;
    return index;
}

} // namespace

QVTableStore::QVTableStore(const std::vector<QVFieldDef>& defs) : defs_(defs), byName_(nameIndexOf(defs)) {
    cols_.reserve(defs.size());
    for (const QVFieldDef& def : defs)
        cols_.push_back(emptyColumn(qvft::storageOf(def.type)));
}

QVTableStore::QVTableStore(std::vector<QVFieldDef>&& defs, std::vector<Column>&& emptyCols,
                           QHash<QString, int>&& byName)
    : defs_(std::move(defs)), cols_(std::move(emptyCols)), byName_(std::move(byName)) {}

int QVTableStore::columnOf(QStringView name) const {
    // Names looked up are nearly always short and ASCII, and a save looks up hundreds: such a name
    // is trimmed and upper-cased on the stack and looked up there, with no text made for it.
    constexpr qsizetype kShort = 64;
    if (name.size() <= kShort) {
        char16_t upper[kShort];
        qsizetype length = 0;
        if (upperAscii(name, upper, length))
            return byName_.value(QString::fromRawData(reinterpret_cast<const QChar*>(upper), length), -1);
    }
    return byName_.value(normName(name), -1);
}

void QVTableStore::reserve(quint32 rows) {
    reservedRows_ = std::max(reservedRows_, rows);
    flags_.reserve(rows);
    if (!seq_.empty())
        seq_.reserve(rows);
    natural_.reserve(rows);
    for (Column& c : cols_) {
        c.nulls.reserve((rows + 63) / 64);
        forEachRowVector(c, [rows](auto& v) { v.reserve(rows); });
        if (!c.wideOffsets)
            c.offBase.reserve(2 * ((size_t(rows) + kOffsetGroup - 1) / kOffsetGroup));
    }
}

void QVTableStore::growTo(quint32 n) {
    if (n <= rowRoom_)
        return;
    // Rows appended one at a time make room for many at once rather than lengthening every array
    // of every column by one for every row: all that a reserve made room for, or else twice as
    // many while the table is small (the first such room holds a few rows, as most tables filled
    // so are small), then an eighth more each time. Doubling a large table would leave up to half
    // of every array unused at its end, and a table filled from a database is at its largest then.
    const bool oneMore = n == rowRoom_ + 1;
    const bool stepped = oneMore && n > reservedRows_ && rowRoom_ >= kStepFrom;
    if (oneMore && n <= reservedRows_)
        n = reservedRows_;
    else if (stepped)
        n = std::max<quint32>(n, rowRoom_ + rowRoom_ / 8);
    else if (oneMore)
        n = std::max<quint32>(n, std::max<quint32>(rowRoom_ * 2, kFirstRoom));
    rowRoom_ = n;
    // Each array to exactly the room (a vector lengthened past its capacity would at least double).
    const auto sizeTo = [](auto& v, size_t size, auto fill) {
        if (v.size() >= size)
            return;
        if (v.capacity() < size)
            v.reserve(size);
        v.resize(size, fill);
    };
    for (Column& c : cols_) {
        sizeTo(c.nulls, (size_t(n) + 63) / 64, ~quint64(0));
        forEachRowVector(c, [&](auto& v) { sizeTo(v, n, typename std::decay_t<decltype(v)>::value_type()); });
        sizeOffsetBases(c, n);
    }
    // The arrays that rows lengthen one at a time, likewise.
    if (stepped) {
        flags_.reserve(n);
        if (!seq_.empty())
            seq_.reserve(n);
        natural_.reserve(n);
    }
}

void QVTableStore::release(quint32 slot) {
    for (int c = 0; c < columnCount(); ++c)
        setNull(slot, c);
    flags_[slot] = Dead;
    free_.push_back(slot);
}

quint32 QVTableStore::newSlot() {
    if (!free_.empty()) {
        // Edits and deletes leave slots behind; new rows and originals take them again so a
        // long-lived table does not grow with its history.
        quint32 s = free_.back();
        free_.pop_back();
        flags_[s] = Dead;
        if (!seq_.empty())
            seq_[s] = 0;
        return s;
    }
    quint32 s = quint32(flags_.size());
    // The room first: it may reserve the arrays lengthened here.
    growTo(s + 1);
    flags_.push_back(Dead); // not visible until placed
    if (!seq_.empty())
        seq_.push_back(0);
    return s;
}

quint32 QVTableStore::newSlots(quint32 n) {
    const quint32 first = quint32(flags_.size());
    flags_.resize(size_t(first) + n, Dead);
    if (!seq_.empty())
        seq_.resize(size_t(first) + n, 0);
    growTo(first + n);
    return first;
}

void QVTableStore::placeLast(quint32 slot) {
    setSeq(slot, natural_.empty() ? 1.0 : seq(natural_.back()) + 1.0);
    flags_[slot] &= quint8(~Dead);
    natural_.push_back(slot);
    touch(slot);
}

void QVTableStore::placeBefore(quint32 slot, quint32 before) {
    auto it = std::lower_bound(natural_.begin(), natural_.end(), seq(before),
                               [this](quint32 s, double q) { return seq(s) < q; });
    if (it == natural_.end() || *it != before) {
        placeLast(slot);
        return;
    }
    double hi = seq(before);
    double lo = it == natural_.begin() ? hi - 2.0 : seq(*(it - 1));
    double mid = lo + (hi - lo) / 2;
    flags_[slot] &= quint8(~Dead);
    natural_.insert(it, slot);
    setSeq(slot, mid);
    // Repeated inserts at one place halve the gap each time; spread the numbers out again
    // before doubles run out of room between neighbours.
    if (!(mid > lo && mid < hi) || hi - lo < 1e-6)
        renumber();
    touch(slot);
}

void QVTableStore::setSeq(quint32 slot, double seq) {
    if (seq_.empty()) {
        if (seq == double(slot) + 1.0)
            return;
        seq_.resize(flags_.size());
        for (size_t s = 0; s < seq_.size(); ++s)
            seq_[s] = double(s) + 1.0;
    }
    seq_[slot] = seq;
}

void QVTableStore::renumber() {
    double q = 1;
    for (quint32 s : natural_)
        setSeq(s, q++);
    touchAll();
}

void QVTableStore::unplace(quint32 slot) {
    auto it = std::lower_bound(natural_.begin(), natural_.end(), seq(slot),
                               [this](quint32 s, double q) { return seq(s) < q; });
    if (it != natural_.end() && *it == slot)
        natural_.erase(it);
    touch(slot);
}

void QVTableStore::kill(quint32 slot) {
    if (flags_[slot] & Dead)
        return;
    unplace(slot);
    dropOriginal(slot);
    release(slot);
}

void QVTableStore::adopt(quint32 slot, double seq, QVRecordStatus status) {
    setSeq(slot, seq);
    flags_[slot] = quint8(status);
    if (status != QVRecordStatus::Deleted)
        natural_.push_back(slot);
    touch(slot);
}

void QVTableStore::adoptOriginal(quint32 slot, quint32 original) {
    flags_[original] = Original;
    orig_.insert(slot, original);
}

template <typename T> quint32 QVTableStore::Pool<T>::place(quint32 count, const T* from) {
    if (count == 0)
        return last;
    // Whole blocks are full before the next starts: end on a block's border means no block there yet.
    size_t b = end >> kShift;
    size_t in = end & kMask;
    if (count > kBlock) {
        const size_t first = in ? b + 1 : b;
        const size_t covered = (size_t(count) + kMask) >> kShift;
        // Moving the blocks into a larger list keeps what each holds in place (a source in them too).
        blocks.resize(first + covered);
        if (from)
            blocks[first].assign(from, from + count);
        else
            blocks[first].resize(count);
        last = quint32(first << kShift);
        end = (first + covered) << kShift;
        return last;
    }
    if (in == 0 || in + count > kBlock) {
        b = in ? b + 1 : b;
        in = 0;
        blocks.resize(b + 1);
        // A pool past its first block is a large one: its next block gets its full room at once.
        if (b > 0)
            blocks[b].reserve(kBlock);
    }
    std::vector<T>& block = blocks[b];
    const bool inside = from && std::less_equal<const T*>()(block.data(), from) &&
                        std::less<const T*>()(from, block.data() + block.size());
    const size_t fromAt = inside ? size_t(from - block.data()) : 0;
    if (in + count > block.capacity())
        block.reserve(std::min<size_t>(std::max<size_t>(2 * block.capacity(), in + count), kBlock));
    if (!from) {
        block.resize(in + count);
    } else if (inside) {
        // A text of the block copied to its end: after the block moved, from its new place.
        block.resize(in + count);
        std::copy_n(block.data() + fromAt, count, block.data() + in);
    } else {
        block.insert(block.end(), from, from + count);
    }
    last = quint32((b << kShift) + in);
    end = size_t(last) + count;
    return last;
}

template <typename T> void QVTableStore::Pool<T>::reserve(size_t total) {
    // Only the first block grows by moving; the later ones get their full room when made.
    if (blocks.size() == 1)
        blocks.front().reserve(std::min<size_t>(total, kBlock));
}

template struct QVTableStore::Pool<char16_t>;
template struct QVTableStore::Pool<char>;

void QVTableStore::reservePools(double factor) {
    for (Column& c : cols_) {
        if (!c.text.empty())
            c.text.reserve(size_t(double(c.text.size()) * factor) + 64);
        if (!c.bytes.empty())
            c.bytes.reserve(size_t(double(c.bytes.size()) * factor) + 64);
    }
}

bool QVTableStore::pooledPlace(const Column& c, quint32 slot, quint32& place, bool& bytePool) {
    if (c.st != QVStorage::Text && c.st != QVStorage::Bytes)
        return false;
    const quint32 n = c.lengthAt(slot);
    bytePool = c.st == QVStorage::Bytes || (n & Latin1);
    place = c.st == QVStorage::Bytes ? c.off[slot] : c.offsetAt(slot, bytePool);
    return true;
}

bool QVTableStore::poolsInSlotOrder() const {
    for (const Column& c : cols_) {
        if (c.st != QVStorage::Text && c.st != QVStorage::Bytes)
            continue;
        quint64 next[2] = {0, 0}; // where the next value may start, in each pool
        for (quint32 slot = 0; slot < slotCount(); ++slot) {
            quint32 place = 0;
            bool bytePool = false;
            if (!isLive(slot) || isNull(slot, int(&c - cols_.data())) || pooledBytes(c, c.lengthAt(slot)) == 0)
                continue;
            pooledPlace(c, slot, place, bytePool);
            if (place < next[bytePool])
                return false;
            next[bytePool] = quint64(place) + pooledBytes(c, c.lengthAt(slot));
        }
    }
    return true;
}

void QVTableStore::firstPooledBlocks(int col, quint32 from, quint32 stop, size_t (&block)[2], bool (&found)[2]) const {
    const Column& c = cols_[col];
    found[0] = c.text.blocks.empty();
    found[1] = c.bytes.blocks.empty();
    for (quint32 s = from; s < stop && !(found[0] && found[1]); ++s) {
        quint32 place = 0;
        bool bytePool = false;
        if (isNull(s, col) || !pooledPlace(c, s, place, bytePool) || found[bytePool])
            continue;
        found[bytePool] = true;
        block[bytePool] = place >> Pool<char>::kShift;
    }
}

template <typename T> void QVTableStore::releaseBlocks(Pool<T>& pool, size_t from, size_t to) {
    for (size_t b = from; b < std::min(to, pool.blocks.size()); ++b)
        if (pool.blocks[b].capacity() != 0)
            std::vector<T>().swap(pool.blocks[b]);
}

void QVTableStore::releasePooledBefore(quint32 slot) {
    slot = std::min(slot, slotCount());
    for (int col = 0; col < int(cols_.size()); ++col) {
        Column& c = cols_[col];
        if (c.st != QVStorage::Text && c.st != QVStorage::Bytes)
            continue;
        // The first value at or after the slot in each pool: every block before its own holds
        // earlier values alone; without one, none of the pool is read again. Looked for among the
        // next few slots only: a pool that the column's later values seldom use is kept until the
        // end.
        constexpr quint32 kLookAhead = 1024;
        const quint32 stop = slotCount() - slot > kLookAhead ? slot + kLookAhead : slotCount();
        size_t keep[2] = {c.text.blocks.size(), c.bytes.blocks.size()};
        if (stop != slotCount())
            keep[0] = keep[1] = 0;
        bool found[2];
        firstPooledBlocks(col, slot, stop, keep, found);
        releaseBlocks(c.text, 0, keep[0]);
        releaseBlocks(c.bytes, 0, keep[1]);
    }
}

void QVTableStore::releasePooledWithin(quint32 first, quint32 last) {
    last = std::min(last, slotCount());
    if (first >= last)
        return;
    // Looked for among a few slots only, at the range's start and after it, as in
    // releasePooledBefore; a pool not found there is kept.
    constexpr quint32 kLookAhead = 1024;
    for (int col = 0; col < int(cols_.size()); ++col) {
        Column& c = cols_[col];
        if (c.st != QVStorage::Text && c.st != QVStorage::Bytes)
            continue;
        // The block of the first value of the range in each pool, and that of the first value
        // after it: every block strictly between holds values of the range alone.
        size_t begin[2] = {0, 0};
        bool inRange[2];
        firstPooledBlocks(col, first, last - first > kLookAhead ? first + kLookAhead : last, begin, inRange);
        const quint32 stop = slotCount() - last > kLookAhead ? last + kLookAhead : slotCount();
        size_t end[2] = {c.text.blocks.size(), c.bytes.blocks.size()};
        bool after[2];
        firstPooledBlocks(col, last, stop, end, after);
        // Without a value after the range within the look-ahead, the rest of the pool may still
        // be read, unless the table ends first. A pool holding nothing counts as found and has
        // no blocks to free.
        if (inRange[0] && (after[0] || stop == slotCount()))
            releaseBlocks(c.text, begin[0] + 1, end[0]);
        if (inRange[1] && (after[1] || stop == slotCount()))
            releaseBlocks(c.bytes, begin[1] + 1, end[1]);
    }
}

void QVTableStore::discardNew(quint32 slot) {
    release(slot);
}

qint64 QVTableStore::intAt(quint32 slot, int col) const {
    const Column& c = cols_[col];
    switch (c.st) {
    case QVStorage::Int8:
        return c.i8[slot];
    case QVStorage::Int16:
        return c.i16[slot];
    case QVStorage::Int32:
        return c.i32[slot];
    case QVStorage::Int64:
        return c.i64[slot];
    case QVStorage::Double:
        return qint64(c.f64[slot]);
    default:
        return 0;
    }
}

double QVTableStore::textNumberAt(quint32 slot, int col) const {
    if (cols_[col].st != QVStorage::Text)
        return 0;
    double d = 0;
    qv::strToFloat(textAt(slot, col).toString().trimmed(), d);
    return d;
}

QByteArray QVTableStore::bytesAt(quint32 slot, int col) const {
    const Column& c = cols_[col];
    if (c.st == QVStorage::Bytes)
        return QByteArray(c.bytes.at(c.off[slot]), qsizetype(c.lengthAt(slot)));
    if (c.st == QVStorage::Text)
        return textAt(slot, col).toString().toUtf8();
    return value(slot, col).toString().toUtf8();
}

PCVariant QVTableStore::value(quint32 slot, int col) const {
    if (isNull(slot, col))
        return PCVariant::null();
    const Column& c = cols_[col];
    QVFieldType t = defs_[col].type;
    switch (c.st) {
    case QVStorage::Int8:
        return PCVariant(c.i8[slot] != 0);
    case QVStorage::Int16:
        return PCVariant(int(c.i16[slot]));
    case QVStorage::Int32:
        return PCVariant(int(c.i32[slot]));
    case QVStorage::Int64:
        return t == QVFieldType::Currency ? PCVariant::currencyRaw(c.i64[slot]) : PCVariant(qint64(c.i64[slot]));
    case QVStorage::Double:
        return qvft::isDateTime(t) ? PCVariant::dateTime(c.f64[slot]) : PCVariant(c.f64[slot]);
    case QVStorage::Text:
        return PCVariant(textAt(slot, col).toString());
    case QVStorage::Bytes: {
        // Binary content travels in a variant as one character per byte.
        QByteArray b = bytesAt(slot, col);
        return PCVariant(QString::fromLatin1(b));
    }
    }
    return PCVariant::null();
}

void QVTableStore::setWideLength(Column& c, quint32 slot, quint32 n) {
    if (!c.wideLengths) {
        std::vector<quint32> wide;
        wide.reserve(c.len8.capacity());
        for (size_t s = 0; s < c.len8.size(); ++s)
            wide.push_back(c.lengthAt(quint32(s)));
        c.len32.swap(wide);
        c.len8 = {};
        c.wideLengths = true;
    }
    c.len32[slot] = n;
}

void QVTableStore::setOffsetElsewhere(Column& c, quint32 slot, quint32 at, bool bytePool) {
    if (!c.wideOffsets) {
        quint32& base = c.offBase[2 * (slot / kOffsetGroup) + (bytePool ? 1 : 0)];
        // The group's base moves to this value while no other value of the group lies in that
        // pool (always for its first value there, as rows come in); otherwise every place is
        // widened.
        const quint32 first = slot - slot % kOffsetGroup;
        const quint32 end = std::min<quint32>(first + kOffsetGroup, quint32(c.off16.size()));
        if (!base && at < 0xFFFFFFFFu) {
            // Its empty values in that pool have no place of their own yet (a dropped value's is
            // cleared), so they lie at the base too.
            base = at + 1;
            c.off16[slot] = 0;
            return;
        }
        bool alone = at < 0xFFFFFFFFu;
        for (quint32 s = first; s < end && alone; ++s) {
            const quint32 n = c.lengthAt(s);
            alone = s == slot || (n & LengthMask) == 0 || bool(n & Latin1) != bytePool;
        }
        if (alone) {
            // The empty values of the group in that pool stay at the base, inside the pool.
            for (quint32 s = first; s < end; ++s)
                if (bool(c.lengthAt(s) & Latin1) == bytePool)
                    c.off16[s] = 0;
            base = at + 1;
            c.off16[slot] = 0;
            return;
        }
        widenOffsets(c);
    }
    c.off[slot] = at;
}

void QVTableStore::widenOffsets(Column& c) {
    if (c.wideOffsets)
        return;
    std::vector<quint32> wide;
    wide.reserve(c.off16.capacity());
    for (size_t s = 0; s < c.off16.size(); ++s)
        wide.push_back(c.offsetAt(quint32(s), (c.lengthAt(quint32(s)) & Latin1) != 0));
    c.off.swap(wide);
    c.off16 = {};
    c.offBase = {};
    c.wideOffsets = true;
}

void QVTableStore::dropPooled(Column& c, quint32 slot) {
    const quint32 n = c.lengthAt(slot);
    if (c.st == QVStorage::Bytes || (n & Latin1))
        c.garbageBytes += pooledBytes(c, n);
    else
        c.garbage += n;
    setLength(c, slot, 0);
    // An empty value lies at its group's base, whichever pool that is in.
    if (!c.wideOffsets)
        c.off16[slot] = 0;
}

void QVTableStore::setNull(quint32 slot, int col) {
    Column& c = cols_[col];
    if ((c.st == QVStorage::Text || c.st == QVStorage::Bytes) && !isNull(slot, col))
        dropPooled(c, slot);
    c.nulls[slot >> 6] |= quint64(1) << (slot & 63);
}

void QVTableStore::setInt(quint32 slot, int col, qint64 v) {
    Column& c = cols_[col];
    switch (c.st) {
    case QVStorage::Int8:
        c.i8[slot] = v ? 1 : 0;
        break;
    case QVStorage::Int16:
        c.i16[slot] = qint16(v);
        break;
    case QVStorage::Int32:
        c.i32[slot] = qint32(v);
        break;
    case QVStorage::Int64:
        c.i64[slot] = v;
        break;
    case QVStorage::Double:
        c.f64[slot] = double(v);
        break;
    default:
        setText(slot, col, QString::number(v));
        return;
    }
    c.nulls[slot >> 6] &= ~(quint64(1) << (slot & 63));
}

void QVTableStore::setDouble(quint32 slot, int col, double v) {
    Column& c = cols_[col];
    if (c.st != QVStorage::Double) {
        if (defs_[col].type == QVFieldType::Currency)
            setInt(slot, col, qint64(std::llround(v * 10000.0)));
        else if (c.st == QVStorage::Text)
            setText(slot, col, qv::floatToStr(v));
        else
            setInt(slot, col, qint64(std::llround(v)));
        return;
    }
    c.f64[slot] = v;
    c.nulls[slot >> 6] &= ~(quint64(1) << (slot & 63));
}

QVTableStore::Pool<char16_t> QVTableStore::compactPool(Column& c) {
    // Values rewritten in place leave their old text behind; copy the live ones out once the
    // dead part outweighs the live part.
    widenOffsets(c);
    Pool<char16_t> text;
    Pool<char> bytes;
    for (size_t s = 0; s < c.off.size(); ++s) {
        const quint32 n = c.lengthAt(quint32(s));
        if (c.st == QVStorage::Bytes || (n & Latin1))
            c.off[s] = bytes.place(pooledBytes(c, n), c.bytes.at(c.off[s]));
        else
            c.off[s] = text.place(n, c.text.at(c.off[s]));
    }
    std::swap(c.text, text);
    c.bytes = std::move(bytes);
    c.garbage = 0;
    c.garbageBytes = 0;
    return text;
}

namespace {

// UTF-16 units in this machine's (little-endian) order, at any alignment, eight at a time where
// the processor has 16-byte registers: the texts of a large retrieval pass through here once
// each, so a unit at a time shows in its profile.

// Whether every one of n units is below 256 (every high byte zero).
bool unitsBelow256(const char* units, size_t n) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128i high = _mm_set1_epi16(short(0xFF00));
    __m128i any = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8)
        any = _mm_or_si128(any, _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * i)), high));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF)
        return false;
#endif
    char h = 0;
    for (; i < n; ++i)
        h |= units[2 * i + 1];
    return h == 0;
}

// The low bytes of n units, every one below 256, into out.
void narrowUnits(const char* units, size_t n, char* out) {
    size_t i = 0;
#ifdef __SSE2__
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 2 * i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; i < n; ++i)
        out[i] = units[2 * i];
}

bool isLatin1(QStringView v) {
    return unitsBelow256(reinterpret_cast<const char*>(v.utf16()), size_t(v.size()));
}

// Case folding of the characters below 256 as a UTF-16 text folds them (the micro sign folds
// outside Latin-1, which the Latin-1 comparisons of the library do not do).
struct Latin1Fold {
    char16_t of[256];
    Latin1Fold() {
        for (int i = 0; i < 256; ++i)
            of[i] = QChar(char16_t(i)).toCaseFolded().unicode();
    }
};

int compareLatin1Folded(QLatin1StringView x, QLatin1StringView y) {
    static const Latin1Fold fold;
    const qsizetype n = std::min(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(fold.of[uchar(x[i].toLatin1())]) - int(fold.of[uchar(y[i].toLatin1())]);
        if (d)
            return d;
    }
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

} // namespace

template <typename F> auto QVTableStore::withText(quint32 slot, int col, F f) const {
    const Column& c = cols_[col];
    const quint32 n = c.lengthAt(slot);
    if (n & Latin1)
        return f(QLatin1StringView(c.bytes.at(c.offsetAt(slot, true)), qsizetype(n & LengthMask)));
    return f(QStringView(c.text.at(c.offsetAt(slot, false)), qsizetype(n)));
}

int QVTableStore::compareText(quint32 slot, int col, QStringView other, Qt::CaseSensitivity cs) const {
    return withText(slot, col, [&](auto t) { return t.compare(other, cs); });
}

int QVTableStore::compareTexts(quint32 a, quint32 b, int col, Qt::CaseSensitivity cs) const {
    return withText(b, col, [&](auto y) {
        if constexpr (std::is_same_v<decltype(y), QStringView>) {
            return compareText(a, col, y, cs);
        } else {
            return withText(a, col, [&](auto x) {
                if constexpr (std::is_same_v<decltype(x), QStringView>)
                    return x.compare(y, cs);
                else
                    return cs == Qt::CaseSensitive ? x.compare(y, cs) : compareLatin1Folded(x, y);
            });
        }
    });
}

bool QVTableStore::textEquals(quint32 slot, int col, QStringView other, Qt::CaseSensitivity cs) const {
    return withText(slot, col, [&](auto t) {
        return cs == Qt::CaseSensitive ? t.size() == other.size() && t == other : t.compare(other, cs) == 0;
    });
}

bool QVTableStore::textStartsWith(quint32 slot, int col, QStringView prefix, Qt::CaseSensitivity cs) const {
    return withText(slot, col, [&](auto t) { return t.startsWith(prefix, cs); });
}

void QVTableStore::setText(quint32 slot, int col, QStringView v) {
    Column& c = cols_[col];
    if (c.st != QVStorage::Text) {
        setValue(slot, col, coerce(defs_[col], PCVariant(v.toString())));
        return;
    }
    const bool latin = isLatin1(v);
    const quint32 old = c.lengthAt(slot);
    const quint32 size = quint32(v.size());
    char* narrow = nullptr;
    char16_t* wide = nullptr;
    if (!isNull(slot, col) && bool(old & Latin1) == latin && size <= (old & LengthMask)) {
        // Fits where the old text was: overwrite and count the rest as dead.
        if (latin) {
            c.garbageBytes += (old & LengthMask) - size;
            setLength(c, slot, size | Latin1);
            narrow = c.bytes.at(c.offsetAt(slot, true));
        } else {
            c.garbage += old - size;
            setLength(c, slot, size);
            wide = c.text.at(c.offsetAt(slot, false));
        }
    } else if (latin) {
        narrow = placeLatin1(slot, col, size);
    } else {
        // Appended straight from the text given, which may lie in this very pool: its blocks
        // stay where they are while it grows, and the place handles one in the block it extends.
        placePooled(slot, col, size, false, v.utf16());
        return;
    }
    if (latin)
        narrowUnits(reinterpret_cast<const char*>(v.utf16()), size, narrow);
    else
        std::copy(v.utf16(), v.utf16() + size, wide);
}

void QVTableStore::setTextUnits(quint32 slot, int col, const char* units, quint32 count) {
    if (cols_[col].st != QVStorage::Text) {
        QString s(qsizetype(count), Qt::Uninitialized);
        if (count > 0) // the units of an empty text may be a null pointer
            std::memcpy(s.data(), units, size_t(count) * 2);
        setText(slot, col, s);
        return;
    }
    if (unitsBelow256(units, count)) {
        narrowUnits(units, count, placeLatin1(slot, col, count));
        return;
    }
    char16_t* o = placeText(slot, col, count);
    if (count > 0)
        std::memcpy(o, units, size_t(count) * 2);
}

quint32 QVTableStore::placePooled(quint32 slot, int col, quint32 count, bool latin1, const char16_t* from) {
    Column& c = cols_[col];
    if (!isNull(slot, col))
        dropPooled(c, slot);
    const size_t used = latin1 ? c.bytes.size() : c.text.size();
    const size_t garbage = latin1 ? c.garbageBytes : c.garbage;
    // A value that does not fit the last block starts the next: its place lies up to a block
    // further on.
    if (count > LengthMask || used + size_t(count) + Pool<char>::kBlock > std::numeric_limits<quint32>::max())
        throw QVTableError(QStringLiteral("Table text storage full"));
    // The pool compacted away is kept until the text given (which may lie in it) is copied.
    Pool<char16_t> before;
    if (garbage > 1 << 20 && garbage > used / 2)
        before = compactPool(c);
    // UTF-16 given is appended straight from its source, rather than made room for (zeroed) and
    // then written.
    const quint32 at = latin1 ? c.bytes.place(count) : c.text.place(count, from);
    // The length first: a group's base moves only while no other value of it lies in the pool.
    setLength(c, slot, count | (latin1 ? Latin1 : 0));
    setOffset(c, slot, at, latin1);
    c.nulls[slot >> 6] &= ~(quint64(1) << (slot & 63));
    return at;
}

char16_t* QVTableStore::placeText(quint32 slot, int col, quint32 count) {
    const quint32 at = placePooled(slot, col, count, false);
    return cols_[col].text.at(at);
}

char* QVTableStore::placeLatin1(quint32 slot, int col, quint32 count) {
    const quint32 at = placePooled(slot, col, count, true);
    return cols_[col].bytes.at(at);
}

void QVTableStore::setBytes(quint32 slot, int col, QByteArrayView v) {
    Column& c = cols_[col];
    if (c.st != QVStorage::Bytes) {
        setText(slot, col, QString::fromUtf8(v));
        return;
    }
    if (!isNull(slot, col))
        dropPooled(c, slot);
    if (c.bytes.size() + size_t(v.size()) + Pool<char>::kBlock > std::numeric_limits<quint32>::max())
        throw QVTableError(QStringLiteral("Table binary storage full"));
    c.off[slot] = c.bytes.place(quint32(v.size()), v.data());
    setLength(c, slot, quint32(v.size()));
    c.nulls[slot >> 6] &= ~(quint64(1) << (slot & 63));
    if (c.garbageBytes > 1 << 20 && c.garbageBytes > c.bytes.size() / 2)
        compactPool(c);
}

void QVTableStore::setValue(quint32 slot, int col, const PCVariant& v) {
    if (v.isUnassigned()) {
        setNull(slot, col);
        return;
    }
    switch (cols_[col].st) {
    case QVStorage::Double:
        setDouble(slot, col, v.rawDouble());
        break;
    case QVStorage::Int64:
        setInt(slot, col, defs_[col].type == QVFieldType::Currency ? v.toCurrencyRaw() : v.toInt64());
        break;
    case QVStorage::Text:
        setText(slot, col, v.rawString());
        break;
    case QVStorage::Bytes: {
        const QString& s = v.rawString();
        setBytes(slot, col, isLatin1(s) ? s.toLatin1() : s.toUtf8());
        break;
    }
    default:
        setInt(slot, col, v.toInt64());
        break;
    }
}

void QVTableStore::copyRow(quint32 from, quint32 to) {
    for (int c = 0; c < columnCount(); ++c) {
        if (isNull(from, c)) {
            setNull(to, c);
            continue;
        }
        switch (cols_[c].st) {
        case QVStorage::Double:
            setDouble(to, c, doubleAt(from, c));
            break;
        case QVStorage::Text:
            setText(to, c, textAt(from, c).toString());
            break;
        case QVStorage::Bytes:
            setBytes(to, c, bytesAt(from, c));
            break;
        default:
            setInt(to, c, intAt(from, c));
            break;
        }
    }
}

PCVariant QVTableStore::coerce(const QVFieldDef& def, const PCVariant& v) {
    if (v.isUnassigned())
        return PCVariant::null();
    QVFieldType t = def.type;
    try {
        if (qvft::isDateTime(t)) {
            if (v.isString()) {
                QString s = v.rawString().trimmed();
                if (s.isEmpty())
                    return PCVariant::null();
                double serial;
                if (!qv::parseDateTime(s, serial)) {
                    double d;
                    if (!qv::strToFloat(s, d))
                        badValue(def, v, "date and time");
                    serial = d;
                }
                return PCVariant::dateTime(serial);
            }
            return PCVariant::dateTime(v.isDateTime() ? v.rawDouble() : v.toDouble());
        }
        switch (qvft::storageOf(t)) {
        case QVStorage::Int8: {
            if (v.isString()) {
                QString s = v.rawString().trimmed();
                if (s.isEmpty())
                    return PCVariant::null();
                if (s.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
                    return PCVariant(true);
                if (s.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
                    return PCVariant(false);
                badValue(def, v, "Boolean");
            }
            return PCVariant(v.toBool());
        }
        case QVStorage::Int16:
        case QVStorage::Int32:
        case QVStorage::Int64: {
            if (t == QVFieldType::Currency) {
                if (v.isString() && v.rawString().trimmed().isEmpty())
                    return PCVariant::null();
                return PCVariant::currencyRaw(v.toCurrencyRaw());
            }
            qint64 n;
            if (v.isString()) {
                QString s = v.rawString().trimmed();
                if (s.isEmpty())
                    return PCVariant::null();
                bool ok = false;
                n = s.toLongLong(&ok);
                if (!ok)
                    badValue(def, v, "integer");
            } else if (v.type() == PCVariant::Type::Double || v.type() == PCVariant::Type::DateTime) {
                n = qint64(std::llround(v.rawDouble()));
            } else {
                n = v.toInt64();
            }
            if (t == QVFieldType::LargeInt)
                return PCVariant(n);
            return PCVariant(int(n));
        }
        case QVStorage::Double: {
            if (v.isString()) {
                QString s = v.rawString().trimmed();
                if (s.isEmpty())
                    return PCVariant::null();
                double d;
                if (!qv::strToFloat(s, d))
                    badValue(def, v, "floating point");
                return PCVariant(d);
            }
            return PCVariant(v.toDouble());
        }
        case QVStorage::Text:
            return PCVariant(v.toString());
        case QVStorage::Bytes:
            return PCVariant(v.toString());
        }
    } catch (const VariantConversionError&) {
        badValue(def, v, "field");
    }
    return v;
}

void QVTableStore::keepOriginal(quint32 slot) {
    if (orig_.contains(slot))
        return;
    quint32 o = newSlot();
    copyRow(slot, o);
    flags_[o] = Original;
    orig_.insert(slot, o);
}

void QVTableStore::dropOriginal(quint32 slot) {
    auto it = orig_.find(slot);
    if (it == orig_.end())
        return;
    quint32 o = it.value();
    orig_.erase(it);
    release(o);
}

int QVTableStore::changeCount() const {
    int n = 0;
    for (quint8 f : flags_)
        if ((f & (Dead | Original)) == 0 && (f & StatusMask) != 0)
            ++n;
    return n;
}

void QVTableStore::mergeChangeLog() {
    for (quint32 s = 0; s < slotCount(); ++s) {
        if (flags_[s] & (Dead | Original))
            continue;
        if (status(s) == QVRecordStatus::Deleted) {
            dropOriginal(s);
            release(s);
        } else {
            setStatus(s, QVRecordStatus::Unmodified);
        }
    }
    for (auto it = orig_.begin(); it != orig_.end(); ++it)
        release(it.value());
    orig_.clear();
    touchAll();
}

void QVTableStore::mergeRow(quint32 slot) {
    dropOriginal(slot);
    if (status(slot) == QVRecordStatus::Deleted) {
        release(slot);
    } else {
        setStatus(slot, QVRecordStatus::Unmodified);
    }
    touch(slot);
}

bool QVTableStore::revertRow(quint32 slot) {
    switch (status(slot)) {
    case QVRecordStatus::Unmodified:
        return false;
    case QVRecordStatus::Inserted:
        kill(slot);
        break;
    case QVRecordStatus::Deleted:
    case QVRecordStatus::Modified: {
        qint64 o = originalOf(slot);
        if (o >= 0)
            copyRow(quint32(o), slot);
        dropOriginal(slot);
        bool wasDeleted = status(slot) == QVRecordStatus::Deleted;
        setStatus(slot, QVRecordStatus::Unmodified);
        if (wasDeleted) {
            // Back to its old place: the natural order is by sequence number.
            auto it = std::lower_bound(natural_.begin(), natural_.end(), seq(slot),
                                       [this](quint32 s, double q) { return seq(s) < q; });
            natural_.insert(it, slot);
        }
        touch(slot);
        break;
    }
    }
    return true;
}

void QVTableStore::cancelChanges() {
    for (quint32 s = 0; s < slotCount(); ++s)
        if ((flags_[s] & (Dead | Original)) == 0)
            revertRow(s);
    touchAll();
}

void QVTableStore::clearRows() {
    quint64 v = version_, lv = layoutVersion_;
    bool log = logChanges;
    // The columns stay: their names need not be taken apart again, nor their array be made anew
    // (each column let go of its rows in place).
    std::vector<Column> cols = std::move(cols_);
    for (Column& c : cols)
        c = emptyColumn(c.st);
    *this = QVTableStore(std::move(defs_), std::move(cols), std::move(byName_));
    logChanges = log;
    version_ = v;
    layoutVersion_ = lv;
    journalBase_ = v;
    touchAll();
}

void QVTableStore::touch(quint32 slot) {
    ++version_;
    if (journal_.size() >= JournalCap) {
        journal_.clear();
        journalBase_ = version_;
        ++layoutVersion_;
        return;
    }
    journal_.push_back(slot);
}

void QVTableStore::touchAll() {
    ++version_;
    ++layoutVersion_;
    journal_.clear();
    journalBase_ = version_;
}

bool QVTableStore::changedSince(quint64 v, std::vector<quint32>& out) const {
    if (v < journalBase_)
        return false;
    size_t from = size_t(v - journalBase_);
    out.assign(journal_.begin() + qsizetype(std::min(from, journal_.size())), journal_.end());
    return true;
}

void QVTableStore::squeeze() {
    // The room made ahead for rows not added goes too.
    reservedRows_ = 0;
    if (rowRoom_ > slotCount()) {
        rowRoom_ = slotCount();
        for (Column& c : cols_) {
            c.nulls.resize((size_t(slotCount()) + 63) / 64);
            forEachRowVector(c, [this](auto& v) { v.resize(slotCount()); });
            sizeOffsetBases(c, slotCount());
        }
    }
    flags_.shrink_to_fit();
    seq_.shrink_to_fit();
    natural_.shrink_to_fit();
    for (Column& c : cols_) {
        c.nulls.shrink_to_fit();
        forEachRowVector(c, [](auto& v) { v.shrink_to_fit(); });
        c.offBase.shrink_to_fit();
        c.text.shrinkToFit();
        c.bytes.shrinkToFit();
    }
}

size_t QVTableStore::memoryUsed() const {
    size_t n = flags_.capacity() + seq_.capacity() * sizeof(double) + natural_.capacity() * sizeof(quint32) +
               free_.capacity() * sizeof(quint32) + journal_.capacity() * sizeof(quint32) +
               size_t(orig_.capacity()) * 16;
    for (const Column& c : cols_) {
        n += c.nulls.capacity() * 8 + c.i8.capacity() + c.i16.capacity() * 2 + c.i32.capacity() * 4 +
             c.i64.capacity() * 8 + c.f64.capacity() * 8 + c.off.capacity() * 4 + c.off16.capacity() * 2 +
             c.offBase.capacity() * 4 + c.len8.capacity() + c.len32.capacity() * 4 + c.text.capacity() * 2 +
             c.bytes.capacity() + (c.text.blocks.capacity() + c.bytes.blocks.capacity()) * sizeof(std::vector<char>);
    }
    return n;
}
