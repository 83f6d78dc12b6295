/*
 * Checks how a data set turns names and formulas into values: fields, built-in tokens, parameters,
 * paths to parent and sub data sets, sub expressions, aggregates and picture fields. The fixture
 * builds a small order with nested lines in memory, so the expected results can be worked out by
 * hand from a few rows. Tests either evaluate a whole formula with GetValues or call
 * GetValueOfToken through token(), which also exposes the handled flag. Results depend on the
 * current record of each table, so tests place the cursor first and several check that evaluation
 * left it there.
 */
#include "core/base/PCStringList.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/data/PCDataSetPictureFiles.h"
#include "platform/QVTable.h"
#include "tests/TestErrors.h"
#include "tests/core/TestDefinitionProvider.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An order (ID, AMOUNT 1..3, PIC) with lines (QTY 4, 5) whose sub data set X holds QTY 9.
class DataSetTokens : public ::testing::Test {
protected:
    void SetUp() override {
        order = std::make_unique<PCDataSet>(globleVariableGetAttDef("DEMO.XTAB.ORDER"));
        QVTable& o = *order->DS;
        o.addFieldDef("ID", QVFieldType::Integer);
        o.addFieldDef("AMOUNT", QVFieldType::Float);
        o.addFieldDef("PIC", QVFieldType::Blob);
        o.createTable();
        // AMOUNT equals ID in each row, so sums are easy to trace: SUM('AMOUNT * ID') is 1 + 4 + 9
        // = 14. PIC stays null for the picture test.
        for (int i = 1; i <= 3; ++i)
            o.appendLoaded({i, double(i), PCVariant::null()});
        // Tests that never call setRecNo rely on starting at record 1.
        o.first();
        lines = order->GetSubDS("LINES");
        fill(*lines->DS, {4, 5});
        fill(*lines->GetSubDS("X")->DS, {9});
    }
    static void fill(QVTable& t, const QList<int>& qty) {
        t.addFieldDef("QTY", QVFieldType::Integer);
        t.createTable();
        for (int q : qty)
            t.appendLoaded({q});
        t.first();
    }
    // Clears handled before the call, so a true seen afterwards was set by this very token and not
    // by an earlier one.
    PCVariant token(PCDataSet* ds, const QString& name, PCVariantArray args, bool& handled) {
        handled = false;
        return ds->GetValueOfToken(name, args, handled);
    }

    // Declared before order, so it is built first and destroyed last and outlives the data set.
    TestDefinitionProvider defs;
    std::unique_ptr<PCDataSet> order;
    // Borrowed from order in SetUp; the fixture never deletes it.
    PCDataSet* lines = nullptr;
};

} // namespace

TEST_F(DataSetTokens, FieldsRecordsAndDefinitionTexts) {
    // On record 2 both ID and AMOUNT are 2 while the record count is 3, so mixing up position and
    // count would show.
    order->DS->setRecNo(2);
    struct {
        const char* formula;
        const char* value;
    } cases[] = {
        {"amount", "2"},
        {"RECCOUNT", "3"},
        {"reccount + 1", "4"},
        {"RecNo", "2"},
        {"FIELDNAME(1)", "AMOUNT"},
        {"FIELDVALUE(0)", "2"},
        {"_DSATTID", "303"},
        {"_DSATTCODE", "ORDER"},
        {"QVENTITYID", "30"},
        {"QVENTITYNAME", "交叉表"},
        {"QVENTITYCODE", "XTAB"},
        {"ERI", "DEMO.XTAB.ORDER"},
        {"ENTERPRISE", "DEMO"},
        {"ISNEW", "False"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s(order->GetValues(QString::fromUtf8(c.formula)).toString()), c.value) << c.formula;
    bool handled = false;
    EXPECT_EQ(s(token(order.get(), "RMB", {PCVariant(12.5)}, handled).toString()), "壹拾贰圆伍角");
    EXPECT_TRUE(handled);
    // Field indexes start at 0, so with three fields 2 is the last valid one and 3 must raise an
    // error.
    EXPECT_FALSE(errorOf([&] { order->GetValues("FIELDNAME(3)"); }).isEmpty());
}

// An unknown name is no error here: the result is empty and handled stays false. That flag is what
// tells it from a known token whose value is empty, as with a null PIC.
TEST_F(DataSetTokens, UnknownTokenLeavesHandledUnchanged) {
    bool handled = false;
    EXPECT_TRUE(token(order.get(), "NOSUCH", {}, handled).isEmpty());
    EXPECT_FALSE(handled);
}

// While the table has no columns, ERI gives the definition's path. Once an open table has a column
// of that name, the column's value wins.
TEST_F(DataSetTokens, FieldHidesTokenWhileOpen) {
    TestDefinitionProvider local;
    PCDataSet ds(globleVariableGetAttDef("DEMO.XTAB.SRC"));
    bool handled = false;
    EXPECT_EQ(s(token(&ds, "ERI", {}, handled).toString()), "DEMO.XTAB.SRC");
    ds.DS->addFieldDef("ERI", QVFieldType::String, 10);
    ds.DS->addFieldDef("FIELDNAME", QVFieldType::String, 10);
    ds.DS->createTable();
    ds.DS->appendLoaded({"mine", "field"});
    ds.DS->first();
    EXPECT_EQ(s(token(&ds, "ERI", {}, handled).toString()), "mine");
    // With an argument the token is still reached although a column is called FIELDNAME: the
    // result is the name of column 0, "ERI", and not the stored "field".
    EXPECT_EQ(s(token(&ds, "FIELDNAME", {PCVariant(0)}, handled).toString()), "ERI");
}

// A leading dot climbs to the parent and a second dot climbs one level more, while a name before a
// dot goes down into a sub data set. With the order on record 3, [..AMOUNT] + QTY seen from X is 3
// + 9 = 12.
TEST_F(DataSetTokens, ParentAndSubDataSets) {
    order->DS->setRecNo(3);
    lines->DS->setRecNo(2);
    EXPECT_EQ(lines->GetValues("[.AMOUNT]").toDouble(), 3.0);
    EXPECT_EQ(lines->GetSubDS("X")->GetValues("[..AMOUNT] + QTY").toDouble(), 12.0);
    EXPECT_EQ(order->GetValues("[LINES.QTY]").toInt(), 5);
    EXPECT_EQ(order->GetValues("[LINES.QTY * 2]").toInt(), 10);
    EXPECT_EQ(order->GetValues("[LINES.X.QTY]").toInt(), 9);
    EXPECT_TRUE(
        errorOf([&] { order->GetValues("[.AMOUNT]"); }).contains("错误表达式,DEMO.XTAB.ORDER 数据集没有父数据集"));
    EXPECT_TRUE(
        errorOf([&] { order->GetValues("[NOPE.QTY]"); }).contains("错误表达式,DEMO.XTAB.ORDER数据集没有子数据集NOPE"));
}

// RecValue evaluates an expression on another record and returns to the current one. Records 0 and
// 4 lie outside 1..3 and give 0 instead of an error.
TEST_F(DataSetTokens, RecValueLeavesTheCursor) {
    order->DS->setRecNo(3);
    struct {
        const char* formula;
        double value;
    } cases[] = {{"RecValue(0, 'AMOUNT')", 0},
                 {"RecValue(4, 'AMOUNT')", 0},
                 {"RecValue(2, 'AMOUNT * 10')", 20},
                 {"RecValue(1, 'ID')", 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(order->GetValues(c.formula).toDouble(), c.value) << c.formula;
        EXPECT_EQ(order->DS->recNo(), 3) << c.formula;
    }
    // The inner expression fails while the table stands on record 2. The cursor must still go back
    // to 3 and the controls must be enabled again, so the clean-up has to run on the error path
    // too.
    EXPECT_FALSE(errorOf([&] { order->GetValues("RecValue(2, 'NOSUCH(1)')"); }).isEmpty());
    EXPECT_EQ(order->DS->recNo(), 3);
    EXPECT_FALSE(order->DS->controlsDisabled());
}

TEST_F(DataSetTokens, ParametersAndNewRecords) {
    order->Params->SetParams("STATUS", "A");
    EXPECT_EQ(s(order->GetValues("STATUS").toString()), "A");
    // The appended record is left unposted, which is the state ISNEW reports as true.
    order->DS->append();
    EXPECT_TRUE(order->GetValues("ISNEW").toBool());
}

// With three arguments the second one filters the sub data set: QTY > 4 hides the row with 4, so
// QTY reads 5. The filter stays set afterwards, and the form with two arguments clears it, which
// brings 4 back.
TEST_F(DataSetTokens, SubExpression) {
    EXPECT_EQ(order->GetValues("SUBEXP('LINES', 'QTY > 4', 'QTY')").toInt(), 5);
    EXPECT_EQ(s(lines->GetFilter()), "QTY > 4");
    EXPECT_EQ(order->GetValues("SUBEXP('LINES', 'QTY')").toInt(), 4);
    EXPECT_EQ(s(lines->GetFilter()), "");
    EXPECT_EQ(order->GetValues("SUBEXP('LINES.X', 'QTY')").toInt(), 9);
    // Too few arguments and an unknown sub data set end in the same message.
    for (const char* f : {"SUBEXP('LINES')", "SUBEXP()", "SUBEXP('NOPE', 'QTY')"})
        EXPECT_TRUE(errorOf([&] { order->GetValues(f); }).contains("SUBEXP 函数参数错误")) << f;
}

TEST_F(DataSetTokens, CrossTableTokensNeedACrossTable) {
    // The order is no cross table, so each of these tokens throws, and the message ends with the
    // token's name in upper case.
    for (const char* f : {"CrossField", "CrossValue", "CrossValueByCol", "CrossValueSum"}) {
        bool handled = false;
        EXPECT_EQ(s(errorOf([&] {
                      token(order.get(), f, {"Q", 1}, handled);
                  })),
                  "(*非交叉表，不能应用交叉表公式*)" + QString(f).toUpper().toStdString());
    }
}

TEST_F(DataSetTokens, PictureOfANullBlobIsEmpty) {
    bool handled = false;
    EXPECT_TRUE(token(order.get(), "PIC", {}, handled).isEmpty());
    EXPECT_TRUE(handled);
}

TEST(DataSetPictureFiles, NamesStayInsideTheProcessFolder) {
    // Each dot, slash and space becomes an underscore, a G goes in front and the number is
    // appended: "../a b/C_9" turns into "___a_b_C_9" and then "G___a_b_C_912". No path separator
    // is left to lead out of the folder.
    EXPECT_EQ(s(PCDataSetPictureFiles::baseName("../a b/C_9", 12)), "G___a_b_C_912");
    const QString dir = PCDataSetPictureFiles::folder();
    EXPECT_TRUE(QDir(dir).exists());
    EXPECT_TRUE(dir.startsWith(QDir::tempPath()));
    EXPECT_EQ(dir, PCDataSetPictureFiles::folder());
}

// The server links no picture library: a filled picture field is an error there, not a file.
TEST_F(DataSetTokens, PictureWithoutPictureLibraryIsAnError) {
    order->DS->edit();
    order->DS->fieldByName(u"PIC").setAsBytes("\xff\xd8 not really");
    order->DS->post();
    bool handled = false;
    EXPECT_TRUE(errorOf([&] { token(order.get(), "PIC", {}, handled); }).startsWith("图片转换不可用"));
}

// Aggregates run over all rows and leave the cursor on record 2. SUMRANGE takes either record
// bounds or a condition: records 2 to 3 and AMOUNT > 1 pick the same rows, 2 + 3 = 5.
TEST_F(DataSetTokens, Aggregates) {
    order->DS->setRecNo(2);
    const PCVariant sum = order->GetValues("SUM('AMOUNT')");
    EXPECT_EQ(sum.type(), PCVariant::Type::Double);
    EXPECT_EQ(sum.toDouble(), 6.0);
    EXPECT_EQ(order->GetValues("SUM('AMOUNT * ID')").toDouble(), 14.0);
    EXPECT_EQ(order->GetValues("COUNT('AMOUNT')").toInt(), 3);
    EXPECT_NE(order->DS->findAggregate("AGG0COUNTAAMOUNTA"), nullptr); // left registered on the table
    EXPECT_EQ(order->GetValues("AVG('AMOUNT')").toDouble(), 2.0);
    EXPECT_EQ(order->GetValues("MIN('AMOUNT')").toDouble(), 1.0);
    EXPECT_EQ(order->GetValues("MAX('AMOUNT')").toDouble(), 3.0);
    EXPECT_EQ(order->GetValues("SUMRANGE('AMOUNT', 2, 3)").toDouble(), 5.0);
    EXPECT_EQ(order->GetValues("SUMRANGE('AMOUNT', 'AMOUNT > 1')").toDouble(), 5.0);
    EXPECT_TRUE(errorOf([&] { order->GetValues("SUMRANGE('AMOUNT')"); }).contains("SUMRANGE 函数参数错误"));
    EXPECT_EQ(order->DS->recNo(), 2);

    // The second argument of an aggregate restricts it to the current group of the sort order. IDs
    // are distinct, so the group of record 2 is that one row: count 1, sum 2.
    order->Sort("ID", true);
    order->DS->setRecNo(2);
    const PCVariant grouped = order->GetValues("COUNT('AMOUNT', 1)");
    EXPECT_EQ(grouped.type(), PCVariant::Type::Double);
    EXPECT_EQ(grouped.toDouble(), 1.0);
    EXPECT_EQ(order->GetValues("SUM('AMOUNT', 1)").toDouble(), 2.0);

    bool handled = false;
    // Three arguments fit no form of SUM; the token is left unhandled instead of throwing.
    token(order.get(), "SUM", {"AMOUNT", 0, 1}, handled);
    EXPECT_FALSE(handled);
}

TEST_F(DataSetTokens, SeparatedValuesAndFind) {
    // The separator defaults to a tilde, and a third argument of 1 puts each value in single
    // quotes.
    EXPECT_EQ(s(order->GetValues("SEPARATEDSTR('ID')").toString()), "1~2~3");
    EXPECT_EQ(s(order->GetValues("SEPARATEDSTR('ID', ',')").toString()), "1,2,3");
    EXPECT_EQ(s(order->GetValues("SEPARATEDSTR('ID', ',', 1)").toString()), "'1','2','3'");
    bool handled = false;
    // With a fourth argument on this unsorted order the token still counts as handled but yields
    // nothing.
    EXPECT_TRUE(token(order.get(), "SEPARATEDSTR", {"ID", ",", true, 1}, handled).isEmpty());
    EXPECT_TRUE(handled);
    order->DS->setRecNo(2);
    EXPECT_EQ(order->GetValues("FIND('ID', '', 'AMOUNT')").toDouble(), 2.0);
}
