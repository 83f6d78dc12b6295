#pragma once
// Stands for a metadata manager in a formula's list of token resolvers.
#include "core/base/PCExpTkParser.h"

class PPMetaDataMngr;

class PPExpTkParserMetaData : public PCExpTkParser {
public:
    explicit PPExpTkParserMetaData(PPMetaDataMngr* manager) : manager_(manager) {}
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override;

private:
    PPMetaDataMngr* manager_; // not owned
};
