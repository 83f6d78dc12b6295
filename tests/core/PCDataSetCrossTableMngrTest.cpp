/*
 * Checks the conversion of a flat source data set into a cross table and the traffic between the
 * two. Converting creates one field for each column group and value field, plus a sum field for
 * each value field, and a row for each row key, but leaves the cells empty. UpdateDataFrom then
 * fills cells from source records and UpdateDataTo writes them back. The lookups and single-field
 * calls work on the current record, so tests position the cursor first.
 */
#include "core/data/PCDataSetCrossTableMngr.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/QVTable.h"
#include "tests/TestErrors.h"
#include "tests/core/TestDefinitionProvider.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The distinct retrieval as the data-set service answers it, done locally: the run-time
// parameters name the grouping and order, the rows come from the data set's own table.
void localDistinct(PCDataSet* ds, const QString& fields, const QString& order, QVTable* dest) {
    // The parameters are set only so that a test can read back what was asked for; the rows
    // themselves come from getDistinctFieldsDS.
    ds->Params->SetParams("SYS_GROUPBY", fields);
    ds->Params->SetParams("SYS_ORDERBY", order);
    PCStringList keys(fields, ",");
    PCDataSet::getDistinctFieldsDS(&keys, nullptr, ds->DS, dest);
    // The order arrives with commas, while the index takes its field list with semicolons. A blank
    // order leaves the rows as they were retrieved.
    if (!order.trimmed().isEmpty()) {
        dest->addIndex("DISTINCTORDER", QString(order).replace(',', ';'));
        dest->setIndexName("DISTINCTORDER");
    }
}

// Source rows (R, S, Q) and an empty data set that becomes their cross table.
class CrossTable : public ::testing::Test {
protected:
    // The local retrieval must be in place before a conversion, which calls it to find the
    // distinct column groups.
    void SetUp() override {
        src = std::make_unique<PCDataSet>(globleVariableGetAttDef("DEMO.XTAB.SRC"));
        cross = std::make_unique<PCDataSet>(globleVariableGetAttDef("DEMO.XTAB.CROSS"));
        src->setDistinctRetrieve(localDistinct);
    }
    // Rows must match the fields: three values each, or four when twoValues adds the Float field
    // A.
    void load(const QList<QList<PCVariant>>& rows, bool twoValues = false) {
        QVTable& t = *src->DS;
        t.addFieldDef("R", QVFieldType::String, 10);
        t.addFieldDef("S", QVFieldType::String, 10);
        t.addFieldDef("Q", QVFieldType::Integer);
        if (twoValues)
            t.addFieldDef("A", QVFieldType::Float);
        t.createTable();
        for (const auto& r : rows)
            t.appendLoaded(r);
        t.first();
    }
    PCDataSetCrossTableMngr* convert(const QString& def) {
        PCXML doc(def);
        return cross->ConvertToCrossTable(src.get(), doc.DocumentElement());
    }
    // Three records for two rows and two columns: the pair R2 and S2 is missing on purpose, so the
    // cross table gets one cell without a source record.
    PCDataSetCrossTableMngr* example() {
        load({{"R1", "S1", 2}, {"R1", "S2", 3}, {"R2", "S1", 5}});
        return convert(R"(<X ROWIDFIELDS="R" COLIDFIELDS="S" VALUEFIELDS="Q" COLSORT="S" ROWSORT="R"/>)");
    }
    // The cross table's rows as "R:F0,F1,Q|...", null written as "-".
    QString crossRows() {
        // Starts at field 1 because field 0 is the row key, written before the colon. The walk
        // leaves the cursor at the end, so a test that needs a current row has to call goRow
        // again.
        QString out;
        QVTable& t = *cross->DS;
        for (t.first(); !t.eof(); t.next()) {
            QStringList cells;
            for (int i = 1; i < t.fieldCount(); ++i)
                cells.append(t.field(i)->isNull() ? "-" : t.field(i)->asString());
            out += (out.isEmpty() ? "" : "|") + t.field(0)->asString() + ":" + cells.join(',');
        }
        return out;
    }
    QString sourceRows() {
        QString out;
        QVTable& t = *src->DS;
        for (t.first(); !t.eof(); t.next()) {
            QStringList cells;
            for (int i = 0; i < t.fieldCount(); ++i)
                cells.append(t.field(i)->isNull() ? "-" : t.field(i)->asString());
            out += (out.isEmpty() ? "" : "|") + cells.join(',');
        }
        return out;
    }
    // A failed assertion ends only this helper, not the calling test, which then goes on with
    // whatever row is current.
    void goRow(const QString& r) { ASSERT_TRUE(cross->DS->locate("R", {PCVariant(r)})); }

    TestDefinitionProvider defs;
    std::unique_ptr<PCDataSet> src, cross;
};

} // namespace

TEST_F(CrossTable, ConvertBuildsFieldsColumnsAndEmptyCells) {
    PCDataSetCrossTableMngr* m = example();
    ASSERT_EQ(cross->getCrossTableMngr(), m);
    // Fields are the row key, F0 and F1 for the groups S1 and S2, then the sum field, which bears
    // the name of the value field. F0 takes its type from Q.
    EXPECT_EQ(s(cross->DS->fieldNames().join(',')), "R,F0,F1,Q");
    EXPECT_EQ(cross->DS->fieldByName(u"F0").type(), QVFieldType::Integer);
    ASSERT_EQ(m->getColumns()->Count(), 3);
    const PCDataSetCrossTableColumn* f0 = m->getColumns()->Items(0);
    // A column key joins the group value and the value field, so S1 with Q gives S1~Q.
    EXPECT_EQ(s(f0->ColumnKey), "S1~Q");
    EXPECT_EQ(s(f0->ColIDText), "S1");
    EXPECT_EQ(s(f0->getValues(" s ").toString()), "S1");
    EXPECT_EQ(s(m->getColumns()->Strings(1)), "S2~Q");
    const PCDataSetCrossTableColumn* sum = m->getColumns()->Items(2);
    EXPECT_TRUE(sum->getIsCalculateCol());
    // The formula counts a null cell as 0, so a row with a gap still gets a sum.
    EXPECT_EQ(s(sum->Formula), " isnull(F0,0) + isnull( F1,0)");
    EXPECT_EQ(s(sum->SumFields), "F0~F1");
    EXPECT_EQ(s(crossRows()), "R1:-,-,-|R2:-,-,-");
    // The distinct retrieval was asked through the data set's run-time parameters.
    EXPECT_EQ(s(src->Params->GetParams("SYS_GROUPBY")), "S");
}

TEST_F(CrossTable, TwoValueFieldsNumberColumnsGroupByGroup) {
    load({{"R1", "S2", 1, 1.5}, {"R1", "S1", 2, 2.5}}, true);
    PCDataSetCrossTableMngr* m = convert(R"(<X ROWIDFIELDS="R" COLIDFIELDS="S" VALUEFIELDS="Q~A" COLSORT="S"/>)");
    // Columns run group by group: F0 and F1 are Q and A of S1, F2 and F3 are Q and A of S2.
    // COLSORT puts S1 first although the source begins with S2.
    EXPECT_EQ(s(cross->DS->fieldNames().join(',')), "R,F0,F1,F2,F3,Q,A");
    EXPECT_EQ(s(m->getColumns()->Items(1)->ColumnKey), "S1~A");
    // Each sum field adds the cells of its own value field, so Q takes F0 and F2 and A takes F1
    // and F3. The row below shows 2 + 1 = 3 and 2.5 + 1.5 = 4.
    EXPECT_EQ(s(m->getColumns()->Items(4)->Formula), " isnull(F0,0) + isnull( F2,0)");
    EXPECT_EQ(s(m->getColumns()->Items(5)->SumFields), "F1~F3");
    EXPECT_EQ(cross->DS->fieldByName(u"F3").type(), QVFieldType::Float);
    m->UpdateDataFrom("");
    EXPECT_EQ(s(crossRows()), "R1:2,2.5,1,1.5,3,4");
}

TEST_F(CrossTable, UpdateDataFromFillsCellsAndSums) {
    // R1 adds 2 and 3 to 5. R2 has no S2 record, so that cell stays null and its sum is 5.
    example()->UpdateDataFrom("");
    EXPECT_EQ(s(crossRows()), "R1:2,3,5|R2:5,-,5");
}

TEST_F(CrossTable, UpdateDataFromKeepsReadOnlyAndAppliesFilter) {
    PCDataSetCrossTableMngr* m = example();
    cross->DS->setReadOnly(true);
    // The filter drops the record with quantity 2, so the first cell of R1 is null and its sum
    // falls to 3. The filter stays set on the source, and the read-only flag survives the filling.
    m->UpdateDataFrom("Q > 2");
    EXPECT_TRUE(cross->DS->readOnly());
    EXPECT_EQ(s(src->GetFilter()), "Q > 2");
    EXPECT_EQ(s(crossRows()), "R1:-,3,3|R2:5,-,5");
}

TEST_F(CrossTable, UpdateDataToWritesBackAndAppendsMissingRecords) {
    PCDataSetCrossTableMngr* m = example();
    m->UpdateDataFrom("");
    goRow("R2");
    // No source record exists for R2 and S2, so writing this cell back has to append one.
    cross->setFieldValue("F1", 4);
    m->UpdateDataTo();
    src->endEdit();
    EXPECT_EQ(s(sourceRows()), "R1,S1,2|R1,S2,3|R2,S1,5|R2,S2,4");
}

TEST_F(CrossTable, UpdateDataToOfEmptyCellAppendsNullValue) {
    PCDataSetCrossTableMngr* m = example();
    m->UpdateDataFrom("");
    // Even an untouched null cell gets a source record, so a round trip can add rows: three become
    // four here.
    m->UpdateDataTo();
    src->endEdit();
    EXPECT_EQ(s(sourceRows()), "R1,S1,2|R1,S2,3|R2,S1,5|R2,S2,-");
}

TEST_F(CrossTable, SingleColumnGroupWritesEachRowIntoItsOwnRecord) {
    load({{"R1", "S1", 2}, {"R2", "S1", 5}});
    PCDataSetCrossTableMngr* m = convert(R"(<X ROWIDFIELDS="R" COLIDFIELDS="S" VALUEFIELDS="Q"/>)");
    m->UpdateDataFrom("");
    // With a single column group both rows share the field F0; only the row key tells which source
    // record a value belongs to.
    for (auto [row, v] : {std::pair{"R1", 7}, std::pair{"R2", 8}}) {
        goRow(row);
        cross->setFieldValue("F0", v);
    }
    m->UpdateDataTo();
    src->endEdit();
    EXPECT_EQ(s(sourceRows()), "R1,S1,7|R2,S1,8");
}

TEST_F(CrossTable, SingleFieldSynchronisation) {
    PCDataSetCrossTableMngr* m = example();
    m->UpdateDataFrom("");
    // Source to cross table: the record (R1, S2) is cell F1 of row R1.
    ASSERT_TRUE(src->DS->locate("R;S", {PCVariant("R1"), PCVariant("S2")}));
    src->setFieldValue("Q", 7);
    // The field given belongs to the source, and its current record decides which cell is set.
    m->UpdateDataFrom(&src->DS->fieldByName(u"Q"), "");
    goRow("R1");
    EXPECT_EQ(cross->DS->fieldByName(u"F1").asInteger(), 7);
    // A field that is no value field changes nothing.
    m->UpdateDataFrom(&src->DS->fieldByName(u"S"), "");
    // Cross table to source.
    goRow("R2");
    cross->setFieldValue("F0", 9);
    // In this direction the current cross table row and the field's column together name the
    // source record: R2 with S1 changes from 5 to 9.
    m->UpdateDataTo(&cross->DS->fieldByName(u"F0"));
    EXPECT_EQ(s(sourceRows()), "R1,S1,2|R1,S2,7|R2,S1,9");
    // The sum column is not written back.
    goRow("R1");
    cross->setFieldValue("Q", 100);
    m->UpdateDataTo(&cross->DS->fieldByName(u"Q"));
    EXPECT_EQ(s(sourceRows()), "R1,S1,2|R1,S2,7|R2,S1,9");
    EXPECT_EQ(s(errorOf([&] { m->UpdateDataFrom(nullptr, ""); })), "必须提供需要同步的字段");
}

TEST_F(CrossTable, Lookups) {
    PCDataSetCrossTableMngr* m = example();
    m->UpdateDataFrom("");
    goRow("R1");
    // Positions count from 1 among the columns of one value field, and the sum column comes last:
    // 3 is Q itself, and 4 is past the end. The value field name is matched without blanks or
    // case.
    struct {
        int n;
        const char* field;
    } fields[] = {{1, "F0"}, {2, "F1"}, {3, "Q"}, {4, nullptr}};
    for (const auto& c : fields) {
        const PCVariant v = m->getCrossField(" q ", c.n);
        if (c.field)
            EXPECT_EQ(s(v.toString()), c.field) << c.n;
        else
            EXPECT_TRUE(v.isEmpty());
    }
    // The last argument picks what is returned: a column-group field gives that column's group
    // value, a blank one gives the cell.
    EXPECT_EQ(s(m->getCrossValue("Q", 2, "S").toString()), "S2");
    EXPECT_EQ(m->getCrossValue("Q", 2, " ").toInt(), 3);
    EXPECT_TRUE(m->getCrossValue("Q", 3, "").isEmpty()); // sum columns are not counted
    // Finds the column by its group value instead of its position, again ignoring case and outer
    // blanks.
    EXPECT_EQ(m->getCrossValueByCol("Q", "S", "s2", "").toInt(), 3);
    EXPECT_EQ(s(m->getCrossValueByCol("Q", "S", " s1 ", "S").toString()), "S1");
    EXPECT_TRUE(m->getCrossValueByCol("Q", "S", "S9", "").isEmpty());
    goRow("R2");
    // R2 holds 5 and a null cell, which adds nothing. An unknown value field gives the empty
    // value.
    EXPECT_EQ(m->getCrossValueSum("Q").toInt(), 5);
    EXPECT_TRUE(m->getCrossValueSum("Z").isEmpty());
    EXPECT_EQ(m->getFileCol(&cross->DS->fieldByName(u"F0")), m->getColumns()->Items(0));
    // R is a row key and belongs to no column, so the result is null.
    EXPECT_EQ(m->getFileCol(&cross->DS->fieldByName(u"R")), nullptr);
}

TEST_F(CrossTable, GotoRecordsOfBothDimensions) {
    PCDataSetCrossTableMngr* m = example();
    src->DS->setRecNo(3); // (R2, S1, 5)
    // Goes from the current source record to its cross table row and returns that row's number, or
    // -1 when no row has the key, as for R9 below.
    EXPECT_EQ(m->gotoDim2Record(), 2);
    EXPECT_EQ(s(m->RowIDFields->Separator), ";");
    src->DS->append();
    src->DS->fieldByName(u"R").setValue("R9");
    src->DS->post();
    EXPECT_EQ(m->gotoDim2Record(), -1);
    goRow("R1");
    // The reverse way: row R1 and the column of S2 lead to source record 2.
    EXPECT_EQ(m->gotoDim1Record(m->getColumns()->Items(1)), 2);
}

TEST_F(CrossTable, ClearEmptiesEveryColumnField) {
    PCDataSetCrossTableMngr* m = example();
    m->UpdateDataFrom("");
    // The sum field is emptied along with the cells, while the rows and their keys remain.
    m->Clear();
    cross->endEdit();
    EXPECT_EQ(s(crossRows()), "R1:-,-,-|R2:-,-,-");
}

// Column-group values with blanks around them find their columns from both sides.
TEST_F(CrossTable, GroupKeysAreTrimmedOnBothSides) {
    load({{"R1", "S1 ", 2}, {"R1", " S2", 3}});
    PCDataSetCrossTableMngr* m = convert(R"(<X ROWIDFIELDS="R" COLIDFIELDS="S" VALUEFIELDS="Q" COLSORT="S"/>)");
    // Sorting sees the untrimmed text, where the leading blank puts S2 first. F0 is therefore S2
    // with 3 and F1 is S1 with 2.
    EXPECT_EQ(s(m->getColumns()->Items(0)->ColIDText), "S2");
    m->UpdateDataFrom("");
    EXPECT_EQ(s(crossRows()), "R1:3,2,5");
}

TEST_F(CrossTable, Errors) {
    EXPECT_EQ(s(errorOf([&] { cross->ConvertToCrossTable(src.get(), XMLNode()); })), "交叉表定义错误");
    example();
    // A conversion that fails on an unknown value field must leave the existing cross table's
    // fields and rows as they were.
    const QString before = cross->DS->fieldNames().join(',');
    EXPECT_EQ(s(errorOf([&] { convert(R"(<X ROWIDFIELDS="R" COLIDFIELDS="S" VALUEFIELDS="NOPE"/>)"); })),
              "Field 'NOPE' not found");
    EXPECT_EQ(cross->DS->fieldNames().join(','), before);
    EXPECT_EQ(cross->DS->recordCount(), 2);

    src->setDistinctRetrieve(PCDistinctRetrieve());
    EXPECT_FALSE(errorOf([&] { convert(R"(<X ROWIDFIELDS="R" VALUEFIELDS="Q"/>)"); }).isEmpty());
}

TEST_F(CrossTable, ColumnOfARecordThatConvertDidNotSee) {
    PCDataSetCrossTableMngr* m = example();
    // The columns are fixed at conversion, so a record with the new group S7 has no cell to go to.
    // Both forms of UpdateDataFrom report this instead of skipping the record.
    src->DS->append();
    src->DS->fieldByName(u"R").setValue("R1");
    src->DS->fieldByName(u"S").setValue("S7");
    src->DS->fieldByName(u"Q").setValue(1);
    src->DS->post();
    EXPECT_EQ(s(errorOf([&] { m->UpdateDataFrom(""); })), "无法获得一维数据集对应的二维表列");
    EXPECT_EQ(s(errorOf([&] { m->UpdateDataFrom(&src->DS->fieldByName(u"Q"), ""); })),
              "无法获得一维数据集对应的二维表列");
}

TEST_F(CrossTable, FormulaTokens) {
    example()->UpdateDataFrom("");
    goRow("R1");
    // The same lookups can be used inside formulas, evaluated on the current row; the optional
    // last argument may be left out.
    EXPECT_EQ(s(cross->GetValues("CrossField('Q', 2)").toString()), "F1");
    EXPECT_EQ(cross->GetValues("CrossValue('Q', 2)").toInt(), 3);
    EXPECT_EQ(s(cross->GetValues("CrossValue('Q', 1, 'S')").toString()), "S1");
    EXPECT_EQ(cross->GetValues("CrossValueByCol('Q', 'S', 's2')").toInt(), 3);
    EXPECT_EQ(cross->GetValues("CrossValueSum('Q')").toInt(), 5);
    // The source has no cross table manager, so the token fails there, and the error names the
    // function in upper case.
    const QString e = errorOf([&] { src->GetValues("CrossValueSum('Q')"); });
    EXPECT_TRUE(e.contains("(*非交叉表，不能应用交叉表公式*)CROSSVALUESUM")) << s(e);
}

// No source rows: no column groups, only the sum column, which has nothing to add up.
TEST_F(CrossTable, EmptySourceGivesOnlySumColumns) {
    load({});
    PCDataSetCrossTableMngr* m = convert(R"(<X ROWIDFIELDS="R" COLIDFIELDS="S" VALUEFIELDS="Q"/>)");
    EXPECT_EQ(s(cross->DS->fieldNames().join(',')), "R,Q");
    EXPECT_EQ(cross->DS->recordCount(), 0);
    // Filling and writing back both have to pass without an error when there are no rows, and the
    // source must stay empty.
    m->UpdateDataFrom("");
    EXPECT_TRUE(m->getCrossValueSum("Q").isEmpty());
    m->UpdateDataTo();
    EXPECT_EQ(src->DS->recordCount(), 0);
}
