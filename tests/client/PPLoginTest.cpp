// The login into the sample enterprise through the in-process server (SQLite): the rights
// service opens the enterprise manager with its session, parameters and login-first command, a
// login with linked enterprises opens their managers, log-off closes them; the presentation
// manager's services, and the workflow activity's rights check and server steps.
#include "UserTestWorld.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/kernel/PPActivity.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPDomainAppSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "client/base/services/PPDomainDataSvr.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "core/base/PCXML.h"
#include "core/session/PCLoginSession.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <utility>
#include <vector>

namespace {

// The sample enterprise QVDEMO on SQLite in the test's installation folder, the presentation
// files, and a loaded client marketplace.
class LoginWorld : public ::testing::Test {
protected:
    // Writes the sample enterprise and the presentation files before Load, which reads them. If
    // Load gives anything but 1, the ASSERT ends SetUp, googletest skips the test body, and pp is
    // still null.
    void SetUp() override {
        profile.writeSampleEnterprise();
        copyPresentationFiles(profile);
        ASSERT_EQ(market.Load(), 1);
        pp = market.GetPresentationMngr();
    }
    // Closes whichever of the three enterprises a test left open. A code without a manager gives
    // null and is passed over, so a test may log off itself or stop halfway at an ASSERT.
    void TearDown() override {
        // The managers log their sessions off before the server goes.
        for (const char* code : {"QVDEMO", "LINKA", "LINKB"})
            if (PPMetaDataMngrCOMP* m = market.GetMetaDataMngrCOMP(QString::fromLatin1(code)))
                market.CloseMDM(m);
        FreeMarketplace();
    }
    // The rights service, which the presentation manager holds by the kernel's type.
    PPDomainRightSvr* rights() const { return qobject_cast<PPDomainRightSvr*>(pp->RightSvr); }
    // The code goes in as " qvdemo " while the tests look the manager up as QVDEMO, so a login
    // through this helper also covers the trimming and upper-casing of the code.
    PPMetaDataMngrCOMP* login(const char* user, const char* password) {
        return rights()->Login(QStringLiteral(" qvdemo "), QString::fromLatin1(user), QString::fromLatin1(password));
    }

    // Members are destroyed in reverse order, so the marketplace goes before the profile whose
    // installation folder it was loaded from. Keep profile first.
    TestProfile profile;
    TestMarketplace market;
    ScriptedUserInstalled user;
    // Borrowed from market and set at the end of SetUp; the tests never delete it.
    PPMetaDataMngrPP* pp = nullptr;
};

// A session as a login returns it, with the values and linked sessions a test needs.
QString sessionText(const QString& defaultCommand, const QString& errorMessage, const QStringList& linked) {
    // The session object lives only in this function. What leaves is its text, from which the
    // manager that gets it has to build its own session and the linked ones.
    PCLoginSession session(QStringLiteral("QVDEMO"), QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("admin"),
                           QStringLiteral("系统管理员"), QString(), QString(), QString(),
                           QStringLiteral("<DATAAREA CODE='OWN'/>"), 45000, 45001, defaultCommand, QStringLiteral("1"),
                           QString());
    session.setUserProperty(QStringLiteral("ERRORMSG"), errorMessage);
    // Each linked session gets an ID made from its code, so LINKA has S-LINKA. The
    // linked-enterprise test compares these IDs to see that each manager got its own session.
    for (const QString& code : linked)
        session.setEnterpriseSession(code, new PCLoginSession(code, QStringLiteral("S-") + code, QStringLiteral("1"),
                                                              QStringLiteral("admin"), QString(), QString(), QString(),
                                                              QString(), QString(), 45000, 45001, QString(), QString(),
                                                              QString()));
    return session.getValueStr();
}

// The first command expected when the session names none. It is compared character by character,
// so the tabs and blanks between the tags belong to the value.
const QString kStartView =
    QStringLiteral("<COMMANDS>\t\t\t\t<CMD VERB='BrsOpenView' PARAM='' DOMAIN='.ENTERPRISE.VIEW' "
                   "ACTION=''/>\t\t  </COMMANDS>");

} // namespace

// Load alone makes the application and rights services; the global command service is still null
// until OnAfterLogin. That call comes with each login, so a repeated one has to keep the services
// it finds.
TEST_F(LoginWorld, PresentationManagerMakesItsServicesOnLoadAndOnceAfterLogin) {
    ASSERT_NE(pp->AppSvr, nullptr);
    ASSERT_NE(pp->RightSvr, nullptr);
    EXPECT_EQ(pp->AppSvr->GetERI(), QStringLiteral("_PP.APP.SVRAPP"));
    EXPECT_EQ(pp->GlobleCommandSvr, nullptr);
    pp->OnAfterLogin(QStringLiteral("QVDEMO"));
    ASSERT_NE(pp->GlobleCommandSvr, nullptr);
    ASSERT_NE(pp->MDIFrmSvr, nullptr);
    ASSERT_NE(pp->MenuAndToolBarSvr, nullptr);
    ASSERT_NE(pp->AttendeeSvr, nullptr);
    ASSERT_NE(pp->DataSvr, nullptr);
    ASSERT_NE(pp->DataAreaSvr, nullptr);
    // The attribute count is taken as well as the frame pointer: a second call that added another
    // service to the MDI entity would change the count even if pp->MDIFrmSvr stayed the same.
    const int made = pp->GetEntity(QStringLiteral("MDI"))->getAttributes()->Count();
    PPFrameSvr* frame = pp->MDIFrmSvr;
    EXPECT_NE(qobject_cast<PPDomainMDIFrmSvr*>(frame), nullptr);
    pp->OnAfterLogin(QStringLiteral("QVDEMO"));
    EXPECT_EQ(pp->MDIFrmSvr, frame);
    EXPECT_EQ(pp->GetEntity(QStringLiteral("MDI"))->getAttributes()->Count(), made);

    // Without the presentation files the first load fails on the application service.
    TestProfile empty;
    TestMarketplace bare;
    // A failed Load reports through its result, -1, and one entry in messages that ends with the
    // ERI of the service whose definition file was not found.
    EXPECT_EQ(bare.Load(), -1);
    EXPECT_EQ(bare.messages, QStringList{QStringLiteral("表现端属性定义文件不存在:_PP.APP.SVRAPP")});
    Marketplace = &market;
}

// Follows one administrator login from the registered manager through actions, first commands,
// parameters, formulas and status line to the log-off. The steps share one session, so their order
// matters: nothing after LogOff may use manager.
TEST_F(LoginWorld, LoginRegistersTheEnterpriseManagerWithItsSession) {
    PPMetaDataMngrCOMP* manager = login("admin", "admin");
    ASSERT_EQ(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")), manager);
    EXPECT_EQ(manager->GetMDMCode(), QStringLiteral("QVDEMO"));
    ASSERT_NE(manager->getSession(), nullptr);
    EXPECT_EQ(manager->getSession()->getUserCode(), QStringLiteral("admin"));
    EXPECT_EQ(manager->GetLanguageDictionaryERI(), QStringLiteral("QVDEMO.ENTERPRISE.LANGUAGE"));
    EXPECT_NE(pp->GlobleCommandSvr, nullptr); // the login completed the client's services
    // Only the presence of AUDIT is checked, not its place or which other actions the user holds.
    EXPECT_NE(manager->GetActionsOfAtt(QStringLiteral("QVDEMO.ORDER.EDIT")).indexOf(QStringLiteral("AUDIT")), -1);
    // The administrator's own first commands: the start view, then the order's period closing.
    EXPECT_EQ(manager->getLoginFirstCommand(),
              QStringLiteral("<COMMANDS><CMD VERB=\"BrsOpenView\" PARAM=\"\" DOMAIN=\".ENTERPRISE.VIEW\" ACTION=\"\"/>"
                             "<CMD VERB=\"DatJZ\" PARAM=\"\" DOMAIN=\".ORDER.DATAOP\" ACTION=\"JZ\"/></COMMANDS>"));

    // Parameters of the user and of the enterprise go through the server.
    manager->setLoginParam(QStringLiteral("LASTVIEW"), QStringLiteral("订单"));
    EXPECT_EQ(manager->getLoginParam(QStringLiteral("LASTVIEW")), QStringLiteral("订单"));
    manager->setSysParam(QStringLiteral("CLIENTTEST"), QStringLiteral("42"));
    EXPECT_EQ(manager->getSysParam(QStringLiteral("CLIENTTEST")), QStringLiteral("42"));

    // The expected host name is asked from the server's facade instead of being written out, so
    // the test holds for whatever name the server reports.
    const QString server = PPEnterpriseServer::of(manager->GetMDMCode()).GetFacade()->GetServerName();
    EXPECT_EQ(manager->GetHostName(), server);
    // Text outside the braces is kept and each formula gives way to its value: with a server named
    // H the result is aHbadmin.
    EXPECT_EQ(manager->replaceSysValue(QStringLiteral("a{_HOSTNAME}b{_USERCODE}")),
              QStringLiteral("a") + server + QStringLiteral("badmin"));
    EXPECT_EQ(manager->replaceSysValue(QStringLiteral("no braces")), QStringLiteral("no braces"));
    // A value is never scanned again: an inserted brace opens no formula.
    EXPECT_EQ(manager->replaceSysValue(QStringLiteral("x{'{'}y{'{_HOSTNAME'}")), QStringLiteral("x{y{_HOSTNAME"));
    // The position in the message counts from one: the brace in a{_HOSTNAME is the second
    // character, hence 2.
    EXPECT_EQ(errorText([&] { manager->replaceSysValue(QStringLiteral("a{_HOSTNAME")); }),
              QStringLiteral("表达式没有关闭位置在2 内容是:a{_HOSTNAME"));
    // Empty braces are an error and not an empty value. Only the start of the message is compared,
    // so the detail after it may change.
    EXPECT_TRUE(
        errorText([&] { manager->replaceSysValue(QStringLiteral("x{}")); }).startsWith(QStringLiteral("错误表达式:")));

    // The status line: the server's date with its weekday (the markers stay in the language cn),
    // the user in brackets.
    TPPMDIForm form;
    Marketplace = &market;
    // The form was made after the login and so missed it; CheckValid fills its panes here. In the
    // next test the form is there first and the login itself does it.
    manager->CheckValid();
    // The date is matched by its shape, since it changes with the day of the run. The anchors at
    // both ends rule out extra text, and the two blanks before the bracket are part of the format.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}  \\(\\*星期[日一二三四五六]\\*\\)$"))
                    .match(form.GetStatusText(3))
                    .hasMatch())
        << form.GetStatusText(3).toStdString();
    EXPECT_EQ(form.GetStatusText(2), QStringLiteral("[admin]系统管理员"));

    rights()->LogOff(manager);
    EXPECT_EQ(market.GetMetaDataMngr(QStringLiteral("QVDEMO")), nullptr);
    // Log-off works on both sides: the client's manager is gone, while the server's enterprise
    // object stays registered and only loses its session.
    EXPECT_EQ(GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getSysSvr()->GetSession(), nullptr);
}

// The form exists before the login here and CheckValid is not called by the test, so the panes can
// only be filled by the login itself.
TEST_F(LoginWorld, TheStatusLineShowsTheLoginOnceItCompletes) {
    TPPMDIForm form;
    Marketplace = &market;
    ASSERT_NE(login("admin", "admin"), nullptr);
    EXPECT_EQ(form.GetStatusText(2), QStringLiteral("[admin]系统管理员"));
    EXPECT_TRUE(form.GetStatusText(3).contains(QStringLiteral("(*星期"))) << form.GetStatusText(3).toStdString();
}

// The manager count shows what a failure leaves behind. A manager left over from a wrong password
// would block the next login, because a second manager of the same enterprise is refused.
TEST_F(LoginWorld, AFailedLoginLeavesNoManager) {
    EXPECT_FALSE(errorText([&] { login("admin", "wrong"); }).isEmpty());
    EXPECT_EQ(market.GetMetaDataMngrCount(), 1); // the presentation manager only
    EXPECT_FALSE(errorText([&] { rights()->Login(QStringLiteral("NOSUCH"), "admin", "admin"); }).isEmpty());
    EXPECT_EQ(market.GetMetaDataMngrCount(), 1);
}

// Hands Logined a prepared session text instead of going through the rights service, so each row
// can choose its own default command and error message.
TEST_F(LoginWorld, SessionTextsGiveMessagesDataAreaAndFirstCommand) {
    // A message of blanks only is not shown. An empty COMMANDS element counts as no command and
    // gives the start view, while a list with a command comes back trimmed but otherwise as
    // written, single quotes included.
    const struct {
        const char* name;
        QString defaultCommand;
        QString errorMessage;
        QString firstCommand;
        QStringList messages;
    } cases[] = {
        {"none", QString(), QStringLiteral("  "), kStartView, {}},
        {"empty list",
         QStringLiteral(" <COMMANDS/> "),
         QStringLiteral("密码将过期"),
         kStartView,
         {QStringLiteral("密码将过期")}},
        {"own command",
         QStringLiteral(" <COMMANDS><CMD VERB='X'/></COMMANDS>\n"),
         QString(),
         QStringLiteral("<COMMANDS><CMD VERB='X'/></COMMANDS>"),
         {}},
    };
    for (const auto& c : cases) {
        // The rows share one marketplace, so its messages are cleared to keep those of an earlier
        // row out of the comparison.
        market.messages.clear();
        auto* manager = new PPMetaDataMngrCOMP(&market);
        manager->Logined(QStringLiteral(" qvdemo "), sessionText(c.defaultCommand, c.errorMessage, {}));
        EXPECT_EQ(market.messages, c.messages) << c.name;
        EXPECT_EQ(manager->getLoginFirstCommand(), c.firstCommand) << c.name;
        // The session text carries the data area as XML, and the manager offers it as a parsed
        // document. It is the same in all rows, whatever the command or message.
        EXPECT_EQ(manager->GetDataAreaDoc()->DocumentElement().Attributes(QStringLiteral("CODE")),
                  QStringLiteral("OWN"));
        // The manager has to go before the next round, which registers QVDEMO again and would
        // otherwise be refused as a duplicate.
        market.CloseMDM(manager);
    }
    // A second manager of the same enterprise is refused.
    auto* first = new PPMetaDataMngrCOMP(&market);
    // This manager stays registered to the end of the test; TearDown closes it.
    first->Logined(QStringLiteral("QVDEMO"), sessionText(QString(), QString(), {}));
    auto* second = new PPMetaDataMngrCOMP(&market);
    EXPECT_EQ(errorText([&] { second->Logined(QStringLiteral("QVDEMO"), sessionText(QString(), QString(), {})); }),
              QStringLiteral("不能重复注册MetaDataMngr"));
    // The refused manager never came into the marketplace's hands, so the test still owns it and
    // has to delete it.
    delete second;
}

TEST_F(LoginWorld, LinkedEnterprisesOpenTheirOwnManagersAndCloseWithTheLogin) {
    // The server must not know LINKA beforehand; otherwise finding it after the login would not
    // show that the login opened it.
    ASSERT_EQ(GetPRMarketplace()->GetEnterpriseOrNull(QStringLiteral("LINKA")), nullptr);
    auto* manager = new PPMetaDataMngrCOMP(&market);
    // The test makes only the manager of QVDEMO. Logined makes and registers one more for each
    // linked session in the text.
    manager->Logined(QStringLiteral("QVDEMO"),
                     sessionText(QString(), QString(), {QStringLiteral("LINKA"), QStringLiteral("LINKB")}));
    EXPECT_EQ(market.GetMetaDataMngrCount(), 4); // _PP, QVDEMO and the two linked ones
    for (const char* code : {"LINKA", "LINKB"}) {
        PPMetaDataMngrCOMP* linked = market.GetMetaDataMngrCOMP(QString::fromLatin1(code));
        ASSERT_NE(linked, nullptr) << code;
        EXPECT_EQ(linked->getSession()->getSessionID(), QStringLiteral("S-") + QString::fromLatin1(code));
        // This compares pointers: the parent is the very session object of the login's manager,
        // not a copy with equal values. The linked sessions therefore depend on that object.
        EXPECT_EQ(linked->getSession()->getParentSession(), manager->getSession());
        EXPECT_NE(GetPRMarketplace()->GetEnterpriseOrNull(QString::fromLatin1(code)), nullptr) << code;
    }
    // Only the login's own manager is logged off. The count falls from 4 to 1 because both linked
    // managers go with it.
    rights()->LogOff(manager);
    EXPECT_EQ(market.GetMetaDataMngrCount(), 1);
}

TEST_F(LoginWorld, BroadcastReachesEveryOpenSheet) {
    TPPMDIForm form;
    Marketplace = &market;
    PPMetaDataMngrCOMP* manager = login("admin", "admin");
    // Three sheets in the main window, each with a service that notes the packets it gets and
    // may close another sheet when it gets one.
    struct Listener : PPService {
        // All listeners write into the one list they are given, so it also records the order in
        // which the sheets are reached. The list has to outlive them.
        Listener(PPEntity* e, PPDomainSheetSvr* s, QStringList& got)
            : PPService(e, QStringLiteral("L"), s), got_(got) {}
        // Notes the sheet's code followed by the number of the packet type: sheet S1 with
        // dptReread, which is 6, gives S16, and with dptStatus, which is 1, gives S11.
        void BroadcastMsg(PPDataPack* p) override {
            got_ << Sheet->GetAttCode() + QString::number(p->Type);
            // The pointer is cleared before the sheet is deleted, so a later packet cannot delete
            // it a second time. For a listener that closes nothing this deletes null, which does
            // nothing.
            delete std::exchange(closes, nullptr);
        }
        QStringList& got_;
        PPDomainSheetSvr* closes = nullptr;
    };
    QStringList got;
    PPEntity* mdi = pp->GetEntity(QStringLiteral("MDI"));
    std::vector<PPDomainSheetSvr*> sheets;
    std::vector<Listener*> listeners;
    for (const char* code : {"S1", "S2", "S3"}) {
        auto* window = new TPPSheet;
        form.MdiArea()->addSubWindow(window);
        sheets.push_back(new PPDomainSheetSvr(mdi, QString::fromLatin1(code), window));
        listeners.push_back(new Listener(mdi, sheets.back(), got)); // the sheet's from now on
    }
    ASSERT_EQ(pp->MDIFrmSvr->GetSheetCount(), 3);
    // The frame lists the sheets in the order they were made. The expected texts of both
    // broadcasts rely on that order.
    ASSERT_EQ(pp->MDIFrmSvr->GetSheetSvrs(), (QList<PPSheetHost*>{sheets[0], sheets[1], sheets[2]}));
    PPDataPack packet(dptReread);
    manager->BroadcastMsg(&packet);
    EXPECT_EQ(got, (QStringList{QStringLiteral("S16"), QStringLiteral("S26"), QStringLiteral("S36")}));
    // A sheet that a receiver closes during the broadcast gets nothing; the others still do.
    got.clear();
    // S1 is reached first and deletes S2 while the broadcast is still running. Using pointers
    // collected beforehand without a check would touch the deleted S2, and a count of 3 read once
    // would run past the two sheets left.
    listeners[0]->closes = sheets[1];
    PPDataPack status(dptStatus);
    manager->BroadcastMsg(&status);
    EXPECT_EQ(got, (QStringList{QStringLiteral("S11"), QStringLiteral("S31")}));
    ASSERT_EQ(pp->MDIFrmSvr->GetSheetCount(), 2);
    // Deleting a sheet takes it out of the frame's list, so the loop runs from the end, where the
    // lower indexes stay valid. The sheets and their listeners have to go before got and form do.
    for (int i = pp->MDIFrmSvr->GetSheetCount() - 1; i >= 0; --i)
        delete pp->MDIFrmSvr->GetSheetSvrByIndex(i);
}

TEST_F(LoginWorld, ExecOpensTheReplacedTextThroughTheDesktop) {
    TPPMDIForm form;
    Marketplace = &market;
    PPMetaDataMngrCOMP* manager = login("admin", "admin");
    ASSERT_NE(manager, nullptr);
    // The active sheet shows the logged-in enterprise: its manager replaces the formulas.
    auto* window = new TPPSheet;
    form.MdiArea()->addSubWindow(window);
    form.show();
    auto* sheet = new PPDomainSheetSvr(pp->GetEntity(QStringLiteral("MDI")), QStringLiteral("S1"), window);
    sheet->MetaDataMngr = manager;
    form.MdiArea()->setActiveSubWindow(form.MdiArea()->subWindowList().first());
    // Asks for the current sub-window and not the active one, since Qt gives the current one even
    // while the application does not have the focus, as may happen in a test run.
    ASSERT_EQ(form.MdiArea()->currentSubWindow()->widget(), window);
    QTemporaryDir folder;
    // The file is never created, as only the address handed to the desktop counts. The blank and
    // the mixed case in its name show that the path is neither cut nor upper-cased.
    const QString file = folder.filePath(QStringLiteral("Monthly Report.PDF"));

    const struct {
        QString verb;
        QString opened; // empty: nothing is opened
        // Empty means the command has to end without an error, which errorText gives as "<no
        // error>". Only the row with the unclosed brace sets it.
        QString error = QString();
    } cases[] = {
        {QStringLiteral("EXEC https://example.com/Reports/Q1?Id=AbC"),
         QStringLiteral("https://example.com/Reports/Q1?Id=AbC")},
        {QStringLiteral("exec www.example.com/Help"), QStringLiteral("http://www.example.com/Help")},
        {QStringLiteral("EXEC ") + file, QUrl::fromLocalFile(file).toString()},
        {QStringLiteral("EXEC https://example.com/U/{_USERCODE}/Home"),
         QStringLiteral("https://example.com/U/admin/Home")},
        // Blanks around the text, also those a formula gives, are trimmed after the replacement.
        {QStringLiteral("EXEC {'  '}https://example.com/A{' '}  "), QStringLiteral("https://example.com/A")},
        // The verb is the first five characters: without the blank it is none.
        {QStringLiteral("EXEChttps://example.com/U/{_USERCODE}/Home"), QString()},
        {QStringLiteral("EXEC   "), QString()},
        {QStringLiteral("EXEC{''}"), QString()},
        {QStringLiteral("EXIT"), QString()},
        {QStringLiteral("EXEC https://example.com/{_USERCODE"), QString(),
         QStringLiteral("表达式没有关闭位置在21 内容是:https://example.com/{_USERCODE")},
    };
    for (const auto& c : cases) {
        user.asked.clear();
        PCXML doc;
        // The attribute is written in double quotes because some verbs hold single quotes, as in
        // {'  '}.
        doc.LoadFromXML(QStringLiteral("<CMD VERB=\"%1\"/>").arg(c.verb));
        PPCommand command(nullptr, doc.DocumentElement());
        PPDataPack packet(dptCommand);
        EXPECT_EQ(errorText([&] { pp->MDIFrmSvr->DoCommand(&command, &packet); }),
                  c.error.isEmpty() ? QStringLiteral("<no error>") : c.error)
            << c.verb.toStdString();
        // An opened address is noted in user.asked with open: in front. The list must stay empty
        // for rows without an address, also for the one that ends in an error.
        EXPECT_EQ(user.asked, c.opened.isEmpty() ? QStringList() : QStringList{QStringLiteral("open:") + c.opened})
            << c.verb.toStdString();
    }

    // Without a sheet of an enterprise nothing is opened.
    delete sheet;
    // The login is still open here. What is gone is the sheet, through which the frame came to the
    // enterprise's manager.
    user.asked.clear();
    PPCommand command(QString(), QString(), QStringLiteral(" EXEC https://example.com/Plain "));
    PPDataPack packet(dptCommand);
    pp->MDIFrmSvr->DoCommand(&command, &packet);
    EXPECT_TRUE(user.asked.isEmpty());
    rights()->LogOff(manager);
}

// The activity is tied to a form and an action, not to a user: the rights are those of whoever is
// logged in at the call. The same object therefore serves both the administrator and the salesman.
TEST_F(LoginWorld, ActivityChecksTheActionAndRunsTheServerSteps) {
    PPMetaDataMngrCOMP* manager = login("admin", "admin");
    ASSERT_NE(manager, nullptr);
    const QString form = QStringLiteral("QVDEMO.ORDER.EDIT");
    PPActivity activity(nullptr, form, QStringLiteral("AUDIT"));
    // Makes a new command and packet for each call, with the record IDs stored in the packet under
    // the form's ERI. It returns the error text, or "<no error>", so a refusal by rights and a
    // failing server step are compared in the same way.
    const auto run = [&](const char* verb, const char* ids, bool before) {
        PPCommand command(form, QStringLiteral("AUDIT"), QString::fromLatin1(verb));
        PPDataPack packet(dptCommand);
        packet.SetIDsOfERI(form, QString::fromLatin1(ids));
        return errorText([&] {
            if (before)
                activity.BeforeInstCommand(&command, &packet);
            else
                activity.AfterInstCommand(&command, &packet);
        });
    };
    // Order 2 is not audited and order 1 is. The step before AUDIT therefore passes for 2 and
    // fails for 1, and the step after it, which expects the audit to be done, does the opposite.
    const struct {
        const char* verb;
        const char* ids;
        bool before;
        const char* error;
        const char* shown;
    } cases[] = {
        {"SAVE", "2", true, "无权限执行此命令", nullptr}, // the action disables the verb
        {"AUDIT", "", true, "<no error>", nullptr},       // no record: no server step
        {"AUDIT", "2", true, "<no error>", "订单SO202401-0002;明细1行"},
        {"AUDIT", "1", true, "条件不满足:订单已审核", nullptr},
        {"AUDIT", "2", false, "无法完成操作:订单未审核", nullptr},
        {"AUDIT", "1", false, "<no error>", "订单已审核"},
        {"MODIFY", "2", true, "<no error>", nullptr}, // no scripts for the verb
    };
    for (const auto& c : cases) {
        user.asked.clear();
        EXPECT_EQ(run(c.verb, c.ids, c.before), QString::fromUtf8(c.error)) << c.verb << c.ids;
        // A message shown to the user is noted with sys: in front. Rows that are refused, fail or
        // have no step must show none, so a null shown stands for an empty list.
        EXPECT_EQ(user.asked,
                  c.shown ? QStringList{QStringLiteral("sys:") + QString::fromUtf8(c.shown)} : QStringList())
            << c.verb << c.ids;
    }
    // The administrator has to be logged off first, because the salesman's login registers a
    // manager for the same enterprise and a second one is refused.
    rights()->LogOff(manager);

    // A salesman holds no audit: refused before anything reaches the server.
    PPMetaDataMngrCOMP* sales = login("zhangsan", "1234");
    user.asked.clear();
    // The same verb and record went through for the administrator, so the refusal here comes from
    // the salesman's rights and not from the state of the order.
    EXPECT_EQ(run("AUDIT", "2", true), QStringLiteral("无权限执行此命令"));
    EXPECT_TRUE(user.asked.isEmpty());
    rights()->LogOff(sales);
}

// Needs neither a login nor a loaded marketplace: the activity takes the state from the process
// text alone.
TEST(PPActivityTest, ProcessDocumentsSetTheTaskState) {
    TestProfile profile;
    TestMarketplace market;
    PPActivity activity(nullptr, QStringLiteral("DEMO.ORDER.EDIT"), QStringLiteral("AUDIT"));
    // Each arg call fills the lowest number left: process status, task status, then the employee,
    // who stands in two places. Of the two activities T1 the first one counts: its TASK belongs to
    // employee 8, so HasTask is false even where the second names the user.
    const QString doc = QStringLiteral(
        "<PROCESS STATUS='%1' TRANID='7' ID='P1'><ACTIVITY ID='t2' STATUS='1'><EXECUTION EMPLOYEEID='9'/></ACTIVITY>"
        "<ACTIVITY ID='T1' STATUS='%2'><TASK EMPLOYEEID='8'/><EXECUTION EMPLOYEEID='%3'/></ACTIVITY>"
        "<ACTIVITY ID='T1' STATUS='5'><TASK EMPLOYEEID='%3'/></ACTIVITY></PROCESS>");
    // Without a task only the IDs are read.
    activity.SetProcessInfo(doc.arg(2).arg(1).arg(QString()));
    EXPECT_EQ(activity.TranID, QStringLiteral("7"));
    EXPECT_EQ(activity.ProcessID, QStringLiteral("P1"));
    EXPECT_EQ(activity.Status, 0);
    // With process status 2 the result is 2 although the task has 1; with process status 1 the
    // task's 3 comes out. 258 is 256 + 2 and gives 2 like the first row, so only its low byte
    // counts.
    const struct {
        int process, task;
        const char* executor; // the current user has no ID here: an empty EMPLOYEEID is the user
        int status;
        bool hasTask, hasExecution;
    } cases[] = {{2, 1, "", 2, false, true},
                 {1, 3, "", 3, false, true},
                 {1, 3, "8", 3, false, false},
                 {258, 1, "", 2, false, true}};
    // The ID is given in lower case with blanks and still finds T1. From now on SetProcessInfo
    // also sets the status and the two flags, and each row replaces the document of the row
    // before.
    activity.OpenTask(QStringLiteral(" t1 "));
    for (const auto& c : cases) {
        activity.SetProcessInfo(doc.arg(c.process).arg(c.task).arg(QString::fromLatin1(c.executor)));
        EXPECT_EQ(activity.Status, c.status) << c.process << c.task;
        EXPECT_EQ(activity.HasTask, c.hasTask) << c.process << c.task;
        EXPECT_EQ(activity.HasExecution, c.hasExecution) << c.process << c.task;
        ASSERT_NE(activity.ProcessDoc, nullptr);
    }
    // An empty text drops the document and keeps the rest.
    activity.SetProcessInfo(QString());
    EXPECT_EQ(activity.ProcessDoc, nullptr);
    // The 2 is left over from the last row of the table.
    EXPECT_EQ(activity.Status, 2);
    EXPECT_EQ(activity.ProcessID, QStringLiteral("P1"));
    EXPECT_FALSE(errorText([&] { activity.SetProcessInfo(QStringLiteral("<P STATUS='x'/>")); }).isEmpty());
}
