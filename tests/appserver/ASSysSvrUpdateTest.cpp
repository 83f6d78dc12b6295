// Update packages on the sample enterprise, both engines: the publishing tables list the latest
// published update of each product and hand out signed packages; applying one runs its scripts,
// stores its definitions and places its files under the enterprise folder; an altered, unsigned
// or foreign package, a folder outside the enterprise folder and a user without the
// administrative right change nothing.
#include "SampleFacade.h"
#include "tests/TestErrors.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCompressor.h"
#include "core/base/PCResult.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// Publishing and applying both depend on this setting, and in these tests both happen in one
// process. Changing it between the two steps plays a receiver with a different key. SetUp writes
// it anew, so a key left by an earlier test does no harm.
void setUpdateKey(const QString& key) {
    QVSettings::write(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("UPDATEKEY"), key);
}

// File contents travel as text, both in the table column and in the package. Reading them back
// takes the reverse steps, toLatin1 and then decompressBytes.
QString packed(const QByteArray& bytes) {
    return QString::fromLatin1(PCCompressor::compressBytes(bytes));
}

QString fileText(const QString& path) {
    QFile f(path);
    // The marker keeps a file that cannot be opened apart from an empty one when a comparison
    // fails.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(missing)");
}

// The IDs of the UPDATE elements of a list or package, in order.
QStringList idsOf(const QString& xml) {
    PCXML doc(xml);
    QStringList ids;
    for (XMLNode u = doc.DocumentElement().FirstChild(); u; u = u.NextSibling())
        ids << u.Attributes(QStringLiteral("ID"));
    return ids;
}

// The package with its first UPDATE changed by the edit.
QString edited(const QString& package, const std::function<void(const XMLNode&)>& edit) {
    // The signature is not computed again, so a changed package still carries the one made for the
    // old content. With an edit that does nothing, the package is just parsed and written out
    // again.
    PCXML doc(package);
    edit(doc.DocumentElement().FirstChild());
    return doc.DocumentElement().XML();
}

} // namespace

// One enterprise plays both sides: it publishes updates from its tables and then applies the
// packages to itself. SetUp publishes update 12 of QVDEMO with seven files, and the tests apply it
// whole, altered or with other files.
class ASSysSvrUpdateTest : public SampleDataTest {
protected:
    void SetUp() override {
        SampleDataTest::SetUp();
        if (!db)
            return;
        // Set before a package is asked for, since the signature is made when the package is
        // handed out.
        setUpdateKey(QStringLiteral("publisher-key-1"));
        // Product 101 has the code of this enterprise and product 102 a foreign one, which gives
        // the tests updates that are not meant for it.
        conn->ExeSQL(QStringLiteral(
            "insert into c_cpdn (cpid, ecode, ename) values (101, 'QVDEMO', '示例'), (102, 'OTHER', '其他')"));
        conn->ExeSQL(QStringLiteral("insert into c_xtsjlx (xtsjlxid, ename) values (1, '补丁')"));
        // Each product has an older and a newer update: 11 and 12 for QVDEMO, 21 and 22 for OTHER.
        // Status 7 means published, and 22 alone is not.
        conn->ExeSQL(QStringLiteral(
            "insert into t_xtsjfw (xtsjfwid, ecode, tranmemo, trantime, xtsjlxid, cpid, estatus) values"
            " (11, '2.0', '旧版', '2024-03-01 10:00:00', 1, 101, 7), (12, '2.1', null, '2024-05-06 08:30:00', 1, 101, "
            "7),"
            " (21, '1.0', 'x', '2024-01-01 00:00:00', 1, 102, 7), (22, '1.1', 'y', '2024-02-01 00:00:00', 1, 102, 1)"));
        // Two statements parted by a GO line. Each inserts its own parameter, so a test can see
        // that both parts ran and not just the first.
        const QByteArray script = "insert into s_sysparams (paramcode, paramvalue) values ('UPD_A', 'a')\r\nGO\r\n"
                                  "insert into s_sysparams (paramcode, paramvalue) values ('UPD_B', 'b')\r\n";
        // Text files of a package are in the system's file encoding.
        const QByteArray entities = qv::toGB(QStringLiteral(
            "<ENTITIES><ENTITY ecode='UPDENT' ename='更新实体' estatus='1' typecurver='6.1' packagecode='SALES'>"
            "<ATTRIBUTES/><DEF><ENTITYDEF MAINTABLE='t_x'/></DEF><MEMO>m</MEMO></ENTITY></ENTITIES>"));
        // The first argument is the file type: 1 is a script, 2 holds entity definitions, 3 goes
        // to rpt/, 4 to doc/ and 5 to the folder given with it. Names carry folders, ".." or a
        // drive on purpose, and just the last part counts when the file is placed: "..\..\r1.fr3"
        // ends up as rpt/r1.fr3.
        addFile(QStringLiteral("1"), QStringLiteral("scripts\\01.sql"), QString(), packed(script));
        addFile(QStringLiteral("2"), QStringLiteral("ent.xml"), QString(), packed(entities));
        addFile(QStringLiteral("3"), QStringLiteral("..\\..\\r1.fr3"), QString(), packed("report"));
        addFile(QStringLiteral("4"), QStringLiteral("c:guide.doc"), QString(), packed("guide"));
        // The folder " tpl\sub " is trimmed and its backslash taken as a separator, while "a/b/"
        // is dropped from the name. The result is tpl/sub/t.txt.
        addFile(QStringLiteral("5"), QStringLiteral("a/b/t.txt"), QStringLiteral(" tpl\\sub "), packed("template"));
        // A row without content and a script of blanks. Both are part of the package but are
        // handled differently when it is applied.
        addFile(QStringLiteral("3"), QStringLiteral("empty.fr3"), QString(), QString());
        addFile(QStringLiteral("1"), QStringLiteral("blank.sql"), QString(), packed("  \r\n "));
    }

    void addFile(const QString& type, const QString& name, const QString& folder, const QString& content,
                 int update = 12) {
        conn->ExeSQL(QStringLiteral("insert into t_xtsjfwmx (xtsjfwid, wjlx, wjmc, wjlj, wjnr) values (?, ?, ?, ?, ?)"),
                     {PCVariant(update), PCVariant(type), PCVariant(name), PCVariant(folder), PCVariant(content)});
    }

    // "SYS" "Update" as a command of the facade's own batch.
    QString update(const QString& metaID, const QString& ids, const QString& type) {
        // Type "0" asks for the list of updates and "1" for the packages, with the IDs joined by
        // '~'. The answer is the return value of the first result of the batch, so this command
        // has to be the first one in it.
        PCCommand* cmd = facade->NewCommand(QStringLiteral("SYS"), QStringLiteral("Update"));
        cmd->SetParams(QStringLiteral("asMetaID"), metaID);
        cmd->SetParams(QStringLiteral("asUpdateIDs"), ids);
        cmd->SetParams(QStringLiteral("asType"), type);
        facade->ExeCommands();
        return facade->GetFirstResult()->ReturnValue;
    }

    QString path(const QString& relative) const { return folder.path() + QLatin1Char('/') + relative; }

    // Nothing of update 12 reached the database, the settings or the folders.
    void expectNothingApplied() {
        // "0" is what the parameter reads as long as no update has been recorded.
        EXPECT_EQ(facade->getSysParam(QStringLiteral("QVDEMO_UPDATEID")), QStringLiteral("0"));
        EXPECT_EQ(conn->GetValue(QStringLiteral("select count(*) from s_sysparams where paramcode like 'UPD_%'")),
                  QStringLiteral("0"));
        EXPECT_EQ(conn->GetValue(QStringLiteral("select count(*) from s_entity where ecode = 'UPDENT'")),
                  QStringLiteral("0"));
        // One file for each place that update 12 writes to. The script counts as well, because it
        // is stored under temp/ with the level in front of its name.
        for (const char* file : {"rpt/r1.fr3", "doc/guide.doc", "tpl/sub/t.txt", "temp/2.1_01.sql"})
            EXPECT_FALSE(QFile::exists(path(QLatin1String(file)))) << file;
    }
};

TEST_P(ASSysSvrUpdateTest, TheListHoldsTheLatestPublishedUpdateOfEachProduct) {
    // Product OTHER's newest update is not published, so it lists nothing.
    EXPECT_EQ(update(QString(), QString(), QStringLiteral("0")),
              QStringLiteral("<UPDATES><UPDATE ID=\"12\" METAID=\"QVDEMO\" TYPE=\"补丁\" ECODE=\"2.1\" "
                             "TRANTIME=\"2024-05-06\" MEMO=\"\"/></UPDATES>"));
    // Publishing update 22 makes product OTHER appear in the cases below.
    conn->ExeSQL(QStringLiteral("update t_xtsjfw set estatus = 7 where xtsjfwid = 22"));
    // IDs are trimmed and a piece that is not a number is passed over, so " 22 ~x~ 12" selects 12
    // and 22. Asking for 11 and 21 gives nothing although both are published, because each has a
    // newer update of its product.
    const struct {
        const char* metaID;
        const char* ids;
        const char* type;
        QStringList expected;
    } cases[] = {
        {"", "", "0", {"12", "22"}},  {"OTHER", "", "0", {"22"}},
        {"NONE", "", "0", {}},        {"OTHER", "12", "0", {"22"}}, // the list verb ignores IDs
        {"", "", "1", {"12", "22"}},  {"", " 22 ~x~ 12", "1", {"12", "22"}},
        {"", "11~21", "1", {}},       // not the latest of their products
        {"OTHER", "12", "1", {"12"}}, // packages ignore the product
    };
    for (const auto& c : cases) {
        QStringList ids = idsOf(update(QLatin1String(c.metaID), QLatin1String(c.ids), QLatin1String(c.type)));
        // Sorted so that the order of the products does not matter. The expected lists have to be
        // in text order for this.
        ids.sort();
        EXPECT_EQ(ids, c.expected) << c.metaID << " " << c.ids << " " << c.type;
    }
    // The type is compared exactly. A blank before or after "0" is not trimmed but refused like an
    // unknown type.
    for (const char* type : {" 0", "0 ", "2", ""})
        EXPECT_EQ(errorOf([&] { update(QString(), QString(), QLatin1String(type)); }), QStringLiteral("位置更新类型"))
            << type;

    // A package holds each file of its update, in order, and its signature; no session is needed.
    facade->setSession(nullptr);
    PCXML package(update(QString(), QStringLiteral("12"), QStringLiteral("1")));
    const XMLNode u = package.DocumentElement().FirstChild();
    EXPECT_EQ(u.Attributes(QStringLiteral("SIGNATURE")).size(), 64);
    // One child for each of the seven rows, including the file without content and the blank
    // script.
    ASSERT_EQ(u.ChildCount(), 7);
    // Name and folder go into the package as stored. They are reduced and trimmed when it is
    // applied, on the receiving side.
    EXPECT_EQ(u.Child(4).Attributes(QStringLiteral("FILENAME")), QStringLiteral("a/b/t.txt"));
    EXPECT_EQ(u.Child(4).Attributes(QStringLiteral("FILETYPE")), QStringLiteral("5"));
    EXPECT_EQ(u.Child(4).Attributes(QStringLiteral("FILEPATH")), QStringLiteral(" tpl\\sub "));
    EXPECT_EQ(PCCompressor::decompressBytes(u.Child(4).Text().toLatin1()), QByteArray("template"));
    // Without a session nothing is applied.
    EXPECT_EQ(errorOf([&] { facade->ApplyUpdate(package.DocumentElement().XML()); }),
              QStringLiteral("必须正确登录系统"));
}

TEST_P(ASSysSvrUpdateTest, ASignedPackageRunsItsScriptsStoresDefinitionsPlacesFilesAndRecordsTheLevel) {
    // Nothing to apply in a package without an update.
    EXPECT_EQ(facade->ApplyUpdate(QStringLiteral("<UPDATES/>")), QString());
    expectNothingApplied();

    // The receiving side compares METAID trimmed and in any case.
    conn->ExeSQL(QStringLiteral("update c_cpdn set ecode = ' qvdemo ' where cpid = 101"));
    const QString package = update(QString(), QStringLiteral("12"), QStringLiteral("1"));
    // Makes sure that the package really carries the blanks and the lower case, without which the
    // comparison would not be put to the test.
    ASSERT_TRUE(package.contains(QStringLiteral("METAID=\" qvdemo \"")));
    // The return value names the update that was applied, while the empty package above gave an
    // empty one.
    EXPECT_EQ(facade->ApplyUpdate(package), QStringLiteral("12"));
    EXPECT_EQ(conn->GetValue(QStringLiteral("select paramvalue from s_sysparams where paramcode = 'UPD_A'")),
              QStringLiteral("a"));
    EXPECT_EQ(conn->GetValue(QStringLiteral("select paramvalue from s_sysparams where paramcode = 'UPD_B'")),
              QStringLiteral("b"));
    EXPECT_EQ(conn->GetValue(QStringLiteral("select ename from s_entity where ecode = 'UPDENT'")),
              QStringLiteral("更新实体"));
    EXPECT_EQ(fileText(path(QStringLiteral("rpt/r1.fr3"))), QStringLiteral("report"));
    EXPECT_EQ(fileText(path(QStringLiteral("doc/guide.doc"))), QStringLiteral("guide"));
    EXPECT_EQ(fileText(path(QStringLiteral("tpl/sub/t.txt"))), QStringLiteral("template"));
    // The script is kept as level, underscore and last part of its name: "scripts\01.sql" of level
    // 2.1 becomes 2.1_01.sql.
    EXPECT_TRUE(fileText(path(QStringLiteral("temp/2.1_01.sql"))).startsWith(QStringLiteral("insert")));
    // A blank script is written and not run; a file without content is skipped.
    EXPECT_EQ(fileText(path(QStringLiteral("temp/2.1_blank.sql"))), QStringLiteral("  \r\n "));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("rpt/empty.fr3"))));
    // The recorded value is the ID and the level, each followed by '~'.
    EXPECT_EQ(facade->getSysParam(QStringLiteral("QVDEMO_UPDATEID")), QStringLiteral("12~2.1~"));
}

TEST_P(ASSysSvrUpdateTest, AnAlteredUnsignedOrForeignPackageIsRefusedAndNothingApplied) {
    // Signed once with the first key. Each case below edits its own copy, so the cases do not
    // build on one another.
    const QString package = update(QString(), QStringLiteral("12"), QStringLiteral("1"));
    // Makes an edit that sets one attribute. The inner function copies the two pointers, which
    // stay valid after the call because they point to string literals.
    auto attribute = [](const char* name, const char* text) {
        return [=](const XMLNode& u) { u.SetAttribute(QLatin1String(name), QLatin1String(text)); };
    };
    const QString refused = QStringLiteral("更新包校验失败,无法升级");
    // The signature covers the attributes of the update, the content and folder of its files, and
    // which files there are. The last row also breaks the signature by changing METAID, yet it
    // expects the text about a foreign product, so the product is checked first.
    const struct {
        const char* name;
        std::function<void(const XMLNode&)> edit;
        const char* key;
        QString expected;
    } cases[] = {
        {"unsigned", [](const XMLNode& u) { u.RemoveAttribute(QStringLiteral("SIGNATURE")); }, "publisher-key-1",
         refused},
        {"memo changed", attribute("MEMO", "x"), "publisher-key-1", refused},
        {"level changed", attribute("ECODE", "9.9"), "publisher-key-1", refused},
        {"report replaced", [](const XMLNode& u) { u.Child(2).SetText(packed("forged")); }, "publisher-key-1", refused},
        {"folder moved",
         [](const XMLNode& u) { u.Child(4).SetAttribute(QStringLiteral("FILEPATH"), QStringLiteral("bin")); },
         "publisher-key-1", refused},
        {"file added",
         [](const XMLNode& u) {
             // A script slipped in behind the signed files. It would run if the signature covered
             // just the files it was made for.
             PCXML::AddNode(u, QStringLiteral("<FILE FILENAME='x.sql' FILETYPE='1'>") +
                                   packed("delete from s_employee") + QStringLiteral("</FILE>"));
         },
         "publisher-key-1", refused},
        {"another key", [](const XMLNode&) {}, "receiver-key-2", refused},
        {"no key configured", [](const XMLNode&) {}, "", refused},
        {"another product", attribute("METAID", "OTHER"), "publisher-key-1", QStringLiteral("非本系统的更新,无法升级")},
    };
    for (const auto& c : cases) {
        setUpdateKey(QLatin1String(c.key));
        EXPECT_EQ(errorOf([&] { facade->ApplyUpdate(edited(package, c.edit)); }), c.expected) << c.name;
        // Checked after each case, so a package refused halfway shows up under the case that
        // caused it.
        expectNothingApplied();
    }

    // Only an administrator applies updates, even a good package.
    setUpdateKey(QStringLiteral("publisher-key-1"));
    // A second facade with its own login, which leaves the session of the fixture's facade alone.
    // Key and package are good again, so the missing right is the one reason left to refuse.
    ASEnterprisePart<ASAppServer> sales = market->GetEnterprise(QStringLiteral("QVDEMO"))->createSysSvr();
    QString properties;
    sales->Login(QStringLiteral("zhangsan"), QStringLiteral("1234"), properties);
    EXPECT_EQ(errorOf([&] { sales->ApplyUpdate(package); }), QStringLiteral("无权限执行此命令"));
    expectNothingApplied();
}

TEST_P(ASSysSvrUpdateTest, FilesStayInsideTheEnterpriseFolderAndUnknownTypesAreRefused) {
    // The folders leave the enterprise folder directly, after first going down, by a full path or
    // by a drive. In "a\.." the last part is "..", which cannot serve as a file name. Type 9 is
    // not known and has its own text.
    const struct {
        const char* type;
        const char* name;
        const char* folder;
        const char* expected;
    } cases[] = {
        {"5", "t.txt", "../outside", "无法创建报表文件路径"},
        {"5", "t.txt", "tpl/../../outside", "无法创建报表文件路径"},
        {"5", "t.txt", "/tmp", "无法创建报表文件路径"},
        {"5", "t.txt", "c:\\windows", "无法创建报表文件路径"},
        {"3", "a\\..", "", "无法创建报表文件路径"},
        {"9", "t.txt", "", "位置更新类型,无法升级系统"},
    };
    for (const auto& c : cases) {
        // Removes the seven files of SetUp, so the package holds just the file of this case. It is
        // then signed in the regular way, which means the refusal comes from the folder or the
        // type and not from the signature.
        conn->ExeSQL(QStringLiteral("delete from t_xtsjfwmx"));
        addFile(QLatin1String(c.type), QLatin1String(c.name), QLatin1String(c.folder), packed("payload"));
        const QString package = update(QString(), QStringLiteral("12"), QStringLiteral("1"));
        EXPECT_EQ(errorOf([&] { facade->ApplyUpdate(package); }), QString::fromUtf8(c.expected))
            << c.name << " in " << c.folder;
        // The level is not recorded when a file is refused, so the enterprise does not count the
        // update as applied.
        EXPECT_EQ(facade->getSysParam(QStringLiteral("QVDEMO_UPDATEID")), QStringLiteral("0"));
    }
    // Looks beside the enterprise folder, where the first two cases would have put the file.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("../outside/t.txt"))));
}

// Runs each test of the fixture once for every engine in the list.
INSTANTIATE_TEST_SUITE_P(Engines, ASSysSvrUpdateTest, QV_ENGINES);
