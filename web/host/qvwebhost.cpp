// qvwebhost: the web server of the application server. It loads the extension libraries
// (QVWebLib6, the SOAP service; QVHTTPLib, the HTTP/JSON interface) from beside the program,
// mounts each under the path its settings item names, and serves HTTP/1.1 on a pool of worker
// threads until it is stopped (SIGINT, SIGTERM).
//   qvwebhost [--home DIR] [--address ADDR] [--port N] [--threads N]
// --home names the installation folder (default: $QV_HOME, else the folder above bin/); the
// address defaults to 127.0.0.1; port 0 takes a free port. Settings under
// SOFTWARE\Quorvane\WebHost: QVWebLib6 and QVHTTPLib (mount paths, default "/QVWebLib6" and
// "/QVHTTPLib"), PORT (default 8080), THREADS (default 8), and the limits on clients:
// HEADERTIMEOUT (seconds for a request's headers, default 10), BODYTIMEOUT (seconds a body may
// take besides its length at BODYMINRATE bytes per second; defaults 10 and 1024),
// KEEPALIVETIMEOUT (seconds an idle connection stays open, default 5), MAXHEADERS (header lines
// of a request, default 100), MAXHEADERSIZE (bytes of the request line and header lines,
// default 65536), MAXCONNECTIONSPERADDRESS (open connections from one client address, default
// 64, 0 for no cap), MAXBODYSIZE (bytes of a request body, default 268435456).
#include "platform/QVHost.h"
#include "platform/QVLog.h"
#include "platform/QVSettings.h"
#include "web/common/QVWebExtension.h"
#include "web/host/QVHttpFront.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <dlfcn.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const QString kSettingsKey = QStringLiteral("SOFTWARE\\Quorvane\\WebHost");

QString setting(const QString& item, const QString& fallback) {
    const QString value = QVSettings::read(kSettingsKey, item).value_or(QString()).trimmed();
    return value.isEmpty() ? fallback : value;
}

// A whole number setting from the minimum to the maximum; the default when it is not one.
long long numberSetting(const char* item, long long fallback, long long minimum, long long maximum) {
    const QString text = setting(QString::fromLatin1(item), QString());
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (ok && value >= minimum && value <= maximum)
        return value;
    qvWarning(lcWebHost, QStringLiteral("setting %1 is no number from %2 to %3: %4 used")
                             .arg(QLatin1String(item))
                             .arg(minimum)
                             .arg(maximum)
                             .arg(fallback));
    return fallback;
}

// One loaded extension library and the path it is mounted under.
struct Extension {
    QString name;
    std::string mount;
    void* handle = nullptr;
    QVWebExtensionStartFn start = nullptr;
    QVWebExtensionRequestFn request = nullptr;
    QVWebExtensionStopFn stop = nullptr;
    QVWebExtensionThreadEndFn threadEnd = nullptr; // optional
};

bool load(Extension& ext, const QString& folder) {
    const QString file = folder + QStringLiteral("/lib") + ext.name + QStringLiteral(".so");
    ext.handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!ext.handle) {
        std::fprintf(stderr, "qvwebhost: cannot load %s: %s\n", qPrintable(file), dlerror());
        return false;
    }
    ext.start = reinterpret_cast<QVWebExtensionStartFn>(dlsym(ext.handle, QV_WEB_EXTENSION_START));
    ext.request = reinterpret_cast<QVWebExtensionRequestFn>(dlsym(ext.handle, QV_WEB_EXTENSION_REQUEST));
    ext.stop = reinterpret_cast<QVWebExtensionStopFn>(dlsym(ext.handle, QV_WEB_EXTENSION_STOP));
    ext.threadEnd = reinterpret_cast<QVWebExtensionThreadEndFn>(dlsym(ext.handle, QV_WEB_EXTENSION_THREAD_END));
    if (!ext.start || !ext.request || !ext.stop) {
        std::fprintf(stderr, "qvwebhost: %s lacks the extension entry points\n", qPrintable(file));
        return false;
    }
    QVWebExtensionInfo info{};
    info.size = sizeof info;
    if (ext.start(&info) != 1) {
        std::fprintf(stderr, "qvwebhost: %s did not start\n", qPrintable(file));
        return false;
    }
    return true;
}

// The request as the control block's call-backs see it.
struct Exchange {
    const QVHttpRequest* req;
    std::string contentType = "text/plain";
    std::string content;
    QVHttpAnswer* res;
};

const char* getHeader(void* host, const char* name) {
    return static_cast<Exchange*>(host)->req->header(name);
}

void setHeader(void* host, const char* name, const char* value) {
    auto* ex = static_cast<Exchange*>(host);
    if (strcasecmp(name, "Content-Type") == 0)
        ex->contentType = value;
    else
        ex->res->setHeader(name, value);
}

void writeContent(void* host, const char* data, size_t length) {
    static_cast<Exchange*>(host)->content.append(data, length);
}

void serve(const Extension& ext, const QVHttpRequest& req, QVHttpAnswer& res) {
    const std::string pathInfo =
        req.path.size() > ext.mount.size() ? std::string(req.path.substr(ext.mount.size())) : std::string("/");
    const auto mark = req.target.find('?');
    const std::string query = mark == std::string_view::npos ? std::string() : std::string(req.target.substr(mark + 1));
    const std::string method(req.method);
    Exchange ex{&req, "text/plain", std::string(), &res};
    QVWebControlBlock block{};
    block.size = sizeof block;
    block.method = method.c_str();
    block.scriptName = ext.mount.c_str();
    block.pathInfo = pathInfo.c_str();
    block.queryString = query.c_str();
    // Never null, also when empty: the extension tells an empty body from none.
    block.body = req.body.empty() ? "" : req.body.data();
    block.bodyLength = req.body.size();
    block.host = &ex;
    block.getHeader = getHeader;
    block.status = 200;
    block.setHeader = setHeader;
    block.writeContent = writeContent;
    if (ext.request(&block) != 1) {
        res.status = 404;
        res.setContent("Not Found", "text/plain");
        return;
    }
    res.status = block.status;
    res.setContent(std::move(ex.content), ex.contentType.c_str());
}

int usage() {
    std::fprintf(stderr, "usage: qvwebhost [--home DIR] [--address ADDR] [--port N] [--threads N]\n");
    return 2;
}

// The C library keeps seven freed blocks of each small size per thread for the thread to take
// again. A request makes and frees well over a thousand blocks, and past those seven they go
// back through the shared bins, which cost several times as much each way. The host runs with
// room for 64 a size: a setting read only as a program starts, so the host starts itself once
// more with it added, unless the environment already names that setting (which then stands).
void withLargerThreadCache(char** argv) {
    static const char kSettingName[] = "glibc.malloc.tcache_count";
    const char* const tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables && std::strstr(tunables, kSettingName))
        return;
    // Under valgrind the program started again would run outside it.
    if (const char* preload = std::getenv("LD_PRELOAD"); preload && std::strstr(preload, "vgpreload"))
        return;
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return;
    self[length] = '\0';
    const std::string before = tunables ? tunables : "";
    const std::string value = (before.empty() ? std::string() : before + ':') + kSettingName + "=64";
    if (setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0)
        return;
    execv(self, argv);
    // Not started again: the host runs with the library's own setting.
    if (tunables)
        setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
}

} // namespace

int main(int argc, char** argv) {
    withLargerThreadCache(argv);
    QVHost::keepLargeBlocksInHeap();
    // The worker threads inherit the blocked signals; the main thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QString home, address = QStringLiteral("127.0.0.1"), port, threads;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size())
            return usage();
        if (a == QLatin1String("--home"))
            home = args[++i];
        else if (a == QLatin1String("--address"))
            address = args[++i];
        else if (a == QLatin1String("--port"))
            port = args[++i];
        else if (a == QLatin1String("--threads"))
            threads = args[++i];
        else
            return usage();
    }
    if (!home.isEmpty())
        qputenv("QV_HOME", QFileInfo(home).absoluteFilePath().toLocal8Bit());
    if (port.isEmpty())
        port = setting(QStringLiteral("PORT"), QStringLiteral("8080"));
    if (threads.isEmpty())
        threads = setting(QStringLiteral("THREADS"), QStringLiteral("8"));
    bool portOk = false, threadsOk = false;
    const int portNumber = port.toInt(&portOk);
    const int threadCount = threads.toInt(&threadsOk);
    if (!portOk || portNumber < 0 || portNumber > 65535 || !threadsOk || threadCount < 1)
        return usage();

    std::vector<Extension> extensions(2);
    extensions[0].name = QStringLiteral("QVWebLib6");
    extensions[1].name = QStringLiteral("QVHTTPLib");
    QVHttpLimits limits;
    limits.threads = threadCount;
    const long long day = 24 * 3600;
    limits.headerTimeoutMs = int(numberSetting("HEADERTIMEOUT", 10, 1, day) * 1000);
    limits.bodyTimeoutMs = int(numberSetting("BODYTIMEOUT", 10, 1, day) * 1000);
    limits.bodyMinRate = numberSetting("BODYMINRATE", 1024, 0, 1LL << 40);
    const long long keepAlive = numberSetting("KEEPALIVETIMEOUT", 5, 1, day);
    limits.keepAliveTimeoutMs = int(keepAlive * 1000);
    limits.maxHeaders = int(numberSetting("MAXHEADERS", 100, 1, 1 << 20));
    limits.maxHeaderBytes = std::size_t(numberSetting("MAXHEADERSIZE", 64 * 1024, 1024, 1 << 30));
    limits.maxConnectionsPerAddress = int(numberSetting("MAXCONNECTIONSPERADDRESS", 64, 0, 1 << 20));
    limits.maxBodyBytes =
        (unsigned long long)numberSetting("MAXBODYSIZE", (long long)limits.maxBodyBytes, 1024, 1LL << 40);
    QVHttpServer server;
    QVHttpFront front(server, limits);
    for (Extension& ext : extensions) {
        QString mount = setting(ext.name, QLatin1Char('/') + ext.name);
        if (!mount.startsWith(QLatin1Char('/')))
            mount.prepend(QLatin1Char('/'));
        while (mount.size() > 1 && mount.endsWith(QLatin1Char('/')))
            mount.chop(1);
        ext.mount = mount.toStdString();
        if (!load(ext, QCoreApplication::applicationDirPath()))
            return 1;
        front.route(ext.mount, [&ext](const QVHttpRequest& req, QVHttpAnswer& res) { serve(ext, req, res); });
    }

    front.onWorkerEnd([&extensions] {
        for (const Extension& ext : extensions)
            if (ext.threadEnd)
                ext.threadEnd();
    });
    const int bound = front.bind(address.toStdString(), portNumber);
    if (bound <= 0) {
        std::fprintf(stderr, "qvwebhost: cannot listen on %s:%d\n", qPrintable(address), portNumber);
        return 1;
    }
    const QString base = QStringLiteral("http://%1:%2").arg(address).arg(bound);
    std::printf("qvwebhost: serving on %s\n", qPrintable(base));
    const QString soap = base + QString::fromStdString(extensions[0].mount);
    const QString json = base + QString::fromStdString(extensions[1].mount);
    std::printf("  SOAP service:  %s/soap/IQVWebInvokerModual\n", qPrintable(soap));
    std::printf("  WSDL:          %s/wsdl/IQVWebInvokerModual\n", qPrintable(soap));
    std::printf("  HTTP/JSON:     %s/connect, /disconnect, /exeRestfulCommand, /enterprises, /info\n",
                qPrintable(json));
    std::printf("stop with Ctrl+C\n");
    std::fflush(stdout);

    std::atomic<bool> serving{true};
    std::thread loop([&front, &serving] {
        front.run();
        serving = false;
    });
    int signal = 0;
    while (serving) {
        const timespec wait{0, 200 * 1000 * 1000};
        siginfo_t info;
        signal = sigtimedwait(&stopSignals, &info, &wait);
        if (signal > 0)
            break;
    }
    front.stop();
    loop.join();
    qvInfo(lcWebHost, signal > 0 ? QStringLiteral("stopped by signal") : QStringLiteral("stopped"));
    for (auto it = extensions.rbegin(); it != extensions.rend(); ++it)
        it->stop();
    return 0;
}
