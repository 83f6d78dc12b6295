// The server's data areas and rights on the sample enterprise, on SQLite and PostgreSQL, as a
// salesman's client sends its requests: reads keep to the READ restriction whatever the client's
// operators, every verb that writes records keeps to the WRITE one, the verbs that change records
// or run an action named in their parameters check the session's right, and a rights manager who
// is no administrator cannot take over an administrator or grant roles he does not hold.
#include "SampleFacade.h"
#include "tests/TestErrors.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASBrowserSvr.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASFieldValueSvr.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"

#include <QRegularExpression>

#include <json/json.h>

#include <functional>
#include <memory>

namespace {

// The IDs of a data set's rows, joined by "~".
QString rowIDs(PCDataSet& rows, const QString& column) {
    QStringList ids;
    QVTable& table = *rows.GetDS();
    for (table.first(); !table.eof(); table.next())
        ids << table.fieldByName(column).asString();
    return ids.join(QLatin1Char('~'));
}

} // namespace

class ASDataAreaTest : public SampleDataTest {
protected:
    // The salesman's data area (zhangsan's is the area 1), then his login.
    void actAsSales(const QString& area) {
        conn->ExeSQL(QStringLiteral("update s_dataarea set dataareadef = ? where dataareaid = 1"), {PCVariant(area)});
        actAs(QStringLiteral("zhangsan"));
    }
    void actAs(const QString& user) {
        facade->setSession(nullptr);
        QString properties;
        facade->Login(user, QStringLiteral("1234"), properties);
        user_ = facade->GetSession();
        userConn = demo->getInvoker()->CreateDBConnection();
        ASBatchContext::of(userConn.get()).setSession(user_);
    }
    // A login with zhangsan's password, holding the roles of the "~" list.
    void addEmployee(int id, const QString& code, const QString& roles) {
        conn->ExeSQL(QStringLiteral("insert into s_employee (employeeid, ecode, ename, loginpassword, loginstatus, "
                                    "longinfirstcommand, dataareaid) select ?, ?, ?, loginpassword, '1', '', null "
                                    "from s_employee where employeeid = 2"),
                     {PCVariant(id), PCVariant(code), PCVariant(code)});
        for (const QString& role : roles.split(QLatin1Char('~'), Qt::SkipEmptyParts))
            conn->ExeSQL(QStringLiteral("insert into s_employeerole (roleid, employeeid) values (?, ?)"),
                         {PCVariant(role.toInt()), PCVariant(id)});
    }
    // A task list over the order list, granted to the salesmen's role.
    void addTaskList() {
        addAttribute(92, 2, QStringLiteral("VIEW"), QStringLiteral("<ATTRIBUTE TYPE=\"PS\" PROGID=\"\"/>"));
        addAction(92, 92, QStringLiteral("TASKS"),
                  QStringLiteral("<TASKLIST ERI=\".ORDER.BROWSEDS\"><TASK FLOWERI=\".ORDER.EDIT\"/></TASKLIST>"));
        conn->ExeSQL(QStringLiteral("insert into s_roleaction (roleid, actionid) values (2, 92)"));
        demo->getCache()->EntityDefUpdated(QStringLiteral("ORDER"), QString());
    }
    void TearDown() override {
        userConn.reset();
        SampleDataTest::TearDown();
    }

    std::shared_ptr<PCLoginSession> user_;
    std::unique_ptr<ASDBConnection> userConn;
};

// Orders 2 and 3 are the salesman's to read. A client condition joined by OR, the REST forms and
// the records by ID read no other order.
TEST_P(ASDataAreaTest, EveryRetrievalKeepsToTheReadAreaWhateverTheClientsOperators) {
    actAsSales(QStringLiteral("<DATAAREA><ORDER><READ TYPE=\"2\"><COLSFILTER><COL CODE=\"orderid\" OP=\"&gt;\" "
                              "VALUE=\"1\"/></COLSFILTER></READ></ORDER><CUSTOMER><READ TYPE=\"2\"><COLSFILTER>"
                              "<COL CODE=\"customerid\" OP=\"=\" VALUE=\"2\"/></COLSFILTER></READ></CUSTOMER>"
                              "</DATAAREA>"));
    const QString eri = QStringLiteral("QVDEMO.ORDER.BROWSEDS");
    auto ids = [&](const QString& xmlData) {
        PCDataSet rows(demo->getAttDef(eri));
        rows.SetXMLData(xmlData);
        return rowIDs(rows, QStringLiteral("orderid"));
    };
    // The customer list's own statement has a WHERE of its own.
    const QString customers = QStringLiteral("QVDEMO.CUSTOMER.BROWSEDS");
    auto customerIDs = [&](const QString& xmlData) {
        PCDataSet rows(demo->getAttDef(customers));
        rows.SetXMLData(xmlData);
        return rowIDs(rows, QStringLiteral("customerid"));
    };
    const QString orFirstCustomer = QStringLiteral("<DATASET><ALIAS><COLSFILTER><COL CODE=\"customerid\" OP=\"=\" "
                                                   "VALUE=\"1\" LOGICOP=\"OR\"/></COLSFILTER></ALIAS></DATASET>");
    // The client's own condition on order 1, joined to whatever follows by OR.
    const QString orOne = QStringLiteral("<DATASET><ALIAS CODE=\"DEFAULT\"><COLSFILTER><COL CODE=\"orderid\" OP=\"=\" "
                                         "VALUE=\"1\" LOGICOP=\" OR \"/></COLSFILTER></ALIAS></DATASET>");
    const QString plain = PCDataSet(demo->getAttDef(eri)).Params->GetParamsStr();
    auto total = [](const QString& text) {
        static const QRegularExpression number(QStringLiteral("TOTAL=\"([0-9]+)\""));
        return number.match(text).captured(1);
    };
    const struct {
        const char* form;
        std::function<QString()> read;
        QString want;
    } cases[] = {
        {"batch", [&] { return ids(facade->RetrieveDS(eri, plain)); }, QStringLiteral("2~3")},
        {"batch, a trailing OR", [&] { return ids(facade->RetrieveDS(eri, orOne)); }, QString()},
        {"batch, a list with a WHERE",
         [&] {
             return customerIDs(
                 facade->RetrieveDS(customers, PCDataSet(demo->getAttDef(customers)).Params->GetParamsStr()));
         },
         QStringLiteral("2")},
        {"batch, a list with a WHERE and a trailing OR",
         [&] { return customerIDs(facade->RetrieveDS(customers, orFirstCustomer)); }, QString()},
        {"batch by ID", [&] { return ids(facade->RetrieveDSByID(eri, plain, QStringLiteral("1~3"))); },
         QStringLiteral("3")},
        {"REST XML",
         [&] {
             ASDataSetSvr service(userConn.get(), eri);
             QString answer;
             service.exeRestfulCommand(QStringLiteral("get"), QStringLiteral("<R/>"), answer);
             return total(answer);
         },
         QStringLiteral("2")},
        {"REST JSON, a trailing OR",
         [&] {
             ASDataSetSvr service(userConn.get(), eri);
             Json::Value answer;
             service.exeRestfulCommandJson(
                 QStringLiteral("get"),
                 QStringLiteral("{\"COLSFILTER\":\"<COLSFILTER><COL CODE='orderid' OP='=' VALUE='1' LOGICOP='OR'/>"
                                "</COLSFILTER>\"}"),
                 answer, QString(), QString());
             return QString::fromStdString(answer["TOTAL"].asString());
         },
         QStringLiteral("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        QString got;
        EXPECT_EQ(errorOf([&] { got = c.read(); }), QString());
        EXPECT_EQ(got, c.want);
    }
}

// The salesman changes orders over 100 only (2 and 3) and no customer, on a deployment whose row
// limit is one row: every verb that writes records refuses order 1 before writing anything.
class ASDataAreaWriteTest : public ASDataAreaTest {
protected:
    ASDataAreaWriteTest() { deploymentAttributes = QStringLiteral(" MAXROW='1'"); }
};

TEST_P(ASDataAreaWriteTest, EveryVerbThatWritesRecordsKeepsToTheWriteArea) {
    // The salesman may change customers too, but his area holds none.
    conn->ExeSQL(QStringLiteral("insert into s_roleaction (roleid, actionid) values (2, 2)"));
    actAsSales(QStringLiteral("<DATAAREA><ORDER><WRITE TYPE=\"2\"><COLSFILTER><COL CODE=\"amount\" OP=\"&gt;\" "
                              "VALUE=\"100\"/></COLSFILTER></WRITE></ORDER><CUSTOMER><WRITE TYPE=\"0\"/></CUSTOMER>"
                              "</DATAAREA>"));
    const QString order = QStringLiteral("QVDEMO.ORDER.DATA");
    const QString refused = QStringLiteral("数据不允许修改");
    const QString before = rows(QStringLiteral("select orderid, memo, estatus, lockstatus, closestatus, xstatus from "
                                               "t_order where orderid = 1"));
    const struct {
        const char* verb;
        std::function<QString()> call;
        QString want; // the answer, or the error
    } cases[] = {
        {"CanChangeRec inside", [&] { return QString::number(facade->CanChangeRec(order, QStringLiteral("2~3"))); },
         QStringLiteral("1")},
        {"CanChangeRec outside", [&] { return QString::number(facade->CanChangeRec(order, QStringLiteral("1~3"))); },
         QStringLiteral("0")},
        {"SetFieldValue inside",
         [&] {
             facade->SetFieldValue(order, QStringLiteral("3"), QStringLiteral("memo"), QStringLiteral("mine"));
             return QStringLiteral("set");
         },
         QStringLiteral("set")},
        {"SetFieldValue outside",
         [&] {
             facade->SetFieldValue(order, QStringLiteral("1"), QStringLiteral("memo"), QStringLiteral("not mine"));
             return QString();
         },
         refused},
        {"SetFieldValue, no customer",
         [&] {
             facade->SetFieldValue(QStringLiteral("QVDEMO.CUSTOMER.DATA"), QStringLiteral("1"), QStringLiteral("phone"),
                                   QStringLiteral("0"));
             return QString();
         },
         refused},
        {"SetStatusOfIDs", [&] { return facade->SetStatusOfIDs(order, QStringLiteral("1"), "1", "FALSE"); }, refused},
        {"SetLockStatusOfIDs", [&] { return facade->SetLockStatusOfIDs(order, QStringLiteral("1"), "TRUE", "FALSE"); },
         refused},
        {"SetCloseStatusOfIDs",
         [&] { return facade->SetCloseStatusOfIDs(order, QStringLiteral("3~1"), "TRUE", "FALSE"); }, refused},
        {"SetXStatusOfIDs outside",
         [&] {
             facade->SetXStatus(order, QStringLiteral("1"), QStringLiteral("9"));
             return QString();
         },
         refused},
        {"SetXStatusOfIDs inside, more than the row limit",
         [&] {
             facade->SetXStatus(order, QStringLiteral("2~3"), QStringLiteral("5"));
             return QStringLiteral("set");
         },
         QStringLiteral("set")},
        {"DeleteRec",
         [&] {
             facade->DeleteRec(order, QString(), QStringLiteral("1"));
             return QString();
         },
         QStringLiteral("数据不允许删除")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb);
        QString got;
        const QString error = errorOf([&] { got = c.call(); });
        EXPECT_EQ(error.isEmpty() ? got : error, c.want);
    }
    EXPECT_EQ(rows(QStringLiteral("select orderid, memo, estatus, lockstatus, closestatus, xstatus from t_order where "
                                  "orderid = 1")),
              before);
    EXPECT_EQ(rows(QStringLiteral("select memo, xstatus from t_order where orderid = 3")), QStringLiteral("mine|5"));
    EXPECT_EQ(rows(QStringLiteral("select phone from t_customer where customerid = 1")),
              QStringLiteral("010-88886666"));
}

// The status verbs, deletes, the task list and the field values run only with a right: the
// salesman holds the order's actions NEW, MODIFY and BROWSE and the task list TASKS; "nobody" holds
// none of the order's.
TEST_P(ASDataAreaTest, VerbsThatChangeRecordsOrRunANamedActionCheckTheRight) {
    addTaskList();
    // "nobody" may add customers, and nothing of the orders.
    conn->ExeSQL(QStringLiteral("insert into s_role (roleid, packageid, ecode, ename, createby, createtime, modifyby, "
                                "modifytime, estatus) values (4, 3, 'CUST', 'CUST', 'test', '2024-01-02 09:00:00', "
                                "'test', '2024-01-02 09:00:00', 1)"));
    conn->ExeSQL(QStringLiteral("insert into s_roleaction (roleid, actionid) values (4, 1)"));
    addEmployee(7, QStringLiteral("nobody"), QStringLiteral("4"));
    const QString order = QStringLiteral("QVDEMO.ORDER.DATA");
    const QString view = QStringLiteral("QVDEMO.ORDER.VIEW");
    const QString edit = QStringLiteral("QVDEMO.ORDER.EDIT");
    const QString no = QStringLiteral("无权限执行此命令");
    const QString ok = QStringLiteral("<no error>");
    const struct {
        const char* verb;
        const char* action;
        std::function<void(const QString& action)> call;
        QString sales; // zhangsan's error
        QString nobody;
    } cases[] = {
        {"SetStatusOfIDs", "", [&](const QString&) { facade->SetStatusOfIDs(order, "3", "7", "FALSE"); }, ok, no},
        {"SetLockStatusOfIDs", "", [&](const QString&) { facade->SetLockStatusOfIDs(order, "2", "TRUE", "FALSE"); }, ok,
         no},
        {"SetCloseStatusOfIDs", "", [&](const QString&) { facade->SetCloseStatusOfIDs(order, "2", "TRUE", "FALSE"); },
         ok, no},
        // Past the right, order 2 is locked by now.
        {"DeleteRec", "", [&](const QString& a) { facade->DeleteRec(order, a, "2"); }, QStringLiteral("数据不允许删除"),
         no},
        // The action of these is a parameter: the command itself may carry none.
        // Past the right, the order list is no task data set.
        {"GetTaskList", "TASKS", [&](const QString& a) { ASBrowserSvr(userConn.get(), view).GetTaskList(view, a, {}); },
         QStringLiteral("错误数据集语法QVDEMO.ORDER.BROWSEDS没有发现指定的参数TABLE"), no},
        {"GetTaskList", "", [&](const QString& a) { ASBrowserSvr(userConn.get(), view).GetTaskList(view, a, {}); },
         QStringLiteral("任务列表动作定义不存在:QVDEMO.ORDER.VIEW."), no},
        {"SetFieldValueSvr", "AUDIT",
         [&](const QString& a) { ASFieldValueSvr(userConn.get(), edit).SetFieldValues(edit, a, "3", {}); }, no, no},
        {"SetFieldValueSvr", "MODIFY",
         [&](const QString& a) { ASFieldValueSvr(userConn.get(), edit).SetFieldValues(edit, a, "3", {}); },
         QStringLiteral("没有字段值定义FIELDVALUE:QVDEMO.ORDER.EDIT.MODIFY"), no},
    };
    for (const char* user : {"zhangsan", "nobody"}) {
        actAs(QString::fromLatin1(user));
        const bool sales = QLatin1String(user) == QLatin1String("zhangsan");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(user) + " " + c.verb + " '" + c.action + "'");
            EXPECT_EQ(errorText([&] { c.call(QString::fromLatin1(c.action)); }), sales ? c.sales : c.nobody);
        }
    }
    // Nothing of the refused user's changed the orders.
    EXPECT_EQ(rows(QStringLiteral("select orderid, estatus, lockstatus, closestatus from t_order order by orderid")),
              QStringLiteral("1|7|0|0; 2|1|1|0; 3|7|0|0"));
}

// A rights manager keeps the delegation (logins of ordinary users, roles he holds) and gains no
// administrator's login and no role he does not hold; the administrator does all of it.
TEST_P(ASDataAreaTest, ARightsManagerCannotTakeOverTheAdministrator) {
    conn->ExeSQL(QStringLiteral("insert into s_role (roleid, packageid, ecode, ename, createby, createtime, modifyby, "
                                "modifytime, estatus) values (3, 3, 'MNGR', 'MNGR', 'test', '2024-01-02 09:00:00', "
                                "'test', '2024-01-02 09:00:00', 1)"));
    conn->ExeSQL(QStringLiteral("insert into s_roleaction (roleid, actionid) values (3, 80)"));
    addEmployee(8, QStringLiteral("manager"), QStringLiteral("3~2"));
    const QString no = QStringLiteral("无权限执行此命令");
    const QString ok = QStringLiteral("<no error>");
    auto info = [](const char* roles, const char* password) {
        return QStringLiteral("<LOGIN loginstatus=\"1\" dataarea=\"\" loginpassword=\"%1\"><ROLES>%2</ROLES></LOGIN>")
            .arg(QLatin1String(password), QLatin1String(roles));
    };
    const struct {
        const char* what;
        const char* employee;
        QString info;
        QString manager; // the rights manager's error
    } cases[] = {
        {"the administrator's password", "1", info("1", "taken"), no},
        {"the administrator's roles", "1", info("1~3", ""), no},
        {"a user's password", "3", info("2", "reset"), ok},
        {"a role the manager holds", "3", info("2~3", ""), ok},
        {"the administrator's role", "3", info("2~1", ""), no},
        {"the administrator's role to himself", "8", info("3~2~1", ""), no},
    };
    for (const char* user : {"manager", "admin"}) {
        facade->setSession(nullptr);
        QString properties;
        facade->Login(QString::fromLatin1(user),
                      QString::fromLatin1(QLatin1String(user) == QLatin1String("admin") ? "admin" : "1234"),
                      properties);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(user) + ": " + c.what);
            const QString before = rows(QStringLiteral("select roleid from s_employeerole where employeeid = %1 "
                                                       "order by roleid")
                                            .arg(QLatin1String(c.employee)));
            const QString want = QLatin1String(user) == QLatin1String("admin") ? ok : c.manager;
            EXPECT_EQ(errorText([&] { facade->SetLoginInfo(QString::fromLatin1(c.employee), c.info); }), want);
            if (want != ok) {
                EXPECT_EQ(rows(QStringLiteral("select roleid from s_employeerole where employeeid = %1 order by "
                                              "roleid")
                                   .arg(QLatin1String(c.employee))),
                          before);
            }
        }
        if (QLatin1String(user) == QLatin1String("manager")) {
            // The administrator still logs in with his own password.
            facade->setSession(nullptr);
            QString properties2;
            EXPECT_EQ(errorText([&] { facade->Login(QStringLiteral("admin"), QStringLiteral("admin"), properties2); }),
                      ok);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDataAreaTest, QV_ENGINES);
INSTANTIATE_TEST_SUITE_P(Engines, ASDataAreaWriteTest, QV_ENGINES);
