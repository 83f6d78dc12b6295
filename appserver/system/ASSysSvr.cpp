/*
 * Answers system commands by comparing the verb with a chain of names and passing the named
 * parameters to one method each. ExeCommand has two halves: the verbs above the session check
 * return early and run without a login, while those below it need a session, and some an
 * administrator too. Parameters are read and written directly in s_sysparams, whereas definitions
 * and files come from the enterprise's cache through cacheOf. Failures leave as exceptions, so
 * ReturnValue is assigned only when the called method returns.
 */
#include "appserver/system/ASSysSvr.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/base/ASServiceRegistry.h"
#include "appserver/cache/ASSysCacheServer.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/rights/ASRightSvr.h"
#include "core/base/PCCommand.h"
#include "core/base/PCException.h"
#include "core/base/PCResult.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVDateTime.h"
#include "platform/QVText.h"

namespace {

// Both names lead to the same service class, so a client may address it by either one.
ASServiceRegistration registration(QStringList{QStringLiteral("SYSTEM"), QStringLiteral("SYS")},
                                   ASServiceFactoryOf<ASSysSvr>());

const QString kClassName = QStringLiteral("ASSysSvr");

// Covers a missing enterprise, a missing cache and a cache of another type with the same
// exception, so callers use the pointer without checking it.
ASSysCache* cacheOf(ASEnterprise* enterprise) {
    auto* cache = enterprise ? dynamic_cast<ASSysCache*>(enterprise->getCache()) : nullptr;
    if (!cache)
        PCException::raise(kClassName, enterprise ? enterprise->getCode() : QString(),
                           QStringLiteral("无法获得系统缓存"));
    return cache;
}

} // namespace

ASSysSvr::ASSysSvr(ASDBConnection* connection, const QString& eri) : ASService(connection, eri) {}

ASSysSvr::~ASSysSvr() = default;

// The position of a verb decides who may call it: moving one across the session check changes
// whether it needs a login. Each early verb must return, or it would run on into that check and
// then into the chain that ends in the wrong-command error.
void ASSysSvr::ExeCommand() {
    PCCommand* cmd = curCommand_;
    PCResult* result = curResult_;
    auto p = [cmd](const char* name) { return cmd->GetParams(QLatin1String(name)); };
    auto is = [cmd](const char* verb) { return cmd->isSameVerb(QLatin1String(verb)); };

    if (is("getEntityDefByCache")) {
        result->ReturnValue = getEntityDefByCache(p("asEntityCode"));
        return;
    }
    if (is("getMetaDirByCache")) {
        result->ReturnValue = getMetaDirByCache();
        return;
    }
    if (is("loadFile")) {
        result->ReturnValue = loadFile(p("asFileName"));
        return;
    }
    if (is("Login")) {
        QString userProperty = p("asUserProperty");
        // The rights service lives for this call only. It works on the same connection and is
        // given this service's batch context before the login starts.
        ASRightSvr rights(dbConnection_, FERI);
        rights.setBatchContext(findBatchContext());
        result->ReturnValue = rights.LoginNew(p("asLoginCode"), p("asLoginPass"), userProperty);
        // Sent back under the name it came in with, so the client gets the text as it stands after
        // LoginNew.
        result->SetValues(QStringLiteral("asUserProperty"), userProperty);
        return;
    }
    if (is("Update")) {
        result->ReturnValue = Update(p("asMetaID"), p("asUpdateIDs"), p("asType"));
        return;
    }

    // Everything below relies on a session being bound to the batch.
    if (!batchSession())
        PCException::raise(kClassName, FERI, QStringLiteral("必须正确登录系统"));
    if (is("getSysParam")) {
        result->ReturnValue = getSysParms(p("asParamCode"));
    } else if (is("setSysParam")) {
        requireAdministrator();
        setSysParams(p("asParamCode"), p("asParamValue"));
    } else if (is("Now")) {
        // The time is the database server's, sent as the text of a serial number and not as a
        // formatted date.
        result->ReturnValue = qv::floatToStr(qv::toSerial(dbConnection_->GetNow()));
    } else if (is("ServerName")) {
        // A connection without a pool entry gives an empty text, for which DataSourceOf answers an
        // empty name.
        result->ReturnValue =
            DataSourceOf(dbConnection_->PoolEntry() ? dbConnection_->PoolEntry()->ConnectionString() : QString());
    } else if (is("ApplyUpdate")) {
        requireAdministrator();
        result->ReturnValue = ApplyUpdate(p("asDataXML"));
    } else {
        PCException::raise(kClassName, FERI, QStringLiteral("错误命令") + cmd->Verb);
    }
}

// Checks the session again, so it also holds for a caller that has not passed the check in
// ExeCommand. The refusal is logged with verb and user before the exception leaves; the verb is
// blank when no command is current.
void ASSysSvr::requireAdministrator() const {
    const PCLoginSession* session = batchSession().get();
    if (!session)
        PCException::raise(kClassName, FERI, QStringLiteral("必须正确登录系统"));
    if (!ASRightSvr::isAdministrator(session->getUserCode())) {
        qvInfo(lcASSystem, QStringLiteral("refused: %1 for user %2")
                               .arg(curCommand_ ? curCommand_->Verb : QString(), session->getUserCode()));
        PCException::raise(kClassName, FERI, QStringLiteral("无权限执行此命令"));
    }
}

QString ASSysSvr::getSysParms(const QString& code) {
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral("select paramvalue from s_sysparams where paramcode = ?");
    q.Params = {PCVariant(code)};
    q.Open();
    return q.Eof() ? QString() : qv::trimStr(q.AsString(0));
}

void ASSysSvr::setSysParams(const QString& code, const QString& value) {
    // Stored as passed: an empty value is an empty text, which a null one would not be.
    const PCVariant stored(value.isNull() ? QStringLiteral("") : value);
    ASQuery q(dbConnection_);
    q.SQL = QStringLiteral("select count(*) from s_sysparams where paramcode = ?");
    q.Params = {PCVariant(code)};
    q.Open();
    // A count gives one row even for an unknown code, so the value is read without testing Eof: 0
    // leads to the insert, anything above to the update.
    if (q.AsString(0).toInt() > 0)
        dbConnection_->ExeSQL(QStringLiteral("update s_sysparams set paramvalue = ? where paramcode = ?"),
                              {stored, PCVariant(code)});
    else
        dbConnection_->ExeSQL(QStringLiteral("insert into s_sysparams (paramcode, paramvalue) values (?, ?)"),
                              {PCVariant(code), stored});
}

QString ASSysSvr::getEntityDefByCache(const QString& entityCode) {
    return cacheOf(enterprise_)->getClientEntityDef(entityCode);
}

QString ASSysSvr::getMetaDirByCache() {
    return cacheOf(enterprise_)->getMetaDirDef();
}

// Only the server's kind of cache can read files; with another kind the file is reported as
// missing. The flag tells the cache whether a session is present.
QString ASSysSvr::loadFile(const QString& fileName) {
    auto* cache = dynamic_cast<ASSysCacheServer*>(cacheOf(enterprise_));
    if (!cache)
        PCException::raise(kClassName, fileName, QStringLiteral("服务器文件不存在") + fileName);
    return cache->loadFile(fileName, batchSession() != nullptr);
}

// The first matching item wins, and its name is compared without regard to case or surrounding
// blanks. "Provider=P; data source=srv1;User=u" gives "srv1". The cut is at the first "=", so
// "Data Source=a=b" gives "a=b"; blanks right after the "=" stay in the answer.
QString ASSysSvr::DataSourceOf(const QString& connectionText) {
    for (const QString& item : connectionText.split(QLatin1Char(';'))) {
        const QString t = qv::trimStr(item);
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq >= 0 && qv::trimStr(t.left(eq)).compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            return t.mid(eq + 1);
    }
    return QString();
}
