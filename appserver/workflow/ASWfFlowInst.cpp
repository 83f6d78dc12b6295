/*
 * Carries a flow forward by passing status changes from one instance to the next. Completing an
 * object (4) records the status and calls advance, which tries each outgoing transition; a
 * transition that passes its condition activates its target (1). Events and gateways complete as
 * soon as they are activated, so one call can recurse through several objects until it meets a
 * task or a refusal. Status changes of tasks and of the flow fire the current flow event again for
 * the listeners. Conditions, user formulas and scripts read their values through GetValues, whose
 * names ASExpTkParserASWfFlowInst resolves.
 */
#include "appserver/workflow/ASWfFlowInst.h"

#include "appserver/base/ASBatchContext.h"
#include "appserver/data/ASDataSetSvr.h"
#include "appserver/db/ASDBConnection.h"
#include "appserver/script/QVASBaseScripTypeRegister.h"
#include "appserver/workflow/ASWfEvent.h"
#include "appserver/workflow/ASWfFlowDef.h"
#include "appserver/workflow/ASWfManager.h"
#include "core/base/PCException.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/formula/PCExpression.h"
#include "core/script/PCScripts.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVText.h"

#include <atomic>

namespace {

const QString kClassName = QStringLiteral("ASWfFlowInst");

// Atomic, so instances built by concurrent requests get different ids.
std::atomic<qint64> tempIDCounter{0};

// Scripts see a flow instance ("flow" of an event's script) with its read-only "Values[...]".
const bool scriptClassAdded = [] {
    ASScriptServerClass c;
    c.name = QStringLiteral("ASWfFlowInst");
    c.ancestor = QStringLiteral("TComponent");
    c.declare = [](PCScriptGlobalUnit& unit, const QString& name, const PCScriptMethodCall& dispatcher) {
        unit.AddIndexProperty(name, QStringLiteral("Values"), QStringLiteral("String"), QStringLiteral("Variant"),
                              dispatcher);
    };
    // The property arrives as VALUES.GET and VALUES.SET: a read evaluates the index text as a
    // formula, a write raises, and another member yields an empty variant.
    c.call = [](QObject* instance, const QString& methodName, const QList<PCVariant>& args) -> PCScriptResult {
        auto* flow = qobject_cast<ASWfFlowInst*>(instance);
        if (PCScriptGlobalUnit::SameMember(methodName, "VALUES.GET"))
            return flow->GetValues(PCScriptGlobalUnit::ArgText(args, 0));
        if (PCScriptGlobalUnit::SameMember(methodName, "VALUES.SET"))
            throw Exception(QStringLiteral("无法设置流程的Values值"));
        return PCVariant();
    };
    QVASBaseScripTypeRegister::AddServerClass(c);
    return true;
}();

// Fires the flow instance's own event on the flow's dispatcher (and first on the entity
// listeners when asked), with the definitions the event's chain runs on.
void fireAgain(ASWfFlowInst* flowInst, bool entityListenersToo) {
    ASWfFlowEvent* event = flowInst->getFlowEvent();
    if (!event)
        return;
    // Holding the shared pointer keeps these definitions alive while the listeners run, even if a
    // reload replaces the manager's set meanwhile. An event that carries none uses the manager's
    // current set.
    std::shared_ptr<const ASWfDefinitions> definitions = event->getDefinitions();
    if (!definitions)
        definitions = flowInst->getFlowDef()->getManager()->getDefinitions();
    if (entityListenersToo)
        definitions->getEntityDispatcher()->fireEvent(event);
    if (ASEntityEventDispatcher* dispatcher = definitions->getDispather(flowInst->getFlowDef()))
        dispatcher->fireEvent(event);
}

} // namespace

// ---- every instance ----

ASWfObjectInst::ASWfObjectInst(ASWfObject* def, ASWfFlowInst* flowInst)
    : id(newTempID()), def_(def), flowInst_(flowInst) {
    Q_UNUSED(scriptClassAdded);
}

QString ASWfObjectInst::newTempID() {
    // fetch_sub returns the value before the subtraction: the first call gets 0 and returns -1,
    // the second gets -1 and returns -2. A negative id marks an instance without a stored row.
    return QString::number(tempIDCounter.fetch_sub(1) - 1);
}

// Checks no condition and marks the instance changed even when the status stays the same, so it is
// saved unless the status is 0.
bool ASWfObjectInst::setStatusBase(int newStatus) {
    status = quint8(newStatus);
    changed = true;
    return true;
}

bool ASWfObjectInst::setStatus(int newStatus) {
    return setStatusBase(newStatus);
}

bool ASWfObjectInst::checkCondition() {
    const QString condition = qv::trimStr(def_->condition);
    if (condition.isEmpty())
        return true;
    return flowInst_->GetValues(condition).toBool();
}

// ---- transitions ----

ASWfTranInst::ASWfTranInst(ASWfTranDef* def, ASWfFlowInst* flowInst) : ASWfObjectInst(def, flowInst) {}

ASWfTranDef* ASWfTranInst::getTranDef() const {
    return static_cast<ASWfTranDef*>(def_);
}

bool ASWfTranInst::setStatus(int newStatus) {
    if (newStatus != 4)
        return setStatusBase(newStatus);
    // The condition comes first, so a refusal neither creates nor activates the target.
    if (!checkCondition())
        return false;
    target = flowInst_->findCompInst(getTranDef()->target, true);
    target->setStatus(1);
    // A newly reached event or gateway whose own condition fails keeps status 0. The transition
    // then returns to 0 too, and neither is saved, since needsSave asks for another status.
    if (target->status == 0) {
        status = 0;
        return false;
    }
    return setStatusBase(4);
}

// ---- objects ----

ASWfCompInst::ASWfCompInst(ASWfCompDef* def, ASWfFlowInst* flowInst) : ASWfObjectInst(def, flowInst) {}

ASWfCompDef* ASWfCompInst::getCompDef() const {
    return static_cast<ASWfCompDef*>(def_);
}

bool ASWfCompInst::setStatus(int newStatus) {
    if (newStatus != 4)
        return setStatusBase(newStatus);
    if (!checkCondition())
        return false;
    // The status must be 4 before advance runs, because conditions further along may read it
    // through this object's code.
    setStatusBase(4);
    advance();
    return true;
}

void ASWfCompInst::advance() {
    const PCSet<ASWfTranDef>& trans = getCompDef()->getOutTrans();
    for (int i = 0; i < trans.Count(); ++i) {
        // When the flow loops back over a transition, its existing instance is used again instead
        // of a second one being added.
        ASWfTranInst* tran = flowInst_->findTranInst(trans.Items(i), true);
        tran->source = this;
        tran->setStatus(4);
    }
}

ASWfTaskInst::ASWfTaskInst(ASWfTaskDef* def, ASWfFlowInst* flowInst) : ASWfCompInst(def, flowInst) {}

ASWfTaskDef* ASWfTaskInst::getTaskDef() const {
    return static_cast<ASWfTaskDef*>(def_);
}

// Activation gathers the further users first. Completion is refused unless validByDef is set or
// the request's user is in dynamicUsers. The base call checks the condition and advances, so
// listeners hear of a completion only after the next objects were activated.
bool ASWfTaskInst::setStatus(int newStatus) {
    if (newStatus == 1) {
        loadDynamicUsers();
    } else if (newStatus == 4 && !validByDef && dynamicUsers.IndexOf(flowInst_->userID()) < 0) {
        return false;
    }
    if (!ASWfCompInst::setStatus(newStatus))
        return false;
    statusChanged(newStatus);
    return true;
}

void ASWfTaskInst::statusChanged(int) {
    fireAgain(flowInst_, false);
}

void ASWfTaskInst::loadDynamicUsers() {
    const QString idstr = qv::trimStr(getTaskDef()->idstr);
    if (idstr.isEmpty())
        return;
    // The text is split twice: semicolons separate formulas, commas separate the user ids in one
    // formula's value. A formula yielding "u1, ,u2" adds u1 and u2 and drops the blank.
    for (const QString& raw : idstr.split(QLatin1Char(';'))) {
        const QString formula = qv::trimStr(raw);
        if (formula.isEmpty())
            continue;
        const PCVariant value = flowInst_->GetValues(formula);
        const QString users = value.isUnassigned() ? QString() : value.toString();
        if (qv::trimStr(users).isEmpty())
            continue;
        for (const QString& user : users.split(QLatin1Char(','))) {
            const QString trimmed = qv::trimStr(user);
            if (!trimmed.isEmpty())
                dynamicUsers.Add(trimmed);
        }
    }
}

ASWfEventInst::ASWfEventInst(ASWfEventDef* def, ASWfFlowInst* flowInst) : ASWfCompInst(def, flowInst) {}

ASWfEventDef* ASWfEventInst::getEventDef() const {
    return static_cast<ASWfEventDef*>(def_);
}

// An event has no waiting state, so 1 completes it just as 4 does. After the condition come its
// own status, the operation on the owner task or the flow, the script and the outgoing
// transitions; a refused operation returns before the script runs.
bool ASWfEventInst::setStatus(int newStatus) {
    if (newStatus != 1 && newStatus != 4)
        PCException::raise(kClassName, def_->id, QStringLiteral("事件只能为完成状态"));
    if (!checkCondition())
        return false;
    setStatusBase(4);
    ASWfEventDef* def = getEventDef();
    if (def->operation != ASWfEventDef::NoOperation) {
        // An event of a task reached through a transition has no task instance: it applies nothing.
        ASWfObjectInst* target = def->getOwnerTask() ? static_cast<ASWfObjectInst*>(taskInst) : flowInst_;
        if (target && !target->setStatus(def->operation))
            return false;
    }
    const QString script = qv::trimStr(def->contstr);
    if (!script.isEmpty()) {
        std::unique_ptr<PCScripts> scripts =
            flowInst_->getFlowEvent()->batchContext().CreateScript(QString(), XMLNode());
        if (!scripts)
            PCException::raise(kClassName, def->id, QStringLiteral("无法创建脚本对象:") + def->id);
        scripts->AddObj(QStringLiteral("flow"), flowInst_);
        scripts->setScriptText(def->contstr);
        // A veto raises with the script's message, so the outgoing transitions are not taken.
        if (PCScripts::IsVeto(scripts->Run()))
            PCException::raise(kClassName, def->id, scripts->getMessage());
    }
    advance();
    return true;
}

// A gateway never waits: reaching it asks for completion at once, subject to its condition. Other
// statuses are accepted but not stored.
bool ASWfGatewayInst::setStatus(int newStatus) {
    if (newStatus == 1)
        return ASWfCompInst::setStatus(4);
    return true;
}

// ---- names of formulas ----

PCVariant ASExpTkParserASWfFlowInst::GetValueOfToken(const QString& token, PCVariantArray& args, bool& handled) {
    const QString name = qv::upTrim(token);
    ASWfFlowDef* flow = flowInst_->getFlowDef();
    // The first match wins. A token with an argument is tried as the flow's entity code and as
    // EVENT; after that come the event chain's values, object codes and transition codes, so a
    // chain value hides an object of the same name.
    if (!args.isEmpty()) {
        if (name == qv::upTrim(flow->entityCode) && flowInst_->getMainDS()) {
            handled = true;
            return flowInst_->getMainDS()->GetValues(args.at(0).toString());
        }
        if (name == QLatin1String("EVENT")) {
            handled = true;
            ASDataSetSvr* service = flowInst_->getFlowEvent()->getEntityEvent()->getDataSetSvr();
            return service ? service->GetValues(args.at(0).toString()) : PCVariant();
        }
    }
    PCVariant value;
    if (flowInst_->getFlowEvent() && flowInst_->getFlowEvent()->getValues(token, value)) {
        handled = true;
        return value;
    }
    if (ASWfCompDef* def = flow->getCompDefByCode(token)) {
        handled = true;
        // Nothing is created here, so evaluating a formula cannot add instances; an object not
        // reached yet reads as 0.
        ASWfCompInst* inst = flowInst_->findCompInst(def, false);
        return PCVariant(inst ? int(inst->status) : 0);
    }
    if (ASWfTranDef* def = flow->getTranDefByCode(token)) {
        handled = true;
        ASWfTranInst* inst = flowInst_->findTranInst(def, false);
        return PCVariant(inst ? int(inst->status) : 0);
    }
    // handled is left untouched, which leaves the name open to the other parsers of the list.
    return PCVariant();
}

// ---- the flow instance ----

ASWfFlowInst::ASWfFlowInst(ASWfFlowDef* flowDef, ASWfFlowEvent* flowEvent, const QString& instID,
                           const QString& recordID)
    : ASWfObjectInst(flowDef, this), flowEvent_(flowEvent),
      tkParser_(std::make_unique<ASExpTkParserASWfFlowInst>(this)) {
    if (!qv::trimStr(instID).isEmpty())
        load(instID);
    // Assigned after load, so the caller's record id replaces the one read from the stored row.
    this->recordID = recordID;
}

ASDataSetSvr* ASWfFlowInst::getMainDS() {
    // Read when a formula first asks for it: most events never do, and the read is a query.
    ASWfFlowDef* flow = getFlowDef();
    if (!mainDS_ && !flow->mainDSERI.isEmpty()) {
        auto service = std::make_unique<ASDataSetSvr>(getConnection(), flow->mainDSERI);
        service->setBatchContext(flowEvent_->getBatchContext());
        PCDataSetParams* params = ASDataSetSvr::ParamsOf(service->getDataSet());
        // No alias code: the data set's own statement.
        if (!qv::trimStr(flow->mainDSAlias).isEmpty())
            params->SetAliasCode(flow->mainDSAlias);
        params->SetParams(flow->mainDSParam, recordID);
        service->Retrieve();
        // Kept only once Retrieve has succeeded: a read that raises leaves mainDS_ empty, and the
        // next formula tries again.
        mainDS_ = std::move(service);
    }
    return mainDS_.get();
}

ASWfFlowInst::~ASWfFlowInst() {
    freeInsts();
}

void ASWfFlowInst::freeInsts() {
    // Transitions go first because they hold plain pointers to the objects.
    tranInsts_.FreeAll();
    compInsts_.FreeAll();
}

ASWfFlowDef* ASWfFlowInst::getFlowDef() const {
    return static_cast<ASWfFlowDef*>(def_);
}

ASDBConnection* ASWfFlowInst::getConnection() const {
    return flowEvent_->getConnection();
}

QString ASWfFlowInst::userID() const {
    // No connection reads as no session.
    const PCLoginSession* session = flowEvent_->batchSession().get();
    return session ? session->getUserID() : QString();
}

// One changed object or transition is enough, even when the flow's own status stayed as it was.
bool ASWfFlowInst::needsSave() const {
    if (ASWfObjectInst::needsSave())
        return true;
    for (int i = 0; i < compInsts_.Count(); ++i)
        if (compInsts_.Items(i)->needsSave())
            return true;
    for (int i = 0; i < tranInsts_.Count(); ++i)
        if (tranInsts_.Items(i)->needsSave())
            return true;
    return false;
}

bool ASWfFlowInst::setStatus(int newStatus) {
    // An unchanged status fires nothing, which ends a chain whose listeners ask for the status the
    // flow already has.
    if (newStatus == status)
        return true;
    if (newStatus == 4 && !checkCondition())
        return false;
    setStatusBase(newStatus);
    statusChanged(newStatus);
    return true;
}

void ASWfFlowInst::statusChanged(int) {
    fireAgain(this, true);
}

ASWfCompInst* ASWfFlowInst::findCompInst(ASWfCompDef* def, bool create) {
    for (int i = 0; i < compInsts_.Count(); ++i)
        if (compInsts_.Items(i)->getDef() == def)
            return compInsts_.Items(i);
    if (!create)
        return nullptr;
    ASWfCompInst* inst = def->createInst(this).release();
    // The set owns the instance from here on. Its key is the temporary id until a save gives it
    // the stored one.
    compInsts_.Add(inst->id, inst);
    return inst;
}

ASWfTranInst* ASWfFlowInst::findTranInst(ASWfTranDef* def, bool create) {
    for (int i = 0; i < tranInsts_.Count(); ++i)
        if (tranInsts_.Items(i)->getDef() == def)
            return tranInsts_.Items(i);
    if (!create)
        return nullptr;
    ASWfTranInst* inst = def->createInst(this).release();
    tranInsts_.Add(inst->id, inst);
    return inst;
}

PCExpTkParserList* ASWfFlowInst::parsers() {
    if (!parsers_) {
        parsers_ = std::make_unique<PCExpTkParserList>();
        // The instance's own names stand before the session's. The list is built once and keeps
        // the session found on the first call.
        parsers_->append(tkParser_.get());
        if (PCLoginSession* session = flowEvent_->batchSession().get())
            parsers_->append(session->getTKParser());
    }
    return parsers_.get();
}

PCVariant ASWfFlowInst::GetValues(const QString& formula) {
    PCExpression expression;
    return expression.GetValueOfExp(formula, parsers());
}
