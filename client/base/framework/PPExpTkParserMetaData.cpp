/*
 * Forwards each token, with its arguments and handled flag, to the metadata manager.
 */
#include "client/base/framework/PPExpTkParserMetaData.h"

#include "client/base/framework/PPMetaDataMngr.h"

PCVariant PPExpTkParserMetaData::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    return manager_->GetValueOfToken(token, args, handled);
}
