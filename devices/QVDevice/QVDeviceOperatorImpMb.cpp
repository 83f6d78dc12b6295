/*
 * Reads a serial port and reduces what arrived to one word. Construction only chooses the port
 * text; a reading or the generic reader's reset calls open first, so a port closed in between is
 * opened again. getdata passes the bytes through receivedText and lastItem, and the weighing
 * variant blanks letters out between these two steps.
 */
#include "devices/QVDevice/QVDeviceOperatorImpMb.h"

#include "core/tools/PCTools.h"
#include "devices/QVPCDelBase/QVDeviceLog.h"
#include "platform/QVText.h"

namespace {

const int kReadMax = 1000;

} // namespace

QVDeviceOperatorImpMb::QVDeviceOperatorImpMb(const QString& openString)
    : QVDeviceOperatorImp(openString), port(std::make_unique<QVSerialPort>()) {
    // The base part is already built here, so portTextFor can read its items.
    port->setPortText(portTextFor(*this));
}

QVDeviceOperatorImpMb::~QVDeviceOperatorImpMb() {
    // An exception leaving a destructor would end the program, so a failed close is only logged.
    try {
        close();
    } catch (...) {
        qvWarning(lcDevices, QStringLiteral("serial port not closed: %1").arg(qv::caughtMessage()));
    }
}

QString QVDeviceOperatorImpMb::portTextFor(const QVDeviceOperatorImp& op) {
    // The machine's setting wins over the device field's own PORTS.
    QString text = PCTools::GetRegItem(QStringLiteral("PORTS"));
    if (qv::trimStr(text).isEmpty())
        text = op.getParamValue(QStringLiteral("PORTS"));
    if (qv::trimStr(text).isEmpty())
        text = QStringLiteral("COM1,9600,N,8,1");
    return text;
}

void QVDeviceOperatorImpMb::open() {
    // The first failure throws; later calls return here without a new attempt, so a missing device
    // raises its error once per operator.
    if (openFailures > 0)
        return;
    if (!port->isOpen()) {
        try {
            port->open();
        } catch (...) {
            ++openFailures;
            throw;
        }
    }
    opened = true;
}

void QVDeviceOperatorImpMb::close() {
    // opened stays set: the next reading opens the port again.
    if (port->isOpen())
        port->close();
}

QString QVDeviceOperatorImpMb::receivedText() {
    open();
    if (!opened)
        return QString();
    const QByteArray bytes = port->read(kReadMax);
    if (bytes.isEmpty())
        return QString();
    return qv::trimStr(qv::fromGB(bytes));
}

QString QVDeviceOperatorImpMb::lastItem(const QString& text) {
    const PCStringList items(text, QStringLiteral(" "));
    return items.Count() == 0 ? QString() : items.Strings(items.Count() - 1);
}

QString QVDeviceOperatorImpMb::getdata() {
    const QString text = receivedText();
    return text.isEmpty() ? QString() : lastItem(text);
}

void QVDeviceOperatorImpMb::reset() {
    open();
    port->write(QByteArray("T"));
}

QVDeviceOperatorImpCZ::QVDeviceOperatorImpCZ(const QString& openString) : QVDeviceOperatorImpMb(openString) {}

// Each unit gives way to blanks so that the number beside it stands as a word of its own:
// "wn0012.5kg" becomes 0012.5 with two blanks on each side.
QString QVDeviceOperatorImpCZ::getdata() {
    QString text = receivedText();
    if (text.isEmpty())
        return QString();
    // The indicator's unit and mode letters, in this order, without case.
    for (const char* unit : {"ww", "wn", "wt", "kg"})
        text = PCTools::ReplaceStrAll(text, QLatin1String(unit), QStringLiteral("  "));
    text = PCTools::ReplaceStrAll(text, QStringLiteral("b"), QStringLiteral(" "));
    return lastItem(text);
}

// Overridden empty so that the inherited reset does not open the port and send its "T".
void QVDeviceOperatorImpCZ::reset() {}
