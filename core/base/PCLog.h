#pragma once
// The logging categories of the core, one per sub-folder. Lines are written with the qvDebug,
// qvInfo and qvWarning macros, which mask passwords and connection texts.
#include "platform/QVLog.h"

Q_DECLARE_LOGGING_CATEGORY(lcCoreBase)
Q_DECLARE_LOGGING_CATEGORY(lcCoreFormula)
Q_DECLARE_LOGGING_CATEGORY(lcCoreScript)
Q_DECLARE_LOGGING_CATEGORY(lcCoreSession)
Q_DECLARE_LOGGING_CATEGORY(lcCoreTools)
Q_DECLARE_LOGGING_CATEGORY(lcCoreMeta)
Q_DECLARE_LOGGING_CATEGORY(lcCoreData)
Q_DECLARE_LOGGING_CATEGORY(lcCoreGui)
