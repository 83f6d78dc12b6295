#include "client/base/shell/PPDomainGlobleCommandSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPFrameSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPRights.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QApplication>

#include <memory>

namespace {

const QString kClassName = QStringLiteral("PPDomainGlobleCommandSvr");

// The refusal goes to the first panel of the main window's status line, with a beep.
void refuse() {
    QApplication::beep();
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    if (pp && pp->MDIFrmSvr)
        pp->MDIFrmSvr->SetStatusMsg(0, QStringLiteral("没有执行命令的权限"));
}

} // namespace

PPDomainGlobleCommandSvrObj::PPDomainGlobleCommandSvrObj(PPDomainSheetSvr* sheet, const QString& commands,
                                                         const QString& sourceERI, const QString& ids)
    : SheetSvr(sheet), Commands(commands), SourceERI(sourceERI), IDs(ids) {}

PPDomainGlobleCommandSvr::PPDomainGlobleCommandSvr(PPEntity* entity, const QString& code)
    : PPGlobleCommands(entity, code) {}

PPDomainGlobleCommandSvr::~PPDomainGlobleCommandSvr() = default;

void PPDomainGlobleCommandSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    // The command leaves with the action it came with: a command without a fixed action is
    // settled afresh at its next run, and a fixed one stays fixed. So with its domain: a service
    // that hands the command on to one of its parts (the multi-record editor to the editor of the
    // current record) must not send the menu's next run to that part.
    struct Restore {
        PPCommand* command;
        QString action;
        QString domain;
        ~Restore() {
            command->ActionCode = action;
            if (command->DomainERI != domain)
                command->setDomainERI(domain);
        }
    } restore{command, command->ActionCode, command->DomainERI};
    const QString eri = qv::upTrim(command->DomainERI);
    // A command without its own action takes those the user may run for it; a fixed action
    // needs its right (a convenience: the server checks every action again). Before the client's
    // own services exist there is no one to ask here, and the command keeps its action.
    PPRights* rights = PPRights::current();
    QString action = qv::upTrim(command->ActionCode);
    if (rights) {
        if (action.isEmpty())
            action = qv::upTrim(rights->GetCommandActions(command, packet));
        else if (!rights->HasActionRight(eri, action))
            action.clear();
        if (action.isEmpty()) {
            refuse();
            return;
        }
    }
    if (action.contains(QLatin1Char('~')))
        action = action.section(QLatin1Char('~'), 0, 0);
    command->ActionCode = action;
    if (PCActionDef* def = action.isEmpty() ? nullptr : Marketplace->GetAttDefByERI(eri)->GetActionDef(action);
        def && !def->GetIsEnabledCommand(command->Verb))
        PCException::raise(kClassName, eri, QStringLiteral("无权执行命令"));
    auto* sheet = command->EnvService
                      ? qobject_cast<PPDomainSheetSvr*>(static_cast<QObject*>(command->EnvService->Sheet))
                      : nullptr;
    PPService* service = GetServiceOfReq(eri, action, sheet);
    // The factory answers null for a class it could not make (and has shown why): the command did
    // not run, which its caller must learn.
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
    const auto make = [&](PPDomainSheetSvr* on) -> PPService* {
        return qobject_cast<PPService*>(entity->CreateAtt(serviceERI, static_cast<PPSheetHost*>(on)));
    };
    // The services of the attribute, in the order they were made; the first not held privately
    // decides by its option.
    QList<PPService*> services;
    PPService* existing = nullptr;
    PCSet<PPAttribute>* live = entity->getAttributes();
    for (int i = 0; i < live->Count(); ++i)
        if (auto* s = qobject_cast<PPService*>(live->Items(i)); s && qv::upTrim(s->GetAttCode()) == code) {
            services << s;
            if (!existing && !s->Embedded)
                existing = s;
        }
    if (!existing)
        return make(sheet);
    switch (existing->ServiceOption) {
    case 0:
    case 2:
        return existing;
    case 1:
        if (!sheet)
            PCException::raise(kClassName, eri, QStringLiteral("必须提供服务所在的窗口"));
        for (PPService* s : services)
            if (s->Sheet == sheet)
                return s;
        return make(sheet);
    case 3:
        for (PPService* s : services)
            if (s->HasRequirement(eri))
                return s;
        return make(sheet);
    case 4:
        for (PPService* s : services)
            if (s->HasReqAction(eri, actionCode) && !s->Embedded)
                return s;
        return make(sheet);
    case 5:
        return make(sheet);
    case 6: {
        PPMetaDataMngrPP* pp = Marketplace->GetPresentationMngr();
        auto* frame = pp ? qobject_cast<PPDomainMDIFrmSvr*>(pp->MDIFrmSvr) : nullptr;
        PPDomainSheetSvr* opened = frame ? frame->OpenSheet(PCTools::ERIMDMCode(eri)) : nullptr;
        if (!opened)
            PCException::raise(kClassName, eri, QStringLiteral("无法打开窗口"));
        return make(opened);
    }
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

bool PPDomainGlobleCommandSvr::EnvIDChanged(PPCommand* command, PPDataPack* packet) {
    if (!qv::trimStr(command->RequireID).isEmpty() &&
        (!packet || qv::trimStr(packet->GetIDsOfERI(command->RequireID)).isEmpty()))
        return false;
    PPRights* rights = PPRights::current();
    if (!rights || qv::trimStr(rights->GetCommandActions(command, packet)).isEmpty())
        return false;
    const QString serviceERI = qv::upTrim(Marketplace->GetAttDefByERI(command->DomainERI)->GetServiceERI());
    if (serviceERI.isEmpty())
        PCException::raise(kClassName, command->DomainERI, QStringLiteral("错误命令格式,没有指定全局命令的服务"));
    PPEntity* entity = Marketplace->GetEntityByERI(serviceERI);
    if (auto* existing = qobject_cast<PPService*>(entity->GetAttByCode(serviceERI)))
        return existing->EnvIDChanged(command, packet);
    return true;
}

void PPDomainGlobleCommandSvr::UpdCommand(PPCommand* command) {
    command->EnabledState = command->DefaultEnabled;
}

void PPDomainGlobleCommandSvr::PostExecuteCommand(PPDomainSheetSvr* sheet, const QString& commands,
                                                  const QString& sourceERI, const QString& ids) {
    posted_.push_back(std::make_unique<PPDomainGlobleCommandSvrObj>(sheet, commands, sourceERI, ids));
}

void PPDomainGlobleCommandSvr::Idle() {
    if (running_ || posted_.empty())
        return;
    running_ = true;
    // Also when an error passes: the queue is emptied and the next pass may start.
    struct Finish {
        PPDomainGlobleCommandSvr& svr;
        ~Finish() {
            svr.posted_.clear();
            svr.running_ = false;
        }
    } finish{*this};
    // The count is read afresh: requests posted by a command run in this pass, behind the others.
    for (size_t i = 0; i < posted_.size(); ++i)
        runPosted(*posted_[i]);
}

void PPDomainGlobleCommandSvr::runPosted(PPDomainGlobleCommandSvrObj& request) {
    const PCXML doc(request.Commands);
    std::unique_ptr<PPCommand> command;
    for (XMLNode child = doc.DocumentElement().FirstChild(); child; child = child.NextSibling()) {
        // A command may have closed the sheet meanwhile: the rest of the request goes with it.
        PPDomainSheetSvr* sheet = request.SheetSvr;
        if (!sheet)
            return;
        if (!child.IsElement() || qv::upTrim(child.NodeName()) != QLatin1String("CMD"))
            continue;
        command = std::make_unique<PPCommand>(nullptr, child);
        const QString id = qv::trimStr(child.Attributes(QStringLiteral("ID")));
        const QString source = qv::trimStr(child.Attributes(QStringLiteral("SOURCEERI")));
        const QString code = sheet->MetaDataMngr ? sheet->MetaDataMngr->GetMDMCode() : QString();
        command->setDomainERI(PCTools::GetFullERI(code, command->DomainERI));
        command->setEnvService(sheet);
        PPDataPack packet(dptCommand);
        packet.SetSource(sheet, QString(), QString());
        // The first element that names a selection gives it to the elements after it.
        if (request.IDs.isEmpty() && !id.isEmpty())
            request.IDs = id;
        if (request.SourceERI.isEmpty() && !source.isEmpty())
            request.SourceERI = PCTools::GetFullERI(code, source);
        if (!request.IDs.isEmpty())
            packet.SetIDsOfERI(request.SourceERI, request.IDs);
        ExeCommand(command.get(), &packet);
    }
}

namespace {

const PPClassRegistration registration("PPDomainGlobleCommandSvr", PPMakeWithCode<PPDomainGlobleCommandSvr>);

} // namespace
