/*
 * Runs a dialog that polls a weighing indicator on a serial port and hands the accepted weight
 * back through the caller's PCVariant. The constructor builds the form and then starts the device
 * from the stored settings. On each timer tick the bytes read go through decode, which follows the
 * frame format of the model in CurrentType, and the value is shown in Edit1 as a number with up to
 * four decimals. A frame may span several ticks, so unfinished ones wait in FrameText or KdcFrame.
 * Exceptions from the button and timer handlers end in one error window, and closing the dialog
 * stops port and timer.
 */
#include "devices/QVAddIn/TPPWeight.h"

#include "devices/QVPCDelBase/QVDeviceLog.h"
#include "devices/QVPCDelBase/QVSerialPort.h"
#include "platform/QVSettings.h"
#include "platform/QVText.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <cstring>

namespace QVAddIn {

// Bytes of a KDC1000 frame gathered by decode over several reads. They live outside the class, so
// an unfinished frame carries over between reads and also between dialogs.
unsigned char KdcFrame[20] = {};
int KdcFrameLength = 0;

namespace {

const QString kKey = QStringLiteral("SOFTWARE/Quorvane/WEIGHTDEVICE");
constexpr int kReadSize = 8192;
// Bytes at fixed positions that a read did not reach count as 0 up to here.
constexpr int kClearedBytes = 20;
constexpr int kWidth = 542;
// The form's heights count its frame, which took 42 pixels of the 171 at design; Qt sizes the
// client area.
constexpr int kFrame = 42;
// Without the frame this leaves 129 pixels, exactly kSettingsTop, so the settings panel below is
// cut off. Expanded, 500 - 42 = 458 pixels hold the 233 of Panel1 and 225 for the trace memo.
constexpr int kCollapsedHeight = 171;
constexpr int kExpandedHeight = 500;
constexpr int kSettingsTop = 129;
constexpr int kSettingsHeight = 104;

// The caption of the Start button while the port is closed. StartClick compares the button's text
// with it to decide between starting and stopping, so both must come from here.
QString stopped() {
    return QStringLiteral("启动");
}

// The cast to uchar keeps bytes from 0x80 up at U+0080 to U+00FF; a signed char would be widened
// to a wrong code.
QChar byteChar(char c) {
    return QChar(uchar(c));
}

// An integer text as the settings hold it; raises when it is none.
int integerOf(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("“%1”不是有效的整数").arg(text));
    return value;
}

// A decimal text as a number; raises when it is none.
double numberOf(const QString& text) {
    double value = 0;
    if (!qv::strToFloat(text, value) || !std::isfinite(value))
        throw Exception(QStringLiteral("“%1”不是有效的数字").arg(text));
    return value;
}

// x times 10 to the power (1 - (status AND 7)), the shortest decimal text.
QString scaled(double x, char status) {
    const int exponent = 1 - (uchar(status) & 7);
    // A status whose low bits are 3 gives the exponent -2, so 12345 becomes 123.45. Dividing by
    // the whole factor 100 rounds once, whereas multiplying by 0.01 would bring in the error of
    // 0.01 itself.
    const double factor = std::pow(10.0, std::abs(exponent));
    return qv::floatToStr(exponent >= 0 ? x * factor : x / factor);
}

// A text that is not in the list gives index -1, which clears the choice. settingsComplete then
// sees an empty text and refuses to go on.
void selectItem(QComboBox* box, const QString& text) {
    box->setCurrentIndex(box->findText(text, Qt::MatchFixedString)); // without regard to case
}

QPushButton* button(const QString& name, const QString& caption, QWidget* parent, int x, int y) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(x, y, 80, 28);
    return b;
}

QLabel* label(const QString& name, const QString& caption, QWidget* parent, int x, int y) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setGeometry(x, y, 60, 24);
    return l;
}

QComboBox* comboBox(const QString& name, const QStringList& items, bool editable, QWidget* parent, int x, int y,
                    int width) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(editable);
    box->addItems(items);
    box->setGeometry(x, y, width, 24);
    return box;
}

} // namespace

// raw counts ten-thousandths: 125000 gives "12.5" and -500 gives "-0.05", with the decimal point
// of the current locale.
QString currencyText(qint64 raw) {
    const bool negative = raw < 0;
    // Negating in unsigned arithmetic also works for the lowest qint64, whose positive counterpart
    // does not fit a qint64.
    const quint64 magnitude = negative ? quint64(0) - quint64(raw) : quint64(raw);
    QString text = QString::number(magnitude / 10000);
    // The padding to four digits keeps leading zeros: a remainder of 500 is "0500" and ends as
    // "05", not "5".
    QString fraction = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLocale().decimalPoint() + fraction;
    return negative ? QLatin1Char('-') + text : text;
}

// Reads back what currencyText writes, and also text with a plain point in a locale that uses a
// comma. On false, raw is left as it was.
bool textToCurrency(const QString& text, qint64& raw) {
    QString plain = text.trimmed();
    const QString separator = QLocale().decimalPoint();
    if (separator != QLatin1String("."))
        plain.replace(separator, QLatin1String("."));
    double value = 0;
    // Currency holds about 9.2e14; beyond that the text is no currency value.
    if (!qv::strToFloat(plain, value) || !std::isfinite(value) || std::fabs(value) >= 9.2e14)
        return false;
    // At the limit, 9.2e14 times 10000 is 9.2e18, still below the qint64 maximum of about 9.22e18.
    // Further decimals are rounded: 12.34567 becomes 123457.
    raw = qint64(std::llround(value * 10000.0));
    return true;
}

// weightValue is kept and written through until the dialog closes, so the caller's variant has to
// live that long. A device that fails to start is reported inside handled, so the dialog still
// opens and its settings can be corrected.
TPPWeight::TPPWeight(PCVariant* weightValue, QWidget* owner)
    : QDialog(owner), WeightValue(weightValue), port_(std::make_unique<QVSerialPort>()) {
    buildForm();
    handled([this] { FormCreate(); });
}

TPPWeight::~TPPWeight() = default;

void TPPWeight::buildForm() {
    setObjectName(QStringLiteral("PPWeight"));
    setWindowTitle(QStringLiteral("称重"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, kWidth, kSettingsTop + kSettingsHeight);

    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont big = Edit1->font();
    big.setPointSize(30);
    big.setBold(true);
    Edit1->setFont(big);
    Edit1->setGeometry(8, 8, 346, 72);

    Button1 = button(QStringLiteral("Button1"), QStringLiteral("确定(&O)"), Panel1, 362, 8);
    Button1->setDefault(true);
    Button2 = button(QStringLiteral("Button2"), QStringLiteral("关闭(&C)"), Panel1, 450, 8);
    // Must begin with the stopped caption: FormCreate calls StartClick, which starts the device
    // only when it finds this text.
    Start = button(QStringLiteral("Start"), stopped(), Panel1, 362, 52);
    setdevice = button(QStringLiteral("setdevice"), QStringLiteral("设置"), Panel1, 450, 52);
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("3.0"), Panel1, 8, 96);

    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(0, kSettingsTop, kWidth, kSettingsHeight);
    Label1 = label(QStringLiteral("Label1"), QStringLiteral("磅秤型号"), Panel2, 8, 8);
    cb_Type = comboBox(QStringLiteral("cb_Type"),
                       {QStringLiteral("XK3105A"), QStringLiteral("XK3190-A1+"), QStringLiteral("HT9800"),
                        QStringLiteral("XK3102"), QStringLiteral("KDC1000"), QStringLiteral("HT9800-P9")},
                       false, Panel2, 70, 8, 110);
    Label3 = label(QStringLiteral("Label3"), QStringLiteral("端口"), Panel2, 192, 8);
    ed_Port = new QLineEdit(QStringLiteral("1"), Panel2);
    ed_Port->setObjectName(QStringLiteral("ed_Port"));
    ed_Port->setGeometry(236, 8, 60, 24);
    Label4 = label(QStringLiteral("Label4"), QStringLiteral("波特率"), Panel2, 308, 8);
    cb_Baud =
        comboBox(QStringLiteral("cb_Baud"),
                 {QStringLiteral("110"), QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"),
                  QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("14400"),
                  QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("56000"), QStringLiteral("57600"),
                  QStringLiteral("115200"), QStringLiteral("128000"), QStringLiteral("256000")},
                 false, Panel2, 360, 8, 90);
    Label5 = label(QStringLiteral("Label5"), QStringLiteral("校验方式"), Panel2, 8, 40);
    // The order of the items is tied to the parities table in StartDevice, which is indexed by the
    // selected row; cb_StopByte and stopBits are tied in the same way. The item texts are also
    // what the settings store, so a reworded item no longer matches a stored value.
    cb_Parity = comboBox(
        QStringLiteral("cb_Parity"),
        {QStringLiteral("无奇偶校验"), QStringLiteral("奇校验"), QStringLiteral("偶校验"), QStringLiteral("Mark 校验")},
        false, Panel2, 70, 40, 110);
    Label7 = label(QStringLiteral("Label7"), QStringLiteral("数据位"), Panel2, 192, 40);
    cb_ByteSize =
        comboBox(QStringLiteral("cb_ByteSize"), {QStringLiteral("7"), QStringLiteral("8")}, true, Panel2, 236, 40, 60);
    Label6 = label(QStringLiteral("Label6"), QStringLiteral("停止位"), Panel2, 308, 40);
    cb_StopByte = comboBox(QStringLiteral("cb_StopByte"),
                           {QStringLiteral("1 个停止位"), QStringLiteral("1.5个停止位"), QStringLiteral("2 个停止位")},
                           false, Panel2, 360, 40, 90);
    Button5 = button(QStringLiteral("Button5"), QStringLiteral("保存"), Panel2, 362, 72);
    Button3 = button(QStringLiteral("Button3"), QStringLiteral("开始追踪"), Panel2, 450, 72);
    // Qt selects the first item when items are added to an empty box. Index -1 shows instead that
    // nothing is chosen until the settings are loaded.
    for (QComboBox* box : {cb_Type, cb_Baud, cb_Parity, cb_StopByte})
        box->setCurrentIndex(-1);
    cb_ByteSize->setEditText(QString());

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setGeometry(0, kSettingsTop + kSettingsHeight, kWidth,
                       kExpandedHeight - kFrame - kSettingsTop - kSettingsHeight);

    // Enabled from the start: until a port opens, its ticks find nothing received.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);
    Timer1->start();

    setFixedSize(kWidth, kCollapsedHeight - kFrame);

    // Qt does not support exceptions that leave a slot, so these handlers run inside handled.
    connect(Timer1, &QTimer::timeout, this, [this] { handled([this] { Timer1Timer(); }); });
    connect(Start, &QPushButton::clicked, this, [this] { handled([this] { StartClick(); }); });
    connect(setdevice, &QPushButton::clicked, this, [this] { handled([this] { setdeviceClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { handled([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { handled([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { handled([this] { Button3Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { handled([this] { Button5Click(); }); });
    // The user's choice only: selecting the stored model while starting is no change.
    connect(cb_Type, &QComboBox::activated, this, [this] { handled([this] { cb_TypeChange(); }); });
}

template <typename F> void TPPWeight::handled(F handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        showError(qv::messageOf(e));
    }
}

void TPPWeight::showError(const QString& message) {
    qvWarning(lcDevices, QStringLiteral("weighing dialog: %1").arg(message));
    // One window for the dialog's errors: a port that keeps failing on every tick replaces the
    // text instead of piling up windows.
    if (!errorBox_) {
        errorBox_ = new QMessageBox(QMessageBox::Critical, windowTitle(), QString(), QMessageBox::Ok, this);
        errorBox_->setObjectName(QStringLiteral("ErrorBox"));
        // A modal window would block the dialog, where the settings that cause the error are
        // changed.
        errorBox_->setWindowModality(Qt::NonModal);
    }
    errorBox_->setText(message);
    errorBox_->show();
}

// An empty subkey addresses the common items, TIMER and CURTYPE; a model name addresses that
// model's own port settings. A failed read is logged and counts as an empty value, while
// WriteSetting lets its error through.
QString TPPWeight::ReadSetting(const QString& subkey, const QString& name) {
    const QString path = subkey.isEmpty() ? kKey : kKey + QLatin1Char('/') + subkey;
    try {
        return QVSettings::read(path, name).value_or(QString());
    } catch (const std::exception& e) {
        qvWarning(lcDevices, QStringLiteral("weighing setting %1 not read: %2").arg(name, qv::messageOf(e)));
        return QString();
    }
}

void TPPWeight::WriteSetting(const QString& subkey, const QString& name, const QString& value) {
    QVSettings::write(subkey.isEmpty() ? kKey : kKey + QLatin1Char('/') + subkey, name, value);
}

bool TPPWeight::portOpen() const {
    return port_->isOpen();
}

// Besides the missing texts this rules out index -1 in the parity and stop bit boxes, which
// StartDevice uses to index its tables.
bool TPPWeight::settingsComplete() const {
    for (const QString& text : {cb_Type->currentText(), ed_Port->text(), cb_Baud->currentText(),
                                cb_Parity->currentText(), cb_ByteSize->currentText(), cb_StopByte->currentText()})
        if (qv::trimStr(text).isEmpty())
            return false;
    return true;
}

// Works from the stored settings, not from what the form shows: the boxes are reloaded first, so
// unsaved edits are lost.
void TPPWeight::StartDevice() {
    QString timer = qv::trimStr(ReadSetting(QString(), QStringLiteral("TIMER")));
    if (timer.isEmpty()) {
        timer = QStringLiteral("10");
        WriteSetting(QString(), QStringLiteral("TIMER"), timer);
    }
    bool ok = false;
    const int interval = timer.toInt(&ok);
    // Values outside 1 to 999, or text that is no number, leave the timer at its present interval.
    if (ok && interval > 0 && interval < 1000)
        Timer1->setInterval(interval);
    // The model has to be selected before LoadModelSettings, which takes the subkey to read from
    // this box.
    selectItem(cb_Type, ReadSetting(QString(), QStringLiteral("CURTYPE")));
    LoadModelSettings();
    if (!settingsComplete())
        throw Exception(QStringLiteral("设置不完全"));
    // Taken from the box and not from the setting, because decode compares exactly: a stored
    // "ht9800" selects the item and becomes "HT9800".
    CurrentType = qv::trimStr(cb_Type->currentText());

    const int portNumber = integerOf(ed_Port->text());
    if (portNumber < 1)
        throw Exception(QStringLiteral("端口号无效：%1").arg(ed_Port->text()));
    static const char* const parities[] = {"N", "O", "E", "M"};
    static const char* const stopBits[] = {"1", "1.5", "2"};
    const int bits = integerOf(cb_ByteSize->currentText());
    // Port 1 with 9600, the first parity item, 8 and the first stop bit item gives
    // "COM1,9600,N,8,1".
    port_->setPortText(QStringLiteral("COM%1,%2,%3,%4,%5")
                           .arg(portNumber)
                           .arg(cb_Baud->currentText(), QLatin1String(parities[cb_Parity->currentIndex()]))
                           .arg(bits)
                           .arg(QLatin1String(stopBits[cb_StopByte->currentIndex()])));
    // If this throws, the caption keeps its stopped text, so the next click on Start tries again.
    port_->open();
    Timer1->start();
    ShowDeviceState();
}

void TPPWeight::StopDevice() {
    port_->close();
    Timer1->stop();
    ShowDeviceState();
}

// The caption follows the port itself, because StartClick reads the caption as the state.
void TPPWeight::ShowDeviceState() {
    Start->setText(port_->isOpen() ? QStringLiteral("停止") : stopped());
}

void TPPWeight::LoadModelSettings() {
    const QString model = qv::trimStr(cb_Type->currentText());
    ed_Port->setText(ReadSetting(model, QStringLiteral("PORT")));
    selectItem(cb_Baud, ReadSetting(model, QStringLiteral("BAUD")));
    selectItem(cb_Parity, ReadSetting(model, QStringLiteral("PARITY")));
    cb_ByteSize->setEditText(ReadSetting(model, QStringLiteral("BYTESIZE")));
    selectItem(cb_StopByte, ReadSetting(model, QStringLiteral("STOPBYTE")));
}

void TPPWeight::SaveModelSettings() {
    // Checked before the first write, so an incomplete form changes nothing in the store.
    if (!settingsComplete())
        throw Exception(QStringLiteral("设置不完全"));
    const QString model = qv::trimStr(cb_Type->currentText());
    WriteSetting(QString(), QStringLiteral("CURTYPE"), model);
    WriteSetting(model, QStringLiteral("PORT"), qv::trimStr(ed_Port->text()));
    WriteSetting(model, QStringLiteral("BAUD"), qv::trimStr(cb_Baud->currentText()));
    WriteSetting(model, QStringLiteral("PARITY"), qv::trimStr(cb_Parity->currentText()));
    WriteSetting(model, QStringLiteral("BYTESIZE"), qv::trimStr(cb_ByteSize->currentText()));
    WriteSetting(model, QStringLiteral("STOPBYTE"), qv::trimStr(cb_StopByte->currentText()));
}

void TPPWeight::Timer1Timer() {
    const QByteArray received = port_->read(kReadSize);
    if (received.isEmpty())
        return;
    if (Tracing) {
        QString hex;
        for (char c : received)
            hex += QStringLiteral("%1 ").arg(uint(uchar(c)), 2, 16, QLatin1Char('0')).toUpper();
        // Written before decoding, so the trace also shows reads that complete no frame or make
        // decode throw. The bytes of "ST" appear as "53 54  // ST".
        Memo1->appendPlainText(qv::trimStr(hex) + QStringLiteral("  // ") + qv::trimStr(QString::fromLatin1(received)));
    }
    const QString value = decode(received);
    // An empty value means that no frame was completed, so the last weight stays on display.
    if (value.isEmpty())
        return;
    qint64 raw = 0;
    // A completed frame whose text is no number shows as 0 and does not leave the old weight
    // standing.
    if (!textToCurrency(value, raw))
        raw = 0;
    Edit1->setText(currencyText(raw));
}

// The value text of one read by the model's frame format; empty when the read completes none.
QString TPPWeight::decode(const QByteArray& received) {
    QByteArray b = received;
    // The padding lets the fixed positions below be read after a short read. Loops that need the
    // true length go over received instead.
    if (b.size() < kClearedBytes)
        b.append(QByteArray(kClearedBytes - b.size(), '\0'));
    const auto startsWith = [&b](const char* two) { return b[0] == two[0] && b[1] == two[1]; };
    const bool restart = startsWith("ST") || startsWith("US");
    QString value;

    // One value takes three reads: a read starting with ST or US clears the text, the next adds
    // its bytes 2 to 5, and the one after adds its first two. "0012" followed by ".5" gives
    // "0012.5".
    if (CurrentType == QLatin1String("XK3105A")) {
        if (restart) {
            FrameText.clear();
        } else if (FrameText.isEmpty()) {
            for (int i = 2; i <= 5; ++i)
                FrameText += byteChar(b[i]);
        } else {
            FrameText += byteChar(b[0]);
            FrameText += byteChar(b[1]);
            value = qv::trimStr(FrameText).left(6);
        }
    } else if (CurrentType == QLatin1String("XK3102")) {
        if (restart) {
            // After the clearing read, one that starts with a comma adds its bytes 1, 3 and 4, and
            // another adds its first four and completes the value. ",- 12" followed by "3.45"
            // gives "-123.45".
            FrameText.clear();
        } else if (b[0] == ',') {
            FrameText += byteChar(b[1]);
            FrameText += byteChar(b[3]);
            FrameText += byteChar(b[4]);
        } else {
            for (int i = 0; i <= 3; ++i)
                FrameText += byteChar(b[i]);
            value = qv::trimStr(FrameText).left(7);
        }
    } else if (CurrentType == QLatin1String("XK3190-A1+")) {
        // Goes byte by byte because 0x02 and 0x03, which open and close the frame, may lie
        // anywhere in a read. The last three characters before 0x03 are left out, and with several
        // frames in one read the last one counts.
        for (char c : received) {
            if (c == 0x02)
                FrameText.clear();
            else if (c == 0x03)
                value = FrameText.size() > 3 ? FrameText.chopped(3) : QString();
            else
                FrameText += byteChar(c);
        }
    } else if (CurrentType == QLatin1String("HT9800")) {
        // The hex digits of the three bytes are read as decimal digits, with the highest byte last
        // in the frame. Bytes 2 to 4 of 45 23 01 give "012345", and a status of 3 makes that
        // 123.45.
        const QString digits = QStringLiteral("%1%2%3")
                                   .arg(uint(uchar(b[4])), 2, 16, QLatin1Char('0'))
                                   .arg(uint(uchar(b[3])), 2, 16, QLatin1Char('0'))
                                   .arg(uint(uchar(b[2])), 2, 16, QLatin1Char('0'))
                                   .toUpper();
        value = scaled(numberOf(digits), b[1]);
    } else if (CurrentType == QLatin1String("HT9800-P9")) {
        for (qsizetype p = 0; p < received.size(); ++p) {
            const char c = received[p];
            if (c == 0x02) {
                FrameText.clear();
                // The status byte after STX; when the read ends with the STX it counts as 0.
                const char status = p + 1 < b.size() ? b[p + 1] : '\0';
                // With this bit set in the status, the rest of the read is skipped and no value is
                // shown.
                if (uchar(status) & 0x08)
                    return QString();
            } else if (c == 0x0A) {
                // The status byte was added to the text as its first character, so position 3
                // skips it and the two characters after it.
                value = FrameText.mid(3, 6);
            } else {
                FrameText += byteChar(c);
            }
        }
        // b[1] is the status byte when the STX opens the read.
        if (!value.isEmpty())
            value = scaled(numberOf(value), b[1]);
    } else if (CurrentType == QLatin1String("KDC1000")) {
        if (KdcFrameLength < int(sizeof KdcFrame)) {
            // Takes no more than the free room: with 12 bytes held, a read of 12 adds 8.
            const int copied = int(qMin<qsizetype>(received.size(), qsizetype(sizeof KdcFrame) - KdcFrameLength));
            std::memcpy(KdcFrame + KdcFrameLength, received.constData(), size_t(copied));
            KdcFrameLength += copied;
        }
        if (KdcFrameLength == int(sizeof KdcFrame)) {
            // Only frames starting with "ST" give a value: seven characters from position 7, with
            // the sign kept apart at position 6.
            if (KdcFrame[0] == 'S' && KdcFrame[1] == 'T') {
                value = qv::trimStr(QString::fromLatin1(reinterpret_cast<const char*>(KdcFrame) + 7, 7));
                if (KdcFrame[6] == '-')
                    value.prepend(QLatin1Char('-'));
            }
            // Cleared for rejected frames too, so that the next 20 bytes are gathered from the
            // start.
            KdcFrameLength = 0;
        }
    }
    return value;
}

void TPPWeight::StartClick() {
    if (Start->text() == stopped())
        StartDevice();
    else
        StopDevice();
}

void TPPWeight::setdeviceClick() {
    // The caption is the state here as well: it names what the next click does.
    if (setdevice->text() == QStringLiteral("隐藏")) {
        setFixedSize(kWidth, kCollapsedHeight - kFrame);
        setdevice->setText(QStringLiteral("设置"));
    } else {
        setFixedSize(kWidth, kExpandedHeight - kFrame);
        setdevice->setText(QStringLiteral("隐藏"));
    }
}

void TPPWeight::Button1Click() {
    const QString text = qv::trimStr(Edit1->text());
    // With nothing weighed yet the result is 0 and the dialog stays open, since accept is not
    // reached.
    if (text.isEmpty()) {
        *WeightValue = PCVariant::currencyRaw(0);
        return;
    }
    qint64 raw = 0;
    // A text that cannot be read leaves the dialog open too, and handled shows the message.
    if (!textToCurrency(text, raw))
        throw Exception(QStringLiteral("“%1”不是有效的重量").arg(text));
    *WeightValue = PCVariant::currencyRaw(raw);
    accept();
}

void TPPWeight::Button2Click() {
    *WeightValue = PCVariant::currencyRaw(0);
    reject();
}

void TPPWeight::Button3Click() {
    Tracing = !Tracing;
    Button3->setText(Tracing ? QStringLiteral("停止追踪") : QStringLiteral("开始追踪"));
}

void TPPWeight::Button5Click() {
    // Saving comes first because StartDevice reads everything back from the store. If it throws,
    // the device keeps running with its old settings. The stop is needed to open the port again
    // with the new ones.
    SaveModelSettings();
    StopDevice();
    StartDevice();
}

void TPPWeight::cb_TypeChange() {
    // Fills only the boxes. decode keeps using CurrentType, and the new model takes effect once it
    // is saved with Button5.
    LoadModelSettings();
}

void TPPWeight::FormCreate() {
    StartClick();
}

// Runs on each activation of the window, so the result goes back to 0 until Button1Click stores a
// weight.
void TPPWeight::FormActivate() {
    *WeightValue = PCVariant::currencyRaw(0);
}

void TPPWeight::FormClose() {
    StopDevice();
}

// accept, reject and closing the window all lead here in QDialog, which makes it the one place to
// stop the device. An error from stopping is reported but does not keep the dialog open.
void TPPWeight::done(int result) {
    handled([this] { FormClose(); });
    QDialog::done(result);
}

bool TPPWeight::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void TPPWeight::keyPressEvent(QKeyEvent* event) {
    // Esc is the cancel button's key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The handling in QDialog would call reject directly and pass by Button2Click, which sets
        // the result to 0.
        Button2->click();
        return;
    }
    // Other keys keep their QDialog meaning, such as Enter for the default button, Button1.
    QDialog::keyPressEvent(event);
}

} // namespace QVAddIn
