#pragma once
// Base of the processing requirements that a processing service hosts (posting and un-posting,
// exchange between account sets): the processing flag, set while a run is under way, lets the
// service refuse a second run and the closing of the page until the run has ended.
#include "client/base/kernel/PPRequirement.h"

class PPCommand;
class PPDataPack;

class PPDomainTranIReq : public PPRequirement {
    Q_OBJECT

public:
    // owner: the processing service that made the requirement (not owned).
    PPDomainTranIReq(PPEntity* entity, const QString& code, void* owner);

    virtual void SetProcessing(bool processing);
    virtual void ExeCommand(PPCommand* command, PPDataPack* packet) = 0;
    // Whether the requirement accepts a change of the environment's selected records.
    virtual bool EnvIDChanged(PPCommand* command, PPDataPack* packet) = 0;

    bool GetProcessing() const { return processing_; }

private:
    bool processing_ = false;
};
