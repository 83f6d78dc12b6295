// The upgrade check against a local web server: a newer version is asked about, staged with its
// progress shown and put in place after the restart question; a tampered file or information file
// replaces nothing and the user is told.
#include "ProgramWorld.h"
#include "tests/LocalHttpServer.h"

#include "client/base/shell/TPPMDIForm.h"
#include "client/program/PPUpgrader.h"
#include "client/program/TECMainForm.h"
#include "platform/QVSettings.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <httplib.h>

#include <map>
#include <thread>

namespace {

const QByteArray kKey = QByteArrayLiteral("upgrade-key-of-the-test");

// Serves fixed bodies under /up/ on a free port of this machine.
class UpgradeServer : public LocalHttpServer {
public:
    UpgradeServer() {
        server().Get(R"(/up/(.+))", [this](const httplib::Request& request, httplib::Response& response) {
            const auto it = bodies_.find(request.matches[1].str());
            if (it == bodies_.end()) {
                response.status = 404;
                return;
            }
            response.set_content(it->second.toStdString(), "application/octet-stream");
        });
        start();
    }
    ~UpgradeServer() { stop(); }
    void set(const std::string& name, const QByteArray& body) { bodies_[name] = body; }

private:
    std::map<std::string, QByteArray> bodies_;
};

// The signed information file of the files (name -> content as signed).
QByteArray infoFile(const QString& version, const std::map<QString, QByteArray>& files, bool tamper) {
    QByteArray text = "#version=" + version.toUtf8() + "\n#message=修正了订单保存\n";
    for (const auto& [name, body] : files)
        text += "file=" + name.toUtf8() + "|" + PPUpgrader::Hmac(kKey, body) + "\n";
    const QByteArray hmac = PPUpgrader::Hmac(kKey, text);
    if (tamper)
        text.replace("订单", "库存");
    return text + "#hmac=" + hmac + "\n";
}

class UpgradeWorld : public ProgramWorld {
protected:
    QString deployExtra() const override {
        return QStringLiteral("<UPGRADE URL=' http://127.0.0.1:%1/up '/>").arg(server.port());
    }
    void TearDown() override {
        if (ECMainForm)
            ECMainForm->RestartRequested = false; // a test starts no program
        ProgramWorld::TearDown();
    }
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString& file, const QByteArray& body) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body);
    }

    UpgradeServer server;
};

} // namespace

TEST_F(UpgradeWorld, NewerVersionsAreAskedStagedCheckedAndPutInPlace) {
    QVSettings::write(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("UPGRADEKEY"), QString::fromUtf8(kKey));
    const QByteArray program = "new program";
    const QByteArray data = "new data";
    const QString begin = QStringLiteral("box:系统信息:发现新版本,内容描述如下: \r\n修正了订单保存\r\n是否继续更新?:4");
    const QString restart = QStringLiteral("box:系统信息:系统更新文件下载完毕，是否立即重启以便完成更新?:4");
    const struct {
        const char* name;
        const char* version;
        bool tamperFile;
        bool tamperInfo;
        QList<int> answers;
        QStringList asked;
        bool staged;
    } cases[] = {
        {"same version", "2", false, false, {}, {}, false},
        {"declined", "3", false, false, {7}, {begin}, false},
        {"tampered file",
         "3",
         true,
         false,
         {6},
         {begin, QStringLiteral("box:系统信息:升级文件校验失败,没有更新任何文件:lib/data.txt:0")},
         false},
        {"tampered information",
         "3",
         false,
         true,
         {},
         {QStringLiteral("box:系统信息:升级信息文件校验失败,没有更新任何文件:0")},
         false},
        {"no restart", "3", false, false, {6, 7}, {begin, restart}, true},
        {"restart", "3", false, false, {6, 6}, {begin, restart}, true},
    };
    scriptLogin(QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_TRUE(StartProgram());
    QTemporaryDir installed;
    PPUpgrader* upgrader = ECMainForm->Upgrader.get();
    upgrader->ProgramFolder = installed.path() + QLatin1Char('/');
    QStringList progress;
    const auto report = upgrader->OnProgress;
    upgrader->OnProgress = [&](const QString& address, int file, int total) {
        report(address, file, total);
        progress << QStringLiteral("%1 %2 %3")
                        .arg(PPMDIForm->GetStatusText(0))
                        .arg(total)
                        .arg(int(PPMDIForm->ProgressVisible()));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(installed.filePath(QStringLiteral("qv70upgrade.inf")), "#version=2\n");
        write(installed.filePath(QStringLiteral("qvec70.bin")), "old program");
        server.set("qv70upgrade.inf",
                   infoFile(QString::fromLatin1(c.version),
                            {{QStringLiteral("qvec70.bin"), program}, {QStringLiteral("lib/data.txt"), data}},
                            c.tamperInfo));
        server.set("qvec70.bin", program);
        server.set("lib/data.txt", c.tamperFile ? QByteArray("bad data") : data);
        user.asked.clear();
        user.boxAnswers = c.answers;
        progress.clear();
        ECMainForm->UpgradeChecked = false;
        ECMainForm->ApplicationEvents1Idle();
        EXPECT_TRUE(ECMainForm->UpgradeChecked);
        EXPECT_EQ(upgrader->InfoFileURL, QStringLiteral("http://127.0.0.1:%1/up/qv70upgrade.inf").arg(server.port()));
        EXPECT_EQ(user.asked, c.asked);
        EXPECT_EQ(upgrader->Staged(), c.staged);
        // Nothing is replaced before the restart.
        EXPECT_EQ(read(installed.filePath(QStringLiteral("qvec70.bin"))), QByteArray("old program"));
        if (c.staged) {
            const QString base = QStringLiteral("http://127.0.0.1:%1/up/").arg(server.port());
            EXPECT_EQ(
                progress,
                (QStringList{base + QStringLiteral("lib/data.txt 0 0"), base + QStringLiteral("lib/data.txt 50 1"),
                             base + QStringLiteral("qvec70.bin 50 1"), base + QStringLiteral("qvec70.bin 100 0")}));
        } else {
            EXPECT_FALSE(QFileInfo::exists(upgrader->StagingFolder()));
        }
        if (PPMDIForm) {
            EXPECT_EQ(PPMDIForm->GetStatusText(0), QString());
            EXPECT_FALSE(PPMDIForm->ProgressVisible());
        }
    }
    // The restart was asked for: the main window closed; the staged files go in place.
    EXPECT_TRUE(ECMainForm->RestartRequested);
    ASSERT_TRUE(upgrader->Apply());
    EXPECT_EQ(read(installed.filePath(QStringLiteral("qvec70.bin"))), program);
    EXPECT_EQ(read(installed.filePath(QStringLiteral("lib/data.txt"))), data);
    EXPECT_TRUE(read(installed.filePath(QStringLiteral("qv70upgrade.inf"))).startsWith("#version=3\n"));
    EXPECT_FALSE(QFileInfo::exists(upgrader->StagingFolder()));
}

TEST(PPUpgrader, VersionsCompareByNumber) {
    const struct {
        const char* published;
        const char* installed;
        bool newer;
    } cases[] = {
        {"3", "2", true}, {"2", "2", false}, {"1.10", "1.9", true}, {"1.2", "1.2.1", false}, {" 2 ", "1", true}};
    for (const auto& c : cases)
        EXPECT_EQ(PPUpgrader::IsNewer(QString::fromLatin1(c.published), QString::fromLatin1(c.installed)), c.newer)
            << c.published << " " << c.installed;
}

// A file that cannot be replaced (a folder stands under its name) stops the upgrade after others
// were swapped: each of them is put back, a file the upgrade brought is taken away, nothing staged
// is left about, and the installed program is the one it was.
TEST(PPUpgrader, AFileThatCannotBeReplacedPutsEveryOldFileBack) {
    QVSettings::write(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("UPGRADEKEY"), QString::fromUtf8(kKey));
    UpgradeServer server;
    QTemporaryDir installed;
    const QString folder = installed.path() + QLatin1Char('/');
    const auto put = [&](const QString& name, const QByteArray& body) {
        QDir().mkpath(QFileInfo(folder + name).absolutePath());
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(body);
    };
    put(QStringLiteral("qv70upgrade.inf"), "#version=2\n");
    put(QStringLiteral("qvec70.bin"), "old program");
    QFile::setPermissions(folder + QStringLiteral("qvec70.bin"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    put(QStringLiteral("zz/kept.txt"), "a folder's file");
    // Listed in name order: the program and the new file are swapped before the folder's turn.
    const std::map<QString, QByteArray> files = {{QStringLiteral("lib/new.txt"), "new file"},
                                                 {QStringLiteral("qvec70.bin"), "new program"},
                                                 {QStringLiteral("zz"), "a file in the folder's place"}};
    server.set("qv70upgrade.inf", infoFile(QStringLiteral("3"), files, false));
    for (const auto& [name, body] : files)
        server.set(name.toStdString(), body);

    PPUpgrader upgrader;
    upgrader.ProgramFolder = folder;
    upgrader.VersionNumber = QStringLiteral("2");
    upgrader.InfoFileURL = QStringLiteral("http://127.0.0.1:%1/up/qv70upgrade.inf").arg(server.port());
    QStringList told;
    upgrader.OnMessage = [&](const QString& text) { told << text; };
    upgrader.CheckUpdate();
    ASSERT_TRUE(upgrader.Staged()) << told.join(QLatin1Char('\n')).toStdString();

    EXPECT_FALSE(upgrader.Apply());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.front().startsWith(QStringLiteral("无法更新文件") + folder + QStringLiteral("zz:")))
        << told.front().toStdString();
    QStringList left;
    QDirIterator all(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (all.hasNext())
        left << all.next().mid(folder.size());
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("qv70upgrade.inf"), QStringLiteral("qvec70.bin"), QStringLiteral("zz"),
                                 QStringLiteral("zz/kept.txt")}));
    const auto read = [&](const QString& name) {
        QFile f(folder + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(read(QStringLiteral("qvec70.bin")), QByteArray("old program"));
    EXPECT_TRUE(QFile::permissions(folder + QStringLiteral("qvec70.bin")) & QFile::ExeOwner);
    EXPECT_EQ(read(QStringLiteral("zz/kept.txt")), QByteArray("a folder's file"));
    EXPECT_EQ(read(QStringLiteral("qv70upgrade.inf")), QByteArray("#version=2\n"));
    EXPECT_FALSE(upgrader.Staged());
}
