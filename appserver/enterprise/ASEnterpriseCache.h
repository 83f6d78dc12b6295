#pragma once
// What the enterprise and the services ask of an enterprise's definition cache. The cache owns
// the definitions it hands out. The cache module's classes implement it; tests bring their own.
#include <QString>

class PCAttributeDef;

class ASEnterpriseCache {
public:
    virtual ~ASEnterpriseCache() = default;
    // The attribute definition of the ERI; "属性定义不存在" + ERI when there is none.
    virtual PCAttributeDef* getAttDef(const QString& eri) = 0;
    // The run-time definition text of the entity (a code, or an ERI whose entity part is taken)
    // as the cache serves it: parsed, from its cache file, else from its source.
    virtual QString getMetaEntityDef(const QString& codeOrEri) = 0;
    // The run-time definition text of the entity, fetched from the cache's source (never a copy).
    virtual QString getSourceEntityDef(const QString& entityCode) = 0;
    // Forgets a changed definition; an empty version drops the entity's directory entry too.
    virtual void EntityDefUpdated(const QString& entityCode, const QString& version) = 0;
};
