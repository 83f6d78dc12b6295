// Entity definitions moved between two enterprises through the running web host, on each engine:
// QVDEMO's exported to an exchange file by its import and export window, imported by the window
// of SECOND, an enterprise of the same host on a database of its own, whose server then gives the
// same definitions back.
#include "tests/client/UserTestWorld.h"

#include "WebHostWorld.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/sample/ASSampleLoader.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/model/designer/TPPEntityImportExporter.h"
#include "core/base/PCXML.h"
#include "core/tools/PCTools.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <functional>
#include <map>

namespace {

class ImportWebHostTest : public WebHostTest {
protected:
    void SetUp() override {
        WebHostTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        userProfile_ = qgetenv("USERPROFILE");
        qputenv("USERPROFILE", profile_.path().toLocal8Bit());
        writePresentationFiles(world->install.home());
        // SECOND: the sample on a database of its own, where ORDER and CUSTOMER were renamed. The
        // host reads the deploy file at its first request.
        second_ = TestDatabase::create(GetParam());
        ASSERT_NE(second_, nullptr);
        ASSampleLoader::createDatabase(second_->connectionText(), true);
        std::unique_ptr<ASDBConnection> db = second_->connect();
        db->ExeSQL(QStringLiteral("update s_entity set ename = '旧名' where ecode in ('ORDER', 'CUSTOMER')"));
        world->install.writeDeployFile(
            QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO'><PR DEPLOY='W'/><WS DEPLOY='D'/></ENTERPRISE>"
                           "<ENTERPRISE CODE='SECOND'><PR DEPLOY='W'/><WS DEPLOY='D2'/></ENTERPRISE>"
                           "<DEPLOYMENTS><ITEM CODE='D' TYPE='DB' CONSTR='%1'/><ITEM CODE='D2' TYPE='DB' "
                           "CONSTR='%2'/><ITEM CODE='W' TYPE='WS' URL='%3'/></DEPLOYMENTS></ENTERPRISES>")
                .arg(db_connection(), second_->connectionText(), world->host.soapURL()));
    }
    void TearDown() override {
        FreeMarketplace();
        if (userProfile_.isNull())
            qunsetenv("USERPROFILE");
        else
            qputenv("USERPROFILE", userProfile_);
        WebHostTest::TearDown();
    }
    QString db_connection() const { return db->connectionText(); }

    QTemporaryDir profile_;
    QByteArray userProfile_;
    std::unique_ptr<TestDatabase> second_;
};

void tick(QTreeWidget* list, const QStringList& codes) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, codes.contains(list->topLevelItem(i)->text(0)) ? Qt::Checked
                                                                                               : Qt::Unchecked);
}

// An entity's definition as the comparison reads it: the server stamps what it stores with the
// time of the store, keeps an action's actionright as "1" (granted through rights) or empty, and
// lists the attributes in the order the database returns them (on PostgreSQL rewritten rows come
// last), so they are compared by code.
QString comparable(const QString& xml) {
    PCXML def(xml);
    std::function<void(const XMLNode&)> walk = [&walk](const XMLNode& e) {
        e.RemoveAttribute(QStringLiteral("modifytime"));
        if (e.HasAttribute(QStringLiteral("actionright")))
            e.SetAttribute(QStringLiteral("actionright"),
                           e.Attributes(QStringLiteral("actionright")) == QLatin1String("1") ? QStringLiteral("1")
                                                                                             : QString());
        for (XMLNode c = e.FirstChild(); c; c = c.NextSibling())
            if (c.IsElement())
                walk(c);
    };
    walk(def.DocumentElement());
    const XMLNode attributes = def.DocumentElement().FindNode(QStringLiteral("ATTRIBUTES"));
    if (attributes) {
        std::map<QString, QString> byCode;
        for (XMLNode a = attributes.FirstChild(); a; a = a.NextSibling())
            if (a.IsElement())
                byCode[a.Attributes(QStringLiteral("CODE"))] = a.XML();
        attributes.ClearChildren();
        for (const auto& [code, xml] : byCode)
            attributes.AppendCopy(PCXML(xml).DocumentElement());
    }
    return def.DocumentElement().XML();
}

QString definition(const QString& enterprise, const QString& code) {
    return comparable(PPEnterpriseServer::of(enterprise)
                          .GetFacade()
                          ->getEntityDef(PCTools::GetERIFromPart(enterprise, code, QString())));
}

} // namespace

TEST_P(ImportWebHostTest, ExportedEntitiesImportIntoASecondEnterprise) {
    TestMarketplace market;
    ScriptedUserInstalled user;
    ASSERT_EQ(market.Load(), 1);
    auto* rights = qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr);
    PPMetaDataMngrCOMP* demo =
        rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(demo, nullptr) << user.asked.join(QLatin1Char('\n')).toStdString();
    PPMetaDataMngrCOMP* second =
        rights->Login(QStringLiteral("SECOND"), QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_NE(second, nullptr) << user.asked.join(QLatin1Char('\n')).toStdString();
    const QStringList codes{QStringLiteral("ORDER"), QStringLiteral("CUSTOMER")};
    for (const QString& code : codes)
        ASSERT_NE(definition(QStringLiteral("SECOND"), code), definition(QStringLiteral("QVDEMO"), code))
            << code.toStdString();

    const QString file = profile_.filePath(QStringLiteral("moved.xml"));
    {
        TPPEntityImportExporter from(nullptr, QStringLiteral("QVDEMO"));
        tick(from.clb_Exp, codes);
        user.saveAnswer = file;
        from.ExportEntities();
    }
    TPPEntityImportExporter into(nullptr, QStringLiteral("SECOND"));
    into.ed_ImpFileName->setText(file);
    into.ListImportFile();
    ASSERT_EQ(into.clb_Imp->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(into.clb_Imp->topLevelItem(i)->text(2), QStringLiteral("旧名")) << i;
    tick(into.clb_Imp, codes);
    into.ImportEntities();
    EXPECT_EQ(market.messages.value(1), QStringLiteral("数据导入完毕,共导入 2个实体从文件") + file)
        << market.messages.join(QLatin1Char('|')).toStdString();
    PCXML moved;
    moved.LoadFromFile(file);
    for (XMLNode e = moved.DocumentElement().FirstChild(); e; e = e.NextSibling()) {
        if (!e.IsElement())
            continue;
        const QString code = e.Attributes(QStringLiteral("ecode"));
        EXPECT_EQ(definition(QStringLiteral("SECOND"), code), comparable(e.XML())) << code.toStdString();
        EXPECT_EQ(definition(QStringLiteral("SECOND"), code), definition(QStringLiteral("QVDEMO"), code))
            << code.toStdString();
    }
    rights->LogOff(second);
    rights->LogOff(demo);
}

INSTANTIATE_TEST_SUITE_P(Engines, ImportWebHostTest, QV_ENGINES);
