#pragma once
// The audit panel of one business record: the audit records that exist for it under the
// requirement's action, a form in which the user enters a result, a reason and a detail for a new
// audit record or changes an open one, and the OK action on an audit record (or its cancel once it
// is done). Every change is one command to the server's audit service "ASTProcessSvr"; its answer
// brings back the record's audit rows ("_AUDITDS"), the business record ("_TRANDS") and whether a
// new audit record may be made ("_CANNEW"), which the panel then shows. The action's PROCESS
// element (RESULTS, OK, CANCEL, ENTITY with DATASET and ATTENDEE, SOURCE, DETAIL) describes it.
//
// The buttons that xstatus enables are a convenience: the audit service has to check the login,
// the action's right and the record's data area itself.
#include "client/edit/form/PPEditStatus.h"
#include "client/edit/processing/PPDomainTranIReq.h"
#include "core/base/XMLNode.h"

#include <memory>

class PCLoginSession;
class PCResult;
class PCStringList;
class PCValueList;
class PPBatchJob;
class PPDataSetEventListener;
class PPDomainDataSetSvr;
class QVField;
class TPPFrameInPanel_TProcess;

class PPDomainTranReqTProcess : public PPDomainTranIReq {
    Q_OBJECT

public:
    // The panel's own edit state beside the shared ones: the record has no audit record to show.
    static constexpr PPEditStatus psNoAudit = 4;

    PPDomainTranReqTProcess(PPEntity* entity, const QString& code, void* owner);
    // The data sets leave their grids before they go; the frame leaves its panel.
    ~PPDomainTranReqTProcess() override;

    // Builds the panel for the action: "错误属性定义,必须有结果选项" without PROCESS.RESULTS,
    // "错误属性定义" and the element's name for any other element the panel needs.
    void SetActionCode(const QString& actionCode) override;
    void SetProcessing(bool processing) override;
    // "TRNAUDIT" retrieves the audit information of the first of the packet's records; every
    // verb shows the frame. "任务正在处理中,不能重复启动任务" while processing.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    bool EnvIDChanged(PPCommand* command, PPDataPack* packet) override;

    // The first of the "~"-separated IDs becomes the current record; "必须提供操作记录" for none.
    void RetrieveAuditInfo(const QString& ids);
    // Sends the form; false when it is incomplete ("输入不完全", the focus on the control) or
    // the request could not be sent. Without changes it only reloads.
    bool Save();
    // One request of the current operation; its errors are logged and shown, never passed on.
    void ASynProcess(PCValueList* values);
    void AfterRetrieveInfo(PCResult* result);
    // The current audit record in the form (nothing when no row has its ID).
    void OpenRec();
    // The audit data set on the row of the current audit ID; past the end without one.
    void SetCurRec();
    // The current audit record's xstatus; "没有发现当前记录" without one.
    int CurAuditStatus();
    void SetEditStatus(PPEditStatus status);
    void ClearData();
    // Whether the shown record may be left: asks to save changes of a new or changed record.
    bool CanCloseRec();
    // Makes the frame once; every time it is put into the sheet's bottom panel and activated.
    void ShowFrame();
    XMLNode GetResultNodeByName(const QString& name) const;
    XMLNode GetResultNodeByID(const QString& id) const;
    void ProcessSucess(QObject* results);
    void ProcessError(QObject* results);

    // The frame's handlers.
    void OnFrameTranInfo(QObject* sender);
    void OnFrameFresh(QObject* sender);
    void OnFrameOk(QObject* sender);
    void OnFrameNew(QObject* sender);
    void OnFrameSave(QObject* sender);
    void OnFrameDelete(QObject* sender);
    void OnFrameRetrieve(QObject* sender);
    void OnFramePrint(QObject* sender);
    void OnFrameOpen(QObject* sender);
    void OnContentChange(QObject* sender);
    void OnResultChange(QObject* sender);
    void OnSourceChange(QObject* sender);
    void FrameKeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift, bool& handled);
    void OnFrameCloseQuery(QObject* sender, bool& canClose);
    // A row of the search data set opened: its audit record and business record shown.
    void DblClickRecord(PPDomainDataSetSvr* sender, QVField* field);

    TPPFrameInPanel_TProcess* GetFrame() const { return frame_.get(); }
    PPDomainDataSetSvr* GetAuditDataSet() const { return auditDataSet_.get(); }
    PPDomainDataSetSvr* GetFindDataSet() const { return findDataSet_.get(); }
    PPDomainDataSetSvr* GetTranDataSet() const { return tranDataSet_.get(); }
    PPEditStatus GetEditStatus() const { return editStatus_; }
    QString GetCurRecordID() const { return curRecordID_; }
    QString GetCurAuditID() const { return curAuditID_; }
    QString GetCurOperation() const { return curOperation_; }
    bool GetCanNew() const { return canNew_; }
    bool GetModified() const { return modified_; }

protected:
    // The search data set's condition dialog; virtual so that a test can answer it.
    virtual QString PromptConditions(PPDomainDataSetSvr* dataSet);
    // The login session of the facade of the requirement's enterprise.
    virtual PCLoginSession* ServerSession();

private:
    XMLNode processNode(const char* path) const;
    std::unique_ptr<PPDomainDataSetSvr> makeAuditDataSet(const QString& eri, const XMLNode& def) const;
    void dropDataSets();
    void report(const std::exception& error) const;
    // The text of the formula on the data set's current record.
    static QString textOf(PPDomainDataSetSvr* dataSet, const QString& formula);
    void sendOperation(const char* operation, PCValueList* values);
    // The controls of the status, the modified flag left as it is.
    void applyStatus(PPEditStatus status);

    QString curOperation_;
    QString curRecordID_;
    QString curAuditID_;
    QString tranExpression_;
    QString sourceExpression_;
    QString okCaption_ = QStringLiteral("确定(&K)");
    QString cancelCaption_;
    std::unique_ptr<PCStringList> auditIDs_;
    PPEditStatus editStatus_ = psNone;
    bool canNew_ = false;
    bool modified_ = false;
    bool failed_ = false; // the last request ended in its error callback
    QString printFormat_;
    std::unique_ptr<TPPFrameInPanel_TProcess> frame_;
    std::unique_ptr<PPDomainDataSetSvr> auditDataSet_;
    std::unique_ptr<PPDomainDataSetSvr> findDataSet_;
    std::unique_ptr<PPDomainDataSetSvr> tranDataSet_;
    std::unique_ptr<PPDataSetEventListener> findListener_; // the search grid's double clicks
};
