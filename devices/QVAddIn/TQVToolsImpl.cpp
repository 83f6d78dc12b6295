/*
 * Two operations for callers: one runs the weighing dialog modally and returns the accepted weight
 * as text, the other finds this computer's name and first IPv4 address. Both catch standard
 * exceptions, put the text into the message parameter, set the result to -1 and still return S_OK,
 * so a caller must look at the result parameter and not at the return code. The entry points at
 * the end connect the class description, the factory and one shared module object to the component
 * library.
 */
#include "devices/QVAddIn/TQVToolsImpl.h"

#include "devices/QVAddIn/TPPWeight.h"
#include "devices/QVPCDelBase/QVDeviceLog.h"
#include "platform/PCVariant.h"
#include "platform/QVHost.h"

#include <QApplication>
#include <QThread>

namespace QVAddIn {

namespace {

QVServerModule& module() {
    // Built on first use, so it exists whichever asks first, a new object or an entry point.
    static QVServerModule instance;
    return instance;
}

class QVToolsFactory : public QVClassFactory {
public:
    std::unique_ptr<QVInterface> createInstance() override { return std::make_unique<TQVToolsImpl>(); }
};

QVToolsFactory& factory() {
    static QVToolsFactory instance;
    return instance;
}

} // namespace

TQVToolsImpl::TQVToolsImpl() : lock_(module()) {}

TQVToolsImpl::~TQVToolsImpl() = default;

QVClassInfo TQVToolsImpl::classInfo() {
    QVClassInfo info;
    info.progId = QString::fromLatin1(ProgID_QVTools);
    info.clsid = QString::fromLatin1(CLSID_QVTools);
    info.description = QStringLiteral("QVTools Object");
    info.version = QStringLiteral("1.0");
    info.libId = QString::fromLatin1(LIBID_QVAddIn);
    info.libName = QStringLiteral("QVAddIn");
    return info;
}

QVResult TQVToolsImpl::GetWeigntValue(QString& asValue, QString& asMessage, qint32& retValue) {
    try {
        // The dialog lives on the user-interface thread of a program with a window system only.
        const QCoreApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        // The cast gives null for an application object that is not a QApplication. The exception
        // is caught below and becomes asMessage with -1.
        if (!app || QThread::currentThread() != app->thread())
            throw Exception(QStringLiteral("没有窗口系统，无法显示称重窗口"));
        PCVariant weight = PCVariant::currencyRaw(0);
        TPPWeight dialog(&weight);
        // Cleared again because the dialog got the pointer during construction; only a value
        // stored while exec() runs counts.
        weight = PCVariant::currencyRaw(0);
        dialog.exec();
        // A raw value of 125000 is 12.5 and is returned as that text, with the locale's separator.
        // Zero gives an empty text while retValue is still 1, so a dialog left without a weight
        // counts as success.
        asValue = weight.toCurrencyRaw() == 0 ? QString() : currencyText(weight.toCurrencyRaw());
        retValue = 1;
    } catch (const std::exception& e) {
        asMessage = qv::messageOf(e);
        qvWarning(lcDevices, QStringLiteral("QVTools: %1").arg(asMessage));
        retValue = -1;
    }
    return S_OK;
}

QVResult TQVToolsImpl::GetLocalHostNameAndIP(QString& HostName, QString& HostIP, QString& Msg, qint32& Result) {
    Result = 1;
    try {
        const QString name = QVHost::hostName();
        if (name.isEmpty())
            throw Exception(QStringLiteral("无法获得计算机名称"));
        // Stored before the address lookup: if that fails, the caller gets -1 together with a
        // valid HostName.
        HostName = name;
        const QString address = QVHost::firstIPv4(name);
        if (address.isEmpty())
            throw Exception(QStringLiteral("无法获得计算机 %1 的地址").arg(name));
        HostIP = address;
    } catch (const std::exception& e) {
        Msg = qv::messageOf(e);
        Result = -1;
    }
    return S_OK;
}

} // namespace QVAddIn

// The component entry points.
extern "C" {

// Asks the same module object that the constructor hands to lock_.
QVResult DllCanUnloadNow() {
    return QVAddIn::module().canUnloadNow();
}

QVResult DllGetClassObject(const QString* classId, QVClassFactory** out) {
    return qvcom::getClassObject(classId, out, QVAddIn::TQVToolsImpl::classInfo(), QVAddIn::factory());
}

QVResult DllRegisterServer() {
    return qvcom::registerOwnServer(QVAddIn::TQVToolsImpl::classInfo(),
                                    reinterpret_cast<const void*>(&QVAddIn::factory), QStringLiteral("QVAddIn"));
}

QVResult DllUnregisterServer() {
    return qvcom::unregisterOwnServer(QVAddIn::TQVToolsImpl::classInfo(), QStringLiteral("QVAddIn"));
}
}
