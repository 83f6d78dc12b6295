// The web host with both extension libraries, spoken to over loopback sockets by real clients:
// the web-service invoker for batches, the SOAP proxy for the other operations, cpp-httplib for
// the HTTP/JSON interface; on SQLite and PostgreSQL.
#include "WebHostWorld.h"
#include "appserver/cache/ASSysCache.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/invoker/IQVWebInvokerModual.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/invoker/QVInvokerWS.h"
#include "appserver/market/ASMarketplace.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCXML.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"
#include "tests/TestApplication.h"

#include <QRegularExpression>
#include <QVariant>

#include <atomic>
#include <barrier>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Common lead of the host's error messages. What follows it differs by road, and the tests pin
// that down: "\r\n" after a failed batch, "\r" over HTTP and for SOAP connect and disconnect,
// nothing for the REST operations over SOAP.
const QString kPrefix = QStringLiteral("服务器返回错误信息如下:");

// Serialises one META command per verb, in the order given, so result i of the answer belongs to
// verb i. The session ID is set once on the batch and not on its commands, and a batch without a
// valid one would not get as far as the verbs.
QString batchOf(const QString& session, const QStringList& verbs) {
    PCCommands commands;
    commands.SetERI(QStringLiteral("QVDEMO"));
    commands.SessionID = session;
    for (const QString& verb : verbs)
        commands.AddItem(-1, QStringLiteral("META"), QStringLiteral("QVDEMO"), QString(), verb, QString(), QString());
    return commands.GetStr();
}

// Reads the database directly instead of asking the host, so the number shows what the host has
// really committed. Text that is not a number turns into 0 through toInt.
int countRows(const TestDatabase& db, const QString& sql) {
    return db.connect()->GetValue(sql).toInt();
}

} // namespace

// Batches of a client whose enterprise is deployed as "WS" with the host's address.
TEST_P(WebHostTest, BatchesThroughTheWebServiceInvoker) {
    // Crosses two independent switches, compression in the deploy file and a failing second
    // command, so a failure is also seen travelling through a compressed answer.
    const struct {
        const char* attributes;
        bool secondFails;
    } cases[] = {{"", false}, {" COMPRESS='TRUE'", false}, {"", true}, {" COMPRESS='TRUE'", true}};
    // The proxy is used here only to get a session ID and, at the end, to list the enterprises;
    // the batches themselves go through the client's own invoker.
    auto soap = GetIQVWebInvokerModual(false, world->host.soapURL());
    QString session, properties;
    // The last argument carries the session ID when connect answers 1 and the error text when it
    // answers -1, which is why it is printed as the failure message.
    ASSERT_EQ(soap->connect("QVDEMO", "admin", "admin", properties, session), 1) << session.toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attributes) + (c.secondFails ? " failing" : " plain"));
        // The deploy file is rewritten before the client of this round is built, and each round
        // builds a new one, so the enterprise is looked up with the attributes of this case and
        // not of the previous one.
        world->writeDeployFile(world->host.soapURL(), QString::fromUtf8(c.attributes));
        ASMarketplace client(ttPR);
        QVInvoker* invoker = client.GetEnterprise("QVDEMO")->getInvoker();
        // Proves that the deployment selected the web-service invoker. Without this check the
        // batch could be answered by another kind of invoker and the rest of the round would say
        // nothing about the host.
        ASSERT_TRUE(qobject_cast<QVInvokerWS*>(invoker));
        const QString batch =
            batchOf(session, {QStringLiteral("GetEntitys"),
                              c.secondFails ? QStringLiteral("NoSuchVerb") : QStringLiteral("GetEntitys")});
        QString resultsText;
        QString error;
        // ExecuteCommands can both fill resultsText and throw. The text is passed by reference and
        // outlives the exception, so the results are examined after the catch whether or not a
        // command failed.
        try {
            invoker->ExecuteCommands(batch, resultsText);
        } catch (const Exception& e) {
            error = e.message();
        }
        // The answer is read against the request it belongs to, so the same batch text is parsed
        // back into commands first. The request object is kept alive beside the results.
        PCCommands request(batch);
        PCResults results(resultsText, &request);
        // A failing verb still takes its place in the answer: for GetEntitys followed by
        // NoSuchVerb there are two results, the first succeeded and the second did not. The
        // failure does not wipe out what ran before it.
        ASSERT_EQ(results.GetCount(), 2) << resultsText.toStdString();
        EXPECT_TRUE(results.GetItemsByIndex(0)->Succeed);
        EXPECT_EQ(results.GetItemsByIndex(1)->Succeed, !c.secondFails);
        // The exception exists only for the caller of a failed batch; a batch whose commands all
        // succeed must leave error empty, compressed or not.
        if (c.secondFails)
            EXPECT_TRUE(error.startsWith(kPrefix + QStringLiteral("\r\n"))) << error.toStdString();
        else
            EXPECT_EQ(error, QString());
    }
    // A blank enterprise code asks for the served enterprises, never compressed.
    QString list, message = QStringLiteral("COMPRESS=TRUE");
    // The message argument goes in and out. It asks for compression here, and it has to come back
    // untouched beside a list in plain text.
    EXPECT_EQ(soap->ExeCommands(" ", "SYS", QString(), list, message), 1);
    EXPECT_EQ(list, QStringLiteral("QVDEMO~OTHER"));
    EXPECT_EQ(message, QStringLiteral("COMPRESS=TRUE"));
}

// Runs the whole life of a session once per HTTP method: log in, log off, then try to use the
// ended session. After that come the refusals, first those answered as JSON and then those
// answered with status 500.
TEST_P(WebHostTest, ConnectAndDisconnectOverHttp) {
    const httplib::Params good{{"asEnterpriseCode", "QVDEMO"}, {"asUserCode", "zhangsan"}, {"asUserPass", "1234"}};
    for (const char* method : {"GET", "POST"}) {
        SCOPED_TRACE(method);
        const httplib::Result r = world->http(method, "/connect", good);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        const Json::Value answer = parseJson(r->body);
        EXPECT_EQ(answer["result"].asString(), "ok");
        const QString session = jsonText(answer["value"]["sessionid"]);
        EXPECT_FALSE(session.isEmpty());
        // The session ID is handed out twice, as its own field and inside the user property text,
        // and the two must agree.
        EXPECT_TRUE(jsonText(answer["value"]["userproperty"]).contains(session));
        const Json::Value off =
            world->json("/disconnect", {{"asEnterpriseCode", "QVDEMO"}, {"asSessionID", session.toStdString()}});
        EXPECT_EQ(off["result"].asString(), "ok");
        // A session ends by its log-off: it is no longer accepted.
        const Json::Value after = world->rest(session, "QVDEMO.ORDER.BROWSEDS", "get", "{}");
        EXPECT_EQ(after["result"].asString(), "error");
        // The end of the message is compared because the prefix and its separator come first.
        EXPECT_TRUE(jsonText(after["message"]).endsWith(QStringLiteral("错误登录Session!")));
    }
    const Json::Value wrong =
        world->json("/connect", {{"asEnterpriseCode", "QVDEMO"}, {"asUserCode", "zhangsan"}, {"asUserPass", "nope"}});
    // A wrong password is an ordinary JSON answer with result "error", unlike the lookup failures
    // below, which are not JSON.
    EXPECT_EQ(wrong["result"].asString(), "error");
    EXPECT_TRUE(jsonText(wrong["message"]).startsWith(kPrefix + QStringLiteral("\r")));
    // Logging off a session nobody knows counts as done. This differs from naming a real session
    // through the wrong enterprise, which the next test expects to be refused.
    EXPECT_EQ(
        world->json("/disconnect", {{"asEnterpriseCode", "QVDEMO"}, {"asSessionID", "unknown"}})["result"].asString(),
        "ok");

    // Lookup failures are the framework's error answer, not JSON; a POST reads only its body.
    auto c = world->host.client();
    const httplib::Result postQuery =
        c->Post("/QVHTTPLib/connect?asEnterpriseCode=QVDEMO&asUserCode=zhangsan&asUserPass=1234", "", "text/plain");
    // The three fields stand in the URL of a POST whose body is empty. Since only the body is
    // read, the host finds no enterprise code and says so in plain text with status 500, although
    // the URL holds a valid login.
    ASSERT_TRUE(postQuery);
    EXPECT_EQ(postQuery->status, 500);
    EXPECT_EQ(QString::fromStdString(postQuery->body), QStringLiteral("必须提供企业代码"));
    const httplib::Result unknown = world->http("POST", "/connect", {{"asEnterpriseCode", "NOPE"}});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 500);
}

// A log-off names the session's own enterprise, through either front end; naming another one
// (here on the same database) is refused and the session goes on working.
TEST_P(WebHostTest, ALogOffThroughAnotherEnterpriseEndsNothing) {
    const QString session = world->login("zhangsan", "1234");
    auto soap = GetIQVWebInvokerModual(false, world->host.soapURL());
    // Each entry makes the same log-off through one front end and renders the answer as "ok|..."
    // or "error|...", so a JSON object and a SOAP return code can be compared with one expected
    // string.
    const struct {
        const char* frontEnd;
        std::function<QString()> logOffThroughOther;
    } cases[] = {
        {"HTTP",
         [&] {
             const Json::Value off =
                 world->json("/disconnect", {{"asEnterpriseCode", "OTHER"}, {"asSessionID", session.toStdString()}});
             return QString::fromStdString(off["result"].asString()) + QLatin1Char('|') + jsonText(off["message"]);
         }},
        {"SOAP",
         [&] {
             QString off;
             const int answer = soap->disconnect("OTHER", session, off);
             return (answer == 1 ? QStringLiteral("ok") : QStringLiteral("error")) + QLatin1Char('|') + off;
         }},
    };
    // A session counts as open while its row has no end time. arg returns a new string, so the
    // pattern keeps its %1 and can be filled again for each query.
    const QString open =
        QStringLiteral("select count(*) from s_loginsession where endtime is null and sessionid = '%1'");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frontEnd);
        EXPECT_EQ(c.logOffThroughOther(), QStringLiteral("error|") + kPrefix + QStringLiteral("\r错误登录Session!"));
        // The refusal is checked three ways: by the answer, by the row still being open, and by a
        // request that the session can still make in its own enterprise. An answer alone would not
        // show that nothing was ended.
        EXPECT_EQ(countRows(*db, open.arg(session)), 1);
        EXPECT_EQ(world->rest(session, "QVDEMO.ORDER.BROWSEDS", "get", "{}")["result"].asString(), "ok");
    }
    // The same session named with its own enterprise does end, so the refusals above came from the
    // enterprise and not from a session that could not be closed.
    EXPECT_EQ(
        world->json("/disconnect", {{"asEnterpriseCode", "QVDEMO"}, {"asSessionID", session.toStdString()}})["result"]
            .asString(),
        "ok");
    EXPECT_EQ(countRows(*db, open.arg(session)), 0);
}

// Single requests: the session, the ERI's enterprise, the definition and the user's right are
// checked before any service runs.
TEST_P(WebHostTest, RestRequestsOverHttp) {
    // Two users make the table meaningful: the administrator passes the right checks, so his
    // failures come from later steps, while the salesman's show where the right check itself steps
    // in.
    const QString admin = world->login("admin", "admin");
    const QString sales = world->login("zhangsan", "1234");
    // Each row isolates one check. The operation is matched trimmed and in any case (" GET "
    // succeeds), but an error quotes it as it was sent, so " MetaGet" keeps its leading blank in
    // the expected message. A blank session and an unknown one give different errors, and a
    // session of QVDEMO is not accepted for an ERI of OTHER.
    const struct {
        QString session;
        const char* eri;
        const char* op;
        const char* params;
        const char* error; // "" when the answer is result "ok"
    } cases[] = {
        {admin, "QVDEMO.ORDER.BROWSEDS", " GET ", "{}", ""},
        {sales, "QVDEMO.ORDER.BROWSEDS", "get", "{}", ""},
        // An edit attribute is served by its edit service before the operation is looked at.
        {sales, "qvdemo.order.edit", " MetaGet", "{\"PARAM\":\"ORDER\"}", "错误操作命令 MetaGet"},
        {admin, "qvdemo.order.post", " MetaGet", "{\"PARAM\":\"ORDER\"}", ""},
        {sales, "QVDEMO.CUSTOMER.BROWSEDS", "get", "{}", "无权限执行此命令"},
        {sales, "QVDEMO.CUSTOMER.EDIT", "METAGET", "{\"PARAM\":\"CUSTOMER\"}", "无权限执行此命令"},
        // Other operations need the action they name, "DEFAULT" when they name none.
        {sales, "QVDEMO.ORDER.EDIT", "process", "{\"ACTION\":\"AUDIT\"}", "无权限执行此命令"},
        {sales, "QVDEMO.ORDER.EDIT", "process", "{\"PARAM\":\"1\"}", "无权限执行此命令"},
        {admin, "QVDEMO.ORDER.POST", "frobnicate", "{}", "错误属性类型,不支持的接口"},
        {admin, "QVDEMO.ORDER.EDIT", "process", "{\"PARAM\":\"1\"}", "错误操作命令process"},
        {" ", "QVDEMO.ORDER.BROWSEDS", "get", "{}", "必须首先登录系统"},
        {"NO-SUCH-SESSION", "QVDEMO.ORDER.BROWSEDS", "get", "{}", "错误登录Session!"},
        {admin, "OTHER.ORDER.BROWSEDS", "get", "{}", "错误登录Session!"},
        {admin, "QVDEMO.ORDER.NOSUCH", "get", "{}", "属性定义不存在"},
        {admin, "QVDEMO.ORDER.BROWSEDS", "put", "{}", "错误操作put"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.eri) + " " + c.op + " " + c.params + " " + c.session.toStdString());
        const Json::Value answer = world->rest(c.session, c.eri, c.op, c.params);
        // An empty string in the error column marks a request that must succeed; such an answer
        // must not carry a message member at all, not even an empty one.
        if (*c.error == 0) {
            EXPECT_EQ(answer["result"].asString(), "ok") << answer.toStyledString();
            EXPECT_FALSE(answer.isMember("message"));
        } else {
            EXPECT_EQ(answer["result"].asString(), "error");
            const QString message = jsonText(answer["message"]);
            // The front part is compared exactly and the rest only by content, so further detail
            // around the expected text does not break the case.
            EXPECT_TRUE(message.startsWith(kPrefix + QStringLiteral("\r")) &&
                        message.contains(QString::fromUtf8(c.error)))
                << message.toStdString();
        }
    }
    // An action the user holds passes the right check.
    const Json::Value held = world->rest(sales, "QVDEMO.ORDER.EDIT", "process", "{\"ACTION\":\"NEW\"}");
    // Only the refusal for a missing right is ruled out. The result itself is not asserted,
    // because the edit service answers process with an error even for the administrator, as the
    // table above shows.
    EXPECT_FALSE(jsonText(held["message"]).contains(QStringLiteral("无权限执行此命令"))) << held.toStyledString();
    // Page and rows go to the data-set service.
    const Json::Value page = world->rest(admin, "QVDEMO.ORDER.BROWSEDS", "get", "{}", {{"page", "2"}, {"rows", "1"}});
    // With one row to a page, page 2 begins at row (2 - 1) * 1 + 1 = 2, so exactly one row comes
    // back and "from" is "2".
    ASSERT_EQ(page["rows"].size(), 1u) << page.toStyledString();
    EXPECT_EQ(page["from"].asString(), "2");

    // A request whose ERI names no served enterprise gets the framework's error answer.
    const httplib::Result r = world->http("POST", "/exeRestfulCommand",
                                          {{"asSessionID", admin.toStdString()}, {"asERI", "NOPE.ORDER.BROWSEDS"}});
    // The enterprise is taken from the first part of the ERI, here NOPE. As it cannot be found,
    // there is no JSON answer to wrap the error in and the text is the whole body.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(QString::fromStdString(r->body), QStringLiteral("错误ERI,没有企业代码存在NOPE"));
}

// The salesman's data area holds on every road his requests take: he reads orders 2 and 3 and
// changes none, in a batch over SOAP, in the REST forms over SOAP (XML and JSON) and over HTTP.
TEST_P(WebHostTest, TheDataAreaHoldsOnEveryRequestForm) {
    // The read filter is orderid > 1, which leaves orders 2 and 3 of the three samples. The
    // definition is stored before the salesman logs in, so his session does not start under the
    // earlier one.
    db->connect()->ExeSQL(
        QStringLiteral("update s_dataarea set dataareadef = ? where dataareaid = 1"),
        {PCVariant(QStringLiteral("<DATAAREA><ORDER><READ TYPE=\"2\"><COLSFILTER><COL CODE=\"orderid\" OP=\"&gt;\" "
                                  "VALUE=\"1\"/></COLSFILTER></READ><WRITE TYPE=\"0\"/></ORDER></DATAAREA>"))});
    auto soap = GetIQVWebInvokerModual(false, world->host.soapURL());
    QString session, properties;
    ASSERT_EQ(soap->connect("QVDEMO", "zhangsan", "1234", properties, session), 1) << session.toStdString();
    ASMarketplace client(ttPR);
    QVInvoker* invoker = client.GetEnterprise("QVDEMO")->getInvoker();
    // One DATA command of the client's batch; its answer, or the error.
    auto batch = [&](const char* verb, const QStringList& params) {
        PCCommands commands;
        commands.SetERI(QStringLiteral("QVDEMO"));
        commands.SessionID = session;
        PCCommand* command = commands.AddItem(-1, QStringLiteral("DATA"), QStringLiteral("QVDEMO.ORDER.DATA"),
                                              QString(), QString::fromLatin1(verb), QString(), QString());
        // The list holds names and values in turn, so six entries make three parameters. The bound
        // i + 1 keeps the last pair inside the list; a name without a value at the end would be
        // passed over.
        for (qsizetype i = 0; i + 1 < params.size(); i += 2)
            command->SetParams(params[i], params[i + 1]);
        QString resultsText;
        try {
            // A refused command arrives as an exception and an answered one as a return value.
            // Both are returned as text, so a case can expect either without caring which way it
            // came.
            invoker->ExecuteCommands(commands.GetStr(), resultsText);
        } catch (const Exception& e) {
            return e.message();
        }
        PCResults results(resultsText, &commands);
        return results.GetItemsByIndex(0)->ReturnValue;
    };
    // The row count of a page.
    auto total = [](const QString& text) {
        // Fits both forms of the answer, TOTAL="2" in XML and "TOTAL":"2" in JSON, through the
        // optional quote and the choice of = or :. When nothing matches, the capture is empty, so
        // an error answer cannot pass for a count of 0.
        static const QRegularExpression count(QStringLiteral("TOTAL\"?\\s*[=:]\\s*\"([0-9]+)\""));
        return count.match(text).captured(1);
    };
    const QString eri = QStringLiteral("QVDEMO.ORDER.BROWSEDS");
    const struct {
        const char* form;
        std::function<QString()> call;
        QString want;
    } cases[] = {
        {"SOAP batch, change check",
         [&] {
             // Asking whether order 2 may be changed is not itself a change, so the answer is an
             // ordinary FALSE and not an error.
             return batch("CanChangeRec", {QStringLiteral("asIDList"), "2"});
         },
         QStringLiteral("FALSE")},
        {"SOAP batch, status",
         [&] {
             // Here the change is really attempted, on an order the salesman can read. With
             // abIgnoreError at FALSE the refusal ends the command with an error.
             return batch("SetStatusOfIDs", {QStringLiteral("asIDList"), "2", QStringLiteral("asStatus"), "7",
                                             QStringLiteral("abIgnoreError"), "FALSE"});
         },
         kPrefix + QStringLiteral("\r\n数据不允许修改")},
        {"SOAP REST XML",
         [&] {
             // The return code is not looked at: a failed call leaves an error text without a
             // TOTAL, and the empty count then differs from the expected 2.
             QString xml;
             soap->exeRestfulCommand(session, eri, "get", "<R/>", xml);
             return total(xml);
         },
         QStringLiteral("2")},
        {"SOAP REST JSON",
         [&] {
             QString json;
             soap->exeRestfulCommandJson(session, eri, "get", "{}", json);
             return total(json);
         },
         QStringLiteral("2")},
        {"HTTP REST JSON",
         [&] {
             // The request asks for order 1, which lies outside the area, and marks its condition
             // with OR. The area must still be joined with AND: orderid = 1 and orderid > 1 fits
             // no order, so 0 is expected. Joined with OR, the two would let in orders he may not
             // read.
             const httplib::Result r =
                 world->http("POST", "/exeRestfulCommand",
                             {{"asSessionID", session.toStdString()},
                              {"asERI", eri.toStdString()},
                              {"asOperation", "get"},
                              {"asParams", "{\"COLSFILTER\":\"<COLSFILTER><COL CODE='orderid' OP='=' VALUE='1' "
                                           "LOGICOP='OR'/></COLSFILTER>\"}"}});
             return r ? total(QString::fromStdString(r->body)) : QStringLiteral("no answer");
         },
         QStringLiteral("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(c.call().toStdString(), c.want.toStdString());
    }
    // Looks at the table as well as the answers: the refused status change must not have put a
    // further order at status 7.
    EXPECT_EQ(countRows(*db, QStringLiteral("select count(*) from t_order where estatus = 7")), 1);
}

// A REST read's column conditions are a COLSFILTER element and nothing else: the salesman's
// request that put a FILTER in their place read every user's password hash.
TEST_P(WebHostTest, RestColumnFilterCarriesNoFilterOfItsOwn) {
    const QString sales = world->login("zhangsan", "1234");
    const char* hostile = "{\"COLSFILTER\":\"<FILTER>1=0) union select employeeid, ecode, null, null, loginpassword "
                          "from s_employee where (1=1</FILTER>\"}";
    // The first entry has FILTER as its outermost element and must be refused for its form. The
    // second is a proper COLSFILTER for order 2 and must bring its one row, so a check that
    // refused each filter alike would fail here.
    const struct {
        const char* params;
        const char* error; // "" when answered
        unsigned rows;
    } cases[] = {
        {hostile, "错误参数格式", 0},
        {"{\"COLSFILTER\":\"<COLSFILTER><COL CODE='orderid' OP='=' VALUE='2'/></COLSFILTER>\"}", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        const Json::Value answer = world->rest(sales, "QVDEMO.ORDER.BROWSEDS", "get", QString::fromUtf8(c.params));
        // Checked for both cases and before the result is looked at: the stored hashes must not
        // show up in the answer, whatever its result says.
        EXPECT_FALSE(QString::fromStdString(answer.toStyledString()).contains(QStringLiteral("pbkdf2")));
        if (*c.error == 0) {
            EXPECT_EQ(answer["result"].asString(), "ok") << answer.toStyledString();
            EXPECT_EQ(answer["rows"].size(), c.rows) << answer.toStyledString();
        } else {
            EXPECT_EQ(answer["result"].asString(), "error") << answer.toStyledString();
            EXPECT_TRUE(jsonText(answer["message"]).contains(QString::fromUtf8(c.error))) << answer.toStyledString();
        }
    }
}

// The front ends word a few answers differently: an attribute that is not public, and the line
// break after the error prefix. Request fields are GB18030 bytes; answers are UTF-8.
TEST_P(WebHostTest, FrontEndsDifferWhereTheyShould) {
    // The attribute is marked INVISIBLE=" true ", with blanks and in small letters, so the test
    // also needs the flag to be read trimmed and without regard to case.
    db->connect()->ExeSQL(QStringLiteral(
        "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, typecurver, estatus) values "
        "(90, 2, 'SECRET', 'x', '<ATTRIBUTE TYPE=\"DS\" INVISIBLE=\" true \"/>', '6.1', 1)"));
    const QString admin = world->login("admin", "admin");
    const Json::Value http = world->rest(admin, "QVDEMO.ORDER.SECRET", "get", "{}");
    EXPECT_EQ(jsonText(http["message"]), kPrefix + QStringLiteral("\r非公开属性QVDEMO.ORDER.SECRET"));
    auto soap = GetIQVWebInvokerModual(false, world->host.soapURL());
    QString answer;
    // The same attribute, session and operation as over HTTP. Only the wording changes: SOAP puts
    // the marked text directly after the prefix, where HTTP has "\r" first.
    EXPECT_EQ(soap->exeRestfulCommandJson(admin, "QVDEMO.ORDER.SECRET", "get", "{}", answer), -1);
    EXPECT_EQ(answer, kPrefix + QStringLiteral("(*非公开属性*)QVDEMO.ORDER.SECRET"));

    const QString eri = QStringLiteral("QVDEMO.ORDER.订单");
    // The body is put together by hand because the ERI has to travel as percent-encoded GB18030
    // bytes; plain form parameters would send the UTF-8 bytes of the source text. %7B%7D is the
    // empty JSON object {}.
    const std::string body = "asSessionID=" + admin.toStdString() + "&asOperation=get&asParams=%7B%7D&asERI=" +
                             QString::fromLatin1(qv::toGB(eri).toPercentEncoding()).toStdString();
    const httplib::Result r =
        world->host.client()->Post("/QVHTTPLib/exeRestfulCommand", body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
    // The attribute does not exist, which is useful here: the error repeats the ERI, so the
    // Chinese part has to survive decoding from GB18030 and encoding to UTF-8 to match.
    EXPECT_EQ(jsonText(parseJson(r->body)["message"]), kPrefix + QStringLiteral("\r属性定义不存在") + eri);
}

// A view attribute of the browser service answers its view through both front ends.
TEST_P(WebHostTest, BrowserViewsOverRest) {
    const auto connection = db->connect();
    connection->ExeSQL(QStringLiteral(
        "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, typecurver, estatus) values "
        "(91, 2, 'VIEW', 'x', '<ATTRIBUTE TYPE=\"PR\" SVRERI=\"_PP.BWR.SVRBWR\"/>', '6.1', 1)"));
    // The stored view is a folder with one DATASET item that names no ERI and no action. The
    // service is expected to fill in both, so the rows need the name DEFAULT that appears again in
    // the expected item.
    connection->ExeSQL(QStringLiteral(
        "insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionmemo, actionright, typeworking, "
        "typeclass, typecurver, typedefine, createby, createtime, modifyby, modifytime, estatus) values (91, 91, "
        "'DEFAULT', 'x', '<ACTION RIGHT=\"TRUE\"><ITEM TYPE=\"FOLDER\" CAPTION=\"views\"><ITEM TYPE=\"DATASET\"/>"
        "</ITEM></ACTION>', '', '1', '', '', '6.1', '', 'test', '2024-01-02 09:00:00', 'test', '2024-01-02 09:00:00', "
        "1)"));
    // Ties the new action to a role. Like the attribute and the action, it is stored before the
    // login, so the session is opened with the right already in place.
    connection->ExeSQL(QStringLiteral("insert into s_roleaction (roleid, actionid) values (1, 91)"));
    const QString admin = world->login("admin", "admin");
    // The item as it must come back: the bare DATASET of the definition, completed with the ERI of
    // the view attribute and the action it was read from.
    const QString item = QStringLiteral("<ITEM TYPE=\"DATASET\" REFERI=\"QVDEMO.ORDER.VIEW\" REFACTION=\"DEFAULT\"/>");
    // An empty PARAM here and PARAM DEFAULT in the SOAP call below must lead to the same item, so
    // a view asked for without a name is the one called DEFAULT.
    const Json::Value http = world->rest(admin, "QVDEMO.ORDER.VIEW", "get", "{\"PARAM\":\"\"}");
    EXPECT_EQ(http["result"].asString(), "ok") << http.toStyledString();
    EXPECT_TRUE(jsonText(http["value"]).contains(item)) << http.toStyledString();
    auto soap = GetIQVWebInvokerModual(false, world->host.soapURL());
    QString xml;
    ASSERT_EQ(soap->exeRestfulCommand(admin, "QVDEMO.ORDER.VIEW", "get", "<R><PARAM>DEFAULT</PARAM></R>", xml), 1)
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(item)) << xml.toStdString();
}

// The sample order's edit form without its status check, so a saved order, which its post
// action locks, can be changed again.
void dropStatusCheck(const TestDatabase& db) {
    // A plain text replacement inside the stored definition: it works only while the definition
    // spells CHECKSTATUS="TRUE" exactly so, and otherwise changes nothing. Both tests that use it
    // call it before their first login.
    db.connect()->ExeSQL(QStringLiteral("update s_attribute set attributedef = replace(attributedef, "
                                        "'CHECKSTATUS=\"TRUE\"', 'CHECKSTATUS=\"false\"') where attributeid = 7"));
}

// Trimmed, so blanks around a stored value do not decide a comparison. As with countRows, the
// value comes from the database and not from the host.
QString valueOf(const TestDatabase& db, const QString& sql) {
    return db.connect()->GetValue(sql).trimmed();
}

// One order added, read, changed and refused over HTTP, then read over SOAP in the XML form.
TEST_P(WebHostTest, EditRecordRoundTrip) {
    dropStatusCheck(*db);
    const QString admin = world->login("admin", "admin");
    const QString eri = QStringLiteral("QVDEMO.ORDER.EDIT");
    // A generated ID is never taken from a request: lines join a stored order.
    const Json::Value added = world->rest(admin, eri, "add",
                                          R"({"ACTION":"NEW","DATASETS":[{"CODE":"data","DATA":[)"
                                          R"({"__OPERATION":"add","customerid":"2"}]},{"CODE":"NOSUCH"}]})");
    // The request names its head data set "data" in small letters and adds an unknown one, NOSUCH.
    // The add still succeeds and the answer calls the head DATA, so codes are matched in any case
    // and an unknown set does not spoil the request.
    ASSERT_EQ(added["result"].asString(), "ok") << added.toStyledString();
    // The head, the lines and the order form's entry row (never saved).
    ASSERT_EQ(added["DATASETS"].size(), 3u);
    const Json::Value head = added["DATASETS"][0];
    EXPECT_EQ(head["CODE"].asString(), "DATA");
    EXPECT_EQ(head["to"].asString(), "-1");
    const QString id = jsonText(head["rows"][0]["orderid"]);
    // The request gave no order ID, so the one in the answer must be the newest in the table.
    // Nothing else adds orders during this test, which makes the maximum the right value to
    // compare.
    EXPECT_EQ(id, valueOf(*db, QStringLiteral("select max(orderid) from t_order")));
    // The save pipeline filled the number of the stored record.
    EXPECT_FALSE(jsonText(head["rows"][0]["ecode"]).isEmpty());
    // The number in the answer must be the stored one, which shows that the answer was filled from
    // the record as saved and not from the request.
    EXPECT_EQ(jsonText(head["rows"][0]["ecode"]),
              valueOf(*db, QStringLiteral("select ecode from t_order where orderid = ") + id));

    // Wraps data sets in a request for the order added above; an empty string gives "DATASETS":[]
    // for a plain read. Both values go into one arg call, so a % sign inside the data sets is not
    // taken for a placeholder.
    const auto params = [&](const QString& sets) {
        return QStringLiteral(R"({"PARAM":"%1","DATASETS":[%2]})").arg(id, sets);
    };
    // Changes the head's memo and adds one line in a single request. The line is given as a piece
    // of JSON without braces, so a caller chooses which fields it has; the order ID is put into
    // both records.
    const auto change = [&](const char* memo, const char* line) {
        return params(QStringLiteral(R"({"CODE":"DATA","DATA":[{"__OPERATION":"set","orderid":"%1","memo":"%2"}]},)"
                                     R"({"CODE":"LINES","DATA":[{"__OPERATION":"add","orderid":"%1",%3}]})")
                          .arg(id, QString::fromUtf8(memo), QString::fromUtf8(line)));
    };
    const Json::Value set = world->rest(admin, eri, "set", change("web", R"("lineno":"1","product":"P1","qty":"2")"));
    ASSERT_EQ(set["result"].asString(), "ok") << set.toStyledString();
    // The answer already holds the state after the save: the new memo in the head and a total of 1
    // for the lines, as the order had none before.
    EXPECT_EQ(jsonText(set["DATASETS"][0]["rows"][0]["memo"]), QStringLiteral("web"));
    EXPECT_EQ(set["DATASETS"][1]["total"].asString(), "1");
    EXPECT_EQ(valueOf(*db, QStringLiteral("select memo from t_order where orderid = ") + id), QStringLiteral("web"));

    const Json::Value got = world->rest(admin, eri, " GET ", params(QString()));
    ASSERT_EQ(got["result"].asString(), "ok");
    EXPECT_EQ(jsonText(got["DATASETS"][1]["rows"][0]["product"]), QStringLiteral("P1"));

    // A line of no quantity fails the post condition after the writes: nothing of it stays.
    const Json::Value refused = world->rest(admin, eri, "set", change("lost", R"("lineno":"2","qty":"0")"));
    EXPECT_EQ(refused["result"].asString(), "error");
    EXPECT_TRUE(jsonText(refused["message"]).contains(QStringLiteral("数量不大于零的明细行数")))
        << refused.toStyledString();
    // The refused request carried the memo "lost" and a second line. The memo is still "web" and
    // the count still 1, so head and line were taken back together.
    EXPECT_EQ(valueOf(*db, QStringLiteral("select memo from t_order where orderid = ") + id), QStringLiteral("web"));
    EXPECT_EQ(valueOf(*db, QStringLiteral("select count(*) from t_orderline where orderid = ") + id),
              QStringLiteral("1"));

    // The last two entries are refused with the same words for different reasons: "{oops" is no
    // JSON at all, while the other parses but has an object where PARAM must be text.
    const struct {
        const char* op;
        const char* params;
        const char* error;
    } wrong[] = {{"get", "{}", "必须提供ID参数"},
                 {"del", R"({"PARAM":"1"})", "错误操作命令del"},
                 {"get", "{oops", "错误参数格式"},
                 {"get", R"({"PARAM":{"x":1}})", "错误参数格式"}};
    for (const auto& w : wrong)
        EXPECT_TRUE(jsonText(world->rest(admin, eri, w.op, w.params)["message"]).contains(QString::fromUtf8(w.error)))
            << w.op << " " << w.params;

    auto soap = GetIQVWebInvokerModual(false, world->host.soapURL());
    QString xml;
    // The ID is sent with blanks around it, and the order must still be found, so PARAM is trimmed
    // in the XML form.
    ASSERT_EQ(soap->exeRestfulCommand(admin, eri, "get", QStringLiteral("<R><PARAM> %1 </PARAM></R>").arg(id), xml), 1)
        << xml.toStdString();
    const PCXML record(xml);
    const XMLNode root = record.DocumentElement();
    EXPECT_EQ(root.NodeName(), QStringLiteral("DATASETS"));
    EXPECT_EQ(root.Attributes("ERI"), eri);
    ASSERT_EQ(root.ChildCount(), 3); // with the entry row
    EXPECT_EQ(root.Child(1).Attributes("CODE"), QStringLiteral("LINES"));
    EXPECT_EQ(root.Child(2).ChildCount(), 0) << "the entry row holds nothing";
    // TOTAL is compared with the rows actually present, so the two must agree however many lines
    // the order has.
    EXPECT_EQ(root.Child(1).Attributes("TOTAL"), QString::number(root.Child(1).ChildCount()));
    EXPECT_EQ(root.Child(0).Child(0).Attributes("memo"), QStringLiteral("web"));
}

// Orders posted over HTTP and un-posted over SOAP through the order's posting manager; a run
// refused by the ledger's procedure answers its lines so far and leaves nothing behind.
TEST_P(WebHostTest, PostingRunsOverHttpAndSoap) {
    const QString admin = world->login("admin", "admin");
    const QString eri = QStringLiteral("QVDEMO.ORDER.POST");
    // Builds the log a run is expected to answer, joined with "~". lines(2, 2, true) gives the two
    // counts and the closing line; with finished false only the counts remain, which serves as the
    // beginning of the log of a run that broke off.
    const auto lines = [](int range, int kept, bool finished) {
        QStringList all{QStringLiteral("范围内共有记录数 %1 条。").arg(range),
                        QStringLiteral("其中符合条件的记录数为 %1 条。").arg(kept)};
        if (finished)
            all << QStringLiteral("成功完成 订单出库 处理。");
        return all.join(QLatin1Char('~'));
    };
    const auto status = [&](const char* id) {
        return valueOf(*db, QStringLiteral("select estatus from t_order where orderid = ") + QLatin1String(id));
    };

    // Both orders in one run, the operation in any case and padded, no ACTION.
    const Json::Value posted = world->rest(admin, eri, " Process ", R"({"PARAM":"2~3"})");
    // Several orders are passed in one PARAM, separated by "~". Both are in range and both meet
    // the condition, so the log counts 2 and 2, and both must reach status 2.
    ASSERT_EQ(posted["result"].asString(), "ok") << posted.toStyledString();
    EXPECT_EQ(jsonText(posted["value"]), lines(2, 2, true));
    EXPECT_EQ(status("2"), QStringLiteral("2"));
    EXPECT_EQ(status("3"), QStringLiteral("2"));
    // Posting also writes the ledger. The three lines for order 3 are counted here so that the
    // un-posting below can be shown to remove them.
    EXPECT_EQ(valueOf(*db, QStringLiteral("select count(*) from t_stockline where ywid = 3")), QStringLiteral("3"));

    // The XML form trims PARAM and takes ACTION.
    auto soap = GetIQVWebInvokerModual(false, world->host.soapURL());
    QString xml;
    ASSERT_EQ(
        soap->exeRestfulCommand(admin, eri, "unprocess", "<R><ACTION> DEFAULT </ACTION><PARAM> 3 </PARAM></R>", xml), 1)
        << xml.toStdString();
    // Un-posting answers the same three-line log, now for one order. Order 3 goes back from status
    // 2 to 1 and its ledger lines from 3 to 0, undoing both effects of the first run.
    EXPECT_EQ(xml, lines(1, 1, true));
    EXPECT_EQ(status("3"), QStringLiteral("1"));
    EXPECT_EQ(valueOf(*db, QStringLiteral("select count(*) from t_stockline where ywid = 3")), QStringLiteral("0"));

    // "post" is the name of the attribute and not an operation it knows. A missing PARAM and an
    // empty one get the same answer, while an array is refused for its form even though its one
    // element would be a usable ID.
    const struct {
        const char* op;
        const char* params;
        const char* error;
    } wrong[] = {{"post", R"({"PARAM":"3"})", "错误属性类型,不支持的接口"},
                 {"process", R"({"ACTION":"DEFAULT"})", "必须提供ID参数"},
                 {"process", R"({"PARAM":""})", "必须提供ID参数"},
                 {"process", "[oops", "错误参数格式"},
                 {"unprocess", R"({"PARAM":["3"]})", "错误参数格式"}};
    for (const auto& w : wrong) {
        const Json::Value answer = world->rest(admin, eri, w.op, w.params);
        EXPECT_EQ(answer["result"].asString(), "error") << w.op << " " << w.params;
        EXPECT_TRUE(jsonText(answer["message"]).contains(QString::fromUtf8(w.error))) << answer.toStyledString();
    }
    // Order 3 is ready to be posted again at this point, so a wrong request that ran after all
    // would have moved it to status 2.
    EXPECT_EQ(status("3"), QStringLiteral("1"));

    // A negative quantity makes the ledger's procedure refuse the run after the count lines.
    db->connect()->ExeSQL(QStringLiteral("update t_orderline set qty = -5 where orderlineid = 4"));
    const Json::Value refused = world->rest(admin, eri, "process", R"({"PARAM":"3"})");
    EXPECT_EQ(refused["result"].asString(), "error");
    EXPECT_TRUE(jsonText(refused["message"]).contains(QStringLiteral("存储过程执行错误!!")))
        << refused.toStyledString();
    // Over HTTP the error and the log travel together: "message" has the reason and "value" the
    // lines written up to the break. Only the beginning is compared, since more text may follow
    // the two counts.
    EXPECT_TRUE(jsonText(refused["value"]).startsWith(lines(1, 1, false))) << refused.toStyledString();
    // The order was within range and met the condition, yet it stays at status 1 without ledger
    // lines: the counts describe what was examined, not what was kept.
    EXPECT_EQ(status("3"), QStringLiteral("1"));
    EXPECT_EQ(valueOf(*db, QStringLiteral("select count(*) from t_stockline where ywid = 3")), QStringLiteral("0"));
    // Over SOAP the same failure answers only the error.
    QString failed;
    EXPECT_EQ(soap->exeRestfulCommand(admin, eri, "process", "<R><PARAM>3</PARAM></R>", failed), -1);
    EXPECT_TRUE(failed.contains(QStringLiteral("存储过程执行错误!!"))) << failed.toStdString();
    EXPECT_FALSE(failed.contains(QStringLiteral("范围内共有记录数"))) << failed.toStdString();
}

// What a request writes is committed with it: the LARGE data set's pre-statement notes each read.
TEST_P(WebHostTest, RestRequestCommitsWhatItWrote) {
    const QString admin = world->login("admin", "admin");
    const int before = countRows(*db, QStringLiteral("select count(*) from t_orderview"));
    EXPECT_EQ(world->rest(admin, "QVDEMO.ORDER.LARGE", "get", "{\"ALIAS\":\"\"}")["result"].asString(), "ok");
    // A failing one (rows that are no number) leaves nothing behind.
    EXPECT_EQ(
        world->rest(admin, "QVDEMO.ORDER.LARGE", "get", "{}", {{"page", "1"}, {"rows", "x"}})["result"].asString(),
        "error");
    // Two requests were made and only one note may remain. Whether the failing request had already
    // written its own or not, it must not be in the table afterwards.
    EXPECT_EQ(countRows(*db, QStringLiteral("select count(*) from t_orderview")), before + 1);
}

TEST_P(WebHostTest, RestRequestsOverSoap) {
    auto soap = GetIQVWebInvokerModual(false, world->host.soapURL());
    QString session, properties;
    ASSERT_EQ(soap->connect("QVDEMO", "admin", "admin", properties, session), 1);
    EXPECT_TRUE(properties.contains(session));

    QString xml;
    // The XML form states its window as FROM and COUNT, where the HTTP form has page and rows. A
    // count of 2 is less than the three sample orders, so two children show that the limit was
    // applied.
    ASSERT_EQ(
        soap->exeRestfulCommand(session, "QVDEMO.ORDER.BROWSEDS", "get", "<R><INCLUDE FROM='1' COUNT='2'/></R>", xml),
        1)
        << xml.toStdString();
    const PCXML page(xml);
    EXPECT_EQ(page.DocumentElement().Attributes("ERI"), QStringLiteral("QVDEMO.ORDER.BROWSEDS"));
    EXPECT_EQ(page.DocumentElement().ChildCount(), 2);

    QString json;
    ASSERT_EQ(soap->exeRestfulCommandJson(session, "QVDEMO.ORDER.BROWSEDS", "get", "{}", json), 1);
    EXPECT_EQ(parseJson(json.toStdString())["result"].asString(), "ok");

    // Failures inside the request: -1 and the message without a line break after the prefix.
    QString failed;
    // The enterprise is known and only the attribute is missing, so the call returns normally with
    // -1; compare the next call, where the enterprise itself cannot be found and the proxy throws.
    EXPECT_EQ(soap->exeRestfulCommandJson(session, "QVDEMO.ORDER.NOSUCH", "get", "{}", failed), -1);
    EXPECT_TRUE(failed.startsWith(kPrefix + QStringLiteral("属性定义不存在"))) << failed.toStdString();
    // A lookup failure is a SOAP fault, which the proxy raises.
    QString fault;
    try {
        // If this returns at all, the fault was lost, and ADD_FAILURE reports it. Without that
        // line a call that does not throw would pass unnoticed.
        soap->exeRestfulCommand(session, "NOPE.ORDER.BROWSEDS", "get", "<R/>", fault);
        ADD_FAILURE() << "no fault";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("错误ERI,没有企业代码存在NOPE"));
    }
    QString wrong, none;
    EXPECT_EQ(soap->connect("QVDEMO", "admin", "nope", none, wrong), -1);
    EXPECT_TRUE(wrong.startsWith(kPrefix + QStringLiteral("\r")));
    // "\r\n" also begins with "\r", so the check before this one cannot tell the two apart; this
    // one makes sure that no line feed follows.
    EXPECT_FALSE(wrong.startsWith(kPrefix + QStringLiteral("\r\n")));
    QString off;
    EXPECT_EQ(soap->disconnect("QVDEMO", session, off), 1);
    // An unknown enterprise is an ordinary -1 with a message here, although the same name makes
    // exeRestfulCommand raise a fault.
    EXPECT_EQ(soap->disconnect("NOPE", session, off), -1);
    EXPECT_EQ(off, kPrefix + QStringLiteral("\r错误ERI,没有企业代码存在NOPE"));
    EXPECT_EQ(soap->enterprises(), QStringLiteral("QVDEMO~OTHER"));
}

TEST_P(WebHostTest, PagesAndHeaders) {
    auto c = world->host.client();
    // A null content type means that the header is not compared, and an empty "contains" is found
    // in any body. Paths under QVWebLib6 that fit neither the WSDL nor the SOAP address fall back
    // to the HTML page with status 200, while an unknown path under QVHTTPLib is a 404. A GET on
    // the SOAP address carries no envelope and ends in a fault.
    const struct {
        const char* path;
        int status;
        const char* contentType;
        bool crossOrigin;
        const char* contains;
    } cases[] = {
        {"/QVHTTPLib/enterprises", 200, "application/json; charset=utf-8", true, "\"QVDEMO\""},
        {"/qvhttplib/Enterprises", 200, "application/json; charset=utf-8", true, "\"OTHER\""},
        {"/QVHTTPLib/info", 200, "text/html; charset=utf-8", false, "Quorvane HTTP Interface 接口"},
        {"/QVHTTPLib/nothing", 404, nullptr, false, ""},
        {"/QVWebLib6/", 200, "text/html; charset=utf-8", false, "IQVWebInvokerModual"},
        {"/QVWebLib6/wsdl/IQVWebInvokerModual", 200, "text/xml; charset=utf-8", false, "IQVWebInvokerModualPort"},
        // The library's paths in any case of their letters; a long s (which lower-cases to
        // itself) is no s.
        {"/QVWebLib6/WSDL/IQVWebInvokerModual", 200, "text/xml; charset=utf-8", false, "IQVWebInvokerModualPort"},
        {"/QVWebLib6/Wsdl", 200, "text/xml; charset=utf-8", false, "IQVWebInvokerModualPort"},
        {"/QVWebLib6/w%C5%BFdl", 200, "text/html; charset=utf-8", false, "IQVWebInvokerModual"},
        {"/QVWebLib6/wsd", 200, "text/html; charset=utf-8", false, "IQVWebInvokerModual"},
        {"/QVWebLib6/SOAP/IQVWebInvokerModual", 500, "text/xml; charset=utf-8", false, "Fault"},
        {"/QVWebLib6/%C5%BFoap", 200, "text/html; charset=utf-8", false, "IQVWebInvokerModual"},
        {"/elsewhere", 404, nullptr, false, ""},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.path);
        const httplib::Result r = c->Get(t.path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, t.status);
        if (t.contentType) {
            EXPECT_EQ(r->get_header_value("Content-Type"), t.contentType);
        }
        // The header is checked for absence too: the enterprise list carries it, and the HTML,
        // WSDL and SOAP answers in this table must not.
        EXPECT_EQ(r->has_header("Access-Control-Allow-Origin"), t.crossOrigin);
        if (t.crossOrigin) {
            EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "*");
        }
        EXPECT_NE(r->body.find(t.contains), std::string::npos) << r->body;
    }
    const Json::Value list = parseJson(c->Get("/QVHTTPLib/enterprises")->body);
    ASSERT_TRUE(list.isArray());
    EXPECT_EQ(list.size(), 2u);
    // Text that is not well-formed XML must still be answered as a SOAP fault with status 500, so
    // that a SOAP client has something it can read.
    const httplib::Result bad = c->Post("/QVWebLib6/soap/IQVWebInvokerModual", "<not soap", "text/xml");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 500);
    EXPECT_NE(bad->body.find("Fault"), std::string::npos);
}

// The cross-origin value is a setting; the host stops cleanly on SIGTERM.
TEST_P(WebHostTest, CrossOriginSettingAndStop) {
    // The host is stopped before the setting is written and started afterwards, so the new process
    // finds the value from its first request on. The exit code has to be read in between, while it
    // still belongs to the stopped run.
    world->host.stop();
    EXPECT_EQ(world->host.exitCode(), 0);
    QVSettings::write(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("ACCESSCONTROLALLOWORIGIN"),
                      QStringLiteral("https://shop.example"));
    ASSERT_TRUE(world->host.start());
    const httplib::Result r = world->host.client()->Get("/QVHTTPLib/enterprises");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "https://shop.example");
}

// Eight clients at once, each on its own keep-alive connection, reading and writing.
TEST_P(WebHostTest, EightClientsInParallel) {
    dropStatusCheck(*db);
    const std::string admin = world->login("admin", "admin").toStdString();
    // Taken after the login and before the threads start, as the base for the exact count at the
    // end.
    const int before = countRows(*db, QStringLiteral("select count(*) from t_orderview"));
    // Raised from eight threads at once, hence atomic. The threads take it by reference, which
    // holds because they are joined before this function ends.
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    // A multiple of 3, so each client makes the same number of requests of each kind: 12 / 3 = 4
    // list reads, 4 LARGE reads and 4 changes.
    const int perClient = 12;
    for (int i = 0; i < 8; ++i)
        clients.emplace_back([&, i] {
            auto c = world->host.client();
            c->set_keep_alive(true);
            // Reads of a list, reads that write (LARGE notes each read), and changes of one of
            // the three sample orders, which other clients change at the same time.
            const std::string order = std::to_string(i % 3 + 1);
            // The order number comes from the client number: clients 0, 3 and 6 change order 1,
            // clients 1, 4 and 7 order 2, and clients 2 and 5 order 3. Each order therefore has at
            // least two writers, and the step n % 3 keeps them close together in time.
            for (int n = 0; n < perClient; ++n) {
                httplib::Params fields{{"asSessionID", admin}};
                if (n % 3 == 0) {
                    fields.insert({{"asERI", "QVDEMO.ORDER.BROWSEDS"}, {"asOperation", "get"}, {"asParams", "{}"}});
                } else if (n % 3 == 1) {
                    fields.insert({{"asERI", "QVDEMO.ORDER.LARGE"}, {"asOperation", "get"}, {"asParams", "{}"}});
                } else {
                    fields.insert({{"asERI", "QVDEMO.ORDER.EDIT"},
                                   {"asOperation", "set"},
                                   {"asParams", R"({"PARAM":")" + order +
                                                    R"(","DATASETS":[{"CODE":"DATA","DATA":[{"__OPERATION":"set",)"
                                                    R"("orderid":")" +
                                                    order + R"(","memo":"client )" + std::to_string(i) + R"("}]}]})"}});
                }
                const httplib::Result r = c->Post("/QVHTTPLib/exeRestfulCommand", fields);
                // The result is tested first, as a request without an answer has neither status
                // nor body. The failure is counted and the loop goes on, so one refusal does not
                // take this client's remaining load off the host.
                if (!r || r->status != 200 || parseJson(r->body)["result"].asString() != "ok") {
                    ++failures;
                    ADD_FAILURE() << (r ? r->body : std::string("no answer"));
                }
            }
        });
    for (std::thread& t : clients)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    // Eight clients with four LARGE reads each leave 8 * 12 / 3 = 32 notes. An exact count shows
    // both a note that was lost and one that was written twice.
    EXPECT_EQ(countRows(*db, QStringLiteral("select count(*) from t_orderview")), before + 8 * perClient / 3);
    // Which of the three clients wrote last is left to chance, so only the common beginning of the
    // memo can be expected.
    EXPECT_TRUE(valueOf(*db, QStringLiteral("select memo from t_order where orderid = 1")).startsWith("client "));
}

// Sixteen requests of one new session at once: the host's workers share the session and its
// formula parser. Each is answered, and the host stops cleanly (a race seen by the thread
// checker ends it with another code).
TEST_P(WebHostTest, SixteenRequestsOfOneSessionAtOnce) {
    const std::string session = world->login("zhangsan", "1234").toStdString();
    constexpr int requests = 16;
    // Releases the requests together: each thread waits here until all sixteen have arrived. The
    // number must equal the number of threads, since with fewer arrivals none of them would go on.
    std::barrier start(requests);
    // Sized in full before the threads start, and each thread writes only its own index, so no
    // lock is needed and no element moves. The values are read after the joins.
    std::vector<std::string> answers(requests);
    std::vector<int> statuses(requests, 0);
    std::vector<std::thread> clients;
    for (int i = 0; i < requests; ++i)
        clients.emplace_back([&, i] {
            auto c = world->host.client();
            const httplib::Params fields{{"asSessionID", session},
                                         {"asERI", "QVDEMO.ORDER.BROWSEDS"},
                                         {"asOperation", "get"},
                                         {"asParams", "{}"}};
            // The client object is made before the wait, so the time spent on it does not spread
            // the requests out.
            start.arrive_and_wait();
            const httplib::Result r = c->Post("/QVHTTPLib/exeRestfulCommand", fields);
            if (r) {
                statuses[size_t(i)] = r->status;
                answers[size_t(i)] = r->body;
            } else {
                // The status stays at its initial 0 when there is no answer, so the check below
                // fails and prints the transport error stored here.
                answers[size_t(i)] = "no answer: " + httplib::to_string(r.error());
            }
        });
    for (std::thread& t : clients)
        t.join();
    for (int i = 0; i < requests; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(statuses[size_t(i)], 200) << answers[size_t(i)];
        const Json::Value json = parseJson(answers[size_t(i)]);
        EXPECT_EQ(json["result"].asString(), "ok") << answers[size_t(i)];
        // The requests are identical, so their rows must be too. Comparing each with the first
        // answer would show a request that picked up another's state while still reporting "ok".
        EXPECT_EQ(json["rows"], parseJson(answers[0])["rows"]);
    }
    // Only after the joins, when no request is under way, so the exit code tells about the host's
    // own end and not about cut-off clients.
    world->host.stop();
    EXPECT_EQ(world->host.exitCode(), 0);
}

// Runs the tests of this suite once for each engine that QV_ENGINES lists, each time with the
// fixture set up anew, so changes such as dropStatusCheck or the inserted attributes stay within
// one test.
INSTANTIATE_TEST_SUITE_P(Engines, WebHostTest, QV_ENGINES);
