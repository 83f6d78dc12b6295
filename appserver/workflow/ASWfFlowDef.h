#pragma once
// The definitions of one workflow as an administrator draws it: the flow, its objects (tasks
// that users complete, events that drive a task or the flow, gateways that branch), the
// transitions between objects and the employees allowed on each task. A flow is built once by
// its manager's load and never changed afterwards, so requests may share it while a reload
// builds its successor.
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"
#include "core/base/PCStringList.h"

#include <QString>

#include <memory>

class ASDBConnection;
class ASWfCompInst;
class ASWfEventListener;
class ASWfFlowDef;
class ASWfFlowEvent;
class ASWfFlowInst;
class ASWfManager;
class ASWfObjectInst;
class ASWfTranDef;
class ASWfTranInst;

// What every definition has: its code (names it in event paths and formulas), the condition
// that must hold before it completes, its name, its id and its memo template.
class ASWfObject : public PCObject {
    Q_OBJECT

public:
    explicit ASWfObject(ASWfFlowDef* flow) : flow(flow) {}

    QString code;
    QString condition;
    ASWfFlowDef* flow; // the owning flow; a flow's is itself
    QString name;
    QString id;
    QString memo;
};

// A task, an event or a gateway.
class ASWfCompDef : public ASWfObject {
    Q_OBJECT

public:
    explicit ASWfCompDef(ASWfFlowDef* flow) : ASWfObject(flow) {}

    // The matching instance, owned by the caller.
    virtual std::unique_ptr<ASWfCompInst> createInst(ASWfFlowInst* flowInst) = 0;
    // Called once every object of the flow is loaded.
    virtual void afterLoad() {}
    const PCSet<ASWfTranDef>& getOutTrans() const { return outTrans_; }
    void addOutTran(ASWfTranDef* tran);

    // A task's formulas of further users (";"); an event's paths ("~").
    QString idstr;
    // An event's script, run when the event completes.
    QString contstr;
    // An event's task.
    QString parentID;
    // The entity whose record id a completed instance keeps; empty when none.
    QString entityCode;

private:
    PCSet<ASWfTranDef> outTrans_{false};
};

class ASWfTaskDef : public ASWfCompDef {
    Q_OBJECT

public:
    explicit ASWfTaskDef(ASWfFlowDef* flow) : ASWfCompDef(flow) {}

    std::unique_ptr<ASWfCompInst> createInst(ASWfFlowInst* flowInst) override;
    // Applies an event of this task to the open instance of the event's record.
    void onEvent(ASWfFlowEvent* event);
    bool isValidUser(const QString& employeeID) const { return validUsers_.IndexOf(employeeID) >= 0; }
    // The employees of the task's rows in s_wfuser and of the roles those rows name.
    void loadValidUser(ASDBConnection* connection);
    const PCStringList& getValidUsers() const { return validUsers_; }

    // An event that cannot be applied is an error instead of being ignored.
    bool enforce = false;

private:
    PCStringList validUsers_;
};

// The kinds of event path.
struct ASWfPath {
    QString kind;   // "et" or "wf" as written
    QString source; // entity code or flow code
    QString task;   // the task code of a wf path
    QString event;
};

class ASWfEventDef : public ASWfCompDef {
    Q_OBJECT

public:
    // The status an event applies to nothing.
    static constexpr int NoOperation = 255;

    explicit ASWfEventDef(ASWfFlowDef* flow);
    ~ASWfEventDef() override;

    std::unique_ptr<ASWfCompInst> createInst(ASWfFlowInst* flowInst) override;
    // Finds the owner task and makes a listener for each path of idstr.
    void afterLoad() override;
    void onEvent(ASWfFlowEvent* event);
    // "et:ENTITY/EVENT" or "wf:FLOW/TASK/EVENT", parts trimmed. "事件路径不能为空" for an empty
    // path, "错误事件路径" + the path for too few parts or another kind.
    static ASWfPath getPartOfPath(const QString& path);
    // "wf:" + flow code + "/" + owner task's code + "/" + own code: the code of its flow events.
    QString getPath() const;
    ASWfTaskDef* getOwnerTask() const { return ownerTask_; }
    const PCSet<ASWfEventListener>& getListeners() const { return listeners_; }

    int operation = NoOperation;

private:
    ASWfTaskDef* ownerTask_ = nullptr;
    PCSet<ASWfEventListener> listeners_{true};
};

class ASWfGatewayDef : public ASWfCompDef {
    Q_OBJECT

public:
    explicit ASWfGatewayDef(ASWfFlowDef* flow) : ASWfCompDef(flow) {}
    std::unique_ptr<ASWfCompInst> createInst(ASWfFlowInst* flowInst) override;
};

class ASWfTranDef : public ASWfObject {
    Q_OBJECT

public:
    explicit ASWfTranDef(ASWfFlowDef* flow) : ASWfObject(flow) {}
    std::unique_ptr<ASWfTranInst> createInst(ASWfFlowInst* flowInst);

    ASWfCompDef* source = nullptr; // not owned
    ASWfCompDef* target = nullptr; // not owned
};

class ASWfFlowDef : public ASWfObject {
    Q_OBJECT

public:
    explicit ASWfFlowDef(ASWfManager* manager) : ASWfObject(this), manager_(manager) {}
    ~ASWfFlowDef() override;

    ASWfManager* getManager() const { return manager_; }
    const PCSet<ASWfCompDef>& getCompDefs() const { return compDefs_; }
    const PCSet<ASWfTranDef>& getTranDefs() const { return tranDefs_; }
    // The first object or transition, in load order, whose code equals the argument (both
    // trimmed, upper-cased); none when absent.
    ASWfCompDef* getCompDefByCode(const QString& code) const;
    ASWfTranDef* getTranDefByCode(const QString& code) const;
    // Applies an event without a task: finds or starts the instance of the event's record.
    void onEvent(ASWfFlowEvent* event);
    // The record id that the event chain carries under the entity code, and the open instance of
    // that record ("" when none), searched with bound values.
    void getInstID(ASWfFlowEvent* event, QString& recordID, QString& instID);

    // Used by the load.
    void addCompDef(ASWfCompDef* def); // takes it
    void addTranDef(ASWfTranDef* def); // takes it

    QString entityCode;
    QString entityID;
    QString mainDSERI;   // enterprise code + the first part of mainds; empty without one
    QString mainDSAlias; // alias code
    QString mainDSParam; // the parameter that receives the record id

private:
    ASWfManager* manager_;
    PCSet<ASWfCompDef> compDefs_{true};
    PCSet<ASWfTranDef> tranDefs_{true};
};
