#pragma once
// The class QVTools (ProgID QVAddIn.QVTools); it keeps no state of its own. The library exports
// the four component entry points.
#include "devices/QVAddIn/IQVTools.h"

namespace QVAddIn {

class TQVToolsImpl : public IQVTools {
public:
    TQVToolsImpl();
    ~TQVToolsImpl() override;

    QVResult GetWeigntValue(QString& asValue, QString& asMessage, qint32& retValue) override;
    QVResult GetLocalHostNameAndIP(QString& HostName, QString& HostIP, QString& Msg, qint32& Result) override;

    static QVClassInfo classInfo();

private:
    QVModuleLock lock_;
};

} // namespace QVAddIn
