#pragma once
// The one seam through which the core reaches the user's desktop: clipboard, message boxes and
// the pauses between retries. The client installs its own (with widgets); tests install a
// scripted one that can refuse the clipboard or answer a question.
#include <QString>

class QImage;
class QMimeData;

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

    virtual void pause(int milliseconds);

    // The interaction in use; never null.
    static QVUserInteraction& current();
    // Installs another one (null: the default again) and gives back the one it replaces.
    static QVUserInteraction* install(QVUserInteraction* interaction);
};
