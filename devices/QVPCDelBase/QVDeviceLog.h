#pragma once
// The logging category of the device libraries. Lines are written with the qvDebug, qvInfo and
// qvWarning macros, which mask passwords and connection texts.
#include "platform/QVLog.h"

Q_DECLARE_LOGGING_CATEGORY(lcDevices)
