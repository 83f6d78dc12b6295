#pragma once
// The serial barcode scanner operator: sends the trigger ESC "1", reads until a code of at
// least LEN printable characters (default 8) comes or eight reads found nothing. Nothing in the
// system makes one today: the device object opens only the two serial operators.
#include "devices/QVDevice/QVDeviceOperatorImp.h"
#include "devices/QVDevice/QVScannerDriver.h"

#include <memory>

class QVDeviceOperatorImpQVTBarCode : public QVDeviceOperatorImp {
public:
    explicit QVDeviceOperatorImpQVTBarCode(const QString& openString);
    ~QVDeviceOperatorImpQVTBarCode() override;

    QString getdata() override;
    // Raises "无法打开串口" when the scanner's port cannot be opened.
    void open() override;
    // Raises "无法关闭串口" when the driver fails to close it (the operator counts as closed).
    void close() override;

    QString read();
    // Reads until the port gives nothing more.
    void clearPort();
    // The buffer's printable characters (0x22 to 0x7F) up to its first zero byte; empty when
    // fewer than minLength.
    QString processValue(const char* buffer) const;
    // ";c/code" for each character c ("AB" gives ";A/65;B/66").
    static QString convertToNum(const QString& text);

    int handle = 0;
    bool opened = false;
    int minLength = 8;

private:
    void trigger();

    std::unique_ptr<QVScannerDriver> driver_;
};
