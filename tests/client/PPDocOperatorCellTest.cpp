// The cell-sheet operators: a template filled into an output sheet that grows as it is written,
// typed by its cells' number formats, protected with the user's sheet password and saved by the
// dialog's filter and the chosen name; and the sheet without a template that the designer writes
// a report template with.
#include "ClientTestWorld.h"
#include "client/base/documents/PPDocOperator_Cell.h"
#include "client/base/documents/PPDocOperator_FomulaOneNoFormatCell.h"
#include "client/base/documents/PPDocRange.h"
#include "tests/client/SheetTestSupport.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxReader.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Number formats of the package as the templates carry them.
constexpr int kTwoDecimals = 2, kDate = 14, kPercent = 9, kTextFormat = 49, kCurrency = 7, kScientific = 11, kTime = 20;

// A template of 30 rows and 10 columns as a cell sheet counts them (its last cell J29... is I29):
// a bold title, a detail row whose cells carry number formats, a picture, heights and breaks.
QVWorkbook templateBook(const std::set<int>& breaks = {}) {
    QVWorkbook book;
    QVCellFormat title;
    title.bold = true;
    book.setText(1, 1, QStringLiteral("订单报表"));
    book.setCellFormat(1, 1, book.addFormat(title));
    const std::pair<int, int> typed[] = {{2, kTwoDecimals}, {3, kDate},       {4, kPercent}, {5, kTextFormat},
                                         {6, kCurrency},    {7, kScientific}, {8, kTime}};
    for (const auto& [col, numFmt] : typed) {
        QVCellFormat f;
        f.numFmt = numFmt;
        book.setText(col, 2, QStringLiteral("~[c%1]").arg(col));
        book.setCellFormat(col, 2, book.addFormat(f));
    }
    book.setText(1, 2, QStringLiteral("  ~[ecode]  "));
    book.setText(9, 29, QStringLiteral("end"));
    book.setRowHeight(1, 600);
    book.setRowHeight(2, 400);
    book.pictures().append({QByteArray("png"), QStringLiteral("png"), 1, 1.25, 2, 1.75, false});
    for (int b : breaks)
        book.addRowPageBreak(b);
    return book;
}

struct CellWorld : ::testing::Test {
    CellWorld() {
        QVXlsxWriter::save(templateBook({12}), path);
        op = std::make_unique<PPDocOperator_Cell>(nullptr, &host, path);
    }
    ~CellWorld() override { Marketplace = nullptr; }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.cll"));
    QVWorkbook host;
    std::unique_ptr<PPDocOperator_Cell> op;
};

TEST_F(CellWorld, TheSheetGrowsToHoldWhatIsWritten) {
    EXPECT_EQ(op->GetOutputBook(), &host);
    EXPECT_EQ(std::pair(op->GetRows(), op->GetCols()), std::pair(30, 10));
    op->SetCells(12, 40, QStringLiteral("x"));
    EXPECT_EQ(std::pair(op->GetRows(), op->GetCols()), std::pair(41, 13));
    op->SetCells(2, 3, QStringLiteral("y")); // inside: no change
    EXPECT_EQ(std::pair(op->GetRows(), op->GetCols()), std::pair(41, 13));
    op->AddRowPageBreak(50);
    EXPECT_EQ(op->GetRows(), 51);
    EXPECT_EQ(host.nextRowPageBreak(13), 50);
    op->AddRow(3, 2);
    EXPECT_EQ(op->GetRows(), 53);
    EXPECT_EQ(host.text(2, 5), QStringLiteral("y"));
    // A new fill starts from the template's size again.
    op->PrepareDoc();
    EXPECT_EQ(std::pair(op->GetRows(), op->GetCols()), std::pair(30, 10));
    EXPECT_EQ(host.text(12, 40), QString());
}

// What a cell stores depends on its number format: numbers only where the format asks for one,
// blank texts as they are, anything else as a text; a text that is no number fails there.
TEST_F(CellWorld, CellsAreTypedByTheirNumberFormat) {
    const struct {
        int col;
        const char* text;
        QVCell::Type type;
        const char* shown;
        double number;
        bool fails;
    } cases[] = {
        {2, "12.5", QVCell::Number, "12.5", 12.5, false},
        {2, " -3 ", QVCell::Number, "-3", -3, false},
        {2, "   ", QVCell::Text, "   ", 0, false}, // blank: stored untrimmed, not converted
        {2, "abc", QVCell::Text, "~[c2]", 0, true},
        {4, "0.25", QVCell::Number, "0.25", 0.25, false},
        {6, "1e3", QVCell::Number, "1000", 1000, false},
        {7, "1,5", QVCell::Text, "~[c7]", 0, true},
        {3, "2024-01-05", QVCell::Text, "2024-01-05", 0, false}, // dates keep their text
        {8, "10:30", QVCell::Text, "10:30", 0, false},
        {5, "007", QVCell::Text, "007", 0, false}, // a text format keeps the digits as text
        {1, "80", QVCell::Text, "80", 0, false},   // general: a text, as a cell sheet stores it
        {10, "80", QVCell::Text, "80", 0, false},  // a cell never written
        {1, "'80", QVCell::Text, "'80", 0, false}, // no markup of typing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + " " + c.text);
        op->PrepareDoc();
        const QString text = QString::fromLatin1(c.text);
        if (c.fails) {
            EXPECT_THROW(op->SetCells(c.col, 2, text), VariantConversionError);
        } else {
            op->SetCells(c.col, 2, text);
        }
        ASSERT_NE(host.cell(c.col, 2), nullptr);
        EXPECT_EQ(host.cell(c.col, 2)->type, c.type);
        EXPECT_EQ(host.text(c.col, 2), QString::fromLatin1(c.shown));
        if (c.type == QVCell::Number) {
            EXPECT_DOUBLE_EQ(host.cell(c.col, 2)->number, c.number);
        }
    }
    // The template's text as it stands.
    EXPECT_EQ(op->GetCells(1, 2), QStringLiteral("  ~[ecode]  "));
}

TEST_F(CellWorld, TheSheetIsProtectedWithTheUsersPassword) {
    const QString kDefault = QStringLiteral("pexroqan");
    EXPECT_FALSE(op->GetDocProtected());
    op->SetDocProtected(false); // not protected: nothing
    EXPECT_FALSE(op->GetDocProtected());
    op->SetDocProtected(true);
    op->SetDocProtected(true);
    EXPECT_TRUE(op->GetDocProtected());
    EXPECT_EQ(host.passwordHash(), QVWorkbook::hashPassword(kDefault));
    op->SetDocProtected(false);
    EXPECT_FALSE(op->GetDocProtected());

    // Already protected, even with another password: left as it is.
    host.setProtection(true, QVWorkbook::hashPassword(QStringLiteral("other")));
    op->SetDocProtected(true);
    EXPECT_EQ(host.passwordHash(), QVWorkbook::hashPassword(QStringLiteral("other")));
    op->SetDocProtected(false); // the user's password does not open it
    EXPECT_TRUE(op->GetDocProtected());
    host.setProtection(false, QString());

    // The user's own setting replaces the default.
    TestProfile profile;
    TestMarketplace market;
    market.SetLocalParam(QStringLiteral("default"), QStringLiteral("sheetpassword"), QStringLiteral("mine"));
    op->SetDocProtected(true);
    EXPECT_EQ(host.passwordHash(), QVWorkbook::hashPassword(QStringLiteral("mine")));
    EXPECT_FALSE(host.unprotect(kDefault));
    op->SetDocProtected(false);
    EXPECT_FALSE(op->GetDocProtected());
}

TEST(PPDocOperatorCellTest, PageHeightIsTheRowsAboveTheFirstBreakFromRowTwo) {
    const struct {
        std::set<int> breaks;
        int height;
    } cases[] = {
        {{}, 0},
        {{1}, 0},                       // row 1 does not count
        {{1, 5}, 600 + 400 + 2 * 300},  // rows 1 to 4
        {{7, 3}, 600 + 400},            // the first one
        {{999}, 600 + 400 + 996 * 300}, // the last row looked at
        {{1000}, 0},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("p.cll"));
        QVXlsxWriter::save(templateBook(c.breaks), path);
        PPDocOperator_Cell op(nullptr, nullptr, path);
        EXPECT_EQ(op.PageHeightByBreak(), c.height) << c.breaks.size();
        EXPECT_EQ(op.PageHeightByDesign(), 0);
    }
}

TEST_F(CellWorld, RangesCopyTheirColumnsRowsAndHeights) {
    op->PrepareDoc();
    EXPECT_EQ(host.nextRowPageBreak(1), 0); // the template's breaks are not the output's
    EXPECT_FALSE(host.style().showGridLines);
    EXPECT_EQ(host.style().showTabs, 0);

    // Without columns: every used column of the template, the last included.
    PPDocRange all;
    all.SetTemplateRows(1, 2);
    all.SetTarget(1, 40);
    op->PrepareRange(&all);
    EXPECT_EQ(host.text(1, 40), QStringLiteral("订单报表"));
    EXPECT_TRUE(host.format(host.cell(1, 40)->format).bold);
    EXPECT_EQ(host.text(8, 41), QStringLiteral("~[c8]"));
    EXPECT_EQ(PPDocOperator_Cell::NumberType(host.format(host.cell(2, 41)->format)), 1);
    EXPECT_EQ(host.rowHeight(40), 600);
    EXPECT_EQ(host.rowHeight(41), 400);
    EXPECT_EQ(op->GetRows(), 43);
    ASSERT_EQ(host.pictures().size(), 2);
    EXPECT_DOUBLE_EQ(host.pictures().last().y1, 40.25);
    // A typed cell of the copy fills as the template's cell does.
    op->SetCells(2, 41, QStringLiteral("99"));
    EXPECT_EQ(host.cell(2, 41)->type, QVCell::Number);

    // Columns 3 to 4 only, from column 3 of the target row; what stood there goes.
    host.setText(3, 50, QStringLiteral("old"));
    host.setText(6, 50, QStringLiteral("kept"));
    PPDocRange part;
    part.SetTemplateRows(2, 2);
    part.SetCols(3, 4);
    part.SetTarget(1, 50);
    op->PrepareRange(&part);
    EXPECT_EQ(QStringList({host.text(2, 50), host.text(3, 50), host.text(4, 50), host.text(6, 50)}),
              QStringList({"", "~[c3]", "~[c4]", "kept"}));

    // The output row takes the height; the template keeps its own for later pages.
    op->SetRowHeight(41, 900);
    EXPECT_EQ(host.rowHeight(41), 900);
    EXPECT_EQ(op->GetRowHeight(2), 400);
    EXPECT_EQ(op->GetColumnWidth(2), op->GetTemplateBook()->columnWidthTwips(2)); // twips
    op->CopyRange(QRect(QPoint(1, 1), QPoint(1, 2)), QRect(QPoint(5, 60), QPoint(5, 61)));
    EXPECT_EQ(host.text(5, 61), QStringLiteral("  ~[ecode]  "));
    op->setPrintArea(QRect(QPoint(1, 40), QPoint(9, 61)));
    EXPECT_EQ(host.printArea(), QRect(QPoint(1, 40), QPoint(9, 61)));
    op->InsertCol(1, 1); // into the template
    EXPECT_EQ(op->GetCells(2, 1), QStringLiteral("订单报表"));

    QTemporaryDir pictures;
    const QString png = pictures.filePath(QStringLiteral("p.png")), bad = pictures.filePath(QStringLiteral("p.jpg"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(png));
    QFile text(bad);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no picture");
    text.close();
    const qsizetype before = op->GetTemplateBook()->pictures().size();
    op->setCellPictureFile(bad, 3, 4);
    op->setCellPictureFile(png, 3, 4);
    ASSERT_EQ(op->GetTemplateBook()->pictures().size(), before + 1);
    const QVPicture& placed = op->GetTemplateBook()->pictures().last();
    EXPECT_EQ((std::array<double, 4>{placed.x1, placed.y1, placed.x2, placed.y2}), (std::array<double, 4>{2, 3, 3, 4}));
}

// The first rule that matches the name's end or the filter writes the file; the sheet is open
// while it is written and protected again afterwards, whatever happens.
TEST_F(CellWorld, SavesByTheNameOrTheFilter) {
    SaveDialogAnswer dialog;
    op->SetCells(1, 5, QStringLiteral("saved"));
    op->SetDocProtected(true);
    const struct {
        const char* answer;
        int index;
        const char* written; // null: nothing
        char kind;           // 'w' a workbook, 'p' a PDF
        const char* error;
    } saves[] = {
        {"", 1, nullptr, 0, ""},
        {"a.pdf", 1, "a.pdf.xls", 'w', ""}, // the workbook rule comes first
        {"b", 2, "b.pdf", 'p', ""},
        {"c.XLS", 3, "c.XLS", 'w', ""},
        {"d.pdf", 3, "d.pdf", 'p', ""},
        {"e", 3, "e.cll", 'w', ""},
        {"f.CLL", 2, "f.CLL.pdf", 'p', ""},
        {"g.txt", 4, nullptr, 0, "错误格式类型,无法保存文件"},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.answer);
        dialog.answer = *s.answer ? dir.filePath(QStringLiteral("out/") + QString::fromLatin1(s.answer)) : QString();
        dialog.index = s.index;
        QDir(dir.filePath(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("out")));
        QString given = QStringLiteral("given.xls");
        EXPECT_EQ(errorOf([&] { op->SaveAs(given); }), QString::fromUtf8(s.error));
        EXPECT_EQ(given, QStringLiteral("given.xls"));
        EXPECT_TRUE(op->GetDocProtected());
        EXPECT_FALSE(host.style().showGridLines);
        const QStringList files = QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files);
        EXPECT_EQ(files, s.written ? QStringList(QString::fromLatin1(s.written)) : QStringList());
        if (!s.written)
            continue;
        const QString written = dir.filePath(QStringLiteral("out/") + QString::fromLatin1(s.written));
        if (s.kind == 'p') {
            EXPECT_EQ(pdfPages(written).size(), 2); // the template's break at row 12
            continue;
        }
        QVWorkbook back;
        QVXlsxReader::load(written, back);
        EXPECT_EQ(back.text(1, 5), QStringLiteral("saved"));
        EXPECT_FALSE(back.isProtected());        // written open
        EXPECT_TRUE(back.style().showGridLines); // in the editing style
    }
    EXPECT_EQ(dialog.asked.first(), QStringLiteral("将当前内容另存为||") + PPDocOperator_Cell::SaveFilter());

    // Written directly: open and in the editing style, protected again afterwards; also when the
    // file cannot be written.
    const QString direct = dir.filePath(QStringLiteral("direct.xls"));
    op->WriteToExcel(direct);
    QVWorkbook back;
    QVXlsxReader::load(direct, back);
    EXPECT_EQ(back.text(1, 5), QStringLiteral("saved"));
    EXPECT_FALSE(back.isProtected());
    EXPECT_TRUE(op->GetDocProtected());
    EXPECT_THROW(op->WriteToExcel(dir.filePath(QStringLiteral("none/x.xls"))), Exception);
    EXPECT_TRUE(op->GetDocProtected());
    EXPECT_FALSE(host.style().showGridLines);
}

TEST(PPDocOperatorCellTest, TemplatesThatCannotBeRead) {
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("plain.cll")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a workbook");
    text.close();
    const QString missing = dir.filePath(QStringLiteral("missing.cll"));
    const struct {
        QString path;
        QString error;
    } cases[] = {
        {QStringLiteral(" "), QStringLiteral("没有指定格式文件")},
        {missing, QStringLiteral("格式文件不存在") + missing},
        {text.fileName(), QStringLiteral("当前不支持此格式")},
    };
    for (const auto& c : cases) {
        QVWorkbook host;
        host.setText(1, 1, QStringLiteral("host"));
        EXPECT_EQ(errorOf([&] { PPDocOperator_Cell op(nullptr, &host, c.path); }), c.error) << c.path.toStdString();
    }
}

// The designer's road: a sheet without a document, written cell by cell and stored as a ".cll"
// template that the template operator reads back.
TEST(PPDocOperatorCellTest, TheDesignerWritesATemplateThatReadsBack) {
    QTemporaryDir dir;
    PPDocOperator_FomulaOneNoFormatCell sheet(nullptr);
    EXPECT_FALSE(sheet.GetBook()->style().showGridLines);
    sheet.SetCells(2, 9, QStringLiteral("订单号"));
    sheet.SetCells(2, 10, QStringLiteral("~[ECODE]"));
    sheet.SetCells(3, 10, QStringLiteral("80"));
    EXPECT_EQ(std::pair(sheet.GetRows(), sheet.GetCols()), std::pair(11, 4));
    EXPECT_EQ(sheet.GetBook()->cell(3, 10)->type, QVCell::Text);
    sheet.SetColumnWidth(2, 100);
    EXPECT_EQ(sheet.GetColumnWidth(2), 100);
    EXPECT_EQ(sheet.GetCells(2, 9), QStringLiteral("订单号"));

    const struct {
        const char* name;
        const char* written;
    } names[] = {{"report", "report.cll"}, {"upper.CLL", "upper.CLL"}, {"report.xls", "report.xls.cll"}};
    for (const auto& n : names) {
        const QString name = dir.filePath(QString::fromLatin1(n.name));
        sheet.SaveAsSelectStyle(name);
        const QString written = dir.filePath(QString::fromLatin1(n.written));
        ASSERT_TRUE(QFileInfo::exists(written)) << n.name;
        PPDocOperator_Cell reader(nullptr, nullptr, written);
        EXPECT_EQ(reader.GetCells(2, 10), QStringLiteral("~[ECODE]")) << n.name;
        EXPECT_EQ(reader.GetTemplateBook()->columnWidth(2), 3500) << n.name;
        EXPECT_TRUE(reader.GetTemplateBook()->style().showGridLines) << n.name; // stored in the editing style
    }
    EXPECT_FALSE(sheet.GetBook()->style().showGridLines); // shown again

    // Saving: with a path nothing is asked; without one the dialog and the cell sheet's rules.
    SaveDialogAnswer dialog;
    QString path = QStringLiteral("  kept.cll ");
    sheet.SaveAs(path);
    EXPECT_EQ(path, QStringLiteral("kept.cll"));
    EXPECT_TRUE(dialog.asked.isEmpty());
    dialog.answer = dir.filePath(QStringLiteral("asked"));
    dialog.index = 3;
    QString none;
    sheet.SaveAs(none);
    EXPECT_EQ(none, QString());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("asked.cll"))));
    EXPECT_EQ(sheet.WrittenFileName(), dir.filePath(QStringLiteral("asked.cll"))); // what the designer keeps
    dialog.answer = dir.filePath(QStringLiteral("bad.doc"));
    dialog.index = 5;
    EXPECT_EQ(errorOf([&] { sheet.SaveAs(none); }), QStringLiteral("错误格式类型,无法保存文件"));
    EXPECT_EQ(sheet.WrittenFileName(), QString());

    dialog.clipboard = QStringLiteral("a\t1\nb\t2\n");
    sheet.PastClipboard(5, 1);
    EXPECT_EQ(QStringList({sheet.GetCells(5, 1), sheet.GetCells(6, 2)}), QStringList({"a", "2"}));
}

} // namespace
