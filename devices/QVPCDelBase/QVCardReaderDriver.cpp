/*
 * Reads one card serial through either of two drivers: a line-based exchange over TCP, or
 * functions resolved from a vendor library at run time. readCard has fromSettings pick a driver,
 * opens the reader, beeps, polls until a serial other than 0 arrives, and closes the reader on the
 * normal and the exception path alike. The socket driver reports failure by negative values, the
 * library driver also by throwing QVComponentError. The handle and last status live in the module,
 * so CloseReader can finish what readCard began.
 */
#include "devices/QVPCDelBase/QVCardReaderDriver.h"

#include "core/tools/PCTools.h"
#include "devices/QVPCDelBase/QVDeviceLog.h"
#include "platform/QVComponent.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLibrary>
#include <QStringList>
#include <QTcpSocket>
#include <QThread>

QVCardReaderDriver::~QVCardReaderDriver() = default;

namespace {

// The bare name goes to QLibrary, which tries the platform's own prefix and suffix; the full file
// name below serves only the error messages.
const char* const kVendorLibrary = "mwhrf_bj";
const QString kVendorFile = QStringLiteral("mwhrf_bj.dll");
const QString kDefaultAddress = QStringLiteral("127.0.0.1:7401");
// How long the simulated reader may take over one answer.
const int kAnswerMs = 5000;

// The simulated reader: one request line, one answer line of numbers.
class SimulatedReader : public QVCardReaderDriver {
public:
    explicit SimulatedReader(QString address) : address_(std::move(address)) {}

    int Open_USB() override {
        const int colon = address_.lastIndexOf(QLatin1Char(':'));
        bool ok = false;
        const int port = address_.mid(colon + 1).toInt(&ok);
        if (colon <= 0 || !ok || port <= 0 || port > 65535) {
            qvWarning(lcDevices, QStringLiteral("card reader address not usable: %1").arg(address_));
            return -1;
        }
        socket_.connectToHost(address_.left(colon).trimmed(), quint16(port));
        if (!socket_.waitForConnected(kAnswerMs))
            return -1;
        const QStringList answer = ask(QStringLiteral("OPEN"));
        return answer.isEmpty() ? -1 : answer.at(0).toInt();
    }
    qint16 rf_beep(int handle, int duration) override {
        return status(ask(QStringLiteral("BEEP %1 %2").arg(handle).arg(duration)));
    }
    qint16 rf_card(int handle, qint16 mode, quint32* serial) override {
        const QStringList answer = ask(QStringLiteral("CARD %1 %2").arg(handle).arg(mode));
        // A one-field answer leaves the caller's serial untouched, so readCard still sees 0 and
        // asks again; "0 1234" stores 1234 with status 0.
        if (answer.size() > 1)
            *serial = answer.at(1).toUInt();
        return status(answer);
    }
    qint16 rf_reset(int handle, int duration) override {
        return status(ask(QStringLiteral("RESET %1 %2").arg(handle).arg(duration)));
    }
    qint16 Close_USB(int handle) override {
        // The answer is awaited before disconnecting, because ask returns nothing once the socket
        // has left the connected state.
        const qint16 result = status(ask(QStringLiteral("CLOSE %1").arg(handle)));
        socket_.disconnectFromHost();
        return result;
    }

private:
    // The answer's fields; none when the reader is gone or silent.
    QStringList ask(const QString& request) {
        if (socket_.state() != QAbstractSocket::ConnectedState)
            return {};
        socket_.write(request.toLatin1() + '\n');
        if (!socket_.waitForBytesWritten(kAnswerMs))
            return {};
        // One deadline spans the whole line, so an answer arriving in pieces does not restart the
        // 5000 ms. A complete line already in the buffer skips the wait.
        QDeadlineTimer deadline(kAnswerMs);
        while (!socket_.canReadLine() && !deadline.hasExpired())
            if (!socket_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                break;
        if (!socket_.canReadLine())
            return {};
        return QString::fromLatin1(socket_.readLine()).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    // No answer becomes -1, which keeps a silent reader apart from a status of 0, success.
    static qint16 status(const QStringList& answer) {
        return answer.isEmpty() ? qint16(-1) : qint16(answer.at(0).toInt());
    }

    QString address_;
    QTcpSocket socket_;
};

// The vendor's library, each function looked up at its first call; a missing library or
// function fails the call as the original libraries' calls do.
class VendorReader : public QVCardReaderDriver {
public:
    int Open_USB() override { return function<int (*)()>("Open_USB")(); }
    qint16 rf_beep(int handle, int duration) override {
        return function<qint16 (*)(int, quint16)>("rf_beep")(handle, quint16(duration));
    }
    qint16 rf_card(int handle, qint16 mode, quint32* serial) override {
        return function<qint16 (*)(int, quint8, quint32*)>("rf_card")(handle, quint8(mode), serial);
    }
    qint16 rf_reset(int handle, int duration) override {
        return function<qint16 (*)(int, quint16)>("rf_reset")(handle, quint16(duration));
    }
    qint16 Close_USB(int handle) override { return function<qint16 (*)(int)>("Close_USB")(handle); }

private:
    // F must match the library function's real signature, since the cast checks nothing. A failed
    // load leaves the library unloaded, so the next call tries to load it again.
    template <typename F> F function(const char* name) {
        if (!library_.isLoaded()) {
            library_.setFileName(QString::fromLatin1(kVendorLibrary));
            if (!library_.load()) {
                qvWarning(lcDevices, QStringLiteral("card reader library: %1").arg(library_.errorString()));
                throw QVComponentError(QVResult(0x800A0035u), QStringLiteral("文件未找到: %1").arg(kVendorFile));
            }
        }
        auto f = reinterpret_cast<F>(library_.resolve(name));
        if (!f)
            throw QVComponentError(QVResult(0x800A01C5u),
                                   QStringLiteral("找不到 DLL 入口点 %1 于 %2").arg(QLatin1String(name), kVendorFile));
        return f;
    }

    QLibrary library_;
};

} // namespace

std::unique_ptr<QVCardReaderDriver> QVCardReaderDriver::fromSettings() {
    const QString driver = PCTools::GetRegItem(QStringLiteral("CardReaderDriver")).trimmed();
    if (driver.compare(QString::fromLatin1(kVendorLibrary), Qt::CaseInsensitive) == 0)
        return std::make_unique<VendorReader>();
    QString address = PCTools::GetRegItem(QStringLiteral("CardReaderAddress")).trimmed();
    if (address.isEmpty())
        address = kDefaultAddress;
    return std::make_unique<SimulatedReader>(address);
}

// Both arguments are overwritten first, so a failed read cannot leave an earlier card's serial
// with the caller. A handle of -1 yields the error text with "(-1)" in it.
QString QVCardReaderModule::readCard(qint16& CardMode, qint32& CardSerial) {
    CardMode = 1;
    CardSerial = 0;
    driver_ = QVCardReaderDriver::fromSettings();
    bool ok = false;
    // Text that is not a number, or a value such as -5, leaves limited false; the loop then ends
    // only with a serial or an exception.
    const int limit = PCTools::GetRegItem(QStringLiteral("CardReadLimit")).trimmed().toInt(&ok);
    const bool limited = ok && limit > 0;
    // The clock starts before Open_USB, so connecting and beeping use up part of the limit.
    // Without a limit the deadline is 0 and is not consulted.
    QDeadlineTimer deadline(limited ? qint64(limit) : qint64(0));
    QString result;
    try {
        ReaderHandle = driver_->Open_USB();
        if (ReaderHandle < 0) {
            result = QStringLiteral("错误代码：(%1),请尝试重新插拔读卡器！").arg(ReaderHandle);
        } else {
            ReaderStatus = driver_->rf_beep(ReaderHandle, 20);
            bool gaveUp = false;
            do {
                quint32 serial = quint32(CardSerial);
                ReaderStatus = driver_->rf_card(ReaderHandle, CardMode, &serial);
                CardSerial = qint32(serial);
                // Handlers of this thread's events run here, in the middle of the read, so they
                // must not replace driver_ or the handle.
                QCoreApplication::processEvents();
                if (CardSerial == 0) {
                    // The limit is tested only after an ask that found no card: even a limit of 1
                    // ms asks once, and a card found by a late ask still counts.
                    if (limited && deadline.hasExpired()) {
                        gaveUp = true;
                        break;
                    }
                    // No card yet: the reader is asked again a moment later.
                    QThread::msleep(10);
                }
            } while (CardSerial == 0);
            if (gaveUp)
                qvInfo(lcDevices, QStringLiteral("card read gave up after %1 ms").arg(limit));
            // The text is settled before CloseReader, which overwrites ReaderStatus with the
            // statuses of reset and close.
            result = gaveUp || ReaderStatus != 0 ? QString() : QString::number(CardSerial);
        }
    } catch (...) {
        // CloseReader calls through driver_, so it has to run before the driver is dropped. If
        // Open_USB itself threw, a handle of -1 is unchanged and no further driver call is made.
        CloseReader();
        driver_.reset();
        throw;
    }
    CloseReader();
    // The reader is opened afresh for each read, through the driver the settings name then.
    driver_.reset();
    return result;
}

void QVCardReaderModule::CloseReader() {
    // Every valid handle is closed, 0 included: a reader opened with handle 0 would stay open.
    if (ReaderHandle >= 0 && driver_) {
        ReaderStatus = driver_->rf_reset(ReaderHandle, 10);
        ReaderStatus = driver_->Close_USB(ReaderHandle);
    }
    // With -1 stored, a second CloseReader does nothing.
    ReaderHandle = -1;
}
