/*
 * Finds the record-operation service through the global marketplace and its presentation manager,
 * giving null as soon as either of them is absent.
 */
#include "client/base/kernel/PPRecordOperations.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"

PPRecordOperations::PPRecordOperations(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}

PPRecordOperations* PPRecordOperations::current() {
    PPMetaDataMngrPP* presentation = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    return presentation ? presentation->DataSvr : nullptr;
}
