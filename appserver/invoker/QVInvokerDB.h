#pragma once
// The invoker of a database deployment (TYPE "DB"): runs a batch in this process on one
// connection and inside one transaction. Each command gets a service of its service name; the first command
// that fails stops the batch and rolls the whole transaction back.
//
// The server guards what its clients used to: without a session only the "SYS" verbs of the
// login and the client's definition cache run; the session must be one of this enterprise; the
// client's identity values are those of the session; an action on an attribute needs the
// session's right; a client's debug flag counts only where the server allows it.
#include "appserver/invoker/QVInvoker.h"

#include <QString>

class ASDBConnection;
class ASService;
class PCCommand;
class PCCommands;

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
    // A new service of the name (trimmed, any case) for the ERI, owned by the caller;
    // "无法创建服务对象" for a name without a service.
    static std::unique_ptr<ASService> CreateServiceA(const QString& serviceName, ASDBConnection* connection,
                                                     const QString& eri);

    QString GetConnectionText() const { return connectionText_; }
    int GetMaxRow() const { return maxRow_; }
    int GetMaxTime() const { return maxTime_; }

    // The verbs of service "SYS" that run without a login session.
    static bool IsLoginFreeCommand(const PCCommand* command);
    // Whether a client's "ISDEBUG" is honoured: the settings item ALLOWDEBUG under
    // SOFTWARE\Quorvane reads "TRUE" (read when the invoker is made).
    static bool ReadDebugAllowed();

private:
    void bindIdentity(PCCommands& commands, ASDBConnection& connection) const;
    void checkCommand(PCCommand* command, ASDBConnection& connection) const;

    QString connectionText_;
    int maxRow_ = 0;
    int maxTime_ = 0;
    bool debugAllowed_ = false;
};
