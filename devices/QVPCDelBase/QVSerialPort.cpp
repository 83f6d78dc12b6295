/*
 * Turns a port text into serial settings, opens the port with them and performs bounded reads and
 * writes. The text is parsed only in open, so a text set while the port is open takes effect after
 * close and open. Port errors become Exception, and reads and writes clear the stored error first,
 * so the next call is not blamed for it. A closed port is no error: reads return empty and writes
 * do nothing.
 */
#include "devices/QVPCDelBase/QVSerialPort.h"

#include "core/tools/PCTools.h"
#include "devices/QVPCDelBase/QVDeviceLog.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QStringList>

// "COM3,19200,e,7,2" gives COM3, 19200, even parity, 7 data bits and two stop bits. Unknown parity
// letters and stop texts keep the defaults, but an empty baud field, as in "COM1,,N", replaces
// 9600 and makes open refuse the text.
QVPortText QVPortText::parse(const QString& text) {
    QVPortText port;
    const QStringList fields = text.split(QLatin1Char(','));
    port.name = fields.value(0).trimmed();
    if (fields.size() > 1)
        port.baudText = fields.at(1).trimmed();
    if (fields.size() > 2) {
        const QString p = fields.at(2).trimmed().toUpper();
        const QChar letter = p.isEmpty() ? QChar() : p.at(0);
        if (letter == QLatin1Char('E'))
            port.parity = QSerialPort::EvenParity;
        else if (letter == QLatin1Char('O'))
            port.parity = QSerialPort::OddParity;
        else if (letter == QLatin1Char('M'))
            port.parity = QSerialPort::MarkParity;
        else if (letter == QLatin1Char('S'))
            port.parity = QSerialPort::SpaceParity;
    }
    if (fields.size() > 3) {
        bool ok = false;
        const int bits = fields.at(3).trimmed().toInt(&ok);
        // -1 marks unreadable data bits, so the range check in open rejects them instead of
        // falling back to 8.
        port.dataBits = ok ? bits : -1;
    }
    if (fields.size() > 4) {
        const QString s = fields.at(4).trimmed();
        if (s == QLatin1String("1.5"))
            port.stopBits = QSerialPort::OneAndHalfStop;
        else if (s == QLatin1String("2"))
            port.stopBits = QSerialPort::TwoStop;
    }
    return port;
}

QString QVPortText::deviceOf(const QString& name) {
    if (name.startsWith(QLatin1Char('/')))
        return name;
    static const QRegularExpression com(QStringLiteral("^COM([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = com.match(name);
    if (m.hasMatch()) {
        QString prefix = PCTools::GetRegItem(QStringLiteral("SerialDevicePrefix"));
        if (prefix.trimmed().isEmpty())
            prefix = QStringLiteral("/dev/ttyS");
        // COM1 becomes /dev/ttyS0 and COM3 /dev/ttyS2 with the default prefix; qMax keeps COM0 at
        // 0 rather than -1.
        return prefix + QString::number(qMax(0, m.captured(1).toInt() - 1));
    }
    return QStringLiteral("/dev/") + name;
}

QVSerialPort::QVSerialPort() = default;

QVSerialPort::~QVSerialPort() {
    close();
}

bool QVSerialPort::isOpen() const {
    return port_ && port_->isOpen();
}

// Call this before clearError, which would wipe the error text it quotes.
QString QVSerialPort::failure(const QString& what) const {
    return QStringLiteral("%1 %2：%3")
        .arg(what, port_ ? port_->portName() : portText_, port_ ? port_->errorString() : QString());
}

void QVSerialPort::open() {
    if (isOpen())
        return;
    const QVPortText text = QVPortText::parse(portText_);
    const QString device = QVPortText::deviceOf(text.name);
    bool ok = false;
    const int baud = text.baudText.toInt(&ok);
    if (!ok || baud <= 0)
        throw Exception(QStringLiteral("串口 %1 的波特率无效：%2").arg(text.name, text.baudText));
    if (text.dataBits < 5 || text.dataBits > 8)
        throw Exception(QStringLiteral("串口 %1 的数据位无效").arg(text.name));
    QSerialPort::StopBits stopBits = text.stopBits;
    if (stopBits == QSerialPort::OneAndHalfStop) {
        // The serial drivers here know one and two stop bits only.
        qvInfo(lcDevices, QStringLiteral("serial port %1: 1.5 stop bits opened with one").arg(device));
        stopBits = QSerialPort::OneStop;
    }
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(device);
    if (!port_->open(QIODevice::ReadWrite)) {
        // The message is built first because the reset destroys the port that holds the error
        // text.
        const QString message = QStringLiteral("无法打开串口 %1：%2").arg(device, port_->errorString());
        port_.reset();
        throw Exception(message);
    }
    // The chain stops at the first refused parameter, so errorString describes that one.
    const bool set = port_->setBaudRate(baud) && port_->setParity(text.parity) &&
                     port_->setDataBits(QSerialPort::DataBits(text.dataBits)) && port_->setStopBits(stopBits) &&
                     port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!set) {
        const QString message =
            QStringLiteral("串口 %1 不接受参数 %2：%3").arg(device, portText_.trimmed(), port_->errorString());
        port_->close();
        port_.reset();
        throw Exception(message);
    }
}

void QVSerialPort::close() {
    if (port_ && port_->isOpen())
        port_->close();
}

// Moves what the driver has received into the port's buffer (the user-interface thread may
// not have run its event loop since the bytes came).
void QVSerialPort::pollReceived(int waitMs) {
    // The return value is ignored because running out of time is an ordinary outcome here; the
    // error code below tells it from a real failure. Callers must have checked isOpen, as port_ is
    // used unchecked.
    port_->waitForReadyRead(waitMs);
    const QSerialPort::SerialPortError error = port_->error();
    if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError) {
        const QString message = failure(QStringLiteral("读串口失败"));
        port_->clearError();
        throw Exception(message);
    }
    port_->clearError();
}

QByteArray QVSerialPort::read(int maxBytes) {
    if (!isOpen() || maxBytes <= 0)
        return QByteArray();
    // The driver is polled only when the buffer cannot already satisfy the request.
    if (port_->bytesAvailable() < maxBytes)
        pollReceived(0);
    return port_->read(maxBytes);
}

QByteArray QVSerialPort::readWaiting(int maxBytes, int timeoutMs, int quietMs) {
    if (!isOpen() || maxBytes <= 0)
        return QByteArray();
    QDeadlineTimer deadline(timeoutMs);
    while (port_->bytesAvailable() == 0 && !deadline.hasExpired())
        pollReceived(int(qMax<qint64>(1, deadline.remainingTime())));
    if (port_->bytesAvailable() == 0)
        return QByteArray();
    // Starting at -1 forces a first round. With maxBytes 64, 10 bytes waiting and 6 more within
    // quietMs, the rounds see 10, then 16, then 16 again, and the loop ends. Each round gets a
    // fresh quietMs, so the total may exceed timeoutMs.
    qint64 before = -1;
    while (port_->bytesAvailable() < maxBytes && port_->bytesAvailable() != before) {
        before = port_->bytesAvailable();
        pollReceived(quietMs);
    }
    return port_->read(maxBytes);
}

void QVSerialPort::write(const QByteArray& bytes) {
    if (!isOpen() || bytes.isEmpty())
        return;
    const bool written = port_->write(bytes) == bytes.size();
    // QSerialPort buffers writes, so accepted bytes may still be pending; if they bring no
    // progress within 1000 ms, that counts as a failed write.
    if (!written || (port_->bytesToWrite() > 0 && !port_->waitForBytesWritten(1000))) {
        const QString message = failure(QStringLiteral("写串口失败"));
        port_->clearError();
        throw Exception(message);
    }
}
