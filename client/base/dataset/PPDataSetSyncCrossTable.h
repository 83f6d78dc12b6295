#pragma once
// An editable cross table kept in step with the list of records it was built from: the
// destination service's data set becomes the cross table of the source's records; an edited cell
// goes back into its source record, a changed or deleted source record refreshes the cross table,
// and each total column follows the cells it adds up while a row is edited.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/base/dataset/PPDataSetSyncMngr.h"
#include "core/base/PCPtr.h"
#include "core/base/PCSet.h"

#include <QString>

class PCDataSet;
class PCDataSetCrossTableColumn;
class PCDataSetCrossTableMngr;
class PCStringList;
class PPDataSetSyncCrossTableSummaryField;
class XMLNode;

class PPDataSetSyncCrossTable : public PPDataSetSyncMngr {
    Q_OBJECT

public:
    // Makes the destination's data set the cross table of the column data by the definition node,
    // with the source's data set as the one its cells come from and go to; hooks the events of
    // both services' new fields again and gives every total column a summary field on the
    // destination. Inactive afterwards. The summary fields belong to the destination service,
    // which frees them when it goes; they follow its rows also after the manager has gone.
    PPDataSetSyncCrossTable(PCDataSet* columnData, const XMLNode& node, PPDomainDataSetSvr* destination,
                            PPDomainDataSetSvr* source);
    ~PPDataSetSyncCrossTable() override;

    // Refills the whole cross table from the source's records that pass the key (a filter text on
    // the source, undone at the end), with the destination writable meanwhile; its read-only
    // state is as it was whatever happens, and the manager is active afterwards.
    void ReSynchronize(const QString& key);

    // A changed source field into its cell; a deleted source record refills the cross table.
    void onSourceFieldChange(PPDomainDataSetSvr* service, QVField* field) override;
    void onSourceDeleteRec(PPDomainDataSetSvr* service, const QString& id) override;
    // An edited value cell back into its source record; a total cell goes nowhere. A deleted row
    // writes every cell back.
    void onDestFieldChange(PPDomainDataSetSvr* service, QVField* field) override;
    void onDestDeleteRec(PPDomainDataSetSvr* service, const QString& id) override;

    QString getKey() const { return key_; }
    // By the total column's field name; the set does not own them.
    PCSet<PPDataSetSyncCrossTableSummaryField>* getSummaryFields() const { return summaryFields_.Ptr(); }

private:
    // The destination's cross-table manager; none once its data set is no cross table.
    PCDataSetCrossTableMngr* crossTable() const;

    QString key_;
    PCPtr<PCSet<PPDataSetSyncCrossTableSummaryField>> summaryFields_;
};

// Keeps one total column of a cross table up to date: when one of the cells it adds up changes,
// the total of the same row is computed at once, before the row is posted.
class PPDataSetSyncCrossTableSummaryField : public PPDataSetEventListener {
    Q_OBJECT

public:
    // A listener on the service that cares for the cells the column adds up (not owned).
    PPDataSetSyncCrossTableSummaryField(PPDomainDataSetSvr* service, PCDataSetCrossTableColumn* column);
    ~PPDataSetSyncCrossTableSummaryField() override;

    void afterFieldChange(QVField* field) override;

    PCDataSetCrossTableColumn* getColumn() const { return column_; }

private:
    PCDataSetCrossTableColumn* column_; // not owned
    PCPtr<PCStringList> fields_;        // the cells it adds up
};
