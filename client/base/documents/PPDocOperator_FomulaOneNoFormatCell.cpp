/*
 * Holds a single workbook that is filled as text cells, shown without headings, grid lines or
 * tabs, and written to file. The three writing methods switch to the editing style for the write
 * and back to the shown style afterwards, so files carry headings, grid and tabs while the screen
 * does not. SetCells also keeps the sheet size that GetRows and GetCols report. Access to the
 * workbook goes through book(), which throws once UnLoad has run.
 */
#include "client/base/documents/PPDocOperator_FomulaOneNoFormatCell.h"

#include "client/base/documents/PPDocOperator_Cell.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <cmath>

namespace {

constexpr int kWidthUnit = 35; // of the book's 1/256 of a character

} // namespace

PPDocOperator_FomulaOneNoFormatCell::PPDocOperator_FomulaOneNoFormatCell(QObject* document) : PPDocOperator(document) {
    try {
        book_ = std::make_unique<QVWorkbook>();
        // Needs book_ to be set, as it reaches the style through book().
        SetSheetStyle();
    } catch (...) {
        UnLoad();
        throw;
    }
}

PPDocOperator_FomulaOneNoFormatCell::~PPDocOperator_FomulaOneNoFormatCell() {
    UnLoad();
}

void PPDocOperator_FomulaOneNoFormatCell::UnLoad() {
    book_.reset();
}

QVWorkbook& PPDocOperator_FomulaOneNoFormatCell::book() {
    if (!book_)
        throw Exception(QStringLiteral("没有可用的表格"));
    return *book_;
}

void PPDocOperator_FomulaOneNoFormatCell::SetSheetStyle() {
    QVSheetStyle& style = book().style();
    style.showRowHeading = style.showColHeading = style.showGridLines = false;
    style.showTabs = 0;
}

void PPDocOperator_FomulaOneNoFormatCell::RecoverSheetStyle() {
    QVSheetStyle& style = book().style();
    style.showRowHeading = style.showColHeading = style.showGridLines = true;
    style.showTabs = 1;
}

QString PPDocOperator_FomulaOneNoFormatCell::GetCells(int col, int row) {
    return book().text(col, row);
}

void PPDocOperator_FomulaOneNoFormatCell::SetCells(int col, int row, const QString& text) {
    // Fetched before the counts are touched, so a dropped book throws without changing the size.
    QVWorkbook& sheet = book();
    // The size stays one more than the highest cell written: a text at column 3, row 5 makes at
    // least 6 rows and 4 columns. It grows but does not shrink.
    if (row + 1 >= rows_)
        rows_ = row + 1;
    if (col + 1 >= cols_)
        cols_ = col + 1;
    sheet.setText(col, row, text);
}

// Undoes the factor of SetColumnWidth with rounding: 350 gives 10 again, and a book width of 360
// (10.29) also gives 10.
int PPDocOperator_FomulaOneNoFormatCell::GetColumnWidth(int col) {
    return int(std::lround(double(book().columnWidth(col)) / kWidthUnit));
}

void PPDocOperator_FomulaOneNoFormatCell::SetColumnWidth(int col, int width) {
    book().setColumnWidth(col, width * kWidthUnit);
}

void PPDocOperator_FomulaOneNoFormatCell::PrintPreview() {
    PreviewBook(book());
}

void PPDocOperator_FomulaOneNoFormatCell::Print(bool showDialog) {
    PrintBook(book(), showDialog);
}

void PPDocOperator_FomulaOneNoFormatCell::PastClipboard(int col, int row) {
    PPDocOperator_Cell::PasteText(book(), col, row, QVUserInteraction::current().clipboardText());
}

void PPDocOperator_FomulaOneNoFormatCell::SaveAs(QString& path) {
    QVWorkbook& sheet = book();
    // Cleared before anything can return or throw, so an earlier file name is not taken for the
    // result of this call.
    written_.clear();
    path = qv::trimStr(path);
    if (!path.isEmpty())
        return;
    int filterIndex = 1;
    const QString chosen = qv::trimStr(QVUserInteraction::current().saveFileName(
        QStringLiteral("将当前内容另存为"), QString(), PPDocOperator_Cell::SaveFilter(), filterIndex));
    if (chosen.isEmpty())
        return;
    // The style switches are handed over as callbacks because the static helper knows only the
    // workbook, not this operator.
    written_ = PPDocOperator_Cell::WriteByRules(
        sheet, chosen, filterIndex, [this] { RecoverSheetStyle(); }, [this] { SetSheetStyle(); });
}

void PPDocOperator_FomulaOneNoFormatCell::SaveAsSelectStyle(const QString& path) {
    QVWorkbook& sheet = book();
    // Protection is taken off for the write and put on again on both ways out, so the document
    // ends up protected whatever its state was before.
    SetDocProtected(false);
    QString name = path;
    // "report" becomes "report.cll", while "report.CLL" is kept.
    if (name.right(3).toUpper() != QLatin1String("CLL"))
        name += QStringLiteral(".cll");
    RecoverSheetStyle();
    try {
        QVXlsxWriter::save(sheet, name);
    } catch (...) {
        SetSheetStyle();
        SetDocProtected(true);
        throw;
    }
    SetSheetStyle();
    SetDocProtected(true);
}

// The path is used as given, with no extension added. The shown style returns even when the write
// fails, and the error then passes on to the caller.
void PPDocOperator_FomulaOneNoFormatCell::WriteToExcel(const QString& path) {
    QVWorkbook& sheet = book();
    RecoverSheetStyle();
    try {
        QVXlsxWriter::save(sheet, path);
    } catch (...) {
        SetSheetStyle();
        throw;
    }
    SetSheetStyle();
}
