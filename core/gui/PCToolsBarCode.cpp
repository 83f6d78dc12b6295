// Barcodes and QR codes drawn into pictures, pictures and texts through the clipboard.
#include "core/gui/PCToolsGui.h"

#include "core/base/PCException.h"
#include "core/gui/QVBarcode.h"
#include "core/gui/QVUserInteraction.h"
#include "core/gui/TBarCodeGeneratorParentWindow.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>

#include <functional>
#include <memory>

namespace {

const QString kClassName = QStringLiteral("PCTools");

// Another program may hold the clipboard open for a moment: try five times, waiting a little
// longer after each failure (100, 200, 300, 400 ms), then give up with the error.
void putOnClipboard(const std::function<QMimeData*()>& make) {
    QVUserInteraction& ui = QVUserInteraction::current();
    constexpr int kAttempts = 5;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // make() runs again for each attempt, so an object given to a failed call is not offered a
        // second time.
        if (ui.setClipboard(make()))
            return;
        if (attempt < kAttempts)
            ui.pause(100 * attempt);
    }
    PCException::raise(kClassName, QString(), QStringLiteral("无法设置剪切板"));
}

void imageToClipboard(const QImage& image) {
    // Capturing by reference is enough, because putOnClipboard is done with the lambda before it
    // returns.
    putOnClipboard([&image] {
        auto* data = new QMimeData;
        data->setImageData(image);
        return data;
    });
}

QImage whiteImage(int width, int height) {
    // At least one pixel each way, since a QImage of zero size is null and cannot be painted on.
    QImage image(qMax(1, width), qMax(1, height), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage readPicture(const QString& fileName, const char* format) {
    QImageReader reader(fileName, format);
    QImage image = reader.read();
    if (image.isNull())
        PCException::raise(kClassName, fileName,
                           QStringLiteral("无法读取图片 %1: %2").arg(fileName, reader.errorString()));
    return image;
}

// Clears the temporary holder of GenerateBarCode on every way out.
struct TemporaryHolder {
    // Members are initialised before this body runs, so window already exists here. On the way out
    // the destructor body clears the global pointer before window is destroyed, so the pointer
    // does not outlive its target.
    TemporaryHolder() { BarCodeGeneratorParentWindow = window.get(); }
    ~TemporaryHolder() { BarCodeGeneratorParentWindow = nullptr; }
    std::unique_ptr<TBarCodeGeneratorParentWindow> window = std::make_unique<TBarCodeGeneratorParentWindow>();
};

} // namespace

void PCToolsGui::GenerateBarcode1D(const QString& text, int modul, double ratio, int height, int barType,
                                   bool showText) {
    // Ten units of the height are kept for margins: at height 60 the bars get 50 and start at 5.
    const QVBarcode code(barType, text, modul, ratio, showText, height - 10);
    QImage image = whiteImage(code.autoWidth(5), height);
    {
        // The inner block ends the painter, so drawing is complete before the image is handed to
        // the shared window.
        QPainter painter(&image);
        code.draw(painter, 5, 5, height - 10);
    }
    TBarCodeGeneratorParentWindow::shared().Image1 = image;
}

void PCToolsGui::GenerateBarcode2D(const QString& text, int, double, int, int, bool) {
    const QVBarcode code(QVBarcode::QRCode, text);
    // The size comes from the picture already held in Image1, not from the parameters, which are
    // ignored. After a 200 by 60 barcode the QR code is stretched to 200 by 60; an empty Image1
    // gives a single pixel.
    QImage& image = TBarCodeGeneratorParentWindow::shared().Image1;
    image = whiteImage(image.width(), image.height());
    QPainter painter(&image);
    code.drawStretched(painter, QRectF(0, 0, image.width(), image.height()));
}

QString PCToolsGui::BMPBarCode(const QString& fileName, const QString& text, int modul, double ratio, int height,
                               int barType, bool showText, int rotate) {
    if (barType == QVBarcode::QRCode)
        GenerateBarcode2D(text, modul, ratio, height, barType, showText);
    else
        GenerateBarcode1D(text, modul, ratio, height, barType, showText);
    // Both generators leave their result in the shared Image1, so one of them must run first. The
    // turn happens in place and swaps the stored width and height, which a later GenerateBarcode2D
    // then takes over. No file is written; fileName is only handed back.
    QImage& image = TBarCodeGeneratorParentWindow::shared().Image1;
    if (rotate == 1)
        RotateImageLeft(image);
    imageToClipboard(image);
    return fileName;
}

void PCToolsGui::GenerateBarCode(const QString& text, int modul, double ratio, int height, int barType, int showText) {
    TemporaryHolder holder;
    // Only the value 1 shows the text; other non-zero numbers do not.
    const QVBarcode code(barType, text, modul, ratio, showText == 1, height - 10);
    const QByteArray svg = code.svg(code.autoWidth(5), height, 5, 5, height - 10);
    putOnClipboard([&svg] {
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/svg+xml"), svg);
        return data;
    });
}

void PCToolsGui::BarCodeMetaFileClipboard(const QString& text, int modul, double ratio, int height, int barType,
                                          bool showText) {
    GenerateBarCode(text, modul, ratio, height, barType, showText ? 1 : 0);
}

bool PCToolsGui::BMPClipboard(const QString& fileName, int& width, int& height) {
    // The clipboard is emptied before the file is looked at, so it ends up empty for a missing
    // file or an unsupported type as well.
    QVUserInteraction::current().clearClipboard();
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    // Only the part after the last dot counts: "a.b.jpg" gives ".JPG", and a name without a dot
    // gives ".", which matches no format.
    const QString ext = (QStringLiteral(".") + info.suffix()).trimmed().toUpper();
    const char* format = nullptr;
    if (ext == QLatin1String(".JPEG") || ext == QLatin1String(".JPG"))
        format = "jpeg";
    else if (ext == QLatin1String(".BMP"))
        format = "bmp";
    // Width and height keep the caller's values on this path, so a true result alone does not mean
    // they were set.
    if (!format)
        return true; // other pictures are not put on the clipboard
    const QImage image = readPicture(fileName, format);
    width = image.width();
    height = image.height();
    imageToClipboard(image);
    return true;
}

void PCToolsGui::ConvertJPGTOBMP(const QString& jpgFileName, const QString& bmpFileName) {
    // This function is registered as the converter of PCDataSetPictureFiles, so its signature,
    // source name first, has to fit that hook. A failed read or save is raised as an error.
    const QImage image = readPicture(jpgFileName, "jpeg");
    if (!image.save(bmpFileName, "BMP"))
        PCException::raise(kClassName, bmpFileName, QStringLiteral("无法保存图片 %1").arg(bmpFileName));
}

void PCToolsGui::RotateImageLeft(QImage& image) {
    // Pixels are copied as colours, so paletted pictures are turned in a 32-bit form.
    const QImage source = image.depth() == 32 ? image : image.convertToFormat(QImage::Format_ARGB32);
    const int w = source.width();
    const int h = source.height();
    QImage turned(h, w, source.format());
    // Column x, row y goes to column y, row (new height - 1 - x): a quarter turn counter-clockwise.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            turned.setPixel(y, w - 1 - x, source.pixel(x, y));
    image = turned;
}

void PCToolsGui::TextToClipboard(const QString& text) {
    putOnClipboard([&text] {
        auto* data = new QMimeData;
        data->setText(text);
        return data;
    });
}

QString PCToolsGui::TextFromClipboard() {
    return QVUserInteraction::current().clipboardText();
}
