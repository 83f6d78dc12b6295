#pragma once
// The single requests on one metadata object that both web front ends serve (the SOAP
// operations exeRestfulCommand/exeRestfulCommandJson and the HTTP action "/exeRestfulCommand"):
// the enterprise's database invoker runs each (QVInvokerDB::ExecuteRestful: the session, the
// right, the transaction and the service); the front ends read the fields and write the answer,
// differing only where FrontEnd says.
#include "appserver/invoker/QVRestRequest.h"

#include <QString>

#include <json/value.h>

#include <string>

class PCJsonStyledObject;
class QVInvokerDB;

namespace QVWebRest {

using FrontEnd = QVRestFrontEnd;
using Request = QVRestRequest;
// An error raised inside the request's transaction, after it was rolled back. Errors of the
// enterprise lookup, before any transaction, leave as they were raised.
using Failure = QVRestFailure;

// The database invoker of the enterprise of the process's web marketplace (not owned):
// "必须提供企业代码" for a blank code, "错误ERI,没有企业代码存在" + code for one not served,
// "无法找到调用对象" + code for an enterprise whose batches do not run in this process.
QVInvokerDB* GetDBInvoker(const QString& enterpriseCode);

// Runs the request in the JSON form (json set) or the XML form (xml set) on the invoker of the
// ERI's enterprise. On success the JSON answer carries result "ok"; on a Failure the JSON answer
// keeps what the service wrote. With styled given beside json, a service that lays out its answer
// itself leaves it there instead of in json (on success only: after a Failure json holds it).
void RunRestfulCommand(FrontEnd frontEnd, const Request& request, Json::Value* json, QString* xml,
                       PCJsonStyledObject* styled = nullptr);

// The prefix every front end puts before an error's message.
QString errorPrefix();

// The answer as jsoncpp's styled writer lays it out (indented, members in jsoncpp's order), in UTF-8.
std::string styled(const Json::Value& answer);
// The answer a service laid out itself when there is one, else that of the tree.
std::string styled(const Json::Value& answer, const PCJsonStyledObject& written);

} // namespace QVWebRest
