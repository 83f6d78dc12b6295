#pragma once
// The shared static tools that need Qt Gui (QVPCBaseGui): keystrokes, fonts as text, barcodes,
// pictures and the clipboard. Each group lives in its own PCTools<Group>.cpp of this folder; the
// tools without Qt Gui are PCTools (core/tools).
#include <QString>

class QFont;
class QImage;

class PCToolsGui {
public:
    PCToolsGui() = delete;

    // ---- Keystrokes into the focused window (PCToolsKeys.cpp) ----
    static void SendChar(QChar c);
    // Virtual-key codes as the callers know them: 13 Enter, 86 V, 0x30-0x39 digits, 0x41-0x5A letters...
    static void SendVKey(int virtualKey);
    static void SendVKeyCtrlKey(int virtualKey);
    // One table of Windows virtual-key codes read both ways: the Qt key of a code
    // (Qt::Key_unknown for none), and the code of a Qt key (0 for none; the keypad's digits and
    // Enter give the main keys' codes, Shift+Tab the code of Tab).
    static int QtKeyOfVirtualKey(int virtualKey);
    static int VirtualKeyOfQtKey(int qtKey);

    // ---- Fonts (PCToolsFont.cpp) ----
    // Font as a values text: "name", "size" (points), "style" (letters B, I, U, S in this order).
    // recoveryFont raises VariantConversionError when "size" is missing or no integer.
    static QString fontToString(const QFont& font);
    static void recoveryFont(const QString& fontText, QFont& font);

    // ---- Barcodes, pictures and clipboard (PCToolsBarCode.cpp) ----
    // Bar types: 0-22 one-dimensional symbologies (3 Code 39), -1 a QR code. Drawing goes into
    // Image1 of the library's barcode holder (TBarCodeGeneratorParentWindow).
    static void GenerateBarcode1D(const QString& text, int modul, double ratio, int height, int barType, bool showText);
    static void GenerateBarcode2D(const QString& text, int modul, double ratio, int height, int barType, bool showText);
    // Draws, turns a quarter left when rotate is 1, puts the picture on the clipboard; writes no file.
    static QString BMPBarCode(const QString& fileName, const QString& text, int modul, double ratio, int height,
                              int barType, bool showText, int rotate);
    // The barcode as a vector picture (SVG) on the clipboard.
    static void GenerateBarCode(const QString& text, int modul, double ratio, int height, int barType, int showText);
    static void BarCodeMetaFileClipboard(const QString& text, int modul, double ratio, int height, int barType,
                                         bool showText);
    static bool BMPClipboard(const QString& fileName, int& width, int& height);
    static void ConvertJPGTOBMP(const QString& jpgFileName, const QString& bmpFileName);
    static void RotateImageLeft(QImage& image);
    static void TextToClipboard(const QString& text);
    static QString TextFromClipboard();
    // ---- end of barcodes, pictures and clipboard ----
};
