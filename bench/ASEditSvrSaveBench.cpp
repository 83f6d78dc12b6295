// A new sample order of 1 header and 20 lines saved by a "SaveEditDS" batch through the facade and
// the in-process invoker on SQLite (the whole pipeline: number, checks, stamps, generated IDs read
// back, post action and condition, the fresh read), against the same 21 rows written by bound
// QSqlQuery INSERTs in one transaction on the same file, in the same run. The counter "ratio" is
// save time over bare time (aim: at most 10).
// A second program measures saves under load: a new order of 1 header and 2 lines saved the same
// way by 32 clients at once, each a thread with a session (facade) of its own, against the same
// save by one client alone, in the same run. The counter "ratio" is the p99 save latency under
// load over the one-client median (aim: at most 10); "errors" counts failed saves (aim: none);
// "log_frames" is the longest the file's log grew (its file keeps that length), in pages.
#include "SampleBenchMarket.h"

#include "appserver/data/ASDataSetSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/edit/ASEditSvr.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/market/ASMarketplace.h"
#include "core/base/PCValueList.h"
#include "platform/QVTable.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kLines = 20;
const QString kEditERI = QStringLiteral("QVDEMO.ORDER.EDIT");

struct World {
    QTemporaryDir home;
    QString file = home.filePath(QStringLiteral("bench.db"));
    QString constr = QStringLiteral("Provider=SQLite;Data Source=") + file;
    std::unique_ptr<ASMarketplace> market;
    ASEnterprisePart<ASAppServer> facade{nullptr, nullptr};
    QString packet;
    QSqlDatabase bare;

    explicit World(int lines = kLines) {
        market = openSampleBenchMarket(home, constr);
        ASEnterprise* demo = market->GetEnterprise(QStringLiteral("QVDEMO"));
        facade = demo->createSysSvr();
        QString properties;
        facade->Login(QStringLiteral("admin"), QStringLiteral("admin"), properties);
        packet = newOrderPacket(*demo, lines);
        bare = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit-bench-bare"));
        bare.setDatabaseName(file);
        if (!bare.open())
            throw std::runtime_error("cannot open the bench database");
    }
    ~World() {
        bare.close();
        bare = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("edit-bench-bare"));
        if (facade)
            facade->LogOff(QString());
    }

    // The client's packet of a new order: the edit form's empty data sets with the rows appended.
    static QString newOrderPacket(ASEnterprise& demo, int lineCount) {
        std::unique_ptr<ASDBConnection> connection = demo.getInvoker()->CreateDBConnection();
        ASEditSvr editor(connection.get(), kEditERI);
        editor.Retrieve(QStringLiteral("-1"));
        QVTable& head = *editor.getDataSetByIndex(0)->getClientDS();
        head.append();
        head.fieldByName(u"orderid").setValue(-1);
        head.fieldByName(u"customerid").setValue(1);
        head.fieldByName(u"amount").setValue(lineCount * (lineCount + 1) / 2.0);
        head.post();
        QVTable& lines = *editor.getDataSetByIndex(1)->getClientDS();
        for (int i = 1; i <= lineCount; ++i) {
            lines.append();
            lines.fieldByName(u"orderlineid").setValue(-i);
            lines.fieldByName(u"orderid").setValue(-1);
            lines.fieldByName(u"lineno").setValue(i);
            lines.fieldByName(u"product").setValue(QStringLiteral("产品%1").arg(i));
            lines.fieldByName(u"qty").setValue(i);
            lines.fieldByName(u"price").setValue(1.0);
            lines.fieldByName(u"amount").setValue(double(i));
            lines.post();
        }
        return editor.GetAnswer();
    }

    qint64 saveNs() {
        QElapsedTimer t;
        t.start();
        const QString answer = facade->SaveEditds(kEditERI, QStringLiteral("NEW"), packet, false);
        const qint64 elapsed = t.nsecsElapsed();
        // Checked outside the timing: the stored record came back whole.
        if (PCValueList(answer).GetCount() != 2)
            throw std::runtime_error("the save answered no record");
        return elapsed;
    }

    qint64 bareNs() {
        QElapsedTimer t;
        t.start();
        bare.transaction();
        QSqlQuery head(bare);
        head.prepare(QStringLiteral("insert into t_order (ecode, customerid, amount, estatus, lockstatus, closestatus, "
                                    "xstatus, createby, createtime, modifyby, modifytime) values (?, ?, ?, 1, '0', "
                                    "'0', 0, ?, ?, ?, ?)"));
        const QString now = QStringLiteral("2026-01-01 00:00:00");
        for (const QVariant& v :
             {QVariant(QStringLiteral("BARE")), QVariant(1), QVariant(210.0), QVariant(QStringLiteral("系统管理员")),
              QVariant(now), QVariant(QStringLiteral("系统管理员")), QVariant(now)})
            head.addBindValue(v);
        if (!head.exec())
            throw std::runtime_error("bare header insert failed");
        const QVariant id = head.lastInsertId();
        QSqlQuery line(bare);
        line.prepare(QStringLiteral("insert into t_orderline (orderid, lineno, product, qty, price, amount, headid) "
                                    "values (?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 1; i <= kLines; ++i) {
            for (const QVariant& v : {id, QVariant(i), QVariant(QStringLiteral("产品%1").arg(i)), QVariant(i),
                                      QVariant(1.0), QVariant(double(i)), id})
                line.addBindValue(v);
            if (!line.exec())
                throw std::runtime_error("bare line insert failed");
        }
        bare.commit();
        return t.nsecsElapsed();
    }
};

void BM_SaveNewOrderAgainstBareInserts(benchmark::State& state) {
    World world;
    world.saveNs(); // definitions cached, connection pooled, scripts prepared: the clock measures saves
    for (auto _ : state) {
        const qint64 save = world.saveNs();
        const qint64 bare = world.bareNs();
        state.counters["save_ms"] = double(save) / 1e6;
        state.counters["bare_ms"] = double(bare) / 1e6;
        state.counters["ratio"] = double(save) / double(bare);
    }
}
BENCHMARK(BM_SaveNewOrderAgainstBareInserts)->Iterations(20)->Unit(benchmark::kMillisecond);

constexpr int kClients = 32;
constexpr int kSavesPerClient = 20;

// Each client logs in on its own thread with a facade of its own, waits for the others, then saves
// its orders one after another; a save that raises or answers no record counts as an error.
struct SaveRun {
    std::vector<qint64> latencies; // nanoseconds, every successful save of every client
    int errors = 0;
};

SaveRun runSaves(World& world, int clients) {
    ASEnterprise* demo = world.market->GetEnterprise(QStringLiteral("QVDEMO"));
    std::mutex mutex;
    std::condition_variable cv;
    int ready = 0;
    bool go = false;
    SaveRun run;
    std::atomic<int> errors{0};
    std::vector<std::vector<qint64>> perClient(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            ASEnterprisePart<ASAppServer> facade{nullptr, nullptr};
            try {
                facade = demo->createSysSvr();
                QString properties;
                facade->Login(QStringLiteral("admin"), QStringLiteral("admin"), properties);
            } catch (...) {
                errors += kSavesPerClient;
                facade = {nullptr, nullptr};
            }
            {
                std::unique_lock lock(mutex);
                ++ready;
                cv.notify_all();
                cv.wait(lock, [&] { return go; });
            }
            for (int n = 0; facade && n < kSavesPerClient; ++n) {
                QElapsedTimer t;
                t.start();
                try {
                    const QString answer = facade->SaveEditds(kEditERI, QStringLiteral("NEW"), world.packet, false);
                    const qint64 elapsed = t.nsecsElapsed();
                    if (PCValueList(answer).GetCount() == 2)
                        perClient[std::size_t(c)].push_back(elapsed);
                    else
                        ++errors;
                } catch (...) {
                    ++errors;
                }
            }
            try {
                if (facade)
                    facade->LogOff(QString());
            } catch (...) {
            }
            facade = {nullptr, nullptr};
            ReleaseThreadConnections();
        });
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return ready == clients; });
        go = true;
        cv.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    for (const auto& l : perClient)
        run.latencies.insert(run.latencies.end(), l.begin(), l.end());
    std::sort(run.latencies.begin(), run.latencies.end());
    run.errors = errors;
    return run;
}

// The value below which the given fraction of the sorted latencies lie.
double quantileMs(const std::vector<qint64>& sorted, double q) {
    if (sorted.empty())
        return 0;
    const auto at = std::min(sorted.size() - 1, std::size_t(q * double(sorted.size() - 1) + 0.5));
    return double(sorted[at]) / 1e6;
}

void BM_ConcurrentSavesAgainstOneClient(benchmark::State& state) {
    World world(2);
    world.saveNs(); // definitions cached, scripts prepared: the clock measures saves
    double oneMedian = 0, p50 = 0, p99 = 0, maxMs = 0;
    int errors = 0;
    for (auto _ : state) {
        const SaveRun one = runSaves(world, 1);
        const SaveRun many = runSaves(world, kClients);
        oneMedian = quantileMs(one.latencies, 0.5);
        p50 = quantileMs(many.latencies, 0.5);
        p99 = quantileMs(many.latencies, 0.99);
        maxMs = many.latencies.empty() ? 0 : double(many.latencies.back()) / 1e6;
        errors += one.errors + many.errors;
    }
    QSqlQuery pageSize(world.bare);
    const qint64 page =
        pageSize.exec(QStringLiteral("PRAGMA page_size")) && pageSize.next() ? pageSize.value(0).toLongLong() : 0;
    // A log file is a header of 32 bytes and frames of a page and a 24-byte header each.
    const qint64 logBytes = QFileInfo(world.file + QStringLiteral("-wal")).size();
    state.counters["log_frames"] = page > 0 && logBytes > 32 ? double((logBytes - 32) / (page + 24)) : 0;
    state.counters["one_median_ms"] = oneMedian;
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["max_ms"] = maxMs;
    state.counters["ratio"] = oneMedian > 0 ? p99 / oneMedian : 0;
    state.counters["errors"] = errors;
}
BENCHMARK(BM_ConcurrentSavesAgainstOneClient)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
