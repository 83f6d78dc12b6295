#include "platform/QVTablePacket.h"

#include "platform/QVTable.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cstring>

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

class Writer {
public:
    explicit Writer(QByteArray& out) : out_(out), p_(out.data() + out.size()), end_(p_) {}

    void reserve(qsizetype n) {
        if (end_ - p_ < n) {
            const qsizetype used = p_ - out_.data();
            out_.resize(std::max(used + n, out_.size() * 2));
            p_ = out_.data() + used;
            end_ = out_.data() + out_.size();
        }
    }
    // Room must have been reserved.
    template <typename T> void put(T v) {
        std::memcpy(p_, &v, sizeof v);
        p_ += sizeof v;
    }
    // A count (of UTF-16 units or bytes) and the bytes it covers.
    void putCounted(quint32 count, const void* data, qsizetype bytes) {
        put(count);
        std::memcpy(p_, data, size_t(bytes));
        p_ += bytes;
    }
    // Cuts the spare room off.
    void finish() { out_.truncate(p_ - out_.data()); }

private:
    QByteArray& out_;
    char* p_;
    char* end_;
};

// The widest value of a number plus the null byte: the room a number needs.
constexpr qsizetype kCellRoom = 1 + 8;

void writeRow(Writer& w, const QVTableStore& st, const std::vector<QVStorage>& kinds, quint32 slot) {
    w.reserve(qsizetype(kinds.size()) * kCellRoom);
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
        case QVStorage::Text: {
            const QStringView t = st.textAt(slot, c);
            w.reserve(4 + t.size() * 2 + qsizetype(kinds.size() - size_t(c)) * kCellRoom);
            w.putCounted(quint32(t.size()), t.utf16(), t.size() * 2);
            break;
        }
        case QVStorage::Bytes: {
            const QByteArrayView b = st.bytesView(slot, c);
            w.reserve(4 + b.size() + qsizetype(kinds.size() - size_t(c)) * kCellRoom);
            w.putCounted(quint32(b.size()), b.data(), b.size());
            break;
        }
        }
    }
}

// Reads raw values from the packet; running out of bytes is a bad packet.
class Reader {
public:
    Reader(const char* p, const char* end) : p_(p), end_(end) {}

    template <typename T> T get() {
        need(sizeof(T));
        T v;
        std::memcpy(&v, p_, sizeof v);
        p_ += sizeof v;
        return v;
    }
    const char* take(size_t n) {
        need(n);
        const char* at = p_;
        p_ += n;
        return at;
    }

private:
    void need(size_t n) const {
        if (size_t(end_ - p_) < n)
            throw QVTableError(QString());
    }
    const char* p_;
    const char* end_;
};

void readRow(Reader& in, QVTableStore& st, const std::vector<QVStorage>& kinds, quint32 slot) {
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

} // namespace

QByteArray QVTablePacket::save(QVTable& table) {
    table.checkBrowseMode();
    QVTableStore& st = table.store();
    std::vector<quint32> rows;
    rows.reserve(st.natural().size());
    for (quint32 slot = 0; slot < st.slotCount(); ++slot)
        if (st.isLive(slot))
            rows.push_back(slot);
    auto bySeq = [&st](quint32 a, quint32 b) { return st.seq(a) < st.seq(b); };
    if (!std::is_sorted(rows.begin(), rows.end(), bySeq))
        std::sort(rows.begin(), rows.end(), bySeq);

    QByteArray out;
    {
        QDataStream s(&out, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s.setByteOrder(QDataStream::LittleEndian);
        s << Magic << Version << quint8(st.logChanges ? 1 : 0) << quint32(table.fieldCount());
        for (int i = 0; i < table.fieldCount(); ++i) {
            const QVFieldDef& d = table.field(i)->def();
            quint8 flags = quint8((d.required ? 1 : 0) | (d.readOnly ? 2 : 0) | (d.calculated ? 4 : 0));
            s << d.name << quint8(d.type) << qint32(d.size) << qint32(d.precision) << flags << d.providerFlags;
        }
        s << quint32(rows.size());
    }
    const std::vector<QVStorage> kinds = storageKinds(st.defs());
    Writer w(out);
    // Numbers and null bytes of every row up front; texts and blobs grow it as they come.
    w.reserve(qsizetype(rows.size()) * (1 + 8 + 1 + qsizetype(kinds.size()) * kCellRoom));
    for (quint32 slot : rows) {
        w.reserve(1 + 8);
        w.put(quint8(st.status(slot)));
        w.put(st.seq(slot));
        writeRow(w, st, kinds, slot);
        const qint64 o = st.originalOf(slot);
        w.reserve(1);
        w.put(quint8(o >= 0 ? 1 : 0));
        if (o >= 0)
            writeRow(w, st, kinds, quint32(o));
    }
    w.finish();
    return out;
}

void QVTablePacket::load(QVTable& table, const QByteArray& packet) {
    table.close();
    table.clearFieldDefs();
    QDataStream s(packet);
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::LittleEndian);
    std::shared_ptr<QVTableStore> st;
    try {
        quint32 magic = 0, count = 0;
        quint16 version = 0;
        quint8 log = 1;
        s >> magic >> version >> log >> count;
        if (magic != Magic || version != Version || s.status() != QDataStream::Ok || count > 65535)
            throw QVTableError(QString());
        std::vector<QVFieldDef> defs(count);
        for (QVFieldDef& d : defs) {
            quint8 type = 0, flags = 0;
            qint32 size = 0, precision = 0;
            s >> d.name >> type >> size >> precision >> flags >> d.providerFlags;
            if (!qvft::isValidCode(type))
                throw QVTableError(QString());
            d.type = QVFieldType(type);
            d.size = size;
            d.precision = precision;
            d.required = flags & 1;
            d.readOnly = flags & 2;
            d.calculated = flags & 4;
        }
        quint32 rows = 0;
        s >> rows;
        // Every row takes at least its status, sequence number, a null byte per field and the
        // original switch: a count beyond that is refused before any room is made for it.
        const qint64 rest = packet.size() - s.device()->pos();
        if (s.status() != QDataStream::Ok || qint64(rows) * (1 + 8 + qint64(count) + 1) > rest)
            throw QVTableError(QString());
        st = std::make_shared<QVTableStore>(defs);
        st->logChanges = log != 0;
        const std::vector<QVStorage> kinds = storageKinds(defs);
        Reader in(packet.constData() + s.device()->pos(), packet.constData() + packet.size());
        // The rows take one run of slots; originals follow them as they come.
        const quint32 first = st->newSlots(rows);
        for (quint32 r = 0; r < rows; ++r) {
            const quint8 status = in.get<quint8>();
            const double seq = in.get<double>();
            if (status > 3)
                throw QVTableError(QString());
            const quint32 slot = first + r;
            readRow(in, *st, kinds, slot);
            st->adopt(slot, seq, QVRecordStatus(status));
            if (in.get<quint8>()) {
                const quint32 o = st->newSlot();
                readRow(in, *st, kinds, o);
                st->adoptOriginal(slot, o);
            }
        }
    } catch (const Exception&) {
        throw QVTableError(QStringLiteral("Invalid data packet"));
    }
    table.openStore(st);
}
