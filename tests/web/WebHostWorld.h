#pragma once
// The web host as a program of its own for tests: a throw-away installation whose deploy file
// serves the sample enterprise QVDEMO (and OTHER, on the same database) to the web server,
// qvwebhost started on a free loopback port, and a cpp-httplib client speaking to it.
#include "MarketTestWorld.h"
#include "TestDatabases.h"
#include "appserver/sample/ASSampleLoader.h"
#include "tests/WebHostProcess.h"

#include <QString>

#include <httplib.h>
#include <json/reader.h>
#include <json/value.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

inline Json::Value parseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(builder, in, &value, &errors)) << text;
    return value;
}

inline QString jsonText(const Json::Value& value) {
    return QString::fromStdString(value.isString() ? value.asString() : std::string());
}

class WebHost {
public:
    // Starts the host of the installation the environment names; false when it did not come up.
    bool start(const QStringList& extraArgs = {}) {
        QString error;
        base_ = process_.start(extraArgs, error);
        if (base_.isEmpty())
            ADD_FAILURE() << error.toStdString();
        return !base_.isEmpty();
    }
    void stop() { process_.stop(); }
    // Exit code after stop; -1 while running or after a crash.
    int exitCode() const { return process_.exitCode(); }

    QString base() const { return base_; }
    QString soapURL() const { return base_ + QStringLiteral("/QVWebLib6/soap/IQVWebInvokerModual"); }
    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>(base_.toStdString());
        c->set_read_timeout(60, 0);
        return c;
    }

private:
    WebHostProcess process_;
    QString base_;
};

// An installation with the sample database of the engine, its deploy file and a running host.
class WebWorld {
public:
    explicit WebWorld(const TestDatabase& db, const QString& enterpriseAttributes = QString()) : db_(db) {
        ASSampleLoader::createDatabase(db.connectionText(), true);
        writeDeployFile(QStringLiteral("http://127.0.0.1:1/unused"), enterpriseAttributes);
        started = host.start();
        // The web server reads the deploy file at its first request; the client's entry names
        // the host's own address.
        if (started)
            writeDeployFile(host.soapURL(), enterpriseAttributes);
    }

    void writeDeployFile(const QString& soapURL, const QString& enterpriseAttributes) const {
        install.writeDeployFile(
            QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO'%1><PR DEPLOY='W'/><WS DEPLOY='D'/></ENTERPRISE>"
                           "<ENTERPRISE CODE='OTHER'><WS DEPLOY='D'/></ENTERPRISE>"
                           "<DEPLOYMENTS><ITEM CODE='D' TYPE='DB' CONSTR='%2'/><ITEM CODE='W' TYPE='WS' URL='%3'/>"
                           "</DEPLOYMENTS></ENTERPRISES>")
                .arg(enterpriseAttributes, db_.connectionText(), soapURL));
    }

    // "/QVHTTPLib" + path with the fields as a form body (POST) or query string (GET).
    httplib::Result http(const char* method, const std::string& path, const httplib::Params& fields) const {
        auto c = host.client();
        const std::string full = "/QVHTTPLib" + path;
        if (std::string(method) == "GET")
            return c->Get((full + "?" + httplib::detail::params_to_query_str(fields)).c_str());
        return c->Post(full.c_str(), fields);
    }
    Json::Value json(const std::string& path, const httplib::Params& fields) const {
        const httplib::Result r = http("POST", path, fields);
        EXPECT_TRUE(r) << path;
        if (!r)
            return Json::Value();
        EXPECT_EQ(r->status, 200) << r->body;
        return parseJson(r->body);
    }
    // A new session of the user through "/connect".
    QString login(const char* user, const char* password) const {
        const Json::Value answer =
            json("/connect", {{"asEnterpriseCode", "QVDEMO"}, {"asUserCode", user}, {"asUserPass", password}});
        EXPECT_EQ(answer["result"].asString(), "ok") << answer.toStyledString();
        return jsonText(answer["value"]["sessionid"]);
    }
    Json::Value rest(const QString& session, const QString& eri, const QString& op, const QString& params,
                     const httplib::Params& more = {}) const {
        httplib::Params fields{{"asSessionID", session.toStdString()},
                               {"asERI", eri.toStdString()},
                               {"asOperation", op.toStdString()},
                               {"asParams", params.toStdString()}};
        fields.insert(more.begin(), more.end());
        return json("/exeRestfulCommand", fields);
    }

    TestInstallation install;
    WebHost host;
    bool started = false;

private:
    const TestDatabase& db_;
};

// Fixture: a fresh database of the engine, the installation and the host.
class WebHostTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        world = std::make_unique<WebWorld>(*db);
        ASSERT_TRUE(world->started);
    }
    void TearDown() override {
        if (world)
            world->host.stop();
    }
    std::unique_ptr<WebWorld> world;
};
