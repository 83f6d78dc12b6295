#pragma once
// Fresh databases for tests, one per test so tests run in parallel: a file in a temporary
// folder for SQLite, a database of its own on the private PostgreSQL cluster that ./test
// starts (QV_TEST_PG). Without that cluster a PostgreSQL test fails, unless QV_ALLOW_NO_PG=1.
#include "appserver/db/ASDBConnection.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

enum class TestEngine { SQLite, PostgreSQL };

inline std::string engineName(const ::testing::TestParamInfo<TestEngine>& info) {
    return info.param == TestEngine::SQLite ? "SQLite" : "PostgreSQL";
}

class TestDatabase {
public:
    // Null when the engine is not available and that is allowed (the caller skips).
    static std::unique_ptr<TestDatabase> create(TestEngine engine);
    ~TestDatabase();
    TestEngine engine() const { return engine_; }
    // Connection text of the fresh database.
    const QString& connectionText() const { return constr_; }
    std::unique_ptr<ASDBConnection> connect(int maxRow = 0, int maxTime = 0) const {
        return std::make_unique<ASDBConnection>(nullptr, constr_, maxRow, maxTime);
    }

private:
    TestEngine engine_ = TestEngine::SQLite;
    QString constr_;
    QString adminConstr_;
    QString pgName_;
    std::unique_ptr<QTemporaryDir> dir_;
};

// Replaces (or adds) one name=value item of a connection text.
QString withConnectionItem(const QString& constr, const QString& name, const QString& value);

// Fixture base: a fresh database of the test's engine in db, skipped or failed as above.
class EngineTest : public ::testing::TestWithParam<TestEngine> {
protected:
    void SetUp() override;
    std::unique_ptr<TestDatabase> db;
};

#define QV_ENGINES ::testing::Values(TestEngine::SQLite, TestEngine::PostgreSQL), engineName
