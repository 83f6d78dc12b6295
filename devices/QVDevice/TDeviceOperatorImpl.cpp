/*
 * Carries out the component's calls on the one operator held and publishes the class through the
 * entry points. openTheDevice replaces that operator; the other calls go to it and find nothing to
 * do without one. closeTheDevice and reset turn exceptions into an error code, while openTheDevice
 * and getData let them through.
 */
#include "devices/QVDevice/TDeviceOperatorImpl.h"

#include "devices/QVDevice/QVDeviceOperatorImpMb.h"
#include "devices/QVPCDelBase/QVDeviceLog.h"
#include "platform/QVText.h"

namespace {

// One module for the whole library, built at first use: the objects' locks and DllCanUnloadNow
// must refer to the same one.
QVServerModule& module() {
    static QVServerModule instance;
    return instance;
}

class DeviceOperatorFactory : public QVClassFactory {
public:
    std::unique_ptr<QVInterface> createInstance() override { return std::make_unique<TDeviceOperatorImpl>(); }
};

} // namespace

TDeviceOperatorImpl::TDeviceOperatorImpl() : lock_(module()) {}

TDeviceOperatorImpl::~TDeviceOperatorImpl() = default;

QVClassInfo TDeviceOperatorImpl::classInfo() {
    QVClassInfo info;
    info.progId = QString::fromLatin1(ProgID_DeviceOperator);
    info.clsid = QString::fromLatin1(CLSID_DeviceOperator);
    info.description = QStringLiteral("DeviceOperator");
    info.version = QStringLiteral("1.0");
    info.libId = QString::fromLatin1(LIBID_QVDevice);
    info.libName = QStringLiteral("QVDevice Library");
    return info;
}

QVResult TDeviceOperatorImpl::failed(const QString& message) {
    qvWarning(lcDevices, QStringLiteral("device operator: %1").arg(message));
    qvcom::setErrorInfo(QString::fromLatin1(IID_IDeviceOperator), QString::fromLatin1(ProgID_DeviceOperator), message);
    return DISP_E_EXCEPTION;
}

QVResult TDeviceOperatorImpl::openTheDevice(const QString& asParam) {
    if (operator_.Ptr()) {
        // The old port is released before the new operator opens, as both may use the same one. If
        // close throws, the old operator stays held.
        operator_->close();
        operator_ = nullptr;
    }
    const PCStringList items(asParam, QStringLiteral(","));
    // "DEV= wqcz" chooses the weighing indicator too; a text without DEV gives an empty name and
    // so the serial reader.
    const QString dev = qv::trimStr(items.Values(QStringLiteral("DEV"))).toUpper();
    if (dev == QLatin1String("WQCZ"))
        operator_ = new QVDeviceOperatorImpCZ(asParam);
    else
        operator_ = new QVDeviceOperatorImpMb(asParam);
    // If this throws, the new operator stays held, and its later readings come back empty because
    // it does not try the port again.
    operator_->open();
    return S_OK;
}

QVResult TDeviceOperatorImpl::closeTheDevice() {
    try {
        // The operator is closed but kept, so a later getData can open its port again.
        if (operator_.Ptr())
            operator_->close();
    } catch (const std::exception& e) {
        return failed(qv::messageOf(e));
    }
    return S_OK;
}

QVResult TDeviceOperatorImpl::getData(const QString** asResult) {
    if (!asResult)
        return E_POINTER;
    if (operator_.Ptr()) {
        // Kept in a member because the caller receives its address; a local text would be gone on
        // return.
        result_ = operator_->getdata();
        *asResult = &result_;
    }
    return S_OK;
}

QVResult TDeviceOperatorImpl::reset() {
    try {
        if (operator_.Ptr())
            operator_->reset();
    } catch (const std::exception& e) {
        return failed(qv::messageOf(e));
    }
    return S_OK;
}

// The component entry points.
namespace {

// The factory has no state of its own, so one instance serves every class request.
DeviceOperatorFactory& factory() {
    static DeviceOperatorFactory instance;
    return instance;
}

} // namespace

extern "C" {

// C linkage keeps the names of the entry points undecorated, so they can be looked up by name.
QVResult DllCanUnloadNow() {
    return module().canUnloadNow();
}

QVResult DllGetClassObject(const QString* classId, QVClassFactory** out) {
    return qvcom::getClassObject(classId, out, TDeviceOperatorImpl::classInfo(), factory());
}

QVResult DllRegisterServer() {
    return qvcom::registerOwnServer(TDeviceOperatorImpl::classInfo(), reinterpret_cast<const void*>(&factory),
                                    QStringLiteral("QVDevice"));
}

QVResult DllUnregisterServer() {
    return qvcom::unregisterOwnServer(TDeviceOperatorImpl::classInfo(), QStringLiteral("QVDevice"));
}
}
