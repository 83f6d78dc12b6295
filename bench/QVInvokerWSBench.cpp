// One-command batches through the web-service invoker against the same batches through the
// database invoker directly. The counter "ratio" is web-service time over direct time for 1,000
// batches each, measured in the same run in alternating rounds.
// - Through qvwebhost and its SOAP library (aim: at most 3), the host a deployment's invoker meets:
//   the sample enterprise on SQLite, a batch of one META command in a session logged in through
//   the host, against that batch through the database invoker of a marketplace of the same
//   installation in this process. The entity list (GetEntitys), and one stored row read by its key
//   (an action's definition, GetActionDefInfo): the host serves no benchmark service, so that row
//   is the nearest it has to a one-row batch.
//   Beside them, in the same rounds, a bare exchange of as many bytes over a loopback TCP
//   connection, the kernel's own part of a call: "floor_ratio" is the ratio the host would give if
//   it added nothing to that exchange and to the database invoker's time.
// - Through an in-process loopback web service of the tests (a cpp-httplib server) that runs them
//   with the database invoker (report).
#include "BenchApplication.h"
#include "InvokerBenchWorld.h"
#include "appserver/cache/ASSysCache.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/invoker/IQVWebInvokerModual.h"
#include "appserver/invoker/QVInvokerWS.h"
#include "appserver/invoker/QVSoapEnvelope.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/sample/ASSampleLoader.h"
#include "platform/QVHost.h"
#include "tests/appserver/SoapLoopback.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kBatches = 1000;

// The counters of one run: both roads timed over kBatches batches each, in alternating rounds so
// that both meet the same load of the machine. ws and db run that many batches and give the time;
// bare, when given, runs as many bare exchanges of the call's bytes.
void countAlternating(benchmark::State& state, const std::function<qint64(int)>& ws,
                      const std::function<qint64(int)>& db, const std::function<qint64(int)>& bare = {}) {
    constexpr int kRounds = 10;
    qint64 wsNs = 0;
    qint64 dbNs = 0;
    qint64 bareNs = 0;
    for (int round = 0; round < kRounds; ++round) {
        wsNs += ws(kBatches / kRounds);
        dbNs += db(kBatches / kRounds);
        if (bare)
            bareNs += bare(kBatches / kRounds);
    }
    state.counters["ws_us_per_batch"] = double(wsNs) / kBatches / 1000.0;
    state.counters["db_us_per_batch"] = double(dbNs) / kBatches / 1000.0;
    state.counters["ratio"] = double(wsNs) / double(dbNs);
    if (bare) {
        state.counters["loopback_us_per_exchange"] = double(bareNs) / kBatches / 1000.0;
        state.counters["floor_ratio"] = double(dbNs + bareNs) / double(dbNs);
    }
}

// A bare exchange over a loopback TCP connection: the client sends a request of so many bytes and
// the other end, a thread of its own, answers so many bytes as soon as the request is in. Both
// ends look for their bytes for a moment without sleeping before they wait in the kernel, as the
// invoker's client and the host's worker do, and send without delay: what is left is the
// kernel's cost of a call's round trip.
class LoopbackExchange {
public:
    LoopbackExchange(std::size_t requestBytes, std::size_t answerBytes)
        : request_(requestBytes, 'q'), answer_(answerBytes, 'a') {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("no loopback listener");
        client_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(client_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            qFatal("no loopback connection");
        const int server = ::accept(listener, nullptr, nullptr);
        ::close(listener);
        noDelay(client_);
        noDelay(server);
        server_ = std::thread([this, server] {
            std::vector<char> in(request_.size());
            while (receive(server, in.data(), in.size()))
                ::send(server, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            ::close(server);
        });
    }
    ~LoopbackExchange() {
        ::shutdown(client_, SHUT_RDWR);
        server_.join();
        ::close(client_);
    }
    qint64 ns(int n) {
        std::vector<char> in(answer_.size());
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            ::send(client_, request_.data(), request_.size(), MSG_NOSIGNAL);
            if (!receive(client_, in.data(), in.size()))
                qFatal("the loopback exchange broke off");
        }
        return t.nsecsElapsed();
    }

private:
    static void noDelay(int fd) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    // All `size` bytes, each part looked for a moment without sleeping, as the two ends of a call
    // look for theirs, then waited for in the kernel (between the rounds the other end would
    // otherwise spin through the other roads); false once the other end has closed.
    static bool receive(int fd, char* into, std::size_t size) {
        constexpr auto kMoment = std::chrono::microseconds(50);
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = QVHost::receiveSoon(fd, into + got, size - got, kMoment);
            if (n < 0 && errno == EAGAIN) {
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            if (n <= 0)
                return false;
            got += std::size_t(n);
        }
        return true;
    }

    const std::string request_;
    const std::string answer_;
    int client_ = -1;
    std::thread server_;
};

// The two envelopes of one ExeCommands call of the batch: the request, and the answer that
// carries its results.
QVSoapMessage requestOf(const QString& enterpriseCode, const QString& batch) {
    return {QStringLiteral("ExeCommands"),
            IQVWebInvokerModual::Namespace,
            {{QStringLiteral("asEnterpriseCode"), enterpriseCode},
             {QStringLiteral("asPath"), QStringLiteral("SYS")},
             {QStringLiteral("asParams"), batch},
             {QStringLiteral("asResults"), QString()},
             {QStringLiteral("asMessage"), QString()}}};
}
QVSoapMessage answerOf(const QString& results) {
    return {QStringLiteral("ExeCommandsResponse"),
            IQVWebInvokerModual::Namespace,
            {{QStringLiteral("return"), QStringLiteral("1")},
             {QStringLiteral("asResults"), results},
             {QStringLiteral("asMessage"), QString()}}};
}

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
    for (auto _ : state)
        countAlternating(
            state, [&](int n) { return world.ns(world.client.invoker.get(), n); },
            [&](int n) { return world.ns(world.enterprise.invoker.get(), n); });
}
BENCHMARK(BM_WebServiceAgainstDatabaseInvoker)->Iterations(1)->Unit(benchmark::kMillisecond);

// The sample installation on SQLite served by qvwebhost, and a marketplace of it in this process.
struct HostWorld {
    QTemporaryDir home;
    std::unique_ptr<BenchDatabase> db = BenchDatabase::create(BenchDatabase::SQLite);
    QProcess host;
    QString soapURL;
    QString session;
    std::unique_ptr<ASMarketplace> market;

    HostWorld() {
        benchApplication();
        const QString constr = db->connectionText();
        qputenv("QV_HOME", home.path().toLocal8Bit());
        qputenv("QV_REGISTRY", (home.path() + QStringLiteral("/registry.ini")).toLocal8Bit());
        ASSysCache::InstallFactory();
        ASAppServer::InstallFactory();
        ASSampleLoader::createDatabase(constr, true);
        QDir().mkpath(home.path() + QStringLiteral("/SET"));
        QDir().mkpath(home.path() + QStringLiteral("/QVDEMO"));
        QFile deploy(home.path() + QStringLiteral("/SET/QV.XML"));
        deploy.open(QIODevice::WriteOnly);
        deploy.write(QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO' PATH='%1/QVDEMO'><PR DEPLOY='D'/>"
                                    "<WS DEPLOY='D'/></ENTERPRISE><DEPLOYMENTS><ITEM CODE='D' TYPE='DB' "
                                    "CONSTR='%2'/></DEPLOYMENTS></ENTERPRISES>")
                         .arg(home.path(), constr)
                         .toUtf8());
        deploy.close();
        host.setProgram(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/qvwebhost"));
        host.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
        host.start();
        static const QRegularExpression serving(QStringLiteral("serving on (http://\\S+)"));
        QString seen;
        while (soapURL.isEmpty() && host.waitForReadyRead(10000)) {
            seen += QString::fromUtf8(host.readAllStandardOutput());
            if (const QRegularExpressionMatch m = serving.match(seen); m.hasMatch())
                soapURL = m.captured(1) + QStringLiteral("/QVWebLib6/soap/IQVWebInvokerModual");
        }
        if (soapURL.isEmpty())
            qFatal("qvwebhost did not start");
        QString properties;
        if (GetIQVWebInvokerModual(false, soapURL)->connect("QVDEMO", "admin", "admin", properties, session) != 1)
            qFatal("no login: %s", qPrintable(session));
        market = std::make_unique<ASMarketplace>(ttPR);
    }
    // A batch of one META command of the session, with its parameter when one is named.
    QString metaBatch(const QString& verb, const QString& param = QString(), const QString& value = QString()) const {
        PCCommands commands;
        commands.SetERI(QStringLiteral("QVDEMO"));
        commands.SessionID = session;
        PCCommand* command = commands.AddItem(-1, QStringLiteral("META"), QStringLiteral("QVDEMO"), QString(), verb,
                                              QString(), QString());
        if (!param.isEmpty())
            command->SetParams(param, value);
        return commands.GetStr();
    }
    ~HostWorld() {
        host.terminate();
        host.waitForFinished(10000);
    }
};

// The batch through the host against the same batch through the database invoker.
void hostAgainstDatabase(benchmark::State& state, HostWorld& world, const QString& batch) {
    QVInvoker* direct = world.market->GetEnterprise(QStringLiteral("QVDEMO"))->getInvoker();
    const auto ns = [&](const std::function<void(QString&)>& call, int n) {
        QString results;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < n; ++i) {
            call(results);
            benchmark::DoNotOptimize(results);
        }
        return t.nsecsElapsed();
    };
    const auto viaHost = [&](QString& results) {
        QVInvokerWS::WebSvrCall(world.soapURL, QStringLiteral("QVDEMO"), batch, results, QString());
    };
    const auto viaDatabase = [&](QString& results) { direct->ExecuteCommands(batch, results); };
    // Both roads give the same results.
    QString a, b;
    viaHost(a);
    viaDatabase(b);
    if (a != b)
        qFatal("the host answers otherwise: %s", qPrintable(a.left(200)));
    // The bare exchange carries the call's two envelopes and about as much as the HTTP heads the
    // client and the host write around them.
    constexpr std::size_t kHeadBytes = 200;
    LoopbackExchange bare(std::size_t(QVSoapEnvelope::write(requestOf(QStringLiteral("QVDEMO"), batch)).size()) +
                              kHeadBytes,
                          std::size_t(QVSoapEnvelope::write(answerOf(a)).size()) + kHeadBytes);
    for (auto _ : state)
        countAlternating(
            state, [&](int n) { return ns(viaHost, n); }, [&](int n) { return ns(viaDatabase, n); },
            [&](int n) { return bare.ns(n); });
}

void BM_WebServiceThroughTheWebHost(benchmark::State& state) {
    HostWorld world;
    hostAgainstDatabase(state, world, world.metaBatch(QStringLiteral("GetEntitys")));
}
BENCHMARK(BM_WebServiceThroughTheWebHost)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OneRowThroughTheWebHost(benchmark::State& state) {
    HostWorld world;
    auto* enterprise = world.market->GetEnterprise(QStringLiteral("QVDEMO"));
    QString action;
    {
        ASDBConnection connection(enterprise, static_cast<QVInvokerDB*>(enterprise->getInvoker())->GetConnectionText(),
                                  0, 0);
        action = connection.GetValue(QStringLiteral("select min(actionid) from s_action"));
    }
    if (action.isEmpty())
        qFatal("the sample has no action");
    hostAgainstDatabase(state, world,
                        world.metaBatch(QStringLiteral("GetActionDefInfo"), QStringLiteral("asActionID"), action));
}
BENCHMARK(BM_OneRowThroughTheWebHost)->Iterations(1)->Unit(benchmark::kMillisecond);

// The envelope work of one call at each end: the request written and read, its answer written
// and read (the batch and its results of the benchmark above).
void BM_EnvelopesOfOneCall(benchmark::State& state) {
    InvokerBenchWorld world;
    QString results;
    world.enterprise.invoker->ExecuteCommands(world.batch, results);
    const QVSoapMessage request = requestOf(QStringLiteral("BENCH"), world.batch);
    const QVSoapMessage answer = answerOf(results);
    for (auto _ : state) {
        benchmark::DoNotOptimize(QVSoapEnvelope::read(QVSoapEnvelope::write(request)));
        benchmark::DoNotOptimize(QVSoapEnvelope::read(QVSoapEnvelope::write(answer)));
    }
    state.counters["request_bytes"] = double(QVSoapEnvelope::write(request).size());
    state.counters["answer_bytes"] = double(QVSoapEnvelope::write(answer).size());
}
BENCHMARK(BM_EnvelopesOfOneCall)->Unit(benchmark::kMicrosecond);

} // namespace
