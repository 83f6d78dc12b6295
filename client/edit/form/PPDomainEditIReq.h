#pragma once
// The edit requirement: one record of an entity edited after the edit definition of its
// attribute. It owns the data-set manager, which Open reads from the definition's DATASETS (and
// the action's, which replace data sets of the same code), reads the definition's OPTION flags,
// and saves the record: the editable data sets packed into one server command, then reloaded
// from the server's answer. The frame and the layout belong to the concrete requirement.
#include "client/base/kernel/PPRequirement.h"
#include "client/edit/form/PPEditStatus.h"

#include <memory>

class PPDomainDataSetSvr;
class PPDomainEditSvr;
class PPEditDSMngr;
class QVField;
class QWidget;

class PPDomainEditIReq : public PPRequirement {
    Q_OBJECT

public:
    // owner: the edit service that raised the requirement (as a QObject), or null.
    PPDomainEditIReq(PPEntity* entity, const QString& code, void* owner);
    ~PPDomainEditIReq() override;

    virtual void OnFrameResize(QObject* sender) { Q_UNUSED(sender); }
    virtual void CreateFrame() = 0;
    virtual QWidget* GetFrame() = 0;
    // Drops the empty rows of the saved detail data sets: a row goes when every column of the
    // DELETE REQUIRECOL list (else REQUIREDCOLS) is empty; data set 0 keeps all its rows.
    virtual void BeforeSave();
    virtual void OnNewRec(bool addRow);
    virtual void RetrieveFormat();
    virtual void Resize() { OnFrameResize(nullptr); }
    // Reads the data sets of the definition and its OPTION once; a definition error leaves the
    // requirement without a manager.
    virtual void Open();
    virtual void SetEditStatus(PPEditStatus status);
    // The PRSAVERULES of every editable data set: each ITEM's EXPRESSION must hold (on every row
    // with EACH, else on the current one); a broken rule raises its MESSAGE filled from the row,
    // or with CONFIRM asks whether to save anyway (No ends the save without a message).
    virtual void Verify();
    virtual void Idle();
    // The owning service's page came to the front or left it.
    virtual void OnPageActive() {}
    virtual void OnPageDeactive() {}
    // The record saved in one server command (the id is not used: the packet carries the rows),
    // then the saved data sets reloaded from the answer. Errors go to the caller with the data
    // sets as they stood.
    virtual void SaveRec(const QString& id, bool post);

    PPEditDSMngr* getEditDSMngr() const { return manager_.get(); }
    int GetEditdsCount() const;
    int GetBrowsedsCount() const;
    PPDomainDataSetSvr* GetEditdsByIndex(int i) const;
    PPDomainDataSetSvr* GetBrowsedsByIndex(int i) const;
    // The rights of the current user allow the verb on this requirement's action.
    bool hasCommandRight(const QString& verb) const;
    // The text the save sends: for each saved editable data set its rows, "__" + code its
    // parameters and "__NULLVALUE__" + code its emptied large fields.
    QString MakeSavePacket() const;

    bool GetLocalMenu() const { return localMenu_; }
    bool GetSaveAndNew() const { return saveAndNew_; }
    bool GetModifyAtOnce() const { return modifyAtOnce_; }

protected:
    PPDomainEditSvr* editSvr() const;
    // The data sets and their listeners go before the frame that holds their controls.
    void DropManager() { manager_.reset(); }

private:
    bool localMenu_ = false;
    std::unique_ptr<PPEditDSMngr> manager_;
    bool saveAndNew_ = false;
    bool modifyAtOnce_ = false;

    // ---- field changes ----
public:
    // Called in every field change of an editable data set after the computed columns; nothing
    // here.
    virtual void OnFieldChange(int index, QVField* field) {
        Q_UNUSED(index);
        Q_UNUSED(field);
    }
};
