/*
 * Pastes a picture named by a formula's value into the sheet, by way of the clipboard. Fill()
 * evaluates the body, clears the cell, splits the value into file and size, loads the file onto
 * the clipboard and has the operator paste it. The clipboard's former contents are lost when a
 * picture is loaded.
 */
#include "client/base/documents/PPDocCellPicture.h"

#include "client/base/documents/PPDocOperator.h"
#include "client/base/documents/PPDocRange.h"
#include "client/base/documents/PPDocView.h"
#include "core/base/PCStringList.h"
#include "core/base/PCVariantConvert.h"
#include "core/gui/PCToolsGui.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

PPDocCellPicture::PPDocCellPicture(PPDocRange* range, int colOffset, int rowOffset, const QString& body,
                                   const QString& options)
    : PPDocCell(range, colOffset, rowOffset, body, false, options) {}

bool PPDocCellPicture::Fill(bool blank, const QPoint& origin) {
    if (PPDocCell::Fill(blank, origin))
        return true;
    const int col = origin.x() + colOffset_;
    const int row = origin.y() + rowOffset_;
    const QString value = VariantToString(range_->GetView()->GetValues(body_));
    PPDocOperator* sheet = GetOperator();
    sheet->SetCells(col, row, QString());
    // A value of "0" is how a record says it has no picture.
    if (qv::trimStr(value).isEmpty() || value.startsWith(QLatin1Char('0')))
        return true;
    // "logo.bmp,120,80" gives the file, width 120 and height 80; a missing size is passed as 0.
    const PCStringList items(value, QStringLiteral(","));
    const QString file = items.Count() > 0 ? items.Strings(0) : QString();
    if (file.isEmpty())
        return true;
    const int width = items.Count() > 1 ? PCTools::StrToInt(items.Strings(1)) : 0;
    const int height = items.Count() > 2 ? PCTools::StrToInt(items.Strings(2)) : 0;
    // Every operator here pastes from the clipboard; none places a picture file by itself.
    int pixelsAcross = 0, pixelsDown = 0;
    // Pasted only after a successful load; otherwise whatever the clipboard held before would land
    // in the sheet.
    if (PCToolsGui::BMPClipboard(file, pixelsAcross, pixelsDown))
        sheet->PastPictureClipboard(float(col), float(row), float(width), float(height));
    return true;
}
