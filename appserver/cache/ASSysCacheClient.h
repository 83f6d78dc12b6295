#pragma once
#include "appserver/cache/ASSysCache.h"

// The cache of an enterprise reached through the web service or through a parent enterprise:
// definitions and files come from the server through the enterprise's facade.
class ASSysCacheClient : public ASSysCache {
    Q_OBJECT

public:
    explicit ASSysCacheClient(ASEnterprise* enterprise);

    // Fetches a missing file once and keeps it in the local folder.
    QString getFilePath(const QString& folder, const QString& fileName) override;
    QString getMetaDirText() override;
    QString getSourceEntityDef(const QString& entityCode) override;
};
