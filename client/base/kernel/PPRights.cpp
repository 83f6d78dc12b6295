/*
 * Looks the rights service up afresh at each call, through marketplace and presentation manager,
 * so callers must test for null.
 */
#include "client/base/kernel/PPRights.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"

PPRights::PPRights(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}

PPRights* PPRights::current() {
    PPMetaDataMngrPP* presentation = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return presentation ? presentation->RightSvr : nullptr;
}
