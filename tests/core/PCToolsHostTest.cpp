/*
 * Checks the functions that depend on the machine: registry items, installation paths, the deploy
 * file, text files, folder emptying and host identity. The fixture gives each test two temporary
 * folders, one as installation folder and one for the registry file, and passes both on through
 * environment variables. Path lookups therefore start without any items and fall back to the
 * installation folder until a test sets one. Files are prepared and inspected as raw bytes, so
 * what the text functions write is checked without using them.
 */
#include "core/tools/PCTools.h"

#include "core/base/PCException.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// googletest builds a new fixture object for each test, so items and files written by one test
// cannot reach the next.
class PCToolsHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test works on a folder that
        // was not created.
        ASSERT_TRUE(home.isValid() && store.isValid());
        qputenv("QV_HOME", home.path().toLocal8Bit());
        qputenv("QV_REGISTRY", (store.path() + "/registry.ini").toLocal8Bit());
    }
    void TearDown() override {
        // The folders go away with the fixture; variables left set would point later tests in the
        // same process at missing paths.
        qunsetenv("QV_HOME");
        qunsetenv("QV_REGISTRY");
    }
    QString homeSlash() const { return home.path() + "/"; }
    // A failed assertion leaves only this helper, not the calling test, which then goes on without
    // the file.
    static void write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString& file) {
        QFile f(file);
        // The marker keeps an unreadable file apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir home;
    QTemporaryDir store;
};

TEST_F(PCToolsHostTest, GetPathFromTheItems) {
    // PATH wins over PATH30, but a blank PATH counts as not set. The result ends in one slash
    // whether or not the item has it.
    struct Case {
        const char* path; // nullptr: item not set
        const char* path30;
        QString expected;
    } cases[] = {
        {"/opt/qv/", "/opt/old/", "/opt/qv/"}, {"/opt/qv", nullptr, "/opt/qv/"},   {"   ", "/opt/old", "/opt/old/"},
        {"", "/opt/old/", "/opt/old/"},        {nullptr, "/opt/old", "/opt/old/"},
    };
    for (const Case& c : cases) {
        // Dropping the registry file makes nullptr mean "not set"; otherwise the item would keep
        // the value of the row before.
        QFile::remove(store.path() + "/registry.ini");
        if (c.path)
            PCTools::SetRegItem("PATH", c.path);
        if (c.path30)
            PCTools::SetRegItem("PATH30", c.path30);
        EXPECT_EQ(PCTools::GetPath(), c.expected) << (c.path ? c.path : "(unset)");
    }
}

TEST_F(PCToolsHostTest, WithoutItemsTheInstallationFolderServes) {
    EXPECT_EQ(PCTools::GetPath(), homeSlash());
    EXPECT_EQ(PCTools::GetPathOfFile(""), homeSlash());
    EXPECT_EQ(PCTools::GetPathOfFile("data/a.txt"), homeSlash() + "data/a.txt");
    // While no such file exists, the upper-case default path is returned, so this check has to
    // come before the folder is made.
    EXPECT_EQ(PCTools::GetPathOfDeployFile(), homeSlash() + "SET/QV.XML");
    // An existing deploy file is found whatever the case of its folder and name.
    QDir().mkpath(homeSlash() + "set");
    write(homeSlash() + "set/qv.xml", "<ENTERPRISES/>");
    EXPECT_EQ(PCTools::GetPathOfDeployFile(), homeSlash() + "set/qv.xml");
}

TEST_F(PCToolsHostTest, GetPathOfUsesTheFolderItemUnchanged) {
    EXPECT_EQ(PCTools::GetPathOf("PIC"), homeSlash() + "PIC");
    PCTools::SetRegItem("PathPIC", "/srv/pictures");
    // The item replaces the whole path: the installation folder is not put before it and no slash
    // is added after it.
    EXPECT_EQ(PCTools::GetPathOf("PIC"), "/srv/pictures");
    EXPECT_EQ(PCTools::GetPathOf("pic"), "/srv/pictures"); // item names ignore case
    EXPECT_EQ(PCTools::GetPathOf("XML"), homeSlash() + "XML");
}

TEST_F(PCToolsHostTest, RegistryItemsUnderAnyKey) {
    // A missing item reads as empty text and does not raise.
    EXPECT_EQ(PCTools::GetRegItem("RFIDURL"), "");
    PCTools::SetRegItem("RFIDURL", "http://127.0.0.1:8088/");
    EXPECT_EQ(PCTools::GetRegItem("rfidurl"), "http://127.0.0.1:8088/");
    // The form without a key reads from this same key.
    EXPECT_EQ(PCTools::GetRegItem("\\SOFTWARE\\Quorvane", "RFIDURL"), "http://127.0.0.1:8088/");

    PCTools::SetRegItem("\\SOFTWARE\\Quorvane\\WEIGHTDEVICE", "PORTS", "COM3");
    // The leading backslash of a key is optional: written with it, read without it.
    EXPECT_EQ(PCTools::GetRegItem("SOFTWARE\\Quorvane\\WEIGHTDEVICE", "PORTS"), "COM3");
    // An item under a subkey does not show through at the default key.
    EXPECT_EQ(PCTools::GetRegItem("PORTS"), "");
    EXPECT_EQ(PCTools::GetRegItem("SOFTWARE\\Nobody", "PORTS"), "");
}

TEST_F(PCToolsHostTest, RegistryWriteFailureRaises) {
    // Nothing can be created under /proc, so the write fails whatever rights the test runs with.
    qputenv("QV_REGISTRY", "/proc/none/registry.ini");
    EXPECT_THROW(PCTools::SetRegItem("PATH", "/x"), PCException);
}

TEST_F(PCToolsHostTest, DeployFileSkeletonIsWrittenOnce) {
    const QString file = homeSlash() + "SET/QV.XML";
    // The SET folder does not exist yet, so the call has to create it as well as the file.
    PCTools::createQVXML(false);
    const QByteArray skeleton = "<?xml version='1.0' encoding='GB2312'?><ENTERPRISES APPNAME='Quorvane'>"
                                "\t<PREFERENCE/>\t<SYSTEM APPNAME='Quorvane' APPICON='app.ico'/>"
                                "\t<DEPLOYMENTS>\t\t</DEPLOYMENTS></ENTERPRISES>\n";
    EXPECT_EQ(read(file), skeleton);

    // Different content shows whether the file was kept or rewritten: false leaves an existing
    // file alone, true replaces it.
    write(file, "<ENTERPRISES><DEPLOYMENT/></ENTERPRISES>");
    PCTools::createQVXML(false);
    EXPECT_EQ(read(file), "<ENTERPRISES><DEPLOYMENT/></ENTERPRISES>");
    PCTools::createQVXML(true);
    EXPECT_EQ(read(file), skeleton);
}

TEST_F(PCToolsHostTest, DeployFileThatCannotBeWrittenRaises) {
    // The deploy file lies below the PATH item, so this moves it to a place where it cannot be
    // written.
    PCTools::SetRegItem("PATH", "/proc/none/");
    EXPECT_THROW(PCTools::createQVXML(true), PCException);
}

TEST_F(PCToolsHostTest, TextFilesRoundTrip) {
    const QString file = homeSlash() + "t.txt";
    PCTools::SaveTextFile(file, "更新 v1\r\nline");
    EXPECT_EQ(read(file), QByteArray("\xb8\xfc\xd0\xc2 v1\r\nline")); // GB bytes, nothing added
    EXPECT_EQ(PCTools::LoadTextFile(file), "更新 v1\r\nline");
    PCTools::SaveTextFile(file, "x");
    EXPECT_EQ(read(file), "x"); // an existing file is emptied first

    // The length is given because the array would otherwise end at the NUL: 6 + 1 + 5 = 12 bytes.
    // Loading stops at that NUL.
    write(file, QByteArray("before\0after", 12));
    EXPECT_EQ(PCTools::LoadTextFile(file), "before");
    PCTools::SaveTextFile(file, "");
    EXPECT_EQ(PCTools::LoadTextFile(file), "");

    EXPECT_THROW(PCTools::LoadTextFile(homeSlash() + "missing.txt"), PCException);
    // Missing parent folders are an error here; they are not created as they are for the deploy
    // file.
    EXPECT_THROW(PCTools::SaveTextFile(homeSlash() + "no/such/folder.txt", "x"), PCException);
}

TEST_F(PCToolsHostTest, DeleteFolderEmptiesEverythingButKeepsTheFolder) {
    QDir root(homeSlash() + "cache");
    ASSERT_TRUE(root.mkpath(".hidden/deeper"));
    write(root.filePath("a.txt"), "a");
    write(root.filePath(".hidden/deeper/b.txt"), "b");
    write(root.filePath(".dotfile"), "c");
    QFile(root.filePath("a.txt")).setPermissions(QFileDevice::ReadOwner); // read-only goes too

    EXPECT_TRUE(PCTools::DeleteFolder(root.path()));
    EXPECT_TRUE(root.exists());
    // Without the Hidden and System flags the listing would pass over leftover dot files and the
    // check would prove nothing.
    EXPECT_TRUE(root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(PCTools::DeleteFolder(root.path() + "/")); // empty folder, trailing slash
}

TEST_F(PCToolsHostTest, DeleteFolderNeverFollowsLinks) {
    QDir outside(homeSlash() + "keep");
    ASSERT_TRUE(outside.mkpath("sub"));
    write(outside.filePath("precious.txt"), "p");
    write(outside.filePath("sub/also.txt"), "p");
    QDir root(homeSlash() + "cache");
    ASSERT_TRUE(root.mkpath("."));
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath("dirlink")));
    ASSERT_TRUE(QFile::link(outside.filePath("precious.txt"), root.filePath("filelink")));

    EXPECT_TRUE(PCTools::DeleteFolder(root.path()));
    // isSymLink looks at the link itself, so even a link whose target had gone would be noticed.
    EXPECT_FALSE(QFileInfo(root.filePath("dirlink")).isSymLink());
    EXPECT_FALSE(QFileInfo(root.filePath("filelink")).isSymLink());
    EXPECT_TRUE(QFile::exists(outside.filePath("precious.txt")));
    EXPECT_TRUE(QFile::exists(outside.filePath("sub/also.txt")));

    // A link named by the call itself is not emptied either.
    ASSERT_TRUE(QFile::link(outside.path(), homeSlash() + "toplink"));
    EXPECT_FALSE(PCTools::DeleteFolder(homeSlash() + "toplink"));
    // With a trailing slash the system resolves the path to the link's target, so this spelling
    // needs its own check.
    EXPECT_FALSE(PCTools::DeleteFolder(homeSlash() + "toplink/"));
    EXPECT_TRUE(QFile::exists(outside.filePath("precious.txt")));
}

TEST_F(PCToolsHostTest, DeleteFolderOfNothing) {
    // False is the answer for an empty path, a missing folder, a plain file and the root folder;
    // none of them raises.
    EXPECT_FALSE(PCTools::DeleteFolder(""));
    EXPECT_FALSE(PCTools::DeleteFolder(homeSlash() + "absent"));
    write(homeSlash() + "plain", "x");
    EXPECT_FALSE(PCTools::DeleteFolder(homeSlash() + "plain"));
    EXPECT_FALSE(PCTools::DeleteFolder("/"));
}

TEST_F(PCToolsHostTest, HostIdentity) {
    const QString name = PCTools::GetLocalHostName();
    EXPECT_FALSE(name.isEmpty());
    const QString ip = PCTools::GetLocalIP();
    // A host may have no IPv4 address to report, so empty is accepted.
    EXPECT_TRUE(ip.isEmpty() || QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(ip).hasMatch());

    // At least one address is required; several are joined by "~", each as six upper-case pairs
    // with dashes.
    static const QRegularExpression macs("^[0-9A-F]{2}(-[0-9A-F]{2}){5}(~[0-9A-F]{2}(-[0-9A-F]{2}){5})*$");
    const QString mac = PCTools::GetLocalMac();
    EXPECT_TRUE(macs.match(mac).hasMatch()) << mac.toStdString();

    // An address without a known neighbour and a text that is no address both give empty text.
    EXPECT_EQ(PCTools::GetMacByIP("198.51.100.77"), "");
    EXPECT_EQ(PCTools::GetMacByIP("nonsense"), "");
}

TEST_F(PCToolsHostTest, MacByIPOfAKnownNeighbour) {
    QFile arp("/proc/net/arp");
    ASSERT_TRUE(arp.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = arp.readAll().split('\n');
    // Row 0 holds the column titles.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> cols = lines[i].simplified().split(' ');
        // Flags of 0x0 mark an entry that was never resolved. The column count also drops the
        // empty piece after the last line break.
        if (cols.size() < 4 || cols[2] == "0x0")
            continue;
        // The result has no separators, unlike GetLocalMac: "0a:1b:..." is expected as "0A1B...".
        const QString expected = QString::fromLatin1(cols[3]).remove(':').toUpper();
        EXPECT_EQ(PCTools::GetMacByIP(QString::fromLatin1(cols[0])), expected);
        return;
    }
    // Skipping shows that nothing was compared, where a plain return would count as a pass.
    GTEST_SKIP() << "no resolved neighbour in the ARP table";
}

} // namespace
