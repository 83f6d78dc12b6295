#include "ScopedServiceFactory.h"
#include "TestEnterprise.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASDBConnection.h"
#include "core/script/PCScripts.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"
#include "tests/TestApplication.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Knows the service name it was made for; counts the living ones.
class KindService : public ASService {
public:
    KindService(ASDBConnection* connection, const QString& eri, const QString& kind)
        : ASService(connection, eri), kind(kind) {
        ++alive;
    }
    ~KindService() override { --alive; }
    const QString kind;
    // Shared by all instances and a plain int, so these services must be made and destroyed on one
    // thread. The tests compare it with exact numbers, so a service left over from an earlier test
    // would upset them.
    static inline int alive = 0;
};

// Puts a KindService under the name for the test's life, giving back what was there before.
class ScopedKind : public ScopedServiceFactory {
public:
    // The lambda copies the name, because the registered factory runs long after the constructor's
    // reference parameter is gone.
    explicit ScopedKind(const QString& name)
        : ScopedServiceFactory(name, [name](ASDBConnection* c, const QString& eri) -> std::unique_ptr<ASService> {
              return std::make_unique<KindService>(c, eri, name);
          }) {}
};

class ASDBConnectionServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ent = market.add(QStringLiteral("ENT"), QString());
        // The attributes cover the edges of the lookup: a type in lower case, one with blanks
        // around it, an INVISIBLE that is empty and one that is true, and two types that get no
        // service here.
        ent->addEntity(QStringLiteral("ENT.ORDER"),
                       QStringLiteral("<ENTITY CODE='ORDER'>"
                                      "<ATTRIBUTE CODE='LIST' TYPE='ds'/>"
                                      "<ATTRIBUTE CODE='FORM' TYPE=' ED '/>"
                                      "<ATTRIBUTE CODE='DATA' TYPE='ED'/>"
                                      "<ATTRIBUTE CODE='DATA2' TYPE='PS'/>"
                                      "<ATTRIBUTE CODE='HIDDEN' TYPE='DS' INVISIBLE='true'/>"
                                      "<ATTRIBUTE CODE='SHOWN' TYPE='DS' INVISIBLE=''/>"
                                      "<ATTRIBUTE CODE='RPT' TYPE='PR'/>"
                                      "</ENTITY>"));
        ent->addEntity(QStringLiteral("ENT.CUST"), QStringLiteral("<ENTITY CODE='CUST'><ATTRIBUTE CODE='DATA' "
                                                                  "TYPE='PS'/></ENTITY>"));
        connection = std::make_unique<ASDBConnection>(
            ent, QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("c.db")), 0, 0);
    }

    // The order of these members matters, since they are destroyed in reverse: the connection
    // closes before the market it got its enterprise from goes, and before the directory with its
    // database file is removed.
    QTemporaryDir dir;
    TestMarketplace market;
    TestEnterprise* ent = nullptr;
    std::unique_ptr<ASDBConnection> connection;
    // The three factories are in place before SetUp runs, so no service of these names is made by
    // another factory during a test.
    ScopedKind dataSet{QStringLiteral("DATASET")};
    ScopedKind edit{QStringLiteral("EDIT")};
    ScopedKind data{QStringLiteral("DATA")};
};

// An ERI with a leading dot is completed with the enterprise code, as the error texts show:
// .ORDER.NONE is reported as ENT.ORDER.NONE. Type alone does not decide, for PS gives a DATA
// service for .CUST.DATA and is refused for .ORDER.DATA2.
TEST_F(ASDBConnectionServicesTest, ServiceByTheKindOfItsDefinition) {
    struct Case {
        const char* eri;
        const char* kind;
        const char* error;
    };
    const Case cases[] = {
        {".ORDER.LIST", "DATASET", ""},
        {"ENT.ORDER.FORM", "EDIT", ""},
        {".ORDER.DATA", "EDIT", ""},
        {".CUST.DATA", "DATA", ""},
        {".ORDER.SHOWN", "DATASET", ""},
        {".ORDER.DATA2", "", "不支持的类型ENT.ORDER.DATA2"},
        {".ORDER.RPT", "", "不支持的类型ENT.ORDER.RPT"},
        {".ORDER.HIDDEN", "", "(*非公开属性*)ENT.ORDER.HIDDEN"},
        {".ORDER.NONE", "", "(*错误ERI*)ENT.ORDER.NONE"},
    };
    for (const Case& c : cases) {
        try {
            std::unique_ptr<ASService> service =
                ASBatchContext::of(connection.get()).CreateServiceA(QString::fromUtf8(c.eri));
            // The cast is valid because the names expected here, DATASET, EDIT and DATA, are all
            // registered with KindService.
            EXPECT_EQ(static_cast<KindService*>(service.get())->kind, QString::fromUtf8(c.kind)) << c.eri;
            // Reached only when a service was made, so it fails for a case that should have ended
            // in an error. The catch below does the reverse: an unexpected error is compared with
            // an empty text.
            EXPECT_EQ(QString::fromUtf8(c.error), QString()) << c.eri;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error)) << c.eri;
        }
    }
    // The one-argument form hands the service to the caller, so the context has counted none of
    // them.
    EXPECT_EQ(ASBatchContext::of(connection.get()).GetServiceCount(), 0);
}

TEST_F(ASDBConnectionServicesTest, ServicesAScriptMakesEndWithTheConnection) {
    {
        std::unique_ptr<PCScripts> script(
            ASBatchContext::of(connection.get()).CreateScript(QStringLiteral("ENT"), XMLNode()));
        ASSERT_TRUE(script);
        script->setScriptText(QStringLiteral("var a = DB.CreateService('.ORDER.LIST');\n"
                                             "var b = DB.CreateService('.CUST.DATA');\n"
                                             "Script.Message = a.ERI + ' ' + b.ERI;"));
        script->Run();
        EXPECT_EQ(script->getMessage(), QStringLiteral("ENT.ORDER.LIST ENT.CUST.DATA"));
        // Unlike the services above, these two are held by the context, because the script has no
        // owner to hand them to.
        EXPECT_EQ(ASBatchContext::of(connection.get()).GetServiceCount(), 2);
        EXPECT_EQ(KindService::alive, 2);
        script->setScriptText(QStringLiteral("DB.CreateService('.ORDER.HIDDEN');"));
        EXPECT_THROW(script->Run(), Exception);
    }
    // the script is gone, the services stay with the connection
    EXPECT_EQ(KindService::alive, 2);
    // Ends the connection ahead of the fixture, so that the count can be checked while the test
    // still runs.
    connection.reset();
    EXPECT_EQ(KindService::alive, 0);
}

// A service runs in the batch context its maker hands it: it reads that context's session, not one
// its connection may carry, and the services the context makes are handed the context itself.
TEST_F(ASDBConnectionServicesTest, ServicesRunInTheContextTheyAreHanded) {
    auto session = [](const char* user) {
        return std::make_shared<PCLoginSession>(QStringLiteral("ENT"), QStringLiteral("S1"), QStringLiteral("1"),
                                                QString::fromUtf8(user), QString(), QString(), QString(), QString(),
                                                QString(), 0.0, 0.0, QString(), QString(), QString());
    };
    // Declared before the services that use it, so it is destroyed after them. It has a file and a
    // session of its own, which makes the two contexts distinguishable by user.
    ASDBConnection other(ent, QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("o.db")), 0,
                         0);
    ASBatchContext& batch = ASBatchContext::of(connection.get());
    batch.setSession(session("batch"));
    ASBatchContext::of(&other).setSession(session("other"));

    // Connection and context are mismatched on purpose: the service works on other but must report
    // the user of batch. Without the last argument, as in the next call, it falls back to the
    // context of its connection.
    const std::unique_ptr<ASService> handed =
        ASServiceRegistry::Create(QStringLiteral("DATA"), &other, "ENT.CUST.DATA", &batch);
    const std::unique_ptr<ASService> alone = ASServiceRegistry::Create(QStringLiteral("DATA"), &other, "ENT.CUST.DATA");
    const std::unique_ptr<ASService> byKind = batch.CreateServiceA(QStringLiteral(".CUST.DATA"));
    // The two-argument CreateServiceA in the last entry returns a plain pointer that the test does
    // not free, whereas the other three are held by the unique_ptrs above.
    const struct {
        const char* name;
        ASService* service;
        ASBatchContext* context;
        const char* user;
    } cases[] = {
        {"handed", handed.get(), &batch, "batch"},
        {"alone", alone.get(), &ASBatchContext::of(&other), "other"},
        {"by kind", byKind.get(), &batch, "batch"},
        {"by name", batch.CreateServiceA(QStringLiteral("DATA"), QStringLiteral(".CUST.DATA")), &batch, "batch"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.service) << c.name;
        // Addresses are compared, so an equal but separate context would not pass.
        EXPECT_EQ(&c.service->batchContext(), c.context) << c.name;
        EXPECT_EQ(c.service->findBatchContext(), c.context) << c.name;
        ASSERT_TRUE(c.service->batchSession()) << c.name;
        EXPECT_EQ(c.service->batchSession()->getUserCode(), QString::fromUtf8(c.user)) << c.name;
    }
}

} // namespace
