// Keystrokes into whatever has the keyboard focus, as if typed: a press and a release posted to
// the application's focus object, handled after the caller returns to the event loop.
#include "core/gui/PCToolsGui.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {

struct Key {
    int key = 0;
    QString text;
};

// Windows virtual-key codes, as callers and stored settings give them, to Qt keys.
Key fromVirtualKey(int vk) {
    if (vk >= 0x30 && vk <= 0x39)
        return {Qt::Key_0 + (vk - 0x30), QString(QChar(vk))};
    if (vk >= 0x41 && vk <= 0x5A)
        return {Qt::Key_A + (vk - 0x41), QString(QChar(vk + 0x20))};
    if (vk >= 0x60 && vk <= 0x69) // numeric keypad digits
        return {Qt::Key_0 + (vk - 0x60), QString(QChar(0x30 + vk - 0x60))};
    if (vk >= 0x70 && vk <= 0x87)
        return {Qt::Key_F1 + (vk - 0x70), {}};
    switch (vk) {
    case 0x08:
        return {Qt::Key_Backspace, {}};
    case 0x09:
        return {Qt::Key_Tab, QStringLiteral("\t")};
    case 0x0D:
        return {Qt::Key_Return, QStringLiteral("\r")};
    case 0x10:
        return {Qt::Key_Shift, {}};
    case 0x11:
        return {Qt::Key_Control, {}};
    case 0x12:
        return {Qt::Key_Alt, {}};
    case 0x1B:
        return {Qt::Key_Escape, {}};
    case 0x20:
        return {Qt::Key_Space, QStringLiteral(" ")};
    case 0x21:
        return {Qt::Key_PageUp, {}};
    case 0x22:
        return {Qt::Key_PageDown, {}};
    case 0x23:
        return {Qt::Key_End, {}};
    case 0x24:
        return {Qt::Key_Home, {}};
    case 0x25:
        return {Qt::Key_Left, {}};
    case 0x26:
        return {Qt::Key_Up, {}};
    case 0x27:
        return {Qt::Key_Right, {}};
    case 0x28:
        return {Qt::Key_Down, {}};
    case 0x2D:
        return {Qt::Key_Insert, {}};
    case 0x2E:
        return {Qt::Key_Delete, {}};
    case 0x6A:
        return {Qt::Key_Asterisk, QStringLiteral("*")};
    case 0x6B:
        return {Qt::Key_Plus, QStringLiteral("+")};
    case 0x6D:
        return {Qt::Key_Minus, QStringLiteral("-")};
    case 0x6E:
        return {Qt::Key_Period, QStringLiteral(".")};
    case 0x6F:
        return {Qt::Key_Slash, QStringLiteral("/")};
    default:
        return {Qt::Key_unknown, {}};
    }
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
