// The weighing dialog against a pseudo-terminal standing in for the indicator's cable: frames of
// the six models decoded into Edit1, the trace, the per-model settings and the port's start and
// stop; the add-in's two methods through the component.
#include "devices/QVAddIn/TPPWeight.h"
#include "devices/QVAddIn/TQVToolsImpl.h"
#include "platform/QVHost.h"

#include "DeviceTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <thread>
#include <vector>

using QVAddIn::TPPWeight;

namespace {

const QString kKey = QStringLiteral("SOFTWARE/Quorvane/WEIGHTDEVICE");

QString setting(const QString& subkey, const QString& name) {
    return QVSettings::read(subkey.isEmpty() ? kKey : kKey + "/" + subkey, name).value_or("<none>");
}

// A hidden box counts as no error, so a test can hide the box and then tell whether the next step
// brings it up again.
QString errorText(const TPPWeight& dialog) {
    return dialog.errorBox() && dialog.errorBox()->isVisible() ? dialog.errorBox()->text() : QString();
}

class TPPWeightTest : public ::testing::Test {
protected:
    // The C locale makes Edit1 show "." as its decimal separator. KdcFrameLength lives outside the
    // dialogs and would carry a part frame from one test into the next, so it goes back to 0. The
    // prefix leads the dialog to the pseudo-terminal: /dev/pts/3 is stored by portNumber as port
    // "4".
    void SetUp() override {
        QLocale::setDefault(QLocale::c());
        QVAddIn::KdcFrameLength = 0;
        settings_.set("SerialDevicePrefix", "/dev/pts/");
    }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // "COMn" of the pseudo-terminal's device end.
    QString portNumber() const { return QString::number(pty_.slaveName().section('/', -1).toInt() + 1); }

    // CURTYPE at the root key names the model, while the port's values lie in a subkey of that
    // model. Call this before constructing a dialog, since the constructor already reads the
    // settings and opens the port. The defaults describe a port that opens; a test passes other
    // values to make it fail.
    void storeModel(const QString& model, const QString& parity = "无奇偶校验", const QString& stop = "1 个停止位",
                    const QString& bits = "8") {
        QVSettings::write(kKey, "CURTYPE", model);
        QVSettings::write(kKey + "/" + model, "PORT", portNumber());
        QVSettings::write(kKey + "/" + model, "BAUD", "9600");
        QVSettings::write(kKey + "/" + model, "PARITY", parity);
        QVSettings::write(kKey + "/" + model, "BYTESIZE", bits);
        QVSettings::write(kKey + "/" + model, "STOPBYTE", stop);
    }

    // Sends one piece and waits until the dialog has read it (each read adds a trace line).
    void feed(TPPWeight& dialog, const QByteArray& piece) {
        // The old trace is taken before sending, so that a quick read is not missed. A changed
        // Memo1 is the only sign of a read here, which is why the tests click Button3 to start the
        // trace before they feed anything. A timeout ends feed alone; the calling test runs on
        // with the failure recorded.
        const QString before = dialog.Memo1->toPlainText();
        pty_.send(piece);
        ASSERT_TRUE(waitFor([&] { return dialog.Memo1->toPlainText() != before; }));
    }

    TempSettings settings_;
    Pty pty_;
};

QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// Every model gets a dialog of its own, and its pieces go in one by one, cut in the middle of
// frames on purpose. Edit1 has to keep the last weight until a later piece yields a new one, so an
// unfinished or refused frame repeats the text before it.
TEST_F(TPPWeightTest, FramesOfEachModelAreDecodedIntoEdit1) {
    struct Piece {
        QByteArray bytes;
        QString shown; // Edit1 after the read
    };
    // A whole frame has 20 bytes: "ST", four characters, the sign, seven for the number and six
    // more. Cutting it after 12 bytes leaves "STabcd-12.34", in the middle of the number, and
    // nothing may be shown until the other eight arrive.
    const QByteArray kdc = QByteArray("ST") + "abcd" + "-" + "12.345 " + "uvwxyz";
    // HT9800 sends its decimal digits two to a byte, lowest byte first, and the second byte sets
    // the scale. In 00 02 45 23 01 the digits read 012345 and scale 2 divides by 10, giving
    // 1234.5. With scale 3, 00 50 00 reads 005000 and is divided by 100, giving 50; with scale 0,
    // 01 00 00 reads 000001 and is multiplied by 10. HT9800-P9 sends the same digits as text:
    // after "2345\n" the character '3' (hex 33) counts as scale 3, so 012345 becomes 123.45.
    const struct {
        QString model;
        std::vector<Piece> pieces;
    } cases[] = {
        {"XK3105A",
         {{"ST", ""},
          {"xx 12.", ""},
          {"34", "12.34"},
          {"56", "12.345"}, // the first six characters only
          {"US", "12.345"},
          {"ab 7.5", "12.345"},
          {"00", "7.5"}}},
        {"XK3102", {{"ST", ""}, {",1x23", ""}, {".456", "123.456"}, {"7890", "123.456"}, {"US", "123.456"}}},
        {"XK3190-A1+",
         {{QByteArray("\x02") + "+012.50abc" + "\x03", "12.5"},
          {QByteArray("\x02") + "-00", "12.5"},
          {"3.25xyz\x03", "-3.25"},
          {QByteArray("\x02") + "ab" + "\x03", "-3.25"}}},
        {"HT9800",
         {{hex("0002452301"), "1234.5"},
          {hex("0003005000"), "50"},
          {hex("0000010000"), "10"},
          {hex("000245"), "4.5"}}}, // the bytes the read did not reach count as 0
        {"HT9800-P9",
         {{QByteArray("\x02\x02") + "AB012345\n", "1234.5"},
          {QByteArray("\x02\x09") + "AB099999\n", "1234.5"}, // status bit 3: nothing this tick
          {QByteArray("\x02\x02") + "AB01", "1234.5"},
          {"2345\n", "123.45"}}}, // scaled by the second byte of this read ('3')
        {"KDC1000",
         {{kdc.left(12), ""},
          {kdc.mid(12), "-12.345"},
          {QByteArray("STabcd   8.5  uvwxyz") + "0123456789", "8.5"}, // the 10 bytes after the frame dropped
          {"STabcd   9.75 uvwxyz", "9.75"},
          {"xxabcd-  1.25 uvwxyz", "9.75"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        storeModel(c.model);
        // The dialog is given this variable's address, so it is declared first and outlives the
        // dialog.
        PCVariant weight;
        TPPWeight dialog(&weight);
        ASSERT_TRUE(dialog.portOpen()) << errorText(dialog).toStdString();
        EXPECT_EQ(dialog.CurrentType, c.model);
        EXPECT_EQ(dialog.Start->text(), "停止");
        dialog.Button3->click();
        for (const Piece& piece : c.pieces) {
            SCOPED_TRACE(piece.bytes.toHex().toStdString());
            feed(dialog, piece.bytes);
            EXPECT_EQ(dialog.Edit1->text(), piece.shown);
        }
        EXPECT_EQ(errorText(dialog), "");
    }
}

// The first piece has 8 bytes and the second 12, together one frame of 20. The inner block
// destroys the first dialog before the second opens the same port, so the 8 bytes can only survive
// outside the dialogs.
TEST_F(TPPWeightTest, APartKdcFrameCarriesOverToTheNextDialog) {
    storeModel("KDC1000");
    {
        PCVariant weight;
        TPPWeight first(&weight);
        first.Button3->click();
        feed(first, "STabcd  ");
        EXPECT_EQ(first.Edit1->text(), "");
    }
    PCVariant weight;
    TPPWeight second(&weight);
    second.Button3->click();
    feed(second, " 21.5 uvwxyz");
    EXPECT_EQ(second.Edit1->text(), "21.5");
}

TEST_F(TPPWeightTest, AFrameWithoutDigitsShowsTheErrorAndTheNextTickGoesOn) {
    storeModel("HT9800");
    PCVariant weight;
    TPPWeight dialog(&weight);
    ASSERT_TRUE(dialog.portOpen());
    dialog.Button3->click();
    // The last three bytes read from the end give 004A00, and "A" is no decimal digit. The error
    // names that text, Edit1 stays empty, and the port stays open so that the good frame after it
    // is still decoded.
    feed(dialog, hex("0002004A00"));
    EXPECT_TRUE(errorText(dialog).contains("004A00")) << errorText(dialog).toStdString();
    EXPECT_EQ(dialog.Edit1->text(), "");
    feed(dialog, hex("0002452301"));
    EXPECT_EQ(dialog.Edit1->text(), "1234.5");
    EXPECT_TRUE(dialog.portOpen());
}

TEST_F(TPPWeightTest, TraceAndSettingsShown) {
    storeModel("XK3190-A1+");
    PCVariant weight;
    TPPWeight dialog(&weight);
    ASSERT_TRUE(dialog.portOpen());
    EXPECT_EQ(dialog.height(), 129);
    dialog.setdevice->click();
    EXPECT_EQ(dialog.setdevice->text(), "隐藏");
    EXPECT_EQ(dialog.height(), 458);
    dialog.Button3->click();
    EXPECT_EQ(dialog.Button3->text(), "停止追踪");
    feed(dialog, QByteArray("\x02") + "+012.50abc" + "\x03");
    feed(dialog, QByteArray("\x02") + "+003.75abc" + "\x03");
    // Each read becomes one line, its bytes in hex and then as text. The control characters 02 and
    // 03 appear in the hex part only.
    EXPECT_EQ(dialog.Memo1->toPlainText(), "02 2B 30 31 32 2E 35 30 61 62 63 03  // +012.50abc\n"
                                           "02 2B 30 30 33 2E 37 35 61 62 63 03  // +003.75abc");
    EXPECT_EQ(dialog.Edit1->text(), "3.75");
    dialog.show();
    QDir().mkpath("screenshots");
    EXPECT_TRUE(dialog.grab().save("screenshots/QVAddInTPPWeight.png"));

    dialog.setdevice->click();
    EXPECT_EQ(dialog.setdevice->text(), "设置");
    EXPECT_EQ(dialog.height(), 129);
}

TEST_F(TPPWeightTest, IncompleteSettingsLeaveThePortClosedAndSaveNothing) {
    {
        PCVariant weight;
        TPPWeight dialog(&weight);
        EXPECT_EQ(errorText(dialog), "设置不完全");
        EXPECT_FALSE(dialog.portOpen());
        EXPECT_EQ(dialog.Start->text(), "启动");
        // The timer's default is stored even though the remaining settings are incomplete and the
        // port stays closed.
        EXPECT_EQ(setting("", "TIMER"), "10");
        EXPECT_EQ(dialog.Timer1->interval(), 10);

        // A model chosen, its port and baud rate missing.
        dialog.cb_Type->setCurrentIndex(dialog.cb_Type->findText("HT9800"));
        // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so
        // the test emits it to have the dialog react to the choice.
        emit dialog.cb_Type->activated(dialog.cb_Type->currentIndex());
        dialog.cb_Parity->setCurrentIndex(0);
        dialog.cb_ByteSize->setEditText("8");
        dialog.cb_StopByte->setCurrentIndex(0);
        // The box is still up from the constructor. Hiding it makes the check below prove that
        // Button5 raised it again.
        dialog.errorBox()->hide();
        dialog.Button5->click();
        EXPECT_EQ(errorText(dialog), "设置不完全");
        // Parity was chosen, yet neither it nor the model is stored: one missing field must keep
        // the whole save from writing, or a half-filled model would be left behind.
        EXPECT_EQ(setting("", "CURTYPE"), "<none>");
        EXPECT_EQ(setting("HT9800", "PARITY"), "<none>");
        EXPECT_FALSE(dialog.portOpen());
    }
    // A stored model whose data bits are missing.
    storeModel("HT9800");
    // A blank is stored here, not an absent value; both have to count as missing.
    QVSettings::write(kKey + "/HT9800", "BYTESIZE", " ");
    PCVariant weight;
    TPPWeight dialog(&weight);
    EXPECT_EQ(errorText(dialog), "设置不完全");
    EXPECT_FALSE(dialog.portOpen());
}

// Empty or blank text is replaced by 10 in the settings as well. Text that is no number or lies
// out of range, such as 0 or 1000, also runs the timer at 10 ms but stays stored as it was; 999 is
// still taken.
TEST_F(TPPWeightTest, TimerSetting) {
    const struct {
        QString stored;
        int interval;
        QString after;
    } cases[] = {
        {"", 10, "10"}, {" ", 10, "10"},      {"250", 250, "250"}, {"999", 999, "999"},
        {"0", 10, "0"}, {"1000", 10, "1000"}, {"x", 10, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        storeModel("XK3102");
        QVSettings::write(kKey, "TIMER", c.stored);
        PCVariant weight;
        TPPWeight dialog(&weight);
        EXPECT_EQ(dialog.Timer1->interval(), c.interval);
        EXPECT_EQ(setting("", "TIMER"), c.after);
        EXPECT_TRUE(dialog.portOpen());
    }
}

TEST_F(TPPWeightTest, SaveStoresTheModelsSettingsAndRestartsThePort) {
    storeModel("XK3105A");
    PCVariant weight;
    TPPWeight dialog(&weight);
    ASSERT_TRUE(dialog.portOpen());

    // Choosing another model shows its settings; the running port stays as it is.
    dialog.cb_Type->setCurrentIndex(dialog.cb_Type->findText("KDC1000"));
    emit dialog.cb_Type->activated(dialog.cb_Type->currentIndex());
    EXPECT_EQ(dialog.ed_Port->text(), "");
    EXPECT_EQ(dialog.cb_Baud->currentIndex(), -1);
    // CurrentType follows the running port, not the selection in cb_Type, so frames go on being
    // decoded for the old model until the new settings are saved.
    EXPECT_EQ(dialog.CurrentType, "XK3105A");
    EXPECT_TRUE(dialog.portOpen());

    // The blanks around the number must be gone from the stored PORT, which is compared with the
    // bare number below.
    dialog.ed_Port->setText(" " + portNumber() + " ");
    dialog.cb_Baud->setCurrentIndex(dialog.cb_Baud->findText("4800"));
    dialog.cb_Parity->setCurrentIndex(dialog.cb_Parity->findText("奇校验"));
    dialog.cb_ByteSize->setEditText("8");
    dialog.cb_StopByte->setCurrentIndex(dialog.cb_StopByte->findText("2 个停止位"));
    dialog.Button5->click();
    EXPECT_EQ(errorText(dialog), "");
    EXPECT_EQ(setting("", "CURTYPE"), "KDC1000");
    EXPECT_EQ(setting("KDC1000", "PORT"), portNumber());
    EXPECT_EQ(setting("KDC1000", "BAUD"), "4800");
    EXPECT_EQ(setting("KDC1000", "PARITY"), "奇校验");
    EXPECT_EQ(setting("KDC1000", "BYTESIZE"), "8");
    EXPECT_EQ(setting("KDC1000", "STOPBYTE"), "2 个停止位");
    // Saving one model leaves the values of the others alone, as each has its own subkey.
    EXPECT_EQ(setting("XK3105A", "BAUD"), "9600");
    EXPECT_TRUE(dialog.portOpen());
    EXPECT_EQ(dialog.CurrentType, "KDC1000");
    dialog.Button3->click();
    // A KDC1000 frame shows that the restarted port really decodes for the new model.
    feed(dialog, "STabcd   4.5  uvwxyz");
    EXPECT_EQ(dialog.Edit1->text(), "4.5");

    // Start stops and starts again, reading the stored settings.
    dialog.Start->click();
    EXPECT_FALSE(dialog.portOpen());
    EXPECT_FALSE(dialog.Timer1->isActive());
    EXPECT_EQ(dialog.Start->text(), "启动");
    dialog.Start->click();
    EXPECT_TRUE(dialog.portOpen());
    EXPECT_TRUE(dialog.Timer1->isActive());
    EXPECT_EQ(dialog.cb_Type->currentText(), "KDC1000");
}

// Whatever the reason for a failure, the dialog must still come up, with an error shown and Start
// offering "启动". Port 60000 stands for /dev/pts/59999, following the shift by one in portNumber.
TEST_F(TPPWeightTest, PortSettingsThatOpenAndThatFail) {
    const struct {
        QString parity;
        QString stop;
        QString bits;
        QString port; // empty: the pseudo-terminal's
        bool opens;
    } cases[] = {
        {"Mark 校验", "1.5个停止位", "8", "", true}, // 1.5 stop bits open with one
        {"奇校验", "2 个停止位", "8", "", true},
        {"无奇偶校验", "1 个停止位", "x", "", false},
        {"无奇偶校验", "1 个停止位", "8", "0", false},
        {"无奇偶校验", "1 个停止位", "8", "60000", false}, // no such device
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.parity + " " + c.stop + " " + c.bits + " " + c.port).toStdString());
        storeModel("XK3102", c.parity, c.stop, c.bits);
        if (!c.port.isEmpty())
            QVSettings::write(kKey + "/XK3102", "PORT", c.port);
        PCVariant weight;
        TPPWeight dialog(&weight);
        EXPECT_EQ(dialog.portOpen(), c.opens);
        EXPECT_EQ(dialog.Start->text(), c.opens ? "停止" : "启动");
        EXPECT_EQ(errorText(dialog).isEmpty(), c.opens) << errorText(dialog).toStdString();
    }
}

// A currency value is a whole number of ten-thousandths: 125000 is 12.5 and 1 is 0.0001. Each text
// is also read back under the same locale and must give the same number.
TEST(QVAddInTextTest, CurrencyTextIsTheShortestDecimalWithTheLocalesSeparator) {
    const struct {
        QLocale locale;
        qint64 raw;
        QString text;
    } cases[] = {
        {QLocale::c(), 125000, "12.5"}, {QLocale::c(), -123450, "-12.345"}, {QLocale::c(), 1, "0.0001"},
        {QLocale::c(), 0, "0"},         {QLocale::c(), 10000000, "1000"},   {QLocale(QLocale::German), 125000, "12,5"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(QVAddIn::currencyText(c.raw), c.text);
        // Starting at -1 shows that the value was written even where the expected result is 0.
        qint64 back = -1;
        EXPECT_TRUE(QVAddIn::textToCurrency(c.text, back));
        EXPECT_EQ(back, c.raw);
    }
    // The German locale of the last case is still the default here, so "." is accepted beside that
    // locale's own ",".
    qint64 raw = 0;
    EXPECT_TRUE(QVAddIn::textToCurrency("+012.50", raw)); // frames keep "." whatever the locale
    EXPECT_EQ(raw, 125000);
    EXPECT_FALSE(QVAddIn::textToCurrency("12.5k", raw));
    EXPECT_FALSE(QVAddIn::textToCurrency("", raw));
    QLocale::setDefault(QLocale::system());
}

// Runs the action on the weighing dialog once GetWeigntValue has shown it.
void onDialog(std::function<void(TPPWeight*)> action) {
    // GetWeigntValue blocks in the dialog's modal loop, so the action has to be queued before that
    // call and runs from inside it. The lambda keeps its own copy of the action because onDialog
    // has returned by then.
    QTimer::singleShot(0, [action] {
        TPPWeight* dialog = nullptr;
        ASSERT_TRUE(waitFor([&] { return (dialog = qobject_cast<TPPWeight*>(QApplication::activeModalWidget())); }));
        action(dialog);
    });
}

// Only a weight other than zero that is accepted with Button1 reaches the caller. A zero weight
// and both ways of closing give empty text, still with result 1, so a caller cannot tell them
// apart by the result.
TEST_F(TPPWeightTest, GetWeigntValueAnswersTheAcceptedWeight) {
    const struct {
        const char* name;
        QByteArray frame; // empty: none sent
        std::function<void(TPPWeight*)> close;
        QString value;
    } cases[] = {
        {"OK with a weight", "\x02+012.50abc\x03", [](TPPWeight* d) { d->Button1->click(); }, "12.5"},
        {"OK with a zero weight", "\x02+000.00abc\x03", [](TPPWeight* d) { d->Button1->click(); }, ""},
        {"Close", "\x02+012.50abc\x03", [](TPPWeight* d) { d->Button2->click(); }, ""},
        {"OK without a weight keeps the dialog open", "",
         [](TPPWeight* d) {
             d->Button1->click();
             EXPECT_TRUE(d->isVisible());
             d->close(); // the close box
         },
         ""},
    };
    storeModel("XK3190-A1+");
    // As an outside program has it: the registered library's object by ProgID.
    ASSERT_EQ(
        qvcom::registerServer(qvcom::libraryPathOf(reinterpret_cast<const void*>(&QVAddIn::TQVToolsImpl::classInfo))),
        S_OK);
    std::unique_ptr<IQVTools> tools = qvcom::createObject<IQVTools>("QVAddIn.QVTools");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        onDialog([&](TPPWeight* dialog) {
            ASSERT_TRUE(dialog->portOpen());
            if (!c.frame.isEmpty()) {
                dialog->Button3->click();
                feed(*dialog, c.frame);
                EXPECT_FALSE(dialog->Edit1->text().isEmpty());
            }
            c.close(dialog);
        });
        // The starting text proves that the call empties the value when no weight is accepted, and
        // does not just leave it alone.
        QString value = "caller's text";
        QString message;
        qint32 result = 0;
        EXPECT_EQ(tools->GetWeigntValue(value, message, result), S_OK);
        EXPECT_EQ(result, 1) << message.toStdString();
        EXPECT_EQ(value, c.value);
    }
}

// The refusal is reported through result -1 and a message, while the call itself answers S_OK and
// leaves the value untouched. E_FAIL as the starting answer shows that the call ran, and join
// makes the locals fit to read.
TEST(QVToolsTest, GetWeigntValueOffTheWindowThreadFails) {
    QVAddIn::TQVToolsImpl tools;
    QString value = "kept";
    QString message;
    qint32 result = 0;
    QVResult answer = E_FAIL;
    std::thread([&] { answer = tools.GetWeigntValue(value, message, result); }).join();
    EXPECT_EQ(answer, S_OK);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(value, "kept");
    EXPECT_FALSE(message.isEmpty());
}

TEST(QVToolsTest, LocalHostNameAndAddress) {
    QVAddIn::TQVToolsImpl tools;
    QString name;
    QString address;
    QString message;
    qint32 result = 0;
    EXPECT_EQ(tools.GetLocalHostNameAndIP(name, address, message, result), S_OK);
    EXPECT_EQ(result, 1) << message.toStdString();
    EXPECT_EQ(name, QVHost::hostName());
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(address).hasMatch()) << address.toStdString();
    EXPECT_EQ(message, "");
}

} // namespace
