#include "core/base/PCCompressor.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"
#include "tests/TestFixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <zlib.h>

#include <thread>
#include <vector>

namespace {

QByteArray blockOf(const QString& compressedText) {
    return PCCompressor::decodeBase64(compressedText.toLatin1());
}

// A hand-made block: any declared length over any zlib stream.
QString forgedText(qint32 declared, const QByteArray& payload) {
    QByteArray block = PCCompressor::compressBlock(payload);
    quint32 d = quint32(declared);
    for (int i = 0; i < 4; ++i)
        block[i] = char((d >> (8 * i)) & 0xff);
    return QString::fromLatin1(PCCompressor::encodeBase64(block));
}

void expectDecompressError(const QString& text) {
    try {
        PCTools::DeCompressStrForWS(text);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("解压错误"))) << e.what();
    }
}

} // namespace

TEST(PCCompressor, RoundTripsTextsThroughEveryForm) {
    const QString texts[] = {QString(), QStringLiteral("a"), QStringLiteral("中文与 ASCII 混合 <COMMANDS/>"),
                             QString(5000, QLatin1Char('x')) + QStringLiteral("尾")};
    for (const QString& t : texts) {
        EXPECT_EQ(PCTools::DeCompressStrForWS(PCTools::CompressStrForWS(t)), t);
        EXPECT_EQ(PCTools::DeCompressStr(PCTools::CompressStr(t)), t);
        EXPECT_EQ(PCTools::DecryptStr(PCTools::EncryptStr(t)), t);
    }
}

TEST(PCCompressor, BlockHeaderIsLittleEndianByteLengthThenZlib) {
    QString text(300, QLatin1Char('a'));
    QByteArray block = blockOf(PCTools::CompressStr(text));
    ASSERT_GE(block.size(), 6);
    EXPECT_EQ(block.left(4), QByteArray::fromHex("2C010000"));
    // zlib header: CMF 0x78, and a header checksum that holds.
    EXPECT_EQ(quint8(block[4]), 0x78);
    EXPECT_EQ(((quint8(block[4]) << 8) | quint8(block[5])) % 31, 0);

    // The length counts GB18030 bytes, not characters.
    QByteArray cn = blockOf(PCTools::CompressStr(QStringLiteral("中文")));
    EXPECT_EQ(cn.left(4), QByteArray::fromHex("04000000"));

    QByteArray empty = blockOf(PCTools::CompressStr(QString()));
    EXPECT_EQ(empty.left(4), QByteArray::fromHex("00000000"));
    EXPECT_GT(empty.size(), 4);
}

TEST(PCCompressor, Base64LineBreaksEvery76Characters) {
    struct Case {
        int bytes;
        QByteArray expectTail;
        int length;
    } cases[] = {
        {57, "\r\n", 78},
        {58, "==", 82},
        {0, "", 0},
        {114, "\r\n", 156},
    };
    for (const auto& c : cases) {
        QByteArray in(c.bytes, '\xAB');
        QByteArray out = PCCompressor::encodeBase64(in);
        EXPECT_EQ(out.size(), c.length) << c.bytes;
        EXPECT_TRUE(out.endsWith(c.expectTail)) << c.bytes;
        EXPECT_EQ(out.count('\n'), c.bytes * 4 / 3 / 76) << c.bytes;
        EXPECT_EQ(PCCompressor::decodeBase64(out), in);
        EXPECT_EQ(QByteArray::fromBase64(QByteArray(out).replace("\r\n", "")), in);
    }
}

TEST(PCCompressor, Base64IsStandardBase64BrokenIntoLinesAtEveryLength) {
    for (int n = 0; n <= 240; ++n) {
        QByteArray in(n, '\0');
        for (int i = 0; i < n; ++i)
            in[i] = char(i * 37 + n);
        QByteArray expected;
        const QByteArray plain = in.toBase64();
        for (qsizetype at = 0; at < plain.size(); at += 76) {
            expected += plain.mid(at, 76);
            if (at + 76 <= plain.size())
                expected += "\r\n";
        }
        EXPECT_EQ(PCCompressor::encodeBase64(in), expected) << n;
        EXPECT_EQ(PCCompressor::decodeBase64(expected), in) << n;
    }
}

TEST(PCCompressor, ReaderIgnoresLineBreaksAndBlanks) {
    // Random digits compress poorly, so the text spans several lines.
    QString text = PCTools::RandomNumber(400) + QStringLiteral("测试");
    QString compressed = PCTools::CompressStrForWS(text);
    ASSERT_TRUE(compressed.contains(QStringLiteral("\r\n")));
    QString plain = QString(compressed).remove(QStringLiteral("\r"));
    QString joined = QString(compressed).remove(QRegularExpression(QStringLiteral("\\s")));
    QString spaced = joined;
    for (int i = spaced.size() - 10; i > 0; i -= 10)
        spaced.insert(i, QStringLiteral(" \n"));
    for (const QString& variant : {plain, joined, spaced})
        EXPECT_EQ(PCTools::DeCompressStrForWS(variant), text);
}

TEST(PCCompressor, DeclaredLengthIsEnforced) {
    QByteArray payload("0123456789");
    // Smaller declared length: only that many bytes.
    EXPECT_EQ(PCTools::DeCompressStr(forgedText(4, payload)), QStringLiteral("0123"));
    // Larger than the stream holds, negative, beyond the cap, damaged or too short: refused.
    expectDecompressError(forgedText(11, payload));
    expectDecompressError(forgedText(-1, payload));
    expectDecompressError(forgedText(qint32(0x80000000u), payload));
    expectDecompressError(QStringLiteral("AAAA"));
    expectDecompressError(QStringLiteral("not base64 at all!"));
    QByteArray block = blockOf(PCTools::CompressStr(QStringLiteral("hello hello hello")));
    block[block.size() - 3] = char(block[block.size() - 3] ^ 0x55);
    expectDecompressError(QString::fromLatin1(PCCompressor::encodeBase64(block)));
}

TEST(PCCompressor, CapIsConfigurable) {
    const qint64 old = PCCompressor::maxDecompressedSize();
    QString text(1000, QLatin1Char('q'));
    QString c = PCTools::CompressStrForWS(text);
    PCCompressor::setMaxDecompressedSize(999);
    expectDecompressError(c);
    PCCompressor::setMaxDecompressedSize(1000);
    EXPECT_EQ(PCTools::DeCompressStrForWS(c), text);
    PCCompressor::setMaxDecompressedSize(old);
    // A declared length under the cap but far beyond the data costs no large allocation and fails.
    expectDecompressError(forgedText(200 * 1024 * 1024, QByteArray("tiny")));
}

TEST(PCCompressor, StreamsFollowThePositionRules) {
    QBuffer src, dst, back;
    src.open(QIODevice::ReadWrite);
    src.write("stream content");
    // Position at the end: the whole content is compressed regardless.
    PCCompressor::CompressStream(src, dst);
    EXPECT_EQ(dst.pos(), 0);
    EXPECT_EQ(dst.data().left(4), QByteArray::fromHex("0E000000"));
    PCCompressor::DecompressStream(dst, back);
    EXPECT_EQ(back.data(), QByteArray("stream content"));
    EXPECT_EQ(back.pos(), 14);
    // Errors of the stream forms pass unwrapped.
    QBuffer bad, out;
    bad.setData(QByteArray("\x01\x00", 2));
    try {
        PCCompressor::DecompressStream(bad, out);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_FALSE(e.message().startsWith(QStringLiteral("解压错误")));
    }
}

TEST(PCCompressor, Files) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("blob.bin"));
    QByteArray bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.append(char(i * 7));
    {
        QFile f(bin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString text = PCTools::CompressBinFileToString(bin);
    const QString copy = dir.filePath(QStringLiteral("copy.bin"));
    PCTools::DeCompressStringToBinFile(copy, text);
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);

    const QString cache = dir.filePath(QStringLiteral("def.cmp"));
    PCCompressor::CompressStringToBinFile(cache, QStringLiteral("<ENTITY 名称='x'/>"));
    EXPECT_EQ(PCCompressor::DeCompressBinFileToString(cache), QStringLiteral("<ENTITY 名称='x'/>"));

    try {
        PCTools::CompressBinFileToString(dir.filePath(QStringLiteral("missing")));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("压缩错误")));
    }
    try {
        PCCompressor::DeCompressBinFileToString(dir.filePath(QStringLiteral("missing")));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("解压错误")));
    }
}

TEST(PCToolsTransforms, EncodeDecodeRandomAndHalves) {
    const QString t = QStringLiteral("表格布局 layout");
    EXPECT_EQ(PCTools::EncodeStr(t, 0), t);
    EXPECT_EQ(PCTools::DecodeStr(t, -1), t);
    EXPECT_EQ(PCTools::EncodeStr(QStringLiteral("abc"), 1), QStringLiteral("YWJj"));
    EXPECT_EQ(PCTools::DecodeStr(PCTools::EncodeStr(t, 3), 3), t);

    EXPECT_EQ(PCTools::RandomNumber(0), QString());
    QString r = PCTools::RandomNumber(6);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(r).hasMatch()) << r.toStdString();

    struct Case {
        QString in, out;
    } cases[] = {{"", ""}, {"a", "a"}, {"ab", "ba"}, {"abcdef", "defabc"}, {"abcde", "cdeab"}};
    for (const auto& c : cases) {
        EXPECT_EQ(PCTools::ReverseSeparationStr(c.in), c.out);
        EXPECT_EQ(PCTools::DeReverseSeparationStr(c.out), c.in);
    }
}

namespace {

// Table-like content: repeated row texts with counters, and a stretch of noise that deflate
// cannot shrink, so the stream has both kinds of blocks.
QByteArray sampleBytes(qsizetype size, quint32 seed) {
    QByteArray out;
    out.reserve(size + 64);
    quint32 x = seed;
    while (out.size() < size) {
        x = x * 1664525u + 1013904223u;
        if ((x >> 24) % 64 == 0) {
            for (int i = 0; i < 100; ++i) {
                x = x * 1664525u + 1013904223u;
                out.append(char(x >> 24));
            }
        } else {
            out.append("SO").append(QByteArray::number(x % 100000)).append(" 客户有限公司 备注 remark ");
        }
    }
    out.truncate(size);
    return out;
}

// The block's zlib stream is one whole stream: a plain uncompress reads all of it and gives
// the input back.
void expectPlainZlib(const QByteArray& block, const QByteArray& input) {
    ASSERT_GE(block.size(), 6);
    const quint32 declared = quint32(quint8(block[0])) | quint32(quint8(block[1])) << 8 |
                             quint32(quint8(block[2])) << 16 | quint32(quint8(block[3])) << 24;
    EXPECT_EQ(declared, quint32(input.size()));
    QByteArray back(input.size() + 1, '\0');
    uLongf backLen = uLongf(back.size());
    uLong sourceLen = uLong(block.size() - 4);
    ASSERT_EQ(uncompress2(reinterpret_cast<Bytef*>(back.data()), &backLen,
                          reinterpret_cast<const Bytef*>(block.constData() + 4), &sourceLen),
              Z_OK);
    EXPECT_EQ(sourceLen, uLong(block.size() - 4));
    back.truncate(qsizetype(backLen));
    EXPECT_TRUE(back == input);
}

} // namespace

TEST(PCCompressor, TextsOfTheEarlierWriterReadAndSmallInputsCompressToTheSameText) {
    const QByteArray packet = fixtureBytes("packets/every-type.qvtp");
    const QByteArray text = fixtureBytes("packets/every-type.txt");
    EXPECT_EQ(PCCompressor::decompressBytes(text), packet);
    EXPECT_EQ(PCCompressor::compressBytes(packet), text);
    expectPlainZlib(blockOf(QString::fromLatin1(text)), packet);
}

TEST(PCCompressor, LargeInputsAreOneStandardZlibStream) {
    const qsizetype piece = 256 * 1024;
    const qsizetype sizes[] = {2 * piece - 1, 2 * piece, 2 * piece + 1, 9 * piece + 12345};
    for (qsizetype size : sizes) {
        SCOPED_TRACE(size);
        const QByteArray input = sampleBytes(size, quint32(size));
        const QByteArray block = PCCompressor::compressBlock(input);
        EXPECT_EQ(block.mid(4, 2), QByteArray::fromHex("78DA"));
        EXPECT_LT(block.size(), input.size() / 4);
        expectPlainZlib(block, input);
        EXPECT_TRUE(PCCompressor::decompressBlock(block) == input);
        // Damage in the middle is found.
        QByteArray bad = block;
        bad[bad.size() / 2] = char(bad[bad.size() / 2] ^ 0x10);
        EXPECT_THROW(PCCompressor::decompressBlock(bad), Exception);
    }
    // A long text through the text forms.
    const QString text = QString::fromUtf8(sampleBytes(3 * piece, 7).toBase64()) + QStringLiteral("中文尾");
    EXPECT_EQ(PCTools::DeCompressStrForWS(PCTools::CompressStrForWS(text)), text);
}

TEST(PCCompressor, ConcurrentCallersEachGetTheirOwnStream) {
    std::vector<QByteArray> inputs, blocks(6);
    for (int i = 0; i < 6; ++i)
        inputs.push_back(sampleBytes(700 * 1024 + i, quint32(i)));
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] { blocks[size_t(i)] = PCCompressor::compressBlock(inputs[size_t(i)]); });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 6; ++i)
        expectPlainZlib(blocks[size_t(i)], inputs[size_t(i)]);
}

namespace {

// The content handed out by ranges in parts of an odd size, as a table packet's writer does.
PCCompressor::RangeWriter writerOf(const QByteArray& input) {
    return [&input](qint64 from, qint64 count, const PCCompressor::Sink& sink) {
        for (qint64 at = from; at < from + count; at += 1000)
            sink(QByteArrayView(input).sliced(at, qMin<qint64>(1000, from + count - at)));
    };
}

// What a text reader gives, read in parts of an odd size, inflating ahead of the reads or not;
// the error text when it fails.
// Taken: the reader is given a copy of the text that no one else holds, to let go.
QString readAll(QStringView text, bool escaped, QByteArray& out, bool ahead = false, bool taken = false) {
    try {
        std::unique_ptr<PCCompressor::TextReader> made;
        if (taken) {
            QString own = text.toString();
            const QStringView view(own);
            made = std::make_unique<PCCompressor::TextReader>(std::move(own), view, escaped);
        } else {
            made = std::make_unique<PCCompressor::TextReader>(text, escaped);
        }
        PCCompressor::TextReader& reader = *made;
        if (ahead)
            reader.readAhead();
        out.resize(qsizetype(reader.size()));
        qsizetype got = 0;
        for (qsizetype n; (n = reader.read(out.data() + got, qMin<qsizetype>(777, out.size() - got))) > 0;)
            got += n;
        out.truncate(got);
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// The compressor's slice, and contents by ranges: none, within one slice, across two and many.
constexpr qsizetype kSlice = 256 * 1024;
const qsizetype kRangeSizes[] = {0, 1, 57, 5000, 2 * kSlice + 1, 9 * kSlice + 12345};

} // namespace

TEST(PCCompressor, TextsWrittenByRangesAreTheTextsOfTheWholeAndReadBackInParts) {
    for (qsizetype size : kRangeSizes) {
        SCOPED_TRACE(size);
        const QByteArray input = sampleBytes(size, quint32(size) + 3);
        const QString whole = QString::fromLatin1(PCCompressor::compressBytes(input));
        EXPECT_EQ(PCCompressor::compressToText(size, writerOf(input), {}, u"\r\n", {}), whole);
        const QString escaped = PCCompressor::compressToText(size, writerOf(input), u"<V>", u"&#13;\n", u"</V>");
        EXPECT_EQ(escaped, QStringLiteral("<V>") + QString(whole).replace("\r\n", "&#13;\n") + QStringLiteral("</V>"));

        for (bool ahead : {false, true}) {
            SCOPED_TRACE(ahead ? "inflated ahead" : "inflated by the reader");
            QByteArray back;
            EXPECT_EQ(readAll(whole, false, back, ahead), QString());
            EXPECT_TRUE(back == input);
            EXPECT_EQ(readAll(QStringView(escaped).sliced(3, escaped.size() - 7), true, back, ahead), QString());
            EXPECT_TRUE(back == input);
        }
    }
}

TEST(PCCompressor, TextReaderFailsAsTheWholeTextFails) {
    QString damaged = QString::fromLatin1(PCCompressor::compressBytes(sampleBytes(3 * 256 * 1024, 5)));
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == u'A' ? u'B' : u'A';
    // Large enough to be inflated ahead: damaged late, cut short, and with its check sum wrong.
    const QString large = QString::fromLatin1(PCCompressor::compressBytes(sampleBytes(9 * 256 * 1024, 11)));
    QString damagedLate = large;
    damagedLate[damagedLate.size() * 7 / 8] = damagedLate[damagedLate.size() * 7 / 8] == u'A' ? u'B' : u'A';
    QByteArray badSum = blockOf(large);
    badSum[badSum.size() - 1] = char(badSum[badSum.size() - 1] ^ 1);
    const QString texts[] = {QString(),
                             QStringLiteral("not a stream"),
                             QStringLiteral("QUJD"),
                             forgedText(-1, "abc"),
                             forgedText(100, "abc"),
                             forgedText(2, "abc"),
                             forgedText(0, "abc"),
                             QString::fromLatin1(PCCompressor::compressBytes("abc")).left(12),
                             damaged,
                             QStringLiteral("中文") + QString::fromLatin1(PCCompressor::compressBytes("abc")),
                             damagedLate,
                             large.left(large.size() * 3 / 4),
                             QString::fromLatin1(PCCompressor::encodeBase64(badSum))};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        QString expected;
        QByteArray whole;
        try {
            whole = PCCompressor::decompressBytes(text.toLatin1());
        } catch (const Exception& e) {
            expected = e.message();
        }
        for (bool ahead : {false, true}) {
            SCOPED_TRACE(ahead ? "inflated ahead" : "inflated by the reader");
            QByteArray parts;
            EXPECT_EQ(readAll(text, false, parts, ahead), expected);
            if (expected.isEmpty()) {
                EXPECT_TRUE(parts == whole);
            }
        }
    }
}

// Damage that inflate still decodes into content of the declared length shows only in the
// stream's check sum, past the content's end. The readers of a compressed text feed inflate a
// part at a time, and the check sum may lie in the next part, after the content is all given:
// stored blocks (whose bytes inflate copies as they are) of the lengths around a part's end put
// it on either side. Each damaged text is refused, by both readers, as the whole text is; a
// sound one, and one whose check sum is cut off after the content, read as they always did.
TEST(PCCompressor, DamageThatStillInflatesIsFoundByTheCheckSum) {
    const auto storedBlock = [](const QByteArray& content) {
        uLongf length = compressBound(uLong(content.size()));
        QByteArray stream(qsizetype(length), Qt::Uninitialized);
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(stream.data()), &length,
                            reinterpret_cast<const Bytef*>(content.constData()), uLong(content.size()), 0),
                  Z_OK);
        stream.truncate(qsizetype(length));
        QByteArray block(4, '\0');
        for (int i = 0; i < 4; ++i)
            block[i] = char((quint32(content.size()) >> (8 * i)) & 0xff);
        return block + stream;
    };
    // A stored stream of n bytes takes n + 5 per block of at most 65535 bytes, its header and its
    // check sum, after the block's 4 bytes of length: the sizes whose check sum begins just past
    // the k-th part of 32 KB, and a few on either side. The larger ones are inflated ahead too.
    std::vector<qsizetype> sizes;
    for (const qsizetype k : {1, 33}) {
        const qsizetype blocks = (k * 32768 + 65534) / 65535;
        const qsizetype first = k * 32768 - 4 - 2 - 5 * blocks;
        for (qsizetype size = first - 8; size <= first + 8; ++size)
            sizes.push_back(size);
    }
    for (const qsizetype size : sizes) {
        SCOPED_TRACE(size);
        const QByteArray content = sampleBytes(size, quint32(size));
        const QByteArray stored = storedBlock(content);
        QByteArray damaged = stored;
        damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x10);
        const struct {
            const char* name;
            QByteArray block;
            bool sound;
        } cases[] = {
            {"sound", stored, true},
            {"a content byte flipped", damaged, false},
            {"its check sum cut off", stored.left(stored.size() - 4), true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const QString text = QString::fromLatin1(PCCompressor::encodeBase64(c.block));
            if (c.sound) {
                EXPECT_TRUE(PCCompressor::decompressBlock(c.block) == content);
            } else {
                EXPECT_THROW(PCCompressor::decompressBlock(c.block), Exception);
            }
            for (const auto& [ahead, taken] : {std::pair{false, false}, {false, true}, {true, false}}) {
                QByteArray back;
                const QString failure = readAll(text, false, back, ahead, taken);
                EXPECT_EQ(failure.isEmpty(), c.sound) << failure.toStdString();
                if (c.sound) {
                    EXPECT_TRUE(back == content);
                }
            }
        }
    }
}

// The owner of content let go is told, on the thread that reads each range and while it does, how
// far into the range the bytes are read for good: only bytes already handed out, growing, and never
// for a range whose bytes before were already told let go by readUpTo. The text stays the same.
TEST(PCCompressor, DeflatingThreadsTellHowFarIntoTheirRangesTheContentIsRead) {
    for (qsizetype size : kRangeSizes) {
        SCOPED_TRACE(size);
        const QByteArray input = sampleBytes(size, quint32(size) + 9);
        struct Range {
            qint64 end = 0;
            qint64 handed = 0;
            std::thread::id reader;
            qint64 told = 0;
        };
        std::mutex m;
        std::map<qint64, Range> ranges;
        qint64 letGoBefore = 0; // the furthest byte readUpTo was told
        int calls = 0;
        const PCCompressor::RangeWriter counted = [&](qint64 from, qint64 count, const PCCompressor::Sink& sink) {
            {
                std::lock_guard lock(m);
                ranges[from] = Range{from + count, 0, std::this_thread::get_id(), from};
            }
            writerOf(input)(from, count, [&](QByteArrayView part) {
                {
                    std::lock_guard lock(m);
                    ranges[from].handed += part.size();
                }
                sink(part);
            });
        };
        const auto readUpTo = [&](qint64 byte) {
            std::lock_guard lock(m);
            letGoBefore = std::max(letGoBefore, byte);
        };
        const auto readWithin = [&](qint64 from, qint64 upTo, qint64 end) {
            std::lock_guard lock(m);
            ++calls;
            const auto it = ranges.find(from);
            ASSERT_NE(it, ranges.end()) << from;
            Range& r = it->second;
            EXPECT_EQ(end, r.end);
            EXPECT_EQ(std::this_thread::get_id(), r.reader);
            EXPECT_GT(upTo, r.told);
            EXPECT_LE(upTo, end);
            EXPECT_LE(upTo - from, r.handed);
            EXPECT_GE(from, letGoBefore);
            r.told = upTo;
        };
        const QString text = PCCompressor::compressToText(
            size, counted, u"<V>", u"&#13;\n", u"</V>", [] {}, readUpTo, readWithin);
        EXPECT_EQ(text, PCCompressor::compressToText(size, writerOf(input), u"<V>", u"&#13;\n", u"</V>"));
        // Slices of several times the step at which a deflating thread tells.
        if (size >= 2 * kSlice) {
            EXPECT_GT(calls, 0);
        }
    }
}

TEST(PCCompressor, TextsWrittenWithTheContentLetGoAndReadersOfTakenTextsGiveTheSame) {
    for (qsizetype size : kRangeSizes) {
        SCOPED_TRACE(size);
        const QByteArray input = sampleBytes(size, quint32(size) + 7);
        // Helpers write their ranges on their own threads.
        std::atomic<qint64> handed{0};
        const PCCompressor::RangeWriter counted = [&](qint64 from, qint64 count, const PCCompressor::Sink& sink) {
            writerOf(input)(from, count, [&](QByteArrayView part) {
                handed += part.size();
                sink(part);
            });
        };
        int calls = 0;
        qint64 handedBefore = -1;
        const QString escaped = PCCompressor::compressToText(size, counted, u"<V>", u"&#13;\n", u"</V>", [&] {
            ++calls;
            handedBefore = handed.load();
        });
        EXPECT_EQ(escaped, PCCompressor::compressToText(size, writerOf(input), u"<V>", u"&#13;\n", u"</V>"));
        // Once, after the whole content was handed out.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(handedBefore, qint64(size));

        for (bool ahead : {false, true}) {
            SCOPED_TRACE(ahead ? "inflated ahead" : "inflated by the reader");
            QByteArray back;
            EXPECT_EQ(readAll(QStringView(escaped).sliced(3, escaped.size() - 7), true, back, ahead, true), QString());
            EXPECT_TRUE(back == input);
        }
    }
    // The texts that fail fail alike when taken.
    const QString large = QString::fromLatin1(PCCompressor::compressBytes(sampleBytes(9 * kSlice, 11)));
    QString damaged = large;
    damaged[damaged.size() * 7 / 8] = damaged[damaged.size() * 7 / 8] == u'A' ? u'B' : u'A';
    const QString texts[] = {QString(), QStringLiteral("QUJD"),          forgedText(100, "abc"), forgedText(0, "abc"),
                             damaged,   large.left(large.size() * 3 / 4)};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        for (bool ahead : {false, true}) {
            QByteArray viewed, taken;
            const QString error = readAll(text, false, viewed, ahead);
            EXPECT_EQ(readAll(text, false, taken, ahead, true), error);
            if (error.isEmpty()) {
                EXPECT_TRUE(taken == viewed);
            }
        }
    }
}

TEST(PCCompressor, ReadersInflatingAheadEachGetTheirOwnContentAndMayStopEarly) {
    std::vector<QByteArray> inputs;
    std::vector<QString> texts;
    for (int i = 0; i < 6; ++i) {
        inputs.push_back(sampleBytes(1500 * 1024 + i * 4099, quint32(40 + i)));
        texts.push_back(QString::fromLatin1(PCCompressor::compressBytes(inputs.back())));
    }
    // More readers at once than the pool has idle helpers: some inflate their content themselves.
    std::vector<QByteArray> outs(texts.size());
    std::vector<QString> errors(texts.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < texts.size(); ++i)
        threads.emplace_back([&, i] { errors[i] = readAll(texts[i], false, outs[i], true); });
    for (std::thread& t : threads)
        t.join();
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(errors[i], QString());
        EXPECT_TRUE(outs[i] == inputs[i]) << i;
    }
    // Readers left after their first bytes, or before any: their helpers stop, and the next
    // reader is served as ever.
    for (qsizetype taken : {qsizetype(0), qsizetype(1), qsizetype(70000), qsizetype(300000)}) {
        SCOPED_TRACE(taken);
        {
            PCCompressor::TextReader reader(texts[0], false);
            reader.readAhead();
            QByteArray part(taken, Qt::Uninitialized);
            qsizetype got = 0;
            for (qsizetype n; got < taken && (n = reader.read(part.data() + got, taken - got)) > 0;)
                got += n;
            EXPECT_EQ(got, taken);
            EXPECT_TRUE(part == inputs[0].first(taken));
        }
        QByteArray back;
        EXPECT_EQ(readAll(texts[1], false, back, true), QString());
        EXPECT_TRUE(back == inputs[1]);
    }
}
