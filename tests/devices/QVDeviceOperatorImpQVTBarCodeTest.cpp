// The barcode operator over the simulated scanner: the scanner, played on the far end of a
// pseudo-terminal, answers the trigger with its code.
#include "devices/QVDevice/QVDeviceOperatorImpQVTBarCode.h"

#include "DeviceTestSupport.h"

namespace {

TEST(QVDeviceOperatorImpQVTBarCodeTest, TheTriggerIsAnsweredWithTheCode) {
    TempSettings settings;
    Pty pty;
    settings.set("ScannerPort", pty.slaveName() + ",9600,N,8,1");
    QVDeviceOperatorImpQVTBarCode scanner("LEN=");
    EXPECT_EQ(scanner.minLength, 8);
    scanner.open();
    ASSERT_TRUE(scanner.opened);
    // Something left on the line from before is cleared first.
    pty.send("old");
    std::thread played([&] {
        const QByteArray trigger = pty.received(5000);
        EXPECT_EQ(trigger, QByteArray("\x1b"
                                      "1"));
        ASSERT_EQ(::write(pty.master(), "AB 12345678\r\n", 13), 13);
    });
    EXPECT_EQ(scanner.getdata(), "AB12345678");
    played.join();
    // The trigger goes out once more after a code.
    EXPECT_EQ(pty.received(), QByteArray("\x1b"
                                         "1"));
    scanner.close();
    EXPECT_FALSE(scanner.opened);
    EXPECT_EQ(scanner.handle, 0);
    EXPECT_EQ(scanner.getdata(), ""); // closed: nothing is read
}

TEST(QVDeviceOperatorImpQVTBarCodeTest, AScannerPortThatCannotOpenRaises) {
    TempSettings settings;
    settings.set("ScannerPort", settings.path() + "/no-such-port");
    QVDeviceOperatorImpQVTBarCode scanner("");
    try {
        scanner.open();
        FAIL() << "opened";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "无法打开串口");
    }
    EXPECT_FALSE(scanner.opened);
}

TEST(QVDeviceOperatorImpQVTBarCodeTest, OnlyPrintableCodesOfTheMinimumLengthAreKept) {
    struct Case {
        const char* openString;
        const char* buffer;
        const char* value;
    };
    const Case cases[] = {
        {"", "1234567", ""}, // 7 characters, LEN missing: 8 needed
        {"", "12345678", "12345678"},
        {"", "AB 12345678", "AB12345678"},
        {"",
         "\x1b"
         "1234!5678\x80\r\n9",
         "123456789"}, // control bytes, "!" and high bytes dropped
        {"", "\"#$%&'()", "\"#$%&'()"},
        {"LEN= 3 ", "A1B", "A1B"},
        {"LEN=3", "A1", ""},
        {"LEN=12", "12345678", ""},
    };
    for (const Case& c : cases) {
        const QVDeviceOperatorImpQVTBarCode scanner(c.openString);
        EXPECT_EQ(scanner.processValue(c.buffer), QString(c.value)) << c.buffer;
    }
    EXPECT_EQ(QVDeviceOperatorImpQVTBarCode::convertToNum("AB"), ";A/65;B/66");
}

} // namespace
