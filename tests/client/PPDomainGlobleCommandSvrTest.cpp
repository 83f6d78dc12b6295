// The global command service finds the service that serves a command by the service attribute
// its definition names and that service's option, and hands it the command.
#include "ServiceTestWorld.h"

#include "client/base/shell/PPDomainGlobleCommandSvr.h"

namespace {

// Makes recording services for the class RECORDING.
class RecordingMarketplace : public TestMarketplace {
public:
    PPAttribute* CreateAtt(PPEntity* entity, const QString& eri, const QString& className, void* param) override {
        if (qv::upTrim(className) == QLatin1String("RECORDING"))
            return new RecordingService(entity, PCTools::ERIAttCode(eri), static_cast<PPDomainSheetSvr*>(param));
        return TestMarketplace::CreateAtt(entity, eri, className, param);
    }
};

class GlobleCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        defs.addEntity(QStringLiteral("DEMO.ORDER"),
                       QStringLiteral("<ORDER><ATTRIBUTE CODE='REQ' SVRERI='DEMO.ORDER.SVC'/><ATTRIBUTE CODE='BARE'/>"
                                      "<ATTRIBUTE CODE='SVC' PROGID='RECORDING'/></ORDER>"));
        auto* manager = new HookManager(&market, QStringLiteral("DEMO"));
        market.RegisterMDM(manager);
        order = manager->GetEntity(QStringLiteral("ORDER"));
        gcs = std::make_unique<PPDomainGlobleCommandSvr>(order, QStringLiteral("GCM"));
        sheet = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("SHEET"), nullptr);
    }
    void TearDown() override {
        sheet.reset(); // with the services on it
        gcs.reset();
        for (PPService* s : loose)
            delete s;
    }
    PPService* serve(PPDomainSheetSvr* on) {
        PPService* s = gcs->GetServiceOfReq(QStringLiteral("DEMO.ORDER.REQ"), QStringLiteral("A"), on);
        if (s && !s->Sheet && !loose.contains(s))
            loose << s;
        return s;
    }

    TestProfile profile;
    TestDefinitionProvider defs;
    RecordingMarketplace market;
    PPEntity* order = nullptr;
    std::unique_ptr<PPDomainGlobleCommandSvr> gcs;
    std::unique_ptr<PPDomainSheetSvr> sheet;
    QList<PPService*> loose; // services without sheet, the test's to destroy
};

} // namespace

TEST_F(GlobleCommandTest, TheServiceOptionChoosesTheServingService) {
    EXPECT_EQ(errorText([&] { gcs->GetServiceOfReq(QStringLiteral("DEMO.ORDER.BARE"), QString(), sheet.get()); }),
              QStringLiteral("错误命令格式,没有指定的服务存在"));
    // None without a sheet yet: a new one on the sheet given.
    PPService* first = serve(sheet.get());
    EXPECT_EQ(first->Sheet, sheet.get());
    PPService* independent = serve(nullptr);
    ASSERT_NE(independent, nullptr);
    EXPECT_EQ(independent->Sheet, nullptr);

    const struct {
        int option;
        bool withSheet;
        const char* answer; // "same", "new", "sheet's" or an error
    } cases[] = {{0, true, "same"},
                 {2, false, "same"},
                 {1, true, "sheet's"},
                 {1, false, "必须提供服务所在的窗口"},
                 {3, true, "new"},
                 {4, true, "new"},
                 {5, true, "new"},
                 {6, true, "new"},
                 {7, true, "命令执行服务没有确定的服务选项"}};
    for (const auto& c : cases) {
        independent->ServiceOption = quint8(c.option);
        PPDomainSheetSvr* on = c.withSheet ? sheet.get() : nullptr;
        const int before = sheet->GetServiceCount();
        PPService* got = nullptr;
        const QString error = errorText([&] { got = serve(on); });
        const QString answer = QString::fromUtf8(c.answer);
        if (answer == QLatin1String("same")) {
            EXPECT_EQ(got, independent) << c.option;
        } else if (answer == QLatin1String("sheet's")) {
            EXPECT_EQ(got, first) << c.option;
        } else if (answer == QLatin1String("new")) {
            EXPECT_EQ(sheet->GetServiceCount(), before + 1) << c.option;
            EXPECT_EQ(got->Sheet, sheet.get()) << c.option;
        } else {
            EXPECT_EQ(error, answer) << c.option;
        }
    }
}

TEST_F(GlobleCommandTest, ACommandRunsOnItsServingService) {
    PPCommand command(QStringLiteral("DEMO.ORDER.REQ"), QString(), QStringLiteral("Open"));
    command.setEnvService(sheet.get());
    PPDataPack packet(dptCommand);
    packet.SetIDsOfERI(QStringLiteral("DEMO.ORDER"), QStringLiteral("5"));
    gcs->ExeCommand(&command, &packet);
    ASSERT_EQ(sheet->GetServiceCount(), 1);
    auto* served = static_cast<RecordingService*>(sheet->GetServiceByIndex(0));
    EXPECT_EQ(served->log, QStringList{QStringLiteral("exe OPEN")});
    EXPECT_EQ(served->packets, (QList<QStringList>{{QStringLiteral("4"), QStringLiteral("5")}}));
}
