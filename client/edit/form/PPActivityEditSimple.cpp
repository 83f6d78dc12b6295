/*
 * Ties a workflow task to its edit form. The same test, "EdtModify" with a Status other than 1,
 * refuses the command and switches it off in the menus, so the two places must change together.
 */
#include "client/edit/form/PPActivityEditSimple.h"

#include "client/base/kernel/PPCommand.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "platform/Exception.h"

PPActivityEditSimple::PPActivityEditSimple(PPDomainEditSvr* service, const QString& attERI, const QString& actionCode)
    : PPActivity(service, attERI, actionCode) {}

PPDomainEditSvr* PPActivityEditSimple::getEditSvr() const {
    return static_cast<PPDomainEditSvr*>(Service);
}

void PPActivityEditSimple::BeforeInstCommand(PPCommand* command, PPDataPack* packet) {
    // A simple task still answers to the action's rights and scripts.
    PPActivity::BeforeInstCommand(command, packet);
    if (command->IsSameVerb(QStringLiteral("EdtModify")) && Status != 1)
        throw Exception(QStringLiteral("任务已经完成不能编辑"));
}

bool PPActivityEditSimple::EnvIDChanged(PPCommand* command, PPDataPack*) {
    // With Status 2, "EdtModify" gives false, while another verb or a null command gives true.
    return !(command && command->IsSameVerb(QStringLiteral("EdtModify")) && Status != 1);
}

void PPActivityEditSimple::OpenTask(const QString& taskID) {
    PPActivity::OpenTask(taskID);
    // Runs after the base has taken the task, since the command is sent with the TranID held at
    // that moment.
    Service->OnCommand(AttERI, ActionCode, TranID, QStringLiteral("EdtOpen"));
}

void PPActivityEditSimple::BroadcastMsg(PPDataPack* packet, bool& handled) {
    PPActivity::BroadcastMsg(packet, handled);
    if (handled)
        getEditSvr()->IDChanged(false);
}
