// A sheet of the sample enterprise QVDEMO (SQLite, in process): pages as tabs whose close button
// goes through their services, the log-off with the enterprise's last sheet, and the working
// frames of the bottom panel and the popup panel.
#include "UserTestWorld.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngrCOMP.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPRights.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/PPPanel.h"
#include "client/base/shell/TPPFrameInPanel.h"
#include "client/base/shell/TPPFramePanel.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSheet.h"
#include "client/base/shell/TPPWinPopup.h"
#include "core/base/PCXML.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

namespace {

// A page service: its page is a tab of the sheet while it lives; it notes what it is asked.
class PageService : public PPServiceVisible {
public:
    PageService(PPEntity* entity, const QString& code, PPDomainSheetSvr* sheet, QStringList& log,
                QWidget* page = nullptr)
        : PPServiceVisible(entity, code, sheet), log_(log), ownsPage_(!page) {
        if (!page) {
            page = sheet->OpenTabSheet();
            auto* tabs = sheet->GetWindow()->PageControl1;
            tabs->setTabText(tabs->indexOf(page), code);
        }
        SetParentControl(page);
    }
    ~PageService() override {
        log_ << QStringLiteral("free ") + GetAttCode();
        if (ownsPage_ && Sheet)
            static_cast<PPDomainSheetSvr*>(Sheet)->CloseTabSheet(static_cast<QWidget*>(ParentControl));
    }
    void PageActive() override { log_ << QStringLiteral("show ") + GetAttCode(); }
    void PageDeactive() override { log_ << QStringLiteral("hide ") + GetAttCode(); }
    void Resize() override {}
    bool Closable() override { return closable; }
    bool CanClose() override {
        log_ << QStringLiteral("ask ") + GetAttCode();
        return agree;
    }

    bool closable = true;
    bool agree = true;

private:
    QStringList& log_;
    bool ownsPage_;
};

// Passes log-offs on to the real rights service and counts them.
struct CountingRights : PPRights {
    CountingRights(PPEntity* entity, PPRights* real) : PPRights(entity, QStringLiteral("COUNTING")), real_(real) {}
    int Login() override { return -1; }
    void LogOff(PPMetaDataMngrCOMP* manager) override {
        ++logOffs;
        real_->LogOff(manager);
    }
    bool HasActionRight(const QString&, const QString&) override { return true; }
    QString GetCommandActions(PPCommand*, PPDataPack*) override { return {}; }
    QString PromptCommandActions(PPCommand*, PPDataPack*) override { return {}; }
    void ShowChangePassword(const QString&) override {}
    int logOffs = 0;

private:
    PPRights* real_;
};

// A frame whose owner may refuse its close.
class TestFrame : public TPPFrameInPanel {
public:
    TestFrame(PPDomainSheetSvr* sheet, const QString& caption, const QString& title) : TPPFrameInPanel(nullptr, sheet) {
        SetCaption(caption);
        SetTitle(title);
        auto* label = new QLabel(caption + QStringLiteral(" — ") + title, this);
        label->move(8, 8);
        OnCloseQuery = [this](TPPFrameInPanel*, bool& mayClose) {
            ++asked;
            mayClose = !refuse;
        };
    }
    bool refuse = false;
    int asked = 0;
};

void settle();

class SheetWorld : public ::testing::Test {
protected:
    void SetUp() override {
        profile.writeSampleEnterprise();
        copyPresentationFiles(profile);
        profile.writeHomeFile(QStringLiteral("XML/_PP_TST.xml"),
                              QStringLiteral("<ENTITY CODE=\"TST\" NAME=\"测试\"><ATTRIBUTE CODE=\"SVRSHEET\" "
                                             "NAME=\"每页\" PROGID=\"SheetWorldPerSheet\"/></ENTITY>"));
        form = std::make_unique<TPPMDIForm>();
        Marketplace = &market;
        form->resize(900, 700);
        form->show();
        ASSERT_EQ(market.Load(), 1);
        pp = market.GetPresentationMngr();
        manager = qobject_cast<PPDomainRightSvr*>(pp->RightSvr)
                      ->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
        ASSERT_NE(manager, nullptr);
        frame = qobject_cast<PPDomainMDIFrmSvr*>(pp->MDIFrmSvr);
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        for (QMdiSubWindow* w : form->MdiArea()->subWindowList())
            if (auto* sheet = qobject_cast<TPPSheet*>(w->widget()); sheet && sheet->SheetSvr)
                PPDomainMDIFrmSvr::DiscardSheet(sheet->SheetSvr, nullptr);
        form.reset();
        Marketplace = &market;
        if (PPMetaDataMngr* m = market.GetMetaDataMngr(QStringLiteral("QVDEMO")))
            market.CloseMDM(m);
        FreeMarketplace();
    }
    PPEntity* entity() const { return pp->GetEntity(QStringLiteral("MDI")); }
    PPDomainSheetSvr* openSheet() {
        PPDomainSheetSvr* sheet = frame->OpenSheet(QStringLiteral("QVDEMO"));
        EXPECT_NE(sheet, nullptr);
        settle();
        return sheet;
    }
    // A home page and the pages P1, P2 and P3.
    QList<PageService*> fourPages(PPDomainSheetSvr* sheet) {
        QList<PageService*> pages;
        for (const char* code : {"HOME", "P1", "P2", "P3"})
            pages << new PageService(entity(), QString::fromLatin1(code), sheet, log);
        return pages;
    }

    TestProfile profile;
    TestMarketplace market;
    ScriptedUserInstalled user;
    std::unique_ptr<TPPMDIForm> form;
    PPMetaDataMngrPP* pp = nullptr;
    PPMetaDataMngrCOMP* manager = nullptr;
    PPDomainMDIFrmSvr* frame = nullptr;
    QStringList log;
    // Registered while the test runs only: a plain service on the sheet it is made for.
    const PPClassRegistration perSheet{"SheetWorldPerSheet",
                                       [](PPEntity* entity, const QString& code, void* sheet) -> PPAttribute* {
                                           return new PPService(entity, code, static_cast<PPSheetHost*>(sheet));
                                       }};
};

// Lets the closed windows go.
void settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString tabTexts(QTabWidget* tabs) {
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts.join(QLatin1Char(','));
}

TEST_F(SheetWorld, TheCloseButtonOfAPageClosesItThroughItsServicesAtTheIdleStep) {
    struct Case {
        int page;              // the tab whose close button is clicked
        const char* refusing;  // a second service on that page that refuses ("" none)
        bool notClosable;      // the page's own service is not closable
        const char* tabsAfter; // after the next idle step
        const char* current;   // the active page then
    } cases[] = {
        {0, "", false, "HOME,P1,P2,P3", "HOME"}, // the first page never closes
        {3, "", false, "HOME,P1,P2", "P2"},      // the last page: the previous one comes
        {2, "", false, "HOME,P1,P3", "P3"},      // a middle page: the next one comes
        {2, "EXTRA", false, "HOME,P1,P2,P3", "P2"}, {1, "", true, "HOME,P1,P2,P3", "P1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        PPDomainSheetSvr* sheet = openSheet();
        QTabWidget* tabs = sheet->GetWindow()->PageControl1;
        QList<PageService*> pages = fourPages(sheet);
        ASSERT_EQ(tabs->count(), 4);
        pages[c.page]->closable = !c.notClosable;
        const QString code = pages[c.page]->GetAttCode();
        QPointer<PageService> extra;
        if (*c.refusing) {
            extra = new PageService(entity(), QString::fromLatin1(c.refusing), sheet, log,
                                    static_cast<QWidget*>(pages[c.page]->ParentControl));
            extra->agree = false;
        }
        tabs->setCurrentIndex(c.page);
        log.clear();
        if (QWidget* button = tabs->tabBar()->tabButton(c.page, QTabBar::RightSide))
            static_cast<QAbstractButton*>(button)->click();
        else
            emit tabs->tabCloseRequested(c.page);
        // Asked, but nothing goes before the sheet's idle step.
        EXPECT_EQ(tabs->count(), 4);
        EXPECT_FALSE(log.contains(QStringLiteral("free ") + code));
        EXPECT_EQ(log.contains(QStringLiteral("ask ") + code), c.page > 0 && !c.notClosable);
        sheet->AppIdleEvent();
        EXPECT_EQ(tabTexts(tabs), QString::fromLatin1(c.tabsAfter));
        EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QString::fromLatin1(c.current));
        const bool closed = QString::fromLatin1(c.tabsAfter).split(QLatin1Char(',')).size() == 3;
        EXPECT_EQ(log.contains(QStringLiteral("free ") + code), closed);
        if (closed) { // the neighbour's services show
            EXPECT_TRUE(log.contains(QStringLiteral("show ") + QString::fromLatin1(c.current)));
        }
        if (extra)
            extra->agree = true;
        sheet->GetWindow()->parentWidget()->close();
        settle();
        manager = qobject_cast<PPDomainRightSvr*>(pp->RightSvr)
                      ->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"), QStringLiteral("admin"));
        ASSERT_NE(manager, nullptr);
    }
}

TEST_F(SheetWorld, ARefusingServiceKeepsTheSheetOpenAndTheServicesGoWithTheSheet) {
    PPDomainSheetSvr* sheet = openSheet();
    QList<PageService*> pages = fourPages(sheet);
    pages[2]->agree = false;
    QPointer<QMdiSubWindow> window = qobject_cast<QMdiSubWindow*>(sheet->GetWindow()->parentWidget());
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(log.contains(QStringLiteral("free P2")));
    EXPECT_EQ(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")), manager);
    pages[2]->agree = true;
    log.clear();
    EXPECT_TRUE(window->close());
    // Asked the last first, then freed the last first.
    EXPECT_EQ(log.filter(QStringLiteral("ask ")), (QStringList{"ask P3", "ask P2", "ask P1", "ask HOME"}));
    EXPECT_EQ(log.filter(QStringLiteral("free ")), (QStringList{"free P3", "free P2", "free P1", "free HOME"}));
    EXPECT_EQ(market.GetMetaDataMngr(QStringLiteral("QVDEMO")), nullptr);
}

TEST_F(SheetWorld, AClosingSheetDeactivatesThePageInFrontAndActivatesNoOtherAsItsPagesGo) {
    // As the edit form's page does, each takes its tab away through the sheet it was made on,
    // also when the sheet has let go of it: the next tab comes to front meanwhile.
    struct TabTakingPage : PageService {
        TabTakingPage(PPEntity* entity, const QString& code, PPDomainSheetSvr* sheet, QStringList& log)
            : PageService(entity, code, sheet, log), madeOn(sheet) {}
        ~TabTakingPage() override { madeOn->CloseTabSheet(static_cast<QWidget*>(ParentControl)); }
        PPDomainSheetSvr* madeOn;
    };
    PPDomainSheetSvr* sheet = openSheet();
    for (const char* code : {"HOME", "P1", "P2", "P3"})
        new TabTakingPage(entity(), QString::fromLatin1(code), sheet, log);
    sheet->GetWindow()->PageControl1->setCurrentIndex(2);
    QPointer<QMdiSubWindow> window = qobject_cast<QMdiSubWindow*>(sheet->GetWindow()->parentWidget());
    log.clear();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(log.filter(QRegularExpression(QStringLiteral("^(show|hide) "))), (QStringList{"hide P2"}));
    EXPECT_EQ(log.filter(QStringLiteral("free ")), (QStringList{"free P3", "free P2", "free P1", "free HOME"}));
}

TEST_F(SheetWorld, TheLastSheetOfAnEnterpriseLogsItOffOnce) {
    // Whichever gets there first, the frame verb or the close of the last sheet.
    for (const bool byVerb : {false, true}) {
        SCOPED_TRACE(byVerb);
        PPRights* real = pp->RightSvr;
        CountingRights counting(real->GetEntity(), real);
        pp->RightSvr = &counting;
        PPDomainSheetSvr* first = openSheet();
        PPDomainSheetSvr* second = openSheet();
        ASSERT_EQ(frame->GetSheetCount(), 2);
        ASAppServer* facade = GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getSysSvr();
        if (byVerb) {
            PCXML doc;
            doc.LoadFromXML(QStringLiteral("<CMD VERB=\"LOGOFF\"/>"));
            PPCommand command(nullptr, doc.DocumentElement());
            PPDataPack packet(dptCommand);
            frame->DoCommand(&command, &packet);
        } else {
            second->GetWindow()->parentWidget()->close();
            settle();
            // One sheet of the enterprise is still open: it stays logged in.
            EXPECT_EQ(counting.logOffs, 0);
            EXPECT_EQ(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")), manager);
            first->GetWindow()->parentWidget()->close();
        }
        settle();
        pp->RightSvr = real;
        EXPECT_EQ(counting.logOffs, 1);
        EXPECT_EQ(frame->GetSheetCount(), 0);
        EXPECT_EQ(market.GetMetaDataMngr(QStringLiteral("QVDEMO")), nullptr);
        EXPECT_EQ(facade->GetSession(), nullptr);
        manager = qobject_cast<PPDomainRightSvr*>(real)->Login(QStringLiteral("QVDEMO"), QStringLiteral("admin"),
                                                               QStringLiteral("admin"));
        ASSERT_NE(manager, nullptr);
    }
}

TEST_F(SheetWorld, TheFrameVerbsMoveBetweenPagesAndShowOrHideTheBottomPanel) {
    PPDomainSheetSvr* sheet = openSheet();
    QTabWidget* tabs = sheet->GetWindow()->PageControl1;
    fourPages(sheet);
    auto run = [&](const char* verb, bool* enabledOut = nullptr) {
        PCXML doc;
        doc.LoadFromXML(QStringLiteral("<CMD VERB=\"%1\"/>").arg(QString::fromLatin1(verb)));
        PPCommand command(nullptr, doc.DocumentElement());
        frame->UpdCommand(&command);
        if (enabledOut)
            *enabledOut = command.EnabledState;
        PPDataPack packet(dptCommand);
        frame->DoCommand(&command, &packet);
        sheet->AppIdleEvent();
    };
    struct Step {
        const char* verb;
        int from;  // the active page before
        int after; // after the next idle moment
        bool enabled;
    } steps[] = {
        {"NEXTTAB", 0, 1, true},        {"NEXTTAB", 3, 3, true},       {"PRETAB", 2, 1, true},
        {"PRETAB", 0, 0, true},         {"HOMETAB", 3, 0, true},       {"HomeTab", 3, 3, true}, // compared as written
        {"CLOSETABSHEET", 0, 0, false}, {"CLOSETABSHEET", 1, 1, true},                          // the last one: P1 goes
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.verb);
        tabs->setCurrentIndex(st.from);
        bool enabled = false;
        run(st.verb, &enabled);
        EXPECT_EQ(tabs->currentIndex(), st.after);
        if (QString::fromLatin1(st.verb) == QLatin1String("CLOSETABSHEET")) {
            EXPECT_EQ(enabled, st.enabled);
        }
    }
    EXPECT_EQ(tabTexts(tabs), QStringLiteral("HOME,P2,P3"));
    // The bottom panel: the verb needs a frame, then hides and shows it in turn.
    bool enabled = true;
    run("MDIFRAMEBOTTOM", &enabled);
    EXPECT_FALSE(enabled);
    TestFrame one(sheet, QStringLiteral("F"), QString());
    one.SetPanelPos(pppBottom);
    for (const bool visibleAfter : {false, true}) {
        run("MDIFRAMEBOTTOM", &enabled);
        EXPECT_TRUE(enabled);
        EXPECT_EQ(sheet->GetWindow()->GetBottomPanel()->GetVisible(), visibleAfter);
    }
}

TEST_F(SheetWorld, APerSheetServiceIsSharedOnItsSheetOnly) {
    PPDomainSheetSvr* first = openSheet();
    PPDomainSheetSvr* second = openSheet();
    auto* one = qobject_cast<PPService*>(first->GetPerSheetService(QStringLiteral("_PP.TST.SVRSHEET")));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Sheet, first);
    EXPECT_EQ(first->GetPerSheetService(QStringLiteral(" _pp.tst.svrsheet ")), one);
    auto* other = qobject_cast<PPService*>(second->GetPerSheetService(QStringLiteral("_PP.TST.SVRSHEET")));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, one);
    EXPECT_EQ(other->Sheet, second);
}

TEST_F(SheetWorld, FramesMoveBetweenTheBottomPanelAPopupPanelAndNone) {
    PPDomainSheetSvr* sheet = openSheet();
    TPPSheet* window = sheet->GetWindow();
    TestFrame frame(sheet, QStringLiteral("F"), QStringLiteral("title F"));
    struct Step {
        PPPanelPos to;
        bool refuse;
        PPPanelPos at;
        int bottomFrames;
        int popupFrames;
        bool bottomVisible;
    } steps[] = {
        {pppBottom, false, pppBottom, 1, 0, true},
        {PPPanelPos(1), false, pppBottom, 1, 0, true}, // no place: nothing changes
        {pppPopup, false, pppPopup, 0, 1, false},      // the last frame leaving hides the panel
        {pppNone, true, pppPopup, 0, 1, false},        // the owner refuses: it stays
        {pppBottom, true, pppBottom, 1, 0, true},      // moving on does not ask
        {pppNone, false, pppNone, 0, 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.to));
        frame.refuse = s.refuse;
        frame.SetPanelPos(s.to);
        EXPECT_EQ(frame.GetPanelPos(), s.at);
        EXPECT_EQ(window->GetBottomPanel()->GetFrameCount(), s.bottomFrames);
        EXPECT_EQ(window->GetPopupPanel()->GetFrameCount(), s.popupFrames);
        EXPECT_EQ(window->GetBottomPanel()->GetVisible(), s.bottomVisible);
        EXPECT_EQ(frame.parentWidget() != nullptr, s.at != pppNone);
    }
    // A frame without a panel cannot be brought to the front.
    EXPECT_THROW(frame.SetActive(true), Exception);
}

TEST_F(SheetWorld, TheFramePanelFollowsTheActiveFrameAndShowsTwoFramesUnderTheTabs) {
    PPDomainSheetSvr* sheet = openSheet();
    TPPSheet* window = sheet->GetWindow();
    fourPages(sheet);
    sheet->SetActivePage(window->PageControl1->widget(1));
    sheet->AppIdleEvent();
    TPPFramePanel* panel = window->FramePanelBottom;
    TestFrame one(sheet, QStringLiteral("导入"), QStringLiteral("导入: 订单"));
    TestFrame two(sheet, QStringLiteral("过账"), QStringLiteral("过账: 凭证"));
    two.MinHeight = 318;
    one.SetPanelPos(pppBottom);
    settle();
    EXPECT_GE(window->GetBottomPanel()->GetHeight(), 100);
    EXPECT_LT(window->GetBottomPanel()->GetHeight(), 318);
    two.SetPanelPos(pppBottom);
    settle();
    EXPECT_EQ(panel->TabSet1->count(), 2);
    // The frame in front: its tab, its title, the panel grown to its least height.
    EXPECT_TRUE(two.GetActive());
    EXPECT_FALSE(one.GetActive());
    EXPECT_EQ(panel->GetTitle(), two.GetTitle());
    EXPECT_EQ(panel->PanelClient->currentWidget(), &two);
    EXPECT_GE(window->GetBottomPanel()->GetHeight(), 318);
    one.SetActive(true);
    settle();
    EXPECT_TRUE(one.GetActive());
    EXPECT_EQ(panel->GetTitle(), one.GetTitle());
    EXPECT_GE(window->GetBottomPanel()->GetHeight(), 318); // never shrinks for a smaller frame
    // Adding it again only brings it to the front.
    one.SetPanelPos(pppBottom);
    EXPECT_EQ(panel->TabSet1->count(), 2);
    one.SetCaption(QStringLiteral("导入(2)"));
    EXPECT_EQ(panel->TabSet1->tabText(0), QStringLiteral("导入(2)"));
    one.SetTitle(QStringLiteral("导入: 客户"));
    EXPECT_EQ(panel->GetTitle(), QStringLiteral("导入: 客户"));

    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(form->grab().save(QStringLiteral("screenshots/SheetWithTabsAndBottomPanel.png")));

    // The close button hides the panel with its frames; activating one shows all again.
    panel->SpeedButton1->click();
    EXPECT_FALSE(window->GetBottomPanel()->GetVisible());
    EXPECT_EQ(panel->TabSet1->count(), 2);
    two.SetActive(true);
    EXPECT_TRUE(window->GetBottomPanel()->GetVisible());
    EXPECT_EQ(panel->TabSet1->count(), 2);
    // The tab's menu closes the frame under it, through its owner.
    panel->MenuTab = 0;
    panel->CloseTabUpdate();
    panel->ActiveTabUpdate();
    EXPECT_TRUE(panel->CloseTab->isEnabled());
    EXPECT_TRUE(panel->ActiveTab->isEnabled());
    panel->CloseTabExecute();
    EXPECT_EQ(one.asked, 1);
    EXPECT_EQ(one.GetPanelPos(), pppNone);
    EXPECT_EQ(panel->TabSet1->count(), 1);
}

TEST_F(SheetWorld, AModalPopupReturnsToItsCallerAndARefusedCloseKeepsItsWindow) {
    PPDomainSheetSvr* sheet = openSheet();
    TPPSheet* window = sheet->GetWindow();
    TestFrame modal(sheet, QStringLiteral("M"), QString());
    modal.Modal = true;
    onModal<TPPWinPopup>([](TPPWinPopup* popup) {
        EXPECT_EQ(popup->windowTitle(), QStringLiteral("M"));
        popup->close();
    });
    modal.SetPanelPos(pppPopup); // returns once the window is closed
    EXPECT_EQ(modal.asked, 1);
    EXPECT_EQ(modal.GetPanelPos(), pppNone);
    EXPECT_EQ(window->GetPopupPanel()->GetFrameCount(), 0);
    EXPECT_EQ(modal.parentWidget(), nullptr);

    TestFrame modeless(sheet, QStringLiteral("N"), QString());
    modeless.SetPanelPos(pppPopup);
    QPointer<TPPWinPopup> popup = window->GetPopupPanel()->WindowOf(&modeless);
    ASSERT_FALSE(popup.isNull());
    modeless.refuse = true;
    EXPECT_FALSE(popup->close());
    EXPECT_FALSE(popup.isNull());
    EXPECT_EQ(modeless.GetPanelPos(), pppPopup);
    // The sheet closes with the window still open: the panel frees it, the frame stays its owner's.
    sheet->GetWindow()->parentWidget()->close();
    settle();
    EXPECT_TRUE(popup.isNull());
    EXPECT_EQ(modeless.GetPanelPos(), pppNone);
    EXPECT_EQ(modeless.parentWidget(), nullptr);
}

} // namespace
