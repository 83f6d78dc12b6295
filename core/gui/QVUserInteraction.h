#pragma once
// The one seam through which the core and the client reach the user's desktop: clipboard,
// message boxes, the client's small input windows, pop-up web pages and the pauses between
// retries. The client installs its own (with widgets); tests install a scripted one that can
// refuse the clipboard or answer a question.
#include <QString>
#include <QStringList>

class QImage;
class QMimeData;
class QUrl;

class QVUserInteraction {
public:
    enum Answer { Ok, Yes, No, Cancel };

    virtual ~QVUserInteraction();

    // Hands the data over to the clipboard (ownership passes); false when the clipboard
    // refused it, for instance while another program holds it open.
    virtual bool setClipboard(QMimeData* data);
    virtual void clearClipboard();
    virtual QString clipboardText();
    // The picture of the clipboard; a null image when it holds none.
    virtual QImage clipboardImage();

    // A message for the user. Without a window system the text goes to the log and the
    // answer is the first button's.
    virtual Answer message(const QString& text, const QString& caption, bool askYesNo);
    // A message box with the flags of the standard Windows one (buttons in the low four bits: 0
    // OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel; the icon
    // in 0x10-0x40; the default button in 0x100/0x200). The answer is the pressed button's
    // identifier: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No. Here it goes through
    // message() and answers as that one does.
    virtual int messageBox(const QString& text, const QString& caption, int flags);
    // Asks for a text in a multi-line box; true and the new text when confirmed. Here: false.
    virtual bool lineInput(const QString& caption, QString& text);
    // One of the choices ("~"-joined) or, with free entry, any typed text; empty when cancelled.
    // Here: empty.
    virtual QString select(const QString& caption, const QString& choices, bool freeEntry);
    // Asks for one value under the label: one of the items or, with free text, any typed text;
    // true and the text (trimmed) when confirmed. Here: false.
    virtual bool promptForValue(const QString& caption, const QString& label, const QStringList& items, bool freeText,
                                QString& text);
    // A day picked in the calendar window, as "yyyy-mm-dd"; empty when none was picked. Here:
    // empty.
    virtual QString pickDate();
    // An error or system message in its own window. Here: the log.
    virtual void sysMessage(const QString& text);
    // A web page in a modal pop-up browser of that size. Here: the log.
    virtual void webPage(const QString& caption, const QString& address, int height, int width);
    // Asks for existing files to open (several when allowed), the dialog starting at the file
    // name; the chosen paths, none when cancelled. Here: none.
    virtual QStringList openFiles(const QString& caption, const QString& fileName, bool several);
    // Asks for the name of a file to save, starting at the file name, with a filter such as
    // "Excel 工作簿(*.xlsx)"; empty when cancelled. Here: empty.
    virtual QString saveFileName(const QString& caption, const QString& fileName, const QString& filter);
    // The same with several filters (";;"-joined): filterIndex gets the chosen filter's number,
    // counted from 1. Here: the answer of the one above, and 1.
    virtual QString saveFileName(const QString& caption, const QString& fileName, const QString& filter,
                                 int& filterIndex);

    // Opens a document, a folder or an address with the desktop's program for it, never through a
    // shell; false when nothing could open it. Without a window system: the log and false.
    virtual bool openUrl(const QUrl& url);
    // Starts the program detached with the arguments, each handed over as one argument, never
    // through a shell; false when it could not be started. Here: the log and false.
    virtual bool startProgram(const QString& program, const QStringList& arguments);
    // Plays the sound file without waiting for it, stopping one still playing; stopSound stops
    // it. Here: the log.
    virtual void playSound(const QString& path);
    virtual void stopSound();
    // The system's warning sound. Here: the log.
    virtual void beep();

    // The identifier of the first button of a message box's flags.
    static int firstButton(int flags);

    virtual void pause(int milliseconds);

    // The interaction in use; never null.
    static QVUserInteraction& current();
    // Installs another one (null: the default again) and gives back the one it replaces.
    static QVUserInteraction* install(QVUserInteraction* interaction);
};
