#pragma once
// The data set's adapter to the token-resolver interface: forwards every question to the data set.
#include "core/base/PCExpTkParser.h"
#include "core/data/PCDataSet.h"

class PCExpTkParserDataSet : public PCExpTkParser {
public:
    explicit PCExpTkParserDataSet(PCDataSet* dataSet) : dataSet_(dataSet) {}
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override {
        return dataSet_->GetValueOfToken(token, args, handled);
    }

private:
    PCDataSet* dataSet_; // not owned
};
