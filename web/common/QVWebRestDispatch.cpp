#include "web/common/QVWebRestDispatch.h"

#include "appserver/invoker/QVInvokerDB.h"
#include "appserver/market/ASMarketplace.h"
#include "core/tools/PCTools.h"

#include <json/writer.h>

namespace QVWebRest {

QString errorPrefix() {
    return QStringLiteral("服务器返回错误信息如下:");
}

std::string styled(const Json::Value& answer) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    return writer.write(answer);
#pragma GCC diagnostic pop
}

QVInvokerDB* GetDBInvoker(const QString& enterpriseCode) {
    return QVInvokerDB::OfEnterprise(GetWSMarketplace(), enterpriseCode);
}

void RunRestfulCommand(FrontEnd frontEnd, const Request& request, Json::Value* json, QString* xml) {
    QString mdm, entity, att;
    PCTools::GetPartOfERI(request.eri, mdm, entity, att);
    GetDBInvoker(mdm)->ExecuteRestful(frontEnd, request, json, xml);
}

} // namespace QVWebRest
