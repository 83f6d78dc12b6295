// One-command batches through the web-service invoker to an in-process loopback web service
// that runs them with the database invoker, against the same batches through the database
// invoker directly. The counter "ratio" is web-service time over direct time for 1,000 batches
// each, measured in the same run (aim: at most 3).
#include "InvokerBenchWorld.h"
#include "appserver/invoker/QVInvokerWS.h"
#include "appserver/invoker/QVSoapEnvelope.h"
#include "tests/appserver/SoapLoopback.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr int kBatches = 1000;

// The client's enterprise of a web-service deployment.
class WSEnterprise : public ASEnterprise {
public:
    explicit WSEnterprise(const QString& url) : ASEnterprise(QStringLiteral("BENCH")) {
        PCXML deploy(QStringLiteral("<DEPLOY TYPE='WS'/>"));
        deploy.DocumentElement().SetAttribute(QStringLiteral("URL"), url);
        invoker = std::make_unique<QVInvokerWS>(this, deploy.DocumentElement());
    }
    QVInvoker* getInvoker() override { return invoker.get(); }
    PCAttributeDef* getAttDef(const QString&) override { return nullptr; }
    ASEnterprise* getMarketplaceEnterprise(const QString&) override { return nullptr; }
    ASSessionBinder* getSessionBinder() override { return nullptr; }

    std::unique_ptr<QVInvokerWS> invoker;
};

struct World : InvokerBenchWorld {
    SoapLoopback loopback;
    WSEnterprise client{loopback.url()};

    World() { loopback.setInvoker(enterprise.invoker.get()); }
    ~World() { loopback.setInvoker(nullptr); }

    qint64 ns(QVInvoker* invoker, int n) {
        QString results;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            invoker->ExecuteCommands(batch, results);
            benchmark::DoNotOptimize(results);
        }
        return t.nsecsElapsed();
    }
};

void BM_WebServiceAgainstDatabaseInvoker(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        const qint64 ws = world.ns(world.client.invoker.get(), kBatches);
        const qint64 db = world.ns(world.enterprise.invoker.get(), kBatches);
        state.counters["ws_us_per_batch"] = double(ws) / kBatches / 1000.0;
        state.counters["db_us_per_batch"] = double(db) / kBatches / 1000.0;
        state.counters["ratio"] = double(ws) / double(db);
    }
}
BENCHMARK(BM_WebServiceAgainstDatabaseInvoker)->Iterations(1)->Unit(benchmark::kMillisecond);

// The envelope work of one call at each end: the request written and read, its answer written
// and read (the batch and its results of the benchmark above).
void BM_EnvelopesOfOneCall(benchmark::State& state) {
    InvokerBenchWorld world;
    QString results;
    world.enterprise.invoker->ExecuteCommands(world.batch, results);
    QVSoapMessage request;
    request.operation = QStringLiteral("ExeCommands");
    request.nameSpace = IQVWebInvokerModual::Namespace;
    request.parts = {{QStringLiteral("asEnterpriseCode"), QStringLiteral("BENCH")},
                     {QStringLiteral("asPath"), QStringLiteral("SYS")},
                     {QStringLiteral("asParams"), world.batch},
                     {QStringLiteral("asResults"), QString()},
                     {QStringLiteral("asMessage"), QString()}};
    QVSoapMessage answer;
    answer.operation = QStringLiteral("ExeCommandsResponse");
    answer.nameSpace = IQVWebInvokerModual::Namespace;
    answer.parts = {{QStringLiteral("return"), QStringLiteral("1")},
                    {QStringLiteral("asResults"), results},
                    {QStringLiteral("asMessage"), QString()}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(QVSoapEnvelope::read(QVSoapEnvelope::write(request)));
        benchmark::DoNotOptimize(QVSoapEnvelope::read(QVSoapEnvelope::write(answer)));
    }
    state.counters["request_bytes"] = double(QVSoapEnvelope::write(request).size());
    state.counters["answer_bytes"] = double(QVSoapEnvelope::write(answer).size());
}
BENCHMARK(BM_EnvelopesOfOneCall)->Unit(benchmark::kMicrosecond);

} // namespace
