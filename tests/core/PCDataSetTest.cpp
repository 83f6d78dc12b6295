/*
 * Checks the data set itself: the tree it builds from its definition, the lists it derives from
 * the columns, and its work on loaded rows. The definition tests use small XML entities registered
 * with a TestDefinitionProvider, or a source handed to the constructor. The row tests fill the
 * QVTable behind DS directly, then sort, filter, search and edit through the data set and look at
 * the table for the effect. Many of these calls move the cursor or leave a filter or index behind,
 * so the order of the steps within a test matters.
 */
#include "core/data/PCDataSet.h"
#include "core/base/PCException.h"
#include "core/base/PCStringList.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCEntityDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"
#include "tests/TestErrors.h"
#include "tests/core/TestDefinitionProvider.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// TOP has two sub data sets and A has one more, so paths go two levels deep; "..A" names an
// attribute of the same entity. BADSUB asks A for an alias it doesn't have, and BARE has no
// RETRIEVE at all. The columns of UPD mix plain ones of table t with one of another table, an
// expression and one with a second name, to show which of them count as updatable.
const char* const kTree = R"X(<E>
  <ATTRIBUTE CODE="TOP" TYPE="DS"><RETRIEVE>
    <SQL>select 1</SQL>
    <SUBDS ERI="..A" CODE=" a " ALIAS="X"/>
    <SUBDS ERI="M.E.B" CODE="b"/>
    <COLUMNS/>
  </RETRIEVE><ALIASES><ALIAS CODE=""/></ALIASES></ATTRIBUTE>
  <ATTRIBUTE CODE="A" TYPE="DS"><RETRIEVE><SUBDS ERI="..C" CODE="C"/></RETRIEVE>
    <ALIASES><ALIAS CODE="X" NAME="ax"/></ALIASES></ATTRIBUTE>
  <ATTRIBUTE CODE="B" TYPE="DS"><RETRIEVE/><ALIASES><ALIAS CODE=""/></ALIASES></ATTRIBUTE>
  <ATTRIBUTE CODE="C" TYPE="DS"><RETRIEVE/><ALIASES><ALIAS CODE=""/></ALIASES></ATTRIBUTE>
  <ATTRIBUTE CODE="BADSUB" TYPE="DS"><RETRIEVE><SUBDS ERI="..A" CODE="A" ALIAS="NOPE"/></RETRIEVE></ATTRIBUTE>
  <ATTRIBUTE CODE="BARE" TYPE="DS"/>
  <ATTRIBUTE CODE="UPD" TYPE="DS"><RETRIEVE>
    <UPDATE TABLE=" t " REALTABLE="  " WHERECOL="ID"/>
    <COLUMNS>
      <COL CODE="ID" DBNAME="T.ID" GENERATED="true" DATATYPE="3"/>
      <COL CODE="NAME" DBNAME="T.NAME" DATATYPE="1"/>
      <COL CODE="DT" DBNAME="T.DT" DATATYPE="11"/>
      <COL CODE="X" DBNAME="U.X" DATATYPE="1"/>
      <COL CODE="S" DBNAME="SUM(T.A)" DATATYPE="6"/>
      <COL CODE="B" DBNAME="T.A B" DATATYPE="6"/>
    </COLUMNS></RETRIEVE>
    <FORMATS><FORMAT CODE="A"/><FORMAT CODE="B"/></FORMATS></ATTRIBUTE>
</E>)X";

// A data set over DEMO.DSORDER.LIST whose rows are (id, code, amount, dt).
class PCDataSetRows : public ::testing::Test {
protected:
    // Rows are loaded in the order 3, 1, 2, 1 by id, neither sorted nor unique. The repeated id
    // and the pair A and a show whether keys are given once, whether sorting is stable and whether
    // case counts.
    void SetUp() override {
        ds = std::make_unique<PCDataSet>(globleVariableGetAttDef("DEMO.DSORDER.LIST"));
        QVTable& t = *ds->DS;
        t.addFieldDef("id", QVFieldType::Integer);
        t.addFieldDef("code", QVFieldType::String, 20);
        t.addFieldDef("amount", QVFieldType::Float);
        t.addFieldDef("dt", QVFieldType::DateTime);
        t.createTable();
        t.appendLoaded({3, "b", 2.0, PCVariant::null()});
        t.appendLoaded({1, "A", 5.0, PCVariant::null()});
        t.appendLoaded({2, "a", 1.0, PCVariant::null()});
        t.appendLoaded({1, "c", 0.0, PCVariant::null()});
        t.first();
    }
    // Joins one field over all visible rows in the current order, so sorting and filtering both
    // show in the result. It leaves the cursor at the end.
    QString column(const char* field) {
        QString out;
        QVTable& t = *ds->DS;
        for (t.first(); !t.eof(); t.next())
            out += (out.isEmpty() ? "" : ",") + t.fieldByName(QString::fromLatin1(field)).asString();
        return out;
    }

    TestDefinitionProvider defs;
    std::unique_ptr<PCDataSet> ds;
};

} // namespace

TEST(PCDataSet, BuildsItsTreeOfSubDataSets) {
    TestDefinitionProvider defs;
    defs.addEntity("M.E", kTree);
    PCDataSet top(globleVariableGetAttDef("M.E.TOP"));
    EXPECT_EQ(s(top.ObjectNo), "M.E.TOP");
    // An empty path means the data set itself.
    EXPECT_EQ(top.GetSubDS(""), &top);
    PCDataSet* a = top.GetSubDS("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(s(a->GetERI()), "M.E.A");
    EXPECT_EQ(s(a->Params->GetAliasName()), "ax");
    // The path is trimmed and matched without regard to case at each level, and the Parent
    // pointers lead back up the same way.
    PCDataSet* c = top.GetSubDS(" a.c ");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Parent, a);
    EXPECT_EQ(a->Parent, &top);
    // B exists but has no sub data set X. A path that breaks off gives null, not the last data set
    // reached.
    EXPECT_EQ(top.GetSubDS("b.x"), nullptr);
    EXPECT_NE(top.GetSubDS("B"), nullptr);
    EXPECT_EQ(top.SubDSs->Strings(0), QString("A"));

    // A sub data set's alias error passes through, and so does the hook's.
    EXPECT_EQ(s(errorOf([&] { PCDataSet d(globleVariableGetAttDef("M.E.BADSUB")); })),
              "错误数据集语法M.E.A 不存在别名 NOPE");
    PCDataSet bare(globleVariableGetAttDef("M.E.BARE"));
    EXPECT_EQ(s(bare.GetColList()), "");
    EXPECT_EQ(s(bare.GetSQL()), "");
    // The list getters answer a definition without RETRIEVE with empty text, but looking up a
    // column in it is a syntax error.
    EXPECT_EQ(s(errorOf([&] { bare.GetColNode("X"); })), "错误数据集语法");
}

// A data set given a definition source (a service's enterprise) reads its own and its sub data
// sets' definitions there, not through the process-wide hook.
TEST(PCDataSet, ReadsDefinitionsFromTheSourceItIsGiven) {
    TestDefinitionProvider hook; // knows no M.E
    PCEntityDef entity("M.E", kTree);
    int asked = 0;
    // Looks at the attribute part of the ERI alone. It captures entity and asked by reference, so
    // both must live as long as a data set that may call it.
    const PCGetAttDefFunc source = [&](const QString& eri) {
        ++asked;
        return entity.GetAttDef(PCTools::ERIAttCode(eri));
    };
    PCDataSet top(entity.GetAttDef("TOP"), source);
    PCDataSet* c = top.GetSubDS("A.C");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(s(c->GetERI()), "M.E.C");
    // Comparing pointers shows that the definition is the entity's own object and not a second one
    // loaded elsewhere.
    EXPECT_EQ(c->getAttDef(), entity.GetAttDef("C"));
    EXPECT_EQ(top.getAttDef(), entity.GetAttDef("TOP"));
    EXPECT_GT(asked, 0);
    // Without a source the hook is asked, which knows no such entity.
    EXPECT_FALSE(errorOf([&] { PCDataSet d(entity.GetAttDef("TOP")); }).isEmpty());
}

TEST(PCDataSet, DefinitionGetters) {
    TestDefinitionProvider defs;
    defs.addEntity("M.E", kTree);
    PCDataSet d(globleVariableGetAttDef("M.E.UPD"));
    EXPECT_EQ(s(d.GetColNode(" name ").Attributes("DBNAME")), "T.NAME");
    EXPECT_EQ(s(d.GetColAtt("NOPE", "DBNAME")), "");
    EXPECT_EQ(s(d.GetColList()), "ID~NAME~DT~X~S~B");
    // Formats, like aliases, are joined with " ~ ", whereas columns are joined with a bare ~. Code
    // that splits these lists has to allow for the blanks.
    EXPECT_EQ(s(d.GetFormats()), "A ~ B");
    EXPECT_EQ(s(d.GetAliases()), "");
    // REALTABLE holds only blanks, so TABLE is used instead, and it is returned with its blanks
    // untrimmed.
    EXPECT_EQ(s(d.GetRealUpdateTable()), " t ");
    EXPECT_EQ(s(d.GetUpdateWhere()), "ID");
    // ID is left out because it is generated, X because it belongs to table U, and S and B because
    // their DBNAME is no plain column of t. The next list drops the date column DT but keeps the
    // generated ID.
    EXPECT_EQ(s(d.UpdateCols), "NAME~DT");
    EXPECT_EQ(s(d.UpdateNonDateCols), "ID~NAME");
    EXPECT_EQ(s(d.GeneratedCol), "ID");
    try {
        d.GetParamList();
        FAIL();
    } catch (const PCException& e) {
        EXPECT_EQ(s(e.message()), "错误数据集语法");
        EXPECT_EQ(s(e.RaisingClass), "PCDataSet");
        EXPECT_EQ(s(e.Subject), "M.E.UPD");
    }
    // GetAliases gives an empty text for a definition without ALIASES, but asking for one alias by
    // code raises.
    EXPECT_EQ(s(errorOf([&] { d.GetAliasNode("A"); })), "错误数据集语法");
}

// What a data set takes from its definition is kept with the definition: a changed definition
// (a new one in the provider, as the definition cache makes it) gives its own lists and sub data
// sets, and a data set made from the old one before keeps the old.
TEST(PCDataSet, AChangedDefinitionGivesItsOwnListsAndSubDataSets) {
    TestDefinitionProvider defs;
    defs.addEntity("M.E", kTree);
    // Held by pointer so that it can be released before the definition is replaced, while the data
    // set called before stays alive throughout.
    auto top = std::make_unique<PCDataSet>(globleVariableGetAttDef("M.E.TOP"));
    PCDataSet before(globleVariableGetAttDef("M.E.UPD"));
    QString changed = QString::fromUtf8(kTree);
    changed.replace(R"(<SUBDS ERI="M.E.B" CODE="b"/>)", R"(<SUBDS ERI="M.E.C" CODE="c2"/>)");
    changed.replace(R"(<RETRIEVE>
    <UPDATE)",
                    R"(<RETRIEVE VERSION="DT">
    <UPDATE)");
    // ID loses its mark and becomes updatable. X moves into table T and becomes the generated
    // column instead, marked with an upper-case TRUE, so the flag is read without regard to case.
    changed.replace(R"(DBNAME="T.ID" GENERATED="true")", R"(DBNAME="T.ID")");
    changed.replace(R"(DBNAME="U.X" DATATYPE="1")", R"(DBNAME="T.X" DATATYPE="1" GENERATED="TRUE")");
    top.reset(); // the provider lets go of the old definitions
    defs.addEntity("M.E", changed);

    const struct {
        const char* what;
        // A pointer to member lets one loop compare the same field in the old and the new data
        // set.
        QString PCDataSet::*member;
        const char* before;
        const char* after;
    } cases[] = {
        {"update columns", &PCDataSet::UpdateCols, "NAME~DT", "ID~NAME~DT"},
        {"non-date columns", &PCDataSet::UpdateNonDateCols, "ID~NAME", "ID~NAME~X"},
        {"generated column", &PCDataSet::GeneratedCol, "ID", "X"},
        {"version column", &PCDataSet::VersionCol, "", "DT"},
    };
    PCDataSet after(globleVariableGetAttDef("M.E.UPD"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Read after the entity was replaced: the lists of the earlier data set must not follow
        // the new definition. For the update columns this means NAME~DT here and ID~NAME~DT below.
        EXPECT_EQ(s(before.*c.member), c.before);
        EXPECT_EQ(s(after.*c.member), c.after);
    }
    PCDataSet changedTop(globleVariableGetAttDef("M.E.TOP"));
    // The lookup of B fails because the changed definition has C2 in its place, so the sub data
    // sets were not taken over from the old one.
    EXPECT_EQ(changedTop.GetSubDS("B"), nullptr);
    ASSERT_NE(changedTop.GetSubDS("C2"), nullptr);
    EXPECT_EQ(s(changedTop.GetSubDS("C2")->GetERI()), "M.E.C");
}

// Each list's elements are found by code as a walk over the list finds them: the first of a
// code, codes compared trimmed and in upper case (also beyond ASCII, and long ones), only elements
// of the list's own name; a changed definition is looked up in its own lists.
TEST(PCDataSet, FindsTheFirstElementOfACodeInEachList) {
    // Seventy characters, looked up both as written and in upper case, so that a long code goes
    // through the same comparison as a short one.
    const QString longCode = QString(70, QChar(u'c'));
    const QString tree = QStringLiteral(R"X(<E><ATTRIBUTE CODE="CODES" TYPE="DS"><RETRIEVE>
      <COLUMNS>
        <COL CODE=" id " N="1"/>
        <PARAM CODE="NAME" N="a parameter among the columns"/>
        <COL CODE="name" N="2"/>
        <COL CODE="NAME" N="3"/>
        <COL CODE="名称" N="4"/>
        <COL N="5"/>
        <COL CODE="%1" N="6"/>
        <COL CODE="STRASSE" N="7"/>
      </COLUMNS>
      <PARAMS><PARAM CODE="p1" N="8"/></PARAMS></RETRIEVE>
      <ALIASES><ALIAS CODE="a" N="9"/></ALIASES>
      <FORMATS><FORMAT CODE="f" N="10"/></FORMATS></ATTRIBUTE></E>)X")
                             .arg(longCode);
    TestDefinitionProvider defs;
    defs.addEntity("M.E", tree);
    // The four lookups share one signature, so a single table can drive them all. The attribute N
    // tells which element was found, even where two have the same code.
    const auto col = &PCDataSet::GetColNode;
    const auto param = &PCDataSet::GetParamsNode;
    const auto alias = &PCDataSet::GetAliasNode;
    const auto format = &PCDataSet::GetForamtNode;
    const struct {
        const char* what;
        XMLNode (PCDataSet::*lookUp)(const QString&) const;
        QString code;
        const char* found; // N of the element, "" for none
    } cases[] = {
        {"trimmed, any case", col, QStringLiteral("\tId "), "1"},
        {"the first of a code", col, QStringLiteral("NAME"), "2"},
        {"the first of a code, any case", col, QStringLiteral(" name"), "2"},
        {"beyond ASCII", col, QStringLiteral(" 名称 "), "4"},
        {"no code", col, QString(), "5"},
        {"a long code", col, longCode.toUpper(), "6"},
        {"a long code, as written", col, longCode, "6"},
        {"a case mapping that lengthens", col, QStringLiteral("straße"), "7"},
        {"a parameter's code among the columns", col, QStringLiteral("P1"), ""},
        {"missing", col, QStringLiteral("nope"), ""},
        {"a parameter", param, QStringLiteral("P1"), "8"},
        {"a column's code among the parameters", param, QStringLiteral("id"), ""},
        {"an alias", alias, QStringLiteral(" A"), "9"},
        {"a format", format, QStringLiteral("F"), "10"},
        {"an alias's code among the formats", format, QStringLiteral("a"), ""},
    };
    {
        // The block ends this data set's life before the entity is replaced below.
        PCDataSet d(globleVariableGetAttDef("M.E.CODES"));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // A lookup that finds nothing returns a null node, whose attributes read as empty
            // text; that is how "" stands for none.
            EXPECT_EQ(s((d.*c.lookUp)(c.code).Attributes("N")), c.found);
        }
    }
    QString changed = tree;
    changed.replace(R"(<COL CODE=" id " N="1"/>)", R"(<COL CODE="key" N="11"/>)");
    defs.addEntity("M.E", changed);
    PCDataSet after(globleVariableGetAttDef("M.E.CODES"));
    // The old code ID must be gone and KEY found, which would fail if a lookup kept from the
    // former definition were still used. The unchanged name still gives its first element.
    EXPECT_EQ(s(after.GetColNode("ID").Attributes("N")), "");
    EXPECT_EQ(s(after.GetColNode("KEY").Attributes("N")), "11");
    EXPECT_EQ(s(after.GetColNode("name").Attributes("N")), "2");
}

TEST(PCDataSet, FixtureGetters) {
    TestDefinitionProvider defs;
    PCDataSet d(globleVariableGetAttDef("DEMO.DSORDER.LIST"));
    EXPECT_EQ(s(d.GetIDCols()), "id");
    EXPECT_EQ(s(d.GetColCons()), "code~amount");
    EXPECT_EQ(s(d.GetParamList()), "STATUS~OPT~MINAMT~PLAIN");
    EXPECT_EQ(s(d.GetAliases()), "ALL ~ OPEN");
    EXPECT_EQ(s(d.GetRealUpdateTable()), "t_order");
    EXPECT_EQ(s(d.VersionCol), "ver");
    EXPECT_EQ(s(d.GetParamAtt("opt", "TYPE")), "OPTION");
    // Nothing has been loaded yet, so a data set fresh from its definition reports no data.
    EXPECT_FALSE(d.GetHasData());
}

TEST_F(PCDataSetRows, SortNamesIndexesByTheCounterAndOrders) {
    const QString first = ds->Sort("code", false);
    ASSERT_TRUE(first.startsWith("SortIndex"));
    // Skips the nine letters of "SortIndex" to get at the counter. Its start depends on earlier
    // sorts, so the test relies on the next name being one higher and not on a fixed number.
    const int n = first.mid(9).toInt();
    EXPECT_GE(n, 2);
    EXPECT_EQ(s(column("code")), "A,a,b,c"); // case-insensitive, stable
    // "=d" sorts id downwards, and amount goes upwards within equal ids. Ids 3, 2, 1, 1 thus give
    // the amounts 2, 1, 0, 5.
    EXPECT_EQ(s(ds->Sort("id=d~amount", true)), s("SortIndex" + QString::number(n + 1)));
    EXPECT_EQ(s(column("amount")), "2,1,0,5");
    // The new index takes the place of the former one, so repeated sorting does not pile up
    // indexes.
    EXPECT_EQ(ds->DS->indexDefs().size(), 1u);
    EXPECT_EQ(ds->DS->indexDefs()[0].groupingLevel, 2);
    EXPECT_EQ(s(ds->SortStr), "id=d~amount");

    // A blank sort text returns no index name, and neither does a closed data set. SortStr keeps
    // the last sort that was carried out in both cases.
    EXPECT_EQ(s(ds->Sort("   ", false)), "");
    ds->Close();
    EXPECT_EQ(s(ds->Sort("code", false)), "");
    EXPECT_EQ(s(ds->SortStr), "id=d~amount");
}

TEST_F(PCDataSetRows, FilterFindNearestGoToIdAndIds) {
    ds->SetFilter("amount > 1");
    EXPECT_TRUE(ds->DS->filtered());
    EXPECT_EQ(ds->DS->recordCount(), 2);
    // Blanks switch filtering off, yet the text itself is stored and returned as given. Whether a
    // filter is in force has to be asked of the table, not read from the text.
    ds->SetFilter("   ");
    EXPECT_FALSE(ds->DS->filtered());
    EXPECT_EQ(s(ds->GetFilter()), "   ");

    // Sorts by amount first, as SortStr shows afterwards, then stops at the first value not below
    // the one sought: among 0, 1, 2 and 5 that is 2 for 1.5.
    ds->FindNearest("amount", "1.5");
    EXPECT_EQ(s(ds->DS->fieldByName(u"amount").asString()), "2");
    EXPECT_EQ(s(ds->SortStr), "amount=A");

    EXPECT_TRUE(ds->GoToID(" 2 "));
    EXPECT_EQ(s(ds->GetCurRecID()), "2");
    // A failed search leaves the cursor at the end instead of returning it to the former row.
    EXPECT_FALSE(ds->GoToID("9"));
    EXPECT_TRUE(ds->DS->eof());

    ds->SetSortStr("");
    // A filter left on the share set (by a FIND formula) does not hide keys.
    QVTable* share = ds->GetShareSet();
    ASSERT_NE(share, nullptr);
    share->setFilter("id = 3");
    share->setFiltered(true);
    ds->SetFilter("amount > 1");
    ds->DS->setRecNo(2);
    // The filter on the rows would leave ids 3 and 1, and the one on the share set just 3, but the
    // list has all of them in loading order, the repeated 1 once. The cursor stays on record 2,
    // because the keys are gathered without moving it.
    EXPECT_EQ(s(ds->GetIDs()), "3~1~2");
    EXPECT_EQ(ds->DS->recNo(), 2);
}

TEST(PCDataSet, IdsAndGoToWithoutKeyColumn) {
    TestDefinitionProvider defs;
    defs.addEntity("M.E", kTree);
    // The row below has an ID of 1, but this definition names no key column, so the list is empty
    // and the search fails without raising.
    PCDataSet d(globleVariableGetAttDef("M.E.UPD"));
    d.DS->addFieldDef("ID", QVFieldType::Integer);
    d.DS->createTable();
    d.DS->appendLoaded({1});
    EXPECT_EQ(s(d.GetIDs()), "");
    EXPECT_FALSE(d.GoToID("1"));
}

TEST_F(PCDataSetRows, SetFieldValue) {
    ds->setFieldValue("code", "z");
    EXPECT_EQ(s(ds->getFieldValue("code").toString()), "z");
    // An empty text is stored as null, and so is a date of 0 further down; a date of 45000.5 keeps
    // its half day.
    ds->setFieldValue("code", "");
    EXPECT_TRUE(ds->DS->fieldByName(u"code").isNull());
    ds->setFieldValue("code", PCVariant::null());
    EXPECT_TRUE(ds->DS->fieldByName(u"code").isNull());
    ds->setFieldValue("dt", PCVariant::dateTime(45000.5));
    EXPECT_DOUBLE_EQ(ds->DS->fieldByName(u"dt").asFloat(), 45000.5);
    ds->setFieldValue("dt", PCVariant::dateTime(0));
    EXPECT_TRUE(ds->DS->fieldByName(u"dt").isNull());
    ds->setFieldValueStr("code", "");
    // The change has been posted: the caller need not do it and the table is not left in edit
    // state.
    EXPECT_EQ(ds->DS->state(), QVTableState::Browse);

    // Writing through the data set gets past the read-only mark for the moment of the change and
    // puts it back afterwards. The mark holds back other ways of editing, not this one.
    ds->DS->fieldByName(u"amount").setReadOnly(true);
    ds->setFieldValue("amount", 9);
    EXPECT_EQ(ds->DS->fieldByName(u"amount").asFloat(), 9.0);
    EXPECT_TRUE(ds->DS->fieldByName(u"amount").readOnly());
    EXPECT_EQ(s(errorOf([&] { ds->setFieldValue("nope", 1); })), "错误字段名称,无法更新值:nope");
    EXPECT_EQ(s(errorOf([&] { ds->setFieldValueStr("nope", "1"); })), "错误字段名称,无法更新值:nope");

    ds->clearRecords();
    ds->setFieldValue("nope", 1); // no rows: nothing, not even the name check
}

TEST_F(PCDataSetRows, DistinctRows) {
    QVTable dest;
    PCStringList keys("code");
    PCStringList extra("id");
    ds->DS->fieldByName(u"code"); // exists
    // Keys compare as values: "A" and "a" are different rows.
    PCDataSet::getDistinctFieldsDS(&keys, &extra, ds->DS, &dest);
    EXPECT_EQ(dest.recordCount(), 4);

    QVTable src;
    src.addFieldDef("DEPT", QVFieldType::String, 5);
    src.addFieldDef("NAME", QVFieldType::String, 5);
    src.createTable();
    src.appendLoaded({"D1", "a"});
    src.appendLoaded({"D2", "b"});
    src.appendLoaded({"D1", "c"});
    QVTable out;
    PCStringList k("DEPT"), e("NAME");
    // The key D1 occurs twice and gives one row. The extra field NAME comes from the first row
    // with that key, so it is a and not c.
    PCDataSet::getDistinctFieldsDS(&k, &e, &src, &out);
    ASSERT_EQ(out.recordCount(), 2);
    out.first();
    EXPECT_EQ(s(out.fieldByName(u"NAME").asString()), "a");
    out.next();
    EXPECT_EQ(s(out.fieldByName(u"DEPT").asString()), "D2");

    // A key that the source lacks raises by name. The extra list may be null here, and the source
    // must be open, as the last check shows.
    PCStringList bad("NOPE");
    QVTable out2;
    EXPECT_EQ(s(errorOf([&] { PCDataSet::getDistinctFieldsDS(&bad, nullptr, &src, &out2); })), "没法发现字段NOPE");
    src.close();
    EXPECT_EQ(s(errorOf([&] { PCDataSet::getDistinctFieldsDS(&k, &e, &src, &out2); })),
              "数据集没有打开无法获得唯一值列表");
}

TEST_F(PCDataSetRows, AddFieldKeepsEveryRow) {
    // Set before the fields are added: the table is extended while two of the four rows are
    // hidden, and these must not be lost.
    ds->SetFilter("amount > 1");
    // The fields are taken from the child elements whatever their tag, here F and X. Four fields
    // become six.
    ds->AddField("<FIELDS><F CODE='note' DATETYPE='1' SIZE='30'/><X CODE='n' DATETYPE='3'/></FIELDS>");
    EXPECT_EQ(ds->DS->fieldCount(), 6);
    EXPECT_EQ(ds->DS->fieldByName(u"note").type(), QVFieldType::String);
    EXPECT_EQ(ds->DS->fieldByName(u"n").type(), QVFieldType::Integer);
    EXPECT_EQ(s(ds->GetFilter()), "amount > 1");
    // Lifting the filter brings back all four rows in the order they were loaded.
    ds->SetFilter("");
    EXPECT_EQ(s(column("code")), "b,A,a,c");
    EXPECT_TRUE(ds->DS->fieldByName(u"note").isNull());
    ds->setFieldValue("note", "x");
    EXPECT_EQ(s(ds->getFieldValue("note").toString()), "x");
    ds->Close();
    EXPECT_EQ(s(errorOf([&] { ds->AddField("<F><F CODE='q' DATETYPE='1'/></F>"); })), "数据集没有打开");
}

TEST(PCDataSet, CloseAllClosesSubDataSetsCloseDoesNot) {
    TestDefinitionProvider defs;
    defs.addEntity("M.E", kTree);
    PCDataSet top(globleVariableGetAttDef("M.E.TOP"));
    // The nested A.C is opened as well, to tell closing one level from closing the whole tree.
    for (PCDataSet* d : {&top, top.GetSubDS("A"), top.GetSubDS("A.C")}) {
        d->DS->addFieldDef("F", QVFieldType::Integer);
        d->DS->createTable();
        d->DS->appendLoaded({1});
    }
    // Asked for while the data set is open, so that there is a share set for Close to drop. Once
    // closed, the same call returns null and does not make a new one.
    ASSERT_NE(top.GetShareSet(), nullptr);
    top.Sort("F", false);
    top.Close();
    EXPECT_FALSE(top.DS->active());
    EXPECT_EQ(top.ShareSet, nullptr);
    EXPECT_TRUE(top.DS->indexDefs().empty());
    EXPECT_TRUE(top.GetSubDS("A")->DS->active());
    EXPECT_EQ(top.GetShareSet(), nullptr);
    // TOP is already closed at this point, and CloseAll still goes down to A and on to A.C.
    top.CloseAll();
    EXPECT_FALSE(top.GetSubDS("A")->DS->active());
    EXPECT_FALSE(top.GetSubDS("A.C")->DS->active());
}

TEST_F(PCDataSetRows, FormulasSeeTheCurrentRow) {
    // Moves to the row whose amount is 1, so the formula gives 2. The formula sees no other row,
    // which is why the position has to be set first.
    ds->GoToID("2");
    EXPECT_EQ(ds->GetValues("amount + 1").toDouble(), 2.0);
    EXPECT_FALSE(errorOf([&] { ds->GetValues(""); }).isEmpty());
    int calls = 0;
    // Set on the parent, the callback must reach its sub data set L as well; calling it there
    // raises the counter.
    ds->setDistinctRetrieve([&](PCDataSet*, const QString&, const QString&, QVTable*) { ++calls; });
    ASSERT_TRUE(ds->GetSubDS("L")->distRetrieve);
    ds->GetSubDS("L")->distRetrieve(nullptr, "", "", nullptr);
    EXPECT_EQ(calls, 1);
}
