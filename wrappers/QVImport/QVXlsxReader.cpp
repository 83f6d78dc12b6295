/*
 * Fills a book from the first sheet of an xlsx package. The zip is unpacked into a map of part
 * names to bytes, and relationships lead from the package root to the workbook part and on to the
 * sheet, its drawing and the pictures. Shared strings and styles are read before the sheet,
 * because cells refer to both by position, and the pictures come after the sheet's row and column
 * sizes, because their anchors are measured against them. Optional parts may be missing, but a
 * broken part or a missing sheet throws, and the book is then left empty.
 */
#include "wrappers/QVImport/QVXlsxReader.h"

#include "platform/Exception.h"
#include "wrappers/QVImport/QVWorkbook.h"

#include <QFile>

#include <pugixml.hpp>

#include <cmath>

namespace {

// An inch has 914400 EMU, the unit of drawings, and 1440 twips: 914400 / 1440 = 635.
constexpr double kEmuPerTwip = 635;

Exception badWorkbook() {
    return Exception(QStringLiteral("文件格式错误"));
}

using Parts = std::map<QString, QByteArray>;

// A part parsed without document types: a part that declares one is refused, so no entity of
// it is ever expanded.
bool parse(const Parts& parts, const QString& name, pugi::xml_document& doc) {
    // A missing part is not an error here; the caller decides whether it can do without it. A part
    // that is present but malformed throws.
    const auto found = parts.find(name);
    if (found == parts.end())
        return false;
    // By default pugixml drops a document type without a trace; the added flag keeps it as a node,
    // so the loop below can find it.
    const pugi::xml_parse_result result = doc.load_buffer(found->second.constData(), size_t(found->second.size()),
                                                          pugi::parse_default | pugi::parse_doctype);
    if (!result)
        throw badWorkbook();
    for (pugi::xml_node node : doc.children())
        if (node.type() == pugi::node_doctype)
            throw badWorkbook();
    return true;
}

// The element's name without its namespace prefix.
bool named(pugi::xml_node node, const char* local) {
    // Files may choose their prefixes freely, so "x:row" and "row" both count as "row".
    const char* name = node.name();
    const char* colon = strchr(name, ':');
    return strcmp(colon ? colon + 1 : name, local) == 0;
}

// Gives the first match in document order, or a null node. A null pugixml node has no children and
// its attributes read as empty, so calls can be nested without testing each level.
pugi::xml_node child(pugi::xml_node node, const char* local) {
    for (pugi::xml_node c : node.children())
        if (named(c, local))
            return c;
    return {};
}

// Matches local names as named() does, so "id" finds "r:id" but not "sheetId".
pugi::xml_attribute attribute(pugi::xml_node node, const char* local) {
    for (pugi::xml_attribute a : node.attributes()) {
        const char* name = a.name();
        const char* colon = strchr(name, ':');
        if (strcmp(colon ? colon + 1 : name, local) == 0)
            return a;
    }
    return {};
}

QString text(pugi::xml_attribute a) {
    // A missing attribute gives an empty string; where absence matters, callers test the attribute
    // itself with empty().
    return QString::fromUtf8(a.value());
}

// The folder of a part, with its trailing "/".
QString folderOf(const QString& part) {
    // "xl/workbook.xml" gives "xl/"; a part at the root gives an empty folder.
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship's target as a part name of the package; empty when it leaves the package (an
// outside address, an absolute path above the root, or ".." beyond it).
QString resolve(const QString& folder, const QString& target, const QString& mode) {
    // The colon test catches targets with a scheme even when the mode does not call them external.
    if (mode.compare(QLatin1String("External"), Qt::CaseInsensitive) == 0 || target.contains(QLatin1Char(':')) ||
        target.contains(QLatin1Char('\\')) || target.isEmpty())
        return QString();
    // A leading slash starts at the package root, anything else at the part's own folder. From
    // "xl/worksheets/", the target "../drawings/drawing1.xml" drops "worksheets" and gives
    // "xl/drawings/drawing1.xml", the form in which parts are looked up.
    QStringList path =
        target.startsWith(QLatin1Char('/')) ? QStringList() : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& piece : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("."))
            continue;
        if (piece == QLatin1String("..")) {
            if (path.isEmpty())
                return QString();
            path.removeLast();
            continue;
        }
        path << piece;
    }
    return path.join(QLatin1Char('/'));
}

// The relationships of a part by id, resolved; targets outside the package are left out.
std::map<QString, QString> relationshipsOf(const Parts& parts, const QString& part) {
    std::map<QString, QString> out;
    const QString folder = folderOf(part);
    // The relationships of "xl/workbook.xml" are kept in "xl/_rels/workbook.xml.rels". A part
    // without that file simply has none.
    const QString name = folder + QStringLiteral("_rels/") + part.mid(folder.size()) + QStringLiteral(".rels");
    pugi::xml_document doc;
    if (!parse(parts, name, doc))
        return out;
    for (pugi::xml_node r : child(doc, "Relationships").children()) {
        if (!named(r, "Relationship"))
            continue;
        const QString target = resolve(folder, text(r.attribute("Target")), text(r.attribute("TargetMode")));
        // If an id occurs twice, the later relationship replaces the earlier.
        if (!target.isEmpty())
            out[text(r.attribute("Id"))] = target;
    }
    return out;
}

QString runText(pugi::xml_node node) {
    // A text of runs: <t> directly or in each <r>; phonetic runs are not part of it.
    QString out;
    // Pieces are joined in document order and the formatting of single runs is dropped. Shared and
    // inline strings both come through here.
    for (pugi::xml_node c : node.children()) {
        if (named(c, "t"))
            out += QString::fromUtf8(c.text().get());
        else if (named(c, "r"))
            out += QString::fromUtf8(child(c, "t").text().get());
    }
    return out;
}

QStringList sharedStrings(const Parts& parts, const QString& name) {
    QStringList out;
    pugi::xml_document doc;
    if (name.isEmpty() || !parse(parts, name, doc))
        return out;
    // An item without text still adds an empty string: cells refer to strings by position, so
    // skipping one would shift those after it.
    for (pugi::xml_node si : child(doc, "sst").children())
        if (named(si, "si"))
            out << runText(si);
    return out;
}

// Number formats from this id on are the package's own codes, which the book does not keep.
constexpr int kFirstCustomNumFmt = 164;

// The book's format index of each cell format of the styles part.
QList<int> formatsOf(const Parts& parts, const QString& name, QVWorkbook& book) {
    // Holds one entry per cell format, in file order, so a cell's style number can index it
    // directly. The fonts and borders gathered below are likewise addressed by position.
    QList<int> out;
    pugi::xml_document doc;
    if (name.isEmpty() || !parse(parts, name, doc))
        return out;
    const pugi::xml_node styles = child(doc, "styleSheet");
    // Font entries borrow the format type; just the name, size, bold and italic are filled in.
    QList<QVCellFormat> fonts;
    for (pugi::xml_node f : child(styles, "fonts").children()) {
        if (!named(f, "font"))
            continue;
        QVCellFormat font;
        font.fontName = text(attribute(child(f, "name"), "val"));
        font.fontSize = attribute(child(f, "sz"), "val").as_double();
        const pugi::xml_node b = child(f, "b"), i = child(f, "i");
        // The bare element means on; a val attribute, when present, decides, so val="0" turns bold
        // off. Italic follows the same rule.
        font.bold = b && (attribute(b, "val").empty() || attribute(b, "val").as_bool());
        font.italic = i && (attribute(i, "val").empty() || attribute(i, "val").as_bool());
        fonts << font;
    }
    QList<bool> borders;
    for (pugi::xml_node b : child(styles, "borders").children()) {
        if (!named(b, "border"))
            continue;
        // The book knows a border on all four sides or none, so one side with a style is enough to
        // set it.
        bool any = false;
        for (const char* side : {"left", "right", "top", "bottom"})
            any = any || !attribute(child(b, side), "style").empty();
        borders << any;
    }
    for (pugi::xml_node xf : child(styles, "cellXfs").children()) {
        if (!named(xf, "xf"))
            continue;
        QVCellFormat format;
        const int font = attribute(xf, "fontId").as_int(), border = attribute(xf, "borderId").as_int();
        // This assignment replaces the whole format, so it has to come before the border,
        // alignment and number format are set.
        if (font > 0 && font < fonts.size())
            format = fonts.at(font);
        else if (font == 0 && !fonts.isEmpty())
            format = QVCellFormat(); // the first font is the default
        format.border = border >= 0 && border < borders.size() && borders.at(border);
        const QString align = text(attribute(child(xf, "alignment"), "horizontal"));
        format.align = align == QLatin1String("left")     ? QVCellFormat::Left
                       : align == QLatin1String("center") ? QVCellFormat::Center
                       : align == QLatin1String("right")  ? QVCellFormat::Right
                                                          : QVCellFormat::General;
        const int numFmt = attribute(xf, "numFmtId").as_int();
        format.numFmt = numFmt > 0 && numFmt < kFirstCustomNumFmt ? numFmt : 0;
        // Equal formats share one index in the book, so several entries of the list may hold the
        // same number.
        out << book.addFormat(format);
    }
    return out;
}

// Turns an anchor's cell and EMU offset into object coordinates. With rows of 300 twips, row 4 and
// an offset of 95250 EMU give 95250 / 635 = 150 twips, half a row, hence 4.5. The anchor counts
// from 0 and the book from 1, hence cell + 1. A cell of size 0 gives no fraction, which avoids
// dividing by zero, and clamping keeps the offset within its cell.
double emuPosition(pugi::xml_node marker, const QVWorkbook& book, bool across) {
    const int cell = std::max(0, child(marker, across ? "col" : "row").text().as_int());
    const double offset = child(marker, across ? "colOff" : "rowOff").text().as_double();
    const double size = across ? book.columnWidthTwips(cell + 1) : book.rowHeight(cell + 1);
    return cell + (size > 0 ? std::clamp(offset / kEmuPerTwip / size, 0.0, 1.0) : 0.0);
}

void readPictures(const Parts& parts, const QString& drawingName, QVWorkbook& book) {
    pugi::xml_document doc;
    if (!parse(parts, drawingName, doc))
        return;
    const std::map<QString, QString> rels = relationshipsOf(parts, drawingName);
    for (pugi::xml_node anchor : child(doc, "wsDr").children()) {
        // Just these two anchor kinds are tied to a cell; other children of the drawing are
        // skipped.
        const bool two = named(anchor, "twoCellAnchor"), one = named(anchor, "oneCellAnchor");
        if (!two && !one)
            continue;
        const pugi::xml_node pic = child(anchor, "pic");
        const QString embed = text(attribute(child(child(pic, "blipFill"), "blip"), "embed"));
        // The picture names its image by relationship id, resolved through the drawing's own
        // relationships, not the sheet's.
        const auto target = rels.find(embed);
        if (target == rels.end())
            continue; // no picture of the package
        const auto data = parts.find(target->second);
        if (data == parts.end())
            continue;
        QVPicture p;
        p.data = data->second;
        p.suffix = target->second.mid(target->second.lastIndexOf(QLatin1Char('.')) + 1).toLower();
        // The book uses "jpeg" as the one spelling of this type.
        if (p.suffix == QLatin1String("jpg"))
            p.suffix = QStringLiteral("jpeg");
        const pugi::xml_node from = child(anchor, "from");
        p.x1 = emuPosition(from, book, true);
        p.y1 = emuPosition(from, book, false);
        // A two-cell anchor names its end cell; a one-cell anchor gives a size in EMU, which has
        // to be turned into an end position.
        if (two) {
            const pugi::xml_node to = child(anchor, "to");
            p.x2 = emuPosition(to, book, true);
            p.y2 = emuPosition(to, book, false);
        } else {
            // Walk the extent over the columns and rows from the anchor.
            const pugi::xml_node ext = child(anchor, "ext");
            double cx = attribute(ext, "cx").as_double() / kEmuPerTwip,
                   cy = attribute(ext, "cy").as_double() / kEmuPerTwip;
            double x = p.x1, y = p.y1;
            // Each pass uses up the rest of one column. From x = 1.5 with columns of 945 twips and
            // 1000 to go, 472.5 finish the first column, and the remaining 527.5 are about 0.56 of
            // the next, so x2 is about 2.56. The guard bounds the work for a huge extent.
            for (int guard = 0; cx > 0 && guard < 1000; ++guard) {
                const double w = book.columnWidthTwips(int(x) + 1) * (int(x) + 1 - x);
                if (w >= cx || w <= 0) {
                    x += w > 0 ? cx / book.columnWidthTwips(int(x) + 1) : 0;
                    break;
                }
                cx -= w;
                x = int(x) + 1;
            }
            // The same walk down the rows: from y = 1 with rows of 300 twips, a height of 750
            // passes two rows and half of a third, giving 3.5.
            for (int guard = 0; cy > 0 && guard < 1000; ++guard) {
                const double h = book.rowHeight(int(y) + 1) * (int(y) + 1 - y);
                if (h >= cy || h <= 0) {
                    y += h > 0 ? cy / book.rowHeight(int(y) + 1) : 0;
                    break;
                }
                cy -= h;
                y = int(y) + 1;
            }
            p.x2 = x;
            p.y2 = y;
        }
        const pugi::xml_node line = child(child(pic, "spPr"), "ln");
        // A picture has a border if its shape has a line element that is not marked as unfilled.
        p.border = line && !child(line, "noFill");
        book.pictures().append(p);
    }
}

QRect printAreaOf(const QString& definition) {
    // Sheet1!$A$1:$D$10, the sheet's name perhaps quoted.
    const QString range = definition.mid(definition.lastIndexOf(QLatin1Char('!')) + 1).remove(QLatin1Char('$'));
    // A single cell has no second end, so the first serves for both. "Sheet1!$A$1:$D$10" gives
    // columns 1 to 4 and rows 1 to 10.
    const QStringList ends = range.split(QLatin1Char(':'));
    const auto [c1, r1] = QVXlsxReader::cellReference(ends.value(0));
    const auto [c2, r2] = QVXlsxReader::cellReference(ends.value(1, ends.value(0)));
    // Whole rows such as "1:3" have no column and land here too; the null rectangle makes the book
    // print its used cells.
    if (c1 <= 0 || r1 <= 0 || c2 < c1 || r2 < r1)
        return QRect();
    return QRect(QPoint(c1, r1), QPoint(c2, r2));
}

void readSheet(const Parts& parts, const QString& sheetName, const QStringList& strings, const QList<int>& formats,
               QVWorkbook& book) {
    pugi::xml_document doc;
    // Unlike strings or styles, the sheet part is required.
    if (!parse(parts, sheetName, doc))
        throw badWorkbook();
    const pugi::xml_node sheet = child(doc, "worksheet");
    if (!sheet)
        throw badWorkbook();
    const pugi::xml_node view = child(child(sheet, "sheetViews"), "sheetView");
    // A missing attribute must leave the book's default of true; as_bool() alone would read it as
    // false.
    if (!attribute(view, "showGridLines").empty())
        book.style().showGridLines = attribute(view, "showGridLines").as_bool();
    if (!attribute(view, "showRowColHeaders").empty())
        book.style().showColHeading = book.style().showRowHeading = attribute(view, "showRowColHeaders").as_bool();
    const pugi::xml_node format = child(sheet, "sheetFormatPr");
    // Points become twips by 20, so 15 gives 300; the width below becomes 1/256 of a character, so
    // 9 gives 2304. Missing or out-of-range values leave the book's defaults.
    if (const double height = attribute(format, "defaultRowHeight").as_double(); height > 0 && height < 410)
        book.setDefaultRowHeight(int(std::lround(height * 20)));
    if (const double width = attribute(format, "defaultColWidth").as_double(); width > 0 && width < 256)
        book.setDefaultColumnWidth(int(std::lround(width * 256)));
    for (pugi::xml_node col : child(sheet, "cols").children()) {
        // An entry that neither sets a width nor hides its columns has nothing to say about size.
        if (!named(col, "col") || (attribute(col, "width").empty() && !attribute(col, "hidden").as_bool()))
            continue;
        // One entry covers a run of columns. The run is cut to the sheet, so a huge max cannot
        // stretch the loop, and a missing max reads as 0, which leaves it empty.
        const int first = std::max(1, attribute(col, "min").as_int());
        const int last = std::min(QVWorkbook::kMaxColumns, attribute(col, "max").as_int());
        const double width =
            attribute(col, "hidden").as_bool() ? 0.0 : std::clamp(attribute(col, "width").as_double(), 0.0, 255.0);
        for (int c = first; c <= last; ++c)
            book.setColumnWidth(c, int(std::lround(width * 256)));
    }
    int rowNumber = 0;
    for (pugi::xml_node row : child(sheet, "sheetData").children()) {
        if (!named(row, "row"))
            continue;
        // The row number is optional; without it the row follows the previous one, so the counter
        // has to live outside the loop.
        rowNumber = attribute(row, "r").empty() ? rowNumber + 1 : attribute(row, "r").as_int();
        if (rowNumber < 1 || rowNumber > QVWorkbook::kMaxRows)
            throw badWorkbook();
        // Hiding wins over a given height, as the book has no hidden flag and expresses it as
        // height 0.
        if (attribute(row, "hidden").as_bool())
            book.setRowHeight(rowNumber, 0);
        else if (!attribute(row, "ht").empty())
            book.setRowHeight(rowNumber,
                              int(std::lround(std::clamp(attribute(row, "ht").as_double(), 0.0, 409.0) * 20)));
        int colNumber = 0;
        for (pugi::xml_node c : row.children()) {
            if (!named(c, "c"))
                continue;
            // A cell without a reference takes the column after the previous cell. One with a
            // reference must name the row it stands in; an unreadable reference comes back as
            // column 0 and is refused as well.
            if (attribute(c, "r").empty()) {
                ++colNumber;
            } else {
                const auto [col, r] = QVXlsxReader::cellReference(text(attribute(c, "r")));
                if (col < 1 || r != rowNumber)
                    throw badWorkbook();
                colNumber = col;
            }
            if (colNumber < 1 || colNumber > QVWorkbook::kMaxColumns)
                throw badWorkbook();
            const QString type = text(attribute(c, "t"));
            const pugi::xml_node v = child(c, "v");
            const QString value = QString::fromUtf8(v.text().get());
            // The type decides how the value is read: "s" is a position in the shared strings,
            // "inlineStr" carries its own text, "str" and "e" are formula texts and error codes
            // kept as shown. A formula itself is not read, just the result saved with it.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const int index = value.toInt(&ok);
                // A position outside the string list leaves the cell without a value; the rest of
                // the sheet is still read.
                if (ok && index >= 0 && index < strings.size())
                    book.setText(colNumber, rowNumber, strings.at(index));
            } else if (type == QLatin1String("inlineStr")) {
                book.setText(colNumber, rowNumber, runText(child(c, "is")));
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                book.setText(colNumber, rowNumber, value);
            } else if (type == QLatin1String("b")) {
                book.setText(colNumber, rowNumber,
                             value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            } else if (v) {
                // Reached for plain numbers and for types not named above; a value that is not a
                // finite number is kept as text rather than refused.
                bool ok = false;
                const double number = value.toDouble(&ok);
                if (ok && std::isfinite(number))
                    book.setNumber(colNumber, rowNumber, number);
                else
                    book.setText(colNumber, rowNumber, value);
            }
            // Applied after the value, which leaves the format untouched. Format 0 needs no call
            // because new cells already have it. A blank cell with another format, such as a
            // border, is created so that the format has somewhere to live.
            if (!attribute(c, "s").empty()) {
                const int s = attribute(c, "s").as_int();
                if (s > 0 && s < formats.size() && formats.at(s) != 0) {
                    if (!book.cell(colNumber, rowNumber))
                        book.setText(colNumber, rowNumber, QString());
                    book.setCellFormat(colNumber, rowNumber, formats.at(s));
                }
            }
        }
    }
    const pugi::xml_node protection = child(sheet, "sheetProtection");
    // The element alone does not protect the sheet; its sheet attribute must be on. The password
    // attribute already holds the hash, so it is stored without hashing it again.
    if (protection && attribute(protection, "sheet").as_bool())
        book.setProtection(true, text(attribute(protection, "password")));
    const pugi::xml_node print = child(sheet, "printOptions");
    // Here absence may be read as false, since a new book prints neither grid lines nor headings.
    book.style().printGridLines = attribute(print, "gridLines").as_bool();
    book.style().printColHeading = book.style().printRowHeading = attribute(print, "headings").as_bool();
    QVPageSetup& page = book.pageSetup();
    // Each margin missing from the element keeps the book's value, passed as the fallback. Values
    // are in inches, limited to 0 to 10.
    if (const pugi::xml_node margins = child(sheet, "pageMargins")) {
        page.left = std::clamp(attribute(margins, "left").as_double(page.left), 0.0, 10.0);
        page.right = std::clamp(attribute(margins, "right").as_double(page.right), 0.0, 10.0);
        page.top = std::clamp(attribute(margins, "top").as_double(page.top), 0.0, 10.0);
        page.bottom = std::clamp(attribute(margins, "bottom").as_double(page.bottom), 0.0, 10.0);
    }
    if (const pugi::xml_node setup = child(sheet, "pageSetup")) {
        page.landscape = text(attribute(setup, "orientation")) == QLatin1String("landscape");
        // The printable size is divided by the scale, so the lower limit of 10 percent also keeps
        // it from being 0.
        page.scale = std::clamp(attribute(setup, "scale").as_int(100), 10, 400);
        // The sizes are Letter, A3 and A5, with A4 for a missing or other code. They are given
        // upright even for landscape, as turning the paper is left to the drawing side.
        switch (attribute(setup, "paperSize").as_int(9)) {
        case 1:
            page.paperWidthMm = 215.9, page.paperHeightMm = 279.4;
            break;
        case 8:
            page.paperWidthMm = 297, page.paperHeightMm = 420;
            break;
        case 11:
            page.paperWidthMm = 148, page.paperHeightMm = 210;
            break;
        default:
            page.paperWidthMm = 210, page.paperHeightMm = 297;
        }
    }
    // The file names the last row before a break, the book the first row after it: id 20 becomes a
    // break at row 21. A missing id gives row 1, which addRowPageBreak() ignores.
    for (pugi::xml_node brk : child(sheet, "rowBreaks").children())
        if (named(brk, "brk"))
            book.addRowPageBreak(attribute(brk, "id").as_int() + 1);
    // Has to stay after the columns and rows above: picture positions are fractions of their
    // sizes, and sizes set later would give wrong places.
    if (const pugi::xml_node drawing = child(sheet, "drawing")) {
        const std::map<QString, QString> rels = relationshipsOf(parts, sheetName);
        const auto target = rels.find(text(attribute(drawing, "id")));
        if (target != rels.end())
            readPictures(parts, target->second, book);
    }
}

} // namespace

std::pair<int, int> QVXlsxReader::cellReference(const QString& reference) {
    // A part that is absent stays 0, so "A" gives {1, 0} and "7" gives {0, 7}; callers must check
    // both numbers.
    int col = 0, row = 0;
    qsizetype i = 0;
    const QString r = QString(reference).remove(QLatin1Char('$')).trimmed().toUpper();
    for (; i < r.size() && r.at(i) >= u'A' && r.at(i) <= u'Z'; ++i) {
        // Letters count in base 26 without a zero: "AB12" gives 1 * 26 + 2 = 28, hence {28, 12}.
        // Testing the limit at each letter, and below at each digit, stops long input before the
        // int can overflow.
        col = col * 26 + (r.at(i).unicode() - 'A' + 1);
        if (col > QVWorkbook::kMaxColumns)
            return {0, 0};
    }
    for (; i < r.size() && r.at(i).isDigit(); ++i) {
        row = row * 10 + (r.at(i).unicode() - '0');
        if (row > QVWorkbook::kMaxRows)
            return {0, 0};
    }
    // Anything left after the digits, such as a second reference, makes the whole text unreadable.
    if (i != r.size())
        return {0, 0};
    return {col, row};
}

void QVXlsxReader::read(const QByteArray& bytes, QVWorkbook& book, const QVZipLimits& limits) {
    // The book is emptied first, so nothing of its former content mixes with the file's.
    book.clear();
    try {
        const Parts parts = QVZipPackage::read(bytes, limits);
        // The usual place, used when the root relationships are missing or name no main document.
        // The type is compared by its ending, so its namespace may vary. A target that leaves the
        // package gives an empty name, refused below.
        QString workbookName = QStringLiteral("xl/workbook.xml");
        pugi::xml_document rootRels;
        if (parse(parts, QStringLiteral("_rels/.rels"), rootRels))
            for (pugi::xml_node r : child(rootRels, "Relationships").children())
                if (text(r.attribute("Type")).endsWith(QLatin1String("/officeDocument")))
                    workbookName = resolve(QString(), text(r.attribute("Target")), QString());
        pugi::xml_document workbook;
        if (workbookName.isEmpty() || !parse(parts, workbookName, workbook))
            throw badWorkbook();
        const pugi::xml_node wb = child(workbook, "workbook");
        const std::map<QString, QString> rels = relationshipsOf(parts, workbookName);
        // Takes the first sheet in the workbook's order; later sheets are not read. Its "r:id"
        // leads to the part through the workbook's relationships.
        const pugi::xml_node first = child(child(wb, "sheets"), "sheet");
        const auto sheet = rels.find(text(attribute(first, "id")));
        if (sheet == rels.end())
            throw badWorkbook();
        if (!attribute(child(child(wb, "bookViews"), "workbookView"), "showSheetTabs").empty())
            book.style().showTabs =
                attribute(child(child(wb, "bookViews"), "workbookView"), "showSheetTabs").as_bool() ? 1 : 0;
        QString stringsName, stylesName;
        pugi::xml_document workbookRels;
        const QString folder = folderOf(workbookName);
        // The same relationships are read a second time because strings and styles are found by
        // type, while relationshipsOf() keeps ids and targets alone.
        if (parse(parts, folder + QStringLiteral("_rels/") + workbookName.mid(folder.size()) + QStringLiteral(".rels"),
                  workbookRels))
            for (pugi::xml_node r : child(workbookRels, "Relationships").children()) {
                const QString type = text(r.attribute("Type"));
                const QString target = resolve(folder, text(r.attribute("Target")), text(r.attribute("TargetMode")));
                if (type.endsWith(QLatin1String("/sharedStrings")))
                    stringsName = target;
                else if (type.endsWith(QLatin1String("/styles")))
                    stylesName = target;
            }
        const QStringList strings = sharedStrings(parts, stringsName);
        // Adds the formats to the book itself, so it must run after clear() and before the cells
        // are given their indexes.
        const QList<int> formats = formatsOf(parts, stylesName, book);
        readSheet(parts, sheet->second, strings, formats, book);
        // The print area is stored as a defined name of the workbook, not in the sheet.
        // localSheetId counts sheets from 0, so 0 is the sheet read here; a name without it is
        // accepted too.
        for (pugi::xml_node name : child(wb, "definedNames").children())
            if (text(name.attribute("name")) == QLatin1String("_xlnm.Print_Area") &&
                (name.attribute("localSheetId").empty() || name.attribute("localSheetId").as_int() == 0))
                book.setPrintArea(printAreaOf(QString::fromUtf8(name.text().get())));
    } catch (...) {
        // Whatever fails, the caller never sees a half-filled book: it is emptied and the
        // exception passed on.
        book.clear();
        throw;
    }
}

void QVXlsxReader::load(const QString& path, QVWorkbook& book, const QVZipLimits& limits) {
    QFile file(path);
    // The size is tested before readAll(), so an oversized file is not loaded into memory. A
    // failure here leaves the book as it was, since it is read() that clears it.
    if (!file.open(QIODevice::ReadOnly) || file.size() > limits.maxTotalSize)
        throw Exception(QStringLiteral("无法打开文件") + path);
    read(file.readAll(), book, limits);
}
