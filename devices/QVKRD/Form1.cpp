#include "devices/QVKRD/Form1.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace QVKRD {

thread_local int FormDone = 0;

namespace {

const char* const kNoClose = "qvNoClose";

QList<QPointer<Form1>>& windows() {
    static QList<QPointer<Form1>> list;
    return list;
}

} // namespace

Form1::Form1() : QDialog(nullptr) {
    setWindowTitle(QStringLiteral("密码输入"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    Text1 = new QLineEdit(this);
    Text1->installEventFilter(this);
    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command2 = new QPushButton(QStringLiteral("重置"), this);
    Command1->setAutoDefault(false);
    Command2->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, [this] {
        hide();
        FormDone = 1;
    });
    connect(Command2, &QPushButton::clicked, Text1, &QLineEdit::clear);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Text1);
    layout->addLayout(buttons);
    setFixedSize(300, 110);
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

void Form1::Disabled(QWidget* window) {
    if (!window)
        return;
    window->setProperty(kNoClose, true);
    window->setWindowFlag(Qt::WindowCloseButtonHint, false);
}

void Form1::closeByRequest() {
    closedByRequest_ = true;
    setProperty(kNoClose, false);
    close();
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

} // namespace QVKRD
