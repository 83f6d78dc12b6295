// The main window's frame service on the sample enterprise QVDEMO (SQLite, in process): the
// enabled states of the frame verbs with and without an active sheet, the arrangement of the
// MDI area, LOGOFF, EXEC through the launcher, the pictures of the picture folder, the refusal of
// a global command, the options window and the rights manager.
#include "ServiceTestWorld.h"
#include "UserTestWorld.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPDomainAppSvr.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/kernel/PPRights.h"
#include "client/base/login/PPDomainRightSvr.h"
#include "client/base/rights/TPPRightMngr.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/base/shell/PPDomainMDIFrmSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "client/base/shell/TPPSNSetFrm.h"
#include "client/base/shell/TPPSheet.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/session/PCLoginSession.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFontDialog>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// Answers the yes/no questions as told, notes the skins it was asked to apply and the about box.
class AnsweringMarketplace : public TestMarketplace {
public:
    // Every text is noted, question or notice alike, so a test can look in messages for both. Flag
    // value 4 gets the scripted answer; any other flags get 1.
    int MessageBoxA(const QString& text, int flags) override {
        messages << text;
        return flags == 4 ? answer : 1;
    }
    void SetSkinName(const QString& name) override { skins << name; }
    void About() override { ++abouts; }

    // The tests set 7 for a no. The value stays until it is set again, so a test that mixes
    // answers must set it before each use.
    int answer = 6; // yes
    QStringList skins;
    int abouts = 0;
};

// A sheet window whose close question can be answered no.
class AskingSheet : public TPPSheet {
public:
    bool refuse = false;

protected:
    // An ignored close event keeps the window open in Qt, which is how a refused question looks to
    // whoever asked the window to close.
    void closeEvent(QCloseEvent* event) override {
        if (refuse)
            event->ignore();
        else
            TPPSheet::closeEvent(event);
    }
};

// A manager of a session given as text: any user code, any granted actions, no server call.
PPMetaDataMngrCOMP* sessionManager(PPMarketplace* market, const QString& user, const QString& actions) {
    // The user text fills two of the arguments and the granted actions go last; the remaining ones
    // are fixed because the tests do not vary them.
    PCLoginSession session(QStringLiteral("QVDEMO"), QStringLiteral("S1"), QStringLiteral("9"), user, user, QString(),
                           QString(), QString(), QString(), 45000, 45001, QString(), QString(), actions);
    auto* manager = new PPMetaDataMngrCOMP(market);
    // Logined takes the session in its text form, so the manager gets its user and actions without
    // a password. The caller closes it with market.CloseMDM.
    manager->Logined(QStringLiteral("QVDEMO"), session.getValueStr());
    return manager;
}

// Fixture with the sample enterprise, a visible main window and the presentation manager. Each
// test that uses frame() first calls pp->OnAfterLogin or login(). Sheets come from addSheet(),
// verbs go through run() and enabled(), and TearDown takes everything apart in dependency order.
class FrameWorld : public ::testing::Test {
protected:
    void SetUp() override {
        profile.writeSampleEnterprise();
        copyPresentationFiles(profile);
        form = std::make_unique<TPPMDIForm>();
        // Assigned after the form is built, so the global names this market whatever the form's
        // constructor did to it.
        Marketplace = &market;
        form->resize(900, 700);
        form->show();
        // If loading fails, googletest skips the test body but still calls TearDown, which
        // therefore must not use pp: it would still be null.
        ASSERT_EQ(market.Load(), 1);
        pp = market.GetPresentationMngr();
    }
    void TearDown() override {
        // The sheets' services go before the managers they use.
        if (form)
            for (QMdiSubWindow* w : form->MdiArea()->subWindowList())
                if (auto* sheet = qobject_cast<TPPSheet*>(w->widget()); sheet && sheet->SheetSvr)
                    PPDomainMDIFrmSvr::DiscardSheet(sheet->SheetSvr, nullptr);
        // The members would be destroyed only after TearDown, too late for FreeMarketplace()
        // below, so the form is released by hand here.
        form.reset();
        Marketplace = &market;
        // These are the two enterprise codes the tests work with. A test may already have closed
        // either manager, hence the null check.
        for (const char* code : {"QVDEMO", "OTHER"})
            if (PPMetaDataMngr* m = market.GetMetaDataMngr(QString::fromLatin1(code)))
                market.CloseMDM(m);
        FreeMarketplace();
    }
    // The cast gives null while an object of another class stands in pp->RightSvr, so login() must
    // not be called during such a swap.
    PPDomainRightSvr* rights() const { return qobject_cast<PPDomainRightSvr*>(pp->RightSvr); }
    PPDomainMDIFrmSvr* frame() const { return qobject_cast<PPDomainMDIFrmSvr*>(pp->MDIFrmSvr); }
    PPMetaDataMngrCOMP* login(const char* user, const char* password) {
        return rights()->Login(QStringLiteral("QVDEMO"), QString::fromLatin1(user), QString::fromLatin1(password));
    }
    // A sheet of the manager in the main window, made current.
    template <typename Window = TPPSheet> Window* addSheet(PPMetaDataMngr* manager) {
        // The window is placed in the MDI area before its service is made, and the manager is
        // assigned before the final activation, so the sheet is complete when it is made current.
        auto* window = new Window;
        QMdiSubWindow* sub = form->MdiArea()->addSubWindow(window);
        sub->show();
        // The pointer is not returned: tests and clean-up reach the service as window->SheetSvr
        // and end it with DiscardSheet.
        auto* sheet = new PPDomainSheetSvr(pp->GetEntity(QStringLiteral("MDI")), QStringLiteral("SHEET"), window);
        sheet->MetaDataMngr = manager;
        // Explicit activation makes the sheet added last the active one, which the verbs act on.
        form->MdiArea()->setActiveSubWindow(sub);
        return window;
    }
    static std::unique_ptr<PPCommand> command(const QString& verb) {
        PCXML doc;
        // The verb becomes an XML attribute, so it must be escaped: the quotes in an EXEC verb
        // such as "two words" would otherwise end the attribute early.
        doc.LoadFromXML(QStringLiteral("<CMD VERB=\"%1\"/>").arg(verb.toHtmlEscaped()));
        return std::make_unique<PPCommand>(nullptr, doc.DocumentElement());
    }
    void run(const QString& verb) {
        // A fresh command and packet for each call keep one verb's state from reaching the next.
        auto c = command(verb);
        PPDataPack packet(dptCommand);
        frame()->DoCommand(c.get(), &packet);
    }
    bool enabled(const QString& verb) {
        auto c = command(verb);
        // Flipping first exposes a service that leaves the flag alone: a command that starts
        // enabled would then read as disabled, although its untouched default might have matched
        // the expected value.
        c->EnabledState = !c->EnabledState; // the service must set it either way
        frame()->UpdCommand(c.get());
        return c->EnabledState;
    }

    // Members are destroyed in reverse order, so the profile with its files on disk outlives the
    // market and the form that work with them.
    TestProfile profile;
    AnsweringMarketplace market;
    ScriptedUserInstalled user;
    std::unique_ptr<TPPMDIForm> form;
    // Null until SetUp has loaded the market.
    PPMetaDataMngrPP* pp = nullptr;
};

} // namespace

// Each state builds a main window, reads all verbs into a string of digits and compares it whole.
// Without an active sheet only EXIT, LOGIN and ABOUT are on. With one, the fourth digit, "exit",
// is on too: a verb in another case falls under the general rule for sheets. That also explains
// MDIFRAMEBOTTOM giving 0 while MdiFrameBottom gives 1.
TEST_F(FrameWorld, FrameVerbsAreEnabledByTheActiveSheet) {
    pp->OnAfterLogin(QStringLiteral("QVDEMO"));
    ASSERT_NE(frame(), nullptr);
    const QStringList verbs = {
        QStringLiteral("EXIT"),           QStringLiteral("LOGIN"),          QStringLiteral("ABOUT"),
        QStringLiteral("exit"),           QStringLiteral("CLOSE"),          QStringLiteral("TILE"),
        QStringLiteral("LOGOFF"),         QStringLiteral("REGSYSTEM"),      QStringLiteral("CLOSETABSHEET"),
        QStringLiteral("MDIFRAMEBOTTOM"), QStringLiteral("MdiFrameBottom"), QStringLiteral("LOGINRIGHT"),
        QStringLiteral("EXEC notepad"),
    };
    // One column per state, "1" enabled, in the order of the verbs.
    const struct {
        // The text is both the label in a failure message and the key for the branches below. A
        // state that matches none of them, such as " mAdmin ", is used as the user code itself.
        const char* state;
        // Among the states with a sheet only the twelfth digit, LOGINRIGHT, differs. It is on for
        // admin, for " mAdmin " in spite of its blanks and capital, and for a clerk granted
        // RIGHTMNGR on QVDEMO.ENTERPRISE.RIGHT; the same grant on QVDEMO.ORDER.EDIT does not
        // count.
        const char* expected;
    } states[] = {
        {"no window", "1110000000000"},
        {"window without sheet", "1110000000000"},
        {"admin", "1111111100111"},
        {"zhangsan", "1111111100101"},
        {" mAdmin ", "1111111100111"},
        {"clerk granted RIGHTMNGR", "1111111100111"},
        {"clerk of another attribute", "1111111100101"},
    };
    for (const auto& s : states) {
        const QString state = QString::fromLatin1(s.state);
        PPMetaDataMngrCOMP* manager = nullptr;
        if (state == QLatin1String("window without sheet")) {
            // A sub-window holding a plain widget has no sheet service, so the result must equal
            // that of an empty main window.
            form->MdiArea()->addSubWindow(new QWidget)->show();
        } else if (state == QLatin1String("admin") || state == QLatin1String("zhangsan")) {
            // These two are users of the sample enterprise and log in with a password; the
            // remaining users exist only as session text.
            manager = login(state == QLatin1String("admin") ? "admin" : "zhangsan",
                            state == QLatin1String("admin") ? "admin" : "1234");
        } else if (state.startsWith(QLatin1String("clerk"))) {
            // Both clerks carry the same action and differ only in the attribute it belongs to.
            PCValueList actions;
            actions.SetValue(state.endsWith(QLatin1String("RIGHTMNGR")) ? QStringLiteral("QVDEMO.ENTERPRISE.RIGHT")
                                                                        : QStringLiteral("QVDEMO.ORDER.EDIT"),
                             QStringLiteral("RIGHTMNGR"));
            manager = sessionManager(&market, QStringLiteral("clerk"), actions.GetValuesStr());
        } else if (state != QLatin1String("no window")) {
            manager = sessionManager(&market, state, QString());
        }
        // Null in the two states without a sheet, which leaves the main window as it was set up
        // above.
        if (manager)
            addSheet(manager);
        QString got;
        for (const QString& verb : verbs)
            got += enabled(verb) ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(got, QString::fromLatin1(s.expected)) << s.state;
        // Back to an empty main window and no enterprise.
        for (QMdiSubWindow* w : form->MdiArea()->subWindowList()) {
            // The service goes first, then its window, then the manager it points to. In another
            // order the service would hold a manager that is gone.
            if (auto* sheet = qobject_cast<TPPSheet*>(w->widget()); sheet && sheet->SheetSvr)
                PPDomainMDIFrmSvr::DiscardSheet(sheet->SheetSvr, nullptr);
            delete w;
        }
        // The next state may log in to the same enterprise, so its manager must not be left
        // registered.
        if (manager)
            market.CloseMDM(manager);
    }
}

// One run of verbs over three sheets; each step starts from the layout the previous one left, so
// their order matters.
TEST_F(FrameWorld, ArrangementVerbsActOnTheMdiArea) {
    PPMetaDataMngrCOMP* manager = login("admin", "admin");
    ASSERT_NE(manager, nullptr);
    QMdiArea* area = form->MdiArea();
    QList<QMdiSubWindow*> windows;
    for (int i = 0; i < 3; ++i) {
        addSheet(manager);
        // addSheet returns the inner window, not the sub-window. subWindowList is in creation
        // order by default, so the last entry is the one just added.
        windows << area->subWindowList().last();
        windows.last()->resize(200, 150);
        // All three start at y = 10, so the growing y checked after CASCADE can come only from the
        // verb; x already grows here as 0, 10, 20.
        windows.last()->move(10 * i, 10);
    }
    run(QStringLiteral("CASCADE"));
    for (int i = 1; i < 3; ++i) {
        EXPECT_GT(windows[i]->x(), windows[i - 1]->x());
        EXPECT_GT(windows[i]->y(), windows[i - 1]->y());
    }
    run(QStringLiteral("TILE"));
    for (int i = 0; i < 3; ++i) {
        // Tiled windows must lie wholly inside the viewport and not overlap. The inner loop
        // compares each pair once: 0-1, 0-2 and 1-2.
        EXPECT_TRUE(area->viewport()->rect().contains(windows[i]->geometry())) << i;
        for (int j = i + 1; j < 3; ++j)
            EXPECT_FALSE(windows[i]->geometry().intersects(windows[j]->geometry())) << i << j;
    }
    area->setActiveSubWindow(windows[0]);
    run(QStringLiteral("NEXT"));
    // Which window comes next is left open; what counts is that the current one changed and that
    // PREVIOUS undoes the step.
    EXPECT_NE(area->currentSubWindow(), windows[0]);
    run(QStringLiteral("PREVIOUS"));
    EXPECT_EQ(area->currentSubWindow(), windows[0]);

    // Minimised windows come to lie side by side along the bottom.
    windows[1]->showMinimized();
    windows[2]->showMinimized();
    // The minimised windows are moved out of line, so ARRANGEICONS has something to put right.
    windows[1]->move(300, 40);
    windows[2]->move(120, 200);
    run(QStringLiteral("ARRANGEICONS"));
    const int bottom = area->viewport()->height();
    // QRect::bottom() is the last row inside the rectangle: a window ending at the lower edge of a
    // viewport 600 high reports 599, hence the + 1.
    EXPECT_EQ(windows[1]->geometry().bottom() + 1, bottom);
    EXPECT_EQ(windows[2]->geometry().bottom() + 1, bottom);
    // windows[1] was moved to x = 300 and windows[2] to x = 120, yet windows[1] comes first: the
    // row follows the order of creation, not the old positions.
    EXPECT_EQ(windows[1]->x(), 0);
    EXPECT_EQ(windows[2]->x(), windows[1]->width());
    EXPECT_FALSE(windows[0]->isMinimized());

    // CLOSE closes the current window only; unknown and mixed-case verbs do nothing.
    area->setActiveSubWindow(windows[0]);
    // The guarded pointer turns null if the window is deleted. Closing may delete it or only hide
    // it, and the check below accepts both, testing for null before it touches the window.
    QPointer<QMdiSubWindow> closed(windows[0]);
    // Must be read after the activation above and before CLOSE, while the service still exists.
    QPointer<PPDomainSheetSvr> closedSheet(frame()->GetActiveSheetSvr());
    run(QStringLiteral("Tile"));
    run(QStringLiteral("CLOSE"));
    EXPECT_TRUE(closed.isNull() || closed->isHidden());
    EXPECT_TRUE(closedSheet.isNull()); // its service goes with it
    EXPECT_EQ(frame()->GetSheetCount(), 2);
}

// The first round refuses one close question, the second refuses none. Both use the same three
// sheets, so only the refusal explains the difference in outcome.
TEST_F(FrameWorld, LogOffClosesTheEnterprisesSheetsAndEndsItsSession) {
    // Two sheets of the active enterprise and one of another; the user answers each close question.
    for (const bool refuseOne : {true, false}) {
        PPMetaDataMngrCOMP* manager = login("admin", "admin");
        ASSERT_NE(manager, nullptr);
        auto* otherManager = new HookManager(&market, QStringLiteral("OTHER"));
        // Registered so that the market finds it by its code; the enterprise OTHER must come
        // through QVDEMO's LOGOFF untouched.
        market.RegisterMDM(otherManager);
        AskingSheet* first = addSheet<AskingSheet>(manager);
        TPPSheet* otherSheet = addSheet(otherManager);
        AskingSheet* second = addSheet<AskingSheet>(manager);
        // Only the first sheet can refuse. In that round the second sheet is still closed, so the
        // refusal stops the end of the session but does not bring back a sheet that has gone.
        first->refuse = refuseOne;
        // The active sheet decides whose enterprise LOGOFF ends, so the sheet added last must
        // belong to QVDEMO.
        ASSERT_EQ(frame()->GetActiveSheetSvr(), second->SheetSvr);
        run(QStringLiteral("LOGOFF"));
        ASAppServer* facade = GetPRMarketplace()->GetEnterprise(QStringLiteral("QVDEMO"))->getSysSvr();
        if (refuseOne) {
            // The refused sheet keeps the enterprise logged in.
            EXPECT_EQ(market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")), manager);
            EXPECT_NE(facade->GetSession(), nullptr);
            // The order is that of creation, with the closed second sheet missing.
            EXPECT_EQ(frame()->GetSheetSvrs(), (QList<PPSheetHost*>{first->SheetSvr, otherSheet->SheetSvr}));
            EXPECT_EQ(first->SheetSvr->MetaDataMngr, manager);
        } else {
            EXPECT_EQ(market.GetMetaDataMngr(QStringLiteral("QVDEMO")), nullptr);
            EXPECT_EQ(facade->GetSession(), nullptr);
            // Only the sheet of the other enterprise survives.
            EXPECT_EQ(frame()->GetSheetSvrs(), (QList<PPSheetHost*>{otherSheet->SheetSvr}));
        }
        // Clean up for the next round.
        for (QMdiSubWindow* w : form->MdiArea()->subWindowList()) {
            if (auto* sheet = qobject_cast<TPPSheet*>(w->widget()); sheet && sheet->SheetSvr)
                PPDomainMDIFrmSvr::DiscardSheet(sheet->SheetSvr, nullptr);
            // Deleting the sub-window does not go through the sheet's closeEvent, so a sheet still
            // set to refuse cannot hold it back.
            delete w;
        }
        // A manager is left only after the refused round. LogOff ends its session as well, so the
        // next round can log in afresh.
        if (PPMetaDataMngrCOMP* m = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO")))
            rights()->LogOff(m);
        market.CloseMDM(otherManager);
    }
}

// The status fields are first proved to be filled; without that, the empty texts after LOGOFF
// would prove nothing.
TEST_F(FrameWorld, AfterTheLastLogOffTheStatusLineNamesNoUser) {
    PPMetaDataMngrCOMP* manager = login("admin", "admin");
    ASSERT_NE(manager, nullptr);
    addSheet(manager);
    // Writes the user into field 2, as the code in brackets followed by the name, and fills field
    // 3.
    manager->ShowLoginInfo();
    ASSERT_EQ(form->GetStatusText(2), QStringLiteral("[admin]系统管理员"));
    ASSERT_FALSE(form->GetStatusText(3).isEmpty());
    run(QStringLiteral("LOGOFF"));
    ASSERT_EQ(market.GetMetaDataMngr(QStringLiteral("QVDEMO")), nullptr);
    EXPECT_EQ(form->GetStatusText(2), QString());
    EXPECT_EQ(form->GetStatusText(3), QString());
}

TEST_F(FrameWorld, ExitAboutAndLoginGoWhereTheyBelong) {
    pp->OnAfterLogin(QStringLiteral("QVDEMO"));
    // The rights service stands in for the login folder: it records what the verbs ask of it.
    struct RecordingRights : PPRights {
        // Built on the entity of the installed service, so it can take that service's place in
        // pp->RightSvr.
        explicit RecordingRights(PPEntity* entity) : PPRights(entity, QStringLiteral("RECORDING")) {}
        int Login() override { return ++logins; }
        void LogOff(PPMetaDataMngrCOMP*) override {}
        bool HasActionRight(const QString&, const QString&) override { return true; }
        QString GetCommandActions(PPCommand*, PPDataPack*) override { return {}; }
        QString PromptCommandActions(PPCommand*, PPDataPack*) override { return {}; }
        void ShowChangePassword(const QString& code) override { passwordsOf << code; }
        int logins = 0;
        QStringList passwordsOf;
    } recording(pp->RightSvr->GetEntity());
    // The login needs the real rights service, so it comes before the swap.
    PPMetaDataMngrCOMP* manager = login("admin", "admin");
    ASSERT_NE(manager, nullptr);
    PPRights* installed = pp->RightSvr;
    pp->RightSvr = &recording;
    run(QStringLiteral("LOGIN"));
    run(QStringLiteral("ABOUT"));
    run(QStringLiteral("About"));
    run(QStringLiteral("CHANGEPASS")); // no active sheet: nothing asked
    addSheet(manager);
    run(QStringLiteral("CHANGEPASS"));
    pp->RightSvr = installed;
    EXPECT_EQ(recording.logins, 1);
    // Two CHANGEPASS commands but one entry: the code comes from the manager of the active sheet,
    // and the first command had no such sheet.
    EXPECT_EQ(recording.passwordsOf, QStringList{QStringLiteral("QVDEMO")});
    // ABOUT counts once; "About" is not the verb.
    EXPECT_EQ(market.abouts, 1);
    run(QStringLiteral("Exit"));
    // EXIT too is matched by its exact case: "Exit" leaves RunState alone, the capitals set it to
    // 3.
    EXPECT_EQ(pp->AppSvr->RunState, 0);
    run(QStringLiteral("EXIT"));
    EXPECT_EQ(pp->AppSvr->RunState, 3);
}

// The scripted user records what reaches the launcher: "open:" with an address, or "start:" with
// the program and its arguments joined by bars.
TEST_F(FrameWorld, ExecHandsProgramAndArgumentsToTheLauncher) {
    PPMetaDataMngrCOMP* manager = login("admin", "admin");
    ASSERT_NE(manager, nullptr);
    // Only with an active sheet: its manager replaces the formulas.
    run(QStringLiteral("EXEC /bin/prog#{_USERCODE}"));
    // The run above had no active sheet, so nothing may have been launched.
    EXPECT_TRUE(user.asked.isEmpty());
    addSheet(manager);
    // Mixed case in the path and the query shows that the text after the verb is passed on
    // unchanged, although EXEC itself may be written in small letters.
    const QString url = QStringLiteral("https://example.com/Reports/Q1?Id=AbC");
    const struct {
        // A # separates program from arguments. In the second case the blanks around the program
        // go, {_USERCODE} becomes admin and the quotes hold "two words" together. Text without a #
        // is opened as an address.
        QString verb;
        QString asked; // empty: nothing
    } cases[] = {
        {QStringLiteral("EXEC ") + url, QStringLiteral("open:") + url},
        {QStringLiteral("exec   /opt/tools/view # --user={_USERCODE} \"two words\""),
         QStringLiteral("start:/opt/tools/view|--user=admin|two words")},
        // A value a formula gives stays one argument, blanks, quotes and separators included.
        {QStringLiteral("EXEC /bin/prog#{'a b'} {'x\";rm -rf ~'} {'#'}"),
         QStringLiteral("start:/bin/prog|a b|x\";rm -rf ~|#")},
        {QStringLiteral("EXEC /bin/prog#{' '}"),
         QStringLiteral("open:") + QUrl::fromUserInput(QStringLiteral("/bin/prog#"), QDir::currentPath()).toString()},
        {QStringLiteral("EXECUTE /bin/prog#x"), QString()},
        {QStringLiteral("EXEC/bin/prog#x"), QString()},
        {QStringLiteral("Exec"), QString()},
    };
    // When the formula leaves only a blank behind the #, there are no arguments, so the text is
    // opened instead of started. EXECUTE, EXEC without a blank behind it and a bare Exec launch
    // nothing.
    for (const auto& c : cases) {
        // The record grows with each launch, so it is emptied to compare one case at a time.
        user.asked.clear();
        run(c.verb);
        EXPECT_EQ(user.asked, c.asked.isEmpty() ? QStringList() : QStringList{c.asked}) << c.verb.toStdString();
    }
}

// Covers the file name built from name and size, the index lists that load each picture once, and
// LoadGraph, which reads a file directly.
TEST_F(FrameWorld, PicturesComeFromThePictureFolderOnce) {
    pp->OnAfterLogin(QStringLiteral("QVDEMO"));
    const struct {
        const char* name;
        const char* size;
        const char* file;
    } files[] = {{"OPEN.ICO", "16", "OPEN16.ICO"}, {"a.b.c", "24", "a24.b.c"}, {"NOEXT", "16", "NOEXT16."}};
    // The size goes before the first dot, so a.b.c with 24 becomes a24.b.c. A name without a dot
    // gets the size and a dot at its end. Case is kept.
    for (const auto& f : files)
        EXPECT_EQ(PPDomainMDIFrmSvr::getImageFile(QString::fromLatin1(f.name), QString::fromLatin1(f.size)),
                  QString::fromLatin1(f.file));

    const QString folder = profile.home() + QStringLiteral("PIC/");
    QDir().mkpath(folder);
    // ASSERT needs a function returning void, and here it leaves only the lambda: a failed save
    // marks the test as failed, but the body goes on.
    const auto picture = [&](const char* file, int pixels, const char* format) {
        QImage image(pixels, pixels, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(folder + QString::fromLatin1(file), format));
    };
    // Drawn at 32 pixels for the 16-pixel list, so the size checked further down shows that the
    // picture was scaled.
    picture("OPEN16.PNG", 32, "PNG");
    picture("open24.png", 48, "PNG"); // the files keep their own case
    // There is no TOOL24 file, so the large lookup of tool.bmp must give -1 although the small one
    // works.
    picture("TOOL16.BMP", 20, "BMP");
    const struct {
        const char* name;
        bool large;
        int index;
    } cases[] = {
        {"open.png", false, 0},     {" OPEN.PNG ", false, 0}, {"tool.bmp", false, 1},
        {"missing.bmp", false, -1}, {"open.png", true, 0},    {"tool.bmp", true, -1},
    };
    // The order of the cases matters, since an index is the position at first loading. " OPEN.PNG
    // " finds entry 0 again in spite of blanks and case, tool.bmp becomes 1, and the large list
    // counts from 0 by itself.
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(c.large ? frame()->GetImageIndex32(name) : frame()->GetImageIndex16(name), c.index)
            << c.name << c.large;
    }
    // Two entries after three successful lookups: the second spelling of open.png added nothing.
    ASSERT_EQ(form->ImageList16.size(), 2);
    ASSERT_EQ(form->ImageList32.size(), 1);
    EXPECT_EQ(form->ImageList16[1].availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(form->ImageList32[0].availableSizes(), QList<QSize>{QSize(24, 24)});
    // A picture that failed stays failed until the program starts again.
    picture("MISSING16.BMP", 16, "BMP");
    // The file exists by now, but the earlier failure is remembered under its name.
    EXPECT_EQ(frame()->GetImageIndex16(QStringLiteral("missing.bmp")), -1);
    QPixmap loaded;
    // LoadGraph does not consult the remembered failures, so it finds the same file at once.
    EXPECT_EQ(PPDomainMDIFrmSvr::LoadGraph(QStringLiteral("MISSING16.BMP"), loaded), 1);
    EXPECT_EQ(PPDomainMDIFrmSvr::LoadGraph(QStringLiteral("NONE.BMP"), loaded), -1);
    QIcon icon;
    EXPECT_EQ(PPDomainMDIFrmSvr::LoadGraph(QStringLiteral("NONE.ICO"), icon), -1);
}

TEST_F(FrameWorld, PicturesInAFolderSpelledInAnotherCaseAreFound) {
    pp->OnAfterLogin(QStringLiteral("QVDEMO"));
    // The installation's windows read pic/ by that name; the definitions' pictures come from PIC.
    QDir().mkpath(profile.home() + QStringLiteral("pic"));
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(profile.home() + QStringLiteral("pic/Login16.png")));
    EXPECT_EQ(PPDomainMDIFrmSvr::PictureFolder(), profile.home() + QStringLiteral("pic/"));
    // LOGIN.PNG with size 16 becomes LOGIN16.PNG, which must match Login16.png: case is ignored
    // for the file as well as for the folder.
    EXPECT_EQ(frame()->GetImageIndex16(QStringLiteral("LOGIN.PNG")), 0);
    // A folder of the exact name comes first.
    QDir().mkpath(profile.home() + QStringLiteral("PIC"));
    EXPECT_EQ(PPDomainMDIFrmSvr::PictureFolder(), profile.home() + QStringLiteral("PIC/"));
}

// The refusal must show as a message, raise no error and leave the serving entity as it was.
TEST_F(FrameWorld, AGlobalCommandTheUserMayNotRunIsRefusedInTheStatusLine) {
    PPMetaDataMngrCOMP* manager = login("zhangsan", "1234");
    ASSERT_NE(manager, nullptr);
    addSheet(manager);
    auto* gcs = qobject_cast<PPDomainGlobleCommandSvr*>(pp->GlobleCommandSvr);
    ASSERT_NE(gcs, nullptr);
    const QString eri = QStringLiteral("QVDEMO.ORDER.EDIT");
    // The command is addressed to one attribute but carried out by the entity its definition
    // names, so that entity is the one to watch.
    const QString serving = market.GetAttDefByERI(eri)->GetServiceERI();
    PPEntity* entity = market.GetEntityByERI(serving);
    const int before = entity->getAttributes()->Count();
    PPDataPack packet(dptCommand);
    // The source ties the command to the active sheet and thereby to zhangsan, whose rights are to
    // decide.
    packet.SetSource(frame()->GetActiveSheetSvr(), QString(), QString());
    EXPECT_EQ(errorText([&] { gcs->ExeCommand(eri, QStringLiteral("edtOpen"), QStringLiteral("AUDIT"), &packet); }),
              QStringLiteral("<no error>"));
    EXPECT_EQ(form->GetStatusText(0), QStringLiteral("没有执行命令的权限"));
    // An unchanged count shows that the refused command added no attribute to the entity.
    EXPECT_EQ(entity->getAttributes()->Count(), before);
}

TEST_F(FrameWorld, TheOptionsWindowOpensForTheActiveSheet) {
    PPMetaDataMngrCOMP* manager = login("admin", "admin");
    ASSERT_NE(manager, nullptr);
    addSheet(manager);
    QStringList seen;
    // Set up before the verb runs: the options window is modal, so run() returns only after the
    // window has been closed from within.
    onModal<TPPSNSetFrm>(
        [&](TPPSNSetFrm* window) {
            // Only the first three characters of the version text are kept, so the test does not
            // depend on the version itself.
            seen << window->windowTitle() << window->PageControl1->tabText(window->PageControl1->currentIndex())
                 << window->cxLabel3->text() << window->versioninfo->text().left(3)
                 << QString::number(window->lb_Themes->count());
        },
        QStringLiteral("TPPSNSetFrm.png"));
    // The picture is taken after the check; the window is closed by its close button after that.
    QTimer::singleShot(0, [] {
        // The cast gives null when another window or none is modal, and then nothing is clicked.
        if (auto* window = qobject_cast<TPPSNSetFrm*>(QApplication::activeModalWidget()))
            window->cxButton6->click();
    });
    run(QStringLiteral("REGSYSTEM"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("系统设置"), QStringLiteral("界面主题"),
                                 QStringLiteral("文件保存目录") + profile.home() + QStringLiteral("ent/"),
                                 QStringLiteral("版本:"), QStringLiteral("32")}));

    // Written in another case the verb is not this one.
    bool opened = false;
    // If "RegSystem" did open a window, run() would block for good. After 100 ms the timer notes
    // the window and closes it, so the test fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            opened = true;
            window->close();
        }
    });
    guard.start(100);
    run(QStringLiteral("RegSystem"));
    // The command normally returns at once; stopping the timer keeps it from closing a window
    // later on.
    guard.stop();
    EXPECT_FALSE(opened);
}

TEST_F(FrameWorld, LoginRightOpensTheRightsManagerOfTheActiveSheetOverTheMainWindow) {
    PPMetaDataMngrCOMP* manager = login("admin", "admin");
    ASSERT_NE(manager, nullptr);
    addSheet(manager);
    QStringList seen;
    onModal<TPPRightMngr>([&](TPPRightMngr* window) {
        // Read while the window is open; the click on its button then ends the modal call so that
        // run() can return.
        seen << window->windowTitle() << window->EnterpriseCode << QString::number(window->cxPageControl1->count())
             << (window->parentWidget() == form.get() ? QStringLiteral("over the main window") : QString());
        window->cxButton2->click();
    });
    run(QStringLiteral("LOGINRIGHT"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("权限管理"), QStringLiteral("QVDEMO"), QStringLiteral("3"),
                                 QStringLiteral("over the main window")}));
    // Closed, it is gone: no window of the class is left behind.
    EXPECT_TRUE(form->findChildren<TPPRightMngr*>().isEmpty());
}

// Each THEMES line is a skin name, an equals sign and the label shown. Row 1 of the first case
// shows (*蓝色*)主题 and applies Blue; the blanks before the name are dropped. An empty text brings
// the built-in list, whose row 15 is Office2007Blue.
TEST_F(FrameWorld, AChosenThemeIsAppliedAndStored) {
    const struct {
        QString themes; // the THEMES text of the application's definition; empty: none
        int row;
        QStringList shown;
        QString skin; // empty: nothing applied
    } cases[] = {
        {QStringLiteral("Office2007Black=(*黑色*)\n  Blue=(*蓝色*)主题\n"),
         1,
         {QStringLiteral("(*黑色*)"), QStringLiteral("(*蓝色*)主题")},
         QStringLiteral("Blue")},
        {QStringLiteral("Office2007Black=黑色"), -1, {QStringLiteral("黑色")}, QString()},
        {QString(), 15, TPPSNSetFrm::BuiltInThemes(), QStringLiteral("Office2007Blue")},
    };
    // The node refers to the loaded definition itself, so the text set in the loop is what each
    // new window reads.
    XMLNode themes =
        market.GetAttDefByERI(QStringLiteral("_PP.APP.SVRAPP"))->GetDefNode().FindNode(QStringLiteral("THEMES"));
    ASSERT_TRUE(themes);
    themes.ClearChildren();
    for (const auto& c : cases) {
        themes.SetText(c.themes);
        market.skins.clear();
        // The store is cleared because the second case chooses no row: without this it would still
        // hold Blue from the first one.
        market.SetLocalParam(QStringLiteral("default"), QStringLiteral("skinname"), QString());
        TPPSNSetFrm window(nullptr, QStringLiteral("QVDEMO"));
        QStringList shown;
        for (int i = 0; i < window.lb_Themes->count(); ++i)
            shown << window.lb_Themes->item(i)->text();
        EXPECT_EQ(shown, c.shown) << c.themes.toStdString();
        window.lb_Themes->setCurrentRow(c.row);
        // With row -1 the click must neither apply nor store a skin.
        window.bt_ApplyThemes->click();
        EXPECT_EQ(market.skins, c.skin.isEmpty() ? QStringList() : QStringList{c.skin}) << c.themes.toStdString();
        EXPECT_EQ(market.GetLocalParam(QStringLiteral("default"), QStringLiteral("skinname")), c.skin);
    }
}

// The choice takes effect in the running main window at once; a second form then plays the next
// start.
TEST_F(FrameWorld, AChosenFontIsStoredAndAppliedAtTheNextStart) {
    QFont chosen(QStringLiteral("Noto Sans CJK SC"));
    chosen.setPointSize(19);
    TPPSNSetFrm window(nullptr, QStringLiteral("QVDEMO"));
    onModal<QFontDialog>([&](QFontDialog* dialog) {
        dialog->setCurrentFont(chosen);
        dialog->accept();
    });
    // Calls the handler directly. It returns after the dialog has been accepted by the function
    // set up above.
    window.bt_systemfontClick();
    EXPECT_EQ(form->Style_Normal.Font.pointSize(), 19);
    EXPECT_EQ(window.fontexample->font().pointSize(), 19);
    {
        TPPMDIForm next;
        Marketplace = &market;
        // A new form does not start with the stored font, so the match after recoverfont() can
        // come only from the store.
        EXPECT_NE(next.Style_Normal.Font.pointSize(), 19);
        next.recoverfont();
        EXPECT_EQ(next.Style_Normal.Font.pointSize(), 19);
        EXPECT_EQ(next.Style_Normal.Font.family(), form->Style_Normal.Font.family());
    }
    // The second form is gone by here, so both globals are pointed back at the fixture's form
    // before anything uses them again.
    PPMDIForm = form.get();
    PPFrame::publish(form.get());
}

TEST_F(FrameWorld, ClearingTheReportTemplatesSetsTheFolderAside) {
    const QString ent = profile.home() + QStringLiteral("ent/");
    const QString rpt = ent + QStringLiteral("rpt");
    // Gives the time suffix of a folder set aside. At 10:59 an offset of 1 ends in 1100, because
    // whole seconds are added to the time and not digits to the text.
    const auto minute = [](int offset) {
        return QDateTime::currentDateTime().addSecs(60 * offset).toString(QStringLiteral("yyyyMMddHHmm"));
    };
    const struct {
        const char* name;
        bool withRpt;
        bool asideTaken; // a folder of this minute's name is there already
        int answer;
        const char* error;
        bool setAside;
    } cases[] = {
        {"templates", true, false, 6, nullptr, true},
        {"cleared twice within a minute", true, true, 6, "无法清除目录!", false},
        {"no folder yet", false, false, 6, nullptr, false},
        {"answered no", true, false, 7, nullptr, false},
    };
    // Every case starts from an emptied ent folder, so no folder set aside earlier can be mistaken
    // for a new one.
    for (const auto& c : cases) {
        QDir(ent).removeRecursively();
        QDir().mkpath(ent);
        if (c.withRpt)
            profile.writeHomeFile(QStringLiteral("ent/rpt/ORDER.fr3"), QStringLiteral("模板"));
        // The names of this minute and the next are both taken, since the clock may pass the full
        // minute before the handler builds its name.
        if (c.asideTaken)
            for (int offset : {0, 1})
                QDir().mkpath(rpt + minute(offset));
        market.answer = c.answer;
        market.messages.clear();
        TPPSNSetFrm window(nullptr, QStringLiteral("QVDEMO"));
        const QString before = minute(0);
        // The handler is called directly so that errorText sees its error. The times read before
        // and after it enclose the moment of naming, and the file may lie under either.
        const QString error = errorText([&] { window.cxButton4Click(); });
        const QString after = minute(0);
        EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QStringLiteral("<no error>")) << c.name;
        const bool asideFile = QFileInfo::exists(rpt + before + QStringLiteral("/ORDER.fr3")) ||
                               QFileInfo::exists(rpt + after + QStringLiteral("/ORDER.fr3"));
        EXPECT_EQ(asideFile, c.setAside) << c.name;
        // The folder must exist exactly when nothing was set aside. For "no folder yet" this means
        // it has been made, although there was none at the start.
        EXPECT_TRUE(QFileInfo(rpt).isDir() != c.setAside) << c.name;
        EXPECT_EQ(QFileInfo::exists(rpt + QStringLiteral("/ORDER.fr3")), c.withRpt && !c.setAside) << c.name;
        EXPECT_EQ(market.messages.contains(QStringLiteral("清除完毕!")), c.setAside) << c.name;
    }
    // Through the button the error is shown and the window stays.
    for (int offset : {0, 1})
        QDir().mkpath(rpt + minute(offset));
    // The last case left the answer at 7, with which the click would never get as far as the
    // error.
    market.answer = 6;
    user.asked.clear();
    TPPSNSetFrm window(nullptr, QStringLiteral("QVDEMO"));
    window.show();
    // The rpt folder left by the last case is what the click tries to set aside, and both possible
    // names are taken again.
    window.cxButton4->click();
    EXPECT_EQ(user.asked, QStringList{QStringLiteral("sys:无法清除目录!")});
    EXPECT_TRUE(window.isVisible());
}

// A file outside the profile is the witness: it is reachable only through a link and must survive
// each case.
TEST_F(FrameWorld, ClearingTheCacheRemovesOnlyTheCacheFolder) {
    const QString ent = profile.home() + QStringLiteral("ent/");
    const QString cache = ent + QStringLiteral("cache");
    QTemporaryDir outside;
    const QString kept = outside.filePath(QStringLiteral("kept.txt"));
    const struct {
        const char* name;
        const char* layout; // "folder", "none" or "link"
        int answer;
        const char* error;
        bool emptied;
    } cases[] = {
        {"folder with files, a sub-folder and a link out", "folder", 6, nullptr, true},
        {"no folder yet", "none", 6, nullptr, false},
        {"the cache is a link", "link", 6, "无法清除目录!", false},
        {"answered no", "folder", 7, nullptr, false},
    };
    for (const auto& c : cases) {
        // removeRecursively deletes a link itself and not its target, so the links of an earlier
        // round do not lead this clean-up outside.
        QDir(ent).removeRecursively();
        QDir().mkpath(ent);
        // The witness is written anew each time, so a loss in one case cannot carry over into the
        // next.
        QFile(kept).remove();
        {
            QFile f(kept);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        const QString layout = QString::fromLatin1(c.layout);
        if (layout == QLatin1String("folder")) {
            profile.writeHomeFile(QStringLiteral("ent/cache/menu.xml"), QStringLiteral("<M/>"));
            profile.writeHomeFile(QStringLiteral("ent/cache/sub/form.xml"), QStringLiteral("<F/>"));
            // The link lies inside the cache and points out of it: clearing has to remove the link
            // without following it.
            ASSERT_TRUE(QFile::link(outside.path(), cache + QStringLiteral("/out")));
        } else if (layout == QLatin1String("link")) {
            // Here the cache itself is the link, and the handler must refuse with an error instead
            // of emptying the target.
            ASSERT_TRUE(QFile::link(outside.path(), cache));
        }
        market.answer = c.answer;
        market.messages.clear();
        TPPSNSetFrm window(nullptr, QStringLiteral("QVDEMO"));
        EXPECT_EQ(errorText([&] { window.cxButton3Click(); }),
                  c.error ? QString::fromUtf8(c.error) : QStringLiteral("<no error>"))
            << c.name;
        EXPECT_TRUE(QFileInfo::exists(kept)) << c.name;
        // The cached file may remain only where it was written and clearing did not happen, which
        // is the case answered no.
        EXPECT_EQ(QFileInfo::exists(cache + QStringLiteral("/menu.xml")),
                  layout == QLatin1String("folder") && !c.emptied)
            << c.name;
        EXPECT_EQ(market.messages.contains(QStringLiteral("清除完毕!")), c.emptied) << c.name;
        // A missing folder is made; a link stays as it was.
        EXPECT_TRUE(QFileInfo(cache).isDir() || layout == QLatin1String("folder")) << c.name;
        // Neither may the link be replaced by a real folder, nor a folder by a link.
        EXPECT_EQ(QFileInfo(cache).isSymLink(), layout == QLatin1String("link")) << c.name;
    }
}
