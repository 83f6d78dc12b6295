/*
 * Keeps one object for each enterprise code and passes the client's calls on to the server in the
 * same process. PPEnterpriseServer::of is the way in, and the kernel takes the same way through
 * the function installed at load time. An object holds nothing but its code: GetEnterprise looks
 * the server's enterprise up again on each call, and GetFacade and GetInvoker start from there.
 * Server errors pass through to the caller except in the few methods that catch them and answer
 * with an empty or false result or do nothing.
 */
#include "client/base/server/PPEnterpriseServer.h"

#include "appserver/cache/ASSysCache.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/enterprise/ASEnterpriseCache.h"
#include "appserver/facade/ASAppServer.h"
#include "appserver/market/ASMarketplace.h"
#include "core/base/PCCommands.h"
#include "core/base/PCValueList.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVText.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

std::mutex objectsLock;
// Being local to the function, the map is built on first use and so does not depend on the order
// in which source files are initialised. Nothing is ever removed from it, which keeps the
// references handed out by PPEnterpriseServer::of valid. Callers must hold objectsLock.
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
        // The text "A~B" gives two codes. Empty parts are skipped, so an empty text gives an empty
        // list and not one empty code.
        return GetPRMarketplace()->GetAvailableEnterprises().split(QLatin1Char('~'), Qt::SkipEmptyParts);
    } catch (const std::exception&) {
        return {};
    }
}

PPEnterpriseServer& PPEnterpriseServer::of(const QString& codeOrERI) {
    // The server's own lookup first, so an unknown enterprise gives the server's error text.
    const QString code = qv::upTrim(GetPRMarketplace()->GetEnterprise(codeOrERI)->getCode());
    // The lock is taken after the server's lookup, so it covers only the map, and an unknown
    // enterprise has already thrown before a slot could be made for it.
    std::lock_guard<std::mutex> guard(objectsLock);
    // The key is the code the server reports, so a plain code and an ERI of the same enterprise
    // lead to one object. The index operator inserts an empty slot for a new code, filled just
    // below.
    std::unique_ptr<PPEnterpriseServer>& object = objects()[code];
    if (!object)
        object.reset(new PPEnterpriseServer(code));
    return *object;
}

ASEnterprise* PPEnterpriseServer::GetEnterprise() const {
    // The pointer is fetched for the one call and not stored, since the server may replace the
    // enterprise behind the code.
    return GetPRMarketplace()->GetEnterprise(code_);
}

ASAppServer* PPEnterpriseServer::GetFacade() const {
    return GetEnterprise()->getSysSvr();
}

QVInvoker* PPEnterpriseServer::GetInvoker() const {
    return GetEnterprise()->getInvoker();
}

QString PPEnterpriseServer::Login(const QString& loginCode, const QString& password, const QString& clientValues) {
    // The text goes in as the client's values and comes back as the session's, so a copy is passed
    // and the caller's own text stays unchanged.
    QString sessionText = clientValues;
    GetFacade()->Login(loginCode, password, sessionText);
    return sessionText;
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
    // The session is tested for null before its ID is read.
    if (!facade->GetSession() || facade->GetSession()->getSessionID() != sessionID)
        return false;
    facade->LogOff(QString());
    return true;
}

QString PPEnterpriseServer::GetTmpFilePath(const QString& fileName) {
    return GetEnterprise()->getTmpFilePath(fileName);
}

QString PPEnterpriseServer::DataFilePath(const QString& tableField, const QString& recordID, const QString& fileName) {
    return GetEnterprise()->getDataFilePath(tableField, recordID, fileName);
}

QString PPEnterpriseServer::LoadView(const QString& eri, const QString& action) {
    return GetFacade()->LoadView(eri, action);
}

void PPEnterpriseServer::SetDesignerMode() {
    ASAppServer* facade = GetFacade();
    PCValueList* values = facade->GetCommands()->ClientInfoList.Ptr();
    // Without a value list the debug request is left out, but the enterprise is still marked
    // below. That mark also keeps ClearCaches from setting the report folder aside.
    if (values)
        values->SetValue(QStringLiteral("ISDEBUG"), QStringLiteral("TRUE"));
    GetEnterprise()->DesignerFlag = true;
}

void PPEnterpriseServer::EntityDefUpdated(const QString& entityCode, const QString& version) {
    // Without a cache there are no kept definitions to drop.
    if (ASEnterpriseCache* cache = GetEnterprise()->getCache())
        cache->EntityDefUpdated(entityCode, version);
}

QString PPEnterpriseServer::GetCacheFilePath(const QString& fileName) {
    return GetEnterprise()->getCacheFilePath(fileName);
}

QString PPEnterpriseServer::ConfinedPathIn(const QString& folder, const QString& relative) {
    return ASEnterprise::ConfinedPath(folder, relative);
}

QString PPEnterpriseServer::ConfinedPath(const QString& relative) {
    return ASEnterprise::ConfinedPath(GetPath(), relative);
}

PCAttributeDef* PPEnterpriseServer::GetAttDef(const QString& eri) {
    return GetEnterprise()->getAttDef(eri);
}

bool PPEnterpriseServer::AttDefExists(const QString& eri) {
    ASEnterprise* enterprise = GetEnterprise();
    // This kind of cache can say whether a definition exists without an exception for a missing
    // one. The cast gives null for another kind and for no cache at all.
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

QString PPEnterpriseServer::GetPath() {
    return GetEnterprise()->GetPath();
}

void PPEnterpriseServer::OpenLinkedEnterprise(const QString& code) {
    ASMarketplace* server = GetPRMarketplace();
    // A code that is already open is left alone, so the call may be repeated.
    if (!server->GetEnterpriseOrNull(code))
        new ASEnterprise(server, code, GetEnterprise()); // the server's from now on
}

// ---- the edit forms' record ----

QString PPEnterpriseServer::RetrieveRec(const QString& eri, const QString& action, const QString& id) {
    // Nothing of the record is kept here between reading and saving: it travels as text in both
    // directions, and the edit lock is taken and released by separate calls.
    return GetFacade()->RetrieveRec(eri, action, id);
}

QString PPEnterpriseServer::SaveEditds(const QString& eri, const QString& action, const QString& clientData,
                                       bool post) {
    return GetFacade()->SaveEditds(eri, action, clientData, post);
}

QString PPEnterpriseServer::beginEdit(const QString& eri, const QString& id) {
    return GetFacade()->beginEdit(eri, id);
}

void PPEnterpriseServer::endEdit(const QString& eri, const QString& id) {
    GetFacade()->endEdit(eri, id);
}

QString PPEnterpriseServer::ParseSQL(QString& sql, QString& preSQL, const QString& updateTable) {
    return GetFacade()->ParseSQL(sql, preSQL, updateTable);
}

QString PPEnterpriseServer::GetTableListOfDB() {
    return GetFacade()->GetTableListOfDB();
}

QString PPEnterpriseServer::GetTableInfo(const QString& tableName) {
    return GetFacade()->GetTableInfo(tableName);
}

void PPEnterpriseServer::SetTableInfo(const QString& tableName, const QString& content) {
    GetFacade()->SetTableInfo(tableName, content);
}

QString PPEnterpriseServer::GetRptPath() {
    return GetEnterprise()->GetRptPath();
}

QString PPEnterpriseServer::GetTaskList(const QString& eri, const QString& action, const QString& params) {
    return GetFacade()->GetTaskList(eri, action, params);
}

QString PPEnterpriseServer::GetCachedReportFilePath(const QString& fileName) {
    ASEnterprise* enterprise = GetEnterprise();
    auto* cache = dynamic_cast<ASSysCache*>(enterprise->getCache());
    // Only ASSysCache can find templates. Any other cache, or none, gives an error naming the file
    // instead of a path that leads nowhere.
    if (!cache)
        throw Exception(QStringLiteral("服务器文件不存在") + fileName);
    return cache->getCachedReportFilePath(fileName);
}

QString PPEnterpriseServer::isEditing(const QString& eri, const QString& idList) {
    return GetFacade()->isEditing(eri, idList);
}

int PPEnterpriseServer::GetStatus(const QString& eri, const QString& id) {
    return GetFacade()->GetStatus(eri, id);
}

QString PPEnterpriseServer::SetFieldValueSvr(const QString& eri, const QString& action, const QString& ids,
                                             const QString& value) {
    return GetFacade()->SetFieldValueSvr(eri, action, ids, value);
}

QString PPEnterpriseServer::GetImportableActions(const QString& eri, const QString& action,
                                                 const QString& sourceEnterprise) {
    return GetFacade()->GetImportableActions(eri, action, sourceEnterprise);
}

QString PPEnterpriseServer::GetExportableActions(const QString& eri, const QString& action,
                                                 const QString& targetEnterprise) {
    return GetFacade()->GetExportableActions(eri, action, targetEnterprise);
}

int PPEnterpriseServer::CalculateOperationPlan(const QString& eri, const QString& action, const QString& params,
                                               QString& message) {
    // A failure reported by the number is not turned into an exception here, so the caller has to
    // test for a value below 0 and read message for the reasons.
    return GetFacade()->CalculateOperationPlan(eri, action, params, message);
}
