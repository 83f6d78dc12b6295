// The statement model's into form, run through the connection: the dialect table turns
// SELECT ... into #t FROM ... into the engine's CREATE TEMP TABLE ... AS SELECT.
#include "TestDatabases.h"

#include "core/data/PCSQLSyntax.h"

namespace {

class PCSQLSyntaxIntoTable : public EngineTest {};

} // namespace

TEST_P(PCSQLSyntaxIntoTable, FillsATemporaryTable) {
    auto c = db->connect();
    c->ExeSQL(QStringLiteral("create table so_order (orderid int, code varchar(20), amount numeric(12,2))"));
    c->ExeSQL(QStringLiteral("insert into so_order values (1, 'A', 10)"));
    c->ExeSQL(QStringLiteral("insert into so_order values (2, 'B', 20)"));
    c->ExeSQL(QStringLiteral("insert into so_order values (3, 'C', 30)"));

    PCSQLSyntax sql;
    sql.SetSQL(QStringLiteral("select orderid, o.code, total = amount * 2 from so_order o where amount > :MIN "
                              "order by orderid"),
               QStringLiteral("so_order"), QString());
    QString pre, text = sql.GetIntoTableSQL(QStringLiteral("#t"));
    PCSQLSyntax::GetSQLNoParam(pre, text);
    text.replace(QStringLiteral("NULL"), QStringLiteral("15"));

    EXPECT_TRUE(c->Dialect().rewrite(text).startsWith(QLatin1String("CREATE TEMP TABLE"))) << text.toStdString();
    c->ExeSQL(text);
    EXPECT_EQ(c->GetValue(QStringLiteral("select count(*) from #t")), QStringLiteral("2"));
    EXPECT_EQ(c->GetValue(QStringLiteral("select sum(total) from #t")).toDouble(), 100.0);
}

INSTANTIATE_TEST_SUITE_P(Engines, PCSQLSyntaxIntoTable, QV_ENGINES);

namespace {
class PCSQLSyntaxDateLiteral : public EngineTest {};
} // namespace

// Date literals must order correctly against stored dates on both engines (SQLite compares text).
TEST_P(PCSQLSyntaxDateLiteral, FiltersStoredDates) {
    auto c = db->connect();
    c->ExeSQL(QStringLiteral("create table so_day (id int, billdate date)"));
    c->ExeSQL(QStringLiteral("insert into so_day values (1, '2024-11-30')"));
    c->ExeSQL(QStringLiteral("insert into so_day values (2, '2024-12-05')"));
    const QString from = PCSQLSyntax::FormatDateStr(QStringLiteral("2024/12/1"));
    EXPECT_EQ(c->GetValue(QStringLiteral("select count(*) from so_day where billdate >= ") + from),
              QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Engines, PCSQLSyntaxDateLiteral, QV_ENGINES);
