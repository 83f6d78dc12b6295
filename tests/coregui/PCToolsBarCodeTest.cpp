/*
 * Drives the barcode, clipboard and picture functions of PCToolsGui and checks the pixels, SVG,
 * files and clipboard contents they leave behind. Barcodes are drawn into one shared image, so the
 * fixture repaints it before each test and the tests read it straight after the call.
 * One-dimensional codes are compared with the bars QVBarcode reports, while QR codes are also read
 * back by the separate reader in qrtest. A ScriptedInteraction stands in for the clipboard and for
 * waiting, which lets the tests hold the clipboard busy and inspect the pauses. The last test has
 * no fixture and uses the application's own clipboard.
 */
#include "core/gui/PCToolsGui.h"

#include "QrReader.h"
#include "ScriptedInteraction.h"
#include "core/base/PCException.h"
#include "core/gui/QVBarcode.h"
#include "core/gui/TBarCodeGeneratorParentWindow.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Returns a reference into the shared window, so whatever one call draws stays there for the next.
// A test that wants to keep a picture must copy it before drawing again.
QImage& image1() {
    return TBarCodeGeneratorParentWindow::shared().Image1;
}

// Puts back a known size and a white background. The QR test and the encoder error test compare
// against exactly 481 x 322.
void resetImage1() {
    image1() = QImage(481, 322, QImage::Format_RGB32);
    image1().fill(Qt::white);
}

// Cuts at half grey instead of comparing with pure black, so smoothed edges still count as either
// dark or light.
bool dark(const QImage& img, int x, int y) {
    return qGray(img.pixel(x, y)) < 128;
}

// Gives each test a white shared image, a temporary directory that is removed afterwards and a
// fresh scripted clipboard.
class PCToolsBarCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        resetImage1();
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    ScriptedInteraction ui;
};

TEST_F(PCToolsBarCodeTest, Code39RendersIntoImage1AndTheClipboard) {
    const QString result = PCToolsGui::BMPBarCode(file("code.bmp"), "QV-2026", 2, 2, 60, 3, false, 0);
    EXPECT_EQ(result, file("code.bmp"));
    EXPECT_FALSE(QFile::exists(file("code.bmp"))); // the name is handed back, nothing written

    // The expected bars come from the encoder itself, built with the same type 3 and text, so the
    // test checks the drawing and not the Code 39 table.
    const QVBarcode code(3, "QV-2026", 2);
    const QImage& img = image1();
    ASSERT_EQ(img.width(), code.autoWidth(5));
    ASSERT_EQ(img.height(), 60);
    // Every module of the symbol, sampled mid-height, matches the encoder's own bars; the
    // margin of five pixels stays white.
    const int y = 30;
    // Modules are two pixels wide after a margin of five, so column 3 covers x = 11 and 12 and is
    // sampled at 5 + 2 * 3 + 1 = 12.
    for (int col = 0; col < code.columns(); ++col)
        EXPECT_EQ(dark(img, 5 + 2 * col + 1, y), code.isDark(0, col)) << "module " << col;
    for (int x = 0; x < 5; ++x)
        EXPECT_FALSE(dark(img, x, y));
    EXPECT_FALSE(dark(img, 10, 2)); // above the bars

    ASSERT_TRUE(ui.board);
    // Both sides are converted to one format, so the comparison depends on the pixels and not on
    // how each image is stored.
    EXPECT_EQ(ui.clipboardImage().convertToFormat(QImage::Format_RGB32), img.convertToFormat(QImage::Format_RGB32));
}

TEST_F(PCToolsBarCodeTest, TextUnderTheBarsTakesRoomFromThem) {
    // Each result is copied into its own QImage, since the second call draws into the same shared
    // image.
    PCToolsGui::GenerateBarcode1D("A1", 1, 2, 80, 3, false);
    const QImage plain = image1();
    PCToolsGui::GenerateBarcode1D("A1", 1, 2, 80, 3, true);
    const QImage shown = image1();
    // Scans from the bottom row upwards and gives the first row with a dark pixel, or -1 for an
    // all-white image.
    auto lastDarkRow = [](const QImage& img) {
        for (int y = img.height() - 1; y >= 0; --y)
            for (int x = 0; x < img.width(); ++x)
                if (dark(img, x, y))
                    return y;
        return -1;
    };
    EXPECT_EQ(plain.size(), shown.size());
    EXPECT_LE(lastDarkRow(plain), 75);
    // Looks for the leftmost bar at half height. The scan has no bound of its own and relies on a
    // bar crossing row 40.
    int firstBar = 0;
    while (!dark(shown, firstBar, 40))
        ++firstBar;
    // Follows that one bar down to its first light pixel. lastDarkRow would not do here, because
    // the text under the bars is dark as well.
    int barBottom = 40;
    while (dark(shown, firstBar, barBottom + 1))
        ++barBottom;
    EXPECT_LT(barBottom, lastDarkRow(plain)); // shorter bars, text below them
}

TEST_F(PCToolsBarCodeTest, RotatedOneDimensionalCodeStandsUpright) {
    // The last argument asks for rotation. The bar height of 50 then becomes the width of the
    // picture, and the length of the code becomes its height.
    PCToolsGui::BMPBarCode("x.bmp", "ROTATE", 1, 2, 50, 3, true, 1);
    EXPECT_GT(image1().height(), image1().width());
    EXPECT_EQ(image1().width(), 50);
}

TEST_F(PCToolsBarCodeTest, QRCodeDecodesBackToItsText) {
    const QString texts[] = {"QV0000123", "https://quorvane.example/r?id=42&k=ab", "仓库A-01 入库"};
    for (const QString& text : texts) {
        resetImage1();
        // Modul, ratio, height and the text flag mean nothing to a QR code.
        EXPECT_EQ(PCToolsGui::BMPBarCode("q.bmp", text, 7, 3, 9, -1, true, 0), "q.bmp");
        ASSERT_EQ(image1().size(), QSize(481, 322)); // stretched over the picture as it stands

        // The reader scales width and height separately, so a symbol stretched to a picture that
        // is not square can still be read.
        const qrtest::Grid grid = qrtest::sample(image1());
        bool ok = false;
        const QByteArray bytes = qrtest::decode(grid, ok);
        ASSERT_TRUE(ok) << text.toStdString();
        EXPECT_EQ(QString::fromUtf8(bytes), text);

        const QVBarcode code(QVBarcode::QRCode, text);
        // Equal sizes are asserted first, because the loops below index both symbols with the same
        // row and column.
        ASSERT_EQ(grid.size, code.columns());
        for (int r = 0; r < grid.size; ++r)
            for (int c = 0; c < grid.size; ++c)
                ASSERT_EQ(grid.dark[r][c], code.isDark(r, c)) << r << "," << c;
    }
}

TEST_F(PCToolsBarCodeTest, QRCodeTakesTheSizeOfTheLastBarcode) {
    // The one-dimensional code is drawn only to give the shared image a size other than the one
    // from SetUp. The QR code must then fill that size and still decode.
    PCToolsGui::GenerateBarcode1D("SIZE", 3, 2, 140, 3, false);
    const QSize size = image1().size();
    PCToolsGui::GenerateBarcode2D("after", 0, 0, 0, -1, false);
    EXPECT_EQ(image1().size(), size);
    bool ok = false;
    EXPECT_EQ(qrtest::decode(qrtest::sample(image1()), ok), "after");
    EXPECT_TRUE(ok);
}

TEST_F(PCToolsBarCodeTest, OtherSymbologiesEncode) {
    // One acceptable text for each type from 0 to 20. Type 3 is left out because the other tests
    // use it throughout. The text flag is on, so drawing the caption is exercised for each type
    // too.
    struct Case {
        int barType;
        const char* text;
    } cases[] = {{0, "123456"},  {1, "1234"},    {2, "1234"},     {4, "ab+1"},          {5, "AB12"},
                 {6, "ab12"},    {7, "123456"},  {8, "CODE93"},   {9, "code93"},        {10, "1234"},
                 {11, "12345"},  {12, "A123B"},  {13, "1234567"}, {14, "690123456789"}, {15, "12345678901"},
                 {16, "123456"}, {17, "123456"}, {18, "12"},      {19, "12345"},        {20, "[01]12345678901231"}};
    for (const Case& c : cases) {
        EXPECT_NO_THROW(PCToolsGui::GenerateBarcode1D(c.text, 1, 2, 40, c.barType, true)) << c.barType;
        EXPECT_EQ(image1().height(), 40);
    }
}

TEST_F(PCToolsBarCodeTest, EncoderErrorsReachTheCaller) {
    // One text the type cannot encode and two type numbers that are refused. The size check at the
    // end works because SetUp set 481 x 322, and it shows that a failed call does not resize the
    // shared image.
    EXPECT_THROW(PCToolsGui::GenerateBarcode1D("ABC", 1, 2, 40, 14, false), PCException); // EAN-13 wants digits
    EXPECT_THROW(PCToolsGui::GenerateBarcode1D("x", 1, 2, 40, 23, false), PCException);
    EXPECT_THROW(PCToolsGui::GenerateBarcode1D("x", 1, 2, 40, -2, false), PCException);
    EXPECT_EQ(image1().size(), QSize(481, 322)); // the picture is left as it was
}

TEST_F(PCToolsBarCodeTest, VectorBarcodeGoesToTheClipboardAsSvg) {
    PCToolsGui::GenerateBarCode("VEC1", 2, 2, 70, 3, 1);
    // The global holder must be null again once the call has returned.
    EXPECT_EQ(BarCodeGeneratorParentWindow, nullptr);
    ASSERT_TRUE(ui.board);
    const QByteArray svg = ui.board->data("image/svg+xml");
    QXmlStreamReader xml(svg);
    int bars = 0, texts = 0;
    QString width, height;
    // atEnd() also becomes true on a parse error, so the loop ends on broken XML and hasError()
    // afterwards tells the two cases apart.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("svg")) {
            width = xml.attributes().value("width").toString();
            // Only black rectangles are counted as bars, so a rectangle in another colour, such as
            // a background, does not raise the number.
            height = xml.attributes().value("height").toString();
        } else if (xml.name() == QLatin1String("rect") && xml.attributes().value("fill") == QLatin1String("#000000")) {
            ++bars;
        } else if (xml.name() == QLatin1String("text")) {
            ++texts;
            // Code 39 frames its data with an asterisk at each end, and the caption shows them.
            EXPECT_EQ(xml.readElementText(), "*VEC1*");
        }
    }
    EXPECT_FALSE(xml.hasError());
    const QVBarcode code(3, "VEC1", 2);
    EXPECT_EQ(width.toInt(), code.autoWidth(5));
    EXPECT_EQ(height, "70");
    // A loose lower bound: six characters with the asterisks, at five bars each, make 30 bars.
    EXPECT_GT(bars, 10);
    EXPECT_EQ(texts, 1);

    PCToolsGui::BarCodeMetaFileClipboard("VEC1", 2, 2, 70, 3, false);
    EXPECT_FALSE(ui.board->data("image/svg+xml").contains("<text"));
}

TEST_F(PCToolsBarCodeTest, ClipboardHeldOpenIsRetried) {
    // The pauses grow by 100 ms and add up to 100, 300, 600 and 1000. A clipboard held for 500 ms
    // is therefore free at the fourth attempt, after 600 ms, and one held for 1000 ms just at the
    // fifth. At 1500 ms all five attempts fail, with no pause after the last.
    struct Case {
        int heldMs;
        bool succeeds;
        QList<int> pauses;
    } cases[] = {
        {0, true, {}},
        {500, true, {100, 200, 300}},
        {1000, true, {100, 200, 300, 400}},
        {1500, false, {100, 200, 300, 400}},
    };
    for (const Case& c : cases) {
        // A new script for each case, so attempts, pauses and board start empty and don't add up
        // over the cases.
        ScriptedInteraction held;
        held.heldForMs = c.heldMs;
        if (c.succeeds) {
            EXPECT_NO_THROW(PCToolsGui::BMPBarCode("f", "RETRY", 1, 2, 40, 3, false, 0));
            EXPECT_TRUE(held.board);
        } else {
            // Written as try and catch because the message is compared too, which EXPECT_THROW
            // cannot do.
            try {
                PCToolsGui::BMPBarCode("f", "RETRY", 1, 2, 40, 3, false, 0);
                ADD_FAILURE() << "no error";
            } catch (const PCException& e) {
                EXPECT_EQ(e.message(), "无法设置剪切板");
            }
            EXPECT_EQ(held.attempts, 5);
            EXPECT_FALSE(held.board);
        }
        EXPECT_EQ(held.pauses, c.pauses) << c.heldMs;
    }
}

TEST_F(PCToolsBarCodeTest, VectorBarcodeReleasesItsHolderOnFailure) {
    // 5000 ms outlasts all the pauses together, so the first call fails at the clipboard. The
    // second has a text that type 14 cannot encode. The holder must be null after either failure.
    ui.heldForMs = 5000;
    EXPECT_THROW(PCToolsGui::GenerateBarCode("FAIL", 1, 2, 40, 3, 0), PCException);
    EXPECT_EQ(BarCodeGeneratorParentWindow, nullptr);
    EXPECT_THROW(PCToolsGui::GenerateBarCode("bad", 1, 2, 40, 14, 0), PCException);
    EXPECT_EQ(BarCodeGeneratorParentWindow, nullptr);
}

TEST_F(PCToolsBarCodeTest, PictureFilesToTheClipboard) {
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file("p.Jpg"), "JPEG"));
    ASSERT_TRUE(picture.save(file("p.bmp"), "BMP"));
    ASSERT_TRUE(picture.save(file("p.png"), "PNG"));

    int w = -1, h = -1;
    // A missing file gives false and leaves w and h alone, yet the clipboard has already been
    // cleared by then.
    EXPECT_FALSE(PCToolsGui::BMPClipboard(file("missing.jpg"), w, h));
    EXPECT_EQ(ui.clears, 1);
    EXPECT_FALSE(ui.board);
    EXPECT_EQ(w, -1);

    // The mixed-case extension must be recognised as a JPEG.
    EXPECT_TRUE(PCToolsGui::BMPClipboard(file("p.Jpg"), w, h));
    EXPECT_EQ(QSize(w, h), QSize(30, 20));
    ASSERT_TRUE(ui.board);
    EXPECT_EQ(ui.clipboardImage().size(), QSize(30, 20));

    // A PNG returns true although nothing is placed on the clipboard. The value 7 shows that w and
    // h are not written, since 30 x 20 would be left over from the call before.
    w = h = 7;
    EXPECT_TRUE(PCToolsGui::BMPClipboard(file("p.png"), w, h));
    EXPECT_EQ(QSize(w, h), QSize(7, 7));
    EXPECT_FALSE(ui.board); // cleared and left empty

    EXPECT_TRUE(PCToolsGui::BMPClipboard(file("p.bmp"), w, h));
    EXPECT_EQ(QSize(w, h), QSize(30, 20));

    QFile broken(file("broken.jpeg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closing writes the buffered bytes out before the file is read by name. A JPEG name with
    // unreadable contents raises, unlike a missing file.
    broken.close();
    EXPECT_THROW(PCToolsGui::BMPClipboard(file("broken.jpeg"), w, h), PCException);
}

TEST_F(PCToolsBarCodeTest, JpegToBitmap) {
    QImage picture(16, 9, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 200));
    ASSERT_TRUE(picture.save(file("in.jpg"), "JPEG"));
    PCToolsGui::ConvertJPGTOBMP(file("in.jpg"), file("out.bmp"));
    QFile out(file("out.bmp"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // BMP files begin with these two letters, so the check does not depend on the file name.
    EXPECT_TRUE(out.read(2) == "BM");
    const QImage back(file("out.bmp"), "BMP");
    EXPECT_EQ(back.size(), QSize(16, 9));
    // JPEG is lossy, so the blue of 200 is only required to stay clearly blue.
    EXPECT_GT(qBlue(back.pixel(8, 4)), 150);

    // A source that does not exist and a target in a directory that does not exist must both
    // raise.
    EXPECT_THROW(PCToolsGui::ConvertJPGTOBMP(file("none.jpg"), file("x.bmp")), PCException);
    EXPECT_THROW(PCToolsGui::ConvertJPGTOBMP(file("in.jpg"), file("no/dir/x.bmp")), PCException);
}

TEST_F(PCToolsBarCodeTest, RotateLeftIsAQuarterTurnCounterClockwise) {
    // Runs once with 32-bit pixels and once with palette indexes, as the two are stored
    // differently.
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_Indexed8}) {
        QImage img(3, 2, QImage::Format_RGB32);
        // Gives the six pixels six different colours, so any swapped pair is noticed.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                img.setPixel(x, y, qRgb(x * 80, y * 80, 0));
        img = img.convertToFormat(format);
        // Taken after the conversion, so a colour changed by the palette is the same on both sides
        // of the comparison.
        const QImage before = img.convertToFormat(QImage::Format_RGB32);
        PCToolsGui::RotateImageLeft(img);
        ASSERT_EQ(img.size(), QSize(2, 3));
        // Pixel (x, y) moves to (y, 2 - x): the top right corner (2, 0) lands at (0, 0), and the
        // top left (0, 0) at (0, 2).
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(img.pixel(y, 2 - x), before.pixel(x, y)) << x << "," << y;
    }
}

TEST_F(PCToolsBarCodeTest, TextThroughTheClipboard) {
    PCToolsGui::TextToClipboard("复制 text");
    EXPECT_EQ(PCToolsGui::TextFromClipboard(), "复制 text");
}

TEST(PCToolsClipboardTest, SystemClipboardCarriesTextAndPictures) {
    // Without the fixture no scripted clipboard is set up, so the text and the picture really pass
    // through QGuiApplication's clipboard.
    PCToolsGui::TextToClipboard("system 剪切板");
    EXPECT_EQ(PCToolsGui::TextFromClipboard(), "system 剪切板");
    PCToolsGui::BMPBarCode("s", "SYS", 1, 2, 40, 3, false, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), TBarCodeGeneratorParentWindow::shared().Image1.size());
}

} // namespace
