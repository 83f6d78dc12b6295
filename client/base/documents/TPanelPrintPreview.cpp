/*
 * Paints a grey panel, then lends its painter to OnPaintPage for the length of that call.
 * Painter() is null at other times, so the callback can tell a paint from a call made elsewhere.
 */
#include "client/base/documents/TPanelPrintPreview.h"

#include <QPainter>

TPanelPrintPreview::TPanelPrintPreview(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PanelPrintPreview"));
    setAutoFillBackground(true);
    QPalette shade = palette();
    shade.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(shade);
}

void TPanelPrintPreview::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    Paint();
}

void TPanelPrintPreview::Paint() {
    if (!OnPaintPage)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter_ = &painter;
    // Clears painter_ even when the callback throws; declared after the painter, it ends first, so
    // painter_ never points to a dead one.
    struct Reset {
        QPainter*& p;
        ~Reset() { p = nullptr; }
    } reset{painter_};
    OnPaintPage(this);
}
