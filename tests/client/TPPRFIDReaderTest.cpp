// The RFID reader frame against a reader service on this machine: inventory, counting, getting the
// tags; an error reply returns the frame to idle; a read-only frame stays unusable.
#include "ClientTestWorld.h"
#include "tests/LocalHttpServer.h"

#include "client/base/formats/TPPRFIDReader.h"
#include "core/base/PCStringList.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <httplib.h>

#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Answers each request from the queue of its param ("ok" with the message), or an error reply
// when the queue holds "!" + message.
class ReaderService : public LocalHttpServer {
public:
    ReaderService() {
        server().Post("/rfid", [this](const httplib::Request& request, httplib::Response& response) {
            // httplib runs this handler on a thread of its own, so the queues and the request log
            // are shared with the test and touched only under the lock.
            std::lock_guard<std::mutex> guard(lock_);
            const std::string param = request.get_param_value("param");
            got_ << QString::fromStdString(param);
            std::string message;
            // A param with nothing queued gets an "ok" reply with an empty message, so tests need
            // not prepare answers for clear, inventory or get.
            if (auto& queue = answers_[param]; !queue.empty()) {
                message = queue.front();
                queue.pop_front();
            }
            // "!abc" becomes result "fail" with message "abc". The success result is sent as " OK
            // ", so the frame has to cope with blanks and capitals.
            const bool failed = !message.empty() && message[0] == '!';
            response.set_content(std::string("{\"result\":\"") + (failed ? "fail" : " OK ") + "\",\"message\":\"" +
                                     (failed ? message.substr(1) : message) + "\"}",
                                 "application/json; charset=utf-8");
        });
        start();
    }
    // Stops the server before the lock and queues are destroyed; the base destructor would run
    // only after they are gone.
    ~ReaderService() { stop(); }
    QString url() const { return LocalHttpServer::url("/rfid"); }
    void answer(const std::string& param, const std::string& message) {
        std::lock_guard<std::mutex> guard(lock_);
        answers_[param].push_back(message);
    }
    QStringList got() {
        std::lock_guard<std::mutex> guard(lock_);
        // Hands over the log and empties it, so each check sees only the requests made since the
        // previous one.
        return std::exchange(got_, {});
    }

private:
    std::mutex lock_;
    std::map<std::string, std::deque<std::string>> answers_;
    QStringList got_;
};

class RFIDWorld : public ::testing::Test {
protected:
    void SetUp() override {
        frame.setURL(service.url());
        frame.OnCountEnd = [this](int count) {
            counts << count;
            // Once true it stays true, so a single count callback that finds the timer running is
            // enough to fail the check at the end. The timer has to rest during a request so that
            // ticks cannot overlap.
            timerDuringRequest = timerDuringRequest || frame.Timer1->isActive();
        };
        // The list is turned into text inside the callback, so no pointer to it is kept
        // afterwards.
        frame.OnGetterEnd = [this](PCStringList* tags) { batches << tags->GetSeparatorString(); };
    }
    TestProfile profile;
    TestMarketplace market;
    // Outlives the frame, which is declared after it and therefore destroyed first.
    ReaderService service;
    TPPRFIDReader frame{nullptr};
    QList<int> counts;
    QStringList batches;
    bool timerDuringRequest = false;
};

} // namespace

TEST_F(RFIDWorld, InventoryCountsThenGetsTheTrimmedTags) {
    EXPECT_EQ(frame.getStatus(), 0);
    EXPECT_EQ(frame.cb_Ok->text(), QStringLiteral("盘点"));
    frame.cb_Ok->click();
    EXPECT_EQ(service.got(), (QStringList{QStringLiteral("clear"), QStringLiteral("inventory")}));
    EXPECT_EQ(frame.getStatus(), 1);
    EXPECT_EQ(frame.cb_Ok->text(), QStringLiteral("确定"));
    EXPECT_TRUE(frame.Timer1->isActive());
    service.answer("count", "");
    service.answer("count", "3");
    // Ticks are called by hand, so the test neither waits for the timer interval nor depends on
    // it. An empty count reply reads as 0, the next one as 3.
    frame.Timer1Timer();
    EXPECT_EQ(frame.lb_count->text(), QStringLiteral("0"));
    frame.Timer1Timer();
    EXPECT_EQ(frame.lb_count->text(), QStringLiteral("3"));
    EXPECT_EQ(counts, (QList<int>{0, 3}));
    EXPECT_FALSE(timerDuringRequest);
    EXPECT_TRUE(frame.Timer1->isActive());
    // The second click moves from counting to fetching: "get" is sent and the button is locked
    // until the tags have arrived.
    frame.cb_Ok->click();
    EXPECT_EQ(frame.getStatus(), 2);
    EXPECT_FALSE(frame.cb_Ok->isEnabled());
    // Counted tags still on their way: the frame waits.
    service.answer("tags", "");
    // With 3 tags counted, the empty reply before this one keeps the frame in status 2. This one
    // ends the round, and its blanks are trimmed: " E200, E201 ,E202" is reported as
    // E200~E201~E202.
    service.answer("tags", " E200, E201 ,E202");
    frame.Timer1Timer();
    EXPECT_EQ(frame.getStatus(), 2);
    EXPECT_TRUE(batches.isEmpty());
    frame.Timer1Timer();
    EXPECT_EQ(batches, QStringList{QStringLiteral("E200~E201~E202")});
    EXPECT_EQ(frame.getStatus(), 0);
    EXPECT_FALSE(frame.Timer1->isActive());
    EXPECT_EQ(frame.cb_Ok->text(), QStringLiteral("盘点"));
    EXPECT_TRUE(frame.cb_Ok->isEnabled());
    EXPECT_EQ(service.got(), (QStringList{QStringLiteral("count"), QStringLiteral("count"), QStringLiteral("get"),
                                          QStringLiteral("tags"), QStringLiteral("tags")}));
}

TEST_F(RFIDWorld, NothingCountedEndsAtOnceWithAnEmptyList) {
    frame.cb_Ok->click();
    frame.cb_Ok->click();
    // No count tick has run, so the count is still 0 and an empty tags reply is final here, unlike
    // after a count of 3.
    frame.Timer1Timer();
    EXPECT_EQ(batches, QStringList{QString()});
    EXPECT_EQ(frame.getStatus(), 0);
}

TEST_F(RFIDWorld, AnErrorReplyReturnsTheFrameToIdle) {
    const struct {
        const char* name;
        // Left empty for the last row, where the count request succeeds but its message is not a
        // number.
        std::string param; // the request that fails
        int clicks;        // before the tick
    } cases[] = {{"inventory", "inventory", 1}, {"count", "count", 1}, {"tags", "tags", 2}, {"not a number", "", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window to earlier rows is closed here: the message checked below must come from this
        // row.
        market.messages.clear();
        if (c.param.empty())
            service.answer("count", "三");
        else
            service.answer(c.param, "!读写器未连接");
        // Clicks only while the status matches the step: status 0 for the first click, 1 for the
        // second. The "tags" row thus reaches status 2, while the "inventory" row fails on its
        // click and is back at 0.
        for (int i = 0; i < c.clicks && frame.getStatus() == i; ++i)
            frame.cb_Ok->click();
        // An inventory failure has already ended the round, so only the other rows need a tick to
        // send their failing request.
        if (frame.getStatus() != 0)
            frame.Timer1Timer();
        EXPECT_EQ(frame.getStatus(), 0);
        EXPECT_FALSE(frame.Timer1->isActive());
        EXPECT_EQ(frame.cb_Ok->text(), QStringLiteral("盘点"));
        ASSERT_FALSE(market.messages.isEmpty());
        EXPECT_TRUE(market.messages.last().contains(c.param.empty() ? QStringLiteral("三")
                                                                    : QStringLiteral("调用错误读写器未连接")))
            << market.messages.last().toStdString();
        // Discards this row's requests so the log does not grow across rows.
        service.got();
    }
}

TEST_F(RFIDWorld, AReadOnlyFrameKeepsItsButtonDisabled) {
    frame.cb_Ok->click();
    // Switching to read-only in the middle of a count must also end the round, not just disable
    // the button.
    frame.setReadOnly(true);
    EXPECT_EQ(frame.getStatus(), 0);
    EXPECT_FALSE(frame.Timer1->isActive());
    EXPECT_FALSE(frame.cb_Ok->isEnabled());
    // Reset clears the count but must not bring the button back; only leaving read-only does.
    frame.reset->click();
    EXPECT_FALSE(frame.cb_Ok->isEnabled());
    EXPECT_EQ(frame.lb_count->text(), QStringLiteral("0"));
    frame.setReadOnly(false);
    EXPECT_TRUE(frame.cb_Ok->isEnabled());
}
