#include "client/base/kernel/PPException.h"

#include "client/base/kernel/PPMarketplace.h"

PPException::PPException(const QString& message, const Exception* inner)
    : Exception(translated(message)), InnerException(inner) {}

QString PPException::translated(const QString& message) {
    if (!Marketplace)
        return message;
    // A message whose markers do not close is shown as it is rather than replaced by that fault.
    try {
        return Marketplace->Translate(message, QString());
    } catch (const Exception&) {
        return message;
    }
}
