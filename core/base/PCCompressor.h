#pragma once
// The one compressed block format of the system: a 4-byte little-endian length of the
// uncompressed data, then a zlib stream (level 9) of exactly those bytes. Its text form is
// Base64 with CR LF after every 76 characters. Command batches, results, cached definitions,
// file and blob contents and data-set stream texts all travel in it, so both ends must agree
// on it byte for byte.
#include <QBuffer>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

class PCCompressor {
public:
    PCCompressor() = delete;

    // Memory streams. The source is read whole regardless of its position; the destination is
    // written from its beginning (it is opened read-write when it is not open yet).
    // CompressStream leaves the destination at position 0, DecompressStream after the bytes.
    // Errors pass unwrapped.
    static void CompressStream(QBuffer& source, QBuffer& dest);
    static void DecompressStream(QBuffer& source, QBuffer& dest);

    // Texts travel as GB18030 bytes inside the block; the compressed text is plain ASCII.
    // Failures raise Exception "压缩错误…" / "解压错误…" followed by the cause.
    static QString CompressString(const QString& text);
    static QString DecompressString(const QString& text);
    static QString CompressBinFileToString(const QString& fileName);
    static void DeCompressStringToBinFile(const QString& fileName, const QString& text);
    static void CompressStringToBinFile(const QString& fileName, const QString& text);
    static QString DeCompressBinFileToString(const QString& fileName);

    // Byte-level forms of the above, for callers that carry binary content (blobs, packets).
    static QByteArray compressBytes(QByteArrayView data);
    static QByteArray decompressBytes(QByteArrayView compressedText);

    // The match search the block is deflated with at level 9, as the four figures of zlib's
    // deflateTune: the lazy matching of level 9 with its search cut well short of zlib's own.
    struct DeflateSearch {
        int goodLength, maxLazy, niceLength, maxChain;
    };
    static const DeflateSearch kDeflateSearch;

    // The block itself (no Base64); errors unwrapped.
    static QByteArray compressBlock(QByteArrayView data);
    static QByteArray decompressBlock(QByteArrayView block);

    // Base64 in the system's text form: CR LF after every 76 output characters (the count runs
    // over the whole text, so a length that is a multiple of 76 ends with CR LF).
    static QByteArray encodeBase64(QByteArrayView bytes);
    // Skips every character outside the alphabet ("=" included), so any line breaking reads.
    static QByteArray decodeBase64(QByteArrayView text);

    // Content given by byte ranges: writes the bytes [from, from + count) to the sink, in order,
    // in parts of any size. It may be called on several threads at once with distinct ranges.
    using Sink = std::function<void(QByteArrayView)>;
    using RangeWriter = std::function<void(qint64 from, qint64 count, const Sink& sink)>;
    // The compressed text of `size` bytes that write gives, with lineEnd in place of CR LF,
    // between before and after: the text compressBytes gives for those bytes, written straight
    // into its place, so that neither the content nor its block is ever held whole. Failures
    // raise as compressBytes does.
    // Given written, it is called once every byte has been deflated and before the text is made,
    // so that the content's owner can let the content go first: the deflated block is then held
    // instead of the part of the text made so far, and the content and the whole text are never
    // held at once.
    // Given readUpTo as well, it is told (in order, on any of the threads, one call at a time) how
    // far the content has been read for good while the rest is still being deflated, so that the
    // owner may let the content before go early.
    // Given readWithin as well, it is told, on the thread that reads the range [from, end) and
    // while that range is still being read, that its bytes [from, upTo) are read for good: calls
    // for one range come one at a time with upTo growing, those for distinct ranges at once on
    // several threads, and readUpTo comes only for bytes before every range still being read.
    static QString compressToText(qint64 size, const RangeWriter& write, QStringView before, QStringView lineEnd,
                                  QStringView after, const std::function<void()>& written = {},
                                  const std::function<void(qint64)>& readUpTo = {},
                                  const std::function<void(qint64, qint64, qint64)>& readWithin = {});

    // The content of a compressed text read a part at a time, so that neither the block nor the
    // content is held whole. With escapedLineEnds the text is still escaped as element text
    // ("&#13;" for CR). Failures raise as decompressBytes does, those of the length already in
    // the constructor. The text must outlive the reader.
    class TextReader {
    public:
        TextReader(QStringView text, bool escapedLineEnds);
        // The same for text, a part of owner, which the reader takes: when no one else shares it,
        // its Base64 is decoded at once into the block, a part at a time, and the owner let go
        // before anything is inflated; each part of the block goes as soon as it is inflated. The
        // bytes read and the errors raised are those of the reader above.
        TextReader(QString&& owner, QStringView text, bool escapedLineEnds);
        ~TextReader();
        TextReader(const TextReader&) = delete;
        TextReader& operator=(const TextReader&) = delete;
        // The content's length, as the block declares it.
        qint64 size() const;
        // Up to max next bytes of the content into to; 0 once it is all read.
        qsizetype read(char* to, qsizetype max);
        // Called before the first read: a large content is then inflated a few parts ahead of
        // read, on a helper of the shared thread pool, while the caller uses what it has already
        // got. Without an idle helper the caller inflates it itself, as without this call. Either
        // way read gives the same bytes and raises the same errors, each in its turn.
        void readAhead();
        // After readAhead: the next bytes of the content where they lie, valid until the next read
        // or borrow. Gives their count, 0 at the end, or -1 when the content is not inflated ahead
        // after all (read then copies it).
        qsizetype borrow(const char*& at);

        // The parts inflated ahead, shared with the helper that inflates them.
        struct Ahead;

    private:
        struct State;
        // Takes the next part the helper has inflated; false at the end, or when no helper came
        // (the reader then inflates itself).
        bool nextPart();
        std::unique_ptr<State> d_;
        std::shared_ptr<Ahead> ahead_;
        // The part of the helper's output that read is taking.
        const char* part_ = nullptr;
        qsizetype partLeft_ = 0;
        bool partHeld_ = false;
    };

    // A declared length above this cap (bytes) is refused before anything is inflated, so a
    // forged header cannot make a peer allocate without bound. Taken once from the settings
    // item MAXDECOMPRESSSIZE of the product key when it is there, else 256 MiB; the setter
    // overrides both.
    static qint64 maxDecompressedSize();
    static void setMaxDecompressedSize(qint64 bytes);
    static constexpr qint64 DefaultMaxDecompressedSize = qint64(256) * 1024 * 1024;
};
