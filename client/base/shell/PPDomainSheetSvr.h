#pragma once
// The service of a sheet window: the register of the services living on the sheet, their idle
// work, the queue of services that asked to be closed, and packets passed to all of them.
#include "client/base/kernel/PPSheetHost.h"

#include <QList>

class PCStringList;
class PPAttribute;
class TPPSheet;

class PPDomainSheetSvr : public PPSheetHost {
    Q_OBJECT

public:
    // window: the sheet window (not owned; it learns its service here); may be null.
    PPDomainSheetSvr(PPEntity* entity, const QString& code, TPPSheet* window);
    // Destroys the services still registered, the last first.
    ~PPDomainSheetSvr() override;

    TPPSheet* GetWindow() const { return window_; }

    // Only an object of exactly this class takes services (an object of a subclass does not).
    bool TakesServices() const override;
    void RegisterServcie(PPService* service) override;
    void UnRegisterService(PPService* service) override;
    int GetServiceCount() const;
    PPAttribute* GetServiceByIndex(int index) const;
    // Queues the service; it is destroyed at the next idle moment, never while it runs a command.
    void CloseService(PPService* service) override;
    // The sheet's idle moment: destroys the queued services (last queued first), then runs the
    // idle work of the registered ones in order.
    void AppIdleEvent();
    void BroadcastMsg(PPDataPack* packet) override;

private:
    TPPSheet* window_;                       // not owned
    std::unique_ptr<PCStringList> services_; // service code -> service (not owned by the list)
    QList<PPService*> closeQueue_;
};
