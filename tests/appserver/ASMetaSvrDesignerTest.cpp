// The model designer's META verbs on the sample enterprise, through the facade or a batch as a
// client sends them: the table dictionary, SQL analysis, rights attributes and the definition
// repository of the home enterprise QVHOME6 (sharing the sample database here).
#include "MarketTestWorld.h"
#include "TestDatabases.h"

#include "appserver/cache/ASSysCache.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/market/ASSessionMngr.h"
#include "appserver/meta/ASMetaSvr.h"
#include "appserver/sample/ASSampleLoader.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/session/PCLoginSession.h"
#include "tests/TestErrors.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a session in memory without a login. The enterprise and the remaining fields are fixed,
// so callers vary just the id, the user and the host. The id is what run() puts into a batch, and
// the host IP is what the repository verbs check.
std::shared_ptr<PCLoginSession> sessionOf(const QString& id, const QString& userCode, const QString& userName,
                                          const QString& hostIP, const QString& hostName) {
    return std::make_shared<PCLoginSession>(QStringLiteral("QVDEMO"), id, QStringLiteral("1"), userCode, userName,
                                            hostIP, hostName, QStringLiteral("00-11-22-33-44-55"), QString(), 0.0, 0.0,
                                            QString(), QString(), QString());
}

// Compares ignoring letter case, because database engines may fold unquoted identifiers to upper
// or lower case when they report them back.
bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Fixture run once per database engine. Tests reach the verbs in two ways: directly on facade,
// where setSession decides who is calling, or through run(), where the batch names a registered
// session by its id. Checks read the stored rows through con.
class ASMetaSvrDesignerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Everything below needs the connection text of db. Without it the members keep their null
        // defaults, which is why TearDown tests facade before using it.
        if (!db)
            return;
        ASSysCache::InstallFactory();
        ASAppServer::InstallFactory();
        // Fills the database with the sample enterprise. The fixed ids used in the tests, such as
        // attribute 9, entity 3 and customer 1, rely on this data.
        ASSampleLoader::createDatabase(db->connectionText(), true);
        // Both enterprises name the same deployment D, so rows that a verb writes for QVHOME6 are
        // visible through a connection of QVDEMO. The two-argument arg() replaces both occurrences
        // of %1 in a single pass, and the file has to be in place before the marketplace looks an
        // enterprise up.
        install.writeDeployFile(
            QStringLiteral("<ENTERPRISES><ENTERPRISE CODE='QVDEMO' PATH='%1'><PR DEPLOY='D'/></ENTERPRISE>"
                           "<ENTERPRISE CODE='QVHOME6' PATH='%1'><PR DEPLOY='D'/></ENTERPRISE><DEPLOYMENTS>"
                           "<ITEM CODE='D' TYPE='DB' CONSTR='%2'/></DEPLOYMENTS></ENTERPRISES>")
                .arg(folder.path(), db->connectionText()));
        market = std::make_unique<ASMarketplace>(ttPR);
        demo = market->GetEnterprise(QStringLiteral("QVDEMO"));
        con = demo->getInvoker()->CreateDBConnection();
        admin = sessionOf(QStringLiteral("S-ADMIN"), QStringLiteral("admin"), QStringLiteral("系统管理员"),
                          QStringLiteral("127.0.0.1"), QStringLiteral("ws-1"));
        clerk = sessionOf(QStringLiteral("S-CLERK"), QStringLiteral("zhangsan"), QStringLiteral("张三"),
                          QStringLiteral("127.0.0.1"), QStringLiteral("ws-2"));
        // Registers both sessions so that a batch carrying only S-ADMIN or S-CLERK can be matched
        // to its user. Calls on the facade do not depend on this, as they take the session object
        // itself.
        market->getSessionMngr()->AddSession(admin, con.get());
        market->getSessionMngr()->AddSession(clerk, con.get());
        facade = demo->getSysSvr();
        // Tests start as the administrator; those that check a refusal switch to the clerk at the
        // end.
        facade->setSession(admin);
    }
    void TearDown() override {
        // Detaches the session first, then releases the connection, and the marketplace goes last
        // because demo, facade and the invoker that created the connection were all obtained
        // through it.
        if (facade)
            facade->setSession(nullptr);
        con.reset();
        market.reset();
    }

    // One META command in a batch of the session; the first result's return value.
    QString run(const QString& verb, const QList<std::pair<QString, QString>>& params,
                const QString& sessionID = QStringLiteral("S-ADMIN")) {
        PCCommands batch;
        batch.SetERI(QStringLiteral("QVDEMO"));
        batch.SessionID = sessionID;
        PCCommand* cmd =
            batch.AddItem(-1, QStringLiteral("META"), QStringLiteral("QVDEMO"), QString(), verb, QString(), QString());
        for (const auto& [name, value] : params)
            cmd->SetParams(name, value);
        QString text;
        // The batch is sent as text and the answer is parsed from text, so parameters and return
        // values pass through the same serialisation as a client's. A failing verb is expected to
        // throw out of run(), which is how errorOf gets its message.
        demo->getInvoker()->ExecuteCommands(batch.GetStr(), text);
        PCResults results(text, nullptr);
        return results.GetItemsByIndex(0)->ReturnValue;
    }

    // Table names of the test's own tables as the engine's catalogue gives them back.
    QString stored(const char* name) const { return con->Dialect().storedName(QLatin1String(name)); }

    // Reads through the fixture's own connection, so a check looks at what was stored and not at
    // what a verb reports. The queries passed in select a single value.
    QString value(const QString& sql) { return con->GetValue(sql); }

    TestInstallation install;
    // Serves as the PATH of both enterprises; the directory is deleted when the fixture is
    // destroyed.
    QTemporaryDir folder;
    std::unique_ptr<ASMarketplace> market;
    // Obtained from market and not deleted here; it must not be used once market is reset.
    ASEnterprise* demo = nullptr;
    // Owned by the fixture although demo's invoker created it, so it has to be released before
    // market.
    std::unique_ptr<ASDBConnection> con;
    std::shared_ptr<PCLoginSession> admin;
    // A user without administrator rights, for the checks that a verb is refused.
    std::shared_ptr<PCLoginSession> clerk;
    // Stays null until SetUp has run through. Like demo, it is borrowed and not deleted here.
    ASAppServer* facade = nullptr;
};

TEST_P(ASMetaSvrDesignerTest, TableListIsTheDatabasesOwnTables) {
    // The verb returns one string with the names separated by a tilde.
    const QStringList tables = facade->GetTableListOfDB().split(QLatin1Char('~'));
    for (const char* name : {"s_entity", "s_action", "t_customer", "t_order", "c_stdy"})
        EXPECT_TRUE(tables.contains(QLatin1String(name), Qt::CaseInsensitive)) << name;
    // The engines' own catalogue tables must not be offered to the designer, and each listed name
    // must be one that the connection can find again.
    for (const QString& table : tables) {
        EXPECT_FALSE(table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) << s(table);
        EXPECT_FALSE(table.startsWith(QLatin1String("pg_"), Qt::CaseInsensitive)) << s(table);
        EXPECT_TRUE(con->TableExists(table)) << s(table);
    }
}

TEST_P(ASMetaSvrDesignerTest, TableInfoListsColumnsReferencesAndDictionaryNames) {
    // The two tables cover the cases of a reference: t_ord points to t_cust twice, once through a
    // nullable and once through a mandatory column, and to itself once.
    con->ExeSQL(QStringLiteral("create table t_cust (custid integer primary key, ecode varchar(20), "
                               "ename varchar(40), spgg varchar(20), memo varchar(20))"));
    con->ExeSQL(QStringLiteral("create table t_ord (ordid integer primary key, custa integer references "
                               "t_cust(custid), custb integer not null references t_cust(custid), parent integer "
                               "references t_ord(ordid), note varchar(20) not null)"));
    // Read once, so that the cache holds the dictionary before it changes in the database.
    PCXML before(facade->GetTableInfo(QStringLiteral("t_ord")));
    EXPECT_FALSE(before.DocumentElement().FindNode(QStringLiteral("COL")).HasAttribute(QStringLiteral("NAME")));
    // The table code is stored in upper case with blanks around it and the column code in upper
    // case, so the lookup for t_ord and custa has to trim and ignore case to find the name.
    con->ExeSQL(QStringLiteral("update s_attribute set attributedef = '<ATTRIBUTE TYPE=\"PS\"><TABLES><TABLE "
                               "CODE=\" T_ORD \"><COL CODE=\"CUSTA\" NAME=\"客户A\"/></TABLE></TABLES></ATTRIBUTE>' "
                               "where attributeid = 9"));
    // As a save of the definition does, the entity's version moves on.
    con->ExeSQL(QStringLiteral("update s_entity set typecurver = '6.2' where entityid = 3"));

    PCXML doc(facade->GetTableInfo(QStringLiteral("t_ord")));
    const XMLNode root = doc.DocumentElement();
    EXPECT_EQ(root.Attributes(QStringLiteral("CODE")), QStringLiteral("t_ord"));
    // A null name means that the NAME attribute must be absent, not empty. The primary key ordid
    // is expected as required although its declaration has no "not null"; custa and parent are
    // nullable and therefore FALSE.
    const struct {
        const char* code;
        const char* name;
        const char* required;
    } cols[] = {{"ordid", nullptr, "TRUE"},
                {"custa", "客户A", "FALSE"},
                {"custb", nullptr, "TRUE"},
                {"parent", nullptr, "FALSE"},
                {"note", nullptr, "TRUE"}};
    // Five columns in the order of the table, followed by one REFS node.
    ASSERT_EQ(root.ChildCount(), 6);
    for (int i = 0; i < 5; ++i) {
        const XMLNode col = root.Child(i);
        EXPECT_EQ(col.NodeName(), QStringLiteral("COL"));
        EXPECT_TRUE(sameText(col.Attributes(QStringLiteral("CODE")), QLatin1String(cols[i].code))) << i;
        EXPECT_EQ(col.Attributes(QStringLiteral("REQUIRED")), QLatin1String(cols[i].required)) << i;
        EXPECT_EQ(col.Attributes(QStringLiteral("SELECTED")), QStringLiteral("TRUE"));
        if (cols[i].name) {
            // NAME is expected ahead of the attributes that each column has, so it stands at index
            // 0.
            EXPECT_EQ(col.AttributeName(0), QStringLiteral("NAME"));
            EXPECT_EQ(col.Attributes(QStringLiteral("NAME")), QString::fromUtf8(cols[i].name));
        } else {
            EXPECT_FALSE(col.HasAttribute(QStringLiteral("NAME"))) << i;
        }
    }

    // Two references to one table and one to the table itself, under aliases unique in the document.
    const XMLNode refs = root.Child(5);
    EXPECT_EQ(refs.NodeName(), QStringLiteral("REFS"));
    // The suffix is the position of the reference in the document, not a count per table: the
    // second reference becomes t_cust_2, and the third becomes t_ord_3 although it is the first
    // one to t_ord. A nullable key gives a LEFT join, so rows without a reference are kept; the
    // mandatory custb can use INNER.
    const struct {
        const char* alias;
        const char* fk;
        const char* table;
        const char* join;
    } expected[] = {{"t_cust", "custa", "t_cust", "LEFT"},
                    {"t_cust_2", "custb", "t_cust", "INNER"},
                    {"t_ord_3", "parent", "t_ord", "LEFT"}};
    ASSERT_EQ(refs.ChildCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const XMLNode ref = refs.Child(i);
        EXPECT_TRUE(sameText(ref.Attributes(QStringLiteral("ALIAS")), QLatin1String(expected[i].alias))) << i;
        EXPECT_TRUE(sameText(ref.Attributes(QStringLiteral("FK")), QLatin1String(expected[i].fk))) << i;
        EXPECT_TRUE(sameText(ref.Attributes(QStringLiteral("TABLE")), QLatin1String(expected[i].table))) << i;
        EXPECT_EQ(ref.Attributes(QStringLiteral("JOIN")), QLatin1String(expected[i].join)) << i;
    }
    const XMLNode cust = refs.Child(0);
    EXPECT_TRUE(sameText(cust.Attributes(QStringLiteral("PK")), QStringLiteral("custid")));
    // A referenced table lists all five of its columns, but just the code, name and spgg columns
    // are preselected; the key custid and memo are not. Codes are lowered because their case
    // depends on the engine.
    QStringList selected;
    for (int i = 0; i < cust.ChildCount(); ++i)
        if (cust.Child(i).Attributes(QStringLiteral("SELECTED")) == QLatin1String("TRUE"))
            selected << cust.Child(i).Attributes(QStringLiteral("CODE")).toLower();
    EXPECT_EQ(cust.ChildCount(), 5);
    EXPECT_EQ(selected, QStringList({QStringLiteral("ecode"), QStringLiteral("ename"), QStringLiteral("spgg")}));

    // A table without references still carries REFS.
    PCXML plain(facade->GetTableInfo(QStringLiteral("t_cust")));
    const XMLNode last = plain.DocumentElement().Child(plain.DocumentElement().ChildCount() - 1);
    EXPECT_EQ(last.NodeName(), QStringLiteral("REFS"));
    // Only outgoing references count: t_ord refers to t_cust twice, yet the REFS of t_cust stays
    // empty.
    EXPECT_EQ(last.ChildCount(), 0);
}

TEST_P(ASMetaSvrDesignerTest, TableInfoMergesIntoTheDictionary) {
    // The stored dictionary knows one column already.
    con->ExeSQL(QStringLiteral("update s_attribute set attributedef = '<ATTRIBUTE TYPE=\"PS\"><VERSIONING "
                               "STATUS=\"FALSE\"/><TABLES><TABLE CODE=\"T_ORDER\"><COL CODE=\"MEMO\" NAME=\"备注\" "
                               "VISIBLE=\"TRUE\"/></TABLE></TABLES></ATTRIBUTE>' where attributeid = 9"));
    con->ExeSQL(QStringLiteral("update s_entity set typecurver = '6.2' where entityid = 3"));
    // The posted text gathers the edge cases: a table code that differs from the argument, a
    // column tag in lower case, codes and names with blanks, a blank name, the attribute REQUIRED
    // that the dictionary does not keep, and a referenced table under an alias.
    const QString posted = QStringLiteral(
        "<TABLE CODE='ignored'><COL CODE='amount' NAME=' 金额 ' VISIBLE='TRUE' REQUIRED='TRUE'/>"
        "<col CODE=' memo ' NAME='  '/><REFS><REF ALIAS='c' TABLE='t_customer' FK='customerid'>"
        "<COL CODE='ename' SELECTED='TRUE' NAME='客户'/><COL CODE='phone' SELECTED='FALSE'/></REF></REFS></TABLE>");
    // Saving the same text twice must give the same result as once. The counts below would grow if
    // the second pass added t_order, amount or t_customer again instead of finding them.
    for (int pass = 0; pass < 2; ++pass)
        facade->SetTableInfo(QStringLiteral(" t_order "), posted);

    const QString def = value(QStringLiteral("select attributedef from s_attribute where attributeid = 9"));
    PCXML stored(def);
    // The merge touches the TABLES part; other content of the attribute, here VERSIONING, has to
    // survive it.
    EXPECT_EQ(stored.GetSubNode(QStringLiteral("VERSIONING")).Attributes(QStringLiteral("STATUS")),
              QStringLiteral("FALSE"));
    const XMLNode tables = stored.GetSubNode(QStringLiteral("TABLES"));
    // The argument " t_order " is trimmed and matched to the stored T_ORDER, which keeps its
    // spelling. The code 'ignored' from the posted text creates no entry, so t_customer is the one
    // table added.
    ASSERT_EQ(tables.ChildCount(), 2);
    const XMLNode order = tables.Child(0);
    EXPECT_EQ(order.Attributes(QStringLiteral("CODE")), QStringLiteral("T_ORDER"));
    ASSERT_EQ(order.ChildCount(), 2);
    // The posted ' memo ' meets the stored MEMO. Its blank name does not overwrite the known one,
    // while the missing VISIBLE empties the stored value "TRUE" and leaves the attribute in place.
    const XMLNode memo = order.Child(0);
    EXPECT_EQ(memo.Attributes(QStringLiteral("NAME")), QStringLiteral("备注"));
    EXPECT_TRUE(memo.HasAttribute(QStringLiteral("VISIBLE")));
    EXPECT_EQ(memo.Attributes(QStringLiteral("VISIBLE")), QString());
    // A column new to the dictionary is appended behind the known ones, with its name trimmed.
    // REQUIRED is dropped on the way.
    const XMLNode amount = order.Child(1);
    EXPECT_EQ(amount.Attributes(QStringLiteral("CODE")), QStringLiteral("amount"));
    EXPECT_EQ(amount.Attributes(QStringLiteral("NAME")), QStringLiteral("金额"));
    EXPECT_EQ(amount.Attributes(QStringLiteral("VISIBLE")), QStringLiteral("TRUE"));
    EXPECT_FALSE(amount.HasAttribute(QStringLiteral("REQUIRED")));
    // Columns posted below a REF are filed under the table it names, t_customer, and not under its
    // alias c.
    const XMLNode customer = tables.Child(1);
    EXPECT_EQ(customer.Attributes(QStringLiteral("CODE")), QStringLiteral("t_customer"));
    ASSERT_EQ(customer.ChildCount(), 2);
    EXPECT_EQ(customer.Child(0).Attributes(QStringLiteral("NAME")), QStringLiteral("客户"));
    EXPECT_EQ(customer.Child(0).Attributes(QStringLiteral("SELECTED")), QStringLiteral("TRUE"));
    EXPECT_EQ(customer.Child(1).Attributes(QStringLiteral("SELECTED")), QStringLiteral("FALSE"));
    // A column posted without a name gets no NAME attribute, not even an empty one.
    EXPECT_FALSE(customer.Child(1).HasAttribute(QStringLiteral("NAME")));
    // Stored as a save of the attribute: the entity's version moved on.
    EXPECT_NE(value(QStringLiteral("select typecurver from s_entity where entityid = 3")), QStringLiteral("6.2"));

    // The table's information now carries the names.
    PCXML info(facade->GetTableInfo(QStringLiteral("t_order")));
    for (int i = 0; i < info.DocumentElement().ChildCount(); ++i) {
        const XMLNode col = info.DocumentElement().Child(i);
        if (sameText(col.Attributes(QStringLiteral("CODE")), QStringLiteral("amount"))) {
            EXPECT_EQ(col.Attributes(QStringLiteral("NAME")), QStringLiteral("金额"));
        }
    }

    // Writing the model is an administrator's work.
    facade->setSession(clerk);
    // The posted text is the one accepted above, so the session is the sole reason for the
    // refusal.
    EXPECT_EQ(errorOf([&] { facade->SetTableInfo(QStringLiteral("t_order"), posted); }),
              QStringLiteral("无权限执行此命令"));
}

TEST_P(ASMetaSvrDesignerTest, ParseSQLDescribesAJoinAsTheCatalogueDoes) {
    // Only the amount column is known to the dictionary, so exactly one of the six result columns
    // can carry a name.
    con->ExeSQL(QStringLiteral("update s_attribute set attributedef = '<ATTRIBUTE TYPE=\"PS\"><TABLES><TABLE "
                               "CODE=\"T_ORDER\"><COL CODE=\"AMOUNT\" NAME=\"金额\" VISIBLE=\"FALSE\"/></TABLE>"
                               "</TABLES></ATTRIBUTE>' where attributeid = 9"));
    // The select mixes plain columns of two tables with a computed one. The two adjacent
    // placeholders at the end are not valid SQL as written, so the verb has to resolve them before
    // a database can describe the statement.
    QString sql = QStringLiteral(
        "select t_order.orderid, t_order.amount, t_customer.ename, t_order.orderdate, t_order.amount * 2 as twice, "
        "t_customer.customerid from t_order join t_customer on t_customer.customerid = t_order.customerid "
        "where t_order.orderid = :ID :_X");
    // A statement to be run ahead of the query. It changes a row, so the test can tell afterwards
    // whether it was executed.
    QString preSQL = QStringLiteral("update t_customer set phone = 'pre' where customerid = 1");
    // Copies of both texts, compared after the call to show that the verb leaves the caller's
    // variables as they were.
    const QString sentSQL = sql;
    const QString sentPre = preSQL;
    PCXML doc(facade->ParseSQL(sql, preSQL, QStringLiteral("t_order")));
    EXPECT_EQ(sql, sentSQL);
    EXPECT_EQ(preSQL, sentPre);
    // The preparatory statement was really executed, and its change is still there after the
    // analysis.
    EXPECT_EQ(value(QStringLiteral("select phone from t_customer where customerid = 1")), QStringLiteral("pre"));

    const XMLNode root = doc.DocumentElement();
    EXPECT_EQ(root.NodeName(), QStringLiteral("SQL"));
    EXPECT_EQ(root.AttributeCount(), 0);
    const XMLNode cols = root.FindNode(QStringLiteral("COLS"));
    const struct {
        const char* code;
        const char* table; // null: computed
    } expected[] = {{"orderid", "t_order"},   {"amount", "t_order"}, {"ename", "t_customer"},
                    {"orderdate", "t_order"}, {"twice", nullptr},    {"customerid", "t_customer"}};
    ASSERT_EQ(cols.ChildCount(), 6);
    for (int i = 0; i < 6; ++i) {
        const XMLNode col = cols.Child(i);
        const QString code = QLatin1String(expected[i].code);
        EXPECT_TRUE(sameText(col.Attributes(QStringLiteral("CODE")), code)) << i;
        if (expected[i].table) {
            const QString table = QLatin1String(expected[i].table);
            // DBNAME joins the table and column behind a result column, for example
            // t_order.amount, and DATATYPE is the number that the connection reports for that same
            // column.
            EXPECT_TRUE(sameText(col.Attributes(QStringLiteral("DBNAME")), table + QLatin1Char('.') + code)) << i;
            EXPECT_EQ(col.Attributes(QStringLiteral("DATATYPE")), QString::number(con->GetColumnFieldType(table, code)))
                << i;
        } else {
            // "twice" is computed from t_order.amount but is not itself a stored column, so no
            // origin is given.
            EXPECT_FALSE(col.HasAttribute(QStringLiteral("DBNAME")));
        }
        // Only the column the dictionary knows carries its name and visibility.
        EXPECT_EQ(col.HasAttribute(QStringLiteral("NAME")), i == 1) << i;
    }
    EXPECT_EQ(cols.Child(1).Attributes(QStringLiteral("NAME")), QStringLiteral("金额"));
    EXPECT_EQ(cols.Child(1).Attributes(QStringLiteral("VISIBLE")), QStringLiteral("FALSE"));
    const XMLNode tables = root.FindNode(QStringLiteral("TABLES"));
    // Each table appears once, although three result columns come from t_order and two from
    // t_customer.
    ASSERT_EQ(tables.ChildCount(), 2);
    EXPECT_TRUE(sameText(tables.Child(0).Attributes(QStringLiteral("CODE")), QStringLiteral("t_order")));
    EXPECT_TRUE(sameText(tables.Child(1).Attributes(QStringLiteral("CODE")), QStringLiteral("t_customer")));

    // The client's statements run only for an administrator.
    facade->setSession(clerk);
    // Fresh copies, because the verb takes variables and the first pair has already been used.
    QString other = sentSQL;
    QString otherPre = QStringLiteral("update t_customer set phone = 'clerk' where customerid = 1");
    EXPECT_EQ(errorOf([&] { facade->ParseSQL(other, otherPre, QString()); }), QStringLiteral("无权限执行此命令"));
    // The phone is still 'pre', so the refusal comes before the clerk's preparatory statement is
    // run.
    EXPECT_EQ(value(QStringLiteral("select phone from t_customer where customerid = 1")), QStringLiteral("pre"));
}

TEST_P(ASMetaSvrDesignerTest, RightsFlagsAndDeleteCommandsAreRegenerated) {
    // Action 1 has its right in lower case and no flag yet; it must end with the flag 1, so the
    // value is read ignoring case.
    con->ExeSQL(QStringLiteral("update s_action set actiondef = '<ACTION RIGHT=\"true\"/>', actionright = null "
                               "where actionid = 1"));
    // Action 2 has a definition without a RIGHT attribute, and action 4 below has an empty
    // definition. Neither grants a right, so both must end with a null flag.
    con->ExeSQL(QStringLiteral("update s_action set actiondef = '<ACTION DISABLECMDS=\"\"/>' where actionid = 2"));
    con->ExeSQL(QStringLiteral("update s_action set actiondef = '' where actionid = 4"));
    // Two more DELETE actions: 9020 with a right, 9021 with an empty definition.
    con->ExeSQL(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef) values "
                               "(9020, 7, 'DELETE', '删除', '<ACTION RIGHT=\"TRUE\"/>')"));
    con->ExeSQL(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef) values "
                               "(9021, 6, 'DELETE', '删除', '')"));
    const QString list = QStringLiteral("DatLock~DatUnLock~DatUsing~DatStop~DatJZ");
    // The second pass starts from the output of the first and must change nothing; a list appended
    // to DISABLECMDS again would fail the comparison.
    for (int pass = 0; pass < 2; ++pass) {
        facade->UpdateActionRight();
        facade->UpdateRightAtt();
        // A missing right is stored as NULL. The query turns NULL into an empty text, so a flag
        // stored as 0 would not pass.
        const struct {
            int id;
            const char* right; // the text of actionright; "" for NULL
        } flags[] = {{1, "1"}, {2, ""}, {3, "1"}, {4, ""}, {7, ""}, {8, "1"}, {9020, "1"}, {9021, ""}};
        for (const auto& f : flags)
            EXPECT_EQ(
                value(QStringLiteral("select coalesce(actionright, '') from s_action where actionid = %1").arg(f.id)),
                QLatin1String(f.right))
                << f.id << " pass " << pass;
        // The customer lookup's, the login lookup's, the order list page's and menu's, the order find
        // page's, the order head panel's, the order report page's, the order form menu's and the
        // lines' product lookup's and the audit panel's business lookup's actions, and the approval opinions'
        // three (RIGHT="FALSE") among them.
        EXPECT_EQ(value(QStringLiteral("select count(*) from s_action where actionright is null")),
                  QStringLiteral("17"));
        // These actions must hold exactly this command list in their definition.
        for (int id : {3, 9020}) {
            PCXML def(value(QStringLiteral("select actiondef from s_action where actionid = %1").arg(id)));
            EXPECT_EQ(def.DocumentElement().Attributes(QStringLiteral("DISABLECMDS")), list) << id;
        }
        // An empty definition stays empty: no element is created just to hold the list, even
        // though 9021 is a DELETE.
        EXPECT_EQ(value(QStringLiteral("select actiondef from s_action where actionid = 9021")), QString());
        EXPECT_EQ(value(QStringLiteral("select actiondef from s_action where actionid = 6")).contains(list), false);
    }

    // Both rewrite rights for everyone: an administrator's work.
    facade->setSession(clerk);
    EXPECT_EQ(errorOf([&] { facade->UpdateActionRight(); }), QStringLiteral("无权限执行此命令"));
    EXPECT_EQ(errorOf([&] { facade->UpdateRightAtt(); }), QStringLiteral("无权限执行此命令"));

    // A stored definition that is not XML fails the verb and leaves every flag as it was.
    facade->setSession(admin);
    // The cut-off tag makes the definition of action 8 unreadable. Action 2 is given a flag by
    // hand that its definition does not justify, so a run that had written even part of its
    // results could reset it to NULL.
    con->ExeSQL(QStringLiteral("update s_action set actiondef = '<ACTION' where actionid = 8"));
    con->ExeSQL(QStringLiteral("update s_action set actionright = '1' where actionid = 2"));
    // Only the presence of an error is checked, not its wording.
    EXPECT_NE(errorOf([&] { facade->UpdateActionRight(); }), QString());
    EXPECT_EQ(value(QStringLiteral("select actionright from s_action where actionid = 2")), QStringLiteral("1"));
}

TEST_P(ASMetaSvrDesignerTest, RightsTreeListsActivePackagesThenEntities) {
    // QUOTE is an active package inside package 2. OLD is inactive, and OLDSUB is active but lies
    // inside OLD, so neither may appear in the tree.
    con->ExeSQL(QStringLiteral("insert into s_package (packageid, s_p_packageid, ecode, ename, estatus) values "
                               "(5, 2, 'QUOTE', '报价', 1), (6, null, 'OLD', '旧', 0), (7, 6, 'OLDSUB', '旧子', 1)"));
    ASMetaSvr svc(con.get(), QStringLiteral("QVDEMO"));
    PCXML doc(QStringLiteral("<RIGHTS/>"));
    // Called on the service directly with an empty parent, which starts the tree at the top-level
    // packages; packages inside them become child nodes.
    svc.UpdateRightAttSub(doc.DocumentElement(), QString());
    QStringList top;
    const XMLNode root = doc.DocumentElement();
    for (int i = 0; i < root.ChildCount(); ++i)
        top << root.Child(i).NodeName() + QLatin1Char(':') + root.Child(i).Attributes(QStringLiteral("CODE"));
    // The order of the packages is left open, so the three are sorted before the comparison.
    QStringList packages = top.mid(0, 3);
    packages.sort();
    EXPECT_EQ(packages, QStringList({QStringLiteral("PACKAGE:BASE"), QStringLiteral("PACKAGE:SALES"),
                                     QStringLiteral("PACKAGE:SYSTEM")}));
    // The enterprise entity stands in SYSTEM: no entity outside a package.
    EXPECT_EQ(top.mid(3), QStringList());
    for (int i = 0; i < 3; ++i) {
        const XMLNode package = root.Child(i);
        const QString code = package.Attributes(QStringLiteral("CODE"));
        if (code == QLatin1String("SALES")) {
            // QUOTE, ORDER, the stock ledger STOCK, the wizard's WIZDOC, the delivery note DELIVERY, PTASK,
            // the approval opinions ORDEROPINION, the catalogue CATALOG
            ASSERT_EQ(package.ChildCount(), 8);
            // A package inside another one stands before the entities of that package.
            EXPECT_EQ(package.Child(0).Attributes(QStringLiteral("CODE")), QStringLiteral("QUOTE"));
            // The entities after the packages come in the engine's order.
            QStringList labels;
            for (int e = 2; e < package.ChildCount(); ++e)
                labels << package.Child(e).Attributes(QStringLiteral("LABEL"));
            // Sorting makes the order independent of the engine. QString compares by code unit, so
            // the expected labels are listed in that order and not alphabetically by
            // pronunciation.
            labels.sort();
            EXPECT_EQ(labels,
                      (QStringList{QStringLiteral("产品目录"), QStringLiteral("向导单据"), QStringLiteral("审批意见"),
                                   QStringLiteral("库存台账"), QStringLiteral("生产任务"), QStringLiteral("送货单")}));
            const XMLNode order = package.Child(1);
            EXPECT_EQ(order.Attributes(QStringLiteral("LABEL")), QStringLiteral("销售订单"));
            EXPECT_EQ(order.Attributes(QStringLiteral("TYPE")), QStringLiteral("DATA"));
            // The ERI starts with a dot: the part before the entity code is left empty.
            EXPECT_EQ(order.Attributes(QStringLiteral("ERI")), QStringLiteral(".ORDER.BROWSEDS"));
        }
        if (code == QLatin1String("SYSTEM")) {
            // MODEL's report data set, then the workflow entities WFFLOW and WORKFLOWINST, the MESSAGE entity,
            // the REPORT entity and the enterprise entity.
            // The entities come in the engine's order.
            ASSERT_EQ(package.ChildCount(), 6);
            // Each entry is joined as code, type and ERI, so that filter() can look for a fragment
            // wherever the entry stands.
            QStringList entries;
            for (int e = 0; e < package.ChildCount(); ++e)
                entries << package.Child(e).Attributes(QStringLiteral("CODE")) + QLatin1Char(':') +
                               package.Child(e).Attributes(QStringLiteral("TYPE")) + QLatin1Char(':') +
                               package.Child(e).Attributes(QStringLiteral("ERI"));
            EXPECT_EQ(entries.filter(QStringLiteral(":REPT:.MODEL.REPTDS")).size(), 1)
                << entries.join(' ').toStdString();
            EXPECT_EQ(entries.filter(QStringLiteral("ENTERPRISE:")).size(), 1) << entries.join(' ').toStdString();
        }
    }
}

TEST_P(ASMetaSvrDesignerTest, RepositoryUploadAndFetch) {
    const QString def = QStringLiteral("<ENTITY ename=\"客户\"><A/></ENTITY>");
    // Returns an empty text when the upload succeeds and the error message otherwise. The product
    // is sent as " qv6 " and fetched as QV6, and the entity as Customer and CUSTOMER, so both
    // lookups have to ignore case, and the product's blanks as well.
    auto upload = [&](const QString& host, const QString& version, const QString& text,
                      const QString& sessionID = QStringLiteral("S-ADMIN")) {
        return errorOf([&] {
            run(QStringLiteral("RpsSetEntityDef"),
                {{QStringLiteral("asProduct"), QStringLiteral(" qv6 ")},
                 {QStringLiteral("asHostID"), host},
                 {QStringLiteral("asEntityCode"), QStringLiteral("Customer")},
                 {QStringLiteral("asVersion"), version},
                 {QStringLiteral("asDef"), text}},
                sessionID);
        });
    };
    auto fetch = [&](const QString& version) {
        return run(QStringLiteral("RpsGetEntityDef"), {{QStringLiteral("asProduct"), QStringLiteral("QV6")},
                                                       {QStringLiteral("asEntityCode"), QStringLiteral("CUSTOMER")},
                                                       {QStringLiteral("asVersion"), version}});
    };

    // Refused hosts write nothing: a host not listed, or a session from a host not listed.
    const QString refused = QStringLiteral("你没有权限执行此功能");
    // Here the session's own address is a listed one, so the refusal is due to the host named in
    // the parameter.
    EXPECT_EQ(upload(QStringLiteral("elsewhere"), QStringLiteral("6.1.3"), def), refused);
    // The reverse case: the parameter names a listed host, but the session comes from another
    // address. The user is the administrator again, so the user cannot be the reason for the
    // refusal.
    market->getSessionMngr()->AddSession(sessionOf(QStringLiteral("S-FAR"), QStringLiteral("admin"),
                                                   QStringLiteral("系统管理员"), QStringLiteral("10.9.9.9"),
                                                   QStringLiteral("far")),
                                         con.get());
    EXPECT_EQ(upload(QStringLiteral("127.0.0.1"), QStringLiteral("6.1.3"), def, QStringLiteral("S-FAR")), refused);
    // c_cpst has one row per entity and c_stdy one per stored version, as the counts further down
    // show; a refused upload must leave neither.
    EXPECT_EQ(value(QStringLiteral("select count(*) from c_cpst")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from c_stdy")), QStringLiteral("0"));

    // A listed host in another letter case uploads; the user is the session's.
    EXPECT_EQ(upload(QStringLiteral("LOCALHOST"), QStringLiteral("6.1.3"), def), QString());
    EXPECT_EQ(value(QStringLiteral("select estatus from c_cpst")), QStringLiteral("1"));
    // The entity's name is taken from the ename attribute of the uploaded definition.
    EXPECT_EQ(value(QStringLiteral("select ename from c_cpst")), QStringLiteral("客户"));
    // Of a version in three parts the third is stored: 6.1.3 becomes 3.
    EXPECT_EQ(value(QStringLiteral("select typecurver from c_cpst")), QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("select createby from c_stdy")), QStringLiteral("系统管理员"));
    EXPECT_EQ(value(QStringLiteral("select ename from c_stdy")), QStringLiteral("Quorvane 6"));
    EXPECT_FALSE(value(QStringLiteral("select createtime from c_stdy")).isEmpty());
    EXPECT_EQ(fetch(QStringLiteral("3")), def);
    // A tilde separates the parts as well as a dot does, so a~b~3 also leads to version 3.
    EXPECT_EQ(fetch(QStringLiteral("a~b~3")), def);
    // An unknown version of a known entity gives an empty text and no error, unlike an unknown
    // entity or an empty version below.
    EXPECT_EQ(fetch(QStringLiteral("9")), QString());

    // The same version again replaces its text; versions of two parts store 0, a plain text as it is.
    const QString second = QStringLiteral("<ENTITY ename=\"客户2\"/>");
    // x.y.3 reduces to 3 and so meets the row of the first upload. 6.1 then adds version 0 and 7
    // adds version 7, which makes three version rows for one entity.
    EXPECT_EQ(upload(QStringLiteral("127.0.0.1"), QStringLiteral("x.y.3"), second), QString());
    EXPECT_EQ(upload(QStringLiteral("127.0.0.1"), QStringLiteral("6.1"), def), QString());
    EXPECT_EQ(upload(QStringLiteral("127.0.0.1"), QStringLiteral("7"), def), QString());
    EXPECT_EQ(value(QStringLiteral("select count(*) from c_stdy")), QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from c_cpst")), QStringLiteral("1"));
    EXPECT_EQ(fetch(QStringLiteral("3")), second);
    EXPECT_EQ(fetch(QStringLiteral("0")), def);
    // The entity row shows 7 after the uploads of 3, 0 and 7.
    EXPECT_EQ(value(QStringLiteral("select typecurver from c_cpst")), QStringLiteral("7"));

    PCXML list(run(QStringLiteral("RpsGetEntitys"), {{QStringLiteral("asProduct"), QStringLiteral("qv6")}}));
    const XMLNode entity = list.DocumentElement().Child(0);
    EXPECT_EQ(list.DocumentElement().ChildCount(), 1);
    // The names are compared by position, so the order of the attributes is part of what is
    // checked.
    const char* const names[] = {"cpstid",   "ecode",      "ename",    "estatus",   "typecurver",
                                 "modifyby", "modifytime", "createby", "createtime"};
    ASSERT_EQ(entity.AttributeCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(entity.AttributeName(i), QLatin1String(names[i]));
    // The code keeps the spelling of the upload, although fetches use CUSTOMER.
    EXPECT_EQ(entity.Attributes(QStringLiteral("ecode")), QStringLiteral("Customer"));

    // One message covers three cases: an unknown product, an unknown entity of a known product,
    // and an empty version.
    const QString noProduct = QStringLiteral("无法获得产品的定义");
    EXPECT_EQ(errorOf([&] {
                  run(QStringLiteral("RpsGetEntitys"), {{QStringLiteral("asProduct"), QStringLiteral("X")}});
              }),
              noProduct);
    EXPECT_EQ(errorOf([&] {
                  run(QStringLiteral("RpsGetEntityDef"), {{QStringLiteral("asProduct"), QStringLiteral("QV6")},
                                                          {QStringLiteral("asEntityCode"), QStringLiteral("NONE")},
                                                          {QStringLiteral("asVersion"), QStringLiteral("1")}});
              }),
              noProduct);
    EXPECT_EQ(errorOf([&] { fetch(QString()); }), noProduct);
    // A text that is no XML stores nothing.
    EXPECT_NE(upload(QStringLiteral("127.0.0.1"), QStringLiteral("8"), QStringLiteral("<ENTITY")), QString());
    // Version 8 would have been a new row, so a count still at 3 shows that nothing was written.
    EXPECT_EQ(value(QStringLiteral("select count(*) from c_stdy")), QStringLiteral("3"));
}

// Runs every test above once for each engine in QV_ENGINES.
INSTANTIATE_TEST_SUITE_P(Engines, ASMetaSvrDesignerTest, QV_ENGINES);
