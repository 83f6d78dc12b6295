/*
 * Passes the document operations on to a PPExcelApp that holds the opened template. The
 * constructor creates it and opens the file, and the methods reach it through app(), which throws
 * when there is none. Heights and widths are scaled between the wrapper's points and the callers'
 * twips on the way. A fill resets the content with PrepareDoc, then copies blocks of template rows
 * with PrepareRange.
 */
#include "client/base/documents/PPDocOperator_Excel.h"

#include "client/base/documents/PPDocRange.h"
#include "client/base/documents/PPExcelApp.h"
#include "platform/Exception.h"
#include "wrappers/QVImport/QVWorkbook.h"

namespace {

// A point is 20 twips, so a row of 15 points goes out as 300.
constexpr int kPointTwips = 20;

} // namespace

PPDocOperator_Excel::PPDocOperator_Excel(QObject* document, QWidget* control, const QString& templatePath)
    : PPDocOperator(document) {
    try {
        app_ = std::make_unique<PPExcelApp>();
        templatePath_ = templatePath;
        app_->openFile(templatePath_);
        if (control)
            app_->setParent(control);
    } catch (...) {
        app_.reset();
        throw;
    }
}

// Defaulted here, not in the header, because unique_ptr needs the full PPExcelApp type to delete
// it and the header only declares the name.
PPDocOperator_Excel::~PPDocOperator_Excel() = default;

PPExcelApp& PPDocOperator_Excel::app() {
    if (!app_)
        throw Exception(QStringLiteral("没有指定格式文件"));
    return *app_;
}

QString PPDocOperator_Excel::GetCells(int col, int row) {
    return app().GetCells(col, row);
}

void PPDocOperator_Excel::SetCells(int col, int row, const QString& text) {
    app().setCells(col, row, text);
}

// QRect counts both corner points as inside: column 2, row 3, width 1 and height 4 give the
// corners (2, 3) and (3, 7), a block of 2 columns by 5 rows.
void PPDocOperator_Excel::setCellPictureFileSize(const QString& path, int col, int row, int width, int height) {
    app().insertPicture(path, QRect(QPoint(col, row), QPoint(col + width, row + height)));
}

void PPDocOperator_Excel::PastClipboard(int col, int row) {
    app().pasteCell(col, row);
}

// The position is cut to whole cells, so 2.9 becomes 2, and the size is ignored.
void PPDocOperator_Excel::PastPictureClipboard(float col, float row, float, float) {
    app().pasteCell(int(col), int(row));
}

void PPDocOperator_Excel::PrintPreview() {
    app().printPreview();
}

void PPDocOperator_Excel::Print(bool showDialog) {
    app().print(showDialog);
}

void PPDocOperator_Excel::SaveAs(QString& path) {
    path = app().saveAs();
}

void PPDocOperator_Excel::WriteToExcel(const QString& path) {
    app().saveAs(path);
}

void PPDocOperator_Excel::AddRowPageBreak(int row) {
    app().addRowPageBreak(row);
}

void PPDocOperator_Excel::AddRow(int row, int count) {
    app().addRow(row, count);
}

void PPDocOperator_Excel::PrepareDoc() {
    app().resetContent();
}

void PPDocOperator_Excel::PrepareRange(PPDocRange* range) {
    PPExcelApp& excel = app();
    if (!range || range->IsEmpty())
        return;
    // Every used column of the template, its last one included.
    const int lastCol = range->GetLastCol() > 0 ? range->GetLastCol() : excel.GetTemplateSheet()->lastColumn();
    const int firstCol = range->GetFirstCol() > 0 ? range->GetFirstCol() : 1;
    // A first column right of the last one, say 4 against a template that ends at column 3, leaves
    // nothing to copy.
    if (lastCol < firstCol)
        return;
    const int first = range->GetFirstTemplateRow(), last = range->GetLastTemplateRow(), target = range->GetTargetRow();
    // The target block has as many rows as the source: template rows 5 to 7 with target row 20 go
    // to rows 20 to 22 (7 - 5 + 20).
    excel.copyPasteRange(QRect(QPoint(firstCol, first), QPoint(lastCol, last)),
                         QRect(QPoint(firstCol, target), QPoint(lastCol, last - first + target)));
}

int PPDocOperator_Excel::GetRowHeight(int row) {
    return app().getRowHeight(row) * kPointTwips;
}

// The division is done in double so that part points survive: 310 twips become 15.5 points.
void PPDocOperator_Excel::SetRowHeight(int row, int height) {
    app().setRowHeight(row, double(height) / kPointTwips);
}

int PPDocOperator_Excel::GetColumnWidth(int col) {
    return app().GetColumnWidth(col) * kPointTwips;
}

void PPDocOperator_Excel::CopyRange(const QRect& source, const QRect& destination) {
    app().copyPasteRange(source, destination);
}

void PPDocOperator_Excel::setPrintArea(const QRect& area) {
    app().setPrintArea(area);
}

void PPDocOperator_Excel::InsertCol(int col, int count) {
    app().InsertCol(col, count);
}
