/*
 * Hosts a browser view and turns links of the client's own scheme into calls of OnLink. The page
 * asks before a navigation; the lambda set in the constructor passes on where it started, and the
 * handler cancels a scheme link, compares the page's origin with the deployed one, then stores the
 * command and view and calls back. OnLink's receiver reads both parts from the frame.
 */
#include "client/base/dialogs/TfrmWebPage.h"

#include "client/base/dialogs/TPPBrowserPopup.h"
#include "client/base/kernel/PPDeploy.h"
#include "client/base/kernel/QVECLogging.h"
#include "platform/QVText.h"

#include <QWebEngineView>

namespace {

const QString kScheme = QStringLiteral("qv:");
const QString kViewMarker = QStringLiteral("VIEW://");

} // namespace

TfrmWebPage::TfrmWebPage(QWidget* owner) : PPWindow(owner) {
    openForm(this);
    // The page that asks before each navigation is the view's own, made here.
    Page = new PPBrowserPage(WebBrowser1);
    WebBrowser1->setPage(Page);
    Page->OnBeforeNavigate = [this](const QString& address, bool& cancel) {
        // A link of an embedded frame counts as one of a page of unknown origin.
        WebBrowser1BeforeNavigate2(Page->NavigatingMainFrame ? Page->url() : QUrl(), address, cancel);
    };
}

bool TfrmWebPage::IsTrustedPage(const QUrl& pageAddress) {
    const QUrl origin =
        QUrl::fromUserInput(qv::trimStr(PPDeploy::Attribute(QStringLiteral("WEB"), QStringLiteral("URL"))));
    if (!origin.isValid() || origin.host().isEmpty() || !pageAddress.isValid())
        return false;
    const auto port = [](const QUrl& url) {
        return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
    };
    return pageAddress.scheme().compare(origin.scheme(), Qt::CaseInsensitive) == 0 &&
           pageAddress.host().compare(origin.host(), Qt::CaseInsensitive) == 0 && port(pageAddress) == port(origin);
}

void TfrmWebPage::WebBrowser1BeforeNavigate2(const QUrl& pageAddress, const QString& address, bool& cancel) {
    if (!OnLink)
        return;
    const QString link = qv::trimStr(address);
    if (!link.startsWith(kScheme, Qt::CaseInsensitive))
        return;
    // Cancelled before the origin is checked, so the browser does not follow the link even when it
    // is ignored.
    cancel = true;
    if (!IsTrustedPage(pageAddress)) {
        qvWarning(lcECBase, QStringLiteral("a qv: link of a page outside the deployment's web origin is ignored: ") +
                                pageAddress.toDisplayString());
        return;
    }
    const QString text = QUrl::fromPercentEncoding(link.mid(5).toUtf8());
    const int marker = text.indexOf(kViewMarker, 0, Qt::CaseInsensitive);
    if (marker >= 0) {
        LinkView = text.mid(marker + kViewMarker.size());
        LinkCommand = text.left(marker);
    } else {
        LinkCommand = text;
        // Cleared so that the view of an earlier link is not taken for this one's.
        LinkView.clear();
    }
    OnLink(this);
}
