#include "TestDatabases.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASDialect.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/market/ASSessionMngr.h"
#include "appserver/sample/ASSampleLoader.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"
#include "tests/TestErrors.h"

#include <QElapsedTimer>
#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <thread>

namespace {

class SessionEnterprise : public ASEnterprise {
public:
    explicit SessionEnterprise(const QString& code) : ASEnterprise(code) {}
};

std::shared_ptr<PCLoginSession> newSession(const QString& enterprise, const QString& id, const QString& userCode,
                                           const QString& userID = QStringLiteral("7")) {
    return std::make_shared<PCLoginSession>(
        enterprise, id, userID, userCode, QStringLiteral("用户") + userCode, QStringLiteral("10.0.0.7"),
        QStringLiteral("host'7"), QStringLiteral("00-11"), QString(), 0.0, 0.0, QString(), QString(), QString());
}

class ASSessionMngrTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!db)
            return;
        auto schema = db->connect();
        ASSampleLoader::loadSchema(*schema);
    }
    std::unique_ptr<ASDBConnection> connect(ASEnterprise* enterprise) {
        return std::make_unique<ASDBConnection>(enterprise, db->connectionText(), 0, 0);
    }
    QString value(const QString& sql) { return connect(&ent)->GetValue(sql); }
    // Bound in a batch of the enterprise by a manager, as the invoker does.
    QString bindError(ASSessionMngr& mngr, const QString& sessionID) {
        auto c = connect(&ent);
        PCCommands commands;
        commands.SessionID = sessionID;
        return errorText([&] { mngr.CheckCommands(&commands, c.get()); });
    }

    SessionEnterprise ent{QStringLiteral("ENT")};
};

TEST_P(ASSessionMngrTest, AddedSessionWritesOneRow) {
    ASSessionMngr mngr;
    auto c = connect(&ent);
    const std::shared_ptr<PCLoginSession> s =
        newSession(QStringLiteral("ent"), QStringLiteral("S-1"), QStringLiteral("zhang"));
    mngr.AddSession(s, c.get());
    EXPECT_EQ(mngr.getSessionOfID(QStringLiteral(" s-1 ")), s);
    EXPECT_EQ(mngr.GetEnterpriseSessions().Find(QStringLiteral("ENT"))->Count(), 1);
    // Saving again (and adding the same object again) leaves the one open row.
    mngr.SaveSession(s, c.get());
    mngr.AddSession(s, c.get());
    EXPECT_EQ(mngr.getSessionOfID(QStringLiteral("S-1")), s);
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_loginsession")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select userid from s_loginsession where sessionid = 'S-1'")), QStringLiteral("7"));
    EXPECT_EQ(value(QStringLiteral("select hostname from s_loginsession where endtime is null")),
              QStringLiteral("host'7"));
    EXPECT_EQ(value(QStringLiteral("select hostip || hostmac from s_loginsession")), QStringLiteral("10.0.0.700-11"));
    EXPECT_FALSE(value(QStringLiteral("select begintime from s_loginsession")).isEmpty());
    PCLoginSession stored(value(QStringLiteral("select sessioninfo from s_loginsession")));
    EXPECT_EQ(stored.getUserCode(), QStringLiteral("zhang"));
    EXPECT_EQ(stored.getSessionID(), QStringLiteral("S-1"));
}

TEST_P(ASSessionMngrTest, AFreshManagerReloadsAnOpenRowForABatch) {
    {
        ASSessionMngr first;
        first.AddSession(newSession(QStringLiteral("ENT"), QStringLiteral("S-1"), QStringLiteral("zhang")),
                         connect(&ent).get());
        // Going away leaves the row open for another process.
    }
    ASSessionMngr fresh;
    EXPECT_EQ(fresh.getSessionOfID(QStringLiteral("S-1")), nullptr);
    auto c = connect(&ent);
    PCCommands commands;
    commands.SessionID = QStringLiteral(" s-1 ");
    const std::shared_ptr<PCLoginSession> bound = fresh.CheckCommands(&commands, c.get());
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->getUserCode(), QStringLiteral("zhang"));
    EXPECT_EQ(fresh.getSessionOfID(QStringLiteral("S-1")), bound);
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_loginsession")), QStringLiteral("1"));
    // With the session bound, every command may run.
    PCCommand* command = commands.AddItem(-1, QStringLiteral("DATA"), QStringLiteral("ENT.A.B"), QString(),
                                          QStringLiteral("Read"), QString(), QString());
    EXPECT_NO_THROW(fresh.CheckCommand(command, bound.get()));
    const std::shared_ptr<PCLoginSession> again = fresh.CheckSessions(QStringLiteral("S-1"), c.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getSessionID(), QStringLiteral("S-1"));
}

TEST_P(ASSessionMngrTest, EndedOrUnknownSessionsAreRefused) {
    ASSessionMngr mngr;
    mngr.AddSession(newSession(QStringLiteral("ENT"), QStringLiteral("S-1"), QStringLiteral("zhang")),
                    connect(&ent).get());
    // Logging off an ID that is not registered changes nothing.
    mngr.LogOff(QStringLiteral("S-2"), connect(&ent).get());
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_loginsession where endtime is null")), QStringLiteral("1"));
    mngr.LogOff(QStringLiteral(" s-1"), connect(&ent).get());
    EXPECT_EQ(mngr.getSessionOfID(QStringLiteral("S-1")), nullptr);
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_loginsession where endtime is not null")),
              QStringLiteral("1"));
    ASSessionMngr fresh;
    for (const QString& id : {QStringLiteral("S-1"), QStringLiteral("S-9")}) {
        EXPECT_EQ(bindError(mngr, id), QStringLiteral("错误登录Session!"));
        EXPECT_EQ(bindError(fresh, id), QStringLiteral("错误登录Session!"));
    }
}

// Two servers on one database, each with its own registry: a session ended through either (a
// log-off, or its row ended by any other process) is refused by both at their next read, which
// checks the session as a web request does (a kept connection, a read transaction); one still
// open serves both.
TEST_P(ASSessionMngrTest, ASessionEndedOnAnotherServerIsRefusedAtItsNextRead) {
    const struct {
        const char* what;
        int loginOn;
        bool usedOnOther;
        int endedOn; // 0, 1: a log-off through that server; 2: the row ended by another process
    } cases[] = {
        {"log-off on the login's server", 0, true, 0},
        {"log-off on the other server", 0, true, 1},
        {"log-off on a server that never used it", 1, false, 0},
        {"row ended elsewhere", 0, true, 2},
        {"row ended elsewhere, never used on the other", 1, false, 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSessionMngr servers[2];
        // Bound as the web road binds: on a kept connection, checked with the transaction.
        const auto readError = [&](ASSessionMngr& mngr, const QString& id) {
            ASDBConnection c(&ent, db->connectionText(), 0, 0, ASDBConnection::CheckWithBegin);
            c.BeginReadTrans();
            PCCommands commands;
            commands.SessionID = id;
            const QString error = errorOf([&] { mngr.CheckCommands(&commands, &c); });
            c.CommitTrans();
            return error;
        };
        const QString id = QStringLiteral("S-R%1").arg(++n);
        servers[c.loginOn].AddSession(newSession(QStringLiteral("ENT"), id, QStringLiteral("zhang")),
                                      connect(&ent).get());
        EXPECT_EQ(readError(servers[c.loginOn], id), QString());
        if (c.usedOnOther) {
            EXPECT_EQ(readError(servers[1 - c.loginOn], id), QString());
        }
        if (c.endedOn < 2)
            servers[c.endedOn].LogOff(id, connect(&ent).get());
        else
            connect(&ent)->ExeSQL(QStringLiteral("update s_loginsession set endtime = getdate() where sessionid = ?"),
                                  {PCVariant(id)});
        for (ASSessionMngr& server : servers)
            EXPECT_EQ(readError(server, id), QStringLiteral("错误登录Session!"));
    }
}

TEST_P(ASSessionMngrTest, WithoutSessionOnlyServiceSysRuns) {
    ASSessionMngr mngr;
    auto c = connect(&ent);
    PCCommands commands;
    commands.SessionID = QStringLiteral("  ");
    EXPECT_EQ(mngr.CheckCommands(&commands, c.get()), nullptr);
    for (const char* service : {"SYS", "SYSTEM", "sys", " SYS"}) {
        PCCommand* command = commands.AddItem(-1, QLatin1String(service), QStringLiteral("ENT"), QString(),
                                              QStringLiteral("Login"), QString(), QString());
        EXPECT_EQ(errorText([&] { mngr.CheckCommand(command, nullptr); }),
                  qstrcmp(service, "SYS") == 0 ? QStringLiteral("<no error>") : QStringLiteral("必须首先登录系统"))
            << service;
    }
    EXPECT_EQ(errorText([&] { mngr.CheckSessions(QStringLiteral(" "), c.get()); }), QStringLiteral("必须首先登录系统"));
}

TEST_P(ASSessionMngrTest, ASessionRunsBatchesOfItsOwnEnterpriseOnly) {
    ASSessionMngr mngr;
    SessionEnterprise other(QStringLiteral("OTHER"));
    mngr.AddSession(newSession(QStringLiteral("OTHER"), QStringLiteral("S-O"), QStringLiteral("wang")),
                    connect(&other).get());
    EXPECT_EQ(bindError(mngr, QStringLiteral("S-O")), QStringLiteral("错误登录Session!"));
    // Its stored row is not taken up in a batch of this enterprise either.
    ASSessionMngr fresh;
    EXPECT_EQ(bindError(fresh, QStringLiteral("S-O")), QStringLiteral("错误登录Session!"));
    EXPECT_EQ(fresh.getSessionOfID(QStringLiteral("S-O")), nullptr);
}

TEST_P(ASSessionMngrTest, OnlyTheServersOwnRowOfTheIDRebuildsASession) {
    {
        ASSessionMngr first;
        first.AddSession(newSession(QStringLiteral("ENT"), QStringLiteral("S-1"), QStringLiteral("zhang")),
                         connect(&ent).get());
    }
    // A row whose stored session is another one's does not make a session of this ID.
    connect(&ent)->ExeSQL(QStringLiteral("update s_loginsession set sessionid = 'S-X'"));
    ASSessionMngr fresh;
    EXPECT_EQ(bindError(fresh, QStringLiteral("S-X")), QStringLiteral("错误登录Session!"));
    EXPECT_EQ(fresh.getSessionOfID(QStringLiteral("S-1")), nullptr);
}

TEST_P(ASSessionMngrTest, ASecondLoginWithTheSameIDReplacesTheFirst) {
    ASSessionMngr mngr;
    mngr.AddSession(newSession(QStringLiteral("ENT"), QStringLiteral("S-1"), QStringLiteral("zhang")),
                    connect(&ent).get());
    const std::shared_ptr<PCLoginSession> second =
        newSession(QStringLiteral("ENT"), QStringLiteral("s-1"), QStringLiteral("li"), QStringLiteral("8"));
    mngr.AddSession(second, connect(&ent).get());
    EXPECT_EQ(mngr.getSessionOfID(QStringLiteral("S-1")), second);
    EXPECT_EQ(mngr.GetEnterpriseSessions().Find(QStringLiteral("ENT"))->Count(), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_loginsession")), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("select userid from s_loginsession where endtime is null")), QStringLiteral("8"));

    SessionEnterprise none(QStringLiteral("NONE"));
    const std::shared_ptr<PCLoginSession> stray =
        newSession(QStringLiteral("NONE"), QStringLiteral("S-N"), QStringLiteral("x"));
    EXPECT_EQ(errorText([&] { mngr.DropSession(stray, connect(&none).get()); }),
              QStringLiteral("没有发现指定的Session对象,无法删除NONE"));
}

TEST_P(ASSessionMngrTest, ALogOffNeverFreesTheSessionUnderARunningBatch) {
    ASSessionMngr mngr;
    mngr.AddSession(newSession(QStringLiteral("ENT"), QStringLiteral("S-1"), QStringLiteral("zhang")),
                    connect(&ent).get());
    QPointer<PCLoginSession> watch(mngr.getSessionOfID(QStringLiteral("S-1")).get());
    std::latch bound(1);
    std::latch loggedOff(1);
    QString seen;
    std::thread batch([&] {
        auto c = connect(&ent);
        PCCommands commands;
        commands.SessionID = QStringLiteral("S-1");
        // Bound to the batch's context, as the invoker binds it.
        ASBatchContext::of(c.get()).setSession(mngr.CheckCommands(&commands, c.get()));
        bound.count_down();
        loggedOff.wait();
        // Still usable for the rest of the batch.
        const PCLoginSession* session = ASBatchContext::sessionOf(c.get()).get();
        seen = session->getUserCode() + session->getHostName();
    });
    bound.wait();
    mngr.LogOff(QStringLiteral("S-1"), connect(&ent).get());
    EXPECT_EQ(mngr.getSessionOfID(QStringLiteral("S-1")), nullptr);
    EXPECT_FALSE(watch.isNull());
    loggedOff.count_down();
    batch.join();
    EXPECT_EQ(seen, QStringLiteral("zhanghost'7"));
    // Freed once the batch let it go.
    EXPECT_TRUE(watch.isNull());
}

TEST_P(ASSessionMngrTest, ABatchReloadingItsSessionDoesNotWaitForALoginInProgress) {
    {
        ASSessionMngr first;
        first.AddSession(newSession(QStringLiteral("ENT"), QStringLiteral("S-1"), QStringLiteral("zhang")),
                         connect(&ent).get());
    }
    ASSessionMngr mngr;
    // A login's batch holds its transaction (on SQLite the database's write lock) ...
    auto login = connect(&ent);
    login->BeginTrans();
    login->ExeSQL(QStringLiteral("update s_loginsession set hostip = hostip"));
    // ... while another batch binds a session that this process has not loaded yet.
    QString bound;
    std::thread batch([&] {
        auto c = connect(&ent);
        PCCommands commands;
        commands.SessionID = QStringLiteral("S-1");
        bound = mngr.CheckCommands(&commands, c.get())->getUserCode();
    });
    batch.join();
    EXPECT_EQ(bound, QStringLiteral("zhang"));
    mngr.AddSession(newSession(QStringLiteral("ENT"), QStringLiteral("S-2"), QStringLiteral("li")), login.get());
    login->CommitTrans();
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_loginsession where endtime is null")), QStringLiteral("2"));
}

// A save holds the database's write lock (on SQLite from its first statement) when it binds its
// session, as a request of the web host does. A login or a log-off outside a batch, as the web
// host's, waits for the save to write its row; the save's binding does not wait for it in turn
// (until the engine gives up on the write lock and fails the login with "database is locked").
TEST_P(ASSessionMngrTest, ALoginOrLogOffDuringASaveWaitsOnlyForTheSavesTransaction) {
    const struct {
        const char* name;
        std::function<void(ASSessionMngr&)> work;
        const char* id;
        bool registered;
        const char* openRows;
    } cases[] = {
        {"login",
         [&](ASSessionMngr& mngr) {
             mngr.AddSession(newSession(QStringLiteral("ENT"), QStringLiteral("S-NEW"), QStringLiteral("li")),
                             connect(&ent).get());
         },
         "S-NEW", true, "3"},
        {"log-off", [&](ASSessionMngr& mngr) { mngr.LogOff(QStringLiteral("S-OFF"), connect(&ent).get()); }, "S-OFF",
         false, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        connect(&ent)->ExeSQL(QStringLiteral("delete from s_loginsession"));
        ASSessionMngr mngr;
        for (const char* id : {"S-SAVE", "S-OFF"})
            mngr.AddSession(newSession(QStringLiteral("ENT"), QLatin1String(id), QStringLiteral("zhang")),
                            connect(&ent).get());
        auto save = connect(&ent);
        save->BeginTrans();
        save->ExeSQL(QStringLiteral("update s_loginsession set hostname = hostname where sessionid = 'S-SAVE'"));
        std::future<QString> other = std::async(std::launch::async, [&] { return errorText([&] { c.work(mngr); }); });
        // Time for the other to reach its write, which waits for the save's transaction on SQLite.
        other.wait_for(std::chrono::milliseconds(300));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(errorText([&] { mngr.CheckSessions(QStringLiteral("S-SAVE"), save.get()); }),
                  QStringLiteral("<no error>"));
        EXPECT_LT(clock.elapsed(), ASDialect::WriteLockWaitMs / 2);
        save->CommitTrans();
        EXPECT_EQ(other.get(), QStringLiteral("<no error>"));
        EXPECT_EQ(mngr.getSessionOfID(QLatin1String(c.id)) != nullptr, c.registered);
        EXPECT_EQ(value(QStringLiteral("select count(*) from s_loginsession where endtime is null")),
                  QLatin1String(c.openRows));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ASSessionMngrTest, QV_ENGINES);

} // namespace
