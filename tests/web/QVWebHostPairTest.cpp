// Two web hosts on one PostgreSQL database, as an operator runs them behind one reverse proxy:
// sessions are shared through their rows, a log-off on either ends the session on both, and
// saves through both at once keep every order, its lines and a number of its own.
#include "WebHostWorld.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

Json::Value restOn(const WebHost& host, const std::string& path, const httplib::Params& fields) {
    const httplib::Result r = host.client()->Post(("/QVHTTPLib" + path).c_str(), fields);
    if (!r || r->status != 200)
        return Json::Value();
    return parseJson(r->body);
}

QString loginOn(const WebHost& host) {
    return jsonText(restOn(
        host, "/connect",
        {{"asEnterpriseCode", "QVDEMO"}, {"asUserCode", "admin"}, {"asUserPass", "admin"}})["value"]["sessionid"]);
}

// The answer's result of a read of the order list under the session.
std::string readOn(const WebHost& host, const QString& session) {
    return restOn(host, "/exeRestfulCommand",
                  {{"asSessionID", session.toStdString()},
                   {"asERI", "QVDEMO.ORDER.BROWSEDS"},
                   {"asOperation", "get"},
                   {"asParams", "{}"}})["result"]
        .asString();
}

// The fixture of one host, and a second host of the same installation: the same deploy file,
// the same database.
class WebHostPairTest : public WebHostTest {
protected:
    void SetUp() override {
        WebHostTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(second.start());
        hosts = {&world->host, &second};
    }
    void TearDown() override {
        second.stop();
        WebHostTest::TearDown();
    }

    WebHost second;
    std::vector<WebHost*> hosts;
};

} // namespace

TEST_P(WebHostPairTest, LogOffOnEitherHostEndsTheSessionOnBoth) {
    const struct {
        int loginOn;
        bool usedOnOther;
        int logOffOn;
    } cases[] = {{0, true, 0}, {0, true, 1}, {0, false, 1}, {1, true, 0}, {1, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "login on " << c.loginOn << (c.usedOnOther ? ", used on the other" : "")
                                        << ", log-off on " << c.logOffOn);
        const WebHost& home = *hosts[std::size_t(c.loginOn)];
        const WebHost& other = *hosts[std::size_t(1 - c.loginOn)];
        const QString session = loginOn(home);
        ASSERT_FALSE(session.isEmpty());
        EXPECT_EQ(readOn(home, session), "ok");
        if (c.usedOnOther) {
            EXPECT_EQ(readOn(other, session), "ok");
        }
        EXPECT_EQ(restOn(*hosts[std::size_t(c.logOffOn)], "/disconnect",
                         {{"asEnterpriseCode", "QVDEMO"}, {"asSessionID", session.toStdString()}})["result"]
                      .asString(),
                  "ok");
        for (const WebHost* host : hosts)
            EXPECT_EQ(readOn(*host, session), "error");
    }
}

// A new order of two lines saved through the host under the session; the answer's result.
std::string saveOrderOn(const WebHost& host, const std::string& session, const std::string& memo) {
    const Json::Value answer =
        restOn(host, "/exeRestfulCommand",
               {{"asSessionID", session},
                {"asERI", "QVDEMO.ORDER.EDIT"},
                {"asOperation", "add"},
                {"asParams", R"({"ACTION":"NEW","DATASETS":[{"CODE":"DATA","DATA":[)"
                             R"({"__OPERATION":"add","customerid":"2","memo":")" +
                                 memo +
                                 R"("}]},{"CODE":"LINES","DATA":[)"
                                 R"({"__OPERATION":"add","lineno":"1","product":"P1","qty":"2"},)"
                                 R"({"__OPERATION":"add","lineno":"2","product":"P2","qty":"3"}]}]})"}});
    if (answer["result"].asString() != "ok")
        ADD_FAILURE() << answer.toStyledString();
    return answer["result"].asString();
}

TEST_P(WebHostPairTest, SavesThroughBothHostsKeepEveryOrder) {
    // The bill number's code has its row before the clients come: what is looked at here is the
    // two hosts drawing from it at once, not its first use.
    ASSERT_EQ(saveOrderOn(*hosts[0], loginOn(*hosts[0]).toStdString(), "first"), "ok");
    const int maxBefore = db->connect()->GetValue(QStringLiteral("select max(orderid) from t_order")).toInt();
    constexpr int kClientsPerHost = 16;
    constexpr int kOrdersPerClient = 3;
    std::atomic<int> saved{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 2 * kClientsPerHost; ++i)
        clients.emplace_back([&, i] {
            const std::string session = loginOn(*hosts[std::size_t(i % 2)]).toStdString();
            // Each save goes to the other host than the last one.
            for (int n = 0; n < kOrdersPerClient; ++n)
                if (saveOrderOn(*hosts[std::size_t((i + n) % 2)], session, "pair") == "ok")
                    ++saved;
        });
    for (std::thread& t : clients)
        t.join();
    constexpr int kOrders = 2 * kClientsPerHost * kOrdersPerClient;
    EXPECT_EQ(saved.load(), kOrders);
    const auto count = [&](const QString& sql) { return db->connect()->GetValue(sql.arg(maxBefore)).toInt(); };
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_order where orderid > %1 and memo = 'pair'")), kOrders);
    EXPECT_EQ(count(QStringLiteral("select count(distinct ecode) from t_order where orderid > %1 and memo = 'pair'")),
              kOrders);
    EXPECT_EQ(count(QStringLiteral("select count(*) from t_order o where orderid > %1 and "
                                   "(select count(*) from t_orderline l where l.orderid = o.orderid) <> 2")),
              0);
}

INSTANTIATE_TEST_SUITE_P(Engines, WebHostPairTest, ::testing::Values(TestEngine::PostgreSQL), engineName);
