#pragma once
// What the browser service asks of a browser requirement: one opened view with its frame,
// caption and activation, and the page's commands, idle ticks, resizes, selections and packets
// passed on to it.
#include "client/base/kernel/PPRequirement.h"

#include <QString>

class PPCommand;
class PPDataPack;
class PPDomainBrowserSvr;
class QWidget;

class PPDomainBrowserIReq : public PPRequirement {
    Q_OBJECT

public:
    // service: the PPDomainBrowserSvr that opens the view (not owned).
    PPDomainBrowserIReq(PPEntity* entity, const QString& code, void* service) : PPRequirement(entity, code, service) {}

    PPDomainBrowserSvr* GetBrowserSvr() const { return static_cast<PPDomainBrowserSvr*>(Owner); }

    virtual QWidget* GetFrame() = 0;
    virtual QString GetCaption() = 0;
    virtual void SetActive(bool active) = 0;
    virtual void Idle() = 0;
    virtual void OpenView(const QString& eri, const QString& action) = 0;
    virtual void ExeCommand(PPCommand* command, PPDataPack* packet) = 0;
    virtual void UpdCommand(PPCommand* command) = 0;
    // Negative: must not close.
    virtual int CanClose() = 0;
    virtual void Resize() = 0;
    virtual void PrepareSelectedIDs(PPDataPack* packet) = 0;
    virtual void BroadcastMsg(PPDataPack*) {}

    // Read by the service's activation; nothing sets it here.
    bool Active = false;
};
