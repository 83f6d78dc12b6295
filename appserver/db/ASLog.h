#pragma once
// The logging categories of the application server, one per sub-folder. The header sits in db/,
// the lowest layer, so every folder of the server may include it. Lines are written with the
// qvDebug, qvInfo and qvWarning macros, which mask passwords and connection texts.
#include "platform/QVLog.h"

Q_DECLARE_LOGGING_CATEGORY(lcASDB)
Q_DECLARE_LOGGING_CATEGORY(lcASBase)
Q_DECLARE_LOGGING_CATEGORY(lcASMarket)
Q_DECLARE_LOGGING_CATEGORY(lcASEnterprise)
Q_DECLARE_LOGGING_CATEGORY(lcASInvoker)
Q_DECLARE_LOGGING_CATEGORY(lcASMeta)
Q_DECLARE_LOGGING_CATEGORY(lcASCache)
Q_DECLARE_LOGGING_CATEGORY(lcASFacade)
Q_DECLARE_LOGGING_CATEGORY(lcASSample)
Q_DECLARE_LOGGING_CATEGORY(lcASData)
Q_DECLARE_LOGGING_CATEGORY(lcASRight)
Q_DECLARE_LOGGING_CATEGORY(lcASSystem)
Q_DECLARE_LOGGING_CATEGORY(lcASMessage)
Q_DECLARE_LOGGING_CATEGORY(lcASWorkflow)
