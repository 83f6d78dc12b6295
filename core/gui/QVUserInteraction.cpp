/*
 * Gives the behaviour used when no other interaction is installed: most requests are logged and
 * answered as declined, while messages are answered as accepted. The clipboard and openUrl() do
 * real work if the application is a QGuiApplication. Callers go through current(), which picks the
 * installed object or a built-in default. Some methods call other virtual ones, messageBox()
 * calling message() for instance, so overriding one can change both.
 */
#include "core/gui/QVUserInteraction.h"

#include "core/base/PCLog.h"
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

namespace {

QVUserInteraction& defaultInteraction() {
    static QVUserInteraction plain;
    return plain;
}

// Not owned: install() deletes nothing, so whoever installs an object must keep it alive until it
// is replaced.
std::atomic<QVUserInteraction*> installed{nullptr};

// Null for a console application or when no application object exists, because
// QGuiApplication::clipboard() needs a GUI application.
QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

QVUserInteraction::~QVUserInteraction() = default;

// Takes ownership even on failure: without a clipboard the data is deleted on return, so the
// caller must not use it afterwards.
bool QVUserInteraction::setClipboard(QMimeData* data) {
    std::unique_ptr<QMimeData> owned(data);
    QClipboard* board = clipboard();
    if (!board)
        return false;
    // The clipboard takes the data over.
    board->setMimeData(owned.release());
    // setMimeData() returns nothing, so success is judged by reading the clipboard back.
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

// A yes/no question is answered Yes here without anyone being asked; No and Cancel come only from
// overrides.
QVUserInteraction::Answer QVUserInteraction::message(const QString& text, const QString& caption, bool askYesNo) {
    qvInfo(lcCoreGui, caption + QStringLiteral(" : ") + text);
    return askYesNo ? Yes : Ok;
}

// Only the low four bits count: 0x34 is type 4 and gives 6. Types 0 and 1 reach the default, and
// the default-button bits are ignored.
int QVUserInteraction::firstButton(int flags) {
    switch (flags & 0xF) {
    case 2:
        return 3; // Abort
    case 3:
    case 4:
        return 6; // Yes
    case 5:
        return 4; // Retry
    default:
        return 1; // OK
    }
}

// With flags 2, message() answers Ok here and firstButton() turns that into 3, Abort. With flags
// 0x24 the question is asked as yes/no and Yes gives 6.
int QVUserInteraction::messageBox(const QString& text, const QString& caption, int flags) {
    const int type = flags & 0xF;
    switch (message(text, caption, type == 3 || type == 4)) {
    case Yes:
        return 6;
    case No:
        return 7;
    case Cancel:
        return 2;
    default:
        return firstButton(flags);
    }
}

bool QVUserInteraction::lineInput(const QString& caption, QString&) {
    qvInfo(lcCoreGui, QStringLiteral("line input not shown: ") + caption);
    return false;
}

QString QVUserInteraction::pickDate() {
    qvInfo(lcCoreGui, QStringLiteral("calendar not shown"));
    return QString();
}

bool QVUserInteraction::promptForValue(const QString& caption, const QString&, const QStringList&, bool, QString&) {
    qvInfo(lcCoreGui, QStringLiteral("prompt for a value not shown: ") + caption);
    return false;
}

QStringList QVUserInteraction::openFiles(const QString& caption, const QString&, bool) {
    qvInfo(lcCoreGui, QStringLiteral("file dialog not shown: ") + caption);
    return {};
}

QString QVUserInteraction::saveFileName(const QString& caption, const QString&, const QString&) {
    qvInfo(lcCoreGui, QStringLiteral("file dialog not shown: ") + caption);
    return QString();
}

QString QVUserInteraction::saveFileName(const QString& caption, const QString& fileName, const QString& filter,
                                        int& filterIndex) {
    // Set before the virtual call, so an override of the shorter overload is used here too, with
    // filter 1 reported.
    filterIndex = 1;
    return saveFileName(caption, fileName, filter);
}

QString QVUserInteraction::select(const QString& caption, const QString&, bool) {
    qvInfo(lcCoreGui, QStringLiteral("selection not shown: ") + caption);
    return QString();
}

void QVUserInteraction::sysMessage(const QString& text) {
    qvInfo(lcCoreGui, text);
}

void QVUserInteraction::webPage(const QString& caption, const QString& address, int, int) {
    qvInfo(lcCoreGui, QStringLiteral("web page not shown: ") + caption + QStringLiteral(" ") + address);
}

bool QVUserInteraction::openUrl(const QUrl& url) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QDesktopServices::openUrl(url);
    // toDisplayString() leaves out a password contained in the URL, keeping it out of the log.
    qvInfo(lcCoreGui, QStringLiteral("not opened: ") + url.toDisplayString());
    return false;
}

bool QVUserInteraction::startProgram(const QString& program, const QStringList& arguments) {
    // Logs the number of arguments, not their contents.
    qvInfo(lcCoreGui, QStringLiteral("not started: %1 (%2 arguments)").arg(program).arg(arguments.size()));
    return false;
}

void QVUserInteraction::playSound(const QString& path) {
    qvInfo(lcCoreGui, QStringLiteral("sound not played: ") + path);
}

void QVUserInteraction::stopSound() {}

void QVUserInteraction::beep() {
    qvInfo(lcCoreGui, QStringLiteral("beep"));
}

// Blocks the calling thread, which handles no events meanwhile. Negative values become 0, since
// the unsigned cast would turn them into a huge wait.
void QVUserInteraction::pause(int milliseconds) {
    QThread::msleep(static_cast<unsigned long>(qMax(0, milliseconds)));
}

QVUserInteraction& QVUserInteraction::current() {
    // Loaded once, so an install(nullptr) from another thread cannot slip in between the test and
    // the use.
    QVUserInteraction* i = installed.load();
    return i ? *i : defaultInteraction();
}

// The result is null if the default was in use; passing it back to install() restores the earlier
// state either way.
QVUserInteraction* QVUserInteraction::install(QVUserInteraction* interaction) {
    return installed.exchange(interaction);
}
