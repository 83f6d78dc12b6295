// Menus and toolbar from metadata after a login to the sample enterprise QVDEMO (SQLite, in
// process): the main menu at 9000 behind a page's entries, switching pages at the idle refresh,
// running, posting and queueing commands, and the errors of bad definitions.
#include "ServiceTestWorld.h"
#include "UserTestWorld.h"

#include "appserver/market/ASMarketplace.h"
#include "client/base/kernel/PPDomainMenuAndToolBarIReq.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/shell/PPBarManager.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainMenuAndToolBarSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace {

// Pages' menus: A with groups, a double separator and a group of an unknown sub-menu index; B
// with a domain and a required ID; three links; definitions without commands or links.
const QString kPages = QStringLiteral(R"(<ENTITY CODE="TST" NAME="测试">
  <ATTRIBUTE CODE="PAGEA" PROGID="PPDomainMenuAndToolBarReqLMC">
    <COMMANDS><CMD CODE="A1" VERB="A1" NAME="甲一"/><CMD CODE="A2" VERB="A2" NAME="甲二" SHORTNAME="甲"/>
      <CMD CODE="A3" VERB="A3" NAME="甲三"/><CMD CODE="A4" VERB="A4" NAME="甲四" SHORTNAME="四"/></COMMANDS>
    <ACTIONS><ACTION CODE="OTHER" DISABLECMDS="A1"/><ACTION CODE="DEFAULT">
      <MENU><GROUP INDEX="1"><ITEM COMMAND="A1"/><ITEM COMMAND="-"/><ITEM COMMAND="-"/><ITEM COMMAND="A2"/></GROUP>
        <GROUP INDEX="99"><ITEM COMMAND="A3"/></GROUP>
        <GROUP INDEX="3"><ITEM CAPTION="更多" HINT="更多命令"><ITEM COMMAND="A4"/><ITEM COMMAND="A1"/></ITEM></GROUP></MENU>
      <TOOLBAR><GROUP><ITEM COMMAND="A2" SHOWCAPTION="FALSE"/><ITEM COMMAND="A4"/><ITEM COMMAND="A1"/></GROUP></TOOLBAR>
    </ACTION></ACTIONS>
  </ATTRIBUTE>
  <ATTRIBUTE CODE="PAGEB" PROGID="PPDomainMenuAndToolBarReqGMC">
    <COMMANDS><CMD CODE="B1" VERB="B1" NAME="乙一" DOMAIN="..EDIT" REQUIREID=".ORDER"/></COMMANDS>
    <ACTIONS><ACTION CODE="DEFAULT"><MENU><GROUP INDEX="1"><ITEM COMMAND="B1"/></GROUP></MENU>
      <TOOLBAR><GROUP><ITEM COMMAND="B1"/></GROUP></TOOLBAR></ACTION></ACTIONS>
  </ATTRIBUTE>
  <ATTRIBUTE CODE="PAGEC" PROGID="PPDomainMenuAndToolBarReqLMC">
    <COMMANDS><CMD CODE="C1" VERB="C1" NAME="丙一"/></COMMANDS>
    <ACTIONS><ACTION CODE="DEFAULT"><MENU><GROUP INDEX="1"><ITEM COMMAND="C1"/></GROUP></MENU></ACTION></ACTIONS>
  </ATTRIBUTE>
  <ATTRIBUTE CODE="LINKS3">
    <LINKS><LINK LINKERI="..PAGEA" LINKACTION="DEFAULT"/><NOTE/><LINK LINKERI="..PAGEB" LINKACTION="default"/>
      <LINK LINKERI="..PAGEC" LINKACTION="DEFAULT"/></LINKS>
  </ATTRIBUTE>
  <ATTRIBUTE CODE="NEITHER" PROGID="PPDomainMenuAndToolBarReqLMC"/>
  <ATTRIBUTE CODE="TONOCMD"><LINKS><LINK LINKERI="..NEITHER" LINKACTION="DEFAULT"/></LINKS></ATTRIBUTE>
  <ATTRIBUTE CODE="BADINDEX" PROGID="PPDomainMenuAndToolBarReqLMC">
    <COMMANDS><CMD CODE="X" VERB="X" NAME="叉"/></COMMANDS>
    <ACTIONS><ACTION CODE="DEFAULT"><MENU><GROUP INDEX="1"><ITEM COMMAND="X"/></GROUP><GROUP INDEX="one"/></MENU></ACTION></ACTIONS>
  </ATTRIBUTE>
</ENTITY>)");

// The texts of a bar: "|" a separator, "name>" a sub-menu.
QStringList textsOf(QWidget* bar) {
    QStringList texts;
    for (QAction* a : bar->actions()) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator())
            texts << QStringLiteral("|");
        else if (a->menu())
            texts << a->text() + QLatin1Char('>');
        else
            texts << (qobject_cast<QToolBar*>(bar) ? a->iconText() : a->text());
    }
    return texts;
}

QStringList split(const char* texts) {
    return QString::fromUtf8(texts).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const char* const kMainFile = "登录(&L) 注销(&G) 修改密码 | 退出(&X)";

class MenuWorld : public ::testing::Test {
protected:
    void SetUp() override {
        profile.writeSampleEnterprise();
        copyPresentationFiles(profile);
        profile.writeHomeFile(QStringLiteral("XML/_PP_TST.xml"), kPages);
        form = std::make_unique<TPPMDIForm>();
        Marketplace = &market;
        form->resize(900, 600);
        form->show();
        ASSERT_EQ(market.Load(), 1);
        pp = market.GetPresentationMngr();
        ASSERT_NE(qobject_cast<PPDomainRightSvr*>(pp->RightSvr)
                      ->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin")),
                  nullptr);
        menus = qobject_cast<PPDomainMenuAndToolBarSvr*>(pp->MenuAndToolBarSvr);
        ASSERT_NE(menus, nullptr);
        qobject_cast<PPDomainMDIFrmSvr*>(pp->MDIFrmSvr)->PrepareMDIFrm();
        menus->Idle();
        entity = pp->GetEntity(QStringLiteral("TST"));
        env = std::make_unique<RecordingService>(entity, QStringLiteral("ENV"));
        exe = std::make_unique<RecordingService>(entity, QStringLiteral("EXE"));
    }
    void TearDown() override {
        env.reset();
        exe.reset();
        form.reset();
        Marketplace = &market;
        if (PPMetaDataMngr* m = market.GetMetaDataMngr(QStringLiteral("QVDEMO")))
            market.CloseMDM(m);
        FreeMarketplace();
    }
    void show(const char* page, int index) {
        menus->ShowMenuAndToolBar(QStringLiteral("_PP.TST.") + QLatin1String(page), QStringLiteral("DEFAULT"),
                                  env.get(), exe.get(), index);
    }
    void hide(const char* page) {
        menus->HideMenuAndToolBar(QStringLiteral("_PP.TST.") + QLatin1String(page), QStringLiteral("DEFAULT"),
                                  env.get(), exe.get());
    }
    QStringList fileMenu() const { return textsOf(form->mn_File); }
    QStringList toolBar() const { return textsOf(form->BarMngrBar2); }

    TestProfile profile;
    TestMarketplace market;
    ScriptedUserInstalled user;
    std::unique_ptr<TPPMDIForm> form;
    PPMetaDataMngrPP* pp = nullptr;
    PPDomainMenuAndToolBarSvr* menus = nullptr;
    PPEntity* entity = nullptr;
    std::unique_ptr<RecordingService> env;
    std::unique_ptr<RecordingService> exe;
};

} // namespace

TEST_F(MenuWorld, TheMainMenuComesFromItsDefinitionAndAPagesEntriesStandFirst) {
    EXPECT_EQ(fileMenu(), split(kMainFile));
    EXPECT_EQ(textsOf(form->mn_Window), split("关闭页面 | 排列> 下一个窗口 上一个窗口 关闭窗口"));
    EXPECT_EQ(textsOf(form->mn_Help), split("关于(&A)"));
    // A toolbar command with a short name shows it, as the picture alone when asked.
    EXPECT_EQ(toolBar(), split("登录 退出"));
    auto* exit = qobject_cast<QToolButton*>(form->BarMngrBar2->widgetForAction(form->BarMngrBar2->actions().at(1)));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // The main menu's commands are run by the frame service.
    PPDomainMenuAndToolBarIReq* main =
        menus->GetMTBRequirement(QStringLiteral("_pp.mdi.reqmtb"), QStringLiteral("default"));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Index, 9000);
    EXPECT_EQ(main->ExeService, pp->MDIFrmSvr);
    EXPECT_EQ(main->EnvService, pp->MDIFrmSvr);

    show("PAGEA", 1000);
    // Nothing moves before the idle refresh.
    EXPECT_EQ(fileMenu(), split(kMainFile));
    menus->Idle();
    // Each group led by a separator; two "-" give one; an unknown sub-menu index means the file menu.
    EXPECT_EQ(fileMenu(), split("甲一 | 甲二 | 甲三 | 登录(&L) 注销(&G) 修改密码 | 退出(&X)"));
    EXPECT_EQ(textsOf(form->mn_View), split("更多>"));
    QMenu* more = form->mn_View->actions().at(0)->menu();
    EXPECT_EQ(textsOf(more), split("甲四 甲一"));
    EXPECT_EQ(toolBar(), split("甲 四 甲一 | 登录 退出"));
    const QList<QAction*> bar = form->BarMngrBar2->actions();
    EXPECT_EQ(qobject_cast<QToolButton*>(form->BarMngrBar2->widgetForAction(bar.at(0)))->toolButtonStyle(),
              Qt::ToolButtonIconOnly);
    EXPECT_EQ(qobject_cast<QToolButton*>(form->BarMngrBar2->widgetForAction(bar.at(1)))->toolButtonStyle(),
              Qt::ToolButtonTextBesideIcon);

    // The page's menu open over the main window.
    form->mn_File->popup(form->mapToGlobal(QPoint(4, form->menuBar()->height())));
    QApplication::processEvents();
    QPixmap shot = form->grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(form->mapFromGlobal(form->mn_File->pos()), form->mn_File->grab());
    }
    form->mn_File->hide();
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral("screenshots/MainWindowPageMenu.png")));
}

TEST_F(MenuWorld, SwitchingPagesSwapsTheirEntriesAtTheNextIdleMoment) {
    // One step per row: what is shown or hidden, then the file menu after the idle refresh.
    const struct {
        const char* step;
        const char* fileMenu;
    } steps[] = {
        {"show PAGEA 1000", "甲一 | 甲二 | 甲三 |"},
        {"hide PAGEA, show PAGEB 1000", "乙一 |"},
        {"show PAGEA 500", "甲一 | 甲二 | 甲三 | 乙一 |"},
        {"show PAGEC 500", "丙一 | 甲一 | 甲二 | 甲三 | 乙一 |"},
        {"hide PAGEA, hide PAGEB, hide PAGEC", ""},
        // Three links at 1000: prepared at 1000, 999 (the second LINK is the third child) and 997.
        {"show LINKS3 1000", "丙一 | 乙一 | 甲一 | 甲二 | 甲三 |"},
        {"hide LINKS3", ""},
        {"show PAGEB 1000, hide PAGEB, show PAGEA 1000", "甲一 | 甲二 | 甲三 |"},
    };
    for (const auto& s : steps) {
        for (const QString& part : QString::fromUtf8(s.step).split(QStringLiteral(", "))) {
            const QStringList words = part.split(QLatin1Char(' '));
            const QByteArray page = words[1].toLatin1();
            if (words[0] == QLatin1String("show"))
                show(page.constData(), words[2].toInt());
            else
                hide(page.constData());
        }
        menus->Idle();
        EXPECT_EQ(fileMenu(), split(s.fileMenu) + split(kMainFile)) << s.step;
    }
    // Hidden and shown again, a requirement keeps its items.
    PPDomainMenuAndToolBarIReq* a =
        menus->GetMTBRequirement(QStringLiteral("_PP.TST.PAGEA"), QStringLiteral("DEFAULT"));
    EXPECT_EQ(a->BarItems.size(), 9); // six in menus, three on the toolbar
    // The global kind completed its commands' ERIs.
    PPDomainMenuAndToolBarIReq* b =
        menus->GetMTBRequirement(QStringLiteral("_PP.TST.PAGEB"), QStringLiteral("DEFAULT"));
    EXPECT_EQ(b->FindCommand(QStringLiteral("b1"))->DomainERI, QStringLiteral("_PP.TST.EDIT"));
    EXPECT_EQ(b->FindCommand(QStringLiteral("B1"))->RequireID, QStringLiteral("_PP.ORDER"));
    EXPECT_EQ(b->FindCommand(QStringLiteral("none")), nullptr);
}

TEST_F(MenuWorld, CommandsRunOnTheExecutingServiceWithTheEnvironmentsSelection) {
    show("PAGEA", 1000);
    // Posted while active but not yet shown: queued; executed at once: nothing yet.
    menus->PostCommand(QStringLiteral("a1"));
    menus->PostCommand(QStringLiteral("A1"));
    menus->ExecuteCommand(QStringLiteral("A2"));
    EXPECT_TRUE(exe->log.isEmpty());
    // A queued command posts another and opens a "modal window" whose idle moments come back here.
    int nested = 0;
    exe->onExe = [&](PPCommand* c, PPDataPack*) {
        if (c->Code == QLatin1String("A1") && nested++ == 0) {
            menus->PostCommand(QStringLiteral("A3"));
            menus->Idle();
        }
    };
    menus->Idle();
    EXPECT_EQ(exe->log, (QStringList{QStringLiteral("exe A1"), QStringLiteral("exe A1"), QStringLiteral("exe A3")}));
    EXPECT_EQ(env->log, (QStringList{QStringLiteral("select"), QStringLiteral("select"), QStringLiteral("select")}));
    ASSERT_EQ(exe->packets.size(), 3);
    EXPECT_EQ(exe->packets[0], (QStringList{QStringLiteral("4"), QStringLiteral("7~8")}));
    EXPECT_TRUE(menus->PostedCommands.empty());

    // Shown now: run at once, also while its action is disabled; the main menu's commands go elsewhere.
    exe->log.clear();
    menus->GetMTBRequirement(QStringLiteral("_PP.TST.PAGEA"), QStringLiteral("DEFAULT"))
        ->FindCommand(QStringLiteral("A2"))
        ->setEnabled(false);
    menus->ExecuteCommand(QStringLiteral("A2"));
    menus->ExecuteCommand(QStringLiteral("ABOUT"));
    EXPECT_EQ(exe->log, (QStringList{QStringLiteral("exe A2")}));

    // A hidden page's commands neither run nor queue; an error of a queued command leaves an empty queue.
    exe->log.clear();
    hide("PAGEA");
    menus->PostCommand(QStringLiteral("A1"));
    EXPECT_TRUE(menus->PostedCommands.empty());
    show("PAGEA", 1000);
    exe->onExe = [](PPCommand*, PPDataPack*) { throw Exception(QStringLiteral("失败")); };
    menus->PostCommand(QStringLiteral("A1"));
    menus->PostCommand(QStringLiteral("A2"));
    EXPECT_EQ(errorText([&] { menus->Idle(); }), QStringLiteral("失败"));
    EXPECT_TRUE(menus->PostedCommands.empty());
    EXPECT_EQ(exe->log, (QStringList{QStringLiteral("exe A1")}));
}

TEST_F(MenuWorld, BadDefinitionsRaiseTheirTexts) {
    const struct {
        const char* call;
        const char* page;
        const char* message;
    } cases[] = {
        {"show", "NEITHER", "错误菜单属性定义"},
        {"hide", "NEITHER", "错误菜单属性定义"},
        {"show", "TONOCMD", "错误菜单和工具栏定义"},
        {"show", "BADINDEX", "'one' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        const QString message = errorText([&] {
            if (QByteArray(c.call) == "show")
                show(c.page, 10);
            else
                hide(c.page);
        });
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.call << ' ' << c.page;
    }
    // The items built before the bad group stay; the bars were laid out although an error passed.
    EXPECT_EQ(menus->Bars()->UpdateCount(), 0);
    EXPECT_EQ(menus->GetMTBRequirement(QStringLiteral("_PP.TST.BADINDEX"), QStringLiteral("DEFAULT"))->BarItems.size(),
              1);
    EXPECT_EQ(menus->GetMTBRequirement(QStringLiteral("_PP.TST.NEITHER"), QStringLiteral("DEFAULT")), nullptr);
}

TEST_F(MenuWorld, ASelectionChangeAsksTheExecutingServiceUnlessTheSourceActionDisablesTheVerb) {
    // The executing service allows every command but A2 for the selection.
    struct Judging : RecordingService {
        using RecordingService::RecordingService;
        bool EnvIDChanged(PPCommand* c, PPDataPack*) override { return c->Code != QLatin1String("A2"); }
    } judge(entity, QStringLiteral("JUDGE"));
    menus->ShowMenuAndToolBar(QStringLiteral("_PP.TST.PAGEA"), QStringLiteral("DEFAULT"), env.get(), &judge, 1000);
    PPDomainMenuAndToolBarIReq* a =
        menus->GetMTBRequirement(QStringLiteral("_PP.TST.PAGEA"), QStringLiteral("DEFAULT"));
    auto flags = [&] {
        QString f;
        for (PPCommand* c : a->ActionList)
            f += c->DefaultEnabled ? QLatin1Char('1') : QLatin1Char('0');
        return f;
    };
    const struct {
        const char* source; // "env" or "other"
        const char* sourceERI;
        const char* sourceAction;
        const char* expected; // A1 A2 A3 A4
    } cases[] = {
        {"other", "", "", "1111"},
        {"env", "", "", "1011"},
        {"env", "_PP.TST.PAGEA", "OTHER", "0011"},
        {"env", "_PP.TST.PAGEA", "DEFAULT", "1011"},
    };
    for (const auto& c : cases) {
        for (PPCommand* command : a->ActionList)
            command->DefaultEnabled = true;
        PPDataPack packet(dptEnvironment);
        packet.SetSource(QByteArray(c.source) == "env" ? static_cast<PPService*>(env.get()) : exe.get(),
                         QString::fromLatin1(c.sourceERI), QString::fromLatin1(c.sourceAction));
        menus->EnvServiceIDChange(&packet);
        EXPECT_EQ(flags(), QString::fromLatin1(c.expected)) << c.source << ' ' << c.sourceAction;
    }
}

// A page that goes while in front (its sheet closing) never hides its menu: the requirement must
// not stay attached to it, nor outlive the login whose enterprise defined it.
TEST_F(MenuWorld, APagesMenuLeavesTheBarsWithThePageAndItsLogin) {
    const QString order = QStringLiteral("QVDEMO.ORDER.EDITMENU");
    const QStringList orderItems = split("过账 反过账 | 设置备注 | 审核记录 | 生成送货单 目录维护 | 审批意见");
    const auto showOn = [&](const QString& eri, PPService* page, PPService* runner) {
        menus->ShowMenuAndToolBar(eri, QStringLiteral("DEFAULT"), page, runner, 1100);
    };
    // Which of the two services goes: the page the menu was shown for, or the one running its commands.
    for (const char* going : {"page", "runner"}) {
        auto page = std::make_unique<RecordingService>(entity, QStringLiteral("PAGE"));
        auto runner = std::make_unique<RecordingService>(entity, QStringLiteral("RUNNER"));
        showOn(order, page.get(), runner.get());
        showOn(QStringLiteral("_PP.TST.PAGEA"), page.get(), runner.get());
        menus->Idle();
        ASSERT_EQ(textsOf(form->mn_Edit), orderItems) << going;
        ASSERT_EQ(fileMenu(), split("甲一 | 甲二 | 甲三 |") + split(kMainFile)) << going;
        (QByteArray(going) == "page" ? page : runner).reset();
        menus->Idle();
        EXPECT_TRUE(textsOf(form->mn_Edit).isEmpty()) << going;
        EXPECT_EQ(fileMenu(), split(kMainFile)) << going;
        EXPECT_FALSE(menus->GetMTBRequirement(order, QStringLiteral("DEFAULT"))->Attached) << going;
        // Nothing of the gone page's menu runs or queues.
        menus->ExecuteCommand(QStringLiteral("A1"));
        menus->PostCommand(QStringLiteral("A1"));
        EXPECT_TRUE(menus->PostedCommands.empty()) << going;
        if (runner) {
            EXPECT_TRUE(runner->log.isEmpty()) << going;
        }
    }

    // A page that took the menu over keeps it when the page that had it before goes.
    auto first = std::make_unique<RecordingService>(entity, QStringLiteral("FIRST"));
    auto second = std::make_unique<RecordingService>(entity, QStringLiteral("SECOND"));
    showOn(order, first.get(), exe.get());
    menus->Idle();
    menus->HideMenuAndToolBar(order, QStringLiteral("DEFAULT"), first.get(), exe.get());
    showOn(order, second.get(), exe.get());
    first.reset();
    menus->Idle();
    EXPECT_EQ(textsOf(form->mn_Edit), orderItems);
    EXPECT_EQ(menus->GetMTBRequirement(order, QStringLiteral("DEFAULT"))->EnvService, second.get());

    // The sheet closes with the page in front and the enterprise logs off; the next login's page
    // shows the menu once, beside nothing left of the first.
    second.reset();
    auto* rights = qobject_cast<PPDomainRightSvr*>(pp->RightSvr);
    rights->LogOff(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")));
    menus->Idle();
    EXPECT_TRUE(textsOf(form->mn_Edit).isEmpty());
    ASSERT_NE(rights->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin")), nullptr);
    auto next = std::make_unique<RecordingService>(entity, QStringLiteral("NEXT"));
    showOn(order, next.get(), exe.get());
    menus->Idle();
    EXPECT_EQ(textsOf(form->mn_Edit), orderItems);
}
