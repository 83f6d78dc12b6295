/*
 * Evaluates a value and a parameter text, draws the barcode and pastes it into the sheet. Fill()
 * clears the cell, checks for a repeat, parses the parameters and then takes one of two ways: a
 * Formula One book is handed a picture drawn here, other operators paste what was put on the
 * clipboard. The clipboard's former contents are replaced on both ways.
 */
#include "client/base/documents/PPDocCellBarCode.h"

#include "client/base/documents/PPDocOperator_FomulaOne.h"
#include "client/base/documents/PPDocRange.h"
#include "client/base/documents/PPDocView.h"
#include "core/base/PCStringList.h"
#include "core/base/PCVariantConvert.h"
#include "core/gui/PCToolsGui.h"
#include "core/gui/QVBarcode.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QImage>
#include <QPainter>

PPDocCellBarCode::PPDocCellBarCode(PPDocRange* range, int colOffset, int rowOffset, const QString& body, bool repeat,
                                   const QString& options)
    : PPDocCell(range, colOffset, rowOffset, body, repeat, options) {}

// Items are read by position, so a later one can be given only with those before it. "x,2,3,80"
// gives module 2, ratio 3 and height 80, while type 3, no text and no rotation stay.
PPDocCellBarCode::Parameters PPDocCellBarCode::ParseParameters(const QString& text) {
    const PCStringList items(text, QStringLiteral(","));
    Parameters p;
    const int count = items.Count();
    if (count > 1)
        p.modul = PCTools::StrToInt(items.Strings(1));
    if (count > 2)
        p.ratio = PCTools::StrToInt(items.Strings(2));
    if (count > 3)
        p.height = PCTools::StrToInt(items.Strings(3));
    if (count > 4)
        p.barType = PCTools::StrToInt(items.Strings(4));
    if (count > 5)
        p.showText = PCTools::StrToInt(items.Strings(5)) == 1;
    // Reduced to 0 or 1: a number other than 1 means no rotation.
    if (count > 6)
        p.rotate = PCTools::StrToInt(items.Strings(6)) == 1 ? 1 : 0;
    return p;
}

QImage PPDocCellBarCode::Picture(const QString& value, const Parameters& p) {
    // Five pixels of margin above and below are taken from the height: 60 leaves 50 for the bars.
    const QVBarcode code(p.barType, value, p.modul, p.ratio, p.showText, p.height - 10);
    // At least 11, so that one pixel is left between the margins even for a height of zero or
    // less.
    const int height = qMax(11, p.height);
    const bool qr = p.barType == QVBarcode::QRCode;
    QImage image(qr ? height : code.autoWidth(5), height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (qr)
        code.drawStretched(painter, QRectF(5, 5, height - 10, height - 10));
    else
        code.draw(painter, 5, 5, height - 10);
    return image;
}

bool PPDocCellBarCode::Fill(bool blank, const QPoint& origin) {
    if (PPDocCell::Fill(blank, origin))
        return true;
    PPDocView* view = range_->GetView();
    const int col = origin.x() + colOffset_;
    const int row = origin.y() + rowOffset_;
    const PCStringList items(body_, QStringLiteral("+"));
    const QString value = VariantToString(view->GetValues(items.Strings(0)));
    PPDocOperator* sheet = GetOperator();
    // Cleared before the repeat test, so a repeated or blank value leaves no template text behind.
    sheet->SetCells(col, row, QString());
    if (!writesValue(value))
        return true;
    // The parameter formula is not evaluated for a blank value.
    if (!qv::trimStr(value).isEmpty()) {
        const Parameters p = ParseParameters(VariantToString(view->GetValues(items.Strings(1))));
        if (auto* book = qobject_cast<PPDocOperator_FomulaOne*>(sheet)) {
            // The vector picture goes to the clipboard as a pasted barcode always has; the book
            // cannot read a vector picture back from there, so it is handed the same drawing.
            PCToolsGui::GenerateBarCode(value, p.modul, p.ratio, p.height, p.barType, p.showText ? 1 : 0);
            book->PastPicture(col, row, Picture(value, p));
        } else {
            PCToolsGui::BMPBarCode(QString(), value, p.modul, p.ratio, p.height, p.barType, p.showText, p.rotate);
            sheet->PastClipboard(col, row);
        }
    }
    // A blank value is remembered too, so the same barcode after a gap is drawn again.
    lastValue_ = value;
    return true;
}
