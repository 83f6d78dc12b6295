/*
 * Shows a small frameless, always-on-top window filled by one line edit. Key presses reach
 * FormKeyDown through the event filter on the editor, and a handler is told of the navigation,
 * Enter and Esc keys. The window closes itself when it loses activation or the editor loses focus.
 */
#include "client/base/dialogs/TPPBarcodeWin.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

TPPBarcodeWin::TPPBarcodeWin(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), Editor(new QLineEdit(this)) {
    resize(320, 240);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Editor);
    Editor->setFrame(false);
    Editor->setStyleSheet(QStringLiteral("QLineEdit { background: #C0FFC0; }"));
    Editor->installEventFilter(this);
}

void TPPBarcodeWin::FormShow() {
    Editor->setFocus();
    Editor->selectAll();
}

void TPPBarcodeWin::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    // Stored before the handler runs, so OnSpecialKey can read which key and modifiers caused the
    // call.
    LastKey = key;
    LastShift = shift;
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Escape:
        if (OnSpecialKey)
            OnSpecialKey(this);
        break;
    default:
        break;
    }
}

void TPPBarcodeWin::FormDeactivate() {
    close();
}

void TPPBarcodeWin::EditorExit() {
    close();
}

void TPPBarcodeWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TPPBarcodeWin::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Once the window is hidden, a further activation change no longer calls close().
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        FormDeactivate();
}

bool TPPBarcodeWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Editor) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            FormKeyDown(key->key(), key->modifiers());
        } else if (event->type() == QEvent::FocusOut && isVisible()) {
            EditorExit();
        }
    }
    // The base filter returns false, so the editor still handles the key after OnSpecialKey has
    // seen it.
    return QWidget::eventFilter(watched, event);
}
