// The device object over a pseudo-terminal pair: the open string chooses the operator and its
// port, readings written at the device's end come back as the operator reads them, reset writes
// its byte, and a port that fails to open raises once and then reads empty.
#include "devices/QVDevice/TDeviceOperatorImpl.h"
#include "devices/QVDevice/QVDeviceOperatorImpMb.h"

#include "DeviceTestSupport.h"

#include <QFile>

namespace {

// Opens TDeviceOperatorImpl on the slave end of a Pty and plays the device on the master end. DEV
// in the open string chooses the operator and PORTS its port, unless the settings name one. Bytes
// sent on the master are read by the operator, and getData hands back a pointer to the resulting
// text. The tests look at the operator's state through QVDeviceOperatorImpMb, which both kinds
// derive from. TempSettings comes before the open, so that the port is looked up in the test's own
// store.
enum class Kind { Generic, Indicator };

// Whatever is not the indicator counts as Generic, even a device with no operator, because
// dynamic_cast of a null pointer gives null. The caller therefore checks the operator for null
// separately.
Kind kindOf(const TDeviceOperatorImpl& device) {
    return dynamic_cast<QVDeviceOperatorImpCZ*>(device.deviceOperator()) ? Kind::Indicator : Kind::Generic;
}

TEST(TDeviceOperatorImplTest, TheOpenStringChoosesTheOperator) {
    TempSettings settings;
    Pty pty;
    struct Case {
        const char* openString; // %1: the port
        Kind kind;
    };
    // Case does not matter in names or values, nor does the order of the items. Blanks around an
    // item or a value are dropped: "  PORTS=%1 , DEV=WQCZ\t" yields the same two entries as the
    // tidy form.
    const Case cases[] = {
        {"PORTS=%1", Kind::Generic},
        {"DEV=abc,PORTS=%1", Kind::Generic},
        {"DEV= wqcz ,PORTS=%1", Kind::Indicator},
        {"dev=WQCZ,PORTS=%1", Kind::Indicator},
        {"DEV =WQCZ,PORTS=%1", Kind::Generic}, // a blank before "=" makes another name
        {"  PORTS=%1 , DEV=WQCZ\t", Kind::Indicator},
    };
    for (const Case& c : cases) {
        TDeviceOperatorImpl device;
        ASSERT_EQ(device.openTheDevice(QString(c.openString).arg(pty.slaveName())), S_OK) << c.openString;
        EXPECT_EQ(kindOf(device), c.kind) << c.openString;
        auto* serial = dynamic_cast<QVDeviceOperatorImpMb*>(device.deviceOperator());
        ASSERT_NE(serial, nullptr);
        EXPECT_TRUE(serial->opened && serial->port->isOpen()) << c.openString;
    }
}

TEST(TDeviceOperatorImplTest, TheSettingsPortsWinOverTheOpenString) {
    struct Case {
        const char* setting; // nullptr: not set
        const char* openString;
        const char* portText;
    };
    // "PORTS=COM2,9600,N,8,1" falls into five items, and only the first belongs to PORTS, so line
    // parameters can come only from the setting. A setting of blanks counts as not set. With
    // neither source the default carries full parameters.
    const Case cases[] = {
        {"COM3,4800,E,7,1", "PORTS=COM2", "COM3,4800,E,7,1"},
        {nullptr, "PORTS=COM2", "COM2"},
        {"  ", "PORTS=COM2", "COM2"},
        {nullptr, "PORTS=COM2,9600,N,8,1", "COM2"}, // commas separate the items
        {nullptr, "DEV=WQCZ", "COM1,9600,N,8,1"},
        {" COM4 ", "", " COM4 "}, // handed on untrimmed
    };
    for (const Case& c : cases) {
        TempSettings settings;
        if (c.setting)
            settings.set("PORTS", c.setting);
        // No port is opened here, so the names need not exist on the machine.
        const QVDeviceOperatorImp op(c.openString);
        EXPECT_EQ(QVDeviceOperatorImpMb::portTextFor(op), QString(c.portText)) << c.openString;
    }
}

TEST(TDeviceOperatorImplTest, PortTextsReadAsTheirFields) {
    struct Case {
        const char* text;
        const char* name;
        const char* baud;
        QSerialPort::Parity parity;
        int dataBits;
        QSerialPort::StopBits stopBits;
    };
    // Missing or unknown fields fall back one by one to 9600, no parity, 8 and one stop bit. In
    // "COM2,2400,Q,6" the parity Q is unknown and becomes none, 6 is kept, and the absent stop
    // field becomes one. Parity is accepted as a letter or a word in either case.
    const Case cases[] = {
        {"COM1,9600,N,8,1", "COM1", "9600", QSerialPort::NoParity, 8, QSerialPort::OneStop},
        {"COM3,4800,e,7,2", "COM3", "4800", QSerialPort::EvenParity, 7, QSerialPort::TwoStop},
        {"COM2, 1200 , odd ,5, 1.5", "COM2", "1200", QSerialPort::OddParity, 5, QSerialPort::OneAndHalfStop},
        {"COM2,2400,Mark,8,x", "COM2", "2400", QSerialPort::MarkParity, 8, QSerialPort::OneStop},
        {"COM2,2400,s", "COM2", "2400", QSerialPort::SpaceParity, 8, QSerialPort::OneStop},
        {"COM2,2400,Q,6", "COM2", "2400", QSerialPort::NoParity, 6, QSerialPort::OneStop},
        {"/dev/ttyUSB0", "/dev/ttyUSB0", "9600", QSerialPort::NoParity, 8, QSerialPort::OneStop},
    };
    for (const Case& c : cases) {
        const QVPortText port = QVPortText::parse(c.text);
        EXPECT_EQ(port.name, QString(c.name)) << c.text;
        // The baud rate stays text at this stage; a rate such as "abc" is refused only when the
        // port is opened.
        EXPECT_EQ(port.baudText, QString(c.baud)) << c.text;
        EXPECT_EQ(port.parity, c.parity) << c.text;
        EXPECT_EQ(port.dataBits, c.dataBits) << c.text;
        EXPECT_EQ(port.stopBits, c.stopBits) << c.text;
    }
}

TEST(TDeviceOperatorImplTest, PortNamesMapToDeviceFiles) {
    TempSettings settings;
    struct Case {
        const char* prefix; // nullptr: the default
        const char* name;
        const char* device;
    };
    // COM names count from 1 and device files from 0, so com10 becomes number 9 behind the prefix.
    // Full paths pass unchanged, and other bare names are looked for under /dev.
    const Case cases[] = {
        {nullptr, "COM1", "/dev/ttyS0"},         {nullptr, "com10", "/dev/ttyS9"},
        {nullptr, "/dev/pts/7", "/dev/pts/7"},   {nullptr, "ttyACM0", "/dev/ttyACM0"},
        {"/dev/ttyUSB", "COM2", "/dev/ttyUSB1"},
    };
    for (const Case& c : cases) {
        // The store lives across the rows, so the item is written each time; an empty value stands
        // for the default prefix.
        settings.set("SerialDevicePrefix", c.prefix ? c.prefix : "");
        EXPECT_EQ(QVPortText::deviceOf(c.name), QString(c.device)) << c.name;
    }
}

TEST(TDeviceOperatorImplTest, ReadingsComeBackAsTheOperatorReadsThem) {
    TempSettings settings;
    struct Case {
        const char* dev;
        QByteArray received;
        const char* result;
    };
    // 994 blanks and the six characters of "5.25kg" make 1000 bytes, with the reading at the very
    // end, so a read that stopped short would lose it.
    const QByteArray thousand = QByteArray(994, ' ') + "5.25kg";
    // The generic reader trims the text and gives what follows the last blank: "  +0012.5 kg \r\n"
    // leaves "kg". The indicator gives the number before the unit and keeps sign and zeros as
    // sent: "ww  0012.50kg" leaves "0012.50".
    const Case cases[] = {
        {"", "  +0012.5 kg \r\n", "kg"},
        {"", "ST,GS,+0012.50kg", "ST,GS,+0012.50kg"},
        {"", "", ""},
        {"", "12.5  \r\n", "12.5"},
        {"WQCZ", "wn 12.50kg", "12.50"},
        {"WQCZ", "WW 3.5KG", "3.5"},
        {"WQCZ", "ww  0012.50kg", "0012.50"},
        {"WQCZ", "WT+001.5kgb", "+001.5"},
        {"WQCZ", thousand, "5.25"}, // exactly 1000 bytes: read whole
    };
    for (const Case& c : cases) {
        Pty pty;
        TDeviceOperatorImpl device;
        ASSERT_EQ(device.openTheDevice(QString("DEV=%1,PORTS=%2").arg(c.dev, pty.slaveName())), S_OK);
        // send() waits for bytes to arrive at the device end and would fail with nothing to write.
        if (!c.received.isEmpty())
            pty.send(c.received);
        const QString* text = nullptr;
        ASSERT_EQ(device.getData(&text), S_OK);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, QString(c.result)) << c.received.toStdString();
    }
}

TEST(TDeviceOperatorImplTest, GetDataWithoutAnOperatorLeavesThePointer) {
    TDeviceOperatorImpl device;
    // S_OK alone does not mean there is a text: without an operator the pointer is not written, so
    // a caller has to preset it to null and test it.
    const QString* text = nullptr;
    EXPECT_EQ(device.getData(&text), S_OK);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(device.closeTheDevice(), S_OK);
    EXPECT_EQ(device.reset(), S_OK);
}

TEST(TDeviceOperatorImplTest, ResetWritesItsByteOnlyForTheGenericReader) {
    TempSettings settings;
    Pty pty;
    TDeviceOperatorImpl device;
    ASSERT_EQ(device.openTheDevice("PORTS=" + pty.slaveName()), S_OK);
    EXPECT_EQ(device.reset(), S_OK);
    EXPECT_EQ(pty.received(), QByteArray("T"));
    // Opening again on the same object replaces the operator, without a close in between.
    ASSERT_EQ(device.openTheDevice("DEV=WQCZ,PORTS=" + pty.slaveName()), S_OK);
    EXPECT_EQ(device.reset(), S_OK);
    // Silence is expected, so the whole timeout passes each time; it is kept shorter than the
    // default for that reason.
    EXPECT_EQ(pty.received(300), QByteArray());
}

TEST(TDeviceOperatorImplTest, AClosedPortOpensAgainOnTheNextReading) {
    TempSettings settings;
    Pty pty;
    TDeviceOperatorImpl device;
    ASSERT_EQ(device.openTheDevice("PORTS=" + pty.slaveName()), S_OK);
    // The pointer stays usable through the close, which shuts the port but leaves the operator
    // installed.
    auto* serial = dynamic_cast<QVDeviceOperatorImpMb*>(device.deviceOperator());
    ASSERT_EQ(device.closeTheDevice(), S_OK);
    EXPECT_FALSE(serial->port->isOpen());
    const QString* text = nullptr;
    // This reading serves to reopen the port. The bytes are sent after it, so the next reading is
    // the one that returns them.
    ASSERT_EQ(device.getData(&text), S_OK);
    EXPECT_TRUE(serial->port->isOpen());
    pty.send("0.75 kg");
    ASSERT_EQ(device.getData(&text), S_OK);
    EXPECT_EQ(*text, "kg");
}

TEST(TDeviceOperatorImplTest, APortThatFailsRaisesOnceThenReadsEmptyUntilOpenedAnew) {
    TempSettings settings;
    Pty pty;
    // Nothing exists under this name yet, so the first open fails. Later it becomes a link to the
    // pseudo-terminal, and the same port text leads to a working port.
    const QString link = settings.path() + "/ttyQV0";
    TDeviceOperatorImpl device;
    EXPECT_THROW(device.openTheDevice("DEV=WQCZ,PORTS=" + link), Exception);
    auto* serial = dynamic_cast<QVDeviceOperatorImpMb*>(device.deviceOperator());
    ASSERT_NE(serial, nullptr); // the failed operator stays installed
    EXPECT_EQ(serial->openFailures, 1);
    // The port exists now, but the operator does not try again.
    ASSERT_TRUE(QFile::link(pty.slaveName(), link));
    // Puts a valid reading on the line, so the empty answers below come from the operator's
    // refusal to reopen and not from a silent device.
    pty.send("wn 1.00kg");
    const QString* text = nullptr;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(device.getData(&text), S_OK);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, "");
    }
    EXPECT_EQ(device.reset(), S_OK);
    EXPECT_FALSE(serial->port->isOpen());
    // Still 1 after two readings and a reset: none of them tried the port again.
    EXPECT_EQ(serial->openFailures, 1);
    // A new open builds a fresh operator that opens the port.
    ASSERT_EQ(device.openTheDevice("DEV=WQCZ,PORTS=" + link), S_OK);
    ASSERT_EQ(device.getData(&text), S_OK);
    // Nothing was sent after the new open, so this is the reading that was already waiting;
    // opening the port must not discard it.
    EXPECT_EQ(*text, "1.00");
}

TEST(TDeviceOperatorImplTest, PortParametersThatCannotBeSetFailTheOpen) {
    TempSettings settings;
    struct Case {
        const char* params;
        bool opens;
    };
    const Case cases[] = {
        {"", true},
        {",9600,N,8,1", true},
        {",9600,N,8,1.5", true}, // 1.5 stop bits: one
        {",4800", true},
        {",9600,N,8,2", true},
        {",abc", false},
        {",0", false},
        // A pseudo-terminal keeps eight data bits without parity and refuses other settings,
        // as a driver refuses what its line cannot do.
        {",4800,E,7,2", false},
        {",9600,E", false},
        {",9600,N,7", false},
        {",9600,N,9", false},
    };
    for (const Case& c : cases) {
        // A new pair for each row keeps line settings made by one row from reaching the next.
        Pty pty;
        TDeviceOperatorImpl device;
        const QString param = "PORTS=" + pty.slaveName() + c.params;
        // The parameters take effect through the setting. In the open string the commas would
        // split them off as separate items, and only the port name would be left.
        settings.set("PORTS", pty.slaveName() + c.params);
        bool opened = true;
        // openTheDevice reports a failure by throwing, so the exception is what marks a refused
        // parameter.
        try {
            device.openTheDevice(param);
        } catch (const Exception&) {
            opened = false;
        }
        EXPECT_EQ(opened, c.opens) << c.params;
    }
}

TEST(TDeviceOperatorImplTest, ALineThatFailsAnswersAnExceptionWithErrorInformation) {
    TempSettings settings;
    Pty pty;
    TDeviceOperatorImpl device;
    ASSERT_EQ(device.openTheDevice("PORTS=" + pty.slaveName()), S_OK);
    // The hang-up comes after a successful open, so the failure appears in the write that reset
    // makes.
    pty.closeMaster();
    // Clears older error information, so that what is taken below belongs to the reset.
    qvcom::takeErrorInfo();
    // Here the failure comes back as a code with error information, not as an exception like the
    // one from openTheDevice.
    EXPECT_EQ(device.reset(), DISP_E_EXCEPTION);
    const std::optional<QVErrorInfo> info = qvcom::takeErrorInfo();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->interfaceId, IID_IDeviceOperator);
    EXPECT_EQ(info->source, "QVDevice.DeviceOperator");
    EXPECT_FALSE(info->description.isEmpty());
}

} // namespace
