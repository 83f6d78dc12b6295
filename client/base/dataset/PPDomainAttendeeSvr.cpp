#include "client/base/dataset/PPDomainAttendeeSvr.h"

PPDomainAttendeeSvr::PPDomainAttendeeSvr(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}
