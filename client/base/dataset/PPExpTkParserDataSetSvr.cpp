/*
 * Forwards each token lookup to the data-set service, handing args and handled through unchanged.
 */
#include "client/base/dataset/PPExpTkParserDataSetSvr.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"

PCVariant PPExpTkParserDataSetSvr::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    return service_->GetValueOfToken(token, args, handled);
}
