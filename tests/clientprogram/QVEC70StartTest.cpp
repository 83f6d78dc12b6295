// The program's start on a test installation: splash, scripted login, the main window as the deploy
// file sets it up, the tray window, errors of event handlers, a cancelled login.
#include "ProgramWorld.h"

#include "client/base/dialogs/TPPSysMessage.h"
#include "client/base/kernel/PPDeploy.h"
#include "client/base/kernel/PPDomainAppSvr.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/browse/browser/PPDomainBrowserSvr.h"
#include "client/program/TECMainForm.h"

#include <QElapsedTimer>
#include <QMdiArea>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolBar>

#include <algorithm>

namespace {

void saveScreenshot(QWidget* window, const QString& name) {
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(window->grab().save(QStringLiteral("screenshots/") + name));
}

// An event whose handler raises.
class Raising : public QObject {
protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw Exception(QStringLiteral("处理出错"));
        return QObject::event(e);
    }
};

} // namespace

TEST_F(ProgramWorld, StartShowsTheSplashLogsInAndPreparesTheMainWindow) {
    scriptLogin(QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_TRUE(StartProgram()) << user.asked.join(QLatin1Char('\n')).toStdString();
    // The login window closes the splash when it shows.
    EXPECT_FALSE(splashDuringLogin);
    EXPECT_EQ(titleDuringLogin, QStringLiteral("qv"));
    EXPECT_EQ(PPSplash, nullptr);
    ASSERT_NE(PPMDIForm, nullptr);
    ASSERT_NE(Marketplace, nullptr);
    ASSERT_NE(ECMainForm, nullptr);
    EXPECT_EQ(Marketplace->GetPresentationMngr()->AppSvr->RunState, 2);
    EXPECT_TRUE(Marketplace->getReady());
    // The configured title with one version mark, also after hiding to the tray and back.
    EXPECT_EQ(PPMDIForm->windowTitle(), QStringLiteral("青岚企业管理 V12"));
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("青岚企业管理"));
    ECMainForm->mn_HideClick();
    EXPECT_FALSE(PPMDIForm->isVisible());
    EXPECT_FALSE(Marketplace->getTaskBarVisible());
    ECMainForm->mn_RestoreClick();
    EXPECT_TRUE(PPMDIForm->isVisible());
    EXPECT_EQ(PPMDIForm->windowTitle(), QStringLiteral("青岚企业管理 V12"));
    // SYSTEM: no menu bar, no toolbar (which keeps its large icons), the editor colours.
    EXPECT_FALSE(PPMDIForm->menuBar()->isVisible());
    EXPECT_FALSE(PPMDIForm->BarMngrBar2->isVisible());
    EXPECT_EQ(PPMDIForm->BarMngrBar2->iconSize(), QSize(24, 24));
    EXPECT_EQ(PPMDIForm->Style_ReadOnlyCol.Color, QColor(0xFF, 0xFF, 0x00));
    EXPECT_EQ(PPMDIForm->Style_RequiredCol.Color, QColor(0xFF, 0xE0, 0xE0));
    EXPECT_EQ(PPMDIForm->Style_Normal.Color, QColor(Qt::white));
    // KEYS with a value reach the shortcut list.
    EXPECT_EQ(PPDeploy::current().GetShortCut(QStringLiteral("ATTENDEEOPEN")), QStringLiteral("Ctrl+F2"));
    EXPECT_EQ(PPDeploy::current().GetShortCut(QStringLiteral("ATTENDEECLOSE")), QStringLiteral("Esc"));
    EXPECT_EQ(PPDeploy::current().GetShortCut(QStringLiteral("EMPTY")), QString());
    // The enterprise's sheet with the login-first command run in it.
    EXPECT_EQ(PPMDIForm->MDIChildCount(), 1);
    auto* browser = dynamic_cast<PPDomainBrowserSvr*>(Marketplace->BrowserSvr);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetReqCount(), 1);
    // The skin of a blank setting.
    EXPECT_EQ(static_cast<ECMarketplace*>(Marketplace)->SkinName(), QStringLiteral("Office2007Black"));
    // The tray menu, translated after the login.
    EXPECT_EQ(ECMainForm->mn_AutoHide->text(), QStringLiteral("自动隐藏(&A)"));

    // A task shows its progress and time in the status line.
    PPMDIForm->resize(1000, 600);
    Marketplace->SetTaskName(QStringLiteral("过账"));
    Marketplace->SetTaskTimer(true);
    for (int i = 0; i < 3725; ++i)
        PPMDIForm->Timer1Timer();
    Marketplace->SetProgress(60);
    Marketplace->SetStatusMsg(1, QStringLiteral("不显示"));
    EXPECT_EQ(PPMDIForm->GetStatusText(0), QStringLiteral(" 任务 过账 耗时:1 时 2 分 5 秒 "));
    EXPECT_TRUE(PPMDIForm->ProgressVisible());
    EXPECT_EQ(PPMDIForm->GetStatusText(1), QString());
    saveScreenshot(PPMDIForm, QStringLiteral("MainWindowProgress.png"));
    Marketplace->SetProgress(100);
    EXPECT_FALSE(PPMDIForm->ProgressVisible());
    Marketplace->SetTaskTimer(false);

    // Exit from the tray ends the program: the marketplace goes with the main window.
    ECMainForm->mn_ExitClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PPMDIForm, nullptr);
    EXPECT_EQ(Marketplace, nullptr);
    EXPECT_TRUE(ECMainForm->TrayIcon->Closing);
}

TEST_F(ProgramWorld, ACancelledLoginEndsTheProgramWithNoWindowLeft) {
    scriptLogin(QString(), QString(), true);
    EXPECT_FALSE(StartProgram());
    EXPECT_EQ(loginWindows, 1);
    EXPECT_EQ(Marketplace, nullptr);
    EXPECT_EQ(PPMDIForm, nullptr);
    EXPECT_EQ(ECMainForm, nullptr);
    EXPECT_EQ(PPSplash, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One list: iterators of two calls' lists would walk different copies.
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.cbegin(), windows.cend(), [](QWidget* w) { return w->isVisible(); }));
}

TEST_F(ProgramWorld, AFailingFirstCommandClosesItsSheetAndTheLoginFails) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("firstcommand"));
        db.setDatabaseName(profile.home() + QStringLiteral("demo.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("update s_attribute set attributedef = '<ATTRIBUTE TYPE=\"PS\" "
                                          "SVRERI=\"_PP.BWR.SVRBAD\"/>' where attributeid = 48")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("firstcommand"));
    QList<int> sheets; // open when each message showed
    scriptLogin(QStringLiteral("admin"), QStringLiteral("admin"));
    user.onSysMessage = [&] { sheets << (PPMDIForm ? PPMDIForm->MDIChildCount() : -1); };
    EXPECT_FALSE(StartProgram());
    // The window closed after the server's login; the first command failed after it.
    EXPECT_EQ(loginWindows, 1);
    EXPECT_EQ(failedLogins, 0);
    // The login showed the command's error (its service has no definition), the sheet gone.
    ASSERT_EQ(user.asked.size(), 1) << user.asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(user.asked[0].contains(QStringLiteral("_PP.BWR.SVRBAD"))) << user.asked[0].toStdString();
    EXPECT_EQ(sheets, (QList<int>{0}));
    EXPECT_EQ(Marketplace, nullptr);
    EXPECT_EQ(PPMDIForm, nullptr);
}

TEST_F(ProgramWorld, AnErrorOfAnEventHandlerShowsInTheSystemMessageWindow) {
    scriptLogin(QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_TRUE(StartProgram());
    QString shown;
    ModalDriver<TPPSysMessage> driver([&](TPPSysMessage* window) {
        shown = window->Message();
        window->btn_OK->click();
        return false;
    });
    Raising target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QTimer::singleShot(300, [] {});
    QElapsedTimer wait;
    wait.start();
    while (shown.isEmpty() && wait.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(shown, QStringLiteral("处理出错"));
    // The program goes on.
    EXPECT_NE(Marketplace, nullptr);
    EXPECT_TRUE(PPMDIForm->isVisible());
}

TEST_F(ProgramWorld, TrayItemsHideRestoreAndToggleAutoHidePerUser) {
    scriptLogin(QStringLiteral("admin"), QStringLiteral("admin"));
    ASSERT_TRUE(StartProgram());
    const struct {
        void (TECMainForm::*click)();
        bool visible;
    } steps[] = {{&TECMainForm::mn_HideClick, false}, {&TECMainForm::mn_RestoreClick, true}};
    for (const auto& s : steps) {
        (ECMainForm->*s.click)();
        ECMainForm->PopupMenu1Popup();
        EXPECT_EQ(PPMDIForm->isVisible(), s.visible);
        EXPECT_EQ(ECMainForm->mn_Hide->isVisible(), s.visible);
        EXPECT_EQ(ECMainForm->mn_Restore->isVisible(), !s.visible);
    }
    const bool before = Marketplace->getHideWinWhenMinimize();
    ECMainForm->mn_AutoHideClick();
    EXPECT_EQ(ECMainForm->mn_AutoHide->isChecked(), !before);
    EXPECT_EQ(Marketplace->GetLocalParam(QStringLiteral("default"), QStringLiteral("hidewinwhenminimize")),
              before ? QStringLiteral("FALSE") : QStringLiteral("TRUE"));
    // With auto-hide on, minimising hides the window to the tray; a double click brings it back.
    if (!Marketplace->getHideWinWhenMinimize())
        ECMainForm->mn_AutoHideClick();
    PPMDIForm->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Marketplace->getTaskBarVisible());
    ECMainForm->TrayIcon1DblClick();
    EXPECT_TRUE(Marketplace->getTaskBarVisible());
    EXPECT_TRUE(PPMDIForm->isVisible());
    // After the tray window closed, balloon clicks are ignored.
    int clicks = 0;
    ECMainForm->TrayIcon->OnBalloonClick = [&](QObject*) { ++clicks; };
    ECMainForm->TrayIcon->BalloonClicked();
    ECMainForm->FormClose();
    ECMainForm->TrayIcon->BalloonClicked();
    EXPECT_EQ(clicks, 1);
}
