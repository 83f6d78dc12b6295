/*
 * QImage's constructor leaves its pixels uninitialised, so a new holder is filled white; shared()
 * builds its own on first use.
 */
#include "core/gui/TBarCodeGeneratorParentWindow.h"

TBarCodeGeneratorParentWindow* BarCodeGeneratorParentWindow = nullptr;

TBarCodeGeneratorParentWindow::TBarCodeGeneratorParentWindow() : Image1(481, 322, QImage::Format_RGB32) {
    Image1.fill(Qt::white);
}

TBarCodeGeneratorParentWindow& TBarCodeGeneratorParentWindow::shared() {
    static TBarCodeGeneratorParentWindow window;
    return window;
}
