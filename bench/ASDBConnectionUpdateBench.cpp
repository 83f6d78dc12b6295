// A client data set of 10,000 modified rows written back with UpdateClientDS, against the same
// bound UPDATEs through a bare QSqlQuery, each in one transaction on the same SQLite file. The
// counter "ratio" is write-back time over bare time, measured in the same run (aim: at most 2).
#include "appserver/data/ASClientDSUpdate.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "core/data/PCDataSet.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "platform/QVTable.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 10000;

// The UPDATE element names the table and key column that the bare statement in bareNs spells out
// by hand, so the two must stay in step for the ratio to compare the same updates.
const char* const kDefinition =
    "<E><ATTRIBUTE CODE='ROWS' TYPE='DS'><RETRIEVE><SQL>select id, v, n from t_bench</SQL><IDCOLS>id</IDCOLS>"
    "<UPDATE TABLE='t_bench' WHERECOL='id'/><COLUMNS><COL CODE='id' DBNAME='t_bench.id' DATATYPE='3' "
    "GENERATED='TRUE'/><COL CODE='v' DBNAME='t_bench.v' DATATYPE='1'/><COL CODE='n' DBNAME='t_bench.n' "
    "DATATYPE='3'/></COLUMNS></RETRIEVE></ATTRIBUTE></E>";

// The smallest enterprise the data set code can run on here: it answers attribute lookups through
// the global hook and returns null for the invoker, the marketplace and the session binder. The
// hook captures this, so just one such object should be alive at a time.
class BenchEnterprise : public ASEnterprise {
public:
    BenchEnterprise() : ASEnterprise(QStringLiteral("BENCH")) {
        globleVariableGetAttDef = [this](const QString& eri) { return getAttDef(eri); };
    }
    ~BenchEnterprise() override { globleVariableGetAttDef = nullptr; }
    QVInvoker* getInvoker() override { return nullptr; }
    // The ERI is ignored: whatever name is asked for, the answer is the single data set ROWS.
    PCAttributeDef* getAttDef(const QString&) override { return entity.GetAttDef(QStringLiteral("ROWS")); }
    ASEnterprise* getMarketplaceEnterprise(const QString&) override { return nullptr; }
    ASSessionBinder* getSessionBinder() override { return nullptr; }

    // Built before the constructor body sets the hook and destroyed after the destructor body
    // clears it, so a lookup through the hook finds it whole.
    PCEntityDef entity{QStringLiteral("BENCH.E"), QString::fromLatin1(kDefinition)};
};

struct World {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("bench.db"));
    QString constr = QStringLiteral("Provider=SQLite;Data Source=") + file;
    BenchEnterprise enterprise;
    // Goes up before each pass of either kind, so every pass writes text that differs from what
    // the table holds. Three iterations use rounds 1 to 6: odd ones for the write-back, even ones
    // for the bare updates.
    int round = 0;

    World() {
        // This connection lasts only as long as the constructor, so it is gone before the measured
        // passes open their own on the same file.
        ASDBConnection setup(&enterprise, constr, 0, 0);
        setup.ExeSQL(QStringLiteral("create table t_bench(id integer primary key, v varchar(40), n integer)"));
        setup.BeginTrans();
        for (int i = 1; i <= kRows; ++i)
            setup.ExeSQL(QStringLiteral("insert into t_bench(id, v, n) values (?, ?, ?)"),
                         {i, QStringLiteral("row %1").arg(i), i});
        setup.CommitTrans();
    }

    // Opening the connection, loading the rows and editing them happen before the clock starts;
    // only the write-back and its transaction are timed.
    qint64 writeBackNs() {
        ASDBConnection connection(&enterprise, constr, 0, 0);
        ASDataSetSvr svr(&connection, QStringLiteral("BENCH.E.ROWS"));
        PCDataSet& d = *svr.getDataSet();
        connection.GetRS(d.GetSQL(), d.UpdateCols, d.GetUpdateWhere(), *svr.getClientDS());
        QVTable& t = *svr.getClientDS();
        ++round;
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            // Only v is changed, the same single column that the bare UPDATE sets.
            t.fieldByName(u"v").setValue(QStringLiteral("changed %1 %2").arg(round).arg(t.recNo()));
            t.post();
        }
        QElapsedTimer timer;
        timer.start();
        // Begin and commit are inside the timing here and in bareNs, so each side pays for one
        // SQLite commit.
        connection.BeginTrans();
        ASClientDSUpdate::UpdateClientDS(&connection, &svr);
        connection.CommitTrans();
        return timer.nsecsElapsed();
    }

    qint64 bareNs() {
        qint64 elapsed = 0;
        ++round;
        {
            // The inner block makes the query and the database handle go out of scope before
            // removeDatabase, which Qt requires: no handle or query may still use a connection
            // that is being removed. Removing it frees the name for the next pass.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_bare"));
            db.setDatabaseName(file);
            db.open();
            QElapsedTimer timer;
            timer.start();
            db.transaction();
            QSqlQuery q(db);
            // Prepared once and run 10,000 times. The values are bound by position, so v has to be
            // added before id.
            q.prepare(QStringLiteral("update t_bench set v = ? where id = ?"));
            for (int i = 1; i <= kRows; ++i) {
                q.addBindValue(QStringLiteral("changed %1 %2").arg(round).arg(i));
                q.addBindValue(i);
                q.exec();
            }
            db.commit();
            elapsed = timer.nsecsElapsed();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_bare"));
        return elapsed;
    }
};

void BM_UpdateClientDSAgainstBareUpdates(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        const qint64 writeBack = world.writeBackNs();
        const qint64 bare = world.bareNs();
        state.counters["writeback_ms"] = double(writeBack) / 1e6;
        state.counters["bare_ms"] = double(bare) / 1e6;
        // Both times come from the same iteration and the same file; 90 ms for the write-back
        // against 60 ms bare gives 1.5. Each pass overwrites the counters, so the last one is
        // reported.
        state.counters["ratio"] = double(writeBack) / double(bare);
    }
}
// The benchmark's own time also includes loading and editing the rows, which the counters leave
// out.
BENCHMARK(BM_UpdateClientDSAgainstBareUpdates)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
