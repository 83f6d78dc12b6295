// The catalogue answers of the connection on both engines: one sample database with two tables
// of our own (one with foreign keys), asked the same questions with the same expected answers.
#include "TestDatabases.h"
#include "tests/TestErrors.h"

#include "appserver/sample/ASSampleLoader.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "core/data/PCSQLSyntax.h"
#include "core/tools/PCTools.h"
#include "platform/QVTable.h"

#include <functional>

namespace {

// Rebuilds the sample database for each test and adds T_DEPT and T_EMP to it. The helpers flatten
// each catalogue answer into one string, so a case can compare it with a literal.
class ASDBConnectionCatalogue : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Without a database there is nothing to load, and conn stays null.
        if (!db)
            return;
        ASSampleLoader::createDatabase(db->connectionText(), true);
        conn = db->connect();
        conn->ExeSQL(
            "create table T_DEPT (ID integer not null, NAME varchar(40), constraint PK_T_DEPT primary key (ID))");
        // The constraints are left unnamed on purpose of the cases: the expected answers carry
        // names such as T_EMP_DEPTID_FKEY. DEPTID is nullable and names its target column;
        // MAINDEPT is not null and names only the table, so its reference must resolve to the
        // primary key ID.
        conn->ExeSQL("create table T_EMP (ID integer primary key, MEMO varchar(100), DEPTID integer references "
                     "T_DEPT(ID), MAINDEPT integer not null references T_DEPT, HIRED timestamp, AMOUNT numeric(12,2))");
    }

    QString columns(const QString& table) {
        PCStringList list;
        // A leftover entry shows that the call replaces the list's content: for a missing table
        // the expected answer is empty, so "stale" must be gone as well.
        list.Add("stale");
        conn->GetColumnsOfTable(table, &list);
        return list.GetSeparatorString();
    }
    QString references(const QString& table) {
        PCStringList list;
        list.Add("stale");
        conn->GetRefColDefOfTable(table, &list);
        return list.GetSeparatorString();
    }
    // Reads only the first field of each row and joins the values with '~', so a query needs an
    // "order by" when it can return several rows.
    QString rows(const QString& sql) {
        QVTable t;
        conn->RetrieveDS(sql, t);
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.field(0)->asString();
        return out.join('~');
    }

    // Kept for the whole test, so a temporary table is read back on the connection that created
    // it.
    std::unique_ptr<ASDBConnection> conn;
};

} // namespace

// The questions are lambdas that run in table order in the loop at the end, on one connection and
// one database. Tables that an earlier case creates can therefore still exist for later ones,
// which is why each case uses a table name of its own.
TEST_P(ASDBConnectionCatalogue, SameAnswersOnEveryEngine) {
    const struct {
        const char* question;
        std::function<QString()> ask;
        const char* answer;
    } cases[] = {
        {"table in lower case with blanks", [&] { return QString::number(conn->TableExists(" t_dept  ")); }, "1"},
        {"missing table", [&] { return QString::number(conn->TableExists("T_NONE")); }, "0"},
        {"view is no table", [&] { return QString::number(conn->DBObjectExists("T_EMP", "v")); }, "0"},
        {"unknown procedure", [&] { return QString::number(conn->StoreProcExists("P_NONE")); }, "0"},
        {"columns and their NOT NULL flags", [&] { return columns(" t_emp "); },
         "ID=TRUE~MEMO=FALSE~DEPTID=FALSE~MAINDEPT=TRUE~HIRED=FALSE~AMOUNT=FALSE"},
        {"columns of a missing table", [&] { return columns("T_NONE"); }, ""},
        {"foreign keys, a nullable one and one without its column named", [&] { return references("T_EMP"); },
         "T_EMP_DEPTID_FKEY=DEPTID.T_DEPT.ID.TRUE~T_EMP_MAINDEPT_FKEY=MAINDEPT.T_DEPT.ID.FALSE"},
        {"no foreign keys", [&] { return references("T_DEPT"); }, ""},
        {"nullable column", [&] { return QString::number(conn->ColumnNullable("t_emp", " memo ")); }, "1"},
        {"key column", [&] { return QString::number(conn->ColumnNullable("T_EMP", "ID")); }, "0"},
        {"missing column", [&] { return errorText([&] { conn->ColumnNullable("T_EMP", "NONE"); }); }, "列不存在"},
        {"field types from declared types",
         [&] {
             // These codes come from the declared types: AMOUNT gives 8 here, while the statement
             // test below expects 6 for the same column.
             QStringList t;
             for (const char* c : {"ID", "MEMO", "HIRED", "AMOUNT"})
                 t << QString::number(conn->GetColumnFieldType("T_EMP", c));
             return t.join(',');
         },
         "3,1,11,8"},
        {"field type of a name that is no identifier",
         [&] { return errorText([&] { conn->GetColumnFieldType("T_EMP", "ID from T_DEPT;--"); }); },
         "错误的数据库对象名称:ID from T_DEPT;--"},
        {"entity of a table", [&] { return conn->GetEntityOfTable(" t_orderline "); }, "ORDER"},
        {"entity of an unlisted table", [&] { return conn->GetEntityOfTable("T_EMP"); }, ""},
        {"temporary ID table from a list",
         [&] {
             // The IDs are given out of order and sorted by the query: "1:" says the table exists,
             // "1~2~3" are its rows.
             conn->CreateIDTableFromList("##IDS", "3~1~2");
             return QString::number(conn->TableExists("##IDS")) + ':' + rows("select id from ##IDS order by id");
         },
         "1:1~2~3"},
        {"temporary code table, quotes kept as data",
         [&] {
             conn->CreateECodeTableFromList("#CODES", "O'K~B");
             return rows("select ecode from #CODES order by ecode");
         },
         "B~O'K"},
        {"empty list makes an empty table",
         [&] {
             conn->CreateIDTableFromList("##NONE", "");
             return rows("select count(*) from ##NONE");
         },
         "0"},
        {"an ID that is no number",
         [&] {
             // The first item, 1, is valid and the second is not. The error quotes only the bad
             // item, and the trailing 0 shows that no table is left behind.
             const QString e = errorText([&] { conn->CreateIDTableFromList("##BAD", "1~2 or 1=1"); });
             return e + ':' + QString::number(conn->TableExists("##BAD"));
         },
         "'2 or 1=1' 不是有效的整数:0"},
        {"a table name that is no identifier",
         [&] { return errorText([&] { conn->CreateIDTableFromList("T(ID int);drop table T_EMP;--", "1"); }); },
         "错误的数据库对象名称:T(ID int);drop table T_EMP;--"},
        {"roles of codes with blanks", [&] { return conn->GetRoleID(" SALES , ADMIN,NONE"); }, "1~2"},
        {"roles of blanks", [&] { return conn->GetRoleID("  ,  "); }, ""},
        {"employee", [&] { return conn->GetEmployeeDescribe(" 2 "); }, "张三(zhangsan)"},
        {"missing employee", [&] { return conn->GetEmployeeDescribe("99"); }, ""},
        {"employee ID that is no number", [&] { return errorText([&] { conn->GetEmployeeDescribe("2 or 1=1"); }); },
         "'2 or 1=1' 不是有效的整数"},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch, and the question names the one that
    // differed.
    for (const auto& c : cases)
        EXPECT_EQ(c.ask(), QString::fromUtf8(c.answer)) << c.question;
}

TEST_P(ASDBConnectionCatalogue, ColumnTypesOfAStatementRunWithNullParameters) {
    PCSQLSyntax syntax;
    // T_EMP has no rows and neither parameter is given a value, so the types cannot be taken from
    // data.
    syntax.SetSQL("select ID, MEMO, AMOUNT from T_EMP where ID = :ID and MEMO = :MEMO", "T_EMP", "");
    conn->UpdateColDBType(&syntax);
    QStringList got;
    const XMLNode cols = syntax.SQLXML->GetSubNode("COLS");
    // CODE is upper-cased so that its letter case does not affect the comparison.
    for (XMLNode c = cols.FirstChild(); c; c = c.NextSibling())
        got << c.Attributes("CODE").toUpper() + '=' + c.Attributes("DATATYPE");
    EXPECT_EQ(got.join(','), "ID=3,MEMO=1,AMOUNT=6");

    syntax.SetSQL("select ID from T_EMP", "T_EMP", "");
    // Renames the column in the XML only: the statement still returns ID, so looking up NONE must
    // raise the error.
    syntax.SQLXML->GetSubNode("COLS").FirstChild().SetAttribute("CODE", "NONE");
    EXPECT_EQ(errorText([&] { conn->UpdateColDBType(&syntax); }), "字段不存在:NONE");
}

TEST_P(ASDBConnectionCatalogue, ServerName) {
    // A missing or blank Host entry ends up empty after trimming, and the local host name is
    // expected instead.
    const QString host = ASDBConnection::ConnectionTextValue(db->connectionText(), "Host").trimmed().toUpper();
    EXPECT_EQ(conn->GetDBServerName(), host.isEmpty() ? PCTools::GetLocalHostName() : host);
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDBConnectionCatalogue, QV_ENGINES);
