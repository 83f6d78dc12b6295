#include "client/base/dataset/PPDomainAttendeeIReq.h"

PPDomainAttendeeIReq::PPDomainAttendeeIReq(PPEntity* entity, const QString& code, void* owner)
    : PPRequirement(entity, code, owner) {}
