/*
 * Builds an enterprise over a small database and prepares the text of a command batch for its
 * invoker. The world creates the database first, then the enterprise on its connection text, then
 * the table's rows, and last the batch. The command in the batch names a service registered in
 * this header, which reads its row through the connection it is given. The enterprise answers
 * session checks with one fixed session, so no login is needed.
 */
#pragma once
// A database enterprise for invoker benchmarks: a database (a SQLite file unless another is given)
// with 100 rows in t_bench, a service "BENCHREAD" that reads one row, one session, and a
// one-command batch reading row 42.
#include "BenchDatabase.h"

#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASSessionBinder.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"

#include <memory>

namespace {

class ReadService : public ASService {
public:
    using ASService::ASService;
    // Binds the command's asID to the query and leaves the value found in the current result. For
    // the world's batch, asID "42" gives "row 42".
    void ExeCommand() override {
        curResult_->ReturnValue = dbConnection_->GetValue(QStringLiteral("select v from t_bench where id = ?"),
                                                          {curCommand_->GetParams("asID")});
    }
};

// Being at namespace scope, this is constructed during the program's static initialization. The
// code must match the one given to AddItem below.
const ASServiceRegistration readService(QStringLiteral("BENCHREAD"), ASServiceFactoryOf<ReadService>());

// Checks nothing: whatever the batch holds, it gets the same shared session, and each command
// passes.
class OneSession : public ASSessionBinder {
public:
    std::shared_ptr<PCLoginSession> session = std::make_shared<PCLoginSession>(
        QStringLiteral("BENCH"), QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("u"), QStringLiteral("U"),
        QString(), QString(), QString(), QString(), 0.0, 0.0, QString(), QString(), QString());
    std::shared_ptr<PCLoginSession> CheckCommands(PCCommands*, ASDBConnection*) override { return session; }
    void CheckCommand(PCCommand*, const PCLoginSession*) override {}
};

class BenchEnterprise : public ASEnterprise {
public:
    explicit BenchEnterprise(const QString& constr) : ASEnterprise(QStringLiteral("BENCH")) {
        PCXML deploy(QStringLiteral("<DEPLOY TYPE='DB'/>"));
        // Set as an attribute instead of being pasted into the XML literal, so the connection text
        // needs no escaping here.
        deploy.DocumentElement().SetAttribute(QStringLiteral("CONSTR"), constr);
        invoker = std::make_unique<QVInvokerDB>(this, deploy.DocumentElement());
    }
    QVInvoker* getInvoker() override { return invoker.get(); }
    // Definitions come from the process's hook (a benchmark whose commands name attributes
    // installs one).
    PCAttributeDef* getAttDef(const QString& eri) override { return globleVariableGetAttDef(eri); }
    ASEnterprise* getMarketplaceEnterprise(const QString&) override { return nullptr; }
    ASSessionBinder* getSessionBinder() override { return &sessions; }

    OneSession sessions;
    // Declared after the sessions and so destroyed before them. getInvoker lends out the bare
    // pointer, which is valid as long as the enterprise lives.
    std::unique_ptr<QVInvokerDB> invoker;
};

// A bench enterprise whose attributes come from one entity text, looked up by the ERI's attribute
// code.
class EntityBenchEnterprise : public BenchEnterprise {
public:
    // The definition is read as Latin-1, so UTF-8 text beyond ASCII would come out garbled.
    EntityBenchEnterprise(const QString& constr, const char* definition)
        : BenchEnterprise(constr), entity(QStringLiteral("BENCH.E"), QString::fromLatin1(definition)) {}
    PCAttributeDef* getAttDef(const QString& eri) override { return entity.GetAttDef(PCTools::ERIAttCode(eri)); }
    PCEntityDef entity;
};

// The database is declared before the enterprise, whose constructor needs its connection text. It
// is also destroyed after it, so the invoker is gone when the database is dropped.
struct InvokerBenchWorld {
    std::unique_ptr<BenchDatabase> db;
    BenchEnterprise enterprise;
    QString batch;

    // The database must not be null, as it is dereferenced at once. BenchDatabase::create gives
    // null for PostgreSQL without QV_TEST_PG, so a caller has to test for that first.
    explicit InvokerBenchWorld(std::unique_ptr<BenchDatabase> database = BenchDatabase::create(BenchDatabase::SQLite))
        : db(std::move(database)), enterprise(db->connectionText()) {
        ASDBConnection setup(&enterprise, enterprise.invoker->GetConnectionText(), 0, 0);
        setup.ExeSQL(QStringLiteral("create table t_bench(id integer primary key, v varchar(40))"));
        for (int i = 1; i <= 100; ++i)
            setup.ExeSQL(QStringLiteral("insert into t_bench(id, v) values (?, ?)"),
                         {i, QStringLiteral("row %1").arg(i)});
        PCCommands commands;
        commands.SetERI(QStringLiteral("BENCH"));
        commands.SessionID = QStringLiteral("B1");
        commands
            .AddItem(-1, QStringLiteral("BENCHREAD"), QStringLiteral("BENCH"), QString(), QStringLiteral("Read"),
                     QString(), QString())
            ->SetParams(QStringLiteral("asID"), QStringLiteral("42"));
        // Kept as text, so that a benchmark can send the same batch again without building it each
        // time.
        batch = commands.GetStr();
    }
};

} // namespace
