// The card-reader component QVCOMP: parameter texts read into its dictionary, the card read over
// the simulated reader (played on a loopback socket), the vendor driver without its library, and
// the input window.
#include "devices/QVCOM/QVCOMP.h"
#include "devices/QVCOM/Form1.h"
#include "devices/QVCOM/Form4.h"

#include "DeviceTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Hands parameter texts to DeviceDataGetter through ask() and checks the returned code together
// with the result text. TYPE picks the path: 0 gives a fixed text, 1 reads a card, 2 and 4 open
// the input window. Card tests must store a PlayedReader's address in the settings before asking.
// Window tests must queue their action before asking, because ask() does not return until that
// action has closed the window. Failing calls are also checked for the error information they
// leave behind.
const QString kTestText = "这是测试的数据！";
const QVResult kSubscriptError = QVResult(0x800A0009u);

// Creates a new object for each call, so whatever ParamDict() still shows afterwards is held
// outside the object. The result goes straight to the caller's string, which lets a test preset it
// and see whether a failing call wrote to it.
QVResult ask(const QString& text, QString& result) {
    QVCOM::QVCOMP object;
    QString str = text;
    return object.DeviceDataGetter(str, result);
}

TEST(QVCOMPTest, ParameterTextsChooseTheValue) {
    struct Case {
        const char* text;
        QVResult code;
        const char* result;
    };
    // The text is cut at commas, then each piece at "=". "TYPE=0,,X=1" gives three pieces, and the
    // empty middle one fails the call although TYPE was already readable. The result column is
    // compared only for rows that expect S_OK.
    const Case cases[] = {
        {"TYPE=0", S_OK, "这是测试的数据！"},
        {"TYPE=3", S_OK, ""},
        {"TYPE=5", S_OK, ""},
        {"", S_OK, ""},                             // no pieces at all
        {"type=0", S_OK, ""},                       // keys are exact
        {"TYPE= 0", S_OK, ""},                      // so are values
        {"TYPE =0", S_OK, ""},                      // "TYPE " is no key
        {"FOO=1,TYPE=0", S_OK, "这是测试的数据！"}, // unknown keys are ignored
        {"TYPE=0,FOO", S_OK, "这是测试的数据！"},
        {"TYPE=0=5", S_OK, "这是测试的数据！"}, // the text between the first and the second "="
        {"TYPE=0,", kSubscriptError, ""},       // an empty piece
        {"TYPE=0,,X=1", kSubscriptError, ""},
        {"TYPE", kSubscriptError, ""},              // a key without "="
        {"TYPE=0,X=abc", S_OK, "这是测试的数据！"}, // positions matter for the window only
    };
    for (const Case& c : cases) {
        // The preset makes an empty result meaningful: "TYPE=3" must overwrite it with "", and a
        // call that wrote nothing would be caught.
        QString result = "unchanged";
        // Drops what an earlier case left, or a stale error would fail the next row that expects
        // none.
        qvcom::takeErrorInfo();
        EXPECT_EQ(ask(c.text, result), c.code) << c.text;
        if (c.code == S_OK) {
            EXPECT_EQ(result, QString(c.result)) << c.text;
            EXPECT_FALSE(qvcom::takeErrorInfo().has_value()) << c.text;
        } else {
            const std::optional<QVErrorInfo> info = qvcom::takeErrorInfo();
            ASSERT_TRUE(info.has_value()) << c.text;
            EXPECT_EQ(info->description, "下标越界");
            EXPECT_EQ(info->source, "QVCOM.QVCOMP");
            EXPECT_EQ(info->interfaceId, IID__QVCOMP);
        }
    }
    // The dictionary of the latest call stays for the thread.
    QString result;
    // The call before this one had TYPE=0 and X=abc. TYPE now reads empty and X reads 100, so
    // values do not carry over from call to call. MINPASSWORD reads "0" without being given, so it
    // has a default.
    ask("X=100,Y=50,MOVEABLE=0", result);
    const QVCOM::ParamDictionary& dict = QVCOM::QVCOMP::ParamDict();
    EXPECT_EQ(dict.value("X"), "100");
    EXPECT_EQ(dict.value("Y"), "50");
    EXPECT_EQ(dict.value("MOVEABLE"), "0");
    EXPECT_EQ(dict.value("MINPASSWORD"), "0");
    EXPECT_EQ(dict.value("TYPE"), "");
    EXPECT_EQ(dict.size(), 6);
}

TEST(QVCOMPTest, ACardOnTheReaderComesBackAsItsSerialNumber) {
    struct Case {
        int handle;
        unsigned serial;
        int status;
        const char* result;
    };
    // The serial number is read as a signed 32-bit value: 2147483649 - 4294967296 = -2147483647.
    const Case cases[] = {
        {5, 305419896u, 0, "305419896"},
        {5, 2147483649u, 0, "-2147483647"}, // bit 31 set: signed
        {0, 42u, 0, "42"},                  // handle 0 is a reader too
        {5, 7u, 3, ""},                     // a status other than 0
    };
    for (const Case& c : cases) {
        TempSettings settings;
        PlayedReader reader;
        reader.handle = c.handle;
        reader.serial = c.serial;
        reader.status = c.status;
        // Requests 0, 1 and 2 are answered "1 0" and the fourth finds the card, hence the four
        // requests checked below. The row with status 3 also stops at four, so that status ends
        // the read, while status 1 keeps it going.
        reader.cardAfter = 3;
        settings.set("CardReaderAddress", reader.address());
        QString result;
        ASSERT_EQ(ask("TYPE=1", result), S_OK);
        EXPECT_EQ(result, QString(c.result)) << c.serial;
        EXPECT_EQ(reader.cardRequests(), 4);
        const QString h = QString::number(c.handle);
        // Every reader that opened is reset and closed again, handle 0 included.
        EXPECT_EQ(reader.requests(),
                  QStringList({"OPEN", "BEEP " + h + " 20", "CARD " + h + " 1", "RESET " + h + " 10", "CLOSE " + h}));
    }
}

TEST(QVCOMPTest, WithoutAReaderTheErrorTextComesBack) {
    TempSettings settings;
    {
        PlayedReader reader;
        reader.handle = -3;
        settings.set("CardReaderAddress", reader.address());
        QString result;
        ASSERT_EQ(ask("TYPE=1", result), S_OK);
        // A reader that does not open is reported as text with S_OK, the negative handle placed
        // inside it. With no usable handle nothing follows OPEN, not even CLOSE.
        EXPECT_EQ(result, "错误代码：(-3),请尝试重新插拔读卡器！");
        EXPECT_EQ(reader.requests(), QStringList{"OPEN"});
    }
    // Nobody listens on the address any more.
    QString result;
    ASSERT_EQ(ask("TYPE=1", result), S_OK);
    EXPECT_EQ(result, "错误代码：(-1),请尝试重新插拔读卡器！");
}

TEST(QVCOMPTest, TheCardReadWaitsUnlessTheSettingsLimitIt) {
    TempSettings settings;
    PlayedReader reader;
    reader.serial = 99;
    settings.set("CardReaderAddress", reader.address());
    // No limit: the read goes on until the card is laid on the reader a while later.
    reader.cardAfter = -1;
    // Lays the card down from a second thread, since ask() blocks this one. It waits for 20
    // counted requests, so the read has to outlast many empty answers first.
    std::thread laying([&] {
        while (reader.cardRequests() < 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        reader.cardAfter = 0;
    });
    QString result;
    ASSERT_EQ(ask("TYPE=1", result), S_OK);
    laying.join();
    EXPECT_EQ(result, "99");
    EXPECT_GT(reader.cardRequests(), 20);

    // With a limit an empty reader is given up on, and closed.
    PlayedReader empty;
    empty.cardAfter = -1;
    settings.set("CardReaderAddress", empty.address());
    // The limit is in milliseconds. Only the lower bound of the elapsed time is checked, so a slow
    // machine does not fail the test.
    settings.set("CardReadLimit", "300");
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(ask("TYPE=1", result), S_OK);
    EXPECT_EQ(result, "");
    EXPECT_GE(timer.elapsed(), 300);
    // 5 is the handle PlayedReader gives by default; giving up must still close the reader that
    // was opened.
    EXPECT_EQ(empty.requests().last(), "CLOSE 5");
}

TEST(QVCOMPTest, TheVendorDriverWithoutItsLibraryFailsWithErrorInformation) {
    TempSettings settings;
    settings.set("CardReaderDriver", "mwhrf_bj");
    QString result = "unchanged";
    qvcom::takeErrorInfo();
    // Unlike a reader that does not open, a driver whose library cannot be loaded fails the call
    // itself and leaves the result as it was preset.
    EXPECT_EQ(ask("TYPE=1", result), QVResult(0x800A0035u));
    EXPECT_EQ(result, "unchanged");
    const std::optional<QVErrorInfo> info = qvcom::takeErrorInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->description.contains("mwhrf_bj.dll")) << info->description.toStdString();
    EXPECT_EQ(info->source, "QVCOM.QVCOMP");
}

// Works the input window once it is shown.
void onForm1(const std::function<void(QVCOM::Form1*)>& action) {
    // The timer fires only once an event loop runs, which here is the one behind the modal window
    // that ask() opens. The action is captured by value because onForm1 has returned by then.
    QTimer::singleShot(0, [action] {
        QVCOM::Form1* form = nullptr;
        ASSERT_TRUE(waitFor([&] { return (form = qobject_cast<QVCOM::Form1*>(QApplication::activeModalWidget())); }));
        action(form);
    });
}

TEST(QVCOMPTest, TheInputWindowIsPlacedAndGivesTheTypedText) {
    onForm1([](QVCOM::Form1* form) {
        EXPECT_EQ(form->windowTitle(), "密码输入");
        EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(form->pos(), QPoint(100, 50));
        EXPECT_EQ(form->Text1->toPlainText(), QVCOM::Form1::InitialText);
        EXPECT_EQ(form->Text1->toPlainText().size(), 73);
        EXPECT_EQ(form->focusWidget(), form->Text1);
        form->Text1->setPlainText("18 17 | 26");
        QDir().mkpath("screenshots");
        EXPECT_TRUE(form->grab().save("screenshots/QVCOMForm1.png"));
        form->Command2->click(); // 重置 does nothing
        // This click ends the modal window and lets ask() return. The text typed before the click
        // on Command2 must still be there.
        form->Command1->click();
    });
    QString result;
    ASSERT_EQ(ask("TYPE=2,X=100,Y=50", result), S_OK);
    EXPECT_EQ(result, "18 17 | 26");
}

TEST(QVCOMPTest, EnterInTheTextActsAsOkAndZeroPositionsCentre) {
    onForm1([](QVCOM::Form1* form) {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Without X and Y both positions count as zero, which centres the window: 300 wide on a
        // screen of 800, it starts at (800 - 300) / 2 = 250.
        EXPECT_EQ(form->pos(), QPoint((screen.width() - form->width()) / 2, (screen.height() - form->height()) / 2));
        form->Text1->clear();
        QTest::keyClicks(form->Text1, "abc");
        QTest::keyClick(form->Text1, Qt::Key_Escape); // no cancel button: nothing happens
        EXPECT_TRUE(form->isVisible());
        QTest::keyClick(form->Text1, Qt::Key_Return);
    });
    QString result;
    ASSERT_EQ(ask("TYPE=4", result), S_OK);
    EXPECT_EQ(result, "abc");
}

TEST(QVCOMPTest, PositionsThatAreNoNumbersFail) {
    QString result = "unchanged";
    // "TYPE=0,X=abc" succeeds in the first test, so positions are converted only on the way to the
    // window. The call fails before a window is shown, so no action is queued here.
    EXPECT_EQ(ask("TYPE=2,X=abc", result), QVResult(0x800A000Du));
    EXPECT_EQ(result, "unchanged");
}

TEST(QVCOMPTest, WindowsAreRefusedOffTheUserInterfaceThread) {
    for (const char* text : {"TYPE=2", "TYPE=6"}) {
        QVResult code = S_OK;
        std::optional<QVErrorInfo> info;
        // The error information is taken on the thread that made the call. The join must come
        // before code and info are read, as it orders the worker's writes before the checks.
        std::thread worker([&] {
            QString result;
            code = ask(text, result);
            info = qvcom::takeErrorInfo();
        });
        worker.join();
        EXPECT_EQ(code, DISP_E_EXCEPTION) << text;
        EXPECT_TRUE(info.has_value()) << text;
    }
}

TEST(QVCOMPTest, TheToothPositionPageComesFromTheSettingsOnly) {
    TempSettings settings;
    struct Case {
        const char* server;
        const char* address;
    };
    // A server without a scheme gets https, and a colon before a port must not be taken for a
    // scheme. Path, query and fragment give way to the fixed page, while host and port stay. The
    // file and javascript schemes give an empty address.
    const Case cases[] = {
        {"", ""},
        {"teeth.example.cn", "https://teeth.example.cn/yawei.aspx"},
        {"teeth.example.cn:8443/", "https://teeth.example.cn:8443/yawei.aspx"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/yawei.aspx"},
        {"https://teeth.example.cn/other?x=1#y", "https://teeth.example.cn/yawei.aspx"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
    };
    for (const Case& c : cases) {
        settings.set("ToothPositionServer", c.server);
        EXPECT_EQ(QVCOM::Form4::pageAddress().toString(), QString(c.address)) << c.server;
    }
}

} // namespace
