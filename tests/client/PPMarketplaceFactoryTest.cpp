// The base factory of client objects, opening an entity's editor through the global command
// service, and the token resolvers that stand for client objects.
#include "ServiceTestWorld.h"

#include "client/base/dataset/PPDomainDataAreaSvr.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/dataset/PPExpTkParserDataSetSvr.h"
#include "client/base/documents/PPDocView.h"
#include "client/base/documents/PPExpTkParserDocView.h"
#include "client/base/kernel/PPDomainAppSvr.h"
#include "client/base/kernel/PPDomainMenuAndToolBarIReq.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/lookup/PPDomainAttendeeIReq.h"
#include "client/base/services/PPDomainDataSvr.h"
#include "client/base/services/PPExpTkParserDataSvr.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"

#include <QMdiArea>

namespace {

// Adds nothing to ServiceWorld, whose marketplace, definitions, profile and order entity the tests
// use; it only gives them a suite name of their own.
class PPMarketplaceFactoryTest : public ServiceWorld {};

// The global command service, noting the commands it is to run.
class NotingGlobleCommandSvr : public PPDomainGlobleCommandSvr {
public:
    using PPDomainGlobleCommandSvr::PPDomainGlobleCommandSvr;
    // Notes the command and does not pass it on to the base class, so no editor is opened. The six
    // texts keep a fixed order, which the test compares as one list: ERI, verb, action, packet
    // type, the IDs under the command's ERI, and the source ERI.
    void ExeCommand(PPCommand* c, PPDataPack* p) override {
        runs << QStringList{
            c->DomainERI, c->Verb, c->ActionCode, QString::number(p->Type), p->GetIDsOfERI(c->DomainERI), p->SourceERI};
        envs << c->EnvService;
    }
    using PPDomainGlobleCommandSvr::ExeCommand;
    // Entries of runs and envs with the same index belong to the same call. The services in envs
    // are only pointed to, not owned.
    QList<QStringList> runs;
    QList<PPService*> envs;
};

// A resolver target that answers one name.
template <typename Base> class Answering : public Base {
public:
    using Base::Base;
    // Sets handled only for X and leaves it untouched for other names, so a caller has to pass it
    // in as false.
    PCVariant GetValueOfToken(const QString& token, PCVariantArray&, bool& handled) override {
        if (token != QLatin1String("X"))
            return PCVariant();
        handled = true;
        return PCVariant(QStringLiteral("x"));
    }
};

} // namespace

TEST_F(PPMarketplaceFactoryTest, TheBaseFactoryMakesTheClientCoresClasses) {
    defs.addEntity(
        QStringLiteral("DEMO.ORDER"),
        QStringLiteral("<ORDER><ATTRIBUTE CODE='LIST' TYPE='DS'/><ATTRIBUTE CODE='GMC'><COMMANDS/></ATTRIBUTE>"
                       "<ATTRIBUTE CODE='LMC'><COMMANDS/></ATTRIBUTE></ORDER>"));
    // Only the address counts: it is handed over as the owner and compared with what the made
    // object holds.
    int owner = 0;
    // The first row shows that the class name is matched without regard to case or outer blanks.
    // The rows with ownerPassed are the requirements, which keep the owner they are given.
    const struct {
        const char* className;
        const char* eri;
        const char* madeClass;
        bool ownerPassed;
    } cases[] = {
        {" ppdomaindatasvr ", "demo.order.dat", "PPDomainDataSvr", false},
        {"PPDomainAppSvr", "DEMO.ORDER.APP", "PPDomainAppSvr", false},
        {"PPDomainMenuAndToolBarReqGMC", "DEMO.ORDER.GMC", "PPDomainMenuAndToolBarReqGMC", true},
        {"PPDomainMenuAndToolBarReqLMC", "DEMO.ORDER.LMC", "PPDomainMenuAndToolBarReqLMC", true},
        {"PPDomainAttendeeIReq", "DEMO.ORDER.ATD", "PPDomainAttendeeIReq", true},
        {"PPDomainDataAreaSvr", "DEMO.ORDER.AREA", "PPDomainDataAreaSvr", false},
        {"PPDomainDataSetSvr", "DEMO.ORDER.LIST", "PPDomainDataSetSvr", false},
        {"PPDomainRightSvr", "DEMO.ORDER.RIT", "PPDomainRightSvr", false},
        {"PPDomainGlobleCommandSvr", "DEMO.ORDER.GCM", "PPDomainGlobleCommandSvr", false},
        {"PPDomainMDIFrmSvr", "DEMO.ORDER.MDI", "PPDomainMDIFrmSvr", false},
        {"PPDomainMenuAndToolBarSvr", "DEMO.ORDER.MTB", "PPDomainMenuAndToolBarSvr", false},
        {"PPDomainAttendeeSvr", "DEMO.ORDER.ATTENDEE", "PPDomainAttendeeSvr", false},
    };
    for (const auto& c : cases) {
        // The caller owns what the factory makes, so each object is deleted at the end of its
        // round.
        std::unique_ptr<PPAttribute> made(
            market.CreateAtt(order, QString::fromLatin1(c.eri), QString::fromLatin1(c.className), &owner));
        ASSERT_NE(made, nullptr) << c.className;
        // Asks the object itself for its class, so a base class returned in place of the wanted
        // one would be noticed.
        EXPECT_STREQ(made->metaObject()->className(), c.madeClass);
        EXPECT_EQ(made->GetERI(), qv::upTrim(QString::fromLatin1(c.eri)));
        // Only requirements have an Owner, so the other classes pass this check by.
        if (auto* req = dynamic_cast<PPRequirement*>(made.get())) {
            EXPECT_EQ(req->Owner, c.ownerPassed ? &owner : nullptr) << c.className;
        }
    }
    // For a sheet service the last argument is its window, and the service enters itself there as
    // SheetSvr. The window is declared first so that it outlives the service.
    TPPSheet window;
    std::unique_ptr<PPAttribute> sheet(
        market.CreateAtt(order, QStringLiteral("DEMO.ORDER.SHT"), QStringLiteral("PPDomainSheetSvr"), &window));
    EXPECT_EQ(window.SheetSvr, sheet.get());
    EXPECT_EQ(qobject_cast<PPDomainDataSvr*>(
                  market.CreateAtt(order, QStringLiteral("DEMO.ORDER.X"), QStringLiteral("PPDomainDataSvr"), nullptr))
                  ->ServiceOption,
              0);
    // This class is not among those the base factory makes. The call ends in an error and not in a
    // null result, and the message gives the ERI in upper case though it was passed in lower case.
    EXPECT_EQ(errorText([&] {
                  market.CreateAtt(order, QStringLiteral("demo.order.brs"), QStringLiteral("PPDomainBrowserSvr"),
                                   nullptr);
              }),
              QStringLiteral("错误ERI") + QStringLiteral("DEMO.ORDER.BRS"));
}

TEST_F(PPMarketplaceFactoryTest, OpenEntityEditorGoesThroughTheGlobalCommandService) {
    TPPMDIForm form;
    Marketplace = &market;
    profile.writePresentation();
    ASSERT_EQ(market.Load(), 1);
    PPMetaDataMngrPP* pp = market.GetPresentationMngr();
    NotingGlobleCommandSvr gcs(pp->GetEntity(QStringLiteral("APP")), QStringLiteral("SVRGCM"));
    // Load leaves this service null until a login, so the test puts its own in place, and the
    // command of openEntityEditor ends up in its lists.
    pp->GlobleCommandSvr = &gcs;
    auto* ent = new TestManagerCOMP(&market);
    // The code is the first part of the ERI opened below, which is all openEntityEditor has to
    // find this manager, and through it the sheet.
    ent->setCode(QStringLiteral("ENT1"));
    market.RegisterMDM(ent);
    PPDomainSheetSvr sheet(ent->GetEntity(QStringLiteral("SHT")), QStringLiteral("SVRSHT"), nullptr);

    const QString eri = QStringLiteral("ENT1.ORDER.EDIT");
    // Nothing without IDs, without a window, or without a sheet of the enterprise.
    market.openEntityEditor(eri, QStringLiteral("  "));
    market.openEntityEditor(eri, QStringLiteral("5"));
    // A plain widget makes the main window non-empty but brings no sheet, so the next call still
    // stops at the missing sheet.
    form.MdiArea()->addSubWindow(new QWidget);
    market.openEntityEditor(eri, QStringLiteral("5"));
    EXPECT_TRUE(gcs.runs.isEmpty());
    // With IDs, a window and a sheet in place, the same call as before now goes through.
    ent->setSheetSvr(&sheet);
    market.openEntityEditor(eri, QStringLiteral("5"));
    ASSERT_EQ(gcs.runs.size(), 1);
    // The verb arrives in upper case, without an action and with packet type 4. The ERI stands
    // both as the command's target and as the packet's source.
    EXPECT_EQ(gcs.runs[0],
              (QStringList{eri, QStringLiteral("EDTOPEN"), QString(), QStringLiteral("4"), QStringLiteral("5"), eri}));
    EXPECT_EQ(gcs.envs[0], &sheet);
    // This overload, which takes texts, is visible only through the using declaration in the
    // noting class, since the override hides it. An ERI of blanks counts as missing.
    EXPECT_EQ(errorText([&] { gcs.ExeCommand(QStringLiteral(" "), QStringLiteral("edtOpen"), QString(), nullptr); }),
              QStringLiteral("必须提供命令ERI"));
}

TEST_F(PPMarketplaceFactoryTest, TokenResolversForwardToTheirObjects) {
    defs.addEntity(QStringLiteral("DEMO.ORDER"), QStringLiteral("<ORDER><ATTRIBUTE CODE='LIST' TYPE='DS'/></ORDER>"));
    profile.writePresentation();
    ASSERT_EQ(market.Load(), 1);
    Answering<PPDomainDataSetSvr> dataSetSvr(order, QStringLiteral("LIST"));
    Answering<PPDocView> view;
    PPDomainDataSvr plainDataSvr(order, QStringLiteral("DAT"));
    market.GetPresentationMngr()->DataSvr = &plainDataSvr;
    // Has no service of its own: it looks up the presentation manager's DataSvr at each call,
    // which is why clearing that pointer below changes its result.
    PPExpTkParserDataSvr dataSvrParser;
    // The data set service and the view are of the answering kind and know X. The plain data
    // service answers nothing, so X stays unhandled both through its own parser and through the
    // free-standing one.
    const struct {
        PCExpTkParser* parser;
        const char* token;
        bool handled;
    } cases[] = {
        {dataSetSvr.GetTKParser(), "X", true}, {dataSetSvr.GetTKParser(), "Y", false},
        {view.GetTKParser(), "X", true},       {plainDataSvr.GetTkParser(), "X", false},
        {&dataSvrParser, "X", false},
    };
    for (const auto& c : cases) {
        PCVariantArray args;
        bool handled = false;
        const PCVariant v = c.parser->GetValueOfToken(QString::fromLatin1(c.token), args, handled);
        EXPECT_EQ(handled, c.handled) << c.token;
        // An unhandled token must give an empty value, and a handled one must not.
        EXPECT_EQ(v.isEmpty(), !c.handled) << c.token;
    }
    // The parser is made once and kept, so callers get the same object each time.
    EXPECT_EQ(dataSetSvr.GetTKParser(), dataSetSvr.GetTKParser());
    // Without a data service the resolver raises an error instead of leaving the token unhandled.
    // This also takes the pointer to the local plainDataSvr away from the presentation manager
    // before the test ends.
    market.GetPresentationMngr()->DataSvr = nullptr;
    PCVariantArray args;
    bool handled = false;
    EXPECT_EQ(errorText([&] { dataSvrParser.GetValueOfToken(QStringLiteral("X"), args, handled); }),
              QStringLiteral("没有发现指定的对象"));
}
