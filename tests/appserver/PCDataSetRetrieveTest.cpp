// A data set and its sub data set built from their definitions, their parameters set, the SQL
// assembled for the connection's database kind and run on each engine to fill the rows.
#include "TestDatabases.h"

#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "platform/QVTable.h"
#include "tests/core/TestDefinitionProvider.h"

namespace {

class PCDataSetRetrieve : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!db)
            return;
        conn = db->connect();
        conn->ExeSQL("create table t_order (id integer primary key, code varchar(20), amount numeric(12,2), "
                     "odate date, status varchar(2))");
        conn->ExeSQL("create table t_line (id integer primary key, orderid integer, item varchar(20), qty integer)");
        conn->ExeSQL("create table t_log (status varchar(2))");
        conn->ExeSQL("insert into t_order values (1, 'A-1', 10.5, '2024-01-05', 'A')");
        conn->ExeSQL("insert into t_order values (2, 'B-2', 20, '2024-02-01', 'A')");
        conn->ExeSQL("insert into t_order values (3, 'A-3', 30, '2024-03-01', 'A')");
        conn->ExeSQL("insert into t_order values (4, 'A-4', 40, '2024-04-01', 'C')");
        conn->ExeSQL("insert into t_order values (5, 'O''K', 50, null, 'A')");
        conn->ExeSQL("insert into t_line values (1, 1, 'pen', 2)");
        conn->ExeSQL("insert into t_line values (2, 1, 'ink', 1)");
        conn->ExeSQL("insert into t_line values (3, 2, 'pad', 5)");
        ds = std::make_unique<PCDataSet>(globleVariableGetAttDef("DEMO.DSORDER.LIST"));
    }

    // Builds the statements for the connection's kind and fills the data set with them.
    void retrieve(PCDataSet& d) {
        d.Params->ParseSQL(conn->GetDBType());
        if (!d.Params->PreSQL.isEmpty())
            conn->ExeSQL(d.Params->PreSQL);
        conn->GetRS(d.Params->SQL, d.UpdateCols, d.GetUpdateWhere(), *d.DS);
    }

    TestDefinitionProvider defs;
    std::unique_ptr<ASDBConnection> conn;
    std::unique_ptr<PCDataSet> ds;
};

} // namespace

TEST_P(PCDataSetRetrieve, ParametersAndConditionsSelectTheRows) {
    EXPECT_EQ(conn->GetDBType(), GetParam() == TestEngine::SQLite ? "MS" : "OR");
    PCDataSetParams& p = *ds->Params;
    p.SetAliasCode("ALL"); // STATUS = 'A', filter amount >= 0
    retrieve(*ds);
    EXPECT_EQ(ds->GetIDs(), "1~3~2~5"); // ordered by code
    EXPECT_TRUE(ds->DS->findField(u"amount")->inUpdate());
    EXPECT_FALSE(ds->DS->findField(u"id")->inUpdate()); // generated
    EXPECT_TRUE(ds->DS->findField(u"id")->inWhere());

    p.SetParams("OPT", "3");    // option: id <> 3
    p.SetParams("MINAMT", "5"); // add-on: amount >= 5
    p.AddParams("<ALIAS><COLSFILTER>"
                "<COL CODE='code' OP='LIKE' VALUE='A-' LOGICOP=' OR '/>"
                "<COL CODE='code' OP='=' VALUE=\"O'K\"/>"
                "</COLSFILTER></ALIAS>");
    p.SetUserFilter("t_order.amount < 45");
    retrieve(*ds);
    EXPECT_EQ(ds->GetIDs(), "1");

    p.SetUserFilter("");
    retrieve(*ds);
    EXPECT_EQ(ds->GetIDs(), "1~5");

    // Dates compare in their day form on both engines, null dates drop out.
    p.SetAliasCode("ALL");
    p.AddParams("<ALIAS><COLSFILTER><COL CODE='odate' OP='&gt;=' VALUE='2024-02-01'/>"
                "<COL CODE='odate' OP='&lt;' VALUE='2024-3-1'/></COLSFILTER></ALIAS>");
    retrieve(*ds);
    EXPECT_EQ(ds->GetIDs(), "2");

    // The identifier condition of a retrieval by keys.
    p.SetAliasCode("ALL");
    p.AddIDCon("3~5~4");
    retrieve(*ds);
    EXPECT_EQ(ds->GetIDs(), "3~5");

    // A value that tries to leave its literal stays a value.
    p.SetAliasCode("ALL");
    p.SetParams("STATUS", "A' or '1'='1");
    retrieve(*ds);
    EXPECT_EQ(ds->GetIDs(), "");
}

TEST_P(PCDataSetRetrieve, SubDataSetFollowsTheCurrentOrder) {
    PCDataSet* lines = ds->GetSubDS("L");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Params->GetAliasCode(), "BYORDER");
    ds->Params->SetParams("STATUS", "A");
    retrieve(*ds);
    ASSERT_TRUE(ds->GoToID("1"));
    lines->Params->SetParams("ORDERID", ds->GetCurRecID());
    retrieve(*lines);
    EXPECT_EQ(lines->GetIDs(), "1~2");
    lines->Sort("item", false);
    lines->DS->first();
    EXPECT_EQ(lines->getFieldValue("item").toString(), "ink");
    lines->FindNearest("qty", "2");
    EXPECT_EQ(lines->getFieldValue("item").toString(), "pen");

    ds->CloseAll();
    EXPECT_FALSE(lines->DS->active());
    EXPECT_FALSE(ds->GetHasData());
}

TEST_P(PCDataSetRetrieve, StatementErrorsCarryTheStatement) {
    ds->Params->SetParams("STATUS", "A");
    ds->Params->ParseSQL(conn->GetDBType());
    try {
        conn->GetRS(ds->Params->SQL + " and nope = 1", "", "", *ds->DS);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(" sql 如下:select")) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PCDataSetRetrieve, QV_ENGINES);
