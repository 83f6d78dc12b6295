// Services: commands under the re-entry guard with the activity's steps, requirements, the
// sheet's register, close queue and idle work.
#include "ServiceTestWorld.h"

#include "client/base/kernel/PPRequirement.h"
#include "client/base/shell/TPPSheet.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

class PPServiceTest : public ServiceWorld {};

// A sheet service of a class derived from the sheet's: services do not register with it.
class DerivedSheet : public PPDomainSheetSvr {
public:
    using PPDomainSheetSvr::PPDomainSheetSvr;
};

// A page that only notes its hooks, so a test can check which were called, how often and in what
// order.
class ResizingPage : public PPServiceVisible {
public:
    using PPServiceVisible::PPServiceVisible;
    void PageActive() override { log << QStringLiteral("active"); }
    void PageDeactive() override { log << QStringLiteral("inactive"); }
    void Resize() override { log << QStringLiteral("resize"); }
    QStringList log;
};

} // namespace

TEST_F(PPServiceTest, ACommandArrivingWhileOneRunsIsRefused) {
    RecordingService service(order, QStringLiteral("EDIT"));
    // The arguments are domain, action and verb. The log shows the verb in upper case, so EdtNew
    // appears as EDTNEW.
    PPCommand first(QStringLiteral("DEMO.ORDER.EDIT"), QStringLiteral("NEW"), QStringLiteral("EdtNew"));
    PPCommand second(QStringLiteral("DEMO.ORDER.EDIT"), QStringLiteral("NEW"), QStringLiteral("EdtSave"));
    PPDataPack packet(dptCommand);
    // The first command lets the event loop run (as a dialog does), and a click comes in.
    service.onExe = [&](PPCommand* c, PPDataPack*) {
        // Only the first command posts the click. Without this return the second one, run later
        // on, would post itself again.
        if (c != &first)
            return;
        // A queued call is not run here but waits for the event loop, so the second command
        // arrives in the middle of the first, just as a click would.
        QMetaObject::invokeMethod(
            &service, [&] { service.DoCommand(&second, &packet); }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        // Still set after the refused command came and went: the refusal must not clear the guard
        // of the command that is running.
        EXPECT_TRUE(service.Executing);
    };
    service.DoCommand(&first, &packet);
    EXPECT_FALSE(service.Executing);
    // The second command left no trace, not even its before step. It is dropped, not kept for
    // later, so it has to be sent again to run.
    EXPECT_EQ(service.log, (QStringList{QStringLiteral("before EDTNEW"), QStringLiteral("exe EDTNEW"),
                                        QStringLiteral("after EDTNEW")}));
    // Afterwards the next command runs normally.
    service.DoCommand(&second, &packet);
    EXPECT_EQ(service.log.last(), QStringLiteral("after EDTSAVE"));

    // An error ends the command, skips the after step and clears the guard.
    service.log.clear();
    service.onExe = [](PPCommand*, PPDataPack*) { throw Exception(QStringLiteral("失败")); };
    EXPECT_EQ(errorText([&] { service.DoCommand(&first, &packet); }), QStringLiteral("失败"));
    EXPECT_FALSE(service.Executing);
    // The error reaches the caller unchanged, and the guard is cleared on this path as well;
    // otherwise the service would refuse every later command.
    EXPECT_EQ(service.log, (QStringList{QStringLiteral("before EDTNEW"), QStringLiteral("exe EDTNEW")}));
}

TEST_F(PPServiceTest, TheActivityFollowsTheCommandsDomainAndAction) {
    RecordingService service(order, QStringLiteral("EDIT"));
    PPDataPack packet(dptCommand);
    // The rows run in order on one service, so each depends on those before it and activities is a
    // running total. A new activity is made only when domain and action are both given and differ
    // from the current pair, ignoring case and outer blanks.
    const struct {
        const char* domain;
        const char* action;
        int activities; // made so far
        bool steps;     // the activity's steps ran for this command
    } cases[] = {
        {"", "NEW", 0, false},                   // no activity yet, none made
        {"DEMO.ORDER.EDIT", "NEW", 1, true},     // made
        {" demo.order.edit ", " new ", 1, true}, // the same pair in another case
        {"DEMO.ORDER.EDIT", "", 1, true},        // one part empty: the activity stays
        {"DEMO.ORDER.EDIT", "AUDIT", 2, true},   // another pair: replaced
    };
    for (const auto& c : cases) {
        service.log.clear();
        PPCommand command(QString::fromLatin1(c.domain), QString::fromLatin1(c.action), QStringLiteral("X"));
        service.DoCommand(&command, &packet);
        EXPECT_EQ(service.activities, c.activities) << c.domain << "/" << c.action;
        // The log is emptied for each row: three entries are before, exe and after, a single one
        // is exe alone because there is no activity yet.
        EXPECT_EQ(service.log.size(), c.steps ? 3 : 1) << c.domain << "/" << c.action;
    }
    EXPECT_EQ(service.Activity->GetActionCode(), QStringLiteral("AUDIT"));
}

TEST_F(PPServiceTest, RequirementsBelongToTheirService) {
    auto service = std::make_unique<RecordingService>(order, QStringLiteral("EDIT"));
    EXPECT_FALSE(service->HasRequirement(QStringLiteral("DEMO.ORDER.MTB")));
    // The entity supplies the first part of the ERI, so the code 'mtb' is found below as
    // DEMO.ORDER.MTB.
    auto* req = new PPRequirement(order, QStringLiteral("mtb"), service.get());
    service->AddRequirement(req);
    // Set only after the requirement was added, and still found, so the action is read at the time
    // of the question and not when it is registered.
    req->SetActionCode(QStringLiteral("NEW"));
    EXPECT_EQ(req->Owner, service.get());
    // HasRequirement looks at the ERI alone, HasReqAction at the pair: DEMO.ORDER.MTB with EDIT is
    // a known requirement but not a known action. Case and outer blanks do not count.
    const struct {
        const char* eri;
        const char* action;
        bool has;
        bool hasAction;
    } cases[] = {{" demo.order.mtb ", " new ", true, true},
                 {"DEMO.ORDER.MTB", "EDIT", true, false},
                 {"DEMO.ORDER.OTHER", "NEW", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(service->HasRequirement(QString::fromLatin1(c.eri)), c.has) << c.eri;
        EXPECT_EQ(service->HasReqAction(QString::fromLatin1(c.eri), QString::fromLatin1(c.action)), c.hasAction)
            << c.eri << "/" << c.action;
    }
    // On the same entity but never added to the service, so closing it is an error and the object
    // stays alive.
    PPRequirement stranger(order, QStringLiteral("X"), nullptr);
    EXPECT_EQ(errorText([&] { service->CloseRequirement(&stranger); }), QStringLiteral("没有发现指定的对象"));
    // The pointer turns null when its object is destroyed, which shows that closing a requirement
    // deletes it and does not merely take it off the list.
    QPointer<PPRequirement> watch(req);
    service->CloseRequirement(req);
    EXPECT_TRUE(watch.isNull());
    // Left open on purpose. When the service goes, it takes this one along, and the count falls
    // from 3 to 1: only the stranger remains.
    service->AddRequirement(new PPRequirement(order, QStringLiteral("LEFT"), service.get()));
    EXPECT_EQ(order->getAttributes()->Count(), 3); // service, stranger, LEFT
    service.reset();
    EXPECT_EQ(order->getAttributes()->Count(), 1);
}

TEST_F(PPServiceTest, OpenTaskRunsAnUpperCaseVerbWithTheServiceAsSource) {
    RecordingService service(order, QStringLiteral("EDIT"));
    // The packet is checked while the command runs. The single noted packet asserted below makes
    // sure that this code was reached at all.
    service.onExe = [&](PPCommand* c, PPDataPack* p) {
        EXPECT_EQ(c->Verb, QStringLiteral("OPENTASK"));
        EXPECT_EQ(p->SourceService, &service);
        EXPECT_EQ(p->SourceERI, QStringLiteral("DEMO.ORDER.EDIT"));
    };
    service.OpenTask(QStringLiteral("DEMO.ORDER.EDIT"), QStringLiteral("AUDIT"), QStringLiteral("5"));
    ASSERT_EQ(service.packets.size(), 1);
    // The 5 is the last argument of OpenTask, which travels to the command inside the packet.
    EXPECT_EQ(service.packets[0], (QStringList{QStringLiteral("4"), QStringLiteral("5")}));
}

TEST_F(PPServiceTest, TheSheetDestroysClosedServicesAtItsNextIdleLastFirst) {
    TPPSheet window;
    PPDomainSheetSvr sheet(order, QStringLiteral("SHEET"), &window);
    EXPECT_EQ(window.SheetSvr, &sheet);
    QStringList events;
    // Passing the sheet registers the service with it. From here on the sheet destroys a service
    // that is closed, so the test keeps plain pointers.
    auto* a = new RecordingService(order, QStringLiteral("A"), &sheet);
    auto* b = new RecordingService(order, QStringLiteral("B"), &sheet);
    auto* c = new RecordingService(order, QStringLiteral("C"), &sheet);
    for (RecordingService* s : {a, b, c})
        s->destroyed = &events;
    ASSERT_EQ(sheet.GetServiceCount(), 3);
    EXPECT_EQ(a->Sheet, &sheet);
    // Closing from inside its own command only queues the service.
    a->onExe = [&](PPCommand*, PPDataPack*) { a->Close(); };
    a->OpenTask(QStringLiteral("DEMO.ORDER.A"), QString(), QString());
    // Closed twice, but destroyed once: C appears a single time in the events.
    c->Close();
    c->Close();
    EXPECT_TRUE(events.isEmpty());
    window.ApplicationEvents1Idle();
    // The later service C goes before A, and only then does the idle call reach B, the one left.
    // Closed services get no idle call in that pass.
    EXPECT_EQ(events, (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("idle B")}));
    EXPECT_EQ(sheet.GetServiceCount(), 1);
    EXPECT_EQ(sheet.GetServiceByIndex(0), b);

    // A service destroyed by someone else leaves the queue as well.
    b->Close();
    // Queued and then deleted directly. Its entries in the queue and the register must go with it,
    // or the next idle would work on a destroyed object.
    delete b;
    // Emptied after the delete, so that only what the idle event itself does is counted.
    events.clear();
    sheet.AppIdleEvent();
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(sheet.GetServiceCount(), 0);
}

TEST_F(PPServiceTest, OnlyASheetServiceOfExactlyThatClassTakesServices) {
    DerivedSheet derived(order, QStringLiteral("SHEET2"), nullptr);
    RecordingService service(order, QStringLiteral("EDIT"), &derived);
    // Passing a sheet service is not enough: for a derived class the service gets no sheet and the
    // register stays empty.
    EXPECT_EQ(service.Sheet, nullptr);
    EXPECT_EQ(derived.GetServiceCount(), 0);
    service.Close(); // nothing to close it
    derived.AppIdleEvent();
    // Close had no sheet to queue it with, so even after the idle event the service is still found
    // at its entity.
    EXPECT_EQ(order->GetAttByCode(QStringLiteral("EDIT")), &service);
}

TEST_F(PPServiceTest, BroadcastReachesEveryServiceOfTheSheet) {
    PPDomainSheetSvr sheet(order, QStringLiteral("SHEET"), nullptr);
    QStringList got;
    // A class declared inside a function cannot use the function's local variables, so the list is
    // reached through a pointer that must be set before the broadcast.
    struct Listener : RecordingService {
        using RecordingService::RecordingService;
        void BroadcastMsg(PPDataPack* p) override {
            PPService::BroadcastMsg(p);
            got->append(GetAttCode() + QString::number(p->Type));
        }
        QStringList* got = nullptr;
    };
    auto* one = new Listener(order, QStringLiteral("ONE"), &sheet);
    auto* two = new Listener(order, QStringLiteral("TWO"), &sheet);
    one->got = two->got = &got;
    PPDataPack packet(dptDeleted);
    sheet.BroadcastMsg(&packet);
    // Each entry is the service's code followed by the packet's type, here 2 for dptDeleted, in
    // the order in which the services were made.
    EXPECT_EQ(got, (QStringList{QStringLiteral("ONE2"), QStringLiteral("TWO2")}));
}

TEST_F(PPServiceTest, AVisibleServiceResizesOnceForAPendingResize) {
    ResizingPage page(order, QStringLiteral("PAGE"), nullptr);
    page.SetActive(true);
    // A request, not a resize: the first Idle carries it out and the second finds nothing pending,
    // so the log has one 'resize' for two calls.
    page.ResizePending = true;
    page.Idle();
    page.Idle();
    page.SetActive(false);
    EXPECT_EQ(page.log, (QStringList{QStringLiteral("active"), QStringLiteral("resize"), QStringLiteral("inactive")}));
    EXPECT_FALSE(page.Active);
    EXPECT_TRUE(page.Closable());
}

TEST_F(PPServiceTest, AnEmbeddedServiceIsNeverTheEntitysIndependentOne) {
    EXPECT_EQ(order->getIndependentService(QStringLiteral("EDIT")), nullptr);
    auto embedded = std::make_unique<RecordingService>(order, QStringLiteral("EDIT"));
    EXPECT_FALSE(embedded->Embedded);
    EXPECT_EQ(order->getIndependentService(QStringLiteral("edit")), embedded.get());
    // Takes effect on a service already registered, because the flag is looked at when someone
    // asks. The same lookup that just found the service now gives null.
    embedded->Embedded = true;
    EXPECT_EQ(order->getIndependentService(QStringLiteral("EDIT")), nullptr);
    // An independent one made later is found past the embedded one, by code or ERI.
    RecordingService own(order, QStringLiteral("EDIT"));
    // Two services now share the code EDIT on this entity. The search must go on past the embedded
    // one instead of stopping at the first match.
    EXPECT_EQ(order->getIndependentService(QStringLiteral("EDIT")), &own);
    EXPECT_EQ(order->getIndependentService(QStringLiteral("DEMO.ORDER.EDIT")), &own);
    embedded.reset();
    EXPECT_EQ(order->getIndependentService(QStringLiteral("EDIT")), &own);
}
