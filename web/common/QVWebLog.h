#pragma once
// The logging categories of the web front ends. Lines never carry passwords, SOAP bodies or
// query strings: only what was asked (operation, path) and by whom.
#include "platform/QVLog.h"

Q_DECLARE_LOGGING_CATEGORY(lcWeb)
Q_DECLARE_LOGGING_CATEGORY(lcWebSoap)
Q_DECLARE_LOGGING_CATEGORY(lcWebHttp)
