/*
 * Runs the metadata service against a newly created sample database and checks the definition
 * texts, lists and errors it answers. The fixture opens one connection and builds the service over
 * it; tests change rows through that same connection and then ask the service again. Some tests
 * call its methods directly, others hand it a command with a result to fill. The batch test goes
 * through an enterprise's invoker on the same database and compares the answers with direct calls.
 * Answers in XML are parsed again, so the order of elements and attributes is checked too.
 */
#include "TestDatabases.h"
#include "TestEnterprise.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/meta/ASMetaSvr.h"
#include "appserver/sample/ASSampleLoader.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCException.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCXML.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "tests/TestErrors.h"

#include <gtest/gtest.h>

#include <functional>

class ASMetaSvrTest : public EngineTest {
protected:
    // The base fixture has to run first because it decides whether there is a database at all.
    // Without one, con and svc stay null. Otherwise the sample is created before the connection is
    // opened, and the connection before the service that is built on it.
    void SetUp() override {
        EngineTest::SetUp();
        if (!db)
            return;
        ASSampleLoader::createDatabase(db->connectionText(), true);
        con = db->connect();
        svc = std::make_unique<ASMetaSvr>(con.get(), QStringLiteral("QVDEMO"));
    }
    // The declaration order matters: members are destroyed in reverse, so svc goes before the
    // connection whose raw pointer it was given.
    std::unique_ptr<ASDBConnection> con;
    std::unique_ptr<ASMetaSvr> svc;
};

TEST_P(ASMetaSvrTest, RunTimeDefinitionOfTheSampleOrder) {
    const QString text = svc->LoadEntityDef(QStringLiteral("order"));
    PCXML doc(text);
    const XMLNode root = doc.DocumentElement();
    EXPECT_EQ(root.NodeName(), QStringLiteral("ENTITY"));
    // The order of these names is part of the contract, as the loop compares them by position.
    // CODE comes first and holds the entity code, while ecode follows as a column of its own.
    const char* const names[] = {"CODE",     "entityid",   "packageid", "ecode", "createby",   "createtime",
                                 "modifyby", "modifytime", "estatus",   "ename", "typecurver", "packagecode"};
    ASSERT_EQ(root.AttributeCount(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(root.AttributeName(i), QLatin1String(names[i]));
    EXPECT_EQ(root.Attributes(QStringLiteral("CODE")), QStringLiteral("ORDER"));
    EXPECT_EQ(root.Attributes(QStringLiteral("packagecode")), QStringLiteral("SALES"));
    EXPECT_EQ(root.Attributes(QStringLiteral("ename")), QStringLiteral("销售订单"));
    // FindNode answers a null node for a missing child, and that compares equal to a default
    // XMLNode.
    EXPECT_EQ(root.FindNode(QStringLiteral("DEF")), XMLNode()); // no designer parts
    // DATA, LINES, BROWSEDS, EDIT, LARGE, EDITHEAD, EDITLINES, EDITCHECK, MSGHEAD, MSGTO, AUDITMSG, DATAOP,
    // INVOICEDS, POST, STOCKREQ, BRSLIST, ORDERLIST, LISTMENU, LISTSVR, CUSTORDERS, DESIGNDS, QUERY, HEADPANEL,
    // HEADPANELSVR, TRANSVR, TRANREQ, ORDERRPT, SETMEMO, the report page's RPTDS, REPORT and RPTSVR, the
    // order form's TREEDS, its entry and query rows ENTRYROW and QUERYROW, its own menu EDITMENU, the lines'
    // product lookup PRODUCTS and PRODUCTATTENDEE, the memo tab's MEMOVIEW, the delivery note's transform
    // TODELIVERY with its source TRANSSRC, the approval opinions' service OPINIONSVR and requirement OPINIONREQ,
    // and the audit panel AUDIT with its records AUDITDS and its business lookup ATTENDEE
    EXPECT_EQ(root.ChildCount(), 45);

    // Every attribute ends with its ACTIONS; the readers find attributes and actions.
    for (int i = 0; i < root.ChildCount(); ++i) {
        const XMLNode att = root.Child(i);
        // ACTIONS has to be the last child, so a reader may take it by position. This also holds
        // for an attribute without actions, where the element is still written.
        EXPECT_EQ(att.Child(att.ChildCount() - 1).NodeName(), QStringLiteral("ACTIONS"));
        EXPECT_EQ(att.Attributes(QStringLiteral("ENTITYNAME")), QStringLiteral("销售订单"));
    }
    // The definition object is built from the text alone, which shows that what the service writes
    // is what the reader classes accept.
    PCEntityDef def(QStringLiteral("QVDEMO.ORDER"), text);
    PCAttributeDef* edit = def.GetAttDef(QStringLiteral("EDIT"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetAttName(), QStringLiteral("订单编辑"));
    EXPECT_EQ(edit->GetAttID(), QStringLiteral("7"));
    // Asserted before the next line dereferences it, so a missing action ends the test with a
    // message instead of a crash.
    ASSERT_NE(edit->GetActionDef(QStringLiteral("AUDIT")), nullptr);
    EXPECT_EQ(edit->GetActionDef(QStringLiteral("AUDIT"))->getActionName(), QStringLiteral("审核"));
    EXPECT_NE(def.GetAttDef(QStringLiteral("LINES")), nullptr);

    // Other spellings of the same entity give the same definition.
    for (const char* argument : {" ORDER ", "QVDEMO.ORDER", "qvdemo.order.EDIT"})
        EXPECT_EQ(svc->LoadEntityDef(QLatin1String(argument)), text) << argument;
}

TEST_P(ASMetaSvrTest, MissingEntityOrEntityWithoutAttributesFails) {
    // The message quotes the argument exactly as it was passed, leading space and letter case
    // included, although the lookup itself trims spaces.
    EXPECT_EQ(errorOf([&] { svc->LoadEntityDef(QStringLiteral(" Nothing")); }),
              QStringLiteral("无法查询属性定义,数据库中无此记录:( Nothing)"));
    // This entity has a row but no attribute rows, which counts as missing just like an unknown
    // code. GetAllAttDef fails as a whole because of this single entity, and names it with the
    // model code in front: QVDEMO.EMPTY.
    con->ExeSQL(QStringLiteral("insert into s_entity (entityid, ecode, ename) values (9, 'EMPTY', 'x')"));
    EXPECT_EQ(errorOf([&] { svc->GetEntityDef(QStringLiteral("empty")); }),
              QStringLiteral("无法查询属性定义,数据库中无此记录:(empty)"));
    EXPECT_EQ(errorOf([&] { svc->GetAllAttDef(); }),
              QStringLiteral("无法查询属性定义,数据库中无此记录:(QVDEMO.EMPTY)"));
}

TEST_P(ASMetaSvrTest, MetaDirectoryGivesEveryEntityWithItsVersion) {
    // Two odd stored versions: a null one is answered as 6.1, and '12 ' is answered without its
    // trailing space.
    con->ExeSQL(QStringLiteral("update s_entity set typecurver = null where ecode = 'CUSTOMER'"));
    con->ExeSQL(QStringLiteral("update s_entity set typecurver = '12 ' where ecode = 'ORDER'"));
    QStringList entries = svc->retrieveMetaDir().split(QLatin1Char('~'));
    // Sorted here because the test does not rely on the order in which the entries arrive.
    entries.sort();
    EXPECT_EQ(
        entries,
        QStringList({QStringLiteral("CATALOG=6.1"), QStringLiteral("CUSTOMER=6.1"), QStringLiteral("DELIVERY=6.1"),
                     QStringLiteral("ENTERPRISE=6.1"), QStringLiteral("MESSAGE=6.1"), QStringLiteral("MODEL=6.1"),
                     QStringLiteral("ORDER=12"), QStringLiteral("ORDEROPINION=6.1"), QStringLiteral("PTASK=6.1"),
                     QStringLiteral("REPORT=6.1"), QStringLiteral("STOCK=6.1"), QStringLiteral("WFFLOW=6.1"),
                     QStringLiteral("WIZDOC=6.1"), QStringLiteral("WORKFLOWINST=6.1")}));
    con->ExeSQL(QStringLiteral("delete from s_entity"));
    // With no entities the directory is an empty string, neither an error nor a lone separator.
    EXPECT_EQ(svc->retrieveMetaDir(), QString());
}

TEST_P(ASMetaSvrTest, DesignerFormCarriesDefinitionTextsAndMemos) {
    // The memo is stored as markup. In the answer it becomes child elements of MEMO rather than
    // escaped text, which is why B can be looked up as a node further down.
    con->ExeSQL(QStringLiteral("update s_attribute set attributememo = '<B>bold</B>' where attributeid = 7"));
    PCXML doc(svc->GetEntityDef(QStringLiteral("QVDEMO.ORDER")));
    const XMLNode root = doc.DocumentElement();
    // The designer form has a fixed order of children: the attributes, then the entity's
    // definition, then its memo. The checks below reach them by index.
    ASSERT_EQ(root.ChildCount(), 3);
    EXPECT_EQ(root.Child(0).NodeName(), QStringLiteral("ATTRIBUTES"));
    EXPECT_EQ(root.Child(1).FindNode(QStringLiteral("ENTITYDEF")).Attributes(QStringLiteral("MAINTABLE")),
              QStringLiteral("t_order"));
    EXPECT_EQ(root.Child(2).Text(), QStringLiteral("销售订单：单头与明细"));
    const XMLNode atts = root.Child(0);
    ASSERT_EQ(atts.ChildCount(), 45); // the order's attributes, as above
    // Stays null unless the loop finds EDIT, so the assertion after the loop also guards the child
    // access that follows.
    XMLNode edit;
    for (int i = 0; i < atts.ChildCount(); ++i)
        if (atts.Child(i).Attributes(QStringLiteral("CODE")) == QLatin1String("EDIT"))
            edit = atts.Child(i);
    ASSERT_FALSE(edit.isNull());
    // MEMO stands directly before ACTIONS at the end of an attribute. Within an action there is
    // nothing after MEMO, so there it is the last child.
    const int n = edit.ChildCount();
    EXPECT_EQ(edit.Child(n - 2).NodeName(), QStringLiteral("MEMO"));
    EXPECT_EQ(edit.Child(n - 2).FindNode(QStringLiteral("B")).Text(), QStringLiteral("bold"));
    const XMLNode actions = edit.Child(n - 1);
    ASSERT_EQ(actions.NodeName(), QStringLiteral("ACTIONS"));
    ASSERT_EQ(actions.ChildCount(), 4);
    const XMLNode action = actions.Child(0);
    EXPECT_EQ(action.Child(action.ChildCount() - 1).NodeName(), QStringLiteral("MEMO"));
    // actionright is the last of an action's attributes, so the check needs no count of those
    // before it.
    EXPECT_EQ(action.AttributeName(action.AttributeCount() - 1), QStringLiteral("actionright"));
}

TEST_P(ASMetaSvrTest, AllDefinitionsAndTheEntityList) {
    PCXML all(svc->GetAllAttDef());
    EXPECT_EQ(all.DocumentElement().Attributes(QStringLiteral("CODE")), QStringLiteral("QVDEMO"));
    EXPECT_EQ(all.GetSubNode(QStringLiteral("ENTITYS")).ChildCount(), 14);
    // A model code with quotes and markup characters reaches the answer as the code itself.
    const QString odd = QStringLiteral("Q'V\"<&D");
    // The code holds a single quote, a double quote, < and &, characters that would break an SQL
    // literal or an XML attribute if they were pasted in unescaped. The count stays at 14, so the
    // model code labels the answer without filtering the entities.
    ASMetaSvr oddSvc(con.get(), odd);
    PCXML oddAll(oddSvc.GetAllAttDef());
    EXPECT_EQ(oddAll.DocumentElement().Attributes(QStringLiteral("CODE")), odd);
    EXPECT_EQ(oddAll.GetSubNode(QStringLiteral("ENTITYS")).ChildCount(), 14);

    const QString list = svc->GetEntitys();
    // The list comes without an XML declaration, yet PCXML still parses it as a document.
    EXPECT_FALSE(list.startsWith(QLatin1String("<?")));
    PCXML doc(list);
    ASSERT_EQ(doc.DocumentElement().ChildCount(), 14);
    const XMLNode first = doc.DocumentElement().Child(0);
    const char* const names[] = {"entityid", "ecode",      "ename",    "estatus",   "typecurver",
                                 "modifyby", "modifytime", "createby", "createtime"};
    ASSERT_EQ(first.AttributeCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(first.AttributeName(i), QLatin1String(names[i]));

    con->ExeSQL(QStringLiteral("delete from s_entity"));
    // Unlike the version directory, which is an empty string here, the list without entities is
    // still a document with an empty root.
    EXPECT_EQ(svc->GetEntitys(), QStringLiteral("<ENTITYS/>"));
}

TEST_P(ASMetaSvrTest, ActionTypes) {
    QString text;
    // A type text has parts separated by ~. Only the first is given, with spaces and in lower
    // case, and it selects all three BILL actions. Each entry pairs the codes of entity, attribute
    // and action with their names.
    svc->GetActionsOfType(MetaTypeInfo(QStringLiteral(" bill ~~~")), text);
    QStringList entries = text.split(QLatin1Char('~'));
    entries.sort();
    EXPECT_EQ(entries, QStringList({QStringLiteral("DELIVERY.EDIT.NEW=送货单.送货单编辑.新增"),
                                    QStringLiteral("ORDER.EDIT.AUDIT=销售订单.订单编辑.审核"),
                                    QStringLiteral("ORDER.EDIT.NEW=销售订单.订单编辑.新增")}));
    // The second part narrows the answer to the one action whose type also matches AUDIT, again
    // whatever the letter case.
    svc->GetActionsOfType(MetaTypeInfo(QStringLiteral("BILL~audit~~6.1")), text);
    EXPECT_EQ(text, QStringLiteral("ORDER.EDIT.AUDIT=销售订单.订单编辑.审核"));
    // A quote in the type must reach the database as data: the result is no match rather than an
    // SQL error. The answer also replaces what text held from the call before.
    svc->GetActionsOfType(MetaTypeInfo(QStringLiteral("O'BILL~~~")), text);
    EXPECT_EQ(text, QString());
    EXPECT_EQ(errorOf([&] { svc->GetActionsOfType(MetaTypeInfo(QStringLiteral("~~~")), text); }),
              QStringLiteral("必须制定活动类型信息"));

    // The verb with a type text of fewer than four parts: the missing parts read as empty.
    PCCommands batch;
    PCResults results(&batch);
    PCCommand* cmd = batch.AddItem(-1, QStringLiteral("META"), QStringLiteral("QVDEMO"), QString(),
                                   QStringLiteral("GetActionsOfType"), QString(), QString());
    PCResult* result = results.AddItem(-1, cmd);
    const struct {
        const char* typeInfo;
        QString answer;
        QString error;
    } shortTexts[] = {
        {"bill~audit", QStringLiteral("ORDER.EDIT.AUDIT=销售订单.订单编辑.审核"), QString()},
        {"BILL~AUDIT~", QStringLiteral("ORDER.EDIT.AUDIT=销售订单.订单编辑.审核"), QString()},
        {"NOSUCH", QString(), QString()},
        {"", QString(), QStringLiteral("必须制定活动类型信息")},
        {" ~ ", QString(), QStringLiteral("必须制定活动类型信息")},
    };
    for (const auto& c : shortTexts) {
        // One command serves the whole loop, so setting the parameter again has to replace the
        // value of the case before.
        cmd->SetParams(QStringLiteral("asTypeInfo"), QString::fromUtf8(c.typeInfo));
        // Cleared because a failing case expects an empty return value, and the answer of an
        // earlier case would otherwise still be there.
        result->ReturnValue.clear();
        // errorOf gives an empty string when nothing is thrown, so one comparison covers both
        // outcomes. The text " ~ " has two parts that are blank once trimmed, and it fails just
        // like the empty text.
        EXPECT_EQ(errorOf([&] { svc->SendCommand(cmd, result); }), c.error) << c.typeInfo;
        EXPECT_EQ(result->ReturnValue, c.answer) << c.typeInfo;
    }
    // Writing a type out pads it to four parts, so "A~B" becomes "A~B~~".
    EXPECT_EQ(MetaTypeInfo(QStringLiteral("A~B")).ToString(), QStringLiteral("A~B~~"));

    MetaTypeInfo info;
    // The reverse lookup: the attribute's path and the action code give the type, with spaces and
    // letter case ignored. The third part is empty for this action, hence the two separators in a
    // row before 6.1.
    svc->GetTypeOfAction(QStringLiteral(" qvdemo.order.edit"), QStringLiteral("audit "), info);
    EXPECT_EQ(info.ToString(), QStringLiteral("BILL~AUDIT~~6.1"));
    EXPECT_EQ(MetaTypeInfo().ToString(), QStringLiteral("~~~"));
    EXPECT_EQ(errorOf([&] { svc->GetTypeOfAction(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("X"), info); }),
              QStringLiteral("无法获得活动类型信息，活动不存在"));
}

TEST_P(ASMetaSvrTest, SendCommandDispatchesAndClearsTheCurrentCommand) {
    PCCommands batch;
    PCResults results(&batch);
    // The verb carries spaces and is in lower case, and the parameter name below is in upper case.
    // Both still have to be recognised.
    PCCommand* cmd = batch.AddItem(-1, QStringLiteral("META"), QStringLiteral("QVDEMO"), QString(),
                                   QStringLiteral(" getentitydef "), QString(), QString());
    cmd->SetParams(QStringLiteral("ASENTITYCODE"), QStringLiteral("customer"));
    PCResult* result = results.AddItem(-1, cmd);
    svc->SendCommand(cmd, result);
    EXPECT_TRUE(result->ReturnValue.contains(QLatin1String("<ATTRIBUTES>")));
    // The service keeps the current command only while it runs one. A pointer left behind would
    // outlast the batch that holds the command.
    EXPECT_EQ(svc->GetCurCommand(), nullptr);

    result->ReturnValue.clear();
    cmd->Verb = QStringLiteral("SetAllAttDefInfo");
    svc->SendCommand(cmd, result);
    // The verb is accepted, in contrast to the unknown ones below, and leaves the return value
    // empty.
    EXPECT_EQ(result->ReturnValue, QString());

    // GetEntityDefs is a known verb with one letter added, so it shows that verbs are compared
    // whole and not by their beginning. The pointers must be cleared on the way out of an
    // exception as well.
    for (const char* verb : {"GetEntityDefs", "NoSuchVerb"}) {
        cmd->Verb = QLatin1String(verb);
        EXPECT_EQ(errorOf([&] { svc->SendCommand(cmd, result); }), QStringLiteral("错误服务命令")) << verb;
        EXPECT_EQ(svc->GetCurCommand(), nullptr);
        EXPECT_EQ(svc->GetCurResult(), nullptr);
    }
}

TEST_P(ASMetaSvrTest, MetaBatchRunsThroughTheInvoker) {
    TestMarketplace market;
    // The enterprise gets the same connection text as the fixture, so its answers can be compared
    // with those of svc and its writes can be read through con.
    TestEnterprise* ent = market.add(QStringLiteral("QVDEMO"), db->connectionText());
    market.sessions.addSession(QStringLiteral("QVDEMO"), QStringLiteral("S1"), QStringLiteral("admin"));
    PCCommands b;
    b.SetERI(QStringLiteral("QVDEMO"));
    b.SessionID = QStringLiteral("S1");
    b.AddItem(-1, QStringLiteral("META"), QStringLiteral("QVDEMO"), QString(), QStringLiteral("getEntityDef"),
              QString(), QString())
        ->SetParams(QStringLiteral("asEntityCode"), QStringLiteral("ORDER"));
    b.AddItem(-1, QStringLiteral("META"), QStringLiteral("QVDEMO"), QString(), QStringLiteral("GetEntitys"), QString(),
              QString());
    // The command kind is written in lower case here and must be dispatched like META.
    b.AddItem(-1, QStringLiteral("meta"), QStringLiteral("QVDEMO"), QString(), QStringLiteral("GetActionsOfType"),
              QString(), QString())
        ->SetParams(QStringLiteral("asTypeInfo"), QStringLiteral("BILL~AUDIT~~"));
    b.AddItem(-1, QStringLiteral("META"), QStringLiteral("QVDEMO"), QString(), QStringLiteral("GetAllAttDef"),
              QString(), QString());
    QString text;
    ent->getInvoker()->ExecuteCommands(b.GetStr(), text);
    PCResults results(text, nullptr);
    ASSERT_EQ(results.GetCount(), 4);
    // Results are in the order of the commands, so the index ties each answer to its verb. The
    // other side is a direct call, which shows that texts full of markup survive being carried
    // inside the batch's own text.
    EXPECT_EQ(results.GetItemsByIndex(0)->ReturnValue, svc->GetEntityDef(QStringLiteral("ORDER")));
    EXPECT_EQ(results.GetItemsByIndex(1)->ReturnValue, svc->GetEntitys());
    EXPECT_EQ(results.GetItemsByIndex(2)->ReturnValue, QStringLiteral("ORDER.EDIT.AUDIT=销售订单.订单编辑.审核"));
    EXPECT_EQ(results.GetItemsByIndex(3)->ReturnValue, svc->GetAllAttDef());

    // ExeSQL runs in the batch's transaction: a later failure takes it back.
    PCCommands bad;
    bad.SetERI(QStringLiteral("QVDEMO"));
    bad.SessionID = QStringLiteral("S1");
    bad.AddItem(-1, QStringLiteral("META"), QStringLiteral("QVDEMO"), QString(), QStringLiteral("ExeSQL"), QString(),
                QString())
        ->SetParams(QStringLiteral("asSQL"), QStringLiteral("delete from s_action"));
    bad.AddItem(-1, QStringLiteral("META"), QStringLiteral("QVDEMO"), QString(), QStringLiteral("NoSuchVerb"),
                QString(), QString());
    EXPECT_EQ(errorOf([&] { ent->getInvoker()->ExecuteCommands(bad.GetStr(), text); }), QStringLiteral("错误服务命令"));
    // Read through con, outside the failed batch. The delete had already run when the unknown verb
    // threw, so the full 49 rows prove the rollback.
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from s_action")), QStringLiteral("49"));

    // Statements from a client run only for an administrator.
    market.sessions.addSession(QStringLiteral("QVDEMO"), QStringLiteral("S2"), QStringLiteral("zhangsan"));
    bad.SessionID = QStringLiteral("S2");
    // Removes the unknown verb and leaves only the delete, so the refusal can come from nothing
    // but the missing right.
    bad.DeleteItem(1);
    EXPECT_EQ(errorOf([&] { ent->getInvoker()->ExecuteCommands(bad.GetStr(), text); }),
              QStringLiteral("无权限执行此命令"));
    EXPECT_EQ(con->GetValue(QStringLiteral("select count(*) from s_action")), QStringLiteral("49"));
}

// Runs every test of the fixture once for each parameter in QV_ENGINES.
INSTANTIATE_TEST_SUITE_P(Engines, ASMetaSvrTest, QV_ENGINES);
