// Throughput of the web host over loopback with parallel keep-alive clients, against a bare
// cpp-httplib server in the same process answering a like body with as many clients:
// (a) "/enterprises" through the host and QVHTTPLib, 8 clients, SQLite (aim: ratio at most 1.5);
// (b) "/exeRestfulCommand" "get" of one order of the sample (header and lines, through its edit
// form), 8 clients, SQLite (report; aim: ratio at most 10);
// (c) the same read with 32 clients on PostgreSQL, through one host and through two or four hosts of
// one installation on the same database, the clients spread over them (aim on one host: ratio no
// worse than 7.0);
// (d) the same 32 clients on four hosts against one host, both in each iteration: the counter
// "hosts_speedup" is the throughput of four hosts over that of one (aim: at least 3; the session
// logged in on the first host serves every host through the database). Beside it, the share of the
// machine's cores busy during each group and the machine's CPU time per request: when one host
// already keeps the cores busy, "hosts_ceiling" (the cores over the four hosts' CPU per request,
// against one host's rate) is the most more hosts could give on this machine;
// (e) the same again with each host held to cores of its own, as if each had a machine of its own,
// the clients on the same cores or on cores apart. Both (d) and (e) split a request's CPU time
// between the hosts, the clients, the database and the rest of the machine.
// The PostgreSQL runs need QV_TEST_PG (source scripts/common.sh and call qv_start_pg).
// Each iteration sends 200 requests per client to each server; the counters give requests per
// second and the ratio of host time to echo time.
#include "BenchApplication.h"
#include "BenchDatabase.h"
#include "appserver/sample/ASSampleLoader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

constexpr int kRequestsPerClient = 200;
constexpr int kMaxClients = 32;

// An installation of the sample on one database and the qvwebhost processes serving it.
struct Site {
    QTemporaryDir dir;
    std::unique_ptr<BenchDatabase> db;
    std::vector<std::unique_ptr<QProcess>> hosts;
    std::vector<std::string> bases;
    std::string session;

    Site(BenchDatabase::Engine engine, int hostCount) {
        benchApplication();
        db = BenchDatabase::create(engine);
        if (!db)
            return;
        const QString constr = db->connectionText();
        ASSampleLoader::createDatabase(constr, true);
        QDir().mkpath(dir.path() + QStringLiteral("/SET"));
        QFile deploy(dir.path() + QStringLiteral("/SET/QV.XML"));
        deploy.open(QIODevice::WriteOnly);
        deploy.write(QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO'><WS DEPLOY='D'/></ENTERPRISE><DEPLOYMENTS>"
                                    "<ITEM CODE='D' TYPE='DB' CONSTR='%1'/></DEPLOYMENTS></ENTERPRISES>")
                         .arg(constr)
                         .toUtf8());
        deploy.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_HOME"), dir.path());
        env.insert(QStringLiteral("QV_REGISTRY"), dir.path() + QStringLiteral("/registry.ini"));
        for (int i = 0; i < hostCount; ++i) {
            auto host = std::make_unique<QProcess>();
            host->setProcessEnvironment(env);
            host->setProgram(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() +
                             QStringLiteral("/qvwebhost"));
            host->setArguments({QStringLiteral("--port"), QStringLiteral("0")});
            host->start();
            static const QRegularExpression serving(QStringLiteral("serving on http://([^\\s]+)"));
            QString seen;
            std::string base;
            while (base.empty() && host->waitForReadyRead(10000)) {
                seen += QString::fromUtf8(host->readAllStandardOutput());
                if (const QRegularExpressionMatch m = serving.match(seen); m.hasMatch())
                    base = "http://" + m.captured(1).toStdString();
            }
            if (base.empty())
                qFatal("qvwebhost did not start");
            hosts.push_back(std::move(host));
            bases.push_back(base);
        }

        // One session, logged in on the first host, serves every host. The password's key
        // derivation is slow by design: on a busy machine (or a profiled host) it may take
        // longer than the client's default wait.
        httplib::Client c(bases.front());
        c.set_read_timeout(120);
        const auto r =
            c.Post("/QVHTTPLib/connect",
                   httplib::Params{{"asEnterpriseCode", "QVDEMO"}, {"asUserCode", "admin"}, {"asUserPass", "admin"}});
        const std::string key = "\"sessionid\" : \"";
        const auto at = r ? r->body.find(key) : std::string::npos;
        if (at == std::string::npos)
            qFatal("no login");
        session = r->body.substr(at + key.size(), 36);
    }
    void stopHosts() {
        for (auto& host : hosts) {
            host->terminate();
            host->waitForFinished(10000);
        }
        hosts.clear();
    }
    ~Site() { stopHosts(); }
};

std::map<int, std::unique_ptr<Site>>& sites() {
    static auto* all = new std::map<int, std::unique_ptr<Site>>;
    return *all;
}

constexpr int kPostgreSQLHosts = 4;

// The site of the engine, made on first use and kept for the program's run: one host on SQLite,
// four on PostgreSQL (one database). At exit the hosts are stopped; the sites themselves are left,
// as the server's statics they would need to drop their databases may be gone by then (the
// PostgreSQL cluster of a benchmark run is thrown away with its databases).
Site* site(BenchDatabase::Engine engine) {
    auto& s = sites()[int(engine)];
    if (!s) {
        s = std::make_unique<Site>(engine, engine == BenchDatabase::PostgreSQL ? kPostgreSQLHosts : 1);
        static const bool cleanup = std::atexit([] {
                                        for (auto& entry : sites())
                                            entry.second->stopHosts();
                                    }) == 0;
        (void)cleanup;
    }
    return s->db ? s.get() : nullptr;
}

// A bare cpp-httplib server answering a fixed body, a worker for each client.
struct Echo {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    Echo() {
        server.new_task_queue = [] { return new httplib::ThreadPool(kMaxClients); };
        server.set_tcp_nodelay(true);
        server.set_keep_alive_max_count(1000);
        server.Get("/echo", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Access-Control-Allow-Origin", "*");
            res.set_content("[ \"QVDEMO\" ]\n", "application/json; charset=utf-8");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::yield();
    }
    ~Echo() {
        server.stop();
        thread.join();
    }
};

Echo& echo() {
    static Echo e;
    return e;
}

// Keep-alive clients, spread over the servers in turn, kept over the iterations.
struct Clients {
    std::vector<std::unique_ptr<httplib::Client>> clients;
    Clients(const std::vector<std::string>& bases, int count) {
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<httplib::Client>(bases[std::size_t(i) % bases.size()]));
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

using Request = std::function<httplib::Result(httplib::Client&)>;

// The requests the clients sent over the benchmark's iterations, each client its share of each.
double requestsOf(const benchmark::State& state, int clients) {
    return double(state.iterations()) * clients * kRequestsPerClient;
}

// User and system clock ticks of a process (or of this one: "self"), with those of its children
// that it has waited for when `children` (a server's ended backends).
double processTicks(const QString& pid, bool children = false) {
    std::ifstream stat(("/proc/" + pid + "/stat").toStdString());
    std::string line;
    std::getline(stat, line);
    // The fields after the command's name in parentheses: state is the third, utime the 14th.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int n = 3; n <= 17 && rest >> field; ++n)
        if (n == 14 || n == 15 || (children && n >= 16))
            ticks += std::stod(field);
    return ticks;
}

// The CPU time of the machine's PostgreSQL server processes.
double databaseTicks() {
    double ticks = 0;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!pid.front().isDigit())
            continue;
        std::ifstream comm(("/proc/" + pid + "/comm").toStdString());
        std::string name;
        if (std::getline(comm, name) && name == "postgres")
            ticks += processTicks(pid, true);
    }
    return ticks;
}

// The machine's CPU time from /proc/stat, in clock ticks: busy (all but idle, I/O wait and the time
// the hypervisor gave to other machines) and all; beside it the CPU time of the hosts, of this
// program (its clients) and of the database.
struct CpuTicks {
    double busy = 0, all = 0, stolen = 0, hosts = 0, self = 0, database = 0;
    static CpuTicks now() {
        std::ifstream stat("/proc/stat");
        std::string cpu;
        double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
        stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
        const double all = user + nice + system + idle + iowait + irq + softirq + steal;
        double hosts = 0;
        for (const auto& entry : sites())
            for (const auto& host : entry.second->hosts)
                hosts += processTicks(QString::number(host->processId()));
        return {all - idle - iowait - steal, all, steal, hosts, processTicks(QStringLiteral("self")), databaseTicks()};
    }
    CpuTicks operator-(const CpuTicks& o) const {
        return {busy - o.busy, all - o.all, stolen - o.stolen, hosts - o.hosts, self - o.self, database - o.database};
    }
    CpuTicks& operator+=(const CpuTicks& o) {
        busy += o.busy;
        all += o.all;
        stolen += o.stolen;
        hosts += o.hosts;
        self += o.self;
        database += o.database;
        return *this;
    }
    double busyShare() const { return all > 0 ? busy / all : 0; }
    double stolenShare() const { return all > 0 ? stolen / all : 0; }
};

// Two groups of clients run one after the other in every iteration (the timed group first or
// last), the iteration timed by the first group; their total times and rates.
struct Race {
    double firstNs = 0, secondNs = 0, firstRps = 0, secondRps = 0;
    CpuTicks firstCpu, secondCpu;
};
Race runBoth(benchmark::State& state, Clients& first, const Request& firstRequest, Clients& second,
             const Request& secondRequest, int clientCount, bool timedGroupFirst) {
    Race race;
    const auto runSecond = [&] {
        const CpuTicks before = CpuTicks::now();
        race.secondNs += double(second.run(secondRequest));
        race.secondCpu += CpuTicks::now() - before;
    };
    for (auto _ : state) {
        if (!timedGroupFirst)
            runSecond();
        const CpuTicks before = CpuTicks::now();
        const qint64 f = first.run(firstRequest);
        race.firstCpu += CpuTicks::now() - before;
        if (timedGroupFirst)
            runSecond();
        race.firstNs += double(f);
        state.SetIterationTime(double(f) / 1e9);
    }
    const double requests = requestsOf(state, clientCount);
    state.SetItemsProcessed(int64_t(requests));
    race.firstRps = requests / (race.firstNs / 1e9);
    race.secondRps = requests / (race.secondNs / 1e9);
    return race;
}

// The clients are spread over the site's first hostCount hosts.
void compare(benchmark::State& state, const Site& s, std::size_t hostCount, int clientCount,
             const Request& hostRequest) {
    Clients host(std::vector<std::string>(s.bases.begin(), s.bases.begin() + long(hostCount)), clientCount);
    Clients bare({"http://127.0.0.1:" + std::to_string(echo().port)}, clientCount);
    const auto echoRequest = [](httplib::Client& c) { return c.Get("/echo"); };
    const Race race = runBoth(state, host, hostRequest, bare, echoRequest, clientCount, true);
    state.counters["host_rps"] = race.firstRps;
    state.counters["echo_rps"] = race.secondRps;
    state.counters["ratio"] = race.firstNs / race.secondNs;
}

std::function<httplib::Result(httplib::Client&)> getOneOrder(const std::string& session) {
    return [session](httplib::Client& c) {
        return c.Post("/QVHTTPLib/exeRestfulCommand", httplib::Params{{"asSessionID", session},
                                                                      {"asERI", "QVDEMO.ORDER.EDIT"},
                                                                      {"asOperation", "get"},
                                                                      {"asParams", R"({"PARAM":"1"})"}});
    };
}

void BM_EnterprisesVsEcho(benchmark::State& state) {
    compare(state, *site(BenchDatabase::SQLite), 1, 8,
            [](httplib::Client& c) { return c.Get("/QVHTTPLib/enterprises"); });
}
BENCHMARK(BM_EnterprisesVsEcho)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_RestGetOneOrderVsEcho(benchmark::State& state) {
    const Site& s = *site(BenchDatabase::SQLite);
    compare(state, s, 1, 8, getOneOrder(s.session));
}
BENCHMARK(BM_RestGetOneOrderVsEcho)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Argument: the number of hosts on the one PostgreSQL database.
void BM_RestReadsPostgreSQLVsEcho(benchmark::State& state) {
    const Site* s = site(BenchDatabase::PostgreSQL);
    if (!s) {
        state.SkipWithError("QV_TEST_PG is not set");
        return;
    }
    compare(state, *s, std::size_t(state.range(0)), kMaxClients, getOneOrder(s->session));
}
BENCHMARK(BM_RestReadsPostgreSQLVsEcho)
    ->ArgName("hosts")
    ->Arg(1)
    ->Arg(2)
    ->Arg(kPostgreSQLHosts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The counters of four hosts against one: the rates, the speedup, the shares of the machine busy
// and given to other machines by the hypervisor, and where a request's CPU time goes, in
// core-microseconds: the hosts, the clients (this program), the database's processes and the rest
// of the machine's busy time (work charged to no process; near nothing, within the error of the
// accounting, which may count some stolen time to the processes).
//
// Beside them, the time of one request with one client alone on the first host: the clients wait
// for their answers, so 32 of them can have at most 32 requests in flight, and "latency_ceiling"
// (the clients over that time, against one host's rate) is the most more hosts could give them
// even with cores to spare.
void countHosts(benchmark::State& state, const Race& race, double aloneNs) {
    state.counters["one_host_rps"] = race.secondRps;
    state.counters["four_hosts_rps"] = race.firstRps;
    state.counters["hosts_speedup"] = race.secondNs / race.firstNs;
    state.counters["one_host_cpu_busy"] = race.secondCpu.busyShare();
    state.counters["four_hosts_cpu_busy"] = race.firstCpu.busyShare();
    state.counters["one_host_cpu_stolen"] = race.secondCpu.stolenShare();
    state.counters["four_hosts_cpu_stolen"] = race.firstCpu.stolenShare();
    const double requests = requestsOf(state, kMaxClients);
    const double usPerTick = 1e6 / double(sysconf(_SC_CLK_TCK));
    const auto split = [&](const CpuTicks& t, const std::string& group) {
        state.counters[group + "_host_cpu_us_per_request"] = t.hosts * usPerTick / requests;
        state.counters[group + "_client_cpu_us_per_request"] = t.self * usPerTick / requests;
        state.counters[group + "_database_cpu_us_per_request"] = t.database * usPerTick / requests;
        state.counters[group + "_rest_cpu_us_per_request"] =
            (t.busy - t.hosts - t.self - t.database) * usPerTick / requests;
    };
    split(race.secondCpu, "one_host");
    split(race.firstCpu, "four_hosts");
    state.counters["one_client_us_per_request"] = aloneNs / 1e3;
    state.counters["latency_ceiling"] = aloneNs > 0 ? kMaxClients / (aloneNs / 1e9) / race.secondRps : 0;
}

// Nanoseconds of one request with one client alone on the site's first host.
double aloneNs(const Site& s, const Request& request) {
    Clients alone({s.bases.front()}, 1);
    return double(alone.run(request)) / kRequestsPerClient;
}

// The iteration time is that of the four hosts.
void BM_RestReadsFourHostsOverOne(benchmark::State& state) {
    const Site* s = site(BenchDatabase::PostgreSQL);
    if (!s) {
        state.SkipWithError("QV_TEST_PG is not set");
        return;
    }
    Clients one({s->bases.front()}, kMaxClients);
    Clients four(s->bases, kMaxClients);
    const auto request = getOneOrder(s->session);
    const double alone = aloneNs(*s, request);
    const Race race = runBoth(state, four, request, one, request, kMaxClients, false);
    countHosts(state, race, alone);
    // CPU time of the whole machine per request, in core-microseconds.
    const double cores = double(std::thread::hardware_concurrency());
    const double requests = requestsOf(state, kMaxClients);
    const double oneCpuUs = race.secondCpu.busyShare() * cores * race.secondNs / 1e3 / requests;
    const double fourCpuUs = race.firstCpu.busyShare() * cores * race.firstNs / 1e3 / requests;
    state.counters["one_host_cpu_us_per_request"] = oneCpuUs;
    state.counters["four_hosts_cpu_us_per_request"] = fourCpuUs;
    state.counters["hosts_ceiling"] = fourCpuUs > 0 ? cores / fourCpuUs * 1e6 / race.secondRps : 0;
}
BENCHMARK(BM_RestReadsFourHostsOverOne)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The cores this program may run on.
std::vector<int> ownCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cores.push_back(c);
    return cores;
}

cpu_set_t setOf(const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores)
        CPU_SET(c, &set);
    return set;
}

// Every thread of the process held to the given cores.
void holdProcessTo(qint64 pid, const std::vector<int>& cores) {
    const cpu_set_t set = setOf(cores);
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(pid_t(tid.toLongLong()), sizeof set, &set);
}

// This thread held to the given cores; threads it starts later take the same.
void holdThisThreadTo(const std::vector<int>& cores) {
    const cpu_set_t set = setOf(cores);
    sched_setaffinity(0, sizeof set, &set);
}

// As above, but each host held to cores of its own, as if each ran on a machine of its own: one
// host alone then has only its own cores, where above it has them all and leaves four hosts little
// more to use. Argument 0: the hosts share out all of this program's cores, and the clients run on
// them too; argument 1: the hosts share out half of them, and the clients are held to the other
// half. The database runs where the system puts it.
void BM_RestReadsFourHostsOverOneOnOwnCores(benchmark::State& state) {
    const Site* s = site(BenchDatabase::PostgreSQL);
    if (!s) {
        state.SkipWithError("QV_TEST_PG is not set");
        return;
    }
    const bool clientsApart = state.range(0) != 0;
    const std::vector<int> cores = ownCores();
    const std::size_t forHosts = clientsApart ? cores.size() / 2 : cores.size();
    const std::size_t share = forHosts / s->hosts.size();
    if (share == 0) {
        state.SkipWithError("fewer cores than hosts");
        return;
    }
    for (std::size_t i = 0; i < s->hosts.size(); ++i)
        holdProcessTo(s->hosts[i]->processId(),
                      std::vector<int>(cores.begin() + long(i * share), cores.begin() + long((i + 1) * share)));
    // The client threads are started by this one and take its cores.
    if (clientsApart)
        holdThisThreadTo(std::vector<int>(cores.begin() + long(forHosts), cores.end()));
    Clients one({s->bases.front()}, kMaxClients);
    Clients four(s->bases, kMaxClients);
    const auto request = getOneOrder(s->session);
    const double alone = aloneNs(*s, request);
    const Race race = runBoth(state, four, request, one, request, kMaxClients, false);
    for (const auto& host : s->hosts)
        holdProcessTo(host->processId(), cores);
    holdThisThreadTo(cores);
    state.counters["cores_per_host"] = double(share);
    countHosts(state, race, alone);
}
BENCHMARK(BM_RestReadsFourHostsOverOneOnOwnCores)
    ->ArgName("clients_apart")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace
