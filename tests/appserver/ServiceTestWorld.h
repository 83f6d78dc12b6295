#pragma once
// For tests that run services by hand: the test enterprise ENT (definitions given as text), a
// connection of it to a fresh SQLite file, and a batch of ENT to add commands to.
#include "TestEnterprise.h"

#include "appserver/db/ASDBConnection.h"
#include "core/base/PCCommands.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class ServiceTestWorld : public ::testing::Test {
protected:
    void SetUp() override {
        ent = market.add(QStringLiteral("ENT"), QString());
        connection = std::make_unique<ASDBConnection>(
            ent, QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("s.db")), 0, 0);
        batch.SetERI(QStringLiteral("ENT"));
    }

    QTemporaryDir dir;
    TestMarketplace market;
    TestEnterprise* ent = nullptr;
    std::unique_ptr<ASDBConnection> connection;
    PCCommands batch;
};
