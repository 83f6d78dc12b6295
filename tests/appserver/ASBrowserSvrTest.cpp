// The browser service on the sample enterprise, on SQLite and PostgreSQL: views expanded under
// the user's rights with LINK items replaced (and links back to a view under expansion skipped),
// the REST entry points, and task lists that gather the rows of every task query in task order.
#include "SampleFacade.h"
#include "tests/TestErrors.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASBrowserSvr.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "core/base/PCResult.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/PCVariant.h"
#include "platform/QVTable.h"

#include <json/json.h>

class ASBrowserSvrSample : public SampleDataTest {
protected:
    void SetUp() override {
        SampleDataTest::SetUp();
        if (!db)
            return;
        attribute(92, "VIEW", "<ATTRIBUTE TYPE=\"PS\" PROGID=\"\"/>");
        attribute(93, "TASKS",
                  "<ATTRIBUTE TYPE=\"DS\"><RETRIEVE><SQL>select orderid, ecode, amount, :SM as sm, :TABLE as tab, :ID "
                  "as idcol, :ATTID as attid from t_order where amount &gt;= :MINAMT</SQL><IDCOLS>orderid</IDCOLS>"
                  "<COLUMNS><COL CODE=\"orderid\" DBNAME=\"t_order.orderid\" DATATYPE=\"3\" NAME=\"ID\"/>"
                  "<COL CODE=\"amount\" DBNAME=\"t_order.amount\" DATATYPE=\"6\" NAME=\"amount\"/></COLUMNS>"
                  "<PARAMS><PARAM CODE=\"MINAMT\" DATATYPE=\"6\"/><PARAM CODE=\"SM\" DATATYPE=\"1\"/>"
                  "<PARAM CODE=\"TABLE\" DATATYPE=\"1\"/><PARAM CODE=\"ID\" DATATYPE=\"1\"/>"
                  "<PARAM CODE=\"ATTID\" DATATYPE=\"1\"/></PARAMS></RETRIEVE></ATTRIBUTE>");
        // DEFAULT: a folder with a data set (nested items as stored), a link to MORE, an empty
        // folder, and a folder whose only link leads to a view without the right.
        action(92, 92, "DEFAULT",
               "<ITEM TYPE=\"FOLDER\" CAPTION=\"销售\" REFERI=\"old\"><ITEM TYPE=\"DATASET\" ERI=\".ORDER.BROWSEDS\">"
               "<ITEM TYPE=\"GRAPH\"/></ITEM><NOTE/><ITEM TYPE=\" link \" ERI=\"...\" ACTION=\"MORE\"/>"
               "<ITEM TYPE=\"FOLDER\" CAPTION=\"空\"/><ITEM TYPE=\"FOLDER\" CAPTION=\"无权\"><ITEM TYPE=\"LINK\" "
               "ERI=\"..VIEW\" ACTION=\"NORIGHT\"/></ITEM></ITEM>");
        // MORE: a web page (its nested item copied as stored) and a link back to DEFAULT.
        action(93, 92, "MORE",
               "<ITEM TYPE=\"webpage\" URL=\"http://example.invalid/\"><ITEM TYPE=\"DATASET\" CAPTION=\"页内\"/>"
               "</ITEM><ITEM TYPE=\"LINK\" ERI=\"QVDEMO.ORDER.VIEW\" ACTION=\"DEFAULT\"/><ITEM CAPTION=\"无类型\"/>");
        action(94, 92, "NORIGHT", "<ITEM TYPE=\"REPORT\" CAPTION=\"报表\"/>");
        action(95, 92, "BAD", "<FOLDER/>");
        action(96, 92, "TASKS",
               "<TASKLIST ERI=\"..TASKS\"><TASK FLOWERI=\".ORDER.EDIT\" PARAMS=\"MINAMT=100 + 50\"> 大额 </TASK>"
               "<OTHER/><TASK FLOWERI=\".CUSTOMER.EDIT\" FILTER=\"amount &lt; 200\"/></TASKLIST>");
        action(97, 92, "NOTASK", "<TASKLIST ERI=\"..TASKS\"><NOTE/></TASKLIST>");
        action(98, 92, "NOROWS",
               "<TASKLIST ERI=\"..TASKS\"><TASK FLOWERI=\".ORDER.EDIT\" PARAMS=\"MINAMT=100000\"/></TASKLIST>");
        for (const int granted : {92, 93})
            conn->ExeSQL(QStringLiteral("insert into s_roleaction (roleid, actionid) values (1, ?)"),
                         {PCVariant(granted)});
        demo->getCache()->EntityDefUpdated(QStringLiteral("ORDER"), QString());
        // The rights of the new actions come with a new login.
        QString properties;
        facade->Login(QStringLiteral("admin"), QStringLiteral("admin"), properties);
        session = facade->GetSession();
        ASBatchContext::of(conn.get()).setSession(session);
    }
    void attribute(int id, const char* code, const char* def) {
        addAttribute(id, 2, QLatin1String(code), QString::fromUtf8(def));
    }
    void action(int id, int attributeID, const char* code, const char* body) {
        addAction(id, attributeID, QLatin1String(code), QString::fromUtf8(body));
    }
    // The answer's document element as markup.
    static QString root(const QString& answer) { return PCXML(answer).DocumentElement().XML(); }
    // The rows of a data set's XML data: the listed fields joined by "|", rows by "; ".
    static QString rowsOf(const QString& xmlData, const QStringList& fields) {
        QVTable table;
        PCDataSet::SetDSXMLData(&table, xmlData);
        QStringList out;
        for (table.first(); !table.eof(); table.next()) {
            QStringList cells;
            for (const QString& f : fields)
                cells.append(table.fieldByName(f).asString().trimmed());
            out.append(cells.join(QLatin1Char('|')));
        }
        return out.join(QStringLiteral("; "));
    }

    const QString view = QStringLiteral("QVDEMO.ORDER.VIEW");
};

TEST_P(ASBrowserSvrSample, ViewListsWhatTheRightsAllowWithLinksReplaced) {
    const QString from = QStringLiteral("REFERI=\"QVDEMO.ORDER.VIEW\" REFACTION=\"%1\"");
    const QString expected =
        QStringLiteral("<ITEM><ITEM TYPE=\"FOLDER\" CAPTION=\"销售\" REFERI=\"QVDEMO.ORDER.VIEW\" "
                       "REFACTION=\"DEFAULT\"><ITEM TYPE=\"DATASET\" ERI=\".ORDER.BROWSEDS\" %1><ITEM TYPE=\"GRAPH\"/>"
                       "</ITEM><ITEM TYPE=\"webpage\" URL=\"http://example.invalid/\" %2><ITEM TYPE=\"DATASET\" "
                       "CAPTION=\"页内\"/></ITEM><ITEM CAPTION=\"无类型\" %2/></ITEM></ITEM>")
            .arg(from.arg(QStringLiteral("DEFAULT")), from.arg(QStringLiteral("MORE")));
    EXPECT_EQ(root(facade->LoadView(view, QStringLiteral("DEFAULT"))), expected);

    // Without any right every item goes and every folder with it.
    auto stranger = std::make_shared<PCLoginSession>(
        QStringLiteral("QVDEMO"), QStringLiteral("S-X"), QStringLiteral("3"), QStringLiteral("lisi"),
        QStringLiteral("李四"), QString(), QString(), QString(), QString(), 0.0, 0.0, QString(), QString(), QString());
    ASBatchContext::of(conn.get()).setSession(stranger);
    ASBrowserSvr svc(conn.get(), view);
    EXPECT_EQ(root(svc.LoadView(view, QStringLiteral("DEFAULT"))), QStringLiteral("<ITEM/>"));
}

TEST_P(ASBrowserSvrSample, ViewFaultsAndVerbs) {
    ASBrowserSvr svc(conn.get(), view);
    struct Case {
        const char* eri;
        const char* action;
        const char* error;
    };
    const Case cases[] = {
        {"QVDEMO.ORDER.VIEW", "BAD", "错误视图定义"},
        {"QVDEMO.ORDER.VIEW", "NOSUCH", "视图动作定义不存在:QVDEMO.ORDER.VIEW.NOSUCH"},
        {"QVDEMO.ORDER.DATA", "DEFAULT", "视图ERI与命令ERI不一致:QVDEMO.ORDER.DATA"},
        {"..VIEW", "DEFAULT", "视图ERI与命令ERI不一致:..VIEW"},
        {" qvdemo.order.view ", "MORE", "<no error>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorText([&] { svc.LoadView(QLatin1String(c.eri), QLatin1String(c.action)); }),
                  QString::fromUtf8(c.error))
            << c.action;
    // The items record the view's ERI as the request wrote it.
    const QString more = root(svc.LoadView(QStringLiteral(" qvdemo.order.view "), QStringLiteral("MORE")));
    EXPECT_TRUE(more.contains(QStringLiteral("REFERI=\" qvdemo.order.view \" REFACTION=\"MORE\""))) << s(more);
    // Any other verb answers nothing and fails nothing.
    facade->NewCommand(QStringLiteral("BROWSER"), QStringLiteral("Refresh"), view, QStringLiteral("DEFAULT"));
    EXPECT_EQ(errorText([&] { facade->ExeCommands(); }), QStringLiteral("<no error>"));
    EXPECT_EQ(facade->GetFirstResult()->ReturnValue, QString());
}

TEST_P(ASBrowserSvrSample, RestEntryPointsLoadTheNamedOrDefaultView) {
    ASBrowserSvr svc(conn.get(), view);
    QString xml;
    EXPECT_EQ(svc.exeRestfulCommand(QStringLiteral("ignored"), QStringLiteral("<R><PARAM></PARAM></R>"), xml), 1);
    EXPECT_TRUE(root(xml).contains(QStringLiteral("CAPTION=\"销售\""))) << s(xml);
    Json::Value answer(Json::objectValue);
    EXPECT_EQ(svc.exeRestfulCommandJson(QString(), QStringLiteral("{\"PARAM\": \"MORE\" /* the page */}"), answer), 1);
    const QString more = QString::fromStdString(answer["value"].asString());
    EXPECT_TRUE(root(more).startsWith(QStringLiteral("<ITEM><ITEM TYPE=\"webpage\""))) << s(more);
    EXPECT_EQ(errorText([&] { svc.exeRestfulCommandJson(QString(), QStringLiteral("{nope"), answer); }),
              QStringLiteral("错误参数格式{nope"));
}

TEST_P(ASBrowserSvrSample, TaskListGathersTheRowsOfEveryTaskInOrder) {
    const QStringList fields{QStringLiteral("orderid"), QStringLiteral("sm"), QStringLiteral("tab"),
                             QStringLiteral("idcol"), QStringLiteral("attid")};
    // Without a parameter text the second task keeps the first one's MINAMT (150): only order 3
    // is below 200 and at least 150.
    EXPECT_EQ(rowsOf(facade->GetTaskList(view, QStringLiteral("TASKS"), QString()), fields),
              QStringLiteral("2|大额|t_order|orderid|7; 3|大额|t_order|orderid|7; 3|''|t_customer|customerid|3"));
    // A parameter text starts every task afresh: MINAMT 0 lets order 1 in as well.
    ASDataSetSvr probe(conn.get(), QStringLiteral("QVDEMO.ORDER.TASKS"));
    probe.getDataSet()->GetParams()->SetParams(QStringLiteral("MINAMT"), QStringLiteral("0"));
    const QString params = probe.getDataSet()->GetParams()->GetParamsStr();
    EXPECT_EQ(rowsOf(facade->GetTaskList(view, QStringLiteral("TASKS"), params), {QStringLiteral("orderid")}),
              QStringLiteral("2; 3; 1; 3"));
    EXPECT_EQ(facade->GetTaskList(view, QStringLiteral("NOTASK"), QString()), QString());
    EXPECT_EQ(facade->GetTaskList(view, QStringLiteral("NOROWS"), QString()), QString());
    EXPECT_EQ(errorText([&] { facade->GetTaskList(view, QStringLiteral("NOSUCH"), QString()); }),
              QStringLiteral("任务列表动作定义不存在:QVDEMO.ORDER.VIEW.NOSUCH"));
}

INSTANTIATE_TEST_SUITE_P(Engines, ASBrowserSvrSample, QV_ENGINES);
