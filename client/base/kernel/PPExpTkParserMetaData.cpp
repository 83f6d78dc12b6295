/*
 * Forwards each formula token, its arguments and the handled flag to the manager.
 */
#include "client/base/kernel/PPExpTkParserMetaData.h"

#include "client/base/kernel/PPMetaDataMngr.h"

PCVariant PPExpTkParserMetaData::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    return manager_->GetValueOfToken(token, args, handled);
}
