/*
 * Constructs the menu and toolbar requirement and the two kinds derived from it; each constructor
 * only passes entity, code and owner up the chain to PPRequirement.
 */
#include "client/base/shell/PPDomainMenuAndToolBarIReq.h"

PPDomainMenuAndToolBarIReq::PPDomainMenuAndToolBarIReq(PPEntity* entity, const QString& code, void* owner)
    : PPRequirement(entity, code, owner) {}

PPDomainMenuAndToolBarReqGMC::PPDomainMenuAndToolBarReqGMC(PPEntity* entity, const QString& code, void* owner)
    : PPDomainMenuAndToolBarIReq(entity, code, owner) {}

PPDomainMenuAndToolBarReqLMC::PPDomainMenuAndToolBarReqLMC(PPEntity* entity, const QString& code, void* owner)
    : PPDomainMenuAndToolBarIReq(entity, code, owner) {}
