/*
 * Sends simulated keys through PCToolsGui and records what reaches the window that has the focus.
 * The keys are queued, so a test first sends, then lets the event loop run and compares the
 * recorded strokes in order. The tables between virtual key codes and Qt keys are checked
 * directly, without a window. The last test counts key events in the whole application to show
 * that none appear when nothing has the focus.
 */
#include "core/gui/PCToolsGui.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The parts of a key event that the tests compare, copied out because the event itself does not
// outlive its handler.
struct Stroke {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool operator==(const Stroke& o) const {
        return type == o.type && key == o.key && modifiers == o.modifiers && text == o.text;
    }
};

// Found by GoogleTest when a comparison fails, so the message shows readable strokes. The key is
// printed in hex and the stream is set back to decimal for the modifiers.
std::ostream& operator<<(std::ostream& os, const Stroke& s) {
    return os << (s.type == QEvent::KeyPress ? "press " : "release ") << std::hex << s.key << std::dec << " mod "
              << int(s.modifiers) << " '" << s.text.toStdString() << "'";
}

// Writes down presses and releases in the order they arrive. The text is kept as well, since a
// character without a key of its own can only be told by it.
class KeyRecorder : public QWindow {
public:
    QList<Stroke> strokes;

protected:
    void keyPressEvent(QKeyEvent* e) override { strokes.append({e->type(), e->key(), e->modifiers(), e->text()}); }
    void keyReleaseEvent(QKeyEvent* e) override { strokes.append({e->type(), e->key(), e->modifiers(), e->text()}); }
};

class PCToolsKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(100, 100);
        window.show();
        window.requestActivate();
        QElapsedTimer t;
        t.start();
        // Activation is asynchronous, so events are processed until the window has the focus, for
        // at most two seconds. Without the focus the strokes would not reach the recorder, and the
        // assertion below stops the test.
        while (QGuiApplication::focusWindow() != &window && t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(QGuiApplication::focusObject(), &window);
    }
    // Delivers the queued events, then hands over the strokes and empties the list, so each case
    // in a loop sees only its own.
    QList<Stroke> flush() {
        QCoreApplication::processEvents();
        QList<Stroke> s = window.strokes;
        window.strokes.clear();
        return s;
    }
    KeyRecorder window;
};

constexpr auto P = QEvent::KeyPress;
constexpr auto R = QEvent::KeyRelease;

TEST_F(PCToolsKeysTest, EnterReachesTheFocusAfterTheCallerReturns) {
    PCToolsGui::SendVKey(13);
    EXPECT_TRUE(window.strokes.isEmpty()); // queued like typed input
    const QList<Stroke> expected = {{P, Qt::Key_Return, Qt::NoModifier, "\r"},
                                    {R, Qt::Key_Return, Qt::NoModifier, "\r"}};
    EXPECT_EQ(flush(), expected);
}

// Delete and F1 type no text, so theirs is empty. Code 0x62 gives the plain digit 2, the same key
// as the digit row and without a keypad modifier.
TEST_F(PCToolsKeysTest, VirtualKeys) {
    struct Case {
        int vk;
        int key;
        QString text;
    } cases[] = {{0x41, Qt::Key_A, "a"},     {0x35, Qt::Key_5, "5"}, {0x09, Qt::Key_Tab, "\t"},
                 {0x2E, Qt::Key_Delete, ""}, {0x70, Qt::Key_F1, ""}, {0x62, Qt::Key_2, "2"}};
    for (const Case& c : cases) {
        PCToolsGui::SendVKey(c.vk);
        const QList<Stroke> expected = {{P, c.key, Qt::NoModifier, c.text}, {R, c.key, Qt::NoModifier, c.text}};
        EXPECT_EQ(flush(), expected) << c.vk;
    }
}

TEST_F(PCToolsKeysTest, ControlVPastes) {
    PCToolsGui::SendVKeyCtrlKey(86);
    // The press of Control already carries its own modifier, while its release no longer does. V
    // lies between the two and has no text.
    const QList<Stroke> expected = {{P, Qt::Key_Control, Qt::ControlModifier, ""},
                                    {P, Qt::Key_V, Qt::ControlModifier, ""},
                                    {R, Qt::Key_V, Qt::ControlModifier, ""},
                                    {R, Qt::Key_Control, Qt::NoModifier, ""}};
    const QList<Stroke> got = flush();
    EXPECT_EQ(got, expected);
    // The size is asserted before got[1] is read. The V press is then rebuilt as an event to show
    // that Qt itself takes it for the paste shortcut.
    ASSERT_EQ(got.size(), 4);
    QKeyEvent paste(QEvent::KeyPress, got[1].key, got[1].modifiers);
    EXPECT_TRUE(paste.matches(QKeySequence::Paste));
}

TEST_F(PCToolsKeysTest, Characters) {
    // The capital Q carries the Shift modifier, but no separate Shift stroke is sent. The Chinese
    // character has no Qt key, so it arrives as Key_unknown and only its text identifies it.
    struct Case {
        QChar c;
        int key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{'a', Qt::Key_A, Qt::NoModifier},
                 {'Q', Qt::Key_Q, Qt::ShiftModifier},
                 {'7', Qt::Key_7, Qt::NoModifier},
                 {'-', Qt::Key_Minus, Qt::NoModifier},
                 {QChar(0x4E2D), Qt::Key_unknown, Qt::NoModifier}};
    for (const Case& c : cases) {
        PCToolsGui::SendChar(c.c);
        const QList<Stroke> expected = {{P, c.key, c.modifiers, QString(c.c)}, {R, c.key, c.modifiers, QString(c.c)}};
        EXPECT_EQ(flush(), expected);
    }
}

TEST(PCToolsKeysTableTest, OneTableServesBothWays) {
    // code, key, and whether the key reads back as the same code
    struct Case {
        int vk;
        int key;
        // False where the way back cannot give the same code. Codes 0x35 and 0x65 both lead to
        // Key_5, so 0x65 is lost on return, and 0x07 has no key at all.
        bool back;
    } cases[] = {{0x0D, Qt::Key_Return, true},  {0x41, Qt::Key_A, true},      {0x5A, Qt::Key_Z, true},
                 {0x30, Qt::Key_0, true},       {0x65, Qt::Key_5, false},     {0x70, Qt::Key_F1, true},
                 {0x87, Qt::Key_F24, true},     {0x2D, Qt::Key_Insert, true}, {0x2E, Qt::Key_Delete, true},
                 {0x26, Qt::Key_Up, true},      {0x28, Qt::Key_Down, true},   {0x6F, Qt::Key_Slash, true},
                 {0x07, Qt::Key_unknown, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(PCToolsGui::QtKeyOfVirtualKey(c.vk), c.key) << c.vk;
        if (c.back) {
            EXPECT_EQ(PCToolsGui::VirtualKeyOfQtKey(c.key), c.vk) << c.vk;
        }
    }
    // Keys that type the code of another key, and keys without a code.
    EXPECT_EQ(PCToolsGui::VirtualKeyOfQtKey(Qt::Key_Enter), 0x0D);
    // Backtab is the key Qt reports for Shift with Tab, so it shares the code of Tab.
    EXPECT_EQ(PCToolsGui::VirtualKeyOfQtKey(Qt::Key_Backtab), 0x09);
    // Zero is the answer for a key without a code.
    EXPECT_EQ(PCToolsGui::VirtualKeyOfQtKey(Qt::Key_unknown), 0);
    EXPECT_EQ(PCToolsGui::VirtualKeyOfQtKey(Qt::Key_Launch0), 0);
}

// Counts every key event the application delivers, to whatever object.
class KeyEventCounter : public QObject {
public:
    int count = 0;

protected:
    // Only counts. The base class returns false, so each event goes on to its receiver as usual.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
            ++count;
        return QObject::eventFilter(watched, e);
    }
};

TEST(PCToolsKeysNoFocusTest, WithoutFocusNoKeyEventIsDelivered) {
    // A window left focused would receive the keys and make the count meaningless, so the test is
    // skipped then.
    if (QGuiApplication::focusObject())
        GTEST_SKIP() << "a window still has the focus";
    KeyEventCounter counter;
    // A filter on the application object sees events before their receivers do, whichever object
    // they are for.
    qApp->installEventFilter(&counter);
    PCToolsGui::SendVKey(13);
    PCToolsGui::SendVKeyCtrlKey(86);
    PCToolsGui::SendChar(QChar('a'));
    // The queue is emptied before the count is read. Otherwise a key still waiting in it would be
    // missed and the test would pass wrongly.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.count, 0);
}

} // namespace
