#include "TestDatabases.h"

#include "appserver/db/ASEngineForms.h"
#include "core/script/QVPCBaseScripTypeRegister.h"

#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"
#include "tests/TestErrors.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

const char* const kConnectError = " 数据库连接错误，请检查连接参数设置，在服务器QV.xml文件中。";

} // namespace

TEST(ASDBConnectionDialect, ChosenByProvider) {
    struct Case {
        const char* constr;
        const char* dialect;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=x", "MS"},
        {"Provider=SQLNCLI;Data Source=x", "MS"},
        {"Provider=SQLite;Data Source=x.db", "MS"},
        {"Provider=OraOLEDB.Oracle;Data Source=x", "OR"},
        {"Provider=MSDAORA.1;Data Source=x", "OR"},
        {"Provider=PostgreSQL;Host=h", "OR"},
        {"Provider=sqloledb.1;Data Source=x", "OR"},  // the test is case-sensitive
        {"Data Source=x;User ID=a", "OR"},            // no Provider item
        {"Provider =SQLOLEDB.1;Data Source=x", "OR"}, // blank before "=": no item named Provider
        {"provider=SQLOLEDB.1", "MS"},                // the item's name is found whatever its case
        {" Data Source=x ; PROVIDER=SQLite ", "MS"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ASDBConnection::DialectOfConnectionText(QString::fromUtf8(c.constr)), QLatin1String(c.dialect))
            << c.constr;
}

TEST(ASDBConnectionOpen, FailuresCarryTheDeployFileHintButNoSecrets) {
    const QString bad =
        errorText([] { ASDBConnection c(nullptr, QStringLiteral("Provider=SQLOLEDB.1;Password=s3cret"), 0, 0); });
    EXPECT_TRUE(bad.endsWith(QString::fromUtf8(kConnectError))) << bad.toStdString();
    EXPECT_FALSE(bad.contains(QLatin1String("s3cret")));

    // A PostgreSQL server that is not there: refused at once on a closed local port.
    const QString down = errorText([] {
        ASDBConnection c(
            nullptr, QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;User ID=u;Password=s3cret"),
            0, 0);
    });
    EXPECT_TRUE(down.endsWith(QString::fromUtf8(kConnectError))) << down.toStdString();
    EXPECT_FALSE(down.contains(QLatin1String("s3cret")));
    EXPECT_FALSE(down.contains(QLatin1String("Password")));
}

class ASDBConnectionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        con = db->connect();
        con->ExeSQL(QStringLiteral("create table t_emp (ecode varchar(20), ename varchar(40), n integer)"));
        con->ExeSQL(QStringLiteral("insert into t_emp (ecode, ename, n) values ('A01', '张三', 1)"));
        con->ExeSQL(QStringLiteral("insert into t_emp (ecode, ename, n) values ('A02', 'O''Brien', null)"));
    }
    std::unique_ptr<ASDBConnection> con;
};

TEST_P(ASDBConnectionTest, DialectOfTheEngines) {
    // SQLite takes the "MS" branch, PostgreSQL the "OR" branch.
    EXPECT_EQ(con->GetDBType(), GetParam() == TestEngine::SQLite ? QLatin1String("MS") : QLatin1String("OR"));
    EXPECT_EQ(con->getIsOracle(), GetParam() == TestEngine::PostgreSQL);
}

TEST_P(ASDBConnectionTest, GetValue) {
    EXPECT_EQ(con->GetValue(QStringLiteral("select ename from t_emp where ecode = 'A01'")), QStringLiteral("张三"));
    EXPECT_EQ(con->GetValue(QStringLiteral("select ename from t_emp where ecode = 'none'")), QString());
    EXPECT_EQ(con->GetValue(QStringLiteral("select n from t_emp where ecode = 'A02'")), QString());
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from t_emp")), QStringLiteral("2"));
    con->GetValue(QStringLiteral("select ecode, ename from t_emp order by ecode"));
    ASSERT_EQ(con->Query()->RecordCount(), 2);
    EXPECT_EQ(con->Query()->AsString(QStringLiteral("ENAME")), QStringLiteral("张三"));
}

// The field lists are "~" lists: names trimmed of blanks and control characters, any case; an
// empty name between separators is a name the result lacks.
TEST_P(ASDBConnectionTest, GetRSReadsItsFieldListsAsStringLists) {
    struct Case {
        const char* update;
        const char* where;
        const char* inUpdate; // the flagged fields, "" when the call fails
        const char* inWhere;
        const char* error; // part of the message, nullptr when the call succeeds
    };
    const Case cases[] = {
        {" ename ~n ", "\tecode\r\n", "ename,n", "ecode", nullptr},
        {"ENAME", "Ecode ~ n", "ename", "ecode,n", nullptr},
        {"", "   ", "", "", nullptr},
        {"\t", "", "", "", nullptr},
        {"ename~~n", "", "", "", "Field '' not found"},
        {"ename ~ ", "", "", "", "Field '' not found"},
        {"", "~", "", "", "Field '' not found"},
        {"ename", "e code", "", "", "Field 'e code' not found"},
    };
    const QString sql = QStringLiteral("select ecode, ename, n from t_emp order by ecode");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.update) + " | " + c.where);
        QVTable ds;
        const QString error =
            errorOf([&] { con->GetRS(sql, QString::fromUtf8(c.update), QString::fromUtf8(c.where), ds); });
        if (c.error) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        QStringList updated, keyed;
        for (const QString& name : ds.fieldNames()) {
            if (ds.fieldByName(name).inUpdate())
                updated << name;
            if (ds.fieldByName(name).inWhere())
                keyed << name;
        }
        EXPECT_EQ(updated.join(u','), QString::fromUtf8(c.inUpdate));
        EXPECT_EQ(keyed.join(u','), QString::fromUtf8(c.inWhere));
    }
}

TEST_P(ASDBConnectionTest, GetRSFillsAClientDataSetWithProviderFlags) {
    QVTable ds;
    con->GetRS(QStringLiteral("select ecode, ename, n from t_emp order by ecode"), QStringLiteral("ename ~ n"),
               QStringLiteral("ecode"), ds);
    ASSERT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.fieldByName(u"ename").asString(), QStringLiteral("张三"));
    EXPECT_TRUE(ds.fieldByName(u"ecode").inWhere());
    EXPECT_FALSE(ds.fieldByName(u"ecode").inUpdate());
    EXPECT_TRUE(ds.fieldByName(u"ename").inUpdate());
    EXPECT_FALSE(ds.fieldByName(u"ename").inWhere());
    EXPECT_TRUE(ds.fieldByName(u"n").inUpdate());
    EXPECT_FALSE(ds.fieldByName(u"n").readOnly());
    ds.last();
    EXPECT_TRUE(ds.fieldByName(u"n").isNull());

    // A listed name the result lacks, or a bad statement: the message and the statement, whatever the flag.
    const QString sql = QStringLiteral("select ecode from t_emp");
    const QString missing = errorText([&] { con->GetRS(sql, QStringLiteral("nope"), QString(), ds); });
    EXPECT_TRUE(missing.endsWith(QStringLiteral(" sql 如下:") + sql)) << missing.toStdString();
    EXPECT_TRUE(missing.contains(QLatin1String("nope")));

    // The row limit bounds the client data set.
    auto limited = db->connect(1, 0);
    limited->GetRS(QStringLiteral("select ecode from t_emp"), QString(), QString(), ds);
    EXPECT_EQ(ds.recordCount(), 1);
    QVTable t;
    limited->RetrieveDS(QStringLiteral("select ecode, n from t_emp where n = ?"), t, {PCVariant(1)});
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.fieldByName(u"ecode").asString(), QStringLiteral("A01"));
}

TEST_P(ASDBConnectionTest, BinaryColumnsKeepTheirBytes) {
    // Bytes that are no UTF-8, in the first row (read through the driver) and a later one (read
    // straight from the engine where it can).
    const bool pg = GetParam() == TestEngine::PostgreSQL;
    con->ExeSQL(QStringLiteral("create table t_bin (id integer, content %1)").arg(pg ? "bytea" : "blob"));
    const QString bytes = pg ? QStringLiteral("decode('00ff80c3', 'hex')") : QStringLiteral("X'00FF80C3'");
    con->ExeSQL(QStringLiteral("insert into t_bin (id, content) values (1, %1), (2, null), (3, %1)").arg(bytes));
    QVTable ds;
    con->GetRS(QStringLiteral("select id, content from t_bin order by id"), QString(), QString(), ds);
    ASSERT_EQ(ds.recordCount(), 3);
    EXPECT_TRUE(ds.fieldByName(u"content").isBlob());
    QStringList seen;
    for (ds.first(); !ds.eof(); ds.next()) {
        const QVField& content = ds.fieldByName(u"content");
        seen << (content.isNull() ? QStringLiteral("<null>") : QString::fromLatin1(content.asBytes().toHex()));
    }
    EXPECT_EQ(seen, (QStringList{"00ff80c3", "<null>", "00ff80c3"}));
}

TEST_P(ASDBConnectionTest, FieldsCarryTheSystemTypeCodes) {
    con->ExeSQL(QStringLiteral("create table t_types (i integer, s varchar(20), d numeric(18,2), t timestamp)"));
    con->ExeSQL(QStringLiteral("insert into t_types values (1, 'x', 2.5, '2024-01-02 03:04:05')"));
    con->RetrieveDS(QStringLiteral("select i, s, d from t_types"));
    const ASQuery* q = con->Query();
    ASSERT_EQ(q->FieldCount(), 3);
    EXPECT_TRUE(q->Field(0).dataType == 3 || q->Field(0).dataType == 25);
    EXPECT_EQ(q->Field(1).dataType, 1);
    EXPECT_EQ(q->Field(2).dataType, 6); // numeric arrives as a float field
    EXPECT_DOUBLE_EQ(q->Value(2).toDouble(), 2.5);
}

TEST_P(ASDBConnectionTest, ValuesAreBound) {
    const QString tricky = QStringLiteral("x'); drop table t_emp; --");
    con->ExeSQL(QStringLiteral("insert into t_emp (ecode, ename, n) values (?, ?, ?)"),
                {PCVariant(QStringLiteral("B01")), PCVariant(tricky), PCVariant(7)});
    EXPECT_EQ(con->GetValue(QStringLiteral("select ename from t_emp where ecode = ? and n = ?"),
                            {PCVariant(QStringLiteral("B01")), PCVariant(7)}),
              tricky);
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from t_emp")), QStringLiteral("3"));
    // A question mark inside a literal is no parameter.
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from t_emp where ename <> 'a?b' and ecode = ?"),
                            {PCVariant(QStringLiteral("B01"))}),
              QStringLiteral("1"));
    // Date-times go in bound and come back as the system writes them, on both engines.
    con->ExeSQL(QStringLiteral("create table t_when (id integer, at timestamp)"));
    double serial = 0;
    ASSERT_TRUE(qv::parseDateTime(QStringLiteral("2024-03-05 06:07:08"), serial));
    con->ExeSQL(QStringLiteral("insert into t_when (id, at) values (?, ?)"),
                {PCVariant(1), PCVariant::dateTime(serial)});
    EXPECT_EQ(con->GetValue(QStringLiteral("select at from t_when where id = 1")),
              QStringLiteral("2024-03-05 06:07:08"));
    con->ExeSQL(QStringLiteral("insert into t_when (id, at) values (?, ?)"), {PCVariant(2), PCVariant::null()});
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from t_when where at is null")), QStringLiteral("1"));
}

TEST_P(ASDBConnectionTest, StatementsWithValuesRunAgainAfterFailuresAndTableChanges) {
    // The same texts run many times on one connection, inside a transaction as batches do.
    con->BeginTrans();
    const QString insert = QStringLiteral("insert into t_key (id, v) values (?, ?)");
    const QString read = QStringLiteral("select v from t_key where id = ?");
    con->ExeSQL(QStringLiteral("create table t_key (id integer primary key, v varchar(20))"));
    con->ExeSQL(insert, {PCVariant(1), PCVariant(QStringLiteral("a"))});
    EXPECT_FALSE(errorOf([&] { con->ExeSQL(insert, {PCVariant(1), PCVariant(QStringLiteral("b"))}); }).isEmpty());
    con->ExeSQL(insert, {PCVariant(2), PCVariant(QStringLiteral("b"))});
    EXPECT_EQ(con->GetValue(read, {PCVariant(2)}), QStringLiteral("b"));
    // The table made again with other columns: the same text reads the new table.
    con->ExeSQL(QStringLiteral("drop table t_key"));
    con->ExeSQL(QStringLiteral("create table t_key (id integer, w integer, v varchar(20))"));
    con->ExeSQL(QStringLiteral("insert into t_key (id, w, v) values (2, 5, 'c')"));
    EXPECT_EQ(con->GetValue(read, {PCVariant(2)}), QStringLiteral("c"));
    // A text that fails to prepare fails again, and its neighbours still run.
    const QString broken = QStringLiteral("select nosuch from t_key where id = ?");
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(errorOf([&] { con->GetValue(broken, {PCVariant(2)}); }).isEmpty());
    EXPECT_EQ(con->GetValue(read, {PCVariant(2)}), QStringLiteral("c"));
    con->CommitTrans();
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from t_key")), QStringLiteral("1"));
}

TEST_P(ASDBConnectionTest, ConcurrentBatchesQueueInsteadOfFailing) {
    con.reset();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            try {
                auto c = db->connect();
                for (int i = 0; i < 15; ++i) {
                    c->BeginTrans();
                    c->ExeSQL(QStringLiteral("insert into t_emp (ecode, n) values (?, ?)"),
                              {PCVariant(QStringLiteral("T%1").arg(t)), PCVariant(i)});
                    c->GetValue(QStringLiteral("select count(*) from t_emp"));
                    c->ExeSQL(QStringLiteral("update t_emp set n = n + 1 where ecode = 'A01'"));
                    c->CommitTrans();
                }
            } catch (const Exception& e) {
                ADD_FAILURE() << e.message().toStdString();
                ++failures;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    auto c = db->connect();
    EXPECT_EQ(c->GetValue(QStringLiteral("select count(*) from t_emp where ecode like 'T%'")), QStringLiteral("60"));
    EXPECT_EQ(c->GetValue(QStringLiteral("select n from t_emp where ecode = 'A01'")), QStringLiteral("61"));
}

TEST_P(ASDBConnectionTest, GetValuesWritesRowsAsXml) {
    const QString xml =
        con->GetValues(QStringLiteral("select ecode, ename from t_emp order by ecode"), QString(), QString());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(xml.toUtf8().constData()));
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "DATA");
    std::vector<pugi::xml_node> recs;
    for (pugi::xml_node r : root.children())
        recs.push_back(r);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_STREQ(recs[0].name(), "REC");
    EXPECT_STREQ(recs[0].child("ecode").text().get(), "A01");
    EXPECT_EQ(QString::fromUtf8(recs[0].child("ename").text().get()), QStringLiteral("张三"));
    EXPECT_STREQ(recs[1].child("ename").text().get(), "O'Brien");

    const QString named = con->GetValues(QStringLiteral("select ecode from t_emp where 1 = 0"), QStringLiteral(" R "),
                                         QStringLiteral(" ROWS "));
    ASSERT_TRUE(doc.load_string(named.toUtf8().constData()));
    EXPECT_STREQ(doc.document_element().name(), "ROWS");
    EXPECT_TRUE(doc.document_element().first_child().empty());
}

TEST_P(ASDBConnectionTest, ErrorsInDebugFormCarryTheStatement) {
    const QString bad = QStringLiteral("update no_such_table set a = 1");
    const QString plain = errorText([&] { con->ExeSQL(bad); });
    EXPECT_FALSE(plain.contains(QLatin1String(" sql 为"))) << plain.toStdString();
    EXPECT_FALSE(plain.isEmpty());
    con->IsDebug = true;
    const QString debug = errorText([&] { con->ExeSQL(bad); });
    EXPECT_EQ(debug, plain + QStringLiteral(" sql 为") + bad);

    ASQuery q;
    const QString badSelect = QStringLiteral("select * from no_such_table");
    const QString withSql = errorText([&] { con->RetrieveDS(badSelect, &q); });
    EXPECT_TRUE(withSql.endsWith(QStringLiteral(" ") + badSelect)) << withSql.toStdString();
    con->IsDebug = false;
    EXPECT_FALSE(errorText([&] { con->RetrieveDS(badSelect, &q); }).contains(badSelect));
    // ExeSQLInTran passes the error on unchanged, whatever the flag.
    con->IsDebug = true;
    EXPECT_EQ(errorText([&] { con->ExeSQLInTran(bad); }), plain);
}

TEST_P(ASDBConnectionTest, RowLimitBoundsQueriesButNotStatements) {
    con->BeginTrans();
    for (int i = 0; i < 150; ++i)
        con->ExeSQL(QStringLiteral("insert into t_emp (ecode, n) values (?, ?)"),
                    {PCVariant(QStringLiteral("R")), PCVariant(i)});
    con->CommitTrans();
    auto limited = db->connect(100, 0);
    // The rows users retrieve: into a client data set or a query of the caller.
    QVTable client;
    limited->GetRS(QStringLiteral("select n from t_emp where ecode = 'R'"), QString(), QString(), client);
    EXPECT_EQ(client.recordCount(), 100);
    ASQuery q;
    limited->RetrieveDS(QStringLiteral("select n from t_emp where ecode = 'R'"), &q);
    EXPECT_EQ(q.RecordCount(), 100);
    // The connection's own query serves the server's reads (definitions, rights): every row.
    limited->RetrieveDS(QStringLiteral("select n from t_emp where ecode = 'R'"));
    EXPECT_EQ(limited->Query()->RecordCount(), 150);
    EXPECT_EQ(limited->ExeSQL(QStringLiteral("update t_emp set ename = 'x' where ecode = 'R'")), 150);
    auto unlimited = db->connect(0, 0);
    unlimited->RetrieveDS(QStringLiteral("select n from t_emp where ecode = 'R'"));
    EXPECT_EQ(unlimited->Query()->RecordCount(), 150);
}

TEST_P(ASDBConnectionTest, TimeLimitStopsALongStatement) {
    auto limited = db->connect(0, 1);
    const QString slow =
        GetParam() == TestEngine::SQLite
            ? QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000000) "
                             "select count(*) from c")
            : QStringLiteral("select pg_sleep(5)");
    const auto start = std::chrono::steady_clock::now();
    const QString msg = errorText([&] { limited->GetValue(slow); });
    const auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(msg, QStringLiteral("<no error>"));
    EXPECT_LT(secs, 4.0);
    // The connection is usable afterwards.
    EXPECT_EQ(limited->GetValue(QStringLiteral("select count(*) from t_emp")), QStringLiteral("2"));
}

TEST_P(ASDBConnectionTest, CommitKeepsAndRollbackDiscards) {
    auto other = db->connect();
    EXPECT_EQ(con->BeginTrans(), 1);
    con->ExeSQL(QStringLiteral("insert into t_emp (ecode) values ('C1')"));
    con->CommitTrans();
    EXPECT_EQ(other->GetValue(QStringLiteral("select count(*) from t_emp where ecode = 'C1'")), QStringLiteral("1"));

    con->BeginTrans();
    con->ExeSQL(QStringLiteral("insert into t_emp (ecode) values ('C2')"));
    // A failing statement leaves the transaction usable, as on the server the batches were written for.
    EXPECT_THROW(con->ExeSQL(QStringLiteral("insert into no_such_table values (1)")), Exception);
    con->ExeSQL(QStringLiteral("insert into t_emp (ecode) values ('C3')"));
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from t_emp where ecode in ('C2','C3')")),
              QStringLiteral("2"));
    con->RollbackTrans();
    EXPECT_EQ(other->GetValue(QStringLiteral("select count(*) from t_emp where ecode in ('C2','C3')")),
              QStringLiteral("0"));

    // Nested levels: the inner rollback undoes only its own work.
    con->BeginTrans();
    con->ExeSQL(QStringLiteral("insert into t_emp (ecode) values ('D1')"));
    EXPECT_EQ(con->BeginTrans(), 2);
    con->ExeSQL(QStringLiteral("insert into t_emp (ecode) values ('D2')"));
    con->RollbackTrans();
    con->CommitTrans();
    EXPECT_EQ(other->GetValue(QStringLiteral("select count(*) from t_emp where ecode like 'D%'")), QStringLiteral("1"));
    EXPECT_THROW(con->CommitTrans(), Exception);
}

// Steps of one connection: "B" begins (a level inside a transaction), "b" begins a read
// transaction, "C" commits, "R" rolls back, "+X" inserts the code X, "!" runs a failing statement,
// "?" reads, "x" runs a failing read. What another connection then sees, and whether the
// connection still serves a batch.
TEST_P(ASDBConnectionTest, TransactionsKeepWhatTheirStepsCommit) {
    struct Case {
        const char* steps;
        const char* committed;
    };
    const Case cases[] = {
        {"B C", ""},
        {"B R", ""},
        {"b ? C", ""},
        {"B ? R", ""},
        {"B ! +S1 C", "S1"},
        {"B +S1 ! ! +S2 C", "S1 S2"},
        {"B +S1 B ! +S2 C ! C", "S1 S2"},
        {"B +S1 B +S2 ! R +S3 C", "S1 S3"},
        {"B +S1 B B +S2 R +S3 C ! C", "S1 S3"},
        {"B B C +S1 B R C", "S1"},
        {"B +S1 ! B +S2 ! R R", ""},
        {"B", ""},
        {"B +S1", ""},
        // A read transaction that writes after its reads keeps or undoes the writes whole.
        {"b ? +S1 R", ""},
        {"b ? ? +S1 ! ? +S2 C", "S1 S2"},
        {"b ? +S1 x ? R", ""},
        {"b x ? x +S1 C", "S1"},
        {"b ? B +S1 R +S2 C", "S2"},
        {"b ? b +S1 C R", ""},
        {"b ? C b +S1 R", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        {
            auto own = db->connect();
            for (const QString& step : QString::fromLatin1(c.steps).split(QLatin1Char(' '))) {
                if (step == QLatin1String("B"))
                    own->BeginTrans();
                else if (step == QLatin1String("b"))
                    own->BeginReadTrans();
                else if (step == QLatin1String("C"))
                    own->CommitTrans();
                else if (step == QLatin1String("R"))
                    own->RollbackTrans();
                else if (step == QLatin1String("!"))
                    EXPECT_THROW(own->ExeSQL(QStringLiteral("insert into no_such_table values (1)")), Exception);
                else if (step == QLatin1String("?"))
                    EXPECT_EQ(own->GetValue(QStringLiteral("select ename from t_emp where ecode = 'A01'")),
                              QStringLiteral("张三"));
                else if (step == QLatin1String("x"))
                    EXPECT_THROW(
                        own->GetValue(QStringLiteral("select v from no_such_table where v = ?"), {PCVariant(1)}),
                        Exception);
                else
                    own->ExeSQL(QStringLiteral("insert into t_emp (ecode) values (?)"), {PCVariant(step.mid(1))});
            }
            EXPECT_EQ(own->TransLevel() > 0, QString::fromLatin1(c.steps) == QLatin1String("B") ||
                                                 QString::fromLatin1(c.steps) == QLatin1String("B +S1"));
        }
        QStringList codes;
        auto other = db->connect();
        other->RetrieveDS(QStringLiteral("select ecode from t_emp where ecode like 'S%' order by ecode"));
        for (ASQuery* q = other->Query(); !q->Eof(); q->Next())
            codes << q->AsString(0);
        EXPECT_EQ(codes.join(QLatin1Char(' ')), QString::fromLatin1(c.committed));
        // The pooled connection serves the next batch.
        other->BeginTrans();
        other->ExeSQL(QStringLiteral("delete from t_emp where ecode like 'S%'"));
        other->CommitTrans();
    }
}
TEST_P(ASDBConnectionTest, AReadTransactionRunsBesideAWriter) {
    const bool fileEngine = GetParam() == TestEngine::SQLite;
    con->BeginTrans();
    con->ExeSQL(QStringLiteral("insert into t_emp (ecode) values ('W1')"));

    // The open writer neither holds the reader back nor shows its row.
    auto reader = db->connect();
    EXPECT_EQ(reader->BeginReadTrans(), 1);
    EXPECT_EQ(reader->GetValue(QStringLiteral("select count(*) from t_emp")), QStringLiteral("2"));
    EXPECT_FALSE(reader->LostWriteRace());
    // Writing beside the writer: the file engine refuses at once and says why.
    bool refused = false;
    try {
        reader->ExeSQL(QStringLiteral("insert into t_emp (ecode) values ('R1')"));
    } catch (const Exception&) {
        refused = true;
    }
    EXPECT_EQ(refused, fileEngine);
    EXPECT_EQ(reader->LostWriteRace(), fileEngine);
    reader->RollbackTrans();
    con->CommitTrans();

    // With no writer beside it, a read transaction may write after all; the next one starts clean.
    EXPECT_EQ(reader->BeginReadTrans(), 1);
    EXPECT_FALSE(reader->LostWriteRace());
    EXPECT_EQ(reader->GetValue(QStringLiteral("select count(*) from t_emp")), QStringLiteral("3"));
    reader->ExeSQL(QStringLiteral("insert into t_emp (ecode) values ('R2')"));
    EXPECT_EQ(reader->BeginReadTrans(), 2);
    reader->CommitTrans();
    reader->CommitTrans();
    EXPECT_FALSE(reader->LostWriteRace());
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from t_emp where ecode in ('W1', 'R2')")),
              QStringLiteral("2"));
}

// Which statements a read transaction may run on their own: only those that neither lock, fill
// a table nor call what may write.
TEST_P(ASDBConnectionTest, OnlyPlainQueriesCountAsReadsAlone) {
    const struct {
        const char* sql;
        bool onlyReads;
    } cases[] = {
        {"select count(*) from t_emp where ecode = ?", true},
        {"  SELECT upper(ename), coalesce(n, 0) FROM t_emp WHERE ecode IN (select ecode from t_emp)", true},
        {"select getdate()", true},
        {"select ecode from t_emp for update", false},
        {"select ecode into t_copy from t_emp", false},
        {"select qv_writes(?)", false},
        {"select \"qv writes\"(1)", false},
        {"select nextval('s_seq')", false},
        {"with w as (select 1 as v) select v from w", false},
        {"insert into t_emp (ecode) values ('X')", false},
        {"update t_emp set n = 1", false},
    };
    for (const auto& c : cases) {
        const QList<ASEngineStatement> forms = ASEngineForms::make(con->Dialect(), QString::fromUtf8(c.sql));
        ASSERT_FALSE(forms.isEmpty()) << c.sql;
        EXPECT_EQ(std::all_of(forms.cbegin(), forms.cend(), [](const ASEngineStatement& e) { return e.onlyReads; }),
                  c.onlyReads)
            << c.sql;
    }
}

// A read transaction that calls a function of the database keeps or undoes what the function
// wrote with the transaction.
TEST_P(ASDBConnectionTest, AReadTransactionOwnsWhatAFunctionItCallsWrites) {
    if (GetParam() != TestEngine::PostgreSQL)
        GTEST_SKIP() << "the file engine has no functions of the database";
    con->ExeSQL(QStringLiteral("create function qv_writes(c varchar) returns integer as "
                               "'insert into t_emp (ecode) values (c) returning 1' language sql"));
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "roll back");
        auto own = db->connect();
        own->BeginReadTrans();
        EXPECT_EQ(own->GetValue(QStringLiteral("select count(*) from t_emp where ecode = 'A01'")), QStringLiteral("1"));
        EXPECT_EQ(own->GetValue(QStringLiteral("select qv_writes(?)"), {PCVariant(QStringLiteral("F1"))}),
                  QStringLiteral("1"));
        if (commit)
            own->CommitTrans();
        else
            own->RollbackTrans();
        EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from t_emp where ecode = 'F1'")),
                  commit ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

// A transaction that has run nothing yet holds nothing: another batch of the same thread writes
// and commits beside it (it would wait for the lock and fail if the begun one held it), and the
// first one's statements see that write and then write themselves.
TEST_P(ASDBConnectionTest, ATransactionHoldsTheWriterFromItsFirstStatementOn) {
    auto other = db->connect();
    con->BeginTrans();
    other->BeginTrans();
    other->ExeSQL(QStringLiteral("update t_emp set n = 5 where ecode = 'A01'"));
    other->CommitTrans();
    EXPECT_EQ(con->GetValue(QStringLiteral("select n from t_emp where ecode = 'A01'")), QStringLiteral("5"));
    con->ExeSQL(QStringLiteral("update t_emp set n = n + 1 where ecode = 'A01'"));
    // Now it holds the writer: a nested level and a rollback of it keep it.
    EXPECT_EQ(con->BeginTrans(), 2);
    con->ExeSQL(QStringLiteral("insert into t_emp (ecode) values ('L2')"));
    con->RollbackTrans();
    con->CommitTrans();
    EXPECT_EQ(other->GetValue(QStringLiteral("select n from t_emp where ecode = 'A01'")), QStringLiteral("6"));
    EXPECT_EQ(other->GetValue(QStringLiteral("select count(*) from t_emp where ecode = 'L2'")), QStringLiteral("0"));
    // Transactions that end without a statement, at one level or two, leave the writer free.
    for (const bool commit : {true, false}) {
        con->BeginTrans();
        con->BeginTrans();
        con->CommitTrans();
        commit ? con->CommitTrans() : con->RollbackTrans();
        other->BeginTrans();
        other->ExeSQL(QStringLiteral("update t_emp set n = n + 1 where ecode = 'A01'"));
        other->CommitTrans();
    }
    EXPECT_EQ(con->GetValue(QStringLiteral("select n from t_emp where ecode = 'A01'")), QStringLiteral("8"));
}

// Batches that read a value and write what they worked out from it, on several threads at once:
// on the file engine the one writer keeps each such batch whole, so no increment is lost.
TEST_P(ASDBConnectionTest, ReadThenWriteBatchesLoseNoUpdate) {
    if (GetParam() != TestEngine::SQLite)
        GTEST_SKIP() << "a server's default isolation lets two readers see the same value";
    con.reset();
    constexpr int kThreads = 6, kBatches = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            try {
                auto c = db->connect();
                for (int i = 0; i < kBatches; ++i) {
                    c->BeginTrans();
                    const int n = c->GetValue(QStringLiteral("select n from t_emp where ecode = 'A01'")).toInt();
                    c->ExeSQL(QStringLiteral("update t_emp set n = ? where ecode = 'A01'"), {PCVariant(n + 1)});
                    c->CommitTrans();
                }
            } catch (const Exception& e) {
                ADD_FAILURE() << e.message().toStdString();
            }
        });
    for (auto& th : threads)
        th.join();
    auto c = db->connect();
    EXPECT_EQ(c->GetValue(QStringLiteral("select n from t_emp where ecode = 'A01'")),
              QString::number(1 + kThreads * kBatches));
}

TEST_P(ASDBConnectionTest, GoBatchesCommitEachAndIgnoreQuotedGo) {
    auto other = db->connect();
    con->BeginTrans();
    con->ExeSQLWidthSyntaxAnalysis(QStringLiteral("insert into t_emp (ecode, ename) values ('G1', 'let''s\nGO\nhome')\n"
                                                  "go\n"
                                                  "insert into t_emp (ecode, ename) values ('G2', 'GO')"));
    // The first batch is committed; the second waits in the transaction begun at GO.
    EXPECT_EQ(con->TransLevel(), 1);
    EXPECT_EQ(other->GetValue(QStringLiteral("select count(*) from t_emp where ecode like 'G%'")), QStringLiteral("1"));
    EXPECT_EQ(other->GetValue(QStringLiteral("select ename from t_emp where ecode = 'G1'")),
              QStringLiteral("let's\nGO\nhome"));
    con->RollbackTrans();
    EXPECT_EQ(other->GetValue(QStringLiteral("select count(*) from t_emp where ecode like 'G%'")), QStringLiteral("1"));

    // Only GO: nothing runs, one commit.
    con->BeginTrans();
    con->ExeSQL(QStringLiteral("insert into t_emp (ecode) values ('G3')"));
    con->ExeSQLWidthSyntaxAnalysis(QStringLiteral("GO"));
    con->RollbackTrans();
    EXPECT_EQ(other->GetValue(QStringLiteral("select count(*) from t_emp where ecode = 'G3'")), QStringLiteral("1"));

    // :ENTITYID becomes the data service's entity ID.
    con->BeginTrans();
    con->ExeSQLWidthSyntaxAnalysis(QStringLiteral("update t_emp set n = :ENTITYID where ecode = 'G3'"), 12);
    con->CommitTrans();
    EXPECT_EQ(con->GetValue(QStringLiteral("select n from t_emp where ecode = 'G3'")), QStringLiteral("12"));
}

TEST_P(ASDBConnectionTest, ServerTime) {
    const QDateTime now = con->GetNow();
    EXPECT_LE(qAbs(now.secsTo(QDateTime::currentDateTime())), 5);
    // The serial is the wall clock's, as the local date-time's.
    EXPECT_LE(qAbs(con->GetNowSerial() - qv::toSerial(QDateTime::currentDateTime())) * 86400, 5);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"))
                    .match(con->GetNowStr())
                    .hasMatch())
        << con->GetNowStr().toStdString();
}

TEST_P(ASDBConnectionTest, IdentifiersAreCheckedAndQuoted) {
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from ") + con->QuoteName(QStringLiteral("T_EMP"))),
              QStringLiteral("2"));
    EXPECT_THROW(con->QuoteName(QStringLiteral("t_emp; drop table t_emp")), Exception);
    EXPECT_THROW(con->QuoteName(QStringLiteral("1abc")), Exception);
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDBConnectionTest, QV_ENGINES);

TEST(ASDBConnectionOpen, RelativeSQLiteFileIsUnderTheInstallationFolder) {
    QTemporaryDir home;
    const QByteArray old = qgetenv("QV_HOME");
    const QByteArray oldReg = qgetenv("QV_REGISTRY");
    qputenv("QV_HOME", home.path().toLocal8Bit());
    qputenv("QV_REGISTRY", home.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    {
        ASDBConnection c(nullptr, QStringLiteral("Provider=SQLite;Data Source=data/rel.db"), 0, 0);
        c.ExeSQL(QStringLiteral("create table t (a integer)"));
    }
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("data/rel.db"))));
    old.isNull() ? qunsetenv("QV_HOME") : qputenv("QV_HOME", old);
    oldReg.isNull() ? qunsetenv("QV_REGISTRY") : qputenv("QV_REGISTRY", oldReg);
}

// Server scripts rely on the platform's enumerations and date forms from the first connection on.
TEST_P(ASDBConnectionTest, OpeningAConnectionInstallsTheScriptTypeRegister) {
    auto c = db->connect();
    EXPECT_NE(globleVariableQVPCBaseScripTypeRegister.Ptr(), nullptr);
}
