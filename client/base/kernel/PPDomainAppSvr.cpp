/*
 * Registers the application service under its class name during static initialisation, and gives
 * each instance its starting caption.
 */
#include "client/base/kernel/PPDomainAppSvr.h"

#include "client/base/kernel/PPClassRegistry.h"

PPDomainAppSvr::PPDomainAppSvr(PPEntity* entity, const QString& code)
    : PPService(entity, code, nullptr), Caption(QStringLiteral("应用程序")) {}

void PPDomainAppSvr::ShowAboutDialog() {}

namespace {

const PPClassRegistration registration("PPDomainAppSvr", PPMakeWithCode<PPDomainAppSvr>);

} // namespace
