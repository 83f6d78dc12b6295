#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

PPDomainMenuAndToolBarSvr::PPDomainMenuAndToolBarSvr(PPEntity* entity, const QString& code)
    : PPService(entity, code, nullptr) {}

namespace {

const PPClassRegistration registration("PPDomainMenuAndToolBarSvr", PPMakeWithCode<PPDomainMenuAndToolBarSvr>);

} // namespace
