#pragma once
// The edit requirement: one record of an entity edited after the edit definition of its
// attribute. It owns the data-set manager, which Open reads from the definition's DATASETS (and
// the action's, which replace data sets of the same code). The record commands, the save packet
// and the layout come with the edit service; until then the requirement only holds the manager.
#include "client/base/kernel/PPRequirement.h"

#include <memory>

class PPEditDSMngr;

class PPDomainEditIReq : public PPRequirement {
    Q_OBJECT

public:
    PPDomainEditIReq(PPEntity* entity, const QString& code, void* owner);
    ~PPDomainEditIReq() override;

    // Reads the data sets of the definition once; a definition error leaves the requirement
    // without a manager.
    virtual void Open();
    PPEditDSMngr* getEditDSMngr() const { return manager_.get(); }

private:
    std::unique_ptr<PPEditDSMngr> manager_;
};
