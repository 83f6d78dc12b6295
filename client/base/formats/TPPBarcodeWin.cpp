/*
 * Runs the overlay box from showing to closing. Keys arrive through the event filter on the box,
 * are remembered in FormKeyDown and then go on to the box. Losing the focus or the window's
 * activation closes it.
 */
#include "client/base/formats/TPPBarcodeWin.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

TPPBarcodeWin::TPPBarcodeWin(QWidget* owner)
    : PPWindow(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    openForm(this);
    // The box must exist before it can be watched, so openForm comes first.
    Editor->installEventFilter(this);
}

void TPPBarcodeWin::FormShow() {
    Editor->setFocus();
    Editor->selectAll();
}

void TPPBarcodeWin::FormKeyDown(int key, Qt::KeyboardModifiers shift) {
    // Stored before the callback, so the owner can read key and shift state from the sender.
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
    // This event reports gaining the activation as well as losing it. The visibility test keeps a
    // window that is already hidden from closing again.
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
    return QWidget::eventFilter(watched, event);
}
