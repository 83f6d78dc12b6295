// The facade's commands of the services that work on an attribute: edit forms ("EDIT"), data
// sets ("DATASET"), records ("DATA"), client-command scripts ("SCRIPT"), views ("BROWSER"),
// field values, posting ("TRANJZ") and messages, and the commands of the services that no server
// answers (exchange, workflow, processes, operation plans). They carry the caller's ERI.
#include "appserver/facade/ASAppServer.h"

#include "core/base/PCResult.h"
#include "core/base/PCStringList.h"
#include "platform/PCVariant.h"
#include "platform/QVText.h"

namespace {

// Parameter values travel as text, so a bool has to be spelled out. CanChangeRec expects the same
// word "TRUE" coming back.
QString flagText(bool flag) {
    return flag ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

} // namespace

// EDIT

QString ASAppServer::SaveEditds(const QString& eri, const QString& action, const QString& clientData, bool post) {
    // The form's content goes whole as the text asClientDS, and the command's own ID list stays
    // empty. A call with post = true sends abPost as "TRUE".
    return sendCommand("EDIT", QStringLiteral("SaveEditDS"), eri, action, {},
                       {{"asClientDS", clientData}, {"abPost", flagText(post)}});
}

// The record is named only by the parameter asID. The fifth argument of sendCommand, the command's
// own ID list, is left empty.
QString ASAppServer::RetrieveRec(const QString& eri, const QString& action, const QString& id) {
    return sendCommand("EDIT", QStringLiteral("RetrieveRec"), eri, action, {}, {{"asID", id}});
}

// DATASET

// A retrieval's rows are the largest answer a facade gets, and its caller loads them at once: the
// text is handed over rather than also kept with the facade's last result, so that the caller's
// data set can let it go before its rows load.
QString ASAppServer::RetrieveDS(const QString& eri, const QString& param) {
    // The action and the ID list have no place in this call, so whatever narrows the retrieval has
    // to be inside param.
    return takeCommandValue("DATASET", QStringLiteral("Retrieve"), eri, {{"asParam", param}});
}

// The statement goes out unchanged, and its value comes back as text. Turning that into a number
// or a date is left to the caller, as GetStatus and GetJZRQ do for their own answers.
QString ASAppServer::DBSQLVALUE(const QString& eri, const QString& sql) {
    return sendCommand("DATASET", QStringLiteral("DBSQLVALUE"), eri, {}, {}, {{"asSQL", sql}});
}

// The script text takes the same route as the SQL of DBSQLVALUE: one parameter out, one text back,
// and no action or IDs.
QString ASAppServer::ScriptValue(const QString& eri, const QString& script) {
    return sendCommand("DATASET", QStringLiteral("SCRIPTVALUE"), eri, {}, {}, {{"asScript", script}});
}

// sql and updateCols work in both directions: their incoming texts are sent as parameters and then
// replaced by what the command answers. If sendCommand throws, both keep the caller's texts.
void ASAppServer::ParseSQLDS(const QString& eri, const QString& param, QString& sql, QString& updateCols) {
    sendCommand("DATASET", QStringLiteral("ParseSQL"), eri, {}, {},
                {{"asParam", param}, {"asSQL", sql}, {"asUpdateCols", updateCols}});
    // resultValue picks named values out of the result of the command just sent, so both reads
    // have to come before this facade sends another command.
    sql = resultValue("asSQL");
    updateCols = resultValue("asUpdateCols");
}

// The rows are handed over through takeCommandValue, as in RetrieveDS, and so are not kept with
// the facade's last result.
QString ASAppServer::RetrieveDSByID(const QString& eri, const QString& param, const QString& ids) {
    // The IDs go only as the parameter: the command's own ID list stays empty.
    return takeCommandValue("DATASET", QStringLiteral("RetrieveByID"), eri, {{"asParam", param}, {"asIDs", ids}});
}

// The login and the path together pick the entry. Alias and format are fetched by separate
// commands with the same two parameters, so a change to one parameter list usually concerns the
// other too.
QString ASAppServer::GetLoginAlias(const QString& eri, const QString& loginID, const QString& path) {
    return sendCommand("DATASET", QStringLiteral("GetLoginAlias"), eri, {}, {},
                       {{"asLoginID", loginID}, {"asPath", path}});
}

// The counterpart of GetLoginAlias for formats; only the command name differs.
QString ASAppServer::GetLoginFormat(const QString& eri, const QString& loginID, const QString& path) {
    return sendCommand("DATASET", QStringLiteral("GetLoginFormat"), eri, {}, {},
                       {{"asLoginID", loginID}, {"asPath", path}});
}

// id is sent as it comes in and then overwritten with the asID of the answer, so the caller must
// pass a variable it can let change and use the new value afterwards, for instance for
// DeleteLoginFormat. The command is called SetLoginFormat, not by the method's name.
void ASAppServer::SaveLoginFormat(const QString& eri, const QString& loginID, const QString& path, QString& id,
                                  const QString& definition) {
    sendCommand("DATASET", QStringLiteral("SetLoginFormat"), eri, {}, {},
                {{"asLoginID", loginID}, {"asPath", path}, {"asID", id}, {"asDef", definition}});
    id = resultValue("asID");
}

// Works as SaveLoginFormat does, with id going out and coming back, but through SetLoginAlias. If
// the command throws, id is left as the caller gave it.
void ASAppServer::SaveLoginAlias(const QString& eri, const QString& loginID, const QString& path, QString& id,
                                 const QString& definition) {
    sendCommand("DATASET", QStringLiteral("SetLoginAlias"), eri, {}, {},
                {{"asLoginID", loginID}, {"asPath", path}, {"asID", id}, {"asDef", definition}});
    id = resultValue("asID");
}

// The id alone identifies the entry; login and path are not sent. It is the kind of id that
// SaveLoginAlias leaves in its id argument.
void ASAppServer::DeleteLoginAlias(const QString& eri, const QString& id) {
    sendCommand("DATASET", QStringLiteral("DropLoginAlias"), eri, {}, {}, {{"asID", id}});
}

// The service's word for deleting is Drop, here as in DeleteLoginAlias.
void ASAppServer::DeleteLoginFormat(const QString& eri, const QString& id) {
    sendCommand("DATASET", QStringLiteral("DropLoginFormat"), eri, {}, {}, {{"asID", id}});
}

// DATA

void ASAppServer::DeleteRec(const QString& eri, const QString& action, const QString& ids) {
    // The IDs go twice, as the command's own ID list and as the parameter asIDList, unlike
    // RetrieveDSByID, which sends them only as a parameter. Both have to carry the same text.
    sendCommand("DATA", QStringLiteral("DeleteRec"), eri, action, ids, {{"asIDList", ids}});
}

// There is no status command behind this: it reads the field estatus through GetFieldValue and
// converts the text to an int, so each call costs one GetFieldValue command.
int ASAppServer::GetStatus(const QString& eri, const QString& id) {
    return PCVariant(GetFieldValue(eri, id, QStringLiteral("estatus"))).toInt();
}

// The date is a plain floating-point number here, not a date type. It arrives as text and is
// converted by PCVariant; SetJZRQ sends it the same way round.
double ASAppServer::GetJZRQ(const QString& eri) {
    return PCVariant(sendCommand("DATA", QStringLiteral("GetFinalizeDate"), eri, {}, {}, {})).toDouble();
}

void ASAppServer::SetJZRQ(const QString& eri, double date) {
    // floatToStr writes the number as text, which GetJZRQ later has to be able to read back as a
    // double. Changing the format on one side only would break that pair.
    sendCommand("DATA", QStringLiteral("SetFinalizeDate"), eri, {}, {}, {{"asDate", qv::floatToStr(date)}});
}

// The answer is trimmed and upper-cased before the comparison, so " true " counts as yes. Any
// other text, an empty answer included, means that the records may not be changed.
bool ASAppServer::CanChangeRec(const QString& eri, const QString& idList) {
    return qv::upTrim(sendCommand("DATA", QStringLiteral("CanChangeRec"), eri, {}, {}, {{"asIDList", idList}})) ==
           QLatin1String("TRUE");
}

// ignoreError is already text and goes out as given, without flagText, so the caller chooses its
// spelling. The IDs travel only in asIDList, while the action fills the command's own slot
// although it is the last argument here.
QString ASAppServer::SetStatusOfIDs(const QString& eri, const QString& idList, const QString& status,
                                    const QString& ignoreError, const QString& action) {
    return sendCommand("DATA", QStringLiteral("SetStatusOfIDs"), eri, action, {},
                       {{"asIDList", idList}, {"asStatus", status}, {"abIgnoreError", ignoreError}});
}

// Takes the same parameters as SetStatusOfIDs; the command name alone makes it act on the lock
// status.
QString ASAppServer::SetLockStatusOfIDs(const QString& eri, const QString& idList, const QString& status,
                                        const QString& ignoreError, const QString& action) {
    return sendCommand("DATA", QStringLiteral("SetLockStatusOfIDs"), eri, action, {},
                       {{"asIDList", idList}, {"asStatus", status}, {"abIgnoreError", ignoreError}});
}

// The third of the status setters with one parameter list. A parameter added to one of them should
// be checked against the other two.
QString ASAppServer::SetCloseStatusOfIDs(const QString& eri, const QString& idList, const QString& status,
                                         const QString& ignoreError, const QString& action) {
    return sendCommand("DATA", QStringLiteral("SetCloseStatusOfIDs"), eri, action, {},
                       {{"asIDList", idList}, {"asStatus", status}, {"abIgnoreError", ignoreError}});
}

// Table and field share one text. GetStatus passes a bare field name, "estatus", so a table name
// is not required by this method.
QString ASAppServer::GetFieldValue(const QString& eri, const QString& id, const QString& tableAndField) {
    return sendCommand("DATA", QStringLiteral("GetFieldValue"), eri, {}, {},
                       {{"asID", id}, {"asTableAndField", tableAndField}});
}

// The new value is always sent as text. The answer of the command is dropped, so a caller that
// wants to see the stored value has to ask GetFieldValue.
void ASAppServer::SetFieldValue(const QString& eri, const QString& id, const QString& tableAndField,
                                const QString& value) {
    sendCommand("DATA", QStringLiteral("SetFieldValue"), eri, {}, {},
                {{"asID", id}, {"asTableAndField", tableAndField}, {"asValue", value}});
}

// Unlike the field commands above, this one passes the action on as well. The answer text is
// returned as it comes.
QString ASAppServer::SaveAsNewVersion(const QString& eri, const QString& action, const QString& id) {
    return sendCommand("DATA", QStringLiteral("SaveAsNewVersion"), eri, action, {}, {{"asID", id}});
}

// idList may name several records, which all get the one xStatus. The IDs go as the parameter
// asIDList only.
void ASAppServer::SetXStatus(const QString& eri, const QString& idList, const QString& xStatus) {
    sendCommand("DATA", QStringLiteral("SetXStatusOfIDs"), eri, {}, {}, {{"asIDList", idList}, {"asXStatus", xStatus}});
}

// The answer is passed on as text for the caller to interpret. beginEdit and endEdit name one
// record by asID, and nothing here pairs them: a caller that begins an edit has to end it itself,
// on its error paths too.
QString ASAppServer::beginEdit(const QString& eri, const QString& id) {
    return sendCommand("DATA", QStringLiteral("beginEdit"), eri, {}, {}, {{"asID", id}});
}

void ASAppServer::endEdit(const QString& eri, const QString& id) {
    sendCommand("DATA", QStringLiteral("endEdit"), eri, {}, {}, {{"asID", id}});
}

// Asks about a list of records in one command, where beginEdit and endEdit take a single ID. The
// answer stays text and is not reduced to a bool as in CanChangeRec.
QString ASAppServer::isEditing(const QString& eri, const QString& idList) {
    return sendCommand("DATA", QStringLiteral("isEditing"), eri, {}, {}, {{"asIDList", idList}});
}

// SCRIPT, BROWSER, FIELDVALUE, TRANJZ, MESSAGEMNGR

QString ASAppServer::BeforeInstCommand(const QString& eri, const QString& action, const QString& ids,
                                       const QString& verb) {
    // The verb is the only named parameter, and its name is VERB without the "as" prefix used
    // elsewhere. The IDs go in the command's own ID list, not as a parameter.
    return sendCommand("SCRIPT", QStringLiteral("BeforePrCMD"), eri, action, ids, {{"VERB", verb}});
}

QString ASAppServer::AfterInstCommand(const QString& eri, const QString& action, const QString& ids,
                                      const QString& verb) {
    // Sends the same values as BeforeInstCommand under another command name. Neither method runs
    // the command itself: the caller has to place the two calls around it.
    return sendCommand("SCRIPT", QStringLiteral("AfterPrCMD"), eri, action, ids, {{"VERB", verb}});
}

QString ASAppServer::LoadView(const QString& eri, const QString& action) {
    // ERI and action go twice, once to address the command and once as the named parameters asERI
    // and asAction.
    return sendCommand("BROWSER", QStringLiteral("LoadView"), eri, action, {}, {{"asERI", eri}, {"asAction", action}});
}

QString ASAppServer::GetTaskList(const QString& eri, const QString& action, const QString& params) {
    // The overload with params goes to the BROWSER service, while the one without goes to
    // WORKFLOW. The number of arguments alone decides which service is asked, so dropping an
    // argument changes more than a default.
    return sendCommand("BROWSER", QStringLiteral("GetTaskList"), eri, action, {},
                       {{"asERI", eri}, {"asAction", action}, {"asParams", params}});
}

QString ASAppServer::SetFieldValueSvr(const QString& eri, const QString& action, const QString& id,
                                      const QString& value) {
    // ERI, action and ID each go twice, in the command's own slots and as parameters. Only the
    // value is sent once.
    return sendCommand("FIELDVALUE", QStringLiteral("SetFieldValueSvr"), eri, action, id,
                       {{"asERI", eri}, {"asAction", action}, {"asID", id}, {"asValue", value}});
}

// The verb itself is the command name here, so the caller decides which TRANJZ command runs, and
// there are no named parameters. message is purely an output: what it holds on entry is not sent.
void ASAppServer::tranJZ(const QString& eri, const QString& action, const QString& verb, const QString& ids,
                         QString& message) {
    // The messages of the posting are the caller's also when it fails: they say why.
    auto messages = [this] {
        // There may be no result at all, for instance when the command failed before producing
        // one. The message then becomes empty rather than the pointer being followed.
        PCResult* first = GetFirstResult();
        return first ? first->MessageList->GetSeparatorString() : QString();
    };
    // Both ways out fill message. On failure it is set before the same exception is thrown on, so
    // a caller that catches it can already read the reasons. A plain assignment after the call
    // would be skipped by the exception.
    try {
        sendCommand("TRANJZ", verb, eri, action, ids, {});
    } catch (...) {
        message = messages();
        throw;
    }
    message = messages();
}

void ASAppServer::updateEmployeeMessageStatus(const QString& eri, const QString& id, const QString& messageStatus) {
    // One message is addressed by its ID, and the new status goes as text. The answer is not
    // passed on, as the method returns nothing.
    sendCommand("MESSAGEMNGR", QStringLiteral("updateEmployeeMessageStatus"), eri, {}, {},
                {{"asID", id}, {"asMessageStatus", messageStatus}});
}

// EXCHANGE, WORKFLOW, PROCESS, OPERATIONPLAN

QString ASAppServer::ImportFromERI(const QString& eri, const QString& action, const QString& sourceERI,
                                   const QString& sourceAction, const QString& ids, const QString& options) {
    // The command is addressed to the importing side: eri and action are the target, and the
    // source is described only by parameters.
    return sendCommand("EXCHANGE", QStringLiteral("ImportEntity"), eri, action, ids,
                       {{"asSourceERI", sourceERI}, {"asSourceAction", sourceAction}, {"asOptions", options}});
}

QString ASAppServer::ExportToERI(const QString& eri, const QString& action, const QString& targetERI,
                                 const QString& targetAction, const QString& ids, const QString& options) {
    // The mirror of ImportFromERI: here the command's own ERI and action are the source, and the
    // target goes as parameters. The IDs are in both cases the command's own ID list.
    return sendCommand("EXCHANGE", QStringLiteral("ExportEntity"), eri, action, ids,
                       {{"asTargetERI", targetERI}, {"asTargetAction", targetAction}, {"asOptions", options}});
}

QString ASAppServer::ExportToData(const QString& eri, const QString& action, const QString& ids, const QString& notSent,
                                  QString& data) {
    // notSent is accepted so that callers can pass it, but it does not reach the command.
    Q_UNUSED(notSent);
    // Two texts come back: the command's answer, which is returned, and asData, which replaces the
    // caller's data. The answer is held in a local so that asData can be fetched before returning.
    const QString answer = sendCommand("EXCHANGE", QStringLiteral("ExportData"), eri, action, ids, {{"asData", data}});
    data = resultValue("asData");
    return answer;
}

QString ASAppServer::ImportFromData(const QString& eri, const QString& action, const QString& sourceERI,
                                    const QString& data, const QString& options) {
    // No ID list goes along, since the records come inside asData. eri and action name the
    // receiving side, as in ImportFromERI.
    return sendCommand("EXCHANGE", QStringLiteral("ImportData"), eri, action, {},
                       {{"asSourceERI", sourceERI}, {"asData", data}, {"asOptions", options}});
}

QString ASAppServer::GetImportableActions(const QString& eri, const QString& action, const QString& sourceEnterprise) {
    // The other enterprise is given only as a parameter; the command itself is addressed to the
    // caller's ERI and action.
    return sendCommand("EXCHANGE", QStringLiteral("ImportableActions"), eri, action, {},
                       {{"asSourceEnterprise", sourceEnterprise}});
}

QString ASAppServer::GetExportableActions(const QString& eri, const QString& action, const QString& targetEnterprise) {
    return sendCommand("EXCHANGE", QStringLiteral("ImportableActions"), eri, action, {},
                       {{"asTargetEnterprise", targetEnterprise}});
}

// The overload without params, answered by WORKFLOW. It sends no named parameters, as ERI and
// action already stand in the command's own slots.
QString ASAppServer::GetTaskList(const QString& eri, const QString& action) {
    return sendCommand("WORKFLOW", QStringLiteral("GetTaskList"), eri, action, {}, {});
}

QString ASAppServer::GetWorkflowInfo(const QString& eri, const QString& flowERI, const QString& entityERI,
                                     const QString& id) {
    // Three ERIs are in play: the caller's addresses the command, while the flow's and the
    // entity's go as parameters. All three are strings, so swapped arguments compile without
    // complaint.
    return sendCommand("WORKFLOW", QStringLiteral("GetWorkflowInfo"), eri, {}, {},
                       {{"asEntityERI", entityERI}, {"asFlowERI", flowERI}, {"asID", id}});
}

QString ASAppServer::UpdateFlowStatus(const QString& eri, const QString& flowERI, const QString& entityERI,
                                      const QString& id, const QString& flowInstID, const QString& status) {
    return sendCommand("WORKFLOW", QStringLiteral("UpdateFlowStatus"), eri, {}, {},
                       {{"asEntityERI", entityERI},
                        {"asFlowERI", flowERI},
                        {"asID", id},
                        {"asFlowInstID", flowInstID},
                        {"aStatus", status}});
}

QString ASAppServer::GetTaskStatus(const QString& eri, const QString& actionCode, const QString& entityERI,
                                   const QString& envAction, const QString& id) {
    // The action code fills the command's action slot and is repeated as asActionCode. envAction
    // is a separate action and goes only as a parameter.
    return sendCommand("WORKFLOW", QStringLiteral("GetTaskStatus"), eri, actionCode, {},
                       {{"asERI", eri},
                        {"asActionCode", actionCode},
                        {"asEntityERI", entityERI},
                        {"asEnvAction", envAction},
                        {"asID", id}});
}

QString ASAppServer::UpdateTaskStatus(const QString& eri, const QString& actionCode, const QString& entityERI,
                                      const QString& envAction, const QString& id, const QString& content) {
    // Sends what GetTaskStatus sends, plus the content. The two lists must keep naming a task the
    // same way, or a caller would read one task and update another.
    return sendCommand("WORKFLOW", QStringLiteral("UpdateTaskStatus"), eri, actionCode, {},
                       {{"asERI", eri},
                        {"asActionCode", actionCode},
                        {"asEntityERI", entityERI},
                        {"asEnvAction", envAction},
                        {"asID", id},
                        {"asContent", content}});
}

QString ASAppServer::GetProcessInfo(const QString& processID, const QString& activityID) {
    // The command goes out without an ERI, since the process and activity IDs are all that name
    // what is asked for.
    return sendCommand("PROCESS", QStringLiteral("GetProcessInfo"), {}, {}, {},
                       {{"asProcessID", processID}, {"asActivityID", activityID}});
}

QString ASAppServer::GetEntityProcessInfo(const QString& eri, const QString& entityID) {
    // The ERI describes the entity here, so it is sent as a parameter, and the command's own ERI
    // slot stays empty, unlike in UpdateProcess below.
    return sendCommand("PROCESS", QStringLiteral("GetEntityProcessInfo"), {}, {}, {},
                       {{"asERI", eri}, {"asEntityID", entityID}});
}

QString ASAppServer::UpdateProcess(const QString& eri, const QString& processDefXML) {
    // The definition travels whole as XML text, and the ERI goes both as the command's own and as
    // a parameter.
    return sendCommand("PROCESS", QStringLiteral("UpdateProcess"), eri, {}, {},
                       {{"asERI", eri}, {"asProcessDefXML", processDefXML}});
}

QString ASAppServer::SubmitExe(const QString& eri, const QString& activityID) {
    // An activity is named by its ID together with the ERI. CancelExe takes exactly the same pair.
    return sendCommand("PROCESS", QStringLiteral("SubmitExe"), eri, {}, {},
                       {{"asERI", eri}, {"asActivityID", activityID}});
}

QString ASAppServer::CancelExe(const QString& eri, const QString& activityID) {
    return sendCommand("PROCESS", QStringLiteral("CancelExe"), eri, {}, {},
                       {{"asERI", eri}, {"asActivityID", activityID}});
}

int ASAppServer::CalculateOperationPlan(const QString& eri, const QString& action, const QString& paramStr,
                                        QString& message) {
    // message goes in as asMsg and is replaced by the asMsg of the answer. The answer itself is
    // text and becomes the int returned at the end; it is kept aside while message is fetched.
    const QString answer =
        sendCommand("OPERATIONPLAN", QStringLiteral("CalculateOperationPlan"), eri, action, {},
                    {{"asERI", eri}, {"asAction", action}, {"asParamStr", paramStr}, {"asMsg", message}});
    message = resultValue("asMsg");
    return PCVariant(answer).toInt();
}
