/*
 * Turns the shortcut text of menus into a QKeyCombination and back, using the same two name tables
 * for both directions. fromText() splits at the plus signs, looks up the leading parts as
 * modifiers and hands the last part to keyOf(). toText() writes the modifiers in table order and
 * then tries the named keys, the function keys and at last the key's own character.
 */
#include "platform/QVShortCut.h"

#include <QStringList>

namespace {

struct Name {
    const char* text;
    Qt::Key key;
};

// The key names of the menu notation.
const Name kNames[] = {
    {"BkSp", Qt::Key_Backspace}, {"Tab", Qt::Key_Tab},     {"Esc", Qt::Key_Escape},    {"Enter", Qt::Key_Return},
    {"Space", Qt::Key_Space},    {"PgUp", Qt::Key_PageUp}, {"PgDn", Qt::Key_PageDown}, {"End", Qt::Key_End},
    {"Home", Qt::Key_Home},      {"Left", Qt::Key_Left},   {"Up", Qt::Key_Up},         {"Right", Qt::Key_Right},
    {"Down", Qt::Key_Down},      {"Ins", Qt::Key_Insert},  {"Del", Qt::Key_Delete},
};

// The order here is the order of output: Alt+Ctrl+A is read correctly but written back as
// Ctrl+Alt+A.
const struct {
    const char* text;
    Qt::KeyboardModifier modifier;
} kModifiers[] = {{"Shift", Qt::ShiftModifier}, {"Ctrl", Qt::ControlModifier}, {"Alt", Qt::AltModifier}};

Qt::Key keyOf(const QString& name) {
    for (const Name& n : kNames)
        if (name.compare(QLatin1String(n.text), Qt::CaseInsensitive) == 0)
            return n.key;
    if (name.size() == 1) {
        // Qt gives letter and digit keys the code of their upper-case character, so a lower-case a
        // must be raised first to become Key_A.
        const QChar c = name.at(0).toUpper();
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return Qt::Key(c.unicode());
    }
    if (name.size() > 1 && name.at(0).toUpper() == QLatin1Char('F')) {
        bool ok = false;
        // F5 gives 5 and so Key_F1 + 4; F0, F25 and Fx fall through to unknown.
        const int n = name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 24)
            return Qt::Key(Qt::Key_F1 + n - 1);
    }
    return Qt::Key_unknown;
}

} // namespace

QKeyCombination QVShortCut::fromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('+'));
    Qt::KeyboardModifiers modifiers;
    // The last part is left out here because it is the key; for a text ending in a plus sign that
    // part is empty and the result is unknown.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        bool known = false;
        for (const auto& m : kModifiers)
            if (part.compare(QLatin1String(m.text), Qt::CaseInsensitive) == 0) {
                modifiers |= m.modifier;
                known = true;
            }
        // One unknown modifier rejects the whole text, as dropping it would bind the bare key
        // instead.
        if (!known)
            return QKeyCombination(Qt::Key_unknown);
    }
    const Qt::Key key = keyOf(parts.value(parts.size() - 1).trimmed());
    return key == Qt::Key_unknown ? QKeyCombination(Qt::Key_unknown) : QKeyCombination(modifiers, key);
}

QString QVShortCut::toText(QKeyCombination combination) {
    const Qt::Key key = combination.key();
    if (key == Qt::Key_unknown || key == Qt::Key(0))
        return QString();
    QString text;
    for (const auto& m : kModifiers)
        if (combination.keyboardModifiers() & m.modifier)
            text += QLatin1String(m.text) + QLatin1Char('+');
    for (const Name& n : kNames)
        if (n.key == key)
            return text + QLatin1String(n.text);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return text + QLatin1Char('F') + QString::number(key - Qt::Key_F1 + 1);
    // Letters and digits are left here, and their key value is their character code.
    return text + QChar(char16_t(key));
}
