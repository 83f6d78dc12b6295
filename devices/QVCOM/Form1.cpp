/*
 * Builds a text window and places it on the primary screen, or within an assumed 1024 by 768 area
 * when there is none.
 */
#include "devices/QVCOM/Form1.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace QVCOM {

namespace {

QPlainTextEdit* textOfInitialText() {
    auto* text = new QPlainTextEdit;
    text->setPlainText(Form1::InitialText);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return text;
}

} // namespace

const QString Form1::InitialText =
    QStringLiteral("5 | 6  ----------- |------------              | 3 7                      ");

Form1::Form1(int x, int y) : QVInputWindow(textOfInitialText(), QSize(360, 180)), x_(x), y_(y) {
    // The text box was made before the base class existed and handed to it, so it is fetched back
    // as a child.
    Text1 = findChild<QPlainTextEdit*>();
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    place();
}

void Form1::place() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    // Each axis is decided alone: with x_ 0, a 360 wide window on a 1024 wide screen starts at
    // 332.
    const int left = x_ != 0 ? x_ : area.left() + (area.width() - width()) / 2;
    const int top = y_ != 0 ? y_ : area.top() + (area.height() - height()) / 2;
    move(left, top);
}

} // namespace QVCOM
