/*
 * Puts the program's questions and notices to the user in modal windows: a dialog is built, run
 * with exec, and its outcome returned or written to the caller's reference. Message boxes follow
 * one path: a flags number is split into button set, icon and default button, and the clicked
 * button is turned back into a small identifier, which message() maps to an Answer. Sounds share
 * one effect object that is kept between calls.
 */
#include "client/base/shell/TPPUserInteraction.h"

#include "client/base/dialogs/TPPBrowserPopup.h"
#include "client/base/dialogs/TPPDataTimePicker.h"
#include "client/base/dialogs/TPPLineInputWin.h"
#include "client/base/dialogs/TPPPromptForValue.h"
#include "client/base/dialogs/TPPSysMessage.h"
#include "client/base/dialogs/TPPWinSelection.h"

#include "platform/Exception.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSoundEffect>
#include <QUrl>

#include <memory>

namespace {

// The standard message box's buttons of each type, in the order they stand, with their answers.
struct Button {
    QMessageBox::StandardButton button;
    int id;
};

// The low four bits pick the set; 0 and values above 5 give a lone OK. The order matters because
// the default button is chosen by its position in this list.
QList<Button> buttonsOf(int flags) {
    switch (flags & 0xF) {
    case 1:
        return {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}};
    case 2:
        return {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}};
    case 3:
        return {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}};
    case 4:
        return {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}};
    case 5:
        return {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}};
    default:
        return {{QMessageBox::Ok, 1}};
    }
}

// Bits 4 to 7 pick the icon independently of the button set: 0x24 gives Question here and Yes/No
// in buttonsOf.
QMessageBox::Icon iconOf(int flags) {
    switch (flags & 0xF0) {
    case 0x10:
        return QMessageBox::Critical;
    case 0x20:
        return QMessageBox::Question;
    case 0x30:
        return QMessageBox::Warning;
    case 0x40:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

// Flags 0x124, for instance, give Yes and No (4), the question icon (0x20) and default index 1,
// which is No.
QMessageBox* TPPUserInteraction::MakeMessageBox(const QString& text, const QString& caption, int flags) {
    auto* box = new QMessageBox(iconOf(flags), caption, text);
    // Keeps markup in the text from being rendered; it appears as typed.
    box->setTextFormat(Qt::PlainText);
    const QList<Button> buttons = buttonsOf(flags);
    QMessageBox::StandardButtons all;
    for (const Button& b : buttons)
        all |= b.button;
    box->setStandardButtons(all);
    const int defaultIndex = (flags & 0xF00) >> 8;
    // An index past the set falls back to the first button: 0x204 asks for index 2 of two buttons,
    // so Yes becomes the default. The standard buttons must already be set, since the box looks
    // the default up among them.
    box->setDefaultButton(buttons.value(defaultIndex < buttons.size() ? defaultIndex : 0).button);
    return box;
}

int TPPUserInteraction::ButtonID(QMessageBox* box) {
    // With no button clicked, standardButton gets null and returns NoButton, which matches no
    // entry below, so the method ends with the identifier of Cancel.
    const QMessageBox::StandardButton pressed = box->standardButton(box->clickedButton());
    static const Button all[] = {{QMessageBox::Ok, 1},    {QMessageBox::Cancel, 2}, {QMessageBox::Abort, 3},
                                 {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}, {QMessageBox::Yes, 6},
                                 {QMessageBox::No, 7}};
    for (const Button& b : all)
        if (b.button == pressed)
            return b.id;
    return 2;
}

int TPPUserInteraction::messageBox(const QString& text, const QString& caption, int flags) {
    std::unique_ptr<QMessageBox> box(MakeMessageBox(text, caption, flags));
    box->exec();
    return ButtonID(box.get());
}

QVUserInteraction::Answer TPPUserInteraction::message(const QString& text, const QString& caption, bool askYesNo) {
    // Passing 4 asks for Yes/No and 0 for a lone OK, both without an icon and with the first
    // button as default. OK's identifier 1 lands in the default branch.
    switch (messageBox(text, caption, askYesNo ? 4 : 0)) {
    case 6:
        return Yes;
    case 7:
        return No;
    case 2:
        return Cancel;
    default:
        return Ok;
    }
}

bool TPPUserInteraction::lineInput(const QString& caption, QString& text) {
    // The window gets a copy, so cancelling leaves the caller's text unchanged.
    QString edited = text;
    TPPLineInputWin window(nullptr, edited, caption);
    if (window.exec() != QDialog::Accepted)
        return false;
    text = edited;
    return true;
}

QStringList TPPUserInteraction::openFiles(const QString& caption, const QString& fileName, bool several) {
    QFileDialog dialog(QApplication::activeWindow(), caption);
    dialog.setFileMode(several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    // An empty list tells the caller that the dialog was cancelled.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

QString TPPUserInteraction::saveFileName(const QString& caption, const QString& fileName, const QString& filter) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, fileName, filter);
}

QString TPPUserInteraction::saveFileName(const QString& caption, const QString& fileName, const QString& filter,
                                         int& filterIndex) {
    const QStringList filters = filter.split(QStringLiteral(";;"));
    QString chosen;
    const QString name = QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, fileName, filter, &chosen);
    // The index counts from 1: with the filter "A;;B" and B chosen, indexOf gives 1 and the result
    // is 2. A chosen text that is not in the list gives -1, raised to 0, so the caller gets 1.
    filterIndex = int(std::max<qsizetype>(filters.indexOf(chosen), 0)) + 1;
    return name;
}

QString TPPUserInteraction::pickDate() {
    TPPDataTimePicker picker(QApplication::activeModalWidget());
    // The outcome of exec is not looked at; the caller gets whatever GetDateStr returns once the
    // window has closed.
    picker.exec();
    return picker.GetDateStr();
}

bool TPPUserInteraction::promptForValue(const QString& caption, const QString& label, const QStringList& items,
                                        bool freeText, QString& text) {
    // Kept apart from text, which changes only when the dialog is accepted.
    QString result;
    TPPPromptForValue dialog(nullptr, result);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    if (!label.isEmpty())
        dialog.lb_Name->setText(label);
    dialog.cb_Editor->clear();
    dialog.cb_Editor->addItems(items);
    // Free text: anything may be typed; otherwise only an item of the list can be chosen.
    dialog.cb_Editor->setEditable(freeText);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = result;
    return true;
}

QString TPPUserInteraction::select(const QString& caption, const QString& choices, bool freeEntry) {
    QString result;
    TPPWinSelection window(nullptr, freeEntry, result, choices);
    window.move(QCursor::pos() + QPoint(10, 10));
    window.setWindowTitle(caption);
    // The outcome is not tested: result stays empty unless the window writes to it.
    window.exec();
    return result;
}

void TPPUserInteraction::sysMessage(const QString& text) {
    // The seam carries the messages of errors (PPMarketplace::ShowSysMessage): rewritten.
    TPPSysMessage window(nullptr, Exception(text));
    window.exec();
}

void TPPUserInteraction::webPage(const QString& caption, const QString& address, int height, int width) {
    TPPBrowserPopup popup(nullptr);
    // A width or height of zero or less keeps the popup's own size in that direction.
    popup.resize(width > 0 ? width : popup.width(), height > 0 ? height : popup.height());
    popup.setWindowTitle(caption);
    popup.CenterOnDesktop();
    popup.SetURL(address);
    popup.exec();
}

TPPUserInteraction::TPPUserInteraction() = default;

TPPUserInteraction::~TPPUserInteraction() = default;

void TPPUserInteraction::playSound(const QString& path) {
    // Null before the first sound, and again once the application has destroyed the effect.
    if (!sound_)
        sound_ = new QSoundEffect(QCoreApplication::instance());
    // Ends a sound that is still playing before the source changes, so a new call replaces the old
    // sound.
    sound_->stop();
    sound_->setSource(QUrl::fromLocalFile(path));
    sound_->play();
}

void TPPUserInteraction::beep() {
    QApplication::beep();
}

void TPPUserInteraction::stopSound() {
    if (sound_)
        sound_->stop();
}

bool TPPUserInteraction::startProgram(const QString& program, const QStringList& arguments) {
    // Does not wait for the program to finish: true means only that it was started.
    return QProcess::startDetached(program, arguments);
}
