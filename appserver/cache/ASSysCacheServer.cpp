#include "appserver/cache/ASSysCacheServer.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/meta/ASMetaSvr.h"
#include "core/base/PCCompressor.h"
#include "core/base/PCException.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

const QString kClassName = QStringLiteral("ASSysCacheServer");

// The first folder of a path below the root (lower case), or empty.
QString topFolderOf(const QString& path, const QString& root) {
    return path.mid(root.size() + 1).section(QLatin1Char('/'), 0, 0).toLower();
}

} // namespace

ASSysCacheServer::ASSysCacheServer(ASEnterprise* enterprise) : ASSysCache(enterprise) {}

QString ASSysCacheServer::getFilePath(const QString& folder, const QString& fileName) {
    // The name stays inside the folder it serves (the report templates, say): not only "..", a
    // drive or an absolute name but also a link in the folder leading elsewhere in the enterprise
    // (into its attachments) is refused as a missing file.
    const QString base = enterprise_->GetPath() + folder + QLatin1Char('/');
    const QString shown = base + fileName;
    const QString path = ASEnterprise::ConfinedPath(base, fileName);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        PCException::raise(kClassName, shown, QStringLiteral("服务器文件不存在") + shown);
    return path;
}

QString ASSysCacheServer::loadFile(const QString& fileName, bool withSession) {
    const QString root = enterprise_->GetPath();
    const QString shown = root + fileName;
    const QString path = ASEnterprise::ConfinedPath(root, fileName);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        PCException::raise(kClassName, shown, QStringLiteral("服务器文件不存在") + shown);
    if (!withSession) {
        // Attachments and record pictures need a login. What counts is where the file lies once
        // links are followed (a link inside the folder may lead into data/), and also the way
        // the request named it.
        const QString real = QFileInfo(path).canonicalFilePath();
        const QString realRoot = QFileInfo(root).canonicalFilePath();
        const QStringList tops = {topFolderOf(path, QDir::cleanPath(root)), topFolderOf(real, realRoot)};
        for (const QString& top : tops)
            if (top == QLatin1String("data") || top == QLatin1String("temp"))
                PCException::raise(kClassName, shown, QStringLiteral("服务器文件不存在") + shown);
    }
    return PCCompressor::CompressBinFileToString(path);
}

namespace {

template <typename F> QString withMetaSvr(ASEnterprise* enterprise, F work) {
    QVInvoker* invoker = enterprise->getInvoker();
    // The service goes before its connection.
    const std::unique_ptr<ASDBConnection> connection = invoker ? invoker->CreateDBConnection() : nullptr;
    if (!connection)
        PCException::raise(kClassName, enterprise->getCode(), QStringLiteral("没有指定数据库链接参数"));
    ASMetaSvr service(connection.get(), enterprise->getCode());
    return work(service);
}

} // namespace

QString ASSysCacheServer::getMetaDirText() {
    return withMetaSvr(enterprise_, [](ASMetaSvr& service) { return service.retrieveMetaDir(); });
}

QString ASSysCacheServer::getSourceEntityDef(const QString& entityCode) {
    const QString eri = enterprise_->getCode() + QLatin1Char('.') + entityCode;
    return withMetaSvr(enterprise_, [&eri](ASMetaSvr& service) { return service.LoadEntityDef(eri); });
}
