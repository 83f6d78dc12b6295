// The forms of a text served from the forms of its shape (the text with the numbers its WHERE
// parts compare with "=" taken out) must be byte for byte the full rewrite's, and on each engine
// the one prepared statement of the shape, its numbers bound, must give the rows the text with its
// numbers gives.
#include "TestDatabases.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASDBManager.h"
#include "appserver/db/ASEngineForms.h"
#include "appserver/db/ASQuery.h"
#include "platform/PCVariantQt.h"
#include "platform/QVTable.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

namespace {

// The text with each number taken out of its bound form given back: the dialect's mark in its
// place replaced by the number as the engine reads it, a value of the statement's own left as "?".
QString withNumbers(const ASEngineStatement& e, const QString& mark) {
    QString out;
    qsizetype value = 0;
    const QStringView text(e.boundText);
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k] != QLatin1Char('?')) {
            out += text[k];
            continue;
        }
        const int index = value < e.boundIndexes.size() ? e.boundIndexes[value] : -1;
        ++value;
        if (index > -2) {
            out += QLatin1Char('?');
        } else if (text.mid(k).startsWith(mark)) {
            out += QString::number(e.boundNumbers[-2 - index]);
            k += mark.size() - 1;
        } else {
            out += QStringLiteral("<no mark>");
        }
    }
    return out;
}

// The text with %1, %2 … replaced by the numbers given.
QString filled(const char* text, const QStringList& numbers) {
    QString out = QString::fromUtf8(text);
    for (qsizetype k = 0; k < numbers.size(); ++k)
        out.replace(QLatin1Char('%') + QString::number(k + 1), numbers[k]);
    return out;
}

QString describe(const QList<ASEngineStatement>& forms) {
    QStringList parts;
    for (const ASEngineStatement& e : forms) {
        QStringList indexes;
        for (const int i : e.paramIndexes)
            indexes.append(QString::number(i));
        parts.append(e.text + QStringLiteral(" [") + indexes.join(QLatin1Char(',')) + QStringLiteral("] ") +
                     QString::number(e.makesTemporary) + QString::number(e.changesSchema));
    }
    return parts.join(QStringLiteral(" | "));
}

} // namespace

// Each text is given twice, with other numbers in the places %1, %2 …: the second is served from
// the shape the first left. `bound` is the file engine's form with a "?" for each number taken
// out (forms of several statements joined by " | "), empty where none is; the server's rewrite
// differs, so there each bound form must give the text back with its numbers.
TEST(ASEngineForms, ServedFormsAreTheFullRewrites) {
    struct Case {
        const char* sql;
        const char* bound;
    } cases[] = {
        {"select a, b from t where id = %1", "select a, b from t where id = ?"},
        {"select a from t where id=%1", "select a from t where id=?"},
        {"select a from t where s = 'x = %1' and id = %2", "select a from t where s = 'x = %1' and id = ?"},
        {"select a from t where s = 'it''s = %1' and id = %2", "select a from t where s = 'it''s = %1' and id = ?"},
        {"select a from t where \"id = %1\" = %2", "select a from t where \"id = %1\" = ?"},
        {"select a from t where [k = %1] = %2", "select a from t where \"k = %1\" = ?"},
        {"select a from t -- id = %1\nwhere id = %2", "select a from t where id = ?"},
        {"select a from t /* where id = %1 */ where id = %2", "select a from t where id = ?"},
        {"select a from t where s = $q$ id = %1 $q$ and id = %2",
         "select a from t where s = $q$ id = %1 $q$ and id = ?"},
        {"select a from t where id <> %1 and b >= %2 and c <= %3 and d != %4 and e == %5 and f = %6",
         "select a from t where id <> %1 and b >= %2 and c <= %3 and d != %4 and e == %5 and f = ?"},
        {"select a from t where id in (%1, %2) and k = %3", "select a from t where id in (%1, %2) and k = ?"},
        {"select a from t where a = -%1 and b = %1.5 and c = 0x%1 and d = %1e2 and e = 007 and f = %2",
         "select a from t where a = -%1 and b = %1.5 and c = 0x%1 and d = %1e2 and e = 007 and f = ?"},
        {"select a from t where e = 9223372036854775808 and f = 9223372036854775807 and g = %1",
         "select a from t where e = 9223372036854775808 and f = ? and g = ?"},
        {"select a from t where b = %1. and c = %2x and d = %3", "select a from t where b = %1. and c = %2x and d = ?"},
        {"select n = %1, (select max(x) from u where k = %2) from t where id = %3",
         "select %1 AS n, (select max(x) from u where k = %2) from t where id = ?"},
        {"select offset, (select x from u where k = %1) from t where id = %2",
         "select offset, (select x from u where k = %1) from t where id = ?"},
        {"select (a = %1) as f from t where (b = %2)", "select (a = %1) as f from t where (b = ?)"},
        {"select a from t where exists (select 1 from u where u.k = t.k and u.id = %1) and (b = %2 or c = %3)",
         "select a from t where exists (select 1 from u where u.k = t.k and u.id = ?) and (b = ? or c = ?)"},
        {"select a from t where id in (select id from u where k = %1 order by k = %2) and b = %3",
         "select a from t where id in (select id from u where k = ? order by k = %2) and b = ?"},
        {"select a, count(*) from t where b = %1 group by a having count(*) = %2 order by a = %3 limit %4",
         "select a, count(*) from t where b = ? group by a having count(*) = %2 order by a = %3 limit %4"},
        {"select t.a from t join u on u.id = %1 where t.id = %2",
         "select t.a from t join u on u.id = %1 where t.id = ?"},
        {"update t set a = %1 where id = %2", "update t set a = %1 where id = ?"},
        {"select a from t where x = ? and id = %1 and y = ?", "select a from t where x = ? and id = ? and y = ?"},
        {"select isnull(a, 0) from t where id = %1 and d < getdate()",
         "select ifnull(a, 0) from t where id = ? and d < datetime('now','localtime')"},
        {"select a from t where a + 'x' = 'y' and b = %1 + 'z' and c = %2 + d",
         "select a from t where a || 'x' = 'y' and b = ? || 'z' and c = ? + d"},
        {"select top %1 a from t where id = %2", "select a from t where id = ? LIMIT %1"},
        {"if not exists (select 1 from t where k = %1) insert into t (k) values (%1)",
         "insert into t (k) SELECT %1 WHERE NOT EXISTS (select 1 from t where k = ?)"},
        {"delete from t where id = %1; select a from u where id = %2;",
         "delete from t where id = ? | select a from u where id = ?"},
        {"select 名称 from 表 where 编号 = %1", "select 名称 from 表 where 编号 = ?"},
        {"select a from t where s = '\xee\x80\x80' and id = %1", ""},
        {"select %1 = %2 from t", ""},
        {"select a from t where id = %1 -- the last", "select a from t where id = ?"},
        {"select a from t where id = %1/2", ""},
    };
    const QList<QStringList> numbers = {
        {QStringLiteral("1"), QStringLiteral("22"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
         QStringLiteral("6")},
        {QStringLiteral("123456789012"), QStringLiteral("0"), QStringLiteral("70"), QStringLiteral("8"),
         QStringLiteral("9"), QStringLiteral("10")},
    };
    for (const ASDialect dialect : {ASDialect(ASDialect::SQLite), ASDialect(ASDialect::PostgreSQL)}) {
        const bool file = dialect.engine() == ASDialect::SQLite;
        for (const Case& c : cases) {
            for (const QStringList& n : numbers) {
                const QString sql = filled(c.sql, n);
                const QList<ASEngineStatement> served = ASEngineForms::of(dialect, sql);
                EXPECT_EQ(describe(served), describe(ASEngineForms::make(dialect, sql)))
                    << file << " " << sql.toStdString();
                QStringList bound;
                for (const ASEngineStatement& e : served) {
                    if (!e.boundText.isEmpty()) {
                        bound.append(e.boundText);
                        EXPECT_EQ(withNumbers(e, dialect.boundIntegerMark()), e.text) << sql.toStdString();
                    }
                }
                if (file)
                    EXPECT_EQ(bound.join(QStringLiteral(" | ")), filled(c.bound, n)) << sql.toStdString();
                else
                    EXPECT_EQ(bound.isEmpty(), QString::fromUtf8(c.bound).isEmpty()) << sql.toStdString();
            }
        }
    }
}

namespace {

class ASEngineFormsRows : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto c = db->connect();
        c->ExeSQL(QStringLiteral("create table t_lit (id integer, t varchar(20), i integer, r double precision, s "
                                 "smallint, n numeric(12,2))"));
        c->ExeSQL(QStringLiteral("insert into t_lit (id, t, i, r, s, n) values (1, '5', 5, 5.0, 5, 5), "
                                 "(2, '05', 6, 5.5, 6, 5.5), (3, '6', 5, 6, 7, 6), (4, '5.0', 7, 7, -7, -7), "
                                 "(5, null, 6, null, null, null)"));
        ASDBManager::ReleaseThread();
    }
    void TearDown() override { ASDBManager::ReleaseThread(); }
};

} // namespace

// A number taken out of a text meets a TEXT, an INTEGER and a REAL column, a small integer and a
// decimal one, another number and an expression: each text read after another of its shape gives
// the rows and columns the driver gives for the text as it stands, also for a number beyond what
// the column holds. (A server compares no text column with a number.)
TEST_P(ASEngineFormsRows, ANumberBoundGivesTheRowsOfTheNumberWritten) {
    struct Text {
        const char* sql;
        bool comparesText;
    } const texts[] = {
        {"select id, t, i, r, i + 0 as e from t_lit where t = %1 order by id", true},
        {"select id, t, i, r, i + 0 as e from t_lit where i = %1 order by id", false},
        {"select id, t, i, r, i + 0 as e from t_lit where r = %1 order by id", false},
        {"select id, i * r as e from t_lit where i = %1 and id in (select id from t_lit where t = %1)", true},
        {"select id from t_lit where i + 0 = %1 or r * 1 = %1 order by id", false},
        {"select id, s, n from t_lit where s = %1 or n = %1 or s = -%1 or n = -%1 order by id", false},
        {"select id from t_lit where 1 = 1 and (i = %1 or %1 = 7) order by id", false},
        {"select id from t_lit where i = %1 - 1 or i * 2 = %1 / 2 order by id", false},
    };
    auto c = db->connect();
    c->BeginTrans();
    for (const Text& text : texts) {
        if (text.comparesText && GetParam() != TestEngine::SQLite)
            continue;
        for (const char* number : {"9", "5", "6", "7", "3000000000"}) {
            const QString sql = filled(text.sql, {QString::fromLatin1(number)});
            ASQuery read(c.get());
            read.SQL = sql;
            read.Open();
            QVTable table;
            c->RetrieveDS(sql, table);

            QSqlQuery driver(c->PoolEntry()->Connection());
            driver.setForwardOnly(true);
            driver.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
            ASSERT_TRUE(driver.exec(sql)) << sql.toStdString();
            const QSqlRecord record = driver.record();
            ASSERT_EQ(read.FieldCount(), record.count()) << sql.toStdString();
            ASSERT_EQ(table.fieldDefs().size(), record.count()) << sql.toStdString();
            for (int f = 0; f < record.count(); ++f) {
                EXPECT_EQ(read.Field(f).name, record.field(f).name()) << sql.toStdString();
                EXPECT_EQ(read.Field(f).metaType, record.field(f).metaType().id()) << sql.toStdString() << " / " << f;
            }
            int row = 0;
            read.First();
            table.first();
            for (; driver.next(); read.Next(), table.next(), ++row) {
                ASSERT_FALSE(read.Eof()) << sql.toStdString() << " row " << row;
                ASSERT_FALSE(table.eof()) << sql.toStdString() << " row " << row;
                for (int f = 0; f < record.count(); ++f) {
                    const QVariant v = driver.value(f);
                    const PCVariant expected = v.isValid() ? qv::fromQVariant(v) : PCVariant::null();
                    EXPECT_EQ(read.Value(f).toString(), expected.toString()) << sql.toStdString() << " / " << f;
                    EXPECT_EQ(table.field(f)->asString(), read.Value(f).toString()) << sql.toStdString() << " / " << f;
                }
            }
            EXPECT_TRUE(read.Eof()) << sql.toStdString();
            EXPECT_TRUE(table.eof()) << sql.toStdString();
        }
    }
    c->CommitTrans();
}

INSTANTIATE_TEST_SUITE_P(Engines, ASEngineFormsRows, QV_ENGINES);
