#include "web/common/QVWebLogin.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/invoker/QVInvokerDB.h"
#include "appserver/market/ASMarketplace.h"
#include "appserver/market/ASSessionMngr.h"
#include "appserver/rights/ASRightSvr.h"
#include "web/common/QVWebRestDispatch.h"

#include <memory>

namespace QVWebRest {

namespace {

// The lookup's errors pass on as raised; the work's errors of our own class become a Failure.
template <class Work> auto onConnection(const QString& enterpriseCode, Work&& work) {
    const std::unique_ptr<ASDBConnection> connection = GetDBInvoker(enterpriseCode)->CreateDBConnection();
    try {
        return work(*connection);
    } catch (const Failure&) {
        throw;
    } catch (const Exception& e) {
        throw Failure(e.message());
    }
}

} // namespace

QString Connect(const QString& enterpriseCode, const QString& userCode, const QString& userPass, QString& properties) {
    return onConnection(enterpriseCode, [&](ASDBConnection& connection) {
        ASRightSvr rights(&connection, enterpriseCode);
        return rights.LoginNew(userCode, userPass, properties);
    });
}

void Disconnect(const QString& enterpriseCode, const QString& sessionID) {
    onConnection(enterpriseCode, [&](ASDBConnection& connection) {
        GetWSMarketplace()->getSessionMngr()->LogOff(sessionID, &connection);
    });
}

} // namespace QVWebRest
