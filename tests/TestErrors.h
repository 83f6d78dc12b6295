#pragma once
// Small helpers the tests of every module use to state what went wrong in readable terms.
#include "platform/Exception.h"

#include <QString>

#include <string>

// A text as GoogleTest prints it in a failed expectation.
inline std::string s(const QString& q) {
    return q.toStdString();
}

// Runs f and gives the message of the exception it raised ("" when none).
template <typename F> QString errorOf(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// The same, but "<no error>" when f raised none, so that success can stand in a table of expected texts.
template <typename F> QString errorText(F&& f) {
    const QString none = QStringLiteral("<no error>");
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return none;
}
