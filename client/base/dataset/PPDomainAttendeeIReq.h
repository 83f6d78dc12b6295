/*
 * Adds only a constructor to PPRequirement, handing all three arguments on.
 */
#pragma once
// The lookup requirement.
#include "client/base/kernel/PPRequirement.h"

class PPDomainAttendeeIReq : public PPRequirement {
    Q_OBJECT

public:
    PPDomainAttendeeIReq(PPEntity* entity, const QString& code, void* owner);
};
