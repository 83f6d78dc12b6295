// Timers of a data-set list over the sample's orders: their vocabulary, one-shot notifiers, the
// balloons of the records that meet a condition with the list's filter and cursor put back, the
// filter carried from one check to the next, pop-up pages, and checks that fail.
#include "BrowserTestWorld.h"
#include "tests/client/UserTestWorld.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSet.h"
#include "client/browse/browser/PPViewItemTimer.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

namespace {

const char* const listView = "<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"DATASET\" "
                             "ID=\"ORDERS\" LABEL=\"订单\" ERI=\".ORDER.BRSLIST\" ALIASES=\"DEFAULT\" "
                             "PATH=\"T\"/></ITEM></ITEM>";

class ViewItemTimerTest : public BrowserWorld {
protected:
    std::vector<std::pair<QString, QString>> views() const override {
        return {{QStringLiteral("LISTS"), QString::fromUtf8(listView)}};
    }
    void SetUp() override {
        BrowserWorld::SetUp();
        service = opened(QStringLiteral("LISTS"));
        orders = qobject_cast<PPDomainBrowserReqRes_ViewItemDataSet*>(
            resourceOf(service)->GetRoot()->FindItemByID(QStringLiteral("ORDERS")));
        ASSERT_NE(orders, nullptr);
    }
    std::unique_ptr<PPViewItemTimer> timer(const QString& text) {
        PCXML doc(text);
        return std::make_unique<PPViewItemTimer>(orders, doc.DocumentElement());
    }
    PPDataSetTimerNotfyByBalloon* balloon(PPViewItemTimer* t, int index = 0) {
        return qobject_cast<PPDataSetTimerNotfyByBalloon*>(t->Notifiers->Items(index));
    }
    PPDomainBrowserSvr* service = nullptr;
    PPDomainBrowserReqRes_ViewItemDataSet* orders = nullptr;
    ScriptedUserInstalled user;
};

TEST_F(ViewItemTimerTest, TheVocabularyMakesNotifiersOrFailsTheTimer) {
    const struct {
        const char* text;
        const char* error;
        int interval;
        int notifiers;
    } cases[] = {
        {"<TIMER INTERVAL=\" 5 \"><NOTIFY TYPE=\" fresher \"/><NOTIFY TYPE=\"Balloon\"/><OTHER/><NOTIFY "
         "TYPE=\"WEBPAGE\"/></TIMER>",
         "<no error>", 5, 3},
        {"<TIMER/>", "<no error>", 0, 0},
        {"<TIMER INTERVAL=\"1\"><NOTIFY TYPE=\"sms\"/></TIMER>", "{错误通知类型}sms", 0, 0},
        {"<TIMER INTERVAL=\"often\"/>", "'often' is not a valid integer value", 0, 0},
        {"<TIMER INTERVAL=\"1\"><NOTIFY TYPE=\"BALLOON\" LIFE=\"long\"/></TIMER>",
         "'long' is not a valid integer value", 0, 0},
    };
    for (const auto& c : cases) {
        std::unique_ptr<PPViewItemTimer> made;
        EXPECT_EQ(errorText([&] { made = timer(QString::fromUtf8(c.text)); }), QString::fromUtf8(c.error)) << c.text;
        if (!made)
            continue;
        EXPECT_EQ(made->Interval, c.interval) << c.text;
        EXPECT_EQ(made->Notifiers->Count(), c.notifiers) << c.text;
        EXPECT_TRUE(made->Enabled);
    }
    // Without an interval the marketplace's ticks never fire it.
    std::unique_ptr<PPViewItemTimer> never = timer(QStringLiteral("<TIMER><NOTIFY TYPE=\"BALLOON\"/></TIMER>"));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(never->isTimeOut());
    // A web page without a size opens 300 high and 500 wide.
    std::unique_ptr<PPViewItemTimer> page =
        timer(QStringLiteral("<TIMER><NOTIFY TYPE=\"WEBPAGE\" WIDTH=\"-1\"/></TIMER>"));
    auto* web = qobject_cast<PPDataSetTimerNotfyByWebPage*>(page->Notifiers->Items(0));
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->PageHeight, 300);
    EXPECT_EQ(web->PageWidth, 500);
}

TEST_F(ViewItemTimerTest, OneShotNotifiersActOnceAndATimerOfThemStops) {
    std::unique_ptr<PPViewItemTimer> once =
        timer(QStringLiteral("<TIMER INTERVAL=\"1\"><NOTIFY TYPE=\"FRESHER\" ONCE=\" true \"/></TIMER>"));
    std::unique_ptr<PPViewItemTimer> mixed = timer(QStringLiteral(
        "<TIMER INTERVAL=\"1\"><NOTIFY TYPE=\"FRESHER\" ONCE=\"TRUE\"/><NOTIFY TYPE=\"FRESHER\"/></TIMER>"));
    std::unique_ptr<PPViewItemTimer> empty = timer(QStringLiteral("<TIMER INTERVAL=\"1\"/>"));
    for (int i = 0; i < 3; ++i) {
        once->OnTimer(once.get());
        mixed->OnTimer(mixed.get());
        empty->OnTimer(empty.get());
    }
    EXPECT_EQ(once->Notifiers->Items(0)->Count, 1);
    EXPECT_FALSE(once->Enabled);
    EXPECT_EQ(mixed->Notifiers->Items(0)->Count, 1);
    EXPECT_EQ(mixed->Notifiers->Items(1)->Count, 3);
    EXPECT_TRUE(mixed->Enabled);
    EXPECT_FALSE(empty->Enabled);
    // The refresher retrieved the list.
    EXPECT_TRUE(orders->GetService()->GetHasData());
}

TEST_F(ViewItemTimerTest, BalloonsForTheRecordsThatMeetTheCondition) {
    // The third order's customer has no code: its record gives no balloon.
    exec(QStringLiteral("update t_customer set ecode = '' where customerid = 3"));
    std::unique_ptr<PPViewItemTimer> t = timer(QStringLiteral(
        "<TIMER INTERVAL=\"1\"><NOTIFY TYPE=\"BALLOON\" FIRSTTIME=\" each \" IDEXP=\"custcode\" TITLEEXP=\"ecode\" "
        "MESSAGEEXP=\"customername\" LIFE=\"7\" CLICKERI=\".ORDER.EDIT\" CLICKVERB=\"OPEN\" "
        "MONITORFILTER=\"&apos;amount &gt; 100&apos;\"/></TIMER>"));
    PPDomainDataSetSvr* list = orders->GetService();
    t->OnTimer(t.get());
    EXPECT_EQ(market.balloons, (QStringList{"QVDEMO.ORDER.EDIT|OPEN|C001|SO202401-0001|华北贸易有限公司|1|7|ORDERS",
                                            "QVDEMO.ORDER.EDIT|OPEN|C002|SO202401-0002|江南电子厂|1|7|ORDERS"}));
    // The pass went through every record; the cursor is back where the check's retrieval left it.
    EXPECT_EQ(list->GetDataSet()->GetDS()->recNo(), 1);
    EXPECT_EQ(list->GetDataSet()->GetFilter(), QString());
    EXPECT_TRUE(list->getEventEnabled());
    EXPECT_FALSE(list->GetControlsDisabled());
    // The monitor filter is carried to the next check, which looks at the current record only: the
    // first order over 100.
    EXPECT_EQ(balloon(t.get())->Filter, QStringLiteral("amount > 100"));
    market.balloons.clear();
    t->OnTimer(t.get());
    EXPECT_EQ(market.balloons, QStringList{"QVDEMO.ORDER.EDIT|OPEN|C002|SO202401-0002|江南电子厂|1|7|ORDERS"});
}

TEST_F(ViewItemTimerTest, APopUpPageInsteadOfABalloonAndAFailedCheckGoesOn) {
    std::unique_ptr<PPViewItemTimer> t = timer(QStringLiteral(
        "<TIMER INTERVAL=\"1\"><NOTIFY TYPE=\"WEBPAGE\" DURING=\"EACH\" CONDITION=\"amount &gt;= 800\" "
        "TITLEEXP=\"&apos;大额&apos;\" MESSAGEEXP=\"&apos;http://orders/&apos; + ecode\" HEIGHT=\"200\"/></TIMER>"));
    t->OnTimer(t.get());
    EXPECT_EQ(user.asked, QStringList{"web:大额:http://orders/SO202401-0002:200x500"});
    EXPECT_TRUE(market.balloons.isEmpty());
    // A condition that cannot be evaluated: the list is put back and the timer keeps firing.
    std::unique_ptr<PPViewItemTimer> bad = timer(QStringLiteral(
        "<TIMER INTERVAL=\"1\"><NOTIFY TYPE=\"BALLOON\" DURING=\"EACH\" CONDITION=\"nosuchname(\"/></TIMER>"));
    PPDomainDataSetSvr* list = orders->GetService();
    EXPECT_EQ(errorText([&] { bad->OnTimer(bad.get()); }), QStringLiteral("<no error>"));
    EXPECT_TRUE(bad->Enabled);
    EXPECT_TRUE(list->getEventEnabled());
    EXPECT_FALSE(list->GetControlsDisabled());
    EXPECT_EQ(list->GetDataSet()->GetFilter(), QString());
}

} // namespace
