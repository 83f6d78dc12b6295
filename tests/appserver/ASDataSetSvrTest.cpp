// The data-set service on definitions given as text (SQLite): the REST pages in XML and JSON,
// record changes from XML and JSON with their key and version checks, the grouped retrieval,
// system values in SQL texts, the after-retrieve adapters and the verb dispatch.
#include "ServiceTestWorld.h"

#include "appserver/base/ASServiceRegistry.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASMessageAdapter.h"
#include "core/base/PCCommand.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "platform/QVTable.h"
#include "tests/TestErrors.h"

#include <json/json.h>

namespace {

// The LIST condition on MINQTY joins the statement when that parameter has a value: without one
// all 57 rows come back, under the BIG alias (VALUE 50) the 8 rows from 50 to 57. WATCHED hands
// each of its rows to ONE through two adapters, and ONE's PRESQL leaves the ID it was given in
// t_seen, so adapter runs can be counted afterwards. BADADAPTER has neither IDEXP nor PARAMVALUE
// on purpose. Row counts and statement fragments from this text are repeated in the expectations
// below, so a change here has to be carried into them.
const char* kItemEntity = R"(<ENTITY CODE='ITEM'>
  <ATTRIBUTE CODE='LIST' TYPE='DS'>
    <RETRIEVE>
      <SQL>select t_item.id, t_item.code, t_item.qty, t_item.version from t_item order by t_item.id</SQL>
      <UPDATE TABLE='t_item' WHERECOL='id'/>
      <IDCOLS>id</IDCOLS>
      <PARAMS><PARAM CODE='MINQTY' TYPE='ADDON' DATATYPE='3'>t_item.qty &gt;= :MINQTY</PARAM></PARAMS>
      <COLUMNS>
        <COL CODE='id' DBNAME='t_item.id' DATATYPE='3'/>
        <COL CODE='code' DBNAME='t_item.code' DATATYPE='1'/>
        <COL CODE='qty' DBNAME='t_item.qty' DATATYPE='3'/>
        <COL CODE='version' DBNAME='t_item.version' DATATYPE='3'/>
      </COLUMNS>
    </RETRIEVE>
    <ALIASES><ALIAS CODE='DEFAULT'/>
      <ALIAS CODE='BIG'><PARAMS><PARAM CODE='MINQTY' VALUE='50'/></PARAMS></ALIAS></ALIASES>
  </ATTRIBUTE>
  <ATTRIBUTE CODE='WATCHED' TYPE='DS'>
    <RETRIEVE>
      <SQL>select t_item.id, t_item.code from t_item where t_item.id &lt;= 3</SQL>
      <IDCOLS>id</IDCOLS>
      <COLUMNS><COL CODE='id' DBNAME='t_item.id' DATATYPE='3'/><COL CODE='code' DBNAME='t_item.code' DATATYPE='1'/></COLUMNS>
    </RETRIEVE>
    <ADAPTER CODE='SEEN' DSERI='.ITEM.ONE' PARAMNAME='ID' IDEXP=' ' PARAMVALUE='id'/>
    <ADAPTER CODE='TWICE' DSERI='.ITEM.ONE' PARAMNAME='ID' IDEXP='id * 100'><ITEM IDEXP='id'/></ADAPTER>
  </ATTRIBUTE>
  <ATTRIBUTE CODE='ONE' TYPE='DS'>
    <RETRIEVE>
      <PRESQL>insert into t_seen (id) values (:ID)</PRESQL>
      <SQL>select t_item.id from t_item where t_item.id = :ID</SQL>
      <PARAMS><PARAM CODE='ID' TYPE='INSQL' DATATYPE='3'/></PARAMS>
      <COLUMNS><COL CODE='id' DBNAME='t_item.id' DATATYPE='3'/></COLUMNS>
    </RETRIEVE>
  </ATTRIBUTE>
  <ATTRIBUTE CODE='PICS' TYPE='DS'>
    <RETRIEVE><SQL>select t_pic.id, t_pic.pic, t_pic.note from t_pic order by t_pic.id</SQL><IDCOLS>id</IDCOLS>
      <COLUMNS><COL CODE='id' DBNAME='t_pic.id' DATATYPE='3'/><COL CODE='pic' DBNAME='t_pic.pic' DATATYPE='15'/>
        <COL CODE='note' DBNAME='t_pic.note' DATATYPE='1'/></COLUMNS></RETRIEVE>
    <ALIASES><ALIAS CODE='DEFAULT'/></ALIASES>
  </ATTRIBUTE>
  <ATTRIBUTE CODE='BADADAPTER' TYPE='DS'>
    <RETRIEVE><SQL>select t_item.id from t_item where t_item.id = 1</SQL>
      <COLUMNS><COL CODE='id' DBNAME='t_item.id' DATATYPE='3'/></COLUMNS></RETRIEVE>
    <ADAPTER CODE='X' DSERI='.ITEM.ONE' PARAMNAME='ID'/>
  </ATTRIBUTE>
</ENTITY>)";

// A member that is absent or null reads as "null", which keeps it apart from an empty text.
// asString also turns numbers into text, so this helper cannot tell 5 from "5"; where the JSON
// type matters a test has to ask isString itself.
std::string str(const Json::Value& v) {
    return v.isNull() ? "null" : v.asString();
}

} // namespace

// Each test gets 57 rows in t_item, and every service made by service() works on the same
// connection. Rows changed in one service therefore stay private to it until UpdateDS writes them,
// while direct SQL is seen by the next retrieval of any service. The definition hook is a global
// that is swapped for the length of one test.
class ASDataSetSvrTest : public ServiceTestWorld {
protected:
    void SetUp() override {
        ServiceTestWorld::SetUp();
        // Data sets find their definitions (and those of their sub data sets) through the hook.
        previousHook = globleVariableGetAttDef.get();
        // The lambda captures this fixture, so it must not outlive it; TearDown puts the saved
        // hook back for that reason. The saving has to come before this assignment, or the earlier
        // hook would be lost.
        globleVariableGetAttDef = [this](const QString& eri) { return ent->getAttDef(eri); };
        ent->addEntity(QStringLiteral("ENT.ITEM"), QString::fromUtf8(kItemEntity));
        connection->ExeSQL("create table t_item (id integer primary key, code varchar(20), qty integer, version "
                           "integer)");
        // There is no key on t_seen, so an ID inserted twice shows up as two rows instead of
        // failing.
        connection->ExeSQL("create table t_seen (id integer)");
        // The code is the remainder by 3, which gives 19 rows each of C1, C2 and C0: row 4 has C1,
        // row 5 has C2, row 57 has C0. Only row 5 carries a version (3), which makes it the record
        // for the version checks; the others stay null to show how null versions behave.
        for (int i = 1; i <= 57; ++i)
            connection->ExeSQL(QStringLiteral("insert into t_item values (%1, 'C%2', %3, %4)")
                                   .arg(i)
                                   .arg(i % 3)
                                   .arg(i)
                                   .arg(i == 5 ? QStringLiteral("3") : QStringLiteral("null")));
    }
    void TearDown() override { globleVariableGetAttDef = previousHook; }
    // The attribute is appended to ENT.ITEM, so "PICS" opens ENT.ITEM.PICS. The service is not yet
    // retrieved when it is returned.
    std::unique_ptr<ASDataSetSvr> service(const char* attribute = "LIST") {
        return std::make_unique<ASDataSetSvr>(connection.get(), QStringLiteral("ENT.ITEM.") + attribute);
    }
    PCGetAttDefFunc previousHook;
    // Sorting by id makes the result independent of the order in which the adapters ran.
    QString seen() { return connection->GetValues("select id from t_seen order by id", "R", "D"); }
    // Reads the current record, so the result depends on the last retrieval, findRecByID or move
    // in the client data set. A null field reads as an empty text.
    QString field(ASDataSetSvr& s, const char* name) {
        return s.getClientDS()->fieldByName(QString::fromLatin1(name)).asString();
    }
};

TEST_F(ASDataSetSvrTest, JsonPagesCountInTextsAndLeaveTheDataSetClosed) {
    struct Case {
        const char* params;
        const char* page;
        const char* rows;
        // These are the texts of the answer's header, not positions cut to the rows that exist;
        // written is the number of rows really sent.
        const char *from, *count, *to, *total;
        int written;
        const char* firstID;
    };
    // With a page, from is (page - 1) * rows + 1 and to is from + count - 1: page 3 of 20 gives 41
    // to 60, of which 17 rows exist. Page 0 of 10 gives -9 to 0, yet ten rows are sent starting
    // with the first. A page given beside INCLUDE wins over it, and with neither the count of 0
    // means all rows, which makes to -1. The second MINQTY is empty and does not displace the 55
    // before it, leaving rows 55, 56 and 57.
    const Case cases[] = {
        {"{}", "3", "20", "41", "20", "60", "57", 17, "41"},
        {"{}", "4", "20", "61", "20", "80", "57", 0, nullptr},
        {"{}", "0", "10", "-9", "10", "0", "57", 10, "1"},
        {"{\"INCLUDE\":{\"FROM\":5,\"COUNT\":2}}", "", "", "5", "2", "6", "57", 2, "5"},
        {"{\"INCLUDE\":{\"FROM\":5,\"COUNT\":2}}", "1", "3", "1", "3", "3", "57", 3, "1"},
        {"{}", "", "", "0", "0", "-1", "57", 57, "1"},
        {"/* big ones */ {\"ALIAS\":\"BIG\"}", "1", "5", "1", "5", "5", "8", 5, "50"},
        {"{\"PARAM\":[{\"NAME\":\" MINQTY \",\"VALUE\":\"55\"},{\"NAME\":\"MINQTY\",\"VALUE\":\"\"}]}", "", "", "0",
         "0", "-1", "3", 3, "55"},
        {"{\"COLSFILTER\":\"<COLSFILTER><COL CODE='code' OP='=' VALUE='C0'/></COLSFILTER>\"}", "", "", "0", "0", "-1",
         "19", 19, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.params) + " page " + c.page);
        auto svr = service();
        Json::Value answer;
        EXPECT_EQ(svr->exeRestfulCommandJson(" get ", QString::fromUtf8(c.params), answer, c.page, c.rows), 1);
        EXPECT_EQ(str(answer["ERI"]), "ENT.ITEM.LIST");
        EXPECT_EQ(str(answer["from"]), c.from);
        EXPECT_EQ(str(answer["count"]), c.count);
        EXPECT_EQ(str(answer["to"]), c.to);
        EXPECT_EQ(str(answer["total"]), c.total);
        // The header values are present under lower-case and upper-case names alike, and clients
        // may read either.
        EXPECT_EQ(str(answer["FROM"]), c.from);
        EXPECT_EQ(str(answer["TOTAL"]), c.total);
        // A page past the end has no rows member with content, not an empty array.
        if (c.written == 0) {
            EXPECT_TRUE(answer["rows"].isNull());
        } else {
            ASSERT_EQ(int(answer["rows"].size()), c.written);
            EXPECT_EQ(str(answer["rows"][0]["id"]), c.firstID);
            // Integer columns travel as JSON strings too; str would hide a change to numbers.
            EXPECT_TRUE(answer["rows"][0]["qty"].isString());
        }
        EXPECT_FALSE(svr->GetActive());
    }
}

TEST_F(ASDataSetSvrTest, JsonPagesCarryBlobColumnsInBase64) {
    connection->ExeSQL("create table t_pic (id integer primary key, pic blob, note varchar(20))");
    // The third byte is zero, so a conversion that treated the blob as a terminated string would
    // stop after two bytes. All five bytes, FF D8 00 01 41, encode to /9gAAUE=.
    connection->ExeSQL("insert into t_pic values (1, X'FFD8000141', 'jpeg'), (2, null, 'none')");
    auto svr = service("PICS");
    Json::Value answer;
    svr->exeRestfulCommandJson("get", "{}", answer, "", "");
    ASSERT_EQ(int(answer["rows"].size()), 2);
    EXPECT_EQ(str(answer["rows"][0]["pic"]), "/9gAAUE=");
    EXPECT_EQ(str(answer["rows"][0]["note"]), "jpeg");
    // A null column is left out of its row altogether, so isMember is the question to ask, as
    // indexing would only give a null value.
    EXPECT_FALSE(answer["rows"][1].isMember("pic"));
}

TEST_F(ASDataSetSvrTest, RestRequestsThatAreRefused) {
    auto svr = service();
    Json::Value answer;
    QString xml;
    // One service takes all these requests in turn, so a refused one must not disturb the next.
    // Page and row count may both be empty, as the paging test shows, but a single blank is no
    // number and is refused. In the filter case the operator carries extra SQL; its expected text
    // is empty because any error will do.
    const struct {
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {[&] { svr->exeRestfulCommandJson("get", "{\"ALIAS\":\"NOPE\"}", answer, "", ""); }, "NOPE"},
        {[&] { svr->exeRestfulCommandJson("put", "{}", answer, "", ""); }, "错误操作put"},
        {[&] { svr->exeRestfulCommandJson("get", "{oops", answer, "", ""); }, "错误参数格式{oops"},
        {[&] { svr->exeRestfulCommandJson("get", "{\"PARAM\":[{\"NAME\":\"X\",\"VALUE\":\"1\"}]}", answer, "", ""); },
         "没有发现指定的参数"},
        {[&] { svr->exeRestfulCommandJson("get", "{}", answer, "x", "10"); }, "不是有效的整数"},
        {[&] { svr->exeRestfulCommandJson("get", "{}", answer, "1", " "); }, "不是有效的整数"},
        {[&] { svr->exeRestfulCommand("GET", "<R><INCLUDE FROM='a'/></R>", xml); }, "不是有效的整数"},
        // Column filters pass the data set's checks before they reach the statement.
        {[&] {
             svr->exeRestfulCommand("GET", "<R><COLSFILTER><COL CODE='code' OP='= 1 or 1' VALUE='x'/></COLSFILTER></R>",
                                    xml);
         },
         ""},
    };
    for (const auto& c : cases) {
        const QString error = errorText(c.call);
        // Every text contains the empty string, so the second condition is what makes the filter
        // case fail when no error is raised.
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error)) && error != "<no error>") << s(error);
    }
}

TEST_F(ASDataSetSvrTest, XmlPageUnderAliasAndInclude) {
    auto svr = service();
    QString answer;
    // The alias sets MINQTY to 50, the first PARAM raises it to 56 and the blank one is ignored,
    // which leaves rows 56 and 57. Blanks around FROM are trimmed and an empty COUNT is taken as
    // 0.
    svr->exeRestfulCommand("get",
                           "<R><INCLUDE FROM=' 5 ' COUNT=''/><ALIAS>BIG</ALIAS><PARAM NAME='MINQTY'>56</PARAM>"
                           "<PARAM NAME='MINQTY'> </PARAM></R>",
                           answer);
    PCXML page(answer);
    const XMLNode root = page.DocumentElement();
    EXPECT_EQ(root.Attributes("ERI"), "ENT.ITEM.LIST");
    EXPECT_EQ(root.Attributes("FROM"), "5");
    EXPECT_EQ(root.Attributes("COUNT"), "0");
    EXPECT_EQ(root.Attributes("TOTAL"), "2");
    EXPECT_EQ(root.ChildCount(), 0); // two rows, the page starts at the fifth

    // The same service is asked again without PARAM. The 56 of the first request must not linger:
    // with the alias value 50 the second row is 51, whereas 56 would have given 57.
    svr->exeRestfulCommand("get", "<R><INCLUDE FROM='2' COUNT='1'/><ALIAS>BIG</ALIAS></R>", answer);
    PCXML second(answer);
    ASSERT_EQ(second.DocumentElement().ChildCount(), 1);
    const XMLNode rec = second.DocumentElement().FirstChild();
    EXPECT_EQ(rec.Attributes("id"), "51");
    EXPECT_FALSE(rec.HasAttribute("version")); // null fields have no attribute
}

TEST_F(ASDataSetSvrTest, JsonChangesCheckTheVersionAndChangeNothingWhenStale) {
    auto svr = service();
    svr->Retrieve();
    // Parses the text and applies it to the rows in memory; the table is untouched until UpdateDS.
    auto apply = [&](const char* text) {
        Json::Value v;
        Json::Reader().parse(text, v);
        svr->fromJSON(v, false, true);
    };
    // Record 5 holds version 3, so a change based on version 2 is refused before any field is set.
    // The code must still be C2 afterwards.
    const QString stale =
        errorText([&] { apply(R"({"DATA":[{"__OPERATION":"set","id":"5","version":2,"code":"X"}]})"); });
    EXPECT_TRUE(stale.startsWith("数据记录版本错误,已经被其他人更新")) << s(stale);
    ASSERT_TRUE(svr->findRecByID(" 5 "));
    EXPECT_EQ(field(*svr, "code"), "C2");
    EXPECT_EQ(field(*svr, "version"), "3");

    // A matching version is accepted and raised by one in the same step, from 3 to 4, so a second
    // change still carrying 3 would be stale.
    apply(R"({"DATA":[{"__OPERATION":"set","id":"5","version":3,"code":"X"}]})");
    ASSERT_TRUE(svr->findRecByID("5"));
    EXPECT_EQ(field(*svr, "code"), "X");
    EXPECT_EQ(field(*svr, "version"), "4");
    // Only this call brings the new code and version into the table, which is then read back past
    // the service.
    svr->UpdateDS(ASUpdateStatus::Modified);
    EXPECT_EQ(connection->GetValue("select code || '/' || version from t_item where id = 5"), "X/4");
}

TEST_F(ASDataSetSvrTest, XmlChangesByOperation) {
    struct Case {
        const char* rec;
        bool allNew;
        const char* error; // start of the message, "" for none
        const char* after; // code~version of record 5, or of the last record when new
    };
    // The operation is the element's text, trimmed and without regard to case; one that is not
    // known changes nothing and raises no error. A missing version counts as stale for record 5,
    // since that record has one. The word NULL, trimmed, empties the field, while "nullish" is no
    // such word. Setting or deleting an ID that is not there is an error, not a silent skip.
    const Case cases[] = {
        {"<REC id='5' version='3' code='X'>set</REC>", false, "", "X~4"},
        {"<REC id=' 5 ' version='3' code=' NULL '> SET </REC>", false, "", "~4"},
        {"<REC id='5' version='2' code='X'>set</REC>", false, "数据记录版本错误,已经被其他人更新", "C2~3"},
        {"<REC id='5' code='X'>set</REC>", false, "数据记录版本错误,已经被其他人更新", "C2~3"},
        {"<REC id='5' version='x' code='X'>set</REC>", false, "'x' 不是有效的整数", "C2~3"},
        {"<REC id='99' code='X'>set</REC>", false, "错误更新记录的ID<REC", "C2~3"},
        {"<REC id='5' code='nullish'>other</REC>", false, "", "C2~3"},
        {"<REC id='5'>del</REC>", false, "", ""},
        {"<REC id='88'>del</REC>", false, "错误更新记录的ID", "C2~3"},
        {"<REC id='70' code='N' qty='1'>add</REC>", false, "", "N~"},
        // Every row new: appended (with the same ID), then the first record of that ID deleted.
        {"<REC id='5' code='N'>del</REC>", true, "", "N~"},
        {"<REC nope='1'>add</REC>", false, "Field 'nope' not found", "C2~3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rec);
        // A fresh service for each case starts again from the table, as no case writes its changes
        // back.
        auto svr = service();
        svr->Retrieve();
        PCXML changes(QStringLiteral("<DATASET>%1</DATASET>").arg(QString::fromUtf8(c.rec)));
        const QString error = errorOf([&] { svr->fromXML(changes.DocumentElement(), c.allNew, true); });
        const QString expected = QString::fromUtf8(c.error);
        EXPECT_EQ(error.left(expected.size()), expected);
        // With no error expected the prefix is empty and the comparison above holds for any
        // message, so this check catches errors that should not occur as well as missing ones.
        if (error.isEmpty() != expected.isEmpty())
            ADD_FAILURE() << s(error);
        QVTable& rows = *svr->getClientDS();
        // An accepted add lands at the end, with no version yet. Failed adds take the next branch,
        // which shows that record 5 was left alone.
        if (QString::fromLatin1(c.rec).contains("add") && *c.error == 0) {
            rows.last();
            EXPECT_EQ(field(*svr, "code") + '~' + field(*svr, "version"), c.after);
        } else if (svr->findRecByID("5")) {
            EXPECT_EQ(field(*svr, "code") + '~' + field(*svr, "version"), c.after);
        } else {
            // Record 5 is gone, which is right only for the case that deletes it.
            EXPECT_STREQ(c.after, "");
        }
    }
}

TEST_F(ASDataSetSvrTest, GroupedRetrievalChecksItsColumnsBeforeAnyStatement) {
    auto svr = service();
    PCDataSetParams& p = *svr->getDataSet()->GetParams();
    // Blanks around the column are trimmed. Three distinct codes give three rows, and the
    // descending order puts C2 first.
    p.SetParams("SYS_GROUPBY", " code ");
    p.SetParams("SYS_ORDERBY", "code DESC");
    svr->Retrieve();
    EXPECT_EQ(svr->getClientDS()->recordCount(), 3);
    EXPECT_EQ(field(*svr, "code"), "C2");
    // A row of a group stands for many table rows, so its fields take no part in updates.
    EXPECT_FALSE(svr->getClientDS()->fieldByName(u"code").inUpdate());

    // Column lists are checked name by name: SQL after a real column, an empty name after a
    // trailing comma and an unknown column all stop the retrieval with the same message.
    for (const char* bad : {"code,qty) t; delete from t_item; --", "code,", "nocol"}) {
        p.SetParams("SYS_GROUPBY", bad);
        EXPECT_TRUE(errorOf([&] { svr->Retrieve(); }).startsWith("错误的列代码")) << bad;
    }
    p.SetParams("SYS_GROUPBY", "code");
    p.SetParams("SYS_ORDERBY", "code; drop table t_item");
    EXPECT_TRUE(errorOf([&] { svr->Retrieve(); }).startsWith("错误的列代码"));
    // Counted in the table itself, this proves that none of the refused texts was run.
    EXPECT_EQ(connection->GetValue("select count(*) from t_item"), "57");

    // SYS_ORDERBY alone leaves the ordinary retrieval.
    p.SetParams("SYS_GROUPBY", "");
    // SYS_ORDERBY still holds the refused text at this point; without grouping it neither raises
    // an error nor affects the rows.
    svr->Retrieve();
    EXPECT_EQ(svr->getClientDS()->recordCount(), 57);
}

TEST_F(ASDataSetSvrTest, SystemValuesAreReplacedOnceAndStayInsideTheirLiterals) {
    auto svr = service();
    // A braced formula is replaced by its value. Inside an SQL literal the quotes of the value are
    // doubled, so O'K becomes O''K; outside it goes in as it is. A doubled quote such as it''s
    // does not end the literal. The brace within the value a{b is not read as the start of another
    // formula, because replaced text is not scanned again.
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"no braces", "no braces"},
        {"a{1+1}b", "a2b"},
        {"where c = '{\"O'K\"}' and n = {\"O'K\"}", "where c = 'O''K' and n = O'K"},
        {"x = 'it''s' and y = '{\"'\"}'", "x = 'it''s' and y = ''''"},
        {"{\"a{b\"}c", "a{bc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(svr->replaceSysValue(QString::fromUtf8(c.text)), QString::fromUtf8(c.result)) << c.text;
    // The position in the message counts from 1 and points at the opening brace, the fifth
    // character.
    EXPECT_EQ(errorOf([&] { svr->replaceSysValue("abc {1+1"); }), "SQL 表达式没有关闭位置在5 内容是:abc {1+1");
}

TEST_F(ASDataSetSvrTest, AdaptersRunOncePerRowRead) {
    auto svr = service("WATCHED");
    svr->Retrieve();
    // SEEN takes PARAMVALUE for its blank IDEXP; TWICE reads ids 100, 200, 300 that no row has.
    EXPECT_PRED_FORMAT2(::testing::IsSubstring,
                        "<D><R><id>1</id></R><R><id>2</id></R><R><id>3</id></R><R><id>100</id></R><R><id>200</id></R>"
                        "<R><id>300</id></R></D>",
                        s(seen()));

    // A retrieval without rows runs no adapter, even an ill-formed one.
    connection->ExeSQL("delete from t_seen");
    // Row 1 exists at first, so the adapter runs and its missing expression is reported. Once that
    // row is deleted the same definition retrieves without error.
    auto bad = service("BADADAPTER");
    EXPECT_EQ(errorOf([&] { bad->Retrieve(); }), "必须指定参数表达式 PARAMVALUE");
    connection->ExeSQL("delete from t_item where id = 1");
    EXPECT_EQ(errorOf([&] { bad->Retrieve(); }), "");
}

TEST_F(ASDataSetSvrTest, VerbsOfTheServiceTable) {
    struct Case {
        const char* verb;
        const char* param;
        const char* answer;
    };
    const Case cases[] = {
        {" parsesql ", "asParam", "!asSQL"}, {"RetrieveX", "", "!错误服务命令"},   {"DBSQLVALUE", "asSQL", "57"},
        {"scriptvalue", "asScript", "6"},    {"loadFieldFile", "asFieldPath", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        auto svr = service();
        PCCommand* command = batch.AddItem(-1, "DATASET", "ENT.ITEM.LIST", "", c.verb, "", "");
        command->SetParams("asParam", svr->getDataSet()->GetParams()->GetParamsStr());
        command->SetParams("asSQL", "select count(*) from t_item");
        command->SetParams("asScript", "Script.Result = 2 * 3;");
        command->SetParams("asFieldPath", "/etc/hostname");
        PCResults results(&batch);
        PCResult* result = results.AddItem(-1, command);
        std::unique_ptr<ASService> made(ASServiceRegistry::Create("DATASET", connection.get(), "ENT.ITEM.LIST"));
        ASSERT_TRUE(dynamic_cast<ASDataSetSvr*>(made.get()));
        // Without a session the text of the client is no administrator's: only what the definition holds runs.
        const QString error = errorOf([&] { made->DoCommand(command, result); });
        // The exclamation mark lets one text stand for either a return value or an error.
        const QString answer = error.isEmpty() ? result->ReturnValue : QLatin1Char('!') + error;
        // "!asSQL" is a marker, not an expected answer: the parsed statement comes back in the
        // result's asSQL value. MINQTY is unset, so no condition stands between the table name and
        // the order by.
        if (QString::fromLatin1(c.answer) == "!asSQL")
            EXPECT_TRUE(result->GetValues("asSQL").contains("from t_item order by")) << s(error);
        else if (QString::fromLatin1(c.verb) == "DBSQLVALUE" || QString::fromLatin1(c.verb) == "scriptvalue")
            EXPECT_EQ(answer, "!无权限执行此命令");
        else
            EXPECT_EQ(answer, QString::fromUtf8(c.answer));
    }
}

// A Retrieve answers the rows' XML data; scripts after the verb still read the rows it retrieved,
// with or without such scripts the answer is the same text.
TEST_F(ASDataSetSvrTest, RetrieveAnswersTheSameDataWhetherOrNotScriptsReadTheRowsAfterIt) {
    // Cuts the text before WATCHED, leaving the entity's opening tag and LIST; each copy therefore
    // has to get its closing tag back.
    const QString list = QString::fromUtf8(kItemEntity).section(QStringLiteral("<ATTRIBUTE CODE='WATCHED'"), 0, 0);
    ent->addEntity(QStringLiteral("ENT.WATCH"),
                   QString(list).replace(QStringLiteral("CODE='ITEM'"), QStringLiteral("CODE='WATCH'")) +
                       QStringLiteral("</ENTITY>"));
    ent->addEntity(QStringLiteral("ENT.SEEN"),
                   QString(list)
                           .replace(QStringLiteral("CODE='ITEM'"), QStringLiteral("CODE='SEEN'"))
                           .replace(QStringLiteral("<ALIASES>"),
                                    QStringLiteral("<COMMANDS><AS><RETRIEVE><AFT><CONTENT><![CDATA["
                                                   "Script.Message = 'rows ' + Service.Values['RECCOUNT'] + ' at ' + "
                                                   "Service.Values['code']; Script.ReturnValue = -1;"
                                                   "]]></CONTENT></AFT></RETRIEVE></AS></COMMANDS><ALIASES>")) +
                       QStringLiteral("</ENTITY>"));
    // Returns the error text and hands out the answer separately, since a script can end the
    // command with an error after the verb has already set its answer.
    auto run = [&](const char* eri, QString& answer) {
        PCCommand* command = batch.AddItem(-1, "DATASET", eri, "", "Retrieve", "", "");
        command->SetParams("asParam", service()->getDataSet()->GetParams()->GetParamsStr());
        PCResults results(&batch);
        PCResult* result = results.AddItem(-1, command);
        std::unique_ptr<ASService> made(ASServiceRegistry::Create("DATASET", connection.get(), eri));
        const QString error = errorOf([&] { made->DoCommand(command, result); });
        answer = result->ReturnValue;
        return error;
    };
    auto direct = service();
    direct->Retrieve();
    const QString expected = direct->getDataSet()->GetXMLData();

    QString plain, scripted;
    EXPECT_EQ(run("ENT.WATCH.LIST", plain), "");
    EXPECT_EQ(plain, expected);
    // The script returns -1 so that its message comes out as the error, carrying what it read: 57
    // rows, standing on row 1 with code C1. The answer must be complete all the same.
    EXPECT_EQ(run("ENT.SEEN.LIST", scripted), "rows 57 at C1");
    EXPECT_EQ(scripted, expected);
}

TEST_F(ASDataSetSvrTest, ScriptsTokensAndOtherWaysToTheRows) {
    auto svr = service();
    EXPECT_FALSE(svr->GetActive());
    // Opening the service this way also retrieves the rows; no Retrieve call is needed before it.
    svr->SetActive(true);
    EXPECT_EQ(svr->getDS()->recordCount(), 57);
    svr->SetActive(false);
    EXPECT_FALSE(svr->GetActive());

    // Scripts see the service: formulas through Values[...], Retrieve, and no writing of Values.
    EXPECT_EQ(svr->ScriptValue("Service.Retrieve(); Script.Result = Service.Values['code'] + '/' + "
                               "Service.Values['qty * 2'];")
                  .toString(),
              "C1/2");
    EXPECT_TRUE(errorOf([&] { svr->ScriptValue("Service.Values['qty'] = 3;"); }).contains("无法设置数据集的Values值"));
    EXPECT_EQ(errorOf([&] { svr->ScriptValue("Script.Message = 'no'; Script.ReturnValue = -1;"); }),
              "脚本报告错误,消息为:\rno");
    EXPECT_TRUE(svr->ScriptValue("var x = 1;").toString().isEmpty());

    // Column maxima of the update table, with key fields of the current record as conditions.
    svr->Retrieve();
    ASSERT_TRUE(svr->findRecByID("4"));
    // The plain maximum covers the whole table. With 'code~qty' the current record's C1 and 4
    // become conditions, which only row 4 meets; the code alone would have given 55.
    EXPECT_EQ(svr->GetValues("FIELDMAX('qty')").toString(), "57");
    EXPECT_EQ(svr->GetValues("fieldmax('id', 'code~qty')").toString(), "4");
    EXPECT_EQ(svr->GetValues("HostDate <= HostTime").toString(), "True");

    // The statement's rows into a new table; a name that is no plain name is refused.
    svr->getDataSet()->GetParams()->SetParams("MINQTY", "55");
    // The parameter limits the copied rows to 55, 56 and 57.
    svr->RetrieveToTable("t_copy");
    EXPECT_EQ(connection->GetValue("select count(*) from t_copy"), "3");
    EXPECT_TRUE(errorOf([&] { svr->RetrieveToTable("t_x; drop table t_item"); }).startsWith("错误的表名称"));
}

TEST_F(ASDataSetSvrTest, ValueListsNameEveryParameterTheyGive) {
    struct Case {
        const char* params;
        const char* answer; // or the error's end
    };
    // Values are listed once each, in the order they first occur: rows 1, 2 and 3 give C1, C2, C0.
    // Row 57 alone gives C0. Parameters are separated by commas, and an empty or blank item is
    // refused wherever it stands, even after a valid one.
    const Case cases[] = {
        {"", "C1,C2,C0"},
        {" MINQTY = 57 ", "C0"},
        {"=5", "ValueList 函数必须指定参数名称"},
        {"MINQTY=56,,", "ValueList 函数必须指定参数名称"},
        {"MINQTY=56, ,MINQTY=57", "ValueList 函数必须指定参数名称"},
    };
    for (const Case& c : cases) {
        auto svr = service();
        const QString formula = QStringLiteral("DSVALUELIST('.ITEM.LIST', 'code', '%1')").arg(QLatin1String(c.params));
        QString answer;
        const QString error = errorOf([&] { answer = svr->GetValues(formula).toString(); });
        // The message is compared from the word ValueList on, so whatever text precedes it does
        // not matter.
        EXPECT_EQ(error.isEmpty() ? answer : error.mid(error.indexOf(QLatin1String("ValueList"))),
                  QString::fromUtf8(c.answer))
            << c.params;
    }
}
