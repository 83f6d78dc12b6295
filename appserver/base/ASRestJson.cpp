#include "appserver/base/ASRestJson.h"

#include "platform/Exception.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstring>
#include <memory>
#include <string>

namespace ASRestJson {

Json::Value parseRequest(const QString& params) {
    // A reader is made from its settings once per thread and used for every request there: each
    // parse starts afresh, and making one copies every setting out of the builder's tree.
    static thread_local const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    Json::Value request;
    std::string errors;
    const std::string text = params.toStdString();
    if (!reader->parse(text.data(), text.data() + text.size(), &request, &errors) || !request.isObject())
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
