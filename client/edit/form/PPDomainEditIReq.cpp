#include "client/edit/form/PPDomainEditIReq.h"

#include "client/edit/form/PPEditDSMngrIReq.h"

PPDomainEditIReq::PPDomainEditIReq(PPEntity* entity, const QString& code, void* owner)
    : PPRequirement(entity, code, owner) {}

PPDomainEditIReq::~PPDomainEditIReq() = default;

void PPDomainEditIReq::Open() {
    if (!manager_)
        manager_ = std::make_unique<PPEditDSMngrIReq>(this);
}
