#include "client/base/shell/PPDomainGlobleCommandSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "core/base/PCException.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVText.h"

#include <memory>

namespace {

const QString kClassName = QStringLiteral("PPDomainGlobleCommandSvr");

} // namespace

PPDomainGlobleCommandSvr::PPDomainGlobleCommandSvr(PPEntity* entity, const QString& code)
    : PPGlobleCommands(entity, code) {}

void PPDomainGlobleCommandSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    const QString eri = qv::upTrim(command->DomainERI);
    PPMetaDataMngrCOMP* manager = Marketplace->GetMetaDataMngrCOMP(eri);
    if (manager && manager->getSession() && !qv::trimStr(command->ActionCode).isEmpty() &&
        !manager->getSession()->hasRight(eri, qv::upTrim(command->ActionCode)))
        PCException::raise(kClassName, eri, QStringLiteral("无权限执行此命令"));
    auto* sheet = qobject_cast<PPDomainSheetSvr*>(command->EnvService);
    PPService* service = GetServiceOfReq(eri, command->ActionCode, sheet);
    // The factory answers null for a class it could not make (and has shown why).
    if (!service)
        PCException::raise(kClassName, eri, QStringLiteral("无法创建服务对象"));
    service->DoCommand(command, packet);
}

PPService* PPDomainGlobleCommandSvr::GetServiceOfReq(const QString& eri, const QString& actionCode,
                                                     PPDomainSheetSvr* sheet) {
    PCAttributeDef* def = Marketplace->GetAttDefByERI(eri);
    if (qv::trimStr(def->GetDefNode().Attributes(QStringLiteral("SVRERI"))).isEmpty())
        PCException::raise(kClassName, eri, QStringLiteral("错误命令格式,没有指定的服务存在"));
    const QString serviceERI = qv::upTrim(def->GetServiceERI());
    PPEntity* entity = Marketplace->GetEntityByERI(serviceERI);
    const QString code = entity->AttCode(serviceERI);
    const auto make = [&]() -> PPService* {
        return qobject_cast<PPService*>(entity->CreateAtt(serviceERI, static_cast<PPSheetHost*>(sheet)));
    };
    // The services of the attribute, in the order they were made.
    QList<PPService*> services;
    PPService* independent = nullptr;
    PCSet<PPAttribute>* live = entity->getAttributes();
    for (int i = 0; i < live->Count(); ++i)
        if (auto* s = qobject_cast<PPService*>(live->Items(i)); s && qv::upTrim(s->GetAttCode()) == code) {
            services << s;
            if (!independent && !s->Sheet)
                independent = s;
        }
    if (!independent)
        return make();
    switch (independent->ServiceOption) {
    case 0:
    case 2:
        return independent;
    case 1:
        if (!sheet)
            PCException::raise(kClassName, eri, QStringLiteral("必须提供服务所在的窗口"));
        for (PPService* s : services)
            if (s->Sheet == sheet)
                return s;
        return make();
    case 3:
        for (PPService* s : services)
            if (s->HasRequirement(eri))
                return s;
        return make();
    case 4:
        for (PPService* s : services)
            if (s->HasReqAction(eri, actionCode) && !s->Embedded)
                return s;
        return make();
    case 5:
    case 6: // a sheet of its own is the shell's to open; the service goes on the sheet given
        return make();
    default:
        PCException::raise(kClassName, eri, QStringLiteral("命令执行服务没有确定的服务选项"));
    }
}

void PPDomainGlobleCommandSvr::ExeCommand(const QString& eri, const QString& verb, const QString& actionCode,
                                          PPDataPack* packet) {
    if (qv::trimStr(eri).isEmpty() || qv::trimStr(verb).isEmpty())
        throw PCException(etError, eri, QStringLiteral("PPDomainGlobleCommandSvr"), QStringLiteral("必须提供命令ERI"));
    auto command = std::make_unique<PPCommand>(eri, actionCode, verb);
    command->setEnvService(packet ? packet->SourceService : nullptr);
    ExeCommand(command.get(), packet);
}

namespace {

const PPClassRegistration registration("PPDomainGlobleCommandSvr", PPMakeWithCode<PPDomainGlobleCommandSvr>);

} // namespace
