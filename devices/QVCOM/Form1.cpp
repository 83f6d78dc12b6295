#include "devices/QVCOM/Form1.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace QVCOM {

namespace {

const char* const kNoClose = "qvNoClose";

} // namespace

const QString Form1::InitialText =
    QStringLiteral("5 | 6  ----------- |------------              | 3 7                      ");

Form1::Form1(int x, int y) : QDialog(nullptr), x_(x), y_(y) {
    setWindowTitle(QStringLiteral("密码输入"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    Text1 = new QPlainTextEdit(this);
    Text1->setPlainText(InitialText);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->installEventFilter(this);
    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command2 = new QPushButton(QStringLiteral("重置"), this);
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text1);
    layout->addLayout(buttons);
    setFixedSize(360, 180);
    place();
}

void Form1::Disabled(QWidget* window) {
    if (!window)
        return;
    window->setProperty(kNoClose, true);
    window->setWindowFlag(Qt::WindowCloseButtonHint, false);
}

void Form1::place() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const int left = x_ != 0 ? x_ : area.left() + (area.width() - width()) / 2;
    const int top = y_ != 0 ? y_ : area.top() + (area.height() - height()) / 2;
    move(left, top);
}

void Form1::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Text1->setFocus();
}

void Form1::keyPressEvent(QKeyEvent* event) {
    // The window has no cancel button: Esc does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    if (property(kNoClose).toBool()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Command1->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace QVCOM
