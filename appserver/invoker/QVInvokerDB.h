#pragma once
// The invoker of a database deployment (TYPE "DB"): runs a batch in this process on one
// connection and inside one transaction. Each command gets a service of its service name; the first command
// that fails stops the batch and rolls the whole transaction back.
// The web front ends take the same road (QVInvokerDBRest.cpp): their log-in and log-off, and
// their single requests on one metadata object, each in one transaction with the batch's
// session check and rights check, served by the service the registry names for the definition.
//
// The server guards what its clients used to: without a session only the "SYS" verbs of the
// login and the client's definition cache run; the session must be one of this enterprise; the
// client's identity values are those of the session; an action on an attribute needs the
// session's right; a client's debug flag counts only where the server allows it.
#include "appserver/db/ASCallRef.h"
#include "appserver/invoker/QVInvoker.h"
#include "appserver/invoker/QVRestRequest.h"

#include <QString>

#include <functional>

class PCJsonStyledObject;
class ASBatchContext;
class ASDBConnection;
class ASMarketplace;
class ASService;
class PCCommand;
class PCCommands;
class PCLoginSession;
namespace Json {
class Value;
}

class QVInvokerDB : public QVInvoker {
    Q_OBJECT

public:
    // Reads MAXROW, MAXTIME and CONSTR of the deployment node; an empty CONSTR raises
    // "没有指定数据库链接参数", a limit that is no integer the conversion error.
    QVInvokerDB(ASEnterprise* enterprise, const XMLNode& deployNode);
    ~QVInvokerDB() override;

    void ExecuteCommands(const QString& commands, QString& results) override;

    // A new connection of the deployment with its limits, owned by the caller.
    std::unique_ptr<ASDBConnection> CreateDBConnection() override;
    // A new service of the name (trimmed, any case) for the ERI, owned by the caller and handed the
    // context of the batch it runs in; "无法创建服务对象" for a name without a service.
    static std::unique_ptr<ASService> CreateServiceA(const QString& serviceName, ASBatchContext& context,
                                                     const QString& eri);

    QString GetConnectionText() const { return connectionText_; }
    int GetMaxRow() const { return maxRow_; }
    int GetMaxTime() const { return maxTime_; }

    // The verbs of service "SYS" that run without a login session.
    static bool IsLoginFreeCommand(const PCCommand* command);
    // ---- the web front ends (QVInvokerDBRest.cpp) ----
    // The database invoker of the marketplace's enterprise of the code (not owned):
    // "必须提供企业代码" for a blank code, "错误ERI,没有企业代码存在" + code for one not served,
    // "无法找到调用对象" + code for an enterprise whose batches do not run in this process.
    static QVInvokerDB* OfEnterprise(ASMarketplace* market, const QString& enterpriseCode);
    // Logs the user in through the rights service (made for the ERI) on a connection without a
    // transaction: the new session's ID; properties in and out. Errors of opening the connection
    // leave as raised, those of the login as a QVRestFailure.
    QString Login(const QString& eri, const QString& userCode, const QString& userPass, QString& properties);
    // Ends the session through the session registry; one that is not held is ignored. Errors as
    // Login's.
    void LogOff(const QString& sessionID);
    // Runs the request in one transaction (a read, "get" or "METAGET", beside the other requests,
    // again holding the write lock when it lost a write race): the session, which must be of
    // this enterprise; the definition ("属性定义不存在", a hidden one refused in the front end's
    // words); the right (a read some action of the user on the ERI, any other operation the
    // ACTION its parameters name, "DEFAULT" when none; administrators pass); then the service
    // the registry names. The answer goes into json (JSON form, result "ok" on success) or xml.
    // Errors inside the transaction leave as a QVRestFailure after the roll-back. With styled
    // given beside json, a service that lays out its answer itself writes it there (result "ok"
    // included) and leaves json as it was; after a failure json holds the answer and styled is
    // empty, as if the service had written the tree.
    void ExecuteRestful(QVRestFrontEnd frontEnd, const QVRestRequest& request, Json::Value* json, QString* xml,
                        PCJsonStyledObject* styled = nullptr);

    // Whether a client's "ISDEBUG" is honoured: the settings item ALLOWDEBUG under
    // SOFTWARE\Quorvane reads "TRUE" (read when the invoker is made).
    static bool ReadDebugAllowed();

private:
    // The one session check of both roads: binds the session the ID of the commands names (none
    // for an empty ID) through the enterprise's binder and refuses a session of another
    // enterprise ("错误登录Session!"). A required session refuses an empty ID
    // ("必须首先登录系统") and a binding without session.
    void bindSession(PCCommands& commands, ASBatchContext& context, bool required) const;
    // The one rights check: the session's right to the action on the attribute's ERI, or some
    // action of the user on it when the action is empty; administrators pass. Refused:
    // "无权限执行此命令", logged with what request() tells.
    void checkRight(const PCLoginSession* session, const QString& eri, const QString& action,
                    const std::function<QString()>& request) const;
    // The one transaction of both roads: begun (a read transaction when read), committed when
    // work returns; when it raises, failed runs, every level is rolled back and the error passes
    // on. False, rolled back, when a read transaction lost the write race to another connection.
    static bool runInTransaction(ASDBConnection& connection, bool read, ASCallRef<void()> work,
                                 ASCallRef<void()> failed = {});
    // The connection of a batch or request that runs in one transaction (CreateDBConnection's,
    // its kept connection checked with the transaction's begin).
    std::unique_ptr<ASDBConnection> batchConnection() const;
    void bindIdentity(PCCommands& commands, const ASBatchContext& context) const;
    void checkCommand(PCCommand* command, const ASBatchContext& context) const;
    void runRestful(QVRestFrontEnd frontEnd, ASBatchContext& context, const QVRestRequest& request, Json::Value* json,
                    QString* xml, PCJsonStyledObject* styled) const;

    QString connectionText_;
    int maxRow_ = 0;
    int maxTime_ = 0;
    bool debugAllowed_ = false;
};
