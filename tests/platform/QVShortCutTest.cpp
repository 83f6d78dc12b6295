// Shortcuts in the menu notation, read and written back.
#include "platform/QVShortCut.h"

#include <gtest/gtest.h>

// The text is written back from the parsed key rather than from the expected one, so the third
// column is the normal spelling: " alt + pgup " loses its spaces and gains capitals, and
// "Alt+Shift+BkSp" comes back with Shift first.
TEST(QVShortCut, MenuNotationReadsAndWritesBack) {
    const struct {
        const char* text;
        QKeyCombination key;
        const char* written; // empty: unknown
    } cases[] = {
        {"Ctrl+F2", QKeyCombination(Qt::ControlModifier, Qt::Key_F2), "Ctrl+F2"},
        {"BkSp", QKeyCombination(Qt::Key_Backspace), "BkSp"},
        {" alt + pgup ", QKeyCombination(Qt::AltModifier, Qt::Key_PageUp), "Alt+PgUp"},
        {"Alt+Shift+BkSp", QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Backspace), "Shift+Alt+BkSp"},
        {"ctrl+a", QKeyCombination(Qt::ControlModifier, Qt::Key_A), "Ctrl+A"},
        {"Esc", QKeyCombination(Qt::Key_Escape), "Esc"},
        {"F12", QKeyCombination(Qt::Key_F12), "F12"},
        {"Hyper+A", QKeyCombination(Qt::Key_unknown), ""},
        {"Ctrl+", QKeyCombination(Qt::Key_unknown), ""},
        {"", QKeyCombination(Qt::Key_unknown), ""},
    };
    for (const auto& c : cases) {
        // An unknown modifier ("Hyper+A") or a missing key ("Ctrl+") makes the whole text
        // Qt::Key_unknown, with no modifier kept.
        const QKeyCombination key = QVShortCut::fromText(QString::fromLatin1(c.text));
        EXPECT_EQ(key, c.key) << c.text;
        EXPECT_EQ(QVShortCut::toText(key), QString::fromLatin1(c.written)) << c.text;
    }
}
