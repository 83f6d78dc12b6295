// Logins, passwords, rights administration and the system verbs on the sample enterprise,
// through the facade and the enterprise's own invoker, on both engines.
#include "SampleFacade.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "appserver/meta/ASMetaSvr.h"
#include "appserver/rights/ASPasswordHash.h"
#include "appserver/rights/ASRightSvr.h"
#include "core/base/PCValueList.h"
#include "platform/Exception.h"
#include "platform/QVSettings.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Runs the call and turns its outcome into text, so that one comparison covers both success and
// refusal. Only the platform's Exception is caught. Any other exception passes through and fails
// the running test, or ends the program when the call runs on a std::thread.
QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    // The answer for success is a text of its own rather than an empty one, so it cannot be
    // mistaken for an exception whose message is empty.
    return QStringLiteral("(no error)");
}

} // namespace

// The fixture's demo, conn, session and facade come from the base class, and that session is the
// administrator's. The helpers here add logins of other users, so a test can hold several facades
// with different rights side by side.
class ASRightSvrTest : public SampleDataTest {
protected:
    // A facade of its own, logged in as the user.
    ASEnterprisePart<ASAppServer> loginAs(const QString& code, const QString& password, QString* values = nullptr) {
        ASEnterprisePart<ASAppServer> f = demo->createSysSvr();
        PCValueList sent;
        sent.SetValue(QStringLiteral("HOSTNAME"), QStringLiteral("pc1"));
        sent.SetValue(QStringLiteral("CLIENTRELEASE"), QStringLiteral("7.0"));
        // Login takes this text by reference and rewrites it: the client's values go in, the new
        // session's values come out. It therefore has to be a named variable, not a temporary.
        QString properties = sent.GetValuesStr();
        f->Login(code, password, properties);
        // Reached only after a successful login. When Login throws, the caller's text keeps what
        // it held before.
        if (values)
            *values = properties;
        return f;
    }

    // The facade is dropped at the end of the statement and only the outcome is kept. A successful
    // login here is still a real one with its effects on the data, for example turning an older
    // stored password into the hash.
    QString loginError(const QString& code, const QString& password) {
        return errorOf([&] { loginAs(code, password); });
    }
};

TEST_P(ASRightSvrTest, LoginAnswersASessionWithTheUsersRolesAndActionsOrRefusesWithTheRightText) {
    QString values;
    // Blanks around the password do not count: the sample's password is 1234. The case with 12345
    // further down shows that its characters do.
    ASEnterprisePart<ASAppServer> sales = loginAs(QStringLiteral("zhangsan"), QStringLiteral("  1234 "), &values);
    const PCValueList v(values);
    EXPECT_EQ(v.GetPropValue(QStringLiteral("__USERID")), QStringLiteral("2"));
    EXPECT_EQ(v.GetPropValue(QStringLiteral("__USERNAME")), QStringLiteral("张三"));
    EXPECT_EQ(v.GetPropValue(QStringLiteral("__ROLEIDS")), QStringLiteral("2"));
    EXPECT_EQ(v.GetPropValue(QStringLiteral("__HOSTNAME")), QStringLiteral("pc1"));
    EXPECT_EQ(v.GetPropValue(QStringLiteral("CLIENTRELEASE")), QStringLiteral("7.0"));
    // The data area arrives as its whole definition text, not as a number to look up.
    EXPECT_EQ(v.GetPropValue(QStringLiteral("__DATAAREADEF")),
              QStringLiteral("<DATAAREA CODE=\"ALL\" NAME=\"全部数据\"/>"));
    // The same right is asked of two sessions: role 2 may use NEW but not AUDIT on the order form,
    // while the administrator's role 1 below may use AUDIT. The answer therefore depends on the
    // role and not on the form alone.
    EXPECT_TRUE(sales->GetSession()->hasRight(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("NEW")));
    EXPECT_FALSE(sales->GetSession()->hasRight(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("AUDIT")));
    // The whole text is searched rather than one key, because the password must not come back
    // under any name.
    EXPECT_FALSE(values.contains(QStringLiteral("1234")));
    // The administrator's session carries role 1 and its actions.
    EXPECT_EQ(session->getRoleIDs(), QStringLiteral("1"));
    EXPECT_TRUE(session->hasRight(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("AUDIT")));

    // A batch runs in the new session; its log-off ends the session's row.
    EXPECT_GT(sales->GetSysDateTime(), 40000.0);
    // Read while the session is live, because both counts below look for the row by this ID.
    const QString id = sales->GetSession()->getSessionID();
    EXPECT_EQ(
        conn->GetValue(
            QStringLiteral("select count(*) from s_loginsession where sessionid = '%1' and endtime is null").arg(id)),
        QStringLiteral("1"));
    // An empty ID stands for the caller's own session. Ending another session by its ID needs the
    // administrator, as the test of the administration verbs shows.
    sales->LogOff(QString());
    EXPECT_EQ(
        conn->GetValue(
            QStringLiteral("select count(*) from s_loginsession where sessionid = '%1' and endtime is null").arg(id)),
        QStringLiteral("0"));

    // An empty message marks a login that must succeed. The refusals of an unknown or barred user
    // and of a wrong password differ only by a line break inside the text, so the exact comparison
    // tells which step refused. The part before a colon names the organisation: "org:zhangsan" is
    // sent to the organisation's login data set, which the sample lacks, while "zhangsan:" has
    // nothing after the colon and is treated as plain zhangsan.
    struct Case {
        const char* code;
        const char* password;
        QString message;
    } cases[] = {
        {"lisi", "1234", QStringLiteral("错误用户名或密码")},          // barred
        {"nobody", "1234", QStringLiteral("错误用户名或密码")},        // unknown
        {"zhangsan", "12345", QStringLiteral("错误用户名\r\n或密码")}, // wrong password
        {"zhangsan:", "1234", QString()},                              // a colon alone: enterprise user
        {"org:zhangsan", "1234", QStringLiteral("不存在组织登录数据集")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loginError(QString::fromUtf8(c.code), QString::fromUtf8(c.password)),
                  c.message.isEmpty() ? QStringLiteral("(no error)") : c.message)
            << c.code;
    // A user without a role cannot log in.
    conn->ExeSQL(QStringLiteral("delete from s_employeerole where employeeid = 2"));
    // The password is right, so this separate text shows that the missing role is the reason. The
    // step comes last because zhangsan cannot log in any more in this test once his role rows are
    // gone.
    EXPECT_EQ(loginError(QStringLiteral("zhangsan"), QStringLiteral("1234")),
              QStringLiteral("用户拥有的权限不足以登录系统"));
}

TEST_P(ASRightSvrTest, LoginPropertiesChooseActionsAndLinkedLoginsAndAFailedLinkIsOnlyNoted) {
    // The enterprise links one that this deployment does not hold.
    const QString sql = QStringLiteral("select attributedef from s_attribute where entityid = 0 and ecode = 'DEFAULT'");
    QString def = conn->GetValue(sql);
    // The link goes in just before the closing tag. QString::replace changes every match, so this
    // counts on the definition holding a single closing ATTRIBUTE tag.
    def.replace(QStringLiteral("</ATTRIBUTE>"),
                QStringLiteral("<LINKS><ENTERPRISE CODE=\"NOPE\" USER=\"u\" PASSWORD=\"p\"/></LINKS></ATTRIBUTE>"));
    conn->ExeSQL(QStringLiteral("update s_attribute set attributedef = ? where entityid = 0 and ecode = 'DEFAULT'"),
                 {PCVariant(def)});
    // The definition was changed by plain SQL, past the enterprise's cache. Without this notice
    // the logins below could still be answered from the definition without the link.
    demo->getCache()->EntityDefUpdated(QStringLiteral("ENTERPRISE"), QString());

    const QString noted = QStringLiteral("无法登陆链接企业:错误ERI,没有企业代码存在NOPE");
    // Only the upper-case TRUE switches something: "true" in the second case leaves the actions in
    // the answer, TRUE in the third removes them. HOSTADD comes back as __HOSTMAC. The third case,
    // with NOACTIONS and LINK both TRUE, also gets no note about the broken link.
    const struct {
        const char* properties;
        bool actions;
        QString mac;
        QString note; // ERRORMSG
    } cases[] = {
        {"", true, QString(), noted},
        {"<VALUES><NOACTIONS>true</NOACTIONS><HOSTADD>m1</HOSTADD></VALUES>", true, QStringLiteral("m1"), noted},
        {"<VALUES><NOACTIONS>TRUE</NOACTIONS><LINK>TRUE</LINK></VALUES>", false, QString(), QString()},
    };
    for (const auto& c : cases) {
        ASEnterprisePart<ASAppServer> f = demo->createSysSvr();
        QString values = QString::fromUtf8(c.properties);
        // Called directly and not through errorOf: a throw would fail the test, so the broken link
        // has to come back as ERRORMSG in the values while the login itself succeeds.
        f->Login(QStringLiteral("zhangsan"), QStringLiteral("1234"), values);
        const PCValueList v(values);
        EXPECT_EQ(v.GetPropValue(QStringLiteral("__ACTIONS")).isEmpty(), !c.actions) << c.properties;
        EXPECT_EQ(v.GetPropValue(QStringLiteral("__HOSTMAC")), c.mac) << c.properties;
        EXPECT_EQ(v.GetPropValue(QStringLiteral("ERRORMSG")), c.note) << c.properties;
    }
}

TEST_P(ASRightSvrTest, TheLoginLogRowHoldsTheGivenTextsAsTheyAre) {
    // The service is used directly on the connection, without facade or session. The quote in
    // o'neil would break a statement put together by joining texts, so the row has to show it
    // unchanged.
    ASRightSvr(conn.get(), QStringLiteral("QVDEMO"))
        .LogLoginInfo(QStringLiteral("o'neil"), QStringLiteral("张三"), QStringLiteral("mac"), QStringLiteral("pc1"),
                      QString(), QStringLiteral("m"));
    // The arguments are not in the order of the columns: the third is the hardware address, the
    // fourth the host name, and the empty fifth the host's IP, which leaves the gap between the
    // two bars. In standard SQL one null operand makes the whole joined text null, so the answer
    // also shows that the empty IP was stored as an empty text. There is no where clause, so the
    // test relies on this being the log's only row.
    EXPECT_EQ(conn->GetValue(QStringLiteral("select logincode || '|' || loginname || '|' || eventname || '|' || "
                                            "hostip || '|' || hostname || '|' || eventmemo || '|' || hostmac from "
                                            "s_loginlog")),
              QStringLiteral("o'neil|张三|用户登录||pc1|m|mac"));
    EXPECT_FALSE(conn->GetValue(QStringLiteral("select eventtime from s_loginlog")).isEmpty());
}

TEST_P(ASRightSvrTest, ActionsThatAllowACommandAndEmployeesByLoginAndRoleCodes) {
    // NEW of the order form is no way to lock or close.
    conn->ExeSQL(
        QStringLiteral("update s_action set actiondef = '<ACTION RIGHT=\"TRUE\" DISABLECMDS=\"DatLock~DatJZ\"/>' "
                       "where actionid = 4"));
    demo->getCache()->EntityDefUpdated(QStringLiteral("ORDER"), QString());
    ASRightSvr rights(conn.get(), QStringLiteral("QVDEMO"));
    const QString eri = QStringLiteral("QVDEMO.ORDER.EDIT");
    // A blank command filters nothing, so all three actions come back. DatLock below is in NEW's
    // DISABLECMDS list and drops NEW; DatAudit is not in the list and keeps it. The texts are
    // compared as they are, so the order of the actions is part of the answer.
    EXPECT_EQ(rights.GetCommandActions(QStringLiteral("2"), eri, QStringLiteral(" ")),
              QStringLiteral("MODIFY~NEW~VIEW"));
    EXPECT_EQ(rights.GetCommandActions(QStringLiteral("2"), eri, QStringLiteral("DatLock")),
              QStringLiteral("MODIFY~VIEW"));
    EXPECT_EQ(rights.GetCommandActions(QStringLiteral("2"), eri, QStringLiteral("DatAudit")),
              QStringLiteral("MODIFY~NEW~VIEW"));
    // Having no action on an existing attribute gives an empty answer. An attribute that does not
    // exist is an error instead, as the next check shows.
    EXPECT_EQ(rights.GetCommandActions(QStringLiteral("3"), QStringLiteral("QVDEMO.ORDER.DATA"), QString()), QString());
    EXPECT_EQ(
        errorOf([&] { rights.GetCommandActions(QStringLiteral("2"), QStringLiteral("QVDEMO.ORDER.NONE"), QString()); }),
        QStringLiteral("属性定义不存在QVDEMO.ORDER.NONE"));

    // By codes in any case and with blanks; a user holding two of the roles is listed twice.
    conn->ExeSQL(QStringLiteral("insert into s_employeerole (roleid, employeeid) values (1, 2)"));
    // The order of the IDs is left open, so both sides are compared sorted. The sort is by text,
    // not by number, which puts 20, 21 and 22 before 3. Duplicates are kept, since the role query
    // is expected to list user 2 twice.
    auto sorted = [](const QString& ids) {
        QStringList list = ids.split(QLatin1Char('~'));
        list.sort();
        return list.join(QLatin1Char('~'));
    };
    // The unknown code nobody is left out of the answer without an error.
    EXPECT_EQ(sorted(rights.EmployeeID(QStringLiteral(" admin ~ ZhangSan ~ nobody"))), QStringLiteral("1~2"));
    EXPECT_EQ(sorted(rights.EmployeeIDOfRole(QStringLiteral("sales~ Admin "))), QStringLiteral("1~2~2~20~21~22~3"));
}

// A login's password check (the slow hash) holds no writer: while the first check runs, a batch on
// another thread writes, and commits, before the check may go on. Where the check held the
// writer's turn, the write would wait it out and fail at the engine's lock wait.
TEST_P(ASRightSvrTest, ABatchWritesAndCommitsWhileALoginOrAPasswordChangeChecksItsPassword) {
    // Logged in before the hook is set, so this login's own password check is not counted below.
    ASEnterprisePart<ASAppServer> sales = loginAs(QStringLiteral("zhangsan"), QStringLiteral("1234"));
    const struct {
        const char* name;
        std::function<QString()> call;
    } calls[] = {
        {"login", [&] { return loginError(QStringLiteral("zhangsan"), QStringLiteral("1234")); }},
        {"password change",
         [&] {
             // The new password equals the old one, so the change takes its full path and the
             // logins after it can still use 1234.
             return errorOf(
                 [&] { sales->ChangePassWord(QStringLiteral("2"), QStringLiteral("1234"), QStringLiteral("1234")); });
         }},
    };
    for (const auto& c : calls) {
        // Each case writes a parameter of its own, for example DURINGPASSWORDCHANGE for "password
        // change". With a shared one, the second case could find the value the first had left.
        const QString code = QStringLiteral("DURING") + QString::fromLatin1(c.name).toUpper().remove(QLatin1Char(' '));
        int checks = 0;
        QString saveError = QStringLiteral("(not run)");
        // The hook runs within the password check. Setting it returns the one in force before,
        // which has to be put back before the locals captured here by reference go out of scope.
        const ASRightSvr::PasswordCheckHook previous = ASRightSvr::setPasswordCheckHook([&] {
            // Every check is counted, but only the first starts the writer. Joining the thread
            // inside the hook holds the check until the write has committed or failed, and it also
            // completes the assignment to saveError before that text is read below.
            if (++checks == 1)
                std::thread([&] {
                    saveError = errorOf([&] { facade->setSysParam(code, QStringLiteral("v")); });
                }).join();
        });
        const QString result = c.call();
        // Both calls hand back a refusal as text instead of throwing it, so this line is reached
        // after a refused call too.
        ASRightSvr::setPasswordCheckHook(previous);
        EXPECT_EQ(saveError, QStringLiteral("(no error)")) << c.name;
        EXPECT_EQ(result, QStringLiteral("(no error)")) << c.name;
        EXPECT_EQ(
            conn->GetValue(QStringLiteral("select paramvalue from s_sysparams where paramcode = ?"), {PCVariant(code)}),
            QStringLiteral("v"))
            << c.name;
        // The value in the transaction is the one checked: it is not checked again.
        EXPECT_EQ(checks, 1) << c.name;
    }
    // Checks once more that the password still works after both cases, now with the former hook in
    // place.
    EXPECT_EQ(loginError(QStringLiteral("zhangsan"), QStringLiteral("1234")), QStringLiteral("(no error)"));
}

// The stored row changes on another connection while the login checks the value it read first: the
// row inside the login's transaction decides.
TEST_P(ASRightSvrTest, ALoginDecidesByTheStoredValueInItsTransactionWhenItChangedDuringTheCheck) {
    const QString wrong = QStringLiteral("错误用户名\r\n或密码");
    const QString unknown = QStringLiteral("错误用户名或密码");
    // Both stored values are made once before the loop, so resetting the row and changing it
    // during the check only bind a finished text.
    const QString before = ASPasswordHash::hash(QStringLiteral("1234"), 1000);
    const QString changed = ASPasswordHash::hash(QStringLiteral("5678"), 1000);
    const QString setPassword = QStringLiteral("update s_employee set loginpassword = ? where employeeid = 2");
    // The number of checks shows the path taken. In "changed, old password" 1234 matches the value
    // read first, but the transaction finds the hash of 5678, checks again and refuses: two
    // checks. With 5678 the first check fails and the second succeeds. An unchanged value is not
    // checked again, whichever way the first check went. A user barred meanwhile is refused by his
    // status, with the text for an unknown user and no second check.
    const struct {
        const char* name;
        const char* password;
        QString change; // run during the first check, with `changed` bound when it takes a value
        QString answer;
        int checks;
    } cases[] = {
        {"unchanged, right password", "1234", QString(), QStringLiteral("(no error)"), 1},
        {"unchanged, wrong password", "5678", QString(), wrong, 1},
        {"changed, old password", "1234", setPassword, wrong, 2},
        {"changed, new password", "5678", setPassword, QStringLiteral("(no error)"), 2},
        {"barred meanwhile", "1234", QStringLiteral("update s_employee set loginstatus = '0' where employeeid = 2"),
         unknown, 1},
    };
    for (const auto& c : cases) {
        // Earlier cases leave another password or a barred user behind, so both columns are set
        // back before each login.
        conn->ExeSQL(QStringLiteral("update s_employee set loginpassword = ?, loginstatus = '1' where employeeid = 2"),
                     {PCVariant(before)});
        int checks = 0;
        QString changeError = QStringLiteral("(no error)");
        const ASRightSvr::PasswordCheckHook previous = ASRightSvr::setPasswordCheckHook([&] {
            // The counter goes up before the early return, so checks in cases without a change are
            // counted too. The change runs during the first check only; a second one has to meet a
            // settled row.
            if (++checks > 1 || c.change.isEmpty())
                return;
            std::thread([&] {
                changeError = errorOf([&] {
                    // A connection and a transaction of its own keep the change apart from the
                    // login's, and the commit makes it visible before the check goes on. All of it
                    // runs inside errorOf because an exception leaving the thread's function would
                    // end the program.
                    const std::unique_ptr<ASDBConnection> elsewhere = demo->getInvoker()->CreateDBConnection();
                    elsewhere->BeginTrans();
                    // The statement that bars the user has no placeholder, so it gets an empty
                    // parameter list; the one that sets the password binds the changed hash.
                    elsewhere->ExeSQL(c.change,
                                      c.change.contains(QLatin1Char('?')) ? ASParams{PCVariant(changed)} : ASParams{});
                    elsewhere->CommitTrans();
                });
            }).join();
        });
        const QString answer = loginError(QStringLiteral("zhangsan"), QString::fromUtf8(c.password));
        ASRightSvr::setPasswordCheckHook(previous);
        // Looked at first, because if the change itself had failed, the answer and the count below
        // would say nothing about a change during the check.
        EXPECT_EQ(changeError, QStringLiteral("(no error)")) << c.name;
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(checks, c.checks) << c.name;
    }
}

TEST_P(ASRightSvrTest, OlderStoredFormsLogInOnceAndAreStoredAsTheHashFromThenOn) {
    // The two older forms are the text made by EncryptPass and the bare password. Either is
    // accepted in any case and with blanks around it: Secret is stored, " secret" logs in.
    for (const QString& stored : {ASRightSvr::EncryptPass(QStringLiteral("Secret")), QStringLiteral("Secret")}) {
        conn->ExeSQL(QStringLiteral("update s_employee set loginpassword = ? where employeeid = 2"),
                     {PCVariant(stored)});
        EXPECT_EQ(loginError(QStringLiteral("zhangsan"), QStringLiteral(" secret")), QStringLiteral("(no error)"));
        // Read straight after the first login, since that login is what replaces the stored form.
        // The logins below are then checked against the hash.
        const QString now = conn->GetValue(QStringLiteral("select loginpassword from s_employee where employeeid = 2"));
        EXPECT_TRUE(ASPasswordHash::isHashed(now)) << now.toStdString();
        EXPECT_EQ(loginError(QStringLiteral("zhangsan"), QStringLiteral("SECRET")), QStringLiteral("(no error)"));
        // Tried after the conversion, so it is the new hash that has to refuse the wrong password.
        EXPECT_EQ(loginError(QStringLiteral("zhangsan"), QStringLiteral("1234")),
                  QStringLiteral("错误用户名\r\n或密码"));
    }
}

TEST_P(ASRightSvrTest, PasswordChangeChecksTheOldPasswordAndTheNewOneLogsIn) {
    ASEnterprisePart<ASAppServer> sales = loginAs(QStringLiteral("zhangsan"), QStringLiteral("1234"));
    // A wrong old password gets the text without the line break here, unlike a wrong password at
    // login.
    EXPECT_EQ(errorOf([&] { sales->ChangePassWord(QStringLiteral("2"), QStringLiteral("bad"), QStringLiteral("n")); }),
              QStringLiteral("错误用户名或密码"));
    // Another user's password only by an administrator.
    EXPECT_EQ(
        errorOf([&] { sales->ChangePassWord(QStringLiteral("1"), QStringLiteral("admin"), QStringLiteral("x")); }),
        QStringLiteral("无权限执行此命令"));
    sales->ChangePassWord(QStringLiteral("2"), QStringLiteral("1234"), QStringLiteral("New Pass"));
    EXPECT_TRUE(ASPasswordHash::isHashed(
        conn->GetValue(QStringLiteral("select loginpassword from s_employee where employeeid = 2"))));
    // Case does not count for a changed password either: it was set as "New Pass" and logs in as
    // "new pass". The second login shows that the old one has stopped working.
    EXPECT_EQ(loginError(QStringLiteral("zhangsan"), QStringLiteral("new pass")), QStringLiteral("(no error)"));
    EXPECT_EQ(loginError(QStringLiteral("zhangsan"), QStringLiteral("1234")), QStringLiteral("错误用户名\r\n或密码"));
}

TEST_P(ASRightSvrTest, AdministrationVerbsNeedTheAdministratorOrTheMatchingAction) {
    ASEnterprisePart<ASAppServer> sales = loginAs(QStringLiteral("zhangsan"), QStringLiteral("1234"));
    const QString refused = QStringLiteral("无权限执行此命令");
    // Not const, because SetRoleInfo and SetDataAreaInfo take the ID by reference and may write a
    // new one into it.
    QString id = QStringLiteral("1");
    const std::function<void()> calls[] = {
        [&] { sales->GetLoginInfo(QStringLiteral("1")); },
        [&] {
            // The record is the user's own, and the call is refused all the same. Otherwise a user
            // could give himself role 1 and with it the administrator's actions.
            sales->SetLoginInfo(QStringLiteral("2"), QStringLiteral("<LOGIN loginstatus='1'><ROLES>1</ROLES></LOGIN>"));
        },
        [&] { sales->GetRoleInfo(QStringLiteral("1")); },
        [&] { sales->SetRoleInfo(id, QStringLiteral("<ROLE ecode='X' ename='x'><RIGHT/></ROLE>")); },
        [&] { sales->DeleteRole(QStringLiteral("3")); },
        [&] { sales->GetDataAreas(); },
        [&] { sales->SetDataAreaInfo(id, QStringLiteral("<DATAAREA CODE='X' NAME='x'/>")); },
        [&] { sales->DeleteDataArea(QStringLiteral("1")); },
        [&] { sales->GetLoginParam(QStringLiteral("1"), QStringLiteral("P")); },
        [&] { sales->GetLoginActions(QStringLiteral("1")); },
        [&] { sales->LogOff(session->getSessionID()); },
        [&] { sales->setSysParam(QStringLiteral("P"), QStringLiteral("v")); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
        EXPECT_EQ(errorOf(calls[i]), refused) << i;
    // The count still being the sample's two shows that the refused calls stored no role X and
    // removed none: the right is checked before anything is written.
    EXPECT_EQ(conn->GetValue(QStringLiteral("select count(*) from s_role")), QStringLiteral("2"));

    // Each of the sample's actions on .ENTERPRISE.RIGHT opens its own records and leaves the
    // others closed; the list of data areas also serves the login records, which offer it.
    const struct {
        int action;
        const char* login;    // GetLoginInfo
        const char* role;     // GetRoleInfo
        const char* areaList; // GetDataAreas
        const char* areaInfo; // GetDataAreaInfo
    } grants[] = {
        {80, "open", "refused", "open", "refused"},    // RIGHTMNGR
        {81, "refused", "open", "refused", "refused"}, // ROLEMNGR
        {82, "refused", "refused", "open", "open"},    // DATAAREA
    };
    for (const auto& g : grants) {
        // Clears the grant of the case before, so that just one of the three actions is in force
        // at a time.
        conn->ExeSQL(QStringLiteral("delete from s_roleaction where roleid = 2 and actionid in (80, 81, 82)"));
        conn->ExeSQL(QStringLiteral("insert into s_roleaction (roleid, actionid) values (2, %1)").arg(g.action));
        // A new login, so that the session is built with the action just granted. The session of
        // sales was opened before the grant.
        ASEnterprisePart<ASAppServer> manager = loginAs(QStringLiteral("zhangsan"), QStringLiteral("1234"));
        // Any outcome other than the refusal text counts as open, even another error, because the
        // call then got past the check of the right, which is all this table is about.
        const auto outcome = [&](const std::function<void()>& call) {
            return errorOf(call) == refused ? QStringLiteral("refused") : QStringLiteral("open");
        };
        EXPECT_EQ(outcome([&] { manager->GetLoginInfo(QStringLiteral("1")); }), QString::fromLatin1(g.login))
            << g.action;
        EXPECT_EQ(outcome([&] { manager->GetRoleInfo(QStringLiteral("1")); }), QString::fromLatin1(g.role)) << g.action;
        EXPECT_EQ(outcome([&] { manager->GetDataAreas(); }), QString::fromLatin1(g.areaList)) << g.action;
        EXPECT_EQ(outcome([&] { manager->GetDataAreaInfo(QStringLiteral("1")); }), QString::fromLatin1(g.areaInfo))
            << g.action;
    }

    // The user's own parameters and actions are the user's.
    sales->SetLoginParam(QStringLiteral("2"), QStringLiteral("GRID"), QStringLiteral("a"));
    // The second store under the same code replaces the first value instead of adding a row; the
    // count of one further down confirms it.
    sales->SetLoginParam(QStringLiteral("2"), QStringLiteral("GRID"), QStringLiteral("b"));
    EXPECT_EQ(sales->GetLoginParam(QStringLiteral("2"), QStringLiteral("GRID")), QStringLiteral("b"));
    // A parameter that was never stored reads as an empty text and is not an error.
    EXPECT_EQ(sales->GetLoginParam(QStringLiteral("2"), QStringLiteral("NONE")), QString());
    // Only this user's rows count: the sample's planner keeps parameters of his own.
    EXPECT_EQ(conn->GetValue(QStringLiteral("select count(*) from s_loginparams where employeeid = 2")),
              QStringLiteral("1"));
    // An empty value is stored as the empty text it is.
    sales->SetLoginParam(QStringLiteral("2"), QStringLiteral("GRID"), QString());
    // The coalesce turns a database null into the word null. An empty answer therefore proves that
    // an empty text was stored, which a plain select might not tell apart.
    EXPECT_EQ(
        conn->GetValue(QStringLiteral("select coalesce(paramvalue, 'null') from s_loginparams where employeeid = 2")),
        QString());
    EXPECT_TRUE(sales->GetLoginActions(QStringLiteral("2")).contains(QStringLiteral("QVDEMO.ORDER.EDIT")));
}

TEST_P(ASRightSvrTest, LoginInfoHandsOutNoPasswordAndAnEmptyOneKeepsTheStoredOne) {
    // The password attribute is present but empty, so a client can edit this text and send it back
    // in the same shape.
    const QString info = facade->GetLoginInfo(QStringLiteral("2"));
    EXPECT_EQ(info, QStringLiteral("<LOGIN employeeid=\"2\" ecode=\"zhangsan\" ename=\"张三\" loginpassword=\"\" "
                                   "loginstatus=\"1\" dataarea=\"1\"><ROLES>2</ROLES><COMMANDS/></LOGIN>"));
    const QString before = conn->GetValue(QStringLiteral("select loginpassword from s_employee where employeeid = 2"));
    // Sends back exactly what was read. The empty password has to mean "unchanged", or every read,
    // edit and store of a login would wipe the password.
    facade->SetLoginInfo(QStringLiteral("2"), info);
    EXPECT_EQ(conn->GetValue(QStringLiteral("select loginpassword from s_employee where employeeid = 2")), before);
    EXPECT_EQ(facade->GetLoginInfo(QStringLiteral("2")), info);
    // A new password is stored hashed; a blank data area stores none; roles are replaced.
    facade->SetLoginInfo(QStringLiteral("2"), QStringLiteral("<LOGIN loginpassword='abc' loginstatus='1' dataarea=' '>"
                                                             "<ROLES>1~2</ROLES><COMMANDS><C/></COMMANDS></LOGIN>"));
    EXPECT_EQ(loginError(QStringLiteral("zhangsan"), QStringLiteral("ABC")), QStringLiteral("(no error)"));
    // The roles went from 2 to 1~2 and the data area from 1 to none, while code and name, which
    // the sent text left out, stayed as they were.
    EXPECT_EQ(facade->GetLoginInfo(QStringLiteral("2")),
              QStringLiteral("<LOGIN employeeid=\"2\" ecode=\"zhangsan\" ename=\"张三\" loginpassword=\"\" "
                             "loginstatus=\"1\" dataarea=\"\"><ROLES>1~2</ROLES><COMMANDS><C/></COMMANDS></LOGIN>"));
    // Without COMMANDS the start command is stored as an empty text.
    facade->SetLoginInfo(QStringLiteral("2"), QStringLiteral("<LOGIN loginstatus='1'><ROLES>2</ROLES></LOGIN>"));
    EXPECT_EQ(conn->GetValue(QStringLiteral("select coalesce(longinfirstcommand, 'null') from s_employee where "
                                            "employeeid = 2")),
              QString());
    // An unknown user is an error, not an empty LOGIN element.
    EXPECT_EQ(errorOf([&] { facade->GetLoginInfo(QStringLiteral("99")); }), QStringLiteral("登录用户不存在"));
}

TEST_P(ASRightSvrTest, RolesRoundTripAndTheSystemRolesAndRolesInUseStay) {
    // The ID goes in and comes out by reference, and the role's code decides which role is meant.
    // No role has the code AUDITOR yet, so a new one is made and its number replaces the 1; role 1
    // itself is not overwritten.
    QString id = QStringLiteral("1");
    facade->SetRoleInfo(id, QStringLiteral("<ROLE ecode='AUDITOR' ename='审核员'><RIGHT>6~8</RIGHT></ROLE>"));
    EXPECT_NE(id, QStringLiteral("1"));
    const QString info = facade->GetRoleInfo(id);
    EXPECT_TRUE(info.contains(QStringLiteral("<ROLE roleid=\"%1\" ecode=\"AUDITOR\" ename=\"审核员\">").arg(id)))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("<RIGHT>6~8</RIGHT>"))) << info.toStdString();
    // The same code updates that role, whatever ID was named.
    QString other = QStringLiteral("2");
    facade->SetRoleInfo(other, QStringLiteral("<ROLE ecode='AUDITOR' ename='审核'><RIGHT>8</RIGHT></ROLE>"));
    EXPECT_EQ(other, id);
    // The list of rights is replaced, not added to: 6~8 was stored before and only 8 is left.
    EXPECT_TRUE(facade->GetRoleInfo(id).contains(QStringLiteral("<RIGHT>8</RIGHT>")));

    // The blanks show that the ID is trimmed before it is compared, so " 1 " is still recognised
    // as a system role.
    EXPECT_EQ(errorOf([&] { facade->DeleteRole(QStringLiteral(" 1 ")); }), QStringLiteral("不能删除系统角色"));
    EXPECT_EQ(errorOf([&] { facade->DeleteRole(QStringLiteral("2")); }), QStringLiteral("不能删除系统角色"));
    conn->ExeSQL(QStringLiteral("insert into s_employeerole (roleid, employeeid) values (?, 3)"),
                 {PCVariant(id.toLongLong())});
    // The assignment to employee 3 is what blocks the deletion; once that row is removed below,
    // the same call goes through.
    EXPECT_EQ(errorOf([&] { facade->DeleteRole(id); }), QStringLiteral("角色已经分配给登录者不能删除"));
    conn->ExeSQL(QStringLiteral("delete from s_employeerole where employeeid = 3"));
    facade->DeleteRole(id);
    EXPECT_EQ(errorOf([&] { facade->GetRoleInfo(id); }), QStringLiteral("不存在角色定义"));
    // The role's action rows have to go with it, or they would be left pointing to a role that no
    // longer exists.
    EXPECT_EQ(conn->GetValue(QStringLiteral("select count(*) from s_roleaction where roleid = %1").arg(id)),
              QStringLiteral("0"));
}

TEST_P(ASRightSvrTest, DataAreasGetNewNumbersUniqueCodesAndStayWhileInUse) {
    // An empty ID asks for a new number. The sample holds area 1, so the new one becomes 2 and is
    // written back into the variable.
    QString id;
    facade->SetDataAreaInfo(id, QStringLiteral("<DATAAREA CODE='NORTH' NAME='北区'><E/></DATAAREA>"));
    EXPECT_EQ(id, QStringLiteral("2"));
    const QString info = facade->GetDataAreaInfo(id);
    EXPECT_TRUE(info.contains(QStringLiteral("<DATAAREA CODE=\"NORTH\" NAME=\"北区\" ID=\"2\">")))
        << info.toStdString();
    // Again an empty ID, so the text counts as a new area and its code collides with NORTH. The
    // same code sent with the area's own ID, as below, is no duplicate.
    QString again;
    EXPECT_EQ(errorOf([&] { facade->SetDataAreaInfo(again, QStringLiteral("<DATAAREA CODE='NORTH' NAME='x'/>")); }),
              QStringLiteral("代码重复NORTH"));
    // Its own ID and unchanged code store.
    facade->SetDataAreaInfo(id, QStringLiteral("<DATAAREA CODE='NORTH' NAME='北'/>"));
    EXPECT_TRUE(facade->GetDataAreas().contains(QStringLiteral("<DATAAREA ID=\"2\" CODE=\"NORTH\" NAME=\"北\"")))
        << facade->GetDataAreas().toStdString();
    // Area 1 is the one the sample's users refer to, for example zhangsan. Area 2 is assigned to
    // nobody and can go.
    EXPECT_EQ(errorOf([&] { facade->DeleteDataArea(QStringLiteral("1")); }),
              QStringLiteral("本区域已经被使用无法删除"));
    facade->DeleteDataArea(id);
    EXPECT_EQ(errorOf([&] { facade->GetDataAreaInfo(id); }), QStringLiteral("无法或区域定义信息2"));
}

TEST_P(ASRightSvrTest, OrganisationUsersLogInAndChangePasswordsThroughTheEnterprisesDataSets) {
    // The enterprise's own data sets: the login's and the password change's checks are theirs.
    const QString login = QStringLiteral(
        "<ATTRIBUTE CODE='USERLOGIN' NAME='组织登录' estatus='1' TYPE='DS'><RETRIEVE>"
        "<SQL>select s_employee.employeeid from s_employee where s_employee.ecode = :usercode"
        " and :orgcode = 'NORTH' and :password = 'org-pass'</SQL>"
        "<PARAMS><PARAM CODE='usercode' TYPE='INSQL' DATATYPE='1'/><PARAM CODE='orgcode' TYPE='INSQL' DATATYPE='1'/>"
        "<PARAM CODE='password' TYPE='INSQL' DATATYPE='1'/></PARAMS>"
        "<COLUMNS><COL CODE='employeeid' DBNAME='s_employee.employeeid' DATATYPE='3'/></COLUMNS></RETRIEVE>"
        "<ALIASES><ALIAS CODE='DEFAULT'/></ALIASES><ACTIONS/></ATTRIBUTE>");
    // Both statements carry the same condition on the old password, so a wrong one changes nothing
    // and also returns no row, which makes the change fail. The new password goes to
    // longinfirstcommand, where the test can read it back apart from the stored hash.
    const QString change = QStringLiteral(
        "<ATTRIBUTE CODE='USERCHANGEPASS' NAME='组织改密' estatus='1' TYPE='DS'><RETRIEVE>"
        "<PRESQL>update s_employee set longinfirstcommand = :password where employeeid = :employeeid"
        " and :oldpassword = 'org-pass'</PRESQL>"
        "<SQL>select s_employee.employeeid from s_employee where s_employee.employeeid = :employeeid"
        " and :oldpassword = 'org-pass'</SQL>"
        "<PARAMS><PARAM CODE='employeeid' TYPE='INSQL' DATATYPE='3'/><PARAM CODE='oldpassword' TYPE='INSQL' "
        "DATATYPE='1'/><PARAM CODE='password' TYPE='INSQL' DATATYPE='1'/></PARAMS>"
        "<COLUMNS><COL CODE='employeeid' DBNAME='s_employee.employeeid' DATATYPE='3'/></COLUMNS></RETRIEVE>"
        "<ALIASES><ALIAS CODE='DEFAULT'/></ALIASES><ACTIONS/></ATTRIBUTE>");
    // The column codes ygbh and ygmc are what the values are called in the session, so the names
    // checked after the login come from here.
    const QString property =
        QStringLiteral("<ENTITY ecode='RYDN' ename='人员' estatus='1' typecurver='6.1' packagecode='SALES'><ATTRIBUTES>"
                       "<ATTRIBUTE CODE='USERPROPERTY' NAME='人员属性' estatus='1' TYPE='DS'><RETRIEVE>"
                       "<SQL>select s_employee.ecode as ygbh, s_employee.ename as ygmc from s_employee"
                       " where s_employee.employeeid = :employeeid</SQL>"
                       "<PARAMS><PARAM CODE='employeeid' TYPE='INSQL' DATATYPE='3'/></PARAMS>"
                       "<COLUMNS><COL CODE='ygbh' DBNAME='s_employee.ecode' DATATYPE='1'/>"
                       "<COL CODE='ygmc' DBNAME='s_employee.ename' DATATYPE='1'/></COLUMNS></RETRIEVE>"
                       "<ALIASES><ALIAS CODE='DEFAULT'/></ALIASES><ACTIONS/></ATTRIBUTE></ATTRIBUTES>"
                       "<DEF><ENTITYDEF MAINTABLE='s_employee'/></DEF><MEMO>m</MEMO></ENTITY>");
    {
        ASMetaSvr meta(conn.get(), QStringLiteral("QVDEMO"));
        QString enterprise = meta.GetEntityDef(QStringLiteral("ENTERPRISE"));
        // QString::replace does nothing when the text is not found. Should the definition be
        // written differently, these two lines would leave it unchanged without an error, and the
        // logins below would fail for lack of their data set.
        enterprise.replace(QStringLiteral("typecurver=\"6.1\""), QStringLiteral("typecurver=\"6.2\""));
        enterprise.replace(QStringLiteral("</ATTRIBUTES>"), login + change + QStringLiteral("</ATTRIBUTES>"));
        // Stored through the META service, so unlike the definitions changed by plain SQL in other
        // tests, no notice to the cache follows here.
        meta.SetEntityDef(QStringLiteral("QVDEMO.ENTERPRISE"), enterprise);
        meta.SetEntityDef(QStringLiteral("QVDEMO.RYDN"), property);
    }

    // The first three cases find no row in the login data set and get its refusal. For lisi the
    // data set does return a row, and it is the enterprise's own check of the user's status that
    // refuses him, with the other text.
    const struct {
        const char* code;
        const char* password;
        const char* message;
    } refused[] = {
        {"NORTH:zhangsan", "1234", "登录者错误!"},     // the data set's password, not the stored one
        {"SOUTH:zhangsan", "org-pass", "登录者错误!"}, // another organisation
        {"NORTH:nobody", "org-pass", "登录者错误!"},
        {"NORTH:lisi", "org-pass", "错误用户名或密码"}, // barred in the enterprise
    };
    for (const auto& c : refused)
        EXPECT_EQ(loginError(QString::fromUtf8(c.code), QString::fromUtf8(c.password)), QString::fromUtf8(c.message))
            << c.code;

    QString values;
    ASEnterprisePart<ASAppServer> org = loginAs(QStringLiteral("NORTH:zhangsan"), QStringLiteral("org-pass"), &values);
    const PCValueList v(values);
    EXPECT_EQ(v.GetPropValue(QStringLiteral("__USERID")), QStringLiteral("2"));
    // The code keeps the organisation in front, while the ID is that of the enterprise's own user,
    // the same 2 as for a plain login of zhangsan.
    EXPECT_EQ(v.GetPropValue(QStringLiteral("__USERCODE")), QStringLiteral("NORTH:zhangsan"));
    // The user-property data set's first row became session values.
    EXPECT_EQ(v.GetPropValue(QStringLiteral("ygbh")), QStringLiteral("zhangsan"));
    EXPECT_EQ(v.GetPropValue(QStringLiteral("ygmc")), QStringLiteral("张三"));
    EXPECT_FALSE(values.contains(QStringLiteral("org-pass")));

    // An organisation user's password changes through the change data set, never the stored hash.
    const QString stored = conn->GetValue(QStringLiteral("select loginpassword from s_employee where employeeid = 2"));
    // 1234 is the password behind the stored hash, and it is refused: for this session only the
    // data set's condition on the old password counts.
    EXPECT_EQ(errorOf([&] { org->ChangePassWord(QStringLiteral("2"), QStringLiteral("1234"), QStringLiteral("n")); }),
              QStringLiteral("登录者错误!"));
    org->ChangePassWord(QStringLiteral("2"), QStringLiteral("org-pass"), QStringLiteral("new-org-pass"));
    EXPECT_EQ(conn->GetValue(QStringLiteral("select longinfirstcommand from s_employee where employeeid = 2")),
              QStringLiteral("new-org-pass"));
    // Together with the check above, this shows that the new password went through the data set
    // and the hash was left alone.
    EXPECT_EQ(conn->GetValue(QStringLiteral("select loginpassword from s_employee where employeeid = 2")), stored);

    // An enterprise user stays one, whatever login kind the client claims.
    PCValueList claimed;
    // If this value were taken from the client, the password change below would go to the change
    // data set, find no row for 1234 and throw. That it succeeds, and that 5678 then logs in,
    // shows that the kind is set by the login itself.
    claimed.SetValue(QStringLiteral("__LOGINKIND"), QStringLiteral("ORG"));
    QString properties = claimed.GetValuesStr();
    ASEnterprisePart<ASAppServer> plain = demo->createSysSvr();
    plain->Login(QStringLiteral("zhangsan"), QStringLiteral("1234"), properties);
    plain->ChangePassWord(QStringLiteral("2"), QStringLiteral("1234"), QStringLiteral("5678"));
    EXPECT_NO_THROW(loginAs(QStringLiteral("zhangsan"), QStringLiteral("5678")));
}

TEST_P(ASRightSvrTest, ConcurrentBatchesGetDistinctNewDataAreaIDs) {
    constexpr int kAreas = 6;
    // Both logins are finished before any thread starts, and each thread then uses only its own
    // facade, so the threads meet in the database while numbering the areas.
    ASEnterprisePart<ASAppServer> facades[] = {loginAs(QStringLiteral("admin"), QStringLiteral("admin")),
                                               loginAs(QStringLiteral("admin"), QStringLiteral("admin"))};
    QStringList ids[2];
    QString errors[2];
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            // An exception leaving a thread's function would end the program, so its text is kept
            // and compared on the main thread. Each thread writes only to its own entries of ids
            // and errors, which is why no lock is needed; the joins come before the first read.
            try {
                for (int i = 0; i < kAreas; ++i) {
                    QString id;
                    // The codes run from T0_0 to T1_5 and are all different, so the refusal of
                    // duplicate codes cannot interfere. The empty ID makes each call ask for a new
                    // number, and those numbers are what the threads compete for.
                    facades[t]->SetDataAreaInfo(id, QStringLiteral("<DATAAREA CODE='T%1_%2' NAME='x'/>").arg(t).arg(i));
                    ids[t] << id;
                }
            } catch (const Exception& e) {
                errors[t] = e.message();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(errors[0], QString());
    EXPECT_EQ(errors[1], QString());
    QStringList all = ids[0] + ids[1];
    // Two batches given the same number would shrink the list below 12 here. The count of distinct
    // numbers in the table has to be 13, the 12 new areas and the sample's own.
    all.removeDuplicates();
    EXPECT_EQ(all.size(), 2 * kAreas) << (ids[0] + ids[1]).join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(conn->GetValue(QStringLiteral("select count(distinct dataareaid) from s_dataarea")),
              QString::number(2 * kAreas + 1));
}

TEST_P(ASRightSvrTest, SystemVerbsAnswerThroughTheFacade) {
    EXPECT_GT(facade->GetSysDateTime(), 40000.0);
    const QString server = facade->GetServerName();
    if (GetParam() == TestEngine::SQLite)
        EXPECT_FALSE(server.isEmpty());
    else
        EXPECT_EQ(server, QString());
    EXPECT_EQ(facade->getSysParam(QStringLiteral("QVDEMO_UPDATEID")), QStringLiteral("0"));
    // The quote in the code has to pass through reading and storing unharmed. A parameter that
    // does not exist reads as an empty text.
    EXPECT_EQ(facade->getSysParam(QStringLiteral("O'NEW")), QString());
    facade->setSysParam(QStringLiteral("O'NEW"), QStringLiteral(" v1 "));
    // Stored values lose the blanks around them, so " v2 " reads back as v2, and a second store
    // replaces the first. The single row counted below also covers the third store, of an empty
    // value.
    facade->setSysParam(QStringLiteral("O'NEW"), QStringLiteral(" v2 "));
    EXPECT_EQ(facade->getSysParam(QStringLiteral("O'NEW")), QStringLiteral("v2"));
    facade->setSysParam(QStringLiteral("O'NEW"), QString());
    EXPECT_EQ(conn->GetValue(QStringLiteral("select coalesce(paramvalue, 'null') from s_sysparams where paramcode = "
                                            "'O''NEW'")),
              QString());
    EXPECT_EQ(conn->GetValue(QStringLiteral("select count(*) from s_sysparams where paramcode = 'O''NEW'")),
              QStringLiteral("1"));
    // Without a session only the login-free verbs run.
    facade->setSession(nullptr);
    EXPECT_EQ(errorOf([&] { facade->getSysParam(QStringLiteral("QVDEMO_UPDATEID")); }),
              QStringLiteral("必须正确登录系统"));
}

TEST_P(ASRightSvrTest, UpdatePassNeedsTheConfiguredMaintenanceCode) {
    conn->ExeSQL(QStringLiteral("update s_employee set loginpassword = ? where employeeid = 3"),
                 {PCVariant(ASRightSvr::EncryptPass(QStringLiteral("old")))});
    ASRightSvr rights(conn.get(), QStringLiteral("QVDEMO"));
    // Unset, every code is wrong.
    EXPECT_EQ(errorOf([&] { rights.UpdatePass(QString()); }), QStringLiteral("错误密码"));
    // The installation's set-up writes a random code once.
    ASRightSvr::EnsureMaintenanceCode();
    const QString made = ASRightSvr::MaintenanceCode();
    EXPECT_EQ(made.size(), 4);
    // A second call must keep the code that is already there, or each set-up run would make the
    // known one useless.
    ASRightSvr::EnsureMaintenanceCode();
    EXPECT_EQ(ASRightSvr::MaintenanceCode(), made);
    // Replaces the random code with a known one, so that a wrong and a right code can be tried.
    // The right one is then given as " A1B2 ", which shows that case and surrounding blanks do not
    // count.
    QVSettings::write(QStringLiteral("SOFTWARE\\Quorvane"), QStringLiteral("UPDATEPASSCODE"), QStringLiteral("a1b2"));
    EXPECT_EQ(errorOf([&] { rights.UpdatePass(QStringLiteral("zzzz")); }), QStringLiteral("错误密码"));
    rights.UpdatePass(QStringLiteral(" A1B2 "));
    EXPECT_TRUE(ASPasswordHash::isHashed(
        conn->GetValue(QStringLiteral("select loginpassword from s_employee where employeeid = 3"))));
    // The META service's conversion passes the configured code.
    conn->ExeSQL(QStringLiteral("update s_employee set loginpassword = ? where employeeid = 3"),
                 {PCVariant(ASRightSvr::EncryptPass(QStringLiteral("old")))});
    // The row was put back into the older form just before, since the first conversion had already
    // hashed it and this one would have had nothing to show. No code is passed here.
    ASMetaSvr(conn.get(), QStringLiteral("QVDEMO")).UpdateRightAtt();
    const QString stored = conn->GetValue(QStringLiteral("select loginpassword from s_employee where employeeid = 3"));
    EXPECT_TRUE(ASPasswordHash::isHashed(stored));
    // The password survives the conversion: it was set as old and verifies against the new hash as
    // OLD.
    EXPECT_TRUE(ASPasswordHash::verify(QStringLiteral("OLD"), stored));
}

// Runs every TEST_P above once for each engine in QV_ENGINES, which GetParam() returns inside a
// test. Without this line none of them would run.
INSTANTIATE_TEST_SUITE_P(Engines, ASRightSvrTest, QV_ENGINES);
