/*
 * Looks up a skin name in a fixed table and turns its colours into a palette. Apply builds the
 * palette first and touches the application only when the name was found. PaletteOf needs no
 * application and leaves its argument unchanged for an unknown name.
 */
#include "client/program/PPSkins.h"

#include "platform/QVText.h"

#include <QApplication>
#include <QStyleFactory>

namespace {

// The colours are written without an alpha byte; QColor ignores alpha when made from a QRgb, so
// they come out opaque.
struct Skin {
    const char* name;
    QRgb window;
    QRgb windowText;
    QRgb base;
    QRgb text;
    QRgb button;
    QRgb highlight;
};

// Window, text, field, field text, button and selection colours of each skin.
const Skin kSkins[] = {
    {"Office2007Black", 0x3B3B3B, 0xF0F0F0, 0x2B2B2B, 0xF0F0F0, 0x4A4A4A, 0xE8A33D},
    {"Office2007Blue", 0xD5E4F2, 0x15428B, 0xFFFFFF, 0x000000, 0xC2D9F2, 0xFFD86B},
    {"Office2007Silver", 0xE4E6EA, 0x3B3B3B, 0xFFFFFF, 0x000000, 0xD6D9DF, 0xFFD86B},
    {"Office2007Green", 0xDDEBD5, 0x2E4A1E, 0xFFFFFF, 0x000000, 0xCBE0BF, 0xFFD86B},
    {"UserSkin", 0xF0F0F0, 0x000000, 0xFFFFFF, 0x000000, 0xF0F0F0, 0x3399FF},
};

const Skin* find(const QString& name) {
    const QString key = qv::upTrim(name);
    for (const Skin& s : kSkins)
        if (QString::fromLatin1(s.name).toUpper() == key)
            return &s;
    return nullptr;
}

} // namespace

bool PPSkins::PaletteOf(const QString& name, QPalette& palette) {
    const Skin* skin = find(name);
    if (!skin)
        return false;
    // The constructor derives the remaining roles from the button and window colours, so it must
    // come before the single colours, which it would otherwise overwrite.
    palette = QPalette(QColor(skin->button), QColor(skin->window));
    palette.setColor(QPalette::WindowText, QColor(skin->windowText));
    palette.setColor(QPalette::Base, QColor(skin->base));
    palette.setColor(QPalette::Text, QColor(skin->text));
    palette.setColor(QPalette::ButtonText, QColor(skin->windowText));
    palette.setColor(QPalette::Highlight, QColor(skin->highlight));
    palette.setColor(QPalette::HighlightedText, QColor(skin->text));
    return true;
}

bool PPSkins::Apply(const QString& name) {
    QPalette palette;
    if (!PaletteOf(name, palette))
        return false;
    // Without a widget application there is nothing to style, and a known name still gives true.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(style);
        // Set after the style, so that the skin's colours prevail over the style's standard
        // palette.
        QApplication::setPalette(palette);
    }
    return true;
}

QStringList PPSkins::Names() {
    QStringList names;
    for (const Skin& s : kSkins)
        names << QString::fromLatin1(s.name);
    return names;
}
