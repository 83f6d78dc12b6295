// The pop-up browser against pages of a local HTTP server: it reports each address before it
// goes there, a cancelled navigation never reaches the server, and script dialogs do not stop
// the page.
#include "client/base/dialogs/TPPBrowserPopup.h"
#include "tests/LocalHttpServer.h"

#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

namespace {

// Serves a few pages on 127.0.0.1 and notes the paths asked for.
class PageServer : public LocalHttpServer {
public:
    PageServer() {
        page("/notice", "<html><head><title>start</title></head><body><h1>通知</h1><p>库存不足:物料 A-100</p>"
                        "<script>alert('x'); confirm('y'); document.title = 'after';</script></body></html>");
        page("/jump", "<html><body><script>location.href = '/blocked';</script>jump</body></html>");
        page("/blocked", "<html><head><title>blocked</title></head></html>");
        start();
    }
    ~PageServer() { stop(); }
    QStringList asked() const {
        std::lock_guard<std::mutex> guard(lock_);
        return asked_;
    }

private:
    void page(const char* path, const char* html) {
        const std::string body = html;
        server().Get(path, [this, body](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> guard(lock_);
                asked_ << QString::fromStdString(req.path);
            }
            res.set_content(body, "text/html; charset=utf-8");
        });
    }
    mutable std::mutex lock_;
    QStringList asked_;
};

} // namespace

TEST(TPPBrowserPopupTest, ShowsThePageAndSwallowsScriptDialogs) {
    PageServer server;
    TPPBrowserPopup popup(nullptr);
    QStringList reported;
    popup.Page->OnBeforeNavigate = [&](const QString& address, bool&) { reported << address; };
    popup.resize(480, 320);
    popup.SetURL(server.url("/notice"));
    popup.SetURL(QStringLiteral("  ") + server.url("/NOTICE") + QStringLiteral(" ")); // the same: kept
    EXPECT_EQ(popup.GetURL(), server.url("/notice"));
    QSignalSpy loaded(popup.WebBrowser, &QWebEngineView::loadFinished);
    popup.show();
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(loaded.first().at(0).toBool());
    EXPECT_EQ(reported, QStringList{server.url("/notice")});
    // The alert and the confirmation returned at once, so the script ran on.
    QSignalSpy titled(popup.WebBrowser, &QWebEngineView::titleChanged);
    if (popup.WebBrowser->title() != QLatin1String("after")) {
        ASSERT_TRUE(titled.wait(10000));
    }
    EXPECT_EQ(popup.WebBrowser->title(), QStringLiteral("after"));
    QDir().mkpath(QStringLiteral("screenshots"));
    // The page is drawn by the engine outside the widget tree: the picture comes from the screen.
    QTest::qWait(500);
    EXPECT_TRUE(popup.screen()->grabWindow(popup.winId()).save(QStringLiteral("screenshots/BrowserPopup.png")));
}

TEST(TPPBrowserPopupTest, ACancelledNavigationNeverLeaves) {
    PageServer server;
    TPPBrowserPopup popup(nullptr);
    QStringList reported;
    popup.Page->OnBeforeNavigate = [&](const QString& address, bool& cancel) {
        reported << address;
        cancel = address.endsWith(QLatin1String("/blocked"));
    };
    popup.SetURL(server.url("/jump"));
    QSignalSpy loaded(popup.WebBrowser, &QWebEngineView::loadFinished);
    popup.show();
    ASSERT_TRUE(loaded.wait(30000));
    // The page's own redirect was asked about and refused.
    for (int i = 0; i < 50 && reported.size() < 2; ++i)
        QTest::qWait(100);
    EXPECT_EQ(reported, (QStringList{server.url("/jump"), server.url("/blocked")}));
    QTest::qWait(300);
    EXPECT_EQ(server.asked(), QStringList{QStringLiteral("/jump")});
}
