// A role saved as the rights manager saves it, by a client whose enterprise is deployed through
// the web host, on PostgreSQL: the save crosses the web service and comes back the same.
#include "WebHostWorld.h"
#include "appserver/cache/ASSysCache.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/invoker/QVInvokerWS.h"
#include "appserver/market/ASMarketplace.h"
#include "core/base/PCXML.h"

namespace {

class WebHostRoleTest : public WebHostTest {};

} // namespace

TEST_P(WebHostRoleTest, RoleSavedThroughTheHostReadsBack) {
    QVInvokerWS::InstallFactory();
    ASSysCache::InstallFactory();
    ASAppServer::InstallFactory();
    ASMarketplace client(ttPR);
    ASSERT_TRUE(qobject_cast<QVInvokerWS*>(client.GetEnterprise(QStringLiteral("QVDEMO"))->getInvoker()));
    ASAppServer* facade = client.GetEnterprise(QStringLiteral("QVDEMO"))->getSysSvr();
    ASSERT_NE(facade, nullptr);
    QString properties;
    facade->Login(QStringLiteral("admin"), QStringLiteral("admin"), properties);

    // A new role (no ID yet), then the same role saved again under its ID with other rights.
    const struct {
        const char* name;
        const char* right;
        const char* readBack;
    } saves[] = {{"网页角色", "8~4~1", "1~4~8"}, {"网页角色二", "5", "5"}};
    QString id;
    for (const auto& s : saves) {
        SCOPED_TRACE(s.name);
        const QString before = id;
        facade->SetRoleInfo(id, QStringLiteral("<ROLE ecode=\"WEB\" ename=\"%1\"><RIGHT>%2</RIGHT></ROLE>")
                                    .arg(QString::fromUtf8(s.name), QString::fromLatin1(s.right)));
        ASSERT_FALSE(id.isEmpty());
        if (!before.isEmpty()) {
            EXPECT_EQ(id, before);
        }
        const PCXML back(facade->GetRoleInfo(id));
        const XMLNode root = back.DocumentElement();
        EXPECT_EQ(root.Attributes(QStringLiteral("roleid")), id);
        EXPECT_EQ(root.Attributes(QStringLiteral("ecode")), QStringLiteral("WEB"));
        EXPECT_EQ(root.Attributes(QStringLiteral("ename")), QString::fromUtf8(s.name));
        EXPECT_EQ(back.GetItem(QStringLiteral("RIGHT")), QString::fromLatin1(s.readBack));
    }
    EXPECT_EQ(db->connect()->GetValue(QStringLiteral("select count(*) from s_role where ecode = 'WEB'")),
              QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Engines, WebHostRoleTest, ::testing::Values(TestEngine::PostgreSQL), engineName);
