#pragma once
// A frame showing web pages inside the client's pages. While OnLink is set, links of the client's
// own scheme "qv:" are not followed: the link's text (after "qv://", percent-encoded UTF-8) is
// split into a command and a view name ("VIEW://" between them, any case) and OnLink is called.
// Only pages of the deployment's web origin (deploy file element WEB, attribute URL) may speak to
// the client so: a "qv:" link of any other page is cancelled and ignored. Its widgets come from
// the form TfrmWebPage.ui.
#include "client/base/kernel/PPWindow.h"
#include "ui_TfrmWebPage.h"

#include <QFrame>
#include <QString>
#include <QUrl>

#include <functional>

class PPBrowserPage;

class TfrmWebPage : public PPWindow<QFrame>, public Ui::TfrmWebPage {
    Q_OBJECT

public:
    explicit TfrmWebPage(QWidget* owner);

    // Asked before each navigation of the page: pageAddress is the page the navigation starts
    // from, address where it goes.
    void WebBrowser1BeforeNavigate2(const QUrl& pageAddress, const QString& address, bool& cancel);
    // Whether the page is of the deployment's web origin (scheme, host and port alike).
    static bool IsTrustedPage(const QUrl& pageAddress);

    PPBrowserPage* Page;
    // Links are intercepted only while it is set; the sender is the frame.
    std::function<void(TfrmWebPage* sender)> OnLink;
    QString LinkCommand; // the command part of the last intercepted link
    QString LinkView;    // the view part of the last intercepted link
};
