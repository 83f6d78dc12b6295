#include "client/base/kernel/PPDomainMenuAndToolBarIReq.h"

#include "client/base/kernel/PPClassRegistry.h"

PPDomainMenuAndToolBarIReq::PPDomainMenuAndToolBarIReq(PPEntity* entity, const QString& code, void* owner)
    : PPRequirement(entity, code, owner) {}

PPDomainMenuAndToolBarReqGMC::PPDomainMenuAndToolBarReqGMC(PPEntity* entity, const QString& code, void* owner)
    : PPDomainMenuAndToolBarIReq(entity, code, owner) {}

PPDomainMenuAndToolBarReqLMC::PPDomainMenuAndToolBarReqLMC(PPEntity* entity, const QString& code, void* owner)
    : PPDomainMenuAndToolBarIReq(entity, code, owner) {}

namespace {

const PPClassRegistration global("PPDomainMenuAndToolBarReqGMC", PPMakeWithParam<PPDomainMenuAndToolBarReqGMC>);
const PPClassRegistration local("PPDomainMenuAndToolBarReqLMC", PPMakeWithParam<PPDomainMenuAndToolBarReqLMC>);

} // namespace
