#pragma once
#include "appserver/cache/ASSysCache.h"

// The cache of an enterprise deployed against the database: definitions come from the
// metadata service on a connection of its own.
class ASSysCacheServer : public ASSysCache {
    Q_OBJECT

public:
    explicit ASSysCacheServer(ASEnterprise* enterprise);

    // "服务器文件不存在" + path when the file is missing or the name would lead out of the folder.
    QString getFilePath(const QString& folder, const QString& fileName) override;
    QString getMetaDirText() override;
    QString getSourceEntityDef(const QString& entityCode) override;

    // A file of the enterprise folder as a client asks for it (a path relative to the folder),
    // in the compressed text form. Absolute paths, drive forms and ".." are refused as missing;
    // without a session nothing under data/ or temp/ is served.
    QString loadFile(const QString& fileName, bool withSession);
};
