/*
 * Turns a font into a PCValueList text with name, size and style, and reads such a text back into
 * a font. The style letters B, I, U and S are the shared format, so both directions have to change
 * together.
 */
#include "core/base/PCValueList.h"
#include "core/gui/PCToolsGui.h"
#include "platform/Exception.h"

#include <QFont>

QString PCToolsGui::fontToString(const QFont& font) {
    QString style;
    if (font.bold())
        style += QLatin1Char('B');
    if (font.italic())
        style += QLatin1Char('I');
    if (font.underline())
        style += QLatin1Char('U');
    if (font.strikeOut())
        style += QLatin1Char('S');
    PCValueList v;
    v.SetValue(QStringLiteral("name"), font.family());
    v.SetValue(QStringLiteral("size"), QString::number(font.pointSize()));
    v.SetValue(QStringLiteral("style"), style);
    return v.GetValuesStr();
}

void PCToolsGui::recoveryFont(const QString& fontText, QFont& font) {
    PCValueList v(fontText);
    font.setFamily(v.GetPropValue(QStringLiteral("name")));
    const QString sizeText = v.GetPropValue(QStringLiteral("size"));
    bool ok = false;
    const int size = sizeText.trimmed().toInt(&ok);
    // A missing or fractional size such as "10.5" ends here, when the family has already been
    // changed but size and style have not.
    if (!ok)
        throw VariantConversionError(QLatin1Char('\'') + sizeText + QStringLiteral("' is not a valid integer value"));
    font.setPointSize(size);
    // Upper-case letters only, anywhere in the text.
    const QString style = v.GetPropValue(QStringLiteral("style"));
    // Each flag is set either way: "BU" turns bold and underline on and clears italic and
    // strike-out.
    font.setBold(style.contains(QLatin1Char('B')));
    font.setItalic(style.contains(QLatin1Char('I')));
    font.setUnderline(style.contains(QLatin1Char('U')));
    font.setStrikeOut(style.contains(QLatin1Char('S')));
}
