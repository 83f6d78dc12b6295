// The client logging in through the running web host (a "WS" deployment of QVDEMO) on each
// engine: the enterprise manager's session, definitions and first command come over SOAP, and a
// web-service job runs a batch there.
#include "UserTestWorld.h"

#include "WebHostWorld.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/login/TPPLogin.h"
#include "client/base/server/PPThreadable.h"
#include "core/base/PCCommands.h"
#include "core/session/PCLoginSession.h"
#include "tests/ScopedEnvironment.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class WebHostLoginTest : public WebHostTest {
protected:
    void SetUp() override {
        WebHostTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        env_.set("USERPROFILE", profile_.path());
        writePresentationFiles(world->install.home());
        // The host also serves the home enterprise QVHOME6, under which web-service jobs send their
        // batches (read at its first request, which is still to come).
        world->install.writeDeployFile(
            QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO'><PR DEPLOY='W'/><WS DEPLOY='D'/></ENTERPRISE>"
                           "<ENTERPRISE CODE='QVHOME6'><WS DEPLOY='D'/></ENTERPRISE><DEPLOYMENTS>"
                           "<ITEM CODE='D' TYPE='DB' CONSTR='%1'/><ITEM CODE='W' TYPE='WS' URL='%2'/></DEPLOYMENTS>"
                           "</ENTERPRISES>")
                .arg(db->connectionText(), world->host.soapURL()));
    }
    void TearDown() override {
        FreeMarketplace();
        WebHostTest::TearDown();
    }

    QTemporaryDir profile_;
    // The user folder the test points at its own temporary folder, put back when the test goes.
    ScopedEnvironment env_;
};

} // namespace

TEST_P(WebHostLoginTest, LoginAndJobsGoThroughTheHost) {
    TestMarketplace market;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_EQ(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")), manager);
    EXPECT_FALSE(GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getIsDBInvoker());
    EXPECT_EQ(manager->getSession()->getUserCode(), QStringLiteral("admin"));
    EXPECT_TRUE(manager->getLoginFirstCommand().contains(QStringLiteral("BrsOpenView")));
    manager->setLoginParam(QStringLiteral("LASTVIEW"), QStringLiteral("网页"));
    EXPECT_EQ(manager->getLoginParam(QStringLiteral("LASTVIEW")), QStringLiteral("网页"));

    // A ready batch run at the host's address (one of the verbs that need no session).
    PPThreadable batch;
    batch.SetCommands(QStringLiteral("QVHOME6"), true, false);
    batch.AddCommand(QStringLiteral("SYS"), QStringLiteral("QVHOME6"), QString(), QStringLiteral("getMetaDirByCache"),
                     QString(), QString());
    PPAsynWSCall call;
    call.URL = world->host.soapURL();
    call.Commands = batch.GetCommands()->GetStr();
    call.Process();
    EXPECT_TRUE(call.Results.contains(QStringLiteral("RESULT"), Qt::CaseInsensitive)) << call.Results.toStdString();

    rights->LogOff(manager);
    EXPECT_EQ(market.GetMetaDataMngr(QStringLiteral("QVDEMO")), nullptr);
}

TEST_P(WebHostLoginTest, TheLoginWindowLogsInThroughTheHost) {
    TestMarketplace market;
    ScriptedUserInstalled user;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    onModal<TPPLogin>([](TPPLogin* w) {
        QTest::keyClicks(w->EnterpriseCode->lineEdit(), QStringLiteral("QVDEMO"));
        QTest::keyClicks(w->UserCode->lineEdit(), QStringLiteral("zhangsan"));
        QTest::keyClicks(w->UserPass, QStringLiteral("1234"));
        QTest::mouseClick(w->btLogin, Qt::LeftButton);
    });
    ASSERT_EQ(rights->Login(), 1) << user.asked.join(QLatin1Char('\n')).toStdString();
    PPMetaDataMngrCOMP* manager = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"));
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getIsDBInvoker());
    EXPECT_EQ(manager->getSession()->getUserCode(), QStringLiteral("zhangsan"));
    EXPECT_TRUE(rights->HasActionRight(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("NEW")));
    EXPECT_FALSE(rights->HasActionRight(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("AUDIT")));
    EXPECT_EQ(market.GetLocalParam(QStringLiteral("QVDEMO"), QStringLiteral("LOGINUSERS")), QStringLiteral("zhangsan"));
    rights->LogOff(manager);
    EXPECT_EQ(market.GetMetaDataMngr(QStringLiteral("QVDEMO")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Engines, WebHostLoginTest, QV_ENGINES);
