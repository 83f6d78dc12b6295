/*
 * Checks how a workbook is cut into printed pages and how a printed page looks. The paging test
 * builds a small book for each case and compares the cell ranges the painter reports, in page
 * order. The picture test fills a template with detail rows, prints it to a PDF in memory, renders
 * the first page back to an image and compares that with a stored reference, allowing a small
 * share of differing pixels.
 */
#include "wrappers/QVImport/QVSheetPainter.h"

#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxReader.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPdfDocument>
#include <QPdfWriter>

#include <gtest/gtest.h>

namespace {

// Each page becomes first row, last row, first column, last column. Rows come first here, while
// the workbook's own calls take the column first.
std::vector<std::array<int, 4>> pagesOf(const QVWorkbook& book) {
    std::vector<std::array<int, 4>> out;
    const QVSheetPainter painter(book);
    for (const QVSheetPage& p : painter.pages())
        out.push_back({p.firstRow, p.lastRow, p.firstColumn, p.lastColumn});
    return out;
}

// A4 portrait with the usual margins holds 14,674 twips of rows: 48 rows of 300 twips.
TEST(QVSheetPainterTest, PagesFollowBreaksHeightsWidthsAndThePrintArea) {
    // An empty book still has one page, whose last row and column lie before the first. Without
    // breaks, 48 rows take 14,400 twips and a 49th would need 14,700, more than the 14,674
    // available.
    const struct {
        const char* what;
        std::function<void(QVWorkbook&)> setUp;
        std::vector<std::array<int, 4>> pages;
    } cases[] = {
        {"empty", [](QVWorkbook&) {}, {{1, 0, 1, 0}}},
        {"one cell", [](QVWorkbook& b) { b.setText(1, 1, "x"); }, {{1, 1, 1, 1}}},
        {"breaks at 40 and 80",
         [](QVWorkbook& b) {
             b.setText(2, 100, "x");
             // A break belongs to the row that starts the new page, so row 39 ends the first one.
             // The stretches of 39, 40 and 21 rows all fit a page, so height adds no cuts of its
             // own.
             b.addRowPageBreak(40);
             b.addRowPageBreak(80);
         },
         {{1, 39, 1, 2}, {40, 79, 1, 2}, {80, 100, 1, 2}}},
        {"rows filling pages",
         [](QVWorkbook& b) { b.setText(1, 100, "x"); },
         {{1, 48, 1, 1}, {49, 96, 1, 1}, {97, 100, 1, 1}}},
        {"a tall row starts the next page",
         [](QVWorkbook& b) {
             b.setText(1, 50, "x");
             // 47 rows of 300 and one of 600 make 14,700 twips, just over the page, so row 48
             // moves on whole.
             b.setRowHeight(48, 600);
         },
         {{1, 47, 1, 1}, {48, 50, 1, 1}}},
        {"landscape: 32 rows",
         [](QVWorkbook& b) {
             b.setText(1, 40, "x");
             // The cut after row 32 means that 9,600 twips fit on the turned page and 9,900 do
             // not.
             b.pageSetup().landscape = true;
         },
         {{1, 32, 1, 1}, {33, 40, 1, 1}}},
        {"wide columns go across after down",
         [](QVWorkbook& b) {
             b.setText(6, 60, "x");
             for (int c = 1; c <= 6; ++c)
                 b.setColumnWidth(c, 8000); // 3281 twips each: 3 of them on 9792
         },
         {{1, 48, 1, 3}, {49, 60, 1, 3}, {1, 48, 4, 6}, {49, 60, 4, 6}}},
        {"the print area",
         [](QVWorkbook& b) {
             b.setText(9, 200, "x");
             // The points are column and row with both corners included: columns 2 to 4, rows 3 to
             // 10. The text at column 9, row 200 lies outside and adds no page.
             b.setPrintArea(QRect(QPoint(2, 3), QPoint(4, 10)));
         },
         {{3, 10, 2, 4}}},
    };
    for (const auto& c : cases) {
        QVWorkbook book;
        c.setUp(book);
        EXPECT_EQ(pagesOf(book), c.pages) << c.what;
    }
}

// A filled sheet: the order template with three detail rows.
QVWorkbook filledSheet() {
    QVWorkbook templ;
    QVXlsxReader::load(QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/documents/template.vts"), templ);
    QVWorkbook out = templ;
    const char* const lines[][3] = {
        {"SO-0001", "2024-01-05", "80"}, {"SO-0002", "2024-01-06", "1250.5"}, {"SO-0003", "2024-01-07", "7"}};
    for (int i = 0; i < 3; ++i) {
        // Reads from templ and not from out, because the second round overwrites row 4 of out,
        // which is still needed for the copy to row 6 below.
        out.copyRows(templ, 3, 3, 3 + i);
        for (int c = 0; c < 3; ++c)
            out.setEntry(c + 1, 3 + i, QString::fromUtf8(lines[i][c]));
    }
    out.copyRows(templ, 4, 4, 6);
    return out;
}

QImage renderedPdf(const QByteArray& pdf, int page) {
    // Declared before the document so that it is destroyed after it; the document reads from this
    // buffer.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    EXPECT_EQ(document.status(), QPdfDocument::Status::Ready);
    return document.render(page, QSize(420, 594)).convertToFormat(QImage::Format_RGB32);
}

// The share of pixels that differ by more than a quarter in any channel.
double differing(const QImage& a, const QImage& b) {
    // Images of different size count as wholly different, which also keeps the pixel loop inside
    // both.
    if (a.size() != b.size())
        return 1;
    qint64 count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
                std::abs(qBlue(p) - qBlue(q)) > 64)
                ++count;
        }
    return double(count) / (a.width() * a.height());
}

TEST(QVSheetPainterTest, APdfPageLooksLikeTheReference) {
    const QVWorkbook book = filledSheet();
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The block destroys the writer before the buffer's bytes are read for rendering.
        QPdfWriter writer(&pdf);
        writer.setResolution(300);
        QVSheetPainter(book).print(writer);
    }
    const QImage page = renderedPdf(pdf.data(), 0);
    const QString reference = QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/documents/sheet-page1.png");
    QDir().mkpath(QStringLiteral("screenshots"));
    // Saved before the reference is checked, so the picture is there to look at even when the test
    // stops below.
    page.save(QStringLiteral("screenshots/sheet-page1.png"));
    const QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << "no reference; this run's page is screenshots/sheet-page1.png";
    // The page has 420 * 594 = 249,480 pixels, so up to 748 may differ.
    EXPECT_LT(differing(page, expected.convertToFormat(QImage::Format_RGB32)), 0.003);
}

} // namespace
