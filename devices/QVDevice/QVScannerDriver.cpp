/*
 * Implements two drivers behind the same four calls: one talks to a QVSerialPort, the other
 * forwards to a library loaded on demand. fromSettings picks between them when a barcode operator
 * is constructed. The serial one knows the single handle 1 and answers 0 when its port fails to
 * open; the forwarding one raises an Exception when the library or a function in it cannot be
 * found.
 */
#include "devices/QVDevice/QVScannerDriver.h"

#include "core/tools/PCTools.h"
#include "devices/QVPCDelBase/QVDeviceLog.h"
#include "devices/QVPCDelBase/QVSerialPort.h"
#include "platform/QVComponent.h"

#include <QLibrary>

#include <cstring>

QVScannerDriver::~QVScannerDriver() = default;

namespace {

// The simulated scanner on a serial port of the settings.
class SimulatedScanner : public QVScannerDriver {
public:
    // The arguments are ignored: the port text comes from the settings item or its default, so the
    // operator's "com=3;baud=9600" has no effect here.
    int cpfw_open(const QString&, const QString&, int) override {
        QString text = PCTools::GetRegItem(QStringLiteral("ScannerPort"));
        if (text.trimmed().isEmpty())
            text = QStringLiteral("COM3,9600,N,8,1");
        port_.setPortText(text);
        try {
            port_.open();
        } catch (const Exception& e) {
            // A failed open is reported as handle 0, so the exception ends here and its text is
            // kept in the log only.
            qvWarning(lcDevices, QStringLiteral("scanner port: %1").arg(e.message()));
            return 0;
        }
        return 1;
    }
    int cpfw_read(int handle, char* buffer, int size, int timeoutMs, int) override {
        if (handle != 1 || size <= 0)
            return 0;
        // Room is kept for the ending zero byte.
        const QByteArray bytes = port_.readWaiting(size - 1, timeoutMs, 50);
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        // With size 1000 at most 999 bytes are asked for, so the zero lands at index 999 at the
        // latest.
        buffer[bytes.size()] = '\0';
        return int(bytes.size());
    }
    int cpfw_write(int handle, const char* data, int size, int) override {
        if (handle != 1)
            return 0;
        // Stops at the first zero byte: of the operator's 50-byte trigger block only ESC and "1"
        // are sent.
        const QByteArray bytes(data, int(qstrnlen(data, uint(size))));
        port_.write(bytes);
        return int(bytes.size());
    }
    int cpfw_close(int handle) override {
        if (handle != 1)
            return 1;
        port_.close();
        return 0;
    }

private:
    QVSerialPort port_;
};

// The vendor's scanner library, each function looked up at its first call.
class VendorScanner : public QVScannerDriver {
public:
    int cpfw_open(const QString& device, const QString& settings, int flags) override {
        return function<int (*)(const char16_t*, const char16_t*, int)>("cpfw_open")(
            reinterpret_cast<const char16_t*>(device.utf16()), reinterpret_cast<const char16_t*>(settings.utf16()),
            flags);
    }
    int cpfw_read(int handle, char* buffer, int size, int timeoutMs, int flags) override {
        return function<int (*)(int, char*, int, int, int)>("cpfw_read")(handle, buffer, size, timeoutMs, flags);
    }
    int cpfw_write(int handle, const char* data, int size, int timeoutMs) override {
        return function<int (*)(int, const char*, int, int)>("cpfw_write")(handle, data, size, timeoutMs);
    }
    int cpfw_close(int handle) override { return function<int (*)(int)>("cpfw_close")(handle); }

private:
    // Loads the library if needed and looks the name up at each call. F must match the exported
    // function's real signature, because the cast checks nothing.
    template <typename F> F function(const char* name) {
        if (!library_.isLoaded()) {
            library_.setFileName(QStringLiteral("NLCPFW"));
            if (!library_.load())
                throw Exception(QStringLiteral("无法装入扫描器驱动库 NLCPFW：%1").arg(library_.errorString()));
        }
        auto f = reinterpret_cast<F>(library_.resolve(name));
        if (!f)
            throw Exception(QStringLiteral("扫描器驱动库 NLCPFW 中没有 %1").arg(QLatin1String(name)));
        return f;
    }

    QLibrary library_;
};

} // namespace

std::unique_ptr<QVScannerDriver> QVScannerDriver::fromSettings() {
    // Blanks around the name and its case do not matter: " nlcpfw " also chooses the library.
    if (PCTools::GetRegItem(QStringLiteral("ScannerDriver"))
            .trimmed()
            .compare(QLatin1String("NLCPFW"), Qt::CaseInsensitive) == 0)
        return std::make_unique<VendorScanner>();
    return std::make_unique<SimulatedScanner>();
}
