// The facade's commands of the enterprise-level services: system parameters ("SYSTEM"), logins,
// roles and data areas ("RIGHT") and model definitions ("META"). They carry the facade's
// enterprise code as their ERI.
#include "appserver/facade/ASAppServer.h"

#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "core/base/PCCommand.h"
#include "core/base/PCResult.h"
#include "core/base/PCValueList.h"
#include "platform/PCVariant.h"

#include <utility>

// Common path of the table's methods. For "SYSTEM", "RIGHT" and "META" the methods below pass an
// empty eri, because NewCommand lets CommandERI put the enterprise code in its place.
QString ASAppServer::sendCommand(const char* service, const QString& verb, const QString& eri, const QString& action,
                                 const QString& ids, Params params) {
    PCCommand* cmd = NewCommand(QLatin1String(service), verb, eri, action, ids);
    // The initializer list keeps its written order, so parameters are set in the order the calling
    // method lists them.
    for (const auto& [name, value] : params)
        cmd->SetParams(QLatin1String(name), value);
    // An error leaves through here, so the read-backs and cache updates that callers place after
    // sendCommand are skipped and their reference arguments keep the old values.
    ExeCommands();
    PCResult* first = GetFirstResult();
    return first ? first->ReturnValue : QString();
}

QString ASAppServer::takeCommandValue(const char* service, const QString& verb, const QString& eri, Params params) {
    // The returned string is dropped at once; keeping it would leave the text shared with the
    // stored result, which the exchange below is meant to avoid.
    sendCommand(service, verb, eri, {}, {}, params);
    PCResult* first = GetFirstResult();
    // Moves the text out and leaves an empty return value behind, so it can be taken once per
    // answer. The result's named values are still there for resultValue.
    return first ? std::exchange(first->ReturnValue, QString()) : QString();
}

// Reads from the answer of the latest command, so call it before sending another. Without a first
// result it gives an empty string, which then also overwrites the caller's reference argument.
QString ASAppServer::resultValue(const char* name) const {
    PCResult* first = GetFirstResult();
    return first ? first->GetValues(QLatin1String(name)) : QString();
}

void ASAppServer::entityDefChanged(const QString& entityCode) {
    // The empty version makes the cache drop the entity's directory entry along with the
    // definition. With no enterprise or no cache there is nothing to forget, and the call does
    // nothing.
    if (ASEnterpriseCache* cache = enterprise_ ? enterprise_->getCache() : nullptr)
        cache->EntityDefUpdated(entityCode, QString());
}

// SYSTEM

QString ASAppServer::getSysParam(const QString& paramCode) {
    // Traced for the code "X": the batch is cleared, one "SYSTEM" command with the verb
    // getSysParam and the enterprise code as ERI is added, asParamCode is set to "X", and the
    // first result's return value comes back.
    return sendCommand("SYSTEM", QStringLiteral("getSysParam"), {}, {}, {}, {{"asParamCode", paramCode}});
}

void ASAppServer::setSysParam(const QString& paramCode, const QString& paramValue) {
    // The return value is dropped, as in the other void methods here; success means that no
    // exception came.
    sendCommand("SYSTEM", QStringLiteral("setSysParam"), {}, {}, {},
                {{"asParamCode", paramCode}, {"asParamValue", paramValue}});
}

double ASAppServer::GetSysDateTime() {
    // The answer arrives as text and PCVariant converts it to the date-time serial. The verb is
    // "Now", not the method's name.
    return PCVariant(sendCommand("SYSTEM", QStringLiteral("Now"), {}, {}, {}, {})).toDouble();
}

QString ASAppServer::GetServerName() {
    return sendCommand("SYSTEM", QStringLiteral("ServerName"), {}, {}, {}, {});
}

// RIGHT

void ASAppServer::ChangePassWord(const QString& loginID, const QString& oldPass, const QString& newPass) {
    // The verb is spelled with a small w, unlike the method, and goes out exactly as written here.
    sendCommand("RIGHT", QStringLiteral("ChangePassword"), {}, {}, {},
                {{"asLoginID", loginID}, {"asOldPass", oldPass}, {"asNewPass", newPass}});
}

QString ASAppServer::GetLoginActions(const QString& loginID) {
    // The verb lacks the "Get" of the method's name, so look for "LoginActions" when tracing this
    // command.
    return sendCommand("RIGHT", QStringLiteral("LoginActions"), {}, {}, {}, {{"asLoginID", loginID}});
}

QString ASAppServer::GetLoginParam(const QString& loginID, const QString& paramCode) {
    return sendCommand("RIGHT", QStringLiteral("GetLoginParam"), {}, {}, {},
                       {{"asLoginID", loginID}, {"asParamCode", paramCode}});
}

void ASAppServer::SetLoginParam(const QString& loginID, const QString& paramCode, const QString& paramValue) {
    sendCommand("RIGHT", QStringLiteral("SetLoginParam"), {}, {}, {},
                {{"asLoginID", loginID}, {"asParamCode", paramCode}, {"asParamValue", paramValue}});
}

QString ASAppServer::GetLoginInfo(const QString& loginID) {
    return sendCommand("RIGHT", QStringLiteral("GetLoginInfo"), {}, {}, {}, {{"asLoginID", loginID}});
}

void ASAppServer::SetLoginInfo(const QString& loginID, const QString& loginInfo) {
    sendCommand("RIGHT", QStringLiteral("SetLoginInfo"), {}, {}, {},
                {{"asLoginID", loginID}, {"asLoginInfo", loginInfo}});
}

QString ASAppServer::GetRoleInfo(const QString& roleID) {
    return sendCommand("RIGHT", QStringLiteral("GetRoleInfo"), {}, {}, {}, {{"asRoleID", roleID}});
}

void ASAppServer::SetRoleInfo(QString& roleID, const QString& roleInfo) {
    sendCommand("RIGHT", QStringLiteral("SetRoleInfo"), {}, {}, {}, {{"asRoleID", roleID}, {"asRoleInfo", roleInfo}});
    // The ID is both sent and read back, so the caller goes on with the one the server answered.
    // After an error the caller's ID is unchanged.
    roleID = resultValue("asRoleID");
}

void ASAppServer::DeleteRole(const QString& roleID) {
    sendCommand("RIGHT", QStringLiteral("DeleteRole"), {}, {}, {}, {{"asRoleID", roleID}});
}

QString ASAppServer::GetDataAreaInfo(const QString& dataAreaID) {
    return sendCommand("RIGHT", QStringLiteral("GetDataAreaInfo"), {}, {}, {}, {{"asDataAreaID", dataAreaID}});
}

void ASAppServer::SetDataAreaInfo(QString& dataAreaID, const QString& info) {
    sendCommand("RIGHT", QStringLiteral("SetDataAreaInfo"), {}, {}, {},
                {{"asDataAreaID", dataAreaID}, {"asInfo", info}});
    // Same read-back as in SetRoleInfo: it must directly follow the command, while the results
    // still hold its answer.
    dataAreaID = resultValue("asDataAreaID");
}

void ASAppServer::DeleteDataArea(const QString& dataAreaID) {
    sendCommand("RIGHT", QStringLiteral("DeleteDataArea"), {}, {}, {}, {{"asDataAreaID", dataAreaID}});
}

QString ASAppServer::GetDataAreas() {
    return sendCommand("RIGHT", QStringLiteral("GetDataAreas"), {}, {}, {}, {});
}

// META

QString ASAppServer::ParseSQL(QString& sql, QString& preSQL, const QString& updateTableName) {
    // The parameters go out as SQL, table name, pre-SQL, which is not the order of the arguments.
    // The answer is kept in a local because both texts are read back before returning.
    const QString answer = sendCommand("META", QStringLiteral("ParseSQL"), {}, {}, {},
                                       {{"asSQL", sql}, {"asUpdateTableName", updateTableName}, {"asPreSQL", preSQL}});
    sql = resultValue("asSQL");
    preSQL = resultValue("asPreSQL");
    return answer;
}

QString ASAppServer::GetTableListOfDB() {
    return sendCommand("META", QStringLiteral("GetTableListOfDB"), {}, {}, {}, {});
}

QString ASAppServer::GetTableInfo(const QString& tableName) {
    return sendCommand("META", QStringLiteral("GetTableInfo"), {}, {}, {}, {{"asTableName", tableName}});
}

void ASAppServer::SetTableInfo(const QString& tableName, const QString& content) {
    // Neither argument is changed, so nothing is read back and only an exception reports a
    // failure.
    sendCommand("META", QStringLiteral("SetTableInfo"), {}, {}, {},
                {{"asTableName", tableName}, {"asContent", content}});
}

QString ASAppServer::GetActionsOfType(const QString& typeInfo) {
    return sendCommand("META", QStringLiteral("GetActionsOfType"), {}, {}, {}, {{"asTypeInfo", typeInfo}});
}

QString ASAppServer::GetAllAttDef() {
    return sendCommand("META", QStringLiteral("GetAllAttDef"), {}, {}, {}, {});
}

void ASAppServer::SetAllAttDefInfo(const QString& text) {
    // Accepted and left alone: no service stores all attribute definitions at once.
    Q_UNUSED(text);
}

QString ASAppServer::getEntityDef(const QString& entityCode) {
    return sendCommand("META", QStringLiteral("getEntityDef"), {}, {}, {}, {{"asEntityCode", entityCode}});
}

void ASAppServer::SetEntityDef(const QString& entityERI, const QString& definition) {
    // asERI is an ordinary parameter naming the entity; the command's own ERI is still the
    // enterprise code.
    sendCommand("META", QStringLiteral("SetEntityDef"), {}, {}, {}, {{"asERI", entityERI}, {"asDef", definition}});
}

QString ASAppServer::GetEnerpriseDefInfo() {
    // The verb repeats the method's odd spelling; changing the literal would send a different
    // command.
    return sendCommand("META", QStringLiteral("GetEnerpriseDefInfo"), {}, {}, {}, {});
}

QString ASAppServer::GetActionDefInfo(const QString& actionID) {
    return sendCommand("META", QStringLiteral("GetActionDefInfo"), {}, {}, {}, {{"asActionID", actionID}});
}

QString ASAppServer::SetActionDefInfo(const QString& attID, QString& actionID, const QString& actionDef,
                                      const QString& entityCode) {
    // The attribute ID only travels to the server, while the action ID is sent and read back. The
    // entity code serves twice: as a parameter and as the key for the cache below.
    const QString answer = sendCommand(
        "META", QStringLiteral("SetActionDefInfo"), {}, {}, {},
        {{"asAttID", attID}, {"asActionID", actionID}, {"asActionDef", actionDef}, {"asEntityCode", entityCode}});
    actionID = resultValue("asActionID");
    // Comes after the command on purpose: a refused change raises earlier and leaves the cached
    // definition in place, while a stored one is fetched anew when next asked for.
    entityDefChanged(entityCode);
    return answer;
}

void ASAppServer::DeleteActionDef(const QString& actionID) {
    sendCommand("META", QStringLiteral("DeleteActionDef"), {}, {}, {}, {{"asActionID", actionID}});
}

QString ASAppServer::GetEntityDefInfo(const QString& entityID) {
    return sendCommand("META", QStringLiteral("GetEntityDefInfo"), {}, {}, {}, {{"asEntityID", entityID}});
}

QString ASAppServer::SetEntityDefInfo(QString& entityID, const QString& entityDef) {
    const QString answer = sendCommand("META", QStringLiteral("SetEntityDefInfo"), {}, {}, {},
                                       {{"asEntityID", entityID}, {"asEntityDef", entityDef}});
    // Only the entity's ID is known here, not its code, so unlike SetActionDefInfo no
    // entityDefChanged call follows.
    entityID = resultValue("asEntityID");
    return answer;
}

void ASAppServer::DeleteEntityDef(const QString& entityID) {
    sendCommand("META", QStringLiteral("DeleteEntityDef"), {}, {}, {}, {{"asEntityID", entityID}});
}

QString ASAppServer::GetAttDefInfo(const QString& attID) {
    return sendCommand("META", QStringLiteral("GetAttDefInfo"), {}, {}, {}, {{"asAttID", attID}});
}

QString ASAppServer::SetAttDefInfo(const QString& entityID, QString& attID, const QString& attDef,
                                   const QString& entityCode) {
    const QString answer =
        sendCommand("META", QStringLiteral("SetAttDefInfo"), {}, {}, {},
                    {{"asEntityID", entityID}, {"asAttID", attID}, {"asAttDef", attDef}, {"asEntityCode", entityCode}});
    // Here the attribute's ID is the one read back; the ID of the entity it belongs to is only
    // sent.
    attID = resultValue("asAttID");
    // Drops the entity that holds the attribute, under the code the caller gave; a wrong code
    // would leave the old definition cached.
    entityDefChanged(entityCode);
    return answer;
}

void ASAppServer::DeleteAttDef(const QString& attID) {
    sendCommand("META", QStringLiteral("DeleteAttDef"), {}, {}, {}, {{"asAttID", attID}});
}

QString ASAppServer::GetPackageDefInfo(const QString& packageID) {
    return sendCommand("META", QStringLiteral("GetPackageDefInfo"), {}, {}, {}, {{"asPackageID", packageID}});
}

void ASAppServer::SetPackageDefInfo(QString& packageID, const QString& packageDef) {
    sendCommand("META", QStringLiteral("SetPackageDefInfo"), {}, {}, {},
                {{"asPackageID", packageID}, {"asPackageDef", packageDef}});
    // Replaces the caller's ID with the server's; an answer without a first result makes it empty.
    packageID = resultValue("asPackageID");
}

void ASAppServer::DeletePackageDef(const QString& packageID) {
    sendCommand("META", QStringLiteral("DeletePackageDef"), {}, {}, {}, {{"asPackageID", packageID}});
}

QString ASAppServer::GetRoleDefInfo(const QString& roleID) {
    // Shares the parameter name asRoleID with GetRoleInfo; service and verb tell a "META" role
    // definition from a "RIGHT" role.
    return sendCommand("META", QStringLiteral("GetRoleDefInfo"), {}, {}, {}, {{"asRoleID", roleID}});
}

void ASAppServer::SetRoleDefInfo(QString& roleID, const QString& roleDef) {
    sendCommand("META", QStringLiteral("SetRoleDefInfo"), {}, {}, {}, {{"asRoleID", roleID}, {"asRoleDef", roleDef}});
    roleID = resultValue("asRoleID");
}

void ASAppServer::DeleteRoleDef(const QString& roleID) {
    // Differs from DeleteRole in service and verb although the parameter is the same, so mixing up
    // the two methods addresses another kind of object.
    sendCommand("META", QStringLiteral("DeleteRoleDef"), {}, {}, {}, {{"asRoleID", roleID}});
}

void ASAppServer::UpdateActionRight() {
    // Service, verb and enterprise code make up the whole request; there are no parameters to
    // narrow it.
    sendCommand("META", QStringLiteral("UpdateActionRight"), {}, {}, {}, {});
}

void ASAppServer::UpdateRightAtt() {
    sendCommand("META", QStringLiteral("UpdateRightAtt"), {}, {}, {}, {});
}

QString ASAppServer::GetEntitys() {
    return sendCommand("META", QStringLiteral("GetEntitys"), {}, {}, {}, {});
}

void ASAppServer::ExeSQL(const QString& sql) {
    // The first result's return value is not passed on, so this suits statements run for their
    // effect; DBSQLVALUE is the call that answers a value.
    sendCommand("META", QStringLiteral("ExeSQL"), {}, {}, {}, {{"asSQL", sql}});
}

void ASAppServer::getCheckInfo(const QString& entityIDList, PCValueList* values) {
    const QString answer =
        sendCommand("META", QStringLiteral("getCheckInfo"), {}, {}, {}, {{"asEntityIDList", entityIDList}});
    // A null list only skips the loading; the command has been sent by then and its errors still
    // reach the caller.
    if (values)
        values->SetValuesStr(answer);
}

void ASAppServer::setCheckInfo(const QString& entityIDList, bool status, PCValueList* values) {
    // The flag travels as the text "true" or "false", under a name starting with "a" rather than
    // "as" like its neighbours.
    const QString answer = sendCommand(
        "META", QStringLiteral("setCheckInfo"), {}, {}, {},
        {{"asEntityIDList", entityIDList}, {"aStatus", status ? QStringLiteral("true") : QStringLiteral("false")}});
    // Setting answers a values text too, loaded as in getCheckInfo; with a null list the status is
    // still sent and only the answer is lost.
    if (values)
        values->SetValuesStr(answer);
}
