/*
 * Passes a fired event to the listeners whose path matches its code, and through them to the event
 * definitions. Each listener wraps the incoming event in a new flow event that points back to it,
 * so parameters, definitions and the entity event are found by walking up the chain. These
 * wrappers live on the stack of the handler and parents are not owned, so no event may be kept
 * after its handler returns. A definition can cause further firings while it is handled, which
 * nests dispatches on the same thread.
 */
#include "appserver/workflow/ASWfEvent.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/workflow/ASWfFlowInst.h"
#include "appserver/workflow/ASWfManager.h"
#include "core/base/PCException.h"
#include "platform/QVText.h"

namespace {

const QString kClassName = QStringLiteral("ASWfEvent");

// One counter per thread serves all dispatchers, so nesting that alternates between the manager's
// dispatcher and those of flows adds up to a single depth.
thread_local int firingDepth = 0;

} // namespace

// ---- events ----

ASWfEvent::ASWfEvent(ASWfEvent* parent, ASDBConnection* connection, const QString& code, ASBatchContext* context)
    : code_(code), params_(std::make_unique<PCVariantList>()), connection_(connection), batchContext_(context),
      parent_(parent) {}

ASWfEvent::~ASWfEvent() = default;

ASBatchContext& ASWfEvent::batchContext() const {
    return batchContext_ ? *batchContext_ : ASBatchContext::of(connection_);
}

const std::shared_ptr<PCLoginSession>& ASWfEvent::batchSession() const {
    return batchContext_ ? batchContext_->Session : ASBatchContext::sessionOf(connection_);
}

// The nearest event wins: a value set on a flow event hides one of the same name further up the
// chain.
bool ASWfEvent::getValues(const QString& name, PCVariant& value) const {
    for (const ASWfEvent* e = this; e; e = e->parent_)
        if (e->params_->hasValue(name)) {
            value = e->params_->getValue(name);
            return true;
        }
    return false;
}

// The recursion ends at ASWfEntityEvent, whose override returns itself. Any other event without a
// parent raises.
ASWfEntityEvent* ASWfEvent::getEntityEvent() {
    if (!parent_)
        PCException::raise(kClassName, code_, QStringLiteral("所有的事件源头必须是实体事件"));
    return parent_->getEntityEvent();
}

// Only the root's pointer is read, so definitions set on an event further down have no effect. The
// returned shared pointer keeps them alive for the caller.
std::shared_ptr<const ASWfDefinitions> ASWfEvent::getDefinitions() const {
    const ASWfEvent* root = this;
    while (root->parent_)
        root = root->parent_;
    return root->definitions_;
}

ASWfEntityEvent::ASWfEntityEvent(ASDBConnection* connection, ASDataSetSvr* dataSetSvr, const QString& entityCode,
                                 const QString& eventCode, ASBatchContext* context)
    : ASWfEvent(nullptr, connection, getEventCode(entityCode, eventCode), context), dataSetSvr_(dataSetSvr) {}

// Entity ORDER with event SAVE gives "et:ORDER/SAVE", the form a listener's path must have to
// match.
QString ASWfEntityEvent::getEventCode(const QString& entityCode, const QString& eventCode) {
    return QStringLiteral("et:") + entityCode + QLatin1Char('/') + eventCode;
}

// Connection and batch context are inherited from the parent, and the code is the path of the
// event definition, so firing this event reaches listeners waiting for that path.
ASWfFlowEvent::ASWfFlowEvent(ASWfEventDef* eventDef, ASWfEvent* parent)
    : ASWfEvent(parent, parent ? parent->getConnection() : nullptr, eventDef->getPath(),
                parent ? parent->getBatchContext() : nullptr),
      eventDef_(eventDef) {}

ASWfFlowEvent::~ASWfFlowEvent() = default;

void ASWfFlowEvent::setFlowInst(std::unique_ptr<ASWfFlowInst> flowInst) {
    owned_ = std::move(flowInst);
    flowInst_ = owned_.get();
}

// The borrowed instance is never freed here and must outlive this event. Passing the instance this
// event already owns would free it first and leave a dangling pointer.
void ASWfFlowEvent::borrowFlowInst(ASWfFlowInst* flowInst) {
    owned_.reset();
    flowInst_ = flowInst;
}

// ---- dispatchers ----

ASEntityEventDispatcher::Depth::Depth() {
    // The check precedes the increment because a constructor that throws gets no destructor call;
    // counting first would leave the depth too high for good. With a limit of 64, the 65th nested
    // firing raises.
    if (firingDepth >= MaxDepth)
        PCException::raise(kClassName, QString(), QStringLiteral("工作流事件嵌套过深"));
    ++firingDepth;
}

ASEntityEventDispatcher::Depth::~Depth() {
    --firingDepth;
}

void ASEntityEventDispatcher::addListener(ASWfEventListener* listener) {
    listeners_.append(listener);
}

// Takes out one entry per call. addListener does not look for duplicates, so a listener added
// twice is called twice and must be removed twice.
void ASEntityEventDispatcher::removeListner(ASWfEventListener* listener) {
    if (!listeners_.removeOne(listener))
        PCException::raise(kClassName, listener ? listener->getPath() : QString(),
                           QStringLiteral("没有发现指定的对象"));
}

int ASEntityEventDispatcher::fireEvent(ASWfEvent* event) {
    Depth depth;
    const QString code = qv::upTrim(event->getCode());
    // A listener may fire again on this dispatcher; the count is read at every step.
    for (qsizetype i = 0; i < listeners_.size(); ++i) {
        ASWfEventListener* listener = listeners_.at(i);
        if (qv::upTrim(listener->getPath()) == code)
            listener->handleEvent(event);
    }
    return int(listeners_.size());
}

// ---- listeners ----

ASWfEventListener::ASWfEventListener(ASWfEventDef* eventDef, const QString& path)
    : eventDef_(eventDef), path_(path), parts_(ASWfEventDef::getPartOfPath(path)) {}

QString ASWfEventListener::getWatchedFlowCode() const {
    return qv::upTrim(parts_.source);
}

ASWfEventListenerEntity::ASWfEventListenerEntity(ASWfEventDef* eventDef, const QString& path, Kind kind)
    : ASWfEventListener(eventDef, path) {
    kind_ = kind;
}

void ASWfEventListenerEntity::handleEvent(ASWfEvent* event) {
    // The flow event owns the instance it loads or starts; both go when this returns.
    ASWfFlowEvent flowEvent(eventDef_, event);
    eventDef_->onEvent(&flowEvent);
    // The definition may leave the event without an instance, and one still at status 0 is dropped
    // unsaved. Saving must happen here, before flowEvent goes out of scope and frees the instance.
    if (ASWfFlowInst* inst = flowEvent.getFlowInst(); inst && inst->status != 0)
        inst->save();
}

ASWfEventListenerSameFlow::ASWfEventListenerSameFlow(ASWfEventDef* eventDef, const QString& path)
    : ASWfEventListener(eventDef, path) {
    kind_ = Kind::SameFlow;
}

// Works on the incoming event's instance and does not save it; that is left to the handler whose
// event owns it, so changes made by several nested listeners end up in one save.
void ASWfEventListenerSameFlow::handleEvent(ASWfEvent* event) {
    ASWfFlowEvent flowEvent(eventDef_, event);
    if (auto* incoming = dynamic_cast<ASWfFlowEvent*>(event))
        flowEvent.borrowFlowInst(incoming->getFlowInst());
    eventDef_->onEvent(&flowEvent);
}
