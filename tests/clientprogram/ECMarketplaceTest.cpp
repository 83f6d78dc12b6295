// The program's marketplace without a login: the factory by class name, the splash, the tray
// balloon and the skins.
#include "ProgramWorld.h"

#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "client/program/PPSkins.h"
#include "client/program/TAboutBox.h"
#include "client/program/TECMainForm.h"
#include "client/program/TPPSplash.h"

#include <QLabel>

namespace {

// The base PPService is already built when the body throws, so C++ unwinds it and no object ever
// reaches the caller. This gives the factory a class that it can find by name but cannot
// construct.
class TestFailing : public PPService {
    Q_OBJECT

public:
    TestFailing(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {
        throw Exception(QStringLiteral("构造失败"));
    }
};

// Static initialization puts the entry in place before any test runs. The lookup key is the
// string, TestFailingSvr, and not the C++ class name.
const PPClassRegistration failing("TestFailingSvr", PPMakeWithCode<TestFailing>);

// Each test gets a freshly loaded marketplace, with an MDI entity to create attributes on and a
// sheet to pass to them. The members depend on one another, so TearDown releases them in the
// reverse of the order in SetUp.
class MarketWorld : public ProgramWorld {
protected:
    void SetUp() override {
        ProgramWorld::SetUp();
        form = std::make_unique<TPPMDIForm>();
        tray = std::make_unique<TECMainForm>();
        // A raw pointer that the fixture deletes itself in TearDown, while the tray form passed
        // here still exists.
        market = new ECMarketplace(tray.get());
        Marketplace = market;
        // The qualified name calls the base class's Load directly, without virtual dispatch. If
        // the assertion fails, SetUp stops here and the test body is skipped, but TearDown still
        // runs; the members not yet set are null, which reset and delete accept.
        ASSERT_EQ(market->PPMarketplace::Load(), 1);
        mdi = market->GetPresentationMngr()->GetEntity(QStringLiteral("MDI"));
        sheetWindow = std::make_unique<TPPSheet>();
        sheet = std::make_unique<PPDomainSheetSvr>(mdi, QStringLiteral("SHEET"), sheetWindow.get());
    }
    void TearDown() override {
        // The service was given a raw pointer to the sheet window and an entity obtained through
        // the marketplace, so it goes before both.
        sheet.reset();
        sheetWindow.reset();
        delete market;
        tray.reset();
        form.reset();
        ProgramWorld::TearDown();
    }
    std::unique_ptr<TPPMDIForm> form;
    std::unique_ptr<TECMainForm> tray;
    ECMarketplace* market = nullptr;
    // Borrowed from the presentation manager and not deleted by the fixture.
    PPEntity* mdi = nullptr;
    // A sheet for the services that open a page (the find service).
    std::unique_ptr<TPPSheet> sheetWindow;
    std::unique_ptr<PPDomainSheetSvr> sheet;
};

} // namespace

TEST_F(MarketWorld, CreateAttMakesClassesByNameBlanksAndCaseIgnored) {
    const struct {
        const char* className;
        const char* eri;
        const char* metaClass; // empty: null answered
        const char* code;
    } cases[] = {
        {" ppdomainmdifrmsvr ", "_PP.MDI.SVRMDI", "PPDomainMDIFrmSvr", "SVRMDI"},
        {" ppdomainfindsvr ", " _pp.mdi.svrfind ", "PPDomainFindSvr", "SVRFIND"},
        // The edit library's requirement under each of its names.
        {"PPDomainEditReqSingle", "_PP.MDI.REQ1", "PPDomainEditReqMutiDouble", "REQ1"},
        {"PPDomainEditReqDouble", "_PP.MDI.REQ2", "PPDomainEditReqMutiDouble", "REQ2"},
        {"PPDomainBrowserReqRes", "_PP.MDI.REQ3", "PPDomainBrowserReqRes", "REQ3"},
        {"NoSuchClass", "_PP.MDI.SVRX", "", ""},
        {"TestFailingSvr", "_PP.MDI.SVRY", "", ""},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that the count of one below belongs to this class alone.
        user.asked.clear();
        // Every class is given the sheet; those that open no page do not use it.
        std::unique_ptr<PPAttribute> made(
            market->CreateAtt(mdi, QString::fromLatin1(c.eri), QString::fromLatin1(c.className), sheet.get()));
        if (*c.metaClass) {
            ASSERT_NE(made, nullptr) << c.className;
            // The class made may differ from the name asked for: PPDomainEditReqSingle yields a
            // PPDomainEditReqMutiDouble.
            EXPECT_STREQ(made->metaObject()->className(), c.metaClass);
            // The code is the last part of the ERI, trimmed and in upper case: " _pp.mdi.svrfind "
            // gives SVRFIND.
            EXPECT_EQ(made->GetAttCode(), QString::fromLatin1(c.code));
            EXPECT_TRUE(user.asked.isEmpty());
        } else {
            EXPECT_EQ(made, nullptr) << c.className;
            // An unknown class and a throwing constructor end alike: a null result, one system
            // message and no exception passed on to the caller.
            ASSERT_EQ(user.asked.size(), 1) << c.className;
            EXPECT_TRUE(user.asked[0].startsWith(QStringLiteral("sys:"))) << user.asked[0].toStdString();
        }
    }
    // The log is read after the loop because it keeps the entries of earlier cases.
    EXPECT_TRUE(market->GetErrorLog()->Text().contains(QStringLiteral("错误ERI_PP.MDI.SVRX")));
    EXPECT_TRUE(market->GetErrorLog()->Text().contains(QStringLiteral("构造失败")));
}

// The program links the libraries above the base, and their classes register as they load.
TEST_F(MarketWorld, TheLibrariesAboveTheBaseAreLoadedWithTheProgram) {
    const struct {
        const char* className;
        const char* eri;
    } cases[] = {
        {"PPDomainFieldValueSetSvr", "_PP.MDI.FVS"}, // the edit library
        {"PPDomainFindSvr", "_PP.MDI.FIND"},         // the browse library
    };
    for (const auto& c : cases) {
        std::unique_ptr<PPAttribute> made(
            market->CreateAtt(mdi, QString::fromLatin1(c.eri), QString::fromLatin1(c.className), sheet.get()));
        ASSERT_NE(made, nullptr) << c.className;
        EXPECT_STREQ(made->metaObject()->className(), c.className);
        // The list is not cleared between cases, so a message from the first would also fail the
        // second.
        EXPECT_TRUE(user.asked.isEmpty()) << user.asked.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(MarketWorld, SplashClosesOnceAndTheBalloonTakesMilliseconds) {
    market->ShowSplash();
    // An assertion, since the next lines dereference the global pointer.
    ASSERT_NE(PPSplash, nullptr);
    EXPECT_TRUE(PPSplash->isVisible());
    EXPECT_EQ(PPSplash->size(), QSize(502, 364));
    EXPECT_FALSE(PPSplash->Image1->pixmap().isNull());
    market->CloseSplash();
    EXPECT_EQ(PPSplash, nullptr);
    // Closing resets the global to null, and a second call must accept that.
    market->CloseSplash();
    EXPECT_EQ(PPSplash, nullptr);

    // The icon has to be in place before the call, because the balloon's values are read back from
    // it.
    tray->TrayIcon = new TPPUserTrayIcon(tray.get());
    market->ShowTrayBalloon(QStringLiteral("新消息"), QStringLiteral("订单已审核"), 5, 1);
    // The duration is passed in seconds and stored in milliseconds: 5 becomes 5000.
    EXPECT_EQ(tray->TrayIcon->BalloonTimeOut, 5000);
    EXPECT_EQ(tray->TrayIcon->BalloonTitle, QStringLiteral("新消息"));
    EXPECT_EQ(tray->TrayIcon->BalloonText, QStringLiteral("订单已审核"));
}

TEST_F(MarketWorld, AboutBoxShowsTheTitleAndThePicture) {
    // The display name is application-wide and is set before the box is built, as the product
    // label is expected to show it.
    QApplication::setApplicationDisplayName(QStringLiteral("青岚企业管理"));
    TAboutBox box(nullptr);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("关于本系统"));
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("青岚企业管理"));
    EXPECT_FALSE(box.ProgramIcon->pixmap().isNull());
}

TEST(PPSkins, NamesGiveTheirPaletteOthersChangeNothing) {
    const struct {
        const char* name;
        bool known;
    } cases[] = {
        {"Office2007Black", true}, {" office2007blue ", true}, {"UserSkin", true}, {"NoSkin", false}, {"", false}};
    for (const auto& c : cases) {
        // A new palette for each case keeps one skin's colours from reaching the next.
        QPalette palette;
        EXPECT_EQ(PPSkins::PaletteOf(QString::fromLatin1(c.name), palette), c.known) << c.name;
    }
    QPalette dark;
    ASSERT_TRUE(PPSkins::PaletteOf(QStringLiteral("Office2007Black"), dark));
    // Lightness runs from 0 to 255, so a value below 128 means the window colour lies in the
    // darker half.
    EXPECT_LT(dark.color(QPalette::Window).lightness(), 128);
}

#include "ECMarketplaceTest.moc"
