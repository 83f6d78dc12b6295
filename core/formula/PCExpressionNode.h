#pragma once
// The compiled form of a formula: an immutable tree that PCExpression walks.
#include "platform/PCVariant.h"

#include <QString>
#include <memory>
#include <vector>

struct PCExpressionNode {
    enum Kind : quint8 {
        Const,      // value
        Ident,      // name (trimmed, upper case): asked from the resolvers
        Call,       // name (trimmed, upper case), builtin id or -1; kids are the arguments
        ParserCall, // [NAME(...)]: name as written; kids are the arguments (constants or AsText)
        AsText,     // kid 0 evaluated and taken as text
        Unary,      // op: '-' or '!'
        Binary,     // op: token kind of + - * /
        Compare,    // op: token kind 21..26
        Logic,      // op: token kind 28 (AND) or 29 (OR)
        Seq,        // kids evaluated in order; the last one is a Fail
        Fail,       // raises name as its message
    };
    Kind kind = Const;
    int op = 0;
    int builtin = -1;
    PCVariant value;
    QString name;
    std::vector<std::unique_ptr<PCExpressionNode>> kids;
};

using PCExpressionNodePtr = std::unique_ptr<PCExpressionNode>;

// Number of the built-in function of that trimmed, upper-cased name, or -1.
int PCExpressionBuiltinId(const QString& upperName);
