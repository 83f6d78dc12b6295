#pragma once
// The JSON request of a REST entry point of the web front ends: one object whose members the
// service reads as texts.
#include <QString>

namespace Json {
class Value;
}

namespace ASRestJson {

// The request as an object; any other text fails with "错误参数格式" followed by the text.
Json::Value parseRequest(const QString& params);

// A member as text: absent or null is empty, a number or flag its text; an array or object is
// no text the request may carry there ("错误参数格式" followed by the request text).
QString textMember(const Json::Value& object, const char* name, const QString& params);

} // namespace ASRestJson
