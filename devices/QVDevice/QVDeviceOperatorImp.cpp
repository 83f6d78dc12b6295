/*
 * The open string is parsed once, at construction, and lookups read that list, so a derived
 * constructor can already call getParamValue in its own body.
 */
#include "devices/QVDevice/QVDeviceOperatorImp.h"

QVDeviceOperatorImp::QVDeviceOperatorImp(const QString& openString)
    : params(std::make_unique<PCStringList>(openString, QStringLiteral(","))) {}

QVDeviceOperatorImp::~QVDeviceOperatorImp() = default;

QString QVDeviceOperatorImp::getdata() {
    return QString();
}

void QVDeviceOperatorImp::open() {}

void QVDeviceOperatorImp::close() {}

void QVDeviceOperatorImp::reset() {}

QString QVDeviceOperatorImp::getParamValue(const QString& name) const {
    return params->Values(name);
}
