#pragma once
// Evaluates the small formulas that metadata carries (field expressions, defaults, conditions,
// formulas between braces in SQL). Names and functions it does not know itself are asked from
// the caller's token resolvers, in list order.
//
// A formula text is compiled once into a tree (per thread, cached by its text) and the tree is
// walked for each evaluation. Where the text has a syntax error, the tree keeps everything that
// stands before the error and fails there, so evaluation order and messages are those of reading
// the formula token by token.
#include "core/base/PCExpTkParser.h"
#include "core/base/PCExpressionPos.h"
#include "platform/PCVariant.h"

#include <QString>

struct PCExpressionNode;

class PCExpression {
public:
    PCExpression() = default;
    ~PCExpression() = default;
    PCExpression(const PCExpression&) = delete;
    PCExpression& operator=(const PCExpression&) = delete;

    // The main entry point. Any formula error is raised again as "错误表达式:" + text + message.
    PCVariant GetValueOfExp(const QString& text, PCExpTkParserList* resolvers);
    // A nested formula, evaluated by a separate evaluator with this evaluator's resolvers.
    PCVariant GetValueOfExp(const QString& text);
    // The formula that the tokenizer stands at; the tokenizer is left after it.
    PCVariant GetValueOfExp(PCExpTkParserList* resolvers, PCExpressionPos* tokenizer);
    // Every formula between braces replaced by its value as text. Inserted values are not scanned again.
    // With sqlLiterals, a value inserted inside a quoted SQL literal of the text has its quotes doubled.
    QString replaceSysValue(const QString& text, PCExpTkParserList* resolvers, bool sqlLiterals = false);

    // Half away from zero, in extended precision.
    static double roundA(double x, int places);
    QString getStrContent(const QString& text) { return text; }
    // EXECSCRIPT evaluates its text in a script object of its own. Scripts stand above formulas,
    // so the script folder installs the runner when the library loads; none raises an error.
    using ScriptRunner = PCVariant (*)(const QString& text);
    static void setScriptRunner(ScriptRunner runner);

    PCVariant GetValueOfIdentifer(const QString& name);
    PCVariant GetValueOfParserFunction(const QString& name, PCVariantArray& args);
    // Built-in functions; other names go on to the resolvers.
    PCVariant GetValueOfFunction(const QString& name, PCVariantArray& args);

private:
    friend struct PCExpressionEval;
    PCVariant eval(const PCExpressionNode& node);
    PCVariant callBuiltin(int id, PCVariantArray& args);

    PCExpressionPos* tokenizer_ = nullptr;
    PCExpTkParserList* resolvers_ = nullptr;
};
