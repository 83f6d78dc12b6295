// The approval opinions through the running web host (a "WS" deployment of QVDEMO) on
// PostgreSQL: an opinion written in the panel is stored with its order and the administrator as
// its writer and listed; another employee's opinion is refused by the panel, and by the server
// for a save or a deletion the client sends of its own.
#include "EditTestWorld.h"

#include "WebHostWorld.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/edit/embedded/PPDomainSubEntityIReq.h"
#include "client/edit/embedded/PPDomainSubEntitySvr.h"
#include "client/edit/embedded/PPEditor.h"
#include "core/data/PCDataSet.h"
#include "tests/ScopedEnvironment.h"

namespace {

// Prepares the deployment for a test but leaves the marketplace and the login to the test itself,
// since the profile directory and the presentation files have to be in place before a marketplace
// loads. exec() and stored() go straight to the database, so rows can be laid down and checked
// without the host.
class OpinionWebHostTest : public WebHostTest {
protected:
    void SetUp() override {
        WebHostTest::SetUp();
        // After a skip or a failure in the base there may be neither a home to write into nor a
        // database to fill.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Points the profile at a temporary directory, so the test does not depend on the settings
        // of the account it runs under.
        env_.set("USERPROFILE", profile_.path());
        writePresentationFiles(world->install.home());
        // 张三's opinion on order 1 and the administrator's on order 2, clear of the numbering.
        exec(QStringLiteral("insert into t_orderopinion (opinionid, orderid, orderno, employeeid, opinion) values "
                            "(101, 1, 'SO202401-0001', 2, '张三同意'), (102, 2, 'SO202401-0002', 1, '管理员同意')"));
    }
    void TearDown() override {
        // Runs after the test body, when its local marketplace has already been destroyed, and
        // before the base takes the deployment down.
        FreeMarketplace();
        WebHostTest::TearDown();
    }
    void exec(const QString& sql) { ASDBConnection(nullptr, db->connectionText(), 0, 0).ExeSQL(sql); }
    QString stored(const QString& sql) { return ASDBConnection(nullptr, db->connectionText(), 0, 0).GetValue(sql); }

    QTemporaryDir profile_;
    ScopedEnvironment env_;
};

} // namespace

// Goes from the outermost layer inwards: first the panel with its service, then an editor without
// a panel, then the facade alone. The writer's rule has to hold at each of them.
TEST_P(OpinionWebHostTest, OpinionsAreStoredAndKeptToTheirWriterThroughTheHost) {
    TestMarketplace market;
    ScriptedUserInstalled user;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* manager =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(manager, nullptr);
    // Shows that the client has no direct way to the database, so what follows really passes
    // through the host.
    EXPECT_FALSE(GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getIsDBInvoker());
    const QString req = QStringLiteral("QVDEMO.ORDER.OPINIONREQ");
    {
        // Lives in a block of its own, because it is built on an entity of the manager and must be
        // gone before the log-off at the end.
        PPDomainSubEntitySvr svr(manager->GetEntity(QStringLiteral("ORDER")), QStringLiteral("OPINIONSVR"), nullptr);
        const auto run = [&](const char* verb, const char* ids) {
            svr.OnCommand(req, QStringLiteral("OPINION"), QString::fromLatin1(ids), QString::fromLatin1(verb));
        };
        run("SubOpenEntity", "3");
        PPDomainSubEntityIReq* panel = svr.GetSubEntityReq();
        ASSERT_NE(panel, nullptr);
        run("SubNew", "3");
        QVTable* rows = panel->GetEditor()->GetDataSetSvr(0)->GetDataSet()->GetDS();
        rows->edit();
        rows->fieldByName(u"opinion").setAsString(QStringLiteral("经主机同意"));
        rows->post();
        run("SubSave", "3");
        // Only the opinion was typed. Writer 1 and the order number were filled in by SubNew from
        // the login and from order 3.
        EXPECT_EQ(stored(QStringLiteral("select employeeid || '|' || opinion || '|' || orderno from t_orderopinion "
                                        "where orderid = 3")),
                  QStringLiteral("1|经主机同意|SO202401-0003"));
        EXPECT_EQ(column(panel->GetBrowseDataSetSvr()->GetDataSet(), "opinion"), QStringList{"经主机同意"});

        run("SubOpenEntity", "1");
        // "1.101" is order 1 with its opinion 101, the one written by employee 2.
        run("SubOpen", "1.101");
        EXPECT_EQ(errorText([&] { run("SubModify", "1.101"); }), QStringLiteral("无权限执行此命令"));
        EXPECT_EQ(errorText([&] { run("SubDelete", "1.101"); }), QStringLiteral("无权限执行此命令"));
    }

    // 101 is the foreign opinion and 102 the administrator's own, which must not meet the refusal.
    const struct {
        const char* opinion;
        bool refused;
    } saves[] = {{"101", true}, {"102", false}};
    for (const auto& s : saves) {
        PPEditor bare(nullptr, QStringLiteral("QVDEMO.ORDEROPINION.EDIT"), QStringLiteral("EDIT"));
        bare.InitialData();
        bare.OpenRec(QString::fromLatin1(s.opinion));
        bare.ModifyRec();
        QVTable* rows = bare.GetDataSetSvr(0)->GetDataSet()->GetDS();
        rows->edit();
        rows->fieldByName(u"opinion").setAsString(QStringLiteral("改掉"));
        rows->post();
        const QString error = errorText([&] { bare.SaveRec(); });
        EXPECT_EQ(error.contains(QStringLiteral("无权限执行此命令")), s.refused) << s.opinion << error.toStdString();
    }
    // Read after all attempts to change it, so it covers the panel's SubModify and SubDelete as
    // well as the bare editor's save.
    EXPECT_EQ(stored(QStringLiteral("select opinion from t_orderopinion where opinionid = 101")),
              QStringLiteral("张三同意"));
    ASAppServer* facade = PPEnterpriseServer::of(req).GetFacade();
    const QString data = QStringLiteral("QVDEMO.ORDEROPINION.DATA");
    EXPECT_TRUE(errorText([&] {
                    facade->DeleteRec(data, QStringLiteral("EDIT"), QStringLiteral("101"));
                }).contains(QStringLiteral("无权限执行此命令")));
    // The counterpart to the refusal above: the same call under the same action succeeds for the
    // writer's own opinion.
    EXPECT_EQ(errorText([&] { facade->DeleteRec(data, QStringLiteral("EDIT"), QStringLiteral("102")); }),
              QStringLiteral("<no error>"));
    // One row left means that 101 survived and 102 was deleted. A count of 2 would mean the
    // permitted deletion had no effect, 0 that the refused one went through.
    EXPECT_EQ(stored(QStringLiteral("select count(*) from t_orderopinion where opinionid in (101, 102)")),
              QStringLiteral("1"));
    rights->LogOff(manager);
}

// A single engine is listed, so the host is tried on PostgreSQL alone.
INSTANTIATE_TEST_SUITE_P(Engines, OpinionWebHostTest, ::testing::Values(TestEngine::PostgreSQL), engineName);
