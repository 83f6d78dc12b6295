// A workbook package as the template operator reads it: the zip package under the limits, its
// relationships, shared strings, styles, the worksheet's cells, heights, widths, breaks and
// pictures. The first byte chooses the form: even, the rest is a whole package; odd, the rest
// is the worksheet part of an otherwise sound package. A book read back is written and read
// again, and must keep its cells (less the characters XML cannot carry, which the writer drops).
#include "fuzz/FuzzSupport.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxReader.h"
#include "wrappers/QVImport/QVXlsxWriter.h"
#include "wrappers/QVImport/QVZipPackage.h"

namespace {

QVZipLimits smallLimits() {
    QVZipLimits limits;
    limits.maxEntrySize = 4 << 20;
    limits.maxTotalSize = 16 << 20;
    return limits;
}

QByteArray withSheet(const QByteArray& sheet) {
    static const std::map<QString, QByteArray> sound = [] {
        QVWorkbook book;
        book.setText(1, 1, QStringLiteral("x"));
        return QVZipPackage::read(QVXlsxWriter::write(book));
    }();
    QList<QVZipPackage::Entry> entries;
    for (const auto& [name, data] : sound)
        entries.append({name, name == QLatin1String("xl/worksheets/sheet1.xml") ? sheet : data});
    return QVZipPackage::write(entries);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QByteArray package = (data[0] & 1) ? withSheet(rest) : rest;
    QVWorkbook book;
    try {
        QVXlsxReader::read(package, book, smallLimits());
    } catch (const Exception&) {
        qvfuzz::require(book.lastRow() == 0 && book.lastColumn() == 0, "a failed read leaves the book empty");
        return 0;
    }
    if (book.lastRow() > 2000 || book.lastColumn() > 200)
        return 0; // large sheets are sound, but slow to write back
    QVWorkbook back;
    QVXlsxReader::read(QVXlsxWriter::write(book), back);
    for (int r = 1; r <= book.lastRow(); ++r)
        for (const auto& [c, cell] : book.rowCells(r)) {
            QString kept;
            for (const QChar ch : cell.text)
                if ((ch.unicode() >= 0x20 || ch == u'\t' || ch == u'\n' || ch == u'\r') && ch.unicode() != 0xFFFE &&
                    ch.unicode() != 0xFFFF)
                    kept += ch;
            qvfuzz::require(back.text(c, r) == kept, "a cell keeps its text", kept, back.text(c, r));
        }
    return 0;
}
