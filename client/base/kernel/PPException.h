#pragma once
// The error client services raise: its message passes through the marketplace's translation.
#include "platform/Exception.h"

#include <QString>

class PPException : public Exception {
public:
    // inner: the error that caused this one, or null (not owned).
    PPException(const QString& message, const Exception* inner);

    const Exception* InnerException;

private:
    static QString translated(const QString& message);
};
