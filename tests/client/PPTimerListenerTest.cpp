// Timer listeners driven by calling the tick handler, and the main window's timer switching and
// ticking.
#include "UserTestWorld.h"

#include "client/base/kernel/PPTimerListener.h"
#include "client/base/shell/TPPMDIForm.h"

#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

class CountingListener : public PPTimerListener {
public:
    CountingListener(int interval, bool enabled = true) : PPTimerListener(interval, enabled) {}
    void OnTimer(PPTimerListener* sender) override {
        EXPECT_EQ(sender, this);
        ++fired;
        if (action)
            action();
    }
    int fired = 0;
    std::function<void()> action;
};

class PPTimerListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The main window first, then the marketplace, as the program makes them.
        form = std::make_unique<TPPMDIForm>();
        market = std::make_unique<TestMarketplace>();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            market->Timer2Timer(form->Timer2);
    }
    TestProfile profile;
    std::unique_ptr<TPPMDIForm> form;
    std::unique_ptr<TestMarketplace> market;
};

} // namespace

TEST_F(PPTimerListenerTest, AListenerFiresEveryIntervalTicks) {
    const struct {
        int interval;
        int ticks;
        int fired;
        int count;
    } cases[] = {{3, 9, 3, 0}, {3, 10, 3, 1}, {1, 4, 4, 0}, {0, 5, 0, 0}, {-2, 5, 0, 0}};
    for (const auto& c : cases) {
        CountingListener listener(c.interval);
        ticks(c.ticks);
        EXPECT_EQ(listener.fired, c.fired) << c.interval << "/" << c.ticks;
        EXPECT_EQ(listener.GetTickCount(), c.count) << c.interval << "/" << c.ticks;
    }
}

TEST_F(PPTimerListenerTest, ADisabledListenerStopsCountingWhereItWas) {
    CountingListener listener(3);
    ticks(2);
    listener.Enabled = false;
    ticks(2);
    EXPECT_EQ(listener.GetTickCount(), 2);
    listener.Enabled = true;
    ticks(1);
    EXPECT_EQ(listener.fired, 1);
}

TEST_F(PPTimerListenerTest, ATickDuringARunningDispatchIsLostForAll) {
    CountingListener other(1);
    CountingListener busy(1);
    busy.action = [&] { ticks(1); }; // the listener lets the timer through, for instance with a dialog
    ticks(1);
    EXPECT_EQ(busy.fired, 1);
    EXPECT_EQ(other.fired, 1);
    ticks(1);
    EXPECT_EQ(other.fired, 2);
}

TEST_F(PPTimerListenerTest, ListenersGoingDuringTheDispatchAreNotSkippedPast) {
    auto first = std::make_unique<CountingListener>(1);
    auto second = std::make_unique<CountingListener>(1);
    CountingListener third(1);
    first->action = [&] { second.reset(); };
    ticks(1);
    EXPECT_EQ(third.fired, 1);
    EXPECT_EQ(market->GetTimerListenerCount(), 2);
    // An error of a listener passes on and the next tick runs again.
    third.action = [] { throw Exception(QStringLiteral("出错")); };
    EXPECT_THROW(ticks(1), Exception);
    third.action = nullptr;
    ticks(1);
    EXPECT_EQ(third.fired, 3);
}

TEST_F(PPTimerListenerTest, TheTimerRunsOnlyWhileListenersAreRegistered) {
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(form->Timer2->interval(), 1000);
    auto listener = std::make_unique<CountingListener>(5);
    EXPECT_TRUE(form->Timer2->isActive());
    EXPECT_TRUE(market->HasTimerListener(listener.get()));
    // After a login the timer waits for the next registration.
    market->OnAfterLogin(QStringLiteral("ENT1"));
    EXPECT_TRUE(market->getReady());
    EXPECT_FALSE(form->Timer2->isActive());
    CountingListener second(1);
    EXPECT_TRUE(form->Timer2->isActive());
    // The timer's own signal now reaches the dispatch.
    QMetaObject::invokeMethod(form->Timer2, "timeout", Qt::DirectConnection);
    EXPECT_EQ(second.fired, 1);
    listener.reset();
    EXPECT_TRUE(form->Timer2->isActive());
    market->UnRegTimerListener(&second);
    EXPECT_FALSE(form->Timer2->isActive());
    EXPECT_EQ(errorText([&] { market->UnRegTimerListener(&second); }), QStringLiteral("没有发现指定的对象"));
}

TEST_F(PPTimerListenerTest, MainWindowCaptionsFollowTheLanguage) {
    profile.writePresentation(QStringLiteral("<ATTRIBUTE CODE='LANGUAGE'><I CODE='文件' en='File'/></ATTRIBUTE>"));
    ASSERT_EQ(market->Load(), 1);
    market->setLanguage(QStringLiteral("en"));
    market->OnAfterLogin(QStringLiteral("ENT1"));
    EXPECT_EQ(form->mn_File->title(), QStringLiteral("File(&F)"));
    EXPECT_EQ(form->mn_Help->title(), QStringLiteral("帮助(&H)"));
}

// The main window's timer, ticking: a listener whose tick raises has its error shown in the system
// message window, nothing is thrown through the timer, and the listeners tick on.
TEST_F(PPTimerListenerTest, AListenerThatRaisesIsShownAndTheTimerTicksOn) {
    Installed<ScriptedUser> user;
    market->OnAfterLogin(QString());
    form->Timer2->setInterval(1);
    CountingListener listener(1);
    listener.action = [&] {
        if (listener.fired == 1)
            throw Exception(QStringLiteral("任务失败"));
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return listener.fired >= 3; }));
    EXPECT_EQ(user.asked, QStringList{QStringLiteral("sys:任务失败")});
    EXPECT_TRUE(market->GetErrorLog()->Text().contains(QStringLiteral("任务失败")));
}
