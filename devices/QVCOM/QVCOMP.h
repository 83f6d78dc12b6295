#pragma once
// The class QVCOMP (ProgID QVCOM.QVCOMP): reads its parameter text into the thread's parameter
// dictionary and hands out the value its TYPE asks for. The library exports the four component
// entry points.
#include "devices/QVCOM/_QVCOMP.h"

#include <QMap>

namespace QVCOM {

// The parameter dictionary: keys compared exactly, case and blanks included.
using ParamDictionary = QMap<QString, QString>;

class QVCOMP : public _QVCOMP {
public:
    QVCOMP();
    ~QVCOMP() override;

    QVResult DeviceDataGetter(QString& str, QString& result) override;

    // TYPE, MINPASSWORD, MAXPASSWORD, X, Y and MOVEABLE with their defaults.
    static ParamDictionary DefaultParams();
    // The dictionary of the thread's latest call.
    static const ParamDictionary& ParamDict();

    static QVClassInfo classInfo();

    qint16 CardMode = 0;
    qint32 CardSerial = 0;

private:
    QString dataFor(const QString& str);
    QString ReadCard();

    QVModuleLock lock_;
};

} // namespace QVCOM
