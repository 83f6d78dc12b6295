// The compressed transport block: Base64 text decoded and inflated under the size cap, whole,
// as a bare block, a part at a time and as the web service's text. What inflates must compress
// and inflate back to itself.
#include "core/base/PCCompressor.h"
#include "fuzz/FuzzSupport.h"

#include <QByteArray>
#include <QString>

#include <utility>

namespace {

// A cap small enough that the run's memory limit is never what stops a large declared size.
constexpr qint64 kCap = qint64(16) * 1024 * 1024;

char* buffer4k() {
    static char buffer[4096];
    return buffer;
}

void checkInflated(const QByteArray& content) {
    const QByteArray again = PCCompressor::decompressBytes(PCCompressor::compressBytes(content));
    qvfuzz::require(again == content, "inflated content does not compress back", QString::number(content.size()),
                    QString::number(again.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PCCompressor::setMaxDecompressedSize(kCap);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        checkInflated(PCCompressor::decompressBytes(bytes));
    } catch (const Exception&) {
    }
    try {
        const QByteArray content = PCCompressor::decompressBlock(bytes);
        qvfuzz::require(content.size() <= kCap, "a block inflated beyond the cap", QString::number(content.size()));
    } catch (const Exception&) {
    }
    const QString input = qvfuzz::text(data, size);
    for (bool escaped : {false, true}) {
        try {
            PCCompressor::TextReader reader(input, escaped);
            char buffer[4096];
            qint64 total = 0;
            for (qsizetype n; (n = reader.read(buffer, sizeof buffer)) > 0;)
                total += n;
            qvfuzz::require(total <= kCap, "a text read beyond the cap", QString::number(total));
        } catch (const Exception&) {
        }
        // Inflated ahead, taken in place and copied by turns: the same bytes in the same order.
        QByteArray whole;
        bool wholeFailed = false;
        try {
            PCCompressor::TextReader reader(input, escaped);
            for (qsizetype n; (n = reader.read(buffer4k(), 4096)) > 0;)
                whole.append(buffer4k(), n);
        } catch (const Exception&) {
            whole = QByteArray();
            wholeFailed = true;
        }
        // Taken from a text of its own, decoded first and the text let go: the same bytes, and a
        // failure where the text read in place fails.
        QByteArray taken;
        bool takenFailed = false;
        try {
            QString owned(input.constData(), input.size());
            const QStringView view(owned);
            PCCompressor::TextReader reader(std::move(owned), view, escaped);
            for (qsizetype n; (n = reader.read(buffer4k(), 4096)) > 0;)
                taken.append(buffer4k(), n);
        } catch (const Exception&) {
            takenFailed = true;
        }
        qvfuzz::require(takenFailed == wholeFailed && (wholeFailed || taken == whole), "a taken text reads otherwise",
                        QString::number(taken.size()), QString::number(whole.size()));
        try {
            PCCompressor::TextReader reader(input, escaped);
            reader.readAhead();
            QByteArray ahead;
            for (bool lent = true;; lent = !lent) {
                const char* at = nullptr;
                qsizetype n = lent ? reader.borrow(at) : -1;
                if (n < 0) {
                    n = reader.read(buffer4k(), 4096);
                    at = buffer4k();
                }
                if (n == 0)
                    break;
                ahead.append(at, n);
            }
            qvfuzz::require(ahead == whole, "content read ahead differs", QString::number(ahead.size()),
                            QString::number(whole.size()));
        } catch (const Exception&) {
        }
    }
    try {
        PCTools::DeCompressStrForWS(input);
    } catch (const Exception&) {
    }
    return 0;
}
