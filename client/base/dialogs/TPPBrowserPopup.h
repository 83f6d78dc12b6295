#pragma once
// The modal pop-up browser: a web view that goes to its address when the window is shown. Its
// page reports every address before it navigates there (a handler may cancel it) and shows no
// dialogs of its own: script alerts, confirmations, prompts and file choosers are swallowed.
// Local files are never opened: "file:" addresses are refused.
//
// Links of the client's scheme "qv:" carry their text after "qv://", where the engine's address
// type would read it as a host name (lower-cased, or refused for most characters). A script of
// the page's own isolated world therefore turns a click on such a link into the address
// "qv:///" + text, which keeps the text as written, and the page reports that one as "qv://" +
// text again. The window's widgets come from the form TPPBrowserPopup.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TPPBrowserPopup.h"

#include <QDialog>
#include <QWebEnginePage>

#include <functional>

class PPBrowserPage : public QWebEnginePage {
    Q_OBJECT

public:
    explicit PPBrowserPage(QObject* parent = nullptr);

    // Asked with the address before each navigation; setting cancel stops it.
    // A click on a "qv:" link is reported with the link's text as written.
    std::function<void(const QString& address, bool& cancel)> OnBeforeNavigate;
    // Whether the navigation being asked about is the page's own (not one of an embedded frame).
    bool NavigatingMainFrame = true;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& origin, const QString& text) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& defaultValue,
                          QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
};

class TPPBrowserPopup : public PPWindow<QDialog>, public Ui::TPPBrowserPopup {
    Q_OBJECT

public:
    // The address starts as the deployment's web address (deploy file element WEB, attribute
    // URL; empty without one).
    explicit TPPBrowserPopup(QWidget* owner);

    // Replaces the address unless it equals the current one (trimmed, ignoring case); the
    // window goes there when it is shown.
    void SetURL(const QString& address);
    QString GetURL() const { return url_; }
    // Centred on the desktop (the primary screen's free area).
    void CenterOnDesktop();

    PPBrowserPage* Page;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString url_;
};
