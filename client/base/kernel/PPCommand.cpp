/*
 * Builds commands from CMD elements or plain texts and runs them through the services of their
 * owning requirement. A trigger enters ExeCommand, which fills a packet from the environment
 * service, passes it to the executing service and then turns to the sub-commands. Commands built
 * from a node also join one shared update list; the idle pass walks it and lets the executing
 * service decide whether each visible command is enabled. That list has no lock, so commands must
 * be created, updated and destroyed on one thread. The sub-command sets own nothing: QObject
 * parents decide lifetimes.
 */
#include "client/base/kernel/PPCommand.h"

#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPDomainMenuAndToolBarIReq.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPService.h"
#include "core/tools/PCTools.h"
#include "platform/QVIdleDispatcher.h"
#include "platform/QVText.h"

#include <QKeySequence>

#include <algorithm>
#include <vector>

namespace {

// Falls back to the untranslated text while there is no marketplace.
QString translated(const QString& text) {
    return Marketplace ? Marketplace->Translate(text, QString()) : text;
}

// The commands the idle pass updates. A command destroyed during a pass leaves a gap that the
// end of the pass closes, so the pass never reaches a destroyed command.
struct UpdateList {
    std::vector<PPCommand*> commands;
    bool passing = false;
    bool idleHandler = false;

    // The idle handler is added with the first command and stays; the flag keeps it to one
    // registration however many commands follow.
    void add(PPCommand* c) {
        if (!idleHandler) {
            QVIdleDispatcher::instance().add(&PPCommand::UpdateVisibleCommands);
            idleHandler = true;
        }
        commands.push_back(c);
    }
    void remove(PPCommand* c) {
        auto it = std::find(commands.begin(), commands.end(), c);
        if (it == commands.end())
            return;
        // Erasing during a pass would move the later commands down one place, and the index loop
        // would skip one.
        if (passing)
            *it = nullptr;
        else
            commands.erase(it);
    }
};

UpdateList& updateList() {
    static UpdateList list;
    return list;
}

} // namespace

PPCommand::PPCommand(PPDomainMenuAndToolBarIReq* owner, const XMLNode& node)
    : QAction(owner), SubCommands(std::make_unique<PCSet<PPCommand>>(false)) {
    Code = node.Attributes(QStringLiteral("CODE")).toUpper();
    DomainERI = node.Attributes(QStringLiteral("DOMAIN")).toUpper();
    ActionCode = node.Attributes(QStringLiteral("ACTION")).toUpper();
    writtenVerb_ = node.Attributes(QStringLiteral("VERB"));
    Verb = writtenVerb_.toUpper();
    setText(translated(node.Attributes(QStringLiteral("NAME"))));
    ShortName = translated(node.Attributes(QStringLiteral("SHORTNAME")));
    const QString hint = translated(node.Attributes(QStringLiteral("HINT")));
    setToolTip(hint);
    setStatusTip(hint);
    RequireID = qv::trimStr(node.Attributes(QStringLiteral("REQUIREID")));
    // One attribute sets both whether the command is checkable and its first state. The match is
    // exact: "TRUE" gives a checked command, "true" a plain one.
    const bool checked = node.Attributes(QStringLiteral("CHECK")) == QLatin1String("TRUE");
    setCheckable(checked);
    setChecked(checked);
    Icon = node.Attributes(QStringLiteral("ICON"));
    EnabledState = true;
    DefaultEnabled = true;
    updateEvent_ = true;
    updateList().add(this);
    // An error must not leave through the event loop: it is shown where the click was.
    connect(this, &QAction::triggered, this, PPUserAction([this] { ExeCommand(this); }));
    const QString shortcut = node.Attributes(QStringLiteral("SHORTCUT"));
    if (!shortcut.isEmpty())
        setShortcut(QKeySequence::fromString(shortcut, QKeySequence::PortableText));
    SetfBusying(false);
    for (XMLNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("CMD"))
            continue;
        auto* sub = new PPCommand(owner, child);
        // With an owner the constructor has already set the parent, which GetReq relies on. Only
        // an ownerless sub-command needs this command as its parent, to be deleted with it.
        if (!owner)
            sub->setParent(this);
        SubCommands->Add(sub->Code, sub);
    }
}

// ERI and action code are taken as given; only the verb is normalised. The command does not join
// the update list, and while it has no requirement as parent ExeCommand returns at once, so it is
// run by handing it to a service.
PPCommand::PPCommand(const QString& domainERI, const QString& actionCode, const QString& verb)
    : QAction(nullptr), DomainERI(domainERI), ActionCode(actionCode), Verb(qv::upTrim(verb)),
      SubCommands(std::make_unique<PCSet<PPCommand>>(false)), writtenVerb_(qv::trimStr(verb)) {
    SetfBusying(false);
}

PPCommand::~PPCommand() {
    if (updateEvent_)
        updateList().remove(this);
}

// Completes each sub-command's ERI from the new one and recurses, so the whole tree follows the
// change.
void PPCommand::setDomainERI(const QString& eri) {
    DomainERI = eri;
    for (int i = 0; i < SubCommands->Count(); ++i) {
        PPCommand* sub = SubCommands->Items(i);
        sub->setDomainERI(PCTools::GetFullERI(eri, sub->DomainERI));
    }
}

void PPCommand::setEnvService(PPService* service) {
    EnvService = service;
    for (int i = 0; i < SubCommands->Count(); ++i)
        SubCommands->Items(i)->setEnvService(service);
}

void PPCommand::SetfBusying(bool busying) {
    fBusying = busying;
    if (busying)
        throw Exception(QStringLiteral("错误"));
}

void PPCommand::ExeCommand(QObject* sender) {
    PPDomainMenuAndToolBarIReq* req = GetReq();
    if (!req || !req->Shown || !isVisible() || !req->Attached)
        return;
    PPService* env = req->EnvService;
    PPService* exe = req->ExeService;
    // A service that is already executing makes the trigger end silently, so a click arriving
    // through a nested event loop starts no second command.
    if (!env || !exe || env->Executing || exe->Executing)
        return;
    {
        // Each command gets a fresh packet, released before the sub-commands run. They fill their
        // own and so see the selection as this command left it.
        auto packet = std::make_unique<PPDataPack>(PPDataPackType(4));
        env->PrepareSelectedIDs(packet.get());
        exe->DoCommand(this, packet.get());
    }
    // Not reached when DoCommand raises. Each sub-command repeats the tests above for itself.
    for (int i = 0; i < SubCommands->Count(); ++i)
        SubCommands->Items(i)->ExeCommand(sender);
}

// A command that is hidden, detached or without an executing service keeps its last enabled state.
void PPCommand::UpdCommand(QObject*) {
    PPDomainMenuAndToolBarIReq* req = GetReq();
    if (!req || !isVisible() || !req->Shown || !req->Attached || !req->ExeService)
        return;
    req->ExeService->UpdCommand(this);
    if (isEnabled() != EnabledState)
        setEnabled(EnabledState);
}

bool PPCommand::GetIsGloble() const {
    return !qv::trimStr(DomainERI).isEmpty();
}

bool PPCommand::IsSameVerb(const QString& verb) const {
    return Verb == qv::upTrim(verb);
}

// Null when the parent is not a requirement, as for a sub-command parented to another command;
// ExeCommand and UpdCommand then do nothing.
PPDomainMenuAndToolBarIReq* PPCommand::GetReq() const {
    return qobject_cast<PPDomainMenuAndToolBarIReq*>(parent());
}

// The list leaves out CODE, DOMAIN, ACTION and VERB, so a replacement can change the look and
// shortcut but not what the command asks for.
void PPCommand::ReplaceCommandAtt(const XMLNode& target, const XMLNode& source) {
    for (const char* name : {"NAME", "SHORTNAME", "HINT", "ICON", "OPTIONS", "SHORTCUT"}) {
        const QString attribute = QString::fromLatin1(name);
        const QString value = source.Attributes(attribute);
        if (!qv::trimStr(value).isEmpty())
            target.SetAttribute(attribute, value);
    }
}

void PPCommand::UpdateVisibleCommands() {
    UpdateList& list = updateList();
    // UpdCommand may lead to another idle pass. That one must leave before its own Finish exists,
    // which would clear the flag and compact the list under the outer loop.
    if (list.passing)
        return;
    list.passing = true;
    // A destructor, so that it also runs on an exception; otherwise passing would stay true and
    // every later pass would return at once.
    struct Finish {
        UpdateList& l;
        ~Finish() {
            l.passing = false;
            l.commands.erase(std::remove(l.commands.begin(), l.commands.end(), nullptr), l.commands.end());
        }
    } finish{list};
    // Uses an index and reads the size anew each round, because a command created during the pass
    // may reallocate the vector. Such a command is still reached by this pass.
    for (size_t i = 0; i < list.commands.size(); ++i) {
        PPCommand* c = list.commands[i];
        if (c && c->isVisible())
            c->UpdCommand(c);
    }
}
