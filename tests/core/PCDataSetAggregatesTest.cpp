/*
 * Exercises the computing and copying side of PCDataSet: kept aggregates, sums and extremes found
 * by walking rows, separated lists, lookups, and row copies between tables. The tests start from
 * the same five rows, which SetUp loads anew, and many set a record number first to check that a
 * call puts the cursor back. The expected numbers follow from the row table in fill, where some
 * entries stand for null.
 */
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "platform/QVTable.h"
#include "tests/TestErrors.h"
#include "tests/core/TestDefinitionProvider.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Writes the rows as text, cells joined by a bar and rows by line breaks, with null marked so that
// it differs from an empty string. It leaves the cursor at the end of the table.
QString dump(QVTable& t) {
    QStringList rows;
    for (t.first(); !t.eof(); t.next()) {
        QStringList cells;
        for (int i = 0; i < t.fieldCount(); ++i)
            cells << (t.field(i)->isNull() ? QStringLiteral("<null>") : t.field(i)->asString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

// Rows (DEPT, KIND, NAME, QTY, PRICE, TXT) of a data set over DEMO.XFER.HEAD.
class PCDataSetAggregatesTest : public ::testing::Test {
protected:
    // The provider member defs already exists when SetUp runs, and because it is declared before
    // ds it is destroyed after it.
    void SetUp() override {
        ds = std::make_unique<PCDataSet>(globleVariableGetAttDef("DEMO.XFER.HEAD"));
        fill(*ds->DS);
    }
    static void fill(QVTable& t) {
        t.addFieldDef("DEPT", QVFieldType::String, 10);
        t.addFieldDef("KIND", QVFieldType::String, 10);
        t.addFieldDef("NAME", QVFieldType::String, 10);
        t.addFieldDef("QTY", QVFieldType::Integer);
        t.addFieldDef("PRICE", QVFieldType::Float);
        t.addFieldDef("TXT", QVFieldType::String, 10);
        t.createTable();
        const struct {
            const char *dept, *kind, *name;
            int qty;
            double price;
            const char* txt;
        } rows[] = {
            {"D1", "K1", "a", 3, 1.0, "1"},  {"D2", "K1", "b", 0, 2.0, nullptr}, {"D1", "K2", "A", 7, 0.5, "x"},
            {"D1", "K1", "", 1, 4.0, "2.5"}, {"D2", "K2", "b", 2, 1.5, ""},
        };
        // An empty name, a quantity of 0 and a missing text are loaded as null, while the empty
        // text of row 5 stays an empty string. So row 2 has no quantity and row 4 has no name.
        for (const auto& r : rows)
            t.appendLoaded({PCVariant(QString(r.dept)), PCVariant(QString(r.kind)),
                            *r.name ? PCVariant(QString(r.name)) : PCVariant::null(),
                            r.qty ? PCVariant(r.qty) : PCVariant::null(), PCVariant(r.price),
                            r.txt ? PCVariant(QString(r.txt)) : PCVariant::null()});
    }
    QVTable& t() { return *ds->DS; }
    PCStringList rows(const char* text) { return PCStringList(QString(text), QStringLiteral("~")); }

    TestDefinitionProvider defs;
    std::unique_ptr<PCDataSet> ds;
};

} // namespace

TEST_F(PCDataSetAggregatesTest, KeptAggregates) {
    // The name is AGG, the index name, the level and the expression, in upper case with an A for
    // each character that is no letter or digit: SUM(QTY*PRICE) becomes SUMAQTYAPRICEA. Adding the
    // same aggregate twice keeps one.
    EXPECT_EQ(ds->AddAgg("SortIndex2", 1, "SUM(QTY*PRICE)"), "AGGSORTINDEX21SUMAQTYAPRICEA");
    EXPECT_EQ(ds->AddAgg("SortIndex2", 1, "SUM(QTY*PRICE)"), "AGGSORTINDEX21SUMAQTYAPRICEA");
    EXPECT_EQ(t().aggregates().size(), 1u);
    // Blanks count for the name too: the outer ones give the leading and trailing A, and the
    // bracket, blank, slash and blank before the 2 give four in a row.
    EXPECT_EQ(ds->AddAgg("", 0, " sum(QTY) / 2 "), "AGG0ASUMAQTYAAAA2A");

    // A blank expression yields the integer 0, whereas an aggregate that was not added yields the
    // empty value.
    const PCVariant blank = ds->GetAggValue("", 0, "  ");
    EXPECT_EQ(blank.type(), PCVariant::Type::Int32);
    EXPECT_EQ(blank.toInt(), 0);
    EXPECT_TRUE(ds->GetAggValue("", 0, "SUM(PRICE)").isEmpty()); // never added
    ds->AddAgg("", 0, "SUM(QTY)");
    // 3 + 7 + 1 + 2 is 13; the null quantity of row 2 adds nothing.
    EXPECT_EQ(ds->GetAggValue("", 0, "SUM(QTY)").toDouble(), 13);
    // A name that differs only in case keeps the aggregate and only re-points it.
    const size_t count = t().aggregates().size();
    ds->AddAgg("SortIndex2", 1, "sum(QTY*PRICE)");
    ds->AddAgg("sortindex2", 1, "SUM(QTY*PRICE)");
    EXPECT_EQ(t().aggregates().size(), count);
    EXPECT_EQ(t().findAggregate("AGGSORTINDEX21SUMAQTYAPRICEA")->indexName(), "sortindex2");
    // With no rows, and again once the table is closed, the aggregate that gave 13 yields the
    // empty value.
    t().emptyTable();
    EXPECT_TRUE(ds->GetAggValue("", 0, "SUM(QTY)").isEmpty());
    ds->DS->close();
    EXPECT_TRUE(ds->GetAggValue("", 0, "SUM(QTY)").isEmpty());
}

// Here the rows to visit come as a list of record numbers counted from 1. Function names are
// accepted in any case, and the cursor has to stand on record 3 again after each call.
TEST_F(PCDataSetAggregatesTest, WalkingKindsOverRowLists) {
    t().setRecNo(3);
    const struct {
        const char* kind;
        const char* expression;
        const char* rowList;
        const char* expected; // "" for the empty value
    } cases[] = {
        {"SUM", "TXT", "1~2~3~4", "3.5"}, // 1, null, "x", 2.5
        {"sum", "QTY*PRICE", "1~3", "6.5"},
        {"Max", "QTY", "1~2~3", "7"}, // 3, null, 7
        {"MAX", "QTY", "", ""},       // no rows
        {"MIN", "QTY", "2~4~1", "1"}, // a null first value gives way to the next
        {"DATEMAX", "NAME", "1~3~5", "b"},
        {"datemin", "DEPT", "5~2", "D2"},
    };
    for (const auto& c : cases) {
        PCStringList list = rows(c.rowList);
        const PCVariant v = ds->GetAggValue(&t(), c.kind, c.expression, &list);
        EXPECT_EQ(v.isEmpty() ? QString() : v.toString(), QString(c.expected)) << c.kind << " " << c.expression;
        EXPECT_EQ(t().recNo(), 3) << c.kind;
    }
    // A sum over no rows is still an Int32 value, unlike MAX in the table above, which gives the
    // empty value.
    PCStringList none = rows("");
    const PCVariant sum = ds->GetAggValue(&t(), "SUM", "QTY", &none);
    EXPECT_EQ(sum.type(), PCVariant::Type::Int32);

    const struct {
        const char* kind;
        const char* expression;
        const char* rowList;
        const char* error;
    } failing[] = {
        {"DATEMAX", "NOSUCH", "1", "日期表达式必须是字段名称"},
        {"AVG", "QTY", "1", "不支持的函数"},
        {"SUM", "QTY", "1~6", "汇总函数记录号不再数据集记录范围内"},
        {"SUM", "QTY", "0", "汇总函数记录号不再数据集记录范围内"},
        {"MAX", "NOSUCH", "1", "Field 'NOSUCH' not found"},
        {"SUM", "QTY * (", "2", "错误表达式:QTY * ("},
    };
    // A failing call must leave the data set as it was: the cursor back on record 2 and the
    // controls enabled. Record numbers 0 and 6 fail because the five rows are numbered 1 to 5.
    // Only the start of each message is compared.
    for (const auto& f : failing) {
        PCStringList list = rows(f.rowList);
        t().setRecNo(2);
        const QString error = errorOf([&] { ds->GetAggValue(&t(), f.kind, f.expression, &list); });
        EXPECT_TRUE(error.startsWith(f.error)) << f.kind << " " << f.expression << ": " << error.toStdString();
        EXPECT_EQ(t().recNo(), 2) << f.kind;
        EXPECT_FALSE(t().controlsDisabled());
    }
}

TEST_F(PCDataSetAggregatesTest, WalkingByRangeAndGroup) {
    t().setRecNo(4);
    // Level -1 selects the given range: rows 2 to 4 hold null, 7 and 1, so the sum is 8. Level 0
    // takes the whole table and gives 13.
    EXPECT_EQ(ds->GetAggValue(&t(), "SUM", "QTY", -1, 2, 4).toDouble(), 8);
    EXPECT_EQ(ds->GetAggValue(&t(), "SUM", "QTY", 0, 0, 0).toDouble(), 13);
    EXPECT_EQ(ds->GetAggValue(&t(), "SUM", " ", 0, 0, 0).toInt(), 0);
    // A range reaching past the last row gives 0 here, whereas a row list with such a number
    // raises an error.
    EXPECT_EQ(ds->GetAggValue(&t(), "SUM", "QTY", -1, 1, 6).toInt(), 0); // last row beyond the rows
    EXPECT_EQ(t().recNo(), 4);

    // Sorted by DEPT, KIND with grouping: D1/K1: a(3), ""(1); D1/K2: A(7); D2/K1: b(0); D2/K2: b(2).
    ds->Sort("DEPT~KIND", true);
    // A level above 0 sums the group around the current record, using that many of the sort
    // fields. On record 3, level 2 covers only D1/K2 and gives 7, while level 1 covers all of D1
    // and gives 4 + 7 = 11.
    const struct {
        int row, level;
        double sum;
    } groups[] = {{1, 2, 4}, {2, 2, 4}, {3, 2, 7}, {1, 1, 11}, {2, 1, 11}, {3, 1, 11}, {4, 1, 2}, {5, 1, 2}, {5, 2, 2}};
    for (const auto& g : groups) {
        t().setRecNo(g.row);
        EXPECT_EQ(ds->GetAggValue(&t(), "SUM", "QTY", g.level, 0, 0).toDouble(), g.sum) << g.row << "/" << g.level;
        EXPECT_EQ(t().recNo(), g.row);
    }
    // A closed table and a null table both give 0 without an error.
    ds->DS->close();
    EXPECT_EQ(ds->GetAggValue(&t(), "SUM", "QTY", 0, 0, 0).toInt(), 0);
    EXPECT_EQ(ds->GetAggValue(nullptr, "SUM", "QTY", 0, 0, 0).toInt(), 0);
}

TEST_F(PCDataSetAggregatesTest, FilteredSum) {
    t().setRecNo(5);
    // Rows 1, 3 and 4 belong to D1 and give 3*1, 7*0.5 and 1*4, together 10.5.
    const PCVariant v = ds->GetAggFilteredValue(&t(), "", "QTY*PRICE", "DEPT == 'D1'");
    EXPECT_EQ(v.type(), PCVariant::Type::Double);
    EXPECT_DOUBLE_EQ(v.toDouble(), 3 + 3.5 + 4);
    EXPECT_EQ(t().recNo(), 5);
    // A condition that no row meets gives 0. A closed table gives an Int32 value in place of the
    // Double above.
    EXPECT_EQ(ds->GetAggFilteredValue(&t(), "", "QTY", "1 == 2").toDouble(), 0);
    t().close();
    const PCVariant closed = ds->GetAggFilteredValue(&t(), "", "QTY", "1 == 1");
    EXPECT_EQ(closed.type(), PCVariant::Type::Int32);
}

TEST_F(PCDataSetAggregatesTest, ShareSetAggregates) {
    t().setRecNo(2);
    // The sum is asked for twice because the call leaves no aggregate behind in the share set; the
    // second request must work just like the first. The cursor of DS stays on record 2.
    EXPECT_EQ(ds->ShareSetGetAggValue("SUM(QTY)").toDouble(), 13);
    EXPECT_EQ(ds->ShareSetGetAggValue("SUM(QTY)").toDouble(), 13);
    EXPECT_TRUE(ds->GetShareSet()->aggregates().empty());
    EXPECT_EQ(t().recNo(), 2);
    ds->FreshShareSet();
    ds->CloseAll();
    EXPECT_TRUE(ds->ShareSetGetAggValue("SUM(QTY)").isEmpty()); // no share set of a closed data set
}

TEST_F(PCDataSetAggregatesTest, SeparatedValues) {
    t().setRecNo(4);
    // The names are a, b, A, null and b. Null is left out and repeated values are dropped without
    // regard to case, so a and b remain in order of first appearance.
    EXPECT_EQ(ds->GetSeparatedValue("NAME", ",", false), "a,b");
    EXPECT_EQ(ds->GetSeparatedValue("NAME", ",", true), "'a','b'");
    // An expression works as well as a field name: rows 1 and 4 both give D1K1, which is listed
    // once.
    EXPECT_EQ(ds->GetSeparatedValue("DEPT + KIND", "~", false), "D1K1~D2K1~D1K2~D2K2");
    EXPECT_EQ(t().recNo(), 4);
    t().close();
    EXPECT_EQ(ds->GetSeparatedValue("NAME", ",", false), "");
}

TEST_F(PCDataSetAggregatesTest, FindExpValue) {
    t().setRecNo(4); // D1, K1
    auto find = [&](std::initializer_list<PCVariant> args) { return ds->FindExpValue(PCVariantArray(args)); };
    auto text = [](const char* s) { return PCVariant(QString::fromUtf8(s)); };
    // The first argument names fields that must equal those of the current record, the second is a
    // further condition, and the third is evaluated on the first match. D1 and K1 fit rows 1 and
    // 4, so the name is a.
    EXPECT_EQ(find({text("DEPT~KIND"), text(""), text("NAME")}).toString(), "a");
    EXPECT_EQ(find({text("DEPT"), text("QTY > 5"), text("NAME")}).toString(), "A");
    // An aggregate as third argument covers the matching rows only: 3 + 1 is 4.
    EXPECT_EQ(find({text("DEPT~KIND"), text(""), text("SUM(QTY)")}).toDouble(), 4);
    EXPECT_EQ(find({text("DEPT"), text("QTY > 100"), text("NAME")}).isEmpty(), true);
    EXPECT_EQ(find({text(""), text(""), text("NAME")}).toString(), "a"); // unfiltered: the first row
    // The lookup must not leave a filter on the share set.
    EXPECT_FALSE(ds->GetShareSet()->filtered());
    // Too few arguments, an unknown key field and, further down, a closed data set all give the
    // empty value, not an error.
    EXPECT_TRUE(find({text("DEPT"), text("")}).isEmpty());
    EXPECT_TRUE(find({text("NOSUCH"), text(""), text("NAME")}).isEmpty());
    EXPECT_EQ(t().recNo(), 4);
    t().close();
    EXPECT_TRUE(find({text("DEPT"), text(""), text("NAME")}).isEmpty());
}

TEST_F(PCDataSetAggregatesTest, CopyDataFrom) {
    QVTable source;
    fill(source);
    // Into a closed data set: the source's fields and exactly the copied rows.
    t().close();
    // The copy has to work although the table is read-only, and the flag must still be set
    // afterwards.
    t().setReadOnly(true);
    EXPECT_EQ(ds->CopyDataFrom(&source, 2, 3), 2);
    EXPECT_TRUE(t().readOnly());
    EXPECT_EQ(t().fieldCount(), 6);
    source.setRecNo(2);
    // The sections count from 0, so 1 to 2 picks the lines of records 2 and 3.
    QString expected = dump(source).section('\n', 1, 2);
    EXPECT_EQ(dump(t()), expected);
    // Defaults: every row; fields of the same name only.
    QVTable narrow;
    narrow.addFieldDef("NAME", QVFieldType::String, 10);
    narrow.addFieldDef("OTHER", QVFieldType::Integer);
    narrow.createTable();
    narrow.appendLoaded({PCVariant(QStringLiteral("n")), PCVariant(1)});
    // First and last both 0 mean the whole source. The field OTHER has no partner in DS and is
    // dropped, and DEPT, which the source lacks, stays null.
    EXPECT_EQ(ds->CopyDataFrom(&narrow, 0, 0), 1);
    t().last();
    EXPECT_EQ(t().fieldByName(u"NAME").asString(), "n");
    EXPECT_TRUE(t().fieldByName(u"DEPT").isNull());

    QVTable empty, closed;
    empty.addFieldDef("X", QVFieldType::Integer);
    empty.createTable();
    // The defaults 0 and 0 fail on an empty source, since there is no row to copy. The other
    // ranges are reversed, start below the first row or end past the fifth; a closed source and a
    // null one share a message.
    const struct {
        QVTable* source;
        int first, last;
        const char* error;
    } failing[] = {{&empty, 0, 0, "记录号错误,无法拷贝数据"},   {&source, 3, 2, "记录号错误,无法拷贝数据"},
                   {&source, -1, 2, "记录号错误,无法拷贝数据"}, {&source, 1, 6, "记录号错误,无法拷贝数据"},
                   {&closed, 1, 1, "数据集没有打开"},           {nullptr, 1, 1, "数据集没有打开"}};
    for (const auto& f : failing) {
        // The exception is caught here, not through errorOf, because its raising class and subject
        // are checked along with the message.
        try {
            ds->CopyDataFrom(f.source, f.first, f.last);
            ADD_FAILURE() << f.error;
        } catch (const PCException& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(f.error));
            EXPECT_EQ(e.RaisingClass, "PCDataSet");
            EXPECT_EQ(e.Subject, "DEMO.XFER.HEAD");
        }
    }
}

TEST_F(PCDataSetAggregatesTest, CopyDataFromWithEnabledControl) {
    QVTable source;
    fill(source);
    t().emptyTable();
    t().fieldByName(u"PRICE").setReadOnly(true);
    // The last argument lists fields to leave out, matched without regard to case. The flag before
    // it decides whether read-only fields are written; with false, PRICE stays null.
    EXPECT_EQ(ds->CopyDataFromWithEnabledControl(&source, 1, 2, false, "name~Txt"), 2);
    t().first();
    EXPECT_EQ(t().fieldByName(u"DEPT").asString(), "D1");
    EXPECT_TRUE(t().fieldByName(u"NAME").isNull());  // excluded
    EXPECT_TRUE(t().fieldByName(u"PRICE").isNull()); // read-only and not asked for
    EXPECT_TRUE(t().fieldByName(u"PRICE").readOnly());
    // A last row of 0 means up to the end, so rows 3 to 5 are copied. With the flag set PRICE is
    // written too, and record 3 of DS, the first of them, carries 0.5.
    EXPECT_EQ(ds->CopyDataFromWithEnabledControl(&source, 3, 0, true, ""), 3);
    t().setRecNo(3);
    EXPECT_EQ(t().fieldByName(u"PRICE").asFloat(), 0.5);
    t().close();
    // Unlike CopyDataFrom, this copy does not open a closed data set but raises an error.
    EXPECT_EQ(errorOf([&] { ds->CopyDataFromWithEnabledControl(&source, 1, 1, false, ""); }), "数据集没有打开");
}

TEST_F(PCDataSetAggregatesTest, CopyDataSet) {
    QVTable dest;
    dest.addFieldDef("NAME", QVFieldType::String, 10);
    dest.addFieldDef("QTY", QVFieldType::Integer);
    dest.createTable();
    t().setRecNo(5);
    // Here a last row of 0 means just the first one given, so one row is copied, not rows 3 to 5.
    // The source cursor stays on record 5.
    EXPECT_EQ(PCDataSet::CopyDataSet(&dest, &t(), 3, 0), 1);
    EXPECT_EQ(dump(dest), "A|7");
    EXPECT_EQ(t().recNo(), 5);
    EXPECT_EQ(PCDataSet::CopyDataSet(&dest, &t(), 1, 2), 2);
    EXPECT_EQ(dest.recordCount(), 3);
    QVTable closed;
    EXPECT_EQ(errorOf([&] { PCDataSet::CopyDataSet(&dest, &closed, 1, 1); }), "数据集没有打开");
    // A first row of 0 is refused when a last row is given, as is a range past the fifth row.
    EXPECT_EQ(errorOf([&] { PCDataSet::CopyDataSet(&dest, &t(), 0, 1); }), "记录号错误,无法拷贝数据");
    EXPECT_EQ(errorOf([&] { PCDataSet::CopyDataSet(&dest, &t(), 4, 6); }), "记录号错误,无法拷贝数据");
}

TEST_F(PCDataSetAggregatesTest, UpdateDataFrom) {
    // The source's NAME is the key: "b" matches rows 2 and 5 of DS (the first is replaced),
    // "z" matches nothing.
    QVTable source;
    source.addFieldDef("NAME", QVFieldType::String, 10);
    source.addFieldDef("QTY", QVFieldType::Integer);
    source.createTable();
    source.appendLoaded({PCVariant(QStringLiteral("b")), PCVariant(50)});
    source.appendLoaded({PCVariant(QStringLiteral("z")), PCVariant(60)});
    t().setReadOnly(true);
    // Position 0 puts the replacement at the end. One matching row goes and one comes, so the
    // count stays 5, and the unmatched row z is not counted because adding is off.
    EXPECT_EQ(ds->UpdateDataFrom(&source, "NAME", 1, 2, 0, false), 1);
    EXPECT_TRUE(t().readOnly());
    EXPECT_EQ(t().recordCount(), 5);
    t().last();
    EXPECT_EQ(t().fieldByName(u"NAME").asString(), "b");
    EXPECT_EQ(t().fieldByName(u"QTY").asInteger(), 50);
    EXPECT_TRUE(t().fieldByName(u"DEPT").isNull()); // the replacement carries the source's fields only

    // Position 1 puts the rows first; unmatched rows are added when asked.
    EXPECT_EQ(ds->UpdateDataFrom(&source, "NAME", 1, 2, 1, true), 2);
    EXPECT_EQ(t().recordCount(), 6);
    t().first();
    EXPECT_EQ(t().fieldByName(u"NAME").asString(), "z");
    t().next();
    EXPECT_EQ(t().fieldByName(u"NAME").asString(), "b");
    // An unknown key field updates nothing and returns 0, even with adding switched on, while a
    // reversed range raises an error.
    EXPECT_EQ(ds->UpdateDataFrom(&source, "NOSUCH", 1, 1, 0, true), 0);
    EXPECT_EQ(errorOf([&] { ds->UpdateDataFrom(&source, "NAME", 2, 1, 0, true); }), "记录号错误,无法拷贝数据");
}
