// Web pages in the browser over the sample's orders, against a local HTTP server: the address the
// first showing computes and opens (a template whose values are percent-encoded, an expression,
// URL when empty, never a page that is not http or https), later showings that keep the page,
// links that focus an item or queue commands, and the definitions that fail the view.
#include "BrowserTestWorld.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/dialogs/TfrmWebPage.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemWebPage.h"
#include "tests/LocalHttpServer.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include <mutex>

namespace {

// Serves every path with a small page and notes the paths asked for, with their queries.
class PageServer : public LocalHttpServer {
public:
    // The handler is registered before start(), so the first request already finds it. It runs on
    // the server's threads while the test reads the hits on its own, hence the lock.
    PageServer() {
        server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // The engine's own icon requests are not the page's.
            if (req.path != "/favicon.ico") {
                std::lock_guard<std::mutex> lock(mutex_);
                std::string query;
                // The parameters arrive already decoded, so "no=A%26x%3D1" is noted as
                // "?no=A&x=1", the same text that two separate parameters would give. A test that
                // cares about the encoding has to look at the address itself.
                for (const auto& [key, value] : req.params)
                    query += (query.empty() ? "?" : "&") + key + "=" + value;
                hits_ << QString::fromStdString(req.path + query);
            }
            res.set_content("<html><head><meta charset='utf-8'><title>订单</title></head><body>订单</body></html>",
                            "text/html; charset=utf-8");
        });
        start();
    }
    // Returns a copy made under the lock, so the caller can search it while further requests come
    // in.
    QStringList hits() {
        std::lock_guard<std::mutex> lock(mutex_);
        return hits_;
    }

private:
    std::mutex mutex_;
    QStringList hits_;
};

// Puts the page under test beside a second item, OTHER, which gives the tests somewhere to move
// the focus to and come back from.
QString pageView(const QString& attributes) {
    return QStringLiteral("<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"WEBPAGE\" ID=\"WEB\" "
                          "LABEL=\"网页\" %1/><ITEM TYPE=\"GRAPH\" ID=\"OTHER\" LABEL=\"别处\"/></ITEM></ITEM>")
        .arg(attributes);
}

// One view per kind of address or faulty definition. The server is a member and starts with the
// fixture, so its address is known by the time views() writes it into the definitions.
class WebPageTest : public BrowserWorld {
protected:
    // TEMPLATE is address text with an expression in braces, while the URLEXP of EXPR is an
    // expression as a whole. Both have a URL as well, so a hit on /plain would show that the
    // expression was passed over. EMPTY computes an empty text to reach that URL on purpose.
    std::vector<std::pair<QString, QString>> views() const override {
        const QString site = server_.address();
        const QString orders = QStringLiteral("DATASET=\".ORDER.BROWSEDS\" ALIAS=\"DEFAULT\" ");
        return {
            {QStringLiteral("PLAIN"), pageView(QStringLiteral("URL=\"%1/plain\"").arg(site))},
            // The first order's number and a text that would add a parameter of its own.
            {QStringLiteral("TEMPLATE"),
             pageView(orders + QStringLiteral("URL=\"%1/plain\" URLEXP=\"%1/order?no={ecode + &apos;&amp;x=1&apos;}"
                                              "\"")
                                   .arg(site))},
            {QStringLiteral("EXPR"),
             pageView(orders + QStringLiteral("URL=\"%1/plain\" URLEXP=\"&apos;%1/e/&apos; + ecode\"").arg(site))},
            {QStringLiteral("EMPTY"),
             pageView(orders + QStringLiteral("URL=\"%1/plain\" URLEXP=\"&apos;&apos;\"").arg(site))},
            {QStringLiteral("FILE"), pageView(QStringLiteral("URL=\"file:///etc/hostname\""))},
            {QStringLiteral("NOENTERPRISE"), pageView(QStringLiteral("DATASET=\"NOSUCH.ORDER.BROWSEDS\""))},
            {QStringLiteral("NOENTITY"), pageView(QStringLiteral("DATASET=\".NOSUCH.LIST\""))},
            {QStringLiteral("NOALIAS"), pageView(QStringLiteral("DATASET=\".ORDER.BROWSEDS\" ALIAS=\"NOSUCH\""))},
        };
    }
    // Gives null when WEB is missing or of another type, which the tests assert before they use
    // it.
    static PPDomainBrowserReqRes_ViewItemWebPage* page(PPDomainBrowserSvr* service) {
        return qobject_cast<PPDomainBrowserReqRes_ViewItemWebPage*>(
            resourceOf(service)->GetRoot()->FindItemByID(QStringLiteral("WEB")));
    }
    // The ID must exist in the view, since the item found is used without a check.
    static void focus(PPDomainBrowserSvr* service, const char* id) {
        PPDomainBrowserReqRes_ViewItem* item = resourceOf(service)->GetRoot()->FindItemByID(QLatin1String(id));
        item->FocusItem(item);
    }
    // Waits for the page to have finished loading what it was sent to.
    static bool loaded(PPDomainBrowserReqRes_ViewItemWebPage* item) {
        // The item must already have its web page. qWaitFor keeps the event loop running, which
        // the load depends on; the title comes from the server's HTML, so a page without one would
        // wait out the 30 seconds.
        QWebEngineView* view = item->GetWebPage()->WebBrowser1;
        return QTest::qWaitFor([&] { return view->url().isValid() && !view->title().isEmpty(); }, 30000);
    }

    PageServer server_;
};

} // namespace

TEST_F(WebPageTest, TheFirstShowingOpensTheComputedAddressAndLaterOnesKeepThePage) {
    const struct {
        const char* view;
        const char* hit;
    } cases[] = {
        {"PLAIN", "/plain"},
        {"TEMPLATE", "/order?no=SO202401-0001&x=1"},
        {"EXPR", "/e/SO202401-0001"},
        {"EMPTY", "/plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        PPDomainBrowserSvr* service = opened(QLatin1String(c.view));
        ASSERT_NE(service, nullptr);
        window->show();
        PPDomainBrowserReqRes_ViewItemWebPage* item = page(service);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->GetLoaded());
        ASSERT_NE(item->GetWebPage(), nullptr);
        ASSERT_TRUE(loaded(item));
        const QString first = item->GetAddress();
        // The list is searched for the whole path with its query, so an address that only begins
        // like the expected one does not match.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server_.hits().contains(QLatin1String(c.hit)); }, 10000))
            << server_.hits().join(' ').toStdString();
        // Counted after the first load, so that any request caused by leaving the item and
        // returning shows up as a difference.
        const int hits = int(server_.hits().size());
        focus(service, "OTHER");
        EXPECT_TRUE(item->GetPanel()->isHidden());
        focus(service, "WEB");
        EXPECT_FALSE(item->GetPanel()->isHidden());
        // A reload would reach the server a little later; without this pause the count could be
        // compared too early.
        QTest::qWait(200);
        EXPECT_EQ(item->GetAddress(), first);
        EXPECT_EQ(int(server_.hits().size()), hits);
    }
    // The value went into the address encoded: its '&' and '=' did not become a parameter.
    PPDomainBrowserReqRes_ViewItemWebPage* item = page(opened(QStringLiteral("TEMPLATE")));
    // The hit noted above reads the same for an encoded and a raw value, so the proof is here:
    // ecode + '&x=1' must appear with "%26" for '&' and "%3D" for '='.
    EXPECT_TRUE(item->GetAddress().endsWith(QLatin1String("/order?no=SO202401-0001%26x%3D1")))
        << item->GetAddress().toStdString();
}

TEST_F(WebPageTest, OnlyWebAddressesOpen) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("FILE"));
    ASSERT_NE(service, nullptr);
    PPDomainBrowserReqRes_ViewItemWebPage* item = page(service);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->GetLoaded());
    // A refused address does not fail the view: the item counts as loaded and its address stays
    // empty.
    EXPECT_EQ(item->GetAddress(), QString());
    const struct {
        const char* address;
        bool web;
    } cases[] = {{"http://127.0.0.1:8/a", true}, {" HTTPS://portal.example/x ", true}, {"file:///etc/hostname", false},
                 {"javascript:alert(1)", false}, {"qv://BrsReFresh", false},           {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(PPDomainBrowserReqRes_ViewItemWebPage::IsWebAddress(QLatin1String(c.address)), c.web) << c.address;
}

TEST_F(WebPageTest, AViewLinkFocusesItsItemAndACommandLinkQueuesItsCommands) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("PLAIN"));
    ASSERT_NE(service, nullptr);
    PPDomainBrowserReqRes_ViewItemWebPage* item = page(service);
    ASSERT_NE(item, nullptr);
    auto* commands = qobject_cast<PPDomainGlobleCommandSvr*>(Marketplace->GetPresentationMngr()->GlobleCommandSvr);
    ASSERT_NE(commands, nullptr);
    const QString refresh =
        QStringLiteral("<COMMANDS><CMD VERB=\"BrsReFresh\" DOMAIN=\".ENTERPRISE.VIEW\"/></COMMANDS>");
    // LinkView is looked at first. When it names an item, trimmed, that item gets the focus and
    // the commands are left out; they are queued only when it is empty.
    const struct {
        const char* view;
        QString command;
        const char* current;
        int posted;
    } cases[] = {
        {"NOSUCH", refresh, "WEB", 0}, // an unknown ID runs nothing, not even the commands
        {"", refresh, "WEB", 1},
        {" OTHER ", refresh, "OTHER", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        // Each row starts from WEB, whatever item the row before it left current.
        focus(service, "WEB");
        // The count runs on from row to row, so only the difference belongs to this link.
        const int before = commands->PostedCount();
        TfrmWebPage* frame = item->GetWebPage();
        // The link's two fields are set by hand and the handler called directly, so no real page
        // or click is needed.
        frame->LinkView = QLatin1String(c.view);
        frame->LinkCommand = c.command;
        item->WebPageLinkClicked(frame);
        EXPECT_EQ(currentID(service), QLatin1String(c.current));
        EXPECT_EQ(commands->PostedCount() - before, c.posted);
    }
}

TEST_F(WebPageTest, AnUnknownDataSetOrAliasFailsTheViewAndThePreviousStays) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("PLAIN"));
    ASSERT_NE(service, nullptr);
    // Kept as a pointer: after each failure the service must still hold this very request, not an
    // equal one opened again.
    PPDomainBrowserIReq* shown = service->GetCurReq();
    const struct {
        const char* view;
        // Parts of the messages, found with contains(): the full ERI, the entity's name or the
        // alias, enough to tell which step of resolving DATASET and ALIAS failed.
        const char* error;
    } cases[] = {{"NOENTERPRISE", "错误ERI，实体不存在NOSUCH.ORDER.BROWSEDS"},
                 {"NOENTITY", "无法获得实体定义NOSUCH"},
                 {"NOALIAS", "NOSUCH"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        const QString error = errorText([&] { run(service, QStringLiteral("BrsOpenView"), QLatin1String(c.view)); });
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        EXPECT_EQ(service->GetCurReq(), shown);
    }
}
