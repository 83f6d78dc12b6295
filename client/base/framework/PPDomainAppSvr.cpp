/*
 * Starts the service with a fixed caption; ShowAboutDialog does nothing here.
 */
#include "client/base/framework/PPDomainAppSvr.h"

PPDomainAppSvr::PPDomainAppSvr(PPEntity* entity, const QString& code)
    : PPService(entity, code, nullptr), Caption(QStringLiteral("应用程序")) {}

void PPDomainAppSvr::ShowAboutDialog() {}
