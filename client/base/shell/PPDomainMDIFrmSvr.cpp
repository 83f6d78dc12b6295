#include "client/base/shell/PPDomainMDIFrmSvr.h"

PPDomainMDIFrmSvr::PPDomainMDIFrmSvr(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}
