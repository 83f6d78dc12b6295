#pragma once
// Posting and un-posting of documents: the records selected on a page (or all of a date range)
// go to the server's posting service in one batch and one transaction; the server's lines come
// back numbered in the requirement's frame in the sheet's bottom panel, and after a run by
// selection the open pages hear the records' new state. The action's TRANMNGR element names the
// posting definition (ERI, ACTION); PROCESS and UNPROCESS give the frame's caption and title.
#include "client/edit/processing/PPDomainTranIReq.h"

#include <QDateTime>

#include <memory>

class PCLoginSession;
class PCValueList;
class PPBatchJob;
class TPPFrameInPanel_TranByDate;

class PPDomainTranReqJZ : public PPDomainTranIReq {
    Q_OBJECT

public:
    PPDomainTranReqJZ(PPEntity* entity, const QString& code, void* owner);
    // The frame leaves its panel first.
    ~PPDomainTranReqJZ() override;

    // "TrnProcess", "TrnUnprocess" (the selected records of the requirement's ERI), "TrnProcessWin",
    // "TrnUnprocessWin" (the frame with the date range); "任务正在处理中,不能重复启动任务" during
    // a run.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    bool EnvIDChanged(PPCommand* command, PPDataPack* packet) override;

    // Posting asks first when another user edits any of the records; No ends it.
    void ProcessByID(bool posting, const QString& ids);
    void GetProcessInfoByID(bool posting, const QString& ids);
    void ProcessByDate(bool posting, const QDateTime& begin, const QDateTime& end);
    void GetProcessInfoByDate(bool posting, const QDateTime& begin, const QDateTime& end);
    // Builds and runs the batch; its errors are logged and shown, never passed on.
    void ASynProcess(const QString& verb, const QString& ids, PCValueList* params);
    void ShowFrame();
    // The "~"-separated items numbered by position; blank items are left out but counted.
    void ShowMessageInFrame(const QString& text);
    // The state of the records of the last run by selection to every open page: "2" as given,
    // "1" as the server reads each record now.
    void broadcast(const QString& status);
    void ProcessSucess(QObject* results);
    void ProcessError(QObject* results);
    void Process(QObject* sender);
    void RetrieveInfo(QObject* sender);
    void CloseQuery(QObject* sender, bool& canClose);

    TPPFrameInPanel_TranByDate* GetFrame() const { return frame_.get(); }
    bool GetPosting() const { return posting_; }

protected:
    // The server's answers; virtual so that a test can stand in for the server.
    virtual QString ServerIsEditing(const QString& eri, const QString& ids);
    virtual int ServerGetStatus(const QString& eri, const QString& id);
    virtual void RunBatch(PPBatchJob& job);
    // The login session of the facade of the requirement's enterprise.
    virtual PCLoginSession* ServerSession();
    // Hands the packet to every open page of the requirement's enterprise.
    virtual void SendPacket(PPDataPack& packet);

private:
    QString firstResultText(QObject* results) const;
    void report(const std::exception& error) const;

    std::unique_ptr<TPPFrameInPanel_TranByDate> frame_;
    bool posting_ = true;
    int maxError_ = 1000;
    QString selectedIDs_;
    bool statusAfterRun_ = false; // the run in progress is one by selection that changes states
};
