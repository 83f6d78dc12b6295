#pragma once
// A workflow instance: one record of a flow's entity on its way through the flow. It holds one
// object instance for each task, event and gateway reached so far and one transition instance
// for each transition taken. A flow event is applied to it: the event's object completes and
// completion spreads along the outgoing transitions, activating tasks, passing gateways and
// moving the flow's own status, subject to each definition's condition and to the users allowed
// on each task. Between events an instance lives as rows of the instance tables (load, save).
#include "core/base/PCExpTkParser.h"
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"
#include "core/base/PCStringList.h"
#include "platform/PCVariant.h"

#include <QDateTime>
#include <QString>

#include <memory>

class ASDataSetSvr;
class ASDBConnection;
class ASEditSvr;
class ASWfCompDef;
class ASWfEventDef;
class ASWfFlowDef;
class ASWfFlowEvent;
class ASWfFlowInst;
class ASWfObject;
class ASWfTaskDef;
class ASWfTaskInst;
class ASWfTranDef;

class ASWfObjectInst : public PCObject {
    Q_OBJECT

public:
    ASWfObjectInst(ASWfObject* def, ASWfFlowInst* flowInst);

    // Status not 0 and changed.
    virtual bool needsSave() const { return status != 0 && changed; }
    // Whether the change was accepted.
    virtual bool setStatus(int newStatus);
    // The definition's condition through the instance's formulas; an empty one holds.
    virtual bool checkCondition();

    ASWfObject* getDef() const { return def_; }
    ASWfFlowInst* getFlowInst() const { return flowInst_; }
    // A temporary id from one counter of the process: -1, -2, …
    static QString newTempID();

    quint8 status = 0;
    bool changed = false;
    QString id;
    QString memo;

protected:
    bool setStatusBase(int newStatus);
    ASWfObject* def_;
    ASWfFlowInst* flowInst_;
};

class ASWfCompInst;

class ASWfTranInst : public ASWfObjectInst {
    Q_OBJECT

public:
    ASWfTranInst(ASWfTranDef* def, ASWfFlowInst* flowInst);
    bool setStatus(int newStatus) override;
    ASWfTranDef* getTranDef() const;

    ASWfCompInst* source = nullptr; // not owned
    ASWfCompInst* target = nullptr; // not owned
};

class ASWfCompInst : public ASWfObjectInst {
    Q_OBJECT

public:
    ASWfCompInst(ASWfCompDef* def, ASWfFlowInst* flowInst);
    bool setStatus(int newStatus) override;
    virtual void statusChanged(int) {}
    // Takes every outgoing transition of the definition; refusals are ignored.
    virtual void advance();
    ASWfCompDef* getCompDef() const;

    QDateTime beginTime;
    QDateTime endTime;
    QString employeeID;
    QString recordID;
};

class ASWfTaskInst : public ASWfCompInst {
    Q_OBJECT

public:
    ASWfTaskInst(ASWfTaskDef* def, ASWfFlowInst* flowInst);
    bool setStatus(int newStatus) override;
    // Fires the flow instance's own flow event on the flow's dispatcher.
    void statusChanged(int newStatus) override;
    ASWfTaskDef* getTaskDef() const;

    bool validByDef = false;
    PCStringList dynamicUsers;

private:
    void loadDynamicUsers();
};

class ASWfEventInst : public ASWfCompInst {
    Q_OBJECT

public:
    ASWfEventInst(ASWfEventDef* def, ASWfFlowInst* flowInst);
    // 1 and 4 complete the event; anything else raises "事件只能为完成状态".
    bool setStatus(int newStatus) override;
    ASWfEventDef* getEventDef() const;

    ASWfTaskInst* taskInst = nullptr; // not owned
};

class ASWfGatewayInst : public ASWfCompInst {
    Q_OBJECT

public:
    ASWfGatewayInst(ASWfCompDef* def, ASWfFlowInst* flowInst) : ASWfCompInst(def, flowInst) {}
    bool setStatus(int newStatus) override;
};

// The names of an instance's formulas: the main data set's and the entity event's fields, the
// event chain's parameters, and the statuses of objects and transitions by their codes.
class ASExpTkParserASWfFlowInst : public PCExpTkParser {
public:
    explicit ASExpTkParserASWfFlowInst(ASWfFlowInst* flowInst) : flowInst_(flowInst) {}
    PCVariant GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) override;

private:
    ASWfFlowInst* flowInst_;
};

class ASWfFlowInst : public ASWfObjectInst {
    Q_OBJECT

public:
    // Loads the instance when instID is not empty (errors of the load pass on), else starts one.
    ASWfFlowInst(ASWfFlowDef* flowDef, ASWfFlowEvent* flowEvent, const QString& instID, const QString& recordID);
    ~ASWfFlowInst() override;

    bool needsSave() const override;
    bool setStatus(int newStatus) override;
    // Fires its flow event on the manager's dispatcher, then on the flow's.
    void statusChanged(int newStatus);

    // The first instance of the definition; with create, one is made when there is none.
    ASWfCompInst* findCompInst(ASWfCompDef* def, bool create);
    ASWfTranInst* findTranInst(ASWfTranDef* def, bool create);
    // A formula over the instance's names, the main data set's and the session's.
    PCVariant GetValues(const QString& formula);

    // Reads the instance's rows through the instance edit; "必须指定需要加载的流程id" for an empty
    // id, "没有发现流程实例" + id when there is no row.
    void load(const QString& instID);
    // Writes what changed through the instance edit's whole save, inside the request's
    // transaction; nothing when nothing needs it. Afterwards the instance holds the stored ids.
    void save();

    ASWfFlowDef* getFlowDef() const;
    ASWfFlowEvent* getFlowEvent() const { return flowEvent_; }
    ASDBConnection* getConnection() const;
    // The flow's main data set on the instance's record, read on the first call; none without one.
    ASDataSetSvr* getMainDS();
    const PCSet<ASWfCompInst>& getCompInsts() const { return compInsts_; }
    const PCSet<ASWfTranInst>& getTranInsts() const { return tranInsts_; }
    // The request's user.
    QString userID() const;

    QString recordID;
    int version = 0;
    QDateTime beginTime;
    QDateTime endTime;

private:
    void freeInsts();
    PCExpTkParserList* parsers();
    // The enterprise's instance edit on the request's connection.
    std::unique_ptr<ASEditSvr> instanceEditor() const;
    void takeStoredIDs(ASEditSvr& editor);

    ASWfFlowEvent* flowEvent_; // not owned: the event owns the instance
    PCSet<ASWfCompInst> compInsts_{true};
    PCSet<ASWfTranInst> tranInsts_{true};
    std::unique_ptr<ASDataSetSvr> mainDS_;
    std::unique_ptr<ASExpTkParserASWfFlowInst> tkParser_;
    std::unique_ptr<PCExpTkParserList> parsers_;
};
