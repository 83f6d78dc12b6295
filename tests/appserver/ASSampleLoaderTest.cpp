#include "TestDatabases.h"

#include "appserver/sample/ASSampleLoader.h"
#include "platform/Exception.h"

#include <QFile>

#include <pugixml.hpp>

class ASSampleLoaderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The test's database exists already: the loader replaces it.
        ASSampleLoader::createDatabase(db->connectionText(), true);
        con = db->connect();
    }
    std::unique_ptr<ASDBConnection> con;
};

TEST_P(ASSampleLoaderTest, SampleRowsReadBack) {
    EXPECT_EQ(con->GetValue(QStringLiteral("select ename from s_entity where entityid = 0")),
              QStringLiteral("示例企业"));
    // With the customer lookup's three attributes, the rights manager's five, the order's record
    // operations and invoice data set the browser's order list, the order list page with its menu and the model
    // designer, the edit form's list of the customer's orders, the designer's own order data set, the order find
    // page and the order head's panel with its page, the order's processing service and posting requirement, and the
    // report entity's list and the order report, the order report page's data set, report and service, the entity
    // wizard's WIZDOC data; the administrators' role holds the ten record operations, the start view, the designer
    // and the posting too; the order's memo setting and the posting definition's run; the customers' processing
    // service and their exchange between account sets, granted to both roles; the customer's own edit
    // data set; the order form's tree, entry row, query row and own menu; the stock ledger's posting
    // definition TRAN that the entity wizard posts into; the lines' product lookup and its data set; the order form's
    // memo tab; the delivery note's data, head, lines and form and the order's transform into it with its source,
    // the administrators' role holding the transform and the form; the production tasks' data, list, edit form,
    // operation plan and its page, whose task form and plan both roles hold; the approval opinions' data,
    // list and edit definition with the order's opinion service and requirement, their three actions granted to both;
    // the order's audit panel, its records and its business lookup, the panel granted to the administrators;
    // the catalogue's data, record, tree, its folders' and items' forms and their multi-record editor, which the
    // administrators' role holds with both forms.
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from s_attribute")), QStringLiteral("101"));
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from s_roleaction where roleid = 1")),
              QStringLiteral("34"));
    EXPECT_EQ(con->GetValue(QStringLiteral("select ename from t_customer where ecode = 'C003'")),
              QStringLiteral("O'Neil Trading"));

    // A document: header and lines, amounts as numbers.
    con->RetrieveDS(QStringLiteral("select t_order.ecode, count(*) as n, sum(t_orderline.amount) as total from t_order "
                                   "join t_orderline on t_orderline.orderid = t_order.orderid "
                                   "group by t_order.ecode order by t_order.ecode"));
    ASQuery* q = con->Query();
    ASSERT_EQ(q->RecordCount(), 3);
    q->Last();
    EXPECT_EQ(q->AsString(QStringLiteral("ecode")), QStringLiteral("SO202401-0003"));
    EXPECT_EQ(q->AsString(QStringLiteral("n")), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("total")).toDouble(), 180.0);

    // Users: hashed passwords only; one user is barred from login.
    con->RetrieveDS(QStringLiteral("select ecode, loginpassword, loginstatus from s_employee order by employeeid"));
    ASSERT_EQ(q->RecordCount(), 6);
    for (q->First(); !q->Eof(); q->Next())
        EXPECT_TRUE(q->AsString(1).startsWith(QLatin1String("$pbkdf2-sha256$120000$"))) << q->AsString(0).toStdString();
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from s_employee where loginstatus = '1'")),
              QStringLiteral("5"));

    // Stored definitions are well-formed and name their sub data set.
    const QString def =
        con->GetValue(QStringLiteral("select attributedef from s_attribute a join s_entity e on "
                                     "e.entityid = a.entityid where e.ecode = 'ORDER' and a.ecode = 'DATA'"));
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(def.toUtf8().constData()));
    EXPECT_STREQ(doc.select_node("/ATTRIBUTE/RETRIEVE/SUBDS").node().attribute("ERI").value(), ".ORDER.LINES");
    EXPECT_EQ(con->GetValue(QStringLiteral("select currentvalue from s_serialnumber where sncode = '@MODEL_ATTID'")),
              QStringLiteral("10"));
}

TEST_P(ASSampleLoaderTest, StatementsOfEitherBranchRunOnTheSample) {
    const bool oracle = con->getIsOracle();
    // Meta directory: each branch's own statement.
    con->RetrieveDS(oracle ? QStringLiteral("SELECT ecode,  NVL(typecurver,'6.1') AS typecurver FROM s_entity")
                           : QStringLiteral(" SELECT ecode, typecurver = isnull(typecurver,'6.1') FROM s_entity "));
    EXPECT_EQ(con->Query()->RecordCount(), 14);
    EXPECT_EQ(con->Query()->AsString(QStringLiteral("typecurver")), QStringLiteral("6.1"));

    // Login-session row written and ended in the branch's form.
    const QString now = QLatin1Char('\'') + con->GetNowStr() + QLatin1Char('\'');
    con->BeginTrans();
    con->ExeSQL(
        oracle ? QStringLiteral(" insert into s_loginsession(sid,sessionid,userid,begintime,endtime,hostip,hostmac , "
                                "\t\t\thostname,sessioninfo) select INNERID.nextval,'S1',1,") +
                     now +
                     QStringLiteral(",null,'127.0.0.1','00-00','host','<SESSION/>' from dual where not exists "
                                    "( select 1 from  s_loginsession where sessionid='S1')")
               : QStringLiteral("  insert into s_loginsession(sessionid,userid,begintime,endtime,hostip,hostmac , "
                                "\t\t\thostname,sessioninfo) values ('S1',1,") +
                     now + QStringLiteral(",null,'127.0.0.1','00-00','host','<SESSION/>')"));
    con->ExeSQL((oracle ? QStringLiteral(" update s_loginsession set endtime = sysdate where  sessionid = ")
                        : QStringLiteral(" update s_loginsession set endtime = getdate() where  sessionid = ")) +
                QStringLiteral("'S1'"));
    con->CommitTrans();
    EXPECT_EQ(con->GetValue(QStringLiteral(
                  " select sessioninfo from s_loginsession where   endtime is null  and sessionid = 'S1'")),
              QString());
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from s_loginsession where endtime is not null")),
              QStringLiteral("1"));

    // A serial number in the SQL Server form, guarded insert first.
    con->ExeSQL(QStringLiteral("if not exists (select 1 from s_serialnumber where sncode='@ROLEID') insert into "
                               "s_serialnumber(sncode,currentvalue) values ('@ROLEID',1)"));
    con->ExeSQL(QStringLiteral(" update  s_serialnumber set currentvalue = currentvalue + 1 where sncode='@ROLEID'"));
    EXPECT_EQ(con->GetValue(QStringLiteral(" select currentvalue from s_serialnumber where sncode='@ROLEID'")),
              QStringLiteral("4"));

    // One script text with a temporary table, opened as one query (the edit marks do this).
    ASQuery marks;
    con->RetrieveDS(
        QStringLiteral(" create table #tmp_editlog(tranid bigint)  insert into #tmp_editlog (tranid) values (1) "
                       " insert into #tmp_editlog (tranid) values (3) select o.ecode from t_order o inner join "
                       "#tmp_editlog t on t.tranid = o.orderid order by o.ecode"),
        &marks);
    ASSERT_EQ(marks.RecordCount(), 2);
    EXPECT_EQ(marks.AsString(0), QStringLiteral("SO202401-0001"));

    // Select lists written as alias = column, with no variant for the other branch.
    con->RetrieveDS(QStringLiteral("select s_entity_ecode = s_entity.ecode, s_attribute_ecode = s_attribute.ecode, "
                                   "actionid = s_action.actionid from s_action, s_attribute, s_entity where "
                                   "s_action.attributeid = s_attribute.attributeid and s_entity.entityid = "
                                   "s_attribute.entityid order by s_entity.ecode, s_attribute.ecode, s_action.ecode"));
    // The catalogue's folder form's action comes first (CATALOG before CUSTOMER).
    EXPECT_EQ(con->Query()->RecordCount(), 49);
    EXPECT_EQ(con->Query()->AsString(QStringLiteral("s_attribute_ecode")), QStringLiteral("FOLDEREDIT"));
}

TEST_P(ASSampleLoaderTest, ExistingDatabaseIsKeptUnlessReplaced) {
    EXPECT_THROW(ASSampleLoader::createDatabase(db->connectionText(), false), Exception);
    con.reset();
    EXPECT_NO_THROW(ASSampleLoader::createDatabase(db->connectionText(), true));
}

INSTANTIATE_TEST_SUITE_P(Engines, ASSampleLoaderTest, QV_ENGINES);

// A run installation's deploy file: the enterprise's WS entry takes the deployment of its PR
// entry; nothing else of the file changes, bytes and encoding included.
TEST(ASSampleLoaderDeployFileTest, TheWebEntryTakesTheClientDeploymentAndNothingElseChanges) {
    QFile sample(QStringLiteral(QV_SOURCE_DIR "/samples/SET/QV.XML"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray sampleBytes = sample.readAll();
    const QByteArray utf8 = QByteArrayLiteral(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- <PR DEPLOY=\"OLD\"/> -->\n"
        "<ENTERPRISES><ENTERPRISE CODE=\"OTHER\"><PR DEPLOY=\"X\"/><WS DEPLOY=\"Y\"/></ENTERPRISE>\n"
        "  <ENTERPRISE CODE=\" qvdemo \" NAME=\"\xE7\xA4\xBA\xE4\xBE\x8B &amp; co\"><WS COMPRESS=\"TRUE\" "
        "DEPLOY=\"SERVER\"/><?note keep?><PR DEPLOY=\"LOCAL\"/><![CDATA[<raw>]]></ENTERPRISE></ENTERPRISES>\n");
    const struct {
        const char* name;
        QByteArray file;
        QByteArray expected;
    } cases[] = {
        // GB2312 with CR LF line ends and Chinese bytes; only QVDEMO's WS entry changes.
        {"sample", sampleBytes,
         QByteArray(sampleBytes)
             .replace("<WS DEPLOY=\"SERVER\" COMPRESS=\"TRUE\"/>", "<WS DEPLOY=\"LOCAL\" COMPRESS=\"TRUE\"/>")},
        // UTF-8 with its mark, a comment that looks like an entry, the entries the other way round,
        // an instruction, CDATA and an escape.
        {"utf-8", utf8, QByteArray(utf8).replace("DEPLOY=\"SERVER\"", "DEPLOY=\"LOCAL\"")},
        {"no web entry",
         QByteArrayLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO'><PR DEPLOY='L'/></ENTERPRISE></ENTERPRISES>"),
         QByteArrayLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO'><PR DEPLOY='L'/></ENTERPRISE></ENTERPRISES>")},
        {"no XML", QByteArrayLiteral("<ENTERPRISES><PR DEPLOY=\"L\"><WS DEPLOY=\"S\"/>"),
         QByteArrayLiteral("<ENTERPRISES><PR DEPLOY=\"L\"><WS DEPLOY=\"S\"/>")},
    };
    ASSERT_TRUE(sampleBytes.contains("<WS DEPLOY=\"SERVER\" COMPRESS=\"TRUE\"/>"));
    for (const auto& c : cases)
        EXPECT_EQ(ASSampleLoader::deployFileForRun(c.file, QStringLiteral("QVDEMO")), c.expected) << c.name;
}
