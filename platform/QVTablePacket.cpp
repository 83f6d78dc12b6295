#include "platform/QVTablePacket.h"

#include "platform/QVTable.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Texts go in as raw UTF-16 and numbers as raw little-endian bytes: the packet is that byte order.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "packets are written in little-endian order");

// Layout: magic, version, change-log switch, field count, then per field its name (byte length,
// UTF-16), type, size, precision, flags and provider flags (all as QDataStream writes them in
// little-endian order); then the row count and per row its status, sequence number, values and,
// behind a one-byte switch, the values of its original. A value is a null byte (nonzero: null,
// nothing follows), then 1, 2, 4 or 8 bytes for a number, or a 4-byte count and the UTF-16 units
// of a text or the bytes of a binary value. The rows are written and read as raw bytes rather
// than value by value through a stream: a table of a hundred thousand rows is millions of values.

namespace {

constexpr quint32 Magic = 0x51565450; // "QVTP"
constexpr quint16 Version = 1;

// Rows are handed on in runs of about this many bytes.
constexpr qsizetype kChunk = 64 * 1024;
// Room first made for a value read from a lending source that is cut between two of its parts.
constexpr qsizetype kCutRoom = 256;
// Rows written for a compression are handed on in runs of about this many bytes: one such buffer
// is held by every slice being deflated at once, beside deflate's own state.
constexpr qsizetype kWriteRun = 4 * 1024;
// Every this many rows the plan notes where a row starts, so a range is found without walking
// the rows before it.
constexpr size_t kMarkStep = 64;

int widthOf(QVStorage kind) {
    switch (kind) {
    case QVStorage::Int8:
        return 1;
    case QVStorage::Int16:
        return 2;
    case QVStorage::Int32:
        return 4;
    default:
        return 8;
    }
}

// Writes into room the caller has made.
class Writer {
public:
    explicit Writer(char* p) : p_(p) {}
    template <typename T> void put(T v) {
        std::memcpy(p_, &v, sizeof v);
        p_ += sizeof v;
    }
    // A count (of UTF-16 units or bytes) and the bytes it covers.
    void putCounted(quint32 count, const void* data, qsizetype bytes) {
        put(count);
        if (bytes > 0) // an empty value may have no bytes at all (a null pointer)
            std::memcpy(p_, data, size_t(bytes));
        p_ += bytes;
    }
    // A text as its count of UTF-16 units and the units; one kept a byte per character is
    // widened on the way.
    void putText(QAnyStringView t) {
        put(quint32(t.size()));
        t.visit([this](auto v) {
            if constexpr (std::is_same_v<decltype(v), QStringView>) {
                if (!v.isEmpty()) // the null text's view has a null pointer
                    std::memcpy(p_, v.utf16(), size_t(v.size()) * 2);
                p_ += v.size() * 2;
            } else {
                const auto* s = v.data();
                qsizetype i = 0;
#ifdef __SSE2__
                // Eight characters at a time, each followed by its zero high byte.
                for (; i + 8 <= v.size(); i += 8) {
                    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p_), _mm_unpacklo_epi8(b, _mm_setzero_si128()));
                    p_ += 16;
                }
#endif
                for (; i < v.size(); ++i) {
                    *p_++ = char(s[i]);
                    *p_++ = 0;
                }
            }
        });
    }

private:
    char* p_;
};

// Every row takes at least its status, sequence number, a null byte per field and the
// original switch.
constexpr qint64 minRowSize(qint64 fields) {
    return 1 + 8 + fields + 1;
}

// The bytes of a cell's value that is not null, after its null byte.
qint64 valueSize(const QVTableStore& st, QVStorage kind, quint32 slot, int c) {
    switch (kind) {
    case QVStorage::Text:
        return 4 + qint64(st.lengthOf(slot, c)) * 2;
    case QVStorage::Bytes:
        return 4 + qint64(st.lengthOf(slot, c));
    default:
        return widthOf(kind);
    }
}

qint64 cellsSize(const QVTableStore& st, const std::vector<QVStorage>& kinds, quint32 slot) {
    qint64 n = qint64(kinds.size());
    for (int c = 0; c < int(kinds.size()); ++c)
        if (!st.isNull(slot, c))
            n += valueSize(st, kinds[size_t(c)], slot, c);
    return n;
}

void writeCells(Writer& w, const QVTableStore& st, const std::vector<QVStorage>& kinds, quint32 slot) {
    for (int c = 0; c < int(kinds.size()); ++c) {
        const bool isNull = st.isNull(slot, c);
        w.put(quint8(isNull ? 1 : 0));
        if (isNull)
            continue;
        switch (kinds[size_t(c)]) {
        case QVStorage::Int8:
            w.put(qint8(st.intAt(slot, c)));
            break;
        case QVStorage::Int16:
            w.put(qint16(st.intAt(slot, c)));
            break;
        case QVStorage::Int32:
            w.put(qint32(st.intAt(slot, c)));
            break;
        case QVStorage::Int64:
            w.put(qint64(st.intAt(slot, c)));
            break;
        case QVStorage::Double:
            w.put(st.doubleAt(slot, c));
            break;
        case QVStorage::Text:
            w.putText(st.textAt(slot, c));
            break;
        case QVStorage::Bytes: {
            const QByteArrayView b = st.bytesView(slot, c);
            w.putCounted(quint32(b.size()), b.data(), b.size());
            break;
        }
        }
    }
}

// Reads raw values from the packet, held whole in memory or taken from a source as needed;
// running out of bytes is a bad packet.
class Reader {
public:
    Reader(const char* p, const char* end) : p_(p), end_(end) {}
    explicit Reader(QVTablePacket::Source& source) : source_(&source), borrowing_(true), left_(source.size()) {}

    template <typename T> T get() {
        if (size_t(end_ - p_) < sizeof(T))
            fill(sizeof(T));
        T v;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return v;
    }
    // The next n bytes, valid until the next read.
    const char* take(size_t n) {
        if (size_t(end_ - p_) < n)
            fill(n);
        const char* at = p_;
        p_ += n;
        return at;
    }
    // Bytes of the packet not read yet.
    qint64 rest() const { return left_ + (end_ - p_); }
    // Reads the rest of the source, so that its own errors come out.
    void drain() {
        if (!source_)
            return;
        p_ = end_;
        while (borrowing_ && left_ > 0) {
            const char* at = nullptr;
            const qsizetype got = borrowSource(at);
            if (got < 0)
                borrowing_ = false;
            else if (got == 0)
                return;
            else
                left_ -= got;
        }
        if (left_ <= 0)
            return;
        if (!buffer_) {
            buffer_.reset(new char[size_t(kChunk)]);
            capacity_ = kChunk;
        }
        while (left_ > 0) {
            const qsizetype got = readSource(buffer_.get(), std::min<qint64>(left_, capacity_));
            if (got == 0)
                break;
            left_ -= got;
        }
    }
    bool sourceFailed() const { return sourceFailed_; }

private:
    void fill(size_t n) {
        const qsizetype have = end_ - p_;
        if (!source_ || qint64(n) - have > left_)
            throw QVTableError(QString());
        if (borrowing_ && have == 0) {
            // The source's own bytes are read where they lie; only a value cut between two of
            // its parts is copied, into room of its own size.
            const char* at = nullptr;
            const qsizetype got = borrowSource(at);
            if (got == 0)
                throw QVTableError(QString());
            if (got > 0) {
                left_ -= got;
                p_ = at;
                end_ = at + got;
                if (size_t(got) >= n)
                    return;
                fill(n);
                return;
            }
            borrowing_ = false;
        }
        const qsizetype want = std::max<qsizetype>(qsizetype(n), borrowing_ ? kCutRoom : kChunk);
        // Before the first fill there is no buffer: p_ is null and nothing is kept.
        if (want > capacity_) {
            std::unique_ptr<char[]> grown(new char[size_t(want)]);
            if (have > 0)
                std::memcpy(grown.get(), p_, size_t(have));
            buffer_ = std::move(grown);
            capacity_ = want;
        } else if (have > 0) {
            std::memmove(buffer_.get(), p_, size_t(have));
        }
        char* b = buffer_.get();
        qsizetype filled = have;
        // From a lending source only the cut value's own bytes are copied: the next fill then
        // finds nothing left over and reads the rest of the part where it lies.
        const qsizetype upTo = borrowing_ ? qsizetype(n) : capacity_;
        while (filled < qsizetype(n)) {
            const qsizetype got = readSource(b + filled, std::min<qint64>(left_, upTo - filled));
            if (got == 0)
                throw QVTableError(QString());
            filled += got;
            left_ -= got;
        }
        p_ = b;
        end_ = b + filled;
    }
    qsizetype borrowSource(const char*& at) {
        try {
            return source_->borrow(at);
        } catch (...) {
            sourceFailed_ = true;
            throw;
        }
    }
    qsizetype readSource(char* to, qsizetype max) {
        try {
            return source_->read(to, max);
        } catch (...) {
            sourceFailed_ = true;
            throw;
        }
    }

    QVTablePacket::Source* source_ = nullptr;
    bool borrowing_ = false; // the source's bytes are read in place while it lends them
    std::unique_ptr<char[]> buffer_;
    qsizetype capacity_ = 0;
    qint64 left_ = 0; // bytes the source has yet to give
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    bool sourceFailed_ = false;
};

void readCells(Reader& in, QVTableStore& st, const std::vector<QVStorage>& kinds, quint32 slot) {
    for (int c = 0; c < int(kinds.size()); ++c) {
        if (in.get<quint8>())
            continue;
        switch (kinds[size_t(c)]) {
        case QVStorage::Int8:
            st.setInt(slot, c, in.get<qint8>());
            break;
        case QVStorage::Int16:
            st.setInt(slot, c, in.get<qint16>());
            break;
        case QVStorage::Int32:
            st.setInt(slot, c, in.get<qint32>());
            break;
        case QVStorage::Int64:
            st.setInt(slot, c, in.get<qint64>());
            break;
        case QVStorage::Double:
            st.setDouble(slot, c, in.get<double>());
            break;
        case QVStorage::Text: {
            const quint32 n = in.get<quint32>();
            st.setTextUnits(slot, c, in.take(size_t(n) * 2), n);
            break;
        }
        case QVStorage::Bytes: {
            const quint32 n = in.get<quint32>();
            st.setBytes(slot, c, QByteArrayView(in.take(n), qsizetype(n)));
            break;
        }
        }
    }
}

std::vector<QVStorage> storageKinds(const std::vector<QVFieldDef>& defs) {
    std::vector<QVStorage> kinds;
    kinds.reserve(defs.size());
    for (const QVFieldDef& d : defs)
        kinds.push_back(qvft::storageOf(d.type));
    return kinds;
}

// A text as QDataStream writes it: its byte length (all ones for the null text), then UTF-16.
QString readName(Reader& in) {
    const quint32 bytes = in.get<quint32>();
    if (bytes == 0xFFFFFFFFu)
        return QString();
    if ((bytes & 1) || qint64(bytes) > in.rest())
        throw QVTableError(QString());
    QString name(qsizetype(bytes / 2), Qt::Uninitialized);
    const char* units = in.take(bytes);
    if (bytes > 0) // taking nothing from a source not read yet gives a null pointer
        std::memcpy(name.data(), units, bytes);
    return name;
}

std::shared_ptr<QVTableStore> readPacket(Reader& in) {
    const quint32 magic = in.get<quint32>();
    const quint16 version = in.get<quint16>();
    const quint8 log = in.get<quint8>();
    const quint32 count = in.get<quint32>();
    if (magic != Magic || version != Version || count > 65535)
        throw QVTableError(QString());
    std::vector<QVFieldDef> defs(count);
    for (QVFieldDef& d : defs) {
        d.name = readName(in);
        const quint8 type = in.get<quint8>();
        d.size = in.get<qint32>();
        d.precision = in.get<qint32>();
        const quint8 flags = in.get<quint8>();
        d.providerFlags = in.get<quint8>();
        if (!qvft::isValidCode(type))
            throw QVTableError(QString());
        d.type = QVFieldType(type);
        d.required = flags & 1;
        d.readOnly = flags & 2;
        d.calculated = flags & 4;
    }
    const quint32 rows = in.get<quint32>();
    // A row count beyond what the bytes left can hold is refused before any room is made for it.
    if (qint64(rows) * minRowSize(count) > in.rest())
        throw QVTableError(QString());
    auto st = std::make_shared<QVTableStore>(defs);
    st->logChanges = log != 0;
    const std::vector<QVStorage> kinds = storageKinds(defs);
    // The rows take one run of slots; originals follow them as they come.
    const quint32 first = st->newSlots(rows);
    // Once a sample of the rows is in, the texts of the rest are foreseen from it.
    const quint32 sample = std::max<quint32>(64, rows / 32);
    for (quint32 r = 0; r < rows; ++r) {
        if (r == sample)
            st->reservePools(double(rows) / sample * 1.03);
        const quint8 status = in.get<quint8>();
        const double seq = in.get<double>();
        if (status > 3)
            throw QVTableError(QString());
        const quint32 slot = first + r;
        readCells(in, *st, kinds, slot);
        st->adopt(slot, seq, QVRecordStatus(status));
        if (in.get<quint8>()) {
            const quint32 o = st->newSlot();
            readCells(in, *st, kinds, o);
            st->adoptOriginal(slot, o);
        }
    }
    return st;
}

[[noreturn]] void badPacket() {
    throw QVTableError(QStringLiteral("Invalid data packet"));
}

} // namespace

// ---- writing ----

QVTablePacket::Plan::Plan(QVTable& table) : st_((table.checkBrowseMode(), table.store())), released_(table.store()) {
    // Rows loaded in bulk and never moved are every slot in its own order: then the list of
    // rows is not written out (a large table would hold it beside its packet's text).
    rowCount_ = st_.slotCount();
    bool inOrder = true;
    for (quint32 slot = 0; slot < st_.slotCount() && inOrder; ++slot)
        inOrder = st_.isLive(slot) && (slot == 0 || st_.seq(slot - 1) < st_.seq(slot));
    if (!inOrder) {
        rows_.reserve(st_.natural().size());
        for (quint32 slot = 0; slot < st_.slotCount(); ++slot)
            if (st_.isLive(slot))
                rows_.push_back(slot);
        auto bySeq = [this](quint32 a, quint32 b) { return st_.seq(a) < st_.seq(b); };
        if (!std::is_sorted(rows_.begin(), rows_.end(), bySeq))
            std::sort(rows_.begin(), rows_.end(), bySeq);
        rowCount_ = quint32(rows_.size());
    }
    {
        QDataStream s(&header_, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s.setByteOrder(QDataStream::LittleEndian);
        s << Magic << Version << quint8(st_.logChanges ? 1 : 0) << quint32(table.fieldCount());
        for (int i = 0; i < table.fieldCount(); ++i) {
            const QVFieldDef& d = table.field(i)->def();
            quint8 flags = quint8((d.required ? 1 : 0) | (d.readOnly ? 2 : 0) | (d.calculated ? 4 : 0));
            s << d.name << quint8(d.type) << qint32(d.size) << qint32(d.precision) << flags << d.providerFlags;
        }
        s << rowCount_;
    }
    kinds_ = storageKinds(st_.defs());
    qint64 at = header_.size();
    marks_.reserve(rowCount_ / kMarkStep + 1);
    if (!rows_.empty() || st_.hasOriginals()) {
        for (quint32 r = 0; r < rowCount_; ++r) {
            if (r % kMarkStep == 0)
                marks_.push_back(at);
            at += rowSize(slotOf(r));
        }
        size_ = at;
        return;
    }
    // Every slot a row, in order, none with originals (a table filled in bulk): each step of
    // rows sized a column at a time, the fixed-width ones by their count of values alone.
    static_assert(kMarkStep == 64, "a step of rows is a word of null flags");
    const int columns = int(kinds_.size());
    for (quint32 first = 0; first < rowCount_; first += quint32(kMarkStep)) {
        const quint32 end = std::min<quint32>(first + quint32(kMarkStep), rowCount_);
        marks_.push_back(at);
        at += qint64(end - first) * minRowSize(columns);
        for (int c = 0; c < columns; ++c) {
            const QVStorage kind = kinds_[size_t(c)];
            if (kind != QVStorage::Text && kind != QVStorage::Bytes) {
                at += qint64(widthOf(kind)) * (qint64(end - first) - st_.nullsInWord(first, end, c));
                continue;
            }
            for (quint32 slot = first; slot < end; ++slot)
                if (!st_.isNull(slot, c))
                    at += valueSize(st_, kind, slot, c);
        }
    }
    size_ = at;
}

QVTablePacket::Plan::~Plan() = default;

qint64 QVTablePacket::Plan::rowSize(quint32 slot) const {
    const qint64 o = st_.originalOf(slot);
    return 1 + 8 + cellsSize(st_, kinds_, slot) + 1 + (o >= 0 ? cellsSize(st_, kinds_, quint32(o)) : 0);
}

quint32 QVTablePacket::Plan::rowAt(qint64 byte) const {
    if (marks_.empty() || byte < marks_.front())
        return 0;
    // From the last mark before it, row by row.
    const size_t mark = size_t(std::upper_bound(marks_.begin(), marks_.end(), byte) - marks_.begin()) - 1;
    quint32 r = quint32(mark * kMarkStep);
    qint64 at = marks_[mark];
    for (qint64 size; r < rowCount_ && (size = rowSize(slotOf(r))) <= byte - at; ++r)
        at += size;
    return r;
}

bool QVTablePacket::Plan::releasable() const {
    int releasable = releasable_.load(std::memory_order_acquire);
    if (releasable < 0 && releasable_.compare_exchange_strong(releasable, 2, std::memory_order_acquire)) {
        releasable = rows_.empty() && st_.poolsInSlotOrder() ? 1 : 0;
        releasable_.store(releasable, std::memory_order_release);
    }
    return releasable == 1;
}

void QVTablePacket::Plan::releaseBefore(qint64 byte) {
    // Only below the mark before that row: finding a row's bytes from its mark sizes the rows
    // after the mark, texts included, so those are kept.
    if (releasable())
        released_.releasePooledBefore(quint32(rowAt(byte) / kMarkStep * kMarkStep));
}

void QVTablePacket::Plan::releaseWithin(qint64 from, qint64 upTo, qint64 end) {
    if (!releasable() || upTo <= from || upTo > end)
        return;
    // The row holding the range's first byte may be the last of the range before, whose writer
    // reads it too. The rows from the mark before the row being written on are kept: this writer
    // sizes them from there as it goes on, and the writer of the next range sizes the rows from
    // the mark before its first row (which is no earlier).
    const quint32 first = rowAt(from) + 1;
    const quint32 last = quint32(rowAt(upTo) / kMarkStep * kMarkStep);
    if (last > first)
        released_.releasePooledWithin(first, last);
}

void QVTablePacket::Plan::write(qint64 from, qint64 count, const std::function<void(QByteArrayView)>& sink) const {
    const qint64 end = std::min(from + count, size_);
    if (from < header_.size())
        sink(QByteArrayView(header_).sliced(from, std::min<qint64>(end, header_.size()) - from));
    if (end <= header_.size() || from >= end)
        return;
    from = std::max<qint64>(from, header_.size());
    // The row holding the first byte: from the last mark before it, row by row.
    size_t mark = size_t(std::upper_bound(marks_.begin(), marks_.end(), from) - marks_.begin()) - 1;
    size_t r = mark * kMarkStep;
    qint64 at = marks_[mark];
    for (qint64 size; (size = rowSize(slotOf(quint32(r)))) <= from - at; ++r)
        at += size;

    std::unique_ptr<char[]> buffer;
    qsizetype capacity = 0, used = 0;
    auto flush = [&] {
        const qint64 lo = std::max(from, at), hi = std::min(end, at + used);
        if (hi > lo)
            sink(QByteArrayView(buffer.get() + (lo - at), hi - lo));
        at += used;
        used = 0;
    };
    for (; r < rowCount_ && at + used < end; ++r) {
        const quint32 slot = slotOf(quint32(r));
        const qint64 size = rowSize(slot);
        if (used + size > capacity) {
            flush();
            if (size > capacity) {
                capacity = std::max<qsizetype>(qsizetype(size), kWriteRun);
                buffer.reset(new char[size_t(capacity)]);
            }
        }
        Writer w(buffer.get() + used);
        w.put(quint8(st_.status(slot)));
        w.put(st_.seq(slot));
        writeCells(w, st_, kinds_, slot);
        const qint64 o = st_.originalOf(slot);
        w.put(quint8(o >= 0 ? 1 : 0));
        if (o >= 0)
            writeCells(w, st_, kinds_, quint32(o));
        used += size;
    }
    flush();
}

QByteArray QVTablePacket::save(QVTable& table) {
    const Plan plan(table);
    QByteArray out;
    out.reserve(plan.size());
    plan.write(0, plan.size(), [&out](QByteArrayView part) { out.append(part); });
    return out;
}

// ---- reading ----

void QVTablePacket::load(QVTable& table, const QByteArray& packet) {
    table.close();
    table.clearFieldDefs();
    Reader in(packet.constData(), packet.constData() + packet.size());
    std::shared_ptr<QVTableStore> st;
    try {
        st = readPacket(in);
    } catch (const Exception&) {
        badPacket();
    }
    table.openStore(st);
}

void QVTablePacket::load(QVTable& table, Source& source) {
    Reader in(source);
    std::shared_ptr<QVTableStore> st;
    try {
        st = readPacket(in);
        in.drain();
    } catch (const Exception&) {
        if (in.sourceFailed())
            throw;
        st.reset();
        in.drain();
        table.close();
        table.clearFieldDefs();
        badPacket();
    }
    table.close();
    table.clearFieldDefs();
    table.openStore(st);
}
