// The tray balloon queue after a real start: messages shown one after another by the ticks of the
// marketplace timer, and a click on the balloon shown last running its commands or focusing its
// browser item. The offscreen platform has no system tray, so these runs also show that the
// queue drains without one.
#include "ProgramWorld.h"

#include "client/base/kernel/PPBrowserFocus.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/program/PPBaloonItemTimer.h"
#include "client/program/TECMainForm.h"

namespace {

// Notes the items asked for in place of the browser page.
class RecordingBrowser : public PPBrowserFocus {
public:
    void FocusItemByID(const QString& id) override { focused << id; }
    QStringList focused;
};

class BalloonWorld : public ProgramWorld {
protected:
    void SetUp() override {
        ProgramWorld::SetUp();
        scriptLogin(QStringLiteral("admin"), QStringLiteral("admin"));
        ASSERT_TRUE(StartProgram()) << user.asked.join(QLatin1Char('\n')).toStdString();
        queue = static_cast<ECMarketplace*>(Marketplace)->BalloonQueue();
        ASSERT_NE(queue, nullptr);
        ASSERT_TRUE(Marketplace->HasTimerListener(queue));
        page = dynamic_cast<PPDomainBrowserSvr*>(Marketplace->BrowserSvr);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override {
        if (Marketplace)
            Marketplace->BrowserSvr = nullptr;
        ProgramWorld::TearDown();
    }
    void post(const QString& eri, const QString& commands, const QString& ids, const QString& title, int timeOut,
              const QString& focus = QString()) {
        Marketplace->PostBalloonMessage(eri, commands, ids, title, QStringLiteral("正文") + title, 3, timeOut, focus);
    }
    // Ticks the marketplace timer until the title shows (the tick number from 1; 0 when not within
    // the limit).
    int ticksUntil(const QString& title, int limit = 20) {
        for (int tick = 1; tick <= limit; ++tick) {
            Marketplace->Timer2Timer(nullptr);
            if (ECMainForm->TrayIcon->BalloonTitle == title)
                return tick;
        }
        return 0;
    }
    PPBaloonItemTimer* queue = nullptr;
    PPDomainBrowserSvr* page = nullptr; // the enterprise sheet's browser page
};

} // namespace

TEST_F(BalloonWorld, MessagesShowOneAfterAnotherAsTheirTimeoutsSay) {
    EXPECT_FALSE(queue->Enabled);
    post(QString(), QString(), QString(), QStringLiteral("一"), 5);
    post(QString(), QString(), QString(), QStringLiteral("二"), 3);
    post(QString(), QString(), QString(), QStringLiteral("三"), 4);
    EXPECT_TRUE(queue->Enabled);
    // The first at the next tick, the next one second after the shown one's time ran out.
    const struct {
        const char* title;
        int ticks;
        bool enabledAfter;
    } steps[] = {{"一", 1, true}, {"二", 6, true}, {"三", 4, false}};
    for (const auto& s : steps) {
        const QString title = QString::fromUtf8(s.title);
        EXPECT_EQ(ticksUntil(title), s.ticks) << s.title;
        EXPECT_EQ(ECMainForm->TrayIcon->BalloonText, QStringLiteral("正文") + title);
        EXPECT_EQ(queue->Enabled, s.enabledAfter) << s.title;
        ASSERT_NE(queue->CurrentMessage(), nullptr);
        EXPECT_EQ(queue->CurrentMessage()->Title, title);
        // Every balloon is an information one, whatever kind was posted.
        EXPECT_EQ(ECMainForm->TrayIcon->BalloonIcon, QSystemTrayIcon::Information);
    }
    EXPECT_EQ(ECMainForm->TrayIcon->BalloonTimeOut, 4000);
    EXPECT_EQ(queue->QueuedCount(), 0);
    // A quiet queue shows the next message at the next tick, whatever interval the last run left.
    post(QString(), QString(), QString(), QStringLiteral("四"), 9);
    EXPECT_EQ(ticksUntil(QStringLiteral("四")), 1);
    EXPECT_FALSE(queue->Enabled);
}

TEST_F(BalloonWorld, AClickActsOnTheMessageShownLast) {
    RecordingBrowser browser;
    Marketplace->BrowserSvr = &browser;
    const struct {
        const char* eri;
        const char* commands;
        const char* ids;
        const char* focus;
        int views; // the views each click opens on the view's page ("BrsOpenView")
        QStringList focused;
    } cases[] = {
        {"QVDEMO.ENTERPRISE.VIEW", "BrsRefresh~BrsOpenView", "1~2~3", "", 1, {}},
        {" ", "BrsRefresh", "7", " 42 ", 0, {QStringLiteral("42")}},
        {"", "", "", "", 0, {}},
        // An enterprise that is not logged in: ignored.
        {"NOSUCH.ENTERPRISE.VIEW", "BrsOpenView", "1", "9", 0, {}},
    };
    for (const auto& c : cases) {
        browser.focused.clear();
        const int views = page->GetReqCount();
        post(QString::fromUtf8(c.eri), QString::fromUtf8(c.commands), QString::fromUtf8(c.ids), QStringLiteral("消息"),
             1, QString::fromUtf8(c.focus));
        ASSERT_EQ(ticksUntil(QStringLiteral("消息")), 1) << c.eri;
        // Clicked twice: the balloon has faded by the second, which still acts on the same message.
        ECMainForm->TrayIcon->BalloonClicked();
        ECMainForm->TrayIcon->BalloonClicked();
        QStringList focused = c.focused;
        focused += c.focused;
        EXPECT_EQ(page->GetReqCount(), views + 2 * c.views) << c.eri;
        EXPECT_EQ(browser.focused, focused) << c.eri;
        ECMainForm->TrayIcon->BalloonTitle.clear();
    }
}

TEST_F(BalloonWorld, WithoutAnOpenSheetAClickDoesNothing) {
    RecordingBrowser browser;
    Marketplace->BrowserSvr = &browser;
    auto* manager = Marketplace->GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"));
    ASSERT_NE(manager, nullptr);
    auto* sheet = qobject_cast<PPDomainSheetSvr*>(manager->getSheetSvr());
    ASSERT_NE(sheet, nullptr);
    PPDomainMDIFrmSvr::DiscardSheet(sheet, sheet->GetWindow());
    QCoreApplication::processEvents();
    ASSERT_EQ(PPMDIForm->MDIChildCount(), 0);
    const struct {
        const char* eri;
        const char* commands;
        const char* focus;
    } cases[] = {{"", "", "42"}, {"QVDEMO.ENTERPRISE.VIEW", "BrsOpenView", ""}};
    for (const auto& c : cases) {
        post(QString::fromUtf8(c.eri), QString::fromUtf8(c.commands), QStringLiteral("1"), QStringLiteral("无窗口"), 1,
             QString::fromUtf8(c.focus));
        ASSERT_EQ(ticksUntil(QStringLiteral("无窗口")), 1);
        ECMainForm->TrayIcon->BalloonClicked();
        ECMainForm->TrayIcon->BalloonTitle.clear();
    }
    EXPECT_TRUE(browser.focused.isEmpty());
    // No page came back for the command.
    EXPECT_EQ(PPMDIForm->MDIChildCount(), 0);
}
