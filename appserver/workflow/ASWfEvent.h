#pragma once
// Events that drive workflows, the dispatchers that hand them to listeners, and the listeners
// through which an event definition waits for them. An entity event says that something happened
// to one record ("et:" + entity code + "/" + event code); a flow event says that an event
// definition of a flow was reached ("wf:" + flow code + "/" + task code + "/" + event code). Each
// event points to the one that caused it, so the entity event's record id and parameters are
// reachable from every flow event that follows.
//
// A dispatch runs on the definitions it started with: the entity event at the root of a chain
// holds the manager's definitions of that moment, and every later firing of the chain uses them,
// whatever a reload on another thread does meanwhile.
#include "appserver/workflow/ASWfFlowDef.h"
#include "core/base/PCObject.h"
#include "core/base/PCVariantList.h"
#include "platform/PCVariant.h"

#include <QList>
#include <QString>

#include <memory>

class ASBatchContext;
class ASDataSetSvr;
class ASDBConnection;
class ASWfDefinitions;
class ASWfEntityEvent;
class ASWfEventDef;
class ASWfEventListener;
class ASWfFlowInst;
class PCLoginSession;

class ASWfEvent : public PCObject {
    Q_OBJECT

public:
    // The context is the batch's that raised the event (not owned), which every event of the chain
    // and what runs for it work in; none: the context of the connection's batch.
    ASWfEvent(ASWfEvent* parent, ASDBConnection* connection, const QString& code, ASBatchContext* context = nullptr);
    ~ASWfEvent() override;

    QString getCode() const { return code_; }
    PCVariantList* getParams() const { return params_.get(); }
    ASDBConnection* getConnection() const { return connection_; }
    // The context handed to the event, none when it was given none.
    ASBatchContext* getBatchContext() const { return batchContext_; }
    // The batch's context: the one handed, else the connection's, made on the first call.
    ASBatchContext& batchContext() const;
    // The login session bound to the batch; none while unbound or without a connection. Reading
    // makes no context.
    const std::shared_ptr<PCLoginSession>& batchSession() const;
    ASWfEvent* getParent() const { return parent_; }
    // The value under the name from this event's parameters, else from its parent's, and so on;
    // false (value untouched) when no event of the chain has it.
    bool getValues(const QString& name, PCVariant& value) const;
    // The entity event at the root of the chain; "所有的事件源头必须是实体事件" without one.
    virtual ASWfEntityEvent* getEntityEvent();
    // The definitions the chain runs on (held by its root); none before its first dispatch.
    std::shared_ptr<const ASWfDefinitions> getDefinitions() const;
    void setDefinitions(std::shared_ptr<const ASWfDefinitions> definitions) { definitions_ = std::move(definitions); }

private:
    QString code_;
    std::unique_ptr<PCVariantList> params_;
    ASDBConnection* connection_;   // the request's, not owned
    ASBatchContext* batchContext_; // the request's, not owned
    ASWfEvent* parent_;            // not owned
    std::shared_ptr<const ASWfDefinitions> definitions_;
};

class ASWfEntityEvent : public ASWfEvent {
    Q_OBJECT

public:
    // dataSetSvr: the service positioned on the record that raised the event (not owned; may be
    // none), which formulas reach through the token "event". The context as for every event.
    ASWfEntityEvent(ASDBConnection* connection, ASDataSetSvr* dataSetSvr, const QString& entityCode,
                    const QString& eventCode, ASBatchContext* context = nullptr);
    static QString getEventCode(const QString& entityCode, const QString& eventCode);
    ASWfEntityEvent* getEntityEvent() override { return this; }
    ASDataSetSvr* getDataSetSvr() const { return dataSetSvr_; }

private:
    ASDataSetSvr* dataSetSvr_;
};

class ASWfFlowEvent : public ASWfEvent {
    Q_OBJECT

public:
    ASWfFlowEvent(ASWfEventDef* eventDef, ASWfEvent* parent);
    ~ASWfFlowEvent() override;

    ASWfEventDef* getEventDef() const { return eventDef_; }
    ASWfFlowInst* getFlowInst() const { return flowInst_; }
    // Takes the instance, freeing one it owned before.
    void setFlowInst(std::unique_ptr<ASWfFlowInst> flowInst);
    // Acts on an instance that another event owns.
    void borrowFlowInst(ASWfFlowInst* flowInst);

private:
    ASWfEventDef* eventDef_;
    std::unique_ptr<ASWfFlowInst> owned_;
    ASWfFlowInst* flowInst_ = nullptr;
};

// Hands an event to every listener whose path equals the event's code (both trimmed and
// upper-cased). Listeners are not owned.
class ASEntityEventDispatcher : public PCObject {
    Q_OBJECT

public:
    // How deep firings may nest on one thread (a status change fires its flow event again, and
    // definitions may listen to themselves): beyond it "工作流事件嵌套过深" is raised, so the
    // request rolls back instead of running out of stack.
    static constexpr int MaxDepth = 64;

    void addListener(ASWfEventListener* listener);
    // "没有发现指定的对象" for a listener that is not registered.
    void removeListner(ASWfEventListener* listener);
    int getListenerCount() const { return int(listeners_.size()); }
    // Calls every matching listener, re-reading the count at each step; the number of listeners.
    virtual int fireEvent(ASWfEvent* event);

protected:
    // Counts the nesting of firings on this thread while it lives.
    class Depth {
    public:
        Depth();
        ~Depth();
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
    };

private:
    QList<ASWfEventListener*> listeners_;
};

// Waits for the events of one path of its event definition's idstr.
class ASWfEventListener : public PCObject {
    Q_OBJECT

public:
    enum class Kind { Entity, SameFlow, OtherFlow };

    ASWfEventListener(ASWfEventDef* eventDef, const QString& path);
    ASWfEventDef* getEventDef() const { return eventDef_; }
    QString getPath() const { return path_; }
    const ASWfPath& getParts() const { return parts_; }
    Kind getKind() const { return kind_; }
    // The trimmed, upper-cased flow code an other-flow listener watches.
    QString getWatchedFlowCode() const;
    virtual void handleEvent(ASWfEvent* event) = 0;

protected:
    ASWfEventDef* eventDef_;
    QString path_;
    ASWfPath parts_;
    Kind kind_ = Kind::Entity;
};

// Paths of kind et, waiting on the manager's dispatcher; and paths of another flow, waiting on
// that flow's: each event gets a flow event of its own, whose instance is saved and freed.
class ASWfEventListenerEntity : public ASWfEventListener {
    Q_OBJECT

public:
    ASWfEventListenerEntity(ASWfEventDef* eventDef, const QString& path, Kind kind);
    void handleEvent(ASWfEvent* event) override;
};

class ASWfEventListenerOtherFlow : public ASWfEventListenerEntity {
    Q_OBJECT

public:
    ASWfEventListenerOtherFlow(ASWfEventDef* eventDef, const QString& path)
        : ASWfEventListenerEntity(eventDef, path, Kind::OtherFlow) {}
};

// Paths of its own flow: acts on the instance of the flow event that reached it, which stays
// with that event.
class ASWfEventListenerSameFlow : public ASWfEventListener {
    Q_OBJECT

public:
    ASWfEventListenerSameFlow(ASWfEventDef* eventDef, const QString& path);
    void handleEvent(ASWfEvent* event) override;
};
