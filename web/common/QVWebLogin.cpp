/*
 * Logs users in and off by looking up the enterprise's database invoker on each call and handing
 * over to it; errors pass through uncaught.
 */
#include "web/common/QVWebLogin.h"

#include "appserver/invoker/QVInvokerDB.h"
#include "web/common/QVWebRestDispatch.h"

namespace QVWebRest {

QString Connect(const QString& enterpriseCode, const QString& userCode, const QString& userPass, QString& properties) {
    return GetDBInvoker(enterpriseCode)->Login(enterpriseCode, userCode, userPass, properties);
}

void Disconnect(const QString& enterpriseCode, const QString& sessionID) {
    GetDBInvoker(enterpriseCode)->LogOff(sessionID);
}

} // namespace QVWebRest
