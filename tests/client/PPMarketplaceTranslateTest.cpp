// Translation with the presentation manager's and an enterprise manager's dictionaries, and the
// list of untranslated texts.
#include "ClientTestWorld.h"

#include "client/base/kernel/PPMetaDataMngrPP.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>

namespace {

// Presentation dictionary: 保存 has English, 删除 has none, 打开 appears twice (first wins).
const QString kPresentation =
    QStringLiteral("<ATTRIBUTE CODE='LANGUAGE' TYPES='cn~en~jp'>"
                   "<I CODE=' 保存 ' en=' Save ' jp='保存する'/><I CODE='删除' en=''/><I CODE='打开' en='Open'/>"
                   "<I CODE='打开' en='Second'/><I CODE='循环' en='(*循环*)'/><I CODE='文件' en='File'/></ATTRIBUTE>");
// Enterprise dictionary: 订单 has English, 客户 has none; 保存 is answered by the presentation one.
const QString kEnterprise = QStringLiteral("<ENTERPRISE><ATTRIBUTE CODE='LANGUAGE'>"
                                           "<I CODE='订单' en='Order'/><I CODE='客户' en=''/><I CODE='保存' en='Keep'/>"
                                           "</ATTRIBUTE></ENTERPRISE>");

class PPMarketplaceTranslateTest : public ::testing::Test {
protected:
    // The dictionary has to be written before Load. If Load fails, the ASSERT ends SetUp and the
    // test's body is skipped. The ENT1 manager needs its code, its dictionary's ERI and the entity
    // holding that dictionary before a text is translated.
    void SetUp() override {
        profile.writePresentation(kPresentation);
        ASSERT_EQ(market.Load(), 1);
        auto* ent = new TestManagerCOMP(&market);
        ent->setCode(QStringLiteral("ENT1"));
        ent->setDictionaryERI(QStringLiteral("ENT1.ENTERPRISE.LANGUAGE"));
        ent->addEntity(QStringLiteral("ENTERPRISE"), kEnterprise);
        market.RegisterMDM(ent);
        market.setLanguage(QStringLiteral("en"));
    }
    // Reads the list of the installation folder, one token to a line. Empty parts are dropped, so
    // the line end after the last token adds no entry.
    QStringList logged() const {
        QString text = TestProfile::readFile(profile.home() + QStringLiteral("Translate.txt"));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    TestProfile profile;
    TestMarketplace market;
};

} // namespace

TEST_F(PPMarketplaceTranslateTest, MarkedPartsAndWholeTextsAreLookedUp) {
    // With markers only the parts between them are looked up, and the markers vanish even without
    // a translation. Unmarked text is looked up as a whole. The first part of the ERI selects the
    // enterprise dictionary, so "ent1.order.edit" and "ENT1" act alike. The presentation
    // dictionary goes first: 保存 gives Save with ENT1 too, not Keep.
    const struct {
        const char* text;
        const char* eri;
        const char* translated;
    } cases[] = {
        {"(*保存*)成功", "", "Save成功"},
        {"保存", "", "Save"},
        {"  保存  ", "", "Save"},
        {"(* 打开 *)(&O)", "", "Open(&O)"},
        {"(*订单*)列表", "ent1.order.edit", "Order列表"},
        {"(*保存*)(*订单*)", "ENT1", "SaveOrder"},
        {"(*订单*)", "", "订单"},
        {"(*订单*)", "NOSUCH", "订单"},
        {"(*)x", "", "x"},
        {"无标记", "", "无标记"},
        // A translation that holds its own marked token is inserted once, not translated again.
        {"(*循环*)!", "", "(*循环*)!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(market.Translate(QString::fromUtf8(c.text), QString::fromUtf8(c.eri)),
                  QString::fromUtf8(c.translated))
            << c.text << " / " << c.eri;
}

TEST_F(PPMarketplaceTranslateTest, UntranslatedLanguagesKeepTheTextAsItIs) {
    // The source language cn, in any case and with outer blanks, and an empty language both turn
    // translation off. The text then comes back with its markers and blanks.
    for (const char* lang : {"cn", " Cn ", "CN", "", "  "}) {
        market.setLanguage(QString::fromLatin1(lang));
        EXPECT_EQ(market.Translate(QStringLiteral("(*保存*)"), QString()), QStringLiteral("(*保存*)")) << lang;
        // Not even an open marker is an error then.
        EXPECT_EQ(market.Translate(QStringLiteral("(*保存"), QString()), QStringLiteral("(*保存")) << lang;
        EXPECT_EQ(market.TranslateToken(QString(), QStringLiteral(" 保存 ")), QStringLiteral(" 保存 ")) << lang;
    }
    // Without translation no lookup fails, so no token is collected either.
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(PPMarketplaceTranslateTest, MarkersLeftOpenAreAnError) {
    // A closing marker ahead of the first opening one counts as an error too. In the last row the
    // first pair is already replaced when the open marker is found, so the message contains Save
    // and not the original text.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"(*保存", "翻译字符串没有关闭(*保存"},
        {"a*)(*保存*)", "翻译字符串没有关闭a*)(*保存*)"},
        {"(*保存*)b(*删除", "翻译字符串没有关闭Saveb(*删除"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorText([&] { market.Translate(QString::fromUtf8(c.text), QString()); }),
                  QString::fromUtf8(c.error))
            << c.text;
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(PPMarketplaceTranslateTest, TokensWithoutTranslationAreCollected) {
    market.Translate(QStringLiteral("(*删除*)"), QString());              // empty entry
    market.Translate(QStringLiteral("(* 未知 *)"), QString());            // built-in text without entry
    market.Translate(QStringLiteral("(*客户*)"), QStringLiteral("ENT1")); // enterprise entry without translation
    market.Translate(QStringLiteral("(*不在*)"), QStringLiteral("ENT1")); // enterprise text without entry: kept out
    // Text without markers is looked up as a whole and collected in the same way.
    market.Translate(QStringLiteral("删除"), QString());
    // The tokens stand trimmed and in the order of the calls. Repeats are kept, which is why 删除
    // comes twice.
    EXPECT_EQ(logged(), (QStringList{QStringLiteral("删除"), QStringLiteral("未知"), QStringLiteral("客户"),
                                     QStringLiteral("删除")}));
    // A language whose column is missing leaves every entry untranslated.
    market.setLanguage(QStringLiteral("fr"));
    // No entry has an fr attribute, so even 保存, which has an English text, comes back bare and is
    // added to the list.
    EXPECT_EQ(market.Translate(QStringLiteral("(*保存*)"), QString()), QStringLiteral("保存"));
    EXPECT_EQ(logged().last(), QStringLiteral("保存"));
}

TEST_F(PPMarketplaceTranslateTest, ReadOnlyInstallationKeepsTheListInTheUserFolder) {
    // Translate.txt of the installation cannot be opened for writing: it is a folder.
    QDir().mkpath(profile.home() + QStringLiteral("Translate.txt"));
    // Opening a folder for writing fails without any change to file permissions. The translation
    // still answers with the bare token, and the token goes to the list in the user folder.
    EXPECT_EQ(market.Translate(QStringLiteral("(*未知*)"), QString()), QStringLiteral("未知"));
    EXPECT_EQ(TestProfile::readFile(profile.userFolder() + QStringLiteral("Translate.txt")),
              QStringLiteral("未知\r\n"));
}

TEST_F(PPMarketplaceTranslateTest, LanguagesComeFromThePresentationDictionary) {
    // The list is the TYPES text of the presentation dictionary, returned unchanged.
    EXPECT_EQ(market.getAllLanguages(), QStringLiteral("cn~en~jp"));
    market.setLanguage(QStringLiteral("jp"));
    EXPECT_EQ(market.Translate(QStringLiteral("(*保存*)"), QString()), QStringLiteral("保存する"));
    // This marketplace has not run Load and so has no presentation dictionary. The answer is an
    // empty text and not an error.
    TestMarketplace bare;
    EXPECT_EQ(bare.getAllLanguages(), QString());
}

TEST(PPMarketplaceQtTranslation, QtsOwnButtonsSpeakTheClientsLanguage) {
    // The Chinese texts serve cn and an empty language. For en and jp the function returns false
    // and the buttons show Qt's built-in English, so the last two rows also check that the
    // translation of the rows before is taken away again.
    const struct {
        const char* language;
        bool translated;
        const char* ok;
        const char* cancel;
    } cases[] = {
        {"", true, "确定", "取消"},    {"cn", true, "确定", "取消"},  {" CN ", true, "确定", "取消"},
        {"en", false, "OK", "Cancel"}, {"jp", false, "OK", "Cancel"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PPMarketplace::useQtTranslation(QString::fromLatin1(c.language)), c.translated) << c.language;
        // Made after the switch, so its buttons get their texts under the language being tested.
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // The button's text may contain an "&" that marks its shortcut key, so it is removed
        // before the comparison.
        EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.ok))
            << c.language;
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.cancel))
            << c.language;
    }
    // The login window's language reaches them too.
    TestProfile profile;
    TestMarketplace market;
    // The loop ended with English buttons, so the Chinese text expected below can only come from
    // this call.
    market.setLanguage(QStringLiteral("cn"));
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("取消"));
    // The translation applies to the whole process, so it is set back to English for the tests
    // that run after this one.
    PPMarketplace::useQtTranslation(QStringLiteral("en"));
}
