/*
 * Fills an output book from a template book and saves, previews or prints the result. Texts, row
 * heights, column widths and page settings are read from the template, while writes go mostly to
 * the output, so filling one page does not change what the next one reads. PrepareDoc must come
 * before a new fill, PrepareRange then brings in template rows with their formats, and SetCells
 * relies on those formats to choose between number and text. Nearly all instance methods pass
 * through output(), which refuses to work once the books are dropped. Saving lifts the protection
 * and the viewing style and puts both back afterwards.
 */
#include "client/base/documents/PPDocOperator_Cell.h"

#include "client/base/documents/PPDocOperator_FomulaOne.h"
#include "client/base/documents/PPDocRange.h"
#include "client/base/documents/PPDocSheetProtection.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace {

// A first template break below this row counts as none in PageHeightByBreak.
constexpr int kLastBreakRow = 999;

} // namespace

// The template is read into its own book first and copied to the output only after that succeeded,
// so a template that cannot be read leaves the host's book as it was. On success the host's former
// content is replaced at once, before any fill.
PPDocOperator_Cell::PPDocOperator_Cell(QObject* document, QVWorkbook* host, const QString& templatePath)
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
        PPDocOperator_FomulaOne::ReadTemplate(templatePath_, *template_);
        *output_ = *template_;
        sizeFromOutput();
        SetSheetStyle();
    } catch (...) {
        UnLoad();
        throw;
    }
}

PPDocOperator_Cell::~PPDocOperator_Cell() {
    UnLoad();
}

// Can run more than once: the destructor calls it again after an explicit call. A host's book is
// only forgotten, not deleted; the operator's own book is deleted after the pointer to it is
// cleared.
void PPDocOperator_Cell::UnLoad() {
    template_.reset();
    output_ = nullptr;
    own_.reset();
}

// Methods that need only the template call this too, for its check alone, so that use after UnLoad
// ends in the exception and not in a null pointer.
QVWorkbook& PPDocOperator_Cell::output() {
    if (!output_ || !template_)
        throw Exception(QStringLiteral("没有指定格式文件"));
    return *output_;
}

// One more than the last used row and column: a book used down to row 10 has rows_ 11.
// PrepareRange depends on this when it takes cols_ - 1 as the last column.
void PPDocOperator_Cell::sizeFromOutput() {
    rows_ = output_->lastRow() + 1;
    cols_ = output_->lastColumn() + 1;
}

// The size only grows here; writing to column 8 with cols_ 6 makes it 9, and a cell inside the
// sheet changes nothing.
void PPDocOperator_Cell::grow(int col, int row) {
    if (row + 1 >= rows_)
        rows_ = row + 1;
    if (col + 1 >= cols_)
        cols_ = col + 1;
}

void PPDocOperator_Cell::SetSheetStyle() {
    QVSheetStyle& style = output().style();
    style.showRowHeading = style.showColHeading = style.showGridLines = false;
    style.showTabs = 0;
}

void PPDocOperator_Cell::RecoverSheetStyle() {
    QVSheetStyle& style = output().style();
    style.showRowHeading = style.showColHeading = style.showGridLines = true;
    style.showTabs = 1;
}

// Works from the format's id alone, not from its pattern: 2 gives 1, 10 gives 5, and an id in none
// of the lists, such as 49, gives 0, which makes SetCells store a text.
int PPDocOperator_Cell::NumberType(const QVCellFormat& format) {
    const int id = format.numFmt;
    if ((id >= 1 && id <= 4) || (id >= 37 && id <= 40))
        return 1;
    if (id >= 5 && id <= 8)
        return 2;
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return 3;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return 4;
    if (id == 9 || id == 10)
        return 5;
    if (id == 11 || id == 48)
        return 6;
    return 0;
}

// Read from the template and not from the output, so a cell already filled still gives its
// original text for the next record or page.
QString PPDocOperator_Cell::GetCells(int col, int row) {
    output();
    return template_->text(col, row);
}

void PPDocOperator_Cell::SetCells(int col, int row, const QString& text) {
    QVWorkbook& book = output();
    grow(col, row);
    // The format is that of the output cell, so the template row must have been copied there
    // before. A cell that does not exist yet counts as type 0 and takes a text.
    const QVCell* cell = book.cell(col, row);
    const int type = cell ? NumberType(book.format(cell->format)) : 0;
    // Tested before the conversion, because a blank text in a number cell would otherwise raise
    // the conversion error; an empty field is thus allowed in any cell.
    if (qv::trimStr(text).isEmpty()) {
        book.setText(col, row, text);
        return;
    }
    switch (type) {
    case 1:
    case 2:
    case 5:
    case 6: {
        double value = 0;
        if (!qv::strToFloat(qv::trimStr(text), value))
            throw VariantConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        book.setNumber(col, row, value);
        break;
    }
    default:
        // Dates and times too: the book keeps no date values, so the text shows as it was given.
        book.setText(col, row, text);
        break;
    }
}

bool PPDocOperator_Cell::GetPrintLandscape() {
    output();
    return template_->pageSetup().landscape;
}

// The book is touched only when its state changes, so the unprotect and protect pairs of a fill,
// SaveAs and WriteToExcel may follow one another or repeat.
void PPDocOperator_Cell::SetDocProtected(bool protect) {
    QVWorkbook& book = output();
    if (protect && !book.isProtected())
        book.protect(PPDocSheetProtection::Password());
    else if (!protect && book.isProtected())
        book.unprotect(PPDocSheetProtection::Password());
}

bool PPDocOperator_Cell::GetDocProtected() {
    return output().isProtected();
}

int PPDocOperator_Cell::PageHeightByBreak() {
    output();
    // The break's own row is not counted: a first break at row 41 gives the summed heights of rows
    // 1 to 40.
    const int at = template_->nextRowPageBreak(2);
    if (at <= 0 || at > kLastBreakRow)
        return 0;
    int height = 0;
    for (int r = 1; r < at; ++r)
        height += GetRowHeight(r);
    return height;
}

// The picture is added to the template, so it reaches the output only when a later PrepareRange or
// CopyRange copies the block holding its top left corner. The file's bytes are kept as they are,
// and the picture is stretched over exactly one cell: column 3, row 5 spans x 2 to 3 and y 4 to 5.
void PPDocOperator_Cell::setCellPictureFile(const QString& path, int col, int row) {
    output();
    QImageReader reader(path);
    const QByteArray kind = reader.format().toLower();
    static const QList<QByteArray> kKinds = {"png", "jpeg", "gif", "bmp"};
    QFile file(path);
    if (!reader.canRead() || !kKinds.contains(kind) || !file.open(QIODevice::ReadOnly))
        return;
    QVPicture picture;
    picture.data = file.readAll();
    picture.suffix = QString::fromLatin1(kind);
    picture.x1 = col - 1;
    picture.y1 = row - 1;
    picture.x2 = col;
    picture.y2 = row;
    picture.border = false;
    template_->pictures().append(picture);
}

void PPDocOperator_Cell::PasteText(QVWorkbook& book, int col, int row, const QString& text) {
    if (text.isEmpty())
        return;
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break closes the last line and does not open an empty one: "a\tb\r\nc\r\n"
    // fills two cells in the first row and one in the second. Blank lines further up still take a
    // row.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList cells = line.split(QLatin1Char('\t'));
        for (int c = 0; c < cells.size(); ++c)
            if (col + c <= QVWorkbook::kMaxColumns && row + i <= QVWorkbook::kMaxRows)
                book.setEntry(col + c, row + i, cells.at(c));
    }
}

// The near corner must be set before SpanPicture, which measures from it. Columns and rows below 1
// are taken as 1, and picture coordinates count from 0, hence the subtraction.
void PPDocOperator_Cell::PastePicture(QVWorkbook& book, const QImage& image, int col, int row) {
    if (image.isNull())
        return;
    QVPicture picture;
    QBuffer buffer(&picture.data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    picture.suffix = QStringLiteral("png");
    picture.border = false;
    picture.x1 = std::max(1, col) - 1;
    picture.y1 = std::max(1, row) - 1;
    SpanPicture(book, picture, image);
    book.pictures().append(picture);
}

void PPDocOperator_Cell::PastClipboard(int col, int row) {
    QVWorkbook& book = output();
    PasteText(book, col, row, QVUserInteraction::current().clipboardText());
    // PasteText does not tell how far it wrote, so the size is taken from the book's last used
    // cell. The cap keeps this call from raising cols_ or rows_ above the book's limits.
    grow(std::min(book.lastColumn(), QVWorkbook::kMaxColumns - 1), std::min(book.lastRow(), QVWorkbook::kMaxRows - 1));
}

void PPDocOperator_Cell::PastPictureClipboard(float col, float row, float, float) {
    PastePicture(output(), QVUserInteraction::current().clipboardImage(), int(col), int(row));
}

void PPDocOperator_Cell::PrintPreview() {
    PreviewBook(output());
}

void PPDocOperator_Cell::Print(bool showDialog) {
    PrintBook(output(), showDialog);
}

QString PPDocOperator_Cell::SaveFilter() {
    return QStringLiteral("电子表格文件(*.xls);;PDF文档(*.pdf);;内部格式文件(*.cll)");
}

// The order of the tests decides when name and filter disagree: "report.pdf" with filter 1 becomes
// the workbook "report.pdf.xls", but with filter 3 it is written as a PDF under its own name.
QString PPDocOperator_Cell::WriteByRules(const QVWorkbook& book, const QString& chosen, int filterIndex,
                                         const std::function<void()>& editing, const std::function<void()>& shown) {
    QString name = chosen;
    const QString ext = name.right(3).toUpper();
    // The callbacks change the style of the very book being written, so editing must run before
    // the save, and shown must run after it on failure too. The PDF branch calls neither and
    // prints the sheet in its viewing style.
    auto workbook = [&](const char* suffix) {
        if (ext != QLatin1String(suffix))
            name += QLatin1Char('.') + QString::fromLatin1(suffix).toLower();
        editing();
        try {
            QVXlsxWriter::save(book, name);
        } catch (...) {
            shown();
            throw;
        }
        shown();
    };
    if (ext == QLatin1String("XLS") || filterIndex == 1) {
        workbook("XLS");
    } else if (ext == QLatin1String("PDF") || filterIndex == 2) {
        if (ext != QLatin1String("PDF"))
            name += QStringLiteral(".pdf");
        WriteBook(book, name, 3);
    } else if (ext == QLatin1String("CLL") || filterIndex == 3) {
        workbook("CLL");
    } else {
        throw Exception(QStringLiteral("错误格式类型,无法保存文件"));
    }
    return name;
}

// Each way out after the unprotecting, a cancelled dialog included, leaves the sheet protected,
// even if it was not so on entry.
void PPDocOperator_Cell::SaveAs(QString&) {
    QVWorkbook& book = output();
    SetDocProtected(false);
    try {
        int filterIndex = 1;
        const QString chosen = qv::trimStr(QVUserInteraction::current().saveFileName(
            QStringLiteral("将当前内容另存为"), QString(), SaveFilter(), filterIndex));
        if (!chosen.isEmpty())
            WriteByRules(
                book, chosen, filterIndex, [this] { RecoverSheetStyle(); }, [this] { SetSheetStyle(); });
    } catch (...) {
        SetDocProtected(true);
        throw;
    }
    SetDocProtected(true);
}

// Unlike SaveAs, it takes the path as given, without adding an extension, and switches the style
// itself. The style and then the protection are put back on both ways out before an error passes
// on.
void PPDocOperator_Cell::WriteToExcel(const QString& path) {
    QVWorkbook& book = output();
    SetDocProtected(false);
    RecoverSheetStyle();
    try {
        QVXlsxWriter::save(book, path);
    } catch (...) {
        SetSheetStyle();
        SetDocProtected(true);
        throw;
    }
    SetSheetStyle();
    SetDocProtected(true);
}

void PPDocOperator_Cell::AddRowPageBreak(int row) {
    QVWorkbook& book = output();
    // The sheet grows to reach past the break even if no cell was written there: a break at row 50
    // with rows_ 40 makes it 51. A row of 0 or less adds no break.
    if (rows_ <= row)
        rows_ = row + 1;
    if (row > 0)
        book.addRowPageBreak(row);
}

void PPDocOperator_Cell::AddRow(int row, int count) {
    QVWorkbook& book = output();
    if (row < 1 || count < 1)
        return;
    book.insertRows(row, count);
    rows_ += count;
}

// Reads the file again instead of copying the template book, so the file must still be there, and
// pictures or columns added to the template book since then are not in the fresh output.
void PPDocOperator_Cell::PrepareDoc() {
    QVWorkbook& book = output();
    PPDocOperator_FomulaOne::ReadTemplate(templatePath_, book);
    // The template's own breaks are dropped from the output so that the fill sets its breaks
    // through AddRowPageBreak. The template book keeps them, as PageHeightByBreak needs them.
    for (int b = book.nextRowPageBreak(1); b > 0; b = book.nextRowPageBreak(b))
        book.removeRowPageBreak(b);
    sizeFromOutput();
    SetSheetStyle();
    book.pageSetup().landscape = template_->pageSetup().landscape;
}

// Does nothing for an empty block or for a source or target that starts before row or column 1.
// Rows and columns that would land beyond the book's limits are left out.
void PPDocOperator_Cell::CopyBlock(const QVWorkbook& from, QVWorkbook& to, const QRect& source, int toCol, int toRow) {
    if (source.left() < 1 || source.top() < 1 || source.isEmpty() || toCol < 1 || toRow < 1)
        return;
    // Copying within one book goes through a full copy of it, so source cells are not overwritten
    // before they are read, and the picture list is not extended while it is being walked.
    if (&from == &to) {
        const QVWorkbook copy = from; // the block may overlap its target
        CopyBlock(copy, to, source, toCol, toRow);
        return;
    }
    const int dx = toCol - source.left(), dy = toRow - source.top();
    for (int r = source.top(); r <= source.bottom() && r + dy <= QVWorkbook::kMaxRows; ++r) {
        const int row = r + dy;
        // What stood in the target block goes, as a paste replaces it.
        std::vector<int> stale;
        // The columns are gathered first because clearing a cell changes the row that this loop
        // walks.
        for (const auto& [col, cell] : to.rowCells(row))
            if (col >= toCol && col <= source.right() + dx)
                stale.push_back(col);
        for (int col : stale) {
            to.setText(col, row, QString());
            to.setCellFormat(col, row, 0);
        }
        for (const auto& [col, cell] : from.rowCells(r)) {
            if (col < source.left() || col > source.right() || col + dx > QVWorkbook::kMaxColumns)
                continue;
            if (cell.type == QVCell::Number)
                to.setNumber(col + dx, row, cell.number);
            else
                to.setText(col + dx, row, cell.text);
            // A format index is valid only within its own book, so the format is added to the
            // target book and the index found there is used.
            to.setCellFormat(col + dx, row, to.addFormat(from.format(cell.format)));
        }
        // Only heights set explicitly are carried over; otherwise the target row keeps the height
        // it has.
        if (from.hasCustomHeight(r))
            to.setRowHeight(row, from.rowHeight(r));
    }
    // Picture coordinates count from 0 and the block from 1: for columns 2 to 4 the left edge must
    // be at least 1 and below 4. Pictures already over the target stay, unlike its cells.
    for (const QVPicture& p : from.pictures())
        if (p.x1 >= source.left() - 1 && p.x1 < source.right() && p.y1 >= source.top() - 1 && p.y1 < source.bottom()) {
            QVPicture copy = p;
            copy.x1 += dx;
            copy.x2 += dx;
            copy.y1 += dy;
            copy.y2 += dy;
            to.pictures().append(copy);
        }
}

void PPDocOperator_Cell::PrepareRange(PPDocRange* range) {
    QVWorkbook& book = output();
    if (!range || range->IsEmpty())
        return;
    const int lastCol = range->GetLastCol() > 0 ? range->GetLastCol() : cols_ - 1;
    const int firstCol = range->GetFirstCol() > 0 ? range->GetFirstCol() : 1;
    // With a target row of 10 and a row count of 3 the sheet is grown to at least 14 rows.
    const int end = range->GetRowCount() + range->GetTargetRow() + 1;
    if (rows_ <= end)
        rows_ = end;
    // The rectangle is built from two corner cells, both included, so a range of a single row has
    // the same top and bottom.
    CopyBlock(*template_, book,
              QRect(QPoint(firstCol, range->GetFirstTemplateRow()), QPoint(lastCol, range->GetLastTemplateRow())),
              firstCol, range->GetTargetRow());
}

// Answers from the template, while SetRowHeight writes to the output, so a height set there is not
// seen here.
int PPDocOperator_Cell::GetRowHeight(int row) {
    output();
    return template_->rowHeight(row);
}

void PPDocOperator_Cell::SetRowHeight(int row, int height) {
    output().setRowHeight(row, height);
}

int PPDocOperator_Cell::GetColumnWidth(int col) {
    output();
    return template_->columnWidthTwips(col);
}

// Only the destination's top left counts; the size of the copied block comes from the source.
void PPDocOperator_Cell::CopyRange(const QRect& source, const QRect& destination) {
    QVWorkbook& book = output();
    CopyBlock(*template_, book, source, destination.left(), destination.top());
}

void PPDocOperator_Cell::setPrintArea(const QRect& area) {
    output().setPrintArea(area);
}

// The output book and cols_ stay as they are; the new columns show only after a later PrepareRange
// or CopyRange whose columns cover them. They last across PrepareDoc, which does not reload the
// template book.
void PPDocOperator_Cell::InsertCol(int col, int count) {
    output();
    if (col >= 1 && count >= 1)
        template_->insertColumns(col, count);
}
