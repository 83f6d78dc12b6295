// The per-user settings file SET.XML and the flag the marketplace keeps in it.
#include "ClientTestWorld.h"

#include <QFileInfo>

namespace {

// The marketplace is not a member here. The tests make and destroy their own, so they can tell
// what the file keeps from what an object remembers.
class PPMarketplaceSettingsTest : public ::testing::Test {
protected:
    // Reads the file past the marketplace, so what was written is checked without using
    // GetLocalParam. The folder's path ends with a separator, so the name is simply appended.
    QString settingsText() const { return TestProfile::readFile(profile.userFolder() + QStringLiteral("SET.XML")); }
    TestProfile profile;
};

} // namespace

TEST_F(PPMarketplaceSettingsTest, FirstWriteCreatesTheFileInTheUserFolder) {
    // Held by pointer, so the test can destroy it before the second marketplace reads the file.
    auto market = std::make_unique<TestMarketplace>();
    EXPECT_EQ(market->GetUserPath(), profile.userFolder());
    EXPECT_TRUE(QFileInfo(profile.userFolder()).isDir());
    EXPECT_EQ(market->GetLocalParam(QStringLiteral("default"), QStringLiteral("skinname")), QString());
    // The read above found no value, answered with an empty string and left no file behind.
    EXPECT_FALSE(QFileInfo::exists(market->GetSettingsFile()));

    market->SetLocalParam(QStringLiteral("default"), QStringLiteral("skinname"), QStringLiteral("Blue"));
    // The key is trimmed and put in upper case, the value keeps its blanks. The section gets the
    // prefix ERI and underscores for its dots: "demo.order.edit" becomes ERIDEMO_ORDER_EDIT.
    market->SetLocalParam(QStringLiteral("demo.order.edit"), QStringLiteral(" PrintFormat "), QStringLiteral(" 发票 "));
    EXPECT_EQ(settingsText(),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
                             "<SET><ERIDEFAULT><SKINNAME>Blue</SKINNAME></ERIDEFAULT>"
                             "<ERIDEMO_ORDER_EDIT><PRINTFORMAT> 发票 </PRINTFORMAT></ERIDEMO_ORDER_EDIT>"
                             "</SET>\r\n"));
    // GB18030 bytes, as declared.
    QFile raw(market->GetSettingsFile());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // Looks at the raw bytes, as a comparison of decoded text alone would not show which encoding
    // was written.
    EXPECT_TRUE(raw.readAll().contains(qv::toGB(QStringLiteral("发票"))));

    // A fresh marketplace reads what the first one wrote; sections and keys in any case.
    market.reset();
    TestMarketplace fresh;
    EXPECT_EQ(fresh.GetLocalParam(QStringLiteral(" Default "), QStringLiteral("SkinName")), QStringLiteral("Blue"));
    // The underscore form finds the value stored under "demo.order.edit", since both lead to the
    // same element name.
    EXPECT_EQ(fresh.GetLocalParam(QStringLiteral("DEMO_ORDER_EDIT"), QStringLiteral("printformat")),
              QStringLiteral(" 发票 "));
}

TEST_F(PPMarketplaceSettingsTest, KeysAreReplacedInPlaceAndReadsCreateNothing) {
    TestMarketplace market;
    market.SetLocalParam(QStringLiteral("A"), QStringLiteral("K1"), QStringLiteral("1"));
    market.SetLocalParam(QStringLiteral("A"), QStringLiteral("K2"), QStringLiteral("2"));
    // "a" and "k1" mean the same section and key as "A" and "K1". The value 1 is replaced where it
    // stands, so K1 stays ahead of K2 and no second element appears.
    market.SetLocalParam(QStringLiteral("a"), QStringLiteral("k1"), QStringLiteral("one"));
    EXPECT_EQ(market.GetLocalParam(QStringLiteral("MISSING"), QStringLiteral("K1")), QString());
    EXPECT_EQ(market.GetLocalParam(QStringLiteral("A"), QStringLiteral("MISSING")), QString());
    // The whole content of SET is compared, so a section or key added by the two reads above would
    // be noticed.
    EXPECT_TRUE(settingsText().contains(QStringLiteral("<SET><ERIA><K1>one</K1><K2>2</K2></ERIA></SET>")))
        << s(settingsText());
}

TEST_F(PPMarketplaceSettingsTest, HideWhenMinimisedFlagFollowsTheExactText) {
    {
        TestMarketplace market;
        EXPECT_FALSE(market.getHideWinWhenMinimize());
        market.setHideWinWhenMinimize(true);
        EXPECT_EQ(market.GetLocalParam(QStringLiteral("default"), QStringLiteral("hidewinwhenminimize")),
                  QStringLiteral("TRUE"));
    }
    // Only the exact text TRUE sets the flag. SetLocalParam keeps blanks and case of a value, so "
    // TRUE" and "true" are stored as they are and read as false.
    const struct {
        const char* stored;
        bool flag;
    } cases[] = {{"TRUE", true}, {"true", false}, {" TRUE", false}, {"FALSE", false}};
    for (const auto& c : cases) {
        {
            // The writer is gone before the reading marketplace is made, so the flag has to come
            // from the file.
            TestMarketplace writer;
            writer.SetLocalParam(QStringLiteral("default"), QStringLiteral("hidewinwhenminimize"),
                                 QString::fromLatin1(c.stored));
        }
        TestMarketplace market;
        EXPECT_EQ(market.getHideWinWhenMinimize(), c.flag) << c.stored;
    }
}

TEST_F(PPMarketplaceSettingsTest, ABrokenFileRaisesAndStaysAsItWas) {
    TestMarketplace market;
    // The marketplace has to exist first: it makes the user folder in which this file is then
    // opened.
    QFile f(market.GetSettingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<SET><ERIA>");
    f.close();
    EXPECT_THROW(market.GetLocalParam(QStringLiteral("A"), QStringLiteral("K")), Exception);
    // Writing raises too and does not start a new file over the unreadable one. The comparison
    // below shows that the old content survives.
    EXPECT_THROW(market.SetLocalParam(QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("v")), Exception);
    EXPECT_EQ(settingsText(), QStringLiteral("<SET><ERIA>"));
}

TEST_F(PPMarketplaceSettingsTest, AUserFolderThatCannotBeMadeStopsTheMarketplace) {
    // A file where the folder should be.
    QFile blocker(profile.userFolder().chopped(1));
    // chopped(1) took the separator off the folder's path, so the file occupies the very name the
    // folder needs.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(errorText([] { TestMarketplace market; }), QStringLiteral("无法创建用户文件路径") + profile.userFolder());
}
