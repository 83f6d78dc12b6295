#pragma once
// The data set's adapter to the token-resolver interface: forwards every question to the data set.
#include "core/base/PCExpTkParser.h"
#include "core/data/PCDataSet.h"

class PCExpTkParserDataSet : public PCExpTkParser {
public:
    explicit PCExpTkParserDataSet(PCDataSet* dataSet) : m_dataSet(dataSet) {}
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override {
        return m_dataSet->GetValueOfToken(token, args, handled);
    }

private:
    PCDataSet* m_dataSet; // not owned
};
