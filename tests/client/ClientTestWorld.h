#pragma once
// A throw-away client world: the per-user folder, the installation folder and the settings
// store in temporary folders (restored afterwards), a marketplace with the program's abstract
// operations filled in, and metadata managers whose definitions are given as text.
#include "tests/TestErrors.h"
// Its PrintTo shows QString values in failure messages; its engines serve the fixtures that need one.
#include "TestDatabases.h"

#include "appserver/sample/ASSampleLoader.h"

#include "client/base/kernel/PPMarketplace.h"
#include "client/base/kernel/PPMetaDataMngr.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "core/base/PCException.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"
#include "samples/SampleInstallation.h"
#include "tests/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>

// The sample's presentation files in XML/ of the installation folder, as its set-up installs them
// (in the client's code page, as the program finds them); a dictionary given replaces the
// LANGUAGE attribute of "_PP.APP".
inline void writePresentationFiles(const QString& home, const QString& dictionary = QString()) {
    SampleInstallation::writePresentationFiles(home);
    if (dictionary.isEmpty())
        return;
    const QString file = home + QStringLiteral("XML/_PP_APP.xml");
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QString text = qv::fromGB(in.readAll());
    in.close();
    text.replace(QRegularExpression(QStringLiteral("<ATTRIBUTE CODE=\"LANGUAGE\".*</ATTRIBUTE>"),
                                    QRegularExpression::DotMatchesEverythingOption),
                 dictionary);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(qv::toGB(text));
}

// USERPROFILE, QV_HOME and QV_REGISTRY point into temporary folders while it lives.
class TestProfile {
public:
    TestProfile() {
        env_.set("USERPROFILE", profile_.path());
        env_.set("QV_HOME", home_.path());
        env_.set("QV_REGISTRY", store_.path() + QStringLiteral("/registry.ini"));
    }
    TestProfile(const TestProfile&) = delete;
    TestProfile& operator=(const TestProfile&) = delete;

    // The user folder the marketplace makes, ending with "/".
    QString userFolder() const { return profile_.path() + QStringLiteral("/Quorvane/"); }
    // The installation folder, ending with "/".
    QString home() const { return home_.path() + QLatin1Char('/'); }
    // Writes a file below the installation folder as GB18030 bytes.
    void writeHomeFile(const QString& relative, const QString& text) const {
        const QString file = home() + relative;
        QDir().mkpath(file.section(QLatin1Char('/'), 0, -2));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(qv::toGB(text));
    }
    void writePresentation(const QString& dictionary = QString()) const { writePresentationFiles(home(), dictionary); }
    // The sample enterprise QVDEMO on a new SQLite database of the installation folder, served in
    // this process (deploy file SET/QV.XML).
    void writeSampleEnterprise() const {
        const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + home() + QStringLiteral("demo.db");
        ASSampleLoader::createDatabase(constr, true);
        writeHomeFile(QStringLiteral("SET/QV.XML"),
                      QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO' PATH='%1'><PR DEPLOY='D'/></ENTERPRISE>"
                                     "<DEPLOYMENTS><ITEM CODE='D' TYPE='DB' CONSTR='%2'/></DEPLOYMENTS></ENTERPRISES>")
                          .arg(home() + QStringLiteral("ent"), constr));
    }
    static QString readFile(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? qv::fromGB(f.readAll()) : QString();
    }

private:
    ScopedEnvironment env_;
    QTemporaryDir profile_;
    QTemporaryDir home_;
    QTemporaryDir store_;
};

// The program's side of the marketplace, recording what it was asked.
class TestMarketplace : public PPMarketplace {
public:
    TestMarketplace() : PPMarketplace(nullptr, QStringLiteral("PR")) { Marketplace = this; }
    void ShowSplash() override {
        ++splashes;
        if (!splashError.isEmpty())
            throw Exception(splashError);
    }
    void CloseSplash() override {}
    void ShortCutAction() override {}
    void SetSkinName(const QString&) override {}
    void ShowTrayBalloon(const QString&, const QString&, int, int) override {}
    void PostBalloonMessage(const QString& eri, const QString& commands, const QString& ids, const QString& title,
                            const QString& text, int flags, int timeOutSeconds, const QString& focusId) override {
        balloons
            << QStringList{eri,    commands, ids, title, text, QString::number(flags), QString::number(timeOutSeconds),
                           focusId}
                   .join(QLatin1Char('|'));
    }
    void UnLoad() override { ++unloads; }
    int MessageBoxA(const QString& text, int flags) override {
        messages << text;
        if (!boxAnswers.isEmpty())
            return boxAnswers.takeFirst();
        return askUser ? PPMarketplace::MessageBoxA(text, flags) : 1;
    }

    QList<int> boxAnswers; // the answers of the next boxes, one each; 1 after them
    QStringList balloons;  // the balloons posted, their values joined by "|"
    QString splashError;
    int splashes = 0;
    int unloads = 0;
    QStringList messages;
    // Message boxes go on to the installed user-interaction seam, which answers them; otherwise
    // every box answers 1 (OK).
    bool askUser = false;
};

// Definitions of a manager given as entity texts; host name and time fixed.
template <typename Base> class TextDefinitions : public Base {
public:
    template <typename... Args> explicit TextDefinitions(Args&&... args) : Base(std::forward<Args>(args)...) {}

    void addEntity(const QString& entityCode, const QString& xml) {
        const QString code = qv::upTrim(entityCode);
        defs_[code] = std::make_unique<PCEntityDef>(this->GetMDMCode() + QLatin1Char('.') + code, xml);
    }
    void setCode(const QString& code) { this->ObjectNo = qv::upTrim(code); }
    void setDictionaryERI(const QString& eri) { this->languageDictionaryERI_ = eri; }

    PCAttributeDef* GetAttDefs(const QString& eri) override {
        ++lookups;
        const auto it = defs_.find(PCTools::ERIEntityCode(eri));
        PCAttributeDef* def = it == defs_.end() ? nullptr : it->second->GetAttDef(PCTools::ERIAttCode(eri));
        if (!def)
            throw Exception(QStringLiteral("属性定义不存在") + eri);
        return def;
    }
    double GetHostTime() override { return hostTime; }
    QString GetHostName() override { return QStringLiteral("HOST-1"); }
    void UnLoad() override { ++unloads; }

    double hostTime = 45000.75; // 2023-03-15 18:00
    int lookups = 0;
    int unloads = 0;

private:
    std::map<QString, std::unique_ptr<PCEntityDef>> defs_;
};

using TestManager = TextDefinitions<PPMetaDataMngr>;
using TestManagerCOMP = TextDefinitions<PPMetaDataMngrCOMP>;

// The PCException a call raised (kind, class, subject and message); kind etNone when none.
template <typename F> PCException exceptionOf(F&& f) {
    try {
        f();
    } catch (const PCException& e) {
        return e;
    }
    return PCException(etNone, QString(), QString(), QString());
}
