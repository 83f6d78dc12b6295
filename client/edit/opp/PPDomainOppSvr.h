#pragma once
// The operation plan's service: one plan on a tab page of the sheet, its requirement
// (PPDomainOppIReq) opened by the first command that comes from elsewhere, and the plan's verbs
// (prefix "Opp") carried out on it. The page shows the menu "_PP.OPP.REQMTB" while it is active;
// the scheduler's messages are listed, numbered on, on its message tab.
#include "client/base/kernel/PPOwned.h"
#include "client/base/kernel/PPService.h"
#include "client/edit/form/PPEditStatus.h"
#include "client/edit/opp/TPPFrameDomainOpPlan.h"

#include <QPointer>

class PPDomainOppIReq;
class PPSheetHost;
class QWidget;

class PPDomainOppSvr : public PPServiceVisible {
    Q_OBJECT

public:
    // sheet: the sheet host the page opens on; "无法打开Frame界面" when it gives no page.
    PPDomainOppSvr(PPEntity* entity, const QString& code, void* sheet);
    ~PPDomainOppSvr() override;

    void UpdCommand(PPCommand* command) override;
    void PrepareSelectedIDs(PPDataPack*) override {}
    bool EnvIDChanged(PPCommand*, PPDataPack*) override { return true; }
    void BroadcastMsg(PPDataPack*) override {}
    // False (the page stays) when the user cancels the question whether to save the tasks.
    bool CanClose() override;
    // A command from elsewhere opens the plan of its DOMAIN ERI and ACTION ("错误命令格式" without
    // them) once and brings the page to the front; then the verb runs on the plan
    // ("无法创建需求对象" while there is none).
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    void PageActive() override;
    void PageDeactive() override;
    // The indicators' grids.
    void Resize() override;

    void SetEditStatus(PPEditStatus status);
    PPEditStatus GetEditStatus() const;
    // Opens the plan and fills the page; later calls do nothing.
    void OpenReq(const QString& eri, const QString& action);
    // The scheduling: the scheduler's messages listed and its outcome in a box.
    void Caculate();
    // Each non-empty item of the "~"-separated text, trimmed, as a line numbered on from the
    // lines there; the message tab comes to the front.
    void ShowMessage(const QString& text);

    PPDomainOppIReq* GetRequirement() const { return req_; }
    TPPFrameDomainOpPlan* GetFrame() const { return frame_.get(); }
    QWidget* GetTabSheet() const { return sheet_; }

private:
    void exeVerb(PPCommand* command);

    QPointer<PPSheetHost> host_; // not owned
    QPointer<QWidget> sheet_;    // the sheet's page; the sheet gives it back when it closes
    PPOwned<TPPFrameDomainOpPlan> frame_;
    PPDomainOppIReq* req_ = nullptr; // the service's requirement, destroyed with it
};
