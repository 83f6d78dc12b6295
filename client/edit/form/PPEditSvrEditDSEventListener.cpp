/*
 * Fills the new rows of one editable data set and passes its changes on to the edit service.
 * onNewRecord checks the edit state, switches the controls off and marks the data set busy;
 * fillNewRow then writes the temporary ID and the defaults, in an order where a later source
 * overwrites an earlier one. The events that need the requirement fetch it again each time, since
 * there may be none.
 */
#include "client/edit/form/PPEditSvrEditDSEventListener.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPMarketplace.h"
#include "client/edit/form/PPDomainEditIReq.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "client/edit/form/PPEditDSMngr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCVariantConvert.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/Exception.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <QScopeGuard>

namespace {

const QString kLastRecord = QStringLiteral("@");

// A row being inserted is left in that state; edit() is called only when the table is neither
// editing nor inserting.
void editRow(QVTable* rows) {
    if (rows->state() != QVTableState::Edit && rows->state() != QVTableState::Insert)
        rows->edit();
}

} // namespace

PPEditSvrEditDSEventListener::PPEditSvrEditDSEventListener(PPDomainEditSvr* editSvr, int index)
    : PPDataSetEventListener(nullptr, QString()), editSvr_(editSvr), index_(index) {
    editSvr->getDSEditableByIndex(index)->AddListener(this);
}

void PPEditSvrEditDSEventListener::dataChange(QVField* field) {
    if (PPDomainEditIReq* requirement = editSvr_->GetRequirement())
        requirement->EditdsDataChange(getDataSetSvr(), field);
}

void PPEditSvrEditDSEventListener::afterFieldChange(QVField* field) {
    editSvr_->OnFieldChange(field);
}

void PPEditSvrEditDSEventListener::afterDeleteRec(const QString&) {
    PPDomainEditIReq* requirement = editSvr_->GetRequirement();
    const PPEditStatus status = editSvr_->GetEditStatus();
    if (!requirement || status == psNone || status == psView)
        return;
    const XMLNode definition = requirement->GetDeleteDefNode(index_);
    if (!definition)
        return;
    // COMPUTERCOL joins column names with a tilde, as in A~B. Empty pieces are skipped, while an
    // unknown name throws after the columns before it have been computed.
    const PCStringList columns(qv::trimStr(definition.Attributes(QStringLiteral("COMPUTERCOL"))), QStringLiteral("~"));
    QVTable* rows = getDataSetSvr()->GetDataSet()->GetDS();
    for (int c = 0; c < columns.Count(); ++c) {
        const QString column = qv::trimStr(columns.Strings(c));
        if (column.isEmpty())
            continue;
        QVField* field = rows->findField(column);
        if (!field)
            throw Exception(Marketplace->Translate(QStringLiteral("列定义不存在"), requirement->GetERI()) + column);
        editSvr_->CheckCompute(index_, field);
    }
}

void PPEditSvrEditDSEventListener::onNewRecord() {
    PPDomainEditIReq* requirement = editSvr_->GetRequirement();
    const PPEditStatus status = editSvr_->GetEditStatus();
    if (!requirement || editSvr_->getEditDSMngr()->pasting || status == psNone || status == psView)
        return;
    PPDomainDataSetSvr* svr = getDataSetSvr();
    editSvr_->getEditDSMngr()->SetControlsEnabled(false);
    svr->setIsBusy(true);
    // The new row is left in edit state, with the controls back, also when a default fails.
    auto done = qScopeGuard([this, svr] {
        // Undone in reverse order: busy goes off first, then the controls come back, and the row
        // is put in edit state last, provided the table is open.
        svr->setIsBusy(false);
        editSvr_->getEditDSMngr()->SetControlsEnabled(true);
        if (QVTable* rows = svr->GetDataSet()->GetDS(); rows && rows->active())
            editRow(rows);
    });
    fillNewRow();
}

void PPEditSvrEditDSEventListener::fillNewRow() {
    PPDomainEditIReq* requirement = editSvr_->GetRequirement();
    PPDomainDataSetSvr* svr = getDataSetSvr();
    PCDataSet* data = svr->GetDataSet();
    QVTable* rows = data->GetDS();
    editRow(rows);
    // A temporary ID, negative and smaller than every one before it in this process, until the
    // server gives the row its own.
    // A master-detail relation may have given it one already, from the same counter. Rows that
    // never reach the server (an entry row keyed by the product the user types) keep their key.
    PPEditDSEditable* own = editSvr_->getDSEditableByIndex(index_);
    if (const QString key = qv::trimStr(data->GetIDCols()); !key.isEmpty() && own && own->GetSaveToDB())
        if (QVField* id = rows->findField(key); id && id->isNull()) {
            data->beginEdit();
            const bool readOnly = id->readOnly();
            // The write needs the column writable for a moment; the guard puts the old flag back
            // when the block ends, also on an exception.
            id->setReadOnly(false);
            auto back = qScopeGuard([id, readOnly] { id->setReadOnly(readOnly); });
            // A serial number of 57 gives the row the ID -57.
            id->setAsString(QString::number(-PPMarketplace::GetSerialNumber()));
            data->endEdit();
        }
    // The columns' own defaults.
    for (int f = 0; f < rows->fieldCount(); ++f) {
        QVField* field = rows->field(f);
        const QString expression = qv::trimStr(data->GetColAtt(field->name(), QStringLiteral("DEFAULTVALUE")));
        if (expression.isEmpty())
            continue;
        // A DEFAULTVALUE of exactly "@" takes the last record's value; other text is evaluated as
        // an expression by the data set's service.
        const QString value = expression == kLastRecord ? requirement->SetLastRecordValue(index_, field->name())
                                                        : VariantToString(svr->GetValues(expression));
        // Ensured again for each field, because the write below needs the row in edit or insert
        // state whatever the evaluation did to it.
        editRow(rows);
        const bool readOnly = field->readOnly();
        field->setReadOnly(false);
        auto back = qScopeGuard([field, readOnly] { field->setReadOnly(readOnly); });
        // An empty result is written too and clears the field, unlike the user's own defaults
        // below, where an empty value leaves the column as it is.
        field->setAsString(value);
    }
    // The definition's defaults, then the user's own.
    requirement->OnDSNewRow(index_);
    PPEditDSEditable* ds = own;
    const PCStringList* editable = ds ? ds->getEditableCols() : nullptr;
    for (int c = 0; editable && c < editable->Count(); ++c) {
        const QString column = qv::trimStr(editable->Strings(c));
        QString value = requirement->GetLocalDefaultColValue(index_, column);
        // "@" is replaced before the test for an empty value, so a last record without a value
        // leaves the earlier default in place.
        if (value == kLastRecord)
            value = requirement->SetLastRecordValue(index_, column);
        if (value.isEmpty())
            continue;
        data->beginEdit();
        rows->fieldByName(column).setAsString(value);
        data->endEdit();
    }
    editSvr_->SetColDefaultValue(index_);
    data->beginEdit();
    if (const QString focus = qv::trimStr(ds->GetNewRecFocusField()); !focus.isEmpty()) {
        svr->SetCol(focus);
        // Only a data set that has the focus asks for the cursor, so a row added while the user
        // works elsewhere does not pull it away.
        if (svr->GetFocused())
            editSvr_->SetPendingFocus(svr, focus);
    }
    ds->RenumberRows();
}
