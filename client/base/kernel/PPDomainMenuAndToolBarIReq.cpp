/*
 * Builds the commands of a menu definition and keeps their environment, ERIs and enabled flags up
 * to date. The constructors of the two derived kinds call LoadCommands, which fills ActionList
 * from the definition; the other methods then walk that list. SetEnvService hands out the
 * environment service, and EnvIDChanged asks ExeService about each visible command, so ExeService
 * must be set before the flags can change. The global kind also rewrites ERIs, while the local
 * kind lets the packet's source action veto a verb first.
 */
#include "client/base/kernel/PPDomainMenuAndToolBarIReq.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPService.h"
#include "core/base/PCException.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <memory>

PPDomainMenuAndToolBarIReq::PPDomainMenuAndToolBarIReq(PPEntity* entity, const QString& code, void* owner)
    : PPRequirement(entity, code, owner) {}

PPDomainMenuAndToolBarIReq::~PPDomainMenuAndToolBarIReq() {
    // Each command leaves the list before it is deleted, so ActionList never holds a freed
    // pointer. Deleting a QObject child also detaches it from its parent, which keeps the base
    // destructor from deleting it again.
    for (qsizetype i = ActionList.size() - 1; i >= 0; --i) {
        const std::unique_ptr<PPCommand> gone(ActionList.takeAt(i));
    }
}

// A missing definition and a missing COMMANDS both raise the error, but an empty COMMANDS is
// accepted and gives no commands.
void PPDomainMenuAndToolBarIReq::LoadCommands() {
    PCAttributeDef* def = GetAttDef();
    const XMLNode commands = def ? def->GetDefNode().FindNode(QStringLiteral("COMMANDS")) : XMLNode();
    if (!commands)
        throw PCException(etError, GetERI(), QString::fromLatin1(metaObject()->className()),
                          QStringLiteral("错误菜单和工具栏定义"));
    for (XMLNode child = commands.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("CMD"))
            continue;
        // A command that fails to build is destroyed by its own constructor's unwinding.
        ActionList.append(new PPCommand(this, child));
    }
}

PPCommand* PPDomainMenuAndToolBarIReq::FindCommand(const QString& code) const {
    try {
        const QString c = qv::upTrim(code);
        for (PPCommand* command : ActionList)
            if (qv::upTrim(command->Code) == c)
                return command;
    } catch (const std::exception& e) {
        if (Marketplace)
            Marketplace->LogException(Exception(qv::messageOf(e)));
    }
    return nullptr;
}

XMLNode PPDomainMenuAndToolBarIReq::actionNode(const char* name) const {
    PCAttributeDef* def = GetAttDef();
    const XMLNode actions = def ? def->GetDefNode().FindNode(QStringLiteral("ACTIONS")) : XMLNode();
    const QString code = qv::upTrim(ActionCode);
    for (XMLNode a = actions ? actions.FirstChild() : XMLNode(); a; a = a.NextSibling()) {
        if (!a.IsElement() || qv::upTrim(a.NodeName()) != QLatin1String("ACTION"))
            continue;
        // The first ACTION with the code decides: if it lacks the wanted child the result is a
        // null node, and later ones with the same code are not tried.
        if (qv::upTrim(a.Attributes(QStringLiteral("CODE"))) == code)
            return a.FindNode(QString::fromLatin1(name));
    }
    return XMLNode();
}

XMLNode PPDomainMenuAndToolBarIReq::GetMenuNode() const {
    return actionNode("MENU");
}

XMLNode PPDomainMenuAndToolBarIReq::GetToolBarNode() const {
    return actionNode("TOOLBAR");
}

void PPDomainMenuAndToolBarIReq::SetEnvService(PPService* service) {
    for (PPCommand* c : ActionList) {
        c->setEnvService(service);
        c->setVisible(true);
    }
    EnvService = service;
}

void PPDomainMenuAndToolBarIReq::EnvIDChanged(PPDataPack* packet) {
    for (PPCommand* c : ActionList) {
        // Tested in each round because ExeService is a QPointer and turns null if the service is
        // destroyed, even during the previous call. Without a service the flags keep their last
        // values, as do those of hidden commands.
        if (!c || !ExeService)
            return;
        if (c->isVisible())
            c->DefaultEnabled = ExeService->EnvIDChanged(c, packet);
    }
}

// ---- global menu commands ----

PPDomainMenuAndToolBarReqGMC::PPDomainMenuAndToolBarReqGMC(PPEntity* entity, const QString& code, void* owner)
    : PPDomainMenuAndToolBarIReq(entity, code, owner) {
    // Called here and not in the base constructor, so that metaObject names this class in the
    // error. If loading throws, the finished base part is destroyed and its destructor frees the
    // commands already listed.
    LoadCommands();
}

void PPDomainMenuAndToolBarReqGMC::CompleteCommandERIs() {
    PPEntity* entity = GetEntity();
    if (!entity)
        return;
    for (PPCommand* c : ActionList) {
        c->setDomainERI(entity->AttFullERI(c->DomainERI));
        // EntityERI keeps the first two parts in upper case, so a full ERI a.b.c is stored as A.B.
        // A blank RequireID stays as it is.
        if (!qv::trimStr(c->RequireID).isEmpty())
            c->RequireID = PCTools::EntityERI(entity->AttFullERI(c->RequireID));
    }
}

void PPDomainMenuAndToolBarReqGMC::SetCommandERIs(const QString& domainERI, const QString& requireIDERI) {
    for (PPCommand* c : ActionList) {
        c->setDomainERI(domainERI);
        if (!qv::trimStr(c->RequireID).isEmpty())
            c->RequireID = requireIDERI;
    }
}

// ---- local menu commands ----

PPDomainMenuAndToolBarReqLMC::PPDomainMenuAndToolBarReqLMC(PPEntity* entity, const QString& code, void* owner)
    : PPDomainMenuAndToolBarIReq(entity, code, owner) {
    LoadCommands();
}

// Unlike the base version this also needs Attached and a packet; if either is missing, the flags
// stay unchanged.
void PPDomainMenuAndToolBarReqLMC::EnvIDChanged(PPDataPack* packet) {
    if (!Attached || !ExeService || !packet)
        return;
    PCActionDef* action = nullptr;
    // Without both a source ERI and a source action the action stays null, and then no verb is
    // vetoed.
    if (!qv::trimStr(packet->SourceERI).isEmpty() && !qv::trimStr(packet->SourceAction).isEmpty() && Marketplace)
        action = Marketplace->GetAttDefByERI(packet->SourceERI)->GetActionDef(packet->SourceAction);
    for (PPCommand* c : ActionList) {
        if (!c->isVisible())
            continue;
        // The condition groups as (no action, or verb enabled by it); only then is the service
        // asked. A vetoed verb gives false without calling the service.
        c->DefaultEnabled =
            !action || action->GetIsEnabledCommand(c->Verb) ? ExeService->EnvIDChanged(c, packet) : false;
    }
}

namespace {

// These two objects register their classes by name at static initialisation; the bare base
// requirement is not registered here.
const PPClassRegistration global("PPDomainMenuAndToolBarReqGMC", PPMakeWithParam<PPDomainMenuAndToolBarReqGMC>);
const PPClassRegistration local("PPDomainMenuAndToolBarReqLMC", PPMakeWithParam<PPDomainMenuAndToolBarReqLMC>);

} // namespace
