#include "client/base/services/PPExpTkParserDataSvr.h"

#include "client/base/framework/PPMarketplace.h"
#include "client/base/framework/PPMetaDataMngrPP.h"
#include "client/base/services/PPDomainDataSvr.h"

PCVariant PPExpTkParserDataSvr::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    PPMetaDataMngrPP* pp = Marketplace ? Marketplace->GetPresentationMngr() : nullptr;
    if (!pp || !pp->DataSvr)
        throw Exception(QStringLiteral("没有发现指定的对象"));
    return pp->DataSvr->GetValueOfToken(token, args, handled);
}
