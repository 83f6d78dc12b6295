/*
 * Encodes a text once, in the constructor, and keeps libzint's result as lists of rectangles and
 * strings measured in modules. The drawing methods and svg() scale those lists, horizontally by
 * the module width or the target's width and vertically by the height asked for, so one object can
 * be drawn repeatedly at different sizes. draw() and drawStretched() share paint(), while svg()
 * does the same arithmetic for text output. isDark() reads the module grid instead of the vector.
 * A constructor that returns has left a vector in place, which the other methods use without
 * checking.
 */
#include "core/gui/QVBarcode.h"

#include "core/base/PCException.h"

#include <QFont>
#include <QPainter>
#include <QXmlStreamWriter>

#include <zint.h>

#include <cmath>
#include <iterator>

namespace {

struct Symbology {
    int symbology;
    int inputMode;
    const char* prefix; // number system put before a six-digit UPC-E
};

// Index = bar type 0-22, in the order the document cells number them.
const Symbology kSymbologies[] = {
    {BARCODE_C25INTER, DATA_MODE, ""}, {BARCODE_C25IND, DATA_MODE, ""},      {BARCODE_C25STANDARD, DATA_MODE, ""},
    {BARCODE_CODE39, DATA_MODE, ""},   {BARCODE_EXCODE39, DATA_MODE, ""},    {BARCODE_CODE128, DATA_MODE, ""},
    {BARCODE_CODE128B, DATA_MODE, ""}, {BARCODE_CODE128, DATA_MODE, ""},     {BARCODE_CODE93, DATA_MODE, ""},
    {BARCODE_CODE93, DATA_MODE, ""},   {BARCODE_MSI_PLESSEY, DATA_MODE, ""}, {BARCODE_POSTNET, DATA_MODE, ""},
    {BARCODE_CODABAR, DATA_MODE, ""},  {BARCODE_EANX, DATA_MODE, ""},        {BARCODE_EANX, DATA_MODE, ""},
    {BARCODE_UPCA, DATA_MODE, ""},     {BARCODE_UPCE, DATA_MODE, "0"},       {BARCODE_UPCE, DATA_MODE, "1"},
    {BARCODE_EANX, DATA_MODE, ""},     {BARCODE_EANX, DATA_MODE, ""},        {BARCODE_GS1_128, GS1_MODE, ""},
    {BARCODE_GS1_128, GS1_MODE, ""},   {BARCODE_GS1_128, GS1_MODE, ""},
};

const QString kClassName = QStringLiteral("PCTools");

} // namespace

// A modul below 1 is raised to 1, since it divides the bar height below and scales every drawing.
QVBarcode::QVBarcode(int barType, const QString& text, int modul, double ratio, bool showText, int barHeight)
    : modul_(qMax(1, modul)) {
    Q_UNUSED(ratio);
    const bool qr = barType == QRCode;
    if (!qr && (barType < 0 || barType >= int(std::size(kSymbologies))))
        PCException::raise(kClassName, text, QStringLiteral("不支持的条码类型 %1").arg(barType));
    symbol_ = ZBarcode_Create();
    if (!symbol_)
        PCException::raise(kClassName, text, QStringLiteral("无法生成条码"));
    QByteArray data = text.toUtf8();
    if (qr) {
        symbol_->symbology = BARCODE_QRCODE;
        symbol_->input_mode = DATA_MODE; // the text's UTF-8 bytes, as phone scanners expect
        symbol_->output_options |= BARCODE_QUIET_ZONES;
    } else {
        const Symbology& s = kSymbologies[barType];
        symbol_->symbology = s.symbology;
        symbol_->input_mode = s.inputMode;
        // Types 16 and 17 differ only here: "123456" becomes "0123456" for 16 and "1123456" for
        // 17. Data of another length already carries its number system, or is left to the encoder
        // to judge.
        if (*s.prefix && data.size() == 6)
            data.prepend(s.prefix);
        // For example, barHeight 50 with modul 2 gives 25 modules; a height smaller than one
        // module is raised to 1.
        symbol_->show_hrt = showText ? 1 : 0;
        // Bar height in modules, so bars keep the height asked for at this module width.
        symbol_->height = float(qMax(1.0, double(barHeight) / modul_));
    }
    symbol_->scale = 0.5f; // one vector unit per module
    // The length counts UTF-8 bytes, not characters, and the last argument asks for no rotation.
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol_, reinterpret_cast<const unsigned char*>(data.constData()),
                                                     int(data.size()), 0);
    // Codes below ZINT_ERROR are success or warnings, after which the symbol is still usable.
    if (rc >= ZINT_ERROR || !symbol_->vector) {
        // errtxt lives inside the symbol, so it is copied before the delete. The symbol is freed
        // here because the destructor does not run for an object whose constructor throws.
        const QString why = QString::fromUtf8(symbol_->errtxt);
        ZBarcode_Delete(symbol_);
        symbol_ = nullptr;
        PCException::raise(kClassName, text, QStringLiteral("无法生成条码: %1").arg(why));
    }
}

QVBarcode::~QVBarcode() {
    if (symbol_)
        ZBarcode_Delete(symbol_);
}

// Rounds up before adding the margins, so the last bar is not cut off: 95 modules at modul 2 with
// margin 10 need 190 + 20 = 210 pixels.
int QVBarcode::autoWidth(int margin) const {
    return int(std::ceil(symbol_->vector->width * modul_)) + 2 * margin;
}

// Maps the vector's own size onto the target, with separate factors for the two directions. No
// background is painted, so the caller has to supply a light one. With keepTextSize the text takes
// the smaller factor, so tall bars do not enlarge it beyond the module width; otherwise it follows
// the height.
void QVBarcode::paint(QPainter& painter, const QRectF& target, bool keepTextSize) const {
    const zint_vector* v = symbol_->vector;
    const double sx = target.width() / v->width;
    const double sy = target.height() / v->height;
    painter.save();
    // Without antialiasing, bar edges at fractional positions stay pure black against the
    // background instead of turning grey.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
        painter.drawRect(QRectF(target.left() + r->x * sx, target.top() + r->y * sy, r->width * sx, r->height * sy));
    }
    painter.setPen(Qt::black);
    for (const zint_vector_string* s = v->strings; s; s = s->next) {
        QFont font(QStringLiteral("DejaVu Sans"));
        // QFont accepts only pixel sizes above zero, hence the minimum of 1.
        font.setPixelSize(qMax(1, int(std::lround(s->fsize * (keepTextSize ? qMin(sx, sy) : sy)))));
        painter.setFont(font);
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s->text));
        const double w = painter.fontMetrics().horizontalAdvance(text);
        double x = target.left() + s->x * sx;
        // x is an anchor: 0 centres the text on it, 1 starts there, 2 ends there. A text 40 wide
        // at anchor 100 starts at 80, 100 or 60. The y value is the baseline.
        if (s->halign == 0)
            x -= w / 2;
        else if (s->halign == 2)
            x -= w;
        painter.drawText(QPointF(x, target.top() + s->y * sy), text);
    }
    painter.restore();
}

// The target is as wide as the vector times modul_, so each module is exactly modul_ pixels wide
// whatever the height.
void QVBarcode::draw(QPainter& painter, int x, int y, int height) const {
    paint(painter, QRectF(x, y, symbol_->vector->width * modul_, qMax(1, height)), true);
}

void QVBarcode::drawStretched(QPainter& painter, const QRectF& target) const {
    paint(painter, target, false);
}

// width and height size only the canvas; the symbol is scaled by modul_ and drawHeight, as in
// draw(), and can run over the edge if the canvas is too small.
QByteArray QVBarcode::svg(int width, int height, int x, int y, int drawHeight) const {
    const zint_vector* v = symbol_->vector;
    const double sx = modul_;
    const double sy = double(qMax(1, drawHeight)) / v->height;
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("svg"));
    w.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    w.writeAttribute(QStringLiteral("width"), QString::number(width));
    w.writeAttribute(QStringLiteral("height"), QString::number(height));
    w.writeAttribute(QStringLiteral("viewBox"), QStringLiteral("0 0 %1 %2").arg(width).arg(height));
    // SVG paints in document order, so the white background has to be written before the bars.
    w.writeEmptyElement(QStringLiteral("rect"));
    w.writeAttribute(QStringLiteral("width"), QString::number(width));
    w.writeAttribute(QStringLiteral("height"), QString::number(height));
    w.writeAttribute(QStringLiteral("fill"), QStringLiteral("#ffffff"));
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
        w.writeEmptyElement(QStringLiteral("rect"));
        w.writeAttribute(QStringLiteral("x"), QString::number(x + r->x * sx, 'g', 8));
        w.writeAttribute(QStringLiteral("y"), QString::number(y + r->y * sy, 'g', 8));
        w.writeAttribute(QStringLiteral("width"), QString::number(r->width * sx, 'g', 8));
        w.writeAttribute(QStringLiteral("height"), QString::number(r->height * sy, 'g', 8));
        w.writeAttribute(QStringLiteral("fill"), QStringLiteral("#000000"));
    }
    for (const zint_vector_string* s = v->strings; s; s = s->next) {
        w.writeStartElement(QStringLiteral("text"));
        w.writeAttribute(QStringLiteral("x"), QString::number(x + s->x * sx, 'g', 8));
        w.writeAttribute(QStringLiteral("y"), QString::number(y + s->y * sy, 'g', 8));
        // The viewer aligns the text by its own font's width, so nothing is measured here as
        // paint() has to do.
        w.writeAttribute(QStringLiteral("text-anchor"), s->halign == 1   ? QStringLiteral("start")
                                                        : s->halign == 2 ? QStringLiteral("end")
                                                                         : QStringLiteral("middle"));
        w.writeAttribute(QStringLiteral("font-family"), QStringLiteral("DejaVu Sans, Helvetica, sans-serif"));
        w.writeAttribute(QStringLiteral("font-size"), QString::number(s->fsize * qMin(sx, sy), 'g', 6));
        w.writeCharacters(QString::fromUtf8(reinterpret_cast<const char*>(s->text)));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

int QVBarcode::rows() const {
    return symbol_->rows;
}

// Counts the grid alone. A QR code's vector is wider by its quiet zones: 21 columns make a vector
// 29 modules wide.
int QVBarcode::columns() const {
    return symbol_->width;
}

bool QVBarcode::isDark(int row, int column) const {
    if (row < 0 || row >= symbol_->rows || column < 0 || column >= symbol_->width)
        return false;
    // Eight modules share a byte, lowest bit first: column 10 is bit 2 of byte 1.
    return (symbol_->encoded_data[row][column >> 3] >> (column & 7)) & 1;
}
