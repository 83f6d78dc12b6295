#pragma once
// Holder of the picture into which PCTools draws barcodes and QR codes. Never shown: it only
// keeps Image1, which holds the last barcode drawn (and its size) between calls.
#include <QImage>

class TBarCodeGeneratorParentWindow {
public:
    TBarCodeGeneratorParentWindow();

    // The picture; 481 × 322 and white until the first barcode is drawn.
    QImage Image1;

    // The one holder of the library, alive from its first use until the library unloads.
    static TBarCodeGeneratorParentWindow& shared();
};

// The temporary holder of GenerateBarCode, set only while that call runs.
extern TBarCodeGeneratorParentWindow* BarCodeGeneratorParentWindow;
