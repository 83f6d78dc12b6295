// The connection's own scripts and formulas, the server's script type register and what scripts
// reach through "DB", on both engines.
#include "TestDatabases.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/script/QVASBaseScripTypeRegister.h"
#include "core/base/PCObject.h"
#include "core/script/PCScriptGlobalUnit.h"
#include "core/script/PCScripts.h"
#include "core/script/QVPCBaseScripTypeRegister.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"
#include "tests/TestApplication.h"
#include "tests/TestErrors.h"

#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The tests read back just the user code, through _USERCODE and DB.Session.UserCode; the other
// values are fillers.
std::shared_ptr<PCLoginSession> userSession(const QString& userCode) {
    return std::make_shared<PCLoginSession>(QStringLiteral("ENT"), QStringLiteral("S1"), QStringLiteral("1"), userCode,
                                            QStringLiteral("张三"), QString(), QString(), QString(), QString(), 0.0,
                                            0.0, QString(), QString(), QString());
}

} // namespace

// Holds one connection for the whole test, because the scripts, session and resolvers under test
// belong to the batch context found through that connection and must last from one call to the
// next.
class ASDBConnectionScriptsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The base SetUp can leave db null. The connection then stays null as well, and nothing
        // here may touch it.
        if (!db)
            return;
        connection = db->connect();
        connection->ExeSQL(QStringLiteral("create table t_note (id integer, note varchar(20))"));
        connection->ExeSQL(QStringLiteral("insert into t_note (id, note) values (1, 'one')"));
    }

    std::unique_ptr<ASDBConnection> connection;
};

// A script vetoes through Script.ReturnValue: a value below zero turns Script.Message into the
// error of the run. The text '-2' is converted and vetoes, true vetoes like -1, while 5, 0, null
// and undefined let the run pass.
TEST_P(ASDBConnectionScriptsTest, RunScriptVetoesBelowZeroWithTheScriptsMessage) {
    // A blank text makes nothing, not even the connection's script object.
    const qint32 before = PCObject::fCurrentObjectID.load();
    ASBatchContext::of(connection.get()).runScript(QStringLiteral("  \r\n "));
    EXPECT_EQ(PCObject::fCurrentObjectID.load(), before);

    struct Case {
        const char* returned;
        bool vetoes;
    };
    const Case cases[] = {
        {"true", true}, {"false", false}, {"-1", true},    {"0", false},
        {"5", false},   {"'-2'", true},   {"null", false}, {"undefined", false},
    };
    for (const Case& c : cases) {
        // The message is set in every case, also where no error is expected, so an empty result
        // shows that the return value alone decides. The word 'one' in it comes from t_note, which
        // proves that DB works inside the run.
        const QString text = QStringLiteral("Script.Message = 'stop ' + DB.GetValue('select note from t_note');\n"
                                            "Script.ReturnValue = %1;")
                                 .arg(QLatin1String(c.returned));
        EXPECT_EQ(errorOf([&] { ASBatchContext::of(connection.get()).runScript(text); }),
                  c.vetoes ? QStringLiteral("stop one") : QString())
            << c.returned;
    }
    // One script object serves every run.
    PCScripts* own = ASBatchContext::of(connection.get()).getScripts();
    // Checked for null first, since two null results would also compare equal on the next line.
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(ASBatchContext::of(connection.get()).getScripts(), own);
}

TEST_P(ASDBConnectionScriptsTest, ScriptsReachTheConnectionAsDB) {
    // The test owns this script. As a local it is destroyed before the fixture's connection, which
    // its DB calls use.
    std::unique_ptr<PCScripts> script(
        ASBatchContext::of(connection.get()).CreateScript(QStringLiteral("ENT"), XMLNode()));
    ASSERT_TRUE(script);
    // The message has four parts with bars between them: the row count, the rows as text, whether
    // DB.Script gives the same object twice, and the debug flag. The insert comes first, so the
    // count is 2 and the rows include 'two'.
    script->setScriptText(
        QStringLiteral("DB.ExeSQL(\"insert into t_note (id, note) values (2, 'two')\");\n"
                       "DB.retrieveds('select id from t_note order by id', null);\n"
                       "Script.Message = DB.GetValue('select count(*) from t_note') + '|' +\n"
                       "    DB.GetValues('select id, note from t_note order by id', 'R', 'D') + '|' +\n"
                       "    (DB.Script === DB.Script) + '|' + DB.IsDebug;"));
    script->Run();
    // GetValues is given R and D as separators and the notes hold no bar, so the split gives
    // exactly four parts.
    const QStringList parts = script->getMessage().split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 4) << s(script->getMessage());
    EXPECT_EQ(parts[0], QStringLiteral("2"));
    // The same call made from C++ is the expected value, so the test does not depend on how the
    // rows are laid out as text.
    EXPECT_EQ(parts[1], connection->GetValues(QStringLiteral("select id, note from t_note order by id"),
                                              QStringLiteral("R"), QStringLiteral("D")));
    EXPECT_TRUE(parts[1].contains(QStringLiteral("two")));
    EXPECT_EQ(parts[2], QStringLiteral("true"));
    EXPECT_EQ(parts[3], QStringLiteral("false"));
    // The script's retrieveds left its two rows in the connection's own query, and the GetValue
    // and GetValues calls made since then have not replaced them.
    EXPECT_EQ(connection->Query()->RecordCount(), 2);
    // A statement error ends the script with that error.
    script->setScriptText(QStringLiteral("DB.GetValue('select nothing from no_table');"));
    EXPECT_THROW(script->Run(), Exception);
}

// One script runs before and after a session is bound. The second run sees the new session without
// the script being made again, so DB.Session is looked up during the run and not when the script
// is created.
TEST_P(ASDBConnectionScriptsTest, ScriptsReadTheBoundSessionAsDBSession) {
    std::unique_ptr<PCScripts> script(
        ASBatchContext::of(connection.get()).CreateScript(QStringLiteral("ENT"), XMLNode()));
    ASSERT_TRUE(script);
    script->setScriptText(QStringLiteral("Script.Message = (DB.Session == null) ? 'none' : DB.Session.UserCode;"));
    script->Run();
    EXPECT_EQ(script->getMessage(), QStringLiteral("none"));
    ASBatchContext::of(connection.get()).setSession(userSession(QStringLiteral("zhangsan")));
    script->Run();
    EXPECT_EQ(script->getMessage(), QStringLiteral("zhangsan"));
}

// Without a session both formula calls fail with the same message, even though the connection
// itself works. Once one is bound, GetValueOfExp evaluates a whole expression and replaceSysValue
// evaluates the parts in braces.
TEST_P(ASDBConnectionScriptsTest, FormulasNeedABoundSession) {
    const QString noSession = QStringLiteral("数据库连接没有绑定登录会话,无法计算公式");
    EXPECT_EQ(errorOf([&] { ASBatchContext::of(connection.get()).GetValueOfExp(QStringLiteral("_USERCODE")); }),
              noSession);
    EXPECT_EQ(errorOf([&] { ASBatchContext::of(connection.get()).replaceSysValue(QStringLiteral("{_USERCODE}")); }),
              noSession);

    auto first = userSession(QStringLiteral("zhangsan"));
    // Taken before the move, which leaves first empty. From then on the test holds no owning
    // pointer, so the session can stay alive only through the context.
    const std::weak_ptr<PCLoginSession> watch = first;
    ASBatchContext::of(connection.get()).setSession(std::move(first));
    // _USERCODE gives zhangsan and (1+2) gives 3, joined as text to zhangsan/3.
    EXPECT_EQ(ASBatchContext::of(connection.get()).GetValueOfExp(QStringLiteral("_USERCODE + '/' + (1+2)")).toString(),
              QStringLiteral("zhangsan/3"));
    // Only the braces and what they hold are replaced: the quotes around {_USERCODE} stay, and
    // {2*3} becomes 6.
    EXPECT_EQ(
        ASBatchContext::of(connection.get()).replaceSysValue(QStringLiteral("where c = '{_USERCODE}' and n = {2*3}")),
        QStringLiteral("where c = 'zhangsan' and n = 6"));
    // The resolvers of the first session stay, and that session with them, whatever is bound later.
    ASBatchContext::of(connection.get()).setSession(userSession(QStringLiteral("lisi")));
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(ASBatchContext::of(connection.get()).replaceSysValue(QStringLiteral("{_USERCODE}")),
              QStringLiteral("zhangsan"));
}

INSTANTIATE_TEST_SUITE_P(Engines, ASDBConnectionScriptsTest, QV_ENGINES);

// Constructing a connection prepares the script type registers, which the whole process shares.
// Eight threads do so at once, and the generation counter of the global unit then tells whether
// any registration was made twice.
TEST(QVASBaseScripTypeRegister, FirstConnectionsOnManyThreadsPrepareTheRegistersOnce) {
    QTemporaryDir dir;
    const QString constr = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("p.db"));
    PCScriptGlobalUnit& unit = PCScriptGlobalUnit::instance();
    // Earlier tests in the same process may already have prepared one or both registers, so the
    // state before the threads start decides how many registrations to expect.
    const bool preparedBefore = ASBatchContext::fScriptTypePrepared.load();
    const bool coreBefore = globleVariableQVPCBaseScripTypeRegister.Ptr() != nullptr;
    const quint64 generationBefore = unit.Generation();

    constexpr int threads = 8;
    // Holds each thread until all eight have arrived, so that their first connections overlap
    // instead of running one after another.
    std::barrier start(threads);
    // Each thread writes just its own element and the vector is read after the joins, so it needs
    // no lock.
    std::vector<const void*> seen(threads, nullptr);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&, i] {
            start.arrive_and_wait();
            ASDBConnection connection(nullptr, constr, 0, 0);
            // Read as soon as the constructor returns: a thread that lost the race must already
            // find the finished register, not null.
            seen[size_t(i)] = globleVariableQVASBaseScripTypeRegister.Ptr();
        });
    for (auto& t : pool)
        t.join();
    // Read after all joins and before the spare registers below, which raise the same counter.
    const quint64 registrations = unit.Generation() - generationBefore;

    EXPECT_TRUE(ASBatchContext::fScriptTypePrepared.load());
    ASSERT_NE(globleVariableQVASBaseScripTypeRegister.Ptr(), nullptr);
    for (const void* p : seen)
        EXPECT_EQ(p, globleVariableQVASBaseScripTypeRegister.Ptr());
    EXPECT_TRUE(unit.HasClass(QStringLiteral("ASDBConnection")));
    EXPECT_EQ(unit.AncestorOf(QStringLiteral("ASService")), QStringLiteral("TComponent"));

    // What one register of each kind adds, measured on spare ones: the threads together added
    // exactly what the registers missing before add once.
    quint64 g = unit.Generation();
    { QVASBaseScripTypeRegister spare; }
    const quint64 serverOnce = unit.Generation() - g;
    g = unit.Generation();
    { QVPCBaseScripTypeRegister spare; }
    const quint64 coreOnce = unit.Generation() - g;
    // If a server register adds 40 and a core one 60, a fresh process expects 100, one that
    // already has the core register expects 40, and one already prepared expects 0.
    const quint64 expected = preparedBefore ? 0 : serverOnce + (coreBefore ? 0 : coreOnce);
    EXPECT_EQ(registrations, expected);
}

// An unknown member and an unknown class end differently: the first gives an empty result that is
// no object, the second throws.
TEST(QVASBaseScripTypeRegister, DispatcherChoosesByExactClassThenMemberWithoutCase) {
    QTemporaryDir dir;
    ASDBConnection connection(nullptr, QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("d.db"), 0, 0);
    QVASBaseScripTypeRegister* reg = globleVariableQVASBaseScripTypeRegister.Ptr();
    ASSERT_NE(reg, nullptr);
    const QString cls = QStringLiteral("ASDBConnection");
    // The member is found although it is written in lower case, and the call returns the value as
    // text: 40 + 2 gives 42.
    EXPECT_EQ(
        reg->ffMethodCall(&connection, cls, QStringLiteral("getvalue"), {PCVariant("select 40 + 2")}).value.toString(),
        QStringLiteral("42"));
    const PCScriptResult unknown = reg->ffMethodCall(&connection, cls, QStringLiteral("NoSuchMember"), {});
    EXPECT_TRUE(unknown.value.isEmpty());
    EXPECT_FALSE(unknown.isObject);

    QObject other;
    other.setObjectName(QStringLiteral("x"));
    // GetValue is a known member of ASDBConnection, but the class name is judged first, so the
    // error names QObject and not the member.
    EXPECT_EQ(errorOf([&] { reg->ffMethodCall(&other, QStringLiteral("QObject"), QStringLiteral("GetValue"), {}); }),
              QStringLiteral("错误类定义QObject"));
}
