/*
 * Stores the running flag that derived requirements consult before accepting commands or closing.
 */
#include "client/edit/processing/PPDomainTranIReq.h"

PPDomainTranIReq::PPDomainTranIReq(PPEntity* entity, const QString& code, void* owner)
    : PPRequirement(entity, code, owner) {}

void PPDomainTranIReq::SetProcessing(bool processing) {
    processing_ = processing;
}
