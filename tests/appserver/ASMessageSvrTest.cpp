// Messages: adapters and their items, the message service's GENERATOR tree and modes, and the
// message manager, first on definitions given as text, then on the sample enterprise on SQLite
// and PostgreSQL through the invoker: auditing an order writes its message and advances its flow.
#include "SampleFacade.h"
#include "ServiceTestWorld.h"
#include "tests/TestErrors.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/data/ASMessageAdapter.h"
#include "appserver/db/ASQuery.h"
#include "appserver/edit/ASEditSvr.h"
#include "appserver/message/ASMessageAdapterItems.h"
#include "appserver/message/ASMessageMngrSvr.h"
#include "appserver/message/ASMessageSvr.h"
#include "appserver/workflow/ASWfEvent.h"
#include "appserver/workflow/ASWfManager.h"
#include "core/base/PCCommand.h"
#include "core/base/PCResult.h"
#include "core/base/PCVariantList.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/meta/PCAttributeDef.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVTable.h"

// ---------------------------------------------------------------------------------------------
// Definitions given as text.

class ASMessageDefinitionTest : public ServiceTestWorld {
protected:
    void SetUp() override {
        ServiceTestWorld::SetUp();
        previousHook = globleVariableGetAttDef.get();
        // Definition lookups go to this fixture's enterprise. The lambda captures the fixture, so
        // TearDown has to put the earlier hook back before the object is gone.
        globleVariableGetAttDef = [this](const QString& eri) { return ent->getAttDef(eri); };
        connection->ExeSQL(QStringLiteral("create table t_doc (docid integer primary key, code varchar(20), qty "
                                          "integer)"));
        // The quantities matter: the row of code A has qty 0, which makes a bare qty condition
        // false, while code B finds exactly one row, docid 2.
        connection->ExeSQL(QStringLiteral("insert into t_doc values (1, 'A', 0)"));
        connection->ExeSQL(QStringLiteral("insert into t_doc values (2, 'B', 5)"));
    }
    void TearDown() override { globleVariableGetAttDef = previousHook; }

    // ENT.DOC with the data sets R and S (the docs of a code), both under the
    // alias DEFAULT, and the attributes given.
    void define(const QString& attributes) {
        // The given attributes replace the %1 marker at the end of the entity. R takes its
        // parameter as code and S takes it as other, so a test can tell which id parameter name a
        // nested data set really uses.
        ent->addEntity(
            QStringLiteral("ENT.DOC"),
            QStringLiteral("<ENTITY CODE='DOC'><ATTRIBUTE CODE='R' TYPE='DS'><RETRIEVE><SQL>select docid, code, qty "
                           "from t_doc where code = :code order by docid</SQL><IDCOLS>docid</IDCOLS><COLUMNS>"
                           "<COL CODE='docid' DBNAME='t_doc.docid' DATATYPE='3'/><COL CODE='code' "
                           "DBNAME='t_doc.code' DATATYPE='1'/><COL CODE='qty' DBNAME='t_doc.qty' DATATYPE='3'/>"
                           "</COLUMNS><PARAMS><PARAM CODE='code' DATATYPE='1'/></PARAMS></RETRIEVE><ALIASES>"
                           "<ALIAS CODE='DEFAULT'/></ALIASES></ATTRIBUTE><ATTRIBUTE CODE='S' TYPE='DS'><RETRIEVE>"
                           "<SQL>select docid from t_doc where code = :other</SQL><COLUMNS><COL CODE='docid' "
                           "DBNAME='t_doc.docid' DATATYPE='3'/></COLUMNS><PARAMS><PARAM CODE='other' "
                           "DATATYPE='1'/></PARAMS></RETRIEVE><ALIASES><ALIAS CODE='DEFAULT'/></ALIASES>"
                           "</ATTRIBUTE>%1</ENTITY>")
                .arg(attributes));
    }
    // The parsed document is held by the fixture, so the element handed to the adapter outlives
    // this function. A further call replaces that document.
    std::unique_ptr<ASMessageAdapter> adapter(const QString& xml) {
        doc = std::make_unique<PCXML>(xml);
        return std::make_unique<ASMessageAdapter>(connection.get(), QStringLiteral("ENT.DOC.R"),
                                                  doc->DocumentElement());
    }

    PCGetAttDefFunc previousHook;
    std::unique_ptr<PCXML> doc;
};

// An adapter works in the batch context of the service it runs for: its data set and the workflow
// events it raises are handed that context, whatever the connection's own batch holds; an adapter
// handed none works in the connection's.
TEST_F(ASMessageDefinitionTest, AnAdapterHandsItsBatchContextToItsDataSetAndEvents) {
    define(QString());
    // The sessions differ only in their user code, which is how the test recognises the context an
    // event has ended up with.
    auto session = [](const char* user) {
        return std::make_shared<PCLoginSession>(QStringLiteral("ENT"), QStringLiteral("S1"), QStringLiteral("1"),
                                                QString::fromUtf8(user), QString(), QString(), QString(), QString(),
                                                QString(), 0.0, 0.0, QString(), QString(), QString());
    };
    // A second connection on a database file of its own yields a batch context distinct from that
    // of the main connection.
    ASDBConnection other(ent, QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("o.db")), 0,
                         0);
    ASBatchContext& handed = ASBatchContext::of(&other);
    handed.setSession(session("handed"));
    ASBatchContext& own = ASBatchContext::of(connection.get());
    own.setSession(session("own"));
    doc = std::make_unique<PCXML>(QStringLiteral("<ADAPTER DSERI='.DOC.R' PARAMNAME='code'/>"));
    // The member given is what the constructor receives, and context is the one that must be in
    // use afterwards.
    const struct {
        const char* name;
        ASBatchContext* given;
        ASBatchContext* context;
        const char* user;
    } cases[] = {
        {"handed", &handed, &handed, "handed"},
        {"none", nullptr, &own, "own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASMessageAdapter a(connection.get(), QStringLiteral("ENT.DOC.R"), doc->DocumentElement(), c.given);
        // The getter returns exactly what was handed in, null included. The fallback to the
        // connection's context happens in the data set and in the event, which is why both are
        // checked separately.
        EXPECT_EQ(a.getBatchContext(), c.given);
        // Addresses are compared, because sharing the one context object is the point; an equal
        // copy would not do.
        EXPECT_EQ(&a.getDataSet()->batchContext(), c.context);
        ASWfEntityEvent event(connection.get(), a.getDataSet(), QStringLiteral("DOC"), QStringLiteral("DONE"),
                              a.getBatchContext());
        EXPECT_EQ(&event.batchContext(), c.context);
        ASSERT_TRUE(event.batchSession());
        EXPECT_EQ(event.batchSession()->getUserCode(), QString::fromUtf8(c.user));
    }
}

TEST_F(ASMessageDefinitionTest, AdapterItemsAreReadByKind) {
    define(QString());
    auto a = adapter(QStringLiteral(
        "<ADAPTER CODE=' A ' DSERI='.DOC.R' DSALIAS='DEFAULT' PARAMNAME=' code '><item IDEXP='docid'/>"
        "<OTHER IDEXP='docid'/><Item SERVICEERI='  ' IDEXP='docid' EVENT=' Done ' ENTITY=''><PARAM CODE='a' "
        "VALUE='1'/><PARAM CODE='b' VALUE=' '/><param CODE='a' VALUE='2'/><PARAM CODE='' VALUE='3'/><PARAM CODE='A' "
        "VALUE='4'/></Item>"
        "<ITEM SERVICEERI='.DOC.MSG' IDEXP='docid' MESSAGEUPDATECONDITION=' qty > 0 '/>"
        "<ITEM SERVICEERI='X.Y.Z' IDEXP='docid' OPERATION=' uc '/></ADAPTER>"));
    // Five children give four items: the element name ITEM counts in any letter case and OTHER is
    // skipped. A missing or blank SERVICEERI makes an event item, any other value a notify item.
    ASSERT_EQ(a->getItemCount(), 4);
    auto* plain = dynamic_cast<ASMessageAdapterItemEvent*>(a->getItem(0));
    ASSERT_NE(plain, nullptr);
    // With no ENTITY, or an empty one, the item takes the entity from the data set's ERI, here DOC
    // out of ENT.DOC.R.
    EXPECT_EQ(plain->getEntity(), QStringLiteral("DOC"));
    auto* event = dynamic_cast<ASMessageAdapterItemEvent*>(a->getItem(1));
    ASSERT_NE(event, nullptr);
    // The event name keeps its blanks, unlike the adapter's conditions and operations, which are
    // trimmed.
    EXPECT_EQ(event->getEvent(), QStringLiteral(" Done "));
    // Five PARAM children leave one parameter. The blank value of b and the empty code are
    // dropped, and a ends with the value 4 that was given under A.
    ASSERT_EQ(event->getParams().size(), 1u);
    // A repeated code, in any letter case, replaces the earlier value.
    EXPECT_EQ(event->getParams()[0].second, QStringLiteral("4"));
    auto* notify = dynamic_cast<ASMessageAdapterItemNotify*>(a->getItem(2));
    ASSERT_NE(notify, nullptr);
    EXPECT_EQ(notify->getServiceERI(), QStringLiteral("ENT.DOC.MSG"));
    // An item without OPERATION creates messages, mode C. A given operation is trimmed but keeps
    // its letter case, as uc shows below.
    EXPECT_EQ(notify->getOperation(), QStringLiteral("C"));
    EXPECT_EQ(notify->getUpdateCondition(), QStringLiteral("qty > 0"));
    EXPECT_EQ(static_cast<ASMessageAdapterItemNotify*>(a->getItem(3))->getOperation(), QStringLiteral("uc"));

    // Without items the adapter still reads its data set, and makes nothing.
    auto empty = adapter(QStringLiteral("<ADAPTER DSERI='.DOC.R' DSALIAS='DEFAULT' PARAMNAME='code'/>"));
    // The result counts what the items made, so it is 0 here although the row of code A was read.
    EXPECT_EQ(empty->GenerateMessage(QStringLiteral("A")), 0);
    EXPECT_EQ(empty->getDataSet()->getClientDS()->recordCount(), 1);

    // The first definition lacks PARAMNAME, and the error quotes the whole element as it is
    // serialised again, hence the double quotes. The second has a blank IDEXP, which gets a
    // message of its own.
    EXPECT_EQ(errorText([&] { adapter(QStringLiteral("<ADAPTER DSERI='.DOC.R'><ITEM IDEXP='docid'/></ADAPTER>")); }),
              QStringLiteral("{错误元数据定义}<ADAPTER DSERI=\".DOC.R\"><ITEM IDEXP=\"docid\"/></ADAPTER>"));
    EXPECT_EQ(errorText([&] {
                  adapter(QStringLiteral("<ADAPTER DSERI='.DOC.R' PARAMNAME='code'><ITEM IDEXP=' '/></ADAPTER>"));
              }),
              QStringLiteral("Adpater 必须指定IDEXP 属性"));
}

TEST_F(ASMessageDefinitionTest, ConditionsAreTruthValues) {
    define(QString());
    ASDataSetSvr svr(connection.get(), QStringLiteral("ENT.DOC.R"));
    // The parameter must be set before Retrieve(), because the conditions are evaluated on the
    // record it loads: docid 1 with qty 0.
    ASDataSetSvr::ParamsOf(svr.getDataSet())->SetParams(QStringLiteral("code"), QStringLiteral("A"));
    svr.Retrieve();
    struct Case {
        const char* condition;
        bool holds;
    };
    // An empty condition holds, while the expression '' evaluates to empty text and does not.
    // Numbers hold when they are not zero, so qty is false and qty + 3 is true. Text holds for
    // 'TRUE' and '1', but not for 'false' or '0'.
    const Case cases[] = {
        {"", true},     {"1", true},       {"0", false},         {"2 > 1", true},    {"2 < 1", false},
        {"qty", false}, {"qty + 3", true}, {"'TRUE'", true},     {"'false'", false}, {"'1'", true},
        {"'0'", false}, {"''", false},     {"docid == 1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ASMessageAdapter::ConditionHolds(&svr, QString::fromUtf8(c.condition)), c.holds) << c.condition;
}

TEST_F(ASMessageDefinitionTest, MessageAndManagerDefinitionsAreChecked) {
    // The two managers differ only in the ACTION value. The blank one makes NOMNGR invalid, and a
    // message service naming it fails with the manager's ERI in the error, not with its own.
    const QString manager =
        QStringLiteral("<ATTRIBUTE CODE='MNGR' TYPE='PS'><MANAGER EDITOR='.DOC.EDIT' ACTION='SAVE' EXECUTIONDS='E' "
                       "BROWSEDS='.DOC.R' BROWSEDSALIAS='DEFAULT' TYPEPARAM='code' TRANPARAM='code'/></ATTRIBUTE>"
                       "<ATTRIBUTE CODE='NOMNGR' TYPE='PS'><MANAGER EDITOR='.DOC.EDIT' ACTION=' ' EXECUTIONDS='E' "
                       "BROWSEDS='.DOC.R' BROWSEDSALIAS='DEFAULT' TYPEPARAM='code' TRANPARAM='code'/></ATTRIBUTE>");
    // The generator mixes what the reader must cope with: blanks around a flag, an unknown element
    // x, a lower-case dataset element and two levels of nesting. M has no IDPARAMNAME and must
    // take one from its parent.
    const QString gen = QStringLiteral(
        "<GENERATOR><DATASET ERI='.DOC.R' ALIAS='DEFAULT' CODE='H'><FIELD CODE='a' VALUEEXP='code'/><FIELD CODE='b' "
        "VALUEEXP='qty' CREATE=' false ' UPDATE='true'/><x/><FIELD CODE='c' VALUEEXP='1' UPDATE='yes'/><dataset "
        "ERI='.DOC.S' ALIAS='DEFAULT' CODE='L' IDPARAMNAME='other'><DATASET ERI='.DOC.S' ALIAS='DEFAULT' "
        "CODE='M'/></dataset></DATASET></GENERATOR>");
    // The message texts leave their MESSAGE element open, because the loop below appends the
    // closing tags. An empty error means that the definition must be accepted.
    struct Case {
        const char* code;
        QString message;
        const char* error;
    };
    const Case cases[] = {
        {"GOOD", QStringLiteral("<MESSAGE TYPE='T' NAME='N' IDPARAMNAME='code' SERVICE='.DOC.MNGR'>") + gen, ""},
        {"NOTYPE", QStringLiteral("<MESSAGE TYPE=' ' NAME='N' IDPARAMNAME='code' SERVICE='.DOC.MNGR'>") + gen,
         "{错误属性定义}ENT.DOC.NOTYPE"},
        {"NOGEN", QStringLiteral("<MESSAGE TYPE='T' NAME='N' SERVICE='.DOC.MNGR'><GENERATOR/>"),
         "{错误属性定义}ENT.DOC.NOGEN"},
        {"NOID", QStringLiteral("<MESSAGE TYPE='T' NAME='N' SERVICE='.DOC.MNGR'>") + gen, "{错误属性定义}ENT.DOC.NOID"},
        {"BADMNGR", QStringLiteral("<MESSAGE TYPE='T' NAME='N' IDPARAMNAME='code' SERVICE='.DOC.NOMNGR'>") + gen,
         "{错误元数据定义}ENT.DOC.NOMNGR"},
    };
    QString attributes = manager;
    for (const Case& c : cases)
        attributes += QStringLiteral("<ATTRIBUTE CODE='%1' TYPE='PS'>%2</MESSAGE></ATTRIBUTE>")
                          .arg(QLatin1String(c.code), c.message);
    // All the attributes have to be defined before the first service is constructed, since each
    // message names a manager in the same entity.
    define(attributes);
    for (const Case& c : cases) {
        const QString error =
            errorOf([&] { ASMessageSvr svc(connection.get(), QStringLiteral("ENT.DOC.") + QLatin1String(c.code)); });
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.code;
    }

    // The tree: nested data sets inherit the id parameter code of their parent; FIELD flags.
    ASMessageSvr svc(connection.get(), QStringLiteral("ENT.DOC.GOOD"));
    ASMessageSvrDataSet* root = svc.getMessageDataSet();
    EXPECT_EQ(root->getIDParamName(), QStringLiteral("code"));
    ASSERT_EQ(root->getNestedCount(), 1);
    EXPECT_EQ(root->getNested(0)->getTargetCode(), QStringLiteral("L"));
    EXPECT_EQ(root->getNested(0)->getIDParamName(), QStringLiteral("other"));
    // M inherits from its direct parent L, so the name is other and not the root's code.
    EXPECT_EQ(root->getNested(0)->getNested(0)->getIDParamName(), QStringLiteral("other"));
    ASSERT_EQ(root->getFieldCount(), 3);
    // Without flags a field is written on creation only, as field a shows. Field b turns both
    // defaults round, and for field c the value yes does not count as true.
    const bool flags[][2] = {{true, false}, {false, true}, {true, false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(root->getField(i)->Create, flags[i][0]) << i;
        EXPECT_EQ(root->getField(i)->Update, flags[i][1]) << i;
    }
    // Without source records nothing is looked at, not even the mode.
    EXPECT_EQ(svc.generateMessage(QStringLiteral("nothing"), QStringLiteral("bad"), QString()), 0);
    // One call loads the whole tree with the same id. The value B reaches the nested data set
    // under its own parameter other and finds docid 2 there.
    ASSERT_EQ(root->Retrieve(QStringLiteral("B")), 1);
    EXPECT_EQ(root->getNested(0)->getSourceDataSet()->getClientDS()->recordCount(), 1);

    ASMessageMngrSvr mngr(connection.get(), QStringLiteral("ENT.DOC.MNGR"));
    PCCommand other(QStringLiteral("ENT.DOC.MNGR"), QString(), QStringLiteral("updateStatus"));
    PCResult result(nullptr, &other);
    EXPECT_EQ(errorText([&] { mngr.DoCommand(&other, &result); }), QStringLiteral("{不支持的命令}updateStatus"));
}

// ---------------------------------------------------------------------------------------------
// The sample enterprise on both engines.

class ASMessageSample : public SampleDataTest {
protected:
    QString value(const QString& sql, const ASParams& params = {}) { return conn->GetValue(sql, params).trimmed(); }
    // Values of a statement's first column joined by "~".
    QString column(const QString& sql, const ASParams& params = {}) {
        // The caller's statement needs an ORDER BY whenever it can return several rows, because
        // the joined text is compared literally. No rows give an empty text.
        ASQuery q(conn.get());
        q.SQL = sql;
        q.Params = params;
        q.Open();
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.AsString(0).trimmed();
        return out.join(QLatin1Char('~'));
    }
    // The default status 7 audits the orders, and passing 1 takes the audit back. The return value
    // is the text of the ids that were handled.
    QString audit(const QString& ids, const char* status = "7") {
        return facade->SetStatusOfIDs(orderData, ids, QLatin1String(status), QStringLiteral("FALSE"));
    }
    QString messagesOf(const QString& orderID) {
        return column(QStringLiteral("select messageid from s_message where messagetype = 'ORDERAUDIT' and tranid = "
                                     "? order by messageid"),
                      {PCVariant(orderID)});
    }
    QString rowsOf(const QString& messageID) {
        // The message id arrives as text and is bound as a number. Text that is no single number,
        // such as two ids joined by "~", converts to 0, so callers first make sure that they hold
        // one id.
        return column(QStringLiteral("select employeeid from s_messageemployee where messageid = ? order by "
                                     "employeeid"),
                      {PCVariant(messageID.toLongLong())});
    }
    // Starts the sample flow for the order, as saving it would.
    void startFlow(const QString& orderID) {
        // The event has no data set, so the order id travels only in the parameter ORDER. Firing
        // it straight at the dispatcher starts the flow without changing the order itself.
        ASWfEntityEvent event(conn.get(), nullptr, QStringLiteral("ORDER"), QStringLiteral("SAVE"));
        event.getParams()->setValue(QStringLiteral("ORDER"), PCVariant(orderID));
        demo->getWfManager()->getDispather()->fireEvent(&event);
    }
    QString flowStatus(const QString& orderID) {
        // The aggregate returns one row even when the order has no flow instance, so a missing
        // flow shows up as a value that differs from the expected status.
        return value(QStringLiteral("select max(wfstatus) from s_wfFlowInst where flowid = 1 and tranid = ?"),
                     {PCVariant(orderID)});
    }

    const QString orderData = QStringLiteral("QVDEMO.ORDER.DATA");
    const QString mngr = QStringLiteral("QVDEMO.MESSAGE.MNGR");
};

TEST_P(ASMessageSample, AuditingAnOrderWritesItsMessageAndAdvancesItsFlow) {
    startFlow(QStringLiteral("2"));
    // Status 1 is the started flow and 4, checked further down, the completed one. The order has
    // to have a running flow first, or the audit would have nothing to advance.
    EXPECT_EQ(flowStatus(QStringLiteral("2")), QStringLiteral("1"));
    EXPECT_EQ(audit(QStringLiteral("2")), QStringLiteral("2"));
    const QString message = messagesOf(QStringLiteral("2"));
    // The later steps all use this id, so the test stops here if no message was written. The next
    // check makes sure that there is only one.
    ASSERT_FALSE(message.isEmpty());
    EXPECT_FALSE(message.contains(QLatin1Char('~')));
    // The sales role's users (two salesmen, the bookkeeper, the planner and the order clerk) named by the generator's
    // nested data set, each with a row of his own.
    EXPECT_EQ(rowsOf(message), QStringLiteral("2~3~20~21~22"));
    EXPECT_EQ(
        value(QStringLiteral("select title from s_message where messageid = ?"), {PCVariant(message.toLongLong())}),
        QStringLiteral("订单SO202401-0002已审核"));
    EXPECT_EQ(
        value(QStringLiteral("select createby from s_message where messageid = ?"), {PCVariant(message.toLongLong())}),
        QStringLiteral("系统管理员"));
    // et:ORDER/AUDIT completed the task, and with it the flow.
    EXPECT_EQ(flowStatus(QStringLiteral("2")), QStringLiteral("4"));

    // Auditing again after an un-audit (mode UC) updates that message from the changed order.
    conn->ExeSQL(QStringLiteral("update t_order set ecode = 'SO-X' where orderid = 2"));
    EXPECT_EQ(audit(QStringLiteral("2"), "1"), QStringLiteral("2"));
    EXPECT_EQ(audit(QStringLiteral("2")), QStringLiteral("2"));
    // The same message id shows that the second audit updated the message and did not add another.
    // The recipients are not doubled either.
    EXPECT_EQ(messagesOf(QStringLiteral("2")), message);
    EXPECT_EQ(rowsOf(message), QStringLiteral("2~3~20~21~22"));
    EXPECT_EQ(value(QStringLiteral("select title || '|' || content from s_message where messageid = ?"),
                    {PCVariant(message.toLongLong())}),
              QStringLiteral("订单SO-X已审核|订单SO-X等待处理"));
}

TEST_P(ASMessageSample, AFailingMessageOrEventRollsTheAuditBack) {
    struct Case {
        const char* table;
        const char* away;
    };
    // Renaming a table away makes the statements on it fail. The first case breaks the writing of
    // the message's recipients, the second the workflow event that completes the task.
    const Case cases[] = {{"s_messageemployee", "t_away1"}, {"s_wfFlowInst", "t_away2"}};
    for (const Case& c : cases) {
        conn->ExeSQL(QStringLiteral("alter table %1 rename to %2").arg(QLatin1String(c.table), QLatin1String(c.away)));
        // Any error will do, since errorText() returns "<no error>" when nothing is raised.
        EXPECT_NE(errorText([&] { audit(QStringLiteral("3")); }), QStringLiteral("<no error>")) << c.table;
        // The table must get its name back before the checks below, which count its rows. The
        // markers are swapped here, so the same arguments rename in the opposite direction.
        conn->ExeSQL(QStringLiteral("alter table %2 rename to %1").arg(QLatin1String(c.table), QLatin1String(c.away)));
        // The order still has its status from before the audit. Together with the empty tables
        // this shows that order, message and recipients share one transaction, and it gives the
        // next case a clean start.
        EXPECT_EQ(value(QStringLiteral("select estatus from t_order where orderid = 3")), QStringLiteral("1"))
            << c.table;
        EXPECT_EQ(value(QStringLiteral("select count(*) from s_message")), QStringLiteral("0")) << c.table;
        EXPECT_EQ(value(QStringLiteral("select count(*) from s_messageemployee")), QStringLiteral("0")) << c.table;
    }
}

TEST_P(ASMessageSample, ModesCreateOrUpdateAsTheyAreMeant) {
    ASMessageSvr svc(conn.get(), QStringLiteral("QVDEMO.ORDER.AUDITMSG"));
    struct Case {
        const char* order;
        const char* mode;
        int result;
        int messages;
    };
    // Each target record counts: a new message is its header; an update counts the header too.
    const Case cases[] = {
        {"2", " u ", 0, 0}, {"2", "cn", 1, 1}, {"2", "CN", 0, 1}, {"2", "U", 1, 1},
        {"2", "uc", 1, 1},  {"3", "UC", 1, 1}, {"3", "c", 1, 2},  {"99", "bad", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(svc.generateMessage(QLatin1String(c.order), QLatin1String(c.mode), QString()), c.result)
            << c.order << c.mode;
        // Empty parts are skipped because splitting an empty text would otherwise count as one
        // message.
        EXPECT_EQ(messagesOf(QLatin1String(c.order)).split(QLatin1Char('~'), Qt::SkipEmptyParts).size(), c.messages)
            << c.order << c.mode;
    }
    // The same kind of invalid mode does raise here, because order 2 has a source record.
    EXPECT_EQ(errorText([&] { svc.generateMessage(QStringLiteral("2"), QStringLiteral("X"), QString()); }),
              QStringLiteral("{错误消息操作类型}X"));
    // The update condition picks the messages to update; the others stay as they were.
    conn->ExeSQL(QStringLiteral("update t_order set ecode = 'NEW' where orderid = 3"));
    // The cases above left order 3 with two messages. The condition names the id of the later one,
    // so the result is 1 and the earlier message keeps its old title.
    const QStringList three = messagesOf(QStringLiteral("3")).split(QLatin1Char('~'));
    EXPECT_EQ(svc.generateMessage(QStringLiteral("3"), QStringLiteral("U"), QStringLiteral("messageid == ") + three[1]),
              1);
    EXPECT_EQ(column(QStringLiteral("select title from s_message where tranid = '3' order by messageid")),
              QStringLiteral("订单SO202401-0003已审核~订单NEW已审核"));
}

TEST_P(ASMessageSample, EmployeesSetTheStatusOfTheirOwnRowsOnly) {
    ASMessageSvr svc(conn.get(), QStringLiteral("QVDEMO.ORDER.AUDITMSG"));
    // Two messages give every recipient two rows, one for each order. That leaves employee 2 with
    // rows to change and employee 3 with rows that must not change.
    svc.generateMessage(QStringLiteral("2"), QStringLiteral("C"), QString());
    svc.generateMessage(QStringLiteral("3"), QStringLiteral("C"), QString());
    auto rowIDs = [&](const char* employee) {
        return column(QStringLiteral("select messageemployeeid from s_messageemployee where employeeid = ") +
                      QLatin1String(employee) + QStringLiteral(" order by messageemployeeid"));
    };
    const QString zhangsan = rowIDs("2");
    const QString lisi = rowIDs("3");
    ASSERT_EQ(zhangsan.count(QLatin1Char('~')), 1);
    // The time is reduced to none or set, so the snapshot does not depend on the clock. It covers
    // all employees in a fixed order and is compared after each refused command.
    auto states = [&] {
        return column(QStringLiteral("select estatus || ':' || case when trantime is null then 'none' else 'set' end "
                                     "from s_messageemployee order by messageemployeeid"));
    };
    const QString before = states();

    QString properties;
    // The facade acts for the user who logged in last, and ownership of the rows is judged by that
    // user.
    facade->Login(QStringLiteral("zhangsan"), QStringLiteral("1234"), properties);
    // Another's row, an unknown row and a row that is no number are all the same missing row; the
    // ids before them are rolled back with the command.
    for (const QString& ids : {zhangsan.section('~', 0, 0) + '~' + lisi.section('~', 0, 0), QStringLiteral("999"),
                               QStringLiteral("1 or 1=1")}) {
        EXPECT_EQ(errorText([&] { facade->updateEmployeeMessageStatus(mngr, ids, QStringLiteral("2")); }),
                  QStringLiteral("{无法获得执行消息对应的消息ID}"))
            << s(ids);
        EXPECT_EQ(states(), before) << s(ids);
    }
    // Both ids go in one command, joined by "~". Each row gets the new status and also its time.
    facade->updateEmployeeMessageStatus(mngr, zhangsan, QStringLiteral("2"));
    EXPECT_EQ(column(QStringLiteral("select estatus from s_messageemployee where employeeid = 2")),
              QStringLiteral("2~2"));
    EXPECT_EQ(column(QStringLiteral("select count(*) from s_messageemployee where employeeid = 2 and trantime is not "
                                    "null")),
              QStringLiteral("2"));
    EXPECT_EQ(column(QStringLiteral("select count(*) from s_messageemployee where employeeid <> 2 and (trantime is "
                                    "not null or estatus <> '1')")),
              QStringLiteral("0"));

    // The administrator reaches any row; the verb is matched trimmed and in any case.
    facade->Login(QStringLiteral("admin"), QStringLiteral("admin"), properties);
    // The second of employee 3's ids is used, so the first row keeps status 1 and the result reads
    // 1~9.
    facade->updateEmployeeMessageStatus(mngr, lisi.section('~', 1, 1), QStringLiteral("9"));
    EXPECT_EQ(column(QStringLiteral("select estatus from s_messageemployee where employeeid = 3 order by "
                                    "messageemployeeid")),
              QStringLiteral("1~9"));
    // The command is handed straight to the service, so that the test chooses the spelling of the
    // verb itself.
    ASMessageMngrSvr svr(conn.get(), mngr);
    PCCommand command(mngr, QString(), QStringLiteral(" UPDATEEMPLOYEEMESSAGESTATUS "));
    command.SetParams(QStringLiteral("asID"), lisi.section('~', 0, 0));
    command.SetParams(QStringLiteral("asMessageStatus"), QStringLiteral("5"));
    PCResult result(nullptr, &command);
    svr.DoCommand(&command, &result);
    EXPECT_EQ(column(QStringLiteral("select estatus from s_messageemployee where employeeid = 3 order by "
                                    "messageemployeeid")),
              QStringLiteral("5~9"));
}

TEST_P(ASMessageSample, ARetrieveAdapterWritesOneMessagePerRow) {
    // The orders' browse list gets an after-retrieve adapter whose item notifies for each order.
    conn->ExeSQL(QStringLiteral("update s_attribute set attributedef = replace(attributedef, '</RETRIEVE>', "
                                "'</RETRIEVE><ADAPTER CODE=\"SEEN\" DSERI=\".ORDER.MSGHEAD\" DSALIAS=\"DEFAULT\" "
                                "PARAMNAME=\"orderid\" IDEXP=\"orderid\"><ITEM SERVICEERI=\".ORDER.AUDITMSG\" "
                                "IDEXP=\"orderid\" CONDITION=\"orderid &gt; 1\"/></ADAPTER>') where attributeid = 6"));
    ASDataSetSvr browse(conn.get(), QStringLiteral("QVDEMO.ORDER.BROWSEDS"));
    ASDataSetSvr::ParamsOf(browse.getDataSet())->SetAliasCode(QStringLiteral("DEFAULT"));
    browse.Retrieve();
    // The retrieve alone wrote the messages. The condition orderid > 1 keeps order 1 out, so only
    // orders 2 and 3 appear.
    EXPECT_EQ(column(QStringLiteral("select tranid from s_message order by tranid")), QStringLiteral("2~3"));
}

// Runs each TEST_P of ASMessageSample once for every engine in QV_ENGINES; without an
// instantiation the bodies would not run at all.
INSTANTIATE_TEST_SUITE_P(Engines, ASMessageSample, QV_ENGINES);
