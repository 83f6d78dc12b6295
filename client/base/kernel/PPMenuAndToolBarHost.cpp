/*
 * Looks up the menu and toolbar service in the marketplace's presentation manager at each call, so
 * no pointer to it is kept here.
 */
#include "client/base/kernel/PPMenuAndToolBarHost.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"

PPMenuAndToolBarHost::PPMenuAndToolBarHost(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}

PPMenuAndToolBarHost* PPMenuAndToolBarHost::current() {
    PPMetaDataMngrPP* presentation = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    // The manager holds it as a plain PPService, and a service of another class gives null.
    return presentation ? qobject_cast<PPMenuAndToolBarHost*>(presentation->MenuAndToolBarSvr) : nullptr;
}
