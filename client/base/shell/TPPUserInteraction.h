#pragma once
// The client's side of the user-interaction seam: message boxes, line input, selection lists
// the prompt for a value and system messages as modal Qt windows. The program installs it once the application
// object exists; the default seam (log only) stays in use where no window can be shown.
#include "core/gui/QVUserInteraction.h"

#include <QPointer>

class QMessageBox;
class QSoundEffect;

class TPPUserInteraction : public QVUserInteraction {
public:
    int messageBox(const QString& text, const QString& caption, int flags) override;
    bool lineInput(const QString& caption, QString& text) override;
    QString select(const QString& caption, const QString& choices, bool freeEntry) override;
    // The prompt window: an empty caption or label keeps the window's own.
    bool promptForValue(const QString& caption, const QString& label, const QStringList& items, bool freeText,
                        QString& text) override;
    // The calendar window, modal.
    QString pickDate() override;
    void sysMessage(const QString& text) override;
    Answer message(const QString& text, const QString& caption, bool askYesNo) override;
    void webPage(const QString& caption, const QString& address, int height, int width) override;
    // The desktop's file dialogs, modal.
    QStringList openFiles(const QString& caption, const QString& fileName, bool several) override;
    QString saveFileName(const QString& caption, const QString& fileName, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& fileName, const QString& filter,
                         int& filterIndex) override;
    // QProcess::startDetached: the program with its argument vector, no shell in between.
    bool startProgram(const QString& program, const QStringList& arguments) override;
    // One sound at a time through Qt Multimedia's sound effect (WAV files), on the default audio
    // output; without one nothing is heard.
    void playSound(const QString& path) override;
    void beep() override;
    void stopSound() override;

    // The message box of the flags (buttons, icon, default button), not yet shown; the caller
    // owns it. Its buttons answer the identifiers through ButtonID.
    static QMessageBox* MakeMessageBox(const QString& text, const QString& caption, int flags);
    // The identifier of the box's clicked button (2 when none was clicked: closed).
    static int ButtonID(QMessageBox* box);

    TPPUserInteraction();
    ~TPPUserInteraction() override;

private:
    // Made on the first sound as a child of the application, which destroys it. The program's
    // interaction is a static that outlives the application (and Qt Multimedia's own caches at
    // the end of the process), so it never destroys the effect itself.
    QPointer<QSoundEffect> sound_;
};
