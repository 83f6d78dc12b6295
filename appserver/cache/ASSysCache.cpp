/*
 * Finds entity and attribute definitions for an enterprise, parsing each entity on first demand
 * and keeping the result. An attribute lookup tries the index by ERI text, then the parsed
 * entities, then the definition text, which comes from a cache file or from the subclass's source.
 * lock_ guards the parsed entities and the meta directory and is held while a definition is
 * fetched and parsed; attDefsLock_ guards only the index. Where both are needed lock_ is taken
 * first, so code holding attDefsLock_ must not call anything that takes lock_.
 */
#include "appserver/cache/ASSysCache.h"

#include "appserver/cache/ASSysCacheClient.h"
#include "appserver/cache/ASSysCacheServer.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCCompressor.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QFile>
#include <QHash>

namespace {

const QString kClassName = QStringLiteral("ASSysCache");
// Bound on the ERI index: with 4096 texts stored, the next insertion clears them and leaves one
// entry.
constexpr qsizetype kMaxIndexedERIs = 4096;

// The definitions of an enterprise come from this cache: a database enterprise reads them
// itself, every other one asks the server.
const bool factoryInstalled = [] {
    ASSysCache::InstallFactory();
    return true;
}();

} // namespace

void ASSysCache::InstallFactory() {
    ASEnterprise::setCacheFactory([](ASEnterprise* enterprise, bool serverCache) -> std::unique_ptr<ASEnterpriseCache> {
        if (serverCache)
            return std::make_unique<ASSysCacheServer>(enterprise);
        return std::make_unique<ASSysCacheClient>(enterprise);
    });
}

ASSysCache::ASSysCache(ASEnterprise* enterprise)
    : PCObject(nullptr, enterprise ? enterprise->getCode() : QString()), enterprise_(enterprise) {
    Q_UNUSED(factoryInstalled);
}

ASSysCache::~ASSysCache() = default;

// Does not load the directory itself. Empty means that it is not loaded, that the code is not
// listed, or that its version is blank; getMetaEntityDef answers all three with a reload.
QString ASSysCache::getMetaDirVersion(const QString& entityCode) {
    std::lock_guard guard(lock_);
    if (!versions_)
        return QString();
    const auto it = versionIndex_.constFind(qv::upTrim(entityCode));
    return it == versionIndex_.constEnd() ? QString() : (*versions_)[size_t(it.value())]->Version;
}

// The version is part of the name, so entity ORDER at version 13 does not pick up ORDER_12.tmp.
QString ASSysCache::cacheFileOf(const QString& entityCode, const QString& version) {
    return enterprise_->getCacheFilePath(entityCode + QLatin1Char('_') + version + QStringLiteral(".tmp"));
}

QString ASSysCache::getMetaCachedEntityDef(const QString& entityCode, const QString& version) {
    const QString path = cacheFileOf(entityCode, version);
    if (!QFile::exists(path))
        return QString();
    return PCCompressor::DeCompressBinFileToString(path);
}

void ASSysCache::setMetaCachedEntityDef(const QString& entityCode, const QString& version, const QString& text) {
    const QString path = cacheFileOf(entityCode, version);
    if (QFile::exists(path))
        QFile::remove(path);
    PCCompressor::CompressStringToBinFile(path, text);
}

void ASSysCache::LoadMetaDir() {
    std::lock_guard guard(lock_);
    // The new list is built aside and replaces versions_ only at the end, so an error while
    // fetching the text leaves the old directory in use. Definitions already parsed are not
    // touched.
    PCStringList entries(getMetaDirText());
    std::vector<std::unique_ptr<PCEntityVersion>> versions;
    versions.reserve(size_t(entries.Count()));
    QHash<QString, QString> first;
    for (int i = 0; i < entries.Count(); ++i) {
        const QString name = qv::upTrim(entries.Names(i));
        if (name.isEmpty())
            continue;
        // A code listed twice keeps its first version in both entries.
        const auto seen = first.constFind(name);
        const QString version = seen != first.constEnd() ? seen.value() : entries.ValueFromIndex(i).trimmed();
        first.insert(name, version);
        versions.push_back(std::make_unique<PCEntityVersion>(name, version));
    }
    // The index holds positions in this vector, so both must change under one hold of lock_.
    versions_ = std::move(versions);
    reindex();
}

void ASSysCache::reindex() {
    versionIndex_.clear();
    if (!versions_)
        return;
    // Backwards, so that of two entries of one code the first is found.
    for (size_t i = versions_->size(); i-- > 0;)
        versionIndex_.insert((*versions_)[i]->EntityCode, int(i));
}

// The caller holds lock_. An unset versions_ means never loaded; a loaded but empty directory is
// not fetched again here.
void ASSysCache::ensureMetaDir() {
    if (!versions_)
        LoadMetaDir();
}

std::shared_ptr<PCEntityDef> ASSysCache::entityDefOf(const QString& eri, QString& attCode) {
    // Taken apart before the lock: every definition lookup of every request passes here.
    QString model, entity;
    PCTools::GetPartOfERI(eri, model, entity, attCode);
    std::lock_guard guard(lock_);
    ensureMetaDir();
    // The key leaves out the model, so ERIs differing only in model share one definition, named
    // after the model that asked first. getMetaEntityDef and EntityDefUpdated search by the upTrim
    // form, so the entity part has to arrive in that form.
    const auto it = defs_.find(entity);
    if (it != defs_.end())
        return it->second;
    std::shared_ptr<PCEntityDef> def;
    try {
        // This takes lock_ again on the same thread, which is why the mutex is recursive.
        const QString text = getMetaEntityDef(entity);
        if (text.isEmpty())
            PCException::raise(kClassName, eri, QStringLiteral("无法获得属性定义") + eri);
        def = std::make_shared<PCEntityDef>(model + QLatin1Char('.') + entity, text);
        ++parseCount_;
    } catch (const Exception& e) {
        PCException::raise(kClassName, eri,
                           QStringLiteral("无法获得属性定义:") + eri + QStringLiteral(" 原因是:") + e.message());
    }
    // Reached only after a successful parse; a failure stores nothing and the next request tries
    // again.
    defs_.emplace(entity, def);
    return def;
}

PCAttributeDef* ASSysCache::getMetaAttDefs(const QString& eri) {
    quint64 generation = 0;
    {
        std::shared_lock guard(attDefsLock_);
        const auto found = attDefsByERI_.constFind(eri);
        if (found != attDefsByERI_.constEnd())
            return found.value();
        // Read under the same lock as the miss. If it reads 5 and EntityDefUpdated moves it to 6
        // before the insertion below, the answer is returned but not indexed.
        generation = attDefsGeneration_;
    }
    QString attCode;
    const std::shared_ptr<PCEntityDef> def = entityDefOf(eri, attCode);
    // The plain pointer stays valid after def goes out of scope because defs_, or retired_ after
    // an update, still holds the entity.
    PCAttributeDef* att = def->GetAttDef(attCode);
    // A missing attribute is not indexed, so asking for it again goes through entityDefOf each
    // time.
    if (att) {
        std::unique_lock guard(attDefsLock_);
        if (generation == attDefsGeneration_) {
            // Clients name definitions in texts of their own (any model part, case, blanks):
            // the index starts afresh rather than grow without end.
            if (attDefsByERI_.size() >= kMaxIndexedERIs)
                attDefsByERI_.clear();
            attDefsByERI_.insert(eri, att);
        }
    }
    return att;
}

// False means only that the attribute is missing; an entity that cannot be loaded still raises.
bool ASSysCache::attDefExists(const QString& eri) {
    return getMetaAttDefs(eri) != nullptr;
}

PCAttributeDef* ASSysCache::getAttDef(const QString& eri) {
    PCAttributeDef* def = getMetaAttDefs(eri);
    if (!def)
        PCException::raise(kClassName, eri, QStringLiteral("属性定义不存在") + eri);
    return def;
}

std::shared_ptr<PCEntityDef> ASSysCache::getEntityDefShared(const QString& eri) {
    QString attCode;
    return entityDefOf(eri, attCode);
}

std::shared_ptr<PCAttributeDef> ASSysCache::getAttDefShared(const QString& eri) {
    QString attCode;
    std::shared_ptr<PCEntityDef> def = entityDefOf(eri, attCode);
    PCAttributeDef* att = def->GetAttDef(attCode);
    if (!att)
        PCException::raise(kClassName, eri, QStringLiteral("属性定义不存在") + eri);
    // Points to the attribute but shares ownership of the entity, so holding the attribute keeps
    // its whole entity definition alive.
    return std::shared_ptr<PCAttributeDef>(def, att);
}

QString ASSysCache::getMetaEntityDef(const QString& codeOrEri) {
    std::lock_guard guard(lock_);
    QString entity = codeOrEri;
    if (entity.contains(QLatin1Char('.')))
        entity = PCTools::ERIEntityCode(entity);
    const QString key = qv::upTrim(entity);
    const auto it = defs_.find(key);
    if (it != defs_.end())
        return it->second->getDefXML();
    QString version = getMetaDirVersion(entity);
    // One reload lets an entity added since the last load be found before it is refused.
    if (version.isEmpty()) {
        LoadMetaDir();
        version = getMetaDirVersion(entity);
        if (version.isEmpty())
            PCException::raise(kClassName, entity,
                               QStringLiteral("无法获得实体定义") + entity + QStringLiteral(",可能实体不存在"));
    }
    // The cache folder is found through the enterprise definition, so that one never goes there.
    if (key == QLatin1String("ENTERPRISE"))
        return getSourceEntityDef(entity);
    if (enterprise_->UseCacheFiles) {
        QString text = getMetaCachedEntityDef(key, version);
        // An empty text counts as a missing file, so it is fetched from the source and written
        // anew.
        if (text.isEmpty()) {
            text = getSourceEntityDef(entity);
            setMetaCachedEntityDef(key, version, text);
        }
        return text;
    }
    return getSourceEntityDef(entity);
}

QString ASSysCache::getClientEntityDef(const QString& codeOrEri) {
    return PCEntityDef::StripLinkPasswords(getMetaEntityDef(codeOrEri));
}

void ASSysCache::EntityDefUpdated(const QString& entityCode, const QString& version) {
    // Held from before the generation moves until the old definition has left defs_. A lookup that
    // sees the new generation must wait for this lock in entityDefOf, so it cannot index the old
    // definition.
    std::lock_guard guard(lock_);
    {
        std::unique_lock index(attDefsLock_);
        ++attDefsGeneration_;
        attDefsByERI_.clear();
    }
    const QString key = qv::upTrim(entityCode);
    const auto it = defs_.find(key);
    if (it != defs_.end()) {
        // Callers may still work with it: it goes when the last of them lets it go.
        retired_.push_back(std::move(it->second));
        defs_.erase(it);
    }
    if (!versions_)
        return;
    // An unlisted entity is not added here; getMetaEntityDef finds it by reloading the directory.
    const auto found = versionIndex_.constFind(key);
    if (found == versionIndex_.constEnd())
        return;
    const size_t index = size_t(found.value());
    if (version.trimmed().isEmpty()) {
        // Erasing shifts the later entries: with position 2 gone, 3 becomes 2, so the index is
        // rebuilt. A mere version change moves nothing.
        versions_->erase(versions_->begin() + qsizetype(index));
        reindex();
    } else {
        (*versions_)[index]->Version = version.trimmed();
    }
}

QString ASSysCache::getMetaDirDef() {
    std::lock_guard guard(lock_);
    ensureMetaDir();
    QStringList entries;
    for (const auto& entry : *versions_)
        entries << entry->EntityCode + QLatin1Char('=') + entry->Version;
    return entries.join(QLatin1Char('~'));
}

QString ASSysCache::getCachedReportFilePath(const QString& fileName) {
    return getFilePath(QStringLiteral("rpt"), fileName);
}
