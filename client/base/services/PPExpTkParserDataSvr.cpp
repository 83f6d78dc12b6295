/*
 * Hands each token on to the presentation manager's data service and returns its answer; a missing
 * marketplace or manager, or a service of another class, ends in the exception.
 */
#include "client/base/services/PPExpTkParserDataSvr.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/services/PPDomainDataSvr.h"

PCVariant PPExpTkParserDataSvr::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    auto* data = pp ? qobject_cast<PPDomainDataSvr*>(pp->DataSvr) : nullptr;
    if (!data)
        throw Exception(QStringLiteral("没有发现指定的对象"));
    return data->GetValueOfToken(token, args, handled);
}
