#pragma once
// The compact record editor that other panels embed: one action of an edit definition (an ERI
// and an action code), one data-set service per edit data set of that definition, and the
// record's edit state. It opens, creates, modifies, clears and saves the record, checks columns
// while the user types (rules, duplicates, lookups, computations) and checks the record before
// it is saved. It has no service, no layout and no frame: its owner binds the data-set services
// to its own controls and follows the state through onStatusChange.
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/edit/form/PPEditStatus.h"
#include "core/base/PCObject.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"

#include <functional>
#include <memory>
#include <vector>

class PCActionDef;
class PCAttributeDef;
class QVField;
class QVTable;

class PPEditor : public PCObject {
    Q_OBJECT

public:
    // Without an ERI the editor reads no definition: its data sets are those handed to
    // AddDataSetSvr (not owned).
    PPEditor(QObject* owner = nullptr, const QString& eri = QString(), const QString& actionCode = QString());
    ~PPEditor() override;

    void Load();
    void UnLoad();
    // The first, empty retrieval; the status stays 0.
    void InitialData();

    int GetCount() const { return int(dataSets_.size()); }
    // The service of data set n (from 0); null beyond the last.
    PPDomainDataSetSvr* GetDataSetSvr(int n) const;
    void AddDataSetSvr(PPDomainDataSetSvr* service);
    // The position of the data set whose rows these are; -1 for none of the editor's.
    int DataSetIndex(const QVTable* rows) const;
    int DataSetIndexOfSvr(const PPDomainDataSetSvr* service) const;
    QString GetDataSetCode(int n) const;
    // The data set's node (the action's own DATASET, else the attribute's): "错误属性定义" when
    // neither list has one at that position.
    XMLNode GetDSNode(int n) const;
    // A child of data set n: the action's, else the attribute's; a null node when neither has it.
    XMLNode GetDefNode(int n, const QString& child) const;
    bool DSReadOnly(int n) const;
    QString GetFirstFocusColOfDS(int n) const;
    // Trimmed, non-empty items of EDITABLECOLS / REQUIREDCOLS of data set n.
    QStringList EditableCols(int n) const;
    QStringList RequiredCols(int n) const;

    void OpenRec(const QString& id);
    void NewRec();
    void ModifyRec();
    void ClearRec();
    void SaveRec();
    void SetEditStatus(PPEditStatus status);
    PPEditStatus GetEditStatus() const { return status_; }
    // A modified new or changed record asks "是否保存数据?": Cancel answers false.
    bool CanChangeStatus();
    bool GetModified();
    // The record IDs of data set 0 while viewing or modifying; empty otherwise.
    QString GetCurID();
    // "name=value~name=value": default values of new rows of data set n (or of the data set of
    // that code; an unknown code stores values no data set uses).
    void SetDefaultValue(int n, const QString& items);
    void SetDefaultValue(const QString& code, const QString& items);
    void Resize();
    // Initialises a row appended to one of the editor's data sets.
    void NewRecord(QVTable* rows);

    // ---- column events and checks ----
    // Hooks the editable columns and the new-row event of data set n, of all when n <= 0.
    void RedirectEvents(int n);
    void EventAfterRetrieve(QObject* sender);
    void FieldChange(QVField* field);
    QString ColRules(int n, const QString& column) const;
    void CheckRules(int n, QVField* field);
    void CheckRepeat(int n, QVField* field);
    void CheckCompute(int n, QVField* field);
    // Every data set has rows and every required column of new or changed rows is filled.
    void Verify();

    // ---- lookup columns ----
    XMLNode AttendeeColNode(int n, const QString& column) const;
    QString GetAttendeeCols(int n) const;
    void EnablePromptButton(int n);
    void PrepareAttendeeParams(int n, QVField* field, PCValueList* parameters, QString& eri, QString& action,
                               PCValueList* results, QString& codeParam, bool& autoRefresh);
    void CheckAttendee(int n, QVField* field);
    bool PromptFromSelection(int n, const QString& column, QString& value);
    void Prompt(int n, const QString& column, QString& value);
    void DataSetAttendeePrompt(PPDomainDataSetSvr* service, const QString& column, QString& value);

    std::function<void(PPEditor*, PPEditStatus)> onStatusChange;
    std::function<void(PPEditor*, PPDomainDataSetSvr*, QVField*)> onFieldChanged;

    const QString& GetERI() const { return eri_; }
    const QString& GetActionCode() const { return actionCode_; }
    const QString& GetIDParamCode() const { return idParamCode_; }
    PCValueList* GetDefaultValues() const { return defaultValues_.get(); }

private:
    struct DataSet {
        QString code;
        PPDomainDataSetSvr* service;
        std::unique_ptr<PPDomainDataSetSvr> owned; // null for a service handed in
    };
    XMLNode attributeDataSet(int n) const;
    XMLNode actionDataSet(int n) const;
    [[noreturn]] void definitionError() const;
    [[noreturn]] void fail(const QString& message) const;
    void hookField(QVField* field);
    // The editable data sets take their rows for editing (statuses 1 and 2).
    void openForEditing();

    PCAttributeDef* attDef_ = nullptr;
    PCActionDef* actionDef_ = nullptr;
    QString eri_;
    QString actionCode_;
    QString idParamCode_;
    PPEditStatus status_ = psNone;
    std::vector<DataSet> dataSets_;
    std::unique_ptr<PCValueList> defaultValues_;
};
