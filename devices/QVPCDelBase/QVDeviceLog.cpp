/*
 * Defines the device logging category; debug messages are off by default.
 */
#include "devices/QVPCDelBase/QVDeviceLog.h"

Q_LOGGING_CATEGORY(lcDevices, "qv.devices", QtInfoMsg)
