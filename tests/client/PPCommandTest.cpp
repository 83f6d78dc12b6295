// Commands from CMD elements and from texts: fields, sub-commands, execution with a selection
// packet, and updates from the idle pass.
#include "ServiceTestWorld.h"

#include "client/base/kernel/PPDomainMenuAndToolBarIReq.h"
#include "core/base/PCXML.h"
#include "platform/QVIdleDispatcher.h"

#include <QKeySequence>
#include <QPointer>

#include <memory>

namespace {

// The mixed case, the blanks and the domain forms are deliberate: '.order.edit' and '..PRINT' are
// relative, and NEXT has no domain at all. The lower-case cmd and the NOTE child test which
// children become sub-commands.
const QString kCommand = QStringLiteral(
    "<CMD CODE='open' DOMAIN='.order.edit' ACTION='new' VERB='EdtOpen' NAME='(*打开*)(&amp;O)' HINT='打开单据'"
    " SHORTNAME='开' REQUIREID=' DEMO.ORDER ' CHECK='TRUE' ICON='open.ico' SHORTCUT='Ctrl+Shift+O'>"
    "<cmd CODE='print' DOMAIN='..PRINT' VERB='EdtPrint'/><NOTE/><CMD CODE='next' VERB=' EdtNext '/></CMD>");

class PPCommandTest : public ServiceWorld {
protected:
    // The presentation has to be written before the marketplace loads it, and the language is set
    // before a test builds a command, because the caption and hints are expected in English.
    void SetUp() override {
        ServiceWorld::SetUp();
        profile.writePresentation(QStringLiteral("<ATTRIBUTE CODE='LANGUAGE'><I CODE='打开' en='Open'/>"
                                                 "<I CODE='打开单据' en='Open the bill'/></ATTRIBUTE>"));
        ASSERT_EQ(market.Load(), 1);
        market.setLanguage(QStringLiteral("en"));
        doc.LoadFromXML(kCommand);
    }
    XMLNode node() const { return doc.DocumentElement(); }
    PCXML doc;
};

} // namespace

TEST_F(PPCommandTest, ANodeGivesTheCommandsFields) {
    PPCommand command(nullptr, node());
    // Code, domain, action and verb are expected in upper case whatever the element holds, and the
    // required ID without its outer blanks.
    EXPECT_EQ(command.Code, QStringLiteral("OPEN"));
    EXPECT_EQ(command.DomainERI, QStringLiteral(".ORDER.EDIT"));
    EXPECT_EQ(command.ActionCode, QStringLiteral("NEW"));
    EXPECT_EQ(command.Verb, QStringLiteral("EDTOPEN"));
    // Only the part between (* and *) is looked up in the presentation: 打开 becomes Open, the
    // markers go and the access key (&O) stays. The hint has no markers and is translated as a
    // whole, while the short name below stays 开.
    EXPECT_EQ(command.text(), QStringLiteral("Open(&O)"));
    EXPECT_EQ(command.toolTip(), QStringLiteral("Open the bill"));
    EXPECT_EQ(command.statusTip(), QStringLiteral("Open the bill"));
    EXPECT_EQ(command.ShortName, QStringLiteral("开"));
    EXPECT_EQ(command.RequireID, QStringLiteral("DEMO.ORDER"));
    EXPECT_TRUE(command.isChecked());
    EXPECT_EQ(command.Icon, QStringLiteral("open.ico"));
    EXPECT_EQ(command.shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    EXPECT_TRUE(command.EnabledState);
    EXPECT_TRUE(command.DefaultEnabled);
    EXPECT_FALSE(command.fBusying);
    EXPECT_TRUE(command.HasUpdateEvent());
    // CMD children in any case; other children are skipped.
    ASSERT_EQ(command.SubCommands->Count(), 2);
    EXPECT_EQ(command.SubCommands->Find(QStringLiteral("PRINT"))->Verb, QStringLiteral("EDTPRINT"));
    // A verb with blanks keeps them.
    EXPECT_EQ(command.SubCommands->Find(QStringLiteral("NEXT"))->Verb, QStringLiteral(" EDTNEXT "));
    // The call ends in an error, yet the flag, false until now, is set afterwards. A caller that
    // catches the error still has a busy command.
    EXPECT_EQ(errorText([&] { command.SetfBusying(true); }), QStringLiteral("错误"));
    EXPECT_TRUE(command.fBusying);
}

TEST_F(PPCommandTest, VerbsChecksAndDomainsAreReadAsWritten) {
    PPCommand command(nullptr, node());
    PPCommand* next = command.SubCommands->Find(QStringLiteral("NEXT"));
    // The argument is trimmed and upper-cased before the comparison, but the stored verb is taken
    // as it is. So ' EdtOpen ' matches EDTOPEN, while NEXT, which holds ' EDTNEXT ' with its
    // blanks, matches neither spelling: both arguments come down to 'EDTNEXT'.
    const struct {
        PPCommand* command;
        const char* verb;
        bool same;
    } verbs[] = {{&command, "edtopen", true},
                 {&command, " EdtOpen ", true},
                 {&command, "EdtClose", false},
                 {next, "EdtNext", false},
                 {next, " EDTNEXT ", false}};
    for (const auto& v : verbs)
        EXPECT_EQ(v.command->IsSameVerb(QString::fromLatin1(v.verb)), v.same) << v.verb;
    // Built from texts, a command trims its verb, which the node constructor does not, and keeps
    // the blanks of its domain. It also starts disabled and without an update event, the reverse
    // of one read from a node.
    PPCommand fromTexts(QStringLiteral(" x "), QStringLiteral("a"), QStringLiteral(" EdtNext "));
    EXPECT_EQ(fromTexts.Verb, QStringLiteral("EDTNEXT"));
    EXPECT_EQ(fromTexts.DomainERI, QStringLiteral(" x "));
    EXPECT_FALSE(fromTexts.DefaultEnabled);
    EXPECT_FALSE(fromTexts.HasUpdateEvent());

    // CHECK is compared exactly. Only the upper-case TRUE of kCommand checks a command; another
    // case, a leading blank or an empty value leaves it unchecked.
    for (const char* check : {"true", "True", " TRUE", ""}) {
        PCXML d(QStringLiteral("<CMD CHECK='%1'/>").arg(QString::fromLatin1(check)));
        EXPECT_FALSE(PPCommand(nullptr, d.DocumentElement()).isChecked()) << check;
    }
    const struct {
        const char* domain;
        bool globle;
    } domains[] = {{"A.B.C", true}, {"   ", false}, {"", false}};
    for (const auto& d : domains)
        EXPECT_EQ(PPCommand(QString::fromLatin1(d.domain), QString(), QString()).GetIsGloble(), d.globle) << d.domain;
}

TEST_F(PPCommandTest, SubCommandsAreCompletedAgainstTheDomain) {
    PPCommand command(nullptr, node());
    // Setting the domain also completes the sub-commands' relative ones. Against DEMO.ORDER.EDIT,
    // '..PRINT' keeps the first two parts and gives DEMO.ORDER.PRINT; NEXT, which names no domain,
    // gets the entity DEMO.ORDER alone.
    command.setDomainERI(QStringLiteral("DEMO.ORDER.EDIT"));
    EXPECT_EQ(command.DomainERI, QStringLiteral("DEMO.ORDER.EDIT"));
    EXPECT_EQ(command.SubCommands->Find(QStringLiteral("PRINT"))->DomainERI, QStringLiteral("DEMO.ORDER.PRINT"));
    EXPECT_EQ(command.SubCommands->Find(QStringLiteral("NEXT"))->DomainERI, QStringLiteral("DEMO.ORDER"));
    RecordingService env(order, QStringLiteral("ENV"));
    command.setEnvService(&env);
    EXPECT_EQ(command.SubCommands->Find(QStringLiteral("PRINT"))->EnvService, &env);
}

TEST_F(PPCommandTest, SubCommandsOfACommandWithoutOwnerGoWithIt) {
    auto command = std::make_unique<PPCommand>(nullptr, node());
    // A guarded pointer turns null when its object is destroyed, so it can be checked after the
    // parent is gone, where a plain pointer would dangle.
    QPointer<PPCommand> sub(command->SubCommands->Find(QStringLiteral("PRINT")));
    EXPECT_EQ(sub->GetReq(), nullptr);
    command.reset();
    EXPECT_TRUE(sub.isNull());
}

TEST_F(PPCommandTest, ReplaceCommandAttCopiesTheTextsThatAreNotBlank) {
    PCXML target(QStringLiteral("<CMD NAME='a' HINT='h' ICON='i' VERB='V'/>"));
    PCXML source(QStringLiteral("<CMD NAME=' b ' HINT='   ' OPTIONS='o' VERB='W' SHORTCUT='F2'/>"));
    // The source's NAME goes over with its blanks, its blank HINT leaves 'h' standing, and ICON,
    // which it lacks, is untouched. VERB is not among the copied attributes: V stays although the
    // source says W. Attributes new to the target are appended.
    PPCommand::ReplaceCommandAtt(target.DocumentElement(), source.DocumentElement());
    EXPECT_EQ(target.DocumentElement().XML(),
              QStringLiteral("<CMD NAME=\" b \" HINT=\"h\" ICON=\"i\" VERB=\"V\" OPTIONS=\"o\" SHORTCUT=\"F2\"/>"));
}

TEST_F(PPCommandTest, ExecutionHandsTheSelectionToTheExecutingServiceThenRunsSubCommands) {
    PPDomainMenuAndToolBarIReq req(order, QStringLiteral("MTB"), nullptr);
    RecordingService env(order, QStringLiteral("ENV"));
    RecordingService exe(order, QStringLiteral("EXE"));
    auto* command = new PPCommand(&req, node());
    EXPECT_EQ(command->GetReq(), &req);
    EXPECT_EQ(command->SubCommands->Find(QStringLiteral("PRINT"))->GetReq(), &req);

    // Nothing runs until the requirement is shown and attached to both services.
    command->trigger();
    req.Shown = req.Attached = true;
    // Shown and attached are not enough: both services are still null here, so this direct call
    // must do nothing either. The logs checked below would show any earlier run.
    command->ExeCommand(nullptr);
    req.EnvService = &env;
    req.ExeService = &exe;
    // A hidden sub-command is left out of the run, so the logs below hold only EDTOPEN and
    // EDTPRINT.
    command->SubCommands->Find(QStringLiteral("NEXT"))->setVisible(false);
    command->trigger();
    // The selection is asked for once per command run, here for the command and for PRINT, and
    // each run hands the executing service a packet of its own.
    EXPECT_EQ(env.log, (QStringList{QStringLiteral("select"), QStringLiteral("select")}));
    // The command names a domain and an action, so its activity's steps run around it.
    EXPECT_EQ(exe.log, (QStringList{QStringLiteral("before EDTOPEN"), QStringLiteral("exe EDTOPEN"),
                                    QStringLiteral("after EDTOPEN"), QStringLiteral("before EDTPRINT"),
                                    QStringLiteral("exe EDTPRINT"), QStringLiteral("after EDTPRINT")}));
    ASSERT_EQ(exe.packets.size(), 2);
    EXPECT_EQ(exe.packets[0], (QStringList{QStringLiteral("4"), QStringLiteral("7~8")}));

    // While either service runs a command, a click does nothing.
    exe.log.clear();
    // The flags are raised one at a time, so that each service is seen to block the click by
    // itself.
    env.Executing = true;
    command->trigger();
    env.Executing = false;
    exe.Executing = true;
    command->trigger();
    EXPECT_TRUE(exe.log.isEmpty());
}

TEST_F(PPCommandTest, TheIdlePassUpdatesVisibleCommandsOnly) {
    PPDomainMenuAndToolBarIReq req(order, QStringLiteral("MTB"), nullptr);
    RecordingService exe(order, QStringLiteral("EXE"));
    req.Shown = req.Attached = true;
    req.ExeService = &exe;
    PCXML hiddenNode(QStringLiteral("<CMD CODE='H'/>"));
    auto* shown = new PPCommand(&req, node());
    auto* hidden = new PPCommand(&req, hiddenNode.DocumentElement());
    hidden->setVisible(false);
    PPCommand fromTexts(QStringLiteral("DEMO.ORDER.EDIT"), QString(), QStringLiteral("X"));
    // The service's answer decides the enabled state: with enable false the pass must switch off a
    // command that started enabled.
    exe.enable = false;
    QVIdleDispatcher::instance().runIdle();
    // Neither the hidden command nor the one built from texts, which has no update event, adds to
    // this count.
    EXPECT_EQ(exe.updates, 3); // the shown command and its two sub-commands
    EXPECT_FALSE(shown->isEnabled());
    // A command destroyed by an update handler is not reached afterwards.
    exe.updates = 0;
    QPointer<PPCommand> watch(shown);
    exe.enable = true;
    PPCommand* victim = shown->SubCommands->Find(QStringLiteral("NEXT"));
    struct Destroyer : RecordingService {
        using RecordingService::RecordingService;
        void UpdCommand(PPCommand* c) override {
            ++updates;
            // The first update deletes NEXT and clears the pointer, so later updates delete
            // nothing. The victim must not be the command being updated, because c is written
            // after the delete.
            delete victim;
            victim = nullptr;
            c->EnabledState = true;
        }
        PPCommand* victim = nullptr;
    } destroyer(order, QStringLiteral("D"));
    destroyer.victim = victim;
    req.ExeService = &destroyer;
    QVIdleDispatcher::instance().runIdle();
    // Three commands were updated in the earlier pass; now only the command itself and PRINT are,
    // since NEXT is gone before its turn.
    EXPECT_EQ(destroyer.updates, 2);
    EXPECT_TRUE(shown->isEnabled());
    // A service freed while its menu stays attached is no longer asked.
    {
        auto gone = std::make_unique<RecordingService>(order, QStringLiteral("GONE"));
        req.ExeService = gone.get();
        req.EnvService = gone.get();
    }
    EXPECT_EQ(req.ExeService, nullptr);
    EXPECT_EQ(req.EnvService, nullptr);
    // With no service to ask, the pass leaves the state of the last update, which was enabled.
    QVIdleDispatcher::instance().runIdle();
    EXPECT_TRUE(shown->isEnabled());
}
