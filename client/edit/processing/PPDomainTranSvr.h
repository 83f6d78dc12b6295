#pragma once
// The processing service of a sheet: menu and tool-bar commands of a page reach the processing
// requirement that their DOMAIN ERI names (made on first use, one per ERI however it is spelled),
// carrying the command's action. While any of its requirements runs, the service refuses every
// further command and the closing of its page. It has no window of its own: each requirement
// shows its own frame in the sheet's bottom panel.
#include "client/base/kernel/PPService.h"

class PPDomainTranIReq;

class PPDomainTranSvr : public PPService {
    Q_OBJECT

public:
    // sheet: the sheet the service belongs to (a PPSheetHost), one service per sheet.
    PPDomainTranSvr(PPEntity* entity, const QString& code, void* sheet);

    // Always true: a change of the selection is never refused here.
    bool EnvIDChanged(PPCommand* command, PPDataPack* packet) override;
    // The page may close when CanCloseAnswer is above 0.
    bool CanClose() override { return CanCloseAnswer() > 0; }
    // Errors stop here: they are logged and shown in the system message window.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override;
    void Idle() override {}

    // "正在由任务进行中，不能重复启动处理任务" while a requirement of the service is processing.
    virtual void CanProcessCommand();
    // 1 when no requirement is processing; otherwise "正在处理数据不能关闭" in a box and -1.
    int CanCloseAnswer();
    // The requirement of the ERI (compared trimmed, in any case), made through the entity's
    // factory on first use: "实体对象不存在" for an ERI of no entity, "无法建立需求对象:" + ERI
    // when nothing processing could be made of it.
    PPRequirement* GetRequirement(const QString& eri);

private:
    PPDomainTranIReq* busyRequirement() const;
};
