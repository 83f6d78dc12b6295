// HTTP calls of the marketplace against a local HTTP server: the JSON answers, the form fields and
// the deployment server's operations as the enterprise's definition configures them.
#include "UserTestWorld.h"
#include "tests/LocalHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <httplib.h>

#include <mutex>
#include <thread>

namespace {

// Answers every POST with the body set for its path and notes the form fields of each call.
class FormServer : public LocalHttpServer {
public:
    // One recorded request, held as plain copies, so a test can look at it after the handler has
    // returned and the request object is gone.
    struct Call {
        QString path;
        std::map<std::string, std::string> fields;
        QString field(const char* name) const {
            const auto it = fields.find(name);
            return it == fields.end() ? QStringLiteral("<none>") : QString::fromStdString(it->second);
        }
    };

    // The handler is registered before start(), so no request can arrive while the route is still
    // missing. The pattern matches every path.
    FormServer() {
        server().Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // httplib runs handlers on its own worker threads while the test thread sets answers
            // and copies the calls. This one lock covers body_, status_ and calls_.
            std::lock_guard<std::mutex> guard(lock_);
            Call call{QString::fromStdString(req.path), {}};
            // req.params holds the pairs of the query string together with those of the form body.
            // A name that comes twice keeps its last value here.
            for (const auto& [name, value] : req.params)
                call.fields[name] = value;
            calls_.push_back(call);
            res.status = status_;
            res.set_content(body_.toStdString(), "application/json; charset=utf-8");
        });
        start();
    }
    // Stops the server while the lock and the call list still exist. The members are destroyed
    // right after this body and before the base class's destructor runs, which would be too late
    // for a handler that is still using them.
    ~FormServer() { stop(); }
    // There is one body and one status for all paths. They stay in force for every later POST
    // until the next answer().
    void answer(const QString& body, int status = 200) {
        std::lock_guard<std::mutex> guard(lock_);
        body_ = body;
        status_ = status;
    }
    // Returns a copy made under the lock, so the caller can walk through it while the server goes
    // on recording.
    std::vector<Call> calls() const {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }

private:
    mutable std::mutex lock_;
    QString body_;
    int status_ = 200;
    std::vector<Call> calls_;
};

// Text that is not a JSON object gives an empty object instead of an error, so a damaged field
// shows up as a mismatch with the expected object.
QJsonObject json(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// A param the web broker's way: "+" for blanks and %XX, decoded once more by the server.
QJsonObject encodedJson(const QString& param) {
    QString text = param;
    // The plus signs must go before the percent decoding. "a%2Bb+c" becomes "a+b c"; in the other
    // order the decoded plus would turn into a blank as well.
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return json(QUrl::fromPercentEncoding(text.toUtf8()));
}

// The systemid is the fixed text "2" and not the SYSTEMID of the SRP node; that one travels as the
// id of the param.
QJsonObject info(const char* dpl, const char* path, const char* operation) {
    return QJsonObject{{"deploymentid", dpl}, {"systemid", "2"}, {"path", path}, {"operation", operation}};
}

class MarketplaceHttpTest : public ::testing::Test {
protected:
    // The enterprise QVDEMO with a DEFAULT definition holding the deployment nodes given.
    static void enterprise(PPMarketplace& market, const QString& nodes) {
        auto* demo = new TestManagerCOMP(&market);
        demo->setCode(QStringLiteral("QVDEMO"));
        demo->addEntity(QStringLiteral("ENTERPRISE"),
                        QStringLiteral("<ENTITY><ATTRIBUTE CODE='DEFAULT'>%1</ATTRIBUTE></ENTITY>").arg(nodes));
        // A marketplace takes each manager code only once, so a test that wants a second QVDEMO
        // definition needs another marketplace.
        market.RegisterMDM(demo);
    }
    // The URL leads to this fixture's server, so the calls can be recorded. The other values test
    // how they are read: the blank in "S 9" has to survive the encoding, "k&amp;ey" has to arrive
    // as "k&ey", and " true " has to count as true despite its blanks.
    QString srp(const char* dpl = "D1") const {
        return QStringLiteral("<SRP URL='%1' DPLID='%2' SYSTEMID='S 9' KEY='k&amp;ey' RELOAD=' true '/>")
            .arg(server.url("/srp"), QString::fromLatin1(dpl));
    }

    // Declared first, so the profile's folders exist before the marketplace is made and until it
    // is gone; the marketplace's constructor already works with the user folder.
    TestProfile profile;
    TestMarketplace market;
    ScriptedUserInstalled user;
    FormServer server;
};

} // namespace

// Each body goes through both calls. For a good answer HttpCall returns the message and
// HttpCallSrp the returnvalue, which may be missing and then reads as empty. For a bad one both
// raise the same text. " OK " in the first row shows that case and outer blanks of the result do
// not matter.
TEST_F(MarketplaceHttpTest, AnswersAreReadFromTheirJson) {
    const struct {
        const char* body;
        int status;
        const char* message;     // HttpCall's answer, or its error
        const char* returnValue; // HttpCallSrp's answer, or its error
    } cases[] = {
        {R"({"result":" OK ","message":"done","returnvalue":"rv"})", 200, "done", "rv"},
        {R"({"result":"ok","message":"done"})", 200, "done", ""},
        {R"({"result":"fail","message":"x"})", 200, "调用错误x", "调用错误x"},
        {R"({"result":"fail"})", 200, "调用错误", "调用错误"},
        {R"({"message":"x"})", 200, "没有结果对象", "没有结果对象"},
        {"  <b>not json</b>\n", 200, "<b>not json</b>", "<b>not json</b>"},
        {R"({"result":"ok"})", 500, "HTTP/1.1 500 Internal Server Error", "HTTP/1.1 500 Internal Server Error"},
    };
    for (const auto& c : cases) {
        server.answer(QString::fromUtf8(c.body), c.status);
        // The list of shown boxes grows from call to call, so it is emptied before each call whose
        // boxes are compared.
        user.asked.clear();
        QString message;
        try {
            message = market.HttpCall(server.url("/rfid"), {QStringLiteral("a=1")});
        } catch (const Exception& e) {
            message = e.message();
            // An error is shown first, then passed on.
            EXPECT_EQ(user.asked, QStringList{QStringLiteral("box:%1:%2:0").arg(QString(), message)}) << c.body;
        }
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.body;
        user.asked.clear();
        // If HttpCallSrp raises, message is not assigned and still holds HttpCall's text. The next
        // line therefore uses message only when errorText reports "<no error>", and the error text
        // otherwise.
        const QString srp = errorText([&] { message = market.HttpCallSrp(server.url("/srp"), {}); });
        EXPECT_EQ(srp == QLatin1String("<no error>") ? message : srp, QString::fromUtf8(c.returnValue)) << c.body;
        // Unlike HttpCall, HttpCallSrp shows no box for an error; it only raises.
        EXPECT_TRUE(user.asked.isEmpty()) << c.body;
    }
}

TEST_F(MarketplaceHttpTest, FormFieldsArriveAsNamedValues) {
    server.answer(QStringLiteral(R"({"result":"ok","message":"done"})"));
    // The URL brings a query of its own, which has to arrive next to the fields. In "expr=a=b&c"
    // only the first "=" separates name and value, and the "&" must be encoded or it would start
    // another field.
    market.HttpCall(server.url("/rfid?x=1"),
                    {QStringLiteral("code=A 1"), QStringLiteral("expr=a=b&c"), QStringLiteral("name=中文")});
    // Ends the test if nothing arrived, since taking element 0 of an empty vector is undefined.
    ASSERT_EQ(server.calls().size(), 1u);
    // Taken by value: calls() returns a temporary vector, and a pointer or iterator into it would
    // dangle after this statement.
    const FormServer::Call call = server.calls()[0];
    EXPECT_EQ(call.path, QStringLiteral("/rfid"));
    EXPECT_EQ(call.field("code"), QStringLiteral("A 1"));
    EXPECT_EQ(call.field("expr"), QStringLiteral("a=b&c"));
    EXPECT_EQ(call.field("name"), QStringLiteral("中文"));
    EXPECT_EQ(call.field("x"), QStringLiteral("1"));
    // No server there: the connection's error, shown and raised.
    const QString closed = QStringLiteral("http://127.0.0.1:1/x");
    EXPECT_TRUE(errorText([&] { market.HttpCall(closed, {}); }).startsWith(QStringLiteral("无法连接")));
    // The list was not cleared after the successful call, so a count of one also shows that the
    // success opened no box.
    EXPECT_EQ(user.asked.size(), 1);
}

// Five operations run against one definition, and their requests are compared afterwards in the
// order of the calls. Four go to the SRP address, the syn call to the SRPDEPLOY address.
TEST_F(MarketplaceHttpTest, DeploymentServerCallsCarryInfoAndParam) {
    enterprise(market,
               srp() + QStringLiteral("<SRPDEPLOY URL='%1' DPLID='D2' SYSTEMID='S2'/>").arg(server.url("/deploy")));
    EXPECT_TRUE(market.hasSrp(QStringLiteral("qvdemo")));
    EXPECT_TRUE(market.reloadSrp(QStringLiteral("QVDEMO")));
    server.answer(QStringLiteral(R"({"result":"ok","returnvalue":"<REPORT/>"})"));

    EXPECT_EQ(market.HttpCallSrpMetaInfo(QStringLiteral("QVDEMO")), QStringLiteral("<REPORT/>"));
    // The true adds id2 = "1" to the param. The next call passes false, which leaves id2 out, and
    // its null definition travels as an empty code.
    market.HttpCallSrpUpdateMeta(QStringLiteral("QVDEMO"), QStringLiteral("<ENTERPRISE>定义 & 1</ENTERPRISE>"), true);
    market.HttpCallSrpUpdateMeta(QStringLiteral("QVDEMO"), QString(), false);
    market.HttpCallSrpSynMeta(QStringLiteral("QVDEMO"), QStringLiteral("同步"));
    EXPECT_EQ(market.HttpCallSrpExportJasper(QStringLiteral("QVDEMO"), QStringLiteral("QVDEMO.ORDER.LIST"),
                                             QStringLiteral("F1")),
              QStringLiteral("<REPORT/>"));

    const std::vector<FormServer::Call> calls = server.calls();
    ASSERT_EQ(calls.size(), 5u);
    const char* manager = "SYSTEM.DEPLOYMENT_SYSTEMMNGR";
    EXPECT_EQ(calls[0].path, QStringLiteral("/srp"));
    EXPECT_EQ(calls[0].field("param"), QStringLiteral("S 9"));
    // The first call sends the bare SYSTEMID as its param and no encode field. The four others
    // send a URL-encoded JSON object and say so with encode = 1.
    EXPECT_EQ(calls[0].field("encode"), QStringLiteral("<none>"));
    EXPECT_EQ(json(calls[0].field("info")), info("D1", manager, "inf"));

    // The rows stand for calls 1 to 4. In the syn row the info and the id still come from the SRP
    // node (D1, "S 9"), while the address, DPLID and SYSTEMID of the SRPDEPLOY node travel as
    // code, id1 and id2.
    const struct {
        const char* path;
        QJsonObject info;
        QJsonObject param;
    } posted[] = {
        {"/srp",
         info("D1", manager, "set"),
         {{"id", "S 9"}, {"id1", "1"}, {"code", "<ENTERPRISE>定义 & 1</ENTERPRISE>"}, {"id2", "1"}, {"code1", "k&ey"}}},
        {"/srp", info("D1", manager, "set"), {{"id", "S 9"}, {"id1", "1"}, {"code", ""}, {"code1", "k&ey"}}},
        {"/deploy",
         info("D1", manager, "syn"),
         {{"id", "S 9"}, {"code", server.url("/deploy")}, {"id1", "D2"}, {"id2", "S2"}, {"code1", "同步"}}},
        {"/srp",
         info("D1", "SYSTEM.DEPLOYMENT_SYSTEMMNGR:DATASET_TEMPLATE", "export"),
         {{"id", "S 9"}, {"code", "QVDEMO.ORDER.LIST"}, {"code1", "k&ey"}, {"code2", "F1"}}},
    };
    for (size_t i = 0; i < std::size(posted); ++i) {
        // Call 0 was checked above, so row i belongs to call i + 1; row 0 is the set call with
        // id2.
        const FormServer::Call& call = calls[i + 1];
        EXPECT_EQ(call.path, QString::fromLatin1(posted[i].path)) << i;
        EXPECT_EQ(call.field("encode"), QStringLiteral("1")) << i;
        EXPECT_EQ(json(call.field("info")), posted[i].info) << i;
        // httplib has already undone the form's encoding, so encodedJson removes the second layer.
        // Objects are compared, which makes the order of the keys irrelevant.
        EXPECT_EQ(encodedJson(call.field("param")), posted[i].param) << i;
        // The param travels URL-encoded: no blank, quote or brace is left in it.
        EXPECT_FALSE(call.field("param").contains(QRegularExpression(QStringLiteral("[ \"{}&<]")))) << i;
    }
}

TEST_F(MarketplaceHttpTest, AnUnconfiguredDeploymentSendsNothing) {
    // A DPLID of blanks counts like a missing SRP node. The flag reload is also the expected
    // answer of hasSrp, as only the last row has a usable node.
    const struct {
        const char* name;
        QString nodes;
        bool reload;
    } cases[] = {
        {"blank DPLID", srp("   "), false},
        {"no SRP", QString(), false},
        {"no SRPDEPLOY", srp(), true},
    };
    for (const auto& c : cases) {
        TestMarketplace fresh; // a marketplace of its own for each enterprise definition
        enterprise(fresh, c.nodes);
        EXPECT_EQ(fresh.hasSrp(QStringLiteral("QVDEMO")), c.reload) << c.name;
        EXPECT_EQ(fresh.reloadSrp(QStringLiteral("QVDEMO")), c.reload) << c.name;
        // With a usable SRP node these operations would reach the server and break the check for
        // an empty call list, so the last row skips them.
        if (!c.reload) {
            EXPECT_EQ(fresh.HttpCallSrpMetaInfo(QStringLiteral("QVDEMO")), QString()) << c.name;
            fresh.HttpCallSrpUpdateMeta(QStringLiteral("QVDEMO"), QStringLiteral("x"), true);
            EXPECT_EQ(fresh.HttpCallSrpExportJasper(QStringLiteral("QVDEMO"), QString(), QString()), QString());
        }
        // Runs for all three rows, because this operation needs an SRPDEPLOY node too and none of
        // the rows has one.
        fresh.HttpCallSrpSynMeta(QStringLiteral("QVDEMO"), QStringLiteral("x"));
    }
    EXPECT_TRUE(server.calls().empty());
    // Without the enterprise's definition every operation raises the manager's error.
    EXPECT_EQ(errorText([&] { market.hasSrp(QStringLiteral("NOSUCH")); }),
              QStringLiteral("错误ERI，实体不存在NOSUCH.ENTERPRISE.DEFAULT"));
}
