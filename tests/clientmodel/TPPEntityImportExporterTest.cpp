// The designer's entity import and export window on the sample enterprise: entities written to an
// exchange file and read back from it, the file's rows beside the enterprise's, scripts run
// through the server, the lists' orders, and the refusals that leave files and lists alone.
#include "tests/clientmodel/CloudTestWorld.h"
#include "tests/clientmodel/ModelTestWorld.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/TPPEntityImportExporter.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>

namespace {

QString failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

QStringList column(const QTreeWidget* list, int c) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

void tick(QTreeWidget* list, const QStringList& codes) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, codes.contains(list->topLevelItem(i)->text(0)) ? Qt::Checked
                                                                                               : Qt::Unchecked);
}

class ImportExportTest : public ModelWorld {
protected:
    void SetUp() override {
        ModelWorld::SetUp();
        window = std::make_unique<TPPEntityImportExporter>(nullptr, QStringLiteral("QVDEMO"));
    }
    void TearDown() override {
        window.reset();
        ModelWorld::TearDown();
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // The exchange file of the entities, as the window writes it.
    QString exported(const QStringList& codes, const char* name) {
        tick(window->clb_Exp, codes);
        user.saveAnswer = path(name);
        window->ExportEntities();
        return user.saveAnswer;
    }
    // An exchange file of the text, in the bytes the system writes.
    static void exchange(const QString& file, const QString& text) { PCXML(text).SaveToFile(file); }
    static void write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ScriptedUserInstalled user;
    QTemporaryDir dir;
    std::unique_ptr<TPPEntityImportExporter> window;
};

// The window of an enterprise with development-cloud settings, opened by the test once the
// cloud's answer is set.
template <class World> class CloudWindowTest : public World {
protected:
    void TearDown() override {
        window.reset();
        World::TearDown();
    }
    void open() { window = std::make_unique<TPPEntityImportExporter>(nullptr, QStringLiteral("QVDEMO")); }
    // The cloud answers every call with these versions of ORDER and CUSTOMER.
    void versions() {
        this->cloud.answer(
            QStringLiteral(R"({"result":"ok","returnvalue":"{\"ORDER\":\"6.1\",\"CUSTOMER\":\" 7 \"}"})"));
    }
    // Of the export list, the cloud column of the row of the code.
    QString cloudColumn(const char* code) const {
        for (int i = 0; i < window->clb_Exp->topLevelItemCount(); ++i)
            if (window->clb_Exp->topLevelItem(i)->text(0) == QLatin1String(code))
                return window->clb_Exp->topLevelItem(i)->text(3);
        return QStringLiteral("<no row>");
    }

    ScriptedUserInstalled user;
    std::unique_ptr<TPPEntityImportExporter> window;
};

using CloudExportTest = CloudWindowTest<SrpWorld>;
// The cloud takes whole definitions; the small entity UPL is sent, as the test server takes form
// bodies of a few kilobytes only.
using CloudFullExportTest = CloudWindowTest<SrpFullWorld>;

// The same window opened by a sales clerk, who holds no administrative right.
class ClerkImportExportTest : public ImportExportTest {
protected:
    const char* user() const override { return "zhangsan"; }
    const char* password() const override { return "1234"; }
};

} // namespace

// Two entities go to a file in the server's own form; listed, the file's rows show the current
// names beside their own, and the ticked one is stored back over the enterprise's.
TEST_F(ImportExportTest, ExportedEntitiesImportBack) {
    EXPECT_TRUE(column(window->clb_Exp, 0).contains(QStringLiteral("ORDER")));
    EXPECT_FALSE(window->btDevUpgrade->isEnabled());
    const QString file = exported({QStringLiteral("ORDER"), QStringLiteral("CUSTOMER")}, "two.xml");
    EXPECT_EQ(market.messages.value(0), QStringLiteral("数据导出完毕,共导出 2个实体到文件") + file);
    PCXML doc;
    doc.LoadFromFile(file);
    EXPECT_EQ(doc.DocumentElement().NodeName(), QStringLiteral("ENTERPRISE"));
    ASAppServer* facade = PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade();
    QStringList codes;
    for (XMLNode e = doc.DocumentElement().FirstChild(); e; e = e.NextSibling())
        if (e.IsElement()) {
            codes << e.Attributes(QStringLiteral("ecode"));
            const PCXML again(
                facade->getEntityDef(PCTools::GetERIFromPart(QStringLiteral("QVDEMO"), codes.last(), QString())));
            EXPECT_EQ(e.XML(), again.DocumentElement().XML()) << codes.last().toStdString();
        }
    // The rows keep the list's order, descending by code.
    EXPECT_EQ(codes, (QStringList{"ORDER", "CUSTOMER"}));
    exec(QStringLiteral("update s_entity set ename = '改过' where entityid = 2"));
    window->ed_ImpFileName->setText(QStringLiteral(" ") + file + QStringLiteral(" "));
    window->ListImportFile();
    EXPECT_EQ(column(window->clb_Imp, 0), (QStringList{"ORDER", "CUSTOMER"}));
    EXPECT_EQ(column(window->clb_Imp, 2), (QStringList{"改过", "客户"}));
    EXPECT_EQ(column(window->clb_Imp, 1), (QStringList{"销售订单", "客户"}));
    tick(window->clb_Imp, {QStringLiteral("ORDER")});
    window->ImportEntities();
    EXPECT_EQ(one(QStringLiteral("select ename from s_entity where entityid = 2")), QStringLiteral("销售订单"));
    EXPECT_EQ(market.messages.value(1), QStringLiteral("数据导入完毕,共导入 1个实体从文件") + file);
}

// Of two elements of one code the first is stored; a ticked code the file no longer holds is not
// counted but named; no row ticked stores nothing.
TEST_F(ImportExportTest, TheFirstElementOfACodeIsStored) {
    const QString file = path("twice.xml");
    exchange(file, QStringLiteral("<OTHER>"
                                  "<ENTITY ecode=\"ORDER\" ename=\"第一\"/><ENTITY ecode=\"order\" ename=\"第二\"/>"
                                  "<ENTITY ecode=\"GONE\" ename=\"x\"/></OTHER>"));
    window->ed_ImpFileName->setText(file);
    window->ListImportFile();
    EXPECT_EQ(window->clb_Imp->topLevelItemCount(), 3);
    window->ImportEntities();
    EXPECT_EQ(market.messages.value(0), QStringLiteral("数据导入完毕,共导入 0个实体从文件") + file);
    tick(window->clb_Imp, {QStringLiteral("order"), QStringLiteral("GONE")});
    exchange(file, QStringLiteral("<OTHER>"
                                  "<ENTITY ecode=\"ORDER\" ename=\"第一\"/><ENTITY ecode=\"order\" ename=\"第二\"/>"
                                  "</OTHER>"));
    window->ImportEntities();
    EXPECT_EQ(one(QStringLiteral("select ename from s_entity where upper(ecode) = 'ORDER'")), QStringLiteral("第一"));
    EXPECT_EQ(market.messages.value(1),
              QStringLiteral("数据导入完毕,共导入 1个实体从文件") + file + QStringLiteral(",文件中没有:GONE"));
}

TEST_F(ImportExportTest, TheVersionShown) {
    const struct {
        const char* typecurver;
        const char* shown;
    } cases[] = {{"1.2.15", "15"}, {"1.2", "1.2"}, {"6", "6"}, {"", ""}, {"1.2.3.4", "1.2.3.4"}};
    for (const auto& c : cases)
        EXPECT_EQ(TPPEntityImportExporter::VersionText(QString::fromLatin1(c.typecurver)), QString::fromLatin1(c.shown))
            << c.typecurver;
}

// No to the question leaves an existing file as it was and shows no notice; an empty name, a
// missing file and an empty script are refused, the lists keeping their rows.
TEST_F(ImportExportTest, RefusalsLeaveFilesAndLists) {
    const QString file = path("keep.xml");
    write(file, "keep");
    market.boxAnswers = {7};
    exported({QStringLiteral("ORDER")}, "keep.xml");
    EXPECT_EQ(read(file), QByteArray("keep"));
    EXPECT_EQ(market.messages, (QStringList{QStringLiteral("是否覆盖文件") + file}));
    const int rows = window->clb_Exp->topLevelItemCount();
    const struct {
        const char* what;
        std::function<void()> call;
        QString message;
    } cases[] = {
        {"export without a name",
         [&] {
             user.saveAnswer = QStringLiteral(" ");
             window->ExportEntities();
         },
         QStringLiteral("必须提供文件名")},
        {"listing a missing file",
         [&] {
             window->ed_ImpFileName->setText(path("none.xml"));
             window->ListImportFile();
         },
         QStringLiteral("文件不存在:") + path("none.xml")},
        {"importing a missing file",
         [&] {
             window->ed_ImpFileName->setText(path("none.xml"));
             window->ImportEntities();
         },
         QStringLiteral("文件不存在:") + path("none.xml")},
        {"an empty script",
         [&] {
             window->cxMemo1->setPlainText(QStringLiteral("  \n "));
             window->ExecuteSQL();
         },
         QStringLiteral("没有指定SQL")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failure(c.call), c.message);
        EXPECT_EQ(window->clb_Exp->topLevelItemCount(), rows);
    }
}

// A script runs through the server in one call; a failing one reports the server's error only.
TEST_F(ImportExportTest, ScriptsRunThroughTheServer) {
    window->cxMemo1->setPlainText(QStringLiteral("update s_entity set ename = '脚本' where entityid = 2"));
    window->cxButton10->click();
    EXPECT_EQ(one(QStringLiteral("select ename from s_entity where entityid = 2")), QStringLiteral("脚本"));
    EXPECT_EQ(market.messages, (QStringList{QStringLiteral("SQL语句成功执行完毕")}));
    window->cxMemo1->setPlainText(QStringLiteral("update no_such_table set x = 1"));
    EXPECT_FALSE(failure([&] { window->ExecuteSQL(); }).isEmpty());
    EXPECT_EQ(market.messages.size(), 1);
}

// Without cloud settings the cloud column is "*" where there is a version. Header clicks sort the
// list by the column, each click turning the one direction of the list; the import list's versions
// compare as numbers, and one that is no number fails the sort with the rows kept.
TEST_F(ImportExportTest, HeaderClicksSortTheLists) {
    for (int i = 0; i < window->clb_Exp->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = window->clb_Exp->topLevelItem(i);
        EXPECT_EQ(row->text(3), row->text(2).isEmpty() ? QString() : QStringLiteral("*")) << row->text(0).toStdString();
    }
    const auto sortedBy = [](QStringList texts, bool ascending) {
        std::sort(texts.begin(), texts.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        if (!ascending)
            std::reverse(texts.begin(), texts.end());
        return texts;
    };
    QStringList codes = column(window->clb_Exp, 0);
    EXPECT_EQ(codes, sortedBy(codes, false));
    const struct {
        int column;
        bool ascending;
    } clicks[] = {{0, true}, {1, false}, {1, true}, {0, false}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.column);
        window->clb_ExpColumnClick(c.column);
        const QStringList texts = column(window->clb_Exp, c.column);
        EXPECT_EQ(texts, sortedBy(texts, c.ascending));
    }
    const QString file = path("versions.xml");
    exchange(file,
             QStringLiteral("<ENTERPRISE>"
                            "<ENTITY ecode=\"A\" typecurver=\"1.0.9\"/><ENTITY ecode=\"B\" typecurver=\"1.0.10\"/>"
                            "<ENTITY ecode=\"C\" typecurver=\"\"/></ENTERPRISE>"));
    window->ed_ImpFileName->setText(file);
    window->ListImportFile();
    EXPECT_EQ(column(window->clb_Imp, 0), (QStringList{"C", "B", "A"}));
    window->clb_ImpColumnClick(3);
    EXPECT_EQ(column(window->clb_Imp, 3), (QStringList{"", "9", "10"}));
    window->clb_ImpColumnClick(3);
    EXPECT_EQ(column(window->clb_Imp, 3), (QStringList{"10", "9", ""}));
    window->clb_Imp->topLevelItem(0)->setText(3, QStringLiteral("x"));
    EXPECT_FALSE(failure([&] { window->clb_ImpColumnClick(3); }).isEmpty());
    EXPECT_EQ(column(window->clb_Imp, 0), (QStringList{"B", "A", "C"}));
}

// The server refuses a clerk's import and script: nothing is stored, no notice claims success,
// and the import list keeps its rows.
TEST_F(ClerkImportExportTest, AClerksImportAndScriptStoreNothing) {
    const QString file = path("clerk.xml");
    exchange(file, QStringLiteral("<ENTERPRISE><ENTITY ecode=\"ORDER\" ename=\"职员改的\"/></ENTERPRISE>"));
    window->ed_ImpFileName->setText(file);
    window->ListImportFile();
    ASSERT_EQ(window->clb_Imp->topLevelItemCount(), 1);
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"import",
         [&] {
             tick(window->clb_Imp, {QStringLiteral("ORDER")});
             window->ImportEntities();
         }},
        {"script",
         [&] {
             window->cxMemo1->setPlainText(QStringLiteral("update s_entity set ename = '职员改的' where entityid = 2"));
             window->ExecuteSQL();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failure(c.call), QStringLiteral("无权限执行此命令"));
        EXPECT_EQ(one(QStringLiteral("select ename from s_entity where entityid = 2")), QStringLiteral("销售订单"));
        EXPECT_TRUE(market.messages.isEmpty()) << market.messages.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(window->clb_Imp->topLevelItemCount(), 1);
    }
}

// The export list shows the cloud's version beside each entity's, "*" before those that differ
// (also where the cloud has none); "开发同步" sends the ticked codes alone when the cloud reloads
// them itself, and never shows the cloud's key.
TEST_F(CloudExportTest, TheListShowsTheCloudsVersionsAndTheSyncSendsTheTickedCodes) {
    versions();
    open();
    EXPECT_TRUE(window->btDevUpgrade->isEnabled());
    const struct {
        const char* code;
        const char* shown;
    } rows[] = {{"ORDER", "6.1"}, {"CUSTOMER", "* 7 "}, {"MODEL", "*"}};
    for (const auto& r : rows)
        EXPECT_EQ(cloudColumn(r.code), QLatin1String(r.shown)) << r.code;
    tick(window->clb_Exp, {QStringLiteral("ORDER"), QStringLiteral("CUSTOMER")});
    window->btDevUpgrade->click();
    ASSERT_FALSE(cloud.codes().isEmpty());
    EXPECT_EQ(cloud.codes().last(), QStringLiteral("ORDER,CUSTOMER"));
    EXPECT_EQ(market.messages, QStringList{QStringLiteral("数据导出完毕,共导出 2个实体到开发云")});
    EXPECT_FALSE(user.asked.join(QLatin1Char('|')).contains(QStringLiteral("secret")));
}

// Without reloading by the cloud, "开发同步" sends the exchange document of the ticked entities.
TEST_F(CloudFullExportTest, TheSyncSendsTheExchangeDocument) {
    versions();
    open();
    tick(window->clb_Exp, {QStringLiteral("UPL")});
    window->btDevUpgradeClick();
    ASSERT_FALSE(cloud.codes().isEmpty());
    const PCXML sent(cloud.codes().last());
    EXPECT_EQ(sent.DocumentElement().NodeName(), QStringLiteral("ENTERPRISE"));
    QStringList codes;
    for (XMLNode e = sent.DocumentElement().FirstChild(); e; e = e.NextSibling())
        if (e.IsElement())
            codes << e.Attributes(QStringLiteral("ecode"));
    EXPECT_EQ(codes, QStringList{QStringLiteral("UPL")});
}

// A version list that is no JSON fails the listing with its text, and the list keeps its rows.
TEST_F(CloudExportTest, AnAnswerThatIsNoJSONFailsTheListing) {
    versions();
    open();
    const int rows = window->clb_Exp->topLevelItemCount();
    ASSERT_GT(rows, 2);
    cloud.answer(QStringLiteral(R"({"result":"ok","returnvalue":"版本<列表>"})"));
    EXPECT_EQ(failure([&] { window->ListEntities(); }), QStringLiteral("错误参数格式版本<列表>"));
    EXPECT_EQ(window->clb_Exp->topLevelItemCount(), rows);
    EXPECT_EQ(cloudColumn("ORDER"), QStringLiteral("6.1"));
}
