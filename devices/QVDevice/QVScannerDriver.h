#pragma once
// The serial barcode scanner as the barcode operator calls it: open, read, write, close. The
// settings item ScannerDriver chooses the driver: "NLCPFW" the vendor's library, looked up by
// name at its first call (the device library loads without it); anything else (the default)
// the simulated scanner, spoken to over the serial port of the settings item ScannerPort
// (a port text, default "COM3,9600,N,8,1"), where the scanner answers the trigger with its code.
#include <QString>

#include <memory>

class QVScannerDriver {
public:
    virtual ~QVScannerDriver();

    // A handle, 0 when the port cannot be opened.
    virtual int cpfw_open(const QString& device, const QString& settings, int flags) = 0;
    // Fills the buffer (of the given size, zero bytes after what was read) with what arrived
    // within the time.
    virtual int cpfw_read(int handle, char* buffer, int size, int timeoutMs, int flags) = 0;
    // Sends the zero-ended data.
    virtual int cpfw_write(int handle, const char* data, int size, int timeoutMs) = 0;
    // 0 on success.
    virtual int cpfw_close(int handle) = 0;

    static std::unique_ptr<QVScannerDriver> fromSettings();
};
