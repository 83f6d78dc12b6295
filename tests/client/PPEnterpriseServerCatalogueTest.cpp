// The catalogue calls of the enterprise's server object on the sample (SQLite): the table list,
// a table's description with its declared foreign keys, captions merged back, the report folder,
// and the administrator's right that writing back asks for.
#include "DataSetTestWorld.h"

#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"

#include <QDir>
#include <QFileInfo>

namespace {

class EnterpriseServerCatalogueTest : public DataSetWorld {};

// Each REF of a description as "ALIAS:FK:TABLE:PK:JOIN".
QStringList refsOf(const QString& description) {
    PCXML doc(description);
    QStringList out;
    const XMLNode refs = doc.DocumentElement().FindNode(QStringLiteral("REFS"));
    for (XMLNode ref = refs ? refs.FirstChild() : XMLNode(); ref; ref = ref.NextSibling())
        out << QStringList{ref.Attributes(QStringLiteral("ALIAS")), ref.Attributes(QStringLiteral("FK")),
                           ref.Attributes(QStringLiteral("TABLE")), ref.Attributes(QStringLiteral("PK")),
                           ref.Attributes(QStringLiteral("JOIN"))}
                   .join(QLatin1Char(':'));
    return out;
}

} // namespace

TEST_F(EnterpriseServerCatalogueTest, TablesAreListedAndDescribed) {
    ASSERT_NE(login("admin", "admin"), nullptr);
    PPEnterpriseServer& server = PPEnterpriseServer::of(QStringLiteral("QVDEMO"));
    const QStringList names = server.GetTableListOfDB().split(QLatin1Char('~'));
    EXPECT_TRUE(names.contains(QStringLiteral("t_wizdoc")));
    EXPECT_TRUE(names.contains(QStringLiteral("t_wizdocline")));

    const struct {
        const char* table;
        QStringList refs;
        const char* requiredColumn; // a column that does not accept NULL
    } cases[] = {
        {"t_wizdoc", {QStringLiteral("t_customer:customerid:t_customer:customerid:LEFT")}, "wizdocid"},
        {"t_wizdocline", {QStringLiteral("t_wizdoc:wizdocid:t_wizdoc:wizdocid:INNER")}, "wizdocid"},
    };
    for (const auto& c : cases) {
        const QString description = server.GetTableInfo(QLatin1String(c.table));
        EXPECT_EQ(refsOf(description), c.refs) << c.table;
        EXPECT_TRUE(description.contains(
            QStringLiteral("CODE=\"%1\" SELECTED=\"TRUE\" REQUIRED=\"TRUE\"").arg(QLatin1String(c.requiredColumn))))
            << description.toStdString();
    }

    // A caption written back comes with the next description.
    server.SetTableInfo(QStringLiteral("t_wizdoc"),
                        QStringLiteral("<TABLE CODE=\"t_wizdoc\"><COL CODE=\"ename\" NAME=\"单据名称\" "
                                       "VISIBLE=\"TRUE\"/></TABLE>"));
    EXPECT_TRUE(
        server.GetTableInfo(QStringLiteral("t_wizdoc")).contains(QStringLiteral("NAME=\"单据名称\" CODE=\"ename\"")));

    const QString folder = server.GetRptPath();
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_EQ(QDir(folder).dirName(), QStringLiteral("rpt"));
}

TEST_F(EnterpriseServerCatalogueTest, WritingBackIsTheAdministratorsRight) {
    ASSERT_NE(login("zhangsan", "1234"), nullptr);
    PPEnterpriseServer& server = PPEnterpriseServer::of(QStringLiteral("QVDEMO"));
    EXPECT_EQ(errorOf([&] {
                  server.SetTableInfo(
                      QStringLiteral("t_wizdoc"),
                      QStringLiteral("<TABLE CODE=\"t_wizdoc\"><COL CODE=\"ename\" NAME=\"x\"/></TABLE>"));
              }),
              QStringLiteral("无权限执行此命令"));
}
