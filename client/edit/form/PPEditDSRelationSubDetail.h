#pragma once
// A master-detail relation of an edit form (RELATIONS/RELATION TYPE "SUBDETAIL"): the detail data
// set shows only the rows of the master's current row (and the rows whose key is still empty),
// a new detail row takes the master row's identifier, the detail rows of a deleted master row go
// with it, and a master row reached while the record is edited gets a first detail row. Two
// data-set listeners, one on each side, drive it.
//
// The identifiers of new rows do not exist until the server stores them; so that a detail row
// can name its new master row, a new row of either side whose key is the data set's generated
// column gets a temporary negative identifier (one below the smallest in the data set). The
// server's save replaces it, in the row and in the rows that refer to it, by the stored one.
#include "client/base/dataset/PPDataSetEventListener.h"
#include "core/base/PCObject.h"
#include "core/base/XMLNode.h"

#include <memory>
#include <optional>

class PPEditDS;
class PPEditDSMngr;
class PPEditDSRelationSubDetail;

// Follows the master: its row changes, additions and deletions.
class PPEditDSRelationSubDetailMasterListener : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditDSRelationSubDetailMasterListener(PPEditDSRelationSubDetail* relation, PPDomainDataSetSvr* service);
    void dataChange(QVField* field) override;
    void afterDeleteRec(const QString& id) override;
    void onNewRecord() override;
    void afternewRecord(const QString& id) override;

private:
    PPEditDSRelationSubDetail* relation_; // not owned
};

// Follows the detail: its new rows.
class PPEditDSRelationSubDetailSubListener : public PPDataSetEventListener {
    Q_OBJECT

public:
    PPEditDSRelationSubDetailSubListener(PPEditDSRelationSubDetail* relation, PPDomainDataSetSvr* service);
    void onNewRecord() override;
    void afternewRecord(const QString& id) override;

private:
    PPEditDSRelationSubDetail* relation_; // not owned
};

class PPEditDSRelationSubDetail : public PCObject {
    Q_OBJECT

public:
    // RELFIELDS "detail key=master key", MASTERINDEX with MASTERTYPE/MASTERISEDITOR, DSINDEX with
    // ISEDITOR (indices counted from 1, each kind apart); an index outside its data sets fails in
    // the set, a text that is not a number is the conversion's error.
    PPEditDSRelationSubDetail(PPEditDSMngr* manager, const XMLNode& node);
    ~PPEditDSRelationSubDetail() override;

    // "(key =  id) or (key  is null) " on the detail, only when it differs from the one in force;
    // any failure is "明细数据集过滤条件制定错误".
    virtual void SetDetailFilter(int masterID);
    // Both listeners on or off; the master goes to its first row.
    virtual void SetEnabled(bool on);
    virtual void OnMasterAdded(int masterID);
    // The detail rows of the master row (and those without a key) are deleted, the filter kept.
    virtual void OnMasterDeleted(int masterID);
    // Re-filters the detail (not during a save) and, while the record is new or modified, adds a
    // first detail row to a master row without any.
    virtual void OnMasterChanged(int masterID);
    // The new detail row takes the master's identifier; without a master row it is deleted.
    virtual void OnDetailAdded(int detailID);

    // A record was loaded: the detail follows the master's current row, which counts as reached
    // (the record brought its own detail rows).
    void OnMasterLoaded();
    // A new master row is being made: whatever row it shows next counts as reached.
    void ForgetMasterRow();
    // The data set's row being inserted gets a temporary identifier when its key is the generated
    // column and still empty.
    static void AssignTemporaryID(PPEditDS* dataSet);

    PPEditDSMngr* GetManager() const { return manager_; }
    PPEditDS* GetMaster() const { return master_; }
    PPEditDS* GetDetail() const { return detail_; }
    QString GetDetailKeyField() const { return detailKeyField_; }
    QString GetMasterKeyField() const { return masterKeyField_; }
    bool GetBusy() const { return busy_; }
    // The master's current record identifier as a number, 0 when it is empty.
    int MasterCurrentID() const;

private:
    PPEditDS* master_ = nullptr; // not owned
    PPEditDS* detail_ = nullptr; // not owned
    PPEditDSMngr* manager_;      // not owned
    bool busy_ = false;
    std::optional<int> followed_; // the master row the detail last followed
    QString detailKeyField_;
    QString masterKeyField_;
    std::unique_ptr<PPEditDSRelationSubDetailMasterListener> masterListener_;
    std::unique_ptr<PPEditDSRelationSubDetailSubListener> detailListener_;
};
