#pragma once
// The sample enterprise QVDEMO for the tests of the client's data-set services and their display
// formats: a database of an engine, the presentation files, a loaded marketplace; the tests log in
// as they need and make services of the order entity that keep the parameter texts they send.
#include "UserTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/login/PPDomainRightSvr.h"

#include <memory>
#include <vector>

// A service that keeps the parameter texts it sends.
class WatchedDataSetSvr : public PPDomainDataSetSvr {
public:
    using PPDomainDataSetSvr::PPDomainDataSetSvr;
    QString RetrieveDS(const QString& params) override {
        sent << params;
        return PPDomainDataSetSvr::RetrieveDS(params);
    }
    QString RetrieveDSByID(const QString& params, const QString& ids) override {
        sent << params;
        return PPDomainDataSetSvr::RetrieveDSByID(params, ids);
    }
    QStringList sent;
};

// The sample enterprise on a database of the engine, the presentation files and a loaded
// marketplace; tests log in as they need.
class DataSetWorld : public ::testing::Test {
protected:
    void SetUp() override { start(TestEngine::SQLite); }
    void start(TestEngine engine) {
        QString constr = QStringLiteral("Provider=SQLite;Data Source=") + profile.home() + QStringLiteral("demo.db");
        if (engine == TestEngine::PostgreSQL) {
            database = TestDatabase::create(engine);
            if (!database)
                GTEST_SKIP() << "no PostgreSQL cluster";
            constr = database->connectionText();
        }
        ASSampleLoader::createDatabase(constr, true);
        constr_ = constr;
        profile.writeHomeFile(
            QStringLiteral("SET/QV.XML"),
            QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO' PATH='%1'><PR DEPLOY='D'/></ENTERPRISE>"
                           "<DEPLOYMENTS><ITEM CODE='D' TYPE='DB' CONSTR='%2'/></DEPLOYMENTS></ENTERPRISES>")
                .arg(profile.home() + QStringLiteral("ent"), constr.toHtmlEscaped()));
        copyPresentationFiles(profile);
        ASSERT_EQ(market.Load(), 1);
        pp = market.GetPresentationMngr();
    }
    void TearDown() override {
        services.clear();
        if (PPMetaDataMngrCOMP* m = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")))
            market.CloseMDM(m);
        FreeMarketplace();
    }
    // Runs a statement on the sample database before the login.
    void exec(const QString& sql) { ASDBConnection(nullptr, constr_, 0, 0).ExeSQL(sql); }
    PPMetaDataMngrCOMP* login(const char* user, const char* password) {
        return qobject_cast<PPDomainRightSvr*>(pp->RightSvr)
            ->Login(QStringLiteral("QVDEMO"), QString::fromLatin1(user), QString::fromLatin1(password));
    }
    WatchedDataSetSvr* service(const char* code) {
        PPEntity* order = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("ORDER"));
        services.push_back(std::make_unique<WatchedDataSetSvr>(order, QString::fromLatin1(code)));
        return services.back().get();
    }

    TestProfile profile;
    TestMarketplace market;
    ScriptedUserInstalled user;
    PPMetaDataMngrPP* pp = nullptr;
    std::unique_ptr<TestDatabase> database;
    std::vector<std::unique_ptr<WatchedDataSetSvr>> services;
    QString constr_;
};
