#include "client/base/documents/PPDocSheetProtection.h"

#include "client/base/kernel/PPMarketplace.h"

namespace {

// Sheets written before the setting existed are protected with this one, so it stays the default.
QString defaultPassword() {
    return QStringLiteral("pexroqan");
}

} // namespace

QString PPDocSheetProtection::Password() {
    const QString set = Marketplace
                            ? Marketplace->GetLocalParam(QStringLiteral("default"), QStringLiteral("sheetpassword"))
                            : QString();
    return set.isEmpty() ? defaultPassword() : set;
}
