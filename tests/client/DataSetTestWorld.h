#pragma once
// The sample enterprise QVDEMO served in this process for the tests of data-set services: a
// world to log in to, services of its order list that note what they send, and a format that
// notes what its service asks of it.
#include "UserTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/formats/PPDataSetCFormat.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "tests/WebHostProcess.h"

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

// A format that notes each call its service makes of it as "call" or "call:argument", and
// answers the selection, focus and columns the test gives it. The flag, when given, is set as it
// is destroyed.
class WatchingFormat : public PPDataSetCFormat {
public:
    explicit WatchingFormat(PPDomainDataSetSvr* service, bool* gone = nullptr)
        : PPDataSetCFormat(service), gone_(gone) {}
    ~WatchingFormat() override {
        if (gone_)
            *gone_ = true;
    }
    void DataChange(PPDataSetService*, QVField* f) override {
        note("DataChange", f ? f->name() : QString());
        if (echo)
            *echo << log.last();
    }
    void DataContentChange() override { note("DataContentChange"); }
    void AcceptText() override { note("AcceptText"); }
    void FreshData(bool reread) override { note("FreshData", reread ? "true" : "false"); }
    void SetActiveColName(const QString& code) override { note("SetActiveColName", code); }
    QString GetActiveColName() override { return QStringLiteral("memo"); }
    bool GetFocus() override { return focused; }
    void SetFocus(bool focus) override { note("SetFocus", focus ? "true" : "false"); }
    void DisableControls() override { note("DisableControls"); }
    void EnableControls() override { note("EnableControls"); }
    QString GetSelectedIDs() override { return note("GetSelectedIDs"), QStringLiteral("3~1"); }
    QString GetSelectedValues(const QString& code) override { return note("GetSelectedValues", code), code; }
    QString GetSelectedRecNo() override { return note("GetSelectedRecNo"), selected; }
    void SetSelectedRecNo(const QString& recNos) override {
        note("SetSelectedRecNo", recNos);
        selected = recNos;
    }
    // The log without the data-change calls, which follow every move of the cursor.
    QStringList withoutDataChanges() const {
        QStringList out;
        for (const QString& s : log)
            if (!s.startsWith(QLatin1String("DataChange")))
                out << s;
        return out;
    }
    QStringList log;
    QStringList* echo = nullptr; // where the data-change calls are noted too
    QString selected;
    bool focused = false;

private:
    void note(const char* call, const QString& argument = QString()) {
        log << QString::fromLatin1(call) + (argument.isEmpty() ? QString() : QLatin1Char(':') + argument);
    }
    bool* gone_;
};

// The value the call gives, or its error's message.
template <typename F> QString valueOrError(F&& f) {
    QString value;
    const QString error = errorText([&] { value = f(); });
    return error == QLatin1String("<no error>") ? value : error;
}

inline QStringList column(PCDataSet* dataSet, const char* field) {
    QStringList out;
    QVTable& t = *dataSet->GetDS();
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(QString::fromLatin1(field)).asString();
    return out;
}

// A field's text on a record of the data set (its cursor left there), and a text written to the
// field of a record through one edit of the data set.
inline QString storedText(PCDataSet* dataSet, int recNo, const char* field) {
    dataSet->GetDS()->setRecNo(recNo);
    return dataSet->GetDS()->fieldByName(QString::fromLatin1(field)).asString();
}
inline void storeText(PCDataSet* dataSet, int recNo, const char* field, const QString& value) {
    dataSet->GetDS()->setRecNo(recNo);
    dataSet->beginEdit();
    dataSet->setFieldValueStr(QString::fromLatin1(field), value);
    dataSet->endEdit();
}

// How a world's client reaches the sample's server: in this process, or as a client of a running
// web host (qvwebhost, a "WS" deployment) that serves the database.
enum class ServerRoad { InProcess, WebHost };

// The sample enterprise on a database of the engine, the presentation files and a loaded
// marketplace; tests log in as they need.
class DataSetWorld : public ::testing::Test {
protected:
    void SetUp() override { start(engine, road); }
    void start(TestEngine engine, ServerRoad road = ServerRoad::InProcess) {
        QString constr = QStringLiteral("Provider=SQLite;Data Source=") + profile.home() + QStringLiteral("demo.db");
        if (engine == TestEngine::PostgreSQL) {
            database = TestDatabase::create(engine);
            if (!database)
                GTEST_SKIP() << "no PostgreSQL cluster";
            constr = database->connectionText();
        }
        ASSampleLoader::createDatabase(constr, true);
        constr_ = constr;
        writeDeployFile(road == ServerRoad::WebHost ? QStringLiteral("http://127.0.0.1:1/unused") : QString());
        if (road == ServerRoad::WebHost) {
            // The host reads the deploy file at its first request, so the client's entry can name
            // the host's own address once it serves.
            QString error;
            const QString base = webHost.start({}, error);
            ASSERT_FALSE(base.isEmpty()) << error.toStdString();
            writeDeployFile(base + QStringLiteral("/QVWebLib6/soap/IQVWebInvokerModual"));
        }
        copyPresentationFiles(profile);
        ASSERT_EQ(market.Load(), 1);
        pp = market.GetPresentationMngr();
    }
    void TearDown() override {
        services.clear();
        if (PPMetaDataMngrCOMP* m = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")))
            market.CloseMDM(m);
        FreeMarketplace();
        webHost.stop();
    }
    // The client's deployment: the database itself, or the web host at the address (which serves
    // the database).
    void writeDeployFile(const QString& hostURL) {
        const QString client =
            hostURL.isEmpty() ? QStringLiteral("<PR DEPLOY='D'/>") : QStringLiteral("<PR DEPLOY='W'/><WS DEPLOY='D'/>");
        profile.writeHomeFile(
            QStringLiteral("SET/QV.XML"),
            QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO' PATH='%1'%3>%4</ENTERPRISE>"
                           "<DEPLOYMENTS><ITEM CODE='D' TYPE='DB' CONSTR='%2'/>%5</DEPLOYMENTS></ENTERPRISES>")
                .arg(profile.home() + QStringLiteral("ent"), constr_.toHtmlEscaped(), enterpriseAttributes, client,
                     hostURL.isEmpty() ? QString()
                                       : QStringLiteral("<ITEM CODE='W' TYPE='WS' URL='%1'/>").arg(hostURL)));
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
    // More attributes of the enterprise's element (e.g. " EDITLOG='TRUE'"), set before SetUp.
    QString enterpriseAttributes;
    // The engine and road SetUp starts on (set before SetUp).
    TestEngine engine = TestEngine::SQLite;
    ServerRoad road = ServerRoad::InProcess;
    WebHostProcess webHost; // serving on the web-host road
};

// A world of cases run on both roads to the server: in this process on SQLite, and
// through the running web host on PostgreSQL. The world starts on its engine and road.
template <typename World> class OnEachRoad : public World, public ::testing::WithParamInterface<ServerRoad> {
protected:
    OnEachRoad() {
        this->road = GetParam();
        this->engine = this->road == ServerRoad::WebHost ? TestEngine::PostgreSQL : TestEngine::SQLite;
    }
};

inline std::string roadName(const ::testing::TestParamInfo<ServerRoad>& info) {
    return info.param == ServerRoad::WebHost ? "PostgreSQLThroughTheWebHost" : "SQLiteInProcess";
}

#define QV_ROADS ::testing::Values(ServerRoad::InProcess, ServerRoad::WebHost), roadName
