// The roles tab of the rights manager over the sample enterprise QVDEMO (SQLite, in process),
// worked as the administrator works it: a role typed, saved, granted along the rights tree and
// in the rights list, saved again and read back by another window; switching roles with changes,
// and deleting roles, among them one the server refuses.
#include "RightMngrTestWorld.h"

#include "appserver/facade/ASAppServer.h"
#include "client/base/server/PPEnterpriseServer.h"
#include "core/base/PCXML.h"
#include "core/data/PCDataSetParams.h"
#include "core/tools/PCTools.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

class RolesTabWorld : public RightMngrWorld {
protected:
    void SetUp() override {
        RightMngrWorld::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        market.askUser = true;
        beforeLogin();
        ASSERT_NE(login("admin", "admin"), nullptr);
    }
    // Rows the test adds to the sample before the login.
    virtual void beforeLogin() {}

    // The window as the administrator gets it, showing, with the roles tab's data loaded as its
    // construction loads them.
    std::unique_ptr<TPPRightMngr> openRolesTab() {
        auto window = openWindow();
        auto service = [](const char* code) {
            auto made = PPDomainDataSetSvr::CreateOf(QStringLiteral("QVDEMO.ENTERPRISE.") + QLatin1String(code));
            made->GetDataSet()->GetParams()->SetAliasCode(QStringLiteral("DEFAULT"));
            return made;
        };
        if (!window->RolesSvr)
            window->RolesSvr = service("DSROLES");
        if (!window->ActionsSvr)
            window->ActionsSvr = service("DSACTIONS");
        window->LoadActions();
        window->LoadRoles();
        window->cxPageControl1->setCurrentWidget(window->cxTabSheet2);
        window->show();
        return window;
    }
    static void type(TPPRightMngr& w, const QString& code) {
        w.cbx_RoleCode->lineEdit()->clear();
        QTest::keyClicks(w.cbx_RoleCode->lineEdit(), code);
    }
    // The node of the rights definition's LABEL.
    static QTreeWidgetItem* node(TPPRightMngr& w, const QString& label) {
        for (QTreeWidgetItemIterator it(w.tv_RoleEntitys); *it; ++it)
            if (w.DefinitionOf(*it).Attributes(QStringLiteral("LABEL")) == label)
                return *it;
        ADD_FAILURE() << "no node " << label.toStdString();
        return nullptr;
    }
    // A press of the right mouse button on the node, as before the pop-up menu opens.
    static void rightPress(TPPRightMngr& w, QTreeWidgetItem* item) {
        const QPoint at = w.tv_RoleEntitys->visualItemRect(item).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, w.tv_RoleEntitys->viewport()->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(w.tv_RoleEntitys->viewport(), &press);
    }
    static QStringList rows(TPPRightMngr& w) {
        QStringList out;
        for (int i = 0; i < w.lv_Rights->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = w.lv_Rights->topLevelItem(i);
            out << row->text(0) + (row->checkState(0) == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]"));
        }
        return out;
    }
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    static QString rightOf(const QString& roleID) {
        return PCXML(PPEnterpriseServer::of(QStringLiteral("QVDEMO")).GetFacade()->GetRoleInfo(roleID))
            .GetItem(QStringLiteral("RIGHT"));
    }
};

} // namespace

// A role typed, saved without rights, granted along the tree and in the rights list, saved,
// and read back by another window with the grants in the tree's captions.
TEST_F(RolesTabWorld, NewRoleGrantedRevokedSavedAndReadBack) {
    auto w = openRolesTab();
    EXPECT_EQ(w->cbx_RoleCode->count(), 2);
    type(*w, QStringLiteral("TEST"));
    w->UpdateActions();
    EXPECT_TRUE(w->cxButton5->isEnabled());
    EXPECT_EQ(w->tv_RoleEntitys->topLevelItemCount(), 0);

    w->ed_rlName->setText(QStringLiteral(" 测试角色 "));
    w->cxButton5->click();
    const QString id = value(QStringLiteral("select roleid from s_role where ecode = 'TEST'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(w->CurRoleID, id);
    EXPECT_EQ(value(QStringLiteral("select ename from s_role where roleid = ") + id), QStringLiteral("测试角色"));
    EXPECT_EQ(rightOf(id), QString());
    EXPECT_EQ(w->cbx_RoleCode->count(), 3);
    EXPECT_EQ(w->cbx_RoleCode->currentText(), QStringLiteral("TEST"));
    // Its tree appears, nothing granted, ready for granting; nothing left to save.
    ASSERT_EQ(w->tv_RoleEntitys->topLevelItemCount(), 1);
    EXPECT_EQ(w->tv_RoleEntitys->topLevelItem(0)->text(0), QStringLiteral("示例企业"));
    EXPECT_EQ(node(*w, QStringLiteral("客户"))->text(0), QStringLiteral("客户"));
    w->UpdateActions();
    EXPECT_FALSE(w->cxButton5->isEnabled());

    // The whole enterprise granted from its root: every entity below, at any depth.
    rightPress(*w, w->tv_RoleEntitys->topLevelItem(0));
    ASSERT_EQ(w->tv_RoleEntitys->currentItem(), w->tv_RoleEntitys->topLevelItem(0));
    w->PackageAssign->trigger();
    for (const char* label : {"客户", "客户选择表", "销售订单", "权限管理"})
        EXPECT_EQ(node(*w, QString::fromUtf8(label))->text(0), QString::fromUtf8(label) + QStringLiteral("(全部)"));

    // One action of the orders revoked in the rights list, whose rows stand sorted by caption.
    w->tv_RoleEntitys->setCurrentItem(node(*w, QStringLiteral("销售订单")));
    EXPECT_EQ(w->lv_Rights->headerItem()->text(0), QStringLiteral("销售订单"));
    QStringList shown = rows(*w);
    QStringList sorted = shown;
    sorted.sort();
    EXPECT_EQ(shown, sorted);
    // the order list, its edit form, its ten record operations, its posting, its posting definition's run, its memo
    // setting, its audit panel, its report and its
    // transform into delivery notes
    EXPECT_EQ(shown.size(), 20);
    const QList<QTreeWidgetItem*> audit = w->lv_Rights->findItems(QStringLiteral("订单编辑.审核"), Qt::MatchExactly);
    ASSERT_EQ(audit.size(), 1);
    audit.front()->setCheckState(0, Qt::Unchecked);
    QApplication::processEvents();
    EXPECT_EQ(node(*w, QStringLiteral("销售订单"))->text(0),
              QStringLiteral("销售订单(浏览,新增,修改,过账运行,审核,反审核,锁定,解锁,停用,启用,删除,打印单据,保存版本,"
                             "结账,订单过账,设置备注,生成送货单,订单审核,订单报表)"));

    // The system package revoked from its node.
    rightPress(*w, node(*w, QStringLiteral("系统管理")));
    w->PackageUnAssign->trigger();
    EXPECT_EQ(node(*w, QStringLiteral("权限管理"))->text(0), QStringLiteral("权限管理"));

    w->UpdateActions();
    ASSERT_TRUE(w->cxButton5->isEnabled());
    w->cxButton5->click();
    // The grants of every entity, not only of the one shown.
    EXPECT_EQ(rightOf(id), QStringLiteral("1~2~3~4~5~8~19~31~32~33~40~41~42~43~44~45~46~47~48~49~55~56~69"));

    // Another window reads it back (its code typed in another case).
    auto again = openRolesTab();
    type(*again, QStringLiteral("test"));
    EXPECT_EQ(again->CurRoleID, id);
    EXPECT_EQ(again->ed_rlName->text(), QStringLiteral("测试角色"));
    const struct {
        const char* label;
        const char* caption;
    } captions[] = {{"客户", "客户(全部)"},
                    {"客户选择表", "客户选择表(全部)"},
                    {"销售订单", "销售订单(浏览,新增,修改,过账运行,审核,反审核,锁定,解锁,停用,启用,删除,打印单据,"
                                 "保存版本,结账,订单过账,设置备注,生成送货单,订单审核,订单报表)"},
                    {"权限管理", "权限管理"},
                    {"销售管理", "销售管理"}};
    for (const auto& c : captions)
        EXPECT_EQ(node(*again, QString::fromUtf8(c.label))->text(0), QString::fromUtf8(c.caption)) << c.label;
    again->tv_RoleEntitys->setCurrentItem(node(*again, QStringLiteral("销售订单")));
    EXPECT_TRUE(rows(*again).contains(QStringLiteral("订单编辑.审核[ ]"))) << rows(*again).join(' ').toStdString();
    EXPECT_TRUE(rows(*again).contains(QStringLiteral("订单列表.浏览[x]"))) << rows(*again).join(' ').toStdString();
    again->UpdateActions();
    EXPECT_FALSE(again->cxButton5->isEnabled());
    shoot(*again, again->cxTabSheet2, QStringLiteral("RolesTab.png"));
}

// The rights list's pop-up grants and revokes every action of the entity shown.
TEST_F(RolesTabWorld, RightsListPopupGrantsTheEntityShown) {
    auto w = openRolesTab();
    type(*w, QStringLiteral("SALES"));
    w->tv_RoleEntitys->setCurrentItem(node(*w, QStringLiteral("客户")));
    const struct {
        QAction* TPPRightMngr::*action;
        const char* caption;
    } cases[] = {{&TPPRightMngr::rlSelectAll, "客户(全部)"}, {&TPPRightMngr::rlUnSelectAll, "客户"}};
    for (const auto& c : cases) {
        (w.get()->*c.action)->trigger();
        EXPECT_EQ(node(*w, QStringLiteral("客户"))->text(0), QString::fromUtf8(c.caption));
        for (const QString& row : rows(*w))
            EXPECT_EQ(row.endsWith(QStringLiteral("[x]")), c.action == &TPPRightMngr::rlSelectAll) << row.toStdString();
        EXPECT_TRUE(w->RoleChanged);
    }
    // The orders' grants stay as loaded.
    EXPECT_EQ(node(*w, QStringLiteral("销售订单"))->text(0),
              QStringLiteral("销售订单(浏览,新增,修改,过账运行,审核,反审核,锁定,解锁,停用,启用,删除,打印单据,保存版本,"
                             "订单过账,设置备注)"));
}

// Switching to another role while the one shown has changes asks first; Yes saves, No drops.
TEST_F(RolesTabWorld, SwitchingRolesWithChangesAsks) {
    {
        // A name typed before any role is shown is nothing to save: no question, no role
        // without a code.
        auto w = openRolesTab();
        w->ed_rlName->setText(QStringLiteral("无主名称"));
        user.boxAnswer = 6;
        type(*w, QStringLiteral("SALES"));
        EXPECT_EQ(user.asked, QStringList());
        EXPECT_EQ(w->CurRoleID, QStringLiteral("2"));
        EXPECT_EQ(value(QStringLiteral("select count(*) from s_role")), QStringLiteral("2"));
    }
    // Saving the role writes the rights its tab lists: the approval opinions' actions need no right
    // (RIGHT="FALSE"), are not listed and their grants go.
    const struct {
        int answer;
        const char* storedName;
        const char* rights;
    } cases[] = {
        {7, "系统管理员",
         "1~2~3~4~5~6~8~12~13~14~15~16~19~20~31~32~33~35~36~38~40~41~42~43~44~45~46~47~48~49~50~55~56~58"},
        {6, "改过的名称", "1~2~3~4~5~6~8~15~16~19~20~31~32~33~35~36~38~40~41~42~43~44~45~46~47~48~49~50~55~56~58"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        auto w = openRolesTab();
        type(*w, QStringLiteral("ADMIN"));
        ASSERT_EQ(w->CurRoleID, QStringLiteral("1"));
        w->ed_rlName->setText(QStringLiteral("改过的名称"));
        user.asked.clear();
        user.boxAnswer = c.answer;
        w->cbx_RoleCode->setCurrentIndex(1);
        EXPECT_EQ(user.asked, QStringList{QStringLiteral("box:系统信息:是否保存修改:4")});
        EXPECT_EQ(w->CurRoleID, QStringLiteral("2"));
        EXPECT_EQ(w->ed_rlName->text(), QStringLiteral("销售员"));
        EXPECT_EQ(value(QStringLiteral("select ename from s_role where roleid = 1")), QString::fromUtf8(c.storedName));
        EXPECT_EQ(rightOf(QStringLiteral("1")), QString::fromLatin1(c.rights));
        // Without changes nothing is asked.
        user.asked.clear();
        w->cbx_RoleCode->setCurrentIndex(0);
        EXPECT_EQ(w->CurRoleID, QStringLiteral("1"));
        EXPECT_EQ(user.asked, QStringList());
    }
}

// Deleting after the question: the server's refusal of a system role reaches the user and
// leaves the role shown; a role not yet saved only empties the code box; a saved one goes.
class RolesTabDeleteWorld : public RolesTabWorld {
protected:
    void beforeLogin() override {
        exec(QStringLiteral("insert into s_role (roleid, packageid, ecode, ename, createby, createtime, modifyby, "
                            "modifytime, estatus) values (7, 3, 'TEMP', '临时', 'admin', '2024-01-02', 'admin', "
                            "'2024-01-02', 1)"));
        exec(QStringLiteral("insert into s_roleaction (roleid, actionid) values (7, 4)"));
    }
};

TEST_F(RolesTabDeleteWorld, DeletingRoles) {
    const struct {
        const char* code;
        const char* shownError; // empty: none
        const char* roleIDAfter;
        const char* boxAfter;
        int rolesAfter;
    } cases[] = {{"ADMIN", "不能删除系统角色", "1", "ADMIN", 3}, {"NEWONE", "", "", "", 3}, {"TEMP", "", "", "", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto w = openRolesTab();
        type(*w, QString::fromUtf8(c.code));
        const int nodes = w->tv_RoleEntitys->topLevelItemCount();
        w->UpdateActions();
        ASSERT_TRUE(w->cxButton6->isEnabled());
        user.asked.clear();
        user.boxAnswer = 1;
        w->cxButton6->click();
        ASSERT_FALSE(user.asked.isEmpty());
        EXPECT_EQ(user.asked.front(), QStringLiteral("box:系统信息:是否删除此记录?:1"));
        const QStringList shown = user.asked.filter(QStringLiteral("sys:"));
        if (*c.shownError) {
            ASSERT_EQ(shown.size(), 1) << user.asked.join('\n').toStdString();
            EXPECT_TRUE(shown.front().contains(QString::fromUtf8(c.shownError))) << shown.front().toStdString();
            EXPECT_EQ(w->tv_RoleEntitys->topLevelItemCount(), nodes);
        } else {
            EXPECT_EQ(shown, QStringList());
            EXPECT_EQ(w->tv_RoleEntitys->topLevelItemCount(), 0);
        }
        EXPECT_EQ(w->CurRoleID, QString::fromUtf8(c.roleIDAfter));
        EXPECT_EQ(w->cbx_RoleCode->currentText(), QString::fromUtf8(c.boxAfter));
        EXPECT_EQ(value(QStringLiteral("select count(*) from s_role")), QString::number(c.rolesAfter));
        EXPECT_EQ(w->cbx_RoleCode->count(), c.rolesAfter);
    }
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_roleaction where roleid = 7")), QStringLiteral("0"));
    // Cancelled, nothing happens.
    auto w = openRolesTab();
    type(*w, QStringLiteral("SALES"));
    w->UpdateActions();
    user.boxAnswer = 2;
    w->cxButton6->click();
    EXPECT_EQ(w->CurRoleID, QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("select count(*) from s_role")), QStringLiteral("2"));
}

// The grantable actions grouped by entity, then attribute, in the rows' order: an entity whose
// first attribute has the code of the previous entity's last still gets a group of its own.
class RolesTabActionsWorld : public RolesTabWorld {
protected:
    void beforeLogin() override {
        // The order list's browse action is no longer grantable: the orders begin with EDIT, as
        // the customers end.
        exec(QStringLiteral("update s_action set actionright = '0' where actionid = 8"));
    }
};

TEST_F(RolesTabActionsWorld, ActionsGroupedPerEntityAndAttribute) {
    auto w = openRolesTab();
    ASSERT_TRUE(w->ActionsDoc);
    QStringList groups;
    const XMLNode root = w->ActionsDoc->DocumentElement();
    for (XMLNode entity = root.FirstChild(); entity; entity = entity.NextSibling()) {
        QStringList atts;
        for (XMLNode att = entity.FirstChild(); att; att = att.NextSibling()) {
            QStringList actions;
            for (XMLNode action = att.FirstChild(); action; action = action.NextSibling())
                actions << action.Attributes(QStringLiteral("CODE")) + QLatin1Char('=') +
                               action.Attributes(QStringLiteral("ID"));
            atts << att.Attributes(QStringLiteral("CODE")) + QLatin1Char('(') + actions.join(QLatin1Char(',')) +
                        QLatin1Char(')');
        }
        groups << entity.Attributes(QStringLiteral("CODE")) + QLatin1Char(':') + atts.join(QLatin1Char(' '));
    }
    EXPECT_EQ(
        groups,
        (QStringList{
            QStringLiteral(
                "ENTERPRISE:VIEW(DEFAULT=50) DESIGNER(DEFAULT=58) RIGHT(RIGHTMNGR=80,ROLEMNGR=81,DATAAREA=82)"),
            QStringLiteral("CUSTOMER:EDIT(NEW=1,MODIFY=2,DELETE=3) IXP(IXP=33)"),
            QStringLiteral("ORDER:EDIT(NEW=4,MODIFY=5,AUDIT=6) POST(DEFAULT=32) DATAOP(AUDIT=40,UNAUDIT=41,LOCK=42,"
                           "UNLOCK=43,STOP=44,USING=45,DELETE=46,INVOICE=47,VERSION=48,JZ=49) TRANREQ(POST=55) "
                           "SETMEMO(MEMO=31) TODELIVERY(DELIVERY=19) AUDIT(AUDIT=56) ORDERRPT(DEFAULT=69)"),
            QStringLiteral("PTASK:EDIT(MODIFY=15) PLAN(DEFAULT=16)"), QStringLiteral("DELIVERY:EDIT(NEW=20)"),
            QStringLiteral("CATALOG:FOLDEREDIT(MODIFY=35) ITEMEDIT(MODIFY=36) MULTIEDIT(DEFAULT=38)")}));
    // The sales role keeps its order grants under the order entity.
    type(*w, QStringLiteral("SALES"));
    EXPECT_EQ(
        node(*w, QStringLiteral("销售订单"))->text(0),
        QStringLiteral(
            "销售订单(新增,修改,过账运行,审核,反审核,锁定,解锁,停用,启用,删除,打印单据,保存版本,订单过账,设置备注)"));
    // and its exchange of customers between account sets under the customers
    EXPECT_EQ(node(*w, QStringLiteral("客户"))->text(0), QStringLiteral("客户(客户导入导出)"));
}
