#pragma once
// The device object of class DeviceOperator (ProgID QVDevice.DeviceOperator): holds the one
// device operator its last openTheDevice made. The library exports the four component entry
// points; registering it writes the class and its type library into the settings store.
#include "core/base/PCPtr.h"
#include "devices/QVDevice/IDeviceOperator.h"
#include "devices/QVDevice/QVDeviceOperatorImp.h"

class TDeviceOperatorImpl : public IDeviceOperator {
public:
    TDeviceOperatorImpl();
    ~TDeviceOperatorImpl() override;

    QVResult openTheDevice(const QString& asParam) override;
    QVResult closeTheDevice() override;
    QVResult getData(const QString** asResult) override;
    QVResult reset() override;

    // The operator held; none before the first openTheDevice.
    QVDeviceOperatorImp* deviceOperator() const { return operator_.Ptr(); }

    // What registration writes for the class.
    static QVClassInfo classInfo();

private:
    QVResult failed(const QString& message);

    QVModuleLock lock_;
    PCPtr<QVDeviceOperatorImp> operator_;
    QString result_;
};
