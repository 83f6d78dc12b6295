// The data-set service on the sample enterprise, on SQLite and PostgreSQL, through DATASET
// batches of the facade as the client sends them: header and lines, a pre-statement and system
// values, the row limit, numbers drawn in formulas, client text under rights, field files and
// each user's formats and aliases.
#include "SampleFacade.h"
#include "tests/TestErrors.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/sn/ASSNSvr.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCCompressor.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/QVTable.h"

#include <QDir>
#include <QFile>

#include <json/json.h>

#include <functional>
#include <memory>

class ASDataSetSvrSample : public SampleDataTest {
protected:
    // The parameters a client's data set of the ERI starts with.
    QString paramsOf(const QString& eri) { return PCDataSet(demo->getAttDef(eri)).Params->GetParamsStr(); }
    // zhangsan (no administrator) logged in through the facade; the administrator's session stays
    // open for the test to bind again.
    void actAsSales() {
        facade->setSession(nullptr);
        QString properties;
        facade->Login(QStringLiteral("zhangsan"), QStringLiteral("1234"), properties);
        sales = facade->GetSession();
    }

    std::shared_ptr<PCLoginSession> sales;
};

TEST_P(ASDataSetSvrSample, OrderHeaderAnswersItsLinesInTheXmlData) {
    const QString eri = QStringLiteral("QVDEMO.ORDER.DATA");
    PCDataSet client(demo->getAttDef(eri));
    const QString first = facade->RetrieveDSByID(eri, paramsOf(eri), QStringLiteral(" 3 "));
    client.SetXMLData(first);
    EXPECT_EQ(client.GetIDs(), "3");
    EXPECT_EQ(client.getFieldValue("customername").toString(), "O'Neil Trading");
    PCDataSet* lines = client.GetSubDS(QStringLiteral("LINES"));
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->GetIDs(), "4~5~6");

    // All orders: the lines are those of the first one.
    client.SetXMLData(facade->RetrieveDS(eri, paramsOf(eri)));
    EXPECT_EQ(client.GetDS()->recordCount(), 3);
    client.GetDS()->first();
    PCDataSet* firstLines = client.GetSubDS(QStringLiteral("LINES"));
    EXPECT_EQ(firstLines->GetDS()->recordCount(),
              conn->GetValue(QStringLiteral("select count(*) from t_orderline where orderid = ") + client.GetCurRecID())
                  .toInt());

    // No row: no sub data set read, the XML data still carries the empty header.
    client.SetXMLData(facade->RetrieveDSByID(eri, paramsOf(eri), QStringLiteral("99")));
    EXPECT_FALSE(client.GetHasData());
}

// The IDs of a retrieval by ID are checked as every other list of record IDs: whole numbers only.
TEST_P(ASDataSetSvrSample, RetrievalByIDTakesWholeNumbersOnly) {
    const QString eri = QStringLiteral("QVDEMO.ORDER.DATA");
    const struct {
        const char* ids;
        const char* error; // null: answered
        const char* read;
    } cases[] = {
        {"1 ~ 3", nullptr, "1~3"},
        {"1.5", "'1.5' 不是有效的整数", ""},
        {"1~x", "'x' 不是有效的整数", ""},
        {"3~", "'' 不是有效的整数", ""},
        {"3') or ('1'='1", "'3') or ('1'='1' 不是有效的整数", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids);
        QString answer;
        const QString error =
            errorOf([&] { answer = facade->RetrieveDSByID(eri, paramsOf(eri), QString::fromUtf8(c.ids)); });
        EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QString());
        if (!c.error) {
            PCDataSet client(demo->getAttDef(eri));
            client.SetXMLData(answer);
            EXPECT_EQ(client.GetIDs(), QString::fromUtf8(c.read));
        }
    }
}

// A number list (a multiple choice written without quotes) fills an "in (…)" of a numeric
// parameter; an item that is no number is refused as a single value is.
TEST_P(ASDataSetSvrSample, ANumberListFillsAnInParameter) {
    addAttribute(93, 2, QStringLiteral("BYCUSTOMERS"),
                 QStringLiteral("<ATTRIBUTE TYPE=\"DS\"><RETRIEVE><SQL>select orderid, customerid from t_order where "
                                "customerid in (:cust) order by orderid</SQL><IDCOLS>orderid</IDCOLS><COLUMNS>"
                                "<COL CODE=\"orderid\" DBNAME=\"t_order.orderid\" DATATYPE=\"3\"/><COL "
                                "CODE=\"customerid\" DBNAME=\"t_order.customerid\" DATATYPE=\"3\"/></COLUMNS><PARAMS>"
                                "<PARAM CODE=\"cust\" TYPE=\"INSQL\" DATATYPE=\"3\" NOQUOT=\"TRUE\"/></PARAMS>"
                                "</RETRIEVE><ALIASES><ALIAS CODE=\"DEFAULT\"/></ALIASES></ATTRIBUTE>"));
    demo->getCache()->EntityDefUpdated(QStringLiteral("ORDER"), QString());
    const QString eri = QStringLiteral("QVDEMO.ORDER.BYCUSTOMERS");
    const struct {
        const char* value;
        const char* error; // null: answered
        const char* read;
    } cases[] = {
        {"1,3", nullptr, "1~3"}, {" 2 , 3 ", nullptr, "2~3"}, {"3", nullptr, "3"},
        {"1,", "错误参数", ""},  {"1,x", "错误参数", ""},     {"1) or (1=1", "错误参数", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        PCDataSet client(demo->getAttDef(eri));
        client.Params->SetParams(QStringLiteral("cust"), QString::fromUtf8(c.value));
        QString answer;
        const QString error = errorOf([&] { answer = facade->RetrieveDS(eri, client.Params->GetParamsStr()); });
        EXPECT_EQ(error.left(4), c.error ? QString::fromUtf8(c.error) : QString());
        if (!c.error) {
            client.SetXMLData(answer);
            EXPECT_EQ(client.GetIDs(), QString::fromUtf8(c.read));
        }
    }
}

// An alias's user filter the stored definition gives is trusted as the definition's filter is,
// also when it names a column the list does not show; the same text from a client, or more after
// the definition's, is checked.
TEST_P(ASDataSetSvrSample, TheDefinitionsOwnUserFilterIsTrustedAndAClientsIsChecked) {
    conn->ExeSQL(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</ALIASES>', ?) "
                                "where attributeid = 6"),
                 {PCVariant(QStringLiteral("<ALIAS CODE=\"LATER\" NAME=\"后来的客户\"><USERFILTER>t_order.customerid "
                                           "&gt; 1</USERFILTER></ALIAS></ALIASES>"))});
    demo->getCache()->EntityDefUpdated(QStringLiteral("ORDER"), QString());
    const QString browse = QStringLiteral("QVDEMO.ORDER.BROWSEDS");
    const auto inAlias = [](const char* code, const char* filter) {
        return QStringLiteral("<DATASET><ALIAS CODE=\"%1\"><USERFILTER>%2</USERFILTER></ALIAS></DATASET>")
            .arg(QLatin1String(code), QLatin1String(filter));
    };
    PCDataSet stored(demo->getAttDef(browse));
    stored.Params->SetAliasCode(QStringLiteral("LATER"));
    const struct {
        const char* what;
        QString params;
        const char* read; // null: refused
    } cases[] = {
        {"the definition's alias as a client reads it", stored.Params->GetParamsStr(), "2~3"},
        {"the definition's text", inAlias("LATER", "t_order.customerid &gt; 1"), "2~3"},
        {"the same text in an alias without it", inAlias("DEFAULT", "t_order.customerid &gt; 1"), nullptr},
        {"more after the definition's text", inAlias("LATER", "t_order.customerid &gt; 1 or t_order.customerid = 1"),
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString answer;
        const QString error = errorOf([&] { answer = facade->RetrieveDS(browse, c.params); });
        if (c.read) {
            EXPECT_EQ(error, QString());
            PCDataSet client(demo->getAttDef(browse));
            client.SetXMLData(answer);
            EXPECT_EQ(client.GetIDs(), QString::fromUtf8(c.read));
        } else {
            EXPECT_TRUE(error.startsWith(QStringLiteral("错误的过滤条件"))) << s(error);
        }
    }
}

// The rows' text is handed to the caller, not kept with the facade as well: a data set taking it
// lets it go before its rows load.
TEST_P(ASDataSetSvrSample, RetrievedRowsTextIsHandedOverNotKeptWithTheFacade) {
    const QString eri = QStringLiteral("QVDEMO.ORDER.DATA");
    for (const bool byID : {false, true}) {
        QString data = byID ? facade->RetrieveDSByID(eri, paramsOf(eri), QStringLiteral("3"))
                            : facade->RetrieveDS(eri, paramsOf(eri));
        EXPECT_TRUE(data.isDetached()) << byID;
        EXPECT_TRUE(facade->GetFirstResult()->ReturnValue.isEmpty()) << byID;
        PCDataSet client(demo->getAttDef(eri));
        client.SetXMLData(std::move(data));
        EXPECT_EQ(client.GetDS()->recordCount(), byID ? 1 : 3) << byID;
    }
}

TEST_P(ASDataSetSvrSample, PreStatementAndSystemValuesTakeEffect) {
    const QString eri = QStringLiteral("QVDEMO.ORDER.LARGE");
    PCDataSet client(demo->getAttDef(eri));
    for (const char* views : {"1", "2"}) {
        client.SetXMLData(facade->RetrieveDS(eri, paramsOf(eri)));
        client.Sort(QStringLiteral("orderid"), false);
        EXPECT_EQ(client.GetIDs(), "2~3"); // amount >= {100 + 50}
        client.GetDS()->first();
        EXPECT_EQ(client.getFieldValue("views").toString(), views);
    }
    EXPECT_EQ(conn->GetValue("select min(viewer) from t_orderview"), "admin");
    EXPECT_FALSE(conn->GetValue("select min(host) from t_orderview").isEmpty());

    // ParseSQL answers the statement with its system values, and reads nothing.
    QString sql, updateCols;
    facade->ParseSQLDS(eri, paramsOf(eri), sql, updateCols);
    EXPECT_TRUE(sql.contains(QStringLiteral("amount >= 150"))) << s(sql);
    EXPECT_EQ(conn->GetValue("select count(*) from t_orderview"), "2");
}

TEST_P(ASDataSetSvrSample, RowLimitTruncatesSilently) {
    ASDBConnection limited(demo, db->connectionText(), 2, 0);
    ASBatchContext::of(&limited).setSession(session);
    PCCommands batch;
    batch.SetERI(QStringLiteral("QVDEMO"));
    const QString eri = QStringLiteral("QVDEMO.ORDER.BROWSEDS");
    PCCommand* command =
        batch.AddItem(-1, QStringLiteral("DATASET"), eri, QString(), QStringLiteral("Retrieve"), QString(), QString());
    command->SetParams(QStringLiteral("asParam"), paramsOf(eri));
    PCResults results(&batch);
    PCResult* result = results.AddItem(-1, command);
    ASDataSetSvr service(&limited, eri);
    service.DoCommand(command, result);
    PCDataSet client(demo->getAttDef(eri));
    client.SetXMLData(result->ReturnValue);
    EXPECT_EQ(client.GetDS()->recordCount(), 2);
}

TEST_P(ASDataSetSvrSample, SerialNumbersInFormulasFollowTheDataSet) {
    ASDataSetSvr service(conn.get(), QStringLiteral("QVDEMO.ORDER.LARGE"));
    EXPECT_EQ(service.GetValues(QStringLiteral("SN('A7')")).toString(), "1");
    EXPECT_EQ(service.GetValues(QStringLiteral(" sn ( 'A7' ) ")).toString(), "2");
    EXPECT_EQ(conn->GetValue(QStringLiteral("select currentvalue from s_serialnumber where sncode = ?"),
                             {PCVariant(ASSNSvr::SequenceKey(QStringLiteral("QVDEMO.ORDER.LARGE"), "A7"))}),
              "3");
    // A column of the data set numbered against another table's rows gives nothing.
    EXPECT_EQ(service.GetValues(QStringLiteral("SN('views')")).toString(), "");
    EXPECT_EQ(service.GetValues(QStringLiteral("AttID('.ORDER.LINES')")).toString(), "5");
    EXPECT_FALSE(service.GetValues(QStringLiteral("HOSTNAME")).toString().isEmpty());
    EXPECT_EQ(service.GetValues(QStringLiteral("DSVALUELIST('.ORDER.LINES', 'product', 'orderid=3')")).toString(),
              "Cable 2m,Adapter,Box");
}

TEST_P(ASDataSetSvrSample, ClientTextRunsForAdministratorsOrWhenTheDefinitionHoldsIt) {
    const QString eri = QStringLiteral("QVDEMO.ORDER.LARGE");
    EXPECT_EQ(facade->DBSQLVALUE(eri, QStringLiteral("select count(*) from t_order")), "3");
    EXPECT_EQ(facade->ScriptValue(eri, QStringLiteral("Script.Result = DB.GetValue('select 40 + 2');")), "42");
    actAsSales();
    EXPECT_EQ(errorText([&] { facade->DBSQLVALUE(eri, QStringLiteral("select count(*) from t_order")); }),
              "无权限执行此命令");
    EXPECT_EQ(errorText([&] { facade->ScriptValue(eri, QStringLiteral("Script.Result = 1;")); }), "无权限执行此命令");
    // The text of a formula of the definition (its quoted argument) is the client's formula text.
    EXPECT_EQ(facade->DBSQLVALUE(eri, QStringLiteral("select count(*) from t_orderview where viewer = 'admin'")), "0");
    EXPECT_EQ(errorText([&] { facade->DBSQLVALUE(eri, QStringLiteral("select count(*) from t_orderview")); }),
              "无权限执行此命令");
}

TEST_P(ASDataSetSvrSample, FieldFilesComeOnlyFromPermittedFolders) {
    QDir(folder.path()).mkpath(QStringLiteral("data"));
    QFile inside(folder.filePath(QStringLiteral("data/note.txt")));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("hello");
    inside.close();
    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("secret");
    outside.close();

    ASDataSetSvr service(conn.get(), QStringLiteral("QVDEMO.ORDER.LARGE"));
    const QString expected = PCCompressor::CompressBinFileToString(inside.fileName());
    const struct {
        QString path;
        QString answer;
    } cases[] = {
        {QStringLiteral("data/note.txt"), expected},
        {QStringLiteral("data\\note.txt"), expected},
        {inside.fileName(), expected},
        {QStringLiteral("data/none.txt"), QString()},
        {QStringLiteral("../") + QFileInfo(outside.fileName()).fileName(), QString()},
        {outside.fileName(), QString()},
        {folder.filePath(QStringLiteral("data/../../")) + QFileInfo(elsewhere.path()).fileName() +
             QStringLiteral("/secret.txt"),
         QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(service.loadFieldFile(QStringLiteral("f"), c.path), c.answer) << s(c.path);
    const QString local = elsewhere.filePath(QStringLiteral("got.txt"));
    EXPECT_EQ(facade->loadFieldFile(QStringLiteral("QVDEMO.ORDER.LARGE"), QStringLiteral("f"),
                                    QStringLiteral("data/note.txt"), local),
              local);
    EXPECT_TRUE(QFileInfo(local).size() > 0);
}

TEST_P(ASDataSetSvrSample, EachUserKeepsFormatsAndAliases) {
    const QString eri = QStringLiteral("QVDEMO.ORDER.BROWSEDS");
    const QString path = QStringLiteral("MAIN/ORDERS");
    QString formatID;
    facade->SaveLoginFormat(eri, "1", path, formatID, "<FORMAT CODE='W' NAME='宽' MEMO='m' ID='77'><COL/></FORMAT>");
    EXPECT_FALSE(formatID.isEmpty());

    PCXML list(facade->GetLoginFormat(eri, "1", path));
    ASSERT_EQ(list.DocumentElement().ChildCount(), 1);
    const XMLNode item = list.DocumentElement().FirstChild();
    EXPECT_EQ(item.NodeName(), "FORMAT");
    EXPECT_EQ(item.Attributes("ID"), formatID);
    EXPECT_EQ(item.Attributes("NAME"), "宽");
    EXPECT_EQ(item.ChildCount(), 1);
    EXPECT_EQ(PCXML(facade->GetLoginAlias(eri, "1", path)).DocumentElement().ChildCount(), 0);

    // One code per user, attribute and place, formats and aliases together.
    QString aliasID;
    EXPECT_EQ(errorText([&] { facade->SaveLoginAlias(eri, "1", path, aliasID, "<ALIAS CODE='W' NAME='a'/>"); }),
              "代码重复");
    QString again;
    EXPECT_EQ(errorText([&] { facade->SaveLoginFormat(eri, "1", path, again, "<FORMAT CODE='W' NAME='b'/>"); }),
              "代码重复");
    // Its own row is left out of the check; the ID comes back trimmed.
    QString same = QLatin1Char(' ') + formatID + QLatin1Char(' ');
    facade->SaveLoginFormat(eri, "1", path, same, "<FORMAT CODE='W' NAME='新' MEMO=''/>");
    EXPECT_EQ(same, formatID);
    EXPECT_EQ(PCXML(facade->GetLoginFormat(eri, "1", path)).DocumentElement().FirstChild().Attributes("NAME"), "新");
    facade->SaveLoginAlias(eri, "1", path, aliasID, "<ALIAS CODE='A1' NAME='a'/>");
    EXPECT_EQ(conn->GetValue("select createby from s_reportinstance where reportinstanceid = ?", {PCVariant(aliasID)}),
              "系统管理员");

    // Another user reads and deletes nothing of them.
    actAsSales();
    EXPECT_FALSE(errorText([&] { facade->GetLoginFormat(eri, "1", path); }).isEmpty());
    EXPECT_EQ(PCXML(facade->GetLoginFormat(eri, "2", path)).DocumentElement().ChildCount(), 0);
    facade->DeleteLoginFormat(eri, formatID);
    // Nor does a save under the ID of one of them store anything, or pass for stored.
    QString foreign = formatID;
    EXPECT_EQ(errorText([&] { facade->SaveLoginFormat(eri, "2", path, foreign, "<FORMAT CODE='X' NAME='改'/>"); }),
              "只能访问本人的格式和别名");
    QString salesID;
    facade->SaveLoginFormat(eri, "2", path, salesID, "<FORMAT CODE='W' NAME='张'/>");
    facade->setSession(session);
    EXPECT_EQ(PCXML(facade->GetLoginFormat(eri, "1", path)).DocumentElement().ChildCount(), 1);
    EXPECT_EQ(PCXML(facade->GetLoginFormat(eri, "1", path)).DocumentElement().FirstChild().Attributes("NAME"), "新");

    facade->DeleteLoginAlias(eri, formatID); // either kind by its ID
    facade->DeleteLoginFormat(eri, aliasID);
    EXPECT_EQ(PCXML(facade->GetLoginFormat(eri, "1", path)).DocumentElement().ChildCount(), 0);
    EXPECT_EQ(PCXML(facade->GetLoginAlias(eri, "1", path)).DocumentElement().ChildCount(), 0);
    EXPECT_EQ(conn->GetValue("select count(*) from s_reportinstance"), "3"); // with the sample's two reports
}

// A filter text a client sends reaches the statement in no request form unless it is a plain
// condition over the data set's columns: no read answers the rows of another table.
TEST_P(ASDataSetSvrSample, ClientFiltersPassTheFilterCheckInEveryRequestForm) {
    const QString evil =
        QStringLiteral("1=0) union select employeeid, ecode, null, null, loginpassword from s_employee where (1=1");
    const QString refused = QStringLiteral("错误的过滤条件:") + evil;
    // A task list over the order list, granted to the salesman.
    addAttribute(92, 2, QStringLiteral("VIEW"), QStringLiteral("<ATTRIBUTE TYPE=\"PS\" PROGID=\"\"/>"));
    addAction(92, 92, QStringLiteral("TASKS"),
              QStringLiteral("<TASKLIST ERI=\".ORDER.BROWSEDS\"><TASK FLOWERI=\".ORDER.EDIT\"/></TASKLIST>"));
    conn->ExeSQL(QStringLiteral("insert into s_roleaction (roleid, actionid) values (2, 92)"));
    demo->getCache()->EntityDefUpdated(QStringLiteral("ORDER"), QString());
    actAsSales();
    std::unique_ptr<ASDBConnection> salesConn = demo->getInvoker()->CreateDBConnection();
    ASBatchContext::of(salesConn.get()).setSession(sales);

    const QString browse = QStringLiteral("QVDEMO.ORDER.BROWSEDS");
    auto inAlias = [&](const char* code, const char* element) {
        return QStringLiteral("<DATASET><ALIAS CODE=\"%1\"><%2>%3</%2></ALIAS></DATASET>")
            .arg(QLatin1String(code), QLatin1String(element), evil);
    };
    auto restXml = [&](const QString& params) {
        ASDataSetSvr service(salesConn.get(), browse);
        QString answer;
        service.exeRestfulCommand(QStringLiteral("get"), params, answer);
        return answer;
    };
    auto restJson = [&](const QString& params) {
        ASDataSetSvr service(salesConn.get(), browse);
        Json::Value answer;
        service.exeRestfulCommandJson(QStringLiteral("get"), params, answer, QString(), QString());
        return QString::fromStdString(answer.toStyledString());
    };
    const QString filterElement = QStringLiteral("<FILTER>%1</FILTER>").arg(evil);
    const struct {
        const char* form;
        std::function<QString()> read;
        QString error; // empty: answered, and without the other table's rows
    } cases[] = {
        {"REST JSON", [&] { return restJson(QStringLiteral("{\"COLSFILTER\":\"%1\"}").arg(filterElement)); },
         QStringLiteral("错误参数格式") + filterElement},
        // In XML the column conditions are a COLSFILTER element; a FILTER inside it is no condition.
        {"REST XML",
         [&] { return restXml(QStringLiteral("<R><COLSFILTER><FILTER>%1</FILTER></COLSFILTER></R>").arg(evil)); },
         QString()},
        {"batch Retrieve, FILTER", [&] { return facade->RetrieveDS(browse, inAlias("DEFAULT", "FILTER")); }, refused},
        {"batch Retrieve, USERFILTER", [&] { return facade->RetrieveDS(browse, inAlias("DEFAULT", "USERFILTER")); },
         refused},
        {"batch RetrieveByID",
         [&] { return facade->RetrieveDSByID(browse, inAlias("DEFAULT", "FILTER"), QStringLiteral("1")); }, refused},
        {"sub data set",
         [&] { return facade->RetrieveDS(QStringLiteral("QVDEMO.ORDER.LINES"), inAlias("", "FILTER")); }, refused},
        {"task list",
         [&] {
             return facade->GetTaskList(QStringLiteral("QVDEMO.ORDER.VIEW"), QStringLiteral("TASKS"),
                                        inAlias("DEFAULT", "USERFILTER"));
         },
         refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        QString answer;
        const QString error = errorOf([&] { answer = c.read(); });
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(answer.contains(QStringLiteral("pbkdf2"))) << s(answer);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(answer.contains(QStringLiteral("TOTAL=\"3\""))) << s(answer);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDataSetSvrSample, QV_ENGINES);

// The whole server on a deployment whose row limit is smaller than the order's definition.
class ASDataSetSvrRowLimit : public ASDataSetSvrSample {
protected:
    ASDataSetSvrRowLimit() { deploymentAttributes = QStringLiteral(" MAXROW='2'"); }
};

TEST_P(ASDataSetSvrRowLimit, TheLimitCutsWhatUsersRetrieveNotTheServersOwnReads) {
    // Every attribute of the order is in its definition, however many there are.
    ASQuery codes(conn.get());
    codes.SQL = QStringLiteral("select ecode from s_attribute where entityid = 2 order by attributeid desc");
    codes.Open();
    ASSERT_GT(codes.RecordCount(), 2);
    for (codes.First(); !codes.Eof(); codes.Next()) {
        const QString eri = QStringLiteral("QVDEMO.ORDER.") + codes.AsString(0).trimmed();
        EXPECT_EQ(errorText([&] { demo->getAttDef(eri); }), QStringLiteral("<no error>")) << s(eri);
    }
    // A user's retrieval of the three orders stops at the limit.
    const QString eri = QStringLiteral("QVDEMO.ORDER.BROWSEDS");
    PCDataSet client(demo->getAttDef(eri));
    client.SetXMLData(facade->RetrieveDS(eri, paramsOf(eri)));
    EXPECT_EQ(client.GetDS()->recordCount(), 2);
    EXPECT_EQ(conn->GetValue(QStringLiteral("select count(*) from t_order")), QStringLiteral("3"));
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDataSetSvrRowLimit, QV_ENGINES);
