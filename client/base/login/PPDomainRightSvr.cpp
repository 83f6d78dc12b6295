#include "client/base/login/PPDomainRightSvr.h"

PPDomainRightSvr::PPDomainRightSvr(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}
