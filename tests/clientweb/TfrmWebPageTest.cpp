// The web page frame: "qv:" links of pages of the deployment's web origin become a command and a
// view for its handler, links of other pages are cancelled and ignored; and against a local HTTP
// server, a page renders and a click on its "qv:" link posts the command.
#include "client/base/dialogs/TfrmWebPage.h"
#include "client/base/dialogs/TPPBrowserPopup.h"
#include "client/base/kernel/PPDeploy.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "tests/LocalHttpServer.h"

#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// A deploy file holding only the WEB element.
class WebDeploy : public PPDeploy {
public:
    // Installs itself as the current deployment, which the frame and the pop-up depend on. Tests
    // declare it before those windows, so it is still installed while they are destroyed.
    explicit WebDeploy(const QString& url) : url_(url) { PPDeploy::install(this); }
    ~WebDeploy() override { PPDeploy::install(nullptr); }
    bool HasNode(const QString& element) override {
        return element.compare(QLatin1String("WEB"), Qt::CaseInsensitive) == 0;
    }
    Attributes NodeAttributes(const QString& element) override {
        return HasNode(element) ? Attributes{{QStringLiteral("URL"), url_}} : Attributes{};
    }
    void AddShortCut(const QString&, const QString&) override {}
    QString GetShortCut(const QString&) override { return QString(); }

private:
    QString url_;
};

} // namespace

// Calls the navigation handler directly, with no page loaded, and checks the cancel flag, the call
// count, the command and the view. A qv: link counts only if the current page's scheme, host and
// port match the deployment's URL.
TEST(TfrmWebPageTest, QvLinksOfTheWebOriginReachTheHandlerOthersAreIgnored) {
    // The blanks and the capital P must not matter, and neither must the path: /start here and
    // /news/today below belong to the same origin.
    WebDeploy deploy(QStringLiteral(" http://Portal.example:8123/start "));
    const QUrl own(QStringLiteral("http://portal.example:8123/news/today"));
    const struct {
        const char* page;
        const char* address;
        // Whether OnLink is set. Without it even a qv: link of the own origin goes through
        // uncancelled and unparsed.
        bool handler;
        bool cancel;
        bool called;
        const char* command;
        const char* view;
    } cases[] = {
        {"", "qv://edtOpen", true, true, false, "", ""}, // no page yet
        {"own", "qv://edtOpen", true, true, true, "edtOpen", ""},
        {"own", " QV://%E8%AE%A2%E5%8D%95%E5%AE%A1%E6%A0%B8", true, true, true, "订单审核", ""},
        {"own", "qv://VIEW://%E9%A6%96%E9%A1%B5", true, true, true, "", "首页"},
        {"own", "qv://brsRefreshview://Orders", true, true, true, "brsRefresh", "Orders"},
        {"own", "http://portal.example:8123/next", true, false, false, "", ""},
        {"own", "qv://edtOpen", false, false, false, "", ""},
        {"http://portal.example:8124/", "qv://edtOpen", true, true, false, "", ""},
        {"https://portal.example:8123/", "qv://edtOpen", true, true, false, "", ""},
        {"http://evil.example:8123/", "qv://edtOpen", true, true, false, "", ""},
    };
    for (const auto& c : cases) {
        // A new frame per row keeps LinkCommand and LinkView of an earlier row from showing up in
        // this one.
        TfrmWebPage frame(nullptr);
        EXPECT_EQ(frame.size(), QSize(611, 392));
        int calls = 0;
        if (c.handler)
            frame.OnLink = [&](TfrmWebPage* sender) {
                EXPECT_EQ(sender, &frame);
                ++calls;
            };
        // An empty page text makes an empty QUrl, the state before a first page.
        const QUrl page = QString::fromLatin1(c.page) == QLatin1String("own") ? own : QUrl(QString::fromLatin1(c.page));
        bool cancel = false;
        frame.WebBrowser1BeforeNavigate2(page, QString::fromUtf8(c.address), cancel);
        EXPECT_EQ(cancel, c.cancel) << c.page << ' ' << c.address;
        EXPECT_EQ(calls, c.called ? 1 : 0) << c.page << ' ' << c.address;
        EXPECT_EQ(frame.LinkCommand, QString::fromUtf8(c.command)) << c.address;
        EXPECT_EQ(frame.LinkView, QString::fromUtf8(c.view)) << c.address;
    }
}

TEST(TfrmWebPageTest, ThePopupStartsAtTheDeploymentsWebAddress) {
    // Has to be installed before the popup is constructed, as GetURL is checked without any SetURL
    // call.
    WebDeploy deploy(QStringLiteral("http://portal.example:8123/start"));
    TPPBrowserPopup popup(nullptr);
    EXPECT_EQ(popup.GetURL(), QStringLiteral("http://portal.example:8123/start"));
}

TEST(TfrmWebPageTest, LocalFilesAreNeverOpened) {
    TfrmWebPage frame(nullptr);
    QStringList reported;
    // Stays silent for the file address: the load is refused before the hook is asked, and
    // loadFinished reports false.
    frame.Page->OnBeforeNavigate = [&](const QString& address, bool&) { reported << address; };
    QSignalSpy loaded(frame.WebBrowser1, &QWebEngineView::loadFinished);
    frame.WebBrowser1->load(QUrl(QStringLiteral("file:///etc/hostname")));
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_FALSE(loaded.first().at(0).toBool());
    EXPECT_TRUE(reported.isEmpty());
}

namespace {

// The link, a large block at the page's top left, carries a commands text of XML.
const char kCommands[] = "<COMMANDS><CMD VERB=\"BrsRefresh\" DOMAIN=\".ENTERPRISE.VIEW\"/></COMMANDS>";

QString linkPage() {
    // Encoding removes the quotes, angle brackets and blanks of the XML, which would otherwise
    // break the link's address.
    const QString href =
        QStringLiteral("qv://") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(kCommands)));
    // One arg() call only: the inserted href holds sequences such as %20, which a second call
    // would take for place markers.
    return QStringLiteral(
               "<html><head><meta charset='utf-8'><title>portal</title></head>"
               "<body style='margin:0'><a id='go' href='%1' style='display:block;width:400px;height:120px;"
               "background:#2050a0;color:white;font-size:28px'>刷新企业首页</a><p>今日待办:3 张订单待审核</p>"
               "</body></html>")
        .arg(href);
}

class LinkServer : public LocalHttpServer {
public:
    LinkServer() {
        const std::string body = linkPage().toStdString();
        server().Get("/portal", [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "text/html; charset=utf-8");
        });
        start();
    }
};

// Loads the server's portal page in a shown frame.
void showPortal(TfrmWebPage& frame, const LinkServer& server) {
    frame.resize(611, 392);
    QSignalSpy loaded(frame.WebBrowser1, &QWebEngineView::loadFinished);
    frame.show();
    frame.WebBrowser1->load(QUrl(server.url("/portal")));
    ASSERT_TRUE(loaded.wait(30000));
    ASSERT_TRUE(loaded.first().at(0).toBool());
    // Gives the page time to be drawn, since the click goes to a position and not to the element.
    QTest::qWait(300);
}

void clickTheLink(TfrmWebPage& frame) {
    // The web view hands its input to a child widget, its focus proxy, so a click sent to the view
    // itself may not reach the page. The point (60, 40) lies inside the link's 400 by 120 block,
    // which starts at the page's corner.
    QWidget* target = frame.WebBrowser1->focusProxy() ? frame.WebBrowser1->focusProxy() : frame.WebBrowser1;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
}

} // namespace

TEST(TfrmWebPageTest, AClickOnALinkOfTheWebOriginPostsItsCommand) {
    LinkServer server;
    // The server's own address becomes the web origin, so the links of its page are accepted.
    WebDeploy deploy(server.address());
    PPDomainGlobleCommandSvr commands(nullptr, QStringLiteral("SVRGCM"));
    TfrmWebPage frame(nullptr);
    // As the browser's web-page items do: a view name opens the view, otherwise the command is
    // posted for the next idle moment.
    frame.OnLink = [&](TfrmWebPage* sender) {
        if (sender->LinkView.isEmpty() && !sender->LinkCommand.isEmpty())
            commands.PostExecuteCommand(nullptr, sender->LinkCommand, QString(), QString());
    };
    showPortal(frame, server);
    EXPECT_EQ(frame.WebBrowser1->title(), QStringLiteral("portal"));
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(frame.screen()->grabWindow(frame.winId()).save(QStringLiteral("screenshots/WebPageFrame.png")));
    clickTheLink(frame);
    for (int i = 0; i < 100 && commands.PostedCount() == 0; ++i)
        QTest::qWait(50);
    ASSERT_EQ(commands.PostedCount(), 1);
    // The command comes back as the same XML that linkPage() encoded.
    EXPECT_EQ(frame.LinkCommand, QString::fromUtf8(kCommands));
    EXPECT_EQ(frame.LinkView, QString());
    // The page stays where it was.
    EXPECT_EQ(frame.WebBrowser1->url(), QUrl(server.url("/portal")));
}

TEST(TfrmWebPageTest, AClickOnALinkOfAnotherOriginIsIgnored) {
    LinkServer server;
    // Same scheme and host as the server but another port, which is enough to make its page
    // foreign.
    WebDeploy deploy(QStringLiteral("http://127.0.0.1:1"));
    TfrmWebPage frame(nullptr);
    QStringList reported;
    int calls = 0;
    frame.OnLink = [&](TfrmWebPage*) { ++calls; };
    showPortal(frame, server);
    // Set after showPortal(), so the portal's own load isn't in reported. Assigning replaces any
    // hook already there, so this one must pass the address on to the frame for the link to be
    // judged and cancelled.
    frame.Page->OnBeforeNavigate = [&](const QString& address, bool& cancel) {
        reported << address;
        frame.WebBrowser1BeforeNavigate2(frame.Page->url(), address, cancel);
    };
    clickTheLink(frame);
    for (int i = 0; i < 100 && reported.isEmpty(); ++i)
        QTest::qWait(50);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].startsWith(QLatin1String("qv://"))) << reported[0].toStdString();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(frame.LinkCommand, QString());
    EXPECT_EQ(frame.WebBrowser1->url(), QUrl(server.url("/portal")));
}
