#include "appserver/facade/ASAppServer.h"

#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/invoker/QVInvoker.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCCompressor.h"
#include "core/base/PCException.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVText.h"

#include <QFile>
#include <QFileInfo>

namespace {

[[noreturn]] void raise(const QString& subject, const QString& message) {
    throw PCException(etError, subject, QStringLiteral("ASAppServer"), message);
}

// Every enterprise's facade is this one unless a test installs another.
const bool factoryInstalled = [] {
    ASAppServer::InstallFactory();
    return true;
}();

// A name the server sends for a file this side writes: its base name only.
QString baseName(const QString& name) {
    QString n = name.trimmed();
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    n = n.section(QLatin1Char('/'), -1);
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..") || n.contains(QLatin1Char(':')))
        raise(name, QStringLiteral("错误文件名称") + name);
    return n;
}

void replaceFile(const QString& path, const QString& content) {
    if (QFile::exists(path) && !QFile::remove(path))
        raise(path, QStringLiteral("无法删除文件") + path);
    PCCompressor::DeCompressStringToBinFile(path, content);
}

} // namespace

void ASAppServer::InstallFactory() {
    ASEnterprise::setSysSvrFactory([](ASEnterprise* enterprise) {
        return std::make_shared<ASAppServer>(enterprise->getCode(), enterprise, enterprise->getInvoker());
    });
}

ASAppServer::ASAppServer(const QString& code, ASEnterprise* enterprise, QVInvoker* invoker)
    : PCObject(nullptr, code), FInvoker(invoker), FEnterpriseCode(code), FEnterprise(enterprise),
      FCommands(std::make_unique<PCCommands>()), FResults(std::make_unique<PCResults>(FCommands.get())) {
    Q_UNUSED(factoryInstalled);
    FCommands->SetERI(code);
}

ASAppServer::ASAppServer(const QString& code, ASEnterprise* enterprise, ASAppServer* parent)
    : ASAppServer(code, enterprise, parent ? parent->GetInvoker() : nullptr) {}

ASAppServer::~ASAppServer() {
    if (FSession) {
        try {
            LogOff(QString());
        } catch (...) {
            // The server ends a session it no longer hears from; the facade goes anyway.
            qvWarning(lcASFacade, QStringLiteral("log-off of %1 failed: %2").arg(FEnterpriseCode, qv::caughtMessage()));
        }
        if (FSession && FOwnsSession)
            delete FSession;
        FSession = nullptr;
    }
}

void ASAppServer::ExeCommands() {
    if (!FInvoker)
        raise(FEnterpriseCode, QStringLiteral("无法获得企业的服务调用对象") + FEnterpriseCode);
    QString reply;
    try {
        FInvoker->ExecuteCommands(FCommands->GetStr(), reply);
    } catch (...) {
        FResults->SetStr(reply);
        throw;
    }
    FResults->SetStr(reply);
}

PCResult* ASAppServer::GetFirstResult() const {
    return FResults->GetCount() > 0 ? FResults->GetItemsByIndex(0) : nullptr;
}

QString ASAppServer::CommandERI(const QString& serviceName, const QString& verb, const QString& callerERI) const {
    const QString service = qv::upTrim(serviceName);
    static const QStringList enterpriseServices = {QStringLiteral("SYS"), QStringLiteral("SYSTEM"),
                                                   QStringLiteral("RIGHT"), QStringLiteral("META")};
    if (enterpriseServices.contains(service))
        return FEnterpriseCode;
    if (service == QLatin1String("PROCESS")) {
        const QString v = qv::upTrim(verb);
        if (v == QLatin1String("GETPROCESSINFO") || v == QLatin1String("GETENTITYPROCESSINFO"))
            return FEnterpriseCode;
    }
    return callerERI;
}

PCCommand* ASAppServer::NewCommand(const QString& serviceName, const QString& verb, const QString& callerERI,
                                   const QString& action, const QString& ids) {
    FCommands->Clear();
    return FCommands->AddItem(-1, serviceName, CommandERI(serviceName, verb, callerERI), action, verb, ids, QString());
}

void ASAppServer::bind(PCLoginSession* session, bool owns) {
    FSession = session;
    FOwnsSession = owns;
    FCommands->SessionID = session ? session->getSessionID() : QString();
}

QString ASAppServer::Login(const QString& loginCode, const QString& loginPass, QString& userProperty) {
    if (FSession)
        LogOff(QString());
    PCCommand* cmd = NewCommand(QStringLiteral("SYS"), QStringLiteral("Login"));
    cmd->SetParams(QStringLiteral("asLoginCode"), loginCode);
    cmd->SetParams(QStringLiteral("asLoginPass"), loginPass);
    cmd->SetParams(QStringLiteral("asUserProperty"), userProperty);
    ExeCommands();
    PCResult* first = GetFirstResult();
    if (!first)
        raise(FEnterpriseCode, QStringLiteral("登录没有返回结果"));
    userProperty = first->GetValues(QStringLiteral("asUserProperty"));
    auto session = std::make_unique<PCLoginSession>(userProperty);
    bind(session.release(), true);
    return first->ReturnValue;
}

void ASAppServer::setSession(PCLoginSession* session) {
    // A session the facade made itself is released when another takes its place.
    if (FSession && FOwnsSession && FSession != session)
        delete FSession;
    bind(session, session == nullptr);
}

void ASAppServer::LogOff(const QString& sessionID) {
    if (!FSession)
        return;
    PCCommand* cmd = NewCommand(QStringLiteral("RIGHT"), QStringLiteral("LogOff"));
    cmd->SetParams(QStringLiteral("asSessionID"), sessionID.isEmpty() ? FSession->getSessionID() : sessionID);
    ExeCommands();
    if (FOwnsSession)
        delete FSession;
    bind(nullptr, FOwnsSession);
}

QString ASAppServer::enterpriseCommand(const char* verb, const char* paramName, const QString& value) {
    PCCommand* cmd = NewCommand(QStringLiteral("SYS"), QLatin1String(verb));
    if (paramName)
        cmd->SetParams(QLatin1String(paramName), value);
    ExeCommands();
    PCResult* first = GetFirstResult();
    return first ? first->ReturnValue : QString();
}

QString ASAppServer::loadFile(const QString& fileName) {
    return enterpriseCommand("loadFile", "asFileName", fileName);
}

QString ASAppServer::getMetaDirByCache() {
    return enterpriseCommand("getMetaDirByCache");
}

QString ASAppServer::getEntityDefByCache(const QString& entityCode) {
    return enterpriseCommand("getEntityDefByCache", "asEntityCode", entityCode);
}

QString ASAppServer::ApplyUpdate(const QString& dataXML) {
    return enterpriseCommand("ApplyUpdate", "asDataXML", dataXML);
}

QString ASAppServer::loadFieldFile(const QString& eri, const QString& fieldName, const QString& fieldPath,
                                   const QString& localFile) {
    PCCommand* cmd = NewCommand(QStringLiteral("DATASET"), QStringLiteral("loadFieldFile"), eri);
    cmd->SetParams(QStringLiteral("asFieldName"), fieldName);
    cmd->SetParams(QStringLiteral("asFieldPath"), fieldPath);
    ExeCommands();
    PCResult* first = GetFirstResult();
    const QString content = first ? first->ReturnValue : QString();
    if (content.isEmpty())
        return QString();
    replaceFile(localFile, content);
    return localFile;
}

QString ASAppServer::getBlobFieldContent(const QString& eri, const QString& tableAndField, const QString& id,
                                         const QString& localFile) {
    PCCommand* cmd = NewCommand(QStringLiteral("DATA"), QStringLiteral("getBlobleFieldContent"), eri);
    cmd->SetParams(QStringLiteral("asTableAndField"), tableAndField);
    cmd->SetParams(QStringLiteral("asID"), id);
    ExeCommands();
    PCResult* first = GetFirstResult();
    const QString content = first ? first->ReturnValue : QString();
    if (content.isEmpty())
        return QString();
    QString path = localFile.trimmed();
    if (path.isEmpty()) {
        ASEnterprise* enterprise = FInvoker->GetEnterprise();
        path = enterprise->getDataFilePath(tableAndField, id, baseName(first->GetValues(QStringLiteral("asFileName"))));
    }
    replaceFile(path, content);
    return path;
}

QString ASAppServer::getGraphFieldContent(const QString& eri, const QString& tableAndField, const QString& id,
                                          const QString& type) {
    PCCommand* cmd = NewCommand(QStringLiteral("DATA"), QStringLiteral("getGraphFieldContent"), eri);
    cmd->SetParams(QStringLiteral("asTableAndField"), tableAndField);
    cmd->SetParams(QStringLiteral("asID"), id);
    cmd->SetParams(QStringLiteral("asType"), type);
    ExeCommands();
    PCResult* first = GetFirstResult();
    const QString content = first ? first->ReturnValue : QString();
    if (content.isEmpty())
        return QString();
    const QString path =
        FInvoker->GetEnterprise()->getTmpFilePath(baseName(first->GetValues(QStringLiteral("asFileName"))));
    replaceFile(path, content);
    return path;
}

void ASAppServer::setBlobleFileContent(const QString& eri, const QString& tableAndField, const QString& id,
                                       const QString& content) {
    PCCommand* cmd = NewCommand(QStringLiteral("DATA"), QStringLiteral("setBlobleFileContent"), eri);
    cmd->SetParams(QStringLiteral("asTableAndField"), tableAndField);
    cmd->SetParams(QStringLiteral("asID"), id);
    cmd->SetParams(QStringLiteral("asContent"), content);
    ExeCommands();
}
