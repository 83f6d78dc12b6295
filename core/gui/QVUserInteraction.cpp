#include "core/gui/QVUserInteraction.h"

#include "core/base/PCLog.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QThread>

#include <atomic>

namespace {

QVUserInteraction& defaultInteraction() {
    static QVUserInteraction plain;
    return plain;
}

std::atomic<QVUserInteraction*> installed{nullptr};

QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

QVUserInteraction::~QVUserInteraction() = default;

bool QVUserInteraction::setClipboard(QMimeData* data) {
    QClipboard* board = clipboard();
    if (!board) {
        delete data;
        return false;
    }
    board->setMimeData(data);
    return board->mimeData() != nullptr;
}

void QVUserInteraction::clearClipboard() {
    if (QClipboard* board = clipboard())
        board->clear();
}

QString QVUserInteraction::clipboardText() {
    QClipboard* board = clipboard();
    return board ? board->text() : QString();
}

QImage QVUserInteraction::clipboardImage() {
    QClipboard* board = clipboard();
    return board ? board->image() : QImage();
}

QVUserInteraction::Answer QVUserInteraction::message(const QString& text, const QString& caption, bool askYesNo) {
    qvInfo(lcCoreGui, caption + QStringLiteral(" : ") + text);
    return askYesNo ? Yes : Ok;
}

void QVUserInteraction::pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(qMax(0, milliseconds)));
}

QVUserInteraction& QVUserInteraction::current() {
    QVUserInteraction* i = installed.load();
    return i ? *i : defaultInteraction();
}

QVUserInteraction* QVUserInteraction::install(QVUserInteraction* interaction) {
    return installed.exchange(interaction);
}
