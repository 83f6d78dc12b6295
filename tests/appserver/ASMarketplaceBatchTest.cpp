// Batches through the enterprises of a loaded deploy file: forwarding between enterprises,
// sessions reloaded by a fresh marketplace, and the connection text's password kept secret.
#include "MarketTestWorld.h"
#include "ScopedServiceFactory.h"
#include "TestDatabases.h"
#include "tests/TestErrors.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/facade/ASEnterpriseLinkedLogins.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/market/ASSessionMngr.h"
#include "appserver/sample/ASSampleLoader.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCValueList.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <memory>
#include <thread>

namespace {

// Tells which enterprise's connection ran the command and under which user.
class MarketProbeService : public ASService {
public:
    using ASService::ASService;
    void ExeCommand() override {
        curResult_->SetValues(QStringLiteral("ENT"), ASEnterprise::of(dbConnection_)->getCode());
        const PCLoginSession* session = ASBatchContext::sessionOf(dbConnection_).get();
        // A connection without a session gives an empty user, so a batch run without one would
        // show as "TWO/".
        curResult_->SetValues(QStringLiteral("USER"), session ? session->getUserCode() : QString());
    }
};

// The probe, once it has told the test that it runs, waits until the test lets it go on.
class WaitingProbeService : public MarketProbeService {
public:
    using MarketProbeService::MarketProbeService;
    // The factory makes the service, so the test cannot hand it anything directly and passes the
    // latches through statics. They point at locals of the test, which has to join the batch
    // before those go out of scope.
    static inline std::latch* started = nullptr;
    static inline std::latch* proceed = nullptr;
    void ExeCommand() override {
        // The signal must come before the wait: the test releases proceed only after it has seen
        // started, so the other order would block both sides.
        started->count_down();
        proceed->wait();
        MarketProbeService::ExeCommand();
    }
};

// The login of a linked enterprise: a session of the connection's enterprise for the login
// code, handed back as its value text; the user properties it received are kept.
class LinkLoginService : public ASService {
public:
    using ASService::ASService;
    // Static because the service object is made by the factory for the batch and is out of the
    // test's reach.
    static inline QString receivedProperties;
    void ExeCommand() override {
        if (!curCommand_->isSameVerb(QStringLiteral("Login")))
            return;
        // Any password but "pw" throws, and the message travels up to whoever asked for the link;
        // the "bad" case below relies on it.
        if (curCommand_->GetParams(QStringLiteral("asLoginPass")) != QLatin1String("pw"))
            throw Exception(QStringLiteral("密码错误"));
        receivedProperties = curCommand_->GetParams(QStringLiteral("asUserProperty"));
        const QString code = curCommand_->GetParams(QStringLiteral("asLoginCode"));
        // The enterprise code is taken from the connection, so the session shows where the login
        // really ran. For the login code li the session ID is L-li.
        PCLoginSession session(ASEnterprise::of(dbConnection_)->getCode(), QStringLiteral("L-") + code,
                               QStringLiteral("5"), code, code, QString(), QString(), QString(), QString(), 0.0, 0.0,
                               QString(), QString(), QString());
        curResult_->ReturnValue = session.getSessionID();
        // On the way in this parameter held the caller's properties; on the way out the same name
        // carries the session as text, from which the caller builds its own.
        curResult_->SetValues(QStringLiteral("asUserProperty"), session.getValueStr());
    }
};

class ASMarketplaceBatchTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!db)
            return;
        // A second database of the same engine, so that ONE and TWO do not share tables and a
        // session stored for TWO is found only there.
        second = TestDatabase::create(GetParam());
        ASSERT_TRUE(second);
        for (TestDatabase* d : {db.get(), second.get()})
            ASSampleLoader::loadSchema(*d->connect());
        // Both deployments hang under PR, the kind of process that the tests of this fixture load.
        // The two texts are passed to one arg call, which fills %1 and %2 together, so a percent
        // sign inside the first connection text is not taken for a placeholder.
        install.writeDeployFile(
            QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='ONE'><PR DEPLOY='D1'/></ENTERPRISE>"
                           "<ENTERPRISE CODE='TWO'><PR DEPLOY='D2'/></ENTERPRISE><DEPLOYMENTS>"
                           "<ITEM CODE='D1' TYPE='DB' CONSTR='%1'/><ITEM CODE='D2' TYPE='DB' CONSTR='%2'/>"
                           "</DEPLOYMENTS></ENTERPRISES>")
                .arg(db->connectionText(), second->connectionText()));
    }
    // GetPRMarketplace hands out one marketplace for the process; left in place it would reach the
    // next test with the deploy file and databases of this one.
    void TearDown() override { FreeMarketplace(); }

    // Registers a session of TWO as the rights service's login does, on TWO's own database.
    void logIntoTwo(ASMarketplace* market) {
        ASEnterprise* two = market->GetEnterprise(QStringLiteral("TWO"));
        // The connection is owned here and only lent to AddSession, which uses it to store the
        // session's row in TWO's database.
        std::unique_ptr<ASDBConnection> c = two->getInvoker()->CreateDBConnection();
        market->getSessionMngr()->AddSession(
            std::make_shared<PCLoginSession>(QStringLiteral("TWO"), QStringLiteral("S-2"), QStringLiteral("9"),
                                             QStringLiteral("zhang"), QStringLiteral("张三"),
                                             QStringLiteral("10.0.0.9"), QStringLiteral("h9"), QStringLiteral("00-99"),
                                             QString(), 0.0, 0.0, QString(), QString(), QString()),
            c.get());
    }

    // Sends a probe batch of the enterprise under the session to the invoker of another one;
    // the probe's answer as enterprise "/" user.
    QString run(ASMarketplace* market, const QString& via, const QString& batchERI, const QString& session,
                const QString& service = QStringLiteral("MKTPROBE")) {
        PCCommands commands;
        commands.SetERI(batchERI);
        commands.SessionID = session;
        commands.AddItem(-1, service, batchERI, QString(), QStringLiteral("Probe"), QString(), QString());
        QString results;
        // Commands and results cross the invoker as text, so the answer has to be parsed against
        // the same command list. The enterprise named by via receives the batch, while batchERI
        // says whose it is; when they differ, forwarding is tested. Errors are not caught here but
        // go on to the caller.
        market->GetEnterprise(via)->getInvoker()->ExecuteCommands(commands.GetStr(), results);
        PCResults parsed(&commands);
        parsed.SetStr(results);
        const PCResult* first = parsed.GetItemsByIndex(0);
        if (!first)
            return QStringLiteral("<no result>");
        return first->GetValues(QStringLiteral("ENT")) + QLatin1Char('/') + first->GetValues(QStringLiteral("USER"));
    }

    TestInstallation install;
    std::unique_ptr<TestDatabase> second;
    // Made with the fixture, before SetUp runs, so MKTPROBE is known to each batch that a test
    // sends.
    ASServiceRegistration probe{QStringLiteral("MKTPROBE"), ASServiceFactoryOf<MarketProbeService>()};
};

TEST_P(ASMarketplaceBatchTest, ABatchOfTheSecondEnterpriseSentToTheFirstIsForwarded) {
    ASMarketplace* market = GetPRMarketplace();
    logIntoTwo(market);
    // ONE's invoker receives the batch, but the probe reports TWO's connection and TWO's user. The
    // code is written in lower case and still finds the enterprise.
    EXPECT_EQ(run(market, QStringLiteral("ONE"), QStringLiteral("two"), QStringLiteral("S-2")),
              QStringLiteral("TWO/zhang"));
    // The session of TWO never runs a batch of ONE.
    EXPECT_EQ(errorText([&] { run(market, QStringLiteral("ONE"), QStringLiteral("ONE"), QStringLiteral("S-2")); }),
              QStringLiteral("错误登录Session!"));
    // An enterprise that the deploy file lacks is reported by its code, before the question of the
    // session comes up.
    EXPECT_EQ(errorText([&] { run(market, QStringLiteral("ONE"), QStringLiteral("THREE"), QStringLiteral("S-2")); }),
              QStringLiteral("错误ERI,没有企业代码存在THREE"));
}

TEST_P(ASMarketplaceBatchTest, AMarketplaceLetGoUnderARunningBatchGoesWhenTheBatchEnds) {
    ASMarketplace* market = GetPRMarketplace();
    logIntoTwo(market);
    std::latch started(1);
    std::latch proceed(1);
    // Set before the thread starts, since the service reads them as soon as it runs.
    WaitingProbeService::started = &started;
    WaitingProbeService::proceed = &proceed;
    ScopedServiceFactory waiting(QStringLiteral("MKTWAIT"), ASServiceFactoryOf<WaitingProbeService>());
    // A QPointer does not own the object and turns null when it is destroyed, so it can tell the
    // end of the marketplace without delaying it.
    QPointer<ASMarketplace> watch(market);
    QString answer;
    QString error;
    // Errors are turned into text inside the thread, because an exception that leaves a
    // std::thread ends the whole process. errorOf answers an empty text when nothing was thrown.
    std::thread batch([&] {
        error = errorOf([&] {
            answer = run(market, QStringLiteral("TWO"), QStringLiteral("TWO"), QStringLiteral("S-2"),
                         QStringLiteral("MKTWAIT"));
        });
    });
    // Only after this wait is the batch known to be inside its service; freeing the marketplace
    // earlier could hit a batch that had not begun.
    started.wait();
    FreeMarketplace();
    // The process has let it go; the batch still holds it, its enterprise, invoker and session.
    EXPECT_EQ(globleVariableASMarket, nullptr);
    EXPECT_FALSE(watch.isNull());
    EXPECT_TRUE(globleVariableGetAttDef);
    // From here on the batch thread may end and take the marketplace with it, so the raw pointer
    // market is not used again.
    proceed.count_down();
    // The join must come before the checks: it makes answer and error readable here and makes sure
    // that the batch has let go of what it held.
    batch.join();
    EXPECT_EQ(error, QString());
    EXPECT_EQ(answer, QStringLiteral("TWO/zhang"));
    // It went with the batch, and the definition hook with it.
    EXPECT_TRUE(watch.isNull());
    EXPECT_FALSE(globleVariableGetAttDef);
}

TEST_P(ASMarketplaceBatchTest, AFreshMarketplaceReloadsTheSessionUntilItsRowEnds) {
    logIntoTwo(GetPRMarketplace());
    FreeMarketplace();
    ASMarketplace* market = GetPRMarketplace();
    // The fresh marketplace does not have the session in memory, so the successful batch that
    // follows must have read it from the row in TWO's database. That batch also writes the ID as
    // s-2, showing that case does not matter.
    EXPECT_EQ(market->getSessionMngr()->getSessionOfID(QStringLiteral("S-2")), nullptr);
    EXPECT_EQ(run(market, QStringLiteral("TWO"), QStringLiteral("TWO"), QStringLiteral("s-2")),
              QStringLiteral("TWO/zhang"));
    {
        // The inner block closes the connection before the marketplace it came from is freed.
        std::unique_ptr<ASDBConnection> c =
            market->GetEnterprise(QStringLiteral("TWO"))->getInvoker()->CreateDBConnection();
        market->getSessionMngr()->LogOff(QStringLiteral("S-2"), c.get());
    }
    // Freed once more so that the refusal comes from the ended row and not from what the old
    // marketplace remembered.
    FreeMarketplace();
    market = GetPRMarketplace();
    EXPECT_EQ(errorText([&] { run(market, QStringLiteral("TWO"), QStringLiteral("TWO"), QStringLiteral("S-2")); }),
              QStringLiteral("错误登录Session!"));
}

TEST_P(ASMarketplaceBatchTest, LinkedEnterprisesAreLoggedIntoWithTheSession) {
    // ONE's definition links TWO; the link's user and password are the definition's.
    QString links;
    // The cache factory is shared by the process, so the former one is kept and put back as soon
    // as the marketplace is made.
    const ASEnterprise::CacheFactory library = ASEnterprise::getCacheFactory();
    // The text of links is built into the definition when a cache is made, and at that point it is
    // still empty. Assigning links later changes nothing by itself, which is why each case adds
    // the entity again.
    ASEnterprise::setCacheFactory([&links](ASEnterprise* enterprise, bool) {
        auto cache = std::make_unique<TextDefinitionCache>(enterprise->getCode());
        cache->addEntity(QStringLiteral("ENTERPRISE"), QStringLiteral("<ENTERPRISE><ATTRIBUTE CODE=\"DEFAULT\">") +
                                                           links + QStringLiteral("</ATTRIBUTE></ENTERPRISE>"));
        return std::unique_ptr<ASEnterpriseCache>(std::move(cache));
    });
    ScopedServiceFactory sys(QStringLiteral("SYS"), ASServiceFactoryOf<LinkLoginService>());
    // A marketplace of the test's own, made while the test's factory is set. The casts to
    // TextDefinitionCache further down are valid only because its caches come from that factory.
    ASMarketplace market(ttPR);
    ASEnterprise::setCacheFactory(library);
    ASEnterprise* one = market.GetEnterprise(QStringLiteral("ONE"));
    std::unique_ptr<ASDBConnection> c = one->getInvoker()->CreateDBConnection();
    // The session is put straight on the connection's batch context, without a login; this is
    // where the linked sessions will be hung.
    ASBatchContext::of(c.get()).setSession(std::make_shared<PCLoginSession>(
        QStringLiteral("ONE"), QStringLiteral("S-1"), QStringLiteral("1"), QStringLiteral("zhang"),
        QStringLiteral("张三"), QString(), QString(), QString(), QString(), 0.0, 0.0, QString(), QString(), QString()));
    // Without LINKS nothing happens.
    ASEnterpriseLinkedLogins::loadLinkedEnterpriseSessions(one, c.get());
    EXPECT_EQ(ASBatchContext::sessionOf(c.get())->getSubSessions()->Count(), 0);

    // Each case stops at a different point: an unknown enterprise, a password of blanks, a login
    // refused by the linked side, and two passwords whose braces do not read as a formula. The
    // last two get the same message as the blank one.
    struct Case {
        QString links;
        QString error;
    } cases[] = {
        {QStringLiteral("<LINKS><ENTERPRISE CODE='NOPE' USER='li' PASSWORD='pw'/></LINKS>"),
         QStringLiteral("错误ERI,没有企业代码存在NOPE")},
        {QStringLiteral("<LINKS><ENTERPRISE CODE='TWO' USER='li' PASSWORD=' '/></LINKS>"),
         QStringLiteral("无法获得链接企业TWO用户名称和密码")},
        {QStringLiteral("<LINKS><ENTERPRISE CODE='TWO' USER='li' PASSWORD='bad'/></LINKS>"),
         QStringLiteral("密码错误")},
        // A password that does not read as text with formulas is not repeated in the message.
        {QStringLiteral("<LINKS><ENTERPRISE CODE='TWO' USER='li' PASSWORD='s{ecret'/></LINKS>"),
         QStringLiteral("无法获得链接企业TWO用户名称和密码")},
        {QStringLiteral("<LINKS><ENTERPRISE CODE='TWO' USER='li' PASSWORD='{s+}ecret'/></LINKS>"),
         QStringLiteral("无法获得链接企业TWO用户名称和密码")},
    };
    for (const Case& k : cases) {
        links = k.links;
        // Replaces ONE's definition in place, so the next call reads the links of this case.
        static_cast<TextDefinitionCache*>(one->getCache())
            ->addEntity(QStringLiteral("ENTERPRISE"), QStringLiteral("<ENTERPRISE><ATTRIBUTE CODE=\"DEFAULT\">") +
                                                          links + QStringLiteral("</ATTRIBUTE></ENTERPRISE>"));
        EXPECT_EQ(errorText([&] { ASEnterpriseLinkedLogins::loadLinkedEnterpriseSessions(one, c.get()); }), k.error);
    }

    // The element X is passed over, and the code " two ", with blanks and in lower case, still
    // leads to TWO.
    static_cast<TextDefinitionCache*>(one->getCache())
        ->addEntity(QStringLiteral("ENTERPRISE"),
                    QStringLiteral("<ENTERPRISE><ATTRIBUTE CODE=\"DEFAULT\"><LINKS><X/>"
                                   "<ENTERPRISE CODE=' two ' USER='li' PASSWORD='pw'/></LINKS></ATTRIBUTE>"
                                   "</ENTERPRISE>"));
    ASEnterpriseLinkedLogins::loadLinkedEnterpriseSessions(one, c.get());
    PCLoginSession* linked = ASBatchContext::sessionOf(c.get())->getEnterpriseSession(QStringLiteral("TWO"));
    // Stops the test here, since the lines below go through the pointer.
    ASSERT_NE(linked, nullptr);
    // The user is li from the link's definition, not zhang, who holds the parent session.
    EXPECT_EQ(linked->getUserCode(), QStringLiteral("li"));
    EXPECT_EQ(linked->getEnterpriseCode(), QStringLiteral("TWO"));
    // The linked login was told not to follow links itself, and got nothing else.
    PCValueList received(LinkLoginService::receivedProperties);
    EXPECT_EQ(received.GetPropValue(QStringLiteral("LINK")), QStringLiteral("TRUE"));
    EXPECT_EQ(received.GetPropValue(QStringLiteral("__SESSIONID")), QString());
    // The shared facade of TWO was not used for it.
    EXPECT_EQ(market.GetEnterprise(QStringLiteral("TWO"))->getSysSvr()->GetSession(), nullptr);
}

// An enterprise made with a parent has no deployment of its own: it works through the parent's
// invoker and takes its session from those kept under the parent's session.
TEST_P(ASMarketplaceBatchTest, LinkedEnterpriseRunsThroughItsParent) {
    ASMarketplace market(ttPR);
    ASEnterprise* one = market.GetEnterprise(QStringLiteral("ONE"));
    auto parentSession = std::make_shared<PCLoginSession>(
        QStringLiteral("ONE"), QStringLiteral("S-1"), QStringLiteral("1"), QStringLiteral("zhang"), QString(),
        QString(), QString(), QString(), QString(), 0.0, 0.0, QString(), QString(), QString());
    auto* sub = new PCLoginSession(QStringLiteral("LNK"), QStringLiteral("S-L"), QStringLiteral("3"),
                                   QStringLiteral("wang"), QString(), QString(), QString(), QString(), QString(), 0.0,
                                   0.0, QString(), QString(), QString());
    // The key is given as "lnk" while the session itself says LNK; the lookup further down must
    // find it all the same.
    parentSession->setEnterpriseSession(QStringLiteral("lnk"), sub);
    one->getSysSvr()->setSession(parentSession);
    // Nothing here adds the enterprise to the marketplace, so its constructor must do it for the
    // next lookup to succeed. The code is given with blanks and in lower case, yet it is found as
    // LNK, and from an ERI with further parts.
    auto* linked = new ASEnterprise(&market, QStringLiteral(" lnk "), one);
    EXPECT_EQ(market.GetEnterprise(QStringLiteral("LNK.A.B")), linked);
    EXPECT_EQ(linked->getMarketplace(), &market);
    EXPECT_EQ(linked->getInvoker(), nullptr);
    EXPECT_FALSE(linked->getIsDBInvoker());
    EXPECT_FALSE(linked->UseCacheFiles);
    EXPECT_FALSE(linked->getCompress());
    // The very object stored under the parent's session is expected, not a copy of it.
    EXPECT_EQ(linked->getSysSvr()->GetSession().get(), sub);
    EXPECT_EQ(linked->getSysSvr()->GetInvoker(), one->getInvoker());
    // Its facade's session goes before the parent's does.
    linked->getSysSvr()->setSession(nullptr);
    // Clears the parent's session only after the linked facade has dropped its own, which belongs
    // under it.
    one->getSysSvr()->setSession(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, ASMarketplaceBatchTest, QV_ENGINES);

// The sample installation: its deploy file loads for both kinds of process, and a batch of the
// sample enterprise runs on the database its loader builds under the installation folder.
TEST(ASMarketplaceSample, SampleDeployFileServesABatch) {
    TestInstallation install;
    QFile sample(QStringLiteral(QV_SOURCE_DIR "/samples/SET/QV.XML"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    // The installation's SET folder may not exist yet, and opening a file for writing does not
    // create folders. home() is joined without a separator, so it has to end in one.
    QDir().mkpath(install.home() + QStringLiteral("SET"));
    QFile copy(install.home() + QStringLiteral("SET/QV.XML"));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(sample.readAll());
    // Closing writes out what is still buffered; the marketplaces below read the file by name.
    copy.close();
    {
        // The same file is loaded for the other kind of process first, and the block ends that
        // marketplace before the next is made. Compression is on for this kind and off for ttPR,
        // as the checks show.
        ASMarketplace ws(ttWS);
        EXPECT_EQ(ws.GetAvailableEnterprises(), QStringLiteral("QVDEMO~QVHOME6"));
        EXPECT_TRUE(ws.GetEnterprise(QStringLiteral("qvdemo"))->getCompress());
    }
    ASMarketplace pr(ttPR);
    ASEnterprise* demo = pr.GetEnterprise(QStringLiteral("QVDEMO.CUSTOMER.LIST"));
    EXPECT_TRUE(demo->getEditLog());
    EXPECT_FALSE(demo->getCompress());
    // The invoker's first call makes the workflow manager, whose look for flows opens the
    // (still empty) database.
    auto* invoker = static_cast<QVInvokerDB*>(demo->getInvoker());
    // The loader works from the connection text that the deploy file gave the invoker, so the file
    // checked next also proves that the text was resolved to the installation folder.
    ASSampleLoader::createDatabase(invoker->GetConnectionText(), true);
    EXPECT_TRUE(QFileInfo::exists(install.home() + QStringLiteral("data/qvdemo.db")));
    {
        std::unique_ptr<ASDBConnection> c = invoker->CreateDBConnection();
        const QString id = c->GetValue(QStringLiteral("select employeeid from s_employee where ecode = 'zhangsan'"));
        // The session below carries this id; without the sample's employee the rest of the test
        // would have no valid user.
        ASSERT_FALSE(id.isEmpty());
        pr.getSessionMngr()->AddSession(
            std::make_shared<PCLoginSession>(QStringLiteral("QVDEMO"), QStringLiteral("DEMO-1"), id,
                                             QStringLiteral("zhangsan"), QStringLiteral("张三"),
                                             QStringLiteral("127.0.0.1"), QStringLiteral("h"), QStringLiteral("00"),
                                             QString(), 0.0, 0.0, QString(), QString(), QString()),
            c.get());
    }
    // Registered here because this is a plain TEST without the fixture that does it for the
    // others.
    ASServiceRegistration probe{QStringLiteral("MKTPROBE"), ASServiceFactoryOf<MarketProbeService>()};
    PCCommands commands;
    commands.SetERI(QStringLiteral("QVDEMO"));
    commands.SessionID = QStringLiteral("DEMO-1");
    commands.AddItem(-1, QStringLiteral("MKTPROBE"), QStringLiteral("QVDEMO"), QString(), QStringLiteral("Probe"),
                     QString(), QString());
    QString results;
    invoker->ExecuteCommands(commands.GetStr(), results);
    PCResults parsed(&commands);
    parsed.SetStr(results);
    ASSERT_NE(parsed.GetItemsByIndex(0), nullptr);
    EXPECT_EQ(parsed.GetItemsByIndex(0)->GetValues(QStringLiteral("USER")), QStringLiteral("zhangsan"));
}

// The password of a connection text, written there or named as an environment variable, never
// shows in the error of a connection that fails.
TEST(ASMarketplaceSecrets, PasswordNeverAppearsInAConnectionError) {
    TestInstallation install;
    const QString secret = QStringLiteral("S3cr3t-pw");
    // Set for the whole process, so it is removed again at the end of the test.
    qputenv("QV_MARKET_TEST_PASSWORD", secret.toLocal8Bit());
    // The first round writes the password into the connection text, the second names the variable
    // that holds it.
    for (const QString& password : {secret, QStringLiteral("$QV_MARKET_TEST_PASSWORD")}) {
        // The text points at port 1 of the local machine, where the test counts on no server
        // answering, so the connection fails after the password has been read.
        install.writeDeployFile(
            QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='PG'><WS DEPLOY='D'/></ENTERPRISE><DEPLOYMENTS>"
                           "<ITEM CODE='D' TYPE='DB' CONSTR='Provider=PostgreSQL;Host=127.0.0.1;Port=1;"
                           "Database=qv;User ID=qv;Password=%1'/></DEPLOYMENTS></ENTERPRISES>")
                .arg(password));
        ASMarketplace market(ttWS);
        PCCommands commands;
        commands.SetERI(QStringLiteral("PG"));
        QString results;
        // The batch holds no command: the error has to come from opening the connection, before
        // any service is looked for.
        const QString error = errorText([&] {
            market.GetEnterprise(QStringLiteral("PG"))->getInvoker()->ExecuteCommands(commands.GetStr(), results);
        });
        // Makes sure that the failure is the expected one; another error could lack the password
        // simply because it never got that far.
        EXPECT_TRUE(error.contains(QStringLiteral("数据库连接错误"))) << error.toStdString();
        EXPECT_FALSE(error.contains(secret)) << error.toStdString();
        // The variable's name is kept out of the message as well, since it would tell where the
        // password is to be found.
        EXPECT_FALSE(error.contains(QStringLiteral("QV_MARKET_TEST_PASSWORD"))) << error.toStdString();
    }
    qunsetenv("QV_MARKET_TEST_PASSWORD");
}

} // namespace
