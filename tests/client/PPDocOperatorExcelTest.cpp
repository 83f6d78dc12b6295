// The workbook-template operator and its workbook: cell names, ranges copied from the template
// sheet into a fresh output sheet in points converted to twips, pictures stretched over blocks,
// and saving through the dialog or over a file.
#include "client/base/documents/PPDocOperator_Excel.h"
#include "client/base/documents/PPDocRange.h"
#include "client/base/documents/PPExcelApp.h"
#include "tests/client/SheetTestSupport.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxReader.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Columns turn into letters in base 26 without a zero digit: 26 is Z, 27 rolls over to AA, 702 is
// ZZ and 703 needs a third letter. Column 0 adds no letter and leaves the bare row number.
TEST(PPExcelAppTest, CellAndRangeNames) {
    const struct {
        int col, row;
        const char* name;
    } cases[] = {{1, 1, "A1"},   {3, 7, "C7"},    {26, 1, "Z1"},    {27, 5, "AA5"},     {52, 2, "AZ2"},
                 {53, 2, "BA2"}, {702, 3, "ZZ3"}, {703, 1, "AAA1"}, {16384, 9, "XFD9"}, {0, 4, "4"}};
    for (const auto& c : cases)
        EXPECT_EQ(PPExcelApp::colRowName(c.col, c.row), QString::fromLatin1(c.name)) << c.col << "," << c.row;
    // Each point is column, then row, and QRect built from two corners includes both, so columns 4
    // to 6 and rows 10 to 13 give D10:F13.
    EXPECT_EQ(PPExcelApp::rangeName(QRect(QPoint(4, 10), QPoint(6, 13))), QStringLiteral("D10:F13"));
}

// A template of four used columns, C to F in row 2 (so the used range is narrower than the last
// column), heights of 400 and 250 twips and a page break.
struct ExcelWorld : ::testing::Test {
    // The operator opens the template by its path on construction, so the file has to be saved
    // first; op is therefore created at the end of this body and not in a member initialiser.
    ExcelWorld() {
        QVWorkbook book;
        book.setText(1, 1, QStringLiteral("标题"));
        for (int c = 3; c <= 6; ++c)
            book.setText(c, 2, QStringLiteral("~[c%1]").arg(c));
        book.setRowHeight(1, 400);
        book.setRowHeight(2, 250);
        book.addRowPageBreak(10);
        book.setColumnWidth(2, 20 * 256);
        QVXlsxWriter::save(book, path);
        op = std::make_unique<PPDocOperator_Excel>(nullptr, nullptr, path);
    }
    // Fetched through op at each use, so that a check made after PrepareDoc looks at the sheet the
    // app holds by then.
    QVWorkbook& out() { return *op->GetApp()->GetOutputSheet(); }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.xlsx"));
    std::unique_ptr<PPDocOperator_Excel> op;
};

TEST_F(ExcelWorld, RangesCopyEveryUsedColumnWithTheirRowsHeights) {
    EXPECT_EQ(op->GetApp()->getColumnCount(), 6); // A to F
    EXPECT_EQ(op->GetCells(3, 2), QStringLiteral("~[c3]"));
    EXPECT_TRUE(op->GetPrintLandscape());
    op->SetDocProtected(true);
    EXPECT_FALSE(op->GetDocProtected());
    // The template has a break at row 10, yet this operator answers 0.
    EXPECT_EQ(op->PageHeightByBreak(), 0);

    // With no columns set the copy takes the full used width. Template rows 1 and 2 land on output
    // rows 20 and 21.
    PPDocRange all;
    all.SetTemplateRows(1, 2);
    all.SetTarget(1, 20);
    op->PrepareRange(&all);
    EXPECT_EQ(out().text(1, 20), QStringLiteral("标题"));
    EXPECT_EQ(out().text(6, 21), QStringLiteral("~[c6]")); // the last used column too
    EXPECT_EQ(out().rowHeight(20), 400);
    EXPECT_EQ(out().rowHeight(21), 250);

    // The target's column does not shift the cells: with columns 4 and 5 chosen and a target
    // column of 1, the texts stay in D and E of row 30.
    PPDocRange part;
    part.SetTemplateRows(2, 2);
    part.SetCols(4, 5);
    part.SetTarget(1, 30);
    op->PrepareRange(&part);
    EXPECT_EQ(QStringList({out().text(3, 30), out().text(4, 30), out().text(5, 30), out().text(6, 30)}),
              QStringList({"", "~[c4]", "~[c5]", ""}));

    // Heights in whole points at the wrapper, twips at the operator.
    const struct { int set, got; } heights[] = {{400, 400}, {250, 260}, {500, 500}, {0, 0}};
    // A point is 20 twips, so 250 twips are 12.5 points, rounded to 13 and read back as 260, while
    // the sheet itself keeps 250.
    for (const auto& h : heights) {
        op->SetRowHeight(40, h.set);
        EXPECT_EQ(out().rowHeight(40), h.set);
        EXPECT_EQ(op->GetRowHeight(40), h.got) << h.set;
    }
    EXPECT_EQ(op->GetColumnWidth(2), 20 * QVWorkbook::kCharacterTwips);

    // Text that reads as a number is stored as one; a leading apostrophe keeps it text.
    op->SetCells(2, 21, QStringLiteral("80"));
    EXPECT_EQ(out().cell(2, 21)->type, QVCell::Number);
    op->SetCells(2, 22, QStringLiteral("'80"));
    EXPECT_EQ(out().cell(2, 22)->type, QVCell::Text);
    op->AddRowPageBreak(25);
    op->setPrintArea(QRect(QPoint(1, 20), QPoint(6, 30)));
    EXPECT_EQ(out().rowPageBreaks(), (std::set<int>{10, 25}));
    EXPECT_EQ(out().printArea(), QRect(QPoint(1, 20), QPoint(6, 30)));
    // Two columns go in before column 1 and move the title in row 20 from A to C. GetCells reads
    // the template, so its A1 stays put.
    op->InsertCol(1, 2); // into the output sheet
    EXPECT_EQ(out().text(3, 20), QStringLiteral("标题"));
    EXPECT_EQ(op->GetCells(1, 1), QStringLiteral("标题"));

    // A fill starts on a fresh copy of the template.
    op->PrepareDoc();
    EXPECT_EQ(out().text(1, 20), QString());
    EXPECT_EQ(out().text(1, 1), QStringLiteral("标题"));
}

TEST_F(ExcelWorld, PicturesStretchOverTheirBlock) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString png = dir.filePath(QStringLiteral("p.png")), bad = dir.filePath(QStringLiteral("p.jpg"));
    ASSERT_TRUE(image.save(png));
    QFile text(bad);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    text.close();
    const qsizetype before = out().pictures().size();
    // A blank path means no picture and is passed over quietly, unlike an unreadable file, which
    // raises an error naming the path.
    op->setCellPictureFileSize(QStringLiteral("  "), 4, 10, 2, 3);
    EXPECT_EQ(out().pictures().size(), before);
    EXPECT_EQ(errorOf([&] { op->setCellPictureFileSize(bad, 4, 10, 2, 3); }), QStringLiteral("无法插入图片") + bad);
    // The last two arguments are added to the first cell: 4 + 2 is column 6 and 10 + 3 is row 13.
    // Picture edges count from zero, so the block runs from 3 (left of D) to 6 (right of F) and
    // from 9 to 13.
    op->setCellPictureFileSize(png, 4, 10, 2, 3); // D10:F13
    ASSERT_EQ(out().pictures().size(), before + 1);
    const QVPicture& p = out().pictures().last();
    EXPECT_EQ((std::array<double, 4>{p.x1, p.y1, p.x2, p.y2}), (std::array<double, 4>{3, 9, 6, 13}));

    SaveDialogAnswer desktop;
    desktop.clipboard = QStringLiteral("a\t1");
    op->PastClipboard(2, 3);
    EXPECT_EQ(QStringList({out().text(2, 3), out().text(3, 3)}), QStringList({"a", "1"}));
    desktop.picture = image;
    // The position is cut to whole cells and made zero-based: 5.8 becomes column 5, whose left
    // edge is 4.
    op->PastPictureClipboard(5.8f, 6.2f, 0, 0);
    EXPECT_EQ(out().pictures().size(), before + 2);
    EXPECT_DOUBLE_EQ(out().pictures().last().x1, 4);
}

TEST_F(ExcelWorld, SavesThroughTheDialogOrOverAFile) {
    SaveDialogAnswer dialog;
    op->SetCells(1, 5, QStringLiteral("saved"));
    const struct {
        const char* answer;
        int type;
        const char* written; // null: nothing
        bool pdf;
    } saves[] = {{"", 1, nullptr, false}, {"a.xlsx", 1, "a.xlsx", false}, {"b.pdf", 3, "b.pdf", true}};
    for (const auto& s : saves) {
        SCOPED_TRACE(s.answer);
        const QString folder = dir.filePath(QStringLiteral("out"));
        // Emptied for each case, so the listing below shows what this one save wrote and nothing
        // from the case before.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        dialog.answer = *s.answer ? folder + QLatin1Char('/') + QString::fromLatin1(s.answer) : QString();
        dialog.index = s.type;
        QString given = QStringLiteral("given.xlsx");
        // The argument is also a result: the chosen path replaces it, and a cancelled dialog
        // clears it.
        op->SaveAs(given);
        EXPECT_EQ(given, dialog.answer); // "" when cancelled
        EXPECT_EQ(QDir(folder).entryList(QDir::Files),
                  s.written ? QStringList(QString::fromLatin1(s.written)) : QStringList());
        if (!s.written)
            continue;
        if (s.pdf) {
            EXPECT_EQ(pdfPages(given).size(), 1);
            continue;
        }
        QVWorkbook back;
        QVXlsxReader::load(given, back);
        EXPECT_EQ(back.text(1, 5), QStringLiteral("saved"));
    }

    // Over an existing file: replaced.
    const QString existing = dir.filePath(QStringLiteral("old.xls"));
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file that is no workbook");
    old.close();
    // The old content is no workbook, so the load below can only succeed if the file was replaced
    // as a whole.
    op->WriteToExcel(existing);
    QVWorkbook back;
    QVXlsxReader::load(existing, back);
    EXPECT_EQ(back.text(1, 5), QStringLiteral("saved"));
}

TEST(PPDocOperatorExcelTest, TemplatesThatCannotBeRead) {
    QTemporaryDir dir;
    QFile binary(dir.filePath(QStringLiteral("old.xls")));
    ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
    // The space after the last escape is needed: a hex escape takes in every hex digit that
    // follows, and the "a" is one.
    binary.write("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 a binary workbook");
    binary.close();
    const QString missing = dir.filePath(QStringLiteral("missing.xlsx"));
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {QString(), QStringLiteral("没有指定格式文件")},
        {missing, QStringLiteral("格式文件不存在") + missing},
        {binary.fileName(), QStringLiteral("当前不支持此格式")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { PPDocOperator_Excel op(nullptr, nullptr, c.path); }), c.error) << c.path.toStdString();
}

} // namespace
