// The order form's own menu, in process on SQLite: the definition's MENU shows the menu it names,
// run by the global commands on the record the form shows, together with the page menu of a form
// with a history beside it; 过账, 反过账 and 设置备注 of that menu change the order shown.
#include "EditTestWorld.h"

#include "appserver/db/ASDBConnection.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDomainMenuAndToolBarIReq.h"
#include "client/base/kernel/PPGlobleCommands.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/edit/form/PPDomainEditSvr.h"
#include "client/edit/form/PPEditDSEditable.h"
#include "core/data/PCDataSet.h"

namespace {

const QString kOwnMenu = QStringLiteral("QVDEMO.ORDER.EDITMENU");
const QString kPageMenu = QStringLiteral("_PP.EDT.REQMTB");

class MenuWorld : public EditWorld {
protected:
    void TearDown() override {
        svr.reset();
        EditWorld::TearDown();
    }
    // The form of the user on the order, shown in view.
    void openAs(const char* name, const char* password, const QString& id) {
        svr.reset();
        requirement.reset();
        if (PPMetaDataMngrCOMP* m = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")))
            market.CloseMDM(m);
        ASSERT_NE(login(name, password), nullptr) << name;
        order = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("ORDER"));
        // On a page of its own, as a form on a sheet's tab, so that its page shows menus.
        page = std::make_unique<QWidget>();
        svr = std::make_unique<PPDomainEditSvr>(order, QStringLiteral("EDITSVR"), page.get());
        // The administrator views the order; a sales user opens it for modifying (the right the
        // sales role has) and it is saved back into view.
        svr->OpenReq(QStringLiteral("QVDEMO.ORDER.EDIT"), QLatin1String(name) == QLatin1String("admin")
                                                              ? QStringLiteral("DEFAULT")
                                                              : QStringLiteral("MODIFY"));
        svr->OpenRec(id, false);
        if (svr->GetEditStatus() == psModify)
            svr->SaveRec(false);
        ASSERT_EQ(svr->GetEditStatus(), psView);
    }
    PPDomainMenuAndToolBarSvr* menus() { return qobject_cast<PPDomainMenuAndToolBarSvr*>(pp->MenuAndToolBarSvr); }
    PPDomainMenuAndToolBarIReq* menu(const QString& eri, const char* action) {
        return menus() ? menus()->GetMTBRequirement(eri, QString::fromLatin1(action)) : nullptr;
    }
    QString value(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    QString stored(const char* field, int id) {
        return value(
            QStringLiteral("select %1 from t_order where orderid = %2").arg(QString::fromLatin1(field)).arg(id));
    }

    std::unique_ptr<QWidget> page;
    std::unique_ptr<PPDomainEditSvr> svr;
};

} // namespace

// The page shows the form's own menu (its commands run by the global commands on the form's
// record) and the history menu; leaving the page takes both off.
TEST_F(MenuWorld, TheFormsPageShowsItsOwnMenuAndTheHistoryMenuAndLeavingItHidesThem) {
    ASSERT_NE(menus(), nullptr);
    openAs("admin", "admin", QStringLiteral("2"));
    svr->PageActive();
    PPDomainMenuAndToolBarIReq* own = menu(kOwnMenu, "DEFAULT");
    PPDomainMenuAndToolBarIReq* history = menu(kPageMenu, "DOUBLE");
    ASSERT_NE(own, nullptr);
    ASSERT_NE(history, nullptr);
    EXPECT_TRUE(own->Attached);
    EXPECT_EQ(own->EnvService, svr.get());
    EXPECT_EQ(own->ExeService, static_cast<PPService*>(pp->GlobleCommandSvr));
    QStringList captions;
    for (PPCommand* command : own->ActionList)
        captions << command->Code + QLatin1Char('=') + command->text();
    EXPECT_EQ(captions, (QStringList{"TRNPROCESS=过账", "TRNUNPROCESS=反过账", "FVSMEMO=设置备注", "TRNAUDIT=审核记录",
                                     "TODELIVERY=生成送货单", "SUBOPINION=审批意见", "CATALOGEDIT=目录维护"}));
    EXPECT_TRUE(history->Attached);
    EXPECT_EQ(history->EnvService, svr.get());
    EXPECT_EQ(history->ExeService, svr.get());
    PPCommand* hide = history->FindCommand(QStringLiteral("EDTHIDEHISTORY"));
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->text(), QStringLiteral("隐藏历史(&H)"));
    EXPECT_TRUE(hide->DefaultEnabled);

    svr->PageDeactive();
    EXPECT_FALSE(own->Attached);
    EXPECT_FALSE(history->Attached);
}

// Each command of the form's own menu acts on the order shown and no other, for the
// administrator and a sales user alike (the sheets pass the server's news on to the form).
TEST_F(MenuWorld, TheOwnMenusCommandsChangeTheOrderShownAndNoOther) {
    ASSERT_NE(menus(), nullptr);
    const struct {
        const char* user;
        const char* password;
        const char* command;
        const char* chosen; // the memo chosen in the selection window
        const char* field;  // of the order afterwards
        const char* value;
    } cases[] = {
        {"admin", "admin", "FVSMEMO", "已核对", "memo", "已核对"},
        {"admin", "admin", "TRNPROCESS", "", "estatus", "2"},
        {"admin", "admin", "TRNUNPROCESS", "", "estatus", "1"},
        {"zhangsan", "1234", "FVSMEMO", "加急", "memo", "加急"},
        {"zhangsan", "1234", "TRNPROCESS", "", "estatus", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.command);
        exec(QStringLiteral("update t_order set memo = '首单' where orderid in (1, 2, 3)"));
        openAs(c.user, c.password, QStringLiteral("2"));
        svr->PageActive();
        menus()->Fresh();
        PPDomainMenuAndToolBarIReq* own = menu(kOwnMenu, "DEFAULT");
        ASSERT_NE(own, nullptr);
        PPCommand* command = own->FindCommand(QString::fromLatin1(c.command));
        ASSERT_NE(command, nullptr);
        user.selectAnswer = QString::fromUtf8(c.chosen);
        user.asked.clear();
        command->ExeCommand(nullptr);
        EXPECT_EQ(stored(c.field, 2), QString::fromUtf8(c.value)) << user.asked.join(QLatin1Char('|')).toStdString();
        // The other orders keep their memo.
        EXPECT_EQ(stored("memo", 1) + QLatin1Char('~') + stored("memo", 3), QStringLiteral("首单~首单"));
        svr->PageDeactive();
    }
}

// The menu's commands are offered by the user's rights: the administrator gets all of them, a sales
// user all but 审核记录, 生成送货单 and 目录维护 (only the administrators' role makes audit records
// and delivery notes and keeps the catalogue), and without the memo action not 设置备注 either.
TEST_F(MenuWorld, TheOwnMenuOffersTheCommandsTheUserHasTheRightFor) {
    ASSERT_NE(menus(), nullptr);
    const struct {
        const char* user;
        const char* password;
        const char* revoked; // a grant of the sales role taken away first (they add up)
        const char* offered; // CODE=offered of the menu's commands
    } cases[] = {
        {"admin", "admin", "",
         "TRNPROCESS=1 TRNUNPROCESS=1 FVSMEMO=1 TRNAUDIT=1 TODELIVERY=1 SUBOPINION=1 CATALOGEDIT=1"},
        {"zhangsan", "1234", "",
         "TRNPROCESS=1 TRNUNPROCESS=1 FVSMEMO=1 TRNAUDIT=0 TODELIVERY=0 SUBOPINION=1 CATALOGEDIT=0"},
        {"zhangsan", "1234", "31",
         "TRNPROCESS=1 TRNUNPROCESS=1 FVSMEMO=0 TRNAUDIT=0 TODELIVERY=0 SUBOPINION=1 CATALOGEDIT=0"},
        {"zhangsan", "1234", "55",
         "TRNPROCESS=0 TRNUNPROCESS=0 FVSMEMO=0 TRNAUDIT=0 TODELIVERY=0 SUBOPINION=1 CATALOGEDIT=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " without " + c.revoked);
        if (*c.revoked)
            exec(QStringLiteral("delete from s_roleaction where roleid = 2 and actionid = %1")
                     .arg(QString::fromLatin1(c.revoked)));
        openAs(c.user, c.password, QStringLiteral("2"));
        svr->PageActive();
        PPDomainMenuAndToolBarIReq* own = menu(kOwnMenu, "DEFAULT");
        ASSERT_NE(own, nullptr);
        QStringList offered;
        for (PPCommand* command : own->ActionList)
            offered << command->Code + QLatin1Char('=') + QString::number(command->DefaultEnabled);
        EXPECT_EQ(offered.join(QLatin1Char(' ')), QString::fromLatin1(c.offered));
        svr->PageDeactive();
    }
}
