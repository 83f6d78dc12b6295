/*
 * Turns one document table into the bytes of an .xlsx file, held wholly in memory. Build hands a
 * ZipWriter four fixed XML texts that declare the package and its single sheet, then the sheet's
 * own XML made from the table. In the sheet each cell is an inline string that went through
 * escaped, so no table of shared strings is needed. The zip writer appends a record per part and
 * remembers where it began; finish then closes the package with a directory built from those
 * notes, so parts have to be added before it.
 */
#include "client/base/documents/PPDocWorkbook.h"

#include "client/base/documents/PPDocFormula.h"
#include "platform/Exception.h"

#include <QDateTime>
#include <QList>

#include <zlib.h>

namespace {

// A zip package of deflated entries, written in one pass (sizes known before each entry).
class ZipWriter {
public:
    // The checksum and the plain size describe the data before compression, the packed size the
    // data after it; an unpacking program checks its result against the first two.
    void add(const QByteArray& name, const QByteArray& data) {
        const quint32 crc =
            quint32(crc32(crc32(0L, nullptr, 0), reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const QByteArray packed = deflated(data);
        // out_.size() is read before the header below is appended, so the offset is the place
        // where this entry's header begins. The directory written by finish points there.
        Entry entry{name, crc, quint32(packed.size()), quint32(data.size()), quint32(out_.size())};
        // The fields have fixed widths and a fixed order: 30 bytes stand before the name, and a
        // reader finds name and data by counting.
        put32(out_, 0x04034b50);
        put16(out_, 20);     // version needed
        put16(out_, 0x0800); // names in UTF-8
        put16(out_, 8);      // deflated
        put16(out_, time_);
        put16(out_, date_);
        put32(out_, crc);
        put32(out_, entry.packed);
        put32(out_, entry.size);
        put16(out_, quint16(name.size()));
        // The length of the extra field; at zero the packed data follows the name directly.
        put16(out_, 0);
        out_ += name;
        out_ += packed;
        entries_.append(entry);
    }

    // Writes one directory record per entry and then the end record. Call it once, after the last
    // add: it appends to out_, so a second call would put a second directory behind the first.
    QByteArray finish() {
        const quint32 start = quint32(out_.size());
        for (const Entry& e : entries_) {
            put32(out_, 0x02014b50);
            put16(out_, 20); // made by
            put16(out_, 20); // version needed
            put16(out_, 0x0800);
            put16(out_, 8);
            put16(out_, time_);
            put16(out_, date_);
            put32(out_, e.crc);
            put32(out_, e.packed);
            put32(out_, e.size);
            put16(out_, quint16(e.name.size()));
            put16(out_, 0); // extra
            put16(out_, 0); // comment
            put16(out_, 0); // disk
            put16(out_, 0); // internal attributes
            put32(out_, 0); // external attributes
            put32(out_, e.offset);
            out_ += e.name;
        }
        // Measured before the end record is appended, as the directory's size must not include
        // that record.
        const quint32 size = quint32(out_.size()) - start;
        // Readers look for this record at the end of the file and go from it to the directory. The
        // entry count stands twice, for this disk and for the whole archive: 5 and 5 for the
        // package of Build.
        put32(out_, 0x06054b50);
        put16(out_, 0);
        put16(out_, 0);
        put16(out_, quint16(entries_.size()));
        put16(out_, quint16(entries_.size()));
        put32(out_, size);
        put32(out_, start);
        put16(out_, 0);
        return out_;
    }

    ZipWriter() {
        const QDateTime now = QDateTime::currentDateTime();
        // Zip keeps times in the MS-DOS form, with seconds in steps of two: 13:45:30 gives 13 *
        // 2048 + 45 * 32 + 15 = 28079.
        time_ = quint16((now.time().hour() << 11) | (now.time().minute() << 5) | (now.time().second() / 2));
        // Years count from 1980 in the top seven bits, so 1990 puts 10 there; the month takes the
        // next four bits and the day the last five.
        date_ = quint16(((now.date().year() - 1980) << 9) | (now.date().month() << 5) | now.date().day());
    }

private:
    // What the directory has to repeat about an entry after its data was written; the offset
    // counts from the start of the archive.
    struct Entry {
        QByteArray name;
        quint32 crc, packed, size, offset;
    };

    // Low byte first whatever the machine's own order, as zip demands: 0x0800 is written as 00 08.
    static void put16(QByteArray& out, quint16 v) {
        out += char(v & 0xff);
        out += char(v >> 8);
    }
    // The low half goes first, so 0x04034b50 comes out as 50 4b 03 04.
    static void put32(QByteArray& out, quint32 v) {
        put16(out, quint16(v & 0xffff));
        put16(out, quint16(v >> 16));
    }

    // Raw deflate (no zlib header), as zip entries hold it.
    static QByteArray deflated(const QByteArray& data) {
        // Zeroed, the structure has null allocator pointers, which makes zlib use its own
        // allocator.
        z_stream zs{};
        // The negative window size asks for a raw stream; with 15 instead of -15 zlib would add a
        // header and checksum that zip readers do not expect.
        if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Exception(QStringLiteral("压缩错误"));
        // deflateBound gives the largest size the result can reach, so one deflate call with
        // Z_FINISH is enough and no loop is needed.
        QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), Qt::Uninitialized);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        zs.avail_in = uInt(data.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = uInt(out.size());
        const int rc = deflate(&zs, Z_FINISH);
        // The count is taken while the stream still exists, and the stream is ended before the
        // result is checked, so its memory is freed on the failing path too.
        const qsizetype written = qsizetype(zs.total_out);
        deflateEnd(&zs);
        if (rc != Z_STREAM_END)
            throw Exception(QStringLiteral("压缩错误"));
        out.truncate(written);
        return out;
    }

    // The archive so far; its size is also the offset of the next entry.
    QByteArray out_;
    QList<Entry> entries_;
    // One time stamp for all entries, set at construction.
    quint16 time_ = 0, date_ = 0;
};

// Text for XML content and attribute values; characters XML cannot carry are dropped.
QByteArray escaped(const QString& text) {
    // Works through UTF-16 units. Both halves of a surrogate pair lie above 0x20 and pass, and
    // toUtf8 joins them again. "a<b&c" becomes "a&lt;b&amp;c".
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        default:
            // Below 0x20, XML 1.0 allows just tab, line feed and carriage return.
            if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
                out += c;
        }
    }
    return out.toUtf8();
}

// The row counts from 1 and the cell references are built from it: the second text of row 2 goes
// to B2. An empty text still gets its cell.
void appendRow(QByteArray& xml, int row, const QStringList& texts) {
    xml += "<row r=\"" + QByteArray::number(row) + "\">";
    for (int i = 0; i < texts.size(); ++i) {
        xml += "<c r=\"" + PPDocWorkbook::ColumnName(i + 1) + QByteArray::number(row) + "\" t=\"inlineStr\"><is><t";
        // Without xml:space a reader may drop blanks at the start or end of a text.
        xml += " xml:space=\"preserve\">" + escaped(texts.at(i)) + "</t></is></c>";
    }
    xml += "</row>";
}

// The order of the parts is fixed by the format: cols before sheetData, sheetProtection after it.
QByteArray sheetXml(const PPDocTable& table) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // The cols element may not be empty, so it is written only when some column has a width above
    // zero.
    bool anyWidth = false;
    for (int w : table.widths)
        anyWidth = anyWidth || w > 0;
    if (anyWidth) {
        xml += "<cols>";
        for (int i = 0; i < table.widths.size(); ++i)
            if (table.widths.at(i) > 0) {
                // Widths are pixels; the sheet counts characters of about seven pixels.
                const QByteArray n = QByteArray::number(i + 1);
                // min and max are the same column, so each width stands for one column: 140 pixels
                // give 20.00. Columns without a width are left out and get the program's default.
                xml += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" +
                       QByteArray::number(double(table.widths.at(i)) / 7.0, 'f', 2) + "\" customWidth=\"1\"/>";
            }
        xml += "</cols>";
    }
    xml += "<sheetData>";
    // The headers take row 1, so the table's row 0 lands in sheet row 2.
    appendRow(xml, 1, table.headers);
    for (int r = 0; r < table.rows.size(); ++r)
        appendRow(xml, r + 2, table.rows.at(r));
    xml += "</sheetData>";
    if (table.isProtected)
        xml += "<sheetProtection sheet=\"1\" objects=\"1\" scenarios=\"1\"/>";
    xml += "</worksheet>";
    return xml;
}

} // namespace

// Letters form a count without a zero, hence the n - 1 in both steps. For 28 the first turn gives
// 27 % 26 = 1, "B", and goes on with 27 / 26 = 1, "A": "AB". Zero or less gives an empty name.
QByteArray PPDocWorkbook::ColumnName(int column) {
    QByteArray name;
    for (int n = column; n > 0; n = (n - 1) / 26)
        name.prepend(char('A' + (n - 1) % 26));
    return name;
}

// The part names here, the overrides in the content types and the relationship targets have to
// agree; renaming a part means changing them together.
QByteArray PPDocWorkbook::Build(const PPDocTable& table) {
    ZipWriter zip;
    zip.add("[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "</Types>");
    zip.add("_rels/.rels", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                           "<Relationship Id=\"rId1\" "
                           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                           "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.add("xl/workbook.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                               "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                               "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    // rId1 is the id that the sheet element in xl/workbook.xml refers to; the target is relative
    // to the folder xl.
    zip.add("xl/_rels/workbook.xml.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet1.xml\"/></Relationships>");
    zip.add("xl/worksheets/sheet1.xml", sheetXml(table));
    return zip.finish();
}
