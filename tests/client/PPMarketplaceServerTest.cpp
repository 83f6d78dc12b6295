// The marketplace asks the in-process application server about definitions of the sample
// enterprise (SQLite).
#include "ClientTestWorld.h"

#include "appserver/market/ASMarketplace.h"

// Case and outer blanks of the ERI do not matter. An unknown attribute of a known enterprise gives
// false, whereas an unknown enterprise code raises.
TEST(PPMarketplaceServerTest, AttDefExistsAsksTheEnterprisesDefinitionCache) {
    TestProfile profile;
    profile.writeSampleEnterprise();
    TestMarketplace market;
    const struct {
        const char* eri;
        bool exists;
    } cases[] = {{"QVDEMO.ORDER.EDIT", true}, {" qvdemo.order.edit ", true}, {"QVDEMO.ORDER.NOPE", false}};
    for (const auto& c : cases)
        EXPECT_EQ(market.AttDefExists(QString::fromLatin1(c.eri)), c.exists) << c.eri;
    EXPECT_EQ(errorText([&] { market.AttDefExists(QStringLiteral("NOSUCH.ORDER.EDIT")); }),
              QStringLiteral("错误ERI,没有企业代码存在NOSUCH"));
    // Runs while the profile still exists, as the locals are destroyed only after this line.
    FreeMarketplace();
}
