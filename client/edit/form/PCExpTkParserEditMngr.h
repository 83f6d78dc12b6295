#pragma once
// The formula name EDITDS(code, expression) of an edit form: the value of the expression on the
// current row of the editable data set of that code, so a formula of one data set reads another.
// Any other name is left to the next resolver.
#include "core/base/PCExpTkParser.h"

class PPEditDSMngr;

class PCExpTkParserEditMngr : public PCExpTkParser {
public:
    explicit PCExpTkParserEditMngr(PPEditDSMngr* manager) : manager_(manager) {}
    // "错误数据集代码" + code for a code that names no editable data set.
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& found) override;

private:
    PPEditDSMngr* manager_; // not owned
};
