#pragma once
// The edit service ("EDIT"): saves and reads back one record of an edit form, a document made of
// several data sets (as a rule a header and its lines). The client's save packet is loaded into
// the edited data sets and written through one fixed pipeline inside the caller's transaction:
// scripts, status check, automatic numbers, duplicate checks, stamps, attachment files, the
// writes (header first, deletions last), post actions and conditions, the after-save steps, and a
// fresh read of the stored record.
//
// Server code writes records through it as well: construct it on the batch's connection for an
// edit ERI, set ActionCode, Retrieve ("-1" for a new record), change the rows of its data sets and
// Save, or hand it a save packet through SaveEditds.
#include "appserver/base/ASService.h"
#include "appserver/edit/ASEditDataSet.h"
#include "core/base/PCSet.h"

#include <QString>

#include <functional>
#include <memory>

class ASDataSetSvr;
namespace Json {
class Value;
}
class ASDataSvr;
struct ASEditFormDef;

// The data service of the record's entity (its tables, statuses and message adapters), made on
// the first use: a save needs it, a read never does, and building it costs as much as a data set.
class ASEditSvrDataSvr {
public:
    ASEditSvrDataSvr(ASDBConnection* connection, const QString& eri);
    ~ASEditSvrDataSvr();
    ASEditSvrDataSvr(const ASEditSvrDataSvr&) = delete;
    ASEditSvrDataSvr& operator=(const ASEditSvrDataSvr&) = delete;

    ASDataSvr* get() const;
    ASDataSvr* operator->() const { return get(); }
    bool made() const { return svr_ != nullptr; }

private:
    ASDBConnection* connection_;
    QString eri_;
    mutable std::unique_ptr<ASDataSvr> svr_;
};

class ASEditSvr : public ASService {
    Q_OBJECT

public:
    // The steps of a save that the modules above this one carry out (message adapters, posting):
    // each runs when installed and does nothing otherwise.
    using AfterSaveHook = std::function<void(ASEditSvr& editSvr)>;
    // Each setter answers the hook it replaced, so a caller can put it back.
    static AfterSaveHook setAfterSaveAdapterHook(AfterSaveHook hook);
    static AfterSaveHook setAfterSaveTranJZHook(AfterSaveHook hook);

    // Reads the edit definition; errors of the definition and of its data sets pass on.
    ASEditSvr(ASDBConnection* connection, const QString& eri);
    ~ASEditSvr() override;

    void LoadDef();
    // The edited data set at that position (0: the header); "List index out of bounds" outside.
    ASDataSetSvr* getDataSetByIndex(int index) const;
    // The edited data set whose DATASET element is at that zero-based position among all of
    // them; "错误索引" + index when it is not edited.
    ASDataSetSvr* GetDataSetSvrByDefIndex(int defIndex) const;
    ASEditDataSet* GetEditDataSetByDefIndex(int defIndex) const;
    // The DATASET element of the code and its DefIndex; "错误属性定义,编辑属性定义错误" + ERI
    // when the definition holds none.
    XMLNode GetDSNodeAndIndex(const QString& code, int& defIndex) const;
    // The edited data set of the code (trimmed, any case); none when it is not edited.
    ASEditDataSet* FindDataSet(const QString& code) const;
    int GetDataSetCount() const { return dataSets_.Count(); }
    ASEditDataSet* GetEditDataSet(int index) const { return dataSets_.Items(index); }

    // Runs the verb only: the scripts run at their places inside Save.
    void DoCommand(PCCommand* command, PCResult* result) override;
    void ExeCommand() override;

    QString SaveEditds(const QString& packet, bool post);
    void RestoreDS(const QString& packet);
    QString RetrieveRec(const QString& ids);
    void Retrieve(const QString& ids);
    // Every edited data set's rows as a values text under its code.
    QString GetAnswer() const;

    // ---- the record as a REST resource (ASEditSvrRest.cpp) ----
    // "add", "get" or "set" (trimmed, any case) of one record: ACTION (else "DEFAULT") becomes
    // ActionCode, PARAM the record ID, DATASETS the rows to write; the answer is the record as
    // stored afterwards. Runs inside the caller's transaction; every failure raises.
    int exeRestfulCommand(const QString& asOperation, const QString& asParams, QString& asResult);
    // The answer goes into the styled object when one is given and every text of it can be laid
    // out there, else into the tree.
    int exeRestfulCommandJson(const QString& asOperation, const QString& asParams, Json::Value& answer,
                              PCJsonStyledObject* styled = nullptr);
    void ExeRestful(const ASRestCall& call, Json::Value* json, QString* xml) override {
        if (json)
            exeRestfulCommandJson(call.operation, call.params, *json, call.styled);
        else
            exeRestfulCommand(call.operation, call.params, *xml);
    }
    // One DATASET per edited data set (CODE, ERI, FROM, COUNT, TOTAL, its rows).
    void toXML(const XMLNode& element);
    // Hands each DATASET child whose CODE names an edited data set to that data set's service.
    void fromXML(const XMLNode& element, bool appendAll, bool checkVersion);
    // The member DATASETS: one object per edited data set, as the data-set service writes a page.
    void toJSON(Json::Value& value);
    // The same member laid out into the object; false, with the object as it was, where some text
    // must go through the tree.
    bool toStyledJSON(PCJsonStyledObject& answer);
    // Does for the elements of the array DATASETS what fromXML does for DATASET children.
    void fromJSON(const Json::Value& value, bool appendAll, bool checkVersion);

    // ---- the save pipeline (ASEditSvrSave.cpp) ----
    void Save(bool post);
    bool CanUpdateRecords();
    // Under an action of TYPE "SIMPLE" the changed and deleted rows of a data set with an
    // employeeid must be the session employee's ("无权限执行此命令"); new rows are not checked.
    void CheckOwnRows();
    bool IsNewData() const { return FirstRecordStatus == 2; }
    void Update();
    void FillAutoValue();
    void CheckRepeat();
    void FillEditValue();
    static void SetEmptyFieldValue(ASDataSetSvr* dataSetSvr, const QString& fieldName, const PCVariant& value,
                                   bool onlyIfEmpty);
    void ExePostAction(const XMLNode& actions);
    void CheckPostCondition(const XMLNode& conditions);
    void AfterSaveAdapter();
    void AfterSaveTranJZ();

    // ---- propagation of changed keys (ASEditDataSet.cpp) ----
    void FieldChanged(int masterIndex, const QString& column, const QString& newValue, const QString& oldValue);
    void fillFirstDataSetValue();

    ASDataSvr* GetDataSvr() const { return dataSvr_.get(); }
    bool GetCheckStatus() const { return checkStatus_; }

    // Set by server callers that save without a command of their own.
    QString ActionCode;
    // Update status of the header's first row when the save began (2: a new document).
    qint8 FirstRecordStatus = 0;

private:
    // The step that writes the answer of the save just made into the result, taking the edited
    // data sets with it: the service has none left afterwards.
    std::function<void()> handOverAnswer(PCResult* result);
    void attachmentFiles();
    void prepareDataSvr();
    void workflowDefinitionSaved(const QString& ids);

    ASEditSvrDataSvr dataSvr_;
    // The data ERI the data service was made for just before this save's first statement, when
    // that is the one the first post action sets: that action has nothing to read anew.
    QString freshLockERI_;
    PCSet<ASEditDataSet> dataSets_{true};
    bool checkStatus_ = true;
    // What the edit definition says, read once per definition (LoadDef).
    std::shared_ptr<const ASEditFormDef> form_;
};
