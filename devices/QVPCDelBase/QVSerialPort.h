#pragma once
// The serial-port component of the device libraries: all parameters set from one port text
// such as "COM1,9600,N,8,1", opened and closed, reading what has been received so far, writing
// bytes. Errors of the port (it cannot be opened, a read or write fails) raise Exception.
#include "platform/Exception.h"

#include <QByteArray>
#include <QSerialPort>
#include <QString>

#include <memory>

// The port text read into its fields; missing trailing fields keep their defaults.
struct QVPortText {
    QString name;
    QString baudText = QStringLiteral("9600");
    QSerialPort::Parity parity = QSerialPort::NoParity;
    int dataBits = 8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    static QVPortText parse(const QString& text);
    // The device file of the name: a name beginning with "/" as written; "COMn" (any case) the
    // settings item SerialDevicePrefix (default "/dev/ttyS") followed by n - 1; any other name
    // below /dev/.
    static QString deviceOf(const QString& name);
};

class QVSerialPort {
public:
    QVSerialPort();
    ~QVSerialPort();
    QVSerialPort(const QVSerialPort&) = delete;
    QVSerialPort& operator=(const QVSerialPort&) = delete;

    // Takes the port text unchanged; it is read when the port opens.
    void setPortText(const QString& text) { portText_ = text; }
    const QString& portText() const { return portText_; }

    bool isOpen() const;
    // Opens the port with the text's parameters; raises Exception when it cannot be opened
    // or a parameter is refused (the port then stays closed).
    void open();
    void close();

    // At most maxBytes of what the port has received, without waiting; empty when nothing came
    // or the port is closed. Raises Exception when the read fails.
    QByteArray read(int maxBytes);
    // Waits up to the time for the first bytes, then as long as more keep coming within
    // quietMs; at most maxBytes.
    QByteArray readWaiting(int maxBytes, int timeoutMs, int quietMs);
    // Writes the bytes (nothing when the port is closed); raises Exception when the write fails.
    void write(const QByteArray& bytes);

private:
    void pollReceived(int waitMs);
    QString failure(const QString& what) const;

    QString portText_;
    std::unique_ptr<QSerialPort> port_;
};
