#pragma once
// Base of the objects that hear the life of the edited record from the data-set manager: status
// changes, a new record, load, save, modify, refresh, the close question, the new-record
// permission and the commands run on the requirement. Each registers with the manager when made
// (the manager becomes its owner) and leaves it when destroyed; the order of registration is the
// order in which every event reaches it. Every event does nothing here, and the close question
// is answered yes.
#include "client/edit/form/PPEditStatus.h"
#include "core/base/PCObject.h"

class PPEditDSMngr;

class PPEditEventListener : public PCObject {
    Q_OBJECT

public:
    explicit PPEditEventListener(PPEditDSMngr* manager);
    ~PPEditEventListener() override;

    virtual void editStatusChanged(PPEditStatus status) { (void)status; }
    virtual void recCreated() {}
    virtual void beforeSave() {}
    virtual void afterSave() {}
    // Raising refuses the change to the modify state.
    virtual void beforeModify() {}
    virtual void recLoaded() {}
    virtual void afterModify() {}
    virtual void refresh() {}
    // Above 0: the editor may close.
    virtual int canClose() { return 1; }
    virtual void newEnabledChanged(bool on) { (void)on; }
    virtual void doCommand(const QString& verb) { (void)verb; }

    PPEditDSMngr* GetManager() const { return manager_; }

private:
    PPEditDSMngr* manager_; // not owned; it owns this listener
};
