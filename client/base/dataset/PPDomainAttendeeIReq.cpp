/*
 * Registers the requirement under its class name, so that the registry can make one with an owner
 * parameter.
 */
#include "client/base/dataset/PPDomainAttendeeIReq.h"

#include "client/base/kernel/PPClassRegistry.h"

PPDomainAttendeeIReq::PPDomainAttendeeIReq(PPEntity* entity, const QString& code, void* owner)
    : PPRequirement(entity, code, owner) {}

namespace {

const PPClassRegistration registration("PPDomainAttendeeIReq", PPMakeWithParam<PPDomainAttendeeIReq>);

} // namespace
