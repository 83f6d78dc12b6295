/*
 * Turns the destination's data set into a cross table and moves values between its cells and the
 * source's records through PCDataSetCrossTableMngr. A change heard on either service comes through
 * the base manager, which calls the matching handler here while the manager is inactive and both
 * displays are off. The handlers towards the cross table reuse the key of the latest
 * ReSynchronize. Totals take another path: each has a listener on the destination that computes it
 * directly, whatever the manager's direction or active flag.
 */
#include "client/base/dataset/PPDataSetSyncCrossTable.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "core/base/PCStringList.h"
#include "core/base/XMLNode.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetCrossTableColumn.h"
#include "core/data/PCDataSetCrossTableMngr.h"
#include "platform/QVTable.h"
#include "platform/QVText.h"

#include <memory>

PPDataSetSyncCrossTable::PPDataSetSyncCrossTable(PCDataSet* columnData, const XMLNode& node,
                                                 PPDomainDataSetSvr* destination, PPDomainDataSetSvr* source)
    : PPDataSetSyncMngr(destination, source), summaryFields_(new PCSet<PPDataSetSyncCrossTableSummaryField>(false)) {
    // The summary fields of an earlier cross table of the destination name columns that the
    // conversion destroys: they go with it.
    for (PPDataSetSyncCrossTableSummaryField* old :
         destination->findChildren<PPDataSetSyncCrossTableSummaryField*>(Qt::FindDirectChildrenOnly)) {
        // Deleting a child here does not disturb the loop, because findChildren returned a
        // separate list.
        const std::unique_ptr<PPDataSetSyncCrossTableSummaryField> gone(old);
    }
    PCDataSetCrossTableMngr* cross = destination->GetDataSet()->ConvertToCrossTable(columnData, node);
    cross->SourceDS = source->GetDataSet();
    // The conversion made new fields.
    destination->reDirectFieldEvents(true);
    source->reDirectFieldEvents(true);
    PCSet<PCDataSetCrossTableColumn>* columns = cross->getColumns();
    for (int i = 0; i < columns->Count(); ++i) {
        PCDataSetCrossTableColumn* column = columns->Items(i);
        if (!column->getIsCalculateCol())
            continue;
        auto* field = new PPDataSetSyncCrossTableSummaryField(destination, column);
        // Owned by the destination: the totals follow its rows for as long as it shows them.
        field->setParent(destination);
        summaryFields_->Add(column->CrossFieldName, field);
    }
    setActive(false);
}

PPDataSetSyncCrossTable::~PPDataSetSyncCrossTable() = default;

// Looked up at each call instead of stored, so every caller has to test for null before using it.
PCDataSetCrossTableMngr* PPDataSetSyncCrossTable::crossTable() const {
    return getDestination()->GetDataSet()->getCrossTableMngr();
}

// Unlike the handlers below, this opens beginSync and endSync itself, since it is called directly
// and not through the base's carrying. The refill's own changes are therefore not carried back to
// the source.
void PPDataSetSyncCrossTable::ReSynchronize(const QString& key) {
    PPDomainDataSetSvr* destination = getDestination();
    bool readOnly = false;
    try {
        beginSync();
        readOnly = destination->GetReadOnly();
        // Kept beyond this call: later source changes and deletions refresh the cross table under
        // the same key.
        key_ = key;
        if (readOnly)
            destination->SetReadOnly(false);
        if (PCDataSetCrossTableMngr* cross = crossTable())
            cross->UpdateDataFrom(key_);
    } catch (...) {
        // Still false when beginSync or GetReadOnly failed, so a destination whose state was never
        // read is not locked here.
        if (readOnly)
            destination->SetReadOnly(true);
        try {
            endSync();
        } catch (...) {
            // The refill's error is the one that passes on.
        }
        throw;
    }
    if (readOnly)
        destination->SetReadOnly(true);
    endSync();
}

void PPDataSetSyncCrossTable::onSourceFieldChange(PPDomainDataSetSvr*, QVField* field) {
    if (PCDataSetCrossTableMngr* cross = crossTable())
        cross->UpdateDataFrom(field, key_);
}

void PPDataSetSyncCrossTable::onSourceDeleteRec(PPDomainDataSetSvr*, const QString&) {
    if (PCDataSetCrossTableMngr* cross = crossTable())
        cross->UpdateDataFrom(key_);
}

void PPDataSetSyncCrossTable::onDestFieldChange(PPDomainDataSetSvr*, QVField* field) {
    PCDataSetCrossTableMngr* cross = crossTable();
    if (!cross)
        return;
    // Null for a field that belongs to no cross-table column. A total is computed from its
    // formula, so it has no source value to be written to.
    const PCDataSetCrossTableColumn* column = cross->getFileCol(field);
    if (!column || column->getIsCalculateCol())
        return;
    cross->UpdateDataTo(field);
}

void PPDataSetSyncCrossTable::onDestDeleteRec(PPDomainDataSetSvr*, const QString&) {
    if (PCDataSetCrossTableMngr* cross = crossTable())
        cross->UpdateDataTo();
}

// ---- summary fields ----

PPDataSetSyncCrossTableSummaryField::PPDataSetSyncCrossTableSummaryField(PPDomainDataSetSvr* service,
                                                                         PCDataSetCrossTableColumn* column)
    : PPDataSetEventListener(service, column->SumFields), column_(column),
      fields_(new PCStringList(column->SumFields)) {}

// Defaulted here because the header only forward-declares PCStringList, the type fields_ holds.
PPDataSetSyncCrossTableSummaryField::~PPDataSetSyncCrossTableSummaryField() = default;

void PPDataSetSyncCrossTableSummaryField::afterFieldChange(QVField* field) {
    PPDomainDataSetSvr* service = getDataSetSvr();
    if (!field || !service)
        return;
    bool component = false;
    // Stops at the first match, ignoring case and surrounding blanks: with entries Q1 and Q2, a
    // change of field q2 fails at i = 0, matches at i = 1 and ends the loop.
    for (int i = 0; i < fields_->Count() && !component; ++i)
        component = qv::trimStr(fields_->Strings(i)).compare(field->name(), Qt::CaseInsensitive) == 0;
    if (!component)
        return;
    PCDataSet* dataSet = service->GetDataSet();
    // The row is put into editing before the total is written into it; the value comes from the
    // column's formula as the service evaluates it.
    dataSet->beginEdit();
    dataSet->GetDS()->fieldByName(column_->CrossFieldName).setValue(service->GetValues(column_->Formula));
}
