/*
 * Turns the texts that name ranges and cells into numbers and carries a filled book to a file, the
 * preview window or the printer. A range text is split in two and each half goes through the
 * column and row parsers, which answer 0 rather than fail. Preview and printing are handed to the
 * current PPDocPrinting, while files are written here by type. The picture helper reads column
 * widths and row heights of the book it is given, so these must be set before it runs.
 */
#include "client/base/documents/PPDocOperator.h"

#include "client/base/documents/PPDocPrinting.h"
#include "platform/Exception.h"
#include "platform/QVText.h"
#include "wrappers/QVImport/QVSheetPainter.h"
#include "wrappers/QVImport/QVWorkbook.h"
#include "wrappers/QVImport/QVXlsxWriter.h"

#include <QImage>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>

PPDocOperator::PPDocOperator(QObject* document) : PCObject(document), document_(document) {}

PPDocOperator::~PPDocOperator() = default;

void PPDocOperator::getRangeByString(const QString& text, int& firstCol, int& firstRow, int& lastCol, int& lastRow) {
    const QString range = qv::upTrim(text);
    // The comma wins over the colon: "A1,B2:C3" gives the halves "A1" and "B2:C3", and as only the
    // first cell name of a half is read, the result is 1, 1, 2, 2.
    qsizetype at = range.indexOf(QLatin1Char(','));
    if (at < 0)
        at = range.indexOf(QLatin1Char(':'));
    if (at < 0)
        throw Exception(QStringLiteral("错误区域定义") + range);
    const QString left = range.left(at), right = range.mid(at + 1);
    firstCol = GetColumnNumber(left);
    firstRow = GetRowNumber(left);
    lastCol = GetColumnNumber(right);
    lastRow = GetRowNumber(right);
}

int PPDocOperator::GetColumnNumber(const QString& name) {
    const QString text = qv::upTrim(name);
    qsizetype n = 0;
    while (n < text.size() && text.at(n) >= u'A' && text.at(n) <= u'Z')
        ++n;
    // Summed as a double so that a long run of letters cannot overflow an int; "AB" gives 1 * 26 +
    // 2 = 28, and a sum beyond the int range ends as 0.
    double column = 0;
    for (qsizetype i = 0; i < n; ++i)
        column = std::trunc(column + (text.at(i).unicode() - 64) * std::pow(26.0, double(n - 1 - i)));
    return column > 2147483647.0 ? 0 : int(column);
}

int PPDocOperator::GetRowNumber(const QString& name) {
    const QString text = qv::upTrim(name);
    qsizetype at = 0;
    while (at < text.size() && !text.at(at).isDigit())
        ++at;
    if (at == text.size())
        at = 0;
    qint64 row = 0;
    bool any = false;
    for (; at < text.size() && text.at(at) >= u'0' && text.at(at) <= u'9'; ++at) {
        // Held at the largest int after each digit, so the next multiplication by ten still fits
        // in 64 bits.
        row = std::min<qint64>(row * 10 + (text.at(at).unicode() - '0'), 2147483647);
        any = true;
    }
    return any ? int(row) : 0;
}

QString PPDocOperator::SaveFilters() {
    return QStringLiteral("Excel 工作簿(*.xlsx);;Excel 电子表格文件(*.xls);;PDF(*.pdf)");
}

void PPDocOperator::WriteBook(const QVWorkbook& book, const QString& path, int fileType) {
    if (fileType != 3) {
        QVXlsxWriter::save(book, path);
        return;
    }
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("无法保存文件") + path);
    {
        // The inner block ends the PDF writer before the commit, while the file it writes to is
        // still open.
        QPdfWriter pdf(&file);
        pdf.setResolution(300);
        QVSheetPainter(book).print(pdf);
    }
    if (!file.commit())
        throw Exception(QStringLiteral("无法保存文件") + path);
}

void PPDocOperator::PreviewBook(QVWorkbook& book) {
    PPDocPrinting::current().previewBook(book);
}

void PPDocOperator::PrintBook(const QVWorkbook& book, bool showDialog) {
    PPDocPrinting::current().printBook(book, showDialog);
}

void PPDocOperator::SpanPicture(const QVWorkbook& book, QVPicture& picture, const QImage& image) {
    constexpr int kPixelTwips = 15; // a pasted picture's pixel at 96 dots an inch
    double x = picture.x1, y = picture.y1;
    double across = double(image.width()) * kPixelTwips, down = double(image.height()) * kPixelTwips;
    // Whole columns are used up until the rest fits into one. 100 pixels are 1500 twips: from x1 =
    // 0 over columns of 960, one column leaves 540, so x2 = 1 + 540 / 960 = 1.5625. A column
    // without width ends the walk.
    for (int guard = 0; across > 0 && guard < 1000; ++guard) {
        const int w = book.columnWidthTwips(int(x) + 1);
        if (w <= 0 || w >= across) {
            x += w > 0 ? across / w : 0;
            break;
        }
        across -= w;
        x += 1;
    }
    for (int guard = 0; down > 0 && guard < 1000; ++guard) {
        const int h = book.rowHeight(int(y) + 1);
        if (h <= 0 || h >= down) {
            y += h > 0 ? down / h : 0;
            break;
        }
        down -= h;
        y += 1;
    }
    picture.x2 = x;
    picture.y2 = y;
}
