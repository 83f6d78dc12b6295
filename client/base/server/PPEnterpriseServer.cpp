#include "client/base/server/PPEnterpriseServer.h"

#include "appserver/cache/ASSysCache.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVText.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex objectsLock;
std::map<QString, std::unique_ptr<PPEnterpriseServer>>& objects() {
    static std::map<QString, std::unique_ptr<PPEnterpriseServer>> made; // lives until the process ends
    return made;
}

PPServerLink& resolve(const QString& codeOrERI) {
    return PPEnterpriseServer::of(codeOrERI);
}

// The kernel reaches the server through this folder from the moment the library is loaded.
const bool installed = (PPServerLink::install(&resolve), true);

} // namespace

QStringList PPEnterpriseServer::AvailableEnterprises() {
    try {
        return GetPRMarketplace()->GetAvailableEnterprises().split(QLatin1Char('~'), Qt::SkipEmptyParts);
    } catch (const std::exception&) {
        return {};
    }
}

PPEnterpriseServer& PPEnterpriseServer::of(const QString& codeOrERI) {
    // The server's own lookup first, so an unknown enterprise gives the server's error text.
    const QString code = qv::upTrim(GetPRMarketplace()->GetEnterprise(codeOrERI)->getCode());
    std::lock_guard<std::mutex> guard(objectsLock);
    std::unique_ptr<PPEnterpriseServer>& object = objects()[code];
    if (!object)
        object.reset(new PPEnterpriseServer(code));
    return *object;
}

ASEnterprise* PPEnterpriseServer::GetEnterprise() const {
    return GetPRMarketplace()->GetEnterprise(code_);
}

ASAppServer* PPEnterpriseServer::GetFacade() const {
    return GetEnterprise()->getSysSvr();
}

QVInvoker* PPEnterpriseServer::GetInvoker() const {
    return GetEnterprise()->getInvoker();
}

QString PPEnterpriseServer::Login(const QString& loginCode, const QString& password, const QString& clientValues) {
    QString sessionText = clientValues;
    GetFacade()->Login(loginCode, password, sessionText);
    return sessionText;
}

void PPEnterpriseServer::ChangePassWord(const QString& userID, const QString& oldPassword, const QString& newPassword) {
    GetFacade()->ChangePassWord(userID, oldPassword, newPassword);
}

void PPEnterpriseServer::SetUseCacheFiles(bool use) {
    GetEnterprise()->UseCacheFiles = use;
}

void PPEnterpriseServer::ClearCaches() {
    ASEnterprise* enterprise = GetEnterprise();
    enterprise->clearCache();
    if (!enterprise->getIsDBInvoker() && !enterprise->DesignerFlag)
        enterprise->clearRpt();
}

void PPEnterpriseServer::UseUserFolder() {
    // Without a deploy file there is no enterprise whose folder could move.
    try {
        GetPRMarketplace()->UseUserFolder = true;
    } catch (const std::exception&) {
    }
}

bool PPEnterpriseServer::LogOff(const QString& sessionID) {
    ASAppServer* facade = GetFacade();
    if (!facade->GetSession() || facade->GetSession()->getSessionID() != sessionID)
        return false;
    facade->LogOff(QString());
    return true;
}

QString PPEnterpriseServer::RetrieveDS(const QString& eri, const QString& params) {
    return GetFacade()->RetrieveDS(eri, params);
}

QString PPEnterpriseServer::RetrieveDSByID(const QString& eri, const QString& params, const QString& ids) {
    return GetFacade()->RetrieveDSByID(eri, params, ids);
}

bool PPEnterpriseServer::CanChangeRec(const QString& eri, const QString& ids) {
    return GetFacade()->CanChangeRec(eri, ids);
}

QString PPEnterpriseServer::SetFieldValueSvr(const QString& eri, const QString& action, const QString& ids,
                                             const QString& value) {
    return GetFacade()->SetFieldValueSvr(eri, action, ids, value);
}

void PPEnterpriseServer::UpdateActionRight() {
    GetFacade()->UpdateActionRight();
}

void PPEnterpriseServer::UpdateRightAtt() {
    GetFacade()->UpdateRightAtt();
}

void PPEnterpriseServer::DeleteRec(const QString& eri, const QString& action, const QString& ids) {
    GetFacade()->DeleteRec(eri, action, ids);
}

QString PPEnterpriseServer::ParseSQLDS(const QString& eri, const QString& params) {
    QString sql;
    QString updateCols;
    GetFacade()->ParseSQLDS(eri, params, sql, updateCols);
    return sql;
}

QString PPEnterpriseServer::DBSQLVALUE(const QString& eri, const QString& sql) {
    return GetFacade()->DBSQLVALUE(eri, sql);
}

QString PPEnterpriseServer::ScriptValue(const QString& eri, const QString& script) {
    return GetFacade()->ScriptValue(eri, script);
}

QString PPEnterpriseServer::GetGraphFieldContent(const QString& eri, const QString& tableAndField, const QString& id,
                                                 const QString& type) {
    return GetFacade()->getGraphFieldContent(eri, tableAndField, id, type);
}

QString PPEnterpriseServer::GetBlobFieldContent(const QString& eri, const QString& tableAndField, const QString& id) {
    // No file name: the server's answer names the file.
    return GetFacade()->getBlobFieldContent(eri, tableAndField, id, QString());
}

QString PPEnterpriseServer::LoadFieldFile(const QString& eri, const QString& fieldName, const QString& fieldPath,
                                          const QString& localFile) {
    return GetFacade()->loadFieldFile(eri, fieldName, fieldPath, localFile);
}

QString PPEnterpriseServer::GetTmpFilePath(const QString& fileName) {
    return GetEnterprise()->getTmpFilePath(fileName);
}

QString PPEnterpriseServer::ConfinedPath(const QString& relative) {
    return ASEnterprise::ConfinedPath(GetPath(), relative);
}

QString PPEnterpriseServer::GetLoginInfo(const QString& loginID) {
    return GetFacade()->GetLoginInfo(loginID);
}

void PPEnterpriseServer::SetLoginInfo(const QString& loginID, const QString& loginInfo) {
    GetFacade()->SetLoginInfo(loginID, loginInfo);
}

QString PPEnterpriseServer::GetRoleInfo(const QString& roleID) {
    return GetFacade()->GetRoleInfo(roleID);
}

void PPEnterpriseServer::SetRoleInfo(QString& roleID, const QString& roleInfo) {
    GetFacade()->SetRoleInfo(roleID, roleInfo);
}

void PPEnterpriseServer::DeleteRole(const QString& roleID) {
    GetFacade()->DeleteRole(roleID);
}

QString PPEnterpriseServer::GetDataAreas() {
    return GetFacade()->GetDataAreas();
}

QString PPEnterpriseServer::GetDataAreaInfo(const QString& dataAreaID) {
    return GetFacade()->GetDataAreaInfo(dataAreaID);
}

void PPEnterpriseServer::SetDataAreaInfo(QString& dataAreaID, const QString& info) {
    GetFacade()->SetDataAreaInfo(dataAreaID, info);
}

void PPEnterpriseServer::DeleteDataArea(const QString& dataAreaID) {
    GetFacade()->DeleteDataArea(dataAreaID);
}

QString PPEnterpriseServer::GetLoginAlias(const QString& eri, const QString& loginID, const QString& path) {
    return GetFacade()->GetLoginAlias(eri, loginID, path);
}

QString PPEnterpriseServer::GetLoginFormat(const QString& eri, const QString& loginID, const QString& path) {
    return GetFacade()->GetLoginFormat(eri, loginID, path);
}

void PPEnterpriseServer::SaveLoginAlias(const QString& eri, const QString& loginID, const QString& path, QString& id,
                                        const QString& definition) {
    GetFacade()->SaveLoginAlias(eri, loginID, path, id, definition);
}

void PPEnterpriseServer::SaveLoginFormat(const QString& eri, const QString& loginID, const QString& path, QString& id,
                                         const QString& definition) {
    GetFacade()->SaveLoginFormat(eri, loginID, path, id, definition);
}

void PPEnterpriseServer::DeleteLoginAlias(const QString& eri, const QString& id) {
    GetFacade()->DeleteLoginAlias(eri, id);
}

void PPEnterpriseServer::DeleteLoginFormat(const QString& eri, const QString& id) {
    GetFacade()->DeleteLoginFormat(eri, id);
}

PCAttributeDef* PPEnterpriseServer::GetAttDef(const QString& eri) {
    return GetEnterprise()->getAttDef(eri);
}

bool PPEnterpriseServer::AttDefExists(const QString& eri) {
    ASEnterprise* enterprise = GetEnterprise();
    if (auto* cache = dynamic_cast<ASSysCache*>(enterprise->getCache()))
        return cache->attDefExists(eri);
    // Another kind of cache can only be asked for the definition itself.
    try {
        return enterprise->getAttDef(eri) != nullptr;
    } catch (const Exception&) {
        return false;
    }
}

bool PPEnterpriseServer::GetCompress() {
    return GetEnterprise()->getCompress();
}

double PPEnterpriseServer::GetHostTime() {
    return GetFacade()->GetSysDateTime();
}

QString PPEnterpriseServer::GetHostName() {
    return GetFacade()->GetServerName();
}

QString PPEnterpriseServer::GetPath() {
    return GetEnterprise()->GetPath();
}

QString PPEnterpriseServer::GetLoginParam(const QString& userID, const QString& name) {
    return GetFacade()->GetLoginParam(userID, name);
}

void PPEnterpriseServer::SetLoginParam(const QString& userID, const QString& name, const QString& value) {
    GetFacade()->SetLoginParam(userID, name, value);
}

QString PPEnterpriseServer::GetSysParam(const QString& name) {
    return GetFacade()->getSysParam(name);
}

void PPEnterpriseServer::SetSysParam(const QString& name, const QString& value) {
    GetFacade()->setSysParam(name, value);
}

std::shared_ptr<PCLoginSession> PPEnterpriseServer::GetSession() {
    return GetFacade()->GetSession();
}

QString PPEnterpriseServer::BeforeInstCommand(const QString& eri, const QString& actionCode, const QString& ids,
                                              const QString& verb) {
    return GetFacade()->BeforeInstCommand(eri, actionCode, ids, verb);
}

QString PPEnterpriseServer::AfterInstCommand(const QString& eri, const QString& actionCode, const QString& ids,
                                             const QString& verb) {
    return GetFacade()->AfterInstCommand(eri, actionCode, ids, verb);
}

void PPEnterpriseServer::OpenLinkedEnterprise(const QString& code) {
    ASMarketplace* server = GetPRMarketplace();
    if (!server->GetEnterpriseOrNull(code))
        new ASEnterprise(server, code, GetEnterprise()); // the server's from now on
}
