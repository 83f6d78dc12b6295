// Messages for 1,000 source records generated through a notify item of a message adapter (the
// adapter's data set read once, each record's message data set read, an editor emptied, filled and
// saved through the edit pipeline), against saving the same 1,000 message records through the edit
// service directly as server code writes a record (an editor made, emptied, one row set, saved) in
// the same run, on a SQLite file; all are rolled back after each run. The counter "ratio" is adapter
// time over direct time (aim: at most 1.5); "ratio_reused" compares with one editor reused for every
// record instead.
#include "InvokerBenchWorld.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASMessageAdapter.h"
#include "appserver/edit/ASEditSvr.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

// Writes the same messages in three ways and compares the times: through a message adapter,
// through a new editor for each record, and through one editor kept for the whole run. World holds
// the definitions, the source rows and the one connection that the three share. A run begins a
// transaction, writes, stops the clock, counts the rows and rolls back, so the next one finds the
// message table empty again. The count has to come before the rollback.
constexpr int kRecords = 1000;

// The attributes refer to one another by code, so renaming one means changing its references. MSG
// reads a source record through ONE and names MNGR as its service; MNGR names EDIT as editor and
// BROWSE as the query by type and tranid; EDIT's HEAD data set is DATA. ALL is the list the
// adapter starts from. For a source row with id 5 and code S5 the field expressions give messageid
// -1, type SRC, tranid 5 and title S5, the same values directNs sets by hand.
const char* const kDefinition =
    "<E><ATTRIBUTE CODE='DATA' TYPE='DS'><RETRIEVE><SQL>select messageid, messagetype, tranid, title from s_message "
    "where messageid = :messageid</SQL><IDCOLS>messageid</IDCOLS><UPDATE TABLE='s_message' WHERECOL='messageid'/>"
    "<COLUMNS><COL CODE='messageid' DBNAME='s_message.messageid' DATATYPE='3' GENERATED='TRUE'/><COL "
    "CODE='messagetype' DBNAME='s_message.messagetype' DATATYPE='1'/><COL CODE='tranid' DBNAME='s_message.tranid' "
    "DATATYPE='1'/><COL CODE='title' DBNAME='s_message.title' DATATYPE='1'/></COLUMNS><PARAMS><PARAM "
    "CODE='messageid' DATATYPE='3'/></PARAMS></RETRIEVE><TABLES MAINTABLE='s_message'><TABLE CODE='s_message' "
    "IDCOL='messageid'/></TABLES></ATTRIBUTE>"
    "<ATTRIBUTE CODE='EDIT' TYPE='PS'><DATASETS><EDITDS CHECKSTATUS='FALSE'><DATASET CODE='HEAD' ERI='.E.DATA' "
    "MAIN='TRUE'/></EDITDS><IDPARAMCODE EDIT='messageid'/></DATASETS></ATTRIBUTE>"
    "<ATTRIBUTE CODE='BROWSE' TYPE='DS'><RETRIEVE><SQL>select messageid from s_message where messagetype = :t and "
    "tranid = :s</SQL><IDCOLS>messageid</IDCOLS><COLUMNS><COL CODE='messageid' DBNAME='s_message.messageid' "
    "DATATYPE='3'/></COLUMNS><PARAMS><PARAM CODE='t' DATATYPE='1'/><PARAM CODE='s' DATATYPE='1'/></PARAMS>"
    "</RETRIEVE><ALIASES><ALIAS CODE='DEFAULT'/></ALIASES></ATTRIBUTE>"
    "<ATTRIBUTE CODE='MNGR' TYPE='PS'><MANAGER EDITOR='.E.EDIT' ACTION='SAVE' EXECUTIONDS='HEAD' "
    "BROWSEDS='.E.BROWSE' BROWSEDSALIAS='DEFAULT' TYPEPARAM='t' TRANPARAM='s'/></ATTRIBUTE>"
    "<ATTRIBUTE CODE='ALL' TYPE='DS'><RETRIEVE><SQL>select id, code from t_src where id &gt; :k order by "
    "id</SQL><IDCOLS>id</IDCOLS><COLUMNS><COL CODE='id' DBNAME='t_src.id' DATATYPE='3'/><COL CODE='code' "
    "DBNAME='t_src.code' DATATYPE='1'/></COLUMNS><PARAMS><PARAM CODE='k' DATATYPE='3'/></PARAMS></RETRIEVE>"
    "<ALIASES><ALIAS CODE='DEFAULT'/></ALIASES></ATTRIBUTE>"
    "<ATTRIBUTE CODE='ONE' TYPE='DS'><RETRIEVE><SQL>select id, code from t_src where id = :id</SQL><IDCOLS>id"
    "</IDCOLS><COLUMNS><COL CODE='id' DBNAME='t_src.id' DATATYPE='3'/><COL CODE='code' DBNAME='t_src.code' "
    "DATATYPE='1'/></COLUMNS><PARAMS><PARAM CODE='id' DATATYPE='3'/></PARAMS></RETRIEVE><ALIASES><ALIAS "
    "CODE='DEFAULT'/></ALIASES></ATTRIBUTE>"
    "<ATTRIBUTE CODE='MSG' TYPE='PS'><MESSAGE TYPE='SRC' NAME='src' IDPARAMNAME='id' SERVICE='.E.MNGR'><GENERATOR>"
    "<DATASET ERI='.E.ONE' ALIAS='DEFAULT' CODE='HEAD'><FIELD CODE='messageid' VALUEEXP='-1'/><FIELD "
    "CODE='messagetype' VALUEEXP='&apos;SRC&apos;'/><FIELD CODE='tranid' VALUEEXP='id'/><FIELD CODE='title' "
    "VALUEEXP='code'/></DATASET></GENERATOR></MESSAGE></ATTRIBUTE></E>";

// Joins the list ALL, with its parameter k, to the message definition MSG; IDEXP names the column
// that identifies the source record.
const char* const kAdapter =
    "<ADAPTER CODE='A' DSERI='.E.ALL' DSALIAS='DEFAULT' PARAMNAME='k'><ITEM SERVICEERI='.E.MSG' IDEXP='id'/>"
    "</ADAPTER>";

struct World {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("msg.db"));
    // Must precede the connection, which takes its address and its connection text.
    EntityBenchEnterprise enterprise{QStringLiteral("Provider=SQLite;Data Source=") + file, kDefinition};
    ASDBConnection connection{&enterprise, enterprise.invoker->GetConnectionText(), 0, 0};
    // Parsed once with the World, so reading the adapter's XML is not part of the adapter time.
    PCXML adapterXML{QString::fromLatin1(kAdapter)};

    World() {
        // The hook holds this World's address, which is why the destructor clears it and why two
        // Worlds must not overlap.
        globleVariableGetAttDef = [this](const QString& eri) { return enterprise.getAttDef(eri); };
        // The session is put into the context belonging to this connection, so the adapter and the
        // direct saves run under the same one.
        ASBatchContext::of(&connection).setSession(enterprise.sessions.session);
        connection.ExeSQL(QStringLiteral("create table t_src(id integer primary key, code varchar(20))"));
        // SQLite assigns messageid. The -1 that both ways supply stands for a new record; stored
        // as it is, it would break the primary key at the second message.
        connection.ExeSQL(QStringLiteral("create table s_message(messageid integer primary key autoincrement, "
                                         "messagetype varchar(50), tranid varchar(50), title varchar(200))"));
        // A single transaction keeps SQLite from committing per source row.
        connection.BeginTrans();
        for (int i = 1; i <= kRecords; ++i)
            connection.ExeSQL(QStringLiteral("insert into t_src values (?, ?)"), {i, QStringLiteral("S%1").arg(i)});
        connection.CommitTrans();
    }
    ~World() { globleVariableGetAttDef = nullptr; }

    // Counts over the same connection, which can see its own uncommitted rows. The test is for
    // equality, so rows left from an earlier run would fail it as well as missing ones.
    void checkWritten() {
        if (connection.GetValue(QStringLiteral("select count(*) from s_message")).trimmed() !=
            QString::number(kRecords))
            throw std::runtime_error("not every message was written");
    }

    qint64 adapterNs() {
        connection.BeginTrans();
        QElapsedTimer t;
        t.start();
        // Made inside the timing, because the direct way also pays for making its editors.
        ASMessageAdapter adapter(&connection, QStringLiteral("BENCH.E.ALL"), adapterXML.DocumentElement());
        // With k = 0 the list query "id > :k" takes in the whole source table, as its IDs start at
        // 1.
        const int written = adapter.GenerateMessage(QStringLiteral("0"));
        const qint64 elapsed = t.nsecsElapsed();
        checkWritten();
        // Undone before the returned count is compared, so that throw leaves no transaction open.
        connection.RollbackTrans();
        if (written != kRecords)
            throw std::runtime_error("the adapter wrote too few messages");
        return elapsed;
    }

    // Saves the records without the adapter. With reuse false, 1,000 editors are made; with reuse
    // true, one is made at the first record and kept, which shows how much of the time goes into
    // making editors.
    qint64 directNs(bool reuse) {
        connection.BeginTrans();
        QElapsedTimer t;
        t.start();
        std::unique_ptr<ASEditSvr> kept;
        for (int i = 1; i <= kRecords; ++i) {
            // True at the first record in both modes, then for the remaining ones only without
            // reuse. The action code is set along with the editor, so a kept editor relies on it
            // lasting across saves.
            if (!kept || !reuse) {
                kept = std::make_unique<ASEditSvr>(&connection, QStringLiteral("BENCH.E.EDIT"));
                kept->ActionCode = QStringLiteral("SAVE");
            }
            ASEditSvr& editor = *kept;
            // No stored message has ID -1, so this leaves the editor without rows. For a kept
            // editor it also drops the record saved just before, which must happen before the next
            // append.
            editor.Retrieve(QStringLiteral("-1"));
            QVTable& rows = *editor.getDataSetByIndex(0)->getClientDS();
            rows.append();
            rows.fieldByName(u"messageid").setValue(-1);
            rows.fieldByName(u"messagetype").setValue(QStringLiteral("SRC"));
            // Text, because the column is a varchar. Source row i has id i and code S followed by
            // i, so this loop can produce the adapter's values without reading t_src.
            rows.fieldByName(u"tranid").setValue(QString::number(i));
            rows.fieldByName(u"title").setValue(QStringLiteral("S%1").arg(i));
            // Completes the appended row, so it has to come before Save.
            rows.post();
            editor.Save(false);
        }
        // The last editor is still alive here, so its destruction is not timed; without reuse, the
        // earlier ones are destroyed inside the timing as they are replaced.
        const qint64 elapsed = t.nsecsElapsed();
        checkWritten();
        connection.RollbackTrans();
        return elapsed;
    }
};

void BM_NotifyItemAgainstDirectSaves(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        // The three runs follow one another within an iteration, so both ratios compare times
        // taken under similar conditions.
        const qint64 adapter = world.adapterNs();
        const qint64 direct = world.directNs(false);
        const qint64 reused = world.directNs(true);
        state.counters["adapter_ms"] = double(adapter) / 1e6;
        state.counters["direct_ms"] = double(direct) / 1e6;
        // At 300 ms for the adapter, 250 direct and 200 reused, ratio would be 1.2 and
        // ratio_reused 1.5. The reported values are those of the last iteration.
        state.counters["ratio"] = double(adapter) / double(direct);
        state.counters["ratio_reused"] = double(adapter) / double(reused);
    }
}
BENCHMARK(BM_NotifyItemAgainstDirectSaves)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
