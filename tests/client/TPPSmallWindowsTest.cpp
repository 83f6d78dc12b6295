// The small input and pick windows worked with keys and clicks, their answers checked: line
// input, the prompt for a value, the selection list, the date picker and the barcode overlay.
#include "UserTestWorld.h"

#include "client/base/dialogs/TPPDataTimePicker.h"
#include "client/base/dialogs/TPPLineInputWin.h"
#include "client/base/dialogs/TPPPromptForValue.h"
#include "client/base/dialogs/TPPWinSelection.h"
#include "client/base/formats/TPPBarcodeWin.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The path is relative to the working directory; mkpath also succeeds if the folder exists. A
// failed save is reported, but the test goes on.
void saveScreenshot(QWidget* window, const QString& name) {
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(window->grab().save(QStringLiteral("screenshots/") + name));
}

} // namespace

TEST(TPPSmallWindows, LineInputConfirmsTrimmedAndCancelKeepsTheText) {
    const struct {
        bool confirm;
        // Both rounds type the same keys. Confirming turns the old text plus "  new", Tab, "note "
        // and a line break into the first result: only the ends are trimmed, the blanks inside
        // stay.
        const char* result;
    } cases[] = {{true, "原文  new\tnote"}, {false, "原文"}};
    for (const auto& c : cases) {
        // The window works on this variable by reference, so it holds the answer after the click.
        QString text = QStringLiteral("原文");
        TPPLineInputWin window(nullptr, text, QStringLiteral("备注"));
        window.show();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("备注"));
        window.mm_Text->setFocus();
        // Without the move the keys could go in before the old text instead of after it.
        window.mm_Text->moveCursor(QTextCursor::End);
        // Tab is typed into the text; blanks and the line break at the end are trimmed away.
        QTest::keyClicks(window.mm_Text, QStringLiteral("  new"));
        QTest::keyClick(window.mm_Text, Qt::Key_Tab);
        QTest::keyClicks(window.mm_Text, QStringLiteral("note "));
        // Return only adds a line here; confirming takes the button.
        QTest::keyClick(window.mm_Text, Qt::Key_Return);
        (c.confirm ? window.btn_OK : window.btn_Cancel)->click();
        EXPECT_EQ(text, QString::fromUtf8(c.result)) << c.confirm;
    }
}

TEST(TPPSmallWindows, PromptForValueGivesTheTrimmedValueOrNothing) {
    const struct {
        const char* typed;
        bool confirm;
        const char* result;
    } cases[] = {{"  42 ", true, "42"}, {"42", false, ""}};
    for (const auto& c : cases) {
        QString result = QStringLiteral("old");
        TPPPromptForValue window(nullptr, result);
        // The constructor already empties the variable, so cancelling gives an empty answer and
        // not the old value.
        EXPECT_EQ(result, QString()) << "cleared when made";
        // A combo box that is not editable has no line edit: lineEdit() would return null and the
        // typing below would have no target.
        window.cb_Editor->setEditable(true);
        window.show();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("系统消息"));
        QTest::keyClicks(window.cb_Editor->lineEdit(), QString::fromUtf8(c.typed));
        (c.confirm ? window.btn_OK : window.btn_Cancel)->click();
        EXPECT_EQ(result, QString::fromUtf8(c.result)) << c.typed;
    }
}

// The items come in one string with "~" between them. The first Down lands on 甲, so two reach 乙
// and three reach 丙. Escape after a Down must give an empty result, neither the item reached nor
// "old".
TEST(TPPSmallWindows, SelectionWorksWithTheKeyboardAlsoWhenNotEditable) {
    const struct {
        bool editable;
        QList<int> keys;
        const char* result;
    } cases[] = {
        {false, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "乙"},
        {false, {Qt::Key_Down, Qt::Key_Escape}, ""},
        {true, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, "丙"},
    };
    for (const auto& c : cases) {
        QString result = QStringLiteral("old");
        TPPWinSelection window(nullptr, c.editable, result, QStringLiteral("甲~乙~丙"));
        window.setWindowTitle(QStringLiteral("选择"));
        window.show();
        // The entry line is shown only if free text is allowed; otherwise it is hidden and
        // read-only as well.
        EXPECT_EQ(window.pn_Entry->isVisible(), c.editable);
        EXPECT_EQ(window.ed_Entry->isReadOnly(), !c.editable);
        window.lb_Items->setFocus();
        for (int key : c.keys)
            QTest::keyClick(window.lb_Items, Qt::Key(key));
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(result, QString::fromUtf8(c.result)) << c.keys.size();
    }
    // Esc after a click still answers nothing.
    QString result;
    TPPWinSelection window(nullptr, true, result, QStringLiteral("甲~乙~丙"));
    window.setWindowTitle(QStringLiteral("选择"));
    window.show();
    // visualItemRect answers in viewport coordinates, so the click goes to the viewport and not to
    // the list. The window is shown first so that the items are laid out.
    const QRect second = window.lb_Items->visualItemRect(window.lb_Items->item(1));
    QTest::mouseClick(window.lb_Items->viewport(), Qt::LeftButton, {}, second.center());
    // A click copies the item to the entry line but does not answer yet; the window stays open.
    EXPECT_EQ(window.ed_Entry->text(), QStringLiteral("乙"));
    saveScreenshot(&window, QStringLiteral("WinSelection.png"));
    QTest::keyClick(window.lb_Items, Qt::Key_Escape);
    EXPECT_EQ(result, QString());
}

TEST(TPPSmallWindows, DatePickerAnswersOnlyAPickedDay) {
    TPPDataTimePicker picker(nullptr);
    EXPECT_EQ(picker.MonthCalendar1->selectedDate(), QDate::currentDate());
    // Setting the date from code is not a pick, which is why the close further down still gives an
    // empty answer.
    picker.MonthCalendar1->setSelectedDate(QDate(2024, 2, 29));
    picker.show();
    saveScreenshot(&picker, QStringLiteral("DatePicker.png"));
    // Closed with the close box: nothing picked.
    picker.close();
    EXPECT_EQ(picker.GetDateStr(), QString());
    picker.show();
    // The calendar's day grid is an inner view without a public accessor, so it is searched for
    // among the children. Return pressed there picks the selected day, 29 February, which was kept
    // while the picker was closed.
    auto* view = picker.MonthCalendar1->findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.GetDateStr(), QStringLiteral("2024-02-29"));
}

TEST(TPPSmallWindows, BarcodeOverlayTellsSpecialKeysAndClosesWhenLeft) {
    QWidget owner;
    owner.show();
    TPPBarcodeWin overlay(&owner);
    QStringList told;
    // The handler reads LastKey from the sender, so the overlay must store the key before it
    // calls.
    overlay.OnSpecialKey = [&](TPPBarcodeWin* sender) {
        EXPECT_EQ(sender, &overlay);
        told << QString::number(sender->LastKey, 16);
    };
    overlay.Editor->setText(QStringLiteral("旧码"));
    overlay.show();
    // Showing selects the old text, so the first character typed replaces it.
    EXPECT_EQ(overlay.Editor->selectedText(), QStringLiteral("旧码"));
    const struct {
        int key;
        bool special;
    } keys[] = {{Qt::Key_A, false},   {Qt::Key_1, false},     {Qt::Key_Up, true},
                {Qt::Key_Down, true}, {Qt::Key_Return, true}, {Qt::Key_Escape, true}};
    for (const auto& k : keys) {
        told.clear();
        // Each key is stored with its modifier, special or not; only the special ones reach the
        // handler, once each.
        QTest::keyClick(overlay.Editor, Qt::Key(k.key), Qt::ShiftModifier);
        EXPECT_EQ(overlay.LastKey, k.key);
        EXPECT_EQ(overlay.LastShift, Qt::ShiftModifier);
        EXPECT_EQ(told.size(), k.special ? 1 : 0) << k.key;
    }
    // A and 1 replaced the selected text, and the four special keys added nothing. The letter is
    // small because the simulated key press does not turn Shift into a capital.
    EXPECT_EQ(overlay.Editor->text(), QStringLiteral("a1"));
    overlay.EditorExit();
    EXPECT_FALSE(overlay.isVisible());
}

TEST(TPPSmallWindows, TheSeamsCalendarAnswersThePickedDayOrNothing) {
    WidgetUserInstalled seam;
    for (const bool pick : {true, false}) {
        // pickDate does not return until the picker closes, so the keys are queued beforehand and
        // run inside the picker's own event loop.
        QTimer::singleShot(0, [pick] {
            auto* picker = qobject_cast<TPPDataTimePicker*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only this lambda, not the test.
            ASSERT_NE(picker, nullptr);
            // The day is set in both rounds, so the empty answer after Escape shows that a
            // selected day alone is not an answer.
            picker->MonthCalendar1->setSelectedDate(QDate(2024, 3, 1));
            if (pick) {
                auto* view = picker->MonthCalendar1->findChild<QAbstractItemView*>();
                view->setFocus();
                QTest::keyClick(view, Qt::Key_Return);
            } else {
                QTest::keyClick(picker, Qt::Key_Escape);
            }
        });
        EXPECT_EQ(QVUserInteraction::current().pickDate(), pick ? QStringLiteral("2024-03-01") : QString());
    }
}
