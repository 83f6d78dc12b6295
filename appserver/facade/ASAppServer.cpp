/*
 * Turns calls into one-command batches, and their answers into return values or local files.
 * NewCommand refills the kept batch, the caller adds parameters, ExeCommands passes the batch's
 * text through the invoker and loads the reply, and GetFirstResult picks out the answer. Batch and
 * results are reused, so an answer has to be read before the next command goes out. setSession
 * keeps the batch's session ID in step with the bound session. Loading the library also installs
 * the factory that gives enterprises their facades.
 */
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

const QString kClassName = QStringLiteral("ASAppServer");

// Every enterprise's facade is this one unless a test installs another.
const bool factoryInstalled = [] {
    // Runs while globals are being initialised, so it only hands over a lambda and touches no
    // enterprise yet.
    ASAppServer::InstallFactory();
    return true;
}();

// A name the server sends for a file this side writes: its base name only.
QString baseName(const QString& name) {
    QString n = name.trimmed();
    // Backslashes become slashes first, so one split serves both path styles: "C:\data\a.doc"
    // turns into "C:/data/a.doc" and yields "a.doc".
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    n = n.section(QLatin1Char('/'), -1);
    // "dir/" leaves an empty last part, and "." or ".." would name a directory; a colon could
    // still carry a drive or stream prefix. All of these raise instead of reaching the disk.
    if (n.isEmpty() || n == QLatin1String(".") || n == QLatin1String("..") || n.contains(QLatin1Char(':')))
        PCException::raise(kClassName, name, QStringLiteral("错误文件名称") + name);
    return n;
}

// Content is the compressed text form of a file as the server sends it; the old file goes first,
// and one that cannot be removed raises before anything is written.
void replaceFile(const QString& path, const QString& content) {
    if (QFile::exists(path) && !QFile::remove(path))
        PCException::raise(kClassName, path, QStringLiteral("无法删除文件") + path);
    PCCompressor::DeCompressStringToBinFile(path, content);
}

} // namespace

void ASAppServer::InstallFactory() {
    ASEnterprise::setSysSvrFactory([](ASEnterprise* enterprise, ASEnterprise* parent) {
        if (!parent)
            return makeEnterprisePart<ASAppServer>(
                std::make_unique<ASAppServer>(enterprise->getCode(), enterprise, enterprise->getInvoker()));
        // The parent's facade has to be available by now: its invoker is taken over and its
        // session is read just below.
        ASAppServer* parentFacade = parent->getSysSvr();
        auto facade = std::make_unique<ASAppServer>(enterprise->getCode(), enterprise, parentFacade);
        // The sub-session is the parent session's: holding it keeps the parent session alive.
        if (const std::shared_ptr<PCLoginSession>& parentSession = parentFacade->GetSession())
            if (PCLoginSession* sub = parentSession->getEnterpriseSession(enterprise->getCode()))
                facade->setSession(std::shared_ptr<PCLoginSession>(parentSession, sub));
        return makeEnterprisePart<ASAppServer>(std::move(facade));
    });
}

// results_ is built on commands_.get(), so commands_ must stay declared before results_ in the
// class; members are initialised in declaration order.
ASAppServer::ASAppServer(const QString& code, ASEnterprise* enterprise, QVInvoker* invoker)
    : PCObject(nullptr, code), invoker_(invoker), enterpriseCode_(code), enterprise_(enterprise),
      commands_(std::make_unique<PCCommands>()), results_(std::make_unique<PCResults>(commands_.get())) {
    Q_UNUSED(factoryInstalled);
    commands_->SetERI(code);
}

// A null parent gives a null invoker; the object can still be built, but ExeCommands then raises.
ASAppServer::ASAppServer(const QString& code, ASEnterprise* enterprise, ASAppServer* parent)
    : ASAppServer(code, enterprise, parent ? parent->GetInvoker() : nullptr) {}

ASAppServer::~ASAppServer() {
    if (session_) {
        // An exception leaving a destructor would end the process, so whatever the log-off raises
        // stops here and is only logged.
        try {
            LogOff(QString());
        } catch (...) {
            // The server ends a session it no longer hears from; the facade goes anyway.
            qvWarning(lcASFacade, QStringLiteral("log-off of %1 failed: %2").arg(enterpriseCode_, qv::caughtMessage()));
        }
    }
}

void ASAppServer::ExeCommands() {
    if (!invoker_)
        PCException::raise(kClassName, enterpriseCode_, QStringLiteral("无法获得企业的服务调用对象") + enterpriseCode_);
    QString reply;
    try {
        // The invoker may have filled the reply before it raised. Both paths therefore load it,
        // which lets a caller that catches the error still read the messages of the first result.
        invoker_->ExecuteCommands(commands_->GetStr(), reply);
    } catch (...) {
        results_->SetStr(std::move(reply));
        throw;
    }
    results_->SetStr(std::move(reply)); // read in place: its values need no copy beside it
}

PCResult* ASAppServer::GetFirstResult() const {
    return results_->GetCount() > 0 ? results_->GetItemsByIndex(0) : nullptr;
}

// Service and verb are compared after qv::upTrim, so new entries must be written in upper case.
// "RIGHT" gives the enterprise code whatever callerERI holds; "PROCESS" does so for two verbs
// only, and "DATA" keeps the caller's ERI.
QString ASAppServer::CommandERI(const QString& serviceName, const QString& verb, const QString& callerERI) const {
    const QString service = qv::upTrim(serviceName);
    static const QStringList enterpriseServices = {QStringLiteral("SYS"), QStringLiteral("SYSTEM"),
                                                   QStringLiteral("RIGHT"), QStringLiteral("META")};
    if (enterpriseServices.contains(service))
        return enterpriseCode_;
    if (service == QLatin1String("PROCESS")) {
        const QString v = qv::upTrim(verb);
        if (v == QLatin1String("GETPROCESSINFO") || v == QLatin1String("GETENTITYPROCESSINFO"))
            return enterpriseCode_;
    }
    return callerERI;
}

PCCommand* ASAppServer::NewCommand(const QString& serviceName, const QString& verb, const QString& callerERI,
                                   const QString& action, const QString& ids) {
    // Without the clearing, the previous call's command would be sent again. The returned command
    // stays in the batch, so its parameters must be set before ExeCommands turns the batch into
    // text.
    commands_->Clear();
    return commands_->AddItem(-1, serviceName, CommandERI(serviceName, verb, callerERI), action, verb, ids, QString());
}

QString ASAppServer::Login(const QString& loginCode, const QString& loginPass, QString& userProperty) {
    // Unbinding the old session empties the batch's session ID, so the login does not run under
    // it. If this log-off raises, no login is sent.
    if (session_)
        LogOff(QString());
    PCCommand* cmd = NewCommand(QStringLiteral("SYS"), QStringLiteral("Login"));
    cmd->SetParams(QStringLiteral("asLoginCode"), loginCode);
    cmd->SetParams(QStringLiteral("asLoginPass"), loginPass);
    cmd->SetParams(QStringLiteral("asUserProperty"), userProperty);
    ExeCommands();
    PCResult* first = GetFirstResult();
    if (!first)
        PCException::raise(kClassName, enterpriseCode_, QStringLiteral("登录没有返回结果"));
    // The returned text replaces the caller's login properties and also builds the session, whose
    // ID the following batches carry.
    userProperty = first->GetValues(QStringLiteral("asUserProperty"));
    setSession(std::make_shared<PCLoginSession>(userProperty));
    return first->ReturnValue;
}

// The only place that writes the batch's session ID; assigning session_ directly would leave
// commands running under the former ID.
void ASAppServer::setSession(std::shared_ptr<PCLoginSession> session) {
    session_ = std::move(session);
    commands_->SessionID = session_ ? session_->getSessionID() : QString();
}

void ASAppServer::LogOff(const QString& sessionID) {
    if (!session_)
        return;
    PCCommand* cmd = NewCommand(QStringLiteral("RIGHT"), QStringLiteral("LogOff"));
    cmd->SetParams(QStringLiteral("asSessionID"), sessionID.isEmpty() ? session_->getSessionID() : sessionID);
    ExeCommands();
    // Reached only when the command succeeded; after an error the session stays bound.
    setSession(nullptr);
}

// A null paramName sends the verb without parameters. No result and an empty return value both
// come back as an empty string.
QString ASAppServer::enterpriseCommand(const char* verb, const char* paramName, const QString& value) {
    PCCommand* cmd = NewCommand(QStringLiteral("SYS"), QLatin1String(verb));
    if (paramName)
        cmd->SetParams(QLatin1String(paramName), value);
    ExeCommands();
    PCResult* first = GetFirstResult();
    return first ? first->ReturnValue : QString();
}

QString ASAppServer::loadFile(const QString& fileName) {
    // The content is handed back as it arrived, whereas loadFieldFile unpacks it to disk.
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
    // Empty content leaves an existing local file alone, and the empty path returned tells the
    // caller that nothing was written.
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
        // ExeCommands has already raised for a null invoker, and non-empty content proves that
        // first exists, so neither needs a check here.
        ASEnterprise* enterprise = invoker_->GetEnterprise();
        // Without a path from the caller, the enterprise builds one from field, record ID and the
        // server's file name, cut down to its base name.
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
    // The caller cannot choose the place: the file goes to the enterprise's temporary path under
    // the server's base name, replacing one already there.
    const QString path =
        invoker_->GetEnterprise()->getTmpFilePath(baseName(first->GetValues(QStringLiteral("asFileName"))));
    replaceFile(path, content);
    return path;
}

void ASAppServer::setBlobleFileContent(const QString& eri, const QString& tableAndField, const QString& id,
                                       const QString& content) {
    PCCommand* cmd = NewCommand(QStringLiteral("DATA"), QStringLiteral("setBlobleFileContent"), eri);
    cmd->SetParams(QStringLiteral("asTableAndField"), tableAndField);
    cmd->SetParams(QStringLiteral("asID"), id);
    cmd->SetParams(QStringLiteral("asContent"), content);
    // The answer is not read; a failure shows only as the exception passed on from here.
    ExeCommands();
}
