// The data service's front door: the DATA verbs of client batches, the commands the service
// runs for itself (so the definition's scripts run around status changes and deletions made by
// code or scripts), and the REST entry points of the web front ends in XML and JSON.
#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASRestJson.h"
#include "appserver/data/ASDataSvr.h"
#include "appserver/data/ASDataSvrIDs.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/base/PCXML.h"
#include "core/session/PCLoginSession.h"
#include "platform/Exception.h"
#include "platform/PCVariant.h"
#include "platform/QVLog.h"
#include "platform/QVText.h"

#include <json/json.h>

#include <sstream>
#include <utility>
#include <vector>

namespace {

// Case and surrounding blanks do not matter, so " true " is set. Anything else is false without an
// error, including an empty text, "1" and "yes".
bool flag(const QString& text) {
    return qv::upTrim(text) == QLatin1String("TRUE");
}

// The words that flag() reads back as the same value. Booleans put into command parameters must go
// through here, because a "1" would be read as false.
QString flagText(bool value) {
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

} // namespace

// Runs the current command: the right check comes first, then the one branch whose verb matches.
// Verbs with an answer leave it in the result's ReturnValue, and failures leave as exceptions. The
// commands built by runOwnCommand use these same verb and parameter names, so renaming one here
// means renaming it there too.
void ASDataSvr::ExeCommand() {
    PCCommand* command = GetCurCommand();
    PCResult* result = GetCurResult();
    const auto is = [&](const char* verb) { return command->isSameVerb(QLatin1String(verb)); };
    const auto param = [&](const char* name) { return command->GetParams(QLatin1String(name)); };
    const auto integer = [&](const char* name) { return PCVariant(param(name)).toInt(); };
    // The verbs that change records carry no action of their own: without the command's, some
    // right on the entity, before anything is read.
    for (const char* verb : {"DeleteRec", "SetFieldValue", "SetXStatusOfIDs", "SetStatusOfIDs", "SetLockStatusOfIDs",
                             "SetCloseStatusOfIDs", "SaveAsNewVersion", "setBlobleFileContent"})
        if (is(verb))
            CheckRecordChangeRight();
    if (is("DeleteRec")) {
        // Ownership is compared on the definition's first table, and it has to happen before
        // DeleteRec, while the stored employeeid can still be read.
        if (RowsBelongToWriter(GetAttributeDef(), command->Action))
            CheckOwnRows(dbConnection_, GetTableName(0), GetIDName(0), ASDataSvrIDs::split(param("asIDList")),
                         batchSession().get());
        DeleteRec(param("asIDList"));
    } else if (is("GetFieldValue")) {
        result->ReturnValue = GetFieldValue(integer("asID"), param("asTableAndField"));
    } else if (is("SetFieldValue")) {
        SetFieldValue(integer("asID"), param("asTableAndField"), param("asValue"));
    } else if (is("GetFinalizeDate")) {
        // The closing date travels as the text of its date-time number, not as a formatted date.
        // SetFinalizeDate accepts the same form.
        result->ReturnValue = qv::floatToStr(GetFDate());
    } else if (is("SetFinalizeDate")) {
        // Moving the closing date is an administration act.
        const PCLoginSession* session = batchSession().get();
        // The missing session is tested first, so a run without one is refused and the user code
        // is read only from an existing session.
        if (!session || !PCLoginSession::isAdmin(session->getUserCode())) {
            qvInfo(lcASData, QStringLiteral("refused: SetFinalizeDate by ") +
                                 (session ? session->getUserCode() : QStringLiteral("no session")));
            throw Exception(QStringLiteral("无权限执行此命令"));
        }
        // A plain number is taken as the date-time number itself, so "45000.5" sets 45000.5. Only
        // text that does not read as a number goes through the PCVariant conversion.
        double date = 0;
        if (!qv::strToFloat(qv::trimStr(param("asDate")), date))
            date = PCVariant(param("asDate")).toDouble();
        SetFDate(date);
    } else if (is("CanChangeRec")) {
        result->ReturnValue = flagText(CanChangeRec(param("asIDList")));
    } else if (is("GetFieldValueOfIDs")) {
        result->ReturnValue = GetFieldValuesOfIDs(param("asIDList"), param("asTableAndField"));
    } else if (is("SetXStatusOfIDs")) {
        SetXStatusOfIDs(param("asIDList"), param("asXStatus"));
    } else if (is("SetStatusOfIDs")) {
        const bool ignoreError = flag(param("abIgnoreError"));
        // asStatus is a number for this verb, while the lock and close verbs below read the same
        // parameter as TRUE or FALSE.
        result->ReturnValue = SetStatusOfIDs(param("asIDList"), integer("asStatus"), ignoreError);
    } else if (is("SetLockStatusOfIDs")) {
        // A numeric asStatus does not lock: "1" is not TRUE, so it reads as false and asks for
        // unlocking.
        result->ReturnValue =
            SetLockStatusOfIDs(param("asIDList"), flag(param("asStatus")), flag(param("abIgnoreError")));
    } else if (is("SetCloseStatusOfIDs")) {
        result->ReturnValue =
            SetCloseStatusOfIDs(param("asIDList"), flag(param("asStatus")), flag(param("abIgnoreError")));
    } else if (is("beginEdit")) {
        result->ReturnValue = beginEdit(param("asID"));
    } else if (is("endEdit")) {
        endEdit(param("asID"));
    } else if (is("isEditing")) {
        // othersOnly is fixed to false, so a client cannot narrow the answer through a parameter.
        result->ReturnValue = isEditing(param("asIDList"), false);
    } else if (is("SaveAsNewVersion")) {
        result->ReturnValue = SaveAsNewVersion(param("asID"));
    } else if (is("getGraphFieldContent")) {
        // The content goes into ReturnValue and the name into a second value, set after the call
        // that fills it. Both stay empty when the record is not found, the column is null or the
        // picture has fewer than 10 bytes.
        QString fileName;
        result->ReturnValue = getGraphFieldContent(param("asTableAndField"), param("asID"), param("asType"), fileName);
        result->SetValues(QStringLiteral("asFileName"), fileName);
    } else if (is("getBlobleFieldContent")) {
        // Unlike a picture, an attachment can come back with a name but no content: the name is
        // read first, and the content column of the same row may be null.
        QString fileName;
        result->ReturnValue = getBlobleFieldContent(param("asTableAndField"), param("asID"), fileName);
        result->SetValues(QStringLiteral("asFileName"), fileName);
    } else if (is("setBlobleFileContent")) {
        // An empty asContent is a valid request: it removes the stored file, or empties the
        // content column where the definition names one.
        setBlobleFileContent(param("asTableAndField"), param("asID"), param("asContent"));
    } else {
        throw Exception(QStringLiteral("错误服务命令"));
    }
}

QString ASDataSvr::runOwnCommand(const QString& action, const QString& verb, const QString& ids,
                                 const QList<std::pair<QString, QString>>& params) {
    // The service name is fixed here, so callers choose only action, verb, IDs and parameters. The
    // returned text is what the REST calls pass on to their client.
    return DoOwnCommand(QStringLiteral("DATA"), action, verb, ids, params);
}

// The status is checked before a command is built, so another value such as 3 raises without any
// script having run.
void ASDataSvr::DoCommandSetStatus(const QString& ids, int status) {
    if (status != 1 && status != 7)
        throw Exception(QStringLiteral("实体状态只能设定为1,7"));
    // Action and ID argument stay empty, and the records are named by asIDList alone. The text
    // answer is dropped, and abIgnoreError is FALSE.
    runOwnCommand(QString(), QStringLiteral("SetStatusOfIDs"), QString(),
                  {{QStringLiteral("asIDList"), ids},
                   {QStringLiteral("asStatus"), QString::number(status)},
                   {QStringLiteral("abIgnoreError"), QStringLiteral("FALSE")}});
}

// The lock state must travel as a word, because ExeCommand reads asStatus with flag() for this
// verb.
void ASDataSvr::DoCommandSetLockStatus(const QString& ids, bool lock) {
    runOwnCommand(QString(), QStringLiteral("SetLockStatusOfIDs"), QString(),
                  {{QStringLiteral("asIDList"), ids},
                   {QStringLiteral("asStatus"), flagText(lock)},
                   {QStringLiteral("abIgnoreError"), QStringLiteral("FALSE")}});
}

void ASDataSvr::DoCommandSetCloseStatus(const QString& ids, bool close) {
    runOwnCommand(QString(), QStringLiteral("SetCloseStatusOfIDs"), QString(),
                  {{QStringLiteral("asIDList"), ids},
                   {QStringLiteral("asStatus"), flagText(close)},
                   {QStringLiteral("abIgnoreError"), QStringLiteral("FALSE")}});
}

void ASDataSvr::dropRecord(const QString& ids) {
    // The IDs are passed twice: as the command's own IDs, and as asIDList, which the DeleteRec
    // branch reads.
    runOwnCommand(QStringLiteral("DEFAULT"), QStringLiteral("DeleteRec"), ids, {{QStringLiteral("asIDList"), ids}});
}

// Turns one field setting into a verb and runs it. The name is matched without regard to case or
// blanks, but the value must match exactly and is forwarded unchanged, so "status" with "7" runs
// SetStatusOfIDs with asStatus "7".
QString ASDataSvr::runRestField(const QString& operation, const QString& name, const QString& value,
                                const QString& ids) {
    const QString field = qv::upTrim(name);
    QString verb;
    if (field == QLatin1String("STATUS")) {
        // Compared as text, so "07" is refused although it would convert to 7.
        if (value != QLatin1String("1") && value != QLatin1String("7"))
            throw Exception(QStringLiteral("错误字段状态status") + value);
        verb = QStringLiteral("SetStatusOfIDs");
    } else if (field == QLatin1String("CLOSE")) {
        // Stricter than flag(): a lower-case "true" raises here instead of being accepted.
        if (value != QLatin1String("TRUE") && value != QLatin1String("FALSE"))
            throw Exception(QStringLiteral("错误字段状态close") + value);
        verb = QStringLiteral("SetCloseStatusOfIDs");
    } else if (field == QLatin1String("LOCK")) {
        if (value != QLatin1String("TRUE") && value != QLatin1String("FALSE"))
            throw Exception(QStringLiteral("错误字段状态lock") + value);
        verb = QStringLiteral("SetLockStatusOfIDs");
    } else {
        throw Exception(QStringLiteral("错误字段状态") + operation);
    }
    // All three verbs take their new state in asStatus, so one parameter list serves them.
    return runOwnCommand(QString(), verb, QString(),
                         {{QStringLiteral("asIDList"), ids},
                          {QStringLiteral("asStatus"), value},
                          {QStringLiteral("abIgnoreError"), QStringLiteral("FALSE")}});
}

int ASDataSvr::exeRestfulCommand(const QString& operation, const QString& params, QString& answer) {
    PCXML request(params);
    PCXML reply(QStringLiteral("<DATASETS/>"));
    const XMLNode root = request.DocumentElement();
    const XMLNode param = root.FindNode(QStringLiteral("PARAM"));
    // A missing PARAM element and a blank one both end as empty IDs and are refused before any
    // command runs.
    const QString ids = param.isNull() ? QString() : qv::trimStr(param.Text());
    if (ids.isEmpty())
        throw Exception(QStringLiteral("必须提供ID参数"));
    reply.DocumentElement().SetAttribute(QStringLiteral("ERI"), FERI);
    const QString op = qv::upTrim(operation);
    if (op == QLatin1String("STATUS")) {
        const XMLNode fields = root.FindNode(QStringLiteral("FIELDS"));
        // Without FIELDS the loop starts on a null node and does not run. Otherwise each field is
        // set as soon as it is read, in document order.
        for (XMLNode field = fields.isNull() ? XMLNode() : fields.FirstChild(); field; field = field.NextSibling()) {
            // Text between the elements, such as line breaks, also appears as child nodes and is
            // passed over.
            if (!field.IsElement() || qv::upTrim(field.NodeName()) != QLatin1String("FIELD"))
                continue;
            reply.DocumentElement().SetText(runRestField(operation,
                                                         qv::trimStr(field.Attributes(QStringLiteral("NAME"))),
                                                         qv::trimStr(field.Attributes(QStringLiteral("VALUE"))), ids));
        }
    } else if (op == QLatin1String("DEL")) {
        dropRecord(ids);
    }
    answer = reply.documentText();
    return 1;
}

int ASDataSvr::exeRestfulCommandJson(const QString& operation, const QString& params, Json::Value& answer) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    Json::Value request;
    std::string errors;
    std::istringstream in(params.toStdString());
    // Text that parses but is not an object, such as an array or a bare number, is refused here,
    // since the member lookups below need an object.
    if (!Json::parseFromStream(builder, in, &request, &errors) || !request.isObject())
        throw Exception(QStringLiteral("错误参数格式") + params);
    const QString ids = ASRestJson::textMember(request, "PARAM", params);
    // Trimming serves only this test; the IDs are handed on as textMember returned them.
    if (qv::trimStr(ids).isEmpty())
        throw Exception(QStringLiteral("必须提供ID参数"));
    answer["ERI"] = FERI.toStdString();
    const QString op = qv::upTrim(operation);
    if (op == QLatin1String("STATUS")) {
        // Every field is read before the first is set: a request of a shape the verb does not
        // take (FIELDS no array, a field no object, a name or value an array or object) changes
        // nothing.
        std::vector<std::pair<QString, QString>> settings;
        if (const Json::Value* fields = request.find("FIELDS", "FIELDS" + 6); fields && !fields->isNull()) {
            if (!fields->isArray())
                throw Exception(QStringLiteral("错误参数格式") + params);
            for (const Json::Value& field : *fields) {
                if (!field.isObject())
                    throw Exception(QStringLiteral("错误参数格式") + params);
                settings.emplace_back(ASRestJson::textMember(field, "NAME", params),
                                      ASRestJson::textMember(field, "VALUE", params));
            }
        }
        // The settings run in array order, and the values themselves are judged only now, by
        // runRestField. Each answer replaces the one before: after STATUS and then LOCK,
        // RETURNVALUE holds the answer for LOCK. Without settings the reply carries just the ERI.
        for (const auto& [name, value] : settings)
            answer["RETURNVALUE"] = runRestField(operation, name, value, ids).toStdString();
    } else if (op == QLatin1String("DEL")) {
        // A deletion adds no RETURNVALUE.
        dropRecord(ids);
    } else {
        throw Exception(QStringLiteral("错误操作命令"));
    }
    // Reached only when the operation was known and nothing raised; errors are reported by
    // exception, not by another number.
    return 1;
}
