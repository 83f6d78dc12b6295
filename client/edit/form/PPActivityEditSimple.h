#pragma once
// The workflow activity of an edit form whose action's TYPE is "SIMPLE": a finished task (state
// other than 1) may no longer be taken into modify, and opening the task opens its document.
#include "client/base/kernel/PPActivity.h"

class PPDomainEditSvr;

class PPActivityEditSimple : public PPActivity {
    Q_OBJECT

public:
    PPActivityEditSimple(PPDomainEditSvr* service, const QString& attERI, const QString& actionCode);

    PPDomainEditSvr* getEditSvr() const;

    // The base's step first (rights of the action, the before-scripts, the server's step), then
    // "任务已经完成不能编辑" for "EdtModify" once the task is finished.
    void BeforeInstCommand(PPCommand* command, PPDataPack* packet) override;
    // "EdtModify" is off while the task is finished; everything else stays on.
    bool EnvIDChanged(PPCommand* command, PPDataPack* packet) override;
    // The task kept, then its document opened ("EdtOpen", in modify when allowed).
    void OpenTask(const QString& taskID) override;
    // A process message of this activity applied tells the menus the record again.
    void BroadcastMsg(PPDataPack* packet, bool& handled) override;
};
