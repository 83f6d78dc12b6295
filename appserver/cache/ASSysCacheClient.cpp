/*
 * Supplies the base cache with the meta directory, definition texts and files by asking the
 * enterprise's getSysSvr(). Directory and definition requests go out on each call, since the base
 * class decides when to ask. Files are kept on disk, and an existing local copy is used without
 * asking the server.
 */
#include "appserver/cache/ASSysCacheClient.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "core/base/PCCompressor.h"
#include "core/base/PCException.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kClassName = QStringLiteral("ASSysCacheClient");

} // namespace

ASSysCacheClient::ASSysCacheClient(ASEnterprise* enterprise) : ASSysCache(enterprise) {}

QString ASSysCacheClient::getFilePath(const QString& folder, const QString& fileName) {
    // Only the base name is ever written here, whatever the name that came with a definition.
    QString name = fileName.trimmed();
    // Must precede the split, so that "..\x\a.rpt" is reduced to "a.rpt" too.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    // No separator is added, so GetPath() has to end with one.
    const QString localFolder = enterprise_->GetPath() + folder;
    const QString localPath = localFolder + QLatin1Char('/') + name;
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String(".") || name.contains(QLatin1Char(':')))
        PCException::raise(kClassName, localPath, QStringLiteral("客户端文件不存在") + localPath);
    if (!QFileInfo(localFolder).isDir() && !QDir().mkpath(localFolder))
        PCException::raise(kClassName, localFolder, QStringLiteral("无法创建文件路径") + localFolder);
    if (!QFileInfo::exists(localPath)) {
        const QString content = enterprise_->getSysSvr()->loadFile(folder + QLatin1Char('/') + name);
        PCCompressor::DeCompressStringToBinFile(localPath, content);
    }
    // Catches a fetch that raised no error yet left no file.
    if (!QFileInfo::exists(localPath))
        PCException::raise(kClassName, localPath, QStringLiteral("客户端文件不存在") + localPath);
    return localPath;
}

QString ASSysCacheClient::getMetaDirText() {
    return enterprise_->getSysSvr()->getMetaDirByCache();
}

QString ASSysCacheClient::getSourceEntityDef(const QString& entityCode) {
    return enterprise_->getSysSvr()->getEntityDefByCache(enterprise_->getCode() + QLatin1Char('.') + entityCode);
}
