#pragma once
// The rows of a table, shared by every cursor over them (a table and its clones).
// Column-wise typed storage: one array per column of the width its type needs, a null
// bitmap per column, and pools for the texts (or bytes) of a text (or binary) column, so a
// number never costs a heap block. A text of characters below 256 only (codes, dates, most
// statuses) is kept one byte per character; any other in UTF-16. Rows live in slots; the change log keeps the update
// status of each slot and, for a modified row, a hidden slot holding its original values.
#include "platform/Exception.h"
#include "platform/PCVariant.h"
#include "platform/QVFieldType.h"

#include <QAnyStringView>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

// Error of the table engine (wrong field name, wrong state, bad value...).
class QVTableError : public Exception {
public:
    using Exception::Exception;
};

enum class QVRecordStatus : quint8 { Unmodified = 0, Modified = 1, Inserted = 2, Deleted = 3 };

// Which fields the provider writes and compares.
enum QVProviderFlag : quint8 { QVInUpdate = 1, QVInWhere = 2, QVInKey = 4, QVHidden = 8 };

struct QVFieldDef {
    QString name;
    QVFieldType type = QVFieldType::String;
    int size = 0;
    int precision = 0;
    bool required = false;
    bool readOnly = false;
    bool calculated = false;
    quint8 providerFlags = QVInUpdate | QVInWhere;
};

class QVTableStore {
public:
    explicit QVTableStore(const std::vector<QVFieldDef>& defs);

    const std::vector<QVFieldDef>& defs() const { return defs_; }
    int columnCount() const { return int(cols_.size()); }
    // Index of the field (names compared without case), -1 when none.
    int columnOf(QStringView name) const;

    // --- slots ---------------------------------------------------------------------------
    quint32 slotCount() const { return quint32(flags_.size()); }
    void reserve(quint32 rows);
    // A new slot with every value null; the caller places it in the natural order.
    quint32 newSlot();
    bool isLive(quint32 slot) const { return (flags_[slot] & (Dead | Original)) == 0; }
    QVRecordStatus status(quint32 slot) const { return QVRecordStatus(flags_[slot] & StatusMask); }
    void setStatus(quint32 slot, QVRecordStatus s) { flags_[slot] = quint8((flags_[slot] & ~StatusMask) | quint8(s)); }
    // Visible in cursors: live and not deleted.
    bool isVisible(quint32 slot) const {
        return (flags_[slot] & (Dead | Original)) == 0 &&
               (flags_[slot] & StatusMask) != quint8(QVRecordStatus::Deleted);
    }
    double seq(quint32 slot) const { return seq_.empty() ? double(slot) + 1.0 : seq_[slot]; }

    // The visible rows in natural (insertion) order.
    const std::vector<quint32>& natural() const { return natural_; }
    // Puts a slot into the natural order at the end, or before another visible slot.
    void placeLast(quint32 slot);
    void placeBefore(quint32 slot, quint32 before);
    void unplace(quint32 slot);
    void kill(quint32 slot);       // frees a slot for good (values dropped)
    void discardNew(quint32 slot); // gives back a slot from newSlot that was never placed
    // Packet loading: n new slots at once, every value null, none placed; gives the first.
    quint32 newSlots(quint32 n);
    // Packet loading: a slot with its own sequence number, visible rows given in order.
    void adopt(quint32 slot, double seq, QVRecordStatus status);
    void adoptOriginal(quint32 slot, quint32 original);
    // Packet loading: room in every text and binary pool for factor times what it holds now,
    // so that pools filled from a sample of the rows need not grow by doubling.
    void reservePools(double factor);
    // Whether every text and binary value of the live slots lies in its pool after those of the
    // slots before it (a table filled in order): the pools' blocks before a slot's values then
    // hold values of earlier slots alone.
    bool poolsInSlotOrder() const;
    // For pools in slot order: lets go of the blocks that hold values of slots before `slot`
    // alone, for a reader that has read those slots for good (a packet writer whose table is
    // closed after). Their values are not to be read again.
    void releasePooledBefore(quint32 slot);
    // For pools in slot order: lets go of the blocks that hold values of the slots [first, last)
    // alone, for a reader that has read those slots for good while other readers still read
    // slots before and after them. Their values are not to be read again. It may be called on
    // several threads at once for ranges that do not overlap, while other slots are read and
    // while releasePooledBefore lets go of slots before them all.
    void releasePooledWithin(quint32 first, quint32 last);

    // --- values --------------------------------------------------------------------------
    bool isNull(quint32 slot, int col) const { return (cols_[col].nulls[slot >> 6] >> (slot & 63)) & 1; }
    PCVariant value(quint32 slot, int col) const;
    // Stores a value already converted to the column's kind (see coerce); null clears.
    void setValue(quint32 slot, int col, const PCVariant& v);
    void setNull(quint32 slot, int col);
    // Typed access for the engine's fast paths and bulk loading.
    qint64 intAt(quint32 slot, int col) const;
    double doubleAt(quint32 slot, int col) const { return cols_[col].f64[slot]; }
    // The text in place (Latin-1 or UTF-16), valid until the column next changes.
    QAnyStringView textAt(quint32 slot, int col) const {
        const Column& c = cols_[col];
        const quint32 n = c.lengthAt(slot);
        if (n & Latin1)
            return QLatin1StringView(c.bytes.at(c.offsetAt(slot, true)), qsizetype(n & LengthMask));
        return QStringView(c.text.at(c.offsetAt(slot, false)), qsizetype(n));
    }
    // How many of the slots [first, end) of a column are null; first is a multiple of 64 and end
    // at most 64 past it.
    int nullsInWord(quint32 first, quint32 end, int col) const {
        const quint64 word = cols_[col].nulls[first >> 6];
        const quint32 n = end - first;
        return std::popcount(n >= 64 ? word : word & ((quint64(1) << n) - 1));
    }
    // The length of the text (in characters) or binary value (in bytes) of a cell, without
    // finding where it lies: sizing a packet reads nothing else of it.
    quint32 lengthOf(quint32 slot, int col) const {
        const Column& c = cols_[col];
        return pooledBytes(c, c.lengthAt(slot));
    }
    // Text comparisons of a cell, as the same texts held as QStrings compare.
    int compareText(quint32 slot, int col, QStringView other, Qt::CaseSensitivity cs) const;
    int compareTexts(quint32 a, quint32 b, int col, Qt::CaseSensitivity cs) const;
    bool textEquals(quint32 slot, int col, QStringView other, Qt::CaseSensitivity cs) const;
    bool textStartsWith(quint32 slot, int col, QStringView prefix, Qt::CaseSensitivity cs) const;
    QByteArray bytesAt(quint32 slot, int col) const;
    // The bytes of a binary column in place, valid until the column next changes.
    QByteArrayView bytesView(quint32 slot, int col) const {
        const Column& c = cols_[col];
        return QByteArrayView(c.bytes.at(c.off[slot]), qsizetype(c.lengthAt(slot)));
    }
    void setInt(quint32 slot, int col, qint64 v);
    void setDouble(quint32 slot, int col, double v);
    void setText(quint32 slot, int col, QStringView v);
    // Text given as UTF-16 code units in this machine's order at any alignment (a place inside
    // a packet), into a text column.
    void setTextUnits(quint32 slot, int col, const char* units, quint32 count);
    void setBytes(quint32 slot, int col, QByteArrayView v);
    void copyRow(quint32 from, quint32 to);
    // Numeric view of a cell for aggregates and comparisons (date-times as serials).
    double numberAt(quint32 slot, int col) const {
        const Column& c = cols_[col];
        switch (c.st) {
        case QVStorage::Double:
            return c.f64[slot];
        case QVStorage::Int32:
            return c.i32[slot];
        case QVStorage::Int64:
            return defs_[col].type == QVFieldType::Currency ? double(c.i64[slot]) / 10000.0 : double(c.i64[slot]);
        case QVStorage::Int16:
            return c.i16[slot];
        case QVStorage::Int8:
            return c.i8[slot];
        default:
            return textNumberAt(slot, col);
        }
    }

    // Converts a value to what a field of the definition holds; raises QVTableError when it
    // cannot. Empty and null give null.
    static PCVariant coerce(const QVFieldDef& def, const PCVariant& v);

    // --- change log ----------------------------------------------------------------------
    // Off: edits change rows in place and deletes drop them, with no status or originals.
    bool logChanges = true;
    // Whether any row keeps its original values.
    bool hasOriginals() const { return !orig_.isEmpty(); }
    // The hidden slot with the original values of a modified row, or -1.
    qint64 originalOf(quint32 slot) const {
        auto it = orig_.constFind(slot);
        return it == orig_.constEnd() ? -1 : qint64(it.value());
    }
    // Keeps the current values of a row as its originals (first change only).
    void keepOriginal(quint32 slot);
    void dropOriginal(quint32 slot);
    int changeCount() const;
    // Forget the log: every row unmodified, deleted rows gone.
    void mergeChangeLog();
    // Undo the log: modified rows get their originals back, inserted rows go, deleted come back.
    void cancelChanges();
    // Forget the log of one row.
    void mergeRow(quint32 slot);
    // Undo the changes of one row; false when it had none.
    bool revertRow(quint32 slot);
    void clearRows();

    // --- change tracking for cursors ----------------------------------------------------
    quint64 version() const { return version_; }
    // Bumped when rows change wholesale; cursors then rebuild their views.
    quint64 layoutVersion() const { return layoutVersion_; }
    void touch(quint32 slot);
    void touchAll();
    // The slots touched since version v, or false when the journal no longer reaches back.
    bool changedSince(quint64 v, std::vector<quint32>& out) const;

    // Bytes held by the rows (capacity of every array), for memory figures.
    size_t memoryUsed() const;
    // Gives back what the arrays hold beyond their rows (after rows were loaded in bulk).
    void squeeze();

private:
    enum : quint8 { StatusMask = 3, Dead = 4, Original = 8 };
    // The top bit of a text's length: its characters are in the byte pool, one byte each.
    static constexpr quint32 Latin1 = 0x80000000u, LengthMask = 0x7FFFFFFFu;
    static constexpr quint32 kOffsetGroup = 256;
    // The room the first row appended alone makes.
    static constexpr quint32 kFirstRoom = 16;
    // The room from which rows appended one at a time grow it by an eighth rather than doubling.
    static constexpr quint32 kStepFrom = 1u << 16;
    // The texts (or bytes) of a column, in blocks of kBlock units that never move once full: a
    // pool that grows makes one more block rather than copying all it holds, so a large table
    // being filled never holds its texts twice. A value never spans two blocks (one that does not
    // fit the rest of the last block starts the next); one longer than a block has a block of its
    // own, the places of the blocks it covers left empty. A place is the block's index times
    // kBlock plus the place in it. The last block grows by doubling up to kBlock units, so a small
    // table spends no more than its texts take.
    template <typename T> struct Pool {
        static constexpr quint32 kShift = 14, kBlock = 1u << kShift, kMask = kBlock - 1;
        std::vector<std::vector<T>> blocks;
        size_t end = 0;   // the place after the last value placed
        quint32 last = 0; // the place of the last value placed (that of an empty value)
        // The units at a place; null in a pool that holds nothing yet.
        const T* at(quint32 place) const {
            const size_t b = place >> kShift;
            return b < blocks.size() ? blocks[b].data() + (place & kMask) : nullptr;
        }
        T* at(quint32 place) { return const_cast<T*>(std::as_const(*this).at(place)); }
        size_t size() const { return end; }
        bool empty() const { return end == 0; }
        // Room for count units in one piece (zeroed, or copied from from, which may lie in this
        // pool); gives its place.
        quint32 place(quint32 count, const T* from = nullptr);
        // Room in the last block for what the pool would hold at total units.
        void reserve(size_t total);
        void shrinkToFit() {
            if (!blocks.empty())
                blocks.back().shrink_to_fit();
        }
        size_t capacity() const {
            size_t n = 0;
            for (const std::vector<T>& b : blocks)
                n += b.capacity();
            return n;
        }
    };
    struct Column {
        QVStorage st;
        std::vector<quint64> nulls;
        std::vector<qint8> i8;
        std::vector<qint16> i16;
        std::vector<qint32> i32;
        std::vector<qint64> i64;
        std::vector<double> f64;
        // Text and bytes: the place of each slot's value in its pool. A text column keeps it in two
        // bytes per row, as the distance from a base its group of kOffsetGroup rows has in each
        // pool, while every value of a group lies within 64 K units of its base (rows loaded or
        // appended in order, the common case); from the first that does not, and always for bytes,
        // in four (off).
        std::vector<quint16> off16;
        // Per group: the base in the UTF-16 pool, then in the byte pool, each plus one; 0 while no
        // value of the group lies in that pool yet.
        std::vector<quint32> offBase;
        std::vector<quint32> off;
        bool wideOffsets = false;
        quint32 offsetAt(quint32 slot, bool bytePool) const {
            if (wideOffsets)
                return off[slot];
            const quint32 base = offBase[2 * (slot / kOffsetGroup) + (bytePool ? 1 : 0)];
            return (base ? base - 1 : 0) + off16[slot];
        }
        // Text and bytes: the length, its top bit set for a text kept as Latin-1. One byte per
        // row (seven bits of length) while every text of the column is shorter than 128, four
        // from the first longer one on (and always for bytes): codes, names and dates, the
        // common texts, cost a byte rather than four.
        std::vector<quint8> len8;
        std::vector<quint32> len32;
        bool wideLengths = false;
        quint32 lengthAt(quint32 slot) const {
            if (wideLengths)
                return len32[slot];
            const quint8 b = len8[slot];
            return (quint32(b) & 0x7Fu) | ((b & 0x80u) ? Latin1 : 0u);
        }
        Pool<char16_t> text;     // UTF-16 texts
        Pool<char> bytes;        // binary values, or Latin-1 texts of a text column
        size_t garbage = 0;      // dead units in text
        size_t garbageBytes = 0; // dead bytes in bytes
    };
    // A column of that storage without rows.
    static Column emptyColumn(QVStorage st);
    // A store without rows made of these parts, its columns without rows.
    QVTableStore(std::vector<QVFieldDef>&& defs, std::vector<Column>&& emptyCols, QHash<QString, int>&& byName);
    // What a value of the given length entry takes in the column's byte pool: a binary value its
    // whole length (it has no flag), a Latin-1 text its length without the flag.
    static quint32 pooledBytes(const Column& c, quint32 n) { return c.st == QVStorage::Bytes ? n : (n & LengthMask); }
    double textNumberAt(quint32 slot, int col) const;
    void growTo(quint32 n);
    // Makes room for the text of a slot at the end of its column's UTF-16 (or Latin-1) pool; the
    // caller fills it.
    char16_t* placeText(quint32 slot, int col, quint32 count);
    char* placeLatin1(quint32 slot, int col, quint32 count);
    // Both: the place of count units at the end of the pool; gives the offset. Given from (count
    // UTF-16 units outside the pool, for the UTF-16 pool), they fill it.
    quint32 placePooled(quint32 slot, int col, quint32 count, bool latin1, const char16_t* from = nullptr);
    // Calls f with the text of a cell of a text column as a QLatin1StringView or a QStringView.
    template <typename F> auto withText(quint32 slot, int col, F f) const;
    // Sets the length (with its Latin-1 bit) of a slot's text or bytes, widening the column's
    // lengths when it does not fit a byte.
    static void setLength(Column& c, quint32 slot, quint32 n) {
        if (!c.wideLengths && (n & LengthMask) < 0x80) {
            c.len8[slot] = quint8((n & 0x7Fu) | ((n & Latin1) ? 0x80u : 0u));
            return;
        }
        setWideLength(c, slot, n);
    }
    // The rest of setLength: widens the column's lengths first when they are still one byte each.
    static void setWideLength(Column& c, quint32 slot, quint32 n);
    // Sets the place of a slot's value in its pool, widening the column's places when it does not
    // fit two bytes.
    static void setOffset(Column& c, quint32 slot, quint32 at, bool bytePool) {
        if (!c.wideOffsets) {
            const quint32 base = c.offBase[2 * (slot / kOffsetGroup) + (bytePool ? 1 : 0)];
            // Unsigned: a place before the base comes out far beyond 64 K.
            const quint32 distance = at - (base - 1);
            if (base && distance <= 0xFFFFu) {
                c.off16[slot] = quint16(distance);
                return;
            }
        }
        setOffsetElsewhere(c, slot, at, bytePool);
    }
    // The rest of setOffset: a group's first value in a pool, one too far from its base, or wide
    // places.
    static void setOffsetElsewhere(Column& c, quint32 slot, quint32 at, bool bytePool);
    static void widenOffsets(Column& c);
    // The per-group bases of a text column's places for n rows.
    static void sizeOffsetBases(Column& c, quint32 n) {
        if (!c.wideOffsets)
            c.offBase.resize(2 * ((size_t(n) + kOffsetGroup - 1) / kOffsetGroup), 0);
    }
    // Counts a slot's value in its pool as dead.
    void dropPooled(Column& c, quint32 slot);
    // The pool place of the slot's (non-null) value, and whether it is in the byte pool; false for
    // a column without pools.
    static bool pooledPlace(const Column& c, quint32 slot, quint32& place, bool& bytePool);
    // In each pool of the column (UTF-16, bytes): whether a value lies in the slots [from, stop)
    // (a pool holding nothing counts as found), and the block of the first such value; a block
    // not found is left as given. An empty value counts: it is read at its place.
    void firstPooledBlocks(int col, quint32 from, quint32 stop, size_t (&block)[2], bool (&found)[2]) const;
    // Frees the pool's blocks [from, to).
    template <typename T> static void releaseBlocks(Pool<T>& pool, size_t from, size_t to);
    // Gives the UTF-16 pool it replaced.
    static Pool<char16_t> compactPool(Column& c);
    void renumber();
    // Gives the slot its sequence number, writing every slot's out first when it departs from
    // the index plus one.
    void setSeq(quint32 slot, double seq);
    void release(quint32 slot);

    std::vector<QVFieldDef> defs_;
    std::vector<Column> cols_;
    QHash<QString, int> byName_;
    // Slots every per-row array of the columns holds: at least the slot count, more while rows
    // are being appended one at a time.
    quint32 rowRoom_ = 0;
    // Rows a reserve made room for in every array: the room grows to them at once.
    quint32 reservedRows_ = 0;
    std::vector<quint8> flags_;
    // Empty while every slot's number is its index plus one (rows loaded or appended in order
    // and never moved): a large retrieved table then spends nothing on them.
    std::vector<double> seq_;
    std::vector<quint32> natural_;
    std::vector<quint32> free_; // dead slots that new rows take again
    QHash<quint32, quint32> orig_;
    quint64 version_ = 1;
    quint64 layoutVersion_ = 1;
    quint64 journalBase_ = 1;
    std::vector<quint32> journal_; // slot touched by version journalBase_ + i + 1
};
