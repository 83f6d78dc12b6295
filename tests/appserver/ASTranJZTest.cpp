// Posting ("TRANJZ") on the sample enterprise, on SQLite and PostgreSQL: orders post into the
// sample's stock ledger through its stored procedure (created by the first run), un-post, fail
// with the procedure's decoded errors, and are chosen by IDs or by a date range with the action's
// filter. The dialect forms the posting statements need come first.
#include "SampleFacade.h"
#include "tests/TestErrors.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/db/ASDialect.h"
#include "appserver/edit/ASEditSvr.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "appserver/posting/ASTranMngrJZSvr.h"
#include "core/base/PCCommand.h"
#include "core/base/PCResult.h"
#include "core/base/PCStringList.h"
#include "core/session/PCLoginSession.h"
#include "platform/PCVariant.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"

#include <QDate>

#include <functional>

#include <json/value.h>

// Each row is rewritten for one engine and compared as exact text, so even a changed blank or a
// different letter case in the output fails the row.
TEST(ASTranJZDialect, PostingStatementsTakeEachEnginesForm) {
    struct Case {
        ASDialect::Engine engine;
        const char* in;
        const char* out;
    };
    // In the first row the literal ' a:' turns every plus of its chain into ||, even the one
    // before the bare column y. The second row has no text operand, so its pluses stay arithmetic.
    // Only PostgreSQL wraps the argument of rtrim in a cast to text; the SQLite row leaves
    // rtrim(x) alone.
    const Case cases[] = {
        // Texts joined with "+" (a chain with one text operand joins texts throughout).
        {ASDialect::SQLite, "select ' a:' + rtrim(x) + '-' + y from t", "select ' a:' || rtrim(x) || '-' || y from t"},
        {ASDialect::SQLite, "select a + 1, (b + c) * 2 from t", "select a + 1, (b + c) * 2 from t"},
        {ASDialect::PostgreSQL, "select rtrim(cast(a as varchar(300)))+'-'+rtrim(cast(b as varchar(300))) from t",
         "select rtrim(CAST(cast(a as varchar(300)) AS text))||'-'||rtrim(CAST(cast(b as varchar(300)) AS text)) from "
         "t"},
        {ASDialect::PostgreSQL, "select rtrim(h.storeid) from h", "select rtrim(CAST(h.storeid AS text)) from h"},
        // A day written in style 102.
        {ASDialect::SQLite, "select * from t where d >= convert(datetime,'2024.01.05',102)",
         "select * from t where d >= '2024-01-05 00:00:00'"},
        {ASDialect::PostgreSQL, "select * from t where d < convert(datetime,'2024.02.01',102)",
         "select * from t where d < CAST('2024-02-01 00:00:00' AS timestamp(0))"},
        // The datetime column type.
        {ASDialect::PostgreSQL, "create table #t ( k int not null, trantime datetime not null )",
         "create TEMP table \"#t\" ( k int not null, trantime timestamp(0) not null )"},
        {ASDialect::SQLite, "create table t ( trantime datetime )", "create table t ( trantime datetime )"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ASDialect(c.engine).rewrite(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Tests drive posting through run(), which uses the facade as a client would, and then read the
// tables back with value() on the fixture's connection. In the sample, estatus 1 is an order not
// posted and 2 a posted one; most checks below rest on these two values.
class ASTranJZSample : public SampleDataTest {
protected:
    // Trimming lets one expected text serve both engines, whatever padding a column returns. An
    // expected QString() also matches an empty text, because QString equality does not tell null
    // from empty.
    QString value(const QString& sql) { return conn->GetValue(sql).trimmed(); }
    void exec(const QString& sql, const ASParams& params = {}) { conn->ExeSQL(sql, params); }
    // Replaces a text in a stored definition; the cache reads the entity afresh.
    void editDefinition(const char* entity, const char* att, const QString& from, const QString& to) {
        // The four markers are bound in order: old text, new text, attribute code, entity code.
        // The old text has to match the stored definition character for character; if it doesn't
        // occur, the update still succeeds and leaves the definition as it was, so the test would
        // run on the unedited one.
        exec(QStringLiteral("update s_attribute set attributedef = replace(attributedef, ?, ?) where ecode = ? and "
                            "entityid = (select entityid from s_entity where ecode = ?)"),
             {PCVariant(from), PCVariant(to), PCVariant(QLatin1String(att)), PCVariant(QLatin1String(entity))});
        demo->getCache()->EntityDefUpdated(QLatin1String(entity), QString());
    }

    // Holds both outcomes side by side, because a failed command can still have produced message
    // lines.
    struct Run {
        QStringList messages;
        QString error;
    };
    // One TRANJZ command through the facade; its message lines and its error ("" when none).
    Run run(const QString& verb, const QString& action, const QString& ids,
            const QList<std::pair<QString, QString>>& params = {}) {
        PCCommand* cmd = facade->NewCommand(QStringLiteral("TRANJZ"), verb, eri, action, ids);
        for (const auto& [name, v] : params)
            cmd->SetParams(name, v);
        Run r;
        // The exception is caught here so that the result can still be read below; the tests of
        // failing runs compare the lines written before the failure as well as the error.
        try {
            facade->ExeCommands();
        } catch (const Exception& e) {
            r.error = e.message();
        }
        // Without a first result the messages stay empty, which a comparison with counts() then
        // reports as a difference instead of a crash.
        if (PCResult* first = facade->GetFirstResult())
            for (int i = 0; i < first->MessageList->Count(); ++i)
                r.messages.append(first->MessageList->Strings(i));
        return r;
    }
    // Builds the two opening lines of a run: how many records lie in the range, then how many of
    // them meet the conditions. counts(2, 1) says that two orders were named and one was kept.
    static QStringList counts(int range, int kept) {
        return {QStringLiteral("范围内共有记录数 %1 条。").arg(range),
                QStringLiteral("其中符合条件的记录数为 %1 条。").arg(kept)};
    }
    // Dates travel as day serials in text. Printing with no decimals gives plain digits, so a
    // caller can append a fraction for the time of day, as one of the date range cases does with
    // ".75".
    static QString day(int y, int m, int d) { return QString::number(qv::toSerial(QDate(y, m, d)), 'f', 0); }

    const QString eri = QStringLiteral("QVDEMO.ORDER.POST");
    // Closing line of a successful Process and also of UnProcess. The information verbs end after
    // the two count lines, so their tests expect counts() alone.
    const QString finished = QStringLiteral("成功完成 订单出库 处理。");
};

TEST_P(ASTranJZSample, ProcessPostsTheOrdersNotYetPostedIntoTheLedger) {
    // Order 1 is marked as posted by hand, with no name in jzr. The range 1~2 then counts two
    // orders and keeps only order 2, and an empty jzr on order 1 afterwards shows that the run
    // passed over it.
    exec(QStringLiteral("update t_order set estatus = 2 where orderid = 1"));
    // Checks the starting point: if the procedure were already there, finding it after the run
    // would prove nothing.
    EXPECT_FALSE(conn->StoreProcExists(QStringLiteral("qv_stockbook")));
    const Run r = run(QStringLiteral("Process"), QStringLiteral("DEFAULT"), QStringLiteral("1~2"));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.messages, counts(2, 1) << finished);
    // The missing procedure was supplied by the definition and called in the same run.
    EXPECT_TRUE(conn->StoreProcExists(QStringLiteral(" QV_STOCKBOOK ")));
    EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 2")), QStringLiteral("2"));
    // jzr takes the display name of the session's user and jzsj the time of posting; UnProcess
    // sets both back to null.
    EXPECT_EQ(value(QStringLiteral("select jzr from t_order where orderid = 2")), QStringLiteral("系统管理员"));
    EXPECT_FALSE(value(QStringLiteral("select jzsj from t_order where orderid = 2")).isEmpty());
    EXPECT_EQ(value(QStringLiteral("select jzr from t_order where orderid = 1")), QString());
    // One header for the new key with the order's business date; the details and their total.
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_stock")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select specinfo from t_stock where customerid = 2 and storeid = 1")),
              QStringLiteral("2-1"));
    // Only the day is compared, as the time part that follows it may be written differently by
    // each engine.
    EXPECT_TRUE(value(QStringLiteral("select trantime from t_stock")).startsWith(QStringLiteral("2024-01-12")));
    // The two 2s mean different things: entityid 2 is the ORDER entity, and ywid 2 is the ID of
    // the posted order.
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_stockline where entityid = 2 and ywid = 2")),
              QStringLiteral("1"));
    // The cast drops any decimals, so both engines return the text 10.
    EXPECT_EQ(value(QStringLiteral("select cast(qty as integer) from t_stock")), QStringLiteral("10"));
    // The run's temporary tables are gone, the unused TRANJZ number drawn.
    EXPECT_EQ(value(QStringLiteral("select currentvalue from s_serialnumber where sncode = '.TRANJZ'")),
              QStringLiteral("2"));
}

// Each pass posts order 3 and takes it back. The status it returns to depends on auditby: 1
// without an auditor, 7 with one. The second pass meets the header left by the first and still
// expects a single header, so posting has to reuse the one that exists for the same key.
TEST_P(ASTranJZSample, UnProcessRevertsByAuditorAndRemovesTheDetails) {
    struct Case {
        const char* auditor; // empty: none
        const char* status;
    };
    const Case cases[] = {{"", "1"}, {"张三", "7"}};
    for (const Case& c : cases) {
        // The test on the first character binds a real null for the empty auditor rather than an
        // empty text.
        exec(QStringLiteral("update t_order set auditby = ? where orderid = 3"),
             {*c.auditor ? PCVariant(QString::fromUtf8(c.auditor)) : PCVariant::null()});
        ASSERT_EQ(run(QStringLiteral("Process"), QString(), QStringLiteral("3")).error, QString());
        // Order 3 has three detail lines, the figure that the later tests on this order also rely
        // on.
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_stockline where ywid = 3")), QStringLiteral("3"));
        // The verb is given in lower case with blanks around it, so the command must trim it and
        // ignore its case.
        const Run r = run(QStringLiteral(" unprocess "), QString(), QStringLiteral("3"));
        EXPECT_EQ(r.error, QString());
        EXPECT_EQ(r.messages, counts(1, 1) << finished);
        EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 3")), QLatin1String(c.status));
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_order where orderid = 3 and jzr is null and jzsj is "
                                       "null")),
                  QStringLiteral("1"));
        // Counts the lines of all orders, not just order 3, so a detail line left under another
        // key would show up too.
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_stockline")), QStringLiteral("0"));
        // Headers stay; the procedure brought the total back to 0.
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_stock where qty = 0")), QStringLiteral("1"));
    }
    // Un-posting an order that is not posted keeps nothing and changes nothing.
    EXPECT_EQ(run(QStringLiteral("UnProcess"), QString(), QStringLiteral("3")).messages, counts(1, 0) << finished);
}

TEST_P(ASTranJZSample, UnProcessWithLeaveCancelZeroesTheQuantities) {
    // The new value is in lower case and has blanks around it, so the flag must be read trimmed
    // and without regard to case. With it on, un-posting keeps the three detail lines and sets
    // their quantities to 0 instead of deleting them.
    editDefinition("STOCK", "POST", QStringLiteral("LEAVECANCEL=\"FALSE\""), QStringLiteral("LEAVECANCEL=\" true \""));
    ASSERT_EQ(run(QStringLiteral("Process"), QString(), QStringLiteral("3")).error, QString());
    EXPECT_EQ(run(QStringLiteral("UnProcess"), QString(), QStringLiteral("3")).error, QString());
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_stockline where ywid = 3 and qty = 0")),
              QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 3")), QStringLiteral("1"));
}

TEST_P(ASTranJZSample, LeaveCancelWithoutQuantitiesFailsTheUnPosting) {
    editDefinition("STOCK", "POST", QStringLiteral("LEAVECANCEL=\"FALSE\" BOOKPROC"),
                   QStringLiteral("LEAVECANCEL=\"TRUE\" BOOKPROC"));
    // A blank field name counts as none. Posting still works without it, but un-posting has no
    // quantity to set to 0 and must stop with an error, leaving the order posted and its
    // quantities above 0.
    editDefinition("STOCK", "POST", QStringLiteral("YWSL=\"qty\""), QStringLiteral("YWSL=\" \""));
    ASSERT_EQ(run(QStringLiteral("Process"), QString(), QStringLiteral("3")).error, QString());
    EXPECT_EQ(run(QStringLiteral("UnProcess"), QString(), QStringLiteral("3")).error,
              QStringLiteral("必须指定数量字段"));
    EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 3")), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_stockline where ywid = 3 and qty > 0")),
              QStringLiteral("3"));
}

TEST_P(ASTranJZSample, ProcedureErrorsAreDecodedAndTheWholeRunRollsBack) {
    // One negative line in order 3 is enough to make the procedure report an error for the
    // customer and store it belongs to.
    exec(QStringLiteral("update t_orderline set qty = -5 where orderlineid = 4"));
    // The line as the manager decodes it: customer C003, store 2 and the message that a quantity
    // may not be negative. Its leading blank matters, since the direct call below keeps it while
    // the batch's result trims it.
    const QString decoded = QStringLiteral(" 错误: 客户 C003  仓库 2 消息: 数量不能为负");
    Run r = run(QStringLiteral("Process"), QString(), QStringLiteral("3"));
    EXPECT_EQ(r.error, QStringLiteral("存储过程执行错误!!"));
    // The batch's result carries the lines trimmed and the error as the last line.
    EXPECT_EQ(r.messages, counts(1, 1) << decoded.trimmed() << r.error);
    EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 3")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_stock")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_stockline")), QStringLiteral("0"));

    // Called directly, the error keeps the lines and ends with the cause.
    {
        // A direct call has no batch around it, so the test opens the transaction itself. It must
        // be rolled back before the next run, which starts again from an unposted order 3.
        conn->BeginTrans();
        ASTranMngrJZSvr manager(conn.get(), eri);
        // The exception's text is the run's message lines joined with "~", and the general error
        // comes last.
        EXPECT_EQ(errorText([&] { manager.Process(QString(), QStringLiteral("3")); }),
                  (counts(1, 1) << decoded << QStringLiteral("存储过程执行错误!!")).join(QLatin1Char('~')));
        conn->RollbackTrans();
    }
    // An allowance of one error lets the procedure book.
    r = run(QStringLiteral("Process"), QString(), QStringLiteral("3"), {{QStringLiteral("asMaxError"), " 1 "}});
    // The quantity of -5 is still in place; the order is posted only because one error is now
    // tolerated. The allowance is passed as " 1 ", so its blanks must be ignored.
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 3")), QStringLiteral("2"));
}

TEST_P(ASTranJZSample, DateRangeAndFilterChooseTheOrders) {
    // The action LARGE keeps the orders from 100 on.
    exec(
        QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionmemo, actionright, "
                       "typeworking, typeclass, typecurver, typedefine, createby, createtime, modifyby, modifytime, "
                       "estatus) values (390, 311, 'LARGE', 'LARGE', ?, '', '1', '', '', '6.1', '', 'test', "
                       "'2024-01-02 09:00:00', 'test', '2024-01-02 09:00:00', 1)"),
        {PCVariant(QStringLiteral("<ACTION RIGHT=\"TRUE\"><FILTER> t_order.amount &gt;= 100 </FILTER></ACTION>"))});
    struct Case {
        const char* action;
        QString begin;
        QString end;
        int count;
        const char* error;
    };
    // Order 2 is dated January 12 and order 3 January 20, and both pass the filter of LARGE.
    // Ending on the 19th therefore leaves LARGE with order 2 alone. An end of day 20 plus .75,
    // which is 18:00, still finds order 3. An empty begin leaves the start open, but an empty end,
    // or an end before the begin, is an error.
    const Case cases[] = {
        {"DEFAULT", day(2024, 1, 1), day(2024, 1, 31), 3, ""},
        {"LARGE", day(2024, 1, 1), day(2024, 1, 31), 2, ""},
        {"LARGE", day(2024, 1, 1), day(2024, 1, 19), 1, ""},
        {"DEFAULT", day(2024, 1, 20), day(2024, 1, 20) + QStringLiteral(".75"), 1, ""},
        {"DEFAULT", QString(), day(2024, 1, 12), 2, ""},
        {"DEFAULT", day(2024, 1, 2), QString(), 0, "错误处理条件"},
        {"DEFAULT", day(2024, 1, 2), day(2024, 1, 1), 0, "错误处理条件"},
    };
    for (const Case& c : cases) {
        const Run r = run(QStringLiteral("PROCESSINFO"), QLatin1String(c.action), QString(),
                          {{QStringLiteral("asBeginDate"), c.begin}, {QStringLiteral("asEndDate"), c.end}});
        EXPECT_EQ(r.error, QString::fromUtf8(c.error)) << c.action << " " << c.begin.toStdString();
        if (!*c.error) {
            // Both numbers are the same because the action's filter already narrows the range:
            // LARGE over January reports 2 and 2, not 3 and 2. The second number would fall only
            // for orders whose status rules them out.
            EXPECT_EQ(r.messages, counts(c.count, c.count)) << c.action << " " << c.end.toStdString();
        }
    }
    // An end date that is no number must fail; the test leaves the wording of the error open.
    EXPECT_NE(run(QStringLiteral("PROCESSINFO"), QString(), QString(), {{QStringLiteral("asEndDate"), "x"}}).error,
              QString());
    // Information changed nothing; posting the large ones of January posts orders 2 and 3.
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order where estatus = 2")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_stock")), QStringLiteral("0"));
    // The ID list names order 1 while the dates cover January, and the run posts orders 2 and 3.
    // When both are given, the date range decides and the IDs are ignored.
    const Run r =
        run(QStringLiteral("Process"), QStringLiteral("LARGE"), QStringLiteral("1"),
            {{QStringLiteral("asBeginDate"), day(2024, 1, 1)}, {QStringLiteral("asEndDate"), day(2024, 1, 31)}});
    EXPECT_EQ(r.messages, counts(2, 2) << finished);
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order where estatus = 2 and orderid in (2, 3)")),
              QStringLiteral("2"));
    // Orders 2 and 3 differ in customer and store, so each gets a header of its own.
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_stock")), QStringLiteral("2"));
}

TEST_P(ASTranJZSample, AdaptersRunForTheirOperationAlsoOnInformation) {
    // Serves as a log: each time an adapter opens its dataset, one row is added here.
    exec(QStringLiteral("create table t_postevent (orders integer)"));
    // The dataset's PRESQL does the logging. It stores how many orders are posted at that moment,
    // which shows whether the adapter ran before or after the change of status.
    exec(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, "
                        "typecurver, createby, createtime, modifyby, modifytime, estatus) values (390, 2, 'PEVENT', "
                        "'PEVENT', ?, '', '6.1', 'test', '2024-01-02 09:00:00', 'test', '2024-01-02 09:00:00', 1)"),
         {PCVariant(QStringLiteral(
             "<ATTRIBUTE TYPE=\"DS\"><RETRIEVE><PRESQL>insert into t_postevent (orders) select count(*) from t_order "
             "where estatus = 2</PRESQL><SQL>select orderid from t_order where orderid = :orderid</SQL>"
             "<IDCOLS>orderid</IDCOLS><COLUMNS><COL CODE=\"orderid\" DBNAME=\"t_order.orderid\" DATATYPE=\"3\" "
             "NAME=\"ID\"/></COLUMNS><PARAMS><PARAM CODE=\"orderid\" DATATYPE=\"3\" NAME=\"ID\"/></PARAMS>"
             "</RETRIEVE></ATTRIBUTE>"))});
    // One adapter is bound to posting and one to un-posting, with blanks and lower case in the
    // operation codes to show that neither matters.
    editDefinition("ORDER", "POST", QStringLiteral("</TRANREQS>"),
                   QStringLiteral("</TRANREQS><ADAPTER CODE=\"POSTED\" DSERI=\".ORDER.PEVENT\" PARAMNAME=\"orderid\" "
                                  "OPERATION=\" JZ1 \"/><ADAPTER CODE=\"BACK\" DSERI=\".ORDER.PEVENT\" "
                                  "PARAMNAME=\"orderid\" OPERATION=\"jz0\"/>"));
    // The cases build on one another: Process leaves orders 2 and 3 posted for UNPROCESSINFO, and
    // the first UnProcess leaves nothing for the second.
    struct Case {
        const char* verb;
        const char* events; // the posted orders each event saw, in order
    };
    // The last run keeps no order (none is posted any more): its adapters see no key at all.
    const Case cases[] = {
        {"PROCESSINFO", "0,0"}, {"Process", "2,2"}, {"UNPROCESSINFO", "2,2"}, {"UnProcess", "0,0"}, {"UnProcess", ""}};
    // Two orders give two events, so only the adapter of the matching operation ran for each; both
    // adapters would give four. Process logs 2,2 and not 1,2, because the adapters start after all
    // orders have been updated.
    for (const Case& c : cases) {
        // Cleared before each run so that the events read below belong to this run alone.
        exec(QStringLiteral("delete from t_postevent"));
        EXPECT_EQ(run(QLatin1String(c.verb), QString(), QStringLiteral("2~3")).error, QString()) << c.verb;
        QStringList seen;
        ASQuery q(conn.get());
        // No ORDER BY is needed, since the events within one case all carry the same number.
        q.SQL = QStringLiteral("select orders from t_postevent");
        conn->openQuery(q);
        for (const QList<PCVariant>& row : q.Rows())
            seen.append(row.value(0).toString());
        EXPECT_EQ(seen.join(QLatin1Char(',')), QLatin1String(c.events)) << c.verb;
    }
}

TEST_P(ASTranJZSample, DirectCallsCheckTheirIDsAndBindTheUserName) {
    // The quote in O'Neil would end a text literal early if the name were pasted into the
    // statement, so this user shows that the name is bound as a parameter.
    auto quoted =
        std::make_shared<PCLoginSession>(QStringLiteral("QVDEMO"), QStringLiteral("S-Q"), QStringLiteral("9"),
                                         QStringLiteral("oneil"), QStringLiteral("O'Neil"), QString(), QString(),
                                         QString(), QString(), 0.0, 0.0, QString(), QString(), QString());
    // The session is attached to the connection's batch context, where the manager finds the
    // user's name, so it has to be set before the first call.
    ASBatchContext::of(conn.get()).setSession(quoted);
    conn->BeginTrans();
    ASTranMngrJZSvr manager(conn.get(), eri);
    EXPECT_EQ(errorText([&] { manager.Process(QString(), QString()); }), QStringLiteral("必须提供ID参数"));
    // Text after a number makes the whole list fail, although its first ID is valid.
    EXPECT_NE(errorText([&] { manager.Process(QString(), QStringLiteral("2~2;drop table t_order")); }),
              QStringLiteral("<no error>"));
    // Process returns the IDs it has posted, cleaned of blanks: " 2 ~3" comes back as 2~3.
    EXPECT_EQ(manager.Process(QString(), QStringLiteral(" 2 ~3")), QStringLiteral("2~3"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_order where jzr = 'O''Neil'")), QStringLiteral("2"));
    // A manager runs once per connection (its ID table stays with the connection).
    ASTranMngrJZSvr second(conn.get(), eri);
    // Order 1 was never posted, so only order 2 is taken back and returned.
    EXPECT_EQ(second.UnProcess(QStringLiteral("DEFAULT"), QStringLiteral("2~1")), QStringLiteral("2"));
    conn->RollbackTrans();
}

// An ID that is no whole number fails the command before anything changes, in every service that
// takes an ID list; rounded, "1.5" would name order 2.
TEST_P(ASTranJZSample, IDsThatAreNoWholeNumbersFailTheCommandAndChangeNothing) {
    const QString data = QStringLiteral("QVDEMO.ORDER.DATA");
    // Puts the columns the tested services could change, together with the detail and ledger
    // counts, into one text, so that a single comparison finds any change among them.
    const auto state = [&] {
        return rows(QStringLiteral("select orderid, estatus, lockstatus, closestatus, jzr from t_order order by "
                                   "orderid")) +
               QStringLiteral(" / ") + value(QStringLiteral("select count(*) from t_orderline")) +
               QStringLiteral(" / ") + value(QStringLiteral("select count(*) from t_stockline"));
    };
    const auto process = [&](const char* ids) {
        return run(QStringLiteral("Process"), QStringLiteral("DEFAULT"), QLatin1String(ids)).error;
    };
    // Each row gives the ID the error must name and the call that meets it. In "2~3.0" and "3~2.4"
    // a valid ID comes first, so the list has to be checked in full before any order is touched.
    // 3.0 is refused although its value is whole. The facade's own methods throw and need
    // errorText, while process already returns the error as text.
    const struct {
        const char* bad;
        std::function<QString()> call;
    } cases[] = {
        {"1.5", [&] { return process("1.5"); }},
        {"3.0", [&] { return process("2~3.0"); }},
        {"1.5", [&] { return errorText([&] { facade->DeleteRec(data, QString(), QStringLiteral("1.5")); }); }},
        {"2.4",
         [&] {
             return errorText(
                 [&] { facade->SetStatusOfIDs(data, QStringLiteral("3~2.4"), QStringLiteral("7"), QString()); });
         }},
        {"1e0",
         [&] {
             return errorText(
                 [&] { facade->SetLockStatusOfIDs(data, QStringLiteral("1e0"), QStringLiteral("TRUE"), QString()); });
         }},
        {"0x2",
         [&] {
             return errorText(
                 [&] { facade->SetCloseStatusOfIDs(data, QStringLiteral("0x2"), QStringLiteral("TRUE"), QString()); });
         }},
    };
    // Taken once before the loop, since no case may change anything; after a failure the later
    // cases would differ from it as well.
    const QString before = state();
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(), QStringLiteral("'%1' 不是有效的整数").arg(QLatin1String(c.bad))) << c.bad;
        EXPECT_EQ(state(), before) << c.bad;
    }
}

// The web front ends' entry points, each case on a manager of its own inside one transaction.
TEST_P(ASTranJZSample, RestfulEntryPointsPostAndAnswerTheLines) {
    const QString done = (counts(1, 1) << finished).join(QLatin1Char('~'));
    // The order of the cases matters, because order 3 goes back and forth between status 2 and 1
    // and the failing cases at the end must leave it at 1. ACTION may be missing or null. A blank
    // PARAM counts as no ID, and text that is not JSON is repeated at the end of the error.
    const struct {
        bool json;
        const char* op;
        const char* params;
        const char* status; // of order 3 afterwards
        QString answer;     // or the error
    } cases[] = {
        {true, " PROCESS ", R"({"PARAM":"3"})", "2", done},
        {false, "unprocess", "<R><ACTION> DEFAULT </ACTION><PARAM> 3 </PARAM></R>", "1", done},
        {false, " Process", "<R><PARAM>3</PARAM></R>", "2", done},
        {true, "UnProcess", R"({"ACTION":null,"PARAM":"3"})", "1", done},
        {false, "post", "<R><PARAM>3</PARAM></R>", "1", QStringLiteral("错误命令")},
        {false, "process", "<R><PARAM>  </PARAM></R>", "1", QStringLiteral("必须提供ID参数")},
        {true, "process", "{}", "1", QStringLiteral("必须提供ID参数")},
        {true, "process", "no json", "1", QStringLiteral("错误参数格式no json")},
    };
    conn->BeginTrans();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.params);
        ASTranMngrJZSvr manager(conn.get(), eri);
        QString answer;
        const QString error = errorText([&] {
            if (c.json) {
                // This local hides the fixture's value() inside the branch; the status check below
                // is outside it and calls the method again.
                Json::Value value;
                // If the call throws, neither this check nor the assignment after it is reached.
                // The answer stays empty and the error text is compared instead.
                EXPECT_EQ(manager.exeRestfulCommandJson(QLatin1String(c.op), QLatin1String(c.params), value), 1);
                answer = QString::fromStdString(value["value"].asString());
            } else {
                EXPECT_EQ(manager.exeRestfulCommand(QLatin1String(c.op), QLatin1String(c.params), answer), 1);
            }
        });
        // errorText returns "<no error>" when nothing was thrown. Only then is the answer
        // compared; otherwise the error is.
        EXPECT_EQ(error == QStringLiteral("<no error>") ? answer : error, c.answer);
        EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 3")), QLatin1String(c.status));
    }
    conn->RollbackTrans();
}

INSTANTIATE_TEST_SUITE_P(Engines, ASTranJZSample, QV_ENGINES);

// A save of the order's edit form posts the order when it is asked to, inside the save.
class ASTranJZAfterSave : public ASTranJZSample {};

TEST_P(ASTranJZAfterSave, SaveWithPostPostsTheSavedOrder) {
    struct Case {
        const char* id;
        bool post;
        const char* status;
    };
    // Order 2 is saved without posting and must stay at 1 with no ledger lines. Order 3 is saved
    // with posting and must reach 2 with its three lines.
    const Case cases[] = {{"2", false, "1"}, {"3", true, "2"}};
    for (const Case& c : cases) {
        ASEditSvr edit(conn.get(), QStringLiteral("QVDEMO.ORDER.EDIT"));
        edit.ActionCode = QStringLiteral("MODIFY");
        conn->BeginTrans();
        edit.Retrieve(QLatin1String(c.id));
        edit.Save(c.post);
        // Read before the commit, so the posting has to be complete when Save returns, within the
        // same transaction.
        EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = ") + QLatin1String(c.id)),
                  QLatin1String(c.status));
        EXPECT_EQ(value(QStringLiteral("select count(*) from t_stockline where ywid = ") + QLatin1String(c.id)),
                  QLatin1String(c.post ? "3" : "0"));
        conn->CommitTrans();
    }
}

TEST_P(ASTranJZAfterSave, AdaptersRunAfterTheSaveByTheirOperation) {
    exec(QStringLiteral("create table t_postevent (orders integer)"));
    // The PRESQL adds one fixed row each time the dataset is opened, so the row count equals the
    // number of adapter calls.
    exec(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, attributememo, "
                        "typecurver, createby, createtime, modifyby, modifytime, estatus) values (390, 2, 'PEVENT', "
                        "'PEVENT', ?, '', '6.1', 'test', '2024-01-02 09:00:00', 'test', '2024-01-02 09:00:00', 1)"),
         {PCVariant(QStringLiteral(
             "<ATTRIBUTE TYPE=\"DS\"><RETRIEVE><PRESQL>insert into t_postevent (orders) values (1)</PRESQL>"
             "<SQL>select orderid from t_order where orderid = :orderid</SQL><IDCOLS>orderid</IDCOLS><COLUMNS><COL "
             "CODE=\"orderid\" DBNAME=\"t_order.orderid\" DATATYPE=\"3\" NAME=\"ID\"/></COLUMNS><PARAMS><PARAM "
             "CODE=\"orderid\" DATATYPE=\"3\" NAME=\"ID\"/></PARAMS></RETRIEVE></ATTRIBUTE>"))});
    // Three adapters: every save, new documents only, changes of stored ones only; one whose key is empty.
    editDefinition("ORDER", "EDIT", QStringLiteral("</EDITDS>"),
                   QStringLiteral("<ADAPTER CODE=\"A\" DSERI=\".ORDER.PEVENT\" PARAMNAME=\"orderid\"/><ADAPTER "
                                  "CODE=\"B\" DSERI=\".ORDER.PEVENT\" PARAMNAME=\"orderid\" OPERATION=\" new \"/>"
                                  "<ADAPTER CODE=\"C\" DSERI=\".ORDER.PEVENT\" PARAMNAME=\"orderid\" "
                                  "OPERATION=\"Modify\" IDEXP=\"orderid\"/><ADAPTER CODE=\"D\" "
                                  "DSERI=\".ORDER.PEVENT\" PARAMNAME=\"orderid\" IDEXP=\"memo\"/></EDITDS>"));
    ASEditSvr edit(conn.get(), QStringLiteral("QVDEMO.ORDER.EDIT"));
    edit.ActionCode = QStringLiteral("MODIFY");
    conn->BeginTrans();
    edit.Retrieve(QStringLiteral("2"));
    // Saved without posting: these adapters belong to the save itself and must run all the same.
    edit.Save(false);
    // A and C ran; D's key (the order's empty memo) gave nothing.
    EXPECT_EQ(value(QStringLiteral("select count(*) from t_postevent")), QStringLiteral("2"));
    conn->RollbackTrans();
}

TEST_P(ASTranJZAfterSave, ANewOrdersAfterSaveEventStartsTheOrderFlow) {
    // An after-save adapter of the order's edit form for new documents whose event item fires
    // et:ORDER/SAVE for the saved order: the sample flow starts at S and its task T becomes active.
    editDefinition("ORDER", "EDIT", QStringLiteral("</EDITDS>"),
                   QStringLiteral("<ADAPTER CODE=\"W\" DSERI=\".ORDER.MSGHEAD\" DSALIAS=\"DEFAULT\" "
                                  "PARAMNAME=\"orderid\" OPERATION=\"NEW\" IDEXP=\"orderid\"><ITEM EVENT=\"SAVE\" "
                                  "IDEXP=\"orderid\"/></ADAPTER></EDITDS>"));
    // Counts the instances of flow 1 started for one order; the order's ID is compared as text.
    auto instancesOf = [&](const QString& id) {
        return value(QStringLiteral("select count(*) from s_wfFlowInst where flowid = 1 and tranid = '%1'").arg(id));
    };
    ASEditSvr edit(conn.get(), QStringLiteral("QVDEMO.ORDER.EDIT"));
    edit.ActionCode = QStringLiteral("NEW");
    conn->BeginTrans();
    edit.Retrieve(QStringLiteral("-1"));
    QVTable* head = edit.getDataSetByIndex(0)->getClientDS();
    head->append();
    // The customer is the only field the test fills in; the save has to supply the order's ID.
    head->fieldByName(u"customerid").setValue(2);
    head->post();
    edit.Save(false);
    // The new order is taken to have the highest ID. It is read in the still open transaction,
    // where the saved row is already visible.
    const QString id = value(QStringLiteral("select max(orderid) from t_order"));
    EXPECT_EQ(instancesOf(id), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_wfObjectInst oi, s_wfFlowInst fi where oi.flowinstid = "
                                   "fi.flowinstid and fi.tranid = '%1' and oi.flobjid = 2")
                        .arg(id)),
              QStringLiteral("1"));
    // A change of a stored order is no new document: no flow starts for it.
    ASEditSvr change(conn.get(), QStringLiteral("QVDEMO.ORDER.EDIT"));
    change.ActionCode = QStringLiteral("MODIFY");
    change.Retrieve(QStringLiteral("2"));
    change.Save(false);
    EXPECT_EQ(instancesOf(QStringLiteral("2")), QStringLiteral("0"));
    conn->RollbackTrans();
}

// A parameterized fixture needs an instantiation of its own; the one for ASTranJZSample does not
// cover this derived class, even though it inherits all its helpers.
INSTANTIATE_TEST_SUITE_P(Engines, ASTranJZAfterSave, QV_ENGINES);
