// 100,000 rows x 8 columns retrieved by a server batch and read by the client: the batch's
// service fills a data set from the database (GetRS) and answers its XML data (ReleaseXMLData) as
// the return value of its result, as the data-set service answers a Retrieve; the client reads the
// results text and loads the XML data into a data set of its own (SetXMLData). The baseline is a
// bare forward-only QSqlQuery that fetches the same rows and reads every value. Counters:
// - "ratio": the whole retrieval over the bare fetch, in the same run (aim: at most 1.5);
// - "best_ratio": the fastest retrieval over the fastest bare fetch of the run, which also times a
//   bare fetch before each retrieval. On a shared host the bare fetch, on one thread, runs in
//   streaks of about twice its fastest time, lasting seconds, so "ratio" swings with the streak its
//   three fetches fall in; the fastest of each side is the pair least touched by the host.
// - "memory_ratio": the peak of heap bytes in use during the retrieval, above what was in use
//   before it, over the raw size of the values (aim: at most 1.5). The raw size counts 8 bytes for a
//   number or date-time and the UTF-8 bytes of a text; a null counts nothing. Every allocation of
//   the process is counted (malloc and its kin are wrapped below), so the peak is exact.
// - "server_ratio" and "client_ratio": the same peak while the server answers the batch, and
//   while the client reads the results and loads its data set, each over the raw size.
// - "server_ms" and "client_ms": the retrieval's time split at the same point, so that a ratio off
//   its aim shows which side it is.
// - "fill_ms" and "answer_ms": the server's two steps, filling the data set (GetRS) and answering
//   its XML data (ReleaseXMLData: the packet written, deflated and made into its text). The
//   answer's deflate starts only once the fill has ended, as its slices are cut at fractions of the
//   packet's whole size.
// - "table_MB" and "block_MB": the filled table as its store counts it, and the compressed block of
//   its packet inside the answer. A deflate that ran while the fill goes on would hold both at once
//   before any working memory of its own, unless the rows went as they are deflated.
// SQLite always; PostgreSQL when QV_TEST_PG names a cluster.
#include "BenchApplication.h"
#include "BenchDatabase.h"
#include "InvokerBenchWorld.h"

#include "core/base/PCResults.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "tests/core/TestDefinitionProvider.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// ---- every heap allocation counted -------------------------------------------------------------

extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

void grew(void* p) {
    if (!p)
        return;
    const long long size = static_cast<long long>(malloc_usable_size(p));
    const long long now = gLive.fetch_add(size, std::memory_order_relaxed) + size;
    long long peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void shrank(void* p) {
    if (p)
        gLive.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}

} // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    grew(p);
    return p;
}
void free(void* p) {
    shrank(p);
    __libc_free(p);
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    grew(p);
    return p;
}
void* realloc(void* old, size_t n) {
    shrank(old);
    void* p = __libc_realloc(old, n);
    if (p)
        grew(p);
    else if (old && n != 0)
        grew(old); // the old block stays
    return p;
}
void* memalign(size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    grew(p);
    return p;
}
void* aligned_alloc(size_t alignment, size_t n) {
    return memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n) {
    return memalign(4096, n);
}
void* pvalloc(size_t n) {
    return memalign(4096, (n + 4095) & ~size_t(4095));
}
}

namespace {

constexpr int kRows = 100000;
const char* const kSelect = "select id, code, name, amount, qty, odate, status, memo from t_retrieve order by id";

const char* const kDefinition = R"X(<E>
  <ATTRIBUTE CODE="LIST" TYPE="DS"><RETRIEVE><UPDATE TABLE="t_retrieve"/><IDCOLS>id</IDCOLS></RETRIEVE></ATTRIBUTE>
</E>)X";

// The last answer's steps, as the service below measured them.
struct Steps {
    double fillSeconds = 0, answerSeconds = 0;
    double tableBytes = 0;
};
Steps gSteps;

// The bytes of the compressed block that the XML data of a data set without sub data sets holds:
// its Base64 between the DATASET0 tags, the escaped line ends ("&#13;" and LF) and the closing "="
// left out. Read in place, so that it adds nothing to the heap.
double blockBytes(QStringView xmlData) {
    const QStringView open = u"<DATASET0>";
    const qsizetype from = xmlData.indexOf(open);
    const qsizetype to = xmlData.lastIndexOf(u"</DATASET0>");
    if (from < 0 || to < from)
        return 0;
    qint64 characters = 0;
    for (qsizetype i = from + open.size(); i < to; ++i) {
        const char16_t c = xmlData[i].unicode();
        if (c == u'&')
            i += 4; // "&#13;", the LF after it skipped below
        else if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
                 c == u'/')
            ++characters;
    }
    return double(characters) * 3 / 4;
}

// The batch's service: the rows into a data set, its XML data the result's return value.
class RetrieveService : public ASService {
public:
    using ASService::ASService;
    void ExeCommand() override {
        PCDataSet data(globleVariableGetAttDef(QStringLiteral("BENCH.ORDER.LIST")));
        QElapsedTimer t;
        t.start();
        dbConnection_->GetRS(QString::fromLatin1(kSelect), QString(), QString(), *data.DS);
        gSteps.fillSeconds = double(t.nsecsElapsed()) / 1e9;
        gSteps.tableBytes = double(data.DS->store().memoryUsed());
        t.restart();
        // As the data-set service answers a retrieval: the XML data is the return value.
        curResult_->ReturnValue = data.ReleaseXMLData();
        gSteps.answerSeconds = double(t.nsecsElapsed()) / 1e9;
    }
};

const ASServiceRegistration retrieveService(QStringLiteral("BENCHRETRIEVE"), ASServiceFactoryOf<RetrieveService>());

struct World {
    std::unique_ptr<BenchDatabase> db;
    TestDefinitionProvider defs;
    std::unique_ptr<BenchEnterprise> enterprise;
    QString batch;
    double rawBytes = 0;

    explicit World(std::unique_ptr<BenchDatabase> database) : db(std::move(database)) {
        benchApplication();
        defs.addEntity(QStringLiteral("BENCH.ORDER"), QString::fromLatin1(kDefinition));
        enterprise = std::make_unique<BenchEnterprise>(db->connectionText());
        fill();
        PCCommands commands;
        commands.SetERI(QStringLiteral("BENCH"));
        commands.SessionID = QStringLiteral("B1");
        commands.AddItem(-1, QStringLiteral("BENCHRETRIEVE"), QStringLiteral("BENCH.ORDER.LIST"), QString(),
                         QStringLiteral("Retrieve"), QString(), QString());
        batch = commands.GetStr();
    }

    void fill() {
        const bool file = db->engine() == BenchDatabase::SQLite;
        {
            ASDBConnection c(nullptr, db->connectionText(), 0, 0);
            c.ExeSQL(QStringLiteral("create table t_retrieve(id integer primary key, code varchar(20), name "
                                    "varchar(40), amount float, qty integer, odate %1, status varchar(4), "
                                    "memo varchar(60))")
                         .arg(file ? QStringLiteral("datetime") : QStringLiteral("timestamp(0)")));
        }
        {
            QSqlDatabase bare = db->openBare(QStringLiteral("bench_fill"));
            bare.transaction();
            QSqlQuery q(bare);
            q.prepare(QStringLiteral("insert into t_retrieve values (?, ?, ?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < kRows; ++i) {
                const QString code = QStringLiteral("SO%1").arg(i + 1, 8, 10, QLatin1Char('0'));
                const QString name = QStringLiteral("客户 %1 有限公司").arg(i % 977);
                const QDateTime when = QDateTime(QDate(2023, 1, 1), QTime(8, 0)).addSecs(qint64(i) * 97);
                const QString status = i % 3 ? QStringLiteral("A") : QStringLiteral("OK");
                const QString memo = QStringLiteral("备注 remark %1").arg(i % 113);
                q.bindValue(0, i + 1);
                q.bindValue(1, code);
                q.bindValue(2, name);
                q.bindValue(3, (i % 10007) * 1.25 + 0.5);
                q.bindValue(4, i % 50);
                q.bindValue(5, file ? QVariant(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : QVariant(when));
                q.bindValue(6, status);
                q.bindValue(7, i % 4 ? QVariant(memo) : QVariant());
                q.exec();
                rawBytes += 8 * 4 + code.toUtf8().size() + name.toUtf8().size() + status.toUtf8().size() +
                            (i % 4 ? memo.toUtf8().size() : 0);
                if (file)
                    rawBytes += 19 - 8; // the file engine keeps the date-time as its text
            }
            q.finish();
            bare.commit();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_fill"));
    }

    // Peaks of heap bytes above the start of the retrieval: while the server answers, while the
    // client decodes.
    long long serverPeak = 0, clientPeak = 0;
    // The last retrieval's two sides, in seconds.
    double serverSeconds = 0, clientSeconds = 0;
    // The last answer's compressed block, in bytes, and the time taken to count it.
    double blockBytes = 0, untimedSeconds = 0;

    // The whole retrieval; the rows the client got.
    int retrieve() {
        const long long start = gLive.load();
        QString resultsText;
        QElapsedTimer t;
        t.start();
        enterprise->invoker->ExecuteCommands(batch, resultsText);
        serverSeconds = double(t.nsecsElapsed()) / 1e9;
        serverPeak = std::max(serverPeak, gPeak.load() - start);
        gPeak.store(gLive.load());
        PCCommands request(batch);
        // The text handed over, as the client's batch job hands it: read in place.
        auto results = std::make_unique<PCResults>(std::move(resultsText), &request);
        // Taken out, as the facade hands a retrieval's value over.
        QString data = std::move(results->GetItemsByIndex(0)->ReturnValue);
        results.reset();
        // Outside the client's time and the retrieval's.
        const qint64 paused = t.nsecsElapsed();
        blockBytes = ::blockBytes(data);
        const qint64 skipped = t.nsecsElapsed() - paused;
        untimedSeconds = double(skipped) / 1e9;
        PCDataSet client(globleVariableGetAttDef(QStringLiteral("BENCH.ORDER.LIST")));
        client.SetXMLData(std::move(data));
        clientSeconds = double(t.nsecsElapsed() - skipped) / 1e9 - serverSeconds;
        clientPeak = std::max(clientPeak, gPeak.load() - start);
        return int(client.DS->recordCount());
    }

    int bareFetch() {
        int rows = 0;
        {
            QSqlDatabase bare = db->openBare(QStringLiteral("bench_bare"));
            QSqlQuery q(bare);
            q.setForwardOnly(true);
            q.exec(QString::fromLatin1(kSelect));
            const int columns = q.record().count();
            while (q.next()) {
                for (int i = 0; i < columns; ++i) {
                    QVariant v = q.value(i);
                    benchmark::DoNotOptimize(v);
                }
                ++rows;
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench_bare"));
        return rows;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double secondsOf(const std::function<int()>& run, int& rows) {
    QElapsedTimer t;
    t.start();
    rows = run();
    return double(t.nsecsElapsed()) / 1e9;
}

// Three repetitions in one run; every figure is the median of its three measurements, the memory
// figure the largest of the three.
void BM_RetrievalAgainstBareFetch(benchmark::State& state, BenchDatabase::Engine engine) {
    std::unique_ptr<BenchDatabase> database = BenchDatabase::create(engine);
    if (!database) {
        state.SkipWithError("QV_TEST_PG is not set");
        return;
    }
    World world(std::move(database));
    std::vector<double> retrieval, bare, server, client, fill, answer;
    double bareBest = std::numeric_limits<double>::infinity();
    long long peak = 0;
    for (auto _ : state) {
        int rows = 0;
        bareBest = std::min(bareBest, secondsOf([&] { return world.bareFetch(); }, rows));
        const long long before = gLive.load();
        gPeak.store(before);
        retrieval.push_back(secondsOf([&] { return world.retrieve(); }, rows) - world.untimedSeconds);
        server.push_back(world.serverSeconds);
        client.push_back(world.clientSeconds);
        fill.push_back(gSteps.fillSeconds);
        answer.push_back(gSteps.answerSeconds);
        peak = std::max({peak, world.serverPeak, world.clientPeak});
        if (rows != kRows)
            state.SkipWithError("rows lost");
        bare.push_back(secondsOf([&] { return world.bareFetch(); }, rows));
        bareBest = std::min(bareBest, bare.back());
        state.SetIterationTime(retrieval.back());
    }
    state.counters["retrieval_ms"] = median(retrieval) * 1000;
    state.counters["bare_ms"] = median(bare) * 1000;
    state.counters["server_ms"] = median(server) * 1000;
    state.counters["client_ms"] = median(client) * 1000;
    state.counters["fill_ms"] = median(fill) * 1000;
    state.counters["answer_ms"] = median(answer) * 1000;
    state.counters["table_MB"] = gSteps.tableBytes / 1e6;
    state.counters["block_MB"] = world.blockBytes / 1e6;
    state.counters["ratio"] = median(retrieval) / median(bare);
    state.counters["bare_best_ms"] = bareBest * 1000;
    state.counters["best_ratio"] = *std::min_element(retrieval.begin(), retrieval.end()) / bareBest;
    state.counters["raw_MB"] = world.rawBytes / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["memory_ratio"] = double(peak) / world.rawBytes;
    state.counters["server_ratio"] = double(world.serverPeak) / world.rawBytes;
    state.counters["client_ratio"] = double(world.clientPeak) / world.rawBytes;
}
BENCHMARK_CAPTURE(BM_RetrievalAgainstBareFetch, SQLite, BenchDatabase::SQLite)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_RetrievalAgainstBareFetch, PostgreSQL, BenchDatabase::PostgreSQL)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
