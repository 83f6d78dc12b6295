// The model designer's tree through the facade on the sample enterprise (both engines): the
// ENTERPRISE, ENTITY, PACKAGE and ROLE envelopes, their saves (new rows numbered from the MODEL_
// counters, audit columns from the session and the server clock), role grants replaced from
// RIGHT, deletions refused while children remain, and the administrative right the writing verbs
// need.
#include "SampleFacade.h"
#include "tests/TestErrors.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "appserver/meta/ASMetaSvr.h"
#include "core/base/PCXML.h"

#include <functional>

namespace {

// "TYPE:ID" of every ITEM below the element, in document order.
QStringList itemsOf(const XMLNode& list) {
    // Joining kind and ID into one string lets a single list comparison check which children are
    // present, their kinds and their order. An entity with ID 31 reads "1:31", and a list without
    // child elements gives an empty result.
    QStringList items;
    for (XMLNode c = list.FirstChild(); !c.isNull(); c = c.NextSibling())
        if (c.IsElement())
            items << c.Attributes(QStringLiteral("TYPE")) + QLatin1Char(':') + c.Attributes(QStringLiteral("ID"));
    return items;
}

// The names keep the order in which the envelope carries them, so comparing against a literal list
// fails on a moved attribute as well as on a missing or additional one.
QStringList attributeNames(const XMLNode& node) {
    QStringList names;
    for (int i = 0; i < node.AttributeCount(); ++i)
        names << node.AttributeName(i);
    return names;
}

} // namespace

// Fixture that adds a second view of the data to the sample facade. The tests write through the
// facade and read the tables back over conn, so a save is judged by the stored rows and not only
// by the envelope the facade returns.
class ASMetaSvrModelTreeTest : public SampleFacadeTest {
protected:
    void SetUp() override {
        SampleFacadeTest::SetUp();
        // Without a database the rest of the set-up has nothing to work on; conn then stays null,
        // which the reset in TearDown tolerates.
        if (!db)
            return;
        // The cast is unchecked and relies on the enterprise QVDEMO being served by a QVInvokerDB.
        // The connection comes from the same enterprise that the facade works on, so both see the
        // same tables.
        conn = static_cast<QVInvokerDB*>(market->GetEnterprise(QStringLiteral("QVDEMO"))->getInvoker())
                   ->CreateDBConnection();
        user = session->getUserName();
    }
    void TearDown() override {
        // The connection was made through the market's invoker, so it is given up before the base
        // fixture takes its own objects down.
        conn.reset();
        SampleFacadeTest::TearDown();
    }

    // Puts the facade on a session of its own for the user (registered on the connection).
    void actAs(const QString& code, const QString& id) {
        // The third argument is the user's ID and must be numeric text where a new entity is
        // saved, the fourth is the login code. Prefixing the code with "S-" gives each user code a
        // session ID of its own.
        auto other = std::make_shared<PCLoginSession>(QStringLiteral("QVDEMO"), QStringLiteral("S-") + code, id, code,
                                                      QStringLiteral("另一用户"), QStringLiteral("127.0.0.1"),
                                                      QStringLiteral("host"), QString(), QString(), 0.0, 0.0, QString(),
                                                      QString(), QString());
        // The session is registered first and handed to the facade afterwards, so the facade is
        // never on a session the manager does not know yet.
        market->getSessionMngr()->AddSession(other, conn.get());
        facade->setSession(other);
    }

    // The first value of the result comes back as text, which is why counts and IDs are compared
    // with strings such as "0" throughout.
    QString value(const QString& sql) { return conn->GetValue(sql); }
    // Statements run here go past the facade: no right is checked, no version raised and no audit
    // column filled. The tests use this to plant rows the facade's own verbs would not produce.
    void exec(const QString& sql) { conn->ExeSQL(sql); }

    std::unique_ptr<ASDBConnection> conn;
    // The display name of the facade's session. The createby and modifyby columns hold this name,
    // whereas checkoutby holds the user's ID, so the two must not be swapped in the expectations.
    QString user;
};

TEST_P(ASMetaSvrModelTreeTest, EnterpriseListsTopLevelPackagesOnly) {
    // Package 5 is put below package 2, so a listing that ignored s_p_packageid would show 0:5 at
    // the root beside the three top-level packages.
    exec(QStringLiteral(
        "insert into s_package (packageid, s_p_packageid, ecode, ename) values (5, 2, 'QUOTE', '报价')"));
    PCXML doc(facade->GetEnerpriseDefInfo());
    const XMLNode root = doc.DocumentElement();
    EXPECT_EQ(root.NodeName(), QStringLiteral("ENTERPRISE"));
    EXPECT_EQ(attributeNames(root), QStringList({QStringLiteral("ecode"), QStringLiteral("ename")}));
    EXPECT_EQ(root.Attributes(QStringLiteral("ename")), QStringLiteral("示例企业"));
    EXPECT_EQ(itemsOf(root.FindNode(QStringLiteral("SUBITEM"))),
              QStringList({QStringLiteral("0:1"), QStringLiteral("0:2"), QStringLiteral("0:3")}));

    // The sub-package sits in its parent's envelope.
    PCXML sales(facade->GetPackageDefInfo(QStringLiteral("2")));
    EXPECT_TRUE(itemsOf(sales.DocumentElement().FindNode(QStringLiteral("SUBITEM"))).contains(QStringLiteral("0:5")));

    // The enterprise envelope depends on the s_entity row with ID 0. Once that row is gone the
    // read fails with the same message as for an unknown entity, and no empty envelope is
    // returned.
    exec(QStringLiteral("delete from s_entity where entityid = 0"));
    EXPECT_EQ(errorOf([&] { facade->GetEnerpriseDefInfo(); }), QStringLiteral("无此实体定义记录"));
}

TEST_P(ASMetaSvrModelTreeTest, EntityEnvelopeListsAttributesByKind) {
    // Two ways of having no package: entity 20 has a null packageid, entity 21 points to package
    // 99, which has no row. Both must still be readable, so the package may not be a condition for
    // finding the entity.
    exec(QStringLiteral("insert into s_entity (entityid, packageid, ecode, ename, entitymemo) values "
                        "(20, null, 'LOOSE', '散', 'm'), (21, 99, 'ORPHAN', '孤', '')"));
    // The four definitions cover how TYPE becomes the item's kind: " ds " is trimmed and read
    // without regard to case and gives 8, ED gives 9, PS gives 2, and a definition without TYPE is
    // treated like PS.
    exec(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, attributedef) values "
                        "(30, 20, 'A', '<ATTRIBUTE TYPE=\" ds \"/>'), (31, 20, 'B', '<ATTRIBUTE TYPE=\"ED\"/>'), "
                        "(32, 20, 'C', '<ATTRIBUTE TYPE=\"PS\"/>'), (33, 20, 'D', '<ATTRIBUTE/>')"));

    PCXML order(facade->GetEntityDefInfo(QStringLiteral("2")));
    const XMLNode root = order.DocumentElement();
    // The memo is not among the attributes, since it travels as an element of its own. The
    // packagecode at the end is derived from the package row and is no column of the entity.
    EXPECT_EQ(attributeNames(root),
              QStringList({QStringLiteral("entityid"), QStringLiteral("packageid"), QStringLiteral("ecode"),
                           QStringLiteral("createby"), QStringLiteral("createtime"), QStringLiteral("modifyby"),
                           QStringLiteral("modifytime"), QStringLiteral("estatus"), QStringLiteral("ename"),
                           QStringLiteral("typecurver"), QStringLiteral("packagecode")}));
    EXPECT_EQ(root.Attributes(QStringLiteral("packagecode")), QStringLiteral("SALES"));
    EXPECT_EQ(root.Attributes(QStringLiteral("typecurver")), QStringLiteral("6.1"));
    // The stored definition hangs below DEF with its own root element, so the path steps through
    // DEF to ENTITYDEF.
    EXPECT_EQ(order.GetSubNode(QStringLiteral("DEF.ENTITYDEF")).Attributes(QStringLiteral("MAINTABLE")),
              QStringLiteral("t_order"));
    EXPECT_EQ(order.GetItem(QStringLiteral("MEMO")), QStringLiteral("销售订单：单头与明细"));

    // Without package, or with one whose row is gone: no package code.
    const struct {
        const char* id;
        QStringList items;
    } cases[] = {
        {"20", {QStringLiteral("8:30"), QStringLiteral("9:31"), QStringLiteral("2:32"), QStringLiteral("2:33")}},
        {"21", {}}};
    // Neither row was given an entitydef, so nothing may hang below DEF. Entity 21 also has no
    // attributes and must give an empty item list rather than an error.
    for (const auto& c : cases) {
        PCXML doc(facade->GetEntityDefInfo(QLatin1String(c.id)));
        EXPECT_EQ(doc.DocumentElement().Attributes(QStringLiteral("packagecode")), QString()) << c.id;
        EXPECT_EQ(doc.DocumentElement().FindNode(QStringLiteral("DEF")).ChildCount(), 0) << c.id;
        EXPECT_EQ(itemsOf(doc.DocumentElement().FindNode(QStringLiteral("SUBITEM"))), c.items) << c.id;
    }

    EXPECT_EQ(errorOf([&] { facade->GetEntityDefInfo(QStringLiteral("77")); }), QStringLiteral("无此实体定义记录"));
    // One attribute whose definition is no XML fails the whole envelope.
    exec(QStringLiteral("update s_attribute set attributedef = '' where attributeid = 33"));
    // errorOf gives an empty string when nothing is thrown, so this asks only that some error
    // arises and leaves its wording open.
    EXPECT_NE(errorOf([&] { facade->GetEntityDefInfo(QStringLiteral("20")); }), QString());
}

TEST_P(ASMetaSvrModelTreeTest, EntitySavesRaiseTheVersionAndNewOnesAreCheckedOutToTheirCreator) {
    // The sample's entity round-trips: only the version and the modification change.
    exec(QStringLiteral("update s_entity set modifyby = 'old' where entityid = 1"));
    // Read after modifyby was set to 'old', so the envelope carries that value back into the save.
    // Finding the session's user in the row later proves that the server wrote it and did not copy
    // the envelope.
    const QString before = facade->GetEntityDefInfo(QStringLiteral("1"));
    QString id = QStringLiteral("1");
    // The answer is the version after the save: the sample row stands at 6.1, so one save gives
    // 6.2. The ID goes in by reference and stays "1" for an existing entity.
    EXPECT_EQ(facade->SetEntityDefInfo(id, before), QStringLiteral("6.2"));
    EXPECT_EQ(id, QStringLiteral("1"));
    PCXML again(facade->GetEntityDefInfo(QStringLiteral("1")));
    PCXML first(before);
    // These attributes must survive a save of the unchanged envelope. The version, modifyby and
    // modifytime are left out because the save itself changes them.
    for (const char* name : {"entityid", "packageid", "ecode", "createby", "createtime", "estatus", "ename"})
        EXPECT_EQ(again.DocumentElement().Attributes(QLatin1String(name)),
                  first.DocumentElement().Attributes(QLatin1String(name)))
            << name;
    EXPECT_EQ(again.DocumentElement().Attributes(QStringLiteral("modifyby")), user);
    // Comparing the XML text requires the definition to be stored and read back without any change
    // in its serialisation.
    EXPECT_EQ(again.GetSubNode(QStringLiteral("DEF")).XML(), first.GetSubNode(QStringLiteral("DEF")).XML());
    EXPECT_EQ(again.GetItem(QStringLiteral("MEMO")), QStringLiteral("客户资料"));

    // Another package moves it there.
    again.DocumentElement().SetAttribute(QStringLiteral("packageid"), QStringLiteral("2"));
    EXPECT_EQ(facade->SetEntityDefInfo(id, again.documentText()), QStringLiteral("6.3"));
    EXPECT_EQ(value(QStringLiteral("select packageid from s_entity where entityid = 1")), QStringLiteral("2"));

    // A new entity: the next number, held by its creator, the first version as the answer.
    const QString fresh = QStringLiteral("<ENTITY packageid='1' ecode='NEWENT' ename='新' estatus='1' "
                                         "createby='forged'><DEF><ENTITYDEF MAINTABLE='t_new'/></DEF>"
                                         "<MEMO>说明</MEMO><SUBITEM/></ENTITY>");
    // An empty ID asks for a new row, and the number assigned is written back into the variable.
    QString newID;
    EXPECT_EQ(facade->SetEntityDefInfo(newID, fresh), QStringLiteral("6.1"));
    // The number comes from a counter and not from the highest ID in use: the sample already holds
    // entities such as 31 and 75, yet the new one gets 4.
    EXPECT_EQ(newID, QStringLiteral("4"));
    EXPECT_EQ(value(QStringLiteral("select checkoutby from s_entity where entityid = 4")), session->getUserID());
    EXPECT_FALSE(value(QStringLiteral("select checkouttime from s_entity where entityid = 4")).isEmpty());
    EXPECT_EQ(value(QStringLiteral("select createby from s_entity where entityid = 4")), user);
    EXPECT_EQ(value(QStringLiteral("select entitymemo from s_entity where entityid = 4")), QStringLiteral("说明"));
    PCXML stored(value(QStringLiteral("select entitydef from s_entity where entityid = 4")));
    EXPECT_EQ(stored.DocumentElement().Attributes(QStringLiteral("MAINTABLE")), QStringLiteral("t_new"));

    // With versioning on, only what the user holds is saved: the new entity, not the customer.
    auto versioning = [&](const char* status) {
        // Switches versioning by saving attribute 9 of entity 3 with the given STATUS. The switch
        // is therefore ordinary model data and takes effect for the next entity save.
        QString model = QStringLiteral("9");
        facade->SetAttDefInfo(QStringLiteral("3"), model,
                              QStringLiteral("<ATTRIBUTE ecode='MODEL' estatus='1' ename='模型设置'><DEF><ATTRIBUTE "
                                             "TYPE='PS'><VERSIONING STATUS='%1'/></ATTRIBUTE></DEF></ATTRIBUTE>")
                                  .arg(QLatin1String(status)),
                              QStringLiteral("MODEL"));
    };
    versioning("TRUE");
    // The customer entity was never checked out, so the save is refused although the same envelope
    // was accepted earlier with versioning off. The unchanged 6.3 below shows that the refusal
    // comes before the version is raised.
    EXPECT_EQ(errorOf([&] { facade->SetEntityDefInfo(id, before); }), QStringLiteral("实体不能被保存"));
    EXPECT_EQ(value(QStringLiteral("select typecurver from s_entity where entityid = 1")), QStringLiteral("6.3"));
    // Entity 4 has been held by this user since its creation, so it may be saved. The envelope
    // names no version, yet the answer is 6.2: the next version is worked out from the stored row.
    EXPECT_EQ(facade->SetEntityDefInfo(newID, fresh), QStringLiteral("6.2"));

    // A stored ID without row is not made up.
    versioning("FALSE");
    // Versioning is off again at this point, so the error can only come from the missing row and
    // not from the checkout rule.
    QString missing = QStringLiteral("88");
    EXPECT_EQ(errorOf([&] { facade->SetEntityDefInfo(missing, fresh); }), QStringLiteral("无此实体定义记录"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_entity where entityid = 88")), QStringLiteral("0"));
}

TEST_P(ASMetaSvrModelTreeTest, NewEntityOfASessionWithoutNumericEmployeeIDWritesNothing) {
    // Replaces the session in this connection's context by one whose user ID is 'x1'. The new
    // entity would be checked out to that ID, which has to be an integer, so the save must fail.
    ASBatchContext::of(conn.get())
        .setSession(std::make_shared<PCLoginSession>(QStringLiteral("QVDEMO"), QStringLiteral("S-X"),
                                                     QStringLiteral("x1"), QStringLiteral("admin"), user,
                                                     QStringLiteral("127.0.0.1"), QStringLiteral("host"), QString(),
                                                     QString(), 0.0, 0.0, QString(), QString(), QString()));
    // The service is built directly on the connection, because the facade would work with its own
    // session and never meet the ID 'x1'.
    ASMetaSvr svc(conn.get(), QStringLiteral("QVDEMO"));
    const QString def = QStringLiteral("<ENTITY ecode='N'><DEF/><MEMO/></ENTITY>");
    QString id;
    EXPECT_EQ(errorOf([&] { svc.SetEntityDefInfo(id, def); }), QStringLiteral("'x1' 不是有效的整数"));
    // The caller's variable must stay empty on failure; otherwise the second save, which reuses
    // it, would look for an existing row instead of adding one.
    EXPECT_EQ(id, QString());
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_entity where ecode = 'N'")), QStringLiteral("0"));
    // No number was used up: the next entity still gets 4.
    facade->SetEntityDefInfo(id, def);
    EXPECT_EQ(id, QStringLiteral("4"));
}

TEST_P(ASMetaSvrModelTreeTest, PackagesListChildrenAndAreSavedWithTheSessionsAudit) {
    QString sub;
    // The parent comes from s_p_packageid and is kept, while createby and createtime from the
    // envelope are ignored in favour of the session's audit.
    facade->SetPackageDefInfo(sub, QStringLiteral("<PACKAGE s_p_packageid='2' ecode='QUOTE' ename='报价' estatus='1' "
                                                  "createby='forged' createtime='2000-01-01'/>"));
    EXPECT_EQ(sub, QStringLiteral("4"));
    EXPECT_EQ(value(QStringLiteral("select createby || '/' || modifyby from s_package where packageid = 4")),
              user + QLatin1Char('/') + user);
    QString entity;
    facade->SetEntityDefInfo(entity, QStringLiteral("<ENTITY packageid='2' ecode='QUOTEENT'><DEF/><MEMO/></ENTITY>"));

    PCXML doc(facade->GetPackageDefInfo(QStringLiteral("2")));
    const XMLNode root = doc.DocumentElement();
    EXPECT_EQ(root.NodeName(), QStringLiteral("PACKAGE"));
    EXPECT_EQ(attributeNames(root),
              QStringList({QStringLiteral("packageid"), QStringLiteral("s_p_packageid"), QStringLiteral("ecode"),
                           QStringLiteral("createby"), QStringLiteral("createtime"), QStringLiteral("modifyby"),
                           QStringLiteral("modifytime"), QStringLiteral("estatus"), QStringLiteral("ename")}));
    EXPECT_EQ(root.Attributes(QStringLiteral("ecode")), QStringLiteral("SALES"));
    // Children are ordered by kind and then by numeric ID. The entity just created gets 4 and
    // stands between 2 and 31; an ordering by text would put it after 31.
    EXPECT_EQ(
        itemsOf(root.FindNode(QStringLiteral("SUBITEM"))),
        QStringList({QStringLiteral("0:4"), QStringLiteral("1:2"), QStringLiteral("1:") + entity,
                     QStringLiteral("1:31"), QStringLiteral("1:60"), QStringLiteral("1:70"), QStringLiteral("1:72"),
                     QStringLiteral("1:74"), QStringLiteral("1:75"), QStringLiteral("6:2")}));
    EXPECT_EQ(root.FindNode(QStringLiteral("DEF")).ChildCount(), 0);

    // Saved again: the modification is the session's, the creation stays.
    exec(QStringLiteral("update s_package set modifyby = 'old', createby = 'maker' where packageid = 2"));
    // doc was read before the row's createby became 'maker', so its envelope holds an older value.
    // 'maker' surviving the save shows that the creation columns are left alone and not rewritten
    // from the envelope.
    const QString created = value(QStringLiteral("select createtime from s_package where packageid = 2"));
    // root is a handle into doc, so the change made here is part of doc.documentText() below.
    root.SetAttribute(QStringLiteral("ename"), QStringLiteral("销售"));
    QString id = QStringLiteral("2");
    facade->SetPackageDefInfo(id, doc.documentText());
    EXPECT_EQ(id, QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("select ename || '/' || createby || '/' || modifyby from s_package where "
                                   "packageid = 2")),
              QStringLiteral("销售/maker/") + user);
    EXPECT_EQ(value(QStringLiteral("select createtime from s_package where packageid = 2")), created);

    // 70 is the ID of an entity but of no package, so a lookup in the wrong table would show up
    // here. An ID that is given but has no row is refused and not inserted.
    QString missing = QStringLiteral("70");
    EXPECT_EQ(errorOf([&] { facade->SetPackageDefInfo(missing, doc.documentText()); }),
              QStringLiteral("无此实体定义记录"));
    EXPECT_EQ(errorOf([&] { facade->GetPackageDefInfo(QStringLiteral("70")); }), QStringLiteral("无此实体定义记录"));
    // Every package row has an ID: an empty one names none.
    EXPECT_EQ(errorOf([&] { facade->GetPackageDefInfo(QStringLiteral(" ")); }), QStringLiteral("无此实体定义记录"));
}

TEST_P(ASMetaSvrModelTreeTest, DeletionsAreRefusedWhileChildrenRemain) {
    // Each package stands for one case: 10 has the sub-package 11, 12 has only a role, 13 has both
    // an entity and a role, and 14 is empty.
    exec(QStringLiteral("insert into s_package (packageid, s_p_packageid, ecode) values (10, null, 'P10'), "
                        "(11, 10, 'P11'), (12, null, 'P12'), (13, null, 'P13'), (14, null, 'P14')"));
    exec(QStringLiteral("insert into s_role (roleid, packageid, ecode) values (10, 12, 'R10'), (11, 13, 'R11')"));
    exec(QStringLiteral("insert into s_entity (entityid, packageid, ecode) values (10, 13, 'E10')"));
    exec(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, attributedef) values "
                        "(40, 10, 'A', '<ATTRIBUTE/>')"));
    // Package 13 would qualify for two refusals. Its expected message names the entities, which
    // fixes that they are looked for before the roles.
    const struct {
        const char* id;
        const char* error; // null: deleted
    } packages[] = {{"13", "有实体属于包,不能删除包定义"},
                    {"10", "有包属于包,不能删除包定义"},
                    {"12", "有角色属于包,不能删除包定义"},
                    {"14", nullptr}};
    for (const auto& p : packages) {
        EXPECT_EQ(errorOf([&] { facade->DeletePackageDef(QLatin1String(p.id)); }),
                  p.error ? QString::fromUtf8(p.error) : QString())
            << p.id;
        // A refused deletion must leave the row in place, so the count is checked along with the
        // message.
        EXPECT_EQ(value(QStringLiteral("select count(*) from s_package where packageid = %1").arg(QLatin1String(p.id))),
                  p.error ? QStringLiteral("1") : QStringLiteral("0"))
            << p.id;
    }

    EXPECT_EQ(errorOf([&] { facade->DeleteEntityDef(QStringLiteral("10")); }),
              QStringLiteral("有属性属于实体,不能删除实体定义"));
    // The order matters: entity 10 can go only after its last attribute, 40, has been deleted.
    facade->DeleteAttDef(QStringLiteral("40"));
    facade->DeleteEntityDef(QStringLiteral("10"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_entity where entityid = 10")), QStringLiteral("0"));
    // Deletions raise no version.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_entity where typecurver <> '6.1'")), QStringLiteral("0"));
}

TEST_P(ASMetaSvrModelTreeTest, RoleGrantsAreReplacedByWhatRightLists) {
    PCXML doc(facade->GetRoleDefInfo(QStringLiteral("2")));
    const XMLNode root = doc.DocumentElement();
    EXPECT_EQ(attributeNames(root),
              QStringList({QStringLiteral("roleid"), QStringLiteral("packageid"), QStringLiteral("ecode"),
                           QStringLiteral("createby"), QStringLiteral("createtime"), QStringLiteral("modifyby"),
                           QStringLiteral("modifytime"), QStringLiteral("estatus"), QStringLiteral("ename")}));
    QStringList granted;
    // Collected from the envelope here and compared with the table further down, so the reading
    // and the storing of grants are checked against each other.
    const XMLNode right = root.FindNode(QStringLiteral("RIGHT"));
    for (XMLNode c = right.FirstChild(); !c.isNull(); c = c.NextSibling())
        granted << c.Attributes(QStringLiteral("ACTIONID"));
    // The order form's NEW, MODIFY and VIEW, the order list's BROWSE and the record operations but JZ, the start view's
    // DEFAULT, the order's memo setting, the posting definition's run, the customers' exchange between account
    // sets and the order's posting; the production tasks' form and their operation plan;
    // the approval opinions' three.
    EXPECT_EQ(granted,
              QStringList({QStringLiteral("4"),  QStringLiteral("5"),  QStringLiteral("7"),  QStringLiteral("8"),
                           QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("14"), QStringLiteral("15"),
                           QStringLiteral("16"), QStringLiteral("31"), QStringLiteral("32"), QStringLiteral("33"),
                           QStringLiteral("40"), QStringLiteral("41"), QStringLiteral("42"), QStringLiteral("43"),
                           QStringLiteral("44"), QStringLiteral("45"), QStringLiteral("46"), QStringLiteral("47"),
                           QStringLiteral("48"), QStringLiteral("50"), QStringLiteral("55")}));

    // Reads the grants from the table and not through the envelope. The fixed order by actionid
    // makes the list comparable, and the role ID is bound as a number.
    auto grants = [&](const QString& role) {
        QStringList ids;
        conn->RetrieveDS(QStringLiteral("select actionid from s_roleaction where roleid = ? order by actionid"),
                         {PCVariant(role.toLongLong())});
        for (ASQuery* q = conn->Query(); !q->Eof(); q->Next())
            ids << q->AsString(0);
        return ids;
    };
    // The envelope as read stores back unchanged grants.
    QString same = QStringLiteral("2");
    // The whole envelope goes back as it was read. Since a save replaces all grants by those
    // listed, a listing that left one out would lose it here.
    facade->SetRoleDefInfo(same, doc.documentText());
    EXPECT_EQ(grants(same), granted);
    EXPECT_EQ(value(QStringLiteral("select ecode from s_role where roleid = 2")), QStringLiteral("SALES"));
    const QString created = value(QStringLiteral("select createtime from s_role where roleid = 2"));
    // The first case shows that ITEM is matched without regard to case and that other elements are
    // skipped, so 1 and 2 are granted but not 9. A RIGHT without items and a missing RIGHT both
    // clear the grants. The last case leaves 6 behind, which the failure check below relies on.
    const struct {
        const char* right;
        QStringList grants;
    } cases[] = {{"<RIGHT><ITEM ACTIONID='1'/><NOTE ACTIONID='9'/><item ACTIONID='2'/></RIGHT>",
                  {QStringLiteral("1"), QStringLiteral("2")}},
                 {"<RIGHT><NOTE/></RIGHT>", {}},
                 {"", {}},
                 {"<RIGHT><ITEM ACTIONID='6'/></RIGHT>", {QStringLiteral("6")}}};
    for (const auto& c : cases) {
        QString id = QStringLiteral("2");
        facade->SetRoleDefInfo(id, QStringLiteral("<ROLE packageid='2' ecode='SALES' ename='销售' estatus='1' "
                                                  "createby='forged' createtime='2000-01-01' modifyby='forged'>%1"
                                                  "</ROLE>")
                                       .arg(QLatin1String(c.right)));
        EXPECT_EQ(id, QStringLiteral("2"));
        EXPECT_EQ(grants(id), c.grants) << c.right;
    }
    // The audit is the server's: creation kept, modification by the session's user.
    EXPECT_EQ(value(QStringLiteral("select createby || '/' || modifyby || '/' || ename from s_role where roleid = 2")),
              QStringLiteral("系统管理员/") + user + QStringLiteral("/销售"));
    EXPECT_EQ(value(QStringLiteral("select createtime from s_role where roleid = 2")), created);

    // An ITEM without ACTIONID fails and leaves the role and its grants as they were.
    QString id = QStringLiteral("2");
    // The first ITEM is valid and only the second fails, so a save that stored as it went would
    // leave action 1 granted and the code X. Grant 6 and the code SALES prove that nothing was
    // kept.
    EXPECT_EQ(errorOf([&] {
                  facade->SetRoleDefInfo(id, QStringLiteral("<ROLE ecode='X' ename='改'><RIGHT><ITEM ACTIONID='1'/>"
                                                            "<ITEM/></RIGHT></ROLE>"));
              }),
              QStringLiteral("角色权限定义错误"));
    EXPECT_EQ(grants(QStringLiteral("2")), QStringList({QStringLiteral("6")}));
    EXPECT_EQ(value(QStringLiteral("select ecode from s_role where roleid = 2")), QStringLiteral("SALES"));

    // A new role: the next number, the session's audit.
    QString fresh;
    // A new role gets its grants in the same call, although its number is assigned only during
    // that call.
    facade->SetRoleDefInfo(fresh, QStringLiteral("<ROLE packageid='3' ecode='AUDIT' createby='forged'><RIGHT>"
                                                 "<ITEM ACTIONID='1'/></RIGHT></ROLE>"));
    EXPECT_EQ(fresh, QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("select createby from s_role where roleid = 3")), user);
    EXPECT_EQ(grants(fresh), QStringList({QStringLiteral("1")}));

    // Deleting takes the grants along; an ID without row is no error.
    facade->DeleteRoleDef(fresh);
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_role where roleid = 3")), QStringLiteral("0"));
    EXPECT_EQ(grants(fresh), QStringList());
    // Deleting is the lenient verb: a second deletion passes silently, whereas reading or saving
    // the same absent ID is refused.
    EXPECT_EQ(errorOf([&] { facade->DeleteRoleDef(QStringLiteral("3")); }), QString());
    EXPECT_EQ(errorOf([&] { facade->GetRoleDefInfo(QStringLiteral("3")); }), QStringLiteral("无此实体定义记录"));
    QString missing = QStringLiteral("3");
    EXPECT_EQ(errorOf([&] { facade->SetRoleDefInfo(missing, QStringLiteral("<ROLE/>")); }),
              QStringLiteral("无此实体定义记录"));
}

TEST_P(ASMetaSvrModelTreeTest, WritingTheTreeNeedsTheAdministrativeRight) {
    // From here on the facade acts for a user without the administrative right, while the checks
    // through conn are not subject to rights.
    actAs(QStringLiteral("zhangsan"), QStringLiteral("2"));
    const QString envelope = QStringLiteral("<ROLE ecode='X'><RIGHT><ITEM ACTIONID='1'/></RIGHT></ROLE>");
    // Wrapping the calls in std::function puts verbs with different signatures into one table.
    // Each must answer with the same message whatever its envelope or target.
    const std::function<void()> verbs[] = {
        [&] {
            QString id;
            facade->SetEntityDefInfo(id, QStringLiteral("<ENTITY ecode='X'/>"));
        },
        [&] { facade->DeleteEntityDef(QStringLiteral("0")); },
        [&] {
            QString id;
            facade->SetPackageDefInfo(id, QStringLiteral("<PACKAGE ecode='X'/>"));
        },
        [&] { facade->DeletePackageDef(QStringLiteral("1")); },
        [&] {
            // Names an existing role on purpose: had the save gone through, its 23 grants would
            // have shrunk to the single one in the envelope.
            QString id = QStringLiteral("2");
            facade->SetRoleDefInfo(id, envelope);
        },
        [&] { facade->DeleteRoleDef(QStringLiteral("2")); },
    };
    for (const auto& verb : verbs)
        EXPECT_EQ(errorOf(verb), QStringLiteral("无权限执行此命令"));
    // 23 is the number of grants listed for role 2 in the role test, so neither the save nor the
    // deletion has touched them.
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_roleaction where roleid = 2")), QStringLiteral("23"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_package")), QStringLiteral("3"));
    // Reading the tree stays open to every user.
    EXPECT_EQ(errorOf([&] { facade->GetRoleDefInfo(QStringLiteral("2")); }), QString());
}

// Runs every test above once for each engine in QV_ENGINES. Without this line the parameterised
// tests would be defined but have no instance to run.
INSTANTIATE_TEST_SUITE_P(Engines, ASMetaSvrModelTreeTest, QV_ENGINES);
