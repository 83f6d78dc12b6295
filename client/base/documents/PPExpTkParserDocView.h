#pragma once
#include "core/base/PCExpTkParser.h"

class PPDocView;

// Stands for a document view in a formula's list of token resolvers.
class PPExpTkParserDocView : public PCExpTkParser {
public:
    explicit PPExpTkParserDocView(PPDocView* view) : view_(view) {}
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override;

private:
    PPDocView* view_; // not owned
};
