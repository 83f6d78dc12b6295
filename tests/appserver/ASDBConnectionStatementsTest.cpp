// Statements kept by a pooled connection across batches, and rows streamed from a query into a
// table: both must give what a statement prepared for one run and rows read through the driver
// give.
#include "TestDatabases.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASDBManager.h"
#include "platform/Exception.h"
#include "platform/PCVariantQt.h"
#include "platform/QVDateTime.h"
#include "platform/QVTable.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>

namespace {

class ASDBConnectionStatements : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db->connect()->ExeSQL(QStringLiteral("create table t_kept (id integer, v varchar(20))"));
        db->connect()->ExeSQL(QStringLiteral("insert into t_kept (id, v) values (1, 'one'), (2, 'two')"));
        // Each test starts with a connection that keeps nothing yet.
        ASDBManager::ReleaseThread();
    }
    void TearDown() override { ASDBManager::ReleaseThread(); }

    bool keepsAll() const { return GetParam() == TestEngine::SQLite; }
};

TEST_P(ASDBConnectionStatements, AKeptStatementServesTheNextBatches) {
    const QString read = QStringLiteral("select v from t_kept where id = ?");
    int kept = 0;
    for (int batch = 0; batch < 3; ++batch) {
        auto c = db->connect();
        c->BeginTrans();
        EXPECT_EQ(c->GetValue(read, {PCVariant(batch % 2 + 1)}),
                  batch % 2 ? QStringLiteral("two") : QStringLiteral("one"));
        c->CommitTrans();
        if (batch == 0)
            kept = c->PoolEntry()->PreparedCount();
        else
            EXPECT_EQ(c->PoolEntry()->PreparedCount(), kept) << "batch " << batch;
    }
    // The statement with values is kept everywhere; the file engine keeps BEGIN and COMMIT too.
    EXPECT_EQ(kept, keepsAll() ? 3 : 1);
}

// Texts that differ only in the number their WHERE part compares with "=" run as their shape's one
// kept statement, each with its own rows: on the file engine from the first text on; on a server
// from the shape's second text, the first going as it stands (preparing it would cost a round trip
// of its own, and a text run once would take a kept statement's place).
TEST_P(ASDBConnectionStatements, TextsOfOneShapeShareOneKeptStatement) {
    auto c = db->connect();
    const int before = c->PoolEntry()->PreparedCount();
    const struct {
        int id;
        const char* value;
        int keptOnFile, keptOnServer;
    } steps[] = {{1, "one", 1, 0}, {2, "two", 1, 1}, {1, "one", 1, 1}, {3, "", 1, 1}};
    for (const auto& step : steps) {
        const QString text = QStringLiteral("select v from t_kept where id = %1").arg(step.id);
        EXPECT_EQ(c->GetValue(text), QString::fromLatin1(step.value)) << text.toStdString();
        EXPECT_EQ(c->PoolEntry()->PreparedCount() - before, keepsAll() ? step.keptOnFile : step.keptOnServer)
            << text.toStdString();
    }
}

// Writes that give no rows run on the file engine's own handle, kept there: each must count the
// rows the driver counts, store each kind of value as the driver stored it (the engine's own type
// of the value and the value), and fail with the driver's message, leaving the transaction usable.
TEST_P(ASDBConnectionStatements, WritesCountStoreAndFailAsTheDriversDo) {
    auto c = db->connect();
    // On the file engine a column without a declared type keeps each value's own type.
    c->ExeSQL(keepsAll() ? QStringLiteral("create table t_w (id integer primary key, v)")
                         : QStringLiteral("create table t_w (id integer primary key, v varchar(40))"));
    const struct {
        const char* name;
        PCVariant value;
        const char* type; // as the file engine keeps it
        const char* stored;
    } values[] = {{"int", PCVariant(7), "integer", "7"},
                  {"large", PCVariant(qint64(1) << 40), "integer", "1099511627776"},
                  {"double", PCVariant(2.5), "real", "2.5"},
                  {"flag", PCVariant(true), "integer", "1"},
                  {"text", PCVariant(QStringLiteral("名称 'q'")), "text", "名称 'q'"},
                  {"empty text", PCVariant(QString("")), "text", ""},
                  {"null", PCVariant::null(), "null", ""},
                  {"date", PCVariant::dateTime(qv::toSerial(QDateTime(QDate(2026, 12, 19), QTime(8, 30)))), "text",
                   "2026-12-19 08:30:00"}};
    const int kept = c->PoolEntry()->PreparedCount();
    c->BeginTrans();
    int id = 0;
    for (const auto& v : values) {
        ++id;
        EXPECT_EQ(c->ExeSQL(QStringLiteral("insert into t_w (id, v) values (?, ?)"), {PCVariant(id), v.value}), 1)
            << v.name;
        if (keepsAll()) {
            EXPECT_EQ(c->GetValue(QStringLiteral("select typeof(v) from t_w where id = ?"), {PCVariant(id)}),
                      QString::fromLatin1(v.type))
                << v.name;
            EXPECT_EQ(c->GetValue(QStringLiteral("select v from t_w where id = ?"), {PCVariant(id)}),
                      QString::fromUtf8(v.stored))
                << v.name;
        }
    }
    EXPECT_EQ(c->ExeSQL(QStringLiteral("update t_w set v = 'x' where id <= ?"), {PCVariant(3)}), 3);
    EXPECT_EQ(c->ExeSQL(QStringLiteral("delete from t_w where id > ?"), {PCVariant(100)}), 0);
    // The insert, update and delete are kept (with the two reads, and BEGIN on the file engine).
    EXPECT_EQ(c->PoolEntry()->PreparedCount() - kept, keepsAll() ? 6 : 3);
    QString driverMessage;
    {
        QSqlQuery bare(c->PoolEntry()->Connection());
        if (!keepsAll())
            bare.exec(QStringLiteral("savepoint t_w_check"));
        EXPECT_FALSE(bare.exec(QStringLiteral("insert into t_w (id, v) values (1, 'again')")));
        driverMessage = ASDialect::errorText(bare.lastError());
        if (!keepsAll())
            bare.exec(QStringLiteral("rollback to savepoint t_w_check"));
    }
    try {
        c->ExeSQL(QStringLiteral("insert into t_w (id, v) values (?, 'again')"), {PCVariant(1)});
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), driverMessage);
    }
    EXPECT_EQ(c->ExeSQL(QStringLiteral("insert into t_w (id, v) values (?, 'again')"), {PCVariant(100)}), 1);
    c->CommitTrans();
    EXPECT_EQ(c->GetValue(QStringLiteral("select count(*) from t_w")), QString::number(id + 1));
}

// A kept statement left with rows unread (a row limit) must not hold on to what it read: the
// next run, in the next transaction, sees rows another connection committed in between.
// The end of a transaction the engine no longer has fails with the engine's message, and the
// next batch's connection works.
TEST_P(ASDBConnectionStatements, AFailingCommitPassesTheEnginesMessageOn) {
    if (!keepsAll())
        GTEST_SKIP() << "the server only warns about a commit without a transaction";
    {
        auto c = db->connect();
        c->BeginTrans();
        c->ExeSQL(QStringLiteral("COMMIT"));
        try {
            c->CommitTrans();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("no transaction"))) << e.message().toStdString();
        }
    }
    auto next = db->connect();
    next->BeginTrans();
    EXPECT_EQ(next->GetValue(QStringLiteral("select v from t_kept where id = ?"), {PCVariant(1)}),
              QStringLiteral("one"));
    next->CommitTrans();
}

TEST_P(ASDBConnectionStatements, AKeptStatementReadInPartGivesNoOldRows) {
    const QString from = QStringLiteral("select id, v from t_kept where id >= ? order by id");
    auto limited = db->connect(1);
    for (int id = 3; id <= 4; ++id) {
        limited->BeginTrans();
        QVTable table;
        limited->RetrieveDS(from, table, {PCVariant(1)});
        EXPECT_EQ(table.recordCount(), 1);
        limited->CommitTrans();
        // Another pooled connection, while the first is still held.
        db->connect()->ExeSQL(QStringLiteral("insert into t_kept (id, v) values (?, 'new')"), {PCVariant(id)});
        limited->BeginTrans();
        limited->RetrieveDS(from, table, {PCVariant(id)});
        ASSERT_EQ(table.recordCount(), 1) << id;
        EXPECT_EQ(table.fieldByName(QStringLiteral("v")).asString(), QStringLiteral("new")) << id;
        EXPECT_EQ(limited->GetValue(QStringLiteral("select count(*) from t_kept where id >= ?"), {PCVariant(1)}),
                  QString::number(id));
        limited->CommitTrans();
    }
}

TEST_P(ASDBConnectionStatements, AKeptStatementFollowsAChangedTable) {
    const QString all = QStringLiteral("select * from t_kept where id = ?");
    int inserted = 0;
    // The statement's columns and the value of its last one, in a transaction or not.
    auto run = [&](bool inTransaction) {
        auto c = db->connect();
        if (inTransaction)
            c->BeginTrans();
        c->RetrieveDS(all, {PCVariant(2)});
        const int columns = c->Query()->FieldCount();
        const QString last = columns > 0 ? c->Query()->AsString(columns - 1) : QString();
        if (inTransaction) {
            // The transaction is still good.
            c->ExeSQL(QStringLiteral("insert into t_kept (id, v) values (?, 'more')"), {PCVariant(10 + ++inserted)});
            c->CommitTrans();
        }
        return std::make_pair(columns, last);
    };
    run(true); // kept under the table as it is
    int columns = 2;
    for (const bool inTransaction : {true, false}) {
        const QString column = QStringLiteral("w%1").arg(columns++);
        db->connect()->ExeSQL(QStringLiteral("alter table t_kept add column %1 varchar(20)").arg(column));
        db->connect()->ExeSQL(QStringLiteral("update t_kept set %1 = 'new'").arg(column));
        EXPECT_EQ(run(inTransaction), std::make_pair(columns, QStringLiteral("new"))) << inTransaction;
    }
    EXPECT_EQ(db->connect()->GetValue(QStringLiteral("select count(*) from t_kept")), QString::number(2 + inserted));
}

TEST_P(ASDBConnectionStatements, QuotesAndColonsInCommentsLeaveTheValuesInPlace) {
    const QString sql[] = {
        QStringLiteral("select v -- the row's value: :id\nfrom t_kept where id = ?"),
        QStringLiteral("select v /* it's 'quoted' :v */ from t_kept /* don't */ where id = ? and v <> ':x'"),
    };
    for (const QString& text : sql) {
        auto c = db->connect();
        EXPECT_EQ(c->GetValue(text, {PCVariant(2)}), QStringLiteral("two")) << text.toStdString();
    }
}

// Values of every kind, in rows beyond the first (those come straight from the engine where it can).
TEST_P(ASDBConnectionStatements, StreamedRowsEqualRowsReadThroughTheDriver) {
    auto c = db->connect();
    c->ExeSQL(QStringLiteral("create table t_mix (i integer, f float, s varchar(20), m varchar(20), n integer)"));
    const QString insert = QStringLiteral("insert into t_mix values (?, ?, ?, ?, ?)");
    c->ExeSQL(insert, {PCVariant(1), PCVariant(1.5), PCVariant(QStringLiteral("一")), PCVariant(), PCVariant()});
    c->ExeSQL(insert, {PCVariant(2), PCVariant(), PCVariant(QString()), PCVariant(QStringLiteral("x")), PCVariant(7)});
    c->ExeSQL(insert, {PCVariant(123456789), PCVariant(-0.25), PCVariant(QStringLiteral("O'Brien")),
                       PCVariant(QStringLiteral("")), PCVariant(0)});
    if (keepsAll()) // a file engine keeps a blob in a text column
        c->ExeSQL(QStringLiteral("insert into t_mix values ('77', 3, 4.5, x'4142', '8')"));
    // The column of an expression takes the kind of its first value; later ones are converted.
    const QString sql = QStringLiteral("select i, f, s, m, n, coalesce(f, i) as cf, i + f as sum from t_mix "
                                       "order by coalesce(f, -1), i");
    QVTable streamed;
    c->RetrieveDS(sql, streamed);
    c->RetrieveDS(sql);
    QVTable read;
    ASDBConnection::FillTable(*c->Query(), read);
    ASSERT_EQ(streamed.fieldCount(), read.fieldCount());
    ASSERT_EQ(streamed.recordCount(), keepsAll() ? 4 : 3);
    ASSERT_EQ(streamed.recordCount(), read.recordCount());
    for (int f = 0; f < read.fieldCount(); ++f)
        EXPECT_EQ(streamed.field(f)->typeCode(), read.field(f)->typeCode()) << f;
    read.first();
    for (streamed.first(); !streamed.eof(); streamed.next(), read.next())
        for (int f = 0; f < read.fieldCount(); ++f) {
            EXPECT_EQ(streamed.field(f)->isNull(), read.field(f)->isNull()) << streamed.recNo() << "/" << f;
            EXPECT_EQ(streamed.field(f)->asString(), read.field(f)->asString()) << streamed.recNo() << "/" << f;
        }
}

// Texts of every width of character, and on the file engine bytes that are no valid UTF-8 at all,
// read alike straight from the engine and through the driver.
TEST_P(ASDBConnectionStatements, StreamedTextsEqualTextsReadThroughTheDriver) {
    auto c = db->connect();
    c->ExeSQL(QStringLiteral("create table t_txt (id integer, s varchar(200))"));
    const QString texts[] = {
        QStringLiteral("first row, read through the driver"),
        QStringLiteral("plain ASCII 123"),
        QString(),
        QStringLiteral("café, naïve, ÿ"),                          // two bytes each, kept one byte per character
        QStringLiteral("客户 977 有限公司"),                       // three bytes each
        QStringLiteral("mixed 备注 remark é"),                     // both
        QString::fromUcs4(U"emoji \U0001F600 and \U00010348 end"), // four bytes: surrogate pairs
        QString(150, QChar(u'长')),
        QStringLiteral("ASCII of 8中"), // wider characters right after runs of ASCII read eight at a time
        QStringLiteral("ASCII of 15 byte中 and é after 16 bytes"),
        QStringLiteral("12345678é"),
    };
    int id = 0;
    for (const QString& t : texts)
        c->ExeSQL(QStringLiteral("insert into t_txt values (?, ?)"), {PCVariant(++id), PCVariant(t)});
    if (keepsAll()) {
        // Overlong, a surrogate, beyond U+10FFFF, cut short, a byte that never starts a character.
        // Also each of the last two after eight ASCII bytes.
        for (const char* bytes :
             {"C0AF", "EDA080", "F4908080", "E4B8", "41FF42", "E4B8AD41", "4142434445464748FF", "4142434445464748E4B8"})
            c->ExeSQL(QStringLiteral("insert into t_txt values (%1, cast(x'%2' as text))")
                          .arg(++id)
                          .arg(QLatin1String(bytes)));
    }
    const QString sql = QStringLiteral("select id, s from t_txt order by id");
    QVTable streamed;
    c->RetrieveDS(sql, streamed);
    c->RetrieveDS(sql);
    QVTable read;
    ASDBConnection::FillTable(*c->Query(), read);
    ASSERT_EQ(streamed.recordCount(), id);
    ASSERT_EQ(read.recordCount(), id);
    read.first();
    for (streamed.first(); !streamed.eof(); streamed.next(), read.next()) {
        const QVField& s = streamed.fieldByName(u"s");
        const QVField& r = read.fieldByName(u"s");
        EXPECT_EQ(s.isNull(), r.isNull()) << streamed.recNo();
        EXPECT_EQ(s.asString(), r.asString()) << streamed.recNo();
        if (streamed.recNo() <= int(std::size(texts)) && !texts[streamed.recNo() - 1].isEmpty()) {
            EXPECT_EQ(s.asString(), texts[streamed.recNo() - 1]) << streamed.recNo();
        }
    }
}

// The connection's own query reads a statement that only reads straight from the engine where it
// can: its columns (names, reported types, sizes) and rows must be those the driver gives for the
// same statement and values. A column without a declared type takes the type of its first value
// (none without rows); a text column may hold a number and an integer column a text.
TEST_P(ASDBConnectionStatements, QueryRowsEqualTheRowsOfTheDriver) {
    auto c = db->connect();
    c->ExeSQL(QStringLiteral("create table t_types (i integer, n int, big bigint, f float, r real, num numeric(10,2), "
                             "bo boolean, v varchar(20), t text)"));
    c->ExeSQL(QStringLiteral("insert into t_types values (1, 2, 3000000000, 1.5, 2.25, 12.34, true, 'a', '')"));
    c->ExeSQL(QStringLiteral("insert into t_types values (2, null, null, null, null, null, false, null, '文本')"));
    c->ExeSQL(QStringLiteral("insert into t_types values (3, 7, -1, -0.25, 0, 1, null, 'O''Brien', null)"));
    if (keepsAll()) {
        c->ExeSQL(QStringLiteral("alter table t_types add column bl blob"));
        c->ExeSQL(QStringLiteral("insert into t_types values (4, 'abc', 5, 2, 3, 'x', 1, 42, 4.5, x'00FF41')"));
        // Texts that are no valid UTF-8: a byte that never starts a character, a cut sequence.
        c->ExeSQL(QStringLiteral("insert into t_types values (5, 1, 1, 1, 1, 1, 0, cast(x'41FF42' as text), "
                                 "cast(x'4142434445464748E4B8' as text), null)"));
    }
    struct Case {
        const char* sql;
        ASParams params;
        int maxRecords = 0;
    };
    const Case cases[] = {
        {"select * from t_types order by i", {}},
        {"select i + 1 as a, f * 2 as b, v || 'x' as c, null as z, coalesce(v, t) as vt from t_types order by i", {}},
        {"select count(*) as k, max(big) as m, sum(f) from t_types where big > ?", {PCVariant(qint64(-10))}},
        {"select i, i * 1.5 as e, v from t_types where i < 0", {}},
        {"select i, v, t from t_types where i = ? or v = ? or t = ? or f = ? order by i",
         {PCVariant(2), PCVariant(QString()), PCVariant(QStringLiteral("")), PCVariant(-0.25)}},
        {"select i from t_types where v = ? or v is null order by i", {PCVariant()}},
        {"select i, v from t_types order by i", {}, 2},
    };
    for (const Case& k : cases) {
        const QString sql = QString::fromUtf8(k.sql);
        ASQuery read(c.get());
        read.SQL = sql;
        read.Params = k.params;
        read.MaxRecords = k.maxRecords;
        read.KeepBytes = true;
        read.Open();

        QSqlQuery driver(c->PoolEntry()->Connection());
        driver.setForwardOnly(true);
        driver.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        ASSERT_TRUE(driver.prepare(sql)) << k.sql;
        for (qsizetype i = 0; i < k.params.size(); ++i)
            driver.bindValue(int(i),
                             k.params[i].type() == PCVariant::Type::Empty ? QVariant() : qv::toQVariant(k.params[i]));
        ASSERT_TRUE(driver.exec()) << k.sql << driver.lastError().text().toStdString();
        const QSqlRecord record = driver.record();
        ASSERT_EQ(read.FieldCount(), record.count()) << k.sql;
        for (int f = 0; f < record.count(); ++f) {
            const QSqlField field = record.field(f);
            EXPECT_EQ(read.Field(f).name, field.name()) << k.sql << " / " << f;
            EXPECT_EQ(read.Field(f).metaType, field.metaType().id()) << k.sql << " / " << f;
            EXPECT_EQ(read.Field(f).length, field.length()) << k.sql << " / " << f;
            EXPECT_EQ(read.Field(f).precision, field.precision()) << k.sql << " / " << f;
        }
        int row = 0;
        for (read.First(); (k.maxRecords <= 0 || row < k.maxRecords) && driver.next(); read.Next(), ++row) {
            ASSERT_FALSE(read.Eof()) << k.sql << " row " << row;
            for (int f = 0; f < record.count(); ++f) {
                const QVariant v = driver.value(f);
                const PCVariant expected = v.isValid() ? qv::fromQVariant(v) : PCVariant::null();
                EXPECT_EQ(read.Value(f).type(), expected.type()) << k.sql << " row " << row << " / " << f;
                EXPECT_EQ(read.Value(f).toString(), expected.toString()) << k.sql << " row " << row << " / " << f;
                EXPECT_EQ(read.IsBytes(f), v.typeId() == QMetaType::QByteArray) << k.sql << " row " << row;
                if (v.typeId() == QMetaType::QByteArray) {
                    EXPECT_EQ(read.Bytes(f), v.toByteArray()) << k.sql << " row " << row;
                }
            }
        }
        EXPECT_TRUE(read.Eof()) << k.sql << ": more rows than the driver gives";
    }
}

// A table filled by a retrieval (GetRS, RetrieveDS into a table) takes its columns and rows
// straight from the engine where it can: names, field types, sizes, markings and values must be
// those of a table filled from the driver's columns and values of the same statement (a query
// whose origins are read goes through the driver).
TEST_P(ASDBConnectionStatements, TableFillsEqualTheTablesOfTheDriver) {
    auto c = db->connect();
    auto limited = db->connect(2);
    c->ExeSQL(QStringLiteral("create table t_fill (i integer, n int, big bigint, f float, num numeric(10,2), "
                             "bo boolean, v varchar(20), t text, d date)"));
    c->ExeSQL(QStringLiteral("insert into t_fill values (1, 2, 3000000000, 1.5, 12.34, true, 'a', '', '2023-01-02')"));
    c->ExeSQL(QStringLiteral("insert into t_fill values (2, null, null, null, null, false, null, '文本', null)"));
    c->ExeSQL(QStringLiteral("insert into t_fill values (3, 7, -1, -0.25, 1, null, 'O''Brien', null, '1999-12-31')"));
    if (keepsAll()) {
        // A number as text in an integer column, a number in a text column, bytes in a text column.
        c->ExeSQL(QStringLiteral("insert into t_fill values (4, '12', 5, 2, '3.5', 1, 42, x'00FF41', null)"));
        // Texts that are no valid UTF-8: a byte that never starts a character, a cut sequence.
        c->ExeSQL(QStringLiteral("insert into t_fill values (5, 1, 1, 1, 1, 0, cast(x'41FF42' as text), "
                                 "cast(x'4142434445464748E4B8' as text), null)"));
    }
    struct Case {
        const char* sql;
        ASParams params;
        bool limited = false;
    };
    const Case cases[] = {
        {"select * from t_fill order by i", {}},
        {"select i + 1 as a, f * 2 as b, v || 'x' as c, null as z, coalesce(v, t) as vt from t_fill order by i", {}},
        {"select count(*) as k, max(big) as m, sum(f) from t_fill where big > ?", {PCVariant(qint64(-10))}},
        {"select i, i * 1.5 as e, v, t from t_fill where i < 0", {}},
        {"select i, v, t from t_fill where i = ? or v = ? or t = ? or f = ? order by i",
         {PCVariant(2), PCVariant(QString()), PCVariant(QStringLiteral("")), PCVariant(-0.25)}},
        {"select i, d from t_fill where v = ? or v is null order by i", {PCVariant()}},
        {"select i, v, t from t_fill order by i", {}, true},
        {"select i, v from t_fill where i = ? order by i", {PCVariant(3)}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        const QString sql = QString::fromUtf8(k.sql);
        ASDBConnection& conn = k.limited ? *limited : *c;
        QVTable filled;
        conn.RetrieveDS(sql, filled, k.params);

        ASQuery driver(&conn);
        driver.SQL = sql;
        driver.Params = k.params;
        driver.MaxRecords = conn.MaxRow();
        driver.WithOrigins = true;
        driver.Open();
        QVTable expected;
        ASDBConnection::FillTable(driver, expected);

        ASSERT_TRUE(filled.active());
        ASSERT_EQ(filled.fieldCount(), expected.fieldCount());
        for (int f = 0; f < expected.fieldCount(); ++f) {
            const QVField& got = *filled.field(f);
            const QVField& want = *expected.field(f);
            EXPECT_EQ(got.name(), want.name()) << f;
            EXPECT_EQ(got.typeCode(), want.typeCode()) << f;
            EXPECT_EQ(got.size(), want.size()) << f;
            EXPECT_EQ(got.providerFlags(), want.providerFlags()) << f;
            EXPECT_EQ(got.readOnly(), want.readOnly()) << f;
        }
        ASSERT_EQ(filled.recordCount(), expected.recordCount());
        EXPECT_EQ(filled.recNo(), expected.recNo());
        for (; !expected.eof(); filled.next(), expected.next())
            for (int f = 0; f < expected.fieldCount(); ++f) {
                const QVField& got = *filled.field(f);
                const QVField& want = *expected.field(f);
                SCOPED_TRACE(want.name().toStdString() + " of row " + std::to_string(expected.recNo()));
                EXPECT_EQ(got.isNull(), want.isNull());
                EXPECT_EQ(got.value().type(), want.value().type());
                EXPECT_EQ(got.asString(), want.asString());
            }
    }
    // Columns marked for the write-back by name, every other one left unmarked.
    QVTable marked;
    c->GetRS(QStringLiteral("select i, v, t from t_fill order by i"), QStringLiteral("v~t"), QStringLiteral("i"),
             marked);
    ASSERT_TRUE(marked.active());
    EXPECT_EQ(marked.fieldByName(u"i").providerFlags(), QVInWhere);
    EXPECT_EQ(marked.fieldByName(u"v").providerFlags(), QVInUpdate);
    EXPECT_EQ(marked.fieldByName(u"t").providerFlags(), QVInUpdate);
    EXPECT_EQ(marked.recordCount(), keepsAll() ? 5 : 3);
    EXPECT_EQ(marked.fieldByName(u"v").asString(), QStringLiteral("a"));
    // Lists in the statement's order, out of it, in another case, with blanks; a name the
    // statement lacks fails the fill.
    struct Marks {
        const char* update;
        const char* where;
        int i, v, t; // the flags each column ends with
    };
    for (const Marks& k :
         {Marks{"i~v~t", "", QVInUpdate, QVInUpdate, QVInUpdate}, Marks{"t~v", "i", QVInWhere, QVInUpdate, QVInUpdate},
          Marks{" T ~ i", "V", QVInUpdate, QVInWhere, QVInUpdate}, Marks{"v", "t~I", QVInWhere, QVInUpdate, QVInWhere},
          Marks{"t~t", "", 0, 0, QVInUpdate}}) {
        QVTable table;
        c->GetRS(QStringLiteral("select i, v, t from t_fill order by i"), QString::fromUtf8(k.update),
                 QString::fromUtf8(k.where), table);
        EXPECT_EQ(table.fieldByName(u"i").providerFlags(), k.i) << k.update << " / " << k.where;
        EXPECT_EQ(table.fieldByName(u"v").providerFlags(), k.v) << k.update << " / " << k.where;
        EXPECT_EQ(table.fieldByName(u"t").providerFlags(), k.t) << k.update << " / " << k.where;
    }
    for (const char* update : {"i~x", "x~i", "v~~t"}) {
        QVTable table;
        try {
            c->GetRS(QStringLiteral("select i, v, t from t_fill"), QString::fromUtf8(update), QString(), table);
            ADD_FAILURE() << update;
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Field '")))
                << update << ": " << e.message().toStdString();
        }
    }
}

// A table filled from the engine keeps its statement for the connection's next fills, follows a
// table whose columns changed under it, and passes a failure on with the engine's message, the
// table left closed and the next fill good.
TEST_P(ASDBConnectionStatements, AFailedOrChangedTableFillLeavesTheNextFillGood) {
    auto c = db->connect();
    const QString all = QStringLiteral("select * from t_kept where id >= ? order by id");
    QVTable table;
    c->RetrieveDS(all, table, {PCVariant(1)});
    ASSERT_EQ(table.recordCount(), 2);
    if (keepsAll()) {
        const int kept = c->PoolEntry()->EngineReads()->count();
        c->RetrieveDS(all, table, {PCVariant(2)});
        EXPECT_EQ(c->PoolEntry()->EngineReads()->count(), kept);
        EXPECT_EQ(table.recordCount(), 1);
    }
    db->connect()->ExeSQL(QStringLiteral("alter table t_kept rename column v to w"));
    c->RetrieveDS(all, table, {PCVariant(1)});
    ASSERT_EQ(table.fieldCount(), 2);
    EXPECT_EQ(table.field(1)->name(), QStringLiteral("w"));
    EXPECT_EQ(table.fieldByName(u"w").asString(), QStringLiteral("one"));
    try {
        c->RetrieveDS(QStringLiteral("select nosuch from t_kept where id = ?"), table, {PCVariant(1)});
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("nosuch"))) << e.message().toStdString();
    }
    EXPECT_FALSE(table.active());
    if (keepsAll()) {
        // A failure while the engine steps the statement, after a first row.
        c->ExeSQL(QStringLiteral("create table t_big (k integer, x integer)"));
        c->ExeSQL(QStringLiteral("insert into t_big values (1, 5), (2, -9223372036854775807 - 1)"));
        for (int run = 0; run < 2; ++run) {
            try {
                c->RetrieveDS(QStringLiteral("select k, abs(x) from t_big order by k"), table);
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.message().contains(QLatin1String("overflow"))) << e.message().toStdString();
            }
            EXPECT_FALSE(table.active());
        }
    }
    c->RetrieveDS(all, table, {PCVariant(2)});
    ASSERT_EQ(table.recordCount(), 1);
    EXPECT_EQ(table.fieldByName(u"w").asString(), QStringLiteral("two"));
}

// A read the engine refuses passes the engine's message on, and leaves the connection and its
// kept statements good for the next read; one whose table changed under it follows the change.
TEST_P(ASDBConnectionStatements, AFailedOrChangedReadLeavesTheNextReadGood) {
    auto c = db->connect();
    const QString read = QStringLiteral("select v from t_kept where id = ?");
    EXPECT_EQ(c->GetValue(read, {PCVariant(1)}), QStringLiteral("one"));
    try {
        c->GetValue(QStringLiteral("select nosuch from t_kept where id = ?"), {PCVariant(1)});
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("nosuch"))) << e.message().toStdString();
    }
    // A failure while the engine steps a statement it took (an integer overflow), twice.
    if (keepsAll()) {
        c->ExeSQL(QStringLiteral("create table t_big (x integer)"));
        c->ExeSQL(QStringLiteral("insert into t_big values (-9223372036854775807 - 1)"));
        for (int run = 0; run < 2; ++run) {
            try {
                c->GetValue(QStringLiteral("select abs(x) from t_big"));
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.message().contains(QLatin1String("overflow"))) << e.message().toStdString();
            }
        }
    }
    EXPECT_EQ(c->GetValue(read, {PCVariant(2)}), QStringLiteral("two"));
    const QString all = QStringLiteral("select * from t_kept where id = ?");
    c->RetrieveDS(all, {PCVariant(2)});
    ASSERT_EQ(c->Query()->FieldCount(), 2);
    EXPECT_EQ(c->Query()->Field(1).name, QStringLiteral("v"));
    db->connect()->ExeSQL(QStringLiteral("alter table t_kept rename column v to w"));
    EXPECT_THROW(c->GetValue(read, {PCVariant(2)}), Exception);
    // The same columns under another name.
    c->RetrieveDS(all, {PCVariant(2)});
    ASSERT_EQ(c->Query()->FieldCount(), 2);
    EXPECT_EQ(c->Query()->Field(1).name, QStringLiteral("w"));
    EXPECT_EQ(c->Query()->AsString(QStringLiteral("w")), QStringLiteral("two"));
    EXPECT_EQ(c->GetValue(QStringLiteral("select w from t_kept where id = ?"), {PCVariant(2)}), QStringLiteral("two"));
}

// Numbers, texts and date-times of every form, read alike straight from the engine and through
// the driver: in the process's own time zone, and in one with summer times and zone changes.
TEST_P(ASDBConnectionStatements, StreamedValuesOfEveryKindEqualValuesReadThroughTheDriver) {
    auto c = db->connect();
    c->ExeSQL(QStringLiteral("create table t_kinds (id integer, i2 smallint, i8 bigint, f real, d double precision, "
                             "n numeric(14,3), ts timestamp, dt date, c char(6), v varchar(20))"));
    const bool server = !keepsAll();
    struct Row {
        const char* values;
        bool serverOnly;
    };
    const Row rows[] = {
        {"1, 1, 1, 1.5, 2.5, 3.5, '2023-01-01 08:00:00', '2023-01-01', 'first', 'read by the driver'", false},
        {"2, -32768, 9007199254740993, 0.1, 0.1, 12345678901.125, '2023-06-15 23:59:59', '2024-02-29', 'ab', 'x'",
         false},
        {"3, null, null, null, null, null, null, null, null, null", false},
        {"4, 0, -9223372036854775807, -1e-30, 1e300, -0.001, '1899-12-30 00:00:00', '1899-12-30', '', ''", false},
        {"5, 32767, 0, 3.4e38, -2.2250738585072014e-308, 0, '1899-12-29 12:00:00', '1899-12-29', 'é中', '客户 977'",
         false},
        {"6, 7, 7, 7, 7, 7, '1969-12-31 23:59:59', '1969-12-31', 'z', 'z'", false},
        {"7, 8, 8, 8, 8, 8, '0001-01-01 00:00:00', '0001-01-01', 'y', 'y'", false},
        {"8, 9, 9, 9, 9, 9, '9999-12-31 23:59:59', '9999-12-31', 'w', 'w'", false},
        // Summer-time gap and overlap in Shanghai; fractions of a second.
        {"9, 1, 1, 1, 1, 1, '1988-04-10 02:30:00', '1988-04-10', 'g', 'g'", false},
        {"10, 1, 1, 1, 1, 1, '1988-09-11 01:30:00', '1988-09-11', 'o', 'o'", false},
        {"11, 1, 1, 1, 1, 1, '2023-01-01 08:00:00.5', '2023-01-01', 'f', 'f'", false},
        {"12, 1, 1, 1, 1, 1, '2023-01-01 08:00:00.123456', '2023-01-01', 'f', 'f'", false},
        {"13, 1, 1, 'NaN', 'Infinity', 'NaN', 'infinity', 'infinity', 'i', 'i'", true},
        {"14, 1, 1, '-Infinity', '-Infinity', 1, '-infinity', '-infinity', 'i', 'i'", true},
        {"15, 1, 1, 1, 1, 1, '0044-03-15 12:00:00 BC', '0044-03-15 BC', 'b', 'b'", true},
    };
    for (const Row& r : rows)
        if (server || !r.serverOnly)
            c->ExeSQL(QStringLiteral("insert into t_kinds values (%1)").arg(QString::fromUtf8(r.values)));

    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    for (const char* tz : {"", "Asia/Shanghai"}) {
        SCOPED_TRACE(tz);
        if (*tz) {
            qputenv("TZ", tz);
            tzset();
        }
        const QString sql = QStringLiteral("select * from t_kinds order by id");
        QVTable streamed;
        c->RetrieveDS(sql, streamed);
        c->RetrieveDS(sql);
        QVTable read;
        ASDBConnection::FillTable(*c->Query(), read);
        ASSERT_EQ(streamed.recordCount(), read.recordCount());
        ASSERT_GT(streamed.recordCount(), 10);
        read.first();
        for (streamed.first(); !streamed.eof(); streamed.next(), read.next()) {
            for (int i = 0; i < streamed.fieldCount(); ++i) {
                const QVField& s = *streamed.field(i);
                const QVField& r = *read.field(i);
                SCOPED_TRACE(s.name().toStdString() + " of row " + std::to_string(streamed.recNo()));
                EXPECT_EQ(s.isNull(), r.isNull());
                EXPECT_EQ(s.asString(), r.asString());
                const PCVariant sv = s.value(), rv = r.value();
                EXPECT_EQ(sv.isString(), rv.isString());
                if (!(sv.isNumeric() || sv.isDateTime()) || !(rv.isNumeric() || rv.isDateTime()))
                    continue;
                const double a = s.asFloat(), b = r.asFloat();
                EXPECT_TRUE(std::isnan(a) ? std::isnan(b) : a == b) << a << " " << b;
            }
        }
    }
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
}

TEST_P(ASDBConnectionStatements, ATimeLimitStopsAStreamedRetrievalAndLeavesNoTable) {
    auto limited = db->connect(0, 1);
    // Rows that each take a while, without end.
    const QString slow =
        GetParam() == TestEngine::SQLite
            ? QStringLiteral(
                  "with recursive c(x) as (select 1 union all select x + 1 from c) select x, (with recursive "
                  "d(y) as (select 1 union all select y + 1 from d where y < 20000) select count(*) from d) "
                  "from c")
            : QStringLiteral("select x, pg_sleep(0.01) from generate_series(1, 100000) x");
    QVTable table;
    EXPECT_THROW(limited->RetrieveDS(slow, table), Exception);
    EXPECT_FALSE(table.active());
    EXPECT_EQ(limited->GetValue(QStringLiteral("select count(*) from t_kept")), QStringLiteral("2"));
}

// A fill long enough for the connection to give back its engine's cache afterwards, inside a
// transaction that wrote rows of its own first: the fill sees them, so do the reads after it, and
// they are still the transaction's own, gone with its rollback.
TEST_P(ASDBConnectionStatements, ALongFillInsideATransactionKeepsTheTransactionsWrites) {
    auto c = db->connect();
    c->ExeSQL(QStringLiteral("create table t_long (k integer, v varchar(120))"));
    const QString pad = QString(80, QLatin1Char('x'));
    c->BeginTrans();
    c->ExeSQL(QStringLiteral("insert into t_long (k, v) with recursive n(x) as (select 1 union all select x + 1 "
                             "from n where x < 30000) select x, 'row ' || x || ' %1' from n")
                  .arg(pad));
    c->ExeSQL(QStringLiteral("update t_long set v = 'changed' where k = 7"));
    QVTable table;
    c->RetrieveDS(QStringLiteral("select k, v from t_long order by k"), table);
    ASSERT_EQ(table.recordCount(), 30000);
    const struct {
        int row;
        QString v;
    } rows[] = {{1, QStringLiteral("row 1 ") + pad},
                {7, QStringLiteral("changed")},
                {30000, QStringLiteral("row 30000 ") + pad}};
    for (const auto& r : rows) {
        table.setRecNo(r.row);
        EXPECT_EQ(table.fieldByName(u"k").asString(), QString::number(r.row));
        EXPECT_EQ(table.fieldByName(u"v").asString(), r.v) << r.row;
        EXPECT_EQ(c->GetValue(QStringLiteral("select v from t_long where k = ?"), {PCVariant(r.row)}), r.v) << r.row;
    }
    c->ExeSQL(QStringLiteral("update t_long set v = 'after' where k = 30000"));
    EXPECT_EQ(c->GetValue(QStringLiteral("select v from t_long where k = ?"), {PCVariant(30000)}),
              QStringLiteral("after"));
    c->RollbackTrans();
    EXPECT_EQ(c->GetValue(QStringLiteral("select count(*) from t_long")), QStringLiteral("0"));
}

// Threads of the shared pool kept busy until released. The tasks find this under its lock rather
// than in what the pool hands them: the pool hands tasks over under Qt's own locks, which the
// thread checker does not see.
struct PoolBlock {
    std::mutex m;
    std::condition_variable cv;
    int busy = 0;
    bool released = false;
};

PoolBlock& poolBlock() {
    static PoolBlock block;
    return block;
}

void blockPoolThread() {
    PoolBlock& block = poolBlock();
    std::unique_lock lock(block.m);
    ++block.busy;
    block.cv.notify_all();
    block.cv.wait(lock, [&block] { return block.released; });
    --block.busy;
    block.cv.notify_all();
}

// A fill of many rows loads them on a helper of the shared pool while the engine reads on, or
// itself where no helper is idle: either way the table holds what a table filled from the
// driver's rows holds, in their order and up to a row limit. A value the table refuses late in
// the rows fails the fill with the error it gives in a fill of that row alone, the table left
// closed, and the next fill is good.
TEST_P(ASDBConnectionStatements, ALargeFillEqualsTheTableOfTheDriver) {
    auto c = db->connect();
    const bool file = keepsAll();
    c->ExeSQL(QStringLiteral("create table t_many (k integer, n integer, f float, s varchar(40), t varchar(40), "
                             "b varchar(10))"));
    c->ExeSQL(QStringLiteral("insert into t_many with recursive r(x) as (select 1 union all select x + 1 from r "
                             "where x < 6000) select x, case when x % 7 = 0 then null else x % 50 end, x * 0.25, "
                             "'SO' || x, case when x % 5 = 0 then null when x % 5 = 1 then '' else '客户 ' || "
                             "(x % 97) || ' é' end, case when x % 3 = 0 then null else %1 end from r")
                  .arg(file ? QStringLiteral("x'00FF41'") : QStringLiteral("'b'")));
    if (file) {
        // Bytes in a text column (above), and late rows the engine gives otherwise: numbers as texts,
        // a text that is no valid UTF-8, a number in a text column.
        c->ExeSQL(QStringLiteral("update t_many set n = '12', t = cast(x'41FF42' as text) where k = 4000"));
        c->ExeSQL(QStringLiteral("update t_many set f = '2.5', s = 5 where k = 4500"));
    }
    const QString sql = QStringLiteral("select k, n, f, s, t, b from t_many order by k");
    QThreadPool* const pool = QThreadPool::globalInstance();
    struct Case {
        const char* what;
        int maxRows;
        bool poolBusy;
    };
    for (const Case& k :
         {Case{"every row", 0, false}, Case{"a row limit", 3000, false}, Case{"no idle helper", 0, true}}) {
        SCOPED_TRACE(k.what);
        auto conn = db->connect(k.maxRows);
        // Every thread of the pool kept busy until the fill is done.
        PoolBlock& block = poolBlock();
        const int threads = k.poolBusy ? pool->maxThreadCount() : 0;
        std::unique_lock lock(block.m);
        block.released = false;
        for (int i = 0; i < threads; ++i)
            pool->start(blockPoolThread);
        block.cv.wait(lock, [&] { return block.busy == threads; });
        lock.unlock();
        QVTable filled;
        conn->RetrieveDS(sql, filled);
        lock.lock();
        block.released = true;
        block.cv.notify_all();
        block.cv.wait(lock, [&] { return block.busy == 0; });
        lock.unlock();

        ASQuery driver(conn.get());
        driver.SQL = sql;
        driver.MaxRecords = conn->MaxRow();
        driver.WithOrigins = true;
        driver.Open();
        QVTable expected;
        ASDBConnection::FillTable(driver, expected);
        ASSERT_EQ(filled.recordCount(), k.maxRows > 0 ? k.maxRows : 6000);
        ASSERT_EQ(filled.recordCount(), expected.recordCount());
        ASSERT_EQ(filled.fieldCount(), expected.fieldCount());
        for (int row = 1; !expected.eof(); filled.next(), expected.next(), ++row)
            for (int f = 0; f < expected.fieldCount(); ++f) {
                const QVField& got = *filled.field(f);
                const QVField& want = *expected.field(f);
                ASSERT_EQ(got.isNull(), want.isNull()) << want.name().toStdString() << " of row " << row;
                ASSERT_EQ(got.asString(), want.asString()) << want.name().toStdString() << " of row " << row;
            }
    }
    if (!file)
        return;
    c->ExeSQL(QStringLiteral("update t_many set n = 'not a number' where k = 5000"));
    QVTable table;
    QString alone;
    try {
        c->RetrieveDS(QStringLiteral("select k, n from t_many where k = 5000"), table);
        ADD_FAILURE() << "no error for the row alone";
    } catch (const Exception& e) {
        alone = e.message();
    }
    ASSERT_FALSE(alone.isEmpty());
    try {
        c->RetrieveDS(QStringLiteral("select k, n from t_many order by k"), table);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), alone);
    }
    EXPECT_FALSE(table.active());
    c->RetrieveDS(QStringLiteral("select k, n from t_many where k < 5000 order by k"), table);
    EXPECT_EQ(table.recordCount(), 4999);
}

// Statements one connection kept and ran again in its transactions (a kept write, a straight read)
// are prepared by the deployment's next connection as it opens, on the file engine, whose one
// writer would otherwise wait while that connection prepares them; the server's is left as it was.
TEST_P(ASDBConnectionStatements, ANewConnectionServesTheTextsAnotherRanWithoutPreparingThem) {
    const QString write = QStringLiteral("update t_kept set v = ? where id = ?");
    const QString read = QStringLiteral("select v from t_kept where id = ?");
    auto batch = [&](ASDBConnection& c) {
        c.BeginTrans();
        c.ExeSQL(write, {PCVariant(QStringLiteral("one")), PCVariant(1)});
        EXPECT_EQ(c.GetValue(read, {PCVariant(1)}), QStringLiteral("one"));
        c.CommitTrans();
    };
    auto first = db->connect();
    batch(*first);
    batch(*first);
    // A new connection: the first is still held.
    auto next = db->connect();
    EXPECT_EQ(next->PoolEntry()->PreparedCount(), keepsAll() ? 2 : 0);
    batch(*next);
    EXPECT_EQ(next->PoolEntry()->PreparedCount(), first->PoolEntry()->PreparedCount());
}

// A text the deployment noted that a new connection cannot prepare is left out: the connection
// opens, keeps nothing of it, and serves the other texts and its own.
TEST_P(ASDBConnectionStatements, ATextThatNoLongerPreparesIsLeftOutOfANewConnection) {
    const struct {
        const char* name;
        // Made on the first connection only, or by another connection and dropped before the next opens.
        bool temporary;
    } cases[] = {{"a dropped table", false}, {"another connection's temporary table", true}};
    const QString read = QStringLiteral("select v from t_kept where id = ?");
    const QString insert = QStringLiteral("insert into t_gone (id) values (?)");
    const QString count = QStringLiteral("select count(*) from t_gone where id >= ?");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASDBManager::ReleaseThread();
        auto first = db->connect();
        if (c.temporary)
            first->ExeSQL(QStringLiteral("create temporary table t_gone (id integer)"));
        else
            db->connect()->ExeSQL(QStringLiteral("create table t_gone (id integer)"));
        for (int id = 1; id <= 2; ++id) {
            first->BeginTrans();
            first->ExeSQL(insert, {PCVariant(id)});
            EXPECT_EQ(first->GetValue(count, {PCVariant(1)}), QString::number(id));
            EXPECT_EQ(first->GetValue(read, {PCVariant(2)}), QStringLiteral("two"));
            first->CommitTrans();
        }
        if (!c.temporary)
            db->connect()->ExeSQL(QStringLiteral("drop table t_gone"));
        // Not the idle connection that dropped the table: a new one.
        ASDBManager::ReleaseThread();
        auto next = db->connect();
        EXPECT_EQ(next->PoolEntry()->PreparedCount(), keepsAll() ? 1 : 0);
        next->BeginTrans();
        EXPECT_EQ(next->GetValue(read, {PCVariant(2)}), QStringLiteral("two"));
        EXPECT_THROW(next->ExeSQL(insert, {PCVariant(3)}), Exception);
        next->RollbackTrans();
        next->BeginTrans();
        next->ExeSQL(QStringLiteral("insert into t_kept (id, v) values (?, 'three')"), {PCVariant(3)});
        EXPECT_EQ(next->GetValue(read, {PCVariant(3)}), QStringLiteral("three"));
        next->RollbackTrans();
    }
}

// Statements prepared as a connection opens follow a schema change made after it: a straight read,
// and a kept write that gives rows back.
TEST_P(ASDBConnectionStatements, AStatementPreparedAtOpenFollowsALaterSchemaChange) {
    const QString read = QStringLiteral("select * from t_kept where id = ?");
    const QString write = QStringLiteral("update t_kept set v = v where id = ? returning *");
    auto columns = [&](ASDBConnection& c, const QString& sql) {
        c.RetrieveDS(sql, {PCVariant(2)});
        return c.Query()->FieldCount();
    };
    auto first = db->connect();
    for (int run = 0; run < 2; ++run) {
        first->BeginTrans();
        EXPECT_EQ(columns(*first, read), 2);
        EXPECT_EQ(columns(*first, write), 2);
        first->CommitTrans();
    }
    auto next = db->connect();
    EXPECT_EQ(next->PoolEntry()->PreparedCount(), keepsAll() ? 2 : 0);
    db->connect()->ExeSQL(QStringLiteral("alter table t_kept add column w varchar(20)"));
    db->connect()->ExeSQL(QStringLiteral("update t_kept set w = 'new'"));
    next->BeginTrans();
    for (const QString& sql : {read, write}) {
        EXPECT_EQ(columns(*next, sql), 3) << sql.toStdString();
        EXPECT_EQ(next->Query()->AsString(QStringLiteral("w")), QStringLiteral("new")) << sql.toStdString();
    }
    next->CommitTrans();
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDBConnectionStatements, QV_ENGINES);

} // namespace
