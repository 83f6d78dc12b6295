/*
 * Runs a service's commands with its workflow activity around them. OnCommand packs ERI, action
 * and IDs into a command and packet; DoCommand then picks the activity, lets it act before, calls
 * ExeCommand and lets it act after. The activity is kept between commands and replaced only when
 * ERI or action changes. Requirements stay in the service's set until CloseRequirement or the
 * destructor destroys them.
 */
#include "client/base/kernel/PPService.h"

#include "client/base/kernel/PPActivity.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPRequirement.h"
#include "client/base/kernel/PPSheetHost.h"
#include "core/base/PCException.h"
#include "platform/QVText.h"

#include <memory>

PPService::PPService(PPEntity* entity, const QString& code, PPSheetHost* sheet)
    : PPAttribute(entity, code), Requirements(std::make_unique<PCSet<PPRequirement>>(false)) {
    if (sheet && sheet->TakesServices()) {
        // Set before the call because RegisterServivce works on the member, not on its argument.
        // Inside this constructor the call reaches the base version, even when a subclass
        // overrides it.
        Sheet = sheet;
        RegisterServivce(sheet);
    }
}

PPService::~PPService() {
    if (Sheet) {
        Sheet->UnRegisterService(this);
        Sheet = nullptr;
    }
    Activity.reset();
    // Counting down keeps the remaining indexes valid as entries go. The pointer is held first, so
    // the requirement is destroyed only after the set has dropped its entry.
    for (int i = Requirements->Count() - 1; i >= 0; --i) {
        const std::unique_ptr<PPRequirement> gone(Requirements->Items(i));
        Requirements->Delete(i);
    }
}

void PPService::CloseRequirement(PPRequirement* requirement) {
    const int i = Requirements->IndexOfObject(requirement);
    if (i < 0)
        throw PCException(etError, GetERI(), QStringLiteral("PPService"), QStringLiteral("没有发现指定的对象"));
    // Taken over only after the lookup succeeded, so a requirement of another service is never
    // destroyed here.
    const std::unique_ptr<PPRequirement> gone(requirement);
    Requirements->Delete(i);
}

void PPService::UpdCommand(PPCommand*) {}

void PPService::PrepareSelectedIDs(PPDataPack*) {}

bool PPService::EnvIDChanged(PPCommand* command, PPDataPack* packet) {
    // Without an activity nothing objects, so the answer is true.
    return Activity ? Activity->EnvIDChanged(command, packet) : true;
}

void PPService::BroadcastMsg(PPDataPack* packet) {
    bool handled = false;
    if (packet && packet->Type == 7 && Activity)
        Activity->BroadcastMsg(packet, handled);
}

bool PPService::CanClose() {
    return true;
}

void PPService::ExeCommand(PPCommand*, PPDataPack*) {}

void PPService::Idle() {}

void PPService::SheetActive() {}

void PPService::SheetDeActive() {}

PPActivity* PPService::CreateActivity(const QString& attERI, const QString& actionCode) {
    return new PPActivity(this, attERI, actionCode);
}

void PPService::CheckActivity(PPCommand* command, PPDataPack*) {
    CheckActivity(qv::upTrim(command->DomainERI), qv::upTrim(command->ActionCode));
}

void PPService::CheckActivity(const QString& attERI, const QString& actionCode) {
    const QString eri = qv::upTrim(attERI);
    const QString action = qv::upTrim(actionCode);
    // A blank ERI or action leaves the present activity in place, so a command without them still
    // runs under the previous one.
    if (eri.isEmpty() || action.isEmpty())
        return;
    // The same pair, compared trimmed and in any case, keeps the activity object together with
    // whatever state it has gathered.
    if (Activity && qv::upTrim(Activity->GetAttERI()) == eri && qv::upTrim(Activity->GetActionCode()) == action)
        return;
    // The old activity goes before the new one is made; if CreateActivity throws, the service is
    // left with none.
    Activity.reset();
    Activity.reset(CreateActivity(attERI, actionCode));
}

void PPService::RegisterServivce(PPSheetHost* sheet) {
    Q_UNUSED(sheet);
    if (Sheet)
        Sheet->RegisterServcie(this);
}

bool PPService::HasRequirement(const QString& eri) {
    const QString e = qv::upTrim(eri);
    for (int i = 0; i < Requirements->Count(); ++i)
        if (qv::upTrim(Requirements->Items(i)->GetERI()) == e)
            return true;
    return false;
}

bool PPService::HasReqAction(const QString& eri, const QString& actionCode) {
    const QString e = qv::upTrim(eri);
    const QString a = qv::upTrim(actionCode);
    for (int i = 0; i < Requirements->Count(); ++i) {
        PPRequirement* r = Requirements->Items(i);
        if (qv::upTrim(r->GetERI()) == e && qv::upTrim(r->ActionCode) == a)
            return true;
    }
    return false;
}

void PPService::Close() {
    if (Sheet)
        Sheet->CloseService(this);
}

void PPService::OpenTask(const QString& eri, const QString& actionCode, const QString& ids) {
    OnCommand(eri, actionCode, ids, QStringLiteral("OpenTask"));
}

void PPService::OnCommand(const QString& eri, const QString& actionCode, const QString& ids, const QString& verb) {
    auto command = std::make_unique<PPCommand>(eri, actionCode, verb);
    auto packet = std::make_unique<PPDataPack>(PPDataPackType(4));
    packet->SetSource(this, eri, actionCode);
    packet->SetIDsOfERI(eri, ids);
    DoCommand(command.get(), packet.get());
}

void PPService::DoCommand(PPCommand* command, PPDataPack* packet) {
    if (Executing)
        return;
    Executing = true;
    // Clears the flag on every way out, exceptions included; otherwise one failed command would
    // make the service drop all later ones.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{Executing};
    CheckActivity(command, packet);
    if (Activity)
        Activity->BeforeInstCommand(command, packet);
    ExeCommand(command, packet);
    // Tested again because an overridden ExeCommand may have dropped the activity. When ExeCommand
    // throws, this step is skipped.
    if (Activity)
        Activity->AfterInstCommand(command, packet);
}

void PPService::AddRequirement(PPRequirement* requirement) {
    // The key is the object's ID, not its ERI, so searches by ERI have to walk the set.
    Requirements->Add(requirement->GetObjectIDStr(), requirement);
}

// ---- PPServiceVisible ----

PPServiceVisible::PPServiceVisible(PPEntity* entity, const QString& code, void* sheet)
    : PPService(entity, code, static_cast<PPSheetHost*>(sheet)) {}

bool PPServiceVisible::Closable() {
    return true;
}

void PPServiceVisible::Idle() {
    if (!ResizePending)
        return;
    Resize();
    // Cleared only after Resize returns, so a resize that throws stays pending for the next idle
    // moment.
    ResizePending = false;
}

void PPServiceVisible::SetActive(bool active) {
    if (active)
        PageActive();
    else
        PageDeactive();
    // Changed last, so PageActive and PageDeactive still see the former state.
    Active = active;
}

// ---- PPServiceAction ----

PPServiceAction::PPServiceAction(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}
