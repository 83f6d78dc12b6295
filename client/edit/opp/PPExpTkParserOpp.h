#pragma once
// The operation plan's token resolver: formulas evaluated on the plan's task data set read the
// plan's parameters by their codes through it.
#include "core/base/PCExpTkParser.h"

class PPDomainOppIReq;

class PPExpTkParserOpp : public PCExpTkParser {
public:
    explicit PPExpTkParserOpp(PPDomainOppIReq* requirement) : requirement_(requirement) {}
    // What the plan's GetValuesOfToken answers.
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& found) override;

private:
    PPDomainOppIReq* requirement_; // not owned
};
