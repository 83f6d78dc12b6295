#include "core/base/PCCompressor.h"

#include "core/base/PCLog.h"
#include "core/base/PCPoolHelper.h"
#include "platform/Exception.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QFile>

#include <QThreadPool>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <zlib.h>

// Level 9 with its lazy matching, but the match search cut at 128 candidates instead of 4096:
// on the repetitive rows of table packets the full search costs four to five times the time for
// well under one percent of size. It also searches a quarter of them once a match of 16 is found
// and stops at one of 128 rather than going on for 32 and 258: a tenth less time again on those
// rows, for the same size. The stream is an ordinary level-9 stream, which any inflate reads.
const PCCompressor::DeflateSearch PCCompressor::kDeflateSearch{16, 128, 128, 128};

namespace {

// -1: not yet read from the settings store.
std::atomic<qint64> g_maxDecompressed{-1};

const QString kCompressError = QStringLiteral("压缩错误");
const QString kDecompressError = QStringLiteral("解压错误");

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Reverse lookup: 0..63 for alphabet characters, -1 for everything the reader skips.
struct DecodeTable {
    signed char v[256];
    constexpr DecodeTable() : v() {
        for (int i = 0; i < 256; ++i)
            v[i] = -1;
        for (int i = 0; i < 64; ++i)
            v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    }
};
constexpr DecodeTable kDecode;

QByteArray readWholeFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("无法读取文件 ") + fileName + QStringLiteral(": ") + f.errorString());
    QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("无法读取文件 ") + fileName + QStringLiteral(": ") + f.errorString());
    return data;
}

void writeWholeFile(const QString& fileName, QByteArrayView data) {
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("无法写入文件 ") + fileName + QStringLiteral(": ") + f.errorString());
    if (f.write(data.data(), data.size()) != data.size() || !f.flush())
        throw Exception(QStringLiteral("无法写入文件 ") + fileName + QStringLiteral(": ") + f.errorString());
}

// Runs fn and turns any error into the general error with the given prefix.
template <typename Fn> auto wrapped(const QString& prefix, Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const Exception& e) {
        throw Exception(prefix + e.message());
    } catch (const std::bad_alloc&) {
        throw Exception(prefix + QStringLiteral("内存不足"));
    } catch (const std::exception& e) {
        throw Exception(prefix + QString::fromLocal8Bit(e.what()));
    }
}

void ensureOpen(QBuffer& b) {
    if (!b.isOpen())
        b.open(QIODevice::ReadWrite);
}

void tuneLevel9(z_stream& z) {
    const PCCompressor::DeflateSearch& s = PCCompressor::kDeflateSearch;
    deflateTune(&z, s.goodLength, s.maxLazy, s.niceLength, s.maxChain);
}

// Below two pieces' worth the whole input is one deflate on the calling thread, so a short text
// comes out byte for byte as one deflate of it with these settings gives it.
constexpr qsizetype kMinPiece = 256 * 1024;

// The input deflated as one zlib stream after 4 bytes left for the length.
QByteArray deflateWhole(QByteArrayView data) {
    z_stream z{};
    int rc = deflateInit(&z, Z_BEST_COMPRESSION);
    if (rc != Z_OK)
        throw Exception(QStringLiteral("zlib 错误 %1").arg(rc));
    tuneLevel9(z);
    const uLong bound = deflateBound(&z, static_cast<uLong>(data.size()));
    QByteArray out(qsizetype(4 + bound), Qt::Uninitialized);
    z.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data()) + 4;
    z.avail_out = static_cast<uInt>(bound);
    rc = deflate(&z, Z_FINISH);
    const uLong destLen = z.total_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw Exception(QStringLiteral("zlib 错误 %1").arg(rc));
    out.truncate(qsizetype(4 + destLen));
    return out;
}

// One slice of a large input, deflated on its own: raw deflate data (no zlib header or trailer)
// that ends on a byte boundary after a full flush, or with the final block for the last slice,
// plus the Adler-32 of its bytes. Slices written one after the other are one deflate stream.
// The slice's bytes come from the writer a part at a time, so they need never be held whole.
struct Piece {
    qint64 from = 0;
    uInt size = 0;
    bool last = false;
    bool finished = false; // set under the job's lock
    QByteArray out;
    uLong adler = 0;
    int rc = Z_OK;
    std::exception_ptr error; // raised by the writer
};

// Input a slice's deflater reads before it tells how far it has read.
constexpr uInt kReadStep = 64 * 1024;
// The room a slice's output grows by at least: it follows what deflate gives, so that the slices
// being deflated at once hold little room unused.
constexpr qsizetype kOutStep = 8 * 1024;

// A slice's deflater looks back 16 KB rather than 32 KB, with half the hash table and half the
// literal buffer of the default: its state is 128 KB instead of 256 KB. One is held for every
// slice deflated at once while the whole content (a table) is still held too, so on eight cores
// a large retrieval's peak is a megabyte lower. Table rows repeat within far less than 16 KB:
// the stream grows by one to two percent, and deflates no slower. The stream's header still
// names a 32 KB window, which any inflate reads.
constexpr int kSliceWindowBits = 14;
constexpr int kSliceMemLevel = 7;

// Told, on the thread that deflates a slice, how far into the slice its input has been read.
using ReadWithin = std::function<void(qint64 from, qint64 upTo, qint64 end)>;

void deflatePiece(Piece& p, const PCCompressor::RangeWriter& write, const ReadWithin* readWithin) {
    z_stream z{};
    p.rc = deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -kSliceWindowBits, kSliceMemLevel, Z_DEFAULT_STRATEGY);
    if (p.rc != Z_OK)
        return;
    tuneLevel9(z);
    qsizetype used = 0;
    // Runs deflate over what it was given; the output grows (in place where the allocator can) by
    // an eighth of what it holds, and by at least kOutStep.
    auto run = [&](int flush) {
        for (;;) {
            if (p.out.size() - used < 64)
                p.out.resize(used + qMax<qsizetype>(kOutStep, used / 8));
            z.next_out = reinterpret_cast<Bytef*>(p.out.data() + used);
            z.avail_out = static_cast<uInt>(p.out.size() - used);
            const int rc = deflate(&z, flush);
            used = p.out.size() - qsizetype(z.avail_out);
            if (rc == Z_STREAM_ERROR)
                return rc;
            if (flush == Z_FINISH ? rc == Z_STREAM_END : (z.avail_in == 0 && z.avail_out > 0))
                return Z_OK;
        }
    };
    try {
        p.adler = adler32_z(0, nullptr, 0);
        uLong told = 0;
        write(p.from, p.size, [&](QByteArrayView part) {
            if (p.rc != Z_OK)
                return;
            z.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(part.data()));
            z.avail_in = static_cast<uInt>(part.size());
            p.adler = adler32_z(p.adler, z.next_in, z.avail_in);
            p.rc = run(Z_NO_FLUSH);
            // Deflate keeps what it has read in its own window: the input before is not needed.
            if (p.rc == Z_OK && readWithin && z.total_in - told >= kReadStep) {
                told = z.total_in;
                (*readWithin)(p.from, p.from + qint64(told), p.from + p.size);
            }
        });
        if (p.rc == Z_OK)
            p.rc = run(p.last ? Z_FINISH : Z_FULL_FLUSH);
        if (p.rc == Z_OK && z.total_in != p.size)
            p.rc = Z_BUF_ERROR;
        p.out.truncate(used);
        p.out.squeeze();
    } catch (const std::bad_alloc&) {
        p.rc = Z_MEM_ERROR;
    } catch (...) {
        p.error = std::current_exception();
        p.rc = Z_ERRNO;
    }
    deflateEnd(&z);
}

// The slices of one compression, taken in turn by the calling thread and by helpers of the
// shared thread pool. Helpers that start after the caller has finished find nothing left, so
// the state is shared-owned rather than living on the caller's stack.
struct PieceJob {
    std::vector<Piece> pieces;
    const PCCompressor::RangeWriter* write = nullptr; // used only while the caller waits
    // When set, takes the finished slices in their order, under the lock, as soon as every one
    // before them is taken too, so that their output need not be held until the last is done.
    // Used only while the caller waits. It stops at the first failed slice or at its own error.
    std::function<void(Piece&)> take;
    // When set, told by each slice's deflater how far it has read (see deflatePiece). Used only
    // while the caller waits.
    ReadWithin readWithin;
    std::atomic<size_t> next{0};
    std::mutex m;
    std::condition_variable cv;
    size_t done = 0;
    size_t taken = 0;
    bool stopped = false;
    std::exception_ptr takeError;

    void work() {
        for (size_t i; (i = next.fetch_add(1)) < pieces.size();) {
            deflatePiece(pieces[i], *write, readWithin ? &readWithin : nullptr);
            std::lock_guard lock(m);
            pieces[i].finished = true;
            takeFinished();
            if (++done == pieces.size())
                cv.notify_all();
        }
    }

private:
    void takeFinished() {
        if (!take)
            return;
        for (; !stopped && taken < pieces.size() && pieces[taken].finished; ++taken) {
            Piece& p = pieces[taken];
            if (p.error || p.rc != Z_OK) {
                stopped = true;
                return;
            }
            try {
                take(p);
            } catch (...) {
                takeError = std::current_exception();
                stopped = true;
                return;
            }
        }
    }
};

// Jobs that asked the shared pool for helpers. A helper takes its job from here under this lock
// rather than inside what it hands to the pool: the pool passes its tasks under Qt's own locks,
// which a thread checker of our code does not see, so the job is handed over where it does.
// Kept for the whole process, as helpers may start while it ends.
struct WaitingJobs {
    std::mutex m;
    std::deque<std::shared_ptr<PieceJob>> jobs;
};

WaitingJobs& waitingJobs() {
    static WaitingJobs* const waiting = new WaitingJobs;
    return *waiting;
}

// The task of one helper: one waiting job, if any is left, worked on until its slices are taken.
void helpWaitingJob() {
    std::shared_ptr<PieceJob> job;
    {
        WaitingJobs& waiting = waitingJobs();
        std::lock_guard lock(waiting.m);
        if (waiting.jobs.empty())
            return;
        job = std::move(waiting.jobs.front());
        waiting.jobs.pop_front();
    }
    job->work();
}

// How many slices an input of that size is cut into; below two it is one deflate on the
// calling thread.
qsizetype pieceCount(qint64 size) {
    const int threads = qMax(1, QThreadPool::globalInstance()->maxThreadCount());
    return qsizetype(qMin<qint64>(qint64(threads) * 4, size / kMinPiece));
}

// Large inputs are split over the cores: each slice deflated in parallel at level 9, then
// joined into one standard zlib stream (header, the slices, the Adler-32 of the whole input
// combined from the slices'), which any inflate reads in one go. Helpers come from the shared
// pool only while it has an idle thread, so concurrent callers together never add more threads
// than the machine has, and the caller always does its part itself. Four slices per thread keep
// the threads evenly busy when some of them are slowed by other work; each slice boundary costs
// well under a tenth of a percent of size. Gives the slices and the Adler-32 of the whole.
std::shared_ptr<PieceJob> deflatePieces(qint64 size, qsizetype count, const PCCompressor::RangeWriter& write,
                                        uLong& adler, std::function<void(Piece&)> take = {},
                                        ReadWithin readWithin = {}) {
    auto job = std::make_shared<PieceJob>();
    job->write = &write;
    job->take = std::move(take);
    job->readWithin = std::move(readWithin);
    job->pieces.resize(size_t(count));
    const qint64 step = size / count;
    for (qsizetype i = 0; i < count; ++i) {
        Piece& p = job->pieces[size_t(i)];
        p.from = i * step;
        p.size = static_cast<uInt>(i + 1 == count ? size - i * step : step);
        p.last = i + 1 == count;
    }
    const int threads = qMax(1, QThreadPool::globalInstance()->maxThreadCount());
    WaitingJobs& waiting = waitingJobs();
    for (qsizetype i = 1; i < qMin<qsizetype>(count, threads); ++i) {
        {
            std::lock_guard lock(waiting.m);
            waiting.jobs.push_back(job);
        }
        if (!QThreadPool::globalInstance()->tryStart(helpWaitingJob))
            break;
    }
    job->work();
    {
        std::unique_lock lock(job->m);
        job->cv.wait(lock, [&] { return job->done == job->pieces.size(); });
    }
    {
        // Helpers not started yet find nothing of this job left.
        std::lock_guard lock(waiting.m);
        std::erase(waiting.jobs, job);
    }
    // The job is no one's but this caller's now.
    job->take = nullptr;
    job->readWithin = nullptr;
    adler = 1; // the Adler-32 of nothing
    for (const Piece& p : job->pieces) {
        if (p.error)
            std::rethrow_exception(p.error);
        if (p.rc == Z_MEM_ERROR)
            throw std::bad_alloc();
        if (p.rc != Z_OK)
            throw Exception(QStringLiteral("zlib 错误 %1").arg(p.rc));
        adler = adler32_combine(adler, p.adler, z_off_t(p.size));
    }
    if (job->takeError)
        std::rethrow_exception(job->takeError);
    return job;
}

// The header deflateInit writes at level 9: deflate, 32K window, "maximum compression".
constexpr char kZlibHeader[2] = {char(0x78), char(0xDA)};

void putLength(char* p, qint64 size) {
    const quint32 n = static_cast<quint32>(size);
    for (int i = 0; i < 4; ++i)
        p[i] = char((n >> (8 * i)) & 0xff);
}

void putAdler(char* p, uLong adler) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((adler >> (24 - 8 * i)) & 0xff);
}

// What a block of pieces deflated apart starts with (the content's length, the stream's header)
// and ends with (the content's checksum).
using BlockHead = std::array<char, 6>;
using BlockTail = std::array<char, 4>;

BlockHead blockHead(qint64 size) {
    BlockHead head;
    putLength(head.data(), size);
    std::memcpy(head.data() + 4, kZlibHeader, 2);
    return head;
}

BlockTail blockTail(uLong adler) {
    BlockTail tail;
    putAdler(tail.data(), adler);
    return tail;
}

QByteArray deflateBlock(QByteArrayView data) {
    const qsizetype count = pieceCount(data.size());
    if (count < 2)
        return deflateWhole(data);
    const PCCompressor::RangeWriter write = [data](qint64 from, qint64 n, const PCCompressor::Sink& sink) {
        sink(data.sliced(from, n));
    };
    uLong adler = 0;
    std::shared_ptr<PieceJob> job = deflatePieces(data.size(), count, write, adler);
    qsizetype total = 4 + 2 + 4;
    for (const Piece& p : job->pieces)
        total += p.out.size();
    QByteArray out(total, Qt::Uninitialized);
    char* o = out.data() + 4;
    std::memcpy(o, kZlibHeader, 2);
    o += 2;
    for (const Piece& p : job->pieces) {
        std::memcpy(o, p.out.constData(), size_t(p.out.size()));
        o += p.out.size();
    }
    putAdler(o, adler);
    return out;
}

// Two Base64 characters for each twelve bits, from one table.
struct Base64Pairs {
    char16_t v[4096][2];
    constexpr Base64Pairs() : v() {
        for (int i = 0; i < 4096; ++i) {
            v[i][0] = char16_t(kAlphabet[i >> 6]);
            v[i][1] = char16_t(kAlphabet[i & 63]);
        }
    }
};
constexpr Base64Pairs kBase64Pairs;

// Base64 in the system's text form written as UTF-16 straight into its final place, fed in
// parts of any length: a line end after every 76 characters.
class Base64Writer {
public:
    Base64Writer(char16_t* out, QStringView lineEnd) : o_(out), lineEnd_(lineEnd) {}

    // Where the next character goes; the text may be moved meanwhile and the writer told so.
    char16_t* out() const { return o_; }
    void moveTo(char16_t* out) { o_ = out; }

    // The length of the text of that many bytes.
    static qsizetype length(qint64 bytes, QStringView lineEnd) {
        const qsizetype chars = qsizetype((bytes + 2) / 3 * 4);
        return chars + chars / 76 * lineEnd.size();
    }

    void put(QByteArrayView part) {
        const unsigned char* s = reinterpret_cast<const unsigned char*>(part.data());
        const unsigned char* end = s + part.size();
        while (carried_ > 0 && carried_ < 3 && s < end)
            carry_[carried_++] = *s++;
        if (carried_ == 3) {
            quad((quint32(carry_[0]) << 16) | (quint32(carry_[1]) << 8) | carry_[2]);
            carried_ = 0;
        }
        // Whole lines from the next line's start on: 57 bytes are 76 characters.
        if (carried_ == 0) {
            for (; column_ != 0 && end - s >= 3; s += 3)
                quad((quint32(s[0]) << 16) | (quint32(s[1]) << 8) | s[2]);
            for (; column_ == 0 && end - s >= 57; s += 57) {
                for (int g = 0; g < 19; ++g)
                    pairs(o_ + 4 * g, (quint32(s[3 * g]) << 16) | (quint32(s[3 * g + 1]) << 8) | s[3 * g + 2]);
                o_ += 76;
                endLine();
            }
        }
        for (; end - s >= 3; s += 3)
            quad((quint32(s[0]) << 16) | (quint32(s[1]) << 8) | s[2]);
        while (s < end)
            carry_[carried_++] = *s++;
    }

    // The last group, padded; a line that ends exactly on 76 characters has its line end too.
    void finish() {
        if (carried_ == 0)
            return;
        quint32 v = quint32(carry_[0]) << 16;
        if (carried_ == 2)
            v |= quint32(carry_[1]) << 8;
        o_[0] = char16_t(kAlphabet[(v >> 18) & 63]);
        o_[1] = char16_t(kAlphabet[(v >> 12) & 63]);
        o_[2] = carried_ == 2 ? char16_t(kAlphabet[(v >> 6) & 63]) : u'=';
        o_[3] = u'=';
        advance();
        carried_ = 0;
    }

private:
    static void pairs(char16_t* o, quint32 v) {
        std::memcpy(o, kBase64Pairs.v[v >> 12], 4);
        std::memcpy(o + 2, kBase64Pairs.v[v & 0xFFF], 4);
    }

    void quad(quint32 v) {
        pairs(o_, v);
        advance();
    }
    void advance() {
        o_ += 4;
        if ((column_ += 4) == 76) {
            endLine();
            column_ = 0;
        }
    }
    void endLine() {
        if (!lineEnd_.isEmpty()) // no line ends: a null view
            std::memcpy(o_, lineEnd_.utf16(), size_t(lineEnd_.size()) * 2);
        o_ += lineEnd_.size();
    }

    char16_t* o_;
    QStringView lineEnd_;
    int column_ = 0;
    unsigned char carry_[3] = {};
    int carried_ = 0;
};

// before + the text of the block's parts + after, allocated once at its exact length; each part
// is let go as soon as it is written.
QString textOf(std::vector<QByteArray>& parts, QStringView before, QStringView lineEnd, QStringView after) {
    qint64 bytes = 0;
    for (const QByteArray& b : parts)
        bytes += b.size();
    const qsizetype length = Base64Writer::length(bytes, lineEnd);
    QString text(before.size() + length + after.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(text.data());
    // An empty before or after may be a null view, which memcpy must not be given.
    if (!before.isEmpty())
        std::memcpy(o, before.utf16(), size_t(before.size()) * 2);
    Base64Writer w(o + before.size(), lineEnd);
    for (QByteArray& b : parts) {
        w.put(b);
        b = QByteArray();
    }
    w.finish();
    if (!after.isEmpty())
        std::memcpy(o + before.size() + length, after.utf16(), size_t(after.size()) * 2);
    return text;
}

// The compressed text written a part at a time into a text that grows to its length, so that
// the part not written yet costs nothing while the slices are still being deflated.
class TextGrower {
public:
    TextGrower(qint64 inputSize, QStringView before, QStringView lineEnd)
        : inputSize_(inputSize), lineEnd_(lineEnd), w_(nullptr, lineEnd), text_(before.toString()),
          start_(before.size()) {}

    // The compressed bytes of `input` bytes of the content.
    void put(QByteArrayView bytes, qint64 input) {
        bytes_ += bytes.size();
        input_ += input;
        const qsizetype need = start_ + Base64Writer::length(bytes_, lineEnd_);
        if (need > text_.size()) {
            const qsizetype at = written();
            if (need > text_.capacity()) {
                // A sixteenth of the whole at a time, as the input so far foretells it, and never
                // beyond it: the text moves a few times only and holds little room unused.
                qsizetype room = need;
                if (input_ > 0 && input_ < inputSize_) {
                    const double whole = double(need) * (double(inputSize_) / double(input_));
                    room = qMax(room, qsizetype(qMin(double(need) + whole / 16, whole * 1.01 + 256)));
                }
                text_.reserve(room);
            }
            text_.resize(need);
            base_ = reinterpret_cast<char16_t*>(text_.data());
            w_.moveTo(base_ + at);
        }
        w_.put(bytes);
    }

    QString finish(QStringView after) {
        w_.finish();
        const qsizetype at = written();
        text_.resize(at + after.size());
        if (!after.isEmpty())
            std::memcpy(reinterpret_cast<char16_t*>(text_.data()) + at, after.utf16(), size_t(after.size()) * 2);
        text_.squeeze();
        return std::move(text_);
    }

private:
    qsizetype written() const { return base_ ? w_.out() - base_ : start_; }

    qint64 inputSize_;
    QStringView lineEnd_;
    Base64Writer w_;
    QString text_;
    qsizetype start_;
    char16_t* base_ = nullptr;
    qint64 bytes_ = 0;
    qint64 input_ = 0;
};

} // namespace

qint64 PCCompressor::maxDecompressedSize() {
    qint64 cap = g_maxDecompressed.load(std::memory_order_relaxed);
    if (cap >= 0)
        return cap;
    // The deployment may set its own cap (bytes) in the settings store; read once.
    cap = DefaultMaxDecompressedSize;
    try {
        if (auto item = QVSettings::read(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("MAXDECOMPRESSSIZE"))) {
            bool ok = false;
            const qint64 v = item->trimmed().toLongLong(&ok);
            if (ok && v >= 0)
                cap = v;
        }
    } catch (const std::exception& e) {
        // An unreadable store leaves the default.
        qvWarning(lcCoreBase, QStringLiteral("MAXDECOMPRESSSIZE unreadable, the default holds: ") + qv::messageOf(e));
    }
    qint64 expected = -1;
    g_maxDecompressed.compare_exchange_strong(expected, cap, std::memory_order_relaxed);
    return g_maxDecompressed.load(std::memory_order_relaxed);
}

void PCCompressor::setMaxDecompressedSize(qint64 bytes) {
    g_maxDecompressed.store(bytes < 0 ? 0 : bytes, std::memory_order_relaxed);
}

QByteArray PCCompressor::compressBlock(QByteArrayView data) {
    if (data.size() > 0x7fffffff)
        throw Exception(QStringLiteral("数据超过2GB"));
    QByteArray out = deflateBlock(data);
    quint32 n = static_cast<quint32>(data.size());
    unsigned char* p = reinterpret_cast<unsigned char*>(out.data());
    p[0] = n & 0xff;
    p[1] = (n >> 8) & 0xff;
    p[2] = (n >> 16) & 0xff;
    p[3] = (n >> 24) & 0xff;
    return out;
}

QByteArray PCCompressor::decompressBlock(QByteArrayView block) {
    if (block.size() < 4)
        throw Exception(QStringLiteral("数据块不足4字节"));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(block.data());
    qint32 declared =
        static_cast<qint32>(quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24));
    if (declared < 0 || declared > maxDecompressedSize())
        throw Exception(QStringLiteral("数据长度无效(%1)").arg(declared));
    if (declared == 0)
        return QByteArray();

    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK)
        throw Exception(QStringLiteral("zlib 初始化失败"));
    zs.next_in = const_cast<Bytef*>(p + 4);
    zs.avail_in = static_cast<uInt>(block.size() - 4);

    // Grow the buffer with what the stream really yields (deflate expands at most ~1032:1),
    // so a forged length under the cap still costs no more memory than the data it carries.
    QByteArray out;
    qsizetype target = qMin<qsizetype>(declared, qMax<qsizetype>(64 * 1024, (block.size() - 4) * 8));
    out.resize(target);
    qsizetype produced = 0;
    int rc = Z_OK;
    while (produced < declared) {
        if (produced == out.size()) {
            qsizetype grown = qMin<qsizetype>(declared, out.size() * 2);
            out.resize(grown);
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out = static_cast<uInt>(out.size() - produced);
        rc = inflate(&zs, Z_NO_FLUSH);
        produced = out.size() - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs.avail_out == 0)) {
            inflateEnd(&zs);
            if (rc == Z_BUF_ERROR)
                throw Exception(QStringLiteral("数据在声明长度之前结束"));
            throw Exception(
                QStringLiteral("数据已损坏(%1)").arg(zs.msg ? QString::fromLatin1(zs.msg) : QString::number(rc)));
        }
    }
    inflateEnd(&zs);
    if (produced != declared)
        throw Exception(QStringLiteral("数据在声明长度之前结束"));
    out.resize(declared);
    return out;
}

QByteArray PCCompressor::encodeBase64(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    const qsizetype chars = (n + 2) / 3 * 4;
    QByteArray out(chars + chars / 76 * 2, Qt::Uninitialized);
    char* o = out.data();
    const unsigned char* s = reinterpret_cast<const unsigned char*>(bytes.data());
    auto quad = [&o](quint32 v) {
        o[0] = kAlphabet[(v >> 18) & 63];
        o[1] = kAlphabet[(v >> 12) & 63];
        o[2] = kAlphabet[(v >> 6) & 63];
        o[3] = kAlphabet[v & 63];
        o += 4;
    };
    // Whole lines: 57 bytes give 76 characters, then CR LF.
    qsizetype i = 0;
    for (; i + 57 <= n; i += 57) {
        for (qsizetype j = i; j < i + 57; j += 3)
            quad((quint32(s[j]) << 16) | (quint32(s[j + 1]) << 8) | s[j + 2]);
        *o++ = '\r';
        *o++ = '\n';
    }
    for (; i + 2 < n; i += 3)
        quad((quint32(s[i]) << 16) | (quint32(s[i + 1]) << 8) | s[i + 2]);
    if (i < n) {
        quint32 v = quint32(s[i]) << 16;
        if (i + 1 < n)
            v |= quint32(s[i + 1]) << 8;
        quad(v);
        o[-1] = '=';
        if (i + 1 == n)
            o[-2] = '=';
    }
    // A last partial line that ends exactly on 76 characters has its line break too.
    if (n % 57 != 0 && chars % 76 == 0) {
        *o++ = '\r';
        *o++ = '\n';
    }
    out.truncate(o - out.data());
    return out;
}

QByteArray PCCompressor::decodeBase64(QByteArrayView text) {
    QByteArray out(text.size() / 4 * 3 + 3, Qt::Uninitialized);
    char* o = out.data();
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = s + text.size();
    quint32 acc = 0;
    int bits = 0;
    while (s < end) {
        // Four alphabet characters on a group boundary: three bytes at once.
        if (bits == 0 && end - s >= 4) {
            const int a = kDecode.v[s[0]], b = kDecode.v[s[1]], c = kDecode.v[s[2]], d = kDecode.v[s[3]];
            if ((a | b | c | d) >= 0) {
                const quint32 v = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | quint32(d);
                o[0] = char(v >> 16);
                o[1] = char(v >> 8);
                o[2] = char(v);
                o += 3;
                s += 4;
                continue;
            }
        }
        const int v = kDecode.v[*s++];
        if (v < 0)
            continue;
        acc = (acc << 6) | quint32(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *o++ = static_cast<char>((acc >> bits) & 0xff);
        }
    }
    out.truncate(o - out.data());
    return out;
}

void PCCompressor::CompressStream(QBuffer& source, QBuffer& dest) {
    ensureOpen(source);
    ensureOpen(dest);
    source.seek(0);
    dest.seek(0);
    QByteArray block = compressBlock(source.data());
    if (dest.write(block) != block.size())
        throw Exception(QStringLiteral("无法写入内存流"));
    dest.seek(0);
}

void PCCompressor::DecompressStream(QBuffer& source, QBuffer& dest) {
    ensureOpen(source);
    ensureOpen(dest);
    source.seek(0);
    dest.seek(0);
    QByteArray data = decompressBlock(source.data());
    if (dest.write(data) != data.size())
        throw Exception(QStringLiteral("无法写入内存流"));
}

QByteArray PCCompressor::compressBytes(QByteArrayView data) {
    return wrapped(kCompressError, [&] { return encodeBase64(compressBlock(data)); });
}

QByteArray PCCompressor::decompressBytes(QByteArrayView compressedText) {
    return wrapped(kDecompressError, [&] { return decompressBlock(decodeBase64(compressedText)); });
}

QString PCCompressor::CompressString(const QString& text) {
    return QString::fromLatin1(compressBytes(qv::toGB(text)));
}

QString PCCompressor::DecompressString(const QString& text) {
    return qv::fromGB(decompressBytes(text.toLatin1()));
}

QString PCCompressor::CompressBinFileToString(const QString& fileName) {
    return wrapped(kCompressError,
                   [&] { return QString::fromLatin1(encodeBase64(compressBlock(readWholeFile(fileName)))); });
}

void PCCompressor::DeCompressStringToBinFile(const QString& fileName, const QString& text) {
    wrapped(kDecompressError, [&] { writeWholeFile(fileName, decompressBlock(decodeBase64(text.toLatin1()))); });
}

void PCCompressor::CompressStringToBinFile(const QString& fileName, const QString& text) {
    wrapped(kCompressError, [&] { writeWholeFile(fileName, compressBlock(qv::toGB(text))); });
}

QString PCCompressor::DeCompressBinFileToString(const QString& fileName) {
    return wrapped(kDecompressError, [&] { return qv::fromGB(decompressBlock(readWholeFile(fileName))); });
}

QString PCCompressor::compressToText(qint64 size, const RangeWriter& write, QStringView before, QStringView lineEnd,
                                     QStringView after, const std::function<void()>& written,
                                     const std::function<void(qint64)>& readUpTo,
                                     const std::function<void(qint64, qint64, qint64)>& readWithin) {
    return wrapped(kCompressError, [&] {
        if (size > 0x7fffffff)
            throw Exception(QStringLiteral("数据超过2GB"));
        const qsizetype count = pieceCount(size);
        if (count < 2) {
            std::vector<QByteArray> parts;
            {
                QByteArray data;
                data.reserve(qsizetype(size));
                write(0, size, [&data](QByteArrayView part) { data.append(part); });
                parts.push_back(compressBlock(data));
            }
            if (written)
                written();
            return textOf(parts, before, lineEnd, after);
        }
        if (written) {
            // The slices are held as deflated bytes until the content is let go, and only then
            // made into the text: the block is a few times smaller than its text.
            uLong adler = 0;
            std::function<void(Piece&)> read;
            if (readUpTo)
                read = [&readUpTo](Piece& p) { readUpTo(p.from + p.size); };
            const std::shared_ptr<PieceJob> job = deflatePieces(size, count, write, adler, std::move(read),
                                                                readUpTo ? ReadWithin(readWithin) : ReadWithin());
            written();
            std::vector<QByteArray> parts;
            parts.reserve(job->pieces.size() + 2);
            const BlockHead head = blockHead(size);
            parts.emplace_back(head.data(), qsizetype(head.size()));
            for (Piece& p : job->pieces)
                parts.push_back(std::move(p.out));
            const BlockTail tail = blockTail(adler);
            parts.emplace_back(tail.data(), qsizetype(tail.size()));
            return textOf(parts, before, lineEnd, after);
        }
        // Each slice is written into the text as soon as it and every one before it are done,
        // and let go: the text grows while the later slices are still being deflated.
        TextGrower text(size, before, lineEnd);
        const BlockHead head = blockHead(size);
        text.put(QByteArrayView(head.data(), qsizetype(head.size())), 0);
        uLong adler = 0;
        deflatePieces(size, count, write, adler, [&text](Piece& p) {
            text.put(p.out, p.size);
            p.out = QByteArray();
        });
        const BlockTail tail = blockTail(adler);
        text.put(QByteArrayView(tail.data(), qsizetype(tail.size())), 0);
        return text.finish(after);
    });
}

// ---- reading a compressed text a part at a time ----

namespace {

[[noreturn]] void failDecompress(const QString& cause) {
    throw Exception(kDecompressError + cause);
}

// Decoded bytes handed to inflate at a time.
constexpr qsizetype kDecodedPart = 32 * 1024;

// Inflating ahead of the reader: parts of this size, so many at most held at once, for contents
// of at least this size (below it a helper costs more than it saves). Three parts let the helper
// go on while the reader holds one and the next waits for it; together they take less than the
// run the table's reader would copy the content into otherwise.
constexpr qsizetype kAheadPart = 20 * 1024;
constexpr int kAheadParts = 3;
constexpr qint64 kMinAhead = 1024 * 1024;
// How long a reader waits for a started helper to take its content before inflating it itself:
// the pool's helper may have taken another reader's content instead.
constexpr std::chrono::milliseconds kHelperWait{2};

} // namespace

struct PCCompressor::TextReader::State {
    const char16_t* p = nullptr;
    const char16_t* end = nullptr;
    bool escaped = false;
    quint32 acc = 0;
    int bits = 0;
    std::unique_ptr<unsigned char[]> in;
    z_stream zs{};
    bool inflating = false;
    bool textDone = false;
    bool ended = false; // inflate has met the stream's end
    qint64 declared = 0;
    qint64 produced = 0;
    // A text the reader took: held while it is read as text, or decoded whole into parts.
    QString owner;
    bool decoded = false;
    std::vector<std::unique_ptr<unsigned char[]>> parts;
    std::vector<qsizetype> partSizes;
    size_t nextPart = 0;

    ~State() {
        if (inflating)
            inflateEnd(&zs);
    }

    // Decodes up to max bytes of the Base64 text, skipping what is outside the alphabet as
    // decodeBase64 does (and, escaped, the character references of the line ends).
    qsizetype decode(unsigned char* to, qsizetype max) {
        unsigned char* o = to;
        unsigned char* const stop = to + max;
        while (p < end && o < stop) {
            if (bits == 0 && end - p >= 4 && stop - o >= 3 && (p[0] | p[1] | p[2] | p[3]) < 0x100) {
                const int a = kDecode.v[p[0]], b = kDecode.v[p[1]], c = kDecode.v[p[2]], d = kDecode.v[p[3]];
                if ((a | b | c | d) >= 0) {
                    const quint32 v = (quint32(a) << 18) | (quint32(b) << 12) | (quint32(c) << 6) | quint32(d);
                    o[0] = static_cast<unsigned char>(v >> 16);
                    o[1] = static_cast<unsigned char>(v >> 8);
                    o[2] = static_cast<unsigned char>(v);
                    o += 3;
                    p += 4;
                    continue;
                }
            }
            const char16_t ch = *p++;
            if (escaped && ch == u'&') {
                while (p < end && *p++ != u';') {
                }
                continue;
            }
            const int v = ch < 0x100 ? kDecode.v[ch] : -1;
            if (v < 0)
                continue;
            acc = (acc << 6) | quint32(v);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                *o++ = static_cast<unsigned char>((acc >> bits) & 0xff);
            }
        }
        return o - to;
    }

    // Gives inflate the next input, when there is more: the next decoded part, or the next
    // stretch of the text decoded now.
    void feed() {
        if (textDone)
            return;
        qsizetype n = 0;
        if (decoded) {
            // The part inflate has used up goes now.
            if (nextPart > 0)
                parts[nextPart - 1].reset();
            if (nextPart < parts.size()) {
                zs.next_in = parts[nextPart].get();
                n = partSizes[nextPart++];
            }
        } else {
            n = decode(in.get(), kDecodedPart);
            zs.next_in = in.get();
        }
        textDone = n == 0;
        zs.avail_in = static_cast<uInt>(n);
    }

    // Inflates what is left of the stream once the declared content has all been given: the end
    // of its last block and the check sum of the whole, which may lie in input not yet fed when
    // the content ends. Damage that still inflates (a stored block's bytes, for one) shows only
    // there. A text that runs out first, or whose stream goes on past the declared length, is
    // read as it always was.
    void checkRest() {
        unsigned char scratch[256];
        for (;;) {
            if (zs.avail_in == 0)
                feed();
            zs.next_out = scratch;
            zs.avail_out = sizeof scratch;
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_STREAM_END || rc == Z_BUF_ERROR || zs.avail_out < sizeof scratch)
                return;
            if (rc != Z_OK)
                failDecompress(
                    QStringLiteral("数据已损坏(%1)").arg(zs.msg ? QString::fromLatin1(zs.msg) : QString::number(rc)));
        }
    }

    // Up to max next bytes of the content into to; 0 once it is all read.
    qsizetype read(char* to, qsizetype max) {
        max = qsizetype(qMin<qint64>(max, declared - produced));
        if (max <= 0)
            return 0;
        zs.next_out = reinterpret_cast<Bytef*>(to);
        zs.avail_out = static_cast<uInt>(max);
        while (zs.avail_out > 0) {
            if (zs.avail_in == 0)
                feed();
            const int rc = inflate(&zs, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                if (produced + (max - qsizetype(zs.avail_out)) < declared)
                    failDecompress(QStringLiteral("数据在声明长度之前结束"));
                ended = true;
                break;
            }
            if (rc == Z_BUF_ERROR && textDone)
                failDecompress(QStringLiteral("数据在声明长度之前结束"));
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                failDecompress(
                    QStringLiteral("数据已损坏(%1)").arg(zs.msg ? QString::fromLatin1(zs.msg) : QString::number(rc)));
        }
        const qsizetype got = max - qsizetype(zs.avail_out);
        produced += got;
        if (produced == declared) {
            if (!ended)
                checkRest();
            // Nothing more is inflated: its state and input go now, not with the reader.
            inflateEnd(&zs);
            inflating = false;
            in.reset();
            parts.clear();
            owner = QString();
        }
        return got;
    }
};

// The content inflated ahead of its reader by one helper, in a ring of parts. The reader takes
// the full parts in order and gives each back when it needs the next; the helper fills the
// free ones. The state is used only by whoever holds the content.
struct PCCompressor::TextReader::Ahead {
    enum Holder { Nobody, Helper, Reader };
    State* state = nullptr;
    std::mutex m;
    std::condition_variable cv;
    Holder holder = Nobody;
    bool stop = false;        // the reader is gone or going: the helper leaves
    bool helperGone = false;  // the helper no longer touches the state
    bool done = false;        // no part follows the full ones
    std::exception_ptr error; // what stopped the inflating, raised once the full parts are taken
    std::unique_ptr<char[]> parts[kAheadParts];
    qsizetype lengths[kAheadParts] = {};
    int first = 0; // the oldest full part
    int full = 0;

    // The helper's part: inflates into the free parts until the end, an error or the stop.
    void work() {
        for (;;) {
            int slot = 0;
            {
                std::unique_lock lock(m);
                cv.wait(lock, [this] { return full < kAheadParts || stop; });
                if (stop)
                    break;
                slot = (first + full) % kAheadParts;
            }
            qsizetype n = 0;
            std::exception_ptr failed;
            try {
                if (!parts[size_t(slot)])
                    parts[size_t(slot)].reset(new char[size_t(kAheadPart)]);
                n = state->read(parts[size_t(slot)].get(), kAheadPart);
            } catch (...) {
                failed = std::current_exception();
            }
            std::lock_guard lock(m);
            if (failed || n == 0) {
                error = failed;
                done = true;
                cv.notify_all();
                break;
            }
            lengths[slot] = n;
            ++full;
            cv.notify_all();
        }
        std::lock_guard lock(m);
        helperGone = true;
        cv.notify_all();
    }
};

// Readers whose content waits for a helper.
using AheadHelper = PCPoolHelper<PCCompressor::TextReader::Ahead>;

PCCompressor::TextReader::TextReader(QStringView text, bool escapedLineEnds) : d_(std::make_unique<State>()) {
    State& s = *d_;
    s.p = text.utf16();
    s.end = s.p + text.size();
    s.escaped = escapedLineEnds;
    unsigned char length[4];
    qsizetype got = 0;
    for (qsizetype n; got < 4 && (n = s.decode(length + got, 4 - got)) > 0;)
        got += n;
    if (got < 4)
        failDecompress(QStringLiteral("数据块不足4字节"));
    const qint32 declared = static_cast<qint32>(quint32(length[0]) | (quint32(length[1]) << 8) |
                                                (quint32(length[2]) << 16) | (quint32(length[3]) << 24));
    if (declared < 0 || declared > maxDecompressedSize())
        failDecompress(QStringLiteral("数据长度无效(%1)").arg(declared));
    s.declared = declared;
    if (declared == 0)
        return;
    if (inflateInit(&s.zs) != Z_OK)
        failDecompress(QStringLiteral("zlib 初始化失败"));
    s.inflating = true;
    s.in.reset(new unsigned char[size_t(kDecodedPart)]);
}

PCCompressor::TextReader::TextReader(QString&& owner, QStringView text, bool escapedLineEnds)
    : TextReader(text, escapedLineEnds) {
    State& s = *d_;
    s.owner = std::move(owner);
    if (!s.inflating || !s.owner.isDetached())
        return;
    for (;;) {
        auto part = std::make_unique<unsigned char[]>(size_t(kDecodedPart));
        const qsizetype n = s.decode(part.get(), kDecodedPart);
        if (n == 0)
            break;
        s.parts.push_back(std::move(part));
        s.partSizes.push_back(n);
    }
    s.decoded = true;
    s.in.reset();
    s.p = s.end = nullptr;
    s.owner = QString();
}

PCCompressor::TextReader::~TextReader() {
    if (!ahead_)
        return;
    std::unique_lock lock(ahead_->m);
    // No helper has taken it: none will now.
    if (!AheadHelper::helperCame(ahead_, lock, {}))
        return;
    // The helper stops after its current part and never touches the state again.
    ahead_->stop = true;
    ahead_->cv.notify_all();
    ahead_->cv.wait(lock, [this] { return ahead_->helperGone; });
}

qint64 PCCompressor::TextReader::size() const {
    return d_->declared;
}

bool PCCompressor::TextReader::nextPart() {
    Ahead& a = *ahead_;
    std::unique_lock lock(a.m);
    if (partHeld_) {
        // The part taken whole goes back to the helper.
        a.first = (a.first + 1) % kAheadParts;
        --a.full;
        partHeld_ = false;
        a.cv.notify_all();
    }
    if (!AheadHelper::helperCame(ahead_, lock, kHelperWait)) {
        // No helper came: this reader inflates its content itself, from its start.
        ahead_.reset();
        return false;
    }
    a.cv.wait(lock, [&a] { return a.full > 0 || a.done; });
    if (a.full == 0) {
        // Every part is taken: the end, or the error that stopped the inflating.
        if (a.error)
            std::rethrow_exception(a.error);
        return false;
    }
    part_ = a.parts[size_t(a.first)].get();
    partLeft_ = a.lengths[a.first];
    partHeld_ = true;
    return true;
}

qsizetype PCCompressor::TextReader::read(char* to, qsizetype max) {
    qsizetype got = 0;
    while (ahead_ && got < max) {
        if (partLeft_ == 0 && !nextPart()) {
            if (ahead_)
                return got;
            break;
        }
        const qsizetype n = qMin(max - got, partLeft_);
        std::memcpy(to + got, part_, size_t(n));
        part_ += n;
        partLeft_ -= n;
        got += n;
    }
    return got < max ? got + d_->read(to + got, max - got) : got;
}

qsizetype PCCompressor::TextReader::borrow(const char*& at) {
    if (!ahead_)
        return -1;
    if (partLeft_ == 0 && !nextPart())
        return ahead_ ? 0 : -1;
    at = part_;
    const qsizetype n = partLeft_;
    part_ += n;
    partLeft_ = 0;
    return n;
}

void PCCompressor::TextReader::readAhead() {
    if (ahead_ || d_->declared - d_->produced < kMinAhead || QThreadPool::globalInstance()->maxThreadCount() < 2)
        return;
    auto a = std::make_shared<Ahead>();
    a->state = d_.get();
    // Without a helper the content is this reader's to inflate, as without this call.
    if (AheadHelper::offer(a))
        ahead_ = std::move(a);
}
