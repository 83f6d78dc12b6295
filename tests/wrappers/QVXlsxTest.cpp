/*
 * Checks the xlsx reader and writer against each other, against a stored template and against
 * openpyxl. One workbook that sets many features at once is the common input: it is written and
 * read back, opened by Python, or unpacked so that a single part can be swapped before reading.
 * The swapped packages show what the reader refuses with an exception and what it passes over
 * while the rest still loads. Cell addresses are given as column, then row.
 */
#include "platform/Exception.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxReader.h"
#include "wrappers/QVImport/QVXlsxWriter.h"
#include "wrappers/QVImport/QVZipPackage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kTemplate = QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/documents/template.vts");

// Gives the message of the Exception the action throws, or a null text when it throws nothing,
// which then matches no expected beginning. Other exception types pass through and fail the test.
QString messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// Built anew on each call, so tests can't affect each other through it. The openpyxl test spells
// out several of these values as literal text; a change here has to be made there too.
QVWorkbook everything() {
    QVWorkbook book;
    QVCellFormat title;
    title.bold = true;
    title.fontSize = 16;
    title.align = QVCellFormat::Center;
    title.fontName = QStringLiteral("宋体");
    QVCellFormat boxed;
    boxed.border = true;
    boxed.numFmt = 4; // "#,##0.00": the number type a cell sheet fills by
    // Markup characters, quotes and non-ASCII text in one cell show whether the writer escapes and
    // encodes what it puts into the XML.
    book.setText(1, 1, QStringLiteral("订单 <&> \"x\""));
    book.setCellFormat(1, 1, book.addFormat(title));
    book.setNumber(2, 2, 12.5);
    book.setCellFormat(2, 2, book.addFormat(boxed));
    book.setText(3, 2, QStringLiteral("  leading blanks"));
    // An empty text still makes a cell: the round trip expects a cell at column 4, row 2, not a
    // null pointer.
    book.setText(4, 2, QString());
    // Heights are twentieths of a point: 600 / 20 gives the 30.0 that openpyxl reports.
    book.setRowHeight(1, 600);
    // Row 7 has no cells, so its height of 0 survives only if rows are written for their height
    // alone.
    book.setRowHeight(7, 0);
    // Widths are 1/256 of a character: 3500 / 256 = 13.671875.
    book.setColumnWidth(3, 3500);
    book.addRowPageBreak(40);
    book.addRowPageBreak(80);
    // A QRect made from two points includes both corners, so this spans 1 to 4 across and 1 to 90
    // down.
    book.setPrintArea(QRect(QPoint(1, 1), QPoint(4, 90)));
    book.pageSetup().landscape = true;
    book.pageSetup().left = 0.5;
    book.pageSetup().scale = 80;
    book.style().showGridLines = false;
    book.style().showColHeading = book.style().showRowHeading = false;
    book.style().showTabs = 0;
    book.style().printGridLines = true;
    book.protect(QStringLiteral("pexroqan"));
    // The bytes are no real image, so they come back equal only if the package carries them
    // unchanged. The numbers are x1, y1, x2 and y2.
    book.pictures().append({QByteArray("\x89PNG fake", 9), QStringLiteral("png"), 4, 0.5, 6, 2.25, false});
    return book;
}

TEST(QVXlsxTest, WhatIsWrittenReadsBack) {
    const QVWorkbook book = everything();
    QVWorkbook back;
    QVXlsxReader::read(QVXlsxWriter::write(book), back);
    for (const auto& [col, row] : {std::pair{1, 1}, {2, 2}, {3, 2}, {4, 2}}) {
        // ASSERT leaves the test here, before the lines below would dereference a null cell.
        ASSERT_NE(back.cell(col, row), nullptr) << col << "," << row;
        EXPECT_EQ(back.cell(col, row)->type, book.cell(col, row)->type);
        EXPECT_EQ(back.text(col, row), book.text(col, row));
        // Formats are compared by value, as each workbook numbers its own and the two indexes need
        // not agree.
        EXPECT_EQ(back.format(back.cell(col, row)->format), book.format(book.cell(col, row)->format));
    }
    EXPECT_EQ(back.rowHeight(1), 600);
    EXPECT_EQ(back.rowHeight(7), 0);
    EXPECT_EQ(back.rowHeight(2), QVWorkbook::kDefaultRowHeight);
    EXPECT_EQ(back.columnWidth(3), 3500);
    EXPECT_EQ(back.rowPageBreaks(), (std::set<int>{40, 80}));
    EXPECT_EQ(back.printArea(), book.printArea());
    EXPECT_EQ(back.pageSetup(), book.pageSetup());
    EXPECT_EQ(back.style(), book.style());
    EXPECT_TRUE(back.isProtected());
    // The wrong password goes first: it must fail and leave the protection for the right one to
    // lift.
    EXPECT_FALSE(back.unprotect(QStringLiteral("wrong")));
    EXPECT_TRUE(back.unprotect(QStringLiteral("pexroqan")));
    ASSERT_EQ(back.pictures().size(), 1);
    const QVPicture& p = back.pictures().first();
    EXPECT_EQ(p.data, book.pictures().first().data);
    EXPECT_FALSE(p.border);
    // The corners may be rounded a little on their way through the file; the picture's bytes above
    // may not.
    EXPECT_NEAR(p.x1, 4, 1e-6);
    EXPECT_NEAR(p.y1, 0.5, 1e-6);
    EXPECT_NEAR(p.x2, 6, 1e-6);
    EXPECT_NEAR(p.y2, 2.25, 1e-6);
}

// The order template, written by another program: shared strings, styles, heights, breaks and
// the picture of its drawing.
TEST(QVXlsxTest, ReadsATemplateOfAnotherProgram) {
    QVWorkbook book;
    QVXlsxReader::load(kTemplate, book);
    EXPECT_EQ(book.text(1, 1), QStringLiteral("订单"));
    EXPECT_EQ(book.text(2, 3), QStringLiteral("~orderdate"));
    ASSERT_NE(book.cell(3, 4), nullptr);
    EXPECT_EQ(book.cell(3, 4)->type, QVCell::Number);
    EXPECT_DOUBLE_EQ(book.cell(3, 4)->number, 12.5);
    const QVCellFormat& title = book.format(book.cell(1, 1)->format);
    EXPECT_TRUE(title.bold);
    EXPECT_EQ(title.fontSize, 16);
    EXPECT_EQ(title.align, QVCellFormat::Center);
    EXPECT_TRUE(book.format(book.cell(1, 3)->format).border);
    EXPECT_EQ(book.rowHeight(1), 600);
    EXPECT_EQ(book.rowHeight(3), 400);
    EXPECT_EQ(book.rowHeight(50), 300);
    // 20 characters in units of 1/256, so 5120.
    EXPECT_EQ(book.columnWidth(2), 20 * 256);
    EXPECT_EQ(book.rowPageBreaks(), (std::set<int>{40, 80}));
    ASSERT_EQ(book.pictures().size(), 1);
    EXPECT_EQ(book.pictures().first().suffix, QStringLiteral("png"));
    EXPECT_DOUBLE_EQ(book.pictures().first().x2, 6);
}

// openpyxl (Debian's) opens what we write and reads the same cells.
TEST(QVXlsxTest, AnotherProgramOpensWhatIsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    QVXlsxWriter::save(everything(), path);
    QProcess python;
    // The path travels as an argument of its own, sys.argv[1] in the script, so it needs no
    // quoting.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(open(sys.argv[1], 'rb')).active\n"
                                 "print(ws['A1'].value, ws['B2'].value, ws.column_dimensions['C'].width, "
                                 "ws.row_dimensions[1].height, ws.protection.sheet, len(ws.row_breaks.brk))"),
                  path});
    // Also false when Python could not be started, not just after 60 seconds.
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("订单 <&> \"x\" 12.5 13.671875 30.0 True 2"));
}

// Unpacks a valid package, replaces the named part or adds it if new, and packs it again. All
// other parts keep their content, so a test's result comes down to that one part.
QByteArray packageWith(const QString& part, const QByteArray& content) {
    std::map<QString, QByteArray> parts = QVZipPackage::read(QVXlsxWriter::write(everything()));
    parts[part] = content;
    QList<QVZipPackage::Entry> entries;
    for (const auto& [name, data] : parts)
        entries.append({name, data});
    return QVZipPackage::write(entries);
}

// Packages from outside: sizes held against the limits before inflating, no document types,
// no picture from outside the package.
TEST(QVXlsxTest, UntrustedPackagesAreHeldToTheLimits) {
    const QByteArray sheet =
        QVZipPackage::read(QVXlsxWriter::write(everything())).at(QStringLiteral("xl/worksheets/sheet1.xml"));
    // Each of the two limits lowers one bound and leaves the other at its default.
    QVZipLimits small;
    small.maxEntrySize = 200;
    QVZipLimits fewBytes;
    fewBytes.maxTotalSize = 1000;
    QByteArray withDoctype = sheet;
    // A document type has to stand before the root element; anywhere else the sheet would be
    // refused as malformed XML instead.
    withDoctype.insert(withDoctype.indexOf("<worksheet"), "<!DOCTYPE worksheet [<!ENTITY boom \"boom\">]>");
    // The inflating case holds 20 << 20 = 20,971,520 blanks and must be refused under the default
    // limits.
    const struct {
        const char* what;
        QByteArray package;
        QVZipLimits limits;
        const char* message;
    } cases[] = {
        {"an entry above the entry limit", QVXlsxWriter::write(everything()), small, "文件超出允许的大小"},
        {"entries above the total limit", QVXlsxWriter::write(everything()), fewBytes, "文件超出允许的大小"},
        {"an entry that inflates a thousandfold", packageWith(QStringLiteral("xl/big.xml"), QByteArray(20 << 20, ' ')),
         QVZipLimits(), "文件超出允许的大小"},
        {"a sheet with a document type", packageWith(QStringLiteral("xl/worksheets/sheet1.xml"), withDoctype),
         QVZipLimits(), "文件格式错误"},
        {"no zip package", QByteArray("<worksheet/>"), QVZipLimits(), "文件格式错误"},
        {"a package without a workbook", QVZipPackage::write({{QStringLiteral("a.txt"), "a"}}), QVZipLimits(),
         "文件格式错误"},
    };
    for (const auto& c : cases) {
        QVWorkbook book;
        // Content from before the read, which must be gone even though the read fails.
        book.setText(1, 1, QStringLiteral("before"));
        EXPECT_TRUE(
            messageOf([&] { QVXlsxReader::read(c.package, book, c.limits); }).startsWith(QString::fromUtf8(c.message)))
            << c.what;
        EXPECT_EQ(book.cell(1, 1), nullptr) << c.what;
    }
}

TEST(QVXlsxTest, HiddenRowsAndColumnsReadAsNoHeightOrWidth) {
    QVWorkbook book;
    // Columns 2 to 3 are hidden by one range, and row 4 is hidden although it states a height.
    QVXlsxReader::read(packageWith(QStringLiteral("xl/worksheets/sheet1.xml"),
                                   "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                   "<cols><col min=\"2\" max=\"3\" hidden=\"1\"/></cols><sheetData>"
                                   "<row r=\"4\" ht=\"20\" hidden=\"1\"><c r=\"A4\"><v>1</v></c></row>"
                                   "</sheetData></worksheet>"),
                       book);
    // Hidden wins over ht="20", which would otherwise give 20 * 20 = 400.
    EXPECT_EQ(book.rowHeight(4), 0);
    // Column 3 is the range's last column and column 4 the first beyond it, so both sides of its
    // end are checked.
    EXPECT_EQ(book.columnWidth(3), 0);
    EXPECT_EQ(book.columnWidth(4), QVWorkbook::kDefaultColumnWidth);
    EXPECT_EQ(book.text(1, 4), QStringLiteral("1"));
}

TEST(QVXlsxTest, PicturesReferencedOutsideThePackageAreIgnored) {
    // A relative path that climbs out, a file URL, and a package path that climbs above the root.
    const char* const targets[] = {"../../../etc/passwd", "file:///etc/passwd", "/../../x.png"};
    for (const char* target : targets) {
        const QByteArray rels = QByteArray("<?xml version=\"1.0\"?><Relationships "
                                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                                           "officeDocument/2006/relationships/image\" Target=\"") +
                                target + "\"/></Relationships>";
        QVWorkbook book;
        QVXlsxReader::read(packageWith(QStringLiteral("xl/drawings/_rels/drawing1.xml.rels"), rels), book);
        EXPECT_TRUE(book.pictures().isEmpty()) << target;
        // The bad target costs only the picture: the read doesn't throw and the cells are there.
        EXPECT_EQ(book.text(1, 1), everything().text(1, 1)) << target;
    }
}

} // namespace
