#pragma once
// The sub-entity service: it shows the approval opinions on the current document through its
// first requirement, a sub-entity requirement. An action whose TYPE is "SIMPLE" follows its
// workflow task with the simple sub-entity activity.
#include "client/base/kernel/PPService.h"

class PPDomainSubEntityIReq;

class PPDomainSubEntitySvr : public PPServiceVisible {
    Q_OBJECT

public:
    PPDomainSubEntitySvr(PPEntity* entity, const QString& code, void* sheet);

    void PageActive() override {}
    void PageDeactive() override {}
    void Resize() override {}
    PPActivity* CreateActivity(const QString& attERI, const QString& actionCode) override;

    // The first requirement when it is a sub-entity requirement; else null.
    PPDomainSubEntityIReq* GetSubEntityReq() const;
};
