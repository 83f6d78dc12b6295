#pragma once
// Stands for a data-set service in a formula's list of token resolvers.
#include "core/base/PCExpTkParser.h"

class PPDomainDataSetSvr;

class PPExpTkParserDataSetSvr : public PCExpTkParser {
public:
    explicit PPExpTkParserDataSetSvr(PPDomainDataSetSvr* service) : service_(service) {}
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override;

private:
    PPDomainDataSetSvr* service_; // not owned
};
