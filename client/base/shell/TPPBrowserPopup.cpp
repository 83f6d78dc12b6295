/*
 * Shows one address in a modal web window and lets a handler rule on navigation. SetURL only
 * stores the text; showing the window loads it, and OnBeforeNavigate is asked on the way, so set
 * both before showing.
 */
#include "client/base/shell/TPPBrowserPopup.h"

#include "platform/QVText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

PPBrowserPage::PPBrowserPage(QObject* parent) : QWebEnginePage(parent) {}

bool PPBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    // Starts false, so without a handler every address is accepted.
    bool cancel = false;
    if (OnBeforeNavigate)
        OnBeforeNavigate(url.toString(), cancel);
    return !cancel;
}

void PPBrowserPage::javaScriptAlert(const QUrl&, const QString&) {}

bool PPBrowserPage::javaScriptConfirm(const QUrl&, const QString&) {
    // The script sees the same answer as a pressed Cancel.
    return false;
}

bool PPBrowserPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
    return false;
}

QStringList PPBrowserPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
    return {};
}

TPPBrowserPopup::TPPBrowserPopup(QWidget* owner)
    : QDialog(owner), WebBrowser(new QWebEngineView(this)), Page(new PPBrowserPage(WebBrowser)) {
    setModal(true);
    WebBrowser->setPage(Page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser);
    resize(800, 600);
}

void TPPBrowserPopup::SetURL(const QString& address) {
    // With "Start" stored, " start " changes nothing.
    if (qv::trimStr(address).compare(qv::trimStr(url_), Qt::CaseInsensitive) != 0)
        url_ = address;
}

void TPPBrowserPopup::CenterOnDesktop() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For a free area of 1920 by 1040 at the origin the centre is (959, 519), so a window of
        // 800 by 600 moves to (559, 219).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TPPBrowserPopup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs at each show event, so showing the window again reloads the address.
    WebBrowser->load(QUrl::fromUserInput(qv::trimStr(url_)));
}
