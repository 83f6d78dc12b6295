#pragma once
// The serial device operators: the generic reader (QVDeviceOperatorImpMb, the last word of what
// the port received) and the weighing indicator (QVDeviceOperatorImpCZ, the same after its unit
// letters are blanked out). The port text is the settings item PORTS, else the open string's
// PORTS, else "COM1,9600,N,8,1". A port that failed to open is never tried again by the same
// operator.
#include "devices/QVDevice/QVDeviceOperatorImp.h"
#include "devices/QVPCDelBase/QVSerialPort.h"

#include <memory>

class QVDeviceOperatorImpMb : public QVDeviceOperatorImp {
public:
    explicit QVDeviceOperatorImpMb(const QString& openString);
    ~QVDeviceOperatorImpMb() override;

    QString getdata() override;
    void open() override;
    void close() override;
    // Writes the byte "T" to the port.
    void reset() override;

    // The port text the operator chose.
    static QString portTextFor(const QVDeviceOperatorImp& op);

    bool opened = false;
    int openFailures = 0;
    const std::unique_ptr<QVSerialPort> port;

protected:
    // What the port has received (at most 1000 bytes), trimmed; empty when not opened.
    QString receivedText();
    // The last blank-separated item of the text.
    static QString lastItem(const QString& text);
};

class QVDeviceOperatorImpCZ : public QVDeviceOperatorImpMb {
public:
    explicit QVDeviceOperatorImpCZ(const QString& openString);

    QString getdata() override;
    // The indicator has no reset.
    void reset() override;
};
