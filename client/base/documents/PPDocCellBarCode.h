#pragma once
// The barcode cell of a template: a value formula and a parameter formula joined by "+". The
// barcode (or QR code) of the value is drawn onto the clipboard and pasted at the cell, whose
// text is cleared; a repeated value under the "@" rule leaves the cell empty.
#include "client/base/documents/PPDocCell.h"

class QImage;

class PPDocCellBarCode : public PPDocCell {
public:
    PPDocCellBarCode(PPDocRange* range, int colOffset, int rowOffset, const QString& body, bool repeat,
                     const QString& options);

    bool Fill(bool blank, const QPoint& origin) override;

    // The drawing parameters of a parameter text ("x,module,ratio,height,type,showText,rotate":
    // the first item is not read); a missing item keeps its default, a number that is not whole
    // raises the conversion error.
    struct Parameters {
        int modul = 1;
        int ratio = 2;
        int height = 60;
        int barType = 3;
        bool showText = false;
        int rotate = 0;
    };
    static Parameters ParseParameters(const QString& text);
    // The picture of the barcode as the template operator shows it: the bars at their own width
    // and the given height, a QR code (type -1) as a square of that height.
    static QImage Picture(const QString& value, const Parameters& parameters);
};
