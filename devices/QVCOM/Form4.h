#pragma once
// The tooth-position window "牙位": the page "/yawei.aspx" of the server in the settings item
// ToothPositionServer ("https://host:port"; https when no scheme is written; certificates are
// checked), and 确认, which hides the window so that the caller reads the page's field "tbxYw".
// The window cannot be closed otherwise; it is made on first use and keeps its page for the
// rest of the program.
#include <QDialog>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class QPushButton;
class QWebEngineView;

namespace QVCOM {

// The page of the window: it reports each address before going there and shows no dialogs of
// its own (script alerts, confirmations and prompts return at once).
class QVCOMWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit QVCOMWebPage(QObject* parent);

    std::function<void(const QUrl&)> OnNavigate;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
};

class Form4 : public QDialog {
    Q_OBJECT
public:
    // The longest value handed back; the rest of a longer one is dropped.
    static constexpr int MaxValueLength = 4000;

    // The window of the program, made (and its page loaded) on first use; null without a
    // window system.
    static Form4* instance();
    // Destroys the window of the program (when the program quits); the next use makes it anew.
    static void drop();
    // The page address of the settings; an empty address when the setting is missing or names
    // no web address.
    static QUrl pageAddress();

    // The value of the field "tbxYw" as plain text (at most MaxValueLength characters). Raises
    // Exception when the page has no such field.
    QString fieldValue();

    QPushButton* btnSave;
    QWebEngineView* WebBrowser1;
    QVCOMWebPage* Page;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Form4();
};

} // namespace QVCOM
