#pragma once
// Base of requirements: what a service asks of another part of the client (a menu and toolbar,
// an edit form, a view tree). The service that added it destroys it.
#include "client/base/kernel/PPAttribute.h"

class PPRequirement : public PPAttribute {
    Q_OBJECT

public:
    // owner: the service that raised the requirement (not owned).
    PPRequirement(PPEntity* entity, const QString& code, void* owner);
    ~PPRequirement() override;

    // Stored unchanged; the creator calls it right after AddRequirement.
    virtual void SetActionCode(const QString& actionCode);

    QString ActionCode;
    void* Owner;
};
