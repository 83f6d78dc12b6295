/*
 * Builds a topmost dialog around a text widget supplied by a subclass and decides which keys and
 * close requests get through. The window filters the text's events, so Enter clicks Command1
 * before the text sees the key. Disabled and allowClose share a dynamic property that closeEvent
 * consults.
 */
#include "devices/QVPCDelBase/QVInputWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kNoClose = "qvNoClose";

} // namespace

QVInputWindow::QVInputWindow(QWidget* text, QSize size) : QDialog(nullptr), text_(text) {
    setWindowTitle(QStringLiteral("密码输入"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    text_->setParent(this);
    text_->installEventFilter(this);
    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command2 = new QPushButton(QStringLiteral("重置"), this);
    // QDialog passes Enter to an auto-default button; with this off, Enter is left to the event
    // filter.
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addLayout(buttons);
    setFixedSize(size);
}

void QVInputWindow::Disabled(QWidget* window) {
    if (!window)
        return;
    window->setProperty(kNoClose, true);
    // Qt hides a visible widget when its window flags change, so a window already on screen must
    // be shown again afterwards.
    window->setWindowFlag(Qt::WindowCloseButtonHint, false);
}

void QVInputWindow::allowClose() {
    setProperty(kNoClose, false);
}

void QVInputWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    text_->setFocus();
}

void QVInputWindow::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer Esc with reject() and end the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QVInputWindow::closeEvent(QCloseEvent* event) {
    if (property(kNoClose).toBool()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool QVInputWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Command1->click();
            // Returning true keeps the key from the text, so a multi-line text gains no line
            // break.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
