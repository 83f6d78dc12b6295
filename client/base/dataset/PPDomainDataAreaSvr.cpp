#include "client/base/dataset/PPDomainDataAreaSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

PPDomainDataAreaSvr::PPDomainDataAreaSvr(PPEntity* entity, const QString& code, void*)
    : PPService(entity, code, nullptr) {
    ServiceOption = 0;
}

namespace {

// The parameter is not passed on: the service takes none from its maker.
const PPClassRegistration registration("PPDomainDataAreaSvr",
                                       [](PPEntity* entity, const QString& code, void*) -> PPAttribute* {
                                           return new PPDomainDataAreaSvr(entity, code, nullptr);
                                       });

} // namespace
