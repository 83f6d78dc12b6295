#pragma once
// The editable cross table of an edit form (TYPE CROSSTABLE). For each row of another editable
// data set (the parameter data set) it keeps one cross-table source, keyed by the row's
// identifier: rows fetched with the row's parameter value are pivoted into one column per value
// of a column group, and the cells are kept in step with a third editable data set (the sync
// source) that holds the rows saved with the record. The data set shows the source of the
// current parameter row, or its own empty service. It is never saved itself: its edits reach the
// database only through the sync source.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "core/base/PCPtr.h"

#include <QPointer>

class PPDataSetSyncCrossTable;
class PPEditDSEditableCrossTableDS;
class PPEditDSEditableCrossTableEvent;
class PPEditSvrEditDSEventListener;

class PPEditDSEditableCrossTable : public PPEditDSEditable {
    Q_OBJECT

public:
    PPEditDSEditableCrossTable(PPEditDSMngr* manager, int index, const XMLNode& node);
    // The listener leaves the parameter data set, then every source goes, the last first.
    ~PPEditDSEditableCrossTable() override;

    // The own service while the active index is negative, none past the sources, else the
    // displayed source's service.
    PPDomainDataSetSvr* GetDataSetSvr() const override;
    QVTable* GetDataSet() const override;
    // The editable data set's reading, then the CROSSPARAM checks (one "交叉表定义错误…" text
    // each); the listener on the parameter data set afterwards.
    void LoadDef(const XMLNode& node) override;
    void SetEventEnabled(bool on) override;
    void SetControlsEnabled(bool on) override;
    void SetControl(QWidget* control) override;
    // A source for each parameter row with an identifier and a parameter, each synchronised once.
    void AfterLoad() override;
    // The own service shown, every source gone.
    void BeforeLoad() override;
    bool GetSaveToDB() const override { return false; }
    // The displayed service's columns: its parameter "-1", retrieved, no constraints.
    void RetrieveFormat() override;
    // 1 and 2 make the displayed service writable, 0 and 3 read-only; no rows are cleared.
    void SetEditStatus(PPEditStatus status) override;
    void OnNewRec(bool) override {}
    bool GetNewRowAdded() const override { return true; }

    // Shows the source at the position, or the own service for -1.
    void SetActiveCrossDS(int index);
    // Brings the source of one parameter row up to date and shows it.
    void SyncParamRow(const QString& id, const QString& paramValue);
    // Deletes the rows the source's sync source shows and destroys the source.
    void RemoveCrossDS(const QString& id);
    // Destroys the source and shows the own service.
    void DropCrossDS(const QString& id);
    // Creates a source for the identifier and gives its position.
    int AddCrossDS(const QString& id, const QString& paramValue);

    int GetActiveIndex() const { return activeIndex_; }
    PCSet<PPEditDSEditableCrossTableDS>* GetCrossDSSet() const { return crossDS_.get(); }
    PPEditDSEditable* GetParamEditDS() const { return paramEditDS_; }
    QString GetParamName() const { return paramName_; }
    QString GetIDField() const { return idField_; }
    QString GetCrossERI() const { return crossERI_; }
    QString GetCrossAlias() const { return crossAlias_; }
    QString GetCrossFormat() const { return crossFormat_; }
    PPDomainDataSetSvr* GetOwnDataSetSvr() const { return PPEditDSEditable::GetDataSetSvr(); }
    PCStringList* GetWatchedFields() const { return watchedFields_.get(); }
    // A new service of the cross table's ERI (not retrieved).
    std::unique_ptr<PPDomainDataSetSvr> NewCrossService() const;
    // The editable data set at a 1-based text position of the manager; the text is parsed strictly.
    PPEditDSEditable* EditDSAt(const QString& position) const;
    // The identifier and the parameter of the parameter data set's current row, trimmed.
    void CurrentParamRow(QString& id, QString& paramValue) const;

private:
    // Destroys every source, the last first, and empties the set.
    void FreeSources();
    void DestroySource(int position);

    int activeIndex_ = -1;
    QString paramName_;
    QString paramExp_;
    QString idExp_;
    QString idField_;
    QPointer<QWidget> control_;
    PPEditDSEditable* paramEditDS_ = nullptr;                      // not owned
    std::unique_ptr<PCSet<PPEditDSEditableCrossTableDS>> crossDS_; // members destroyed by FreeSources
    std::unique_ptr<PCStringList> watchedFields_;
    QString crossERI_;
    QString crossAlias_;
    QString crossFormat_;
    PCPtr<PPEditDSEditableCrossTableEvent> listener_;
};

// The cross table's ear on its parameter data set: a new current row or a change of a watched
// field brings the row's source up to date, a deleted row drops its source.
class PPEditDSEditableCrossTableEvent : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditDSEditableCrossTableEvent(PPDomainDataSetSvr* service, PPEditDSEditableCrossTable* crossTable);

    void beforedataChange(QVField*) override {}
    void afterdataChange(QVField* field) override;
    void afterDeleteRec(const QString& id) override;
    void afterFieldChange(QVField* field) override;

private:
    void syncCurrentRow();
    PPEditDSEditableCrossTable* crossTable_; // not owned
};

// The cross table of one parameter row: its own service, pivoted from the rows fetched with the
// row's parameter value, and the synchroniser between it and the sync source.
class PPEditDSEditableCrossTableDS : public PCObject {
    Q_OBJECT

public:
    // "交叉表定义错误…" when the definition lacks CROSSTABLE or CROSSPARAM, PARAMNAME, the value
    // or SYNCEDITDSINDEX.
    PPEditDSEditableCrossTableDS(PPEditDSEditableCrossTable* crossTable, const XMLNode& node, const QString& id,
                                 const QString& paramValue);
    ~PPEditDSEditableCrossTableDS() override;

    // Fills the cross table from the sync source's rows of the identifier, once.
    void Synchronise();

    PPDomainDataSetSvr* GetDataSetSvr() const { return service_.get(); }
    PPEditDSEditable* GetSyncEditDS() const { return syncEditDS_; }
    PPDataSetSyncCrossTable* GetSync() const { return sync_.get(); }
    PPEditSvrEditDSEventListener* GetEditListener() const { return editListener_.get(); }
    int GetDirection() const { return direction_; }
    QString GetParamName() const { return paramName_; }
    QString GetParamValue() const { return paramValue_; }
    QString GetID() const { return id_; }
    bool GetSynchronised() const { return synchronised_; }

private:
    PPEditDSEditableCrossTable* crossTable_; // not owned
    PPEditDSEditable* syncEditDS_ = nullptr; // not owned
    quint8 direction_ = 0;
    QString paramName_;
    QString paramValue_;
    QString id_;
    std::unique_ptr<PPDomainDataSetSvr> service_;
    std::unique_ptr<PPEditSvrEditDSEventListener> editListener_;
    std::unique_ptr<PPDataSetSyncCrossTable> sync_;
    bool synchronised_ = false;
};
