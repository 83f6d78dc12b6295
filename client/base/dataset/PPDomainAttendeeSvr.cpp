#include "client/base/dataset/PPDomainAttendeeSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

PPDomainAttendeeSvr::PPDomainAttendeeSvr(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}

namespace {

const PPClassRegistration registration("PPDomainAttendeeSvr", PPMakeWithCode<PPDomainAttendeeSvr>);

} // namespace
