/*
 * Answers definition lookups for an enterprise from the application server in the same process;
 * the ERI passed in, not the manager's own code, selects the enterprise.
 */
#include "client/base/framework/PPMetaDataMngrCOMP.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/market/ASMarketplace.h"

PPMetaDataMngrCOMP::PPMetaDataMngrCOMP(PPMarketplace* marketplace) : PPMetaDataMngr(marketplace, QString()) {}

PPMetaDataMngrCOMP::~PPMetaDataMngrCOMP() = default;

PCAttributeDef* PPMetaDataMngrCOMP::GetAttDefs(const QString& eri) {
    return GetPRMarketplace()->GetEnterprise(eri)->getAttDef(eri);
}
