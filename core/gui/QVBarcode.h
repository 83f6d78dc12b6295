#pragma once
// One encoded barcode or QR code (drawn by libzint), painted into pictures or written as SVG.
// Bar types are the numbers the document cells use: 0-22 one-dimensional symbologies
// (3 Code 39), -1 a QR code.
#include <QByteArray>
#include <QRectF>
#include <QString>

class QPainter;
struct zint_symbol;

class QVBarcode {
public:
    static constexpr int QRCode = -1;

    // Encodes the text; raises PCException with the encoder's message when it cannot.
    // modul is the width of the narrowest bar in pixels. The wide-to-narrow ratio is fixed by
    // each symbology's standard here, so ratio is accepted and not used.
    QVBarcode(int barType, const QString& text, int modul = 1, double ratio = 2.0, bool showText = false,
              int barHeight = 50);
    ~QVBarcode();
    QVBarcode(const QVBarcode&) = delete;
    QVBarcode& operator=(const QVBarcode&) = delete;

    // Width in pixels that the drawing needs with `margin` pixels on either side.
    int autoWidth(int margin) const;
    // Paints the bars, and the text when shown, with the top-left corner at (x, y) and the given height.
    void draw(QPainter& painter, int x, int y, int height) const;
    // Paints the symbol stretched over the rectangle (the QR code's way of filling its picture).
    void drawStretched(QPainter& painter, const QRectF& target) const;
    // draw() as a vector picture: an SVG document of the given size.
    QByteArray svg(int width, int height, int x, int y, int drawHeight) const;

    // The symbol's module grid (rows of modules; a one-dimensional code has one row).
    int rows() const;
    int columns() const;
    bool isDark(int row, int column) const;

private:
    void paint(QPainter& painter, const QRectF& target, bool keepTextSize) const;
    zint_symbol* symbol_ = nullptr;
    int modul_ = 1;
};
