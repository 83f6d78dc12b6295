/*
 * Fills a copy of a template workbook, then previews, prints or saves it. The template book loaded
 * at construction answers for the design (texts, row heights, column widths, breaks, orientation),
 * while changes go to the output book. A fill starts with PrepareDoc, which reloads the output
 * book; PrepareRange then copies template rows to their target rows, and texts, heights and
 * pictures are set on top. Methods call output() first, even those that read only the template,
 * because it throws once the operator is unloaded.
 */
#include "client/base/documents/PPDocOperator_FomulaOne.h"

#include "client/base/documents/PPDocPrinting.h"
#include "client/base/documents/PPDocRange.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"
#include "wrappers/QVImport/QVSheetPainter.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxReader.h"
#include "wrappers/QVImport/QVXlsxWriter.h"
#include "wrappers/QVImport/QVZipPackage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cmath>

// With a host, its book is overwritten by the copy of the template but stays the host's property;
// own_ is filled only without one. SetSheetStyle has to follow the copy, which would otherwise
// replace the style with the template's. On failure everything is let go and the error passes on.
PPDocOperator_FomulaOne::PPDocOperator_FomulaOne(QObject* document, QVWorkbook* host, const QString& templatePath)
    : PPDocOperator(document) {
    try {
        template_ = std::make_unique<QVWorkbook>();
        if (host) {
            output_ = host;
        } else {
            own_ = std::make_unique<QVWorkbook>();
            output_ = own_.get();
        }
        templatePath_ = templatePath;
        ReadTemplate(templatePath_, *template_);
        *output_ = *template_;
        SetSheetStyle();
    } catch (...) {
        UnLoad();
        throw;
    }
}

PPDocOperator_FomulaOne::~PPDocOperator_FomulaOne() {
    UnLoad();
}

// output_ may point into own_, so it is cleared before own_ is released. A host's book is left as
// it is. Calling this twice does no harm, and the destructor relies on that.
void PPDocOperator_FomulaOne::UnLoad() {
    template_.reset();
    output_ = nullptr;
    own_.reset();
}

// The checks run from cheap to costly: path, existence, opening, size, package signature, parsing.
// The size is compared before readAll so that an oversized file is not loaded into memory. The
// path is trimmed on each call, since templatePath_ keeps it as it was given.
void PPDocOperator_FomulaOne::ReadTemplate(const QString& path, QVWorkbook& book) {
    const QString trimmed = qv::trimStr(path);
    if (trimmed.isEmpty())
        throw Exception(QStringLiteral("没有指定格式文件"));
    if (!QFileInfo(trimmed).isFile())
        throw Exception(QStringLiteral("格式文件不存在") + trimmed);
    QFile file(trimmed);
    const QVZipLimits limits;
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("无法打开文件") + trimmed);
    if (file.size() > limits.maxTotalSize)
        throw Exception(QStringLiteral("文件超出允许的大小") + trimmed);
    const QByteArray bytes = file.readAll();
    if (!QVZipPackage::isPackage(bytes))
        throw Exception(QStringLiteral("当前不支持此格式"));
    QVXlsxReader::read(bytes, book, limits);
}

QVWorkbook& PPDocOperator_FomulaOne::output() {
    if (!output_ || !template_)
        throw Exception(QStringLiteral("没有指定格式文件"));
    return *output_;
}

// Also clears the print area. PrepareDoc and the save methods end with this call, so a print area
// has to be set after them to hold for printing.
void PPDocOperator_FomulaOne::SetSheetStyle() {
    QVSheetStyle& style = output().style();
    style.showColHeading = style.showRowHeading = style.showGridLines = false;
    style.showEditBar = style.showEditBarCellRef = false;
    style.enableProtection = style.printColHeading = style.printRowHeading = style.printGridLines = false;
    style.showTabs = 0;
    output().setPrintArea(QRect());
}

void PPDocOperator_FomulaOne::RecoverSheetStyle() {
    QVSheetStyle& style = output().style();
    style.showColHeading = style.showRowHeading = style.showGridLines = true;
    style.showEditBar = style.showEditBarCellRef = true;
    style.enableProtection = style.printColHeading = style.printRowHeading = style.printGridLines = false;
    style.showTabs = 1;
    output().setPrintArea(QRect());
}

// Reads the template, not the output: a text written with SetCells does not come back from here,
// and the cell's original markup stays readable during the fill.
QString PPDocOperator_FomulaOne::GetCells(int col, int row) {
    output();
    return qv::trimStr(template_->text(col, row));
}

void PPDocOperator_FomulaOne::SetCells(int col, int row, const QString& text) {
    output().setEntry(col, row, text);
}

bool PPDocOperator_FomulaOne::GetPrintLandscape() {
    output();
    return template_->pageSetup().landscape;
}

int PPDocOperator_FomulaOne::PageHeightByBreak() {
    output();
    int last = 0;
    // The search goes on from b + 1 so that a break already found is not found again. With breaks
    // at rows 20 and 40, last ends as 40 and rows 1 to 39 are added up.
    for (int b = template_->nextRowPageBreak(1); b > 0; b = template_->nextRowPageBreak(b + 1))
        last = b;
    if (last == 0)
        return 0;
    int height = 0;
    for (int r = 1; r < last; ++r)
        height += GetRowHeight(r);
    return height;
}

// Both sides are twips. With a printable height of 14,000 and rows of 300, 46 rows use 13,800 and
// row 47 brings 14,100, so the loop stops there and returns 14,000.
int PPDocOperator_FomulaOne::PageHeightByDesign() {
    output();
    // A scratch copy of the template at full scale; its rows are tried down to the first that no
    // longer fits on the first page.
    QVWorkbook scratch;
    // Read from the file again, so the change of scale touches neither the template book nor the
    // output book.
    ReadTemplate(templatePath_, scratch);
    scratch.pageSetup().scale = 100;
    const double printable = QVSheetPainter::printableTwips(scratch).height();
    double used = 0;
    for (int row = 1; row <= 1000; ++row) {
        used += scratch.rowHeight(row);
        if (used > printable)
            return int(printable);
    }
    return 0;
}

void PPDocOperator_FomulaOne::PastClipboard(int col, int row) {
    QVWorkbook& book = output();
    const QString text = QVUserInteraction::current().clipboardText();
    if (text.isEmpty()) {
        const QImage image = QVUserInteraction::current().clipboardImage();
        if (!image.isNull())
            PastPicture(col, row, image);
        return;
    }
    // The text "a\tb\r\nc\n" splits into three parts, the last one empty because of the closing
    // line break. That part is dropped, since it would otherwise blank a cell below the pasted
    // block. Text that is not empty gives at least one part, so last() is valid.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Splitting at the line feed leaves the carriage return of a Windows line end on the last
        // cell.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList cells = line.split(QLatin1Char('\t'));
        // Cells beyond the sheet's last column or row are left out, and the rest is still pasted.
        for (int c = 0; c < cells.size(); ++c)
            if (col + c <= QVWorkbook::kMaxColumns && row + i <= QVWorkbook::kMaxRows)
                book.setEntry(col + c, row + i, cells.at(c));
    }
}

void PPDocOperator_FomulaOne::PastPictureClipboard(float col, float row, float width, float height) {
    const QImage image = QVUserInteraction::current().clipboardImage();
    if (image.isNull())
        return;
    PastPicture(int(col), int(row), image);
    // Works on the last picture in the book, so it has to follow PastPicture directly. A bottomRow
    // of 0 leaves the row heights alone.
    SetPictureBorderAndPos(col, row, width, height, false, 0);
}

void PPDocOperator_FomulaOne::PastPicture(int col, int row, const QImage& image) {
    QVWorkbook& book = output();
    QVPicture picture;
    picture.border = false;
    // The buffer writes into picture.data itself, so the image is encoded before the picture is
    // appended to the book.
    QBuffer buffer(&picture.data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    picture.suffix = QStringLiteral("png");
    // Cells count from 1 and picture corners from 0: column 3 gives x1 = 2. A column or row below
    // 1 is taken as 1.
    const int c = std::max(1, int(col)), r = std::max(1, int(row));
    picture.x1 = c - 1;
    picture.y1 = r - 1;
    SpanPicture(book, picture, image);
    book.pictures().append(picture);
}

// Positions count from 0 with the fraction as a share of the row. From 1.5 to 3.25 the full
// heights of rows 2 to 4 are added, then half of row 2 and three quarters of row 4 are taken off.
// It uses output_ unchecked, so the caller must have gone through output().
int PPDocOperator_FomulaOne::heightBetween(double a, double b) const {
    const int ra = int(std::trunc(a)) + 1, rb = int(std::trunc(b)) + 1;
    int sum = 0;
    for (int r = ra; r <= rb; ++r)
        sum += output_->rowHeight(r);
    sum -= int((a - std::trunc(a)) * output_->rowHeight(ra));
    sum -= int((rb - b) * output_->rowHeight(rb));
    return sum;
}

void PPDocOperator_FomulaOne::SetPictureBorderAndPos(float& x1, float& y1, float& x2, float& y2, bool border,
                                                     int bottomRow) {
    QVWorkbook& book = output();
    if (book.pictures().isEmpty())
        return;
    QVPicture& picture = book.pictures().last();
    if (!border)
        picture.border = false;
    // Without a positive lower right corner the picture keeps the place it already has.
    if (x2 > 0 && y2 > 0) {
        picture.x1 = x1;
        picture.y1 = y1;
        picture.x2 = x2;
        picture.y2 = y2;
    }
    // From here the four references also return the picture's actual corners to the caller.
    if (bottomRow > 0) {
        x1 = float(picture.x1);
        y1 = float(picture.y1);
        x2 = float(picture.x2);
        y2 = float(picture.y2);
        const int h = heightBetween(y1, bottomRow);
        const int own = heightBetween(y1, y2);
        const int row = int(std::trunc(y1)) + 1;
        const int r = book.rowHeight(row);
        // The picture's first row takes up the difference between picture and block. With a row of
        // 300, a picture 900 high and a block of 600, the row becomes 900 + 300 - 600 = 600, the
        // block grows to 900, and the picture then ends at bottomRow. A result of 0 or less
        // changes nothing, as a row cannot take that height.
        if (own + r - h > 0) {
            book.setRowHeight(row, own + r - h);
            picture.y2 = bottomRow;
            y2 = float(bottomRow);
        }
    }
}

void PPDocOperator_FomulaOne::PrintPreview() {
    PreviewBook(output());
}

void PPDocOperator_FomulaOne::Print(bool showDialog) {
    QVWorkbook& book = output();
    if (!showDialog)
        PPDocPrinting::current().setupBook(book);
    PrintBook(book, showDialog);
}

void PPDocOperator_FomulaOne::SaveAs(QString& path) {
    QVWorkbook& book = output();
    int fileType = 1;
    const QString chosen = qv::trimStr(
        QVUserInteraction::current().saveFileName(QStringLiteral("将当前内容另存为"), path, SaveFilters(), fileType));
    if (chosen.isEmpty())
        return;
    // The editing style must be on only during the write, so the shown style is put back on
    // success and on failure alike. The path is changed last, and a failed write leaves it as it
    // was.
    RecoverSheetStyle();
    try {
        WriteBook(book, chosen, fileType);
    } catch (...) {
        SetSheetStyle();
        throw;
    }
    SetSheetStyle();
    path = chosen;
}

void PPDocOperator_FomulaOne::WriteToExcel(const QString& path) {
    QVWorkbook& book = output();
    RecoverSheetStyle();
    try {
        QVXlsxWriter::save(book, path);
    } catch (...) {
        SetSheetStyle();
        throw;
    }
    SetSheetStyle();
}

void PPDocOperator_FomulaOne::AddRowPageBreak(int row) {
    if (row > 0)
        output().addRowPageBreak(row);
}

void PPDocOperator_FomulaOne::PrepareDoc() {
    QVWorkbook& book = output();
    ReadTemplate(templatePath_, book);
    // Each break is removed before the search goes on from the same row, so the loop ends when
    // none is left. Page breaks for the new fill come from AddRowPageBreak.
    for (int b = book.nextRowPageBreak(1); b > 0; b = book.nextRowPageBreak(b)) {
        book.removeRowPageBreak(b);
    }
    SetSheetStyle();
    // Taken from the template book loaded at construction, not from the file just read again.
    book.pageSetup().landscape = template_->pageSetup().landscape;
}

// Rows are copied from the template book, so filling one range does not alter the source of the
// next, and the same template rows can be copied to several targets.
void PPDocOperator_FomulaOne::PrepareRange(PPDocRange* range) {
    QVWorkbook& book = output();
    if (!range || range->IsEmpty())
        return;
    book.copyRows(*template_, range->GetFirstTemplateRow(), range->GetLastTemplateRow(), range->GetTargetRow());
}

int PPDocOperator_FomulaOne::GetRowHeight(int row) {
    output();
    // Heights go out as signed 16-bit values, as the fill code reads them.
    return qint16(template_->rowHeight(row));
}

void PPDocOperator_FomulaOne::SetRowHeight(int row, int height) {
    output().setRowHeight(row, height);
}

int PPDocOperator_FomulaOne::GetColumnWidth(int col) {
    output();
    return template_->columnWidthTwips(col);
}

void PPDocOperator_FomulaOne::CopyRange(const QRect& source, const QRect& destination) {
    output().copyRange(source, destination);
}

void PPDocOperator_FomulaOne::setPrintArea(const QRect& area) {
    output().setPrintArea(area);
}
