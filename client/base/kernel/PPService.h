#pragma once
// Base of every client service: commands run under a re-entry guard with the workflow
// activity's steps around them; requirements it owns; registration with its sheet, which
// destroys it; packets broadcast between services.
#include "client/base/kernel/PPAttribute.h"
#include "core/base/PCSet.h"

#include <QString>

#include <memory>

class PPActivity;
class PPCommand;
class PPDataPack;
class PPRequirement;
class PPSheetHost;

class PPService : public PPAttribute {
    Q_OBJECT

public:
    // Registers with the sheet when the sheet takes services (a sheet service of exactly that
    // class; a subclass is ignored).
    PPService(PPEntity* entity, const QString& code, PPSheetHost* sheet);
    // Leaves its sheet, then destroys its activity and its requirements (the last first).
    ~PPService() override;

    // "没有发现指定的对象" for a requirement the service does not hold.
    virtual void CloseRequirement(PPRequirement* requirement);
    // Sets the command's enabled state (nothing here).
    virtual void UpdCommand(PPCommand* command);
    // Writes the selected record IDs into the packet (nothing here).
    virtual void PrepareSelectedIDs(PPDataPack* packet);
    virtual bool EnvIDChanged(PPCommand* command, PPDataPack* packet);
    // A workflow process message (kind 7) goes to the activity.
    virtual void BroadcastMsg(PPDataPack* packet);
    virtual bool CanClose();
    // The verbs of the service; called only through DoCommand.
    virtual void ExeCommand(PPCommand* command, PPDataPack* packet);
    virtual void Idle();
    virtual void SheetActive();
    virtual void SheetDeActive();
    virtual PPActivity* CreateActivity(const QString& attERI, const QString& actionCode);
    virtual void CheckActivity(PPCommand* command, PPDataPack* packet);
    virtual void CheckActivity(const QString& attERI, const QString& actionCode);
    virtual void RegisterServivce(PPSheetHost* sheet);
    virtual bool HasRequirement(const QString& eri);
    virtual bool HasReqAction(const QString& eri, const QString& actionCode);
    // Queues the service for its sheet's next idle moment; without a sheet nothing happens.
    virtual void Close();
    virtual void OpenTask(const QString& eri, const QString& actionCode, const QString& ids);
    virtual void OnCommand(const QString& eri, const QString& actionCode, const QString& ids, const QString& verb);
    // Runs the command unless one is running (a second one is dropped without error).
    virtual void DoCommand(PPCommand* command, PPDataPack* packet);

    // From now on the service destroys the requirement.
    void AddRequirement(PPRequirement* requirement);

    quint8 ServiceOption = 0;
    PPSheetHost* Sheet = nullptr; // not owned
    std::unique_ptr<PCSet<PPRequirement>> Requirements;
    // Lives inside another service's form: never handed out as the entity's service of its code.
    bool Embedded = false;
    std::unique_ptr<PPActivity> Activity;
    bool Executing = false;
};

// A service that shows a page.
class PPServiceVisible : public PPService {
    Q_OBJECT

public:
    PPServiceVisible(PPEntity* entity, const QString& code, void* sheet);

    virtual void PageActive() = 0;
    virtual void PageDeactive() = 0;
    virtual void Resize() = 0;
    virtual bool Closable();
    // Performs a pending resize once.
    void Idle() override;

    void SetActive(bool active);
    void SetParentControl(void* control) { ParentControl = control; }

    bool Active = false;
    bool ResizePending = false;
    void* ParentControl = nullptr; // the control hosting the page; not owned
};

// A service without a page.
class PPServiceAction : public PPService {
    Q_OBJECT

public:
    PPServiceAction(PPEntity* entity, const QString& code);

    virtual void RunAction() = 0;
};
