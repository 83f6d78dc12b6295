// The rights manager window on the sample enterprise QVDEMO (SQLite, in process): which tabs a
// user gets, the captions, the close question, and the logins tab from the lookup by code to the
// saved LOGIN record, with the passwords it may and may not send, and the login lookup window.
#include "RightMngrTestWorld.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace {

// The texts come back in list order, so comparing the result also checks the order of the roles,
// not just which ones are there.
QStringList captions(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

// Sets the state of each item, not only of those named: an item whose code is not in the list is
// deselected. A code that no item carries is passed over without an error.
void select(QTreeWidget* list, const QStringList& codes) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setSelected(codes.contains(list->topLevelItem(i)->text(0)));
}

QStringList tabs(const TPPRightMngr& window) {
    QStringList out;
    for (int i = 0; i < window.cxPageControl1->count(); ++i)
        out << window.cxPageControl1->tabText(i);
    return out;
}

// Whether the server lets the user in with the password, on a facade of its own.
bool logsIn(const QString& user, const QString& password) {
    // A second facade keeps this login apart from the session the window under test is working
    // with, so it can be asked in the middle of a test.
    ASEnterprisePart<ASAppServer> facade =
        PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetEnterprise()->createSysSvr();
    QString values;
    // False means only that Login reported some error; the text of the error is not looked at.
    return errorText([&] { facade->Login(user, password, values); }) == QLatin1String("<no error>");
}

} // namespace

class TPPRightMngrTest : public RightMngrWorld {
protected:
    // A second role and a second data area beside the sample's.
    void addRoleAndDataArea() {
        // The new role gets ID 3, after ADMIN (1) and SALES (2). The tests see that number again
        // in the stored role list, as in 1~3.
        exec(QStringLiteral("insert into s_role (roleid, ecode, ename, estatus) values (3, 'AUDITOR', '审核员', 1)"));
        // In the data area box this one comes third: index 0 is the empty entry, 1 is ALL and 2 is
        // NORTH.
        exec(QStringLiteral("insert into s_dataarea (dataareaid, ecode, ename, dataareadef, estatus) values "
                            "(2, 'NORTH', '北区', '<DATAAREA CODE=\"NORTH\" NAME=\"北区\"/>', 1)"));
    }
    // Grants the sales role (zhangsan's) the actions on .ENTERPRISE.RIGHT, "," between IDs.
    void grantSales(const QString& actionIDs) {
        // The old grants from ID 80 up go first, so a call replaces what an earlier one granted.
        // "80,82" leaves exactly those two; an empty string inserts nothing and leaves none.
        exec(QStringLiteral("delete from s_roleaction where roleid = 2 and actionid >= 80"));
        for (const QString& id : actionIDs.split(QLatin1Char(','), Qt::SkipEmptyParts))
            exec(QStringLiteral("insert into s_roleaction (roleid, actionid) values (2, %1)").arg(id));
    }
    // Works through the controls, as a user would: the button reads the code from the edit box, so
    // the text has to be set before the click.
    static void lookUp(TPPRightMngr& window, const QString& code) {
        window.ed_emCode->setText(code);
        window.cxButton4->click();
    }
    // Qt emits activated only when a user picks an entry, not when setCurrentIndex is called.
    // Without the emit by hand, code that listens to that signal would not hear of the choice.
    static void chooseDataArea(TPPRightMngr& window, int index) {
        window.cb_DataArea->setCurrentIndex(index);
        emit window.cb_DataArea->activated(index);
    }
    // A click on a disabled button does nothing in Qt. UpdateActions first brings the enabled
    // state up to date with the changes just made; without it the click could be lost and nothing
    // saved.
    static void save(TPPRightMngr& window) {
        window.UpdateActions();
        window.bt_emSave->click();
    }
};

TEST_F(TPPRightMngrTest, EachUserGetsTheTabsOfItsActionsOnTheRightDefinition) {
    // The stored password is copied from employee 1, so the new user logs in with "admin" as well,
    // and the test needs no knowledge of how passwords are stored.
    exec(QStringLiteral("insert into s_employee (employeeid, ecode, ename, loginpassword, loginstatus) select 4, "
                        "'mAdmin', '维护', loginpassword, '1' from s_employee where employeeid = 1"));
    // Role 2 is the sales role, the same one zhangsan has. With nothing granted to it, mAdmin is
    // still expected to get all three tabs, so they cannot come from the role's grants.
    exec(QStringLiteral("insert into s_employeerole (roleid, employeeid) values (2, 4)"));
    // An action on the rights definition that opens none of the tabs.
    exec(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionright, estatus) "
                        "values (85, 80, 'AUDITLOG', '日志', '<ACTION RIGHT=\"TRUE\"/>', '1', 1)"));
    // Action 80 opens the logins tab, 81 the roles tab and 82 the data areas tab: "80,82" gives
    // the first and the last. With no grant, or with 85 alone, the window is not usable.
    const struct {
        const char* user;
        const char* password;
        const char* granted; // action IDs granted to the sales role
        const char* tabs;    // empty: no usable window
    } cases[] = {
        {"admin", "admin", "", "登录用户|角色权限|数据分区"},
        {"mAdmin", "admin", "", "登录用户|角色权限|数据分区"},
        {"zhangsan", "1234", "81", "角色权限"},
        {"zhangsan", "1234", "80,82", "登录用户|数据分区"},
        {"zhangsan", "1234", "", ""},
        {"zhangsan", "1234", "85", ""},
    };
    for (const auto& c : cases) {
        // The grants are written before the login, so that each round's session starts with them.
        grantSales(QString::fromLatin1(c.granted));
        PPMetaDataMngrCOMP* manager = login(c.user, c.password);
        ASSERT_NE(manager, nullptr) << c.user;
        auto window = openWindow();
        const QString expected = QString::fromUtf8(c.tabs);
        // The tabs are compared only for a usable window; for the others Usable() being false is
        // the whole check.
        EXPECT_EQ(window->Usable(), !expected.isEmpty()) << c.user << " " << c.granted;
        if (!expected.isEmpty()) {
            EXPECT_EQ(tabs(*window).join(QLatin1Char('|')), expected) << c.user << " " << c.granted;
        }
        // Opening builds the window without showing it; tests that need it on screen call show()
        // themselves.
        EXPECT_FALSE(window->isVisible());
        // The window is destroyed before the login it was opened under is closed. The next round
        // then logs in anew.
        window.reset();
        market.CloseMDM(manager);
    }
}

TEST_F(TPPRightMngrTest, CaptionsAreTranslatedWithTheirAcceleratorsOnEveryTab) {
    ASSERT_NE(login("admin", "admin"), nullptr);
    auto window = openWindow();
    ASSERT_TRUE(window->Usable());
    // Finds the text by the kind of control. QAbstractButton covers push buttons, check boxes and
    // radio buttons alike. What is none of these kinds, such as the two role lists, is checked by
    // its tool tip. text() keeps the "&", so the accelerator is compared too.
    const auto text = [](QWidget* w) -> QString {
        if (auto* l = qobject_cast<QLabel*>(w))
            return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            return b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w))
            return g->title();
        return w->toolTip();
    };
    const struct {
        QWidget* control; // controls a tab did not build are passed over
        const char* caption;
    } expected[] = {
        {window->Label1, "登录代码"},
        {window->Label2, "用户姓名"},
        {window->Label3, "登录密码"},
        {window->Label4, "确认密码"},
        {window->Label8, "数据分区"},
        {window->Label6, "角色代码"},
        {window->Label7, "角色名称"},
        {window->Label9, "分区代码"},
        {window->Label10, "分区名称"},
        {window->cxButton4, "查询"},
        {window->cb_emStatus, "允许登录"},
        {window->bt_emSave, "保存(&S)"},
        {window->cxButton5, "保存(&S)"},
        {window->cxButton7, "保存(&S)"},
        {window->cxButton6, "删除(&D)"},
        {window->cxButton8, "删除(&D)"},
        {window->cxButton2, "关闭(&C)"},
        {window->lv_UserRoleSource, "可以分配的角色"},
        {window->lv_UserRoleTarget, "已经分配的角色"},
        {window->cxButton10, "设定条件"},
        {window->cxButton11, "设定条件"},
        {window->rb_Read0, "无授权"},
        {window->rb_Read1, "全部"},
        {window->rb_Read2, "条件授权"},
        {window->rb_Write0, "无授权"},
        {window->rb_Write1, "全部"},
        {window->rb_Write2, "条件授权"},
        {window->gb_Read, "读授权"},
        {window->gb_Write, "写授权(修改删除)"},
    };
    for (const auto& e : expected) {
        // A null control is skipped without a failure, so a control that is missing by mistake
        // would not be noticed here.
        if (e.control) {
            EXPECT_EQ(text(e.control), QString::fromUtf8(e.caption)) << e.caption;
        }
    }
    EXPECT_EQ(window->windowTitle(), QStringLiteral("权限管理"));
    EXPECT_EQ(tabs(*window),
              (QStringList{QStringLiteral("登录用户"), QStringLiteral("角色权限"), QStringLiteral("数据分区")}));
    const auto headers = [](QTreeWidget* list) {
        return QStringList{list->headerItem()->text(0), list->headerItem()->text(1)};
    };
    EXPECT_EQ(headers(window->lv_UserRoleSource),
              (QStringList{QStringLiteral("可分配角色"), QStringLiteral("角色名称")}));
    EXPECT_EQ(headers(window->lv_UserRoleTarget),
              (QStringList{QStringLiteral("已分配角色"), QStringLiteral("角色名称")}));
}

// Goes from a window with nothing to save, over a changed login, to changes on the two other tabs.
// The scripted answers stand in for the message box, and market.messages records each question
// asked.
TEST_F(TPPRightMngrTest, ClosingAsksOnlyWhileAChangeIsUnsaved) {
    ASSERT_NE(login("admin", "admin"), nullptr);
    const QString question = QStringLiteral("是否放弃对数据的修改");

    auto window = openWindow();
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(market.messages.isEmpty());

    window = openWindow();
    window->show();
    lookUp(*window, QStringLiteral("zhangsan"));
    // The click flips the check box of the login just read, which is enough to make it count as
    // changed.
    window->cb_emStatus->click();
    window->UpdateActions();
    ASSERT_TRUE(window->emSave->isEnabled());
    // No keeps the window and the change, by the close button and by Escape alike.
    market.boxAnswers = {7, 7, 6};
    // The answers are used up in order: close() and reject() each take a 7 and the window stays;
    // the click on the close button further down takes the 6 and the window goes.
    EXPECT_FALSE(window->close());
    window->reject();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->EmployeeChanged);
    EXPECT_EQ(market.messages, (QStringList{question, question}));
    window->cxButton2->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(market.messages.size(), 3);
    // Once closed, the window has let go of its login document and its roles object, though the
    // window object itself still exists.
    EXPECT_EQ(window->LoginDoc, nullptr);
    EXPECT_EQ(window->RolesSvr, nullptr);

    // An unsaved change on the other tabs asks the same.
    const std::vector<std::pair<const char*, std::function<void(TPPRightMngr&)>>> changes = {
        {"a new role's code", [](TPPRightMngr& w) { w.cbx_RoleCode->setEditText(QStringLiteral("NEWROLE")); }},
        {"a new data area's code", [](TPPRightMngr& w) { w.DataAreaCode->setEditText(QStringLiteral("NEWAREA")); }},
    };
    // Each change gets a window of its own, so that a question can come only from the change under
    // test.
    for (const auto& [what, change] : changes) {
        window = openWindow();
        window->show();
        change(*window);
        window->UpdateActions();
        // The messages pile up over the rounds, so they are cleared before the one question is
        // compared.
        market.messages.clear();
        market.boxAnswers = {7};
        EXPECT_FALSE(window->close()) << what;
        EXPECT_EQ(market.messages, QStringList{question}) << what;
        // The refused close left the change in place, so the second close asks again and needs an
        // answer of its own.
        market.boxAnswers = {6};
        EXPECT_TRUE(window->close()) << what;
    }
}

TEST_F(TPPRightMngrTest, ALoginFoundByItsCodeIsChangedSavedAndReadBack) {
    addRoleAndDataArea();
    ASSERT_NE(login("admin", "admin"), nullptr);
    auto window = openWindow();
    // The blanks around the code are there on purpose: the lookup has to ignore them and still
    // find employee 2.
    lookUp(*window, QStringLiteral(" zhangsan "));
    EXPECT_EQ(window->CurEmployeeID, QStringLiteral("2"));
    EXPECT_EQ(window->ed_emName->text(), QStringLiteral("张三"));
    // The password is not brought to the window: both boxes stay empty for a login that has one.
    EXPECT_EQ(window->ed_emPass1->text(), QString());
    EXPECT_EQ(window->ed_emPass2->text(), QString());
    EXPECT_EQ(window->cb_DataArea->currentText(), QStringLiteral("ALL(全部数据)"));
    EXPECT_TRUE(window->cb_emStatus->isChecked());
    EXPECT_EQ(captions(window->lv_UserRoleTarget), QStringList{QStringLiteral("SALES")});
    // The source list holds the roles the login does not have, so a role is in one of the two
    // lists and not in both.
    EXPECT_EQ(captions(window->lv_UserRoleSource), (QStringList{QStringLiteral("ADMIN"), QStringLiteral("AUDITOR")}));
    EXPECT_EQ(window->lv_UserRoleSource->topLevelItem(1)->text(1), QStringLiteral("审核员"));
    // Filling the controls from a record must not count as a change, so saving stays disabled
    // right after a lookup.
    window->UpdateActions();
    EXPECT_FALSE(window->emSave->isEnabled());
    shoot(*window, window->cxTabSheet1, QStringLiteral("LoginTab.png"));

    // Both other roles go over at once, in list order; the sales role comes back.
    window->cb_emStatus->click();
    chooseDataArea(*window, 2);
    select(window->lv_UserRoleSource, {QStringLiteral("ADMIN"), QStringLiteral("AUDITOR")});
    // The move depends on the selection, so the actions are brought up to date between selecting
    // and triggering.
    window->UpdateActions();
    window->emAddRole->trigger();
    select(window->lv_UserRoleTarget, {QStringLiteral("SALES")});
    // The signal is emitted by hand because no mouse is involved. SALES is selected first, as a
    // real double click would leave it.
    emit window->lv_UserRoleTarget->itemDoubleClicked(window->lv_UserRoleTarget->topLevelItem(0), 0);
    window->cxButton9->click();
    save(*window);
    EXPECT_FALSE(window->EmployeeChanged);

    // A new window and a new lookup make sure that the values checked come from the server and not
    // from controls still holding what was entered.
    window = openWindow();
    lookUp(*window, QStringLiteral("zhangsan"));
    EXPECT_FALSE(window->cb_emStatus->isChecked());
    EXPECT_EQ(window->cb_DataArea->currentText(), QStringLiteral("NORTH(北区)"));
    EXPECT_EQ(captions(window->lv_UserRoleTarget), (QStringList{QStringLiteral("ADMIN"), QStringLiteral("AUDITOR")}));
    EXPECT_EQ(captions(window->lv_UserRoleSource), QStringList{QStringLiteral("SALES")});
    EXPECT_TRUE(window->ed_iniCMD->toPlainText().contains(QStringLiteral("VERB=\"BrsOpenView\"")))
        << window->ed_iniCMD->toPlainText().toStdString();

    // The empty first entry and an empty command box store no data area and no command.
    chooseDataArea(*window, 0);
    window->ed_iniCMD->clear();
    // The first save turned the login off; this click turns it on again, which is the
    // loginstatus="1" expected in the record.
    window->cb_emStatus->click();
    save(*window);
    const QString stored = window->Server().GetLoginInfo(QStringLiteral("2"));
    // The roles are stored as IDs with "~" between them. SALES (2) was taken away and ADMIN (1)
    // and AUDITOR (3) were added, so 1~3 is left; this second save did not touch the roles.
    EXPECT_TRUE(stored.contains(QStringLiteral("loginstatus=\"1\" dataarea=\"\"><ROLES>1~3</ROLES><COMMANDS/>")))
        << stored.toStdString();
    // Nothing typed into the password boxes: the password stays.
    EXPECT_TRUE(logsIn(QStringLiteral("zhangsan"), QStringLiteral("1234")));
}

// The cases build on one another and their order matters: the first leaves the password at 1234,
// the second changes it to Secret9, and the third, with empty boxes, must leave Secret9 in force.
// The second also shows that outer blanks and letter case make no difference between the two
// entries.
TEST_F(TPPRightMngrTest, APasswordTypedTwiceReplacesTheOldOneAndDifferentEntriesSendNothing) {
    ASSERT_NE(login("admin", "admin"), nullptr);
    const struct {
        const char* first;
        const char* second;
        const char* shown;   // the system message; empty: none
        const char* logsIn;  // a password that now lets zhangsan in
        const char* refused; // one that no longer does; empty: none
    } cases[] = {
        {"abc", "abd", "两次输入的秘密不同", "1234", ""},
        {"  Secret9 ", "SECRET9", "", "Secret9", "1234"},
        {"", "", "", "Secret9", ""},
    };
    for (const auto& c : cases) {
        // The questions of earlier rounds would otherwise be counted in this one.
        user.asked.clear();
        auto window = openWindow();
        lookUp(*window, QStringLiteral("zhangsan"));
        window->ed_emPass1->setText(QString::fromLatin1(c.first));
        window->ed_emPass2->setText(QString::fromLatin1(c.second));
        window->cb_emStatus->click(); // sent only with a save that goes through
        save(*window);
        const QString shown = QString::fromUtf8(c.shown);
        EXPECT_EQ(user.asked.filter(QStringLiteral("sys:")),
                  shown.isEmpty() ? QStringList() : QStringList{QStringLiteral("sys:") + shown})
            << c.first;
        // A refused save keeps the change marked, so the user can correct the entry and save
        // again; a save that went through clears the mark.
        EXPECT_EQ(window->EmployeeChanged, !shown.isEmpty()) << c.first;
        // The boxes keep what was typed, blanks included, whether or not the save went through.
        EXPECT_EQ(window->ed_emPass1->text(), QString::fromLatin1(c.first)) << c.first;
        // The login allowed again (a refused save left it so), the password untouched.
        if (shown.isEmpty()) {
            // The accepted save had turned the login off. The boxes are emptied before the second
            // save because they still hold the typed password, which would otherwise be sent
            // again.
            window->cb_emStatus->click();
            window->ed_emPass1->clear();
            window->ed_emPass2->clear();
            save(*window);
        }
        EXPECT_TRUE(logsIn(QStringLiteral("zhangsan"), QString::fromLatin1(c.logsIn))) << c.first;
        if (*c.refused) {
            EXPECT_FALSE(logsIn(QStringLiteral("zhangsan"), QString::fromLatin1(c.refused))) << c.first;
        }
        // After the refused save this proves that the status did not get through either: the box
        // was clicked off, but the server still has "1". In the other rounds the second save put
        // it back.
        EXPECT_EQ(PCXML(window->Server().GetLoginInfo(QStringLiteral("2")))
                      .DocumentElement()
                      .Attributes(QStringLiteral("loginstatus")),
                  QStringLiteral("1"))
            << c.first;
        // The record the server hands out must not carry the password in plain text.
        EXPECT_FALSE(window->Server().GetLoginInfo(QStringLiteral("2")).contains(QStringLiteral("Secret9")));
    }
}

TEST_F(TPPRightMngrTest, AnUnknownCodeClearsTheLoginShownAndASaveThenSendsNothing) {
    ASSERT_NE(login("admin", "admin"), nullptr);
    auto window = openWindow();
    lookUp(*window, QStringLiteral("zhangsan"));
    // This change is never saved. The next lookup drops it, and the last check of the test
    // confirms that it did not reach the server.
    window->cb_emStatus->click();
    lookUp(*window, QStringLiteral("nobody"));
    EXPECT_EQ(window->ed_emName->text(), QString());
    EXPECT_EQ(window->CurEmployeeID, QString());
    EXPECT_FALSE(window->EmployeeChanged);
    // A failed lookup clears the name and the employee ID but leaves the role lists as they were.
    // Roles on view therefore do not mean that a login is loaded.
    EXPECT_EQ(captions(window->lv_UserRoleTarget), QStringList{QStringLiteral("SALES")});
    // Typing a password with no login shown marks nothing; a direct save sends nothing.
    window->ed_emPass1->setText(QStringLiteral("x"));
    window->ed_emPass2->setText(QStringLiteral("x"));
    window->UpdateActions();
    EXPECT_FALSE(window->emSave->isEnabled());
    // Called directly because the disabled action would not get here. With no employee ID there is
    // no record to write to, so the call must have no effect.
    window->SaveEmployee();
    EXPECT_TRUE(logsIn(QStringLiteral("zhangsan"), QStringLiteral("1234")));
    EXPECT_TRUE(window->Server().GetLoginInfo(QStringLiteral("2")).contains(QStringLiteral("loginstatus=\"1\"")));
}

TEST_F(TPPRightMngrTest, AUserWithOnlyTheLoginActionWorksTheLoginTabAndTheServerRefusesTheRest) {
    grantSales(QStringLiteral("80"));
    ASSERT_NE(login("zhangsan", "1234"), nullptr);
    auto window = openWindow();
    ASSERT_TRUE(window->Usable());
    // The empty entry and ALL; NORTH is not added in this test. The list is filled although the
    // user may not work on data areas.
    EXPECT_EQ(window->cb_DataArea->count(), 2);
    lookUp(*window, QStringLiteral("lisi"));
    // The sample's lisi may not log in at first, so the click allows it.
    EXPECT_FALSE(window->cb_emStatus->isChecked());
    window->cb_emStatus->click();
    chooseDataArea(*window, 1);
    save(*window);
    EXPECT_TRUE(user.asked.filter(QStringLiteral("sys:")).isEmpty())
        << user.asked.join(QLatin1Char('\n')).toStdString();
    // lisi gets in with the password already stored, as none was typed here.
    EXPECT_TRUE(logsIn(QStringLiteral("lisi"), QStringLiteral("1234")));

    // Whatever a window shows, the role and data-area records stay closed to this user.
    const QString refused = QStringLiteral("无权限执行此命令");
    // This is the facade the window itself uses, so the calls below run with zhangsan's rights and
    // test the server's own check, not the hiding of tabs.
    ASAppServer& server = window->Server();
    QString id;
    EXPECT_EQ(errorText([&] { server.GetRoleInfo(QStringLiteral("1")); }), refused);
    EXPECT_EQ(errorText([&] { server.SetDataAreaInfo(id, QStringLiteral("<DATAAREA CODE='X' NAME='x'/>")); }), refused);
}

TEST_F(TPPRightMngrTest, TheServerRefusesTheLoginRecordsToAUserWithoutTheAction) {
    grantSales(QStringLiteral("81"));
    ASSERT_NE(login("zhangsan", "1234"), nullptr);
    // The facade is taken after the login, so it acts for zhangsan, who holds only action 81.
    ASAppServer& server = *PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade();
    const QString refused = QStringLiteral("无权限执行此命令");
    EXPECT_EQ(errorText([&] { server.GetLoginInfo(QStringLiteral("1")); }), refused);
    // The record would give employee 2, the user himself, the ADMIN role. The check on the action
    // has to stop it before the contents matter.
    EXPECT_EQ(errorText([&] {
                  server.SetLoginInfo(QStringLiteral("2"),
                                      QStringLiteral("<LOGIN loginstatus='1'><ROLES>1</ROLES></LOGIN>"));
              }),
              refused);
    EXPECT_EQ(errorText([&] { server.GetDataAreas(); }), refused);
    // The window of this user offers no logins tab to try it from.
    auto window = openWindow();
    EXPECT_EQ(tabs(*window), QStringList{QStringLiteral("角色权限")});
}

namespace {

// The lookup service the lookup-window tests register: it notes each lookup and answers the
// scripted choice without a window.
class ChoosingLookups : public PPDomainAttendeeSvr {
public:
    using PPDomainAttendeeSvr::PPDomainAttendeeSvr;
    void prompt(const QString& eri, const QString& action, PCValueList*, const QString& valueColumn, bool,
                QString& answer, bool, QString&, const QString&, bool, const QString&, PCSet<PPAttendeeRecord>*,
                QWidget* anchor, bool) override {
        // One line for each lookup, with "|" between the parts and "|anchored" at the end only if
        // a widget was passed to place the window by.
        asked << eri + QLatin1Char('|') + action + QLatin1Char('|') + valueColumn + (anchor ? "|anchored" : "");
        // The choice goes out through the reference parameter. An empty one stands for a window
        // closed without choosing.
        answer = choice;
    }
    // Static, because the class registry makes the object and the tests hold no pointer to it. The
    // list outlives a test, so SetUp clears it.
    static inline QStringList asked;
    static inline QString choice;
};

} // namespace

class TPPRightMngrLookupTest : public TPPRightMngrTest {
protected:
    // Members are constructed before SetUp runs, so the name is registered by the time the file
    // that refers to it is written.
    const PPClassRegistration lookups{"TPPRightMngrTestLookups", PPMakeWithCode<ChoosingLookups>};

    void SetUp() override {
        TPPRightMngrTest::SetUp();
        // The PROGID must be the registered name, letter for letter. The file is in place before a
        // test logs in.
        profile.writeHomeFile(QStringLiteral("XML/_PP_ATD.xml"),
                              QStringLiteral("<ENTITY CODE=\"ATD\"><ATTRIBUTE CODE=\"SVRATD\" "
                                             "PROGID=\"TPPRightMngrTestLookups\"/></ENTITY>"));
        ChoosingLookups::asked.clear();
    }
};

TEST_F(TPPRightMngrLookupTest, TheLoginChosenInTheLookupWindowIsShownUnlessItIsTheOneShownOrNone) {
    ASSERT_NE(login("admin", "admin"), nullptr);
    auto window = openWindow();
    lookUp(*window, QStringLiteral("zhangsan"));
    window->cb_emStatus->click(); // an unsaved change shows whether the login was read again
    // The rounds share one window and one unsaved change. No choice, or the login already shown,
    // leaves the change alone; " ZhangSan " counts as the one shown in spite of blanks and
    // capitals. Only "lisi" is read from the server, which replaces the name and clears the
    // change.
    const struct {
        const char* choice;
        const char* name;
        bool changed;
    } cases[] = {
        {"", "张三", true},
        {" ZhangSan ", "张三", true},
        {"lisi", "李四", false},
    };
    for (const auto& c : cases) {
        // Set before the click, because the click runs the lookup and uses the answer at once.
        ChoosingLookups::choice = QString::fromLatin1(c.choice);
        window->cxButton3->click();
        EXPECT_EQ(window->ed_emName->text(), QString::fromUtf8(c.name)) << c.choice;
        EXPECT_EQ(window->EmployeeChanged, c.changed) << c.choice;
    }
    EXPECT_EQ(window->CurEmployeeID, QStringLiteral("3"));
    // value(0) gives an empty string if nothing was asked, so the check fails instead of reading
    // past the end. The expected text has no "|anchored", so this window passes no anchor.
    EXPECT_EQ(ChoosingLookups::asked.value(0), QStringLiteral("QVDEMO.ENTERPRISE.EMPLOYEE|DEFAULT|ecode"));
}
