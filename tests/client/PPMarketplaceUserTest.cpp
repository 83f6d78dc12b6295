// The marketplace towards the user and the main window, through a scripted seam: global command
// lists on a sheet, selection and input, error log and system messages, status line, progress
// bar, task timer and the system information.
#include "UserTestWorld.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/base/kernel/PPEntity.h"
#include "client/base/kernel/PPMetaDataMngrPP.h"
#include "client/base/shell/PPDomainGlobleCommandSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPMDIForm.h"
#include "core/base/PCStringList.h"
#include "core/base/PCXML.h"
#include "platform/QVDateTime.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <stdexcept>

namespace {

// Notes each command it is handed: DOMAIN, verb, environment and packet.
class RecordingGlobleCommandSvr : public PPDomainGlobleCommandSvr {
public:
    using PPDomainGlobleCommandSvr::PPDomainGlobleCommandSvr;
    // Only notes the call, so a list's commands can be compared without a real command running.
    // Everything is noted before the check for FAIL, so a command that throws still shows up in
    // ran.
    void ExeCommand(PPCommand* c, PPDataPack* p) override {
        ran << QStringLiteral("%1 %2 %3").arg(c->DomainERI, c->Verb, c->ActionCode);
        envs << c->EnvService;
        // The tests only compare these addresses and never read through them later. That is why
        // the packet's type is copied into its own list while the packet is certainly there.
        packets << p;
        types << p->Type;
        // The comparison is in upper case because the command hands out its verb that way: the
        // list that raises writes 'Fail', and ran shows FAIL.
        if (c->Verb == QLatin1String("FAIL"))
            throw Exception(QStringLiteral("命令失败"));
    }
    QStringList ran;
    QList<PPService*> envs;
    QList<PPDataPack*> packets;
    QList<int> types;
};

// A marketplace loaded from copied presentation files, with a hand-made manager for the enterprise
// QVDEMO, a sheet that works on that manager, and a recorder in the place where global commands
// are run. Questions and messages to the user end up in user.asked instead of on the screen.
class MarketplaceUserTest : public ::testing::Test {
protected:
    // The order matters: the files have to be in the profile before Load reads them, and the
    // entities APP and MDI are asked from the presentation manager only once the load has
    // succeeded.
    void SetUp() override {
        copyPresentationFiles(profile);
        ASSERT_EQ(market.Load(), 1);
        PPMetaDataMngrPP* pp = market.GetPresentationMngr();
        globle = new RecordingGlobleCommandSvr(pp->GetEntity(QStringLiteral("APP")), QStringLiteral("SVRGCM"));
        pp->GlobleCommandSvr = globle;
        demo = new TestManager(&market, QStringLiteral("QVDEMO"));
        market.RegisterMDM(demo);
        sheet =
            std::make_unique<PPDomainSheetSvr>(pp->GetEntity(QStringLiteral("MDI")), QStringLiteral("SHEET"), nullptr);
        // The sheet's entity belongs to the presentation manager, so the enterprise has to be set
        // separately. It supplies the missing first part of a DOMAIN that starts with a dot.
        sheet->MetaDataMngr = demo;
    }
    // The sheet and the recorder sit on entities reached through the marketplace, so they are
    // destroyed here, while the member market is still alive.
    void TearDown() override {
        sheet.reset();
        delete globle;
    }

    // Members are destroyed in reverse order, so the profile declared first outlives the
    // marketplace that was loaded from it. Keep it at the top.
    TestProfile profile;
    TestMarketplace market;
    ScriptedUserInstalled user;
    RecordingGlobleCommandSvr* globle = nullptr;
    TestManager* demo = nullptr;
    std::unique_ptr<PPDomainSheetSvr> sheet;
};

} // namespace

TEST_F(MarketplaceUserTest, GlobalCommandListRunsEachCmdOnTheSheet) {
    // Three elements for three rules: CMD is taken, OTHER is passed over although it has a VERB,
    // and the lower-case cmd counts as a command too. The last one has no ACTION, which must not
    // stop it.
    PCXML doc(QStringLiteral("<COMMANDS><CMD VERB='BrsOpenView' DOMAIN='.ENTERPRISE.VIEW' ACTION='A1'/>"
                             "<OTHER VERB='X'/> <cmd VERB='Refresh' DOMAIN='OTHER.ORDER.LIST'/></COMMANDS>"));
    market.ExeGlobleCommand(sheet.get(), doc.DocumentElement(), nullptr);
    // '.ENTERPRISE.VIEW' starts with a dot and gets the sheet's enterprise in front, giving
    // QVDEMO.ENTERPRISE.VIEW, while 'OTHER.ORDER.LIST' names its own and stays as it is. The
    // second entry ends in a blank because its action is empty.
    EXPECT_EQ(globle->ran, (QStringList{QStringLiteral("QVDEMO.ENTERPRISE.VIEW BRSOPENVIEW A1"),
                                        QStringLiteral("OTHER.ORDER.LIST REFRESH ")}));
    EXPECT_EQ(globle->envs, (QList<PPService*>{sheet.get(), sheet.get()}));
    ASSERT_EQ(globle->packets.size(), 2);
    EXPECT_NE(globle->packets[0], globle->packets[1]); // a new packet for each command
    // Without a packet from the caller, the ones made for the commands carry type 4.
    EXPECT_EQ(globle->types, (QList<int>{4, 4}));

    // A packet given goes to every command.
    globle->packets.clear();
    // Made with another type than the packets above, and lives on the stack: the caller keeps it,
    // and the list only passes its address on.
    PPDataPack given(dptChanged);
    market.ExeGlobleCommand(sheet.get(), doc.DocumentElement(), &given);
    EXPECT_EQ(globle->packets, (QList<PPDataPack*>{&given, &given}));
}

TEST_F(MarketplaceUserTest, GlobalCommandListWithoutSheetOrWithAFailingCommand) {
    PCXML none(QStringLiteral("<COMMANDS><OTHER/></COMMANDS>"));
    // The sheet is missing here as well, yet there is no error: it is demanded only when the list
    // really holds a command.
    market.ExeGlobleCommand(nullptr, none.DocumentElement(), nullptr); // nothing to run: quiet
    PCXML two(QStringLiteral("<COMMANDS><CMD VERB='A' DOMAIN='.X.Y'/><CMD VERB='B' DOMAIN='.X.Y'/></COMMANDS>"));
    // The same null sheet with two commands raises, and it does so before the first one is handed
    // over, which the empty ran below confirms.
    EXPECT_EQ(errorText([&] { market.ExeGlobleCommand(nullptr, two.DocumentElement(), nullptr); }),
              QStringLiteral("全局命令执行,必须制定SheetSvr"));
    EXPECT_TRUE(globle->ran.isEmpty());
    PCXML failing(QStringLiteral("<COMMANDS><CMD VERB='Fail' DOMAIN='.X.Y'/><CMD VERB='B' DOMAIN='.X.Y'/></COMMANDS>"));
    EXPECT_EQ(errorText([&] { market.ExeGlobleCommand(sheet.get(), failing.DocumentElement(), nullptr); }),
              QStringLiteral("命令失败"));
    // The error of the first command reaches the caller with its text unchanged and ends the list,
    // so B is never run.
    EXPECT_EQ(globle->ran, QStringList{QStringLiteral("QVDEMO.X.Y FAIL ")});
}

TEST_F(MarketplaceUserTest, QuestionsGoThroughTheSeamTranslated) {
    // Needed for the translation: only the text between (* and *) is looked up, so '(*星期三*)?'
    // turns into 'Wednesday?' and the question mark stays.
    market.setLanguage(QStringLiteral("en"));
    user.boxAnswer = 6;
    // The qualified name calls the base class's own version, even if the test's marketplace
    // overrides it. The 4 reaches the user unchanged, and the scripted answer 6 comes back as the
    // result.
    EXPECT_EQ(market.PPMarketplace::MessageBoxA(QStringLiteral("(*星期三*)?"), 4), 6);
    // A list of nothing but blanks gives an empty answer without asking: user.asked has no entry
    // for this call.
    EXPECT_EQ(market.PromptForSelect(QStringLiteral("标题"), QStringLiteral("  "), true), QString());
    user.selectAnswer = QStringLiteral("y");
    PCStringList list(QStringLiteral("A=x~B=y~C=y"), QStringLiteral("~"));
    // With a fixed choice the user sees only the values, x~y~y, and the chosen value is turned
    // back into its name. Both B and C have the value y, and the first match wins, so the result
    // is B.
    EXPECT_EQ(market.PromptForSelect(QStringLiteral("标题"), &list, false), QStringLiteral("B"));
    user.selectAnswer = QStringLiteral("typed");
    // With free input the entries are shown whole, names included, and the answer is returned as
    // typed, without being looked up in the list.
    EXPECT_EQ(market.PromptForSelect(QStringLiteral("标题"), &list, true), QStringLiteral("typed"));
    market.showWebPage(QStringLiteral("通知"), QStringLiteral("http://example.invalid/n"), 300, 400);
    // Four entries for five calls, in the order of the calls; the blank list is the one that left
    // none.
    EXPECT_EQ(user.asked,
              (QStringList{QStringLiteral("box:System:Wednesday?:4"), QStringLiteral("select:标题:x~y~y:fixed"),
                           QStringLiteral("select:标题:A=x~B=y~C=y:free"),
                           QStringLiteral("web:通知:http://example.invalid/n:300x400")}));
}

TEST_F(MarketplaceUserTest, ErrorsAreLoggedAndShownTranslated) {
    market.setLanguage(QStringLiteral("en"));
    Exception error(QStringLiteral("(*星期三*)出错"));
    market.LogException(error);
    // Logging leaves the exception as it was, marks included, so whoever handles it next still
    // gets the original text. The log below nevertheless holds the translated form.
    EXPECT_EQ(error.message(), QStringLiteral("(*星期三*)出错"));
    market.ShowSysMessage(error);
    // Showing, unlike logging, writes the translation back into the exception. The part outside
    // the marks, 出错, is not touched.
    EXPECT_EQ(error.message(), QStringLiteral("Wednesday出错"));
    // The whole text is compared, not just searched, so this also shows that the message window
    // added no second entry after LogException.
    EXPECT_EQ(market.GetErrorLog()->Text().trimmed(), QStringLiteral("Wednesday出错"));
    EXPECT_EQ(user.asked, QStringList{QStringLiteral("sys:Wednesday出错")});
}

TEST_F(MarketplaceUserTest, StatusProgressAndTaskTimerOfTheMainWindow) {
    TPPMDIForm form;
    Marketplace = &market; // the main window clears it when made
    market.SetStatusMsg(2, QStringLiteral("[admin]管理员"));
    EXPECT_EQ(form.GetStatusText(2), QStringLiteral("[admin]管理员"));
    // The bar is shown for the values 1 to 99 and hidden for 0, 100 and anything negative. It
    // starts with 50 so that the following 0 has a visible bar to hide.
    const struct {
        int value;
        bool shown;
    } progress[] = {{50, true}, {0, false}, {1, true}, {99, true}, {100, false}, {-3, false}};
    for (const auto& p : progress) {
        market.SetProgress(p.value);
        EXPECT_EQ(form.ProgressVisible(), p.shown) << p.value;
        // The value is compared only while the bar is shown; what a hidden bar holds is left open.
        if (p.shown) {
            EXPECT_EQ(form.ProgressValue(), p.value);
        }
    }
    // Leftovers of an earlier task. Starting the timer must clear both the status text and the
    // task message, while the name set just before the start has to survive it.
    form.SetStatusText(0, QStringLiteral("旧"));
    form.TaskMessage = QStringLiteral("旧消息");
    market.SetTaskName(QStringLiteral("过账"));
    market.SetTaskTimer(true);
    EXPECT_TRUE(market.GetTaskTimer());
    EXPECT_EQ(market.GetTaskName(), QStringLiteral("过账"));
    EXPECT_EQ(market.GetTaskMessage(), QString());
    EXPECT_EQ(form.GetStatusText(0), QString());
    market.SetTaskTimer(false);
    EXPECT_FALSE(market.GetTaskTimer());
    // A task shorter than the timer's tick still leaves its elapsed time, kept once stopped.
    EXPECT_EQ(market.GetTaskMessage(), QStringLiteral(" 耗时:0 时 0 分 0 秒 "));
    // Stopping a timer that is already stopped must neither clear nor recompute the message.
    market.SetTaskTimer(false);
    EXPECT_EQ(market.GetTaskMessage(), QStringLiteral(" 耗时:0 时 0 分 0 秒 "));
}

TEST_F(MarketplaceUserTest, SystemInfoOnlyForTheAccessCode) {
    int w = 5, h = 6;
    EXPECT_EQ(market.PictureMetaFileClipboard(QStringLiteral("x"), w, h), 1);
    QString result = QStringLiteral("unchanged");
    // With a code that does not match, result is left exactly as the caller passed it, not
    // emptied, and no error is raised.
    market.GetSystemInfo(QString(), QStringLiteral("0000000"), QStringLiteral("a"), QStringLiteral("b"), result);
    EXPECT_EQ(result, QStringLiteral("unchanged"));
    // Taken before the call, to compare with the time in the answer. The serial counts days, so
    // 1.0 / 86400 * 5 allows a difference of five seconds.
    const double before = qv::nowSerial();
    market.GetSystemInfo(QString(), PPMarketplace::SystemInfoAccessCode(), QStringLiteral("甲"), QStringLiteral("b"),
                         result);
    // The answer is three parts joined by '~', each encoded separately with its own number: 3 for
    // the time, 8 and 5 for the two texts. So it is split first and decoded afterwards, and the
    // size is asserted before the parts are indexed.
    const QStringList parts = result.split(QLatin1Char('~'));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_NEAR(PCTools::DecodeStr(parts[0], 3).toDouble(), before, 1.0 / 86400 * 5);
    EXPECT_EQ(PCTools::DecodeStr(parts[1], 8), QStringLiteral("甲"));
    EXPECT_EQ(PCTools::DecodeStr(parts[2], 5), QStringLiteral("b"));
}

// A handler that throws, connected through PPUserAction to each kind of signal a user's action
// sends: the error is logged and shown in the system message window where the action started,
// nothing is thrown through Qt, the handler is handed the signal's arguments it takes, and the
// same control serves the next action.
TEST_F(MarketplaceUserTest, AHandlerThatThrowsIsShownWhereTheActionStartedAndTheControlServesAgain) {
    QWidget window;
    auto* button = new QPushButton(&window);
    auto* menu = new QMenu(&window);
    QAction* action = menu->addAction(QStringLiteral("保存"));
    auto* list = new QComboBox(&window);
    // Filled before the handler is connected: the first item added to an empty box becomes current
    // and sends the signal, which would otherwise be handled as if the user had chosen it.
    list->addItems({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
    auto* tree = new QTreeWidget(&window);
    auto* first = new QTreeWidgetItem(tree, {QStringLiteral("甲")});
    auto* second = new QTreeWidgetItem(tree, {QStringLiteral("乙")});
    auto* edit = new QLineEdit(&window);
    QTimer timer;
    // One start gives one timeout, which keeps the count of handled actions at exactly one.
    timer.setSingleShot(true);
    bool failing = true;
    QStringList handled;
    // Notes the call before it throws, so a failing action can still be checked for the arguments
    // it was given. It reads failing by reference, so the same connections serve both rounds.
    const auto handle = [&](const QString& what) {
        handled << what;
        // The edit case throws a standard exception and the others the program's own, so both
        // kinds are shown to be caught and displayed.
        if (failing && what == QLatin1String("edit"))
            throw std::runtime_error("编辑失败");
        if (failing)
            throw Exception(what + QStringLiteral("失败"));
    };
    QObject::connect(button, &QPushButton::clicked, &window, PPUserAction([&] { handle(QStringLiteral("button")); }));
    QObject::connect(action, &QAction::triggered, &window, PPUserAction([&] { handle(QStringLiteral("menu")); }));
    QObject::connect(list, &QComboBox::currentIndexChanged, &window,
                     PPUserAction([&](int index) { handle(QStringLiteral("list %1").arg(index)); }));
    // The signal sends the new and the previous item, but the handler takes only the first. The
    // wrapper has to cut the arguments down to what the handler accepts.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, &window,
                     PPUserAction([&](QTreeWidgetItem* now) { handle(QStringLiteral("tree ") + now->text(0)); }));
    QObject::connect(edit, &QLineEdit::editingFinished, &window, PPUserAction([&] { handle(QStringLiteral("edit")); }));
    QObject::connect(&timer, &QTimer::timeout, &window, PPUserAction([&] { handle(QStringLiteral("timer")); }));
    // The list and tree actions alternate between two targets, because Qt sends no change signal
    // when the current entry is set again. The box goes from index 0 to 1 in the failing round and
    // from 1 to 2 in the next.
    const struct {
        const char* what;
        std::function<void()> act;
        // What the handler was handed, read after the action.
        std::function<QString()> handled;
    } cases[] = {
        {"button click", [&] { button->click(); }, [] { return QStringLiteral("button"); }},
        {"menu action", [&] { action->trigger(); }, [] { return QStringLiteral("menu"); }},
        {"list choice", [&] { list->setCurrentIndex(list->currentIndex() == 1 ? 2 : 1); },
         [&] { return QStringLiteral("list %1").arg(list->currentIndex()); }},
        {"tree row", [&] { tree->setCurrentItem(tree->currentItem() == first ? second : first); },
         [&] { return QStringLiteral("tree ") + tree->currentItem()->text(0); }},
        {"edit finished", [&] { emit edit->editingFinished(); }, [] { return QStringLiteral("edit"); }},
        {"timer",
         [&] {
             // A timer of 0 ms fires only once the event loop runs, so the action waits for the
             // handler instead of returning at once like the others.
             const qsizetype before = handled.size();
             timer.start(0);
             EXPECT_TRUE(QTest::qWaitFor([&] { return handled.size() > before; }));
         },
         [] { return QStringLiteral("timer"); }},
    };
    // The failing round comes first, so the second one proves that the same controls and
    // connections still work after an error.
    for (const bool fails : {true, false}) {
        failing = fails;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fails ? ", failing" : ", serving again"));
            user.asked.clear();
            handled.clear();
            c.act();
            ASSERT_EQ(handled.size(), 1);
            EXPECT_EQ(handled.front(), c.handled());
            // The text expected in the window: the edit case has a fixed one, the others add 失败 to
            // what was handled, as in 'list 1失败'.
            const QString shown = handled.front() == QLatin1String("edit") ? QStringLiteral("编辑失败")
                                                                           : handled.front() + QStringLiteral("失败");
            EXPECT_EQ(user.asked, fails ? QStringList{QStringLiteral("sys:") + shown} : QStringList());
            if (fails) {
                // The log is not emptied between the cases, so the text is searched for instead of
                // compared whole.
                EXPECT_TRUE(market.GetErrorLog()->Text().contains(shown));
            }
        }
    }
}
