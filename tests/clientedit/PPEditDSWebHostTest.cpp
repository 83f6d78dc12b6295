// The order's data sets through the running web host (a "WS" deployment of QVDEMO) on
// PostgreSQL: the client logs in there, loads the order in one command and fetches the
// customer's orders only when the customer changes, as in process.
#include "EditTestWorld.h"

#include "WebHostWorld.h"
#include "appserver/market/ASMarketplace.h"
#include "tests/ScopedEnvironment.h"

namespace {

class EditWebHostTest : public WebHostTest {
protected:
    void SetUp() override {
        WebHostTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        env_.set("USERPROFILE", profile_.path());
        writePresentationFiles(world->install.home());
    }
    void TearDown() override {
        FreeMarketplace();
        WebHostTest::TearDown();
    }

    QTemporaryDir profile_;
    ScopedEnvironment env_;
};

} // namespace

TEST_P(EditWebHostTest, OneCommandLoadsTheOrderAndTheCustomersOrdersFollowThroughTheHost) {
    TestMarketplace market;
    ScriptedUserInstalled user;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getIsDBInvoker());
    {
        PPDomainEditReqMutiDouble requirement(manager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("EDIT"),
                                              nullptr);
        NotingMngr m(&requirement);
        checkOrderRecordAndCustomerList(&m);
    }
    rights->LogOff(manager);
}

INSTANTIATE_TEST_SUITE_P(Engines, EditWebHostTest, ::testing::Values(TestEngine::PostgreSQL), engineName);
