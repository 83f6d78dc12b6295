/*
 * Hands each sub-entity command to the requirement with its ERI and action code, building that
 * requirement and its panel the first time. Questions travel the other way: a requirement asks
 * OnIDChange whether a button's verb is allowed, and the activity answers. The requirements are
 * kept in Requirements, which GetReq searches and CanClose walks.
 */
#include "client/edit/embedded/PPDomainSubEntitySvr.h"

#include "client/base/kernel/PPActivity.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/embedded/PPActivitySubEntitySimple.h"
#include "client/edit/embedded/PPDomainSubEntityIReq.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <memory>

PPDomainSubEntitySvr::PPDomainSubEntitySvr(PPEntity* entity, const QString& code, void* sheet)
    : PPServiceVisible(entity, code, sheet) {
    // The global command service reuses a service that holds the command's ERI and action.
    ServiceOption = 4;
}

void PPDomainSubEntitySvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    auto* requirement = qobject_cast<PPDomainSubEntityIReq*>(GetReq(command->DomainERI, command->ActionCode));
    if (requirement)
        requirement->ExeCommand(command, packet);
}

// Both sides of the comparison are normalised by upTrim, so a second command with the same ERI and
// action finds the first requirement instead of building another panel.
PPRequirement* PPDomainSubEntitySvr::GetReq(const QString& eri, const QString& actionCode) {
    const QString wantedERI = qv::upTrim(eri);
    const QString wantedAction = qv::upTrim(actionCode);
    for (int i = 0; i < Requirements->Count(); ++i) {
        PPRequirement* r = Requirements->Items(i);
        if (qv::upTrim(r->GetERI()) == wantedERI && qv::upTrim(r->ActionCode) == wantedAction)
            return r;
    }
    PPEntity* entity = Marketplace ? Marketplace->GetEntityByERI(eri) : nullptr;
    if (!entity)
        throw Exception(QStringLiteral("实体对象不存在"));
    std::unique_ptr<PPAttribute> made(
        entity->CreateAtt(PCTools::ERIAttCode(qv::trimStr(eri)), static_cast<void*>(this)));
    auto* requirement = qobject_cast<PPDomainSubEntityIReq*>(made.get());
    if (!requirement)
        throw Exception(QStringLiteral("无法建立需求对象:") + eri);
    made.release();
    // The action code must be set before OpenEditor, which throws on an empty one. The requirement
    // is registered by then, so after a failed OpenEditor the next command finds it and its
    // ExeCommand tries again.
    requirement->SetActionCode(actionCode);
    AddRequirement(requirement);
    requirement->OpenEditor();
    return requirement;
}

// Builds a command and a packet just to put the question to the activity. Without an activity the
// answer is yes.
bool PPDomainSubEntitySvr::OnIDChange(const QString& eri, const QString& actionCode, const QString& ids,
                                      const QString& verb) {
    PPCommand command(eri, actionCode, verb);
    PPDataPack packet(dptCommand);
    packet.SetSource(this, eri, actionCode);
    packet.SetIDsOfERI(eri, ids);
    return !Activity || Activity->EnvIDChanged(&command, &packet);
}

// Actions of TYPE "SIMPLE" get their own activity; an unknown attribute or action goes to the base
// class.
PPActivity* PPDomainSubEntitySvr::CreateActivity(const QString& attERI, const QString& actionCode) {
    PCAttributeDef* def = Marketplace ? Marketplace->GetAttDefByERI(attERI) : nullptr;
    PCActionDef* action = def ? def->GetActionDef(actionCode) : nullptr;
    if (action && qv::upTrim(action->GetActionNode().Attributes(QStringLiteral("TYPE"))) == QLatin1String("SIMPLE"))
        return new PPActivitySubEntitySimple(this, attERI, actionCode);
    return PPService::CreateActivity(attERI, actionCode);
}

// Stops at the first requirement that refuses, so those after it are not asked.
bool PPDomainSubEntitySvr::CanClose() {
    for (int i = 0; i < Requirements->Count(); ++i)
        if (auto* r = qobject_cast<PPDomainSubEntityIReq*>(Requirements->Items(i)); r && !r->CanClose())
            return false;
    return true;
}

PPDomainSubEntityIReq* PPDomainSubEntitySvr::GetSubEntityReq() const {
    return Requirements->Count() > 0 ? qobject_cast<PPDomainSubEntityIReq*>(Requirements->Items(0)) : nullptr;
}

namespace {

const PPClassRegistration registration("PPDomainSubEntitySvr", PPMakeWithParam<PPDomainSubEntitySvr>);

} // namespace
