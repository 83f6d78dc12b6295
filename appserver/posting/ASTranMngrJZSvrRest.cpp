// Posting as a REST resource of the web front ends: one request posts or un-posts the documents
// it names, inside the front end's transaction, and answers the run's message lines.
#include "appserver/base/ASRestJson.h"
#include "appserver/posting/ASTranMngrJZSvr.h"
#include "core/base/PCXML.h"
#include "platform/Exception.h"
#include "platform/QVText.h"

#include <json/value.h>

void ASTranMngrJZSvr::runRestful(const QString& operation, const QString& action, const QString& ids, QString& lines) {
    if (ids.isEmpty())
        throw Exception(QStringLiteral("必须提供ID参数"));
    const QString op = qv::upTrim(operation);
    QString verb;
    if (op == QLatin1String("PROCESS"))
        verb = QStringLiteral("Process");
    else if (op == QLatin1String("UNPROCESS"))
        verb = QStringLiteral("UnProcess");
    else
        throw Exception(QStringLiteral("错误命令"));
    // No parameters, so no date range: exactly the given IDs are considered.
    runCommand(action.isEmpty() ? QStringLiteral("DEFAULT") : action, ids, verb, lines);
}

int ASTranMngrJZSvr::exeRestfulCommand(const QString& asOperation, const QString& asParams, QString& asResult) {
    const PCXML request(asParams);
    const XMLNode root = request.DocumentElement();
    const XMLNode action = root.FindNode(QStringLiteral("ACTION"));
    const XMLNode param = root.FindNode(QStringLiteral("PARAM"));
    runRestful(asOperation, action ? qv::trimStr(action.Text()) : QString(),
               param ? qv::trimStr(param.Text()) : QString(), asResult);
    return 1;
}

int ASTranMngrJZSvr::exeRestfulCommandJson(const QString& asOperation, const QString& asParams, Json::Value& answer) {
    const Json::Value request = ASRestJson::parseRequest(asParams);
    const QString action = ASRestJson::textMember(request, "ACTION", asParams);
    const QString ids = ASRestJson::textMember(request, "PARAM", asParams);
    QString lines;
    try {
        runRestful(asOperation, action, ids, lines);
    } catch (...) {
        answer["value"] = lines.toStdString();
        throw;
    }
    answer["value"] = lines.toStdString();
    return 1;
}
