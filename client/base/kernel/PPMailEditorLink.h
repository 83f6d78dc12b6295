#pragma once
// The mail editor as the services below the shell reach it: the data-set service fills a mail
// with a list's texts and shows it. The shell's editor installs itself when the library loads,
// so no service names a window class.
#include <QString>

class QWidget;

// The boxes of a mail to be edited; the attachment text holds paths joined by ";".
struct PPMailMessage {
    QString receivers;
    QString copyTo;
    QString blindCopyTo;
    QString subject;
    QString attachment;
    QString content;
};

class PPMailEditorLink {
public:
    // Shows the editor of the metadata manager's code (an enterprise's MDM code) filled with the
    // message, modal, above the parent widget; returns when it is closed.
    using Editor = void (*)(QWidget* parent, const QString& mdmCode, const PPMailMessage& message);

    static void install(Editor editor);
    // The installed editor; "没有发现指定的对象" when none is installed.
    static void show(QWidget* parent, const QString& mdmCode, const PPMailMessage& message);
};
