/*
 * Builds the input window and enters it in a shared list, through which openWindows finds the
 * visible ones. The confirming button only hides the window; closing it takes closeByRequest.
 */
#include "devices/QVKRD/Form1.h"

#include <QLineEdit>
#include <QPushButton>

namespace QVKRD {

thread_local int FormDone = 0;

namespace {

QList<QPointer<Form1>>& windows() {
    static QList<QPointer<Form1>> list;
    return list;
}

} // namespace

Form1::Form1() : QVInputWindow(new QLineEdit, QSize(300, 110)) {
    Text1 = findChild<QLineEdit*>();
    connect(Command1, &QPushButton::clicked, this, [this] {
        hide();
        FormDone = 1;
    });
    connect(Command2, &QPushButton::clicked, Text1, &QLineEdit::clear);
    Disabled(this);
    windows().append(this);
}

Form1::~Form1() {
    windows().removeAll(QPointer<Form1>(this));
}

QList<QPointer<Form1>> Form1::openWindows() {
    QList<QPointer<Form1>> open;
    for (const QPointer<Form1>& w : windows())
        if (w && w->isVisible())
            open.append(w);
    return open;
}

void Form1::closeByRequest() {
    // Set before close() so that the waiting code can tell this ending from a confirmed text;
    // allowClose comes first because the constructor disabled closing.
    closedByRequest_ = true;
    allowClose();
    close();
}

} // namespace QVKRD
