// "SetStatusOfIDs" (audit) of the data service over 10,000 records in one transaction, against one
// bare UPDATE of the same rows with the same bound ID list on the same connection, on a SQLite
// file; both are rolled back after each run. The counter "ratio" is service time over bare time,
// measured in the same run (aim: at most 3).
#include "InvokerBenchWorld.h"

#include "appserver/data/ASDataSvr.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"

#include <QElapsedTimer>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

// Times a status change on the same records through the data service and through one handwritten
// update, both over a single shared connection. World creates the tables, commits the records and
// keeps their IDs in two forms, one for each way. Both measuring methods open a transaction, stop
// the clock and then roll back, so each run starts from the committed rows with status 1.
constexpr int kRecords = 10000;

const char* const kDefinition =
    "<E><ATTRIBUTE CODE='DATA' TYPE='DS'><TABLES><TABLE CODE='t_rec' IDCOL='id'/></TABLES></ATTRIBUTE></E>";

class DataEnterprise : public BenchEnterprise {
public:
    using BenchEnterprise::BenchEnterprise;
    // Ignores the requested name and returns the DATA attribute, whose table entry names t_rec and
    // its ID column.
    PCAttributeDef* getAttDef(const QString&) override { return entity.GetAttDef(QStringLiteral("DATA")); }
    PCEntityDef entity{QStringLiteral("BENCH.E"), QString::fromLatin1(kDefinition)};
};

struct World {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("rec.db"));
    DataEnterprise enterprise{QStringLiteral("Provider=SQLite;Data Source=") + file};
    // Declared after the enterprise because it takes the enterprise's address and connection text;
    // it is therefore also destroyed first.
    ASDBConnection connection{&enterprise, enterprise.invoker->GetConnectionText(), 0, 0};
    QString ids;
    ASParams bound;
    QString placeholders;

    World() {
        connection.ExeSQL(
            QStringLiteral("create table s_sysparams(paramcode varchar(200) primary key, paramvalue text)"));
        connection.ExeSQL(QStringLiteral("create table t_rec(id integer primary key, estatus integer, auditby "
                                         "varchar(100), audittime datetime, lockstatus varchar(1), closestatus "
                                         "varchar(1))"));
        // Filling in one transaction avoids a separate SQLite commit per record.
        connection.BeginTrans();
        QStringList list;
        // Builds the three ID forms together so that they agree in number and order. For three
        // records they would be "1~2~3", the values 1, 2, 3 and the placeholders "?,?,?".
        for (int i = 1; i <= kRecords; ++i) {
            connection.ExeSQL(QStringLiteral("insert into t_rec values (?, 1, null, null, '0', '0')"), {i});
            list.append(QString::number(i));
            bound.append(PCVariant(qint64(i)));
            placeholders += i > 1 ? QStringLiteral(",?") : QStringLiteral("?");
        }
        connection.CommitTrans();
        ids = list.join(QLatin1Char('~'));
    }

    qint64 serviceNs() {
        // The service is made and the transaction begun before the clock starts, so the figure
        // covers the status call alone.
        ASDataSvr service(&connection, QStringLiteral("BENCH.E.DATA"));
        connection.BeginTrans();
        QElapsedTimer t;
        t.start();
        const QString changed = service.SetStatusOfIDs(ids, 7, false);
        const qint64 elapsed = t.nsecsElapsed();
        // Rolling back before the check means that a throw from it leaves no transaction open. The
        // check counts separators: 10,000 IDs joined by '~' hold 9,999 of them.
        connection.RollbackTrans();
        // Checked outside the timing: every record changed.
        if (changed.count(QLatin1Char('~')) != kRecords - 1)
            throw std::runtime_error("the service changed too few records");
        return elapsed;
    }

    qint64 bareNs() {
        connection.BeginTrans();
        QElapsedTimer t;
        t.start();
        // Parameters bind by position: the first one is auditby, so "bench" goes in front of the
        // IDs. That makes 10,001 values for 10,000 records; SQLite limits the parameters of one
        // statement, which bounds how far kRecords can be raised. Status 7 matches the value given
        // to the service.
        connection.ExeSQLInTran(QStringLiteral(" update t_rec set estatus = '7', auditby = ?, audittime = getdate() "
                                               "where id in (") +
                                    placeholders + QStringLiteral(")"),
                                ASParams{PCVariant(QStringLiteral("bench"))} + bound);
        // Read before the rollback, as in serviceNs, so undoing the changes counts for neither
        // side.
        const qint64 elapsed = t.nsecsElapsed();
        connection.RollbackTrans();
        return elapsed;
    }
};

void BM_SetStatusOfIDsAgainstBareUpdate(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        const qint64 service = world.serviceNs();
        const qint64 bare = world.bareNs();
        // Nanoseconds to milliseconds. Assignment keeps the last of the five iterations, not a
        // mean.
        state.counters["service_ms"] = double(service) / 1e6;
        state.counters["bare_ms"] = double(bare) / 1e6;
        state.counters["ratio"] = double(service) / double(bare);
    }
}
// The time the framework itself reports spans both ways plus their rollbacks, so compare the
// counters instead.
BENCHMARK(BM_SetStatusOfIDsAgainstBareUpdate)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
