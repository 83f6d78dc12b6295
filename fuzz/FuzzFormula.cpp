// A formula as metadata and client requests carry it: compiled and evaluated over a small fixed
// set of names and one function of a resolver, and its system values replaced in a text.
#include "core/formula/PCExpression.h"
#include "fuzz/FuzzSupport.h"

#include <QMap>

namespace {

struct FixedValues : PCExpTkParser {
    FixedValues() {
        values[QStringLiteral("A")] = PCVariant(3);
        values[QStringLiteral("B")] = PCVariant(4.5);
        values[QStringLiteral("S")] = PCVariant(QStringLiteral("xy"));
        values[QStringLiteral("N")] = PCVariant::null();
        values[QStringLiteral("FIELD.NAME")] = PCVariant(QStringLiteral("fn"));
        values[QString::fromUtf8("名称")] = PCVariant(QStringLiteral("cn"));
        values[QStringLiteral("D")] = PCVariant::dateTime(45366.5);
    }
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override {
        if (token == QLatin1String("TWICE") && !args.isEmpty()) {
            handled = true;
            return PCVariant(args.arg(0).toDouble() * 2);
        }
        const auto it = values.constFind(token);
        if (it == values.constEnd())
            return PCVariant();
        handled = true;
        return *it;
    }
    QMap<QString, PCVariant> values;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FixedValues values;
    PCExpTkParserList resolvers{&values};
    const QString formula = qvfuzz::text(data, size);
    PCExpression expression;
    try {
        expression.GetValueOfExp(formula, &resolvers).toString();
    } catch (const Exception&) {
    }
    try {
        expression.replaceSysValue(formula, &resolvers, true);
    } catch (const Exception&) {
    }
    return 0;
}
