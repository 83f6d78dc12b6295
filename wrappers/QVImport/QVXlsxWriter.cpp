/*
 * Turns a QVWorkbook into the bytes of an .xlsx package and stores them in a file. save() calls
 * write(), which builds each part as a pugixml document, serialises it with saved() and collects
 * it under its package path for QVZipPackage::write(). The parts refer to each other by position:
 * a cell's style number is its place in formats(), a picture's relationship id its place in
 * pictures(), so these lists must be walked in the same order wherever they are used. Within a
 * part, elements are appended in the sequence the spreadsheet schema demands, so moving a block
 * can make the result unreadable.
 */
#include "wrappers/QVImport/QVXlsxWriter.h"

#include "platform/Exception.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVZipPackage.h"

#include <QSaveFile>

#include <pugixml.hpp>

#include <cmath>
#include <sstream>

namespace {

constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRelations = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kDrawingMain = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kSpreadsheetDrawing = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
constexpr const char* kPicture = "http://schemas.openxmlformats.org/drawingml/2006/picture";
// An inch has 914400 EMU and 1440 twips, so one twip is 914400 / 1440 = 635 EMU.
constexpr qint64 kEmuPerTwip = 635;

// Characters XML cannot carry are dropped.
std::string xmlText(const QString& text) {
    QString out;
    out.reserve(text.size());
    // The test runs on UTF-16 units. Surrogate halves pass it, so characters beyond the basic
    // plane survive, while control characters other than tab, line feed and carriage return are
    // lost.
    for (const QChar c : text)
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
            if (c.unicode() != 0xFFFE && c.unicode() != 0xFFFF)
                out += c;
    return out.toStdString();
}

// Serialises without indentation, so no white space is added between elements.
QByteArray saved(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(out.str());
}

// Adds the XML declaration and then the root element with its default namespace. Because the
// declaration is a node of the document, pugixml does not put its own in front when saving. The
// returned node is a handle into doc and is good only as long as doc lives.
pugi::xml_node root(pugi::xml_document& doc, const char* name, const char* ns) {
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node node = doc.append_child(name);
    node.append_attribute("xmlns") = ns;
    return node;
}

// Takes the short type name and prefixes it with kRelations, so "styles" becomes that namespace
// followed by "/styles". Only types from that namespace can be passed.
void relationship(pugi::xml_node rels, const char* id, const QString& type, const QString& target) {
    pugi::xml_node r = rels.append_child("Relationship");
    r.append_attribute("Id") = id;
    // pugixml copies the value on assignment, so the temporary std::string need only live to the
    // end of the statement. The same holds for the other c_str() calls here.
    r.append_attribute("Type") = (QLatin1String(kRelations) + QLatin1Char('/') + type).toStdString().c_str();
    r.append_attribute("Target") = target.toStdString().c_str();
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
// QString::number ignores the user's locale, so the decimal separator is a point, as the format
// requires.
std::string number(double value) {
    return QString::number(value, 'g', 15).toStdString();
}

// Both numbers count from 1: column 28, row 3 gives "AB3".
std::string cellName(int col, int row) {
    return (QVXlsxWriter::columnName(col) + QByteArray::number(row)).toStdString();
}

QString contentTypeOf(const QString& suffix) {
    return suffix == QLatin1String("jpeg") ? QStringLiteral("image/jpeg") : QStringLiteral("image/") + suffix;
}

// Writes one cellXfs entry per book format, in order and without merging equal ones. That keeps an
// index into formats() valid as the s attribute that sheetXml() writes on a cell.
QByteArray stylesXml(const QVWorkbook& book) {
    pugi::xml_document doc;
    pugi::xml_node styles = root(doc, "styleSheet", kMain);
    struct Font {
        QString name;
        double size;
        bool bold, italic;
        bool operator==(const Font&) const = default;
    };
    QList<Font> fonts;
    // Runs parallel to formats(): fontOf.at(i) is the index in fonts that format i uses.
    QList<int> fontOf;
    for (const QVCellFormat& f : book.formats()) {
        // Defaults are filled in before the comparison, so a format with no font name and size 0
        // shares its entry with one that asks for 宋体 at 11 outright.
        const Font font{f.fontName.isEmpty() ? QStringLiteral("宋体") : f.fontName, f.fontSize > 0 ? f.fontSize : 11,
                        f.bold, f.italic};
        // Equal fonts are stored once. The first format's font becomes font 0, the one the base
        // style below refers to.
        qsizetype index = fonts.indexOf(font);
        if (index < 0) {
            fonts.append(font);
            index = fonts.size() - 1;
        }
        fontOf.append(int(index));
    }
    pugi::xml_node fontsNode = styles.append_child("fonts");
    fontsNode.append_attribute("count") = int(fonts.size());
    for (const Font& f : fonts) {
        pugi::xml_node font = fontsNode.append_child("font");
        if (f.bold)
            font.append_child("b");
        if (f.italic)
            font.append_child("i");
        font.append_child("sz").append_attribute("val") = number(f.size).c_str();
        font.append_child("name").append_attribute("val") = xmlText(f.name).c_str();
    }
    pugi::xml_node fills = styles.append_child("fills");
    // Spreadsheet programs reserve the first two fills for "none" and "gray125", so both are
    // present although each format here uses fill 0.
    fills.append_attribute("count") = 2;
    fills.append_child("fill").append_child("patternFill").append_attribute("patternType") = "none";
    fills.append_child("fill").append_child("patternFill").append_attribute("patternType") = "gray125";
    // Border 0 has no lines and border 1 is thin on all four sides; the formats below pick one by
    // this index. The sides are listed in schema order, with the diagonal last.
    pugi::xml_node borders = styles.append_child("borders");
    borders.append_attribute("count") = 2;
    pugi::xml_node none = borders.append_child("border");
    pugi::xml_node thin = borders.append_child("border");
    for (const char* side : {"left", "right", "top", "bottom"}) {
        none.append_child(side);
        pugi::xml_node s = thin.append_child(side);
        s.append_attribute("style") = "thin";
        s.append_child("color").append_attribute("indexed") = 64;
    }
    none.append_child("diagonal");
    thin.append_child("diagonal");
    // The single base style with everything at 0. Each cellXfs entry and the "Normal" cell style
    // point to it through xfId 0, so it must stay the first entry.
    pugi::xml_node styleXfs = styles.append_child("cellStyleXfs");
    styleXfs.append_attribute("count") = 1;
    pugi::xml_node baseXf = styleXfs.append_child("xf");
    for (const char* a : {"numFmtId", "fontId", "fillId", "borderId"})
        baseXf.append_attribute(a) = 0;
    pugi::xml_node xfs = styles.append_child("cellXfs");
    xfs.append_attribute("count") = int(book.formats().size());
    // Indexed by f.align, so the order must follow the enum in QVCellFormat. The null entry
    // belongs to General, which the test before the lookup keeps out.
    static const char* const kAligns[] = {nullptr, "left", "center", "right"};
    for (qsizetype i = 0; i < book.formats().size(); ++i) {
        const QVCellFormat& f = book.formats().at(i);
        pugi::xml_node xf = xfs.append_child("xf");
        // No numFmts table is written, so numFmt has to be the id of a number format built into
        // the file format; a custom pattern would need such a table.
        xf.append_attribute("numFmtId") = f.numFmt;
        xf.append_attribute("fontId") = fontOf.at(i);
        xf.append_attribute("fillId") = 0;
        xf.append_attribute("borderId") = f.border ? 1 : 0;
        xf.append_attribute("xfId") = 0;
        // The apply flags are set only where the format departs from the base style's number
        // format 0, font 0 and border 0.
        if (f.numFmt != 0)
            xf.append_attribute("applyNumberFormat") = 1;
        if (fontOf.at(i) != 0)
            xf.append_attribute("applyFont") = 1;
        if (f.border)
            xf.append_attribute("applyBorder") = 1;
        if (f.align != QVCellFormat::General) {
            xf.append_attribute("applyAlignment") = 1;
            xf.append_child("alignment").append_attribute("horizontal") = kAligns[f.align];
        }
    }
    pugi::xml_node cellStyles = styles.append_child("cellStyles");
    cellStyles.append_attribute("count") = 1;
    pugi::xml_node normal = cellStyles.append_child("cellStyle");
    normal.append_attribute("name") = "Normal";
    normal.append_attribute("xfId") = 0;
    normal.append_attribute("builtinId") = 0;
    return saved(doc);
}

// Elements follow the schema's sequence: views, default sizes, columns, rows, protection, print
// options, margins, page set-up, breaks, drawing. hasDrawing must be true only if write() also
// adds the sheet's relationship part, since the drawing element refers to it.
QByteArray sheetXml(const QVWorkbook& book, bool hasDrawing) {
    pugi::xml_document doc;
    pugi::xml_node sheet = root(doc, "worksheet", kMain);
    sheet.append_attribute("xmlns:r") = kRelations;
    pugi::xml_node view = sheet.append_child("sheetViews").append_child("sheetView");
    if (!book.style().showGridLines)
        view.append_attribute("showGridLines") = 0;
    // The format has one switch for both headings, so hiding either the row or the column heading
    // hides both.
    if (!book.style().showColHeading || !book.style().showRowHeading)
        view.append_attribute("showRowColHeaders") = 0;
    view.append_attribute("workbookViewId") = 0;
    pugi::xml_node format = sheet.append_child("sheetFormatPr");
    format.append_attribute("baseColWidth") = 8;
    // The book keeps column widths in 1/256 of a character and row heights in twips, while the
    // package wants characters and points: 2048 / 256 = 8 characters, 300 / 20 = 15 points.
    format.append_attribute("defaultColWidth") = number(book.defaultColumnWidth() / 256.0).c_str();
    format.append_attribute("defaultRowHeight") = number(book.defaultRowHeight() / 20.0).c_str();
    format.append_attribute("customHeight") = 1;
    pugi::xml_node cols;
    for (const auto& [c, width] : book.columnWidths()) {
        // The handle stays null until the first width turns up, because the schema does not allow
        // an empty cols element.
        if (!cols)
            cols = sheet.append_child("cols");
        pugi::xml_node col = cols.append_child("col");
        col.append_attribute("min") = c;
        col.append_attribute("max") = c;
        col.append_attribute("width") = number(width / 256.0).c_str();
        col.append_attribute("customWidth") = 1;
    }
    pugi::xml_node data = sheet.append_child("sheetData");
    // A row may have its own height but no cells, so the last row is the greater of the two: with
    // cells down to row 5 and a height on row 9, the loop runs to 9. The empty test is needed
    // because rbegin() of an empty container must not be dereferenced.
    const int last = std::max(book.lastRow(), book.rowHeights().empty() ? 0 : book.rowHeights().rbegin()->first);
    for (int r = 1; r <= last; ++r) {
        const auto& cells = book.rowCells(r);
        // Rows with neither cells nor their own height are left out; readers give them the default
        // height. The r attribute carries the row number, so gaps do no harm.
        if (cells.empty() && !book.hasCustomHeight(r))
            continue;
        pugi::xml_node row = data.append_child("row");
        row.append_attribute("r") = r;
        if (book.hasCustomHeight(r)) {
            row.append_attribute("ht") = number(book.rowHeight(r) / 20.0).c_str();
            row.append_attribute("customHeight") = 1;
        }
        for (const auto& [c, value] : cells) {
            pugi::xml_node cell = row.append_child("c");
            cell.append_attribute("r") = cellName(c, r).c_str();
            // Format 0 is what a cell without the attribute gets, so it is not written.
            if (value.format > 0)
                cell.append_attribute("s") = value.format;
            if (value.type == QVCell::Number) {
                cell.append_child("v").text() = number(value.number).c_str();
            } else {
                // Every type other than Number goes out as text inside the cell itself, which
                // spares the package a shared string table. A cell with a format but empty text is
                // written too and so keeps its look.
                cell.append_attribute("t") = "inlineStr";
                pugi::xml_node t = cell.append_child("is").append_child("t");
                // Without this, readers may strip spaces at the start and end of the text.
                t.append_attribute("xml:space") = "preserve";
                t.text() = xmlText(value.text).c_str();
            }
        }
    }
    if (book.isProtected()) {
        pugi::xml_node protection = sheet.append_child("sheetProtection");
        // The hash is written as the book holds it. With an empty hash the sheet is still
        // protected, but can be unlocked without a password.
        if (!book.passwordHash().isEmpty())
            protection.append_attribute("password") = book.passwordHash().toStdString().c_str();
        protection.append_attribute("sheet") = 1;
        protection.append_attribute("objects") = 1;
        protection.append_attribute("scenarios") = 1;
    }
    if (book.style().printGridLines || book.style().printColHeading || book.style().printRowHeading) {
        pugi::xml_node print = sheet.append_child("printOptions");
        // Here too one attribute covers both headings: asking for either prints both.
        if (book.style().printColHeading || book.style().printRowHeading)
            print.append_attribute("headings") = 1;
        if (book.style().printGridLines)
            print.append_attribute("gridLines") = 1;
    }
    const QVPageSetup& page = book.pageSetup();
    pugi::xml_node margins = sheet.append_child("pageMargins");
    // Margins are passed on without conversion; the format reads them as inches, so the book's
    // page set-up must hold inches.
    margins.append_attribute("left") = page.left;
    margins.append_attribute("right") = page.right;
    margins.append_attribute("top") = page.top;
    margins.append_attribute("bottom") = page.bottom;
    margins.append_attribute("header") = 0.3;
    margins.append_attribute("footer") = 0.3;
    pugi::xml_node setup = sheet.append_child("pageSetup");
    // US Letter measures 215.9 by 279.4 mm, and a difference below 1 mm is accepted on each side.
    // Any other size is written as 9, the code for A4. The sizes are compared in portrait order;
    // landscape is a separate attribute.
    const bool letter = std::abs(page.paperWidthMm - 215.9) < 1 && std::abs(page.paperHeightMm - 279.4) < 1;
    setup.append_attribute("paperSize") = letter ? 1 : 9;
    setup.append_attribute("scale") = page.scale;
    setup.append_attribute("orientation") = page.landscape ? "landscape" : "portrait";
    if (!book.rowPageBreaks().empty()) {
        pugi::xml_node breaks = sheet.append_child("rowBreaks");
        breaks.append_attribute("count") = int(book.rowPageBreaks().size());
        breaks.append_attribute("manualBreakCount") = int(book.rowPageBreaks().size());
        for (int b : book.rowPageBreaks()) {
            // The package names the last row above the break.
            pugi::xml_node brk = breaks.append_child("brk");
            // The book holds the first row below the break: a break stored as 11 is written as 10.
            brk.append_attribute("id") = b - 1;
            // Columns count from 0 here, so the last one is kMaxColumns - 1 and the break spans
            // the full width.
            brk.append_attribute("max") = QVWorkbook::kMaxColumns - 1;
            brk.append_attribute("man") = 1;
        }
    }
    if (hasDrawing)
        sheet.append_child("drawing").append_attribute("r:id") = "rId1";
    return saved(doc);
}

// One end of a picture's anchor: the cell and the offset into it in EMU.
void marker(pugi::xml_node parent, const char* name, const QVWorkbook& book, double x, double y) {
    // x and y count cells from 0, with the fraction as the position inside the cell. The clamp
    // keeps the indexes from going below 0.
    const int col = int(std::floor(std::max(0.0, x))), row = int(std::floor(std::max(0.0, y)));
    pugi::xml_node m = parent.append_child(name);
    m.append_child("xdr:col").text() = col;
    // Marker columns start at 0 but the book's sizes at 1, hence col + 1. For x = 2.25 and a third
    // column 1440 twips wide, the column is 2 and the offset 0.25 * 1440 * 635 = 228600 EMU.
    m.append_child("xdr:colOff").text() =
        qint64(std::llround((x - col) * book.columnWidthTwips(col + 1) * kEmuPerTwip));
    m.append_child("xdr:row").text() = row;
    m.append_child("xdr:rowOff").text() = qint64(std::llround((y - row) * book.rowHeight(row + 1) * kEmuPerTwip));
}

// Anchors each picture between two cells, so it moves and stretches with them. The n-th picture
// refers to "rId" + n, which write() must match by listing the image relationships in the order of
// pictures().
QByteArray drawingXml(const QVWorkbook& book) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node drawing = doc.append_child("xdr:wsDr");
    drawing.append_attribute("xmlns:xdr") = kSpreadsheetDrawing;
    drawing.append_attribute("xmlns:a") = kDrawingMain;
    drawing.append_attribute("xmlns:r") = kRelations;
    int id = 0;
    for (const QVPicture& p : book.pictures()) {
        ++id;
        pugi::xml_node anchor = drawing.append_child("xdr:twoCellAnchor");
        marker(anchor, "xdr:from", book, p.x1, p.y1);
        // If the second corner lies left of or above the first, it is pulled up to it, so the
        // picture shrinks to zero size instead of turning inside out.
        marker(anchor, "xdr:to", book, std::max(p.x2, p.x1), std::max(p.y2, p.y1));
        pugi::xml_node pic = anchor.append_child("xdr:pic");
        pugi::xml_node nv = pic.append_child("xdr:nvPicPr");
        pugi::xml_node props = nv.append_child("xdr:cNvPr");
        // The shape id starts at 2 for the first picture and is independent of the relationship
        // id, which starts at 1.
        props.append_attribute("id") = id + 1;
        props.append_attribute("name") = ("Picture " + std::to_string(id)).c_str();
        nv.append_child("xdr:cNvPicPr");
        pugi::xml_node fill = pic.append_child("xdr:blipFill");
        pugi::xml_node blip = fill.append_child("a:blip");
        blip.append_attribute("xmlns:r") = kRelations;
        blip.append_attribute("r:embed") = ("rId" + std::to_string(id)).c_str();
        fill.append_child("a:stretch").append_child("a:fillRect");
        pugi::xml_node shape = pic.append_child("xdr:spPr");
        pugi::xml_node geometry = shape.append_child("a:prstGeom");
        geometry.append_attribute("prst") = "rect";
        geometry.append_child("a:avLst");
        pugi::xml_node line = shape.append_child("a:ln");
        if (p.border)
            line.append_child("a:solidFill").append_child("a:srgbClr").append_attribute("val") = "000000";
        else
            line.append_child("a:noFill");
        // Carries no data, but the schema requires it as the last child of an anchor.
        anchor.append_child("xdr:clientData");
    }
    return saved(doc);
}

// Ids are given by position, starting with rId1. Callers write the same ids into other parts by
// hand, so reordering a list here redirects those references.
QByteArray relationships(const QList<std::pair<QString, QString>>& typeAndTarget) {
    pugi::xml_document doc;
    pugi::xml_node rels = root(doc, "Relationships", kPackageRelations);
    int id = 0;
    for (const auto& [type, target] : typeAndTarget)
        relationship(rels, ("rId" + std::to_string(++id)).c_str(), type, target);
    return saved(doc);
}

} // namespace

// Column names are a base-26 count without a zero, hence the n - 1 in both steps. For 28, 27 % 26
// = 1 gives "B" and 27 / 26 = 1 carries on to "A", making "AB"; 26 gives "Z" and stops. Zero or a
// negative number gives an empty name.
QByteArray QVXlsxWriter::columnName(int column) {
    QByteArray name;
    for (int n = column; n > 0; n = (n - 1) / 26)
        name.prepend(char('A' + (n - 1) % 26));
    return name;
}

// Nothing here touches the disk. A book without pictures gets no drawing, media or related
// relationship parts, and hasDrawing keeps the content types, the sheet and the entries in
// agreement on that.
QByteArray QVXlsxWriter::write(const QVWorkbook& book) {
    const bool hasDrawing = !book.pictures().isEmpty();
    QList<QVZipPackage::Entry> entries;

    pugi::xml_document types;
    pugi::xml_node typesNode = root(types, "Types", "http://schemas.openxmlformats.org/package/2006/content-types");
    // Gives the content type for all parts with an extension; byName() overrides it for a single
    // part, which the workbook, sheet, styles and drawing need because they all end in .xml.
    auto byDefault = [&](const QString& extension, const QString& type) {
        pugi::xml_node d = typesNode.append_child("Default");
        d.append_attribute("Extension") = extension.toStdString().c_str();
        d.append_attribute("ContentType") = type.toStdString().c_str();
    };
    auto byName = [&](const char* part, const char* type) {
        pugi::xml_node o = typesNode.append_child("Override");
        o.append_attribute("PartName") = part;
        o.append_attribute("ContentType") = type;
    };
    byDefault(QStringLiteral("rels"), QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    byDefault(QStringLiteral("xml"), QStringLiteral("application/xml"));
    // An extension may be declared only once, so ten png pictures still give one entry.
    QStringList suffixes;
    for (const QVPicture& p : book.pictures())
        if (!suffixes.contains(p.suffix)) {
            suffixes << p.suffix;
            byDefault(p.suffix, contentTypeOf(p.suffix));
        }
    byName("/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    byName("/xl/worksheets/sheet1.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    byName("/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
    if (hasDrawing)
        byName("/xl/drawings/drawing1.xml", "application/vnd.openxmlformats-officedocument.drawing+xml");
    entries.append({QStringLiteral("[Content_Types].xml"), saved(types)});
    entries.append({QStringLiteral("_rels/.rels"),
                    relationships({{QStringLiteral("officeDocument"), QStringLiteral("xl/workbook.xml")}})});

    pugi::xml_document workbook;
    pugi::xml_node wb = root(workbook, "workbook", kMain);
    wb.append_attribute("xmlns:r") = kRelations;
    pugi::xml_node bookView = wb.append_child("bookViews").append_child("workbookView");
    // Only 0 hides the tabs; for any other value the attribute is omitted and readers show them.
    if (book.style().showTabs == 0)
        bookView.append_attribute("showSheetTabs") = 0;
    pugi::xml_node sheet = wb.append_child("sheets").append_child("sheet");
    sheet.append_attribute("name") = "Sheet1";
    sheet.append_attribute("sheetId") = 1;
    // Must be the id of the worksheet entry in workbook.xml.rels, which is listed first there. The
    // styles part is found by its type and needs no reference here.
    sheet.append_attribute("r:id") = "rId1";
    const QRect area = book.printArea();
    // An area starting before column 1 or row 1 has no cell name, so no print area is written for
    // it.
    if (!area.isNull() && area.left() >= 1 && area.top() >= 1) {
        pugi::xml_node name = wb.append_child("definedNames").append_child("definedName");
        name.append_attribute("name") = "_xlnm.Print_Area";
        name.append_attribute("localSheetId") = 0;
        // QRect's right() and bottom() are inclusive: columns 1 to 3 and rows 1 to 10 give
        // Sheet1!$A$1:$C$10. The sheet name must stay the same as in the sheet element above.
        name.text() = QStringLiteral("Sheet1!$%1$%2:$%3$%4")
                          .arg(QString::fromLatin1(columnName(area.left())))
                          .arg(area.top())
                          .arg(QString::fromLatin1(columnName(area.right())))
                          .arg(area.bottom())
                          .toStdString()
                          .c_str();
    }
    entries.append({QStringLiteral("xl/workbook.xml"), saved(workbook)});
    entries.append({QStringLiteral("xl/_rels/workbook.xml.rels"),
                    relationships({{QStringLiteral("worksheet"), QStringLiteral("worksheets/sheet1.xml")},
                                   {QStringLiteral("styles"), QStringLiteral("styles.xml")}})});
    entries.append({QStringLiteral("xl/styles.xml"), stylesXml(book)});
    entries.append({QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(book, hasDrawing)});
    if (hasDrawing) {
        // Targets are relative to the folder of the part that owns the relationships, here
        // xl/worksheets, hence the "../". The image targets below start from xl/drawings in the
        // same way.
        entries.append({QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                        relationships({{QStringLiteral("drawing"), QStringLiteral("../drawings/drawing1.xml")}})});
        entries.append({QStringLiteral("xl/drawings/drawing1.xml"), drawingXml(book)});
        QList<std::pair<QString, QString>> images;
        for (qsizetype i = 0; i < book.pictures().size(); ++i) {
            const QVPicture& p = book.pictures().at(i);
            // The first picture becomes image1 and gets rId1, as drawingXml() expects. Numbering
            // by position keeps names distinct even when the same image occurs twice.
            const QString name = QStringLiteral("image%1.%2").arg(i + 1).arg(p.suffix);
            images.append({QStringLiteral("image"), QStringLiteral("../media/") + name});
            entries.append({QStringLiteral("xl/media/") + name, p.data});
        }
        entries.append({QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"), relationships(images)});
    }
    return QVZipPackage::write(entries);
}

// The package is complete in memory before the file is opened, so an exception from write() leaves
// the disk untouched. QSaveFile writes to a temporary file and replaces the target only in
// commit(); if opening, writing or committing fails, an existing file keeps its old content and
// the exception names the path.
void QVXlsxWriter::save(const QVWorkbook& book, const QString& path) {
    const QByteArray bytes = write(book);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("无法保存文件") + path);
}
