// An entity's "全部保存" with development-cloud settings: the enterprise's definition cache is told
// and the stored entity uploaded to a local server, its code alone (RELOAD "TRUE") or the
// ENTERPRISE document of its stored definition; nothing saved, nothing sent; a refused upload
// keeps what was stored.
#include "tests/clientmodel/CloudTestWorld.h"

#include "client/model/designer/PPDomainModelItemEntity.h"

TEST_F(SrpWorld, TheCodeAloneIsUploadedAndNothingWithoutASave) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    PPDomainModelItemEntity* order = edited(svr, QStringLiteral("ORDER"), QStringLiteral("订单一"));
    ASSERT_NE(order, nullptr);
    EXPECT_TRUE(order->SaveAll());
    EXPECT_EQ(cloud.codes(), QStringList{QStringLiteral("ORDER")});
    EXPECT_EQ(one(QStringLiteral("select ename from s_entity where entityid = 2")), QStringLiteral("订单一"));
    EXPECT_FALSE(order->SaveAll());
    EXPECT_EQ(cloud.codes().size(), 1);
}

TEST_F(SrpFullWorld, TheStoredDefinitionIsUploadedInAnEnterpriseDocument) {
    ScriptedUserInstalled user;
    PPDomainModelSvr* svr = opened();
    ASSERT_NE(svr, nullptr);
    PPDomainModelItemEntity* entity = edited(svr, QStringLiteral("UPL"), QStringLiteral("上传一"));
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->SaveAll());
    ASSERT_EQ(cloud.codes().size(), 1);
    const QString code = cloud.codes().value(0);
    const PCXML sent(code);
    EXPECT_EQ(sent.DocumentElement().NodeName(), QStringLiteral("ENTERPRISE"));
    EXPECT_EQ(sent.DocumentElement().ChildCount(), 1) << code.toStdString();
    EXPECT_TRUE(code.contains(QStringLiteral("上传一"))) << code.toStdString();
    EXPECT_TRUE(code.contains(QStringLiteral("INFO"))) << code.toStdString();
    EXPECT_FALSE(code.contains(QStringLiteral("secret")));
    // A refused upload fails the save after the definition was stored; nothing is undone.
    cloud.answer(QStringLiteral(R"({"result":"fail","message":"拒绝"})"));
    entity = edited(svr, QStringLiteral("UPL"), QStringLiteral("上传二"));
    EXPECT_ANY_THROW(entity->SaveAll());
    EXPECT_EQ(one(QStringLiteral("select ename from s_entity where entityid = 95")), QStringLiteral("上传二"));
}
