#pragma once
// Serves attribute definitions to code under test the way the application server's definition
// cache does: installs itself in globleVariableGetAttDef for its lifetime (restoring what was
// there before), keeps one PCEntityDef per entity, given as text or read on first use from
// tests/fixtures/entities/<MODEL>.<ENTITY>.xml. Header-only so every test program can use it:
//
//     TestDefinitionProvider defs;                       // fixtures on demand
//     defs.addEntity("M.E", "<E><ATTRIBUTE CODE='A' TYPE='DS'/></E>");
//     PCAttributeDef* a = globleVariableGetAttDef("M.E.A");
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <QFile>
#include <QString>
#include <map>
#include <memory>

class TestDefinitionProvider {
public:
    TestDefinitionProvider() : previous_(globleVariableGetAttDef.get()) {
        globleVariableGetAttDef = [this](const QString& eri) { return GetAttDef(eri); };
    }
    ~TestDefinitionProvider() { globleVariableGetAttDef = previous_; }
    TestDefinitionProvider(const TestDefinitionProvider&) = delete;
    TestDefinitionProvider& operator=(const TestDefinitionProvider&) = delete;

    // Adds or replaces the entity M.E with the given definition text.
    PCEntityDef* addEntity(const QString& entityERI, const QString& xml) {
        const QString key = PCTools::EntityERI(entityERI);
        auto def = std::make_unique<PCEntityDef>(key, xml);
        PCEntityDef* raw = def.get();
        entities_[key] = std::move(def);
        return raw;
    }

    // The entity, read from its fixture file on first use; null when there is none.
    PCEntityDef* entity(const QString& entityERI) {
        const QString key = PCTools::EntityERI(entityERI);
        auto it = entities_.find(key);
        if (it != entities_.end())
            return it->second.get();
        QFile file(fixturesDir() + QStringLiteral("entities/") + key + QStringLiteral(".xml"));
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return addEntity(key, QString::fromUtf8(file.readAll()));
    }

    // Never null, like the server's: an unknown entity or attribute raises.
    PCAttributeDef* GetAttDef(const QString& eri) {
        PCEntityDef* def = entity(eri);
        if (!def)
            throw Exception(QStringLiteral("无法获得属性定义") + eri);
        PCAttributeDef* att = def->GetAttDef(PCTools::ERIAttCode(eri));
        if (!att)
            throw Exception(QStringLiteral("属性定义不存在") + eri);
        return att;
    }

    static QString fixturesDir() {
#ifdef QV_SOURCE_DIR
        return QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/");
#else
        return qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/tests/fixtures/");
#endif
    }

private:
    PCGetAttDefFunc previous_;
    std::map<QString, std::unique_ptr<PCEntityDef>> entities_;
};
