#pragma once
// Stands for the presentation manager's record service "_PP.DAT.SVRDAT", looked up at each call.
#include "core/base/PCExpTkParser.h"

class PPExpTkParserDataSvr : public PCExpTkParser {
public:
    // "没有发现指定的对象" while the record service does not exist.
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override;
};
