/*
 * Checks the workbook model on its own, without reading or writing a file: how entries are typed,
 * how rows and ranges are copied, how inserts shift what lies behind them, and how protection is
 * set and lifted. Cells are addressed by column and then row, both counted from 1, while picture
 * corners are fractional positions counted from 0. Each test builds its own books, so no state
 * passes between them.
 */
#include "wrappers/QVImport/QVWorkbook.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

namespace {

TEST(QVWorkbookTest, EntriesBecomeNumbersOrTexts) {
    // The type follows from the entry's text. A leading apostrophe forces text and is not shown,
    // "inf" stays text, and "3.50" is shown as "3.5" because the number is kept and not its
    // spelling. An empty entry still makes a cell.
    const struct {
        const char* entry;
        QVCell::Type type;
        const char* shown;
    } cases[] = {
        {"12", QVCell::Number, "12"}, {"3.50", QVCell::Number, "3.5"}, {"-0.25", QVCell::Number, "-0.25"},
        {"'12", QVCell::Text, "12"},  {"12a", QVCell::Text, "12a"},    {"订单", QVCell::Text, "订单"},
        {"inf", QVCell::Text, "inf"}, {"", QVCell::Text, ""},
    };
    for (const auto& c : cases) {
        QVWorkbook book;
        book.setEntry(2, 3, QString::fromUtf8(c.entry));
        // ASSERT, because the next line dereferences the pointer.
        ASSERT_NE(book.cell(2, 3), nullptr) << c.entry;
        EXPECT_EQ(book.cell(2, 3)->type, c.type) << c.entry;
        EXPECT_EQ(book.text(2, 3), QString::fromUtf8(c.shown)) << c.entry;
    }
    QVWorkbook book;
    // Column 0 and the row after the last are refused with an exception, not moved into range.
    EXPECT_THROW(book.setEntry(0, 1, QStringLiteral("x")), Exception);
    EXPECT_THROW(book.setEntry(1, QVWorkbook::kMaxRows + 1, QStringLiteral("x")), Exception);
}

// Rows copied from a template keep their texts, formats (as formats of the target), heights and
// pictures; the template stays as it was; what stood in the target rows is replaced.
TEST(QVWorkbookTest, RowsCopyBetweenBooksWithFormatsHeightsAndPictures) {
    QVWorkbook templ;
    QVCellFormat bold;
    bold.bold = true;
    bold.align = QVCellFormat::Center;
    templ.setText(1, 2, QStringLiteral("标题"));
    templ.setCellFormat(1, 2, templ.addFormat(bold));
    templ.setNumber(3, 3, 7);
    templ.setRowHeight(2, 600);
    // Rows 2 and 3 cover the heights 1 to 3 here, so this picture lies within the copied rows; the
    // next one, from 9 to 10, lies in row 10 and must stay behind.
    templ.pictures().append({QByteArray("png"), QStringLiteral("png"), 4, 1.5, 6, 2.5, false});
    templ.pictures().append({QByteArray("other"), QStringLiteral("png"), 0, 9, 1, 10, true});

    QVWorkbook out;
    QVCellFormat italic;
    italic.italic = true;
    out.addFormat(italic); // so the copied format gets another index here
    out.setText(5, 11, QStringLiteral("old"));
    // Rows 2 and 3 land on 10 and 11, a shift of 8, which takes the picture's top from 1.5 to 9.5.
    // The old text in row 11 has to go although the template has no cell in that column.
    out.copyRows(templ, 2, 3, 10);

    EXPECT_EQ(out.text(1, 10), QStringLiteral("标题"));
    // Compares the format itself, since its index is valid just within its own book.
    EXPECT_EQ(out.format(out.cell(1, 10)->format), bold);
    EXPECT_EQ(out.cell(3, 11)->type, QVCell::Number);
    EXPECT_EQ(out.cell(5, 11), nullptr);
    EXPECT_EQ(out.rowHeight(10), 600);
    EXPECT_EQ(out.rowHeight(11), QVWorkbook::kDefaultRowHeight);
    ASSERT_EQ(out.pictures().size(), 1);
    EXPECT_DOUBLE_EQ(out.pictures().first().y1, 9.5);
    EXPECT_DOUBLE_EQ(out.pictures().first().y2, 10.5);
    EXPECT_EQ(templ.text(1, 10), QString());
    EXPECT_EQ(templ.pictures().size(), 2);

    // Within one book, overlapping: the rows read before any is written.
    QVWorkbook same;
    for (int r = 1; r <= 3; ++r)
        same.setText(1, r, QString::number(r));
    // Rows 1 to 3 go to 2 to 4. Copying row by row from the top would read rows already
    // overwritten and give 1, 1, 1, 1.
    same.copyRows(same, 1, 3, 2);
    EXPECT_EQ(QStringList({same.text(1, 1), same.text(1, 2), same.text(1, 3), same.text(1, 4)}),
              QStringList({"1", "1", "2", "3"}));
}

TEST(QVWorkbookTest, InsertsMoveCellsHeightsBreaksAndPictures) {
    QVWorkbook book;
    book.setText(2, 5, QStringLiteral("x"));
    book.setRowHeight(5, 500);
    book.addRowPageBreak(6);
    book.setColumnWidth(2, 1000);
    book.pictures().append({QByteArray(), QStringLiteral("png"), 1, 4.5, 2, 5.5, true});
    // Two rows go in before row 3, so everything from there on moves by two: the cell and height
    // from 5 to 7, the break from 6 to 8, the picture's top from 4.5 to 6.5.
    book.insertRows(3, 2);
    EXPECT_EQ(book.text(2, 7), QStringLiteral("x"));
    EXPECT_EQ(book.rowHeight(7), 500);
    EXPECT_EQ(book.nextRowPageBreak(1), 8);
    EXPECT_DOUBLE_EQ(book.pictures().first().y1, 6.5);
    // Column widths move along with the cells, here from column 2 to 3.
    book.insertColumns(1, 1);
    EXPECT_EQ(book.text(3, 7), QStringLiteral("x"));
    EXPECT_EQ(book.columnWidth(3), 1000);
    EXPECT_DOUBLE_EQ(book.pictures().first().x1, 2);
    // The source range comes first, then the target; each point is column and row.
    book.copyRange(QRect(QPoint(3, 7), QPoint(3, 7)), QRect(QPoint(1, 1), QPoint(1, 1)));
    EXPECT_EQ(book.text(1, 1), QStringLiteral("x"));
}

TEST(QVWorkbookTest, ProtectionComparesPasswordsInsideTheBook) {
    QVWorkbook book;
    book.protect(QStringLiteral("pexroqan"));
    EXPECT_TRUE(book.isProtected());
    EXPECT_FALSE(book.passwordHash().contains(QStringLiteral("pexroqan")));
    EXPECT_EQ(book.passwordHash().size(), 4);
    // A wrong password must return false and leave the protection in place.
    EXPECT_FALSE(book.unprotect(QStringLiteral("wrong")));
    EXPECT_TRUE(book.isProtected());
    EXPECT_TRUE(book.unprotect(QStringLiteral("pexroqan")));
    EXPECT_FALSE(book.isProtected());
    book.protect(QString());
    EXPECT_TRUE(book.unprotect(QString()));
}

} // namespace
