// Throughput of the web host over loopback with eight parallel keep-alive clients, against a
// bare cpp-httplib server in the same process answering the same body: (a) "/enterprises"
// through the host and QVHTTPLib (aim: ratio at most 1.5); (b) "/exeRestfulCommand" "get" of
// one order of the sample (header and lines, through its edit form) on SQLite (report; aim: ratio at most 10). Each
// iteration sends 200 requests per client to each server; the counters give requests per second and the ratio of echo
// rate to host rate.
#include "BenchApplication.h"
#include "appserver/sample/ASSampleLoader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 8;
constexpr int kRequestsPerClient = 200;

// The sample installation on SQLite, qvwebhost serving it and an echo server beside it.
struct World {
    QTemporaryDir dir;
    QProcess host;
    std::string hostBase;
    httplib::Server echo;
    std::thread echoThread;
    int echoPort = 0;
    std::string session;

    World() {
        benchApplication();
        qputenv("QV_HOME", dir.path().toLocal8Bit());
        qputenv("QV_REGISTRY", (dir.path() + QStringLiteral("/registry.ini")).toLocal8Bit());
        const QString constr = QStringLiteral("Provider=SQLite;Data Source=%1/qvdemo.db").arg(dir.path());
        ASSampleLoader::createDatabase(constr, true);
        QDir().mkpath(dir.path() + QStringLiteral("/SET"));
        QFile deploy(dir.path() + QStringLiteral("/SET/QV.XML"));
        deploy.open(QIODevice::WriteOnly);
        deploy.write(QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO'><WS DEPLOY='D'/></ENTERPRISE><DEPLOYMENTS>"
                                    "<ITEM CODE='D' TYPE='DB' CONSTR='%1'/></DEPLOYMENTS></ENTERPRISES>")
                         .arg(constr)
                         .toUtf8());
        deploy.close();

        host.setProgram(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/qvwebhost"));
        host.setArguments(
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--threads"), QString::number(kClients)});
        host.start();
        static const QRegularExpression serving(QStringLiteral("serving on http://([^\\s]+)"));
        QString seen;
        while (hostBase.empty() && host.waitForReadyRead(10000)) {
            seen += QString::fromUtf8(host.readAllStandardOutput());
            if (const QRegularExpressionMatch m = serving.match(seen); m.hasMatch())
                hostBase = m.captured(1).toStdString();
        }
        if (hostBase.empty())
            qFatal("qvwebhost did not start");

        echo.new_task_queue = [] { return new httplib::ThreadPool(kClients); };
        echo.set_tcp_nodelay(true);
        echo.set_keep_alive_max_count(1000);
        echo.Get("/echo", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Access-Control-Allow-Origin", "*");
            res.set_content("[ \"QVDEMO\" ]\n", "application/json; charset=utf-8");
        });
        echoPort = echo.bind_to_any_port("127.0.0.1");
        echoThread = std::thread([this] { echo.listen_after_bind(); });
        while (!echo.is_running())
            std::this_thread::yield();

        httplib::Client c("http://" + hostBase);
        const auto r =
            c.Post("/QVHTTPLib/connect",
                   httplib::Params{{"asEnterpriseCode", "QVDEMO"}, {"asUserCode", "admin"}, {"asUserPass", "admin"}});
        const std::string key = "\"sessionid\" : \"";
        const auto at = r ? r->body.find(key) : std::string::npos;
        if (at == std::string::npos)
            qFatal("no login");
        session = r->body.substr(at + key.size(), 36);
    }
    ~World() {
        echo.stop();
        echoThread.join();
        host.terminate();
        host.waitForFinished(10000);
    }
};

World& world() {
    static World w;
    return w;
}

// Keep-alive clients of one server, kept over the iterations.
struct Clients {
    std::vector<std::unique_ptr<httplib::Client>> clients;
    explicit Clients(const std::string& base) {
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<httplib::Client>(base));
            clients.back()->set_keep_alive(true);
            clients.back()->set_tcp_nodelay(true);
        }
    }
    // Nanoseconds for every client to send its requests; a failed request stops the program.
    qint64 run(const std::function<httplib::Result(httplib::Client&)>& request) {
        QElapsedTimer timer;
        timer.start();
        std::vector<std::thread> threads;
        for (auto& client : clients)
            threads.emplace_back([&request, c = client.get()] {
                for (int n = 0; n < kRequestsPerClient; ++n) {
                    const httplib::Result r = request(*c);
                    if (!r || r->status != 200 || r->body.find("error") != std::string::npos)
                        qFatal("request failed: %s", r ? r->body.c_str() : "no answer");
                }
            });
        for (std::thread& t : threads)
            t.join();
        return timer.nsecsElapsed();
    }
};

void compare(benchmark::State& state, const std::function<httplib::Result(httplib::Client&)>& hostRequest) {
    World& w = world();
    Clients host("http://" + w.hostBase);
    Clients echo("http://127.0.0.1:" + std::to_string(w.echoPort));
    const auto echoRequest = [](httplib::Client& c) { return c.Get("/echo"); };
    qint64 hostNs = 0, echoNs = 0;
    for (auto _ : state) {
        const qint64 h = host.run(hostRequest);
        echoNs += echo.run(echoRequest);
        hostNs += h;
        state.SetIterationTime(double(h) / 1e9);
    }
    const double requests = double(state.iterations()) * kClients * kRequestsPerClient;
    state.SetItemsProcessed(int64_t(requests));
    state.counters["host_rps"] = requests / (double(hostNs) / 1e9);
    state.counters["echo_rps"] = requests / (double(echoNs) / 1e9);
    state.counters["ratio"] = double(hostNs) / double(echoNs);
}

void BM_EnterprisesVsEcho(benchmark::State& state) {
    compare(state, [](httplib::Client& c) { return c.Get("/QVHTTPLib/enterprises"); });
}
BENCHMARK(BM_EnterprisesVsEcho)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RestGetOneOrderVsEcho(benchmark::State& state) {
    const std::string session = world().session;
    compare(state, [session](httplib::Client& c) {
        return c.Post("/QVHTTPLib/exeRestfulCommand", httplib::Params{{"asSessionID", session},
                                                                      {"asERI", "QVDEMO.ORDER.EDIT"},
                                                                      {"asOperation", "get"},
                                                                      {"asParams", R"({"PARAM":"1"})"}});
    });
}
BENCHMARK(BM_RestGetOneOrderVsEcho)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
