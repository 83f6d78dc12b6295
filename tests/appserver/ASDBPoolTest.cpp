// Many threads run one-command batches through the database invoker while the enterprise they
// reach is removed and made again: each pooled connection must stay with the thread that opened
// it, and none may be left open at the end.
#include "ScopedServiceFactory.h"
#include "TestDatabases.h"
#include "tests/QtWarnings.h"

#include "appserver/base/ASService.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASDBManager.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASSessionBinder.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCXML.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 16;
constexpr int kBatches = 200;

// Each batch reads the row of its value back; a wrong answer fails the batch. (Batches that only
// read keep SQLite's write lock, which every batch takes at its start, for a moment only.)
class PoolReadService : public ASService {
public:
    using ASService::ASService;
    void ExeCommand() override {
        const QString v = curCommand_->GetParams(QStringLiteral("asV"));
        if (dbConnection_->GetValue(QStringLiteral("select v from t_pool where v = ?"), {v}) != v)
            throw Exception(QStringLiteral("wrong row"));
    }
};

class PoolWorld;

class OneSession : public ASSessionBinder {
public:
    std::shared_ptr<PCLoginSession> session = std::make_shared<PCLoginSession>(
        QStringLiteral("POOL"), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("u"), QStringLiteral("U"),
        QString(), QString(), QString(), QString(), 0.0, 0.0, QString(), QString(), QString());
    std::shared_ptr<PCLoginSession> CheckCommands(PCCommands*, ASDBConnection*) override { return session; }
    void CheckCommand(PCCommand*, const PCLoginSession*) override {}
};

class WorldEnterprise : public ASEnterprise {
public:
    WorldEnterprise(PoolWorld* world, const QString& code, const QString& connectionText);
    QVInvoker* getInvoker() override { return invoker_.get(); }
    PCAttributeDef* getAttDef(const QString&) override { return nullptr; }
    ASEnterprise* getMarketplaceEnterprise(const QString& code) override;
    ASSessionBinder* getSessionBinder() override { return &sessions_; }

private:
    PoolWorld* world_;
    OneSession sessions_;
    std::unique_ptr<QVInvokerDB> invoker_;
};

// The enterprises of the run, found by code under a lock. A batch that reaches an enterprise keeps
// it alive until the batch ends (the thread's pin); a removed enterprise goes with its last batch,
// and then its pooled connections are removed, as the marketplace does.
class PoolWorld {
public:
    void add(const QString& code, const QString& connectionText) {
        std::shared_ptr<WorldEnterprise> enterprise(new WorldEnterprise(this, code, connectionText),
                                                    [](WorldEnterprise* e) {
                                                        delete e;
                                                        globleDBManager.load()->RemoveEnterprise(e);
                                                    });
        std::lock_guard<std::mutex> guard(lock_);
        enterprises_[code] = std::move(enterprise);
    }
    void remove(const QString& code) {
        std::shared_ptr<WorldEnterprise> gone;
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = enterprises_.find(code);
        if (it != enterprises_.end()) {
            gone = std::move(it->second);
            enterprises_.erase(it);
        }
    }
    // The enterprise, pinned for the calling thread's batch; null when there is none.
    WorldEnterprise* pin(const QString& code) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = enterprises_.find(code);
        tPinned = it == enterprises_.end() ? nullptr : it->second;
        return tPinned.get();
    }
    static void unpin() { tPinned.reset(); }

private:
    std::mutex lock_;
    std::map<QString, std::shared_ptr<WorldEnterprise>> enterprises_;
    static thread_local std::shared_ptr<WorldEnterprise> tPinned;
};

thread_local std::shared_ptr<WorldEnterprise> PoolWorld::tPinned;

WorldEnterprise::WorldEnterprise(PoolWorld* world, const QString& code, const QString& connectionText)
    : ASEnterprise(code), world_(world) {
    PCXML deploy(QStringLiteral("<DEPLOY TYPE='DB'/>"));
    deploy.DocumentElement().SetAttribute(QStringLiteral("CONSTR"), connectionText);
    invoker_ = std::make_unique<QVInvokerDB>(this, deploy.DocumentElement());
}

ASEnterprise* WorldEnterprise::getMarketplaceEnterprise(const QString& code) {
    return world_->pin(code);
}

// Warnings of Qt Sql (a connection used or closed on another thread, one removed while in use)
// and of the pool.
bool sqlWarning(const QMessageLogContext& context, const QString& message) {
    const QLatin1String category(context.category ? context.category : "");
    return category.startsWith(QLatin1String("qt.sql")) || category == QLatin1String("qv.appserver.db") ||
           message.contains(QLatin1String("QSql"));
}

class ASDBPoolTest : public EngineTest {};

TEST_P(ASDBPoolTest, ThreadsKeepTheirConnectionsWhileTheEnterpriseIsRemovedAndMadeAgain) {
    QtWarnings warnings(sqlWarning);
    ScopedServiceFactory service(QStringLiteral("POOLREAD"), ASServiceFactoryOf<PoolReadService>());
    ASDBManager::ReleaseThread();
    const QStringList namesBefore = QSqlDatabase::connectionNames();
    {
        auto setup = db->connect();
        setup->ExeSQL(QStringLiteral("create table t_pool(v integer)"));
        setup->ExeSQL(QStringLiteral("insert into t_pool(v) values (1)"));
    }

    // FRONT hands every batch to POOL, the enterprise that comes and goes.
    PoolWorld world;
    world.add(QStringLiteral("FRONT"), db->connectionText());
    world.add(QStringLiteral("POOL"), db->connectionText());
    PCCommands commands;
    commands.SetERI(QStringLiteral("POOL"));
    commands.SessionID = QStringLiteral("P1");
    commands
        .AddItem(-1, QStringLiteral("POOLREAD"), QStringLiteral("POOL"), QString(), QStringLiteral("Read"), QString(),
                 QString())
        ->SetParams(QStringLiteral("asV"), QStringLiteral("1"));
    const QString batch = commands.GetStr();
    QVInvoker* front = world.pin(QStringLiteral("FRONT"))->getInvoker();

    std::atomic<int> done{0}, succeeded{0};
    std::mutex errorLock;
    QStringList errors;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kBatches; ++i) {
                QString results;
                try {
                    front->ExecuteCommands(batch, results);
                    ++succeeded;
                } catch (const Exception& e) {
                    std::lock_guard<std::mutex> guard(errorLock);
                    errors.append(e.message());
                }
                PoolWorld::unpin();
                ++done;
            }
        });
    // Removed and made again three times while the batches run.
    for (int round = 1; round <= 3; ++round) {
        while (done.load() < round * kThreads * kBatches / 4)
            QThread::yieldCurrentThread();
        world.remove(QStringLiteral("POOL"));
        const int at = done.load();
        while (done.load() < at + kThreads && done.load() < kThreads * kBatches)
            QThread::yieldCurrentThread();
        world.add(QStringLiteral("POOL"), db->connectionText());
    }
    for (std::thread& t : threads)
        t.join();
    PoolWorld::unpin();

    for (const QString& e : errors)
        EXPECT_EQ(e, QStringLiteral("无法找到企业对象:POOL"));
    EXPECT_EQ(succeeded.load() + int(errors.size()), kThreads * kBatches);

    // Every connection the run opened is closed: the workers' when they ended, this thread's now.
    world.remove(QStringLiteral("POOL"));
    world.remove(QStringLiteral("FRONT"));
    if (GetParam() == TestEngine::PostgreSQL) {
        // No backend but this one's stays on the database (a closed one may take a moment to go).
        auto check = db->connect();
        int others = -1;
        for (int i = 0; i < 500 && others != 0; ++i) {
            others = check
                         ->GetValue(QStringLiteral("select count(*) from pg_stat_activity where datname = "
                                                   "current_database() and pid <> pg_backend_pid()"))
                         .toInt();
            if (others != 0)
                QThread::msleep(10);
        }
        EXPECT_EQ(others, 0);
    }
    ASDBManager::ReleaseThread();
    EXPECT_EQ(QSqlDatabase::connectionNames(), namesBefore);
    EXPECT_EQ(warnings.taken(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDBPoolTest, QV_ENGINES);

} // namespace
