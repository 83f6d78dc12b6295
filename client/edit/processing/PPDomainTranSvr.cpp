/*
 * Routes a sheet's commands to processing requirements and holds them back while one is running.
 * ExeCommand checks for a running requirement first, then finds or makes the one for the command's
 * ERI, switches its action if needed and hands the command on. The service keeps no busy flag:
 * refusing a command and refusing to close both scan the Requirements list afresh, so the answer
 * follows the requirements' own processing state.
 */
#include "client/edit/processing/PPDomainTranSvr.h"

#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPSheetHost.h"
#include "client/edit/processing/PPDomainTranIReq.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <memory>

PPDomainTranSvr::PPDomainTranSvr(PPEntity* entity, const QString& code, void* sheet)
    : PPService(entity, code, static_cast<PPSheetHost*>(sheet)) {
    // One service per sheet and service ERI.
    ServiceOption = 1;
}

bool PPDomainTranSvr::EnvIDChanged(PPCommand*, PPDataPack*) {
    return true;
}

PPDomainTranIReq* PPDomainTranSvr::busyRequirement() const {
    if (!Requirements)
        return nullptr;
    for (int i = 0; i < Requirements->Count(); ++i)
        if (auto* r = qobject_cast<PPDomainTranIReq*>(Requirements->Items(i)); r && r->GetProcessing())
            return r;
    return nullptr;
}

void PPDomainTranSvr::CanProcessCommand() {
    if (busyRequirement())
        throw Exception(QStringLiteral("正在由任务进行中，不能重复启动处理任务"));
}

int PPDomainTranSvr::CanCloseAnswer() {
    if (!busyRequirement())
        return 1;
    if (Marketplace)
        Marketplace->MessageBoxA(QStringLiteral("正在处理数据不能关闭"), 0);
    return -1;
}

PPRequirement* PPDomainTranSvr::GetRequirement(const QString& eri) {
    // The normalised form also serves the entity lookup and the attribute code; only the error
    // text keeps the caller's spelling.
    const QString wanted = qv::upTrim(eri);
    if (Requirements)
        for (int i = 0; i < Requirements->Count(); ++i)
            if (PPRequirement* r = Requirements->Items(i); qv::upTrim(r->GetERI()) == wanted)
                return r;
    PPEntity* entity = Marketplace ? Marketplace->GetEntityByERI(wanted) : nullptr;
    if (!entity)
        throw Exception(QStringLiteral("实体对象不存在"));
    // The unique_ptr holds the new object until its type is checked, so one of the wrong kind is
    // destroyed by the throw and never reaches AddRequirement.
    std::unique_ptr<PPAttribute> made(entity->CreateAtt(PCTools::ERIAttCode(wanted), static_cast<void*>(this)));
    // Only a processing requirement can take the commands of this service.
    if (!qobject_cast<PPDomainTranIReq*>(made.get()))
        throw Exception(QStringLiteral("无法建立需求对象:") + eri);
    auto* requirement = static_cast<PPRequirement*>(made.release());
    AddRequirement(requirement);
    return requirement;
}

void PPDomainTranSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    try {
        CanProcessCommand();
        auto* requirement = qobject_cast<PPDomainTranIReq*>(GetRequirement(command->DomainERI));
        // The action must be in place before the command runs; setting it only when it differs
        // spares a repeated command a second setup.
        if (requirement->ActionCode != command->ActionCode)
            requirement->SetActionCode(command->ActionCode);
        requirement->ExeCommand(command, packet);
    } catch (const std::exception& e) {
        // Rewrapped because the marketplace calls below are given an Exception, while the handler
        // accepts every std::exception.
        Exception error(qv::messageOf(e));
        if (Marketplace) {
            Marketplace->LogException(error);
            Marketplace->ShowSysMessage(error);
        }
    }
}

namespace {

const PPClassRegistration registration("PPDomainTranSvr", PPMakeWithParam<PPDomainTranSvr>);

} // namespace
