#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"

PPDomainMenuAndToolBarSvr::PPDomainMenuAndToolBarSvr(PPEntity* entity, const QString& code)
    : PPService(entity, code, nullptr) {}
