// Keystrokes into whatever has the keyboard focus, as if typed: a press and a release posted to
// the application's focus object, handled after the caller returns to the event loop; and the
// one table between Windows virtual-key codes and Qt keys, read both ways.
#include "core/gui/PCToolsGui.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {

struct Key {
    int key = 0;
    QString text;
};

// Windows virtual-key codes, as callers, stored settings and the list events give them, and the
// Qt keys they stand for, outside the ranges below. Read from the top both ways: a code's first
// row gives its key, a key's first row its code, so the later rows only add keys that type the
// same code (the keypad's Enter, Shift+Tab).
struct KeyRow {
    int vk;
    int key;
    char16_t text;
};

constexpr KeyRow keyRows[] = {
    {0x08, Qt::Key_Backspace, 0},   {0x09, Qt::Key_Tab, u'\t'},  {0x0D, Qt::Key_Return, u'\r'},
    {0x10, Qt::Key_Shift, 0},       {0x11, Qt::Key_Control, 0},  {0x12, Qt::Key_Alt, 0},
    {0x1B, Qt::Key_Escape, 0},      {0x20, Qt::Key_Space, u' '}, {0x21, Qt::Key_PageUp, 0},
    {0x22, Qt::Key_PageDown, 0},    {0x23, Qt::Key_End, 0},      {0x24, Qt::Key_Home, 0},
    {0x25, Qt::Key_Left, 0},        {0x26, Qt::Key_Up, 0},       {0x27, Qt::Key_Right, 0},
    {0x28, Qt::Key_Down, 0},        {0x2D, Qt::Key_Insert, 0},   {0x2E, Qt::Key_Delete, 0},
    {0x6A, Qt::Key_Asterisk, u'*'}, {0x6B, Qt::Key_Plus, u'+'},  {0x6D, Qt::Key_Minus, u'-'},
    {0x6E, Qt::Key_Period, u'.'},   {0x6F, Qt::Key_Slash, u'/'}, {0x0D, Qt::Key_Enter, u'\r'},
    {0x09, Qt::Key_Backtab, 0},
};

Key fromVirtualKey(int vk) {
    if (vk >= 0x30 && vk <= 0x39)
        return {Qt::Key_0 + (vk - 0x30), QString(QChar(vk))};
    if (vk >= 0x41 && vk <= 0x5A)
        return {Qt::Key_A + (vk - 0x41), QString(QChar(vk + 0x20))};
    if (vk >= 0x60 && vk <= 0x69) // numeric keypad digits
        return {Qt::Key_0 + (vk - 0x60), QString(QChar(0x30 + vk - 0x60))};
    if (vk >= 0x70 && vk <= 0x87)
        return {Qt::Key_F1 + (vk - 0x70), {}};
    for (const KeyRow& row : keyRows)
        if (row.vk == vk)
            return {row.key, row.text ? QString(QChar(row.text)) : QString()};
    return {Qt::Key_unknown, {}};
}

void post(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QObject* target = QGuiApplication::focusObject();
    if (!target)
        return; // nothing has the focus: the keystroke goes nowhere, as on the desktop
    QCoreApplication::postEvent(target, new QKeyEvent(type, key, modifiers, text));
}

void press(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    post(QEvent::KeyPress, key, modifiers, text);
    post(QEvent::KeyRelease, key, modifiers, text);
}

} // namespace

int PCToolsGui::QtKeyOfVirtualKey(int virtualKey) {
    return fromVirtualKey(virtualKey).key;
}

int PCToolsGui::VirtualKeyOfQtKey(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 0x30 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 0x41 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    for (const KeyRow& row : keyRows)
        if (row.key == qtKey)
            return row.vk;
    return 0;
}

void PCToolsGui::SendChar(QChar c) {
    int key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
        // Qt numbers the keys of printable ASCII characters by their upper-case code.
        key = c.toUpper().unicode();
        if (c.isUpper())
            modifiers = Qt::ShiftModifier;
    } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        key = Qt::Key_Return;
    } else if (c == QLatin1Char('\t')) {
        key = Qt::Key_Tab;
    }
    press(key, modifiers, QString(c));
}

void PCToolsGui::SendVKey(int virtualKey) {
    const Key k = fromVirtualKey(virtualKey);
    press(k.key, Qt::NoModifier, k.text);
}

void PCToolsGui::SendVKeyCtrlKey(int virtualKey) {
    const Key k = fromVirtualKey(virtualKey);
    // The modifiers given are those before the event: the key event adds (on press) or removes
    // (on release) Control itself, so the events carry the state after them, as typed keys do.
    post(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier, {});
    post(QEvent::KeyPress, k.key, Qt::ControlModifier, {});
    post(QEvent::KeyRelease, k.key, Qt::ControlModifier, {});
    post(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier, {});
}
