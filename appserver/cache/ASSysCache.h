#pragma once
// The definition cache of an enterprise: the parsed entity definitions of the process, the
// meta directory (every entity's current definition version) and, while the enterprise's
// use-cache-files flag is set, compressed copies of definition texts in the enterprise's cache
// folder, named entity code + "_" + version + ".tmp", reused across runs until the version
// changes.
//
// Definitions are shared-owned: EntityDefUpdated drops the cache's hold on a changed
// definition, but a definition handed out stays alive while anyone holds it (the shared
// accessors), and one handed out as a plain pointer (the enterprise's getAttDef and with it the
// platform hook) is kept until the cache goes, so a batch that is still using it never sees
// it freed.
#include "appserver/cache/PCEntityVersion.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "core/base/PCObject.h"

#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

class ASEnterprise;
class PCAttributeDef;
class PCEntityDef;

class ASSysCache : public PCObject, public ASEnterpriseCache {
    Q_OBJECT

public:
    explicit ASSysCache(ASEnterprise* enterprise);
    ~ASSysCache() override;

    // Makes enterprises built from now on take this cache (done when the library loads).
    static void InstallFactory();

    ASEnterprise* GetEnterprise() const { return enterprise_; }

    virtual QString getMetaDirVersion(const QString& entityCode);
    virtual QString getMetaCachedEntityDef(const QString& entityCode, const QString& version);
    virtual void setMetaCachedEntityDef(const QString& entityCode, const QString& version, const QString& text);
    virtual void LoadMetaDir();
    // The local path of a file of the enterprise folder's sub-folder.
    virtual QString getFilePath(const QString& folder, const QString& fileName) = 0;
    // "属性定义不存在" + ERI when the entity has no such attribute.
    PCAttributeDef* getAttDef(const QString& eri) override;
    virtual QString getMetaDirText() = 0;
    // Forgets a changed definition; an empty version drops the entity's directory entry too.
    void EntityDefUpdated(const QString& entityCode, const QString& version) override;
    QString getSourceEntityDef(const QString& entityCode) override = 0;

    // The attribute definition, or null when the entity is known and the attribute is not;
    // "无法获得属性定义:" + ERI + " 原因是:" + cause when the entity's definition cannot be had.
    PCAttributeDef* getMetaAttDefs(const QString& eri);
    bool attDefExists(const QString& eri);
    // The run-time definition text of the entity (a code, or an ERI whose entity part is taken).
    QString getMetaEntityDef(const QString& codeOrEri) override;
    // The meta directory as text: code=version entries joined by "~".
    QString getMetaDirDef();
    QString getCachedReportFilePath(const QString& fileName);

    // What a client may see of an entity's definition: getMetaEntityDef without the passwords
    // of linked enterprises.
    QString getClientEntityDef(const QString& codeOrEri);
    // Shared holds on a parsed definition: they stay valid across EntityDefUpdated.
    std::shared_ptr<PCEntityDef> getEntityDefShared(const QString& eri);
    std::shared_ptr<PCAttributeDef> getAttDefShared(const QString& eri);

    // How many entity definitions this cache has parsed (each at most once until updated).
    int ParseCount() const { return parseCount_.load(); }

protected:
    ASEnterprise* enterprise_; // not owned

private:
    std::shared_ptr<PCEntityDef> entityDefOf(const QString& eri, QString& attCode);
    void ensureMetaDir();
    void reindex();
    QString cacheFileOf(const QString& entityCode, const QString& version);

    std::map<QString, std::shared_ptr<PCEntityDef>> defs_;
    std::optional<std::vector<std::unique_ptr<PCEntityVersion>>> versions_;
    QHash<QString, int> versionIndex_; // first entry of each code
    std::vector<std::shared_ptr<PCEntityDef>> retired_;
    std::atomic<int> parseCount_{0};
    std::recursive_mutex lock_;
    // The attribute definitions found so far under the ERI texts they were asked by, so that most
    // lookups of a request neither take the ERI apart nor wait for the lock above. Emptied when a
    // definition changes (EntityDefUpdated); a lookup that began before the change keeps its
    // answer out of it (the generation has moved on).
    QHash<QString, PCAttributeDef*> attDefsByERI_;
    quint64 attDefsGeneration_ = 0;
    std::shared_mutex attDefsLock_; // guards the two above
};
