/*
 * Loads an address into a web view when the window is shown and lets a handler veto navigations. A
 * click on a "qv:" link is caught by the injected script, rewritten with an empty host, and
 * arrives in acceptNavigationRequest, which restores the text before asking OnBeforeNavigate.
 * SetURL only stores the address, so it must come before the showing it is meant for.
 */
#include "client/base/dialogs/TPPBrowserPopup.h"

#include "client/base/kernel/PPDeploy.h"
#include "platform/QVText.h"

#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

// Runs in an isolated world: the page's own scripts neither see nor replace it.
const char kLinkScript[] = R"(
document.addEventListener('click', function (event) {
    var link = event.target && event.target.closest ? event.target.closest('a[href]') : null;
    if (!link)
        return;
    var href = link.getAttribute('href');
    if (!/^\s*qv:/i.test(href))
        return;
    event.preventDefault();
    window.location.href = 'qv:///' + href.replace(/^\s*qv:(\/\/)?/i, '');
}, true);
)";

} // namespace

PPBrowserPage::PPBrowserPage(QObject* parent) : QWebEnginePage(parent) {
    QWebEngineScript script;
    script.setName(QStringLiteral("qvlinks"));
    script.setSourceCode(QString::fromLatin1(kLinkScript));
    // The click listener is in place before the page has any content to click.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
}

bool PPBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    // Refused before the handler is asked, so OnBeforeNavigate never hears of these addresses.
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0)
        return false;
    QString address = url.toString();
    if (url.scheme().compare(QLatin1String("qv"), Qt::CaseInsensitive) == 0 && url.host().isEmpty()) {
        // "qv:///" + text, made by the link script: the text as written after "qv://".
        const QString encoded = url.toString(QUrl::FullyEncoded);
        address = QStringLiteral("qv://") + encoded.mid(encoded.indexOf(QLatin1String(":///")) + 4);
    }
    bool cancel = false;
    // Set before the call so that the handler can read it.
    NavigatingMainFrame = isMainFrame;
    if (OnBeforeNavigate)
        OnBeforeNavigate(address, cancel);
    return !cancel;
}

void PPBrowserPage::javaScriptAlert(const QUrl&, const QString&) {}

bool PPBrowserPage::javaScriptConfirm(const QUrl&, const QString&) {
    return false;
}

bool PPBrowserPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) {
    return false;
}

QStringList PPBrowserPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
    return {};
}

TPPBrowserPopup::TPPBrowserPopup(QWidget* owner) : PPWindow(owner) {
    openForm(this);
    // The page that reports each navigation is the view's own, made here.
    Page = new PPBrowserPage(WebBrowser);
    WebBrowser->setPage(Page);
    url_ = PPDeploy::Attribute(QStringLiteral("WEB"), QStringLiteral("URL"));
}

void TPPBrowserPopup::SetURL(const QString& address) {
    if (qv::trimStr(address).compare(qv::trimStr(url_), Qt::CaseInsensitive) != 0)
        url_ = address;
}

void TPPBrowserPopup::CenterOnDesktop() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TPPBrowserPopup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Each show event loads url_ again, whatever page was visited last; fromUserInput also takes
    // an address without a scheme.
    WebBrowser->load(QUrl::fromUserInput(qv::trimStr(url_)));
}
