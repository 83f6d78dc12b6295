// QVHTTPLib: the HTTP/JSON interface as an extension library of qvwebhost.
#include "appserver/market/ASMarketplace.h"
#include "web/common/QVWebExchange.h"
#include "web/common/QVWebExtension.h"
#include "web/common/QVWebLog.h"
#include "web/http/TWebModule5.h"

#include <cstring>

extern "C" {

QV_WEB_EXPORT int QVWebExtensionStart(QVWebExtensionInfo* info) {
    // A null or shorter structure is left unwritten, since the description might lie beyond its
    // end.
    if (info && info->size >= sizeof(QVWebExtensionInfo))
        std::strncpy(info->description, "QVHTTPLib: HTTP/JSON interface", sizeof(info->description) - 1);
    // Later requests use the value cached here instead of reading the setting again.
    TWebModule5::readSettings();
    return 1;
}

QV_WEB_EXPORT int QVWebExtensionRequest(QVWebControlBlock* block) {
    return qvServeWebRequest(block, lcWebHttp, TWebModule5::dispatch);
}

QV_WEB_EXPORT void QVWebExtensionStop() {
    FreeMarketplace();
}

QV_WEB_EXPORT void QVWebExtensionThreadEnd() {
    ReleaseThreadConnections();
}

} // extern "C"
