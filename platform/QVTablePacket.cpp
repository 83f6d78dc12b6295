#include "platform/QVTablePacket.h"

#include "platform/QVTable.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>

// Texts go in as raw UTF-16 and the stream is little-endian: the packet is that byte order.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "packets are written in little-endian order");

namespace {

constexpr quint32 Magic = 0x51565450; // "QVTP"
constexpr quint16 Version = 1;

void writeRow(QDataStream& out, const QVTableStore& st, quint32 slot) {
    for (int c = 0; c < st.columnCount(); ++c) {
        bool isNull = st.isNull(slot, c);
        out << quint8(isNull ? 1 : 0);
        if (isNull)
            continue;
        switch (qvft::storageOf(st.defs()[size_t(c)].type)) {
        case QVStorage::Int8:
            out << qint8(st.intAt(slot, c));
            break;
        case QVStorage::Int16:
            out << qint16(st.intAt(slot, c));
            break;
        case QVStorage::Int32:
            out << qint32(st.intAt(slot, c));
            break;
        case QVStorage::Int64:
            out << qint64(st.intAt(slot, c));
            break;
        case QVStorage::Double:
            out << st.doubleAt(slot, c);
            break;
        case QVStorage::Text: {
            QStringView t = st.textAt(slot, c);
            out << quint32(t.size());
            out.writeRawData(reinterpret_cast<const char*>(t.utf16()), int(t.size() * 2));
            break;
        }
        case QVStorage::Bytes: {
            QByteArray b = st.bytesAt(slot, c);
            out << quint32(b.size());
            out.writeRawData(b.constData(), int(b.size()));
            break;
        }
        }
    }
}

void readRow(QDataStream& in, QVTableStore& st, quint32 slot) {
    QString text;
    for (int c = 0; c < st.columnCount(); ++c) {
        quint8 isNull = 1;
        in >> isNull;
        if (isNull)
            continue;
        switch (qvft::storageOf(st.defs()[size_t(c)].type)) {
        case QVStorage::Int8: {
            qint8 v;
            in >> v;
            st.setInt(slot, c, v);
            break;
        }
        case QVStorage::Int16: {
            qint16 v;
            in >> v;
            st.setInt(slot, c, v);
            break;
        }
        case QVStorage::Int32: {
            qint32 v;
            in >> v;
            st.setInt(slot, c, v);
            break;
        }
        case QVStorage::Int64: {
            qint64 v;
            in >> v;
            st.setInt(slot, c, v);
            break;
        }
        case QVStorage::Double: {
            double v;
            in >> v;
            st.setDouble(slot, c, v);
            break;
        }
        case QVStorage::Text: {
            quint32 n = 0;
            in >> n;
            if (n > quint32(in.device()->bytesAvailable() / 2))
                throw QVTableError(QString());
            text.resize(qsizetype(n));
            if (in.readRawData(reinterpret_cast<char*>(text.data()), int(n * 2)) != int(n * 2))
                throw QVTableError(QString());
            st.setText(slot, c, text);
            break;
        }
        case QVStorage::Bytes: {
            quint32 n = 0;
            in >> n;
            if (n > quint32(in.device()->bytesAvailable()))
                throw QVTableError(QString());
            QByteArray b(qsizetype(n), Qt::Uninitialized);
            in.readRawData(b.data(), int(n));
            st.setBytes(slot, c, b);
            break;
        }
        }
    }
}

} // namespace

QByteArray QVTablePacket::save(QVTable& table) {
    table.checkBrowseMode();
    QVTableStore& st = table.store();
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::LittleEndian);
    s << Magic << Version << quint8(st.logChanges ? 1 : 0) << quint32(table.fieldCount());
    for (int i = 0; i < table.fieldCount(); ++i) {
        const QVFieldDef& d = table.field(i)->def();
        quint8 flags = quint8((d.required ? 1 : 0) | (d.readOnly ? 2 : 0) | (d.calculated ? 4 : 0));
        s << d.name << quint8(d.type) << qint32(d.size) << qint32(d.precision) << flags << d.providerFlags;
    }
    std::vector<quint32> rows;
    for (quint32 slot = 0; slot < st.slotCount(); ++slot)
        if (st.isLive(slot))
            rows.push_back(slot);
    std::sort(rows.begin(), rows.end(), [&st](quint32 a, quint32 b) { return st.seq(a) < st.seq(b); });
    s << quint32(rows.size());
    for (quint32 slot : rows) {
        s << quint8(st.status(slot)) << st.seq(slot);
        writeRow(s, st, slot);
        qint64 o = st.originalOf(slot);
        s << quint8(o >= 0 ? 1 : 0);
        if (o >= 0)
            writeRow(s, st, quint32(o));
    }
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
        if (s.status() != QDataStream::Ok)
            throw QVTableError(QString());
        st = std::make_shared<QVTableStore>(defs);
        st->logChanges = log != 0;
        quint32 rows = 0;
        s >> rows;
        if (s.status() != QDataStream::Ok || rows > quint32(packet.size()))
            throw QVTableError(QString());
        st->reserve(rows);
        for (quint32 r = 0; r < rows; ++r) {
            quint8 status = 0, hasOrig = 0;
            double seq = 0;
            s >> status >> seq;
            if (status > 3)
                throw QVTableError(QString());
            quint32 slot = st->newSlot();
            readRow(s, *st, slot);
            st->adopt(slot, seq, QVRecordStatus(status));
            s >> hasOrig;
            if (hasOrig) {
                quint32 o = st->newSlot();
                readRow(s, *st, o);
                st->adoptOriginal(slot, o);
            }
            if (s.status() != QDataStream::Ok)
                throw QVTableError(QString());
        }
    } catch (const Exception&) {
        throw QVTableError(QStringLiteral("Invalid data packet"));
    }
    table.openStore(st);
}
