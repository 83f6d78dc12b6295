// How an open edit form takes part in the client's services beyond its own commands: it follows
// the records other services broadcast, hands its record to commands, answers whether a command
// needing a record may run, and takes its handlers off the edit data sets.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPActivityEditSimple.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

// Keeps an open edit form in step with the rest of the client. A broadcast passes to the base
// service and the requirement first, and goes on only if it comes from another service and names
// the record shown for viewing or modifying; the record is then reopened, or the form emptied if
// it was deleted. In the other direction the form offers its own id to commands and refuses those
// that need a record while it has none. ClearEvent removes the handlers on the edit data sets.
void PPDomainEditSvr::BroadcastMsg(PPDataPack* packet) {
    PPService::BroadcastMsg(packet);
    if (!requirement_ || !packet)
        return;
    requirement_->BroadcastMsg(packet);
    if (packet->SourceService == this)
        return;
    const QString current = qv::upTrim(GetCurID());
    if (current.isEmpty())
        return;
    if (editStatus_ != psView && editStatus_ != psModify)
        return;
    // Ids arrive joined by "~": with "A1~B2" and the current id "b2", the second entry matches,
    // since both sides are trimmed and put in upper case.
    const PCStringList ids(packet->GetIDsOfERI(requirement_->GetERI()), QStringLiteral("~"));
    bool shown = false;
    for (int i = 0; i < ids.Count() && !shown; ++i)
        shown = qv::upTrim(ids.Strings(i)) == current;
    if (!shown)
        return;
    const int type = packet->Type;
    // This relies on the order of the type constants: whatever is numbered from dptReread upwards
    // also reopens the record.
    if (type == dptChanged || type == dptStatus || type >= dptReread) {
        OpenRec(GetCurID(), false);
    } else if (type == dptDeleted) {
        requirement_->BeforeRecDeleted();
        // The record is gone: its edit mark goes with it.
        if (editStatus_ == psModify)
            endModify();
        {
            // Events and controls are off while the tables are emptied, so no handler works on a
            // half-cleared form. The guard restores both before the status and id change below are
            // announced.
            RedirectEvents(false);
            setControlsEnabled(false);
            auto on = qScopeGuard([this] {
                RedirectEvents(true);
                setControlsEnabled(true);
            });
            for (int i = 0; i < getEditdsCount(); ++i)
                if (PCDataSet* data = getEditDataSetByIndex(i)->GetDataSet(); data->GetDS() && data->GetDS()->active())
                    data->clearRecords();
        }
        SetEditStatus(psNone);
        IDChanged(false);
    }
    // Reached only when the packet names the record shown: the first browse data set, if open,
    // takes over the packet's changes too.
    if (getBrowsedsCount() > 0)
        if (PPDomainDataSetSvr* history = getBrowseDataSetByIndex(0);
            history->GetDataSet()->GetDS() && history->GetDataSet()->GetDS()->active())
            packet->UpdateDS(history, false);
}

// Puts the form's current record into the packet under the requirement's entity and action, with
// this service as the source. That source is what lets BroadcastMsg skip the form's own packets.
void PPDomainEditSvr::PrepareSelectedIDs(PPDataPack* packet) {
    if (!requirement_ || !packet)
        return;
    packet->SetSource(this, requirement_->GetERI(), requirement_->ActionCode);
    packet->SetIDsOfERI(requirement_->GetERI(), GetCurID());
}

bool PPDomainEditSvr::EnvIDChanged(PPCommand* command, PPDataPack* packet) {
    // A command that names a required id cannot run while the form shows no record; the remaining
    // cases are left to the base service.
    if (command && qv::trimStr(GetCurID()).isEmpty() && !qv::trimStr(command->RequireID).isEmpty())
        return false;
    return PPService::EnvIDChanged(command, packet);
}

// An action whose node has TYPE "SIMPLE" gets the form's own activity. An unknown entity or action
// falls through to the base service.
PPActivity* PPDomainEditSvr::CreateActivity(const QString& attERI, const QString& actionCode) {
    PCAttributeDef* def = Marketplace ? Marketplace->GetAttDefByERI(attERI) : nullptr;
    PCActionDef* action = def ? def->GetActionDef(actionCode) : nullptr;
    if (action && qv::upTrim(action->GetActionNode().Attributes(QStringLiteral("TYPE"))) == QLatin1String("SIMPLE"))
        return new PPActivityEditSimple(this, attERI, actionCode);
    return PPService::CreateActivity(attERI, actionCode);
}

void PPDomainEditSvr::ClearEvent() {
    if (!requirement_)
        return;
    for (int i = 0; i < getEditdsCount(); ++i) {
        PPEditDSEditable* ds = getDSEditableByIndex(i);
        QVTable* rows = ds->GetDataSet();
        if (!rows)
            continue;
        // The columns without an editable list are skipped, but the table's own handlers are still
        // removed.
        if (PCStringList* columns = ds->getEditableCols())
            for (int c = 0; c < columns->Count(); ++c) {
                QVField& field = rows->fieldByName(qv::trimStr(columns->Strings(c)));
                field.onChange = nullptr;
                field.onValidate = nullptr;
            }
        rows->afterPost = nullptr;
        rows->onNewRecord = nullptr;
    }
}
