#pragma once
// A throw-away installation for marketplace tests: QV_HOME and QV_REGISTRY point into a
// temporary folder (restored afterwards), the deploy file SET/QV.XML is written there, and a
// definition cache made of entity texts can be put under every enterprise the marketplace builds.
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

class TestInstallation {
public:
    TestInstallation() : oldHome_(qgetenv("QV_HOME")), oldRegistry_(qgetenv("QV_REGISTRY")) {
        qputenv("QV_HOME", home_.path().toLocal8Bit());
        qputenv("QV_REGISTRY", (store_.path() + QStringLiteral("/registry.ini")).toLocal8Bit());
    }
    ~TestInstallation() {
        restore("QV_HOME", oldHome_);
        restore("QV_REGISTRY", oldRegistry_);
    }
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    // The installation folder, ending with "/".
    QString home() const { return home_.path() + QLatin1Char('/'); }

    // Writes the deploy file (GB18030 bytes, as the system writes its files).
    void writeDeployFile(const QString& xml, const QString& relative = QStringLiteral("SET/QV.XML")) const {
        const QString file = home() + relative;
        QDir().mkpath(file.section(QLatin1Char('/'), 0, -2));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(qv::toGB(xml));
    }

private:
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir home_;
    QTemporaryDir store_;
    QByteArray oldHome_;
    QByteArray oldRegistry_;
};

// Entity definitions given as text, answered the way the definition cache answers.
class TextDefinitionCache : public ASEnterpriseCache {
public:
    explicit TextDefinitionCache(const QString& enterpriseCode) : code_(PCTools::ERIMDMCode(enterpriseCode)) {}

    void addEntity(const QString& entityCode, const QString& xml) {
        const QString code = qv::trimStr(entityCode).toUpper();
        texts_[code] = xml;
        defs_[code] = std::make_unique<PCEntityDef>(code_ + QLatin1Char('.') + code, xml);
    }

    PCAttributeDef* getAttDef(const QString& eri) override {
        const auto it = defs_.find(PCTools::ERIEntityCode(eri));
        PCAttributeDef* def = it == defs_.end() ? nullptr : it->second->GetAttDef(PCTools::ERIAttCode(eri));
        if (!def)
            throw Exception(QStringLiteral("属性定义不存在") + eri);
        return def;
    }

    QString getMetaEntityDef(const QString& codeOrEri) override {
        return getSourceEntityDef(codeOrEri.contains(QLatin1Char('.')) ? PCTools::ERIEntityCode(codeOrEri) : codeOrEri);
    }

    void EntityDefUpdated(const QString&, const QString&) override {}

    QString getSourceEntityDef(const QString& entityCode) override {
        ++sourceFetches;
        const auto it = texts_.find(qv::trimStr(entityCode).toUpper());
        if (it == texts_.end())
            throw Exception(QStringLiteral("无法获得实体定义") + entityCode + QStringLiteral(",可能实体不存在"));
        return it->second;
    }

    int sourceFetches = 0;

private:
    QString code_;
    std::map<QString, QString> texts_;
    std::map<QString, std::unique_ptr<PCEntityDef>> defs_;
};

// The enterprise definition ".ENTERPRISE.DEFAULT" with the METAID and NAME given (none when null).
inline QString enterpriseDefinition(const QString& metaID, const QString& name = QString()) {
    QString xml = QStringLiteral("<ENTERPRISE><ATTRIBUTE CODE=\"DEFAULT\" TYPE=\"PS\">");
    if (!metaID.isNull())
        xml += QStringLiteral("<METAID>") + metaID + QStringLiteral("</METAID>");
    if (!name.isNull())
        xml += QStringLiteral("<NAME>") + name + QStringLiteral("</NAME>");
    return xml + QStringLiteral("</ATTRIBUTE></ENTERPRISE>");
}

// Puts a TextDefinitionCache with the given enterprise definition under every enterprise made
// while it lives, and notes whether each got a server cache.
class TextCacheFactory {
public:
    explicit TextCacheFactory(const QString& metaID = QString(), const QString& name = QString())
        : previous_(ASEnterprise::getCacheFactory()) {
        ASEnterprise::setCacheFactory([this, metaID, name](ASEnterprise* enterprise, bool serverCache) {
            serverCaches[enterprise->getCode()] = serverCache;
            auto cache = std::make_unique<TextDefinitionCache>(enterprise->getCode());
            cache->addEntity(QStringLiteral("ENTERPRISE"), enterpriseDefinition(metaID, name));
            return std::unique_ptr<ASEnterpriseCache>(std::move(cache));
        });
    }
    ~TextCacheFactory() { ASEnterprise::setCacheFactory(previous_); }
    TextCacheFactory(const TextCacheFactory&) = delete;
    TextCacheFactory& operator=(const TextCacheFactory&) = delete;

    std::map<QString, bool> serverCaches;

private:
    ASEnterprise::CacheFactory previous_;
};
