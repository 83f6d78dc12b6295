/*
 * Hosts one edit requirement on a tab page, a given widget or a plain frame, and moves its record
 * between the states none, new, view and modify. OpenReq builds the requirement and its listeners.
 * OpenRec and NewRec then load or start a record, ModifyRec goes from view to modify, and SaveRec
 * writes the record and returns to view. These moves go through SetEditStatus, which takes or
 * releases the server's edit mark and works out the neighbouring records. editStatus_ is shared
 * state with consequences: GetCurID reports an ID in view and modify alone, so the status has to
 * be set before the ID is asked for. Focus after a new record is only noted, and Idle applies it
 * later.
 */
#include "client/edit/form/PPDomainEditSvr.h"

#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPActivity.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPException.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPRecordOperations.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditSvrBrowseDSEventListener.h"
#include "client/edit/form/PPEditSvrEditDSEventListener.h"
#include "client/edit/form/PPEditUpdateCondition.h"
#include "client/edit/form/TTPPFrameDomainEditMutiPlain.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QLayout>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Only a sheet service is a sheet for the base; every other host is a widget of the form.
PPSheetHost* sheetOf(void* parent) {
    // The void pointer must hold the address of a QObject, because the cast back does not adjust
    // it. A host that is no sheet service yields null, and the base then gets no sheet.
    return parent ? qobject_cast<PPDomainSheetSvr*>(static_cast<QObject*>(parent)) : nullptr;
}

} // namespace

PPDomainEditSvr::PPDomainEditSvr(PPEntity* entity, const QString& code, void* parent)
    : PPServiceVisible(entity, code, sheetOf(parent)) {
    // The order of the tests matters. The plain frame is a QWidget too, so it is tested before the
    // general widget case, which would otherwise take it for a page. ownsTabSheet_ starts true and
    // stays so for a sheet service, and also for a QObject of none of these kinds, which then ends
    // in the exception below.
    auto* host = static_cast<QObject*>(parent);
    if (!host) {
        // Two pointers to one frame: ownPlainFrame_ holds the ownership, while plainFrame_ is what
        // the rest of the class reads, whether the frame was made here or given.
        ownPlainFrame_.reset(new TTPPFrameDomainEditMutiPlain);
        plainFrame_ = ownPlainFrame_.get();
        ownsPlainFrame_ = true;
        ownsTabSheet_ = false;
    } else if (auto* plain = qobject_cast<TTPPFrameDomainEditMutiPlain*>(host)) {
        plainFrame_ = plain;
        ownsTabSheet_ = false;
    } else if (auto* sheet = qobject_cast<PPDomainSheetSvr*>(host)) {
        sheetService_ = sheet;
    } else if (auto* page = qobject_cast<QWidget*>(host)) {
        tabSheet_ = page;
        ownsTabSheet_ = false;
    }
    // Another record of the same requirement and action is shown by this service again.
    ServiceOption = 4;
    if (ownsTabSheet_) {
        if (!sheetService_)
            throw Exception(QStringLiteral("没有页面"));
        tabSheet_ = sheetService_->OpenTabSheet();
    }
    // The page wins when there is one; with a plain frame tabSheet_ is still null at this point.
    SetParentControl(tabSheet_ ? static_cast<QWidget*>(tabSheet_) : plainFrame_.data());
}

PPDomainEditSvr::~PPDomainEditSvr() {
    try {
        // The mark is released before the requirement is closed, because endModify builds the lock
        // name from requirement_ and CloseReq clears both requirement_ and lockedKey_.
        if (requirement_) {
            if (editStatus_ == psModify)
                endModify();
            CloseReq();
        }
        // Both widget pointers are guarded QPointers, so a page or sheet service destroyed earlier
        // reads as null here and is not closed a second time.
        if (tabSheet_ && ownsTabSheet_ && sheetService_)
            sheetService_->CloseTabSheet(tabSheet_);
        SetParentControl(nullptr);
        tabSheet_ = nullptr;
        ownPlainFrame_.reset();
    } catch (const Exception& error) {
        if (Marketplace)
            Marketplace->LogException(error);
    } catch (const std::exception& error) {
        if (Marketplace)
            Marketplace->LogException(Exception(QString::fromUtf8(error.what())));
    }
}

// ---- the requirement ----

void PPDomainEditSvr::OpenReq(const QString& eri, const QString& action) {
    try {
        // One requirement at a time: the former one is closed first, even if the new one then
        // fails to load.
        if (requirement_)
            CloseReq();
        PPEntity* entity = Marketplace->GetEntityByERI(eri);
        auto* made =
            entity ? qobject_cast<PPDomainEditIReq*>(entity->CreateAtt(eri, static_cast<QObject*>(this))) : nullptr;
        if (!made)
            throw PCException(etError, GetERI(), QString::fromLatin1(metaObject()->className()),
                              Marketplace->Translate(QStringLiteral("无法装载属性对象"), eri));
        // Set before the requirement is opened, so that an error in any later step finds it in the
        // catch block and closes it there.
        requirement_ = made;
        AddRequirement(made);
        // Stored trimmed and in upper case; HasReqAction normalizes both sides again, so " edit"
        // and "EDIT" name the same action.
        made->SetActionCode(qv::upTrim(action));
        made->Open();
        made->RetrieveFormat();
        if (made->GetBrowsedsCount() > 0)
            made->SetBrowseOrder();
        QWidget* host = tabSheet_ ? tabSheet_.data() : plainFrame_.data();
        if (QWidget* frame = made->GetFrame(); frame && host) {
            // A host that already has a layout keeps it, and the frame is added to it. This
            // matters for a given page or a host used before, since a widget can carry just one
            // layout.
            if (!host->layout()) {
                auto* layout = new QVBoxLayout(host);
                layout->setContentsMargins(0, 0, 0, 0);
            }
            frame->setParent(host);
            host->layout()->addWidget(frame);
            frame->show();
        }
        SetEditStatus(psNone);
        // The listeners address their data set by position, so they belong to this requirement's
        // data sets and must go when it closes.
        for (int i = 0; i < getEditdsCount(); ++i)
            fieldMonitors_.push_back(std::make_unique<PPEditSvrEditDSEventListener>(this, i));
        RedirectEvents(true);
        // Browse data sets are made read-only because they show history; changes are entered in
        // the edit data sets.
        for (int i = 0; i < getBrowsedsCount(); ++i) {
            if (PPDomainDataSetSvr* svr = getBrowseDataSetByIndex(i))
                svr->SetReadOnly(true);
            fieldMonitors_.push_back(std::make_unique<PPEditSvrBrowseDSEventListener>(this, i));
        }
        PCAttributeDef* def = made->GetAttDef();
        PCActionDef* actionDef = def ? def->GetActionDef(made->ActionCode) : nullptr;
        // The caption is the attribute's name with the action's name in brackets: an attribute
        // "Order" under the action "Edit" gives "Order[Edit]". Without a definition the names are
        // empty and "[]" is left.
        caption_ = Marketplace->Translate(def ? def->GetAttName() : QString(), eri) + QLatin1Char('[') +
                   Marketplace->Translate(actionDef ? actionDef->getActionName() : QString(), eri) + QLatin1Char(']');
        if (tabSheet_ && sheetService_ && sheetService_->GetWindow()) {
            QTabWidget* tabs = sheetService_->GetWindow()->PageControl1;
            tabs->setTabText(tabs->indexOf(tabSheet_), caption_);
        }
        ResizePending = true;
        createFieldMonitors();
        SetColVisibleStatus();
    } catch (...) {
        // The requirement goes before the service is closed, and the error then travels on to
        // whoever asked for the opening.
        if (requirement_)
            CloseReq();
        Close();
        throw;
    }
}

void PPDomainEditSvr::CloseReq() {
    if (!requirement_)
        return;
    // The listeners are dropped first, while the data sets they refer to by position still exist.
    fieldMonitors_.clear();
    // The member is cleared before the requirement is really closed, so calls that reach this
    // service meanwhile find none and the methods that test requirement_ return early.
    PPDomainEditIReq* closing = requirement_;
    requirement_ = nullptr;
    editStatus_ = psNone;
    lockedKey_.clear();
    CloseRequirement(closing);
}

bool PPDomainEditSvr::HasRequirement(const QString& eri) {
    return requirement_ && qv::upTrim(requirement_->GetERI()) == qv::upTrim(eri);
}

bool PPDomainEditSvr::HasReqAction(const QString& eri, const QString& actionCode) {
    return HasRequirement(eri) && qv::upTrim(requirement_->ActionCode) == qv::upTrim(actionCode);
}

// ---- data sets ----

PPEditDSMngr* PPDomainEditSvr::getEditDSMngr() const {
    // Needs an open requirement. The two counts below give 0 without one, so loops bounded by them
    // do not get here; other callers have to test requirement_ first.
    return requirement_->getEditDSMngr();
}
int PPDomainEditSvr::getEditdsCount() const {
    return requirement_ ? requirement_->GetEditdsCount() : 0;
}
int PPDomainEditSvr::getBrowsedsCount() const {
    return requirement_ ? requirement_->GetBrowsedsCount() : 0;
}
PPEditDSEditable* PPDomainEditSvr::getDSEditableByIndex(int i) const {
    // The index counts from 0 and must be below getEditdsCount.
    return getEditDSMngr()->getEditdsSet()->Items(i);
}
PPEditDSBrowse* PPDomainEditSvr::getDSBrowseByIndex(int i) const {
    return getEditDSMngr()->getBrowsedsSet()->Items(i);
}
PPDomainDataSetSvr* PPDomainEditSvr::getEditDataSetByIndex(int i) const {
    // The result can be null for a valid index; the loops in SaveRec skip such an entry.
    return getDSEditableByIndex(i)->GetDataSetSvr();
}
PPDomainDataSetSvr* PPDomainEditSvr::getBrowseDataSetByIndex(int i) const {
    return getDSBrowseByIndex(i)->GetDataSetSvr();
}

void PPDomainEditSvr::RedirectEvents(bool on) {
    if (requirement_ && getEditDSMngr())
        getEditDSMngr()->SetEventEnabled(on);
}

void PPDomainEditSvr::setControlsEnabled(bool on) {
    if (requirement_ && getEditDSMngr())
        getEditDSMngr()->SetControlsEnabled(on);
}

QString PPDomainEditSvr::GetCurID() {
    // A new record has no ID here, even if its key column is already filled, because psNew is not
    // among the accepted statuses. SaveRec relies on this to tell a new record from a stored one.
    if (!requirement_ || getEditdsCount() == 0 || (editStatus_ != psModify && editStatus_ != psView))
        return QString();
    PPDomainDataSetSvr* main = getEditDataSetByIndex(0);
    PCDataSet* data = main ? main->GetDataSet() : nullptr;
    if (!data || !data->GetDS() || !data->GetDS()->active())
        return QString();
    return data->GetIDs();
}

void PPDomainEditSvr::IDChanged(bool tellActivity) {
    if (!requirement_)
        return;
    // The workflow task follows the record shown; the activity's own broadcast does not ask.
    if (tellActivity && Activity)
        Activity->SetEntityID(GetCurID());
    // The menus of the page follow the record shown, and its status.
    PPDataPack packet(dptEnvironment);
    // The packet is sent for an empty ID as well, so the menus also learn that no record is shown.
    packet.SetSource(this, requirement_->GetERI(), requirement_->ActionCode);
    const QString id = qv::trimStr(GetCurID());
    packet.SetIDsOfERI(requirement_->GetERI(), id);
    // The status property is added only for a record with an ID whose main data set has an
    // "estatus" column; otherwise the packet goes without it.
    if (!id.isEmpty())
        if (QVTable* main = getDSEditableByIndex(0)->GetDataSet())
            if (QVField* status = main->findField(QStringLiteral("estatus")))
                packet.SetPropOfID(requirement_->GetERI(), id, QStringLiteral("estatus"), status->asString());
    if (PPDomainMenuAndToolBarSvr* menus = PPDomainMenuAndToolBarSvr::current())
        menus->EnvServiceIDChange(&packet);
}

// ---- the edit mark ----

QString PPDomainEditSvr::lockERI() const {
    // Taking and releasing the mark both build the name here, so they cannot drift apart.
    return PCTools::EntityERI(requirement_->GetERI()) + QStringLiteral(".DATA");
}

bool PPDomainEditSvr::beginModify() {
    const QString key = GetCurID();
    const QString others = PPEnterpriseServer::of(requirement_->GetERI()).beginEdit(lockERI(), key);
    // Kept for endModify, because GetCurID depends on the status and on the rows, and either may
    // have changed by the time the mark is given back.
    lockedKey_ = key;
    if (qv::trimStr(others).isEmpty())
        return true;
    // Answer 6 goes on beside the other user. Any other answer returns false, and SetEditStatus
    // then puts the former status back.
    if (Marketplace->MessageBoxA(QStringLiteral("数据正在被") + others + QStringLiteral("编辑,是否继续?"), 4) == 6)
        return true;
    return false;
}

void PPDomainEditSvr::endModify() {
    // The remembered key has priority; the current ID serves only when none was remembered.
    const QString key = lockedKey_.isEmpty() ? GetCurID() : lockedKey_;
    lockedKey_.clear();
    PPEnterpriseServer::of(requirement_->GetERI()).endEdit(lockERI(), key);
}

void PPDomainEditSvr::SetEditStatus(PPEditStatus status) {
    const PPEditStatus before = editStatus_;
    // Changed before anything else, since beginModify and getRelativeID run further down and
    // GetCurID answers according to this member. Coming from none, beginModify would otherwise ask
    // for a mark on an empty key.
    editStatus_ = status;
    try {
        requirement_->SetEditStatus(status);
        if (status == psModify) {
            if (!beginModify()) {
                // The data sets follow the status the form keeps.
                editStatus_ = before;
                requirement_->SetEditStatus(before);
                return;
            }
        } else if (before == psModify && status == psView) {
            // Of the changes made here, only modify to view gives the mark back. Other ways out of
            // modify must call endModify themselves, as the destructor does.
            endModify();
        }
        if (status == psNew || status == psModify)
            SetColReadOnlyStatus();
        // The answer has the form previous, "=", next. "12=14" sets both flags, "=14" means the
        // first record of the list and leaves hasPrevious false, and "12=" leaves hasNext false.
        const QString around = getRelativeID();
        hasPrevious = !around.section(QLatin1Char('='), 0, 0).isEmpty();
        hasNext = !around.section(QLatin1Char('='), 1).isEmpty();
    } catch (...) {
        // The form and the requirement go back together. A second failure while restoring is
        // swallowed, so that the caller sees the first error.
        editStatus_ = before;
        try {
            requirement_->SetEditStatus(before);
        } catch (...) {
        }
        throw;
    }
}

// ---- records ----

bool PPDomainEditSvr::OpenRec(const QString& ids, bool tryModify) {
    const QString trimmed = qv::trimStr(ids);
    // The order spares the user a needless question: CanCloseAnswer may ask about unsaved changes,
    // so it is called only when there is a requirement and an ID to open.
    if (!requirement_ || trimmed.isEmpty() || CanCloseAnswer() <= 0)
        return false;
    setControlsEnabled(false);
    // The guard switches the controls on again on every way out, an exception included.
    auto on = qScopeGuard([this] { setControlsEnabled(true); });
    const PCStringList list(trimmed, QStringLiteral("~"));
    // Only the first ID is read: for "12~15" the form shows 12 and ignores 15.
    getEditDSMngr()->RetrieveRec(list.Strings(0));
    QVTable* main = getEditdsCount() ? getDSEditableByIndex(0)->GetDataSet() : nullptr;
    if (!main || !main->active() || main->isEmpty()) {
        SetEditStatus(psNone);
    } else {
        main->first();
        // View comes first even when modify is wanted. GetCurID needs it for the status check
        // below, and it is the state the form stays in if a check or the user refuses.
        SetEditStatus(psView);
        if (tryModify && requirement_->GetModifyAtOnce() &&
            requirement_->hasCommandRight(QStringLiteral("EdtModify"))) {
            bool allowed = true;
            if (getEditDSMngr()->checkStatus) {
                PPMetaDataMngrPP* pp = Marketplace->GetPresentationMngr();
                PPRecordOperations* data = pp ? pp->DataSvr : nullptr;
                // When the status must be checked but no record operations are available, the
                // record counts as not changeable and stays in view.
                allowed = data && data->CanChangeRec(requirement_->GetERI(), GetCurID());
            }
            // A record the modify condition refuses opens in view without the refusal; 修改 names it.
            if (allowed && getEditDSMngr()->modifyCondition)
                allowed = getEditDSMngr()->modifyCondition->Holds();
            if (allowed)
                SetEditStatus(psModify);
        }
    }
    RedirectEvents(true);
    IDChanged(true);
    // True also when the server found no row, or when modify was refused. A caller that needs the
    // outcome has to look at GetEditStatus.
    return true;
}

int PPDomainEditSvr::NewRec(bool fill) {
    if (!requirement_ || CanCloseAnswer() < 1)
        return -1;
    {
        // Events are off while the old rows are cleared, so that the listeners do not take the
        // clearing for changes made by the user. The block ends before OnNewRec, which therefore
        // runs with events and controls on again.
        getEditDSMngr()->SetEventEnabled(false);
        setControlsEnabled(false);
        auto on = qScopeGuard([this] {
            getEditDSMngr()->SetEventEnabled(true);
            setControlsEnabled(true);
        });
        for (int i = 0; i < getEditdsCount(); ++i) {
            PPEditDSEditable* ds = getDSEditableByIndex(i);
            PCDataSet* data = ds->GetDataSetSvr() ? ds->GetDataSetSvr()->GetDataSet() : nullptr;
            if (!data)
                continue;
            // The filter goes first, so that rows it was hiding are back in the set when it is
            // cleared.
            data->SetFilter(QString());
            // A data set that is not editable keeps its rows and loses only its filter.
            if (ds->GetEditable())
                data->clearRecords();
        }
    }
    SetEditStatus(psNew);
    requirement_->OnNewRec(fill);
    IDChanged(true);
    if (getEditdsCount()) {
        // Only noted here; Idle moves the focus once the running command is over. An empty column
        // name means that the data set alone is focused.
        pendingFocusColumn_ = qv::trimStr(getDSEditableByIndex(0)->GetNewRecFocusField());
        pendingFocusDataSet_ = getEditDataSetByIndex(0);
    }
    return 1;
}

void PPDomainEditSvr::NewRecWithContent(const QString& content) {
    if (!requirement_ || qv::trimStr(content).isEmpty() || CanCloseAnswer() <= 0)
        return;
    // The status is set before the rows are written, so the read-only columns are already in force
    // for a new record when the content arrives.
    SetEditStatus(psNew);
    setControlsEnabled(false);
    auto on = qScopeGuard([this] { setControlsEnabled(true); });
    requirement_->OnNewRec(false);
    const PCXML doc(content);
    for (int i = 0; i < getEditdsCount(); ++i) {
        PPEditDSEditable* ds = getDSEditableByIndex(i);
        PPDomainDataSetSvr* svr = ds->GetDataSetSvr();
        if (!ds->GetEditable() || !svr)
            continue;
        PCDataSet* data = svr->GetDataSet();
        QVTable* rows = data->GetDS();
        const XMLNode node = PCXML::getSubNodeByPath(doc.DocumentElement(), ds->GetCode());
        if (node.isNull()) {
            // A data set the text does not mention still gets a first row if it has none, so the
            // user has something to type into.
            if (rows && rows->active() && rows->isEmpty())
                svr->AddRow(1);
            continue;
        }
        // The edit in progress is cancelled and the rows OnNewRec may have made are removed, so
        // that only rows from the text remain. An element with no REC children therefore leaves
        // the data set empty.
        rows->cancel();
        data->clearRecords();
        for (XMLNode rec = node.FirstChild(); rec; rec = rec.NextSibling()) {
            // White space and foreign elements are passed over. The name is compared in upper
            // case, so "rec" counts as well.
            if (!rec.IsElement() || qv::upTrim(rec.NodeName()) != QLatin1String("REC"))
                continue;
            svr->AddRow(-1);
            for (int a = 0; a < rec.AttributeCount(); ++a) {
                const QString value = qv::trimStr(rec.AttributeValue(a));
                // An empty attribute is not written, so the column keeps what the new row gave it.
                // A row with QTY "5" and NOTE "" gets 5 in QTY and leaves NOTE alone.
                if (value.isEmpty())
                    continue;
                data->beginEdit();
                rows->fieldByName(rec.AttributeName(a)).setAsString(value);
            }
        }
        data->endEdit();
    }
    pendingFocusColumn_ = qv::trimStr(getDSEditableByIndex(0)->GetNewRecFocusField());
    pendingFocusDataSet_ = getEditDataSetByIndex(0);
}

void PPDomainEditSvr::ModifyRec() {
    // From new, modify or none this does nothing, so a second call while modifying does not take
    // the mark again.
    if (!requirement_ || editStatus_ != psView)
        return;
    setControlsEnabled(false);
    auto on = qScopeGuard([this] { setControlsEnabled(true); });
    // The form's own condition speaks first: its refusal says why, the status check only that the
    // record may not change.
    if (PPEditUpdateCondition* condition = getEditDSMngr()->modifyCondition)
        condition->beforeModify();
    if (getEditDSMngr()->checkStatus) {
        PPMetaDataMngrPP* pp = Marketplace->GetPresentationMngr();
        PPRecordOperations* data = pp ? pp->DataSvr : nullptr;
        if (data && !data->CanChangeRec(requirement_->GetERI(), GetCurID()))
            throw Exception(Marketplace->Translate(QStringLiteral("记录不能被修改"), requirement_->GetERI()));
    }
    // The record is read again, so that editing starts from the server's present data and not from
    // what was shown a while ago. With tryModify false OpenRec stops at view, and the next line
    // makes the single change to modify.
    OpenRec(GetCurID(), false);
    SetEditStatus(psModify);
}

void PPDomainEditSvr::SaveRec(bool post) {
    if (!requirement_ || (editStatus_ != psNew && editStatus_ != psModify))
        return;
    raiseSaveError = true;
    bool changed = false;
    for (int i = 0; i < getEditdsCount(); ++i)
        if (QVTable* rows = getDSEditableByIndex(i)->GetDataSet(); rows && rows->active()) {
            // Posting moves a row still being edited into the table, so that its last input is
            // included in the change count.
            rows->post();
            // A working row that is never saved (an entry row) is no change of the record.
            changed = changed || (getDSEditableByIndex(i)->GetSaveToDB() && rows->changeCount() > 0);
        }
    const PPEditStatus was = editStatus_;
    // Nothing to send: the change to view releases the mark, and neither a check nor a broadcast
    // takes place. A new record goes on from here even with a change count of 0.
    if (was == psModify && !changed) {
        SetEditStatus(psView);
        return;
    }
    PPEditDSMngr* manager = getEditDSMngr();
    isSaving = true;
    manager->saving = true;
    setControlsEnabled(false);
    // Both flags and the controls are reset on success and on error alike, so a failed save does
    // not leave the form stuck in its saving state.
    auto done = qScopeGuard([this, manager] {
        isSaving = false;
        manager->saving = false;
        setControlsEnabled(true);
    });
    try {
        for (int i = 0; i < getEditdsCount(); ++i) {
            PPDomainDataSetSvr* svr = getEditDataSetByIndex(i);
            if (!svr)
                continue;
            // Read-only is lifted and filters are removed before Verify, so that the checks and
            // the save work on every row and can write to the data sets. The catch block restores
            // read-only from GetEditable.
            svr->SetReadOnly(false);
            if (!svr->GetDataSet()->GetFilter().isEmpty())
                svr->GetDataSet()->SetFilter(QString());
        }
        Verify();
        // For a new record the ID passed is empty, because the status is still psNew.
        requirement_->SaveRec(GetCurID(), post);
        // Cleared before the guard does it, so that the status change, the broadcast and the
        // history update below no longer count as saving; the manager's flag stays set until the
        // method ends.
        isSaving = false;
        RedirectEvents(true);
        // The kind of packet comes from the status before the save, since the next line already
        // changes it to view.
        PPDataPack packet(was == psModify ? dptChanged : dptAdded);
        SetEditStatus(psView);
        packet.SetSource(this, requirement_->GetERI(), requirement_->ActionCode);
        // Must follow the change to view: only then does GetCurID deliver the ID of a record that
        // was new a moment ago.
        packet.SetIDsOfERI(requirement_->GetERI(), GetCurID());
        packet.DataSetSvr = getEditDataSetByIndex(0);
        if (PPMetaDataMngrCOMP* mdm = Marketplace->GetMetaDataMngrCOMP(requirement_->GetERI()))
            mdm->BroadcastMsg(&packet);
        refreshHistory(packet);
        IDChanged(true);
    } catch (...) {
        for (int i = 0; i < getEditdsCount(); ++i) {
            PPEditDSEditable* ds = getDSEditableByIndex(i);
            PPDomainDataSetSvr* svr = ds->GetDataSetSvr();
            if (!svr)
                continue;
            // After a failure the editable data sets are writable and in edit again, so the user
            // can correct the input and save once more.
            svr->SetReadOnly(!ds->GetEditable());
            if (ds->GetEditable() && ds->GetDataSet() && ds->GetDataSet()->active())
                ds->GetDataSet()->edit();
        }
        // Set to true at the start of this method. The error is rethrown only if the flag is still
        // true now; otherwise it ends here and SaveRec returns normally.
        if (raiseSaveError)
            throw;
    }
}

void PPDomainEditSvr::refreshHistory(PPDataPack& packet) {
    if (getBrowsedsCount() == 0)
        return;
    PPDomainDataSetSvr* history = getBrowseDataSetByIndex(0);
    QVTable* rows = history->GetDataSet()->GetDS();
    if (rows && rows->active()) {
        PPEditDSBrowse* browse = getDSBrowseByIndex(0);
        // The history's events are off during the update, so that moving rows there is not taken
        // for a choice by the user.
        browse->SetEventEnabled(false);
        auto on = qScopeGuard([browse] { browse->SetEventEnabled(true); });
        packet.UpdateDS(history, true);
    } else {
        history->SetXMLData(getEditDataSetByIndex(0)->GetXMLData());
    }
}

// ---- commands and idle ----

void PPDomainEditSvr::ExeCommand(PPCommand* command, PPDataPack* packet) {
    // A command that comes from this service itself acts on the bound requirement, and its domain
    // and action are not examined. Only a foreign command must name both.
    const QString domain = qv::upTrim(command->DomainERI);
    const QString action = qv::upTrim(command->ActionCode);
    if (command->EnvService != this) {
        if (domain.isEmpty() || action.isEmpty())
            throw PPException(QStringLiteral("错误命令格式"), nullptr);
        // The same requirement under the same action is used again with its record; any other pair
        // closes the present requirement and opens the named one.
        if (!HasReqAction(domain, action))
            OpenReq(domain, action);
        // Previous and next walk the list the entity's browser shows last.
        listDataSet_ = requirement_ ? requirement_->GetEntity()->getCurDataSetSvr() : nullptr;
    }
    if (!requirement_)
        throw PPException(QStringLiteral("错误命令格式"), nullptr);
    runVerb(command, packet);
    if (onAfterCommand)
        onAfterCommand(command, packet);
    // The page comes to the front after the command has run, so a command that throws does not
    // bring it forward. This applies only to a page the service opened itself.
    if (!Active && ownsTabSheet_ && tabSheet_ && sheetService_)
        sheetService_->SetActivePage(tabSheet_);
}

void PPDomainEditSvr::Idle() {
    PPServiceVisible::Idle();
    // The data set decides whether focus is pending; a column name without a data set is ignored.
    if (pendingFocusDataSet_) {
        PPDomainDataSetSvr* target = pendingFocusDataSet_;
        const QString column = pendingFocusColumn_;
        pendingFocusDataSet_ = nullptr;
        pendingFocusColumn_.clear();
        // Tried once: the pending focus is gone even when focusing fails. The data set takes the
        // focus before its column, so a move between data sets lands on the column asked for.
        target->SetFocus();
        if (!column.isEmpty())
            target->SetCol(column);
    }
    if (requirement_)
        requirement_->Idle();
}

void PPDomainEditSvr::Resize() {
    if (requirement_)
        requirement_->Resize();
}

namespace {

// Constructed with the program's static objects, it ties the class name to a maker that hands the
// constructor its host parameter, so the service can be created by name.
const PPClassRegistration registration("PPDomainEditSvr", PPMakeWithParam<PPDomainEditSvr>);

} // namespace
