#pragma once
// Token resolvers: the evaluator asks them, in list order, for the names and functions it
// does not know itself. The first resolver that sets handled wins.
#include "platform/Exception.h"
#include "platform/PCVariant.h"

#include <QList>
#include <QString>

// Raised when a function reads an argument that the call did not supply. It is not a formula
// error: the evaluator lets it pass without wrapping it.
class PCArgIndexError : public Exception {
public:
    using Exception::Exception;
};

// Arguments of a formula function, evaluated before the call. arg() is the checked access
// that functions use to read them.
class PCVariantArray : public QList<PCVariant> {
public:
    using QList<PCVariant>::QList;
    const PCVariant& arg(qsizetype i) const {
        if (i < 0 || i >= size())
            throw PCArgIndexError(QStringLiteral("Range check error"));
        return at(i);
    }
};

class PCExpTkParser {
public:
    virtual ~PCExpTkParser() = default;
    // args is empty for a bare name. A resolver that knows token sets handled and returns the value.
    virtual PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) = 0;
};

using PCExpTkParserList = QList<PCExpTkParser*>;
