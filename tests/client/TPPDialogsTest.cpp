// The client's modal windows behind the user-interaction seam, worked with QTest offscreen:
// message boxes of every button set, line input, the selection list and the system message.
#include "UserTestWorld.h"

#include "client/base/dialogs/TPPLineInputWin.h"
#include "client/base/dialogs/TPPSysMessage.h"
#include "client/base/dialogs/TPPWinSelection.h"
#include "client/base/kernel/PPMarketplace.h"
#include "core/base/PCStringList.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// Works real Qt windows through the calls the client itself makes, and checks both what each
// window shows and what its caller gets back. Those calls block while a modal window is open, so
// the work is handed to onModal first; it runs once the window shows and must end by closing it,
// and then the call returns its answer. Tests of pure construction, such as the message box flags
// and the rewriting of error texts, build the window directly and never run it. The order is the
// same throughout: prepare the profile files, queue the work, make the blocking call, compare the
// answer.
TEST(TPPDialogsTest, EachMessageBoxButtonAnswersItsIdentifier) {
    using SB = QMessageBox::StandardButton;
    const struct {
        int flags;
        int buttons; // how many the box shows
        SB press;
        // The answer follows the Win32 dialog results: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore,
        // 6 Yes, 7 No. The low hex digit of the flags picks the button set, so 0x24 offers the Yes
        // and No of set 4, and 0x131 the OK and Cancel of set 1.
        int id;
    } cases[] = {{0, 1, SB::Ok, 1},     {1, 2, SB::Ok, 1},     {1, 2, SB::Cancel, 2}, {2, 3, SB::Abort, 3},
                 {2, 3, SB::Retry, 4},  {2, 3, SB::Ignore, 5}, {3, 3, SB::Yes, 6},    {3, 3, SB::No, 7},
                 {3, 3, SB::Cancel, 2}, {4, 2, SB::Yes, 6},    {4, 2, SB::No, 7},     {5, 2, SB::Retry, 4},
                 {5, 2, SB::Cancel, 2}, {0x24, 2, SB::No, 7},  {0x131, 2, SB::Ok, 1}};
    WidgetUserInstalled user;
    for (const auto& c : cases) {
        onModal<QMessageBox>([&c](QMessageBox* box) {
            EXPECT_EQ(box->buttons().size(), c.buttons) << c.flags;
            box->button(c.press)->click();
        });
        EXPECT_EQ(user.messageBox(QStringLiteral("继续吗?"), QStringLiteral("系统信息"), c.flags), c.id) << c.flags;
    }
}

// The flags are read digit by digit: the second hex digit picks the icon, the third the default
// button counted from zero. 0x123 is set 3 (Yes, No, Cancel) with the question icon and default
// index 1, hence No; 0x233 has the warning icon and index 2, hence Cancel.
TEST(TPPDialogsTest, MessageBoxFlagsChooseIconAndDefaultButton) {
    const struct {
        int flags;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton defaultButton;
    } cases[] = {{0x10, QMessageBox::Critical, QMessageBox::Ok},
                 {0x23, QMessageBox::Question, QMessageBox::Yes},
                 {0x123, QMessageBox::Question, QMessageBox::No},
                 {0x233, QMessageBox::Warning, QMessageBox::Cancel},
                 {0x41, QMessageBox::Information, QMessageBox::Ok},
                 {0x204, QMessageBox::NoIcon, QMessageBox::Yes}}; // no third button: the first
    for (const auto& c : cases) {
        // The box is only built, not run, so no work is queued for it; the caller owns it and the
        // unique_ptr deletes it.
        std::unique_ptr<QMessageBox> box(TPPUserInteraction::MakeMessageBox(QStringLiteral("x"), QString(), c.flags));
        EXPECT_EQ(box->icon(), c.icon) << c.flags;
        // defaultButton() gives the push button itself; standardButton() maps it back to the enum
        // the table holds.
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.defaultButton) << c.flags;
    }
    // The text is shown as it stands, never read as markup.
    std::unique_ptr<QMessageBox> box(TPPUserInteraction::MakeMessageBox(QStringLiteral("<b>x</b>"), QString(), 0));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
}

TEST(TPPDialogsTest, MessageBoxOfTheMarketplaceShowsTranslatedTexts) {
    TestProfile profile;
    copyPresentationFiles(profile);
    TestMarketplace market; // its MessageBoxA is scripted; the base one is asked here
    ASSERT_EQ(market.Load(), 1);
    market.setLanguage(QStringLiteral("en"));
    WidgetUserInstalled user;
    onModal<QMessageBox>(
        [](QMessageBox* box) {
            // The caller passes no title. The one the window gets appears in the language set
            // above, while this message text comes through unchanged.
            EXPECT_EQ(box->windowTitle(), QStringLiteral("System"));
            EXPECT_EQ(box->text(), QStringLiteral("保存修改吗?"));
            box->button(QMessageBox::No)->click();
        },
        QStringLiteral("MessageBoxYesNoCancel.png"));
    // The qualified name switches off virtual dispatch; a plain market.MessageBoxA would run the
    // scripted override and open no window. 0x23 is Yes, No, Cancel with the question icon, and No
    // answers 7.
    EXPECT_EQ(market.PPMarketplace::MessageBoxA(QStringLiteral("保存修改吗?"), 0x23), 7);
}

TEST(TPPDialogsTest, LineInputTakesTheTrimmedTextOrKeepsTheOld) {
    TestProfile profile;
    TestMarketplace market;
    WidgetUserInstalled user;
    QString text = QStringLiteral("  原来的文字 ");
    onModal<TPPLineInputWin>(
        [](TPPLineInputWin* w) {
            EXPECT_EQ(w->windowTitle(), QStringLiteral("输入备注"));
            // The old text arrives with its blanks; trimming happens on the way out, after OK.
            EXPECT_EQ(w->mm_Text->toPlainText(), QStringLiteral("  原来的文字 "));
            w->mm_Text->setPlainText(QStringLiteral("  第一行\n第二行  "));
            w->btn_OK->click();
        },
        QStringLiteral("LineInput.png"));
    // The text goes in as the start value and comes back through the same variable. Outer blanks
    // are dropped, the line break inside stays.
    market.GetLineInput(QStringLiteral("输入备注"), text);
    EXPECT_EQ(text, QStringLiteral("第一行\n第二行"));

    text = QStringLiteral("  不变 ");
    onModal<TPPLineInputWin>([](TPPLineInputWin* w) {
        w->mm_Text->setPlainText(QStringLiteral("丢弃"));
        w->btn_Cancel->click();
    });
    market.GetLineInput(QStringLiteral("输入备注"), text);
    // After Cancel even the old blanks survive: the variable is left untouched, not trimmed.
    EXPECT_EQ(text, QStringLiteral("  不变 "));
}

TEST(TPPDialogsTest, SelectionAnswersByButtonKeyOrDoubleClick) {
    TestProfile profile;
    TestMarketplace market;
    WidgetUserInstalled user;
    using Action = std::function<void(TPPWinSelection*)>;
    // Clicks go to the viewport because a list widget takes its mouse events there, and
    // visualItemRect answers in viewport coordinates.
    const auto clickItem = [](TPPWinSelection* w, int row) {
        QListWidgetItem* item = w->lb_Items->item(row);
        const QPoint at = w->lb_Items->visualItemRect(item).center();
        QTest::mouseClick(w->lb_Items->viewport(), Qt::LeftButton, {}, at);
    };
    const struct {
        const char* name;
        bool freeEntry;
        Action action;
        const char* answer;
    } cases[] = {
        {"click and OK", false,
         [&](TPPWinSelection* w) {
             clickItem(w, 1);
             w->btn_OK->click();
         },
         "乙"},
        {"click and Enter", false,
         [&](TPPWinSelection* w) {
             clickItem(w, 2);
             QTest::keyClick(w->lb_Items, Qt::Key_Return);
         },
         "丙"},
        {"double-click", false,
         [](TPPWinSelection* w) {
             QListWidgetItem* item = w->lb_Items->item(0);
             const QPoint at = w->lb_Items->visualItemRect(item).center();
             // A double-click arrives as a click followed by the double-click event.
             QTest::mouseClick(w->lb_Items->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(w->lb_Items->viewport(), Qt::LeftButton, {}, at);
         },
         "甲"},
        {"click and Cancel", false,
         [&](TPPWinSelection* w) {
             clickItem(w, 1);
             // An item is already chosen here, yet cancelling must answer an empty string, not
             // that item.
             w->btn_Cancel->click();
         },
         ""},
        {"click and Escape", false,
         [&](TPPWinSelection* w) {
             clickItem(w, 1);
             QTest::keyClick(w, Qt::Key_Escape);
         },
         ""},
        {"typed", true,
         [](TPPWinSelection* w) {
             EXPECT_TRUE(w->pn_Entry->isVisible());
             EXPECT_FALSE(w->ed_Entry->isReadOnly());
             // No list item is clicked, so the answer can come only from the entry line.
             QTest::keyClicks(w->ed_Entry, QStringLiteral("D-4"));
             w->btn_OK->click();
         },
         "D-4"},
    };
    for (const auto& c : cases) {
        const Action action = c.action;
        const bool freeEntry = c.freeEntry;
        onModal<TPPWinSelection>(
            [action, freeEntry](TPPWinSelection* w) {
                EXPECT_EQ(w->windowTitle(), QStringLiteral("选择"));
                EXPECT_EQ(w->lb_Items->count(), 3);
                // Only the fixed list is checked here; the free-entry case checks in its own
                // action that the panel is visible.
                if (!freeEntry) {
                    EXPECT_FALSE(w->pn_Entry->isVisible());
                }
                action(w);
            },
            freeEntry ? QStringLiteral("SelectionFreeEntry.png") : QString());
        EXPECT_EQ(market.PromptForSelect(QStringLiteral("选择"), QStringLiteral("甲~乙~丙"), c.freeEntry),
                  QString::fromUtf8(c.answer))
            << c.name;
    }
}

TEST(TPPDialogsTest, SelectionOfNamedValuesAnswersTheName) {
    TestProfile profile;
    TestMarketplace market;
    WidgetUserInstalled user;
    // Splits at the tilde into two name=value entries. The window lists the values x and y, and
    // the answer is the name, so choosing y gives B.
    PCStringList list(QStringLiteral("A=x~B=y"), QStringLiteral("~"));
    onModal<TPPWinSelection>(
        [](TPPWinSelection* w) {
            ASSERT_EQ(w->lb_Items->count(), 2);
            EXPECT_EQ(w->lb_Items->item(1)->text(), QStringLiteral("y"));
            w->lb_Items->setCurrentRow(1);
            // setCurrentRow moves the selection without a mouse click, so the click signal is
            // emitted by hand.
            emit w->lb_Items->itemClicked(w->lb_Items->item(1));
            w->btn_OK->click();
        },
        QStringLiteral("Selection.png"));
    EXPECT_EQ(market.PromptForSelect(QStringLiteral("选择"), &list, false), QStringLiteral("B"));
    onModal<TPPWinSelection>([](TPPWinSelection* w) { w->btn_Cancel->click(); });
    EXPECT_EQ(market.PromptForSelect(QStringLiteral("选择"), &list, false), QString());
}

TEST(TPPDialogsTest, SystemMessageRewritesWithTheReplacementFile) {
    TestProfile profile;
    profile.writeHomeFile(QStringLiteral("errorMessage.ini"),
                          QStringLiteral("violates unique constraint=记录重复\nno such table=数据表不存在\n"));
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"ERROR: violates unique constraint \"pk\"", "ERROR: 记录重复 \"pk\""},
        {"第一行\n第二行", "第一行\r\n第二行"},
        {"no such table\r\nA\nB", "数据表不存在\r\nA\nB"}, // a carriage return anywhere: line feeds stay
        {"<b>粗体</b>", "<b>粗体</b>"},
    };
    for (const auto& c : cases) {
        // The replacement file applies to exceptions only. The same message given as a plain
        // string, below, keeps its wording and its line feeds.
        TPPSysMessage window(nullptr, Exception(QString::fromUtf8(c.message)));
        EXPECT_EQ(window.Message(), QString::fromUtf8(c.shown)) << c.message;
        EXPECT_EQ(window.windowTitle(), QStringLiteral("系统信息"));
        // A plain text is shown as it is given.
        TPPSysMessage plain(nullptr, QString::fromUtf8(c.message));
        EXPECT_EQ(plain.Message(), QString::fromUtf8(c.message)) << c.message;
    }
    TestMarketplace market;
    WidgetUserInstalled user;
    Exception error(QStringLiteral("保存失败:\nviolates unique constraint"));
    onModal<TPPSysMessage>(
        [](TPPSysMessage* w) {
            // Both rewritings meet in one message: the lone line feed becomes a carriage return
            // and line feed, and the constraint text becomes its replacement.
            EXPECT_EQ(w->Message(), QStringLiteral("保存失败:\r\n记录重复"));
            w->btn_OK->click();
        },
        QStringLiteral("SysMessage.png"));
    market.ShowSysMessage(error);
    // A name listed twice is replaced everywhere by its first line's value; a value holding a
    // later name is rewritten again.
    profile.writeHomeFile(QStringLiteral("errorMessage.ini"), QStringLiteral("甲=乙丙\n丙=丁\n甲=戊\n"));
    // The new file counts for this window although earlier ones used the old content. 甲和甲 becomes
    // 乙丙和乙丙 by the first line, then 乙丁和乙丁 by the second; 戊 from the third line never appears.
    TPPSysMessage twice(nullptr, Exception(QStringLiteral("甲和甲")));
    EXPECT_EQ(twice.Message(), QStringLiteral("乙丁和乙丁"));
}
