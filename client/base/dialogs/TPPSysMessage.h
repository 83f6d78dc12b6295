#pragma once
// The system message window ("系统信息"): shows an error or message text, rewritten with the
// replacements of errorMessage.ini in the installation folder, in a read-only box. Its widgets
// come from the form TPPSysMessage.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPSysMessage.h"

#include <QDialog>

class Exception;

class TPPSysMessage : public PPWindow<QDialog>, public Ui::TPPSysMessage {
    Q_OBJECT

public:
    // An error's message is shown rewritten; a text as it is.
    TPPSysMessage(QWidget* owner, const Exception& error);
    TPPSysMessage(QWidget* owner, const QString& message);
    // The caption "系统信息", translated.
    void FormCreate();

    // The text as shown.
    QString Message() const { return message_; }
    // Each name of the name=value lines of errorMessage.ini found in the text is replaced by its
    // value, in the file's order; a text without carriage return gets "\r\n" for every "\n".
    static QString Rewrite(const QString& message);

private:
    QString message_;
};
