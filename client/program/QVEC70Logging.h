#pragma once
// The program library's logging category; lines are written with the masking qv macros.
#include "platform/QVLog.h"

Q_DECLARE_LOGGING_CATEGORY(lcEC70)
