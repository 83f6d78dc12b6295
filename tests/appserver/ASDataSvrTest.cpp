// The data service: its data definition read into tables and flags, and on the sample order
// (header and lines), on SQLite and PostgreSQL, through DATA batches of the facade, the service's
// own calls, scripts and the REST entry points: status rules, deletion, closing date, field
// values and edit marks.
#include "SampleFacade.h"
#include "ServiceTestWorld.h"
#include "tests/TestErrors.h"

#include "appserver/data/ASDataSvr.h"
#include "core/base/PCCommand.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCXML.h"
#include "platform/PCVariant.h"
#include "platform/QVDateTime.h"

#include <json/json.h>

#include <QDate>

// ---------------------------------------------------------------------------------------------
// The definition, on definitions given as text.

class ASDataSvrDefinitionTest : public ServiceTestWorld {
protected:
    // Registers the entity with the given TABLES text, plus optional further elements, and opens
    // the service on it. The service is asked for in lower case, with blanks and with "edit" as
    // its last part, yet it must report ENT.ITEM.DATA.
    std::unique_ptr<ASDataSvr> define(const QString& tables, const QString& rest = QString()) {
        ent->addEntity(QStringLiteral("ENT.ITEM"),
                       QStringLiteral("<ENTITY CODE='ITEM'><ATTRIBUTE CODE='DATA' TYPE='DS'>%1%2</ATTRIBUTE></ENTITY>")
                           .arg(tables, rest));
        return std::make_unique<ASDataSvr>(connection.get(), QStringLiteral(" ent.item.edit "));
    }
};

TEST_F(ASDataSvrDefinitionTest, TablesFlagsAndMainIDColumnsFollowTheDefinition) {
    struct Case {
        const char* tables;
        bool checkStatus;
        const char* editLogField;
        const char* mainIDCols; // of every table, joined by ","
    };
    // The first case shows the defaults: statuses are checked and the edit log field is ecode. In
    // the second, " false " turns the check off despite its blanks, and a blank field name falls
    // back to ecode. In the third, NO does not turn the check off, the field name is trimmed, and
    // the OTHER element between the tables is not counted.
    const Case cases[] = {
        {"<TABLES><TABLE CODE='m' IDCOL='mid'/><TABLE CODE='d' IDCOL='did'/></TABLES>", true, "ecode", "mid,mid"},
        {"<TABLES CHECKSTATUS=' false ' EDITLOGFIELD='  '><TABLE CODE='m' IDCOL='mid'/>"
         "<TABLE CODE='d' IDCOL='did' MAINIDCOL='owner'/></TABLES>",
         false, "ecode", "mid,owner"},
        {"<TABLES CHECKSTATUS='NO' EDITLOGFIELD=' billno '><TABLE CODE='m' IDCOL='mid' MAINIDCOL='x'/>"
         "<OTHER CODE='o'/><TABLE CODE='d' IDCOL='did'/></TABLES>",
         true, "billno", "x,mid"},
    };
    for (const Case& c : cases) {
        auto svc = define(QString::fromUtf8(c.tables));
        EXPECT_EQ(svc->GetERI(), QStringLiteral("ENT.ITEM.DATA"));
        EXPECT_EQ(svc->getCheckStatus(), c.checkStatus) << c.tables;
        EXPECT_EQ(svc->getEditLogField(), QString::fromUtf8(c.editLogField)) << c.tables;
        // An assertion, because the calls below ask for table 1 and need it to be there.
        ASSERT_EQ(svc->GetTableCount(), 2) << c.tables;
        EXPECT_EQ(svc->GetTableName(0), QStringLiteral("m"));
        EXPECT_EQ(svc->GetIDName(1), QStringLiteral("did"));
        // Tables are found by name without regard to case or outer blanks; an unknown name gives
        // an empty text and no error.
        EXPECT_EQ(svc->GetTableIDName(QStringLiteral(" D ")), QStringLiteral("did"));
        EXPECT_EQ(svc->GetTableIDName(QStringLiteral("none")), QString());
    }
    EXPECT_FALSE(errorText([&] { define(QStringLiteral("<NOTABLES/>")); }).isEmpty());
}

TEST_F(ASDataSvrDefinitionTest, ReferenceColumnsAreCountedOverEveryTableOfTheName) {
    // Two TABLE elements share the name m in different case. Their REF elements form one list in
    // document order, so index 0 is column a of the first and index 1 is column b of the second.
    // NOREF does not count, which makes 2.
    auto svc =
        define(QStringLiteral("<TABLES><TABLE CODE='m' IDCOL='id'><REF ERI='.A.DATA' COL='a' ACTION='X'/></TABLE>"
                              "<TABLE CODE='M' IDCOL='id'><REF ERI='.B.DATA' COL='b'/><NOREF/></TABLE></TABLES>"));
    EXPECT_EQ(svc->GetTableRefColCount(QStringLiteral(" m ")), 2);
    EXPECT_EQ(svc->GetTableRefColERI(QStringLiteral("m"), 0), QStringLiteral(".A.DATA"));
    EXPECT_EQ(svc->GetTableRefColName(QStringLiteral("m"), 1), QStringLiteral("b"));
    EXPECT_EQ(svc->GetTableRefColIEAction(QStringLiteral("m"), 0), QStringLiteral("X"));
    // An index past the end gives an empty text, and an unknown table below has 0 reference
    // columns.
    EXPECT_EQ(svc->GetTableRefColERI(QStringLiteral("m"), 2), QString());
    EXPECT_EQ(svc->GetTableRefColCount(QStringLiteral("other")), 0);
}

// ---------------------------------------------------------------------------------------------
// The sample order on both engines.

class ASDataSvrSample : public SampleDataTest {
protected:
    // Set in the constructor because googletest runs it before SetUp, where the base class
    // prepares the enterprise.
    ASDataSvrSample() { enterpriseAttributes = QStringLiteral(" EDITLOG='TRUE'"); }
    void SetUp() override {
        SampleDataTest::SetUp();
        if (!db)
            return;
        // Before the order's definition is first read: its data definition gets the closing-date
        // field and two adapters that retrieve the data set EVENT, whose pre-statement writes the
        // number of orders at that moment into t_orderevent (one row per record and adapter).
        conn->ExeSQL(QStringLiteral("create table t_orderevent (orders integer)"));
        // The attribute definition is bound as a parameter, so the quotes and the statements
        // inside it need no escaping in the outer SQL.
        conn->ExeSQL(
            QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, "
                           "typecurver, createby, createtime, modifyby, modifytime, estatus) values (90, 2, 'EVENT', "
                           "'EVENT', ?, '', '6.1', 'test', '2024-01-02 09:00:00', 'test', '2024-01-02 09:00:00', 1)"),
            {PCVariant(QStringLiteral(
                "<ATTRIBUTE TYPE=\"DS\"><RETRIEVE><PRESQL>insert into t_orderevent (orders) select count(*) from "
                "t_order</PRESQL><SQL>select orderid from t_order where orderid = "
                ":orderid</SQL><IDCOLS>orderid</IDCOLS>"
                "<COLUMNS><COL CODE=\"orderid\" DBNAME=\"t_order.orderid\" DATATYPE=\"3\" NAME=\"ID\"/></COLUMNS>"
                "<PARAMS><PARAM CODE=\"orderid\" DATATYPE=\"3\" NAME=\"ID\"/></PARAMS></RETRIEVE></ATTRIBUTE>"))});
        // The adapters are placed after TABLES, like the FINALIZE element that names orderdate as
        // the closing-date field. OPERATION is a "~" list and may carry blanks: the first adapter
        // answers to setting status 7, the second to DELETE among others. Both pass the record ID
        // as the parameter orderid.
        conn->ExeSQL(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</TABLES>', ?) "
                                    "where entityid = 2 and ecode = 'DATA'"),
                     {PCVariant(QStringLiteral(
                         "</TABLES><FINALIZE FIELD=\"orderdate\"/><ADAPTER CODE=\"AUDITED\" DSERI=\".ORDER.EVENT\" "
                         "PARAMNAME=\"orderid\" OPERATION=\" Status7 \"/><ADAPTER CODE=\"DELETED\" "
                         "DSERI=\".ORDER.EVENT\" PARAMNAME=\"orderid\" OPERATION=\"lock0~DELETE\"/>"))});
    }
    QString value(const QString& sql) { return conn->GetValue(sql).trimmed(); }
    QString orders() { return value(QStringLiteral("select count(*) from t_order")); }
    QString lines() { return value(QStringLiteral("select count(*) from t_orderline")); }
    // Counts the adapter runs: every retrieval of EVENT adds one row, so a test can tell no run,
    // one run and a repeated run apart.
    QString events() { return value(QStringLiteral("select count(*) from t_orderevent")); }
    // Creates a session for another employee and registers it with the session manager. The facade
    // acts for that user after setSession(); tests go back to the first user by passing session
    // again.
    std::shared_ptr<PCLoginSession> userSession(const char* id, const char* code, const char* name) {
        auto s = std::make_shared<PCLoginSession>(QStringLiteral("QVDEMO"), QStringLiteral("S-") + QLatin1String(code),
                                                  QLatin1String(id), QLatin1String(code), QString::fromUtf8(name),
                                                  QString(), QString(), QString(), QString(), 0.0, 0.0, QString(),
                                                  QString(), QString());
        market->getSessionMngr()->AddSession(s, conn.get());
        return s;
    }

    const QString eri = QStringLiteral("QVDEMO.ORDER.DATA");
};

TEST_P(ASDataSvrSample, AuditChangesOnlyThePlainRecordAndRunsTheAuditAdapterOnce) {
    // Order 1 is audited; order 3 gets locked (no audit adapter for locks).
    EXPECT_EQ(facade->SetLockStatusOfIDs(eri, QStringLiteral("3"), QStringLiteral("true"), QStringLiteral("FALSE")),
              QStringLiteral("3"));
    EXPECT_EQ(events(), QStringLiteral("0"));
    // The answer lists the IDs that were really changed. Order 1 is already audited and order 3 is
    // locked, so both are skipped without an error and only 2 comes back. The adapter runs for
    // changed records, hence one event and not three.
    EXPECT_EQ(facade->SetStatusOfIDs(eri, QStringLiteral(" 1 ~ 2 ~ 3 "), QStringLiteral("7"), QStringLiteral("FALSE")),
              QStringLiteral("2"));
    EXPECT_EQ(events(), QStringLiteral("1"));
    EXPECT_EQ(facade->GetStatus(eri, QStringLiteral("2")), 7);
    EXPECT_EQ(facade->GetStatus(eri, QStringLiteral("3")), 1);
    // The auditor is stored by display name, taken from the session, and not by ID or login code.
    EXPECT_EQ(value(QStringLiteral("select auditby from t_order where orderid = 2")), QStringLiteral("系统管理员"));
    EXPECT_FALSE(value(QStringLiteral("select audittime from t_order where orderid = 2")).isEmpty());
    // Un-audit clears auditor and time; a record in status 1 is skipped without an error.
    EXPECT_EQ(facade->SetStatusOfIDs(eri, QStringLiteral("2~3"), QStringLiteral("1"), QStringLiteral("FALSE")),
              QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order where orderid in (2, 3) and auditby is null and "
                                   "audittime is null")),
              QStringLiteral("2"));
    // Un-auditing sets status 1, which no adapter names, so the count stays at 1.
    EXPECT_EQ(events(), QStringLiteral("1"));

    struct Case {
        const char* status;
        const char* ids;
        const char* error;
    };
    // With an empty ID list there is nothing to set, so even the wrong status 3 passes; with an ID
    // it is refused. The last case shows that the status is converted to a number before the list
    // is looked at: it fails although no ID is given.
    const Case cases[] = {
        {"3", "", "<no error>"},
        {"3", "2", "错误实体状态，无法设定"},
        {"", "", "not an integer"},
    };
    for (const Case& c : cases) {
        const QString error = errorText([&] {
            facade->SetStatusOfIDs(eri, QLatin1String(c.ids), QLatin1String(c.status), QStringLiteral("FALSE"));
        });
        if (QLatin1String(c.error) == QLatin1String("not an integer"))
            EXPECT_NE(error, QStringLiteral("<no error>"));
        else
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.status << "/" << c.ids;
    }
}

TEST_P(ASDataSvrSample, LockAndCloseFollowTheirOwnRules) {
    // Close of a locked record is skipped; lock of a closed, audited record works; anyone unlocks.
    EXPECT_EQ(facade->SetLockStatusOfIDs(eri, QStringLiteral("1"), QStringLiteral("TRUE"), QString()),
              QStringLiteral("1"));
    // Order 1 was locked just above, so only order 2 is closed.
    EXPECT_EQ(facade->SetCloseStatusOfIDs(eri, QStringLiteral("1~2"), QStringLiteral("TRUE"), QString()),
              QStringLiteral("2"));
    EXPECT_EQ(facade->SetLockStatusOfIDs(eri, QStringLiteral("2"), QStringLiteral("TRUE"), QString()),
              QStringLiteral("2"));
    // Orders 1 and 2 are locked by now. Order 3 never was, so it is left out of the answer.
    EXPECT_EQ(facade->SetLockStatusOfIDs(eri, QStringLiteral("1~2~3"), QStringLiteral("FALSE"), QString()),
              QStringLiteral("1~2"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order where lockby is null and locktime is null")),
              QStringLiteral("3"));
    // Checks: status 1 and unlocked; closed records may change; a repeated ID may not.
    EXPECT_TRUE(facade->CanChangeRec(eri, QStringLiteral("2~3")));
    EXPECT_FALSE(facade->CanChangeRec(eri, QStringLiteral("1~2")));
    EXPECT_FALSE(facade->CanChangeRec(eri, QStringLiteral("2~2")));
    EXPECT_FALSE(facade->CanChangeRec(eri, QString()));

    ASDataSvr svc(conn.get(), eri);
    EXPECT_TRUE(svc.GetCloseStatus(QStringLiteral("2")));
    // A record that does not exist counts as not locked, while an empty ID is an error.
    EXPECT_FALSE(svc.GetLockStatus(QStringLiteral("99")));
    EXPECT_EQ(errorText([&] { svc.GetLockStatus(QString()); }), QStringLiteral("必须制定记录ID"));
    facade->SetXStatus(eri, QStringLiteral("2~3"), QStringLiteral("5"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order where xstatus = 5")), QStringLiteral("2"));
}

TEST_P(ASDataSvrSample, DeleteRemovesLinesThenHeaderAfterTheDeleteAdapter) {
    // Order 3 has three of the six lines, so three lines and two orders remain.
    facade->DeleteRec(eri, QString(), QStringLiteral("3"));
    EXPECT_EQ(orders(), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_orderline where orderid = 3")), QStringLiteral("0"));
    EXPECT_EQ(lines(), QStringLiteral("3"));
    // The adapter ran once, before anything was deleted (it saw three orders).
    EXPECT_EQ(events(), QStringLiteral("1"));
    // The adapter stores the number of orders it finds. A 3 means that order 3 was still there
    // when it ran; after the deletion it would have stored 2.
    EXPECT_EQ(value(QStringLiteral("select orders from t_orderevent")), QStringLiteral("3"));

    // An audited record in the list refuses the whole list; an empty list deletes nothing.
    EXPECT_EQ(errorText([&] { facade->DeleteRec(eri, QString(), QStringLiteral("2~1")); }),
              QStringLiteral("数据不允许删除"));
    EXPECT_EQ(errorText([&] { facade->DeleteRec(eri, QString(), QStringLiteral("  ")); }),
              QStringLiteral("<no error>"));
    EXPECT_EQ(orders(), QStringLiteral("2"));
    EXPECT_EQ(lines(), QStringLiteral("3"));
    EXPECT_EQ(events(), QStringLiteral("1"));
}

TEST_P(ASDataSvrSample, ClosingDateRefusesRecordsDatedOnOrBeforeIt) {
    // Without a stored closing date the answer is 0.
    EXPECT_EQ(facade->GetJZRQ(eri), 0.0);
    // Order 1 is dated 2024-01-05, order 2 2024-01-12, order 3 2024-01-20 (all at midnight).
    const double closing = qv::toSerial(QDate(2024, 1, 12));
    // The half day added is noon of 12 January. It makes the two ways of comparing visible, one
    // with midnight of that day and one with the full value.
    facade->SetJZRQ(eri, closing + 0.5);
    EXPECT_EQ(facade->GetJZRQ(eri), closing + 0.5);
    // The closing date is kept as a system parameter, with the number written as text. The
    // parameter code is the reference without the enterprise name, followed by a fixed suffix.
    EXPECT_EQ(value(QStringLiteral("select paramvalue from s_sysparams where paramcode = '.ORDER.DATA__结帐日期'")),
              qv::floatToStr(closing + 0.5));
    // Status rules compare with midnight of the closing day.
    EXPECT_FALSE(facade->CanChangeRec(eri, QStringLiteral("2")));
    EXPECT_TRUE(facade->CanChangeRec(eri, QStringLiteral("3")));
    // Setting a status skips the closed order 2 silently and reports 3, whereas the field change
    // below fails with an error.
    EXPECT_EQ(facade->SetLockStatusOfIDs(eri, QStringLiteral("2~3"), QStringLiteral("TRUE"), QString()),
              QStringLiteral("3"));
    // A field change compares with the full closing date.
    EXPECT_EQ(errorText([&] {
                  facade->SetFieldValue(eri, QStringLiteral("2"), QStringLiteral("memo"), QStringLiteral("x"));
              }),
              QStringLiteral("已经结帐，不允许改变记录状态"));
    facade->SetFieldValue(eri, QStringLiteral("3"), QStringLiteral("memo"), QStringLiteral("later"));
    EXPECT_EQ(facade->GetFieldValue(eri, QStringLiteral("3"), QStringLiteral("t_order.memo")), QStringLiteral("later"));
    // Setting it back to 0 stores "0" and lifts the rules.
    facade->SetJZRQ(eri, 0);
    EXPECT_TRUE(facade->CanChangeRec(eri, QStringLiteral("2")));

    // Only an administrator moves the closing date.
    facade->setSession(userSession("2", "zhangsan", "张三"));
    EXPECT_EQ(errorText([&] { facade->SetJZRQ(eri, closing); }), QStringLiteral("无权限执行此命令"));
    EXPECT_EQ(facade->GetJZRQ(eri), 0.0);
}

TEST_P(ASDataSvrSample, FieldValuesAcceptPlainColumnsOnly) {
    ASDataSvr svc(conn.get(), eri);
    // The IDs belong to the table named in the field: here they are line IDs, below, with a plain
    // column name, order IDs. ID 99 does not exist and leaves no gap, so three IDs give two
    // values, and positions in the answer need not match those in the list.
    EXPECT_EQ(svc.GetFieldValuesOfIDs(QStringLiteral("1~99~2"), QStringLiteral("t_orderline.product")),
              QStringLiteral("螺丝 M6~螺母 M6"));
    EXPECT_EQ(svc.GetFieldValuesOfIDs(QStringLiteral("1~99~2"), QStringLiteral("ecode")),
              QStringLiteral("SO202401-0001~SO202401-0002"));
    EXPECT_EQ(svc.GetTableFieldValue(QStringLiteral("4"), QStringLiteral("t_orderline.product")),
              QStringLiteral("Cable 2m"));
    // A field name ends up in the SQL text, where it cannot be bound as a value. Whatever is not a
    // plain column of a table in the definition must therefore be refused, for reading and for
    // writing.
    const char* refused[] = {"memo; delete from t_order", "memo = memo", "t_x.memo", "(memo)"};
    for (const char* field : refused) {
        EXPECT_NE(errorText([&] { svc.GetFieldValuesOfIDs(QStringLiteral("1"), QLatin1String(field)); }),
                  QStringLiteral("<no error>"))
            << field;
        EXPECT_NE(errorText([&] { svc.SetFieldValue(1, QLatin1String(field), QStringLiteral("x")); }),
                  QStringLiteral("<no error>"))
            << field;
    }
    EXPECT_EQ(errorText([&] { svc.GetTableFieldValue(QStringLiteral("1"), QStringLiteral("t_x.memo")); }),
              QStringLiteral("错误属性定义"));
    EXPECT_EQ(orders(), QStringLiteral("3"));
    QString codes;
    svc.GetCodeOfIDs(QStringLiteral(" 3~1 "), codes);
    // The codes are joined with commas in whatever order the database returns them, so both orders
    // are accepted.
    EXPECT_TRUE(codes == QStringLiteral("SO202401-0001,SO202401-0003") ||
                codes == QStringLiteral("SO202401-0003,SO202401-0001"))
        << codes.toStdString();
    EXPECT_TRUE(svc.CodeExist(QStringLiteral("SO202401-0002")));
    // The code is compared as a value. Were it pasted into the statement, the condition would hold
    // for every row and the answer would be true.
    EXPECT_FALSE(svc.CodeExist(QStringLiteral("x' or '1'='1")));
}

TEST_P(ASDataSvrSample, EditMarksNameTheOtherEditor) {
    // An empty answer means that the record is now marked for this user. A name would mean that
    // somebody else holds it.
    EXPECT_EQ(facade->beginEdit(eri, QStringLiteral("2")), QString());
    // isEditing also names the caller's own mark, unlike beginEdit, which the same user may
    // repeat.
    EXPECT_EQ(facade->isEditing(eri, QStringLiteral("2")), QStringLiteral("系统管理员"));
    // Twice in one batch: the check needs no temporary table.
    EXPECT_EQ(facade->beginEdit(eri, QStringLiteral("2")), QString());
    EXPECT_EQ(facade->isEditing(eri, QStringLiteral("2~3")), QStringLiteral("系统管理员"));

    facade->setSession(userSession("2", "zhangsan", "张三"));
    // The second user gets the name of the first, and no mark is written for him, as the count
    // shows. Record 3 is free, so he can take it.
    EXPECT_EQ(facade->beginEdit(eri, QStringLiteral("2")), QStringLiteral("系统管理员"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_editlog where employeeid = 2")), QStringLiteral("0"));
    EXPECT_EQ(facade->beginEdit(eri, QStringLiteral("3")), QString());
    // One name per marked record, joined with commas in the order of the IDs asked for.
    EXPECT_EQ(facade->isEditing(eri, QStringLiteral("2~3")), QStringLiteral("系统管理员,张三"));

    // The first user ends his own mark on order 2. The mark of the second user on order 3 stays,
    // as the last check shows.
    facade->setSession(session);
    facade->endEdit(eri, QStringLiteral("2"));
    EXPECT_EQ(facade->isEditing(eri, QStringLiteral("2")), QString());
    facade->setSession(userSession("3", "lisi", "李四"));
    EXPECT_EQ(facade->isEditing(eri, QStringLiteral("2")), QString());
    // The log row keeps the order's code beside its ID, since ecode is the default edit log field.
    EXPECT_EQ(value(QStringLiteral("select ecode from s_editlog where tranid = 3")), QStringLiteral("SO202401-0003"));
}

TEST_P(ASDataSvrSample, ScriptsReadAndSetStatusesThroughTheService) {
    ASDataSvr svc(conn.get(), eri);
    // Wraps the script in the AS/CONTENT element that ExeScripts reads. SetText takes the script
    // as plain text, so its quotes and operators need no escaping here.
    const auto run = [&](const QString& content) {
        PCXML node(QStringLiteral("<AS><CONTENT/></AS>"));
        node.DocumentElement().FindNode(QStringLiteral("CONTENT")).SetText(content);
        svc.ExeScripts(node.DocumentElement());
    };
    // The service is used directly here, without a facade batch, so the test opens and commits the
    // transaction itself.
    conn->BeginTrans();
    // The script reads each value back right after setting it, before the commit, and reports a
    // mismatch through Message and a ReturnValue of -1. The last statement unlocks order 3, which
    // is not locked: this is skipped like in a list and does not stop the script.
    run(QStringLiteral("Service.LockStatus['2'] = 1;\n"
                       "if (Service.LockStatus['2'] != 1) { Script.Message = 'not locked'; Script.ReturnValue = -1; }\n"
                       "Service.Status['3'] = 7;\n"
                       "if (Service.Status['3'] != 7) { Script.Message = 'not audited'; Script.ReturnValue = -1; }\n"
                       "Service.CloseStatus['3'] = 1; Service.LockStatus['3'] = 0;"));
    conn->CommitTrans();
    EXPECT_EQ(value(QStringLiteral("select lockstatus from t_order where orderid = 2")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 3")), QStringLiteral("7"));
    EXPECT_EQ(value(QStringLiteral("select closestatus from t_order where orderid = 3")), QStringLiteral("1"));
    // Status 3 is refused from a script as well. The text is searched and not compared as a whole,
    // because more may stand around the message.
    EXPECT_TRUE(errorText([&] {
                    run(QStringLiteral("Service.Status['2'] = 3;"));
                }).contains(QStringLiteral("实体状态只能设定为1,7")));
}

TEST_P(ASDataSvrSample, RestStatusRunsEachFieldAndDelDeletes) {
    ASDataSvr svc(conn.get(), QStringLiteral("QVDEMO.ORDER.EDIT"));
    Json::Value answer;
    conn->BeginTrans();
    // The verb and the field names are matched without regard to case, and the JSON may contain
    // comments. The status stands before the lock because a locked record is skipped when it is
    // audited; the other way round neither order would reach status 7.
    EXPECT_EQ(
        svc.exeRestfulCommandJson(QStringLiteral("STATUS"),
                                  QStringLiteral("{\"PARAM\":\"2~3\", /* both */ \"FIELDS\":[{\"NAME\":\"status\","
                                                 "\"VALUE\":\"7\"},{\"NAME\":\"LOCK\",\"VALUE\":\"TRUE\"}]}"),
                                  answer),
        1);
    conn->CommitTrans();
    // The service was opened on ORDER.EDIT, yet the answer names the data set it works on,
    // ORDER.DATA.
    EXPECT_EQ(answer["ERI"].asString(), "QVDEMO.ORDER.DATA");
    EXPECT_EQ(answer["RETURNVALUE"].asString(), "2~3");
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order where estatus = 7 and lockstatus = '1'")),
              QStringLiteral("2"));

    struct Case {
        const char* operation;
        const char* params;
        const char* error;
    };
    // A missing PARAM is refused even when there are no fields to set. JSON values are not
    // trimmed, so " TRUE" with its blank is no valid lock value, and the message repeats the name
    // and the value as they came. Text that is no JSON at all is repeated in the message too.
    const Case cases[] = {
        {"status", "{\"FIELDS\":[]}", "必须提供ID参数"},
        {"status", "{\"PARAM\":\"2\",\"FIELDS\":[{\"NAME\":\"lock\",\"VALUE\":\" TRUE\"}]}", "错误字段状态lock TRUE"},
        {"status", "{\"PARAM\":\"2\",\"FIELDS\":[{\"NAME\":\"color\",\"VALUE\":\"1\"}]}", "错误字段状态status"},
        {"other", "{\"PARAM\":\"2\"}", "错误操作命令"},
        {"del", "not json", "错误参数格式not json"},
    };
    for (const Case& c : cases) {
        Json::Value a;
        EXPECT_EQ(errorText([&] { svc.exeRestfulCommandJson(QLatin1String(c.operation), QLatin1String(c.params), a); }),
                  QString::fromUtf8(c.error))
            << c.params;
    }

    // XML: values trimmed; "del" deletes the unlocked, un-audited record and keeps the ERI only.
    QString xml;
    // Undoes what the JSON call did: both orders are unlocked and back in status 1. The deletion
    // of order 3 below depends on it, as an audited record would be refused.
    svc.exeRestfulCommand(QStringLiteral("status"),
                          QStringLiteral("<R><PARAM> 2~3 </PARAM><FIELDS><FIELD NAME='lock' VALUE=' FALSE '/>"
                                         "<FIELD NAME='status' VALUE='1'/></FIELDS></R>"),
                          xml);
    EXPECT_TRUE(xml.contains(QStringLiteral("ERI=\"QVDEMO.ORDER.DATA\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral(">2~3<"))) << xml.toStdString();
    // The same string receives the second answer. The list 2~3 of the first must be gone from it,
    // which shows that the answer is replaced and not appended to.
    svc.exeRestfulCommand(QStringLiteral("DEL"), QStringLiteral("<R><PARAM>3</PARAM></R>"), xml);
    EXPECT_EQ(orders(), QStringLiteral("2"));
    EXPECT_FALSE(xml.contains(QStringLiteral("2~3")));
}

// A JSON request of a shape the verbs do not take is refused with its text, and none of its fields
// is set, also those before the one at fault; a number is taken as its text.
TEST_P(ASDataSvrSample, RestJsonOfAnotherShapeIsRefusedAndChangesNothing) {
    ASDataSvr svc(conn.get(), QStringLiteral("QVDEMO.ORDER.EDIT"));
    // Counts the orders that are locked or audited. Order 1 is audited from the start, so the
    // count is not 0 and the test compares it with the value taken beforehand.
    const auto statuses = [&] {
        return value(QStringLiteral("select count(*) from t_order where lockstatus = '1' or estatus = 7"));
    };
    const QString before = statuses();
    // In the status cases with a proper list the first field is a valid lock of order 2. If fields
    // were set while the list is still being read, that lock would stay behind and change the
    // count. The faults are an object instead of a list, a text among the fields, a value or name
    // that is not plain, and an ID given as a list or an object.
    const struct {
        const char* verb;
        const char* params;
    } refused[] = {
        {"status", R"({"PARAM":"2","FIELDS":{"NAME":"lock","VALUE":"TRUE"}})"},
        {"status", R"({"PARAM":"2","FIELDS":[{"NAME":"lock","VALUE":"TRUE"},"status"]})"},
        {"status", R"({"PARAM":"2","FIELDS":[{"NAME":"lock","VALUE":"TRUE"},{"NAME":"status","VALUE":{"V":"7"}}]})"},
        {"status", R"({"PARAM":"2","FIELDS":[{"NAME":"lock","VALUE":"TRUE"},{"NAME":["status"],"VALUE":"7"}]})"},
        {"status", R"({"PARAM":["2"],"FIELDS":[{"NAME":"lock","VALUE":"TRUE"}]})"},
        {"del", R"({"PARAM":["2"]})"},
        {"del", R"({"PARAM":{"ID":"2"}})"},
    };
    for (const auto& c : refused) {
        Json::Value a;
        // The message ends with the request text exactly as it was sent.
        EXPECT_EQ(errorText([&] { svc.exeRestfulCommandJson(QLatin1String(c.verb), QString::fromUtf8(c.params), a); }),
                  QStringLiteral("错误参数格式") + QString::fromUtf8(c.params))
            << c.verb << ' ' << c.params;
        EXPECT_EQ(statuses(), before) << c.params;
    }
    EXPECT_EQ(orders(), QStringLiteral("3"));
    Json::Value answer;
    // PARAM is the number 2 here, and the answer gives it back as the text "2".
    svc.exeRestfulCommandJson(QStringLiteral("status"),
                              QStringLiteral(R"({"PARAM":2,"FIELDS":[{"NAME":"lock","VALUE":"TRUE"}]})"), answer);
    EXPECT_EQ(answer["RETURNVALUE"].asString(), "2");
    EXPECT_EQ(value(QStringLiteral("select lockstatus from t_order where orderid = 2")), QStringLiteral("1"));
}

TEST_P(ASDataSvrSample, VerbsAreMatchedWithoutCaseAndUnknownOnesFail) {
    PCCommands batch;
    batch.SetERI(QStringLiteral("QVDEMO"));
    ASDataSvr svc(conn.get(), eri);
    // Sends one verb through DoCommand and folds the outcome into one text: the return value, or
    // "!" and the message on an error. The mark keeps an error from passing for a value.
    const auto run = [&](const char* verb, const QList<std::pair<QString, QString>>& params) {
        PCCommand* command =
            batch.AddItem(-1, QStringLiteral("DATA"), eri, QString(), QLatin1String(verb), QString(), QString());
        for (const auto& [name, v] : params)
            command->SetParams(name, v);
        // The results object is local to the call, so the return value is copied out before the
        // object and its result go away.
        PCResults results(&batch);
        PCResult* result = results.AddItem(-1, command);
        QString error = errorText([&] { svc.DoCommand(command, result); });
        return error == QStringLiteral("<no error>") ? result->ReturnValue : QLatin1Char('!') + error;
    };
    // The verb is trimmed and matched without regard to case, while the parameter names are given
    // in their exact spelling.
    EXPECT_EQ(run("  getfieldvalue ", {{QStringLiteral("asID"), QStringLiteral("2")},
                                       {QStringLiteral("asTableAndField"), QStringLiteral("ecode")}}),
              QStringLiteral("SO202401-0002"));
    // Numbers and truth values come back as text: no closing date is "0", and the audited order 1
    // gives "FALSE".
    EXPECT_EQ(run("GetFinalizeDate", {}), QStringLiteral("0"));
    EXPECT_EQ(run("CanChangeRec", {{QStringLiteral("asIDList"), QStringLiteral("1")}}), QStringLiteral("FALSE"));
    // One letter too many makes the verb unknown; there is no match on the beginning of a name.
    // The facade's method name below is no verb of the service either.
    EXPECT_EQ(run("SaveAsNewVersions", {{QStringLiteral("asID"), QStringLiteral("2")}}),
              QStringLiteral("!错误服务命令"));
    EXPECT_EQ(run("getBlobFieldContent", {}), QStringLiteral("!错误服务命令"));
}

// Covers the sample order tests. The definition tests above use TEST_F and run once, as they need
// no engine.
INSTANTIATE_TEST_SUITE_P(Engines, ASDataSvrSample, QV_ENGINES);
