#pragma once
// The workflow activity of a client service for one attribute ERI and action code: before each
// command of the service it checks that the action permits the verb and runs the server's
// before step of the command's scripts, after it the server's after step; and it keeps the
// process information of the workflow instance the service's record belongs to.
#include "core/base/PCObject.h"

#include <QString>

#include <memory>

class PCActionDef;
class PCAttributeDef;
class PCXML;
class PPCommand;
class PPDataPack;
class PPService;

class PPActivity : public PCObject {
    Q_OBJECT

public:
    PPActivity(PPService* service, const QString& attERI, const QString& actionCode);
    ~PPActivity() override;

    PPService* GetService() const { return Service; }
    QString GetAttERI() const { return AttERI; }
    QString GetActionCode() const { return ActionCode; }
    // The definition of AttERI and its action ActionCode (null when it has none).
    PCAttributeDef* GetAttDef() const;
    PCActionDef* GetActionDef() const;
    void ShowProcessInfo() {}

    // "无权限执行此命令" when the action disables the verb; then the server's before step when
    // the packet holds IDs of AttERI and the definition or action has before-scripts for the verb.
    virtual void BeforeInstCommand(PPCommand* command, PPDataPack* packet);
    // The server's after step, under the same conditions with the after-scripts.
    virtual void AfterInstCommand(PPCommand* command, PPDataPack* packet);
    // Whether the command may stay enabled for the packet's selection.
    virtual bool EnvIDChanged(PPCommand* command, PPDataPack* packet);
    virtual void OpenTask(const QString& taskID);
    // An empty ID clears the process IDs of an action with a workflow.
    virtual void SetEntityID(const QString& id);
    virtual void SetActive(bool active);
    // Reads a process document: status, record and instance IDs, and for the task the service
    // was opened for its status and whether the user holds or has executed it.
    virtual void SetProcessInfo(const QString& text);
    // A workflow process message of this instance is applied; handled tells whether it was.
    virtual void BroadcastMsg(PPDataPack* packet, bool& handled);

    QString AttERI;
    QString ActionCode;
    QString TranID;
    QString TaskID;
    QString ProcessID;
    PPService* Service; // the owner
    std::unique_ptr<PCXML> ProcessDoc;
    bool Active = false;
    bool HasTask = false;
    bool HasExecution = false;
    quint8 Status = 0;

private:
    // The server's script step of the command (before or after), its message shown.
    void serverStep(PPCommand* command, PPDataPack* packet, bool before);
};
