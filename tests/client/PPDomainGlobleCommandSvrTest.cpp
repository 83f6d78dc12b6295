// The global command service finds the service that serves a command by the service attribute
// its definition names and that service's option, and hands it the command; posted commands run
// at the next idle moment, in order, one pass at a time.
#include "ServiceTestWorld.h"

#include "client/base/shell/PPDomainGlobleCommandSvr.h"

#include <QDialog>
#include <QTimer>

namespace {

// A recording service that may hold one requirement with one action.
class HoldingService : public RecordingService {
public:
    using RecordingService::RecordingService;
    // An empty heldERI means the service holds nothing, so the emptiness test comes first: without
    // it a query for an empty ERI would match a service that was never given a requirement.
    bool HasRequirement(const QString& eri) override { return !heldERI.isEmpty() && eri == heldERI; }
    // Builds on HasRequirement, so heldAction has no effect while heldERI is empty. The test table
    // relies on this, since it fills in heldAction even for services that hold nothing.
    bool HasReqAction(const QString& eri, const QString& action) override {
        return HasRequirement(eri) && action == heldAction;
    }
    QString heldERI;
    QString heldAction;
};

// Makes holding services for the class RECORDING.
class RecordingMarketplace : public TestMarketplace {
public:
    // The cast back from void* is unchecked, so for this class param must be null or have started
    // out as a PPDomainSheetSvr pointer.
    PPAttribute* CreateAtt(PPEntity* entity, const QString& eri, const QString& className, void* param) override {
        if (qv::upTrim(className) == QLatin1String("RECORDING"))
            return new HoldingService(entity, PCTools::ERIAttCode(eri), static_cast<PPDomainSheetSvr*>(param));
        return TestMarketplace::CreateAtt(entity, eri, className, param);
    }
};

// One entity, DEMO.ORDER, covers the cases: REQ names SVC as its server, BARE names none, and SVC
// is made by the marketplace above as a HoldingService. Action A disables the verb DROP while B
// disables nothing, which lets the tests tell which action was applied.
class GlobleCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        defs.addEntity(QStringLiteral("DEMO.ORDER"),
                       QStringLiteral("<ORDER><ATTRIBUTE CODE='REQ' SVRERI='DEMO.ORDER.SVC'><ACTIONS>"
                                      "<ACTION CODE='A' DISABLECMDS='DROP'/><ACTION CODE='B'/></ACTIONS></ATTRIBUTE>"
                                      "<ATTRIBUTE CODE='BARE'/><ATTRIBUTE CODE='SVC' PROGID='RECORDING'/></ORDER>"));
        manager = new HookManager(&market, QStringLiteral("DEMO"));
        market.RegisterMDM(manager);
        order = manager->GetEntity(QStringLiteral("ORDER"));
        gcs = std::make_unique<PPDomainGlobleCommandSvr>(order, QStringLiteral("GCM"));
        sheet = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("SHEET"), nullptr);
        sheet->MetaDataMngr = manager;
    }
    // Runs before the members are destroyed, so sheets, services and the command service go while
    // the definitions and the marketplace still exist.
    void TearDown() override {
        sheet.reset(); // with the services on it
        other.reset();
        gcs.reset();
        for (PPService* s : loose)
            delete s;
    }
    // Requests a server for REQ and notes a sheetless result once, so that a service returned
    // repeatedly is not deleted twice; services with a sheet go with that sheet. The cast holds
    // because SVC has the PROGID RECORDING. If the request throws, nothing is noted.
    HoldingService* serve(PPDomainSheetSvr* on, const char* action = "A") {
        PPService* s = gcs->GetServiceOfReq(QStringLiteral("DEMO.ORDER.REQ"), QString::fromLatin1(action), on);
        if (s && !s->Sheet && !loose.contains(s))
            loose << s;
        return static_cast<HoldingService*>(s);
    }
    // The services of the serving attribute alive now.
    int serviceCount() const {
        // A living service appears among the entity's attributes under the code SVC. The
        // comparison adds 1 or 0, so comparing two counts shows whether a service was left behind
        // in between.
        int n = 0;
        for (int i = 0; i < order->getAttributes()->Count(); ++i)
            n += order->getAttributes()->Items(i)->GetAttCode() == QLatin1String("SVC");
        return n;
    }

    TestProfile profile;
    TestDefinitionProvider defs;
    RecordingMarketplace market;
    // Handed to the marketplace in SetUp; the fixture itself deletes neither this nor order.
    HookManager* manager = nullptr;
    PPEntity* order = nullptr;
    std::unique_ptr<PPDomainGlobleCommandSvr> gcs;
    std::unique_ptr<PPDomainSheetSvr> sheet;
    std::unique_ptr<PPDomainSheetSvr> other;
    QList<PPService*> loose; // services without sheet, the test's to destroy
};

} // namespace

TEST_F(GlobleCommandTest, TheServiceOptionChoosesTheServingService) {
    // BARE has no SVRERI, so the lookup fails even though a sheet is supplied.
    EXPECT_EQ(errorText([&] { gcs->GetServiceOfReq(QStringLiteral("DEMO.ORDER.BARE"), QString(), sheet.get()); }),
              QStringLiteral("错误命令格式,没有指定的服务存在"));

    // What the first service holds when the second request, for REQ with action A, arrives. With
    // requirement it holds REQ under action B, so a match on the ERI succeeds but one on the
    // action fails; embedded holds REQ and A but is marked Embedded.
    enum Held { none, requirement, requirementAndAction, embedded };
    enum Answer { first, newOnSheet, newOnOther };
    // Each row makes one service, gives it an option and asks again. Take {4, requirement, true,
    // true, newOnOther}: the service holds REQ with B, the other sheet asks for REQ with A, so
    // option 4 finds no match and a second service appears on the other sheet. With option 3 the
    // ERI alone is enough and the first one is returned.
    const struct {
        int option;
        Held held;
        bool onOther; // the second request comes from the other sheet (else the first's)
        bool withSheet;
        Answer answer;
        const char* error;
    } cases[] = {
        {0, none, true, true, first, nullptr},
        {2, none, false, false, first, nullptr},
        {1, none, false, true, first, nullptr},
        {1, none, true, true, newOnOther, nullptr},
        {1, none, false, false, first, "必须提供服务所在的窗口"},
        {3, requirement, true, true, first, nullptr},
        {3, none, true, true, newOnOther, nullptr},
        {4, requirementAndAction, true, true, first, nullptr},
        {4, requirement, true, true, newOnOther, nullptr}, // held with another action
        {4, embedded, true, true, newOnOther, nullptr},    // held privately: never chosen
        {5, none, false, true, newOnSheet, nullptr},
        {7, none, false, true, first, "命令执行服务没有确定的服务选项"},
    };
    for (const auto& c : cases) {
        // Replacing both sheets destroys the services of the previous row, so the next request
        // again finds none and has to make one.
        sheet = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("SHEET"), nullptr);
        other = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("OTHER"), nullptr);
        // The very first command makes the service on its sheet, whatever the option.
        HoldingService* made = serve(sheet.get());
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->Sheet, sheet.get());
        // Set after creation because it is the option of the service already there that steers the
        // second request.
        made->ServiceOption = quint8(c.option);
        if (c.held != none)
            made->heldERI = QStringLiteral("DEMO.ORDER.REQ");
        made->heldAction = c.held == requirement ? QStringLiteral("B") : QStringLiteral("A");
        made->Embedded = c.held == embedded;
        // A row without a sheet passes null, whatever its onOther says.
        PPDomainSheetSvr* on = !c.withSheet ? nullptr : c.onOther ? other.get() : sheet.get();
        HoldingService* got = nullptr;
        // The service is handed out through the capture because errorText returns the message; got
        // stays null when the request throws.
        const QString error = errorText([&] { got = serve(on); });
        if (c.error) {
            // Rows with an error stop here, so their answer column is a mere filler.
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.option;
            continue;
        }
        ASSERT_NE(got, nullptr) << c.option << c.held;
        switch (c.answer) {
        case first:
            EXPECT_EQ(got, made) << c.option << c.held;
            break;
        case newOnSheet:
            // Even a request from the same sheet must not get the existing service back under
            // option 5.
            EXPECT_NE(got, made) << c.option;
            EXPECT_EQ(got->Sheet, sheet.get()) << c.option;
            break;
        case newOnOther:
            EXPECT_NE(got, made) << c.option << c.held;
            EXPECT_EQ(got->Sheet, other.get()) << c.option << c.held;
            break;
        }
    }
    // A new sheet of its own needs the main window.
    sheet = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("SHEET"), nullptr);
    // The first request creates the service that carries option 6; the second one meets that
    // option and fails, as the test has no main window.
    serve(sheet.get())->ServiceOption = 6;
    EXPECT_EQ(errorText([&] { serve(sheet.get()); }), QStringLiteral("无法打开窗口"));
}

TEST_F(GlobleCommandTest, ACommandRunsOnItsServingService) {
    PPCommand command(QStringLiteral("DEMO.ORDER.REQ"), QString(), QStringLiteral("Open"));
    // The serving service is created on this sheet, which is why the test can find it there
    // afterwards.
    command.setEnvService(sheet.get());
    PPDataPack packet(dptCommand);
    packet.SetIDsOfERI(QStringLiteral("DEMO.ORDER"), QStringLiteral("5"));
    gcs->ExeCommand(&command, &packet);
    // Must be a fatal check, because the next line takes the service at index 0.
    ASSERT_EQ(sheet->GetServiceCount(), 1);
    auto* served = static_cast<RecordingService*>(sheet->GetServiceByIndex(0));
    // The verb was given as Open and arrives in upper case.
    EXPECT_EQ(served->log, QStringList{QStringLiteral("exe OPEN")});
    EXPECT_EQ(served->packets, (QList<QStringList>{{QStringLiteral("4"), QStringLiteral("5")}}));
}

// For "A~B" with DROP, A comes first and disables the verb, so the command is refused; for "B~A",
// B comes first and the same verb runs. The list in the command must read the same afterwards,
// spaces included, whether it ran or was refused.
TEST_F(GlobleCommandTest, TheFirstOfSeveralActionsDecidesAndTheCommandKeepsItsOwn) {
    const struct {
        const char* action;
        const char* verb;
        const char* error; // null: runs
        const char* seen;  // the action the serving service sees
    } cases[] = {
        {"A~B", "DROP", "无权执行命令", nullptr}, // A disables the verb
        {"B~A", "DROP", nullptr, "B"},
        {" a~b ", "OPEN", nullptr, "A"},
        {"", "DROP", nullptr, ""},
    };
    for (const auto& c : cases) {
        sheet = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("SHEET"), nullptr);
        PPCommand command(QStringLiteral("DEMO.ORDER.REQ"), QString::fromLatin1(c.action), QString::fromLatin1(c.verb));
        command.setEnvService(sheet.get());
        PPDataPack packet(dptCommand);
        // Keeps this marker when ExeCommand throws, since the lines after the call in the lambda
        // are then skipped, including the access to a service that may not exist.
        QString seen = QStringLiteral("<not run>");
        // Taken after the sheet is replaced, so services of the previous case are not counted.
        const int before = serviceCount();
        const QString error = errorText([&] {
            gcs->ExeCommand(&command, &packet);
            auto* served = static_cast<RecordingService*>(sheet->GetServiceByIndex(0));
            seen = served->log.isEmpty() ? QString() : QStringLiteral("ran");
        });
        EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QStringLiteral("<no error>")) << c.action;
        EXPECT_EQ(command.ActionCode, QString::fromLatin1(c.action)) << c.action;
        if (c.error) {
            // A refused command leaves no new service behind.
            EXPECT_EQ(serviceCount(), before) << c.action;
            continue;
        }
        EXPECT_EQ(seen, QStringLiteral("ran")) << c.action;
    }
    // What the serving service sees while it runs.
    QStringList seen;
    sheet = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("SHEET"), nullptr);
    // The hook sits on one service, so the three commands below must all reach it for the list to
    // be complete. It reads ActionCode during the run, when " a~b " has been narrowed to "A"; an
    // empty action stays empty.
    serve(sheet.get())->onExe = [&](PPCommand* c, PPDataPack*) { seen << c->ActionCode; };
    for (const char* action : {"B~A", " a~b ", ""}) {
        PPCommand command(QStringLiteral("DEMO.ORDER.REQ"), QString::fromLatin1(action), QStringLiteral("OPEN"));
        command.setEnvService(sheet.get());
        PPDataPack packet(dptCommand);
        gcs->ExeCommand(&command, &packet);
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("B"), QStringLiteral("A"), QString()}));
}

TEST_F(GlobleCommandTest, PostedCommandsRunAtTheNextIdleMomentInOrder) {
    HoldingService* served = serve(sheet.get());
    QStringList log;
    // Logs verb, domain and ID together, which shows in one entry the upper-cased verb, the
    // completed ERI and the ID the command received.
    served->onExe = [&](PPCommand* c, PPDataPack* p) {
        log << c->Verb + QLatin1Char(':') + c->DomainERI + QLatin1Char(':') +
                   p->GetIDsOfERI(QStringLiteral("DEMO.ORDER"));
        if (c->Verb == QLatin1String("FIRST")) {
            // Posted meanwhile: runs in this pass, behind the others.
            gcs->PostExecuteCommand(sheet.get(), QStringLiteral("<C><CMD DOMAIN='.ORDER.REQ' VERB='Late'/></C>"),
                                    QStringLiteral("DEMO.ORDER"), QStringLiteral("3"));
            // A window the command opens lets idle moments pass: they do not run the queue again.
            QDialog window;
            // The timer fires once exec starts its event loop, and reject is what lets exec
            // return. A nested run of the queue could log THIRD ahead of SECOND, because the first
            // request still has SECOND to do at this point.
            QTimer::singleShot(0, &window, [&] {
                gcs->Idle();
                window.reject();
            });
            window.exec();
        }
    };
    // One request with two commands. The ID ' 5 ' is trimmed and '.ORDER' becomes DEMO.ORDER;
    // SECOND names no ID and still receives 5. The X element is passed over.
    gcs->PostExecuteCommand(sheet.get(),
                            QStringLiteral("<C><CMD DOMAIN='.ORDER.REQ' VERB='First' ID=' 5 ' SOURCEERI='.ORDER'/>"
                                           "<X/><CMD DOMAIN='.ORDER.REQ' VERB='Second'/></C>"),
                            QString(), QString());
    // Here the ID comes from the arguments, as the command element carries none.
    gcs->PostExecuteCommand(sheet.get(), QStringLiteral("<C><CMD DOMAIN='.ORDER.REQ' VERB='Third'/></C>"),
                            QStringLiteral("DEMO.ORDER"), QStringLiteral("9"));
    EXPECT_TRUE(log.isEmpty()); // nothing runs when posted
    // Counts requests, not commands: three commands are waiting in two requests.
    EXPECT_EQ(gcs->PostedCount(), 2);
    gcs->Idle();
    // LATE is posted while FIRST runs, yet comes after THIRD, which was already queued.
    EXPECT_EQ(log, (QStringList{QStringLiteral("FIRST:DEMO.ORDER.REQ:5"), QStringLiteral("SECOND:DEMO.ORDER.REQ:5"),
                                QStringLiteral("THIRD:DEMO.ORDER.REQ:9"), QStringLiteral("LATE:DEMO.ORDER.REQ:3")}));
    EXPECT_EQ(gcs->PostedCount(), 0);
    log.clear();
    // A further pass must not repeat requests that have been done.
    gcs->Idle();
    EXPECT_TRUE(log.isEmpty());

    // An error drops the requests behind it and passes on; the next pass starts empty.
    served->onExe = [&](PPCommand* c, PPDataPack*) {
        // Logged before the throw, so the failing command shows up in the log too.
        log << c->Verb;
        if (c->Verb == QLatin1String("BAD"))
            throw Exception(QStringLiteral("失败"));
    };
    // Three separate requests, so that After stands in a request behind the failing one rather
    // than in the same one.
    for (const char* verb : {"Good", "Bad", "After"})
        gcs->PostExecuteCommand(
            sheet.get(), QStringLiteral("<C><CMD DOMAIN='.ORDER.REQ' VERB='%1'/></C>").arg(QString::fromLatin1(verb)),
            QString(), QString());
    EXPECT_EQ(errorText([&] { gcs->Idle(); }), QStringLiteral("失败"));
    // Zero although After never ran: its request was dropped, not kept for the next pass.
    EXPECT_EQ(gcs->PostedCount(), 0);
    EXPECT_EQ(log, (QStringList{QStringLiteral("GOOD"), QStringLiteral("BAD")}));

    // A request whose sheet has gone is dropped.
    log.clear();
    auto gone = std::make_unique<PPDomainSheetSvr>(order, QStringLiteral("GONE"), nullptr);
    gone->MetaDataMngr = manager;
    gcs->PostExecuteCommand(gone.get(), QStringLiteral("<C><CMD DOMAIN='.ORDER.REQ' VERB='Lost'/></C>"), QString(),
                            QString());
    // The sheet is destroyed between posting and the idle pass, so the queue must notice its end
    // and not follow the old pointer.
    gone.reset();
    gcs->Idle();
    EXPECT_TRUE(log.isEmpty());
}
