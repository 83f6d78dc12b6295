#pragma once
// A server service: made for one command, it runs the metadata's server scripts before the
// command (attribute first, then action), its own ExeCommand, and the scripts after it. A
// script that returns a value below 0 vetoes the command with its message.
#include "appserver/base/ASAttribute.h"
#include "core/base/PCSet.h"
#include "core/base/XMLNode.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class ASBatchContext;
class ASRequirement;
class PCCommand;
class PCLoginSession;
class PCResult;
class PCScripts;
namespace Json {
class Value;
}

// A web front end's single request on a service's ERI.
class PCJsonStyledObject;

struct ASRestCall {
    QString operation;
    QString params;
    // The page and the rows per page of the data-set service's JSON form.
    QString page;
    QString rows;
    // Where a service that lays out its JSON answer itself may write its members instead of the
    // tree (none: always the tree).
    PCJsonStyledObject* styled = nullptr;
};

class ASService : public ASAttribute {
    Q_OBJECT

public:
    ASService(ASDBConnection* connection, const QString& eri);
    // Frees the requirements still kept, last first.
    ~ASService() override;

    virtual void BeforeInstCommand();
    virtual void AfterInstCommandSuc();
    // Runs one script node against the current command; a veto raises the script's message.
    virtual void ExeScripts(const XMLNode& scriptNode);
    // The command's work; nothing in the base class.
    virtual void ExeCommand();
    // Runs the command: before-scripts, ExeCommand, after-scripts. The current command and
    // result are set only while it runs; errors pass on unchanged.
    virtual void DoCommand(PCCommand* command, PCResult* result);

    // The service owns the requirement from then on.
    void AddRequirement(std::unique_ptr<ASRequirement> requirement);
    int GetRequirementCount() const;
    ASRequirement* GetRequirementByIndex(int index) const;
    // Removes and frees it; "#3" for a requirement the service does not keep.
    void CloseRequirement(ASRequirement* requirement);

    // Runs one command of this service's own (a batch of one, ERI the service's) through
    // DoCommand, so the definition's scripts run around it as around a client's; a running
    // command stays the current one afterwards. The answer is the result's return value.
    QString DoOwnCommand(const QString& serviceName, const QString& action, const QString& verb, const QString& ids,
                         const QList<std::pair<QString, QString>>& params);

    // Serves a web front end's request on the service's ERI: the answer into json (the JSON form)
    // or into xml (the XML form). A service that serves none raises "错误属性类型,不支持的接口".
    virtual void ExeRestful(const ASRestCall& call, Json::Value* json, QString* xml);

    // The context of the batch the service runs in: the one its maker handed it (the invoker, the
    // batch context, a service making another for its own work), else the context of its
    // connection's batch, made on the first call. A service reaches the session, the services
    // kept for the batch, its scripts and formulas only through it.
    ASBatchContext& batchContext() const;
    void setBatchContext(ASBatchContext* context) { batchContext_ = context; }
    // The same without making one: none while the service has none to reach.
    ASBatchContext* findBatchContext() const;
    // The login session bound to the batch; none while unbound. Reading makes no context.
    const std::shared_ptr<PCLoginSession>& batchSession() const;

    PCCommand* GetCurCommand() const { return curCommand_; }
    PCResult* GetCurResult() const { return curResult_; }

    // The one right check of a verb that carries out an action named in its parameters, or that
    // changes records with no action of its own: a named action needs the session's right to it
    // on the ERI, a blank one some right on the ERI's entity; administrators run every action.
    // Raises "无权限执行此命令" before the verb reads anything.
    void CheckActionRight(const QString& eri, const QString& action) const;
    // The same for a verb that changes records with no action of its own, at the start of the
    // verb: a command without an action needs some right on its ERI's entity. A named action
    // the invoker checked already; a run without a session is the server's own.
    void CheckRecordChangeRight() const;
    static bool MayRunAction(const PCLoginSession* session, const QString& eri, const QString& action);

protected:
    // The usual ExeRestful: the service's exeRestfulCommandJson or exeRestfulCommand.
    template <class Service>
    static void RunRestful(Service& service, const ASRestCall& call, Json::Value* json, QString* xml) {
        if (json)
            service.exeRestfulCommandJson(call.operation, call.params, *json);
        else
            service.exeRestfulCommand(call.operation, call.params, *xml);
    }

    // Sets the current command and result while `work` runs and clears them on every path; for
    // services whose DoCommand runs its verb without the scripts around it.
    void RunAsCurrent(PCCommand* command, PCResult* result, const std::function<void()>& work);

    // A script object for the ERI and node through the connection, to be run at once; none
    // raises "无法创建脚本对象:" and the ERI.
    std::unique_ptr<PCScripts> NewScript(const QString& eri, const XMLNode& scriptNode) const;

    PCCommand* curCommand_ = nullptr;
    PCResult* curResult_ = nullptr;

    // Whether the definition or the action of the current command has scripts to run after its
    // verb: they may still read what the service holds once the verb has run.
    bool hasAfterScripts() const;

private:
    void runScriptsOf(bool before);
    // The definition's and the action's script nodes of the current command's verb, before or
    // after it; none for a command without definition to script.
    std::pair<XMLNode, XMLNode> scriptsOf(bool before) const;

    std::unique_ptr<PCSet<ASRequirement>> requirements_;
    // Not owned: the batch's context outlives the services it runs.
    ASBatchContext* batchContext_ = nullptr;
};
