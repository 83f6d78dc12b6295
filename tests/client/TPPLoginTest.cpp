// The login window worked as a user works it, on the sample enterprise QVDEMO on SQLite in this
// process: typed logins that register the manager and run the login-first command, the per-user
// conveniences, refused logins, the verification-code button; the rights answers over the sample
// users; the change of password.
#include "UserTestWorld.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/login/TPPChangePassword.h"
#include "client/base/login/TPPLogin.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "core/base/PCXML.h"
#include "core/session/PCLoginSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The browser service as the login-first command reaches it (the browsing library is not part of
// the client core).
class LoginFirstBrowser : public PPService {
    Q_OBJECT

public:
    LoginFirstBrowser(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}
    static inline QStringList verbs;

protected:
    void ExeCommand(PPCommand* command, PPDataPack*) override { verbs << command->Verb; }
};

// The program's after-login step: the enterprise's sheet, then its login-first command through
// the global command service. InitialLang fails on demand, after the manager was registered.
class ProgramMarketplace : public TestMarketplace {
public:
    void OnAfterLogin(const QString& code) override {
        PPMarketplace::OnAfterLogin(code);
        auto* frame = qobject_cast<PPDomainMDIFrmSvr*>(GetPresentationMngr()->MDIFrmSvr);
        PPDomainSheetSvr* sheet = frame ? frame->OpenSheet(code) : nullptr;
        if (!sheet)
            throw Exception(QStringLiteral("无法打开窗口"));
        const PCXML commands(GetMetaDataMngrCOMP(code)->getLoginFirstCommand());
        ExeGlobleCommand(sheet, commands.DocumentElement(), nullptr);
    }
    void InitialLang() override {
        if (!languageError.isEmpty())
            throw Exception(languageError);
    }
    QString languageError;
};

void screenshot(QWidget* window, const QString& name) {
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(window->grab().save(QStringLiteral("screenshots/") + name));
}

// Types the entries over whatever the boxes hold.
void type(TPPLogin* w, const QString& enterprise, const QString& user, const QString& password) {
    w->EnterpriseCode->lineEdit()->clear();
    QTest::keyClicks(w->EnterpriseCode->lineEdit(), enterprise);
    w->UserCode->lineEdit()->clear();
    QTest::keyClicks(w->UserCode->lineEdit(), user);
    w->UserPass->clear();
    QTest::keyClicks(w->UserPass, password);
}

class LoginWindowWorld : public ::testing::Test {
protected:
    void SetUp() override {
        LoginFirstBrowser::verbs.clear();
        profile.writeSampleEnterprise();
        {
            // The enterprise view names the test's browser; browsing orders allows only some of
            // the actions of the order form after it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("loginworld"));
            db.setDatabaseName(profile.home() + QStringLiteral("demo.db"));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            useTestBrowserForTheEnterpriseView(q);
            ASSERT_TRUE(q.exec(QStringLiteral("update s_action set actiondef = '<ACTION RIGHT=\"TRUE\" "
                                              "DISABLECMDS=\"\"><POSTACTIONS><ATTRIBUTE ERI=\".ORDER.EDIT\" "
                                              "CODE=\"MODIFY~VIEW\"/></POSTACTIONS></ACTION>' where actionid = 8")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("loginworld"));
        copyPresentationFiles(profile);
        profile.writeHomeFile(QStringLiteral("XML/_PP_TST.xml"),
                              QStringLiteral("<ENTITY CODE=\"TST\" NAME=\"测试\"><ATTRIBUTE CODE=\"SVRBRS\" "
                                             "NAME=\"浏览\" PROGID=\"TPPLoginTestBrowser\"/></ENTITY>"));
    }
    // The marketplace loads once the test has written what it needs.
    void load() {
        form = std::make_unique<TPPMDIForm>();
        Marketplace = &market;
        ASSERT_EQ(market.Load(), 1);
    }
    void TearDown() override {
        form.reset(); // the sheets first
        if (market.GetPresentationMngr())
            for (PPMetaDataMngrCOMP* m = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")); m;
                 m = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")))
                rights()->LogOff(m);
        FreeMarketplace();
    }
    PPDomainRightSvr* rights() const { return qobject_cast<PPDomainRightSvr*>(market.GetPresentationMngr()->RightSvr); }
    // Works the window once it shows, then answers what the rights service's Login answered.
    int loginThroughWindow(const std::function<void(TPPLogin*)>& work) {
        onModal<TPPLogin>(work);
        return rights()->Login();
    }
    ASAppServer* facade() const { return GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getSysSvr(); }
    QString setting(const char* section, const char* key) const {
        return market.GetLocalParam(QString::fromLatin1(section), QString::fromLatin1(key));
    }

    // Registered while the test runs only: the library's own list stays as it is.
    const PPClassRegistration browser{"TPPLoginTestBrowser", PPMakeWithCode<LoginFirstBrowser>};
    TestProfile profile;
    ProgramMarketplace market;
    ScriptedUserInstalled user;
    std::unique_ptr<TPPMDIForm> form;
};

} // namespace

TEST_F(LoginWindowWorld, ATypedLoginRegistersTheManagerAndRunsTheLoginFirstCommand) {
    load();
    const int answer = loginThroughWindow([&](TPPLogin* w) {
        // The first start: nothing remembered, the definition cache off, no gateway configured.
        EXPECT_EQ(w->windowTitle(), QStringLiteral("欢迎使用"));
        EXPECT_EQ(w->EnterpriseCode->currentText(), QString());
        EXPECT_EQ(w->UserCode->count(), 0);
        EXPECT_TRUE(w->cbx_UseCache->isChecked());
        EXPECT_TRUE(w->chk_keepLoginInfo->isChecked());
        EXPECT_FALSE(w->cbx_clearCache->isChecked());
        EXPECT_TRUE(w->bt_getTestCode->isHidden());
        // Two languages in the dictionary: the box shows until the first login completed.
        EXPECT_FALSE(w->cb_Language->isHidden());
        EXPECT_TRUE(w->cb_Language->isEnabled());
        EXPECT_EQ(w->cb_Language->currentText(), QStringLiteral("cn"));
        type(w, QStringLiteral(" qvdemo "), QStringLiteral("admin"), QStringLiteral(" admin "));
        // An enterprise without a USECACHE setting unchecks the box.
        EXPECT_FALSE(w->cbx_UseCache->isChecked());
        screenshot(w, QStringLiteral("Login.png"));
        QTest::mouseClick(w->btLogin, Qt::LeftButton);
    });
    ASSERT_EQ(answer, 1) << user.asked.join(QLatin1Char('\n')).toStdString();
    PPMetaDataMngrCOMP* manager = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getSession()->getUserCode(), QStringLiteral("admin"));
    EXPECT_EQ(facade()->GetSession()->getSessionID(), manager->getSession()->getSessionID());
    // The client's values went with the login.
    EXPECT_EQ(manager->getSession()->getUserProperty(QStringLiteral("CLIENTRELEASE")), QStringLiteral("V8.0-R1"));
    EXPECT_EQ(manager->getSession()->getHostName(), PCTools::GetLocalHostName());
    // The splash of the loading marketplace, then again while the enterprise loads.
    EXPECT_EQ(market.splashes, 2);
    EXPECT_EQ(form->MDIChildCount(), 1);
    EXPECT_EQ(LoginFirstBrowser::verbs, QStringList{QStringLiteral("BRSOPENVIEW")});
    EXPECT_TRUE(user.asked.isEmpty()) << user.asked.join(QLatin1Char('\n')).toStdString();
    // The upper-case code is remembered.
    EXPECT_EQ(setting("COMMONSETING", "ENTERPRISE"), QStringLiteral("QVDEMO"));
    EXPECT_EQ(setting("QVDEMO", "LOGINUSERS"), QStringLiteral("admin"));
    EXPECT_EQ(setting("QVDEMO", "USECACHE"), QStringLiteral("false"));
}

TEST_F(LoginWindowWorld, RememberedUsersAndTheLastEnterpriseFollowTheLogins) {
    load();
    const struct {
        const char* user;
        const char* password;
        bool keep, noCache;
        // The window at its start: the enterprise, the chosen user and the cache box.
        const char* shownEnterprise;
        const char* shownUser;
        bool shownNoCache;
        // The settings afterwards.
        const char* users;
        const char* noCacheSetting;
    } steps[] = {
        {"zhangsan", "1234", true, true, "", "", true, "zhangsan", "true"},
        {"admin", "admin", true, false, "QVDEMO", "zhangsan", true, "zhangsan~admin", "false"},
        {"zhangsan", "1234", true, false, "QVDEMO", "admin", false, "admin~zhangsan", "false"},
        // Not kept: the users are forgotten, the enterprise stays.
        {"admin", "admin", false, true, "QVDEMO", "zhangsan", false, "", "false"},
        {"zhangsan", "1234", true, false, "QVDEMO", "", false, "zhangsan", "false"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.user) + (s.keep ? " kept" : " not kept"));
        const int answer = loginThroughWindow([&](TPPLogin* w) {
            EXPECT_EQ(w->EnterpriseCode->currentText(), QString::fromLatin1(s.shownEnterprise));
            EXPECT_EQ(w->UserCode->currentText(), QString::fromLatin1(s.shownUser));
            EXPECT_EQ(w->cbx_UseCache->isChecked(), s.shownNoCache);
            EXPECT_EQ(w->cb_Language->isEnabled(), &s == &steps[0]);
            type(w, QStringLiteral("QVDEMO"), QString::fromLatin1(s.user), QString::fromLatin1(s.password));
            w->chk_keepLoginInfo->setChecked(s.keep);
            w->cbx_UseCache->setChecked(s.noCache);
            QTest::mouseClick(w->btLogin, Qt::LeftButton);
        });
        ASSERT_EQ(answer, 1) << user.asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(setting("QVDEMO", "LOGINUSERS"), QString::fromLatin1(s.users));
        EXPECT_EQ(setting("QVDEMO", "USECACHE"), QString::fromLatin1(s.noCacheSetting));
        EXPECT_EQ(setting("COMMONSETING", "ENTERPRISE"), QStringLiteral("QVDEMO"));
        form->MdiArea()->closeAllSubWindows();
        rights()->LogOff(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")));
    }
    // No password reaches the settings file or the error log.
    EXPECT_FALSE(TestProfile::readFile(market.GetSettingsFile()).contains(QStringLiteral("1234")));
    EXPECT_FALSE(market.GetErrorLog()->GetSeparatorString().contains(QStringLiteral("1234")));
}

TEST_F(LoginWindowWorld, RefusedLoginsShowWhyAndTheWindowStays) {
    load();
    const struct {
        const char* enterprise;
        const char* user;
        const char* password;
        // A manager of QVDEMO is registered before the attempt: refused before the server is
        // asked, so the facade keeps that login's session.
        bool loggedIn;
        const char* shown;
    } cases[] = {
        {"QVDEMO", "zhangsan", "", false, "内容输入不完全"},
        {"", "zhangsan", "1234", false, "内容输入不完全"},
        {"QVDEMO", "zhangsan", "wrong", false, "错误用户名"},
        {"qvdemo", "zhangsan", "1234", true, "不能重复登录同一企业"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.enterprise) + "/" + c.user + "/" + c.password);
        user.asked.clear();
        PPMetaDataMngrCOMP* registered = nullptr;
        QString sessionBefore;
        if (c.loggedIn) {
            registered = rights()->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
            sessionBefore = facade()->GetSession()->getSessionID();
        }
        const int answer = loginThroughWindow([&](TPPLogin* w) {
            type(w, QString::fromLatin1(c.enterprise), QString::fromLatin1(c.user), QString::fromLatin1(c.password));
            QTest::mouseClick(w->btLogin, Qt::LeftButton);
            EXPECT_TRUE(w->isVisible());
            ASSERT_EQ(user.asked.size(), 1);
            EXPECT_TRUE(user.asked[0].startsWith(QStringLiteral("sys:"))) << user.asked[0].toStdString();
            EXPECT_TRUE(user.asked[0].contains(QString::fromUtf8(c.shown))) << user.asked[0].toStdString();
            // The entries stay for another try.
            EXPECT_EQ(w->UserCode->currentText(), QString::fromLatin1(c.user));
            QTest::mouseClick(w->btCancel, Qt::LeftButton);
        });
        EXPECT_EQ(answer, -1);
        EXPECT_EQ(user.asked.size(), 1) << user.asked.join(QLatin1Char('\n')).toStdString();
        if (c.loggedIn) {
            EXPECT_EQ(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")), registered);
            EXPECT_EQ(facade()->GetSession()->getSessionID(), sessionBefore);
            rights()->LogOff(registered);
        } else {
            EXPECT_EQ(market.GetMetaDataMngrCount(), 1); // the presentation manager only
        }
    }
}

TEST_F(LoginWindowWorld, ALoginThatFailsAfterTheManagerWasRegisteredThenCancelledLeavesNoManager) {
    load();
    market.languageError = QStringLiteral("语言装载失败");
    const int answer = loginThroughWindow([&](TPPLogin* w) {
        type(w, QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
        QTest::mouseClick(w->btLogin, Qt::LeftButton);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(user.asked, QStringList{QStringLiteral("sys:语言装载失败")});
        // The failure came after the registration.
        EXPECT_NE(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")), nullptr);
        QTest::mouseClick(w->btCancel, Qt::LeftButton);
    });
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(market.GetMetaDataMngrCount(), 1);
    EXPECT_EQ(market.GetMetaDataMngr(QStringLiteral("QVDEMO")), nullptr);
    // Its session was logged off at the server too.
    EXPECT_EQ(facade()->GetSession(), nullptr);
    EXPECT_TRUE(LoginFirstBrowser::verbs.isEmpty());
}

TEST_F(LoginWindowWorld, TheCodeButtonAsksTheConfiguredGatewayAndCountsDown) {
    QString deploy = TestProfile::readFile(profile.home() + QStringLiteral("SET/QV.XML"));
    deploy.replace(QStringLiteral("</ENTERPRISES>"),
                   QStringLiteral("<SMS URL='https://sms.example.com/'/></ENTERPRISES>"));
    profile.writeHomeFile(QStringLiteral("SET/QV.XML"), deploy);
    load();
    const struct {
        const char* reply;
        const char* box; // the message box shown, none when empty
        bool countsDown;
    } cases[] = {
        {"{\"testcode\":\"4711\"}", "", true},
        {"<html>busy</html>", "<html>busy</html>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        market.messages.clear();
        user.asked.clear();
        int result = 0;
        auto* manager = new PPMetaDataMngrCOMP(&market);
        {
            TPPLogin window(nullptr, result, manager);
            QStringList requests;
            window.HttpClient = [&](const QString& address, const QStringList& fields) {
                requests << address + QLatin1Char(' ') + fields.join(QLatin1Char('&'));
                return QString::fromUtf8(c.reply);
            };
            EXPECT_EQ(result, -1);
            EXPECT_FALSE(window.bt_getTestCode->isHidden());
            QTest::keyClicks(window.UserCode->lineEdit(), QStringLiteral("zhangsan"));
            QTest::mouseClick(window.bt_getTestCode, Qt::LeftButton);
            EXPECT_EQ(requests,
                      QStringList{QStringLiteral("https://sms.example.com/SMSSender/sender param=zhangsan&send=true")});
            EXPECT_EQ(market.messages,
                      *c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList()); // never the code
            EXPECT_EQ(window.Timer1->isActive(), c.countsDown);
            EXPECT_EQ(window.bt_getTestCode->isEnabled(), !c.countsDown);
            if (c.countsDown) {
                for (int tick = 1; tick <= 60; ++tick) {
                    window.Timer1Timer();
                    ASSERT_EQ(window.bt_getTestCode->text(), QString::number(tick));
                    ASSERT_FALSE(window.bt_getTestCode->isEnabled());
                }
                window.Timer1Timer();
                EXPECT_EQ(window.bt_getTestCode->text(), QStringLiteral("获取"));
                EXPECT_TRUE(window.bt_getTestCode->isEnabled());
                EXPECT_FALSE(window.Timer1->isActive());
            } else {
                EXPECT_EQ(user.asked.size(), 1);
            }
            // Choosing an enterprise hides the code controls.
            QTest::keyClicks(window.EnterpriseCode->lineEdit(), QStringLiteral("QVDEMO"));
            EXPECT_TRUE(window.bt_getTestCode->isHidden());
            EXPECT_TRUE(window.ed_testcode->isHidden());
        }
        delete manager;
    }
}

TEST_F(LoginWindowWorld, TheHomeEnterpriseOfOrganisationLoginsIsNotOffered) {
    QString deploy = TestProfile::readFile(profile.home() + QStringLiteral("SET/QV.XML"));
    deploy.replace(QStringLiteral("</ENTERPRISES>"), QStringLiteral("<V6 ENTERPRISE=' qvdemo '/></ENTERPRISES>"));
    profile.writeHomeFile(QStringLiteral("SET/QV.XML"), deploy);
    load();
    int result = 0;
    auto* manager = new PPMetaDataMngrCOMP(&market);
    {
        TPPLogin window(nullptr, result, manager);
        EXPECT_EQ(window.EnterpriseCode->count(), 0);
    }
    delete manager;
}

TEST_F(LoginWindowWorld, RightsAnswersOverTheSampleUsers) {
    load();
    const QString order = QStringLiteral("QVDEMO.ORDER.EDIT");
    const QString customer = QStringLiteral("QVDEMO.CUSTOMER.EDIT");
    const QString browse = QStringLiteral("QVDEMO.ORDER.BROWSEDS");
    const struct {
        const char* user;
        const char* password;
        QString eri;
        const char* action;
        bool right;          // HasActionRight(eri, action)
        const char* verb;    // the command's verb for GetCommandActions on the eri
        const char* source;  // the packet's source action on the order list, none when empty
        const char* actions; // GetCommandActions
    } cases[] = {
        // The administrator's code (any case) may run everything; the command still lists
        // only the granted actions, less those whose DISABLECMDS names the verb.
        {"admin", "admin", order, "AUDIT", true, "OPEN", "", "AUDIT~MODIFY~NEW"},
        {"admin", "admin", order, "NOSUCH", true, "SAVE", "", "MODIFY~NEW"},
        {"admin", "admin", QStringLiteral(" qvdemo.order.edit "), " audit ", true, "save", "", "MODIFY~NEW"},
        {"admin", "admin", customer, "DELETE", true, "SAVE", "", "MODIFY~NEW"},
        // Browsing orders allows only MODIFY and VIEW after it.
        {"admin", "admin", order, "NEW", true, "OPEN", "BROWSE", "MODIFY"},
        // A salesman also holds the form's VIEW, which the start view's detail pane opens with.
        {"zhangsan", "1234", order, "NEW", true, "OPEN", "", "MODIFY~NEW~VIEW"},
        {"zhangsan", "1234", QStringLiteral("qvdemo.order.edit"), " new ", true, "OPEN", "", "MODIFY~NEW~VIEW"},
        {"zhangsan", "1234", order, "AUDIT", false, "OPEN", "BROWSE", "MODIFY~VIEW"},
        {"zhangsan", "1234", browse, "BROWSE", true, "OPEN", "", "BROWSE"},
        {"zhangsan", "1234", customer, "NEW", false, "OPEN", "", ""},
        // An enterprise without login grants nothing; the client's own definitions need none.
        {"zhangsan", "1234", QStringLiteral("OTHER.ORDER.EDIT"), "NEW", false, "OPEN", "", ""},
        {"zhangsan", "1234", QStringLiteral("_PP.APP.SVRAPP"), "ANY", true, "OPEN", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.eri.toStdString() + " " + c.action + " " + c.verb + " " + c.source);
        PPMetaDataMngrCOMP* manager =
            rights()->Login(QStringLiteral("QVDEMO"), QString::fromLatin1(c.user), QString::fromLatin1(c.password));
        EXPECT_EQ(rights()->HasActionRight(c.eri, QString::fromLatin1(c.action)), c.right);
        PPCommand command(c.eri, QString(), QString::fromLatin1(c.verb));
        PPDataPack packet(dptCommand);
        if (*c.source)
            packet.SetSource(nullptr, browse, QString::fromLatin1(c.source));
        EXPECT_EQ(rights()->GetCommandActions(&command, &packet), QString::fromLatin1(c.actions));
        rights()->LogOff(manager);
    }
}

TEST_F(LoginWindowWorld, PromptCommandActionsAsksOnlyBetweenSeveralActions) {
    load();
    PPMetaDataMngrCOMP* manager =
        rights()->Login(QStringLiteral("QVDEMO"), QStringLiteral("zhangsan"), QStringLiteral("1234"));
    const struct {
        const char* eri;
        const char* source;
        const char* answer; // the user's choice among the shown names
        const char* asked;  // the question, none when empty
        const char* chosen;
    } cases[] = {
        {"QVDEMO.ORDER.EDIT", "", "修改", "select:选择要执行的活动:修改~新增~查看:fixed", "MODIFY"},
        {"QVDEMO.ORDER.EDIT", "", "", "select:选择要执行的活动:修改~新增~查看:fixed", ""},
        // After browsing, MODIFY and VIEW remain: still a choice.
        {"QVDEMO.ORDER.EDIT", "BROWSE", "查看", "select:选择要执行的活动:修改~查看:fixed", "VIEW"},
        {"QVDEMO.CUSTOMER.EDIT", "", "新增", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.eri) + " " + c.source + " " + c.answer);
        user.asked.clear();
        user.selectAnswer = QString::fromUtf8(c.answer);
        PPCommand command(QString::fromLatin1(c.eri), QString(), QStringLiteral("OPEN"));
        PPDataPack packet(dptCommand);
        if (*c.source)
            packet.SetSource(nullptr, QStringLiteral("QVDEMO.ORDER.BROWSEDS"), QString::fromLatin1(c.source));
        EXPECT_EQ(rights()->PromptCommandActions(&command, &packet), QString::fromLatin1(c.chosen));
        EXPECT_EQ(user.asked, *c.asked ? QStringList{QString::fromUtf8(c.asked)} : QStringList());
    }
    rights()->LogOff(manager);
    // A manager that is not registered is left alone.
    auto* loose = new PPMetaDataMngrCOMP(&market);
    rights()->LogOff(loose);
    EXPECT_EQ(market.GetMetaDataMngrCount(), 1);
    delete loose;
}

TEST_F(LoginWindowWorld, AChangedPasswordLogsInAndAWrongConfirmationNeverReachesTheServer) {
    load();
    PPMetaDataMngrCOMP* manager =
        rights()->Login(QStringLiteral("QVDEMO"), QStringLiteral("zhangsan"), QStringLiteral("1234"));
    // The rights service opens it modally for the enterprise (the frame's CHANGEPASS).
    onModal<TPPChangePassword>([](TPPChangePassword* d) {
        EXPECT_EQ(d->UserCode->text(), QStringLiteral("zhangsan"));
        QTest::mouseClick(d->btSet, Qt::LeftButton);
    });
    rights()->ShowChangePassword(QStringLiteral("QVDEMO"));
    TPPChangePassword dialog(nullptr, QStringLiteral(" qvdemo "));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("修改密码"));
    EXPECT_EQ(dialog.UserCode->text(), QStringLiteral("zhangsan"));
    EXPECT_EQ(dialog.UserName->text(), manager->getSession()->getUserName());
    EXPECT_EQ(dialog.btLogin->text(), QStringLiteral("修改(&M)"));
    const struct {
        const char* old;
        const char* new1;
        const char* new2;
        const char* box; // the message box, none when empty
        const char* sys; // the system message, none when empty
    } cases[] = {
        {"1234", "Neu1", "Neu2", "输入错误", ""},
        {"", "Neu1", "Neu1", "输入错误", ""},
        {"1234", "  ", "  ", "输入错误", ""},
        {"wrong", "Neu1", "NEU1", "", "错误"},
        // Blanks and letter case of the confirmation do not count; the password is trimmed as the
        // login trims it.
        {" 1234", " Neu1 ", "nEU1", "密码修改完毕", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.old) + "/" + c.new1 + "/" + c.new2);
        market.messages.clear();
        user.asked.clear();
        dialog.OldPass->clear();
        QTest::keyClicks(dialog.OldPass, QString::fromLatin1(c.old));
        dialog.NewPass1->clear();
        QTest::keyClicks(dialog.NewPass1, QString::fromLatin1(c.new1));
        dialog.NewPass2->clear();
        QTest::keyClicks(dialog.NewPass2, QString::fromLatin1(c.new2));
        QTest::mouseClick(dialog.btLogin, Qt::LeftButton);
        EXPECT_EQ(market.messages, *c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList());
        ASSERT_EQ(user.asked.size(), *c.sys ? 1 : 0) << user.asked.join(QLatin1Char('\n')).toStdString();
        if (*c.sys) {
            EXPECT_TRUE(user.asked[0].contains(QString::fromUtf8(c.sys))) << user.asked[0].toStdString();
        }
        // The dialog stays with its entries.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.NewPass2->text(), QString::fromLatin1(c.new2));
    }
    screenshot(&dialog, QStringLiteral("ChangePassword.png"));
    QTest::mouseClick(dialog.btSet, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    rights()->LogOff(manager);

    // Only the first confirmed change went through: the new password logs in, the old one not.
    EXPECT_FALSE(errorText([&] {
                     rights()->Login(QStringLiteral("QVDEMO"), QStringLiteral("zhangsan"), QStringLiteral("1234"));
                 }).isEmpty());
    const int answer = loginThroughWindow([&](TPPLogin* w) {
        type(w, QStringLiteral("QVDEMO"), QStringLiteral("zhangsan"), QStringLiteral("Neu1"));
        QTest::mouseClick(w->btLogin, Qt::LeftButton);
    });
    EXPECT_EQ(answer, 1) << user.asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(TestProfile::readFile(market.GetSettingsFile()).contains(QStringLiteral("Neu1")));
}

#include "TPPLoginTest.moc"
