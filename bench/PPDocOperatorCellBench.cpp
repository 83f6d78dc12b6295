// A report of 1,000 pages filled and saved through the cell-sheet back-end against the book
// back-end of ".vts" templates, from the same template in the same run: per page a title, 20
// detail rows of three cells and a footer copied from the template and written, a page break,
// and at the end the sheet written as a workbook. The counter "ratio" (cell time / book time)
// should stay at or below 1.5 (0.91 in one RelWithDebInfo run, the book back-end 0.52 s); the
// counter "excel_ratio" gives the workbook-template back-end the same way (0.87).
#include "client/base/documents/PPDocOperator_Cell.h"
#include "client/base/documents/PPDocOperator_Excel.h"
#include "client/base/documents/PPDocOperator_FomulaOne.h"
#include "client/base/documents/PPDocRange.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kPages = 1000;
constexpr int kDetails = 20;

QVWorkbook reportTemplate() {
    QVWorkbook book;
    QVCellFormat bold, amount;
    bold.bold = true;
    amount.numFmt = 2;
    book.setText(1, 1, QStringLiteral("订单报表"));
    book.setText(3, 1, QStringLiteral("~[PAGENO]"));
    book.setCellFormat(1, 1, book.addFormat(bold));
    book.setText(1, 2, QStringLiteral("~[ecode]"));
    book.setText(2, 2, QStringLiteral("@[customername]"));
    book.setText(3, 2, QStringLiteral("~[amount]"));
    book.setCellFormat(3, 2, book.addFormat(amount));
    book.setText(1, 3, QStringLiteral("~PAGESUM('amount')"));
    book.setRowHeight(1, 600);
    book.setRowHeight(2, 300);
    book.setRowHeight(3, 400);
    return book;
}

double fill(PPDocOperator& sheet, const QString& out) {
    const auto t0 = std::chrono::steady_clock::now();
    PPDocRange title, detail, footer;
    title.SetTemplateRows(1, 1);
    detail.SetTemplateRows(2, 2);
    footer.SetTemplateRows(3, 3);
    sheet.SetDocProtected(false);
    sheet.beginFill();
    sheet.PrepareDoc();
    int row = 1;
    for (int page = 1; page <= kPages; ++page) {
        title.SetTarget(1, row);
        sheet.PrepareRange(&title);
        sheet.SetCells(3, row++, QString::number(page));
        for (int d = 0; d < kDetails; ++d, ++row) {
            detail.SetTarget(1, row);
            sheet.PrepareRange(&detail);
            sheet.SetCells(1, row, QStringLiteral("SO%1-%2").arg(page).arg(d));
            sheet.SetCells(2, row, QStringLiteral("客户%1").arg(d));
            sheet.SetCells(3, row, QString::number(page * 10 + d));
        }
        footer.SetTarget(1, row);
        sheet.PrepareRange(&footer);
        sheet.SetCells(1, row++, QString::number(page * 200));
        sheet.AddRowPageBreak(row);
    }
    sheet.setPrintArea(QRect(QPoint(1, 1), QPoint(3, row - 1)));
    sheet.endFill();
    sheet.SetDocProtected(true);
    sheet.WriteToExcel(out);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_CellAgainstBookBackEnd(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    QTemporaryDir dir;
    const QVWorkbook book = reportTemplate();
    for (const char* kind : {"vts", "cll", "xlsx"})
        QVXlsxWriter::save(book, dir.filePath(QStringLiteral("t.") + QLatin1String(kind)));
    double cell = 0, formula = 0, excel = 0;
    for (auto _ : state) {
        {
            PPDocOperator_FomulaOne sheet(nullptr, nullptr, dir.filePath(QStringLiteral("t.vts")));
            formula += fill(sheet, dir.filePath(QStringLiteral("book.xlsx")));
        }
        {
            PPDocOperator_Cell sheet(nullptr, nullptr, dir.filePath(QStringLiteral("t.cll")));
            cell += fill(sheet, dir.filePath(QStringLiteral("cell.xlsx")));
        }
        {
            PPDocOperator_Excel sheet(nullptr, nullptr, dir.filePath(QStringLiteral("t.xlsx")));
            excel += fill(sheet, dir.filePath(QStringLiteral("excel.xlsx")));
        }
    }
    state.counters["book_s"] = formula / double(state.iterations());
    state.counters["cell_s"] = cell / double(state.iterations());
    state.counters["ratio"] = formula > 0 ? cell / formula : 0;
    state.counters["excel_ratio"] = formula > 0 ? excel / formula : 0;
}

BENCHMARK(BM_CellAgainstBookBackEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
