/*
 * Polls a serial scanner for one code through a QVScannerDriver. read empties the port of old
 * input, sends the trigger, then reads until processValue accepts a buffer or the tries run out,
 * and sends the trigger once more before returning. open must come first: read on an unopened
 * operator answers empty without touching the driver. The calling thread is blocked meanwhile.
 */
#include "devices/QVDevice/QVDeviceOperatorImpQVTBarCode.h"

#include "devices/QVPCDelBase/QVDeviceLog.h"
#include "platform/QVText.h"

#include <QApplication>
#include <QThread>

#include <cstring>

namespace {

const int kBufferSize = 1000;
// Two literals, because in "\x1b1" the last digit would be taken into the hexadecimal escape.
const char kTrigger[] = "\x1b"
                        "1";

} // namespace

QVDeviceOperatorImpQVTBarCode::QVDeviceOperatorImpQVTBarCode(const QString& openString)
    : QVDeviceOperatorImp(openString), driver_(QVScannerDriver::fromSettings()) {
    const QString len = qv::trimStr(getParamValue(QStringLiteral("LEN")));
    minLength = len.isEmpty() ? 8 : len.toInt();
}

QVDeviceOperatorImpQVTBarCode::~QVDeviceOperatorImpQVTBarCode() {
    try {
        close();
    } catch (...) {
        qvWarning(lcDevices, QStringLiteral("scanner not closed: %1").arg(qv::caughtMessage()));
    }
}

QString QVDeviceOperatorImpQVTBarCode::getdata() {
    return read();
}

void QVDeviceOperatorImpQVTBarCode::open() {
    if (opened)
        return;
    handle = driver_->cpfw_open(QStringLiteral("com"), QStringLiteral("com=3;baud=9600"), 0);
    if (handle == 0)
        throw Exception(QStringLiteral("无法打开串口"));
    opened = true;
}

void QVDeviceOperatorImpQVTBarCode::close() {
    if (!opened)
        return;
    const int result = driver_->cpfw_close(handle);
    // The state is cleared before the result is checked, so after a failed close the destructor
    // does not try again.
    handle = 0;
    opened = false;
    if (result != 0)
        throw Exception(QStringLiteral("无法关闭串口"));
}

void QVDeviceOperatorImpQVTBarCode::trigger() {
    char data[50] = {};
    std::memcpy(data, kTrigger, sizeof kTrigger);
    driver_->cpfw_write(handle, data, 50, 50);
}

void QVDeviceOperatorImpQVTBarCode::clearPort() {
    char buffer[kBufferSize + 1];
    do {
        std::memset(buffer, 0, sizeof buffer);
        driver_->cpfw_read(handle, buffer, kBufferSize, 500, 0);
    } while (buffer[0] != '\0');
}

QString QVDeviceOperatorImpQVTBarCode::read() {
    if (!opened)
        return QString();
    clearPort();
    trigger();
    // One byte more than the driver is told of, so the text stays zero-ended even when a read
    // fills it.
    char buffer[kBufferSize + 1];
    for (int tries = 0;; ++tries) {
        std::memset(buffer, 0, sizeof buffer);
        driver_->cpfw_read(handle, buffer, kBufferSize, 500, 0);
        const QString value = processValue(buffer);
        if (!value.isEmpty()) {
            // beep belongs to QApplication; a program without one gets the value silently.
            if (qobject_cast<QApplication*>(QCoreApplication::instance()))
                QApplication::beep();
            trigger();
            return value;
        }
        QThread::msleep(500);
        // tries runs from 0 to 7; with up to 500 ms of reading and 500 ms of sleep each, giving up
        // takes about eight seconds.
        if (tries > 6) {
            trigger();
            return QString();
        }
    }
}

QString QVDeviceOperatorImpQVTBarCode::processValue(const char* buffer) const {
    QString kept;
    // As a signed char, a byte from 0x80 up is negative and drops out like blanks and control
    // characters. With minLength 8, "1234 567" keeps seven characters and so gives the empty text.
    for (const char* p = buffer; *p; ++p)
        if (static_cast<signed char>(*p) > 33)
            kept += QLatin1Char(*p);
    return kept.size() < minLength ? QString() : kept;
}

QString QVDeviceOperatorImpQVTBarCode::convertToNum(const QString& text) {
    QString out;
    for (const QChar c : text)
        out += QLatin1Char(';') + c + QLatin1Char('/') + QString::number(c.unicode());
    return out;
}
