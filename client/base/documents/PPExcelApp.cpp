/*
 * Keeps two workbooks made from one template file and fills the second from the first. openFile
 * reads the template and copies it to the output; texts, pictures, inserted rows and heights go to
 * the output, while cell texts, column measures and copied blocks are read from the template, so
 * filling does not disturb what later copies take. Until openFile has succeeded, templateSheet and
 * outputSheet throw, and nearly all other work passes through them. copyRange only records a
 * rectangle; pasteRange does the copying, so it depends on an earlier copyRange.
 */
#include "client/base/documents/PPExcelApp.h"

#include "client/base/documents/PPDocOperator.h"
#include "client/base/documents/PPDocOperator_Cell.h"
#include "client/base/documents/PPDocOperator_FomulaOne.h"
#include "client/base/documents/PPDocPrinting.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace {

// Twips in a point: 12.75 points are 255 twips.
constexpr int kPointTwips = 20;

} // namespace

PPExcelApp::PPExcelApp() = default;

// Defined here because the header only declares QVWorkbook, and the unique pointers need the whole
// type to delete it.
PPExcelApp::~PPExcelApp() = default;

QVWorkbook& PPExcelApp::templateSheet() {
    if (!template_)
        throw Exception(QStringLiteral("没有指定格式文件"));
    return *template_;
}

QVWorkbook& PPExcelApp::outputSheet() {
    if (!output_)
        throw Exception(QStringLiteral("没有指定格式文件"));
    return *output_;
}

// The old sheets go first, so when reading throws no sheet is left and later calls report that.
// The new path is kept even then.
void PPExcelApp::openFile(const QString& path) {
    template_.reset();
    output_.reset();
    // A null range makes pasteRange do nothing until the next copyRange.
    current_ = QRect();
    templatePath_ = path;
    auto book = std::make_unique<QVWorkbook>();
    PPDocOperator_FomulaOne::ReadTemplate(path, *book);
    // The copy is made before the move below, which empties book.
    output_ = std::make_unique<QVWorkbook>(*book);
    template_ = std::move(book);
}

// Reads the file again from disk. openFile gets a reference to templatePath_ itself, so it must
// not clear that member before using the path.
void PPExcelApp::resetContent() {
    if (!qv::trimStr(templatePath_).isEmpty())
        openFile(templatePath_);
}

void PPExcelApp::printPreview() {
    PPDocPrinting::current().previewBook(outputSheet());
}

void PPExcelApp::print(bool showDialog) {
    PPDocPrinting::current().printBook(outputSheet(), showDialog);
}

// The output sheet is fetched before the dialog opens, so without a template the user is not asked
// for a file at all.
QString PPExcelApp::saveAs() {
    QVWorkbook& book = outputSheet();
    int fileType = 1;
    const QString chosen = qv::trimStr(QVUserInteraction::current().saveFileName(
        QStringLiteral("将当前内容另存为"), QString(), PPDocOperator::SaveFilters(), fileType));
    if (chosen.isEmpty())
        return QString();
    PPDocOperator::WriteBook(book, chosen, fileType);
    return chosen;
}

void PPExcelApp::saveAs(const QString& path) {
    QVWorkbook& book = outputSheet();
    // The writer puts the new file in place of an old one in one step, so a failed write leaves
    // the old file as it was.
    QVXlsxWriter::save(book, path);
}

// Rounds to the nearest twip.
void PPExcelApp::setRowHeight(int row, double points) {
    outputSheet().setRowHeight(row, int(std::lround(points * kPointTwips)));
}

// Rounds to whole points, so a height set as 12.75 is read back as 13.
int PPExcelApp::getRowHeight(int row) {
    return int(std::lround(double(outputSheet().rowHeight(row)) / kPointTwips));
}

void PPExcelApp::insertRowBefore(int row) {
    outputSheet().insertRows(row, 1);
}

void PPExcelApp::setCells(int col, int row, const QString& text) {
    outputSheet().setEntry(col, row, text);
}

QString PPExcelApp::GetCells(int col, int row) {
    return templateSheet().text(col, row);
}

// The same count without a zero as in column letters of a sheet: (28, 7) gives "AB7". A column
// below 1 leaves just the row number.
QString PPExcelApp::colRowName(int col, int row) {
    QString letters;
    for (int c = col; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

// QRect's right and bottom belong to the block: QRect(1, 1, 3, 7) ends at column 3, row 7, and
// gives "A1:C7".
QString PPExcelApp::rangeName(const QRect& rect) {
    return colRowName(rect.left(), rect.top()) + QLatin1Char(':') + colRowName(rect.right(), rect.bottom());
}

void PPExcelApp::copyRange(const QRect& rect) {
    // Called only for its exception when no template is open.
    templateSheet();
    current_ = rect;
}

// Only the left and top of the rectangle count; the size comes from the current range, and the
// cells come from the template.
void PPExcelApp::pasteRange(const QRect& rect) {
    QVWorkbook& out = outputSheet();
    if (current_.isNull())
        return;
    PPDocOperator_Cell::CopyBlock(templateSheet(), out, current_, rect.left(), rect.top());
}

// The source's rows decide how many heights are copied; the bottom of the destination is not
// looked at. The source stays the current range afterwards.
void PPExcelApp::copyPasteRange(const QRect& source, const QRect& destination) {
    QVWorkbook& out = outputSheet();
    QVWorkbook& from = templateSheet();
    for (int r = source.top(), d = destination.top(); r <= source.bottom(); ++r, ++d)
        if (d >= 1 && d <= QVWorkbook::kMaxRows)
            out.setRowHeight(d, from.rowHeight(r));
    copyRange(source);
    pasteRange(destination);
}

void PPExcelApp::pasteCell(int col, int row) {
    QVWorkbook& out = outputSheet();
    QVUserInteraction& desktop = QVUserInteraction::current();
    // A picture wins over a text when the clipboard offers both.
    const QImage picture = desktop.clipboardImage();
    if (!picture.isNull())
        PPDocOperator_Cell::PastePicture(out, picture, col, row);
    else
        PPDocOperator_Cell::PasteText(out, col, row, desktop.clipboardText());
}

void PPExcelApp::pasteCellPic(int col, int row) {
    pasteCell(col, row);
}

// The block is not checked against the sheet's size.
void PPExcelApp::insertPicture(const QString& path, const QRect& rect) {
    QVWorkbook& out = outputSheet();
    if (qv::trimStr(path).isEmpty())
        return;
    QImageReader reader(path);
    const QByteArray kind = reader.format().toLower();
    // The kind is the one the image reader found, in lower case; other readable image kinds are
    // refused like a file that cannot be read.
    static const QList<QByteArray> kKinds = {"png", "jpeg", "gif", "bmp"};
    QFile file(path);
    if (!reader.canRead() || !kKinds.contains(kind) || !file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("无法插入图片") + path);
    QVPicture picture;
    // The file's own bytes go into the book, with no decoding and encoding again.
    picture.data = file.readAll();
    picture.suffix = QString::fromLatin1(kind);
    picture.border = false;
    // Cells counted from 1 become edges counted from 0: columns 2 to 4 give x1 = 1 and x2 = 4, a
    // span of three columns.
    picture.x1 = rect.left() - 1;
    picture.y1 = rect.top() - 1;
    picture.x2 = rect.right();
    picture.y2 = rect.bottom();
    out.pictures().append(picture);
}

void PPExcelApp::addRowPageBreak(int row) {
    QVWorkbook& out = outputSheet();
    if (row > 0)
        out.addRowPageBreak(row);
}

// A row or count below 1 is ignored, but a missing template still raises the error, as the sheet
// is fetched first.
void PPExcelApp::addRow(int row, int count) {
    QVWorkbook& out = outputSheet();
    if (row >= 1 && count >= 1)
        out.insertRows(row, count);
}

void PPExcelApp::InsertCol(int col, int count) {
    QVWorkbook& out = outputSheet();
    if (col >= 1 && count >= 1)
        out.insertColumns(col, count);
}

void PPExcelApp::setPrintArea(const QRect& rect) {
    outputSheet().setPrintArea(rect);
}

int PPExcelApp::GetColumnWidth(int col) {
    return int(std::lround(double(templateSheet().columnWidthTwips(col)) / kPointTwips));
}

// Gaps count too: with cells used only in columns 3 and 6 the result is 4. A template without
// cells gives 0.
int PPExcelApp::getColumnCount() {
    QVWorkbook& from = templateSheet();
    // Zero means that no used column was found yet; columns count from 1.
    int first = 0, last = 0;
    for (int r = 1; r <= from.lastRow(); ++r) {
        const auto& cells = from.rowCells(r);
        if (cells.empty())
            continue;
        // Relies on the row's cells being ordered by column, so the first and last entries are the
        // outermost.
        first = first == 0 ? cells.begin()->first : std::min(first, cells.begin()->first);
        last = std::max(last, cells.rbegin()->first);
    }
    return first == 0 ? 0 : last - first + 1;
}
