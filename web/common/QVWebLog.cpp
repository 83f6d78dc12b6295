/*
 * Defines the web logging categories once, under names that filter rules match.
 */
#include "web/common/QVWebLog.h"

Q_LOGGING_CATEGORY(lcWeb, "qv.web")
Q_LOGGING_CATEGORY(lcWebSoap, "qv.web.soap")
Q_LOGGING_CATEGORY(lcWebHttp, "qv.web.http")
