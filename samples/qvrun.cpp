// qvrun: sets up the sample installation (deploy file, SQLite database of the sample enterprise,
// a maintenance code in the settings, the desktop client's definitions and pictures) when it is
// not there yet, logs the sample administrator in through the system service, runs a batch of
// metadata reads through the in-process invoker of QVDEMO and prints each result as readable
// lines; with --serve it then becomes the web host of the installation (qvwebhost beside it),
// which serves until it is stopped. With --client it sets the installation up and becomes the
// desktop program (qvec70 beside it) instead; with --client --server URL the installation is a
// client of the web host at URL only (no database of its own).
//   qvrun [--home DIR] [--replace] [--serve [--port N] | --client [--server URL]]
// --home names the installation folder (default: $QV_HOME, else install/ beside bin/; a client of
// a web host: install-ws/ beside bin/); --replace builds the database and writes the client's
// files afresh.
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/market/ASMarketplace.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCValueList.h"
#include "core/session/PCLoginSession.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVHost.h"
#include "platform/QVText.h"
#include "samples/SampleInstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <pugixml.hpp>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kEnterprise = QStringLiteral("QVDEMO");
const QString kAdministrator = QStringLiteral("admin");

void say(const QString& text) {
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// The sample administrator logs in through the system service, as a client does. The password
// is the sample's unless QV_ADMIN_PASSWORD names another.
std::shared_ptr<PCLoginSession> logIn(ASAppServer* facade) {
    QString password = qEnvironmentVariable("QV_ADMIN_PASSWORD");
    if (password.isEmpty())
        password = kAdministrator;
    QString properties;
    facade->Login(kAdministrator, password, properties);
    return facade->GetSession();
}

// A return value as lines a person reads: an XML text one element a line, indented by depth,
// a "~" list one item a line, anything else as it stands.
void sayValue(const QString& value, const QString& indent) {
    const QString text = value.trimmed();
    if (text.startsWith(QLatin1Char('<'))) {
        pugi::xml_document doc;
        const QByteArray utf8 = text.toUtf8();
        if (doc.load_buffer(utf8.constData(), size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8)) {
            struct Lines : pugi::xml_tree_walker {
                QString indent;
                bool for_each(pugi::xml_node& node) override {
                    if (node.type() != pugi::node_element)
                        return true;
                    QString line = indent + QString(depth() * 2, QLatin1Char(' ')) + QString::fromUtf8(node.name());
                    for (const pugi::xml_attribute& a : node.attributes())
                        line += QLatin1Char(' ') + QString::fromUtf8(a.name()) + QStringLiteral("=\"") +
                                QString::fromUtf8(a.value()) + QLatin1Char('"');
                    const QString content = QString::fromUtf8(node.child_value()).trimmed();
                    if (!content.isEmpty())
                        line += QStringLiteral(": ") + content;
                    say(line);
                    return true;
                }
            } lines;
            lines.indent = indent;
            doc.traverse(lines);
            return;
        }
    }
    for (const QString& item : text.split(QLatin1Char('~'), Qt::SkipEmptyParts))
        say(indent + item);
}

// Each command of the batch with its success, its return value, its values and its messages.
void sayResults(PCCommands& commands, const QString& resultsText) {
    PCResults results(resultsText, &commands);
    say(QStringLiteral("batch ") + (results.Succeed ? QStringLiteral("succeeded") : QStringLiteral("failed")));
    for (int i = 0; i < results.GetCount(); ++i) {
        const PCResult* result = results.GetItemsByIndex(i);
        const PCCommand* command = commands.GetCommandBySN(result->CmdSN);
        QString title = QString::number(i + 1) + QStringLiteral(". ");
        if (command)
            title += command->ServiceName + QLatin1Char(' ') + command->Verb;
        say(title + (result->Succeed ? QStringLiteral(": succeeded") : QStringLiteral(": failed")));
        sayValue(result->ReturnValue, QStringLiteral("   "));
        if (const PCValueList* values = result->ValueList.made())
            for (int v = 0; v < values->GetCount(); ++v)
                say(QStringLiteral("   ") + values->GetValueNameByIndex(v) + QStringLiteral(" = ") +
                    values->GetValueByIndex(v));
        if (const PCStringList* messages = result->MessageList.made())
            for (int m = 0; m < messages->Count(); ++m)
                say(QStringLiteral("   message: ") + messages->Strings(m));
    }
}

// The batch: the entity list and the actions that carry the type class BILL.
QString runBatch(PCCommands& commands, QVInvoker* invoker, const QString& sessionID) {
    commands.SetERI(kEnterprise);
    commands.SessionID = sessionID;
    commands.AddItem(-1, QStringLiteral("META"), kEnterprise, QString(), QStringLiteral("GetEntitys"), QString(),
                     QString());
    commands
        .AddItem(-1, QStringLiteral("META"), kEnterprise, QString(), QStringLiteral("GetActionsOfType"), QString(),
                 QString())
        ->SetParams(QStringLiteral("asTypeInfo"), QStringLiteral("BILL~~~"));
    QString results;
    invoker->ExecuteCommands(commands.GetStr(), results);
    return results;
}

// The administrator's batch through the invoker, its results printed.
void run() {
    ASMarketplace* market = GetPRMarketplace();
    ASEnterprise* demo = market->GetEnterprise(kEnterprise);
    QVInvoker* invoker = demo->getInvoker();

    ASAppServer* facade = demo->getSysSvr();
    const QString sessionID = logIn(facade)->getSessionID();
    PCCommands commands;
    QString results;
    try {
        results = runBatch(commands, invoker, sessionID);
    } catch (...) {
        facade->LogOff(QString());
        throw;
    }
    // The session ends with the run: no open session row is left behind.
    facade->LogOff(QString());
    sayResults(commands, results);
}

} // namespace

int main(int argc, char** argv) {
    QVHost::keepLargeBlocksInHeap();
    QCoreApplication app(argc, argv);
    bool replace = false;
    bool serve = false;
    bool client = false;
    QString home, port, server;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--replace")) {
            replace = true;
        } else if (args[i] == QLatin1String("--home") && i + 1 < args.size()) {
            home = args[++i];
        } else if (args[i] == QLatin1String("--serve")) {
            serve = true;
        } else if (args[i] == QLatin1String("--port") && i + 1 < args.size()) {
            port = args[++i];
        } else if (args[i] == QLatin1String("--client")) {
            client = true;
        } else if (args[i] == QLatin1String("--server") && i + 1 < args.size()) {
            server = args[++i];
        } else {
            std::fprintf(stderr,
                         "usage: qvrun [--home DIR] [--replace] [--serve [--port N] | --client [--server URL]]\n");
            return 2;
        }
    }
    if ((serve && client) || (!server.isEmpty() && !client)) {
        std::fprintf(stderr, "usage: qvrun [--home DIR] [--replace] [--serve [--port N] | --client [--server URL]]\n");
        return 2;
    }
    // A client of a web host has an installation of its own: it never takes over the deploy file
    // of the installation that serves.
    if (home.isEmpty() && (!server.isEmpty() || qEnvironmentVariable("QV_HOME").trimmed().isEmpty())) {
        QDir dir(QCoreApplication::applicationDirPath());
        if (dir.dirName() == QLatin1String("bin"))
            dir.cdUp();
        home = dir.absoluteFilePath(server.isEmpty() ? QStringLiteral("install") : QStringLiteral("install-ws"));
    }
    if (!home.isEmpty()) {
        home = QFileInfo(home).absoluteFilePath();
        if (!QDir().mkpath(home)) {
            std::fprintf(stderr, "qvrun: cannot create %s\n", home.toLocal8Bit().constData());
            return 1;
        }
        qputenv("QV_HOME", home.toLocal8Bit());
    }
    int code = 1;
    try {
        say(QStringLiteral("installation: ") + PCTools::GetPath());
        if (!server.isEmpty()) {
            SampleInstallation::setUpWebClient(kEnterprise, server, replace, say);
        } else {
            SampleInstallation::setUp(kEnterprise, replace, say);
            // The desktop program logs in by itself: no batch runs for it.
            if (!client)
                run();
        }
        code = 0;
    } catch (const Exception& e) {
        // Messages never carry a connection text or a password.
        std::fprintf(stderr, "qvrun: %s\n", e.message().toUtf8().constData());
    }
    FreeMarketplace();
    if (code != 0 || (!serve && !client))
        return code;
    std::fflush(stdout);
    if (client) {
        // The installation is ready: the desktop program takes over this process, logged out.
        const QByteArray program =
            QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/qvec70"));
        char* programArgs[] = {const_cast<char*>(program.constData()), nullptr};
        execv(program.constData(), programArgs);
        std::fprintf(stderr, "qvrun: cannot start %s\n", program.constData());
        return 1;
    }
    // The installation is ready: the web host takes over this process.
    const QByteArray host = QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/qvwebhost"));
    const QByteArray folder = QFile::encodeName(PCTools::GetPath());
    const QByteArray portText = port.toLocal8Bit();
    std::vector<char*> hostArgs{const_cast<char*>(host.constData()), const_cast<char*>("--home"),
                                const_cast<char*>(folder.constData())};
    if (!port.isEmpty()) {
        hostArgs.push_back(const_cast<char*>("--port"));
        hostArgs.push_back(const_cast<char*>(portText.constData()));
    }
    hostArgs.push_back(nullptr);
    std::fflush(stdout);
    execv(host.constData(), hostArgs.data());
    std::fprintf(stderr, "qvrun: cannot start %s\n", host.constData());
    return 1;
}
