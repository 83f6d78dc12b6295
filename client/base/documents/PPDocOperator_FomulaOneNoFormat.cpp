/*
 * Keeps one workbook that is filled cell by cell, with no template behind it, and previews, prints
 * or writes it. Each operation gets the workbook through book(), which throws after UnLoad has
 * dropped it. Saving goes through QVXlsxWriter, either to a name asked for in SaveAs or to the
 * path handed to WriteToExcel.
 */
#include "client/base/documents/PPDocOperator_FomulaOneNoFormat.h"

#include "client/base/documents/PPDocPrinting.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

PPDocOperator_FomulaOneNoFormat::PPDocOperator_FomulaOneNoFormat(QObject* document) : PPDocOperator(document) {
    try {
        book_ = std::make_unique<QVWorkbook>();
    } catch (...) {
        UnLoad();
        throw;
    }
}

PPDocOperator_FomulaOneNoFormat::~PPDocOperator_FomulaOneNoFormat() {
    UnLoad();
}

void PPDocOperator_FomulaOneNoFormat::UnLoad() {
    book_.reset();
}

QVWorkbook& PPDocOperator_FomulaOneNoFormat::book() {
    if (!book_)
        throw Exception(QStringLiteral("没有可用的表格"));
    return *book_;
}

void PPDocOperator_FomulaOneNoFormat::SetCells(int col, int row, const QString& text) {
    book().setEntry(col, row, text);
}

int PPDocOperator_FomulaOneNoFormat::GetColumnWidth(int col) {
    return book().columnWidth(col);
}

// A width of 10 is stored as 350.
void PPDocOperator_FomulaOneNoFormat::SetColumnWidth(int col, int width) {
    book().setColumnWidth(col, width * 35);
}

void PPDocOperator_FomulaOneNoFormat::PrintPreview() {
    PreviewBook(book());
}

void PPDocOperator_FomulaOneNoFormat::Print(bool showDialog) {
    QVWorkbook& sheet = book();
    // Without a dialog the user has no other chance to set up the page, so the set-up is applied
    // before printing.
    if (!showDialog)
        PPDocPrinting::current().setupBook(sheet);
    PrintBook(sheet, showDialog);
}

void PPDocOperator_FomulaOneNoFormat::SaveAs(QString& path) {
    QVWorkbook& sheet = book();
    // A path of blanks counts as empty and still brings up the dialog.
    if (!qv::trimStr(path).isEmpty())
        return;
    int filterIndex = 1;
    QString name = QVUserInteraction::current().saveFileName(QStringLiteral("将当前内容另存为"), QString(),
                                                             QStringLiteral("Excel 电子表格文件(*.xls)"), filterIndex);
    if (name.isEmpty())
        return;
    // The ending is compared in any case: "list.XLS" stays as it is, "list" becomes "list.xls" and
    // "list.xlsx" becomes "list.xlsx.xls". A name without the ending is refused if the dialog
    // reports a filter other than the first.
    const bool xls = name.right(3).toUpper() == QLatin1String("XLS");
    if (!xls && filterIndex != 1)
        throw Exception(QStringLiteral("错误格式类型,无法保存文件"));
    if (!xls)
        name += QStringLiteral(".xls");
    QVXlsxWriter::save(sheet, name);
}

void PPDocOperator_FomulaOneNoFormat::WriteToExcel(const QString& path) {
    QVXlsxWriter::save(book(), path);
}
