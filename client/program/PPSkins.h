#pragma once
// The skins of the client: a style and a palette per skin name, applied to the whole application.
#include <QPalette>
#include <QString>
#include <QStringList>

class PPSkins {
public:
    // Applies the skin of the name (trimmed, any case) to the application; false (nothing
    // changed) for a name that is not a skin.
    static bool Apply(const QString& name);
    // The names of the skins.
    static QStringList Names();
    // The palette of a skin; false for a name that is not one.
    static bool PaletteOf(const QString& name, QPalette& palette);
};
