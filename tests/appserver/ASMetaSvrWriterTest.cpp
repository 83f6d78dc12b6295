// Storing definitions through META batches on the sample enterprise (both engines): the whole
// entity writer, the version raise, definition info of actions and attributes, the check-out
// guards and the administrative right these verbs require.
#include "SampleFacade.h"
#include "tests/TestErrors.h"

#include "appserver/invoker/QVInvokerDB.h"
#include "appserver/market/ASSessionMngr.h"
#include "appserver/meta/ASMetaSvr.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/data/PCJsonStyled.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"

#include <json/value.h>
#include <json/writer.h>

#include <functional>

namespace {

using Params = std::vector<std::pair<const char*, QString>>;

// What one META command gave back. Where a command fails, error holds the message; the tests take
// an empty error as success. The map holds the parameters through which verbs hand back the ID of
// a row.
struct Answer {
    QString value;
    QString error;
    std::map<QString, QString> values;
};

// Every element of the document without its audit values, for comparing stored definitions.
QString withoutAudit(const QString& text) {
    PCXML doc(text);
    // Held in a std::function so that the lambda can call itself. The nodes are handles: setting
    // an attribute through a const reference changes doc. An audit value is blanked only where it
    // exists, since setting it elsewhere would add an attribute and create a difference.
    std::function<void(const XMLNode&)> walk = [&](const XMLNode& node) {
        for (const char* name : {"createby", "createtime", "modifyby", "modifytime"})
            if (node.HasAttribute(QLatin1String(name)))
                node.SetAttribute(QLatin1String(name), QString());
        // Text nodes are passed over, because only elements carry attributes.
        for (XMLNode c = node.FirstChild(); !c.isNull(); c = c.NextSibling())
            if (c.IsElement())
                walk(c);
    };
    walk(doc.DocumentElement());
    // Attributes in code order: the engines need not give stored rows back in one order.
    const XMLNode attributes = doc.DocumentElement().FindNode(QStringLiteral("ATTRIBUTES"));
    // Takes the XML of each attribute after its audit values were blanked. Sorting these texts
    // removes the row order of the engine, while the order of actions within an attribute still
    // counts.
    QStringList each;
    for (XMLNode c = attributes.FirstChild(); !c.isNull(); c = c.NextSibling())
        each << c.XML();
    each.sort();
    // Emptied only after the texts were collected. Without this, the document text would still
    // hold the attributes in their stored order and the sorting would achieve nothing.
    attributes.ClearChildren();
    return doc.documentText() + each.join(QLatin1Char('\n'));
}

// A designer-form entity: attributes given as their XML, inside ATTRIBUTES.
QString entityText(const QString& code, const QString& attributes, const QString& version = QStringLiteral("6.1")) {
    // All three values go into one arg call, which fills the markers in a single pass. A %
    // followed by a digit inside the attributes is therefore not taken for a marker.
    return QStringLiteral("<ENTITY ecode='%1' ename='新实体' estatus='1' typecurver='%2' packagecode='SALES'>"
                          "<ATTRIBUTES>%3</ATTRIBUTES><DEF><ENTITYDEF MAINTABLE='t_x'/></DEF><MEMO>备注</MEMO>"
                          "</ENTITY>")
        .arg(code, version, attributes);
}

} // namespace

// Works with three sessions on one enterprise: the facade's own administrator, a maintenance
// account and an ordinary user. Commands travel through the invoker as serialised batches, while a
// separate connection looks at what they left in the tables.
class ASMetaSvrWriterTest : public SampleFacadeTest {
protected:
    void SetUp() override {
        SampleFacadeTest::SetUp();
        if (!db)
            return;
        ent = market->GetEnterprise(QStringLiteral("QVDEMO"));
        // The cast reaches CreateDBConnection, which the fixture needs for a connection of its own
        // beside those the batches run on.
        conn = static_cast<QVInvokerDB*>(ent->getInvoker())->CreateDBConnection();
        // The maintenance account gets a stored employee with the same ID, 4, as its session
        // below. The check-out tests later expect this ID and name as the holder.
        conn->ExeSQL(QStringLiteral("insert into s_employee (employeeid, ecode, ename, loginstatus) "
                                    "values (4, 'madmin', '维护', '1')"));
        admin = session->getSessionID();
        keeper = login(QStringLiteral("MADMIN"), QStringLiteral("4"), QStringLiteral("维护"));
        clerk = login(QStringLiteral("zhangsan"), QStringLiteral("2"), QStringLiteral("张三"));
    }
    void TearDown() override {
        // The test's connection is closed before the base fixture takes down what it set up. Where
        // SetUp returned early the pointer is null and the reset does nothing.
        conn.reset();
        SampleFacadeTest::TearDown();
    }

    // Registers a session directly with the session manager, so no password is involved. The ID is
    // built from the code, such as S-MADMIN, and serves later batches as their SessionID.
    QString login(const QString& code, const QString& id, const QString& name) {
        const QString sessionID = QStringLiteral("S-") + code;
        market->getSessionMngr()->AddSession(
            std::make_shared<PCLoginSession>(QStringLiteral("QVDEMO"), sessionID, id, code, name,
                                             QStringLiteral("127.0.0.1"), QStringLiteral("host"), QString(), QString(),
                                             0.0, 0.0, QString(), QString(), QString()),
            conn.get());
        return sessionID;
    }

    // One META command in a batch of its own.
    Answer meta(const QString& sessionID, const char* verb, const Params& params) {
        // Each call builds a new batch and sends it as text, so a command runs in a transaction of
        // its own, and what a successful one wrote is committed before the next call.
        PCCommands batch;
        batch.SetERI(QStringLiteral("QVDEMO"));
        batch.SessionID = sessionID;
        PCCommand* cmd = batch.AddItem(-1, QStringLiteral("META"), QStringLiteral("QVDEMO"), QString(),
                                       QLatin1String(verb), QString(), QString());
        for (const auto& [name, value] : params)
            cmd->SetParams(QLatin1String(name), value);
        Answer answer;
        QString text;
        // An exception becomes the answer's error text and does not end the test. The results are
        // parsed in either case, so the count is checked before the first one is touched.
        answer.error = errorOf([&] { ent->getInvoker()->ExecuteCommands(batch.GetStr(), text); });
        PCResults results(text, nullptr);
        if (results.GetCount() > 0) {
            PCResult* r = results.GetItemsByIndex(0);
            answer.value = r->ReturnValue;
            // Verbs that create a row hand its ID back in the parameter that was sent empty. Both
            // names are read whatever the verb was.
            for (const char* name : {"asActionID", "asAttID"})
                answer.values[QLatin1String(name)] = r->GetValues(QLatin1String(name));
        }
        return answer;
    }
    // Reads one value on the test's own connection, and so sees what a batch committed, not what
    // it merely attempted.
    QString value(const QString& sql) { return conn->GetValue(sql); }

    ASEnterprise* ent = nullptr;
    std::unique_ptr<ASDBConnection> conn;
    QString admin, keeper, clerk;
};

TEST_P(ASMetaSvrWriterTest, DesignerFormStoredBackGivesTheSameDefinition) {
    const QString before = meta(admin, "GetEntityDef", {{"asEntityCode", "ORDER"}}).value;
    ASSERT_TRUE(before.contains(QLatin1String("<ATTRIBUTES>")));
    // Besides checking the name, this read puts the entity into the definition cache. The last
    // check of the test would prove nothing about the cache without it.
    EXPECT_EQ(ent->getAttDef(QStringLiteral("QVDEMO.ORDER.EDIT"))->GetAttName(), QStringLiteral("订单编辑"));

    // The path is accepted with spaces and in lower case, like the codes in the reading verbs.
    const Answer stored = meta(admin, "SetEntityDef", {{"asERI", " qvdemo.order "}, {"asDef", before}});
    ASSERT_EQ(stored.error, QString());
    EXPECT_EQ(stored.value, QString());
    const QString after = meta(admin, "GetEntityDef", {{"asEntityCode", "ORDER"}}).value;
    // The save sets new audit values, so both texts are compared without them.
    EXPECT_EQ(withoutAudit(after), withoutAudit(before));
    // The grants of role 1 are counted because the save writes actions again: it must neither drop
    // a grant nor add a second one.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_roleaction where roleid = 1")), QStringLiteral("35"));

    // A changed name reaches the definition cache, which let go of the entity.
    QString renamed = before;
    renamed.replace(QStringLiteral("订单编辑"), QStringLiteral("订单录入"));
    // Clients keep a version's copy: the new text carries a new version.
    renamed.replace(QStringLiteral("typecurver=\"6.1\""), QStringLiteral("typecurver=\"6.2\""));
    ASSERT_EQ(meta(admin, "SetEntityDef", {{"asERI", "QVDEMO.ORDER"}, {"asDef", renamed}}).error, QString());
    // Fetched anew, since a pointer taken before the save would belong to the entity the cache has
    // let go.
    EXPECT_EQ(ent->getAttDef(QStringLiteral("QVDEMO.ORDER.EDIT"))->GetAttName(), QStringLiteral("订单录入"));
}

TEST_P(ASMetaSvrWriterTest, NewRowsGrantsAndWhatTheTextNoLongerLists) {
    // The main table has spaces and is in lower case, while the TABLE code is in upper case. They
    // must still be matched, so that the table note becomes t_x.xid.
    const QString data = QStringLiteral("<ATTRIBUTE CODE='DATA' NAME='数据' estatus='1' typecurver='6.1' TYPE='DS'>"
                                        "<TABLES MAINTABLE=' t_x '><TABLE CODE='T_X' IDCOL='xid'/></TABLES>"
                                        "<MEMO>数据备注</MEMO><ACTIONS/></ATTRIBUTE>");
    // This attribute comes in two forms, with one action and with an empty ACTIONS, to show what
    // an empty list does to stored actions.
    const QString view = QStringLiteral("<ATTRIBUTE CODE='VIEW' NAME='查看' estatus='1'><ACTIONS>"
                                        "<ACTION CODE='V' NAME='看' STATUS='1'/></ACTIONS></ATTRIBUTE>");
    const QString viewWithout = QStringLiteral("<ATTRIBUTE CODE='VIEW' NAME='查看' estatus='1'><ACTIONS/></ATTRIBUTE>");
    // Elements at unusual places: X and NOTE are none the writer stores as rows, and MEMO follows
    // ACTIONS. Action A asks for the right with spaces around true, and B has no RIGHT at all.
    const QString edit = QStringLiteral(
        "<ATTRIBUTE CODE='EDIT' NAME='编辑' estatus='1'><X/><ACTIONS><ACTION CODE='A' NAME='甲' STATUS='1' "
        "RIGHT=' true '><MEMO>甲备注</MEMO></ACTION><NOTE/><ACTION CODE='B' NAME='乙' STATUS='1'/></ACTIONS>"
        "<MEMO>编辑备注</MEMO></ATTRIBUTE>");
    // The same attribute with B left out. Its list is not empty, so it counts as complete, and the
    // stored B has to go.
    const QString editA = QStringLiteral("<ATTRIBUTE CODE='EDIT' NAME='编辑' estatus='1'><ACTIONS><ACTION CODE='A' "
                                         "NAME='甲' STATUS='1' RIGHT='TRUE'/></ACTIONS></ATTRIBUTE>");
    // The OTHER element between the attributes must be skipped; three attributes are expected, not
    // four.
    const QString first = entityText(QStringLiteral("NEWENT"), data + view + QStringLiteral("<OTHER/>") + edit);
    // The second round meets the rows of the first and must update them under their IDs. A version
    // that inserted again would fail the counts and the fixed IDs below.
    for (int round = 0; round < 2; ++round)
        ASSERT_EQ(meta(admin, "SetEntityDef", {{"asERI", "QVDEMO.NEWENT"}, {"asDef", first}}).error, QString());

    // Ids from the counters (entity 4, attributes 10.., actions 9..), the package by its code.
    EXPECT_EQ(value(QStringLiteral("select entityid || ':' || packageid || ':' || tranmemo || ':' || entitymemo from "
                                   "s_entity where ecode = 'NEWENT'")),
              QStringLiteral("4:2:t_x.xid:备注"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_attribute where entityid = 4 and attributeid in (10, 11, "
                                   "12)")),
              QStringLiteral("3"));
    // V took action ID 9, so A has 10. Its RIGHT of ' true ' is trimmed and stored as 1.
    EXPECT_EQ(value(QStringLiteral("select actionid || ':' || actionright from s_action where ecode = 'A'")),
              QStringLiteral("10:1"));
    // Without RIGHT the flag is empty, and without MEMO the memo: neither is null.
    EXPECT_EQ(value(QStringLiteral("select coalesce(actionright, 'null') || coalesce(actionmemo, 'null') from s_action "
                                   "where ecode = 'B'")),
              QString());
    // A grant to role 1 comes with the rights flag: A has one even after two saves, and B, without
    // RIGHT, has none.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_roleaction where actionid = 10 and roleid = 1")),
              QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_roleaction where actionid = 11")), QStringLiteral("0"));
    // The stored definition leaves out MEMO and ACTIONS, because both are kept elsewhere: the memo
    // in its own column, the actions in their own rows. Keeping them here too would give two
    // copies that could disagree.
    const QString editDef = value(QStringLiteral("select attributedef from s_attribute where ecode = 'EDIT' and "
                                                 "entityid = 4"));
    EXPECT_FALSE(editDef.contains(QLatin1String("MEMO")) || editDef.contains(QLatin1String("ACTIONS")));
    EXPECT_EQ(value(QStringLiteral("select attributememo from s_attribute where ecode = 'EDIT' and entityid = 4")),
              QStringLiteral("编辑备注"));
    EXPECT_EQ(value(QStringLiteral("select actionmemo from s_action where actionid = 10")), QStringLiteral("甲备注"));

    // DATA no longer listed: gone; B left out of EDIT: gone with its row; VIEW lists no action
    // and keeps its own.
    ASSERT_EQ(meta(admin, "SetEntityDef",
                   {{"asERI", "QVDEMO.NEWENT"}, {"asDef", entityText(QStringLiteral("NEWENT"), viewWithout + editA)}})
                  .error,
              QString());
    // Of three attributes only VIEW and EDIT were sent, so DATA is deleted.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_attribute where entityid = 4")), QStringLiteral("2"));
    QStringList actions;
    // The rows are walked through the connection's current query, so no other statement may run on
    // conn until the loop ends. The fixed order makes the list comparable.
    conn->RetrieveDS(QStringLiteral("select ecode from s_action where attributeid in (select attributeid from "
                                    "s_attribute where entityid = 4) order by ecode"));
    for (ASQuery* q = conn->Query(); !q->Eof(); q->Next())
        actions << q->AsString(0);
    // A was listed again and V was kept by the empty list. An empty ACTIONS therefore does not
    // mean that the stored actions are to be deleted.
    EXPECT_EQ(actions, QStringList({QStringLiteral("A"), QStringLiteral("V")}));
    // The third save with RIGHT set still leaves a single grant.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_roleaction where actionid = 10")), QStringLiteral("1"));

    // Not well-formed: nothing written.
    EXPECT_FALSE(meta(admin, "SetEntityDef", {{"asERI", "QVDEMO.BROKEN"}, {"asDef", "<ENTITY"}}).error.isEmpty());
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_entity where ecode = 'BROKEN'")), QStringLiteral("0"));
}

TEST_P(ASMetaSvrWriterTest, TheERIChoosesTheRowAndNoCheckOutGuardApplies) {
    // Versioning on and the customer held by the administrator: the whole-entity writer still stores.
    conn->ExeSQL(QStringLiteral("update s_attribute set attributedef = '<ATTRIBUTE><VERSIONING STATUS=\"TRUE\"/>"
                                "</ATTRIBUTE>' where attributeid = 9"));
    ASSERT_EQ(meta(admin, "setCheckInfo", {{"asEntityIDList", "1"}, {"aStatus", "true"}}).error, QString());
    // The text lists a single attribute, so the customer's other attributes are deleted by the
    // save. That explains the count of 1 further down.
    const QString att = QStringLiteral("<ATTRIBUTE CODE='DATA' NAME='客户数据2' estatus='1'><ACTIONS/></ATTRIBUTE>");
    // The ERI names the stored row; the root's own code does not move it.
    ASSERT_EQ(meta(keeper, "SetEntityDef",
                   {{"asERI", "QVDEMO.CUSTOMER"}, {"asDef", entityText(QStringLiteral("OTHER"), att, "7.1")}})
                  .error,
              QString());
    // The row found by the path keeps its code and its package: the text says OTHER and SALES, yet
    // CUSTOMER and package 1 remain. The version is taken from the text, hence 7.1.
    EXPECT_EQ(value(QStringLiteral("select ecode || ':' || typecurver || ':' || packageid from s_entity where "
                                   "entityid = 1")),
              QStringLiteral("CUSTOMER:7.1:1"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_attribute where entityid = 1")), QStringLiteral("1"));
    // An ERI that names no row makes one under the root's code.
    ASSERT_EQ(
        meta(admin, "SetEntityDef", {{"asERI", "QVDEMO.NOSUCH"}, {"asDef", entityText(QStringLiteral("FRESH"), att)}})
            .error,
        QString());
    // The code for the new row comes from the root, FRESH, and not from the path that found
    // nothing.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_entity where ecode = 'FRESH'")), QStringLiteral("1"));
}

TEST_P(ASMetaSvrWriterTest, VersionRaises) {
    // Built directly on the test's connection, with no batch or session between, so the method can
    // be called with an entity ID and its changes read back at once.
    ASMetaSvr svc(conn.get(), QStringLiteral("QVDEMO"));
    // Two contents belong to attribute 1 of the customer, the third to an attribute of another
    // entity. They show how far a version raise reaches when it clears stored report contents.
    conn->ExeSQL(QStringLiteral("insert into s_reportinstance (reportinstanceid, attributeid, reportinstancecontent) "
                                "values (1, 1, 'F'), (2, 1, 'T'), (3, 4, 'F')"));
    const struct {
        const char* stored;
        const char* raised;
    } cases[] = {{nullptr, "6.1"}, {"", "6.1"}, {"6.9", "6.10"}, {"7.3", "6.4"}, {"12", "6.13"}};
    // The part after the dot, or the whole text when there is no dot, is raised as a whole number
    // and put behind a fixed 6. So 6.9 gives 6.10 and not 7.0, 7.3 gives 6.4, and 12 gives 6.13.
    // Null and empty both start at 6.1.
    for (const auto& c : cases) {
        // Null is bound as a real null, so the first case differs from the second, which stores an
        // empty string.
        conn->ExeSQL(QStringLiteral("update s_entity set typecurver = ? where entityid = 1"),
                     {c.stored ? PCVariant(QLatin1String(c.stored)) : PCVariant::null()});
        EXPECT_EQ(svc.UpdateEntityVersion(QStringLiteral("1")), QLatin1String(c.raised)) << c.stored;
        // The method returns the version and stores it too; both have to agree.
        EXPECT_EQ(value(QStringLiteral("select typecurver from s_entity where entityid = 1")), QLatin1String(c.raised));
    }
    // Only the entity's own instant contents go.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_reportinstance")), QStringLiteral("4"));
    conn->ExeSQL(QStringLiteral("update s_entity set typecurver = '6.x' where entityid = 1"));
    // Only the part after the dot is converted, which is why the message quotes x and not 6.x.
    EXPECT_EQ(errorOf([&] { svc.UpdateEntityVersion(QStringLiteral("1")); }), QStringLiteral("'x' 不是有效的整数"));
    EXPECT_EQ(errorOf([&] { svc.UpdateEntityVersion(QStringLiteral("99")); }),
              QStringLiteral("实体不存在,无法更新实体版本"));
}

// Needs no engine and is therefore a plain test: the method only builds the statement, and the
// service gets a null connection. An SQL text that is empty means there is nothing to note.
TEST(ASMetaSvrTableNote, MainTableAndIDColumnOfADataDefinition) {
    ASMetaSvr svc(nullptr, QString());
    // In the first case the second and third TABLE both match t_order once case and spaces are
    // ignored. The first match wins, so the column is oid, and the name is written as MAINTABLE
    // spells it. In the second case the quote in o'x is doubled for the literal. Without a main
    // table, or without a TABLE that matches it, nothing is built.
    const struct {
        const char* def;
        const char* sql;
    } cases[] = {
        {"<A><TABLES MAINTABLE=' t_order '><TABLE CODE='T_LINE' IDCOL='l'/><TABLE CODE='T_ORDER' IDCOL=' oid '/>"
         "<TABLE CODE='t_order' IDCOL='second'/></TABLES></A>",
         "update s_entity set tranmemo = 't_order.oid' where entityid = '7'"},
        {"<A><TABLES MAINTABLE=\"o'x\"><TABLE CODE=\"O'X\" IDCOL='id'/></TABLES></A>",
         "update s_entity set tranmemo = 'o''x.id' where entityid = '7'"},
        {"<A><TABLES><TABLE CODE='T' IDCOL='id'/></TABLES></A>", ""},
        {"<A><TABLES MAINTABLE='T'><TABLE CODE='U' IDCOL='id'/></TABLES></A>", ""},
        {"<A/>", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(svc.updateTableInfoSQL(QString::fromUtf8(c.def), QStringLiteral("7")), QString::fromUtf8(c.sql))
            << c.def;
    // A definition that does not parse throws, in contrast to one that parses but names no table.
    EXPECT_THROW(svc.updateTableInfoSQL(QStringLiteral("<A>"), QStringLiteral("7")), Exception);
}

TEST_P(ASMetaSvrWriterTest, ActionsAndAttributesOneAtATime) {
    // Unlike in the whole-entity text, the action's columns stand on the root and its definition
    // inside DEF. The actionid of 77 must be ignored, since the ID comes from the counter.
    const QString action = QStringLiteral("<ACTION ecode='NEWACT' estatus='1' ename='新活动' actionid='77'>"
                                          "<DEF><ACTION RIGHT=' true ' CMD='X'/></DEF><MEMO>说明</MEMO></ACTION>");
    // An empty action ID asks for a new row. The ID comes back in the same parameter, while the
    // return value is the new version of the entity, raised from 6.1 to 6.2.
    const Answer created =
        meta(admin, "SetActionDefInfo", {{"asAttID", "3"}, {"asActionID", ""}, {"asActionDef", action}});
    ASSERT_EQ(created.error, QString());
    EXPECT_EQ(created.value, QStringLiteral("6.2"));
    EXPECT_EQ(created.values.at(QStringLiteral("asActionID")), QStringLiteral("9"));
    const QString id = created.values.at(QStringLiteral("asActionID"));

    // Read with the ordinary user's session: reading a definition does not need the administrative
    // right that saving does.
    PCXML got(meta(clerk, "GetActionDefInfo", {{"asActionID", id}}).value);
    const XMLNode root = got.DocumentElement();
    QStringList names;
    for (int i = 0; i < root.AttributeCount(); ++i)
        names << root.AttributeName(i);
    EXPECT_EQ(names.join(','), QStringLiteral("actionid,ecode,createby,createtime,modifyby,modifytime,estatus,ename"));
    // The answer shows the person's name, not the employee ID.
    EXPECT_EQ(root.Attributes(QStringLiteral("createby")), QStringLiteral("系统管理员"));
    EXPECT_EQ(got.GetSubNode(QStringLiteral("DEF.ACTION")).Attributes(QStringLiteral("CMD")), QStringLiteral("X"));
    EXPECT_EQ(got.GetItem(QStringLiteral("MEMO")), QStringLiteral("说明"));
    // An action has nothing beneath it, but SUBITEM is still present and empty, so a reader can
    // treat actions and attributes alike.
    EXPECT_EQ(got.GetSubNode(QStringLiteral("SUBITEM")).ChildCount(), 0);

    // Saved again without RIGHT: no rights flag, still one grant to role 1.
    QString plain = action;
    plain.replace(QStringLiteral(" RIGHT=' true '"), QString());
    QString same = id;
    // A given ID updates that row and raises the version once more, from 6.2 to 6.3.
    EXPECT_EQ(meta(admin, "SetActionDefInfo", {{"asAttID", "3"}, {"asActionID", id}, {"asActionDef", plain}}).value,
              QStringLiteral("6.3"));
    // The single save stores null for a missing RIGHT, where the whole-entity save stores an empty
    // string. A query on this column has to handle both.
    EXPECT_EQ(value(QStringLiteral("select coalesce(actionright, 'null') from s_action where actionid = 9")),
              QStringLiteral("null"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_roleaction where actionid = 9")), QStringLiteral("1"));

    // The attribute lists its actions; it can go only once they are gone; deletions raise no version.
    PCXML att(meta(clerk, "GetAttDefInfo", {{"asAttID", "3"}}).value);
    // Four children: the three actions the sample has here and the one created above. The loop
    // further down deletes exactly these, 1, 2, 3 and 9.
    EXPECT_EQ(att.GetSubNode(QStringLiteral("SUBITEM")).ChildCount(), 4);
    EXPECT_EQ(att.GetSubNode(QStringLiteral("DEF.ATTRIBUTE")).Attributes(QStringLiteral("PROGID")),
              QStringLiteral("PPDomainEditReqSingle"));
    // The attribute does not take its actions with it: a delete is refused while one is left, so
    // the order below is actions first, then the attribute.
    EXPECT_EQ(meta(admin, "DeleteAttDef", {{"asAttID", "3"}}).error, QStringLiteral("有活动属于属性,不能删除属性定义"));
    for (const char* a : {"1", "2", "3", "9"})
        ASSERT_EQ(meta(admin, "DeleteActionDef", {{"asActionID", a}}).error, QString());
    EXPECT_EQ(meta(admin, "DeleteAttDef", {{"asAttID", "3"}}).error, QString());
    // Deleting an action removes its grants as well, so none is left pointing at a missing row.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_roleaction where actionid in (1, 2, 3, 9)")),
              QStringLiteral("0"));
    // Still the version of the last save, after four deleted actions and one deleted attribute.
    EXPECT_EQ(value(QStringLiteral("select typecurver from s_entity where entityid = 1")), QStringLiteral("6.3"));

    // A new attribute, then the stored DATA attribute with its main table noted.
    const QString data =
        QStringLiteral("<ATTRIBUTE ecode='data' estatus='1' ename='客户数据'><DEF><ATTRIBUTE TYPE='DS'>"
                       "<TABLES MAINTABLE='t_customer'><TABLE CODE='t_customer' IDCOL='cid'/></TABLES>"
                       "</ATTRIBUTE></DEF><MEMO/></ATTRIBUTE>");
    // The code data is already used by attribute 1, yet the empty ID creates a second row with ID
    // 10. The save raises the version to 6.4.
    const Answer newAtt = meta(admin, "SetAttDefInfo", {{"asEntityID", "1"}, {"asAttID", ""}, {"asAttDef", data}});
    EXPECT_EQ(newAtt.values.at(QStringLiteral("asAttID")), QStringLiteral("10"));
    // Creating the attribute leaves the table note as it was. Only the save over the stored
    // attribute 1 below turns customerid into cid.
    EXPECT_EQ(value(QStringLiteral("select tranmemo from s_entity where entityid = 1")),
              QStringLiteral("t_customer.customerid"));
    // The same text saved under an existing ID, which raises 6.4 to 6.5 and also writes the table
    // note.
    EXPECT_EQ(meta(admin, "SetAttDefInfo", {{"asEntityID", "1"}, {"asAttID", "1"}, {"asAttDef", data}}).value,
              QStringLiteral("6.5"));
    EXPECT_EQ(value(QStringLiteral("select tranmemo from s_entity where entityid = 1")),
              QStringLiteral("t_customer.cid"));

    // Stored IDs that name no row, and IDs that are not numbers.
    EXPECT_EQ(meta(admin, "SetAttDefInfo", {{"asEntityID", "1"}, {"asAttID", "555"}, {"asAttDef", data}}).error,
              QStringLiteral("无此属性定义记录"));
    EXPECT_EQ(meta(clerk, "GetActionDefInfo", {{"asActionID", "555"}}).error, QStringLiteral("无此活动定义记录"));
    // The ID must be a number as a whole. Text that merely begins with one is rejected with the
    // full value quoted.
    EXPECT_EQ(meta(clerk, "GetAttDefInfo", {{"asAttID", "1 or 1=1"}}).error,
              QStringLiteral("'1 or 1=1' 不是有效的整数"));
}

TEST_P(ASMetaSvrWriterTest, VerbsThatWriteTheModelNeedTheAdministrativeRight) {
    // The verbs that change definitions or check-outs, each with parameters of its own. Every one
    // must give the same refusal, so the right is tested ahead of anything the parameters could
    // cause.
    const std::pair<const char*, Params> verbs[] = {
        {"SetEntityDef", {{"asERI", "QVDEMO.X"}, {"asDef", "<ENTITY ecode='X'/>"}}},
        {"SetAttDefInfo", {{"asEntityID", "1"}, {"asAttID", ""}, {"asAttDef", "<ATTRIBUTE ecode='Z'/>"}}},
        {"SetActionDefInfo", {{"asAttID", "3"}, {"asActionID", ""}, {"asActionDef", "<ACTION ecode='Z'/>"}}},
        {"DeleteActionDef", {{"asActionID", "1"}}},
        {"DeleteAttDef", {{"asAttID", "2"}}},
        {"setCheckInfo", {{"asEntityIDList", ""}, {"aStatus", "true"}}},
    };
    for (const auto& [verb, params] : verbs)
        EXPECT_EQ(meta(clerk, verb, params).error, QStringLiteral("无权限执行此命令")) << verb;
    // The counts show that the refused verbs left no trace: no action was added or deleted, and no
    // entity is checked out.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_action")), QStringLiteral("49"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_entity where checkoutby is not null")), QStringLiteral("0"));
    // The maintenance account counts as an administrator here.
    EXPECT_EQ(meta(keeper, "DeleteActionDef", {{"asActionID", "7"}}).error, QString());
}

TEST_P(ASMetaSvrWriterTest, CheckOutGuardsSingleSaves) {
    // The stored definition itself, taken once and sent back in the saves below. What decides
    // their outcome is who holds the entity, not the content.
    const QString custData = meta(admin, "GetAttDefInfo", {{"asAttID", "1"}}).value;
    QString attID = QStringLiteral("1");
    // Versioning off: anyone with the right saves.
    EXPECT_EQ(meta(keeper, "SetAttDefInfo", {{"asEntityID", "1"}, {"asAttID", "1"}, {"asAttDef", custData}}).error,
              QString());

    // The switch itself is always saved; " true " switches versioning on.
    const QString model = QStringLiteral("<ATTRIBUTE ecode='MODEL' estatus='1' ename='模型设置'><DEF><ATTRIBUTE "
                                         "TYPE='PS'><VERSIONING STATUS=' true '/></ATTRIBUTE></DEF></ATTRIBUTE>");
    // Attribute 9 holds the model's settings, and from this save on the guard applies to the later
    // ones in this test.
    ASSERT_EQ(meta(admin, "SetAttDefInfo", {{"asEntityID", "3"}, {"asAttID", "9"}, {"asAttDef", model}}).error,
              QString());

    // The IDs are separated by ~ and may have spaces, as before the 2. The status true checks out.
    const Answer out = meta(admin, "setCheckInfo", {{"asEntityIDList", "1~ 2"}, {"aStatus", "true"}});
    ASSERT_EQ(out.error, QString());
    PCValueList held(out.value);
    // The answer names each held entity as A followed by its ID, and the value begins with the
    // holder's ID and name. The comparison stops after the second comma, leaving out the rest of
    // the value.
    EXPECT_TRUE(held.GetPropValue(QStringLiteral("A1")).startsWith(QStringLiteral("1,系统管理员,")));
    EXPECT_TRUE(held.GetPropValue(QStringLiteral("A2")).startsWith(QStringLiteral("1,系统管理员,")));
    EXPECT_EQ(held.GetCount(), 2);

    // Another user's saves are refused, nothing written; the holder's go through.
    EXPECT_EQ(meta(keeper, "SetAttDefInfo", {{"asEntityID", "1"}, {"asAttID", "1"}, {"asAttDef", custData}}).error,
              QStringLiteral("属性不能被保存"));
    // The guard for an action works on the entity above it: action 1 lies under attribute 3, and
    // this too belongs to the held customer.
    EXPECT_EQ(meta(keeper, "SetActionDefInfo",
                   {{"asAttID", "3"}, {"asActionID", "1"}, {"asActionDef", "<ACTION ecode='NEW'/>"}})
                  .error,
              QStringLiteral("活动不能被保存"));
    EXPECT_EQ(meta(admin, "SetAttDefInfo", {{"asEntityID", "1"}, {"asAttID", "1"}, {"asAttDef", custData}}).error,
              QString());
    // New rows need no guard.
    EXPECT_EQ(meta(keeper, "SetActionDefInfo",
                   {{"asAttID", "3"}, {"asActionID", ""}, {"asActionDef", "<ACTION ecode='NEW2'/>"}})
                  .error,
              QString());

    // A check-out of what another holds leaves the holder; "TRUE" checks in.
    PCValueList still(meta(keeper, "setCheckInfo", {{"asEntityIDList", "1"}, {"aStatus", "true"}}).value);
    // The keeper's request gives no error, and the answer still names employee 1. A caller has to
    // read the answer to learn whether it got the entity.
    EXPECT_TRUE(still.GetPropValue(QStringLiteral("A1")).startsWith(QStringLiteral("1,")));
    // ID 0 can be checked out like an entity ID. It gives the keeper something to hold, so the
    // next step can show that it is left alone.
    ASSERT_EQ(meta(keeper, "setCheckInfo", {{"asEntityIDList", "0"}, {"aStatus", "true"}}).error, QString());
    // The holder's check-in of everything releases only the holder's own.
    PCValueList left(meta(admin, "setCheckInfo", {{"asEntityIDList", ""}, {"aStatus", "TRUE"}}).value);
    // An empty list means everything. The administrator's 1 and 2 are released, and the one entry
    // left is the keeper's 0. The status is compared with its letter case: TRUE is not true, and
    // so it checks in.
    EXPECT_EQ(left.GetCount(), 1);
    EXPECT_TRUE(left.GetPropValue(QStringLiteral("A0")).startsWith(QStringLiteral("4,维护,")));
    // Three IDs are asked for and only the held one is answered, in the same text form as from
    // setCheckInfo. The ordinary user may ask.
    EXPECT_EQ(meta(clerk, "getCheckInfo", {{"asEntityIDList", "0~1~2"}}).value, left.GetValuesStr());
    // The maintenance account releases what anyone holds.
    ASSERT_EQ(meta(admin, "setCheckInfo", {{"asEntityIDList", "2"}, {"aStatus", "true"}}).error, QString());
    // At this point the keeper holds 0 and the administrator holds 2. The keeper's release of
    // everything clears both, unlike the administrator's above.
    EXPECT_EQ(
        PCValueList(meta(keeper, "setCheckInfo", {{"asEntityIDList", ""}, {"aStatus", "false"}}).value).GetCount(), 0);
    // Nobody holds it now: nobody saves it while versioning is on.
    EXPECT_EQ(meta(admin, "SetAttDefInfo", {{"asEntityID", "1"}, {"asAttID", attID}, {"asAttDef", custData}}).error,
              QStringLiteral("属性不能被保存"));
    // Each ID in the list is checked, so one bad entry makes the whole request fail even though 1
    // is valid.
    EXPECT_EQ(meta(admin, "getCheckInfo", {{"asEntityIDList", "1~x"}}).error, QStringLiteral("'x' 不是有效的整数"));
}

TEST_P(ASMetaSvrWriterTest, FacadeSaveAnswersTheVersionAndDropsTheCachedEntity) {
    // Loaded before the parses are counted, so that the guard's own read during the save does not
    // add to the count.
    ent->getAttDef(QStringLiteral(".MODEL.MODEL")); // the save guard reads it
    PCAttributeDef* before = ent->getAttDef(QStringLiteral("QVDEMO.CUSTOMER.EDIT"));
    ASSERT_EQ(before->GetAttName(), QStringLiteral("客户编辑"));
    // The count of parses is only on the concrete cache class, and the assertion guards its use
    // below.
    auto* cache = dynamic_cast<ASSysCache*>(ent->getCache());
    ASSERT_NE(cache, nullptr);
    const int parsed = cache->ParseCount();

    QString id = QStringLiteral("3");
    const QString def = QStringLiteral("<ATTRIBUTE ecode='EDIT' estatus='1' ename='客户维护'><DEF><ATTRIBUTE TYPE='PS' "
                                       "PROGID='PPEDITSVR'/></DEF></ATTRIBUTE>");
    // The facade answers the raised version. It takes the ID as a variable because a new row would
    // return its ID there; for a stored row it stays 3.
    EXPECT_EQ(facade->SetAttDefInfo(QStringLiteral("1"), id, def, QStringLiteral("CUSTOMER")), QStringLiteral("6.2"));
    EXPECT_EQ(id, QStringLiteral("3"));
    EXPECT_EQ(ent->getAttDef(QStringLiteral("QVDEMO.CUSTOMER.EDIT"))->GetAttName(), QStringLiteral("客户维护"));
    // Exactly one more parse: the saved entity was dropped and read again, and nothing else had to
    // be.
    EXPECT_EQ(cache->ParseCount(), parsed + 1);
    // The cache's version directory follows the save too, so whoever compares versions sees 6.2
    // and knows an older copy is out of date.
    EXPECT_EQ(cache->getMetaDirVersion(QStringLiteral("CUSTOMER")), QStringLiteral("6.2"));
}

// A REST read after the designer stored a changed definition reads through the new one: nothing
// the edit service and its data sets took from the definition on earlier reads is used again.
TEST_P(ASMetaSvrWriterTest, ARestReadAfterTheDefinitionChangedUsesTheNewOne) {
    auto* invoker = static_cast<QVInvokerDB*>(ent->getInvoker());
    // Reads order 1 through the REST entry and returns the rows of the first data set. Being a
    // lambda, it sends the same request before and after the change, so a difference can only come
    // from the definition.
    auto header = [&] {
        Json::Value json;
        invoker->ExecuteRestful(QVRestFrontEnd::Http,
                                {admin, QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("get"),
                                 QStringLiteral(R"({"PARAM":"1"})"), QString(), QString()},
                                &json, nullptr);
        return json["DATASETS"][0]["rows"];
    };
    // Read twice, so that the second read can run on whatever the service kept from the first. The
    // missing ordercode shows that the column is not there before the change.
    for (int read = 0; read < 2; ++read) {
        const Json::Value rows = header();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["orderid"].asString(), "1");
        EXPECT_FALSE(rows[0].isMember("ordercode"));
    }

    const QString old = QStringLiteral("select t_order.orderid, t_order.ecode, t_order.orderdate, t_order.customerid, "
                                       "t_order.amount, t_order.memo, t_order.estatus, t_order.lockstatus");
    QString text = meta(admin, "GetEntityDef", {{"asEntityCode", "ORDER"}}).value;
    // Makes sure the replacement below hits exactly one place. If the sample's select were worded
    // differently, the replace would silently do nothing.
    ASSERT_EQ(text.count(old), 1);
    // The new select returns the same column twice, once under the alias ordercode, so the
    // expected value is known without naming it.
    text.replace(old, QStringLiteral("select t_order.orderid, t_order.ecode as ordercode, t_order.ecode, "
                                     "t_order.orderdate, t_order.customerid, t_order.amount, t_order.memo, "
                                     "t_order.estatus, t_order.lockstatus"));
    text.replace(QStringLiteral("typecurver=\"6.1\""), QStringLiteral("typecurver=\"6.2\""));
    ASSERT_EQ(meta(admin, "SetEntityDef", {{"asERI", "QVDEMO.ORDER"}, {"asDef", text}}).error, QString());
    const Json::Value rows = header();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["ordercode"], rows[0]["ecode"]);
    // Two missing members would both be null and compare equal, so the equality above is not
    // enough without a value that is not empty.
    EXPECT_FALSE(rows[0]["ordercode"].asString().empty());
}

// The answer of a REST "get" the edit service lays out itself is, byte for byte, what jsoncpp's
// styled writer makes of the tree the invoker answers otherwise, with the engine's own value texts.
TEST_P(ASMetaSvrWriterTest, ARestGetLaidOutByTheServiceIsTheStyledTextOfItsTree) {
    auto* invoker = static_cast<QVInvokerDB*>(ent->getInvoker());
    // Several parameters, a negative one among them, so the texts are compared for more than one
    // answer.
    for (const char* id : {"1", "2", "3", "-5"}) {
        // Adds the ID to a failure message, since the checks in the loop look the same for each.
        SCOPED_TRACE(id);
        const QVRestRequest request{admin,
                                    QStringLiteral("QVDEMO.ORDER.EDIT"),
                                    QStringLiteral("get"),
                                    QStringLiteral(R"({"PARAM":"%1"})").arg(QLatin1String(id)),
                                    QString(),
                                    QString()};
        // The first call passes no styled object, so the answer arrives as a tree. It serves as
        // the reference for the second call.
        Json::Value tree(Json::objectValue);
        invoker->ExecuteRestful(QVRestFrontEnd::Http, request, &tree, nullptr);
        // With a styled object given, the service writes its answer there. The tree passed along
        // must stay empty, otherwise the work would be done twice.
        Json::Value untouched(Json::objectValue);
        PCJsonStyledObject styled;
        invoker->ExecuteRestful(QVRestFrontEnd::Http, request, &untouched, nullptr, &styled);
        EXPECT_TRUE(untouched.empty());
        // Checked first, because an empty object would mean that the service did not lay out the
        // answer itself and there is nothing to compare.
        ASSERT_FALSE(styled.empty());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        EXPECT_EQ(styled.text(), Json::StyledWriter().write(tree));
#pragma GCC diagnostic pop
    }
}

// Applies to the parameterised tests only. The test of the table note belongs to another suite and
// runs once.
INSTANTIATE_TEST_SUITE_P(Engines, ASMetaSvrWriterTest, QV_ENGINES);
