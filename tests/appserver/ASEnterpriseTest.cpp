/*
 * Tests an enterprise as a marketplace hands it out: where its folder lies, which names and paths
 * it accepts, how its cache and reports are cleared, how its definitions are found and how its
 * parts are made. Apart from the two ConfinedPath tests, which call a static method on folders and
 * links they lay out, each test writes a deploy file first, then makes an ASMarketplace and asks
 * it for DB or WEB. A cache factory, where used, is set up before the marketplace. The part
 * factories and USERPROFILE are shared by the whole process, so the tests that replace them keep
 * the former value and put it back.
 */
#include "MarketTestWorld.h"
#include "tests/TestErrors.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/market/ASMarketplace.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {

// The quotes make an empty text or a blank at either end visible in a message. No test calls this
// by name, so the attribute keeps the compiler from warning of an unused function.
[[maybe_unused]] void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// A deploy file with one database enterprise (DB) and one web-service enterprise (WEB), each
// with the PATH given (no attribute when null).
QString deployFile(const QString& dbPath, const QString& webPath = QString()) {
    // Null and empty differ here: a null path leaves the attribute out, an empty one would write
    // PATH="".
    auto path = [](const QString& p) {
        return p.isNull() ? QString() : QStringLiteral(" PATH=\"") + p + QLatin1Char('"');
    };
    // DB reaches deployment D both as PR and as WS, while WEB has only a PR entry, which leads to
    // W. The COMPRESS and URL values of WEB are read back in the test of the web-service invoker,
    // so a change here must be made there too.
    return QStringLiteral("<ENTERPRISES><ENTERPRISE CODE=\"DB\"") + path(dbPath) +
           QStringLiteral("><PR DEPLOY=\"D\"/><WS DEPLOY=\"D\"/></ENTERPRISE><ENTERPRISE CODE=\"WEB\"") +
           path(webPath) +
           QStringLiteral("><PR DEPLOY=\"W\" COMPRESS=\"TRUE\"/></ENTERPRISE><DEPLOYMENTS>"
                          "<ITEM CODE=\"D\" TYPE=\"DB\" CONSTR=\"Provider=SQLite;Data Source=data/db.db\"/>"
                          "<ITEM CODE=\"W\" TYPE=\"WS\" URL=\"http://127.0.0.1:1/\"/></DEPLOYMENTS></ENTERPRISES>");
}

// GoogleTest builds a new fixture object for each test, so no two tests share the same
// TestInstallation object.
class ASEnterpriseTest : public ::testing::Test {
protected:
    TestInstallation install;
};

// The table shows the order of choice: a PATH wins over the METAID even when the user's folder is
// in use, as in the first case; without a PATH the METAID names the folder, below the profile or
// the installation; with neither it is the installation folder itself. The expected folders end in
// exactly one slash, so "D:\work\" becomes "D:/work/".
TEST_F(ASEnterpriseTest, EnterpriseFolderFollowsPathAndMetaID) {
    QTemporaryDir profile;
    // qgetenv gives a null array for a variable that is not set and an empty one for a variable
    // set to nothing; the restoring code at the end relies on that difference.
    const QByteArray oldProfile = qgetenv("USERPROFILE");
    // Points the profile at a temporary folder, so that the expected path is known and does not
    // depend on the user who runs the test.
    qputenv("USERPROFILE", profile.path().toLocal8Bit());
    struct Case {
        const char* what;
        QString path;    // null: no PATH attribute
        QString metaID;  // null: the definition has no METAID
        bool userFolder; // the client's login window has opened
        QVTieType tie;
        QString expected;
    } cases[] = {
        {"name in parentheses", QStringLiteral(" (ent1) "), QStringLiteral("M1"), true, ttPR,
         install.home() + QStringLiteral("ent1/")},
        {"absolute folder", QStringLiteral("/srv/qv/work"), QStringLiteral("M1"), false, ttPR,
         QStringLiteral("/srv/qv/work/")},
        {"absolute folder written with backslashes", QStringLiteral("D:\\work\\"), QString(), false, ttPR,
         QStringLiteral("D:/work/")},
        {"METAID below the installation", QString(), QStringLiteral("M1"), false, ttPR,
         install.home() + QStringLiteral("M1/")},
        {"METAID below the user's profile", QString(), QStringLiteral("M1"), true, ttPR,
         profile.path() + QStringLiteral("/Quorvane/M1/")},
        {"web server: never the profile", QString(), QStringLiteral("M1"), false, ttWS,
         install.home() + QStringLiteral("M1/")},
        {"no METAID: the installation folder", QString(), QString(), false, ttWS, install.home()},
    };
    // Each case gets its own deploy file, cache factory and marketplace, made in this order. The
    // factory is declared before the marketplace and therefore destroyed after it. UseUserFolder
    // is set before the enterprise is asked for its path.
    for (const Case& c : cases) {
        install.writeDeployFile(deployFile(c.path));
        TextCacheFactory caches(c.metaID);
        ASMarketplace market(c.tie);
        market.UseUserFolder = c.userFolder;
        EXPECT_EQ(market.GetEnterprise(QStringLiteral("DB"))->GetPath(), c.expected) << c.what;
    }
    // A failed EXPECT does not leave the function, so a wrong path in the loop still lets the
    // environment be restored here.
    if (oldProfile.isNull())
        qunsetenv("USERPROFILE");
    else
        qputenv("USERPROFILE", oldProfile);
}

// The getters make their folders on demand, so the test first checks that nothing is there, then
// calls each getter, and only then looks for the folders. The last part needs the data folder
// these calls have left behind.
TEST_F(ASEnterpriseTest, FoldersAreMadeBelowTheEnterpriseFolder) {
    install.writeDeployFile(deployFile(QStringLiteral("(ent1)")));
    ASMarketplace market(ttPR);
    ASEnterprise* ent = market.GetEnterprise(QStringLiteral("DB"));
    const QString base = install.home() + QStringLiteral("ent1/");
    // Asking the marketplace for the enterprise does not yet make its folder.
    EXPECT_FALSE(QFileInfo::exists(base));
    EXPECT_EQ(ent->GetRptPath(), base + QStringLiteral("rpt/"));
    EXPECT_EQ(ent->getTmpFilePath(QStringLiteral("x.txt")), base + QStringLiteral("temp/x.txt"));
    EXPECT_EQ(ent->getCacheFilePath(QStringLiteral("CUSTOMER_12.tmp")), base + QStringLiteral("cache/CUSTOMER_12.tmp"));
    // The first argument is the folder below data; the other two are joined into the file name, so
    // "12" and "a.doc" give "f12_a.doc".
    EXPECT_EQ(ent->getDataFilePath(QStringLiteral("T.F"), QStringLiteral("12"), QStringLiteral("a.doc")),
              base + QStringLiteral("data/T.F/f12_a.doc"));
    for (const char* folder : {"rpt", "temp", "cache", "data/T.F"})
        EXPECT_TRUE(QFileInfo(base + QLatin1String(folder)).isDir()) << folder;

    // Names that would lead out of the folders are refused.
    for (const QString& bad : {QStringLiteral("../x"), QStringLiteral(".."), QStringLiteral("a/b"),
                               QStringLiteral("a\\b"), QStringLiteral("/etc/passwd")}) {
        // errorText returns the message of the error the call throws. The refused name stands at
        // its end, so each comparison also shows that the name is reported as it was given.
        EXPECT_EQ(errorText([&] { ent->getTmpFilePath(bad); }), QStringLiteral("非法文件名") + bad);
        EXPECT_EQ(errorText([&] { ent->getCacheFilePath(bad); }), QStringLiteral("非法文件名") + bad);
        EXPECT_EQ(errorText([&] { ent->getDataFilePath(bad, QStringLiteral("1"), QStringLiteral("a")); }),
                  QStringLiteral("非法文件名") + bad);
        // The file name is checked as strictly as the folder name: here the folder "T.F" is
        // acceptable and only the last argument is bad.
        EXPECT_EQ(errorText([&] { ent->getDataFilePath(QStringLiteral("T.F"), QStringLiteral("1"), bad); }),
                  QStringLiteral("非法文件名") + bad);
    }

    // A folder that cannot be made: a file stands where it should be.
    QFile blocker(base + QStringLiteral("data"));
    // The calls above have made data/T.F, and a file cannot be created where a folder stands, so
    // the whole folder goes first. The QFile declared before this only holds the name until it is
    // opened.
    QDir(base + QStringLiteral("data")).removeRecursively();
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The message names data, where the file stands, and not data/T.F, the folder that was asked
    // for.
    EXPECT_EQ(errorText([&] { ent->getDataFilePath(QStringLiteral("T.F"), QStringLiteral("1"), QStringLiteral("a")); }),
              QStringLiteral("无法创建数据文件路径") + base + QStringLiteral("data"));
}

// A path whose last parts do not exist cannot be resolved as a whole, so the verdict must come
// from the part that does exist. For "in/out/new/deeper/file.txt" that part is in/out, a link to
// the outside folder, and the path is refused; for "in/new/file.txt" it is the real folder in, and
// the path is accepted.
TEST_F(ASEnterpriseTest, ConfinedPathResolvesTheDeepestExistingFolder) {
    const QString base = install.home() + QStringLiteral("confine/");
    const QString root = base + QStringLiteral("root/");
    const QString outside = base + QStringLiteral("outside");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("in")));
    ASSERT_TRUE(QDir().mkpath(outside));
    // QFile::link takes the target first and the name of the link second: in/out leads out of the
    // root.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("in/out")));
    // The target of this link does not exist, so a plain existence test, which follows links,
    // would take the link for a name still free. It must be refused all the same.
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/none"), root + QStringLiteral("dangling")));
    // A link that stays inside the root is allowed, and the accepted path keeps the name "inner"
    // instead of the folder it leads to.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("in"), root + QStringLiteral("inner")));
    struct Case {
        const char* relative;
        const char* expected; // below root; "-" when refused
    };
    const Case cases[] = {
        {"new/sub/file.txt", "new/sub/file.txt"},
        {"in/new/file.txt", "in/new/file.txt"},
        {"in\\x.txt", "in/x.txt"},
        {"inner/new/file.txt", "inner/new/file.txt"},
        {"in/out/file.txt", "-"},
        {"in/out/new/deeper/file.txt", "-"},
        {"in/out", "-"},
        {"dangling", "-"},
        {"dangling/file.txt", "-"},
        {"../x.txt", "-"},
        {"/etc/passwd", "-"},
        {"c:x.txt", "-"},
        {"", "-"},
    };
    for (const Case& c : cases) {
        // The "-" stands for a refusal, expected as QString(). Qt compares a null and an empty
        // string as equal, so the test does not tell these two results apart.
        const QString expected = qstrcmp(c.expected, "-") == 0 ? QString() : root + QLatin1String(c.expected);
        EXPECT_EQ(ASEnterprise::ConfinedPath(root, QLatin1String(c.relative)), expected) << c.relative;
    }
    // A root that does not exist yet still takes paths below it.
    EXPECT_EQ(ASEnterprise::ConfinedPath(base + QStringLiteral("later/"), QStringLiteral("a/b.txt")),
              base + QStringLiteral("later/a/b.txt"));
    // Judging a path must leave nothing behind in the folder the links lead to.
    EXPECT_TRUE(QDir(outside).isEmpty());
}

// Both sides have to be resolved before they are compared. If only the path were,
// "alias/in/file.txt" would resolve to a place below real and seem to lie outside alias. The
// result still carries the root's own spelling, with links kept and only "." , ".." and double
// slashes tidied away.
TEST_F(ASEnterpriseTest, ConfinedPathJudgesARootReachedThroughLinksOrWrittenUncleanAsTheFolderItIs) {
    const QString base = install.home() + QStringLiteral("confine-roots/");
    const QString real = base + QStringLiteral("real");
    const QString outside = base + QStringLiteral("outside");
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/in")));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(outside, real + QStringLiteral("/in/out")));
    ASSERT_TRUE(QFile::link(real + QStringLiteral("/in"), real + QStringLiteral("/inner")));
    QFile file(real + QStringLiteral("/file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("parent")));
    // This link leads back to the base folder, so parent/via/real is the same folder as real,
    // reached through a parent that is a link.
    ASSERT_TRUE(QFile::link(base, base + QStringLiteral("parent/via")));
    ASSERT_TRUE(QFile::link(real, base + QStringLiteral("alias")));
    // Leads to the same folder as real/in/out, but here as the root itself: what is refused as a
    // way out of real is accepted when it is the root asked for.
    ASSERT_TRUE(QFile::link(outside, base + QStringLiteral("away")));
    struct Case {
        const char* root; // below base
        const char* relative;
        const char* expected; // below base; "-" when refused
    };
    const Case cases[] = {
        // Through a regular file: the file is the deepest existing part, and it is inside.
        {"real/", "file.txt/x", "real/file.txt/x"},
        // A root whose parent is a link.
        {"parent/via/real/", "new/file.txt", "parent/via/real/new/file.txt"},
        {"parent/via/real/", "in/new/file.txt", "parent/via/real/in/new/file.txt"},
        {"parent/via/real/", "inner/file.txt", "parent/via/real/inner/file.txt"},
        {"parent/via/real/", "in/out/file.txt", "-"},
        // A root that is itself a link to a folder.
        {"alias/", "new/file.txt", "alias/new/file.txt"},
        {"alias/", "in/file.txt", "alias/in/file.txt"},
        {"alias/", "in/out/file.txt", "-"},
        // A root that is a link to a folder out of the others: inside it is inside.
        {"away/", "new/file.txt", "away/new/file.txt"},
        // A root written unclean.
        {"real/./", "new/file.txt", "real/new/file.txt"},
        {"real//", "in/file.txt", "real/in/file.txt"},
        {"real/./", "in/out/file.txt", "-"},
        {"parent/../real/", "in/file.txt", "real/in/file.txt"},
        // A root that is a file: nothing is below it.
        {"real/file.txt/", "x", "-"},
    };
    for (const Case& c : cases) {
        // The expected path is built on base as written, so the table holds the root in its tidied
        // form: "real/./" is expected back as "real/".
        const QString expected = qstrcmp(c.expected, "-") == 0 ? QString() : base + QLatin1String(c.expected);
        EXPECT_EQ(ASEnterprise::ConfinedPath(base + QLatin1String(c.root), QLatin1String(c.relative)), expected)
            << c.root << " " << c.relative;
    }
    EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST_F(ASEnterpriseTest, ClearCacheEmptiesAndClearRptSetsTheReportsAside) {
    install.writeDeployFile(deployFile(QStringLiteral("(db)"), QStringLiteral("(web)")));
    ASMarketplace market(ttPR);
    ASEnterprise* db = market.GetEnterprise(QStringLiteral("DB"));
    ASEnterprise* web = market.GetEnterprise(QStringLiteral("WEB"));

    // The getter also makes the cache folder; without it the file opened next would have no folder
    // to stand in.
    const QString cacheFile = db->getCacheFilePath(QStringLiteral("A_1.tmp"));
    // The temporary QFile creates the file and closes it at the end of the statement, leaving an
    // empty file.
    QFile(cacheFile).open(QIODevice::WriteOnly);
    // A subfolder beside the file shows that clearing goes beyond plain files.
    QDir().mkpath(db->GetPath() + QStringLiteral("cache/sub"));
    db->clearCache();
    EXPECT_TRUE(QFileInfo(db->GetPath() + QStringLiteral("cache")).isDir());
    EXPECT_TRUE(QDir(db->GetPath() + QStringLiteral("cache")).isEmpty());
    web->clearCache(); // missing: made
    EXPECT_TRUE(QFileInfo(web->GetPath() + QStringLiteral("cache")).isDir());

    // Clearing reports is refused for an enterprise with a database connection, so the rest of the
    // test uses WEB.
    EXPECT_EQ(errorText([&] { db->clearRpt(); }), QStringLiteral("数据连接不允许清除报表格式文件"));
    EXPECT_FALSE(web->getIsDBInvoker());
    web->clearRpt(); // missing: made
    ASSERT_TRUE(QFileInfo(web->GetPath() + QStringLiteral("rpt")).isDir());
    QFile(web->GetRptPath() + QStringLiteral("r.xlsx")).open(QIODevice::WriteOnly);
    // Read before the call, since the folder set aside is named rpt followed by these twelve
    // digits, down to the minute.
    const QString minute = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"));
    web->clearRpt();
    // The folder is moved away with its contents and not made anew; the next GetRptPath does that.
    EXPECT_FALSE(QFileInfo::exists(web->GetPath() + QStringLiteral("rpt")));
    const QString aside = web->GetPath() + QStringLiteral("rpt") + minute;
    // The minute may have turned between the two clocks.
    if (QFileInfo::exists(aside)) {
        EXPECT_TRUE(QFileInfo::exists(aside + QStringLiteral("/r.xlsx")));
        // Makes a new rpt folder, so there is something to set aside again. Within the same minute
        // it would need the name already taken by the first, and clearRpt reports an error.
        web->GetRptPath();
        EXPECT_EQ(errorText([&] { web->clearRpt(); }), QStringLiteral("无法清除报表文件目录!"));
    }
}

TEST_F(ASEnterpriseTest, DefinitionItemsAndRestCommand) {
    install.writeDeployFile(deployFile(QStringLiteral("(db)")));
    // The blanks around M7 are deliberate: getMetaID gives the value trimmed, while metaget
    // further down must return the definition text with the blanks still in it.
    TextCacheFactory caches(QStringLiteral(" M7 "), QStringLiteral("演示企业"));
    ASMarketplace market(ttPR);
    ASEnterprise* ent = market.GetEnterprise(QStringLiteral("DB"));
    EXPECT_EQ(ent->getMetaID(), QStringLiteral("M7"));
    EXPECT_EQ(ent->getEnterpriseName(), QStringLiteral("演示企业"));
    EXPECT_TRUE(caches.serverCaches.at(QStringLiteral("DB")));
    EXPECT_FALSE(caches.serverCaches.at(QStringLiteral("WEB")));

    QString result;
    const QString params = QStringLiteral("<P><ERI>db.ENTERPRISE.DEFAULT</ERI></P>");
    // The second spelling shows that blanks around the command and the case of its letters do not
    // matter. The ERI in the parameters likewise writes the enterprise code in lower case.
    for (const QString& command : {QStringLiteral("metaget"), QStringLiteral(" MetaGet ")}) {
        // Emptied each time, so the second command cannot pass on the text the first one left.
        result.clear();
        EXPECT_EQ(ent->exeRestfulCommand(command, params, result), 1);
        EXPECT_EQ(result, enterpriseDefinition(QStringLiteral(" M7 "), QStringLiteral("演示企业")));
    }
    // Two metaget commands, two fetches: each goes to the source again, and reading the METAID and
    // the name before them has added none.
    EXPECT_EQ(dynamic_cast<TextDefinitionCache*>(ent->getCache())->sourceFetches, 2);
    // The first two cases fail on the parameters: no ERI at all, then an ERI with an enterprise
    // code but no entity code. The third has valid parameters, so only the command can be at
    // fault.
    struct Case {
        QString command;
        QString params;
        QString error;
    } cases[] = {
        {QStringLiteral("metaget"), QStringLiteral("<P><X>db.A</X></P>"),
         QStringLiteral("必须指定ERI<P><X>db.A</X></P>")},
        {QStringLiteral("metaget"), QStringLiteral("<P><ERI>db</ERI></P>"),
         QStringLiteral("必须指定实体代码<P><ERI>db</ERI></P>")},
        {QStringLiteral("metaput"), params, QStringLiteral("错误命令metaput")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorText([&] { ent->exeRestfulCommand(c.command, c.params, result); }), c.error);
}

TEST_F(ASEnterpriseTest, DefinitionSourceFindsTheEnterpriseOfTheERI) {
    install.writeDeployFile(deployFile(QStringLiteral("(db)")));
    TextCacheFactory caches(QStringLiteral("M7"), QStringLiteral("演示企业"));
    ASMarketplace market(ttPR);
    ASEnterprise* ent = market.GetEnterprise(QStringLiteral("DB"));
    // The source is taken from DB, yet must also answer for WEB, by way of the marketplace.
    const PCGetAttDefFunc source = ent->definitionSource();
    // The enterprise code is the first piece of the ERI, trimmed and in any case; none means this
    // enterprise, another one the marketplace's enterprise of that code.
    struct Case {
        QString eri;
        QString enterprise; // whose definition it is; empty: none, the marketplace's error
    } cases[] = {
        {QStringLiteral("DB.ENTERPRISE.DEFAULT"), QStringLiteral("DB")},
        {QStringLiteral("db.ENTERPRISE.DEFAULT"), QStringLiteral("DB")},
        {QStringLiteral(".ENTERPRISE.DEFAULT"), QStringLiteral("DB")},
        {QStringLiteral("WEB.ENTERPRISE.DEFAULT"), QStringLiteral("WEB")},
        {QStringLiteral(" web .ENTERPRISE.DEFAULT"), QStringLiteral("WEB")},
        {QStringLiteral("NONE.ENTERPRISE.DEFAULT"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eri.toStdString());
        if (c.enterprise.isEmpty()) {
            // The expected message is taken from the marketplace itself instead of being written
            // out. The check after it rules out that both calls simply succeed, as two "<no
            // error>" texts would be equal.
            const QString expected = errorText([&] { market.GetEnterprise(QStringLiteral("NONE")); });
            EXPECT_NE(expected, QStringLiteral("<no error>"));
            EXPECT_EQ(errorText([&] { source(c.eri); }), expected);
            continue;
        }
        PCAttributeDef* expected = market.GetEnterprise(c.enterprise)->getAttDef(c.eri);
        // Without this check two null pointers would compare equal below and the case would pass
        // with no definition found.
        ASSERT_TRUE(expected);
        // Compares addresses: the source must hand out the very object the enterprise holds, not
        // an equal one.
        EXPECT_EQ(source(c.eri), expected);
    }
    // Shows that the two enterprises hold different objects; otherwise the table could not tell
    // whose definition came back.
    EXPECT_NE(ent->getAttDef(QStringLiteral("DB.ENTERPRISE.DEFAULT")),
              market.GetEnterprise(QStringLiteral("WEB"))->getAttDef(QStringLiteral("WEB.ENTERPRISE.DEFAULT")));
}

TEST_F(ASEnterpriseTest, FacadeAndWorkflowManagerAreMadeOnce) {
    install.writeDeployFile(deployFile(QStringLiteral("(db)")));
    // The facade and the workflow manager are other modules' classes: the factories here hand
    // out distinct addresses that are never used as objects.
    const ASEnterprise::SysSvrFactory librarySysSvr = ASEnterprise::getSysSvrFactory();
    // Both library factories are kept, because the test replaces them for the whole process.
    const ASEnterprise::WfManagerFactory libraryWf = ASEnterprise::getWfManagerFactory();
    std::atomic<int> facades{0};
    std::atomic<int> managers{0};
    // The addresses are slots of an array never read; their deleters count what the
    // enterprises give back.
    static std::array<char, 16> cells;
    // Static because the deleters capture nothing and so can use only variables that are not
    // locals of the test. It is set to zero afterwards since a static keeps its value when the
    // test is run again in the same process.
    static std::atomic<int> released{0};
    released = 0;
    ASEnterprise::setSysSvrFactory([&](ASEnterprise*, ASEnterprise*) {
        // Counts from 1, so the first facade is cell 1 and a further one cell 2: different facades
        // have different addresses.
        const int n = ++facades;
        // Stretches the making of the facade, so the other threads arrive while it is still under
        // way and a missing lock would show as a second call.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ASEnterprisePart<ASAppServer>(reinterpret_cast<ASAppServer*>(cells.data() + n),
                                             [](ASAppServer*) { ++released; });
    });
    ASEnterprise::setWfManagerFactory([&](ASEnterprise*) {
        const int n = ++managers;
        return ASEnterprisePart<ASWfManager>(reinterpret_cast<ASWfManager*>(cells.data() + n),
                                             [](ASWfManager*) { ++released; });
    });
    {
        // The marketplace lives in a block of its own, so its enterprises have given back their
        // parts before the deleters' count is checked.
        ASMarketplace market(ttPR);
        ASEnterprise* db = market.GetEnterprise(QStringLiteral("DB"));
        ASEnterprise* web = market.GetEnterprise(QStringLiteral("WEB"));
        // No workflow manager exists until the enterprise has been put to use by the calls in the
        // threads.
        EXPECT_EQ(db->getWfManager(), nullptr);
        std::vector<ASAppServer*> got(8, nullptr);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < got.size(); ++i)
            threads.emplace_back([&, i] {
                // Each thread writes only its own element, and the vector is read after all have
                // been joined, so it needs no lock. The index is captured by value because the
                // loop goes on changing it.
                got[i] = db->getSysSvr();
                db->getInvoker();
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(facades.load(), 1);
        // Eight pointers put into a set leave one element only if every thread got the same
        // facade.
        EXPECT_EQ(std::set<ASAppServer*>(got.begin(), got.end()).size(), 1u);
        EXPECT_EQ(managers.load(), 1);
        EXPECT_NE(db->getWfManager(), nullptr);
        // A further facade is the caller's; a web-service enterprise gets no workflow manager.
        EXPECT_NE(db->createSysSvr().get(), got[0]);
        web->getInvoker();
        EXPECT_EQ(web->getWfManager(), nullptr);
        EXPECT_EQ(managers.load(), 1);
    }
    // The test's factories refer to its local counters and must not outlive them. The facade's is
    // first set to none, for the check that follows, and only then to the library's.
    ASEnterprise::setSysSvrFactory(nullptr);
    ASEnterprise::setWfManagerFactory(libraryWf);
    // The further facade, the enterprise's facade and its workflow manager.
    EXPECT_EQ(released.load(), 3);
    {
        ASMarketplace market(ttPR);
        // Without a factory, asking for the facade throws; an invoker without one is simply null,
        // as the next test shows.
        EXPECT_THROW(market.GetEnterprise(QStringLiteral("DB"))->getSysSvr(), Exception);
    }
    ASEnterprise::setSysSvrFactory(librarySysSvr);
}

TEST_F(ASEnterpriseTest, WebServiceEnterpriseUsesTheInstalledInvoker) {
    install.writeDeployFile(deployFile(QStringLiteral("(db)")));
    const ASEnterprise::InvokerFactory library = ASEnterprise::getInvokerFactory(QStringLiteral("WS"));
    // Removes the factory for web services, so that the first marketplace has none to call.
    ASEnterprise::setInvokerFactory(QStringLiteral("WS"), nullptr);
    {
        ASMarketplace market(ttPR);
        EXPECT_EQ(market.GetEnterprise(QStringLiteral("WEB"))->getInvoker(), nullptr);
        EXPECT_TRUE(market.GetEnterprise(QStringLiteral("WEB"))->getCompress());
    }
    // Gives back the URL of the node it was made with. In the deploy file only the deployment item
    // W has that attribute, so the text returned proves which node the factory was handed.
    class StubInvoker : public QVInvoker {
    public:
        StubInvoker(ASEnterprise* e, const XMLNode& node) : QVInvoker(e, node), url(node.Attributes("URL")) {}
        void ExecuteCommands(const QString&, QString& results) override { results = url; }
        QString url;
    };
    // Registered with blanks and in lower case, yet it must be found for the type "WS".
    ASEnterprise::setInvokerFactory(QStringLiteral(" ws "), [](ASEnterprise* e, const XMLNode& node) {
        return makeEnterprisePart<QVInvoker>(std::make_unique<StubInvoker>(e, node));
    });
    // A new marketplace is needed to start with an enterprise that has not been asked for its
    // invoker yet.
    ASMarketplace market(ttPR);
    QVInvoker* invoker = market.GetEnterprise(QStringLiteral("WEB"))->getInvoker();
    // Put back before the ASSERT, which leaves the test when it fails and would otherwise leave
    // the stub installed for later tests. The invoker already made is still used below.
    ASEnterprise::setInvokerFactory(QStringLiteral("WS"), library);
    ASSERT_NE(invoker, nullptr);
    QString results;
    invoker->ExecuteCommands(QString(), results);
    EXPECT_EQ(results, QStringLiteral("http://127.0.0.1:1/"));
    EXPECT_FALSE(market.GetEnterprise(QStringLiteral("WEB"))->getIsDBInvoker());
}

} // namespace
