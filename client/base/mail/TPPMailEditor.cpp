/*
 * Builds the modal mail window and registers a function that opens it. The constructor lays out
 * the form, centres it on the primary screen and ties the four buttons to their handlers. Callers
 * reach the window through showEditor, which copies a message into the fields and runs the window
 * until it closes; nothing is copied back into the message.
 */
#include "client/base/mail/TPPMailEditor.h"

#include "client/base/kernel/PPMailEditorLink.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/mail/TPPMailSeter.h"
#include "core/gui/QVUserInteraction.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include <memory>

TPPMailEditor::TPPMailEditor(QWidget* owner, const QString& mdmCode) : PPWindow(owner), mdmCode_(mdmCode) {
    openForm(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    onAction(Button1, &QPushButton::clicked, [this] { Button1Click(); });
    onAction(cb_Send, &QPushButton::clicked, [this] { cb_SendClick(); });
    onAction(cb_Set, &QPushButton::clicked, [this] { cb_SetClick(); });
    onAction(cb_Close, &QPushButton::clicked, [this] { cb_CloseClick(); });
}

TPPMailEditor::~TPPMailEditor() = default;

void TPPMailEditor::Button1Click() {
    const QString text = qv::trimStr(ed_Attachment->text());
    // Splitting an empty text would give one empty entry, and adding a.txt would then read
    // ";a.txt"; hence the separate empty list.
    QStringList files = text.isEmpty() ? QStringList() : text.split(QLatin1Char(';'));
    files += QVUserInteraction::current().openFiles(windowTitle(), files.isEmpty() ? QString() : files.first(), true);
    ed_Attachment->setText(files.join(QLatin1Char(';')));
}

void TPPMailEditor::cb_SendClick() {}

void TPPMailEditor::cb_SetClick() {
    const std::unique_ptr<TPPMailSeter> settings = std::make_unique<TPPMailSeter>(this, mdmCode_);
    settings->exec();
}

namespace {

void showEditor(QWidget* parent, const QString& mdmCode, const PPMailMessage& message) {
    TPPMailEditor editor(parent, mdmCode);
    editor.ed_Receiver->setText(message.receivers);
    editor.ed_CopyTo->setText(message.copyTo);
    editor.ed_BCopyTo->setText(message.blindCopyTo);
    editor.ed_Subject->setText(message.subject);
    editor.ed_Attachment->setText(message.attachment);
    editor.mem_Content->setPlainText(message.content);
    editor.exec();
}

// The constructor of this static object runs during static initialisation and registers
// showEditor, so no caller has to name the window's class.
struct InstallEditor {
    InstallEditor() { PPMailEditorLink::install(showEditor); }
} installEditor;

} // namespace
