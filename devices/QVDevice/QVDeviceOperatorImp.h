#pragma once
// Base of the device operators: the open string's name=value items and the four operations a
// device answers (in the base they do nothing and read empty).
#include "core/base/PCStringList.h"

#include <QString>

#include <memory>

class QVDeviceOperatorImp {
public:
    // The open string split at every "," into trimmed name=value items.
    explicit QVDeviceOperatorImp(const QString& openString);
    virtual ~QVDeviceOperatorImp();
    QVDeviceOperatorImp(const QVDeviceOperatorImp&) = delete;
    QVDeviceOperatorImp& operator=(const QVDeviceOperatorImp&) = delete;

    virtual QString getdata();
    virtual void open();
    virtual void close();
    virtual void reset();

    // The value of the named item (name without case, standing right before the first "=");
    // empty when there is none.
    QString getParamValue(const QString& name) const;

    const std::unique_ptr<PCStringList> params;
};
