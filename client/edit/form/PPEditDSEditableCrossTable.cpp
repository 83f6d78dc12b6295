/*
 * Keeps one cross-table source per row of a parameter data set and shows the one that belongs to
 * the current row. The listener turns moves, changes of watched fields and deletions into
 * SyncParamRow or DropCrossDS, which add, replace, remove and switch sources. activeIndex_ decides
 * which service the class works on: a source from 0 up, its own service below 0. LoadDef must run
 * first; around the loading of a record, BeforeLoad frees the old sources and AfterLoad builds the
 * new ones. A source synchronises with its partner data set once.
 */
#include "client/edit/form/PPEditDSEditableCrossTable.h"

#include "client/base/dataset/PPDataSetSyncCrossTable.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "client/edit/form/PPEditDSMngrIReq.h"
#include "client/edit/form/PPEditSvrEditDSEventListener.h"
#include "core/base/PCStringList.h"
#include "core/base/PCVariantConvert.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

namespace {

QString attribute(const XMLNode& node, const char* name) {
    return qv::trimStr(node.Attributes(QLatin1String(name)));
}

// The edit service that shows the manager's form; none for a manager without a requirement.
PPDomainEditSvr* editServiceOf(PPEditDSMngr* manager) {
    auto* withRequirement = qobject_cast<PPEditDSMngrIReq*>(manager);
    PPDomainEditIReq* requirement = withRequirement ? withRequirement->GetRequirement() : nullptr;
    // The cast gives null when the requirement belongs to something other than an edit service, so
    // callers have to expect null.
    return requirement ? qobject_cast<PPDomainEditSvr*>(static_cast<QObject*>(requirement->Owner)) : nullptr;
}

} // namespace

// ---- the cross table ----

PPEditDSEditableCrossTable::PPEditDSEditableCrossTable(PPEditDSMngr* manager, int index, const XMLNode& node)
    : PPEditDSEditable(manager, index, node), crossDS_(std::make_unique<PCSet<PPEditDSEditableCrossTableDS>>(false)),
      watchedFields_(std::make_unique<PCStringList>()) {}

// The listener is detached before the sources go, so that events during the teardown reach no
// half-freed set. The index goes back to -1 first, so GetDataSetSvr falls back to the own service
// instead of looking into the shrinking set.
PPEditDSEditableCrossTable::~PPEditDSEditableCrossTable() {
    if (listener_.Ptr())
        listener_->setDataSetSvr(nullptr);
    activeIndex_ = -1;
    FreeSources();
    listener_ = nullptr;
}

PPDomainDataSetSvr* PPEditDSEditableCrossTable::GetDataSetSvr() const {
    // Both -1 (own service shown) and -2 (shown source just destroyed) lead to the own service. An
    // index past the end gives null, which callers check for.
    if (activeIndex_ < 0)
        return PPEditDSEditable::GetDataSetSvr();
    if (activeIndex_ >= crossDS_->Count())
        return nullptr;
    return crossDS_->Items(activeIndex_)->GetDataSetSvr();
}

QVTable* PPEditDSEditableCrossTable::GetDataSet() const {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    return service ? service->GetDataSet()->GetDS() : nullptr;
}

void PPEditDSEditableCrossTable::LoadDef(const XMLNode& node) {
    PPEditDSEditable::LoadDef(node);
    const XMLNode param = PCXML::getSubNodeByPath(node, QStringLiteral("CROSSPARAM"));
    // The lambda throws, so the code after each check can rely on the value being there.
    const auto fail = [this](const char* text) { throw Exception(Translate(QString::fromUtf8(text))); };
    if (!param)
        fail("交叉表定义错误");
    paramName_ = attribute(param, "PARAMNAME");
    const QString paramIndex = attribute(param, "PARAMEDITDSINDEX");
    if (paramIndex.isEmpty())
        fail("交叉表定义错误,没有指定编辑数据集的索引");
    paramExp_ = attribute(param, "PARAMEXP");
    if (paramExp_.isEmpty())
        fail("交叉表定义错误,没有提供参数表达式");
    watchedFields_->Clear();
    const PCStringList fields(attribute(param, "PARAMFIELDS"), QStringLiteral("~"));
    // Blank items are dropped, so a text of nothing but separators counts as no fields and fails
    // below.
    for (int i = 0; i < fields.Count(); ++i)
        if (const QString f = qv::trimStr(fields.Strings(i)); !f.isEmpty())
            watchedFields_->Add(f);
    if (watchedFields_->Count() == 0)
        fail("交叉表定义错误，必须指定需要监视的字段");
    const QString idExp = attribute(param, "IDEXP");
    if (idExp.isEmpty())
        fail("交叉表定义错误，必须指定交叉表的主从字段");
    QString left;
    QString right;
    // With IDEXP "a=b", "a" is evaluated on the rows of the parameter data set and "b" is the
    // field of the cross-table rows that receives the result.
    PCTools::SeparateStr(idExp, QLatin1Char('='), left, right);
    idExp_ = qv::trimStr(left);
    idField_ = qv::trimStr(right);
    if (idExp_.isEmpty() || idField_.isEmpty())
        fail("交叉表定义错误，必须指定交叉表的主从字段");
    // The parameter data set has to be in the manager's set by now, otherwise EditDSAt throws.
    paramEditDS_ = EditDSAt(paramIndex);

    // ERI, alias and format are copied from the own service, which the base class has just set up,
    // so that the sources can be created alike later on.
    PPDomainDataSetSvr* own = GetOwnDataSetSvr();
    crossERI_ = own->GetERI();
    crossAlias_ = own->GetCurAlias();
    crossFormat_ = own->GetCurFormatCode();
    listener_ = new PPEditDSEditableCrossTableEvent(paramEditDS_->GetDataSetSvr(), this);
}

PPEditDSEditable* PPEditDSEditableCrossTable::EditDSAt(const QString& position) const {
    // Positions in the definition start at 1: "2" means index 1. "0", a position past the end and
    // the position of this cross table itself are errors.
    const int i = PCTools::StrToInt(qv::trimStr(position)) - 1;
    PCSet<PPEditDSEditable>* set = GetManager()->getEditdsSet();
    if (i < 0 || i >= set->Count() || set->Items(i) == this)
        throw Exception(Translate(QStringLiteral("交叉表定义错误,没有指定编辑数据集的索引")) + position);
    return set->Items(i);
}

std::unique_ptr<PPDomainDataSetSvr> PPEditDSEditableCrossTable::NewCrossService() const {
    return CreateService(crossERI_);
}

// Both results are empty when there is no service or the ID is blank. An ID with an empty value is
// a case of its own: SyncParamRow then removes the source of that row.
void PPEditDSEditableCrossTable::CurrentParamRow(QString& id, QString& paramValue) const {
    id.clear();
    paramValue.clear();
    PPDomainDataSetSvr* service = paramEditDS_ ? paramEditDS_->GetDataSetSvr() : nullptr;
    if (!service)
        return;
    id = qv::trimStr(VariantToString(service->GetValues(idExp_)));
    if (!id.isEmpty())
        paramValue = qv::trimStr(VariantToString(service->GetValues(paramExp_)));
}

void PPEditDSEditableCrossTable::SetEventEnabled(bool on) {
    if (PPDomainDataSetSvr* service = GetDataSetSvr())
        service->setEventEnabled(on);
    for (int i = 0; i < crossDS_->Count(); ++i)
        crossDS_->Items(i)->GetDataSetSvr()->setEventEnabled(on);
}

// While a source is shown, its service is reached twice, once as the current one and once in the
// loop. Disabling nests, so off and on balance only if the shown source stays the same in between;
// SetActiveCrossDS evens out what is left on the service it shows.
void PPEditDSEditableCrossTable::SetControlsEnabled(bool on) {
    const auto apply = [on](PPDomainDataSetSvr* service) {
        if (on)
            service->EnableControls();
        else
            service->DisableControls();
    };
    if (PPDomainDataSetSvr* service = GetDataSetSvr())
        apply(service);
    for (int i = 0; i < crossDS_->Count(); ++i)
        apply(crossDS_->Items(i)->GetDataSetSvr());
}

void PPEditDSEditableCrossTable::SetControl(QWidget* control) {
    // Remembered in both cases, because SetActiveCrossDS moves the control from one service to the
    // next.
    control_ = control;
    if (activeIndex_ < 0)
        PPEditDSEditable::SetControl(control);
    else if (PPDomainDataSetSvr* service = GetDataSetSvr())
        service->SetControl(control);
}

void PPEditDSEditableCrossTable::RetrieveFormat() {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service)
        return;
    // The cross table is retrieved by its own parameter, not by the record ID as in the base
    // class; "-1" has to be a value without rows.
    service->GetDataSet()->GetParams()->SetParams(paramName_, QStringLiteral("-1"));
    service->Retrieve();
    service->SetPromptButton(getAttendeeCols()->GetSeparatorString());
    service->SetPromptButton(getDeviceCols()->GetSeparatorString());
}

// Changes only the read-only state of the service shown now; unlike the base class, it empties no
// rows on psNone. SetActiveCrossDS calls it again after each switch, so the newly shown service
// follows the form's status.
void PPEditDSEditableCrossTable::SetEditStatus(PPEditStatus status) {
    PPDomainDataSetSvr* service = GetDataSetSvr();
    if (!service)
        return;
    if (status == psNew || status == psModify)
        service->SetReadOnly(false);
    else if (status == psNone || status == psView)
        service->SetReadOnly(true);
}

void PPEditDSEditableCrossTable::SetActiveCrossDS(int index) {
    if (index == activeIndex_)
        return;
    // The control has to leave the old service before the index changes, because GetDataSetSvr
    // would name the new one afterwards.
    if (control_)
        if (PPDomainDataSetSvr* shown = GetDataSetSvr())
            shown->SetControl(nullptr);
    activeIndex_ = index;
    if (PPDomainDataSetSvr* shown = GetDataSetSvr()) {
        // Shown again, a service answers its control at once, however often it was switched off.
        QVTable* rows = shown->GetDataSet()->GetDS();
        while (rows->controlsDisabled())
            shown->EnableControls();
        if (control_)
            shown->SetControl(control_);
    }
    // The sources all work with the same partner data set, so only the shown one may pass changes
    // on; otherwise an edit for one row would reach the sources of the others.
    for (int i = 0; i < crossDS_->Count(); ++i)
        crossDS_->Items(i)->GetSync()->setActive(i == activeIndex_);
    // Has an effect only the first time a source is shown; after that Synchronise returns at once.
    if (activeIndex_ >= 0 && activeIndex_ < crossDS_->Count())
        crossDS_->Items(activeIndex_)->Synchronise();
    SetEditStatus(GetManager()->editStatus);
}

// Brings the sources in line with one parameter row. Take ID "A1": value "x" with no source adds
// and shows one; "X" later shows the same source, since case does not count; "y" replaces it; an
// empty value removes it and shows the own service. An empty ID only shows the own service and
// leaves the sources alone.
void PPEditDSEditableCrossTable::SyncParamRow(const QString& id, const QString& paramValue) {
    const QString key = qv::trimStr(id);
    const QString value = qv::trimStr(paramValue);
    if (key.isEmpty()) {
        SetActiveCrossDS(-1);
        return;
    }
    PPEditDSEditableCrossTableDS* source = crossDS_->Find(key);
    if (value.isEmpty()) {
        if (source)
            RemoveCrossDS(key);
        SetActiveCrossDS(-1);
        return;
    }
    if (!source) {
        SetActiveCrossDS(AddCrossDS(key, value));
        return;
    }
    if (qv::upTrim(source->GetParamValue()) != value.toUpper()) {
        // Removing also empties the partner data set, so the new source does not meet rows made
        // for the old value.
        RemoveCrossDS(key);
        const int position = AddCrossDS(key, value);
        activeIndex_ = -2; // the new source may sit where the old one sat: shown anew all the same
        SetActiveCrossDS(position);
        return;
    }
    SetActiveCrossDS(crossDS_->IndexOfObject(source));
}

// Takes the source away together with the rows of its partner data set; DropCrossDS leaves those
// rows alone.
void PPEditDSEditableCrossTable::RemoveCrossDS(const QString& id) {
    PPEditDSEditableCrossTableDS* source = crossDS_->Find(id);
    if (!source)
        return;
    PPDomainDataSetSvr* sync = source->GetSyncEditDS()->GetDataSetSvr();
    if (sync) {
        // The controls are off while rows are deleted one by one; the guard turns them on again
        // even if a deletion throws.
        sync->DisableControls();
        auto on = qScopeGuard([sync] { sync->EnableControls(); });
        QVTable* rows = sync->GetDataSet()->GetDS();
        if (rows->active()) {
            rows->first();
            // Deleting makes a neighbouring row current, so the loop needs no move and ends when
            // no row is left.
            while (!rows->isEmpty())
                rows->deleteRecord();
        }
    }
    DestroySource(crossDS_->IndexOfObject(source));
}

void PPEditDSEditableCrossTable::DropCrossDS(const QString& id) {
    if (PPEditDSEditableCrossTableDS* source = crossDS_->Find(id))
        DestroySource(crossDS_->IndexOfObject(source));
    // Runs even if no source was found, so after a deletion the own service is shown. If the shown
    // source was destroyed, the index is -2 by now and the switch is really carried out.
    SetActiveCrossDS(-1);
}

// The source is built completely before it enters the set, so an error in its constructor leaves
// the set as it was. The set does not delete its items: DestroySource and FreeSources do.
int PPEditDSEditableCrossTable::AddCrossDS(const QString& id, const QString& paramValue) {
    auto source = std::make_unique<PPEditDSEditableCrossTableDS>(this, GetDefNode(), id, paramValue);
    PPDomainDataSetSvr* service = source->GetDataSetSvr();
    service->setEnableDelete(false);
    service->setEnableInsert(false);
    service->setEnableEdit(true);
    return crossDS_->Add(qv::trimStr(id).toUpper(), source.release());
}

void PPEditDSEditableCrossTable::BeforeLoad() {
    // The own service takes the control back before the sources are freed, so no control stays on
    // a destroyed service.
    SetActiveCrossDS(-1);
    FreeSources();
}

void PPEditDSEditableCrossTable::AfterLoad() {
    if (!paramEditDS_ || !listener_.Ptr())
        return;
    // The loop below moves through the parameter rows, and with the listener on each move would
    // switch the displayed source. The guard turns it on again on leaving, also after an error.
    listener_->setEnabled(false);
    auto on = qScopeGuard([this] { listener_->setEnabled(true); });
    PPDomainDataSetSvr* service = paramEditDS_->GetDataSetSvr();
    QVTable* rows = service ? service->GetDataSet()->GetDS() : nullptr;
    if (!rows || !rows->active())
        return;
    for (rows->first(); !rows->eof(); rows->next()) {
        const QString id = qv::trimStr(VariantToString(service->GetValues(idExp_)));
        const QString value = qv::trimStr(VariantToString(service->GetValues(paramExp_)));
        // A row without ID or value gets no source now; SyncParamRow can add one once both are
        // there.
        if (id.isEmpty() || value.isEmpty())
            continue;
        PPEditDSEditableCrossTableDS* source = crossDS_->Items(AddCrossDS(id, value));
        PPEditSvrEditDSEventListener* edits = source->GetEditListener();
        // Silenced during the first synchronisation, so that filling the data sets is not passed
        // on as editing.
        if (edits)
            edits->setEnabled(false);
        auto heard = qScopeGuard([edits] {
            if (edits)
                edits->setEnabled(true);
        });
        source->Synchronise();
    }
    // The listener is still off here, so going back to the first row switches no source.
    rows->first();
}

void PPEditDSEditableCrossTable::DestroySource(int position) {
    if (position < 0 || position >= crossDS_->Count())
        return;
    // The displayed source going leaves nothing displayed that a later switch would take for it;
    // a source after it moves one place up.
    if (position == activeIndex_)
        activeIndex_ = -2;
    else if (position < activeIndex_)
        --activeIndex_;
    // Held in a local so that the source has left the set before its destructor runs at the end of
    // the method.
    const std::unique_ptr<PPEditDSEditableCrossTableDS> source(crossDS_->Items(position));
    crossDS_->Delete(position);
}

// Goes backwards so that a removal does not shift the sources still to come. activeIndex_ is not
// adjusted, so callers make it negative first, as BeforeLoad and the destructor do.
void PPEditDSEditableCrossTable::FreeSources() {
    for (int i = crossDS_->Count() - 1; i >= 0; --i) {
        const std::unique_ptr<PPEditDSEditableCrossTableDS> source(crossDS_->Items(i));
        crossDS_->Delete(i);
    }
    crossDS_->Clear();
}

// ---- the listener on the parameter data set ----

PPEditDSEditableCrossTableEvent::PPEditDSEditableCrossTableEvent(PPDomainDataSetSvr* service,
                                                                 PPEditDSEditableCrossTable* crossTable)
    : PPDataSetEventListener(service, QString()), crossTable_(crossTable) {}

void PPEditDSEditableCrossTableEvent::syncCurrentRow() {
    // While a record's rows are put into the data sets, the sync source may not hold its rows yet;
    // the sources are made once all are there (AfterLoad).
    if (crossTable_->GetManager()->loading)
        return;
    QString id;
    QString value;
    crossTable_->CurrentParamRow(id, value);
    // A blank ID, as on a row just begun, is not passed on, so the source shown so far stays.
    if (!id.isEmpty())
        crossTable_->SyncParamRow(id, value);
}

void PPEditDSEditableCrossTableEvent::afterdataChange(QVField* field) {
    if (field)
        return;
    // A posted edit reports a change without a field as a move does; the row whose source is
    // shown has not changed then, and only a watched field may bring its new parameter in.
    const int active = crossTable_->GetActiveIndex();
    PCSet<PPEditDSEditableCrossTableDS>* sources = crossTable_->GetCrossDSSet();
    if (active >= 0 && active < sources->Count() && !crossTable_->GetManager()->loading) {
        QString id;
        QString value;
        crossTable_->CurrentParamRow(id, value);
        // With the source "A1" shown, posting row "a1" ends here, while a move to row "B2" goes on
        // and switches.
        if (qv::upTrim(id) == qv::upTrim(sources->Items(active)->GetID()))
            return;
    }
    syncCurrentRow();
}

void PPEditDSEditableCrossTableEvent::afterFieldChange(QVField* field) {
    // A watched field may alter the parameter value or the ID, so the row is compared afresh;
    // other fields cannot replace a source.
    if (field && crossTable_->GetWatchedFields()->IndexOf(field->name()) >= 0)
        syncCurrentRow();
}

void PPEditDSEditableCrossTableEvent::afterDeleteRec(const QString& id) {
    if (!qv::trimStr(id).isEmpty())
        crossTable_->DropCrossDS(qv::trimStr(id));
}

// ---- one source ----

PPEditDSEditableCrossTableDS::PPEditDSEditableCrossTableDS(PPEditDSEditableCrossTable* crossTable, const XMLNode& node,
                                                           const QString& id, const QString& paramValue)
    : PCObject(nullptr), crossTable_(crossTable), id_(qv::trimStr(id)) {
    // The constructor fetches the rows of one parameter value, builds the cross table from them
    // and stamps the row's ID into it. The source is left unsynchronised and inactive until it is
    // shown or AfterLoad synchronises it.
    PPEditDSMngr* manager = crossTable->GetManager();
    const auto fail = [manager](const char* text) { throw Exception(manager->Translate(QString::fromUtf8(text))); };
    const XMLNode crossNode = PCXML::getSubNodeByPath(node, QStringLiteral("CROSSTABLE"));
    const XMLNode param = PCXML::getSubNodeByPath(node, QStringLiteral("CROSSPARAM"));
    if (!crossNode || !param)
        fail("交叉表定义错误,没有参数或交叉表定义");
    paramName_ = attribute(param, "PARAMNAME");
    paramValue_ = paramValue;
    if (paramName_.isEmpty() || qv::trimStr(paramValue).isEmpty())
        fail("交叉表定义错误,没有指定参数名称");
    const QString syncIndex = attribute(param, "SYNCEDITDSINDEX");
    if (syncIndex.isEmpty())
        fail("交叉表定义错误,没有指定同步数据集来源的索引");
    syncEditDS_ = crossTable->EditDSAt(syncIndex);
    const QString direction = qv::upTrim(param.Attributes(QStringLiteral("DIRECTION")));
    // The numbers are cast to PPDataSetSyncDirection below, so they have to stay in step with that
    // enumeration. An absent or unknown text gives 0.
    direction_ = direction == QLatin1String("FROM")     ? 1
                 : direction == QLatin1String("TO")     ? 2
                 : direction == QLatin1String("DOUBLE") ? 3
                                                        : 0;

    // The rows of the parameter value, fetched once to build the cross table from.
    std::unique_ptr<PPDomainDataSetSvr> fetched = crossTable->NewCrossService();
    fetched->SetCurAlias(crossTable->GetCrossAlias());
    fetched->SetCurFormatCode(crossTable->GetCrossFormat());
    fetched->GetDataSet()->GetParams()->SetParams(paramName_, paramValue_);
    fetched->Retrieve();

    // The fetched service lives only until the constructor returns; service_ stays and is the one
    // shown and edited.
    service_ = crossTable->NewCrossService();
    sync_ = std::make_unique<PPDataSetSyncCrossTable>(fetched->GetDataSet(), crossNode, service_.get(),
                                                      syncEditDS_->GetDataSetSvr());
    sync_->setDirection(static_cast<PPDataSetSyncDirection>(direction_));
    // Inactive until SetActiveCrossDS chooses this source, so sources waiting in the set do not
    // react to each other's edits.
    sync_->setActive(false);
    service_->SetCurAlias(crossTable->GetCrossAlias());
    service_->SetCurFormatCode(crossTable->GetCrossFormat());
    QVTable* rows = service_->GetDataSet()->GetDS();
    if (rows->active() && !rows->isEmpty()) {
        const bool readOnly = rows->readOnly();
        // The rows may be read-only at this point, so that is lifted for the stamping and put back
        // by the guard, even if a write throws.
        rows->setReadOnly(false);
        auto back = qScopeGuard([rows, readOnly] { rows->setReadOnly(readOnly); });
        for (rows->first(); !rows->eof(); rows->next()) {
            rows->edit();
            // Synchronise selects by this field, so each row needs the ID: with the field "b" and
            // the ID "A1" the condition there is "b=A1".
            rows->fieldByName(crossTable->GetIDField()).setAsString(id_);
            rows->post();
        }
        rows->first();
    }
    // Attached only after the IDs are written, so it does not hear those writes. Without an edit
    // service there is no listener, which is why AfterLoad checks for null.
    if (PPDomainEditSvr* editSvr = editServiceOf(manager)) {
        editListener_ = std::make_unique<PPEditSvrEditDSEventListener>(editSvr, crossTable->GetIndex());
        editListener_->setDataSetSvr(service_.get());
    }
    service_->setEnableDelete(false);
    service_->setEnableInsert(false);
}

PPEditDSEditableCrossTableDS::~PPEditDSEditableCrossTableDS() {
    // The synchroniser and the listener both refer to the service, so they go before it.
    sync_.reset();
    editListener_.reset();
    service_.reset();
}

// Runs to success at most once per source. The flag is set only after the synchronisation worked,
// so a failed attempt is repeated the next time the source is shown.
void PPEditDSEditableCrossTableDS::Synchronise() {
    if (synchronised_)
        return;
    PPEditDSMngr* manager = crossTable_->GetManager();
    const auto restore = [manager] {
        // Applying the status again restores the read-only states lifted below. psNone is left
        // out, because PPEditDSEditable::SetEditStatus empties the rows for it.
        if (manager->editStatus != psNone)
            manager->SetEditStatus(manager->editStatus);
        manager->SetControlsEnabled(true);
    };
    manager->SetControlsEnabled(false);
    try {
        // Read-only is lifted so that the synchronisation can write into the data sets even while
        // the form is only being viewed.
        manager->ClearReadOnly();
        sync_->ReSynchronize(crossTable_->GetIDField() + QLatin1Char('=') + id_);
        synchronised_ = true;
    } catch (...) {
        // The first error is the one to report; putting the status back must not hide it.
        try {
            restore();
        } catch (...) {
        }
        throw;
    }
    // Outside the try block, so that an error in restoring reaches the caller when the
    // synchronisation itself went well.
    restore();
}
