// The older card-reader component qvkrdc: readings by number, its input window that only 确定
// ends, closepro closing its own window by title and no other, and its card read.
#include "devices/QVKRD/qvkrdc.h"
#include "devices/QVKRD/Form1.h"

#include "DeviceTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Each reading uses a new component, so no test can depend on what an earlier object kept.
QVResult ask(qint16 i, QString& result) {
    QVKRD::qvkrdc object;
    return object.DeviceDataGetter(i, result);
}

void onForm1(const std::function<void(QVKRD::Form1*)>& action) {
    // Queue this before ask: reading 4 blocks in the window's modal loop, and the action runs from
    // within that loop.
    QTimer::singleShot(0, [action] {
        QVKRD::Form1* form = nullptr;
        ASSERT_TRUE(waitFor([&] { return (form = qobject_cast<QVKRD::Form1*>(QApplication::activeModalWidget())); }));
        action(form);
    });
}

TEST(qvkrdcTest, NumbersChooseTheValue) {
    struct Case {
        qint16 i;
        const char* result;
    };
    // A number without a value is no error: it answers S_OK and overwrites the result with empty
    // text. Readings 1 and 4 have tests of their own below, as they need a reader and a window.
    const Case cases[] = {{2, "这是测试的数据！"}, {3, ""}, {0, ""}, {-1, ""}, {6, ""}};
    for (const Case& c : cases) {
        QString result = "unchanged";
        EXPECT_EQ(ask(c.i, result), S_OK);
        EXPECT_EQ(result, QString(c.result)) << c.i;
    }
}

TEST(qvkrdcTest, TheInputWindowEndsOnlyWithOk) {
    onForm1([](QVKRD::Form1* form) {
        EXPECT_EQ(form->windowTitle(), "密码输入");
        EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(form->close()); // no close box, no Alt+F4
        QTest::keyClick(form->Text1, Qt::Key_Escape);
        EXPECT_TRUE(form->isVisible());
        QTest::keyClicks(form->Text1, "wrong");
        form->Command2->click(); // 重置 empties the text
        EXPECT_EQ(form->Text1->text(), "");
        QTest::keyClicks(form->Text1, "4711");
        form->Command1->click();
    });
    QString result;
    ASSERT_EQ(ask(4, result), S_OK);
    EXPECT_EQ(result, "4711");

    // Return in the text field confirms just as Command1 does.
    onForm1([](QVKRD::Form1* form) {
        QTest::keyClicks(form->Text1, "enter");
        QTest::keyClick(form->Text1, Qt::Key_Return);
    });
    ASSERT_EQ(ask(4, result), S_OK);
    EXPECT_EQ(result, "enter");
}

TEST(qvkrdcTest, CloseproClosesOnlyItsOwnWindowOfThatTitle) {
    // Another window of the same title, not the component's.
    QWidget stranger;
    stranger.setWindowTitle("密码输入");
    stranger.show();
    onForm1([&](QVKRD::Form1* form) {
        QVKRD::qvkrdc other;
        // The starting 1 shows that closepro empties the answer.
        PCVariant answer = PCVariant(1);
        QString title = "另一个窗口";
        EXPECT_EQ(other.closepro(title, answer), S_OK);
        EXPECT_TRUE(answer.isEmpty());
        // Gives a close that was wrongly queued the time to take effect before the window is
        // checked.
        QTest::qWait(50);
        EXPECT_TRUE(form->isVisible());
        // With this text in the field, the empty result below proves that closing drops what was
        // typed.
        QTest::keyClicks(form->Text1, "typed");
        title = "密码输入";
        EXPECT_EQ(other.closepro(title, answer), S_OK);
    });
    QString result = "unchanged";
    ASSERT_EQ(ask(4, result), S_OK);
    // The window was closed, not confirmed: what a fresh window holds.
    EXPECT_EQ(result, "");
    EXPECT_TRUE(stranger.isVisible());
    EXPECT_TRUE(QVKRD::Form1::openWindows().isEmpty());
}

TEST(qvkrdcTest, ReadsACardOnTheReader) {
    TempSettings settings;
    PlayedReader reader;
    // The serial is 2^31 + 1, one more than 2^31 and so too large for a signed 32-bit number. It
    // wraps by 2^32: 2147483649 - 4294967296 = -2147483647, the value expected as text and in
    // CardSerial.
    reader.serial = 2147483649u;
    reader.cardAfter = 2;
    settings.set("CardReaderAddress", reader.address());
    QVKRD::qvkrdc object;
    QString result;
    ASSERT_EQ(object.qvReadCard(result), S_OK);
    EXPECT_EQ(result, "-2147483647");
    EXPECT_EQ(object.CardSerial, -2147483647);
    EXPECT_EQ(object.CardMode, 1);
    reader.cardAfter = 0;
    reader.serial = 12;
    // Reading 1 goes to the card reader too and must give the same kind of text as qvReadCard.
    qint16 one = 1;
    ASSERT_EQ(object.DeviceDataGetter(one, result), S_OK);
    EXPECT_EQ(result, "12");
    // The last request must be the close, so that a reading does not leave the reader open.
    EXPECT_EQ(reader.requests().last(), "CLOSE 5");

    settings.set("CardReaderDriver", "MWHRF_BJ");
    // Takes away error information left by earlier calls, so that what is examined below comes
    // from the failing read.
    qvcom::takeErrorInfo();
    EXPECT_EQ(object.qvReadCard(result), QVResult(0x800A0035u));
    const std::optional<QVErrorInfo> info = qvcom::takeErrorInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->source, "QVKRD.qvkrdc");
    EXPECT_EQ(info->interfaceId, IID__qvkrdc);
}

} // namespace
