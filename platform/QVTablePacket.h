#pragma once
// The table's own binary packet: field definitions (with their flags), every row in natural
// order with its update status, the original values of modified and deleted rows, and the
// change-log switch. Writer and reader are both this engine; the first bytes tell the format.
#include <QByteArray>
#include <QByteArrayView>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QVTable;
class QVTableStore;
enum class QVStorage : quint8;

class QVTablePacket {
public:
    static QByteArray save(QVTable& table);
    // Replaces the table's structure and rows; a bad packet leaves it closed without fields.
    static void load(QVTable& table, const QByteArray& packet);

    // The packet of a table laid out once, then written by byte ranges: one at a time or several
    // on as many threads at once, so that a large packet never has to be held whole. The table
    // must stay unchanged while its plan is in use.
    class Plan {
    public:
        explicit Plan(QVTable& table);
        ~Plan();
        qint64 size() const { return size_; }
        // Hands the bytes [from, from + count) to the sink in order, a few tens of kilobytes at a
        // time.
        void write(qint64 from, qint64 count, const std::function<void(QByteArrayView)>& sink) const;
        // For an owner that closes the table once its packet is written: lets go of the table's
        // texts that only the rows wholly before that byte hold, when the rows and their texts lie
        // in order (a table filled in bulk); nothing otherwise. The bytes before are not to be
        // written again. It may be called while other threads write later bytes, not while it
        // is called elsewhere.
        void releaseBefore(qint64 byte);
        // The same for one of several ranges written at once: the bytes [from, upTo) of the range
        // [from, end) have been written and are not to be written again, while the rest of it and
        // other ranges are still being written. Lets go of the texts that only the rows wholly
        // between hold, keeping those that the writers of this range and of the next one still
        // size or read. It may be called on several threads at once, each for its own range, and
        // while releaseBefore is called elsewhere for bytes before every such range.
        void releaseWithin(qint64 from, qint64 upTo, qint64 end);

    private:
        qint64 rowSize(quint32 slot) const;
        // The row that holds the byte (one past the rows at the packet's end).
        quint32 rowAt(qint64 byte) const;
        // The slot of the r-th row in natural order.
        quint32 slotOf(quint32 r) const { return rows_.empty() ? r : rows_[r]; }

        const QVTableStore& st_;
        QVTableStore& released_; // the same store, let go of by releaseBefore
        // Whether the release calls may let go of anything; -1 until first asked, 2 while the
        // thread that asked first works it out (the others let go of nothing meanwhile: a later
        // call lets go of what an earlier one would have).
        mutable std::atomic<int> releasable_{-1};
        bool releasable() const;
        QByteArray header_;
        std::vector<QVStorage> kinds_;
        std::vector<quint32> rows_; // empty when the rows are the slots in order
        quint32 rowCount_ = 0;
        std::vector<qint64> marks_; // where every kMarkStep-th row starts
        qint64 size_ = 0;
    };

    // A packet read a piece at a time (an inflating reader, say).
    class Source {
    public:
        virtual ~Source() = default;
        // The packet's length in bytes.
        virtual qint64 size() const = 0;
        // Up to max next bytes into to; 0 once the packet is used up.
        virtual qsizetype read(char* to, qsizetype max) = 0;
        // The next bytes where they lie, valid until the next read or borrow: their count, 0 once
        // the packet is used up, or -1 when the source can only copy (read then).
        virtual qsizetype borrow(const char*& at) {
            (void)at;
            return -1;
        }
    };
    // As load above, reading the whole source. An error of the source itself passes on as it
    // was raised and leaves the table as it was; it wins over a bad packet, so a damaged
    // source is reported as such even where its bytes also make no packet.
    static void load(QVTable& table, Source& source);
};
