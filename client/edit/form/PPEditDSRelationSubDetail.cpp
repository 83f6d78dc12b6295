/*
 * Keeps a detail data set in step with the current row of its master by rewriting the detail's
 * filter. Events enter through the two listeners, which turn them into calls on the relation with
 * the master row's identifier as a number. New rows get their temporary identifier in onNewRecord,
 * before anything filters on it or copies it into a detail row. The relation remembers the master
 * row it last followed, so that repeated notices of one row differ from reaching another, and a
 * busy flag holds back the detail's handler while a master row is being added.
 */
#include "client/edit/form/PPEditDSRelationSubDetail.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/PPEditDSBrowse.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCException.h"
#include "core/data/PCDataSet.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

// A number of the definition counted from 1; 0 when empty.
int definitionIndex(const QString& text) {
    const QString t = qv::trimStr(text);
    return t.isEmpty() ? 0 : PCTools::StrToInt(t);
}

// The index counts from 0 here, while the definition counts from 1: the callers subtract one, so
// an empty attribute arrives as -1 and is left to the set to refuse.
PPEditDS* dataSetAt(PPEditDSMngr* manager, bool editable, int index) {
    if (editable)
        return manager->getEditdsSet()->Items(index);
    return manager->getBrowsedsSet()->Items(index);
}

PCDataSet* rowsOf(PPEditDS* dataSet) {
    PPDomainDataSetSvr* service = dataSet->GetDataSetSvr();
    return service ? service->GetDataSet() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------

PPEditDSRelationSubDetailMasterListener::PPEditDSRelationSubDetailMasterListener(PPEditDSRelationSubDetail* relation,
                                                                                 PPDomainDataSetSvr* service)
    : PPDataSetEventListener(nullptr, QString()), relation_(relation) {
    setDataSetSvr(service);
}

// Without a field the notice concerns the row as a whole, so the full follow-up runs, including a
// possible first detail row. A change of one field matters when it is the master key with a value,
// and then just the filter moves.
void PPEditDSRelationSubDetailMasterListener::dataChange(QVField* field) {
    if (!field) {
        relation_->OnMasterChanged(relation_->MasterCurrentID());
        return;
    }
    if (qv::upTrim(field->name()) == qv::upTrim(relation_->GetMasterKeyField()) && !field->isNull())
        relation_->SetDetailFilter(relation_->MasterCurrentID());
}

// The identifier comes with the event because the deleted row is no longer current;
// MasterCurrentID would name a different row by now.
void PPEditDSRelationSubDetailMasterListener::afterDeleteRec(const QString& id) {
    const QString t = qv::trimStr(id);
    if (!t.isEmpty())
        relation_->OnMasterDeleted(PCTools::StrToInt(t));
}

// The order counts: the identifier is assigned first because MasterCurrentID reads it for the
// filter, and the followed row is forgotten before OnMasterChanged so that the new row counts as
// reached whatever number it has.
void PPEditDSRelationSubDetailMasterListener::onNewRecord() {
    PPEditDSRelationSubDetail::AssignTemporaryID(relation_->GetMaster());
    relation_->ForgetMasterRow();
    relation_->OnMasterChanged(relation_->MasterCurrentID());
}

void PPEditDSRelationSubDetailMasterListener::afternewRecord(const QString& id) {
    const QString t = qv::trimStr(id);
    if (!t.isEmpty())
        relation_->OnMasterAdded(PCTools::StrToInt(t));
}

PPEditDSRelationSubDetailSubListener::PPEditDSRelationSubDetailSubListener(PPEditDSRelationSubDetail* relation,
                                                                           PPDomainDataSetSvr* service)
    : PPDataSetEventListener(nullptr, QString()), relation_(relation) {
    setDataSetSvr(service);
}

void PPEditDSRelationSubDetailSubListener::onNewRecord() {
    PPEditDSRelationSubDetail::AssignTemporaryID(relation_->GetDetail());
}

void PPEditDSRelationSubDetailSubListener::afternewRecord(const QString& id) {
    const QString t = qv::trimStr(id);
    if (!t.isEmpty())
        relation_->OnDetailAdded(PCTools::StrToInt(t));
}

// ---------------------------------------------------------------------------------------------

PPEditDSRelationSubDetail::PPEditDSRelationSubDetail(PPEditDSMngr* manager, const XMLNode& node) : manager_(manager) {
    PCTools::SeparateStr(node.Attributes(QStringLiteral("RELFIELDS")), QLatin1Char('='), detailKeyField_,
                         masterKeyField_);
    const int masterIndex = definitionIndex(node.Attributes(QStringLiteral("MASTERINDEX")));
    const bool masterEditable = qv::upTrim(node.Attributes(QStringLiteral("MASTERTYPE"))) == QLatin1String("EDIT") ||
                                qv::upTrim(node.Attributes(QStringLiteral("MASTERISEDITOR"))) == QLatin1String("TRUE");
    master_ = dataSetAt(manager, masterEditable, masterIndex - 1);
    const int detailIndex = definitionIndex(node.Attributes(QStringLiteral("DSINDEX")));
    const bool detailEditable = qv::upTrim(node.Attributes(QStringLiteral("ISEDITOR"))) == QLatin1String("TRUE");
    detail_ = dataSetAt(manager, detailEditable, detailIndex - 1);
    detail_->detailSide = true;
    // The relation owns both listeners and hands the data sets bare pointers to them.
    masterListener_ = std::make_unique<PPEditDSRelationSubDetailMasterListener>(this, nullptr);
    master_->AddListener(masterListener_.get());
    detailListener_ = std::make_unique<PPEditDSRelationSubDetailSubListener>(this, nullptr);
    detail_->AddListener(detailListener_.get());
}

// The listeners point back to the relation, so they go while its fields are still intact.
PPEditDSRelationSubDetail::~PPEditDSRelationSubDetail() {
    detailListener_.reset();
    masterListener_.reset();
}

// A missing service, a closed table and a blank identifier all come out as 0. A new row with a
// temporary identifier gives a negative number, which is a valid master here.
int PPEditDSRelationSubDetail::MasterCurrentID() const {
    PCDataSet* rows = rowsOf(master_);
    const QString id = rows && rows->GetDS()->active() ? qv::trimStr(rows->GetCurRecID()) : QString();
    return id.isEmpty() ? 0 : PCTools::StrToInt(id);
}

void PPEditDSRelationSubDetail::SetDetailFilter(int masterID) {
    try {
        // For key ORDERID and master 7 the text is "(ORDERID =  7) or (ORDERID  is null ) ". The
        // null part keeps a fresh detail row visible until OnDetailAdded writes its key.
        const QString filter = QStringLiteral("(") + detailKeyField_ + QStringLiteral(" =  ") +
                               QString::number(masterID) + QStringLiteral(") or (") + detailKeyField_ +
                               QStringLiteral("  is null ) ");
        PCDataSet* rows = rowsOf(detail_);
        // The comparison is by exact text, which works because the filter is put together the same
        // way each time; an equal filter leaves the cursor alone.
        if (rows->GetFilter() == filter)
            return;
        // The row in view stays in view when the new filter still shows it (a check that found
        // a row, or a save that failed, leaves the cursor there).
        QString current;
        if (QVTable* t = rows->GetDS(); t->active() && !t->isEmpty()) {
            // Only a row of this master, or one without a key, can stay in view.
            const QVField& key = t->fieldByName(qv::trimStr(detailKeyField_));
            if (key.isNull() || key.asString() == QString::number(masterID))
                current = rows->GetCurRecID();
        }
        rows->SetFilter(filter);
        if (!qv::trimStr(current).isEmpty() && !rows->GoToID(current))
            rows->GetDS()->first();
    } catch (...) {
        throw Exception(manager_->Translate(QStringLiteral("明细数据集过滤条件制定错误")));
    }
}

void PPEditDSRelationSubDetail::SetEnabled(bool on) {
    masterListener_->setEnabled(on);
    detailListener_->setEnabled(on);
    if (PCDataSet* rows = rowsOf(master_); rows && rows->GetDS()->active())
        rows->GetDS()->first();
}

void PPEditDSRelationSubDetail::OnMasterChanged(int masterID) {
    PPDomainDataSetSvr* masterSvr = master_->GetDataSetSvr();
    PPDomainDataSetSvr* detailSvr = detail_->GetDataSetSvr();
    if (manager_->saving) {
        detailSvr->EnableControls();
        masterSvr->setIsBusy(false);
        return;
    }
    masterSvr->setIsBusy(true);
    detailSvr->DisableControls();
    // The guard undoes both steps on every way out, also when the filter or the new row throws.
    auto done = qScopeGuard([&] {
        detailSvr->EnableControls();
        masterSvr->setIsBusy(false);
    });
    SetDetailFilter(masterID);
    QVTable* masterRows = masterSvr->GetDataSet()->GetDS();
    QVTable* detailRows = detailSvr->GetDataSet()->GetDS();
    // Null for a detail that is not editable, which then gets no first row.
    auto* editable = qobject_cast<PPEditDSEditable*>(detail_);
    // A master row being inserted counts: it is reached as it is made.
    const bool hasRows =
        masterRows->active() && (masterRows->recordCount() > 0 || masterRows->state() == QVTableState::Insert);
    // Only a master row just reached gets a first detail row; the same row telling of a change
    // again (its controls coming back on) leaves details emptied on purpose empty.
    // A record being loaded brings its own detail rows: its master row counts as reached.
    const bool reached = hasRows && followed_ != masterID && !manager_->loading;
    // Recorded before AddRow, so a notice for the same master row arriving from within it no
    // longer counts as reached and adds no second row. With 5 followed, a call for 7 is reached;
    // the next call for 7 is not.
    if (hasRows)
        followed_ = masterID;
    else
        followed_.reset();
    if (reached && detailRows->active() && detailRows->recordCount() == 0 && editable && !detailRows->readOnly() &&
        (manager_->editStatus == psNew || manager_->editStatus == psModify) && !manager_->lookupFilling) {
        detailSvr->AddRow(-1);
        editable->SetNewRowAdded(true);
    }
}

void PPEditDSRelationSubDetail::OnMasterLoaded() {
    PCDataSet* rows = rowsOf(master_);
    if (!rows || !rows->GetHasData()) {
        followed_.reset();
        return;
    }
    // Set before the filter changes, so a later OnMasterChanged for this row finds it already
    // followed and adds no detail row to a record stored without any.
    followed_ = MasterCurrentID();
    SetDetailFilter(*followed_);
}

void PPEditDSRelationSubDetail::ForgetMasterRow() {
    followed_.reset();
}

void PPEditDSRelationSubDetail::OnMasterAdded(int masterID) {
    PPDomainDataSetSvr* masterSvr = master_->GetDataSetSvr();
    PPDomainDataSetSvr* detailSvr = detail_->GetDataSetSvr();
    detailSvr->DisableControls();
    masterSvr->setIsBusy(true);
    // While this is set OnDetailAdded returns at once, so a detail row reported during the
    // re-filtering is neither keyed nor deleted.
    busy_ = true;
    auto done = qScopeGuard([&] {
        detailSvr->EnableControls();
        busy_ = false;
        masterSvr->setIsBusy(false);
    });
    SetDetailFilter(masterID);
}

void PPEditDSRelationSubDetail::OnMasterDeleted(int masterID) {
    PCDataSet* rows = rowsOf(detail_);
    // The deleted row's details are hidden when another master row is current, so the filter is
    // switched to the deleted identifier and the previous one put back at the end, even after a
    // failure.
    const QString kept = rows->GetFilter();
    // Keeps the detail's listeners from reacting to each row deleted below.
    detail_->SetEventEnabled(false);
    auto done = qScopeGuard([&] {
        detail_->SetEventEnabled(true);
        detail_->GetDataSetSvr()->EnableControls();
        rows->SetFilter(kept);
    });
    SetDetailFilter(masterID);
    QVTable* table = rows->GetDS();
    // Each deletion shortens the table, so the loop takes the first row again instead of stepping
    // on.
    while (table->recordCount() > 0) {
        table->first();
        table->deleteRecord();
    }
}

void PPEditDSRelationSubDetail::OnDetailAdded(int) {
    if (busy_)
        return;
    PCDataSet* masterRows = rowsOf(master_);
    PCDataSet* rows = rowsOf(detail_);
    const QString masterID = masterRows->GetDS()->active() ? qv::trimStr(masterRows->GetCurRecID()) : QString();
    if (masterID.isEmpty()) {
        // Without a master row the new detail row would have no key to take.
        rows->GetDS()->deleteRecord();
        return;
    }
    // The filter goes first: the new row passes it by its null key and still passes once the key
    // equals the master's identifier, so writing the key does not drop the row from view.
    SetDetailFilter(PCTools::StrToInt(masterID));
    rows->beginEdit();
    rows->setFieldValueStr(detailKeyField_, masterID);
    rows->endEdit();
}

void PPEditDSRelationSubDetail::AssignTemporaryID(PPEditDS* dataSet) {
    PCDataSet* rows = rowsOf(dataSet);
    if (!rows || !rows->GetDS()->active() || rows->GetDS()->state() != QVTableState::Insert)
        return;
    // Just a key that is the generated column is replaced on saving; any other key is the user's
    // or the definition's to fill.
    const QString key = qv::trimStr(rows->GetIDCols());
    if (key.isEmpty() || key.compare(qv::trimStr(rows->GeneratedCol), Qt::CaseInsensitive) != 0)
        return;
    QVField* field = rows->GetDS()->findField(key);
    if (!field || !field->isNull())
        return;
    // Every row, whatever the filter shows.
    QVTable walker;
    // A separate cursor does the walking, so the row being inserted stays current and in its
    // insert state.
    walker.cloneCursor(*rows->GetDS(), true);
    const QVField& id = walker.fieldByName(key);
    // Starting at 0 leaves positive identifiers out of account: 12, -1 and -2 give -3, and a data
    // set with no negative ones gives -1.
    qint64 lowest = 0;
    for (walker.first(); !walker.eof(); walker.next())
        if (!id.isNull())
            lowest = std::min(lowest, id.asString().toLongLong());
    field->setValue(PCVariant(lowest - 1));
}
