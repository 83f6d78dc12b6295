#pragma once
// Keyboard shortcuts as menus write them: modifiers joined by "+" in front of a key name
// ("Ctrl+F2", "Shift+Ctrl+BkSp", "Alt+PgUp", "Ctrl+A"). QKeySequence reads another notation
// ("Backspace", "PgUp" unknown), so deploy files and definitions go through here.
#include <QKeyCombination>
#include <QString>

class QVShortCut {
public:
    // The key and modifiers of the text (names in any case, blanks around the parts ignored); an
    // empty combination (Qt::Key_unknown, no modifiers) for an empty or unknown text.
    static QKeyCombination fromText(const QString& text);
    // The notation of a combination ("Shift+Ctrl+Alt+" order); empty for none.
    static QString toText(QKeyCombination key);
};
