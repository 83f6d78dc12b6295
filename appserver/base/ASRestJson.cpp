#include "appserver/base/ASRestJson.h"

#include "platform/Exception.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstring>
#include <memory>
#include <string>

namespace ASRestJson {

Json::Value parseRequest(const QString& params) {
    // The reader's settings are made once; each parse takes a reader of its own.
    static const Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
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
