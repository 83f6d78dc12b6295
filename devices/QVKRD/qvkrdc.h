#pragma once
// The class qvkrdc (ProgID QVKRD.qvkrdc). The library exports the four component entry points.
#include "devices/QVKRD/_qvkrdc.h"

namespace QVKRD {

class qvkrdc : public _qvkrdc {
public:
    qvkrdc();
    ~qvkrdc() override;

    QVResult DeviceDataGetter(qint16& i, QString& result) override;
    QVResult closepro(QString& name, PCVariant& result) override;
    QVResult qvReadCard(QString& result) override;

    static QVClassInfo classInfo();

    qint16 CardMode = 0;
    qint32 CardSerial = 0;

private:
    QVResult failed(const std::exception& e);
    QString typedText();

    QVModuleLock lock_;
};

} // namespace QVKRD
