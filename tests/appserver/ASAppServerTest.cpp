// The client facade: one-command batches, the ERI rule, the login session, file transfers, and
// the client definition cache answered by the server's cache through the facade.
#include "MarketTestWorld.h"
#include "RecordingInvoker.h"
#include "SampleMarket.h"
#include "ScopedServiceFactory.h"
#include "TestDatabases.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/cache/ASSysCacheClient.h"
#include "appserver/cache/ASSysCacheServer.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/sample/ASSampleLoader.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCCompressor.h"
#include "core/base/PCException.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "tests/TestErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds the text form of a login session in which just the ID varies. The tests use it as the
// server's answer to a login, as the expected properties afterwards, and as the input from which a
// PCLoginSession is rebuilt.
QString sessionText(const QString& id) {
    PCLoginSession s(QStringLiteral("ENT"), id, QStringLiteral("1"), QStringLiteral("u"), QStringLiteral("U"),
                     QString(), QString(), QString(), QString(), 0.0, 0.0, QString(), QString(), QString());
    return s.getValueStr();
}

} // namespace

class ASAppServerTest : public RecordingFacadeTest {
protected:
    // Logs in against the recording invoker: the session text is planted as the answer's
    // asUserProperty, from which the facade takes its session. The planted values are cleared
    // afterwards so that later answers don't carry a session text. That drops whatever else a test
    // had planted in values, so plant such values after this call.
    void login(const QString& id) {
        invoker->values[QStringLiteral("asUserProperty")] = sessionText(id);
        QString props;
        facade->Login(QStringLiteral("u"), QStringLiteral("p"), props);
        invoker->values.clear();
    }
};

TEST_F(ASAppServerTest, CommandsCarryTheEnterpriseOrTheCallersERI) {
    // enterprise tells whether the command must carry the enterprise's own code instead of the ERI
    // passed in. The entry " meta " shows that blanks and case in the service name don't matter.
    // For PROCESS the verb decides: the two info verbs take the enterprise, while SubmitExe keeps
    // M.E.A.
    const struct {
        const char* service;
        const char* verb;
        bool enterprise;
    } cases[] = {
        {"SYS", "loadFile", true},       {" meta ", "GetEntityDef", true},    {"RIGHT", "LogOff", true},
        {"SYSTEM", "x", true},           {"PROCESS", "GetProcessInfo", true}, {"PROCESS", "getEntityProcessInfo", true},
        {"PROCESS", "SubmitExe", false}, {"DATASET", "Retrieve", false},      {"EDIT", "Save", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(facade->CommandERI(QLatin1String(c.service), QLatin1String(c.verb), QStringLiteral("M.E.A")),
                  c.enterprise ? QStringLiteral("ent") : QStringLiteral("M.E.A"))
            << c.service << " " << c.verb;

    invoker->returnValue = QStringLiteral("A=1~B=2");
    EXPECT_EQ(facade->getMetaDirByCache(), QStringLiteral("A=1~B=2"));
    const PCCommand* cmd = invoker->lastCommand();
    // The code appears in two forms: the batch carries ENT, while the command inside it carries
    // the lower-case ent that CommandERI yields.
    EXPECT_EQ(invoker->last->GetERI(), QStringLiteral("ENT"));
    EXPECT_EQ(cmd->ServiceName, QStringLiteral("SYS"));
    EXPECT_EQ(cmd->ERI, QStringLiteral("ent"));
    EXPECT_EQ(invoker->last->GetCommandCount(), 1);
    facade->getEntityDefByCache(QStringLiteral("ENT.ORDER"));
    EXPECT_EQ(invoker->lastCommand()->GetParams(QStringLiteral("asEntityCode")), QStringLiteral("ENT.ORDER"));
}

TEST_F(ASAppServerTest, LoginLogOffAndBorrowedSessions) {
    // Without a session nothing is logged off.
    facade->LogOff(QString());
    // The recorder holds a batch for each call that reaches the invoker, so an empty list proves
    // that nothing went out, not just that no error came back.
    EXPECT_TRUE(invoker->sent.isEmpty());

    invoker->returnValue = QStringLiteral("OK");
    invoker->values[QStringLiteral("asUserProperty")] = sessionText(QStringLiteral("S1"));
    // props works in both directions: this text goes out as the asUserProperty parameter, and
    // after the call the variable holds the session text from the answer.
    QString props = QStringLiteral("<VALUES><LINK>TRUE</LINK></VALUES>");
    EXPECT_EQ(facade->Login(QStringLiteral("u"), QStringLiteral("p"), props), QStringLiteral("OK"));
    EXPECT_EQ(invoker->lastCommand()->GetParams(QStringLiteral("asUserProperty")),
              QStringLiteral("<VALUES><LINK>TRUE</LINK></VALUES>"));
    EXPECT_EQ(props, sessionText(QStringLiteral("S1")));
    ASSERT_NE(facade->GetSession(), nullptr);
    // The facade's command batch takes over the session ID at login, so later commands travel
    // under S1 without the caller passing it.
    EXPECT_EQ(facade->GetCommands()->SessionID, QStringLiteral("S1"));

    // A second login logs the first session off with its own ID.
    login(QStringLiteral("S2"));
    // The three batches are the login of S1, the log-off of S1 and the login of S2, in that order.
    // The size is asserted first because the next line indexes into the list.
    ASSERT_EQ(invoker->sent.size(), 3);
    PCCommands logoff(invoker->sent[1]);
    EXPECT_EQ(logoff.GetCommandByIndex(0)->Verb, QStringLiteral("LogOff"));
    EXPECT_EQ(logoff.GetCommandByIndex(0)->GetParams(QStringLiteral("asSessionID")), QStringLiteral("S1"));
    // The batch itself still bears S1 as well as the parameter, so the old session may be unbound
    // only after its log-off has been built.
    EXPECT_EQ(logoff.SessionID, QStringLiteral("S1"));

    // Another session's ID is sent, but the facade's own session is let go all the same.
    facade->LogOff(QStringLiteral("OTHER"));
    EXPECT_EQ(invoker->lastCommand()->GetParams(QStringLiteral("asSessionID")), QStringLiteral("OTHER"));
    EXPECT_EQ(facade->GetSession(), nullptr);
    EXPECT_EQ(facade->GetCommands()->SessionID, QString());

    // A borrowed session stays its owner's, and unbinding sends nothing.
    auto borrowed = std::make_shared<PCLoginSession>(sessionText(QStringLiteral("B1")));
    facade->setSession(borrowed);
    EXPECT_EQ(facade->GetCommands()->SessionID, QStringLiteral("B1"));
    const int before = invoker->sent.size();
    // Unbinding must happen before the next login: with a session still bound, that login would
    // first send a log-off, as S1 showed above, and the count would rise by two instead of one.
    facade->setSession(nullptr);
    login(QStringLiteral("S3"));
    EXPECT_EQ(invoker->sent.size(), before + 1); // the login only
    facade->setSession(borrowed);
    facade->LogOff(QString());
    EXPECT_EQ(invoker->lastCommand()->GetParams(QStringLiteral("asSessionID")), QStringLiteral("B1"));
    // A count of one means the facade has dropped its share after the log-off, while the owner's
    // object lives on with its ID unchanged.
    EXPECT_EQ(borrowed.use_count(), 1);
    EXPECT_EQ(borrowed->getSessionID(), QStringLiteral("B1"));

    // Destroying a facade with a session logs it off.
    login(QStringLiteral("S4"));
    // From here on the fixture's facade is null, so these checks must stay last in the test. The
    // recorded batches are still readable because the invoker is held apart from the facade.
    facade.reset();
    PCCommands last(invoker->sent.last());
    EXPECT_EQ(last.GetCommandByIndex(0)->Verb, QStringLiteral("LogOff"));
    EXPECT_EQ(last.GetCommandByIndex(0)->GetParams(QStringLiteral("asSessionID")), QStringLiteral("S4"));
}

TEST_F(ASAppServerTest, AFailedLoginLeavesNoSessionAndTheAnswerOfTheFailure) {
    // A session is bound first, so the failed login below has something to lose: S1 must be gone
    // afterwards, not restored.
    login(QStringLiteral("S1"));
    invoker->failure = QStringLiteral("用户名或密码错误");
    // Limits the failure to the Login verb, so the log-off of S1 that precedes it still succeeds.
    invoker->failVerb = QStringLiteral("Login");
    invoker->returnValue = QStringLiteral("failed");
    QString props;
    EXPECT_EQ(errorText([&] { facade->Login(QStringLiteral("u"), QStringLiteral("bad"), props); }),
              QStringLiteral("用户名或密码错误"));
    EXPECT_EQ(facade->GetSession(), nullptr);
    // The exception doesn't discard the answer: the result that came with the failure stays
    // readable on the facade.
    ASSERT_NE(facade->GetFirstResult(), nullptr);
    EXPECT_EQ(facade->GetFirstResult()->ReturnValue, QStringLiteral("failed"));

    // A log-off that fails keeps the session bound.
    invoker->failure.clear();
    login(QStringLiteral("S2"));
    invoker->failure = QStringLiteral("网络错误");
    // With no verb named, the failure is no longer confined to Login and so hits the log-off too.
    invoker->failVerb.clear();
    EXPECT_EQ(errorText([&] { facade->LogOff(QString()); }), QStringLiteral("网络错误"));
    ASSERT_NE(facade->GetSession(), nullptr);
    EXPECT_EQ(facade->GetCommands()->SessionID, QStringLiteral("S2"));
}

// Follows file content through the facade in both directions. Downloads differ in where the file
// lands: at the caller's path, under data/, or under temp/.
TEST_F(ASAppServerTest, FieldFilesAndBlobsAreWrittenWhereTheyBelong) {
    const QString local = folder.path() + QStringLiteral("/local.bin");
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    // An empty answer means there is no content: the call returns an empty path and leaves the
    // existing file alone, which is why its three bytes "old" must survive.
    invoker->returnValue.clear();
    EXPECT_EQ(facade->loadFieldFile(QStringLiteral("ENT.ORDER.DATA"), QStringLiteral("f"), QStringLiteral("p"), local),
              QString());
    EXPECT_EQ(invoker->lastCommand()->ERI, QStringLiteral("ENT.ORDER.DATA"));
    EXPECT_TRUE(QFileInfo(local).size() == 3);

    // Content travels as compressed text, so the planted answer has to be compressed the same way,
    // and the facade unpacks it before writing.
    invoker->returnValue = PCCompressor::CompressString(QStringLiteral("new content"));
    EXPECT_EQ(facade->loadFieldFile(QStringLiteral("ENT.ORDER.DATA"), QStringLiteral("f"), QStringLiteral("p"), local),
              local);
    // Reads the file back by packing it and unpacking the text again, which also checks that both
    // directions of PCCompressor agree.
    EXPECT_EQ(PCCompressor::DecompressString(PCCompressor::CompressBinFileToString(local)),
              QStringLiteral("new content"));

    // The server's file name is taken as a base name only.
    invoker->values[QStringLiteral("asFileName")] = QStringLiteral("../../evil.jpg");
    // A target of blanks counts as none, so the path is built from the field, the key and the file
    // name: t_order.pic, 5 and ../../evil.jpg give data/t_order.pic/f5_evil.jpg.
    const QString blob = facade->getBlobFieldContent(QStringLiteral("ENT.ORDER.DATA"), QStringLiteral("t_order.pic"),
                                                     QStringLiteral("5"), QStringLiteral("  "));
    EXPECT_EQ(blob, folder.path() + QStringLiteral("/data/t_order.pic/f5_evil.jpg"));
    EXPECT_TRUE(QFileInfo::exists(blob));
    // A given target wins over the built path, once the blanks around it are trimmed.
    EXPECT_EQ(facade->getBlobFieldContent(QStringLiteral("ENT.ORDER.DATA"), QStringLiteral("t_order.pic"),
                                          QStringLiteral("5"), QStringLiteral(" ") + local + QStringLiteral(" ")),
              local);

    // The planted asFileName still applies here. Graphs go to temp/ under the bare base name,
    // without the key prefix that blobs get.
    const QString graph = facade->getGraphFieldContent(QStringLiteral("ENT.ORDER.DATA"), QStringLiteral("t.f"),
                                                       QStringLiteral("5"), QStringLiteral("JPG"));
    EXPECT_EQ(graph, folder.path() + QStringLiteral("/temp/evil.jpg"));
    EXPECT_EQ(invoker->lastCommand()->GetParams(QStringLiteral("asType")), QStringLiteral("JPG"));

    facade->setBlobleFileContent(QStringLiteral("ENT.ORDER.DATA"), QStringLiteral("t.f"), QStringLiteral("5"),
                                 QStringLiteral("abc"));
    EXPECT_EQ(invoker->lastCommand()->GetParams(QStringLiteral("asContent")), QStringLiteral("abc"));
    EXPECT_EQ(invoker->lastCommand()->Verb, QStringLiteral("setBlobleFileContent"));
}

namespace {

// The system service's answers to a client cache, from the server's own cache.
class CacheSysService : public ASService {
public:
    using ASService::ASService;
    // Picks the answer by verb and throws for a verb it doesn't know. The enterprise's cache must
    // be an ASSysCacheServer, since the cast result is used unchecked.
    void ExeCommand() override {
        auto* cache = dynamic_cast<ASSysCacheServer*>(GetEnterprise()->getCache());
        if (curCommand_->isSameVerb(QStringLiteral("getMetaDirByCache")))
            curResult_->ReturnValue = cache->getMetaDirDef();
        else if (curCommand_->isSameVerb(QStringLiteral("getEntityDefByCache")))
            curResult_->ReturnValue = cache->getClientEntityDef(curCommand_->GetParams(QStringLiteral("asEntityCode")));
        else if (curCommand_->isSameVerb(QStringLiteral("loadFile"))) {
            // Counted before the load, so a request that then fails is counted as well.
            ++loads;
            // The second argument tells the cache whether a login session is bound to this
            // connection.
            curResult_->ReturnValue = cache->loadFile(curCommand_->GetParams(QStringLiteral("asFileName")),
                                                      ASBatchContext::sessionOf(dbConnection_) != nullptr);
        } else
            throw Exception(QStringLiteral("错误服务命令"));
    }
    // Static because the factory creates the service objects, out of the test's reach. The value
    // carries over between engine runs, so a test must reset it before counting.
    static inline int loads = 0;
};

// An enterprise reached through another's invoker, with a client cache.
class ClientEnterprise : public ASEnterprise {
public:
    // Installs the client cache in the body, once the base enterprise is built, and hands its
    // ownership to the enterprise. The cache keeps working through this object, whose getInvoker
    // leads to the other enterprise.
    ClientEnterprise(const QString& code, QVInvoker* server) : ASEnterprise(code), server_(server) {
        setCache(std::make_unique<ASSysCacheClient>(this));
    }
    QVInvoker* getInvoker() override { return server_; }

private:
    // Borrowed, so the enterprise that owns the invoker must outlive this one.
    QVInvoker* server_;
};

} // namespace

class ASAppServerRoundTripTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The base set-up can end without a database, and its return doesn't end this function, so
        // the check keeps the connection text from being read through a null pointer.
        if (!db)
            return;
        market = openSampleMarket(install, serverFolder.path(), db->connectionText());
        server = market->GetEnterprise(QStringLiteral("QVDEMO"));
    }
    // Closes the market while the replaced service factory and both folders still exist. Left to
    // member destruction, sys would go first, being declared last.
    void TearDown() override { market.reset(); }

    TestInstallation install;
    QTemporaryDir serverFolder;
    std::unique_ptr<ASMarketplace> market;
    ASEnterprise* server = nullptr;
    // Counts the file loads; the system service of the library comes back afterwards.
    ScopedServiceFactory sys{QStringLiteral("SYS"), ASServiceFactoryOf<CacheSysService>()};
};

TEST_P(ASAppServerRoundTripTest, ClientCacheReadsDefinitionsAndFilesThroughTheFacade) {
    auto* serverCache = dynamic_cast<ASSysCacheServer*>(server->getCache());
    ASSERT_NE(serverCache, nullptr);
    ASAppServer* facade = server->getSysSvr();
    EXPECT_EQ(facade->getMetaDirByCache(), serverCache->getMetaDirDef());
    // The facade takes the full code QVDEMO.ORDER, while the server cache is asked for the bare
    // ORDER; both must give the same definition text.
    EXPECT_EQ(facade->getEntityDefByCache(QStringLiteral("QVDEMO.ORDER")),
              serverCache->getMetaEntityDef(QStringLiteral("ORDER")));

    // Client and server share the code QVDEMO but not their folders: the client writes below the
    // installation's home, the server reads from serverFolder. A file found in the client's folder
    // must therefore have come through the invoker.
    ClientEnterprise client(QStringLiteral("QVDEMO"), server->getInvoker());
    PCAttributeDef* def = client.getAttDef(QStringLiteral("QVDEMO.ORDER.EDIT"));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetAttName(), QStringLiteral("订单编辑"));
    EXPECT_EQ(client.GetPath(), install.home() + QStringLiteral("QVDEMO/"));
    EXPECT_TRUE(QFileInfo::exists(install.home() + QStringLiteral("QVDEMO/cache/ORDER_6.1.tmp")));
    // The entity is known and just the attribute is missing, so the error names the full code that
    // was asked for.
    EXPECT_EQ(errorText([&] { client.getAttDef(QStringLiteral("QVDEMO.ORDER.NOPE")); }),
              QStringLiteral("属性定义不存在QVDEMO.ORDER.NOPE"));

    // A report template is fetched once, then read locally.
    QDir().mkpath(serverFolder.path() + QStringLiteral("/rpt"));
    QFile rpt(serverFolder.path() + QStringLiteral("/rpt/order.rpt"));
    ASSERT_TRUE(rpt.open(QIODevice::WriteOnly));
    rpt.write("template");
    // Closing flushes the template to disk before the server cache reads it.
    rpt.close();
    auto* clientCache = dynamic_cast<ASSysCacheClient*>(client.getCache());
    CacheSysService::loads = 0;
    const QString local = clientCache->getCachedReportFilePath(QStringLiteral("order.rpt"));
    EXPECT_EQ(local, install.home() + QStringLiteral("QVDEMO/rpt/order.rpt"));
    clientCache->getCachedReportFilePath(QStringLiteral("order.rpt"));
    EXPECT_EQ(CacheSysService::loads, 1);
    // Clearing the local reports forces the next request back to the server, which takes the count
    // from 1 to 2.
    client.clearRpt();
    clientCache->getCachedReportFilePath(QStringLiteral("order.rpt"));
    EXPECT_EQ(CacheSysService::loads, 2);
    QFile got(local);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), QByteArray("template"));

    // Nothing outside the server's folder, and nothing of data/ without a session.
    EXPECT_TRUE(
        errorText([&] { facade->loadFile(QStringLiteral("../x")); }).startsWith(QStringLiteral("服务器文件不存在")));
    // The server's error passes through the client cache unchanged, so a missing template raises
    // an error and doesn't yield a path.
    EXPECT_TRUE(errorText([&] {
                    clientCache->getCachedReportFilePath(QStringLiteral("missing.rpt"));
                }).startsWith(QStringLiteral("服务器文件不存在")));
}

INSTANTIATE_TEST_SUITE_P(Engines, ASAppServerRoundTripTest, QV_ENGINES);
