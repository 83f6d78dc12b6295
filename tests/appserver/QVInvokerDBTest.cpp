/*
 * Sends batches of commands as text through an enterprise's invoker on each test engine and checks
 * both the answer and the rows left in t_inv. The fixture registers one small service under two
 * names, makes the table and adds an enterprise with its sessions to a test marketplace. A test
 * builds the request with batch(), passes it to run(), which turns an exception into its message,
 * and parses the answer text with PCResults. Committed effects are counted by rows() outside the
 * batch's connection. The service's counters are static, so tests and threads share them. The
 * deploy test at the end builds invokers straight from deploy text and needs no engine.
 */
#include "ScopedServiceFactory.h"
#include "TestDatabases.h"
#include "TestEnterprise.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCException.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/base/XMLNode.h"
#include "core/script/PCScripts.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVSettings.h"

#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Works on the test table t_inv through the connection it was made on.
class InvokerTestService : public ASService {
public:
    // Constructor and destructor keep the number of living services, so a test can tell that a
    // finished batch or an ended connection destroyed its services: the count is then back at 0.
    InvokerTestService(ASDBConnection* connection, const QString& eri) : ASService(connection, eri) { ++alive; }
    ~InvokerTestService() override { --alive; }
    // Changed by the invoker's threads at once.
    static inline std::atomic<int> alive{0};
    // Counts the commands that reached a service, over all instances. Nothing lowers it again, so
    // a test that compares it sets it to 0 first.
    static inline std::atomic<int> runs{0};

    // Chooses the behaviour by the command's verb. The count rises before the verb is looked at,
    // so a failing command is counted too. A verb without a branch, such as loadFile or GetData,
    // does nothing and succeeds, which lets the login cases test only whether the command was let
    // through.
    void ExeCommand() override {
        ++runs;
        PCCommand* c = curCommand_;
        if (c->isSameVerb(QStringLiteral("Insert"))) {
            // The value is bound as a parameter, not put into the statement, so a text with quotes
            // and semicolons is stored as it stands.
            dbConnection_->ExeSQL(QStringLiteral("insert into t_inv(v) values (?)"),
                                  {c->GetParams(QStringLiteral("asValue"))});
        } else if (c->isSameVerb(QStringLiteral("Fail"))) {
            // Added before the throw so that the failed result must carry two messages in order:
            // the service's own, then the text of the exception.
            curResult_->MessageList->Add(QStringLiteral("服务自己的消息"));
            throw PCException(etError, QString(), QStringLiteral("InvokerTestService"),
                              QStringLiteral("第二条命令失败"));
        } else if (c->isSameVerb(QStringLiteral("Read"))) {
            // Reads on the batch's own connection, so a Read that follows an Insert in the same
            // batch finds the row before the batch has ended.
            curResult_->ReturnValue = dbConnection_->GetValue(QStringLiteral("select v from t_inv where v = ?"),
                                                              {c->GetParams(QStringLiteral("asValue"))});
        } else if (c->isSameVerb(QStringLiteral("Login")) || c->isSameVerb(QStringLiteral("Echo"))) {
            // Returns the identity the command carries when it reaches the service, so a test can
            // compare it with what the client wrote into the batch.
            curResult_->SetValues(QStringLiteral("USERID"), c->GetUserID());
            curResult_->SetValues(QStringLiteral("USERCODE"), c->GetUserCode());
            curResult_->SetValues(QStringLiteral("USERNAME"), c->GetUserName());
            curResult_->SetValues(QStringLiteral("HOSTNAME"), c->HHostName());
            curResult_->SetValues(QStringLiteral("DEBUG"),
                                  dbConnection_->IsDebug ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (c->isSameVerb(QStringLiteral("getMetaDirByCache"))) {
            // The batch's session as services read it and as scripts read it ("DB.Session").
            const PCLoginSession* session = ASBatchContext::sessionOf(dbConnection_).get();
            // No session is answered as an empty code, as in the script below, so one expected
            // value serves for both.
            curResult_->SetValues(QStringLiteral("SERVICE"), session ? session->getUserCode() : QString());
            std::unique_ptr<PCScripts> script(
                ASBatchContext::of(dbConnection_).CreateScript(QStringLiteral("ENT"), XMLNode()));
            // The script is held by a pointer that may be empty; in that case the SCRIPT value is
            // simply not set.
            if (script) {
                // The null test inside the script makes a batch without a session answer an empty
                // text instead of reading a property of null.
                script->setScriptText(
                    QStringLiteral("Script.Message = (DB.Session == null) ? '' : DB.Session.UserCode;"));
                script->Run();
                curResult_->SetValues(QStringLiteral("SCRIPT"), script->getMessage());
            }
        }
    }
};

// Puts the test service under a name for the test's life, giving back what was there before.
class ScopedService : public ScopedServiceFactory {
public:
    // Whatever the name, the factory makes the same class. QVTEST and SYS therefore run the same
    // code, and a difference between them in a test comes from the invoker's rules for the name.
    explicit ScopedService(const QString& name)
        : ScopedServiceFactory(name, ASServiceFactoryOf<InvokerTestService>()) {}
};

// One command in short form: tests give the service and the verb and leave the rest to the
// defaults.
struct Command {
    QString service;
    QString verb;
    // Null means that no asValue parameter is sent; an empty text that is not null would be sent.
    QString value = QString();
    // The enterprise itself, not an attribute. With the empty action below, a command asks for no
    // right unless a test sets both.
    QString eri = QStringLiteral("ENT");
    QString action = QString();
};

// EDIT offers two actions while the clerk's session is granted only SAVE, so DELETE is an action
// that exists but is refused to the clerk.
const char* kEntity = "<ENTITY CODE='ORDER'>"
                      "<ATTRIBUTE CODE='EDIT' TYPE='PS'><ACTIONS><ACTION CODE='SAVE'/><ACTION CODE='DELETE'/>"
                      "</ACTIONS></ATTRIBUTE></ENTITY>";

class QVInvokerDBTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skip or fatal failure in the base method returns from that method only, so this one
        // has to stop by itself when there is no database.
        if (!db)
            return;
        db->connect()->ExeSQL(QStringLiteral("create table t_inv(v varchar(100))"));
        ent = market.add(QStringLiteral("ENT"), db->connectionText());
        ent->addEntity(QStringLiteral("ENT.ORDER"), QString::fromUtf8(kEntity));
        // The rights of a session are a value list from the attribute's ERI to the granted
        // actions.
        PCValueList actions;
        actions.SetValue(QStringLiteral("ENT.ORDER.EDIT"), QStringLiteral("SAVE"));
        market.sessions.addSession(QStringLiteral("ENT"), QStringLiteral("S1"), QStringLiteral("clerk"),
                                   actions.GetValuesStr());
        // The administrator is given no list of rights. S2 on the next line is a real session, but
        // of another enterprise, which ENT has to refuse for its own batches.
        market.sessions.addSession(QStringLiteral("ENT"), QStringLiteral("ADMIN1"), PCLoginSession::getAdminCode());
        market.sessions.addSession(QStringLiteral("OTHER"), QStringLiteral("S2"), QStringLiteral("clerk"));
    }

    // Builds the request text. The session and the ERI here belong to the batch, and the ERI
    // decides which enterprise runs it; each command carries an ERI of its own besides. An empty
    // session stands for a client that has not logged in.
    static QString batch(const QList<Command>& list, const QString& session = QStringLiteral("S1"),
                         const QString& eri = QStringLiteral("ENT")) {
        PCCommands b;
        b.SetERI(eri);
        b.SessionID = session;
        for (const Command& c : list) {
            PCCommand* cmd = b.AddItem(-1, c.service, c.eri, c.action, c.verb, QString(), QString());
            if (!c.value.isNull())
                cmd->SetParams(QStringLiteral("asValue"), c.value);
        }
        return b.GetStr();
    }

    // Runs the batch on ENT's invoker; the error's message, empty when it succeeded.
    QString run(const QString& text, QString& results) {
        try {
            // The invoker writes into results directly, so after an exception the caller still
            // sees what was written before it: the answer of a failed batch, or the old text when
            // the batch was refused at the start.
            ent->getInvoker()->ExecuteCommands(text, results);
            return QString();
        } catch (const Exception& e) {
            return e.message();
        }
    }

    // Counts through a connection taken from the database, not the invoker's, so rows that were
    // rolled back or not yet committed do not appear.
    int rows(const TestDatabase& database) {
        return database.connect()->GetValue(QStringLiteral("select count(*) from t_inv")).toInt();
    }

    // Members are destroyed in reverse order, so the marketplace goes first and the services stay
    // registered for as long as it lives. Keep both registrations declared before it.
    ScopedService testService{QStringLiteral("QVTEST")};
    ScopedService sysService{QStringLiteral("SYS")};
    TestMarketplace market;
    TestEnterprise* ent = nullptr;
};

// The first command inserts a row, the second throws and the third is not reached: runs is 2, the
// answer holds two results, and the rollback leaves 0 rows.
TEST_P(QVInvokerDBTest, FirstFailureStopsTheBatchAndRollsEverythingBack) {
    InvokerTestService::runs = 0;
    QString results;
    const QString error =
        run(batch({{"QVTEST", "Insert", "a'; drop table t_inv; --"}, {"QVTEST", "Fail"}, {"QVTEST", "Insert", "c"}}),
            results);
    EXPECT_EQ(error, QStringLiteral("第二条命令失败"));
    EXPECT_EQ(InvokerTestService::runs.load(), 2);
    EXPECT_EQ(InvokerTestService::alive.load(), 0);

    // The answer is parsed with an empty command list, so the two results counted below come from
    // the text alone.
    PCCommands none;
    PCResults answer(results, &none);
    EXPECT_FALSE(answer.Succeed);
    ASSERT_EQ(answer.GetCount(), 2);
    // The first command keeps its own success although its row is rolled back; only the flag of
    // the whole answer tells that the batch failed.
    EXPECT_TRUE(answer.GetItemsByIndex(0)->Succeed);
    EXPECT_FALSE(answer.GetItemsByIndex(1)->Succeed);
    EXPECT_EQ(answer.GetItemsByIndex(1)->MessageList->GetSeparatorString(),
              QStringLiteral("服务自己的消息~第二条命令失败"));
    EXPECT_TRUE(results.contains(QStringLiteral("SUCCEED=\"FALSE\"")));
    EXPECT_EQ(rows(*db), 0);
}

// The value holds a quote and a semicolon. It must come back unchanged from the Read, and the
// table must still be there with exactly 1 row.
TEST_P(QVInvokerDBTest, SucceedingBatchCommitsWithBoundValues) {
    const QString tricky = QStringLiteral("O'Brien; drop table t_inv");
    QString results;
    EXPECT_EQ(run(batch({{"QVTEST", "Insert", tricky}, {"QVTEST", "Read", tricky}}), results), QString());
    PCCommands none;
    PCResults answer(results, &none);
    EXPECT_TRUE(answer.Succeed);
    ASSERT_EQ(answer.GetCount(), 2);
    EXPECT_EQ(answer.GetItemsByIndex(1)->ReturnValue, tricky);
    EXPECT_EQ(rows(*db), 1);
}

// Even without commands the invoker writes an answer that can be parsed, with success and 0
// results.
TEST_P(QVInvokerDBTest, EmptyBatchAnswersSuccessWithoutResults) {
    QString results;
    EXPECT_EQ(run(batch({}), results), QString());
    PCCommands none;
    PCResults answer(results, &none);
    EXPECT_TRUE(answer.Succeed);
    EXPECT_EQ(answer.GetCount(), 0);
}

// A batch whose kept connection the server dropped since the last batch runs whole on another
// connection, with the answer and the rows it would have had on the kept one.
TEST_P(QVInvokerDBTest, ABatchRunsWholeAfterTheServerDroppedItsKeptConnection) {
    // SQLite has no server process that could drop a connection, so there the cases run
    // undisturbed and must give the same answers.
    const bool server = GetParam() == TestEngine::PostgreSQL;
    struct Case {
        const char* what;
        QList<Command> commands;
        const char* error;
        // Rows of t_inv after the batch.
        int rows;
    };
    // The table is not emptied between the cases, so the counts build on each other: the first
    // commits "a" and leaves 1 row, the second rolls "b" back and leaves the same 1.
    const Case cases[] = {
        {"a batch that commits", {{"QVTEST", "Insert", "a"}, {"QVTEST", "Read", "a"}}, "", 1},
        {"a batch that fails", {{"QVTEST", "Insert", "b"}, {"QVTEST", "Fail"}}, "第二条命令失败", 1},
    };
    for (const Case& k : cases) {
        QString results;
        // The enterprise's connection is kept after a batch.
        ASSERT_EQ(run(batch({}), results), QString());
        // Ends every other backend of this database that the role may end; the pid filter spares
        // the connection that asks. The second argument lets the call wait up to 10000 ms for each
        // backend to be gone, so that the next batch meets a connection that is really closed.
        if (server)
            db->connect()->GetValue(QStringLiteral("select count(pg_terminate_backend(pid, 10000)) from "
                                                   "pg_stat_activity where pid <> pg_backend_pid() and "
                                                   "datname = current_database()"));
        EXPECT_EQ(run(batch(k.commands), results), QString::fromUtf8(k.error)) << k.what;
        PCCommands none;
        PCResults answer(results, &none);
        // An empty expected error means success: its first character is then the terminating zero.
        EXPECT_EQ(answer.Succeed, !*k.error) << k.what;
        EXPECT_EQ(answer.GetCount(), k.commands.size()) << k.what;
        EXPECT_EQ(rows(*db), k.rows) << k.what;
    }
}

// An unknown session and a session of another enterprise get the same message. The refusal comes
// before any answer is written and before any command runs, so results keeps its text and the
// table stays empty.
TEST_P(QVInvokerDBTest, UnknownSessionAndForeignSessionAreRefusedBeforeAnything) {
    for (const QString& session : {QStringLiteral("NOBODY"), QStringLiteral("S2")}) {
        QString results = QStringLiteral("untouched");
        EXPECT_EQ(run(batch({{"QVTEST", "Insert", "x"}}, session), results), QStringLiteral("错误登录Session!"))
            << session.toStdString();
        EXPECT_EQ(results, QStringLiteral("untouched"));
    }
    EXPECT_EQ(rows(*db), 0);
}

TEST_P(QVInvokerDBTest, LoginRules) {
    struct Case {
        const char* service;
        const char* verb;
        const char* session;
        const char* error;
    };
    // Without a session only certain verbs of SYS pass. The verb is compared without regard to
    // case and outer blanks, but the service name must be exactly SYS: "sys" and " SYS" are
    // refused. Once a session is given, " qvtest " does find QVTEST, and an unregistered name gets
    // past the session check and fails when the service is created.
    const Case cases[] = {
        {"SYS", "Login", "", ""},
        {"SYS", " getentitydefbycache ", "", ""},
        {"SYS", "getMetaDirByCache", "", ""},
        {"SYS", "loadFile", "", ""},
        {"SYS", "Update", "", ""},
        {"SYS", "GetData", "", "必须正确登录系统"},
        {"SYSTEM", "Login", "", "必须正确登录系统"},
        {"sys", "Login", "", "必须正确登录系统"},
        {" SYS", "Login", "", "必须正确登录系统"},
        {"QVTEST", "Echo", "", "必须正确登录系统"},
        {"QVTEST", "Echo", "S1", ""},
        {" qvtest ", "Echo", "S1", ""},
        {"SYS", "GetData", "S1", ""},
        {"NOSUCH", "Echo", "S1", "无法创建服务对象"},
    };
    for (const Case& c : cases) {
        QString results;
        EXPECT_EQ(run(batch({{c.service, c.verb}}, QString::fromUtf8(c.session)), results), QString::fromUtf8(c.error))
            << c.service << " " << c.verb << " " << c.session;
    }
}

TEST_P(QVInvokerDBTest, ActionsOnAttributesNeedTheSessionsRight) {
    struct Case {
        const char* session;
        const char* eri;
        const char* action;
        const char* error;
    };
    // The action is matched without regard to case and outer blanks, so " save " is covered by
    // SAVE. An ERI without its enterprise, ".ORDER.EDIT", is checked like the full one. An empty
    // action asks for no right, and the administrator passes without a list.
    const Case cases[] = {
        {"S1", "ENT.ORDER.EDIT", "SAVE", ""},
        {"S1", "ENT.ORDER.EDIT", " save ", ""},
        {"S1", "ENT.ORDER.EDIT", "DELETE", "无权限执行此命令"},
        {"S1", ".ORDER.EDIT", "DELETE", "无权限执行此命令"},
        {"S1", "ENT.ORDER.EDIT", "", ""},
        // Not an attribute: no right is asked (the service then finds no definition to script).
        {"S1", "ENT.ORDER", "DELETE", "属性定义不存在ENT.ORDER"},
        {"ADMIN1", "ENT.ORDER.EDIT", "DELETE", ""},
    };
    for (const Case& c : cases) {
        QString results;
        Command command{QStringLiteral("QVTEST"), QStringLiteral("Echo")};
        command.eri = QString::fromUtf8(c.eri);
        command.action = QString::fromUtf8(c.action);
        EXPECT_EQ(run(batch({command}, QString::fromUtf8(c.session)), results), QString::fromUtf8(c.error))
            << c.session << " " << c.eri << " " << c.action;
    }
}

// The client claims to be user 999 on another host. With a session the service must see the
// session's values, such as 7 and clerk; without one it must see empty values, not the claimed
// ones.
TEST_P(QVInvokerDBTest, ClientIdentityIsTheSessions) {
    for (const QString& session : {QStringLiteral("S1"), QString()}) {
        PCCommands b;
        b.SetERI(QStringLiteral("ENT"));
        b.SessionID = session;
        b.ClientInfoList->SetValue(QStringLiteral("_USERID"), QStringLiteral("999"));
        b.ClientInfoList->SetValue(QStringLiteral("_USERCODE"), QStringLiteral("boss"));
        b.ClientInfoList->SetValue(QStringLiteral("_USERNAME"), QStringLiteral("Boss"));
        b.ClientInfoList->SetValue(QStringLiteral("_HOSTNAME"), QStringLiteral("evil"));
        // Login of SYS is accepted with and without a session, so both rounds reach the service.
        b.AddItem(-1, QStringLiteral("SYS"), QStringLiteral("ENT"), QString(), QStringLiteral("Login"), QString(),
                  QString());
        QString results;
        ASSERT_EQ(run(b.GetStr(), results), QString());
        PCCommands none;
        PCResults answer(results, &none);
        PCResult* r = answer.GetItemsByIndex(0);
        const bool bound = !session.isEmpty();
        EXPECT_EQ(r->GetValues(QStringLiteral("USERID")), bound ? QStringLiteral("7") : QString());
        EXPECT_EQ(r->GetValues(QStringLiteral("USERCODE")), bound ? QStringLiteral("clerk") : QString());
        EXPECT_EQ(r->GetValues(QStringLiteral("USERNAME")), bound ? QStringLiteral("用户clerk") : QString());
        EXPECT_EQ(r->GetValues(QStringLiteral("HOSTNAME")), bound ? QStringLiteral("host7") : QString());
    }
}

// Batches one after another on one thread take the same pooled connection: each sees only the
// session of its own ID, none when it carries none.
TEST_P(QVInvokerDBTest, EachBatchSeesOnlyItsOwnSession) {
    // Batches with and without a session alternate, so a session left on the connection by the
    // batch before would show up in the empty cases. The verb used is one that SYS also runs
    // without a session.
    const struct {
        QString session;
        QString user;
    } cases[] = {{QStringLiteral("S1"), QStringLiteral("clerk")},
                 {QString(), QString()},
                 {QStringLiteral("ADMIN1"), PCLoginSession::getAdminCode()},
                 {QString(), QString()}};
    for (const auto& c : cases) {
        QString results;
        ASSERT_EQ(run(batch({{"SYS", "getMetaDirByCache"}}, c.session), results), QString());
        PCCommands none;
        PCResults answer(results, &none);
        PCResult* r = answer.GetItemsByIndex(0);
        EXPECT_EQ(r->GetValues(QStringLiteral("SERVICE")), c.user) << c.session.toStdString();
        EXPECT_EQ(r->GetValues(QStringLiteral("SCRIPT")), c.user) << c.session.toStdString();
    }
}

TEST_P(QVInvokerDBTest, ClientDebugFlagNeedsTheServerSetting) {
    QTemporaryDir dir;
    // Sends the settings to a registry file in a temporary folder, so that writing ALLOWDEBUG
    // below leaves the real settings alone.
    qputenv("QV_REGISTRY", dir.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    struct Case {
        const char* allow;
        const char* isDebug;
        const char* expected;
    };
    // Debugging is on only when both sides agree: " true " from the client counts when the
    // server's setting is TRUE, while with FALSE or an empty setting the client's TRUE has no
    // effect.
    const Case cases[] = {
        {"TRUE", " true ", "1"}, {"TRUE", "FALSE", "0"}, {"TRUE", "", "0"}, {"FALSE", "TRUE", "0"}, {"", "TRUE", "0"},
    };
    for (const Case& c : cases) {
        QVSettings::write(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("ALLOWDEBUG"),
                          QString::fromUtf8(c.allow));
        PCXML node(deployText(db->connectionText()));
        // Each case builds its own invoker after writing the setting, so the result does not
        // depend on whether an invoker reads it once or for every batch.
        QVInvokerDB invoker(ent, node.DocumentElement());
        PCCommands b;
        b.SetERI(QStringLiteral("ENT"));
        b.SessionID = QStringLiteral("S1");
        b.ClientInfoList->SetValue(QStringLiteral("ISDEBUG"), QString::fromUtf8(c.isDebug));
        b.AddItem(-1, QStringLiteral("QVTEST"), QStringLiteral("ENT"), QString(), QStringLiteral("Echo"), QString(),
                  QString());
        QString results;
        invoker.ExecuteCommands(b.GetStr(), results);
        PCCommands none;
        PCResults answer(results, &none);
        EXPECT_EQ(answer.GetItemsByIndex(0)->GetValues(QStringLiteral("DEBUG")), QString::fromUtf8(c.expected))
            << c.allow << " / " << c.isDebug;
    }
    qunsetenv("QV_REGISTRY");
}

// The batch goes to ENT's invoker but its ERI names OTHER, in lower case. It is judged and run
// there: S2, which ENT refuses for its own batches, is accepted, and the row lands in OTHER's
// database while ENT's stays empty.
TEST_P(QVInvokerDBTest, BatchOfAnotherEnterpriseIsForwardedWhole) {
    auto otherDb = TestDatabase::create(GetParam());
    ASSERT_TRUE(otherDb);
    otherDb->connect()->ExeSQL(QStringLiteral("create table t_inv(v varchar(100))"));
    market.add(QStringLiteral("OTHER"), otherDb->connectionText());
    QString results;
    EXPECT_EQ(
        run(batch({{"QVTEST", "Insert", "there", "OTHER"}}, QStringLiteral("S2"), QStringLiteral("other")), results),
        QString());
    EXPECT_TRUE(results.contains(QStringLiteral("SUCCEED=\"TRUE\"")));
    EXPECT_EQ(rows(*otherDb), 1);
    EXPECT_EQ(rows(*db), 0);
}

// LINKED exists but was added without a connection text and has no invoker to forward to; NOWHERE
// does not exist at all. Each has its own message, and neither writes an answer.
TEST_P(QVInvokerDBTest, ForwardingNeedsAnEnterpriseWithAnInvoker) {
    market.add(QStringLiteral("LINKED"), QString());
    QString results = QStringLiteral("untouched");
    EXPECT_EQ(run(batch({{"QVTEST", "Echo"}}, QStringLiteral("S1"), QStringLiteral("LINKED")), results),
              QStringLiteral("无法找到企业对象:LINKED"));
    EXPECT_EQ(run(batch({{"QVTEST", "Echo"}}, QStringLiteral("S1"), QStringLiteral("NOWHERE")), results),
              QStringLiteral("错误ERI,没有企业代码存在NOWHERE"));
    EXPECT_EQ(results, QStringLiteral("untouched"));
}

TEST_P(QVInvokerDBTest, ConnectionKeepsTheServicesItMakesUntilItsEnd) {
    {
        // The connection lives only in this block. Its end destroys the services it keeps, so the
        // plain pointers a and b must not be used after it.
        std::unique_ptr<ASDBConnection> connection = ent->getInvoker()->CreateDBConnection();
        ASService* a = ASBatchContext::of(connection.get())
                           .CreateServiceA(QStringLiteral(" qvtest "), QStringLiteral(".ORDER.EDIT"));
        // The same name and ERI again give a second object: services are not shared or reused
        // within a connection.
        ASService* b = ASBatchContext::of(connection.get())
                           .CreateServiceA(QStringLiteral("QVTEST"), QStringLiteral(".ORDER.EDIT"));
        EXPECT_NE(a, b);
        // The missing enterprise in ".ORDER.EDIT" is filled in from the connection's own.
        EXPECT_EQ(a->GetERI(), QStringLiteral("ENT.ORDER.EDIT"));
        EXPECT_EQ(a->GetEnterprise(), ent);
        EXPECT_EQ(ASBatchContext::of(connection.get()).GetServiceCount(), 2);
        EXPECT_EQ(InvokerTestService::alive.load(), 2);
        // A service made by the caller is handed over with its ownership and then ends with the
        // connection like the two created by name, hence the count of 3.
        ASBatchContext::of(connection.get())
            .KeepService(std::make_unique<InvokerTestService>(connection.get(), QStringLiteral("ENT.ORDER")));
        EXPECT_EQ(InvokerTestService::alive.load(), 3);
        try {
            ASBatchContext::of(connection.get()).CreateServiceA(QStringLiteral("NOSUCH"), QStringLiteral("ENT"));
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("无法创建服务对象"));
        }
    }
    EXPECT_EQ(InvokerTestService::alive.load(), 0);
}

TEST_P(QVInvokerDBTest, ThreadsShareOneInvoker) {
    constexpr int kThreads = 4;
    constexpr int kBatches = 15;
    // One text serves all threads. Each batch inserts one row, so 4 threads with 15 batches must
    // leave 60 rows.
    const QString text = batch({{"QVTEST", "Insert", "t"}, {"QVTEST", "Read", "t"}});
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kBatches; ++i) {
                QString results;
                // An exception that left the thread's function would end the whole program, so it
                // is caught here and counted in an atomic that the main thread reads after the
                // joins.
                try {
                    ent->getInvoker()->ExecuteCommands(text, results);
                } catch (const Exception&) {
                    ++failures;
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(rows(*db), kThreads * kBatches);
}

INSTANTIATE_TEST_SUITE_P(Engines, QVInvokerDBTest, QV_ENGINES);

TEST(QVInvokerDBDeploy, ReadsLimitsAndRequiresAConnectionText) {
    TestMarketplace market;
    TestEnterprise* ent = market.add(QStringLiteral("ENT"), QString());
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=x.db");
    {
        // The blanks around the connection text and the time limit must be dropped, giving 30 for
        // " 30 "; the row limit is left out and reads as 0.
        PCXML node(deployText(QStringLiteral("  ") + constr + QStringLiteral(" "), QString(), QStringLiteral(" 30 ")));
        QVInvokerDB invoker(ent, node.DocumentElement());
        EXPECT_EQ(invoker.GetMaxRow(), 0);
        EXPECT_EQ(invoker.GetMaxTime(), 30);
        EXPECT_EQ(invoker.GetConnectionText(), constr);
    }
    // A connection text of nothing but blanks is refused in the constructor with the same message
    // as an empty one.
    for (const QString& text : {deployText(QString()), deployText(QStringLiteral("   "))}) {
        PCXML node(text);
        try {
            QVInvokerDB invoker(ent, node.DocumentElement());
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("没有指定数据库链接参数"));
        }
    }
    // A limit that is not a number makes the constructor throw; it is not taken as 0 like a
    // missing one.
    PCXML bad(deployText(constr, QStringLiteral("many")));
    EXPECT_THROW(QVInvokerDB(ent, bad.DocumentElement()), VariantConversionError);
}

} // namespace
