// The marketplace's registry of managers, entities and definitions by ERI, its factory, its load
// and its process-wide counter.
#include "ClientTestWorld.h"

#include "client/base/kernel/PPAttribute.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPExpTkParserMetaData.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"

#include <QPointer>

#include <set>
#include <thread>
#include <vector>

namespace {

// A client object of a class the test's program knows, remembering what it was made with.
class TestAttribute : public PPAttribute {
public:
    // The param is only kept, so a test can compare the pointer with the one it handed to
    // CreateAtt.
    TestAttribute(PPEntity* entity, const QString& code, void* param) : PPAttribute(entity, code), param(param) {}
    void* param;
};

// The program's factory: its own class by name, every other name to the base.
class FactoryMarketplace : public TestMarketplace {
public:
    // The call is noted before the class is chosen, so an attempt that ends in an error is
    // recorded too. The name is compared trimmed and in upper case, because the definition's
    // PROGID arrives here in upper case.
    PPAttribute* CreateAtt(PPEntity* entity, const QString& eri, const QString& className, void* param) override {
        calls << QStringList{entity->GetERI(), eri, className};
        if (qv::upTrim(className) == QLatin1String("TESTATTRIBUTE"))
            return new TestAttribute(entity, PCTools::ERIAttCode(eri), param);
        return PPMarketplace::CreateAtt(entity, eri, className, param);
    }
    // Each entry holds the entity's ERI, the attribute's ERI and the class name, in this order.
    QList<QStringList> calls;
};

// LIST names the class that the test's factory makes. BROWSER names one that neither this factory
// nor the base makes, for the error case.
const QString kSales = QStringLiteral("<SALES><ATTRIBUTE CODE='LIST' TYPE='PS' PROGID='TestAttribute'/>"
                                      "<ATTRIBUTE CODE='BROWSER' TYPE='PS' PROGID=' PPDomainBrowserSvr'/></SALES>");

class PPMarketplaceTest : public ::testing::Test {
protected:
    // The code must not be registered yet, since RegisterMDM refuses a second manager of the same
    // code. The pointer returned does not own the manager; CloseMDM frees it.
    TestManager* addManager(const QString& code) {
        auto* m = new TestManager(&market, code);
        m->addEntity(QStringLiteral("SALES"), kSales);
        market.RegisterMDM(m);
        return m;
    }
    TestProfile profile;
    FactoryMarketplace market;
};

} // namespace

TEST_F(PPMarketplaceTest, ManagersRegisterByCodeAndCloseOnce) {
    TestManager* demo = addManager(QStringLiteral(" demo "));
    EXPECT_EQ(demo->GetMDMCode(), QStringLiteral("DEMO"));
    EXPECT_EQ(demo->parent(), &market);
    // The key may be a bare code or a longer ERI. Its part before the first dot, trimmed and in
    // any case, selects the manager, so "Demo.X" finds DEMO although it has no entity X.
    for (const char* key : {"DEMO", " demo ", "demo.sales.list", "Demo.X"})
        EXPECT_EQ(market.GetMetaDataMngr(QString::fromLatin1(key)), demo) << key;
    // An unknown code gives a null pointer here, while GetEntityByERI raises when the manager is
    // missing.
    EXPECT_EQ(market.GetMetaDataMngr(QStringLiteral("OTHER")), nullptr);
    // A plain manager is no enterprise manager.
    EXPECT_EQ(market.GetMetaDataMngrCOMP(QStringLiteral("DEMO")), nullptr);

    auto* twin = new TestManager(&market, QStringLiteral("DEMO"));
    EXPECT_EQ(errorText([&] { market.RegisterMDM(twin); }), QStringLiteral("不能重复注册MetaDataMngr"));
    EXPECT_EQ(market.GetMetaDataMngr(QStringLiteral("DEMO")), demo);

    // Closing an unregistered manager changes nothing; closing the registered one unloads and frees it.
    market.CloseMDM(twin);
    // The twin has the code of the registered manager, so this shows that CloseMDM goes by the
    // object: a search by code would have closed demo.
    EXPECT_EQ(twin->unloads, 0);
    EXPECT_EQ(market.GetMetaDataMngrCount(), 1);
    // A QPointer turns null when its object is destroyed. The plain pointer demo dangles after
    // CloseMDM and must not be used again.
    QPointer<TestManager> watch(demo);
    market.CloseMDM(demo);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(market.GetMetaDataMngr(QStringLiteral("DEMO")), nullptr);

    auto* comp = new TestManagerCOMP(&market);
    // This manager gets its code after construction, so setCode has to come before RegisterMDM,
    // which files it by that code. "ent1" is then found as ENT1.
    comp->setCode(QStringLiteral("ent1"));
    market.RegisterMDM(comp);
    EXPECT_EQ(market.GetMetaDataMngrCOMP(QStringLiteral("ENT1.SALES.LIST")), comp);
}

TEST_F(PPMarketplaceTest, EntitiesAndDefinitionsAreFoundByERI) {
    TestManager* demo = addManager(QStringLiteral("DEMO"));
    // The ERI names an attribute; its first two parts lead to the entity DEMO.SALES and the third
    // is ignored.
    PPEntity* sales = market.GetEntityByERI(QStringLiteral(" demo.sales.list "));
    EXPECT_EQ(sales->GetERI(), QStringLiteral("DEMO.SALES"));
    EXPECT_EQ(sales->GetMetaDataMngr(), demo);
    // One entity object per code, however the code is written.
    for (const char* key : {"SALES", " sales ", "DEMO.SALES.BROWSER"})
        EXPECT_EQ(demo->GetEntity(QString::fromLatin1(key)), sales) << key;
    // An unknown code yields an entity object as well, so a pointer that is not null does not
    // prove that a definition exists.
    EXPECT_NE(demo->GetEntity(QStringLiteral("NOBODYKNOWS")), nullptr);

    EXPECT_EQ(market.GetAttDefByERI(QStringLiteral("demo.sales.list"))->GetAttCode(), QStringLiteral("LIST"));
    EXPECT_EQ(errorText([&] { market.GetAttDefByERI(QStringLiteral("DEMO.SALES.NONE")); }),
              QStringLiteral("属性定义不存在DEMO.SALES.NONE"));
    // No manager QVDEMO is registered here. The message shows the ERI trimmed and in upper case,
    // not as it was passed.
    EXPECT_EQ(errorText([&] { market.GetEntityByERI(QStringLiteral(" qvdemo.order.edit")); }),
              QStringLiteral("错误ERI，实体不存在QVDEMO.ORDER.EDIT"));
}

TEST_F(PPMarketplaceTest, EntityNamesAttributesByCodeOrERI) {
    addManager(QStringLiteral("_PP"));
    // The manager was given only SALES, yet an object for APP comes back, and that is enough for
    // the three name methods tested here.
    PPEntity* app = market.GetEntityByERI(QStringLiteral("_PP.APP"));
    // A bare code gets the entity's ERI in front. A full ERI stays as it is, even if it names
    // another entity such as _PP.MDI. "..EDIT" is where the methods differ: AttERI keeps the empty
    // parts, AttFullERI fills them from the entity and gives _PP.APP.EDIT.
    const struct {
        const char* text;
        const char* eri;
        const char* code;
        const char* fullERI;
    } cases[] = {
        {"svrapp", "_PP.APP.SVRAPP", "SVRAPP", "_PP.APP.SVRAPP"},
        {" _pp.mdi.svrmtb ", "_PP.MDI.SVRMTB", "SVRMTB", "_PP.MDI.SVRMTB"},
        {"..EDIT", "..EDIT", "EDIT", "_PP.APP.EDIT"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(app->AttERI(text), QString::fromLatin1(c.eri)) << c.text;
        EXPECT_EQ(app->AttCode(text), QString::fromLatin1(c.code)) << c.text;
        EXPECT_EQ(app->AttFullERI(text), QString::fromLatin1(c.fullERI)) << c.text;
    }
}

TEST_F(PPMarketplaceTest, LiveAttributesStayInTheirEntityUntilDestroyed) {
    TestManager* demo = addManager(QStringLiteral("DEMO"));
    PPEntity* sales = demo->GetEntity(QStringLiteral("SALES"));
    // Made directly and not through the factory. The constructor enters the attribute in its
    // entity, which the count of two below confirms.
    auto first = std::make_unique<TestAttribute>(sales, QStringLiteral(" list "), nullptr);
    auto second = std::make_unique<TestAttribute>(sales, QStringLiteral("LIST"), nullptr);
    EXPECT_EQ(first->GetERI(), QStringLiteral("DEMO.SALES.LIST"));
    EXPECT_EQ(sales->getAttributes()->Count(), 2);
    // Two live attributes may share a code. The lookup gives the one made first, and when that is
    // destroyed, the second.
    EXPECT_EQ(sales->GetAttByCode(QStringLiteral("demo.sales.list")), first.get());
    first.reset();
    EXPECT_EQ(sales->GetAttByCode(QStringLiteral("LIST")), second.get());
    // The stranger was made without an entity, so SALES does not hold it. AttributeClosed raises,
    // and the count of one below shows that the remaining attribute was not removed in its place.
    EXPECT_EQ(errorText([&] {
                  TestAttribute stranger(nullptr, QStringLiteral("X"), nullptr);
                  sales->AttributeClosed(&stranger);
              }),
              QStringLiteral("没有发现指定的对象"));
    EXPECT_EQ(sales->getAttributes()->Count(), 1);
    // An attribute that outlives its manager lets go of the entity instead of reaching it.
    market.CloseMDM(demo);
    // The second attribute is still alive and is destroyed at the end of the test. A pointer kept
    // to the freed entity would then dangle.
    EXPECT_EQ(second->GetEntity(), nullptr);
}

TEST_F(PPMarketplaceTest, CreateAttMakesTheClassTheDefinitionNames) {
    addManager(QStringLiteral("DEMO"));
    PPEntity* sales = market.GetEntityByERI(QStringLiteral("DEMO.SALES"));
    // Only the address matters, as a param the test can recognise.
    int sheet = 0;
    PPAttribute* made = sales->CreateAtt(QStringLiteral("demo.sales.list"), &sheet);
    // The caller owns what CreateAtt returns. It is taken over before the ASSERT lines, which
    // leave the test early on failure and would leak the object.
    std::unique_ptr<PPAttribute> owner(made);
    auto* att = dynamic_cast<TestAttribute*>(made);
    ASSERT_NE(att, nullptr);
    EXPECT_EQ(att->param, &sheet);
    EXPECT_EQ(att->GetERI(), QStringLiteral("DEMO.SALES.LIST"));
    // The new attribute is found through its entity at once, without a separate step to add it.
    EXPECT_EQ(sales->GetAttByCode(QStringLiteral("LIST")), made);
    ASSERT_EQ(market.calls.size(), 1);
    // The short list of calls also shows how the names are prepared: the ERI passed in lower case
    // and the PROGID "TestAttribute" both reach the factory in upper case.
    EXPECT_EQ(market.calls[0], (QStringList{QStringLiteral("DEMO.SALES"), QStringLiteral("DEMO.SALES.LIST"),
                                            QStringLiteral("TESTATTRIBUTE")}));

    // A class neither the program nor the base knows.
    const PCException e = exceptionOf([&] { sales->CreateAtt(QStringLiteral("BROWSER"), nullptr); });
    EXPECT_EQ(e.ErrorType, etError);
    // Only the code BROWSER was passed, but the message and the Subject carry the full ERI.
    EXPECT_EQ(e.message(), QStringLiteral("错误ERI") + QStringLiteral("DEMO.SALES.BROWSER"));
    EXPECT_EQ(e.Subject, QStringLiteral("DEMO.SALES.BROWSER"));
    EXPECT_EQ(e.RaisingClass, QStringLiteral("PPMarketplace"));
    // The failed creation left nothing in the entity; the one attribute is that made above.
    EXPECT_EQ(sales->getAttributes()->Count(), 1);
}

TEST_F(PPMarketplaceTest, ManagerAnswersHostTokens) {
    TestManager* demo = addManager(QStringLiteral("DEMO"));
    PPExpTkParserMetaData* parser = demo->GetTKParser();
    // Each token works with and without the leading underscore. The time tokens give 45000.75, day
    // and fraction, while the date tokens drop the fraction and give 45000.0.
    const struct {
        const char* token;
        PCVariant value;
    } cases[] = {
        {"_hostname", PCVariant(QStringLiteral("HOST-1"))}, {" HOSTNAME ", PCVariant(QStringLiteral("HOST-1"))},
        {"_HOSTTIME", PCVariant::dateTime(45000.75)},       {"hosttime", PCVariant::dateTime(45000.75)},
        {"LongHostTime", PCVariant::dateTime(45000.75)},    {"_HOSTDATE", PCVariant::dateTime(45000.0)},
        {"hostdate", PCVariant::dateTime(45000.0)},
    };
    for (const auto& c : cases) {
        PCVariantArray args;
        // Reset for each row, so a true from the row before cannot hide a token that was not
        // handled.
        bool handled = false;
        const PCVariant v = parser->GetValueOfToken(QString::fromLatin1(c.token), args, handled);
        EXPECT_TRUE(handled) << c.token;
        // The type is compared separately, because equal texts would not tell a date from a
        // string.
        EXPECT_EQ(v.type(), c.value.type()) << c.token;
        EXPECT_EQ(v.toString(), c.value.toString()) << c.token;
    }
    PCVariantArray args;
    bool handled = false;
    EXPECT_TRUE(parser->GetValueOfToken(QStringLiteral("USERNAME"), args, handled).isEmpty());
    // An unknown token is no error: handled stays false, which tells "not mine" apart from a known
    // token whose value is empty.
    EXPECT_FALSE(handled);
}

TEST_F(PPMarketplaceTest, SerialNumbersAreUniqueAcrossThreads) {
    const int first = PPMarketplace::GetSerialNumber();
    // The numbers follow each other without a gap here because nothing else draws one between the
    // two calls.
    EXPECT_EQ(PPMarketplace::GetSerialNumber(), first + 1);
    // One vector for each thread, sized before the threads start, so no two threads write to the
    // same one and none of them moves. The test needs no lock of its own.
    std::vector<std::vector<int>> got(4);
    std::vector<std::thread> threads;
    for (auto& g : got)
        threads.emplace_back([&g] {
            for (int i = 0; i < 1000; ++i)
                g.push_back(PPMarketplace::GetSerialNumber());
        });
    // All threads must be joined before their vectors are read; destroying a thread that is still
    // joinable would also end the program.
    for (auto& t : threads)
        t.join();
    std::set<int> all;
    for (const auto& g : got)
        all.insert(g.begin(), g.end());
    // Four threads with 1000 numbers each leave 4000 entries in the set only if no number was
    // given out twice.
    EXPECT_EQ(all.size(), 4000u);
}

TEST_F(PPMarketplaceTest, LoadRegistersThePresentationManagerOrReportsAndUnloads) {
    // The presentation files have to be in place before Load looks for them.
    profile.writePresentation();
    EXPECT_EQ(market.Load(), 1);
    EXPECT_EQ(market.splashes, 1);
    ASSERT_NE(market.GetPresentationMngr(), nullptr);
    // The presentation manager is registered like the others, so its code and the ERIs below it
    // lead to the same object.
    EXPECT_EQ(market.GetMetaDataMngr(QStringLiteral(" _pp ")), market.GetPresentationMngr());
    EXPECT_EQ(market.GetMetaDataMngr(QStringLiteral("_PP.APP.SVRAPP")), market.GetPresentationMngr());
    EXPECT_EQ(market.GetPresentationMngr()->GetLanguageDictionaryERI(), QStringLiteral("_PP.APP.LANGUAGE"));

    TestMarketplace failing;
    // Lets the splash step of this marketplace fail. Load does not pass the error on: it reports
    // the text once, unloads once and returns -1, and no manager stays registered.
    failing.splashError = QStringLiteral("无法显示");
    EXPECT_EQ(failing.Load(), -1);
    EXPECT_EQ(failing.messages, QStringList{QStringLiteral("无法显示")});
    EXPECT_EQ(failing.unloads, 1);
    EXPECT_EQ(failing.GetMetaDataMngrCount(), 0);
}

TEST_F(PPMarketplaceTest, PresentationDefinitionsComeFromTheirFiles) {
    profile.writeHomeFile(QStringLiteral("XML/_PP_APP.xml"),
                          QStringLiteral("<APP><ATTRIBUTE CODE='SVRAPP' TYPE='PS' PROGID='PPDomainAppSvr'/>"
                                         "<ATTRIBUTE CODE='SVRRIT' TYPE='PS' PROGID='PPDomainRightSvr'/></APP>"));
    // Without a successful Load there is no presentation manager, and the pointer taken next would
    // be null.
    ASSERT_EQ(market.Load(), 1);
    PPMetaDataMngrPP* pp = market.GetPresentationMngr();
    EXPECT_EQ(pp->GetAttDefs(QStringLiteral("_PP.APP.SVRAPP"))->GetClassName(), QStringLiteral("PPDOMAINAPPSVR"));
    // Read once: a later change of the file is not seen.
    profile.writeHomeFile(QStringLiteral("XML/_PP_APP.xml"), QStringLiteral("<APP/>"));
    // The file holds an empty APP by now. SVRRIT was never asked for before, so finding it shows
    // that the first access kept the whole file's definitions and not just SVRAPP.
    EXPECT_EQ(pp->GetAttDefs(QStringLiteral(" _pp.app.svrrit"))->GetClassName(), QStringLiteral("PPDOMAINRIGHTSVR"));
    // This message repeats the ERI as it was passed, with its blank and in lower case.
    EXPECT_EQ(errorText([&] { pp->GetAttDefs(QStringLiteral(" _pp.app.none")); }),
              QStringLiteral("无法获得表现端元数据定义 _pp.app.none"));
    EXPECT_EQ(errorText([&] { pp->GetAttDefs(QStringLiteral("_PP.MDI.SVRMDI")); }),
              QStringLiteral("表现端属性定义文件不存在:_PP.MDI.SVRMDI"));
    // Codes that would lead out of the folder name no file.
    EXPECT_EQ(errorText([&] { pp->GetAttDefs(QStringLiteral("_PP.a/../APP.SVRAPP")); }),
              QStringLiteral("表现端属性定义文件不存在:_PP.A/../APP.SVRAPP"));
    EXPECT_FALSE(pp->GetHostName().isEmpty());
}

TEST_F(PPMarketplaceTest, APresentationFileIsReadInTheEncodingItNames) {
    const QString body = QStringLiteral("<TST><ATTRIBUTE CODE='A' NAME='菜单工具栏'/></TST>");
    // One document in five forms. A declaration or a byte order mark decides how the bytes are
    // read; with neither, they are taken as GB.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"no declaration: the code page", qv::toGB(body)},
        {"GB2312 declared", qv::toGB(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>") + body)},
        {"UTF-8 declared", (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + body).toUtf8()},
        {"utf8 declared, single quotes", (QStringLiteral("<?xml version='1.0' encoding='utf8' ?>\n") + body).toUtf8()},
        {"byte order mark", QByteArray("\xEF\xBB\xBF") + body.toUtf8()},
    };
    for (const auto& c : cases) {
        const QString file = profile.home() + QStringLiteral("XML/_PP_TST.xml");
        QDir().mkpath(profile.home() + QStringLiteral("XML"));
        QFile out(file);
        // All rows use the same file, so Truncate removes what the row before has written.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        // Closing writes out buffered bytes, which have to be on disk before definitionText opens
        // the file.
        out.close();
        // Goes straight to definitionText and builds the entity definition itself. A manager reads
        // its file only once and would answer every row with the first text.
        EXPECT_EQ(PCEntityDef(QStringLiteral("_PP.TST"), PPMetaDataMngrPP::definitionText(file))
                      .GetAttDef(QStringLiteral("A"))
                      ->GetAttName(),
                  QStringLiteral("菜单工具栏"))
            << c.what;
    }
}
