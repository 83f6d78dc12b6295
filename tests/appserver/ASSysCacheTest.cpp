// The definition cache of the sample enterprise: definitions through the metadata service,
// cache files per version, updates, file confinement and shared definitions.
#include "MarketTestWorld.h"
#include "SampleMarket.h"
#include "TestDatabases.h"

#include "appserver/cache/ASSysCacheServer.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/meta/ASMetaSvr.h"
#include "appserver/sample/ASSampleLoader.h"
#include "core/base/PCCompressor.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "tests/TestErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <json/json.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The server cache, counting what it asks of the metadata service.
class CountingCache : public ASSysCacheServer {
public:
    using ASSysCacheServer::ASSysCacheServer;
    // Counts under the trimmed upper-case code, so "order" and " ORDER " share one counter, then
    // hands the unchanged argument to the base class. A count that stays the same after a lookup
    // means the definition came from memory or from a cache file.
    QString getSourceEntityDef(const QString& entityCode) override {
        ++fetches[entityCode.trimmed().toUpper()];
        return ASSysCacheServer::getSourceEntityDef(entityCode);
    }
    // Counts loads of the directory text, which lets a test tell a reload from a lookup answered
    // by the directory already held.
    QString getMetaDirText() override {
        ++dirLoads;
        return ASSysCacheServer::getMetaDirText();
    }
    std::map<QString, int> fetches;
    int dirLoads = 0;
};

// A server cache whose meta directory is a fixed text.
class FixedDirCache : public ASSysCacheServer {
public:
    // The text takes the place of the one the server cache would load, so a test can feed entries
    // that the sample tables do not hold.
    FixedDirCache(ASEnterprise* enterprise, QString text) : ASSysCacheServer(enterprise), text_(std::move(text)) {}
    QString getMetaDirText() override { return text_; }

private:
    QString text_;
};

} // namespace

// Gives each test a new sample market in its own temporary folder and a counting cache in place of
// the enterprise's own. Tests change the tables through a separate connection and then watch the
// counters, the cache files and the returned definitions.
class ASSysCacheTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Without a database the set-up stops here, and market, ent and cache keep their null
        // values.
        if (!db)
            return;
        market = openSampleMarket(install, folder.path(), db->connectionText());
        ent = market->GetEnterprise(QStringLiteral("QVDEMO"));
        // The cache the enterprise brings along must be of the class under test, since the next
        // step replaces it with a subclass of that class.
        ASSERT_NE(dynamic_cast<ASSysCacheServer*>(ent->getCache()), nullptr);
        cache = newCache();
    }
    // Ends the market before the members of the fixture are destroyed. ent and cache are plain
    // pointers that own nothing, so neither may be used after this.
    void TearDown() override { market.reset(); }

    // Installs an empty cache and returns a plain pointer to it, while the enterprise takes
    // ownership. Memory and counters start anew but the files in the cache folder stay, so a
    // second call in a test acts like a new run of the server. Pointers to the cache installed
    // before must not be used afterwards.
    CountingCache* newCache() {
        auto made = std::make_unique<CountingCache>(ent);
        CountingCache* raw = made.get();
        ent->setCache(std::move(made));
        return raw;
    }
    // A cache file is named after entity code and version, so version 6.1 of ORDER is
    // ORDER_6.1.tmp. A new version therefore means a new file name.
    QString cacheFile(const QString& name) const { return folder.path() + QStringLiteral("/cache/") + name; }
    // A connection of its own, through which a test changes the tables without the cache being
    // told.
    std::unique_ptr<ASDBConnection> connect() { return ent->getInvoker()->CreateDBConnection(); }

    TestInstallation install;
    // Declared before market, so the folder is removed after the market on destruction.
    QTemporaryDir folder;
    std::unique_ptr<ASMarketplace> market;
    ASEnterprise* ent = nullptr;
    CountingCache* cache = nullptr;
};

TEST_P(ASSysCacheTest, AnEntityIsLoadedOnceAndKeptInItsCacheFile) {
    PCAttributeDef* edit = ent->getAttDef(QStringLiteral("QVDEMO.ORDER.EDIT"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetAttName(), QStringLiteral("订单编辑"));
    // One lookup costs one fetch and one parse, and it also writes the file checked below under
    // the version that the directory gives.
    EXPECT_EQ(cache->fetches[QStringLiteral("ORDER")], 1);
    EXPECT_EQ(cache->ParseCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(cacheFile(QStringLiteral("ORDER_6.1.tmp"))));

    // A second attribute of the same entity, also through the platform hook, parses nothing.
    EXPECT_EQ(globleVariableGetAttDef(QStringLiteral("qvdemo.order.lines"))->GetAttName(), QStringLiteral("订单明细"));
    // The lower-case ERI found the definition already parsed, so case does not lead to a second
    // copy of the entity.
    EXPECT_EQ(cache->ParseCount(), 1);
    EXPECT_EQ(cache->fetches[QStringLiteral("ORDER")], 1);
    EXPECT_EQ(cache->dirLoads, 1);

    // The enterprise definition never goes into the cache folder.
    EXPECT_EQ(ent->getMetaID(), QStringLiteral("QVDEMO"));
    EXPECT_FALSE(QFileInfo::exists(cacheFile(QStringLiteral("ENTERPRISE_6.1.tmp"))));

    // A new run takes the file, not the database: a changed file shows.
    const QString text = PCCompressor::DeCompressBinFileToString(cacheFile(QStringLiteral("ORDER_6.1.tmp")));
    // The file is compressed, so the text is unpacked, changed and packed again. The name in it
    // now differs from the one in the database, which shows where a later lookup reads from.
    QString changed = text;
    changed.replace(QStringLiteral("订单编辑"), QStringLiteral("来自文件"));
    PCCompressor::CompressStringToBinFile(cacheFile(QStringLiteral("ORDER_6.1.tmp")), changed);
    // The old cache still has ORDER in memory and would hide the changed file. The new one has to
    // read it, and its fetch counter stays at 0.
    cache = newCache();
    EXPECT_EQ(ent->getAttDef(QStringLiteral("QVDEMO.ORDER.EDIT"))->GetAttName(), QStringLiteral("来自文件"));
    EXPECT_EQ(cache->fetches[QStringLiteral("ORDER")], 0);
}

TEST_P(ASSysCacheTest, MissingAttributeAndMissingEntityCarryTheirTexts) {
    EXPECT_EQ(errorText([&] { ent->getAttDef(QStringLiteral("QVDEMO.ORDER.NOPE")); }),
              QStringLiteral("属性定义不存在QVDEMO.ORDER.NOPE"));
    // Asking whether the attribute exists answers false for the same ERI that makes getAttDef fail
    // with an error.
    EXPECT_FALSE(cache->attDefExists(QStringLiteral("QVDEMO.ORDER.NOPE")));
    EXPECT_EQ(errorText([&] { ent->getAttDef(QStringLiteral("QVDEMO.NOPE.X")); }),
              QStringLiteral("无法获得属性定义:QVDEMO.NOPE.X 原因是:无法获得实体定义NOPE,可能实体不存在"));
    // An unknown entity reloads the directory once per lookup.
    EXPECT_EQ(cache->dirLoads, 2);
    // Entries have the form CODE=VERSION and are joined by '~'. An entity added to the sample
    // enterprise changes this number.
    EXPECT_EQ(cache->getMetaDirDef().split(QLatin1Char('~')).size(), 14);

    // An entity added after the directory was loaded is found.
    auto con = connect();
    // The directory in memory does not have NEWONE yet, so the lookup below succeeds through a
    // reload. The version '1' stored here comes back in the file name NEWONE_1.tmp.
    con->ExeSQL(
        QStringLiteral("insert into s_entity (entityid, ecode, ename, typecurver) values (9, 'NEWONE', 'n', '1')"));
    con->ExeSQL(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef) values "
                               "(90, 9, 'A', 'a', '<ATTRIBUTE TYPE=\"DS\"/>')"));
    EXPECT_EQ(ent->getAttDef(QStringLiteral("QVDEMO.NEWONE.A"))->GetAttName(), QStringLiteral("a"));
    EXPECT_TRUE(QFileInfo::exists(cacheFile(QStringLiteral("NEWONE_1.tmp"))));
}

TEST_P(ASSysCacheTest, UpdatedDefinitionsAreReadAgain) {
    ent->getAttDef(QStringLiteral("QVDEMO.ORDER.EDIT"));
    auto con = connect();
    // Attribute 7 is ORDER.EDIT. Changing its name and the version of its entity in the tables has
    // no effect on lookups until the cache is told, as the next check shows.
    con->ExeSQL(QStringLiteral("update s_attribute set ename = '新名称' where attributeid = 7"));
    con->ExeSQL(QStringLiteral("update s_entity set typecurver = '7' where ecode = 'ORDER'"));
    EXPECT_EQ(ent->getAttDef(QStringLiteral("QVDEMO.ORDER.EDIT"))->GetAttName(), QStringLiteral("订单编辑"));

    // The code is accepted with blanks and in lower case. The version given here replaces 6.1 in
    // the directory held in memory, so the directory is not loaded again. ORDER_7.tmp does not
    // exist yet, which leads to the second fetch.
    cache->EntityDefUpdated(QStringLiteral(" order "), QStringLiteral("7"));
    EXPECT_EQ(ent->getAttDef(QStringLiteral("QVDEMO.ORDER.EDIT"))->GetAttName(), QStringLiteral("新名称"));
    EXPECT_TRUE(QFileInfo::exists(cacheFile(QStringLiteral("ORDER_7.tmp"))));
    EXPECT_EQ(cache->fetches[QStringLiteral("ORDER")], 2);
    EXPECT_EQ(cache->dirLoads, 1);

    // Without a version the entry of ORDER is taken out of the directory. The next lookup finds
    // the code unknown and reloads the directory, giving the second load, and the reloaded entry
    // has version 7 from s_entity.
    cache->EntityDefUpdated(QStringLiteral("ORDER"), QString());
    EXPECT_FALSE(cache->getMetaDirDef().contains(QLatin1String("ORDER=")));
    ent->getAttDef(QStringLiteral("QVDEMO.ORDER.EDIT"));
    EXPECT_EQ(cache->dirLoads, 2);
    EXPECT_EQ(cache->fetches[QStringLiteral("ORDER")], 2); // ORDER_7.tmp is there now

    // Without cache files every definition comes from the database and no file is written.
    ent->UseCacheFiles = false;
    // Version 9 is told to the cache alone and is in no table. Had the lookup written a file, it
    // would be named CUSTOMER_9.tmp.
    cache->EntityDefUpdated(QStringLiteral("CUSTOMER"), QStringLiteral("9"));
    ent->getAttDef(QStringLiteral("QVDEMO.CUSTOMER.EDIT"));
    EXPECT_FALSE(QFileInfo::exists(cacheFile(QStringLiteral("CUSTOMER_9.tmp"))));
}

// Lookups running on other threads while a definition changes: once the change is told, every
// lookup after it gives the new definition, whichever text of the ERI it names.
TEST_P(ASSysCacheTest, LookupsAfterAChangeGiveTheNewDefinitionOnEveryThread) {
    // Different case and even another enterprise code lead to the same definition object. An
    // update of ORDER has to reach lookups by each of these texts, not just the one in the usual
    // form.
    const QStringList texts{QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("qvdemo.order.edit"),
                            QStringLiteral("OTHER.ORDER.EDIT")};
    PCAttributeDef* old = ent->getAttDef(texts[0]);
    for (const QString& text : texts)
        EXPECT_EQ(ent->getAttDef(text), old) << text.toStdString();
    // The new name is in the database before the threads start, so a lookup that reads the entity
    // again can find nothing older there.
    connect()->ExeSQL(QStringLiteral("update s_attribute set ename = '新名称' where attributeid = 7"));
    std::atomic<bool> told{false};
    std::atomic<int> stale{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // The flag is read before the lookup. Read afterwards, it could be true for a
                // lookup that began before the update was told, and a permitted old answer would
                // count as stale.
                const bool after = told.load();
                // The threads start at different texts and move on by one each round: thread 1
                // takes texts 1, 2, 0, 1 and so on, so the three are mixed across threads at the
                // same time.
                PCAttributeDef* def = ent->getAttDef(texts[(t + i) % texts.size()]);
                if (after && def->GetAttName() != QStringLiteral("新名称"))
                    ++stale;
            }
        });
    // Runs while the four threads are looking up. The flag is set after this call has returned,
    // because the promise covers lookups that begin from then on.
    cache->EntityDefUpdated(QStringLiteral("ORDER"), QStringLiteral("7"));
    told = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(stale.load(), 0);
    for (const QString& text : texts)
        EXPECT_EQ(ent->getAttDef(text)->GetAttName(), QStringLiteral("新名称")) << text.toStdString();
    EXPECT_EQ(old->GetAttName(), QStringLiteral("订单编辑")); // still held for its users
}

TEST_P(ASSysCacheTest, ACodeListedTwiceInTheMetaDirectoryKeepsItsFirstVersion) {
    auto made = std::make_unique<FixedDirCache>(ent, QStringLiteral("A=1~B=2~A=3"));
    FixedDirCache* fixed = made.get();
    ent->setCache(std::move(made));
    // The second A takes over the version of the first, 3 becoming 1, while the number and order
    // of the entries stay as they were. Whichever of the two entries a reader meets, it gets the
    // same version.
    EXPECT_EQ(fixed->getMetaDirDef(), QStringLiteral("A=1~B=2~A=1"));
    EXPECT_EQ(fixed->getMetaDirVersion(QStringLiteral("a")), QStringLiteral("1"));
}

TEST_P(ASSysCacheTest, ADefinitionInUseOutlivesAConcurrentUpdate) {
    // One definition is held through a shared pointer and one through a plain pointer. Both must
    // stay readable while the other thread keeps replacing the entity they belong to.
    std::shared_ptr<PCAttributeDef> held = cache->getAttDefShared(QStringLiteral("QVDEMO.ORDER.EDIT"));
    PCAttributeDef* plain = ent->getAttDef(QStringLiteral("QVDEMO.ORDER.LINES"));
    std::thread other([this] {
        for (int i = 0; i < 20; ++i) {
            // The version stays 6.1 in each round. Telling the update still drops the definition
            // from memory, so the lookup that follows builds ORDER anew.
            cache->EntityDefUpdated(QStringLiteral("ORDER"), QStringLiteral("6.1"));
            cache->getAttDef(QStringLiteral("QVDEMO.ORDER.DATA"));
        }
    });
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(held->GetAttName(), QStringLiteral("订单编辑"));
        EXPECT_EQ(plain->GetAttName(), QStringLiteral("订单明细"));
    }
    other.join();
    // Comparing addresses is sound here: held keeps the old object alive, so a new one cannot have
    // been placed at the same address.
    EXPECT_NE(cache->getAttDefShared(QStringLiteral("QVDEMO.ORDER.EDIT")).get(), held.get());
    // Reads deeper than the name, to show that the actions of the replaced definition are still
    // there too.
    EXPECT_EQ(held->GetActionDef(QStringLiteral("AUDIT")) != nullptr, true);
}

TEST_P(ASSysCacheTest, ServerFilesStayInsideTheEnterpriseFolder) {
    const QString root = folder.path() + QLatin1Char('/');
    for (const char* sub : {"rpt", "data/t_order.pic", "temp"})
        QDir().mkpath(root + QLatin1String(sub));
    for (const char* file : {"rpt/order.rpt", "data/t_order.pic/f1_a.jpg", "temp/x.txt"}) {
        QFile f(root + QLatin1String(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("content");
    }
    QTemporaryDir outside;
    QFile secret(outside.path() + QStringLiteral("/secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    // The name rpt/link.txt looks harmless, with no ".." and no drive, yet its target lies outside
    // the enterprise folder. It is refused when the link is followed, not by the look of its name.
    QFile::link(outside.path() + QStringLiteral("/secret.txt"), root + QStringLiteral("rpt/link.txt"));
    // Links inside the folder that lead into data/ and temp/.
    QFile::link(root + QStringLiteral("data"), root + QStringLiteral("rpt/attachments"));
    QFile::link(root + QStringLiteral("temp/x.txt"), root + QStringLiteral("rpt/x.txt"));

    // A report name is relative to the rpt folder, and the result is the full path.
    EXPECT_EQ(cache->getCachedReportFilePath(QStringLiteral("order.rpt")), root + QStringLiteral("rpt/order.rpt"));
    // Backslashes count as folder separators, and the content comes back compressed. A report file
    // can be read without a session.
    EXPECT_EQ(PCCompressor::DecompressString(cache->loadFile(QStringLiteral("rpt\\order.rpt"), false)),
              QStringLiteral("content"));
    // Files under data/ need a session. The same path with false stands in the refused list below.
    EXPECT_EQ(PCCompressor::DecompressString(cache->loadFile(QStringLiteral("data/t_order.pic/f1_a.jpg"), true)),
              QStringLiteral("content"));

    struct Case {
        const char* name;
        bool withSession;
    };
    // Rows with true are refused even with a session: they lead out of the folder, name a drive,
    // do not exist or are blank. Rows with false lead into data/ or temp/, two of them through
    // links under rpt/, so the target of a link decides and not the folder it lies in.
    const Case refused[] = {
        {"../secret.txt", true},
        {"rpt/../../secret.txt", true},
        {"/etc/passwd", true},
        {"C:/Windows/win.ini", true},
        {"c:secret.txt", true},
        {"rpt/link.txt", true},
        {"rpt/none.rpt", true},
        {"data/t_order.pic/f1_a.jpg", false},
        {"DATA/t_order.pic/f1_a.jpg", false},
        {"temp/x.txt", false},
        {"rpt/attachments/t_order.pic/f1_a.jpg", false},
        {"rpt/x.txt", false},
        {"", true},
    };
    // A file that may not be read and one that does not exist start with the same text, so a
    // caller cannot tell the two apart by it.
    for (const Case& c : refused)
        EXPECT_TRUE(errorText([&] {
                        cache->loadFile(QLatin1String(c.name), c.withSession);
                    }).startsWith(QStringLiteral("服务器文件不存在")))
            << c.name;
    EXPECT_TRUE(errorText([&] {
                    cache->getCachedReportFilePath(QStringLiteral("../../etc/passwd"));
                }).startsWith(QStringLiteral("服务器文件不存在")));

    // A template name stays inside the report folder: names and links leading elsewhere in the
    // enterprise (its attachments, its temporary files) or out of it are missing files there.
    const QString reports = root + QStringLiteral("rpt/");
    // The names reach data/, temp/ or the world outside by going up, by a full path or by a link.
    // The message puts the name unchanged behind the report folder, so "/etc/passwd" is reported
    // as ".../rpt//etc/passwd".
    const QString notReports[] = {
        QStringLiteral("../data/t_order.pic/f1_a.jpg"),
        QStringLiteral("..\\temp\\x.txt"),
        root + QStringLiteral("data/t_order.pic/f1_a.jpg"),
        QStringLiteral("/etc/passwd"),
        QStringLiteral("attachments/t_order.pic/f1_a.jpg"),
        QStringLiteral("x.txt"),
        QStringLiteral("link.txt"),
    };
    for (const QString& name : notReports)
        EXPECT_EQ(errorText([&] { cache->getCachedReportFilePath(name); }),
                  QStringLiteral("服务器文件不存在") + reports + name)
            << name.toStdString();
}

TEST_P(ASSysCacheTest, RestAnswersAndClientTextsCarryNoLinkedPasswords) {
    auto con = connect();
    // Attribute 8 belongs to the ENTERPRISE entity and now has a link with a user and a password,
    // whose text the checks below look for.
    con->ExeSQL(QStringLiteral("update s_attribute set attributedef = ? where attributeid = 8"),
                {PCVariant(QStringLiteral("<ATTRIBUTE TYPE=\"PS\"><METAID>QVDEMO</METAID><LINKS><ENTERPRISE "
                                          "CODE=\"B\" USER=\"u\" PASSWORD=\"pw-secret\"/></LINKS></ATTRIBUTE>"))});
    // The server's own text keeps the password. This also proves that the changed definition was
    // read, without which the checks for its absence would pass for nothing.
    EXPECT_TRUE(cache->getMetaEntityDef(QStringLiteral("ENTERPRISE")).contains(QLatin1String("pw-secret")));
    EXPECT_FALSE(cache->getClientEntityDef(QStringLiteral("QVDEMO.ENTERPRISE")).contains(QLatin1String("pw-secret")));

    ASMetaSvr svc(con.get(), QStringLiteral("QVDEMO"));
    Json::Value json;
    // PARAM lists entity codes joined by '~' in any case, and the answer has one element for each,
    // in the order asked. A comment inside the JSON is accepted.
    EXPECT_EQ(svc.exeRestfulCommandJson(QStringLiteral("METAGET"),
                                        QStringLiteral("{ /* two */ \"PARAM\": \"customer~ENTERPRISE\" }"), json),
              1);
    ASSERT_EQ(json["ENTITYS"].size(), 2u);
    EXPECT_TRUE(QString::fromStdString(json["ENTITYS"][0].asString()).contains(QLatin1String("CODE=\"CUSTOMER\"")));
    EXPECT_FALSE(QString::fromStdString(json["ENTITYS"][1].asString()).contains(QLatin1String("pw-secret")));
    // Text that cannot be parsed is reported with the text itself at the end of the message.
    EXPECT_EQ(errorText([&] { svc.exeRestfulCommandJson(QStringLiteral("METAGET"), QStringLiteral("{x"), json); }),
              QStringLiteral("错误参数格式{x"));

    QString xml;
    // The XML form takes the same list of codes, here with blanks around it, and answers with one
    // child element per code.
    EXPECT_EQ(svc.exeRestfulCommand(QStringLiteral("METAGET"),
                                    QStringLiteral("<P><PARAM> ORDER~ENTERPRISE </PARAM></P>"), xml),
              1);
    EXPECT_FALSE(xml.contains(QLatin1String("pw-secret")));
    PCXML answer(xml);
    ASSERT_EQ(answer.DocumentElement().ChildCount(), 2);
    EXPECT_EQ(answer.DocumentElement().Child(0).Attributes(QStringLiteral("CODE")), QStringLiteral("ORDER"));
    // Both take the operation as the enterprise's entry point does.
    EXPECT_EQ(svc.exeRestfulCommand(QStringLiteral(" MetaGet "), QStringLiteral("<P><PARAM>ORDER</PARAM></P>"), xml),
              1);
    // An unknown operation and an empty one fail alike in both forms. The operation is appended to
    // the message, so the empty one leaves the bare text.
    for (const QString& operation : {QStringLiteral("METAPUT"), QString()}) {
        EXPECT_EQ(
            errorText([&] { svc.exeRestfulCommandJson(operation, QStringLiteral("{\"PARAM\": \"ORDER\"}"), json); }),
            QStringLiteral("错误命令") + operation);
        EXPECT_EQ(
            errorText([&] { svc.exeRestfulCommand(operation, QStringLiteral("<P><PARAM>ORDER</PARAM></P>"), xml); }),
            QStringLiteral("错误命令") + operation);
    }

    QString rest;
    ent->exeRestfulCommand(QStringLiteral("metaget"), QStringLiteral("<P><ERI>QVDEMO.ENTERPRISE</ERI></P>"), rest);
    // The user of the link is still there, so the password alone was taken out and not the whole
    // link.
    EXPECT_TRUE(rest.contains(QLatin1String("USER=\"u\"")));
    EXPECT_FALSE(rest.contains(QLatin1String("pw-secret")));
}

// Runs each test of the fixture once for every engine in the list.
INSTANTIATE_TEST_SUITE_P(Engines, ASSysCacheTest, QV_ENGINES);
