#include "appserver/base/ASRestJson.h"

#include "platform/Exception.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstring>
#include <sstream>

namespace ASRestJson {

Json::Value parseRequest(const QString& params) {
    Json::CharReaderBuilder builder;
    Json::Value request;
    std::string errors;
    std::istringstream in(params.toStdString());
    if (!Json::parseFromStream(builder, in, &request, &errors) || !request.isObject())
        throw Exception(QStringLiteral("错误参数格式") + params);
    return request;
}

QString textMember(const Json::Value& object, const char* name, const QString& params) {
    const Json::Value* value = object.find(name, name + std::strlen(name));
    if (!value || value->isNull())
        return QString();
    if (value->isArray() || value->isObject())
        throw Exception(QStringLiteral("错误参数格式") + params);
    return QString::fromStdString(value->asString());
}

} // namespace ASRestJson
