#pragma once
// The edit requirement: one record of an entity edited after the edit definition of its
// attribute. It owns the data-set manager, which Open reads from the definition's DATASETS (and
// the action's, which replace data sets of the same code), reads the definition's OPTION flags,
// and saves the record: the editable data sets packed into one server command, then reloaded
// from the server's answer. The frame and the layout belong to the concrete requirement.
#include "client/base/kernel/PPRequirement.h"
#include "client/edit/form/PPEditStatus.h"
#include "core/base/XMLNode.h"

#include <memory>

class PCValueList;
class PPDataPack;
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
    // A packet broadcast to the owning service; nothing here.
    virtual void BroadcastMsg(PPDataPack* pack) { Q_UNUSED(pack); }
    // The record shown was deleted elsewhere and the form is about to be emptied; nothing here.
    virtual void BeforeRecDeleted() {}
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

    // A change of a field of an editable data set (none: the row as a whole).
    virtual void OnEditdsDataChange(PPDomainDataSetSvr* service, QVField* field) {
        Q_UNUSED(service);
        Q_UNUSED(field);
    }
    void EditdsDataChange(PPDomainDataSetSvr* service, QVField* field) {
        if (field)
            OnEditdsDataChange(service, field);
    }

    // ---- the definition's look-ups ----
    // The child of editable data set i's definition element, none when it has none.
    XMLNode GetDistinctColsNode(int i) const;
    XMLNode GetComputerColsNode(int i) const;
    XMLNode GetFieldsColsNode(int i) const;
    XMLNode GetRoleDefNode(int i) const; // RULES
    XMLNode GetDeleteDefNode(int i) const;
    // The ATTENDEE of ATTENDEES whose CODECOL is the column.
    XMLNode GetAttendeeColsNode(int i, const QString& column) const;
    // The RULE whose "~"-list CODE holds the column.
    XMLNode GetRuleDefNode(int i, const QString& column) const;
    // EXPRESSION and MESSAGE of the first child of RULES whose whole CODE is the column.
    QString GetColRules(int i, const QString& column) const;
    QString GetColRulesMsg(int i, const QString& column) const;
    XMLNode GetReComputerColsNode() const;
    // The record's PRINT among those of DATASETS.EDITDS (the action's DATASETS, else the
    // attribute's): the one whose CON holds, or which has a NAME; the user chooses among several
    // ("选择打印格式"); a PRINT with neither ends the search as the answer. None when none fits.
    XMLNode GetPrintdsNode();
    // The first PRINT of DATASETS.BROWSEDS.
    XMLNode GetHisPrintdsNode() const;
    // Browse data set i lists the record history: it takes no PARAMSOURCE.
    bool IsHistoryBrowseds(int i) const;
    // The history (browse data set 0) of the "~"-joined IDs, given as one parameter "1,2,3";
    // blank IDs empty it.
    virtual void OnRetrieveHistory(const QString& ids);
    // The browse data sets marked SAVEFRESH fetched again.
    virtual void FreshBrowseDS();
    // The history newest first: "<update table>.modifytime desc" after the order it had; a
    // list without an update table keeps its order.
    virtual void SetBrowseOrder();

    // ---- defaults of a new record ----
    // The definition's default column values of editable data set i (DEFAULTCOLVALUES of the
    // action, else of the attribute's DATASETS: the first DATASET of the data set's code, its
    // COLVALUES "column=expression~…") written into the data set's current row, each evaluated
    // over that data set.
    virtual void OnDSNewRow(int i);
    // A column's value in the last record: for data set 0 the newest record of the history
    // (browse data set 0), trimmed; empty without one.
    virtual QString SetLastRecordValue(int i, const QString& column);
    // The user's own defaults: one login parameter "<ENTITYCODE>_COLVALUE" holding the values
    // "DS<i+1>_<COLUMN>" and "PRINTFORMAT". Loading an empty parameter keeps what is held.
    void LoadDefaultColValue();
    void SaveDefaultColValue();
    QString GetLocalDefaultColValue(int i, const QString& column) const;
    void SetLocalDefaultColValue(int i, const QString& column, const QString& value);
    QString GetDefaultPrintFormat() const;
    void SetDefaultPrintFormat(const QString& format);
    // The key of what is kept for this form: the owning service's ERI, "__" and this
    // requirement's ERI, every "." made "_".
    QString GetPathName() const;

    // ---- copying records and record templates ----
    // The record as one text: a values list with one entry per editable data set (its code),
    // each holding the data set's table packet, also of the data sets that are not saved.
    QString ExportToStr();
    // Empties the record and fills the saved editable data sets from such a text, leaving out the
    // columns a paste does not copy and writing the automatic-number defaults; the controls (and,
    // unless DATASETS PASTE EVENT is "TRUE", the data-set events) are off meanwhile.
    // "无法导入空内容" for a blank text.
    void ImportFromStr(const QString& text);
    // The copy kept in the marketplace under the path name, for forms of the same service and
    // requirement only.
    void CopyRecord();
    bool CanPast() const;
    void PastRecord();
    // A template file: the path name on the first line, the record's text after it (GB18030,
    // CR LF). Reading refuses an empty file ("文件内容为空，无法导入数据") and one written by
    // another form ("文件内容不符合要求"); a file that cannot be read or written raises.
    void ExportTemplate(const QString& fileName);
    void ImportTemplate(const QString& fileName);

    bool GetLocalMenu() const { return localMenu_; }
    bool GetSaveAndNew() const { return saveAndNew_; }
    bool GetModifyAtOnce() const { return modifyAtOnce_; }

protected:
    PPDomainEditSvr* editSvr() const;
    // The data sets and their listeners go before the frame that holds their controls.
    void DropManager() { manager_.reset(); }

private:
    QString defaultsParamName() const;
    XMLNode editdsChild(int i, const QString& name) const;
    XMLNode dataSetsSection(const QString& section) const;

    std::unique_ptr<PCValueList> userDefaults_;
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
