/*
 * Exercises two document operators: one that lays out a book without a template, and one that
 * fills a host workbook from a template file. Cells, ranges, breaks and pictures are written
 * through the operator and checked in the host; for the operator without a template, the saved
 * file is read back instead. In the template operator, reads such as GetCells and GetRowHeight
 * answer from the template while writes go to the host, and PrepareDoc resets the host before a
 * fill. Dialog, clipboard and printer are replaced by objects that must be alive while the
 * operator is called.
 */
#include "client/base/documents/PPDocOperator_FomulaOne.h"
#include "client/base/documents/PPDocOperator_FomulaOneNoFormat.h"
#include "client/base/documents/PPDocRange.h"
#include "tests/client/SheetTestSupport.h"
#include "wrappers/QVImport/QVSheetPainter.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxReader.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Shared by the tests below and only read; a changed template is saved to a temporary folder
// first.
const QString kTemplate = QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/documents/template.vts");

TEST(PPDocOperatorTest, RangeTextsAndCellNames) {
    PPDocOperator_FomulaOneNoFormat op(nullptr);
    // The four numbers are first column, first row, last column, last row. A comma separates
    // corners just as a colon does, spaces and lower case are accepted, parts after the second are
    // ignored, and a corner without letters gets column 0.
    const struct {
        const char* text;
        std::array<int, 4> range;
    } ranges[] = {
        {"A1:B2", {1, 1, 2, 2}},    {" b3 , d7 ", {2, 3, 4, 7}}, {"AA10:AB12", {27, 10, 28, 12}},
        {"A1,B2:C3", {1, 1, 2, 2}}, {"1:5", {0, 1, 0, 5}},
    };
    for (const auto& c : ranges) {
        // Starts at -1, a value no case expects, so a number left unwritten shows up.
        std::array<int, 4> got{-1, -1, -1, -1};
        op.getRangeByString(QString::fromLatin1(c.text), got[0], got[1], got[2], got[3]);
        EXPECT_EQ(got, c.range) << c.text;
    }
    // A missing part gives 0, and reading stops after the first letters and digits, so B12C3 is
    // column 2, row 12. IV is 9 * 26 + 22 = 256. With dollar signs the column is lost but the row
    // is still found.
    const struct {
        const char* name;
        int col, row;
    } names[] = {{"IV1", 256, 1}, {"$A$1", 0, 1}, {"B", 2, 0}, {"B12C3", 2, 12}, {" z9 ", 26, 9}, {"", 0, 0}};
    for (const auto& c : names) {
        EXPECT_EQ(op.GetColumnNumber(QString::fromLatin1(c.name)), c.col) << c.name;
        EXPECT_EQ(op.GetRowNumber(QString::fromLatin1(c.name)), c.row) << c.name;
    }
    // A single cell is no range. The error quotes the text trimmed and in upper case, and the four
    // outputs keep what they held.
    int a = 7, b = 7, c = 7, d = 7;
    EXPECT_EQ(errorOf([&] { op.getRangeByString(QStringLiteral(" a1 "), a, b, c, d); }),
              QStringLiteral("错误区域定义A1"));
    const std::array<int, 4> kept{a, b, c, d};
    EXPECT_EQ(kept, (std::array<int, 4>{7, 7, 7, 7}));
}

// A sheet laid out cell by cell, saved as an ".xls" workbook that our reader and openpyxl read.
TEST(PPDocOperatorTest, ANoTemplateBookIsFilledAndSaved) {
    QTemporaryDir dir;
    SaveDialogAnswer dialog;
    PPDocOperator_FomulaOneNoFormat op(nullptr);
    op.PrepareDoc();
    // Each number tells its own place: row 60, column 5 holds 60 * 10 + 5 = 605, the value looked
    // for after saving.
    for (int r = 1; r <= 60; ++r)
        for (int c = 1; c <= 5; ++c)
            op.SetCells(c, r, r == 1 ? QStringLiteral("列%1").arg(c) : QString::number(r * 10 + c));
    // Widths are scaled by 35 on the way in: 100 becomes 3500, and that is also the width found in
    // the saved file.
    op.SetColumnWidth(3, 100);
    EXPECT_EQ(op.GetColumnWidth(3), 3500);
    // A1 has just been filled, yet these two getters report nothing: they do not read the output
    // book.
    EXPECT_EQ(op.GetCells(1, 1), QString());
    EXPECT_EQ(op.GetRowHeight(1), 0);

    // With a path nothing is asked and nothing written.
    QString path = dir.filePath(QStringLiteral("given.xls"));
    op.SaveAs(path);
    EXPECT_TRUE(dialog.asked.isEmpty());
    EXPECT_EQ(path, dir.filePath(QStringLiteral("given.xls")));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // A name without extension gets ".xls"; one that has it in capitals is kept as typed. The
    // dialog offers a single filter, so index 2 is an error and leaves no file.
    const struct {
        const char* what;
        const char* answer;
        int index;
        const char* written; // null: nothing
        const char* error;
    } saves[] = {
        {"cancelled", "", 1, nullptr, ""},
        {"a name without extension", "book", 1, "book.xls", ""},
        {"an .XLS name", "upper.XLS", 1, "upper.XLS", ""},
        {"another filter", "other.txt", 2, nullptr, "错误格式类型,无法保存文件"},
    };
    for (const auto& s : saves) {
        dialog.answer = *s.answer ? dir.filePath(QString::fromLatin1(s.answer)) : QString();
        dialog.index = s.index;
        QString empty;
        EXPECT_EQ(errorOf([&] { op.SaveAs(empty); }), QString::fromUtf8(s.error)) << s.what;
        // The caller's path stays empty even after a successful save.
        EXPECT_EQ(empty, QString()) << s.what;
        if (!s.written)
            continue;
        const QString written = dir.filePath(QString::fromLatin1(s.written));
        QVWorkbook back;
        QVXlsxReader::load(written, back);
        EXPECT_EQ(back.text(2, 1), QStringLiteral("列2")) << s.what;
        EXPECT_EQ(back.text(5, 60), QStringLiteral("605")) << s.what;
        EXPECT_EQ(back.cell(5, 60)->type, QVCell::Number) << s.what;
        EXPECT_EQ(back.columnWidth(3), 3500) << s.what;
    }
    // Each entry joins title, proposed path and filters with bars; the path was empty, hence the
    // two bars in a row.
    EXPECT_EQ(dialog.asked.first(), QStringLiteral("将当前内容另存为||Excel 电子表格文件(*.xls)"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"book.xls", "upper.XLS"}));

    QProcess python;
    // The script passes an open file and not the name, because openpyxl refuses names ending in
    // .xls, whatever the content.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\n"
                                 "ws = openpyxl.load_workbook(open(sys.argv[1], 'rb')).active\n"
                                 "print(ws.max_row, ws.max_column, ws['A1'].value, ws['E60'].value)"),
                  dir.filePath(QStringLiteral("book.xls"))});
    // False if python cannot be started or takes over a minute; the exit code would mean nothing
    // then.
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), QStringLiteral("60 5 列1 605"));
}

TEST(PPDocOperatorTest, TemplatesThatCannotBeRead) {
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("plain.vts")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a workbook");
    text.close();
    const QString missing = dir.filePath(QStringLiteral("missing.vts"));
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {QString(), QStringLiteral("没有指定格式文件")},
        {QStringLiteral("  "), QStringLiteral("没有指定格式文件")},
        {missing, QStringLiteral("格式文件不存在") + missing},
        {text.fileName(), QStringLiteral("当前不支持此格式")},
    };
    for (const auto& c : cases) {
        // A new host for each case, so a failed construction cannot affect the next one.
        QVWorkbook host;
        host.setText(1, 1, QStringLiteral("host"));
        EXPECT_EQ(errorOf([&] { PPDocOperator_FomulaOne op(nullptr, &host, c.path); }), c.error)
            << c.path.toStdString();
    }
}

// The operator keeps to the host it is given, so host is declared first: it is built before op and
// destroyed after it.
struct TemplateWorld : ::testing::Test {
    QVWorkbook host;
    PPDocOperator_FomulaOne op{nullptr, &host, kTemplate};
};

TEST_F(TemplateWorld, FillsACopyOfTheTemplate) {
    EXPECT_EQ(op.GetOutputBook(), &host);
    EXPECT_EQ(op.GetCells(1, 3), QStringLiteral("~ecode"));
    // Constructing the operator has already switched the host to its display style, without grid
    // lines or tabs.
    EXPECT_FALSE(host.style().showGridLines);
    EXPECT_EQ(host.style().showTabs, 0);
    op.PrepareDoc();
    // PrepareDoc leaves the host without page breaks, to be set anew during the fill; the template
    // keeps its own.
    EXPECT_EQ(host.nextRowPageBreak(1), 0);
    EXPECT_EQ(op.GetTemplateBook()->rowPageBreaks(), (std::set<int>{40, 80}));
    // Rows 1 to 79 of the template: 600 + 300 + 400 and 76 rows of 300.
    EXPECT_EQ(op.PageHeightByBreak(), 24100);

    // The title's two rows go to 20 and 21 and the detail row to 22, so the heights expected below
    // are those of template rows 1 and 3.
    PPDocRange title, detail;
    title.SetTemplateRows(1, 2);
    title.SetTarget(1, 20);
    detail.SetTemplateRows(3, 3);
    detail.SetTarget(1, 22);
    op.PrepareRange(&title);
    op.PrepareRange(&detail);
    EXPECT_EQ(host.text(1, 20), QStringLiteral("订单"));
    EXPECT_EQ(host.rowHeight(20), 600);
    EXPECT_TRUE(host.format(host.cell(1, 20)->format).bold);
    EXPECT_EQ(host.text(3, 22), QStringLiteral("~amount"));
    EXPECT_EQ(host.rowHeight(22), 400);
    EXPECT_TRUE(host.format(host.cell(3, 22)->format).border);
    EXPECT_EQ(host.pictures().size(), 2); // the template's own and the title's copy
    // Picture edges count from zero, so a copy starting in row 20 has its top at 19.
    EXPECT_DOUBLE_EQ(host.pictures().last().y1, 19);

    op.SetCells(3, 22, QStringLiteral("80"));
    EXPECT_EQ(host.cell(3, 22)->type, QVCell::Number);
    // Row 0 is ignored. nextRowPageBreak also answers 0 when there is no further break.
    op.AddRowPageBreak(0);
    EXPECT_EQ(host.nextRowPageBreak(1), 0);
    op.AddRowPageBreak(23);
    EXPECT_EQ(host.nextRowPageBreak(1), 23);
    // The output row takes the height; the template keeps its own for later pages.
    op.SetRowHeight(22, 900);
    EXPECT_EQ(host.rowHeight(22), 900);
    EXPECT_EQ(op.GetRowHeight(22), 300);
    EXPECT_EQ(op.GetColumnWidth(2), 20 * QVWorkbook::kCharacterTwips);
    // Copies within the output: row 30 receives the 80 written above, not the template's
    // placeholder.
    op.CopyRange(QRect(QPoint(1, 22), QPoint(3, 22)), QRect(QPoint(1, 30), QPoint(3, 30)));
    EXPECT_EQ(host.text(3, 30), QStringLiteral("80"));

    float x1 = 1, y1 = 2, x2 = 3, y2 = 4;
    // With 0 as the last argument the change reaches the last picture in the list, here the
    // title's copy.
    op.SetPictureBorderAndPos(x1, y1, x2, y2, false, 0);
    EXPECT_FALSE(host.pictures().last().border);
    EXPECT_DOUBLE_EQ(host.pictures().last().y2, 4);

    // A fill again starts from a clean copy.
    op.PrepareDoc();
    EXPECT_EQ(host.text(1, 20), QString());
    EXPECT_EQ(host.nextRowPageBreak(1), 0);
}

TEST_F(TemplateWorld, PastesTheClipboardsTextAndPictures) {
    SaveDialogAnswer desktop;
    // A tab moves one column on and either line ending one row down, so the texts land in B7, C7
    // and B8.
    desktop.clipboard = QStringLiteral("a\t12\r\nb\n");
    op.PastClipboard(2, 7);
    EXPECT_EQ(QStringList({host.text(2, 7), host.text(3, 7), host.text(2, 8)}), QStringList({"a", "12", "b"}));
    EXPECT_EQ(host.cell(3, 7)->type, QVCell::Number);

    // 20 by 10 pixels at the top left of C5: 300 by 150 twips, within a column of 1,050 and a
    // row of 300.
    desktop.picture = QImage(20, 10, QImage::Format_RGB32);
    desktop.picture.fill(Qt::red);
    const qsizetype before = host.pictures().size();
    // With no far corner given, the size comes from the image at 15 twips a pixel. 3.7 and 5.2 are
    // cut to column 3 and row 5, edges 2 and 4; the far edges are 2 + 300 / 1050 and 4 + 150 / 300
    // = 4.5.
    op.PastPictureClipboard(3.7f, 5.2f, 0, 0);
    ASSERT_EQ(host.pictures().size(), before + 1);
    auto place = [](const QVPicture& p) { return std::array<double, 4>{p.x1, p.y1, p.x2, p.y2}; };
    const QVPicture pasted = host.pictures().last();
    EXPECT_EQ(place(pasted), (std::array<double, 4>{2, 4, 2 + 300.0 / 1050, 4.5}));
    EXPECT_FALSE(pasted.border);
    // With a far corner the four values are taken as they are, neither cut nor made zero-based.
    op.PastPictureClipboard(1, 2, 3, 4);
    EXPECT_EQ(place(host.pictures().last()), (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_FALSE(QImage::fromData(host.pictures().last().data).isNull());
}

TEST_F(TemplateWorld, PageHeightsOfTheTemplate) {
    QVWorkbook probe;
    QVXlsxReader::load(kTemplate, probe);
    EXPECT_EQ(op.PageHeightByDesign(), int(QVSheetPainter::printableTwips(probe).height()));
    // Guards the comparison above, which would also hold if both sides were 0.
    EXPECT_GT(op.PageHeightByDesign(), 14000);

    // Without breaks, and with rows too low to fill a page in 1,000 rows.
    QTemporaryDir dir;
    // Loops over a copy of the set, as removing a break changes the one being walked.
    for (int b : std::set<int>(probe.rowPageBreaks()))
        probe.removeRowPageBreak(b);
    // A thousand rows of 10 twips make 10,000, short of the page height of over 14,000, so no page
    // end is found and the design height is 0. Rows 1 to 4 are set singly because a row's own
    // height overrides the default.
    probe.setDefaultRowHeight(10);
    for (int r = 1; r <= 4; ++r)
        probe.setRowHeight(r, 10);
    const QString flat = dir.filePath(QStringLiteral("flat.vts"));
    QVXlsxWriter::save(probe, flat);
    PPDocOperator_FomulaOne other(nullptr, nullptr, flat);
    EXPECT_EQ(other.PageHeightByBreak(), 0);
    EXPECT_EQ(other.PageHeightByDesign(), 0);
    EXPECT_NE(other.GetOutputBook(), nullptr); // a book of its own
    other.UnLoad();
    EXPECT_EQ(other.GetOutputBook(), nullptr);
}

TEST_F(TemplateWorld, SavesThroughTheDialogInTheChosenType) {
    QTemporaryDir dir;
    SaveDialogAnswer dialog;
    op.SetCells(1, 5, QStringLiteral("saved"));
    QString path = QStringLiteral("start.xlsx");
    // Unlike the operator without a template, this one asks even when given a path and proposes it
    // in the dialog. With no answer set, the path stays as it was.
    op.SaveAs(path);
    EXPECT_EQ(path, QStringLiteral("start.xlsx"));
    EXPECT_EQ(dialog.asked, QStringList(QStringLiteral("将当前内容另存为|start.xlsx|") + PPDocOperator::SaveFilters()));

    const struct {
        const char* name;
        int type;
        bool pdf;
    } saves[] = {{"out.xlsx", 1, false}, {"out.xls", 2, false}, {"out.pdf", 3, true}};
    for (const auto& s : saves) {
        // The blanks around the name must be gone from both the returned path and the file's name.
        dialog.answer = QStringLiteral(" ") + dir.filePath(QString::fromLatin1(s.name)) + QStringLiteral(" ");
        dialog.index = s.type;
        QString chosen = QStringLiteral("start.xlsx");
        op.SaveAs(chosen);
        EXPECT_EQ(chosen, dir.filePath(QString::fromLatin1(s.name))) << s.name;
        // The file is written with grid lines and tabs on; the host must be back in its display
        // style afterwards.
        EXPECT_FALSE(host.style().showGridLines) << s.name; // shown again
        if (s.pdf) {
            EXPECT_EQ(pdfPages(chosen).size(), 1) << s.name; // rows down to 5: one page
            continue;
        }
        QVWorkbook back;
        QVXlsxReader::load(chosen, back);
        EXPECT_EQ(back.text(1, 5), QStringLiteral("saved")) << s.name;
        EXPECT_TRUE(back.style().showGridLines) << s.name; // written in the editing style
        EXPECT_EQ(back.style().showTabs, 1) << s.name;
    }
    const QString direct = dir.filePath(QStringLiteral("direct.xls"));
    op.WriteToExcel(direct);
    QVWorkbook back;
    QVXlsxReader::load(direct, back);
    EXPECT_EQ(back.text(1, 5), QStringLiteral("saved"));
}

// The printer gets the pages the PDF file gets; without the print dialog the page set-up first.
TEST_F(TemplateWorld, PrintsTheSamePagesAsThePdf) {
    QTemporaryDir dir;
    PdfBookPrinting printing;
    // Text down to row 90 passes both breaks and so fills three pages. PrepareDoc is not called
    // here, since it would drop the host's breaks.
    for (int r = 5; r <= 90; ++r)
        op.SetCells(1, r, QStringLiteral("行%1").arg(r));
    op.Print(false);
    op.Print(true);
    EXPECT_EQ(printing.calls, QStringList({"setup", "print:false", "print:true"}));
    const QString pdf = dir.filePath(QStringLiteral("book.pdf"));
    // Type 3 is PDF, as in the save dialog.
    PPDocOperator::WriteBook(host, pdf, 3);
    const QList<QImage> printed = pdfPages(printing.pdfs.first()), written = pdfPages(pdf);
    ASSERT_EQ(printed.size(), 3); // the template's breaks at 40 and 80
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(written.size(), printed.size());
    for (qsizetype i = 0; i < printed.size(); ++i) {
        // Counts pixels whose grey values differ by more than 64 of 255. Less than one in 200 may
        // do so: on a page of 1000 by 1400 pixels, fewer than 7,000.
        qint64 differing = 0;
        for (int y = 0; y < printed.at(i).height(); ++y)
            for (int x = 0; x < printed.at(i).width(); ++x)
                differing += std::abs(qGray(printed.at(i).pixel(x, y)) - qGray(written.at(i).pixel(x, y))) > 64;
        EXPECT_LT(differing, printed.at(i).width() * printed.at(i).height() / 200) << "page " << i + 1;
    }
}

} // namespace
