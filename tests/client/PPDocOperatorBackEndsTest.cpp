// One template document of the sample's order list (SQLite, in process) filled through each
// spreadsheet back-end: the template as ".vts", ".cll" and ".xlsx" gives the same cells, page
// breaks and print area.
#include "DataSetTestWorld.h"

#include "client/base/documents/PPDocFormula.h"
#include "client/base/documents/PPDocOperator_Cell.h"
#include "client/base/documents/PPDocOperator_Excel.h"
#include "client/base/documents/PPDocOperator_FomulaOne.h"
#include "client/base/documents/PPExcelApp.h"
#include "client/base/kernel/PPServerLink.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QDir>

namespace {

// Columns and rows count from 1. Each row runs to the book's last used column, so a short or blank
// row comes back padded with empty strings and keeps its place in the comparison.
QList<QStringList> rowsOf(const QVWorkbook& book) {
    QList<QStringList> out;
    for (int r = 1; r <= book.lastRow(); ++r) {
        QStringList texts;
        for (int c = 1; c <= book.lastColumn(); ++c)
            texts << book.text(c, r);
        out << texts;
    }
    return out;
}

class BackEndWorld : public DataSetWorld {};

TEST_F(BackEndWorld, EveryBackEndFillsTheSameSheet) {
    const QString reports = PPServerLink::of(QStringLiteral("QVDEMO")).GetPath() + QStringLiteral("rpt/");
    QDir().mkpath(reports);
    // A title with the page number, the orders' details with a number-formatted amount, a footer
    // with the page's count and sum.
    QVWorkbook book;
    // One row per band: the ranges A1:C1, A2:C2 and A3:C3 in the format below point at these rows,
    // so moving a row means changing its range too.
    const QStringList rows[] = {{"订单", "~[PAGENO]", ""},
                                {"~[ecode]", "@[customername]", "~[amount]"},
                                {"~[PAGECOUNT]", "~PAGESUM('amount')", "~[XH]"}};
    QVCellFormat amount;
    // Format 2 is the built-in "0.00". Only C2, the amount cell, gets it.
    amount.numFmt = 2;
    for (int r = 0; r < 3; ++r) {
        book.setRowHeight(r + 1, 300);
        for (int c = 0; c < 3; ++c)
            if (!rows[r][c].isEmpty())
                book.setText(c + 1, r + 1, rows[r][c]);
    }
    book.setCellFormat(3, 2, book.addFormat(amount));
    QString formats = QStringLiteral("<FORMATS>");
    const QStringList kinds{"vts", "cll", "xlsx"};
    for (const QString& kind : kinds) {
        // The same book is saved three times; only the name's ending differs, so any difference in
        // the filled sheets comes from the back-end.
        QVXlsxWriter::save(book, reports + QStringLiteral("t.") + kind);
        formats += QStringLiteral("<FORMAT CODE=\"%1\" STYLE=\"FORMULA\" FILENAME=\"t.%1\"><PAGE WIDTH=\"A1:C1\" "
                                  "TITLE=\"A1:C1\" FOOTER=\"A3:C3\" PAGETYPE=\"DEF,20\"><DETAIL RANGE=\"A2:C2\"/>"
                                  "</PAGE></FORMAT>")
                       .arg(kind);
    }
    formats += QStringLiteral("</FORMATS>");
    // The formats go into a quoted SQL literal, where a single quote has to be doubled or it would
    // end the literal.
    exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</RETRIEVE>', "
                        "'</RETRIEVE>%1') where attributeid = 4")
             .arg(formats.replace(QLatin1Char('\''), QLatin1String("''"))));
    login("admin", "admin");
    PPDomainDataSetSvr* orders = service("DATA");
    // Retrieved once and shared by all three documents, so a fill that altered the orders would
    // show up in the next kind.
    orders->Retrieve();

    // Results are kept by value, since each document ends with its pass of the loop while the
    // comparison comes after it.
    struct Filled {
        QList<QStringList> rows;
        std::set<int> breaks;
        QRect printArea;
        bool numberAmount = false;
    };
    std::vector<Filled> filled;
    for (const QString& kind : kinds) {
        SCOPED_TRACE(kind.toStdString());
        PPDocFormula document(orders);
        document.SetDataSetSvr(orders);
        document.SetFormat(kind, nullptr);
        EXPECT_EQ(errorText([&] { document.PrepareDoc(); }), QStringLiteral("<no error>"));
        const QVWorkbook* out = nullptr;
        if (auto* f1 = qobject_cast<PPDocOperator_FomulaOne*>(document.GetOperator()))
            out = f1->GetOutputBook();
        else if (auto* cell = qobject_cast<PPDocOperator_Cell*>(document.GetOperator())) {
            out = cell->GetOutputBook();
            EXPECT_TRUE(cell->GetDocProtected()); // protected again after the fill
        } else if (auto* excel = qobject_cast<PPDocOperator_Excel*>(document.GetOperator()))
            out = excel->GetApp()->GetOutputSheet();
        // An operator of any other class leaves this null; the assertion then ends the test before
        // the sheet is read.
        ASSERT_NE(out, nullptr);
        // A number 80 and a text "80" read alike in the rows, so the type of C2, the first order's
        // amount, is recorded separately.
        filled.push_back({rowsOf(*out), out->rowPageBreaks(), out->printArea(),
                          out->cell(3, 2) && out->cell(3, 2)->type == QVCell::Number});
    }
    // Page one takes two orders: count 2, sum 80 + 850 = 930. A blank row 5 follows, then page two
    // with its own title, one order and the sum 180. The last footer cell reads 3 on both pages.
    const QList<QStringList> expected{{"订单", "1", ""},
                                      {"SO202401-0001", "华北贸易有限公司", "80"},
                                      {"SO202401-0002", "江南电子厂", "850"},
                                      {"2", "930", "3"},
                                      {"", "", ""},
                                      {"订单", "2", ""},
                                      {"SO202401-0003", "O'Neil Trading", "180"},
                                      {"2", "180", "3"}};
    for (size_t i = 0; i < filled.size(); ++i) {
        SCOPED_TRACE(kinds.at(int(i)).toStdString());
        EXPECT_EQ(filled[i].rows, expected);
        // A break is named by the row that opens the new page, here the second title in row 6.
        EXPECT_EQ(filled[i].breaks, std::set<int>{6});
        // Points are column, then row, with both corners included: A1 to C8.
        EXPECT_EQ(filled[i].printArea, QRect(QPoint(1, 1), QPoint(3, 8)));
        EXPECT_TRUE(filled[i].numberAmount); // typed by the format (cell) or as it reads (the others)
    }
}

} // namespace
