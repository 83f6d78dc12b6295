#pragma once
// One editable data set of an edit form: it reads the options and children of its DATASET node
// (alias and display format, the editable, required, lookup and device columns, automatic
// numbers, the columns a paste leaves alone, and the behaviour objects the node asks for), owns
// the data-set service of its ERI, and answers the edit form about its state: whether it may be
// edited, whether it is saved, whether the required columns of its row are filled, which field
// takes the focus on a new record.
#include "client/edit/form/PPEditDS.h"
#include "client/edit/form/PPEditStatus.h"

class PCStringList;
class PPBarCodeFieldSetter;
class PPEditDSEditableAutoNumberColumn;
class PPEditDSEditableColModitor;
class PPEditDSEditableColor;
class PPEditMngrColEnterListener;
class PPEditReadOnlyStatusManager;

class PPEditDSEditable : public PPEditDS {
    Q_OBJECT

public:
    PPEditDSEditable(PPEditDSMngr* manager, int index, const XMLNode& node);
    ~PPEditDSEditable() override;

    // The manager's node of this code.
    XMLNode GetDefNode() override;
    // The options, the column lists and the behaviour objects; the service exists afterwards.
    // "错误属性定义,没有编辑数据集的别名或格式" (kind 3) when ALIAS or FORMAT is blank.
    void LoadDef(const XMLNode& node) override;

    virtual bool GetSaveToDB() const { return saveToDB_; }
    virtual bool GetEditable() const { return editable_; }
    // The columns without rows: the record-ID parameter "-1", retrieved; prompt buttons on the
    // lookup and device columns, the required columns marked.
    virtual void RetrieveFormat();
    // 0 empties the rows and is read-only as 3; 1 and 2 make an editable data set writable (2 on
    // an empty one leaves it in edit state); a read-only data set keeps its state.
    virtual void SetEditStatus(PPEditStatus status);
    // Empties the rows unless a relation added one already, then adds a first row when asked,
    // editable, inserting allowed, no row added yet and no HASRELATION.
    virtual void OnNewRec(bool addRow);
    // NEWRECFOCUSFIELD, else the first editable column, else the first field.
    virtual QString GetNewRecFocusField();
    virtual void SetNewRowAdded(bool added) { newRowAdded_ = added; }
    virtual bool GetNewRowAdded() const { return newRowAdded_; }
    // False at the first blank required column of the current row (made the current column when
    // focus is asked).
    virtual bool CanBePos(bool focus);
    virtual void FocusNewRecField();
    virtual void Idle() {}
    // 1, 2, 3 … into "xh", in the grid's order with EDITSORT, else in stored order.
    virtual void RenumberRows();
    // Every row takes the defaults of the automatic-number columns.
    void SetAutoNumberDefaults();

    PCStringList* getEditableCols() const { return editableCols_.get(); }
    PCStringList* getRequiredCols() const { return requiredCols_.get(); }
    PCStringList* getAttendeeCols() const { return attendeeCols_.get(); }
    PCStringList* getDeviceCols() const { return deviceCols_.get(); }
    PCSet<PPEditDSEditableAutoNumberColumn>* getAutoNumberCols() const { return autoNumberCols_.get(); }
    // The columns a paste does not copy, "~"-joined: the system columns, PASTEEXCEPTION, and the
    // automatic-number columns with a default.
    QString GetPasteException() const { return pasteException_; }
    QString GetNewRecFocusFieldDef() const { return newRecFocusField_; }
    bool GetNoRowSave() const { return noRowSave_; }
    bool GetEditSort() const { return editSort_; }
    bool GetHasRelation() const { return hasRelation_; }

private:
    std::unique_ptr<PCStringList> editableCols_;
    std::unique_ptr<PCStringList> requiredCols_;
    std::unique_ptr<PCStringList> attendeeCols_;
    std::unique_ptr<PCStringList> deviceCols_;
    std::unique_ptr<PCSet<PPEditDSEditableAutoNumberColumn>> autoNumberCols_;
    std::unique_ptr<PCSet<PPEditDSEditableColModitor>> colModitors_;
    std::unique_ptr<PCSet<PPBarCodeFieldSetter>> barCodeSetters_;
    std::unique_ptr<PPEditMngrColEnterListener> colEnterListener_;
    std::unique_ptr<PCSet<PPEditDSEditableColor>> colors_;
    std::unique_ptr<PCSet<PPEditReadOnlyStatusManager>> readOnlyStatus_;
    QString newRecFocusField_;
    bool noRowSave_ = false;
    bool editable_ = true;
    bool saveToDB_ = true;
    bool editSort_ = false;
    bool hasRelation_ = false;
    bool newRowAdded_ = false;
    QString pasteException_;
};
