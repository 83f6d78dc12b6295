#pragma once
// The modal pop-up browser: a web view that goes to its address when the window is shown. Its
// page reports every address before it navigates there (a handler may cancel it) and shows no
// dialogs of its own: script alerts, confirmations, prompts and file choosers are swallowed.
#include <QDialog>
#include <QWebEnginePage>

#include <functional>

class QWebEngineView;

class PPBrowserPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit PPBrowserPage(QObject* parent = nullptr);

    // Asked with the address before each navigation; setting cancel stops it.
    std::function<void(const QString& address, bool& cancel)> OnBeforeNavigate;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& origin, const QString& text) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& defaultValue,
                          QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
};

class TPPBrowserPopup : public QDialog {
    Q_OBJECT

public:
    explicit TPPBrowserPopup(QWidget* owner);

    // Replaces the address unless it equals the current one (trimmed, ignoring case); the
    // window goes there when it is shown.
    void SetURL(const QString& address);
    QString GetURL() const { return url_; }
    // Centred on the desktop (the primary screen's free area).
    void CenterOnDesktop();

    QWebEngineView* WebBrowser;
    PPBrowserPage* Page;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString url_;
};
