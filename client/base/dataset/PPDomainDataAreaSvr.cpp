#include "client/base/dataset/PPDomainDataAreaSvr.h"

PPDomainDataAreaSvr::PPDomainDataAreaSvr(PPEntity* entity, const QString& code, void*)
    : PPService(entity, code, nullptr) {
    ServiceOption = 0;
}
