/*
 * Turns loaded flow definitions into listeners and decides what an arriving event does to a flow
 * instance. After loading, each event definition finds its owner task and creates one listener per
 * path in its idstr. An arriving event goes to the owner task if there is one, otherwise to the
 * flow. The flow may start a new instance for the record, whereas a task only continues one that
 * is already open. Either way the event takes effect by setting its event instance to status 4.
 */
#include "appserver/workflow/ASWfFlowDef.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/workflow/ASWfEvent.h"
#include "appserver/workflow/ASWfFlowInst.h"
#include "core/base/PCException.h"
#include "core/session/PCLoginSession.h"
#include "platform/QVText.h"

namespace {

const QString kClassName = QStringLiteral("ASWfFlowDef");

// Scans the set in order and compares trimmed, upper-cased codes; the first match wins and no
// match gives null. The sets are keyed by id, so a code cannot be looked up directly.
template <typename T> T* firstByCode(const PCSet<T>& set, const QString& code) {
    const QString wanted = qv::upTrim(code);
    for (int i = 0; i < set.Count(); ++i)
        if (qv::upTrim(set.Items(i)->code) == wanted)
            return set.Items(i);
    return nullptr;
}

} // namespace

void ASWfCompDef::addOutTran(ASWfTranDef* tran) {
    outTrans_.Add(tran->id, tran);
}

// ---- tasks ----

std::unique_ptr<ASWfCompInst> ASWfTaskDef::createInst(ASWfFlowInst* flowInst) {
    return std::make_unique<ASWfTaskInst>(this, flowInst);
}

// Collects the employees assigned directly and those assigned through a role; the union removes
// anyone who appears in both. The set is cleared first, so calling it again replaces the old
// users. The task's id is bound twice, once for each question mark.
void ASWfTaskDef::loadValidUser(ASDBConnection* connection) {
    validUsers_.Clear();
    ASQuery q(connection);
    q.SQL = QStringLiteral("select distinct employeeid from s_wfuser where flobjid = ? and employeeid is not null "
                           "union select employeeid from s_employeerole where roleid in "
                           "(select roleid from s_wfuser where flobjid = ? and roleid is not null)");
    q.Params = {PCVariant(id), PCVariant(id)};
    q.Open();
    for (q.First(); !q.Eof(); q.Next())
        validUsers_.Add(q.AsString(0));
}

// Finds the open flow instance and the active task in it, then completes the event on that task.
// Where an instance or active task is lacking, enforce decides between raising and silently doing
// nothing.
void ASWfTaskDef::onEvent(ASWfFlowEvent* event) {
    ASWfFlowInst* inst = event->getFlowInst();
    const PCLoginSession* session = event->batchSession().get();
    const QString user = session ? session->getUserID() : QString();
    const bool valid = isValidUser(user);
    // A user without rights to the task is turned away quietly, unless the task has an idstr. In
    // that case handling goes on and validByDef records that the user was not entitled by the
    // definition.
    if (!valid && qv::trimStr(idstr).isEmpty())
        return;
    const QString refused = QStringLiteral("没有流程任务，无法继续执行");
    if (!inst) {
        QString recordID, instID;
        flow->getInstID(event, recordID, instID);
        // An empty instID means the record has no open instance. A task event does not start one,
        // unlike ASWfFlowDef::onEvent.
        if (instID.isEmpty()) {
            if (enforce)
                PCException::raise(kClassName, id, refused);
            return;
        }
        event->setFlowInst(std::make_unique<ASWfFlowInst>(flow, event, instID, recordID));
        inst = event->getFlowInst();
    }
    ASWfCompInst* t = inst->findCompInst(this, false);
    // The task instance may be absent, and statuses 0, 2 and 4 count as not active. A task at
    // status 1 passes; one at status 4 falls through to the enforce branch.
    if (t && t->status != 0 && t->status != 2 && t->status != 4) {
        auto* task = static_cast<ASWfTaskInst*>(t);
        task->validByDef = valid;
        auto* e = static_cast<ASWfEventInst*>(inst->findCompInst(event->getEventDef(), true));
        // The task is attached before the status changes, because setting the status can fire
        // further events that need to find it.
        e->taskInst = task;
        e->setStatus(4);
    } else if (enforce) {
        PCException::raise(kClassName, id, refused);
    }
}

// ---- events ----

ASWfEventDef::ASWfEventDef(ASWfFlowDef* flow) : ASWfCompDef(flow) {}

ASWfEventDef::~ASWfEventDef() = default;

std::unique_ptr<ASWfCompInst> ASWfEventDef::createInst(ASWfFlowInst* flowInst) {
    return std::make_unique<ASWfEventInst>(this, flowInst);
}

// Must run after the flow's components have been added, since the owner task is looked up among
// them by id. Each call adds listeners for all paths again, so it belongs once per load.
void ASWfEventDef::afterLoad() {
    const QString parent = qv::trimStr(parentID);
    if (!parent.isEmpty()) {
        // The cast makes a parent that exists but is not a task count as not found, which raises.
        ownerTask_ = dynamic_cast<ASWfTaskDef*>(flow->getCompDefs().Find(parent));
        if (!ownerTask_)
            PCException::raise(kClassName, id, QStringLiteral("无法获得事件所属任务定义") + id);
    }
    if (qv::trimStr(idstr).isEmpty())
        return;
    // In flow F1, "et:ORDER/SAVE~wf:F1/T1/E1~wf:F2/T1/E1" creates an entity, a same-flow and an
    // other-flow listener, in that order. An empty item, for instance after a trailing "~", makes
    // getPartOfPath raise.
    const QStringList paths = idstr.split(QLatin1Char('~'));
    for (const QString& raw : paths) {
        const QString path = qv::trimStr(raw);
        const ASWfPath parts = getPartOfPath(path);
        ASWfEventListener* listener;
        if (qv::upTrim(parts.kind) == QLatin1String("ET"))
            listener = new ASWfEventListenerEntity(this, path, ASWfEventListener::Kind::Entity);
        else if (qv::upTrim(parts.source) == qv::upTrim(flow->code))
            listener = new ASWfEventListenerSameFlow(this, path);
        else
            listener = new ASWfEventListenerOtherFlow(this, path);
        listeners_.Add(listener->GetObjectIDStr(), listener);
    }
}

// "wf:F1/T1/E1" splits into kind wf, source F1, task T1 and event E1; "et:ORDER/SAVE" has no task.
// Empty parts are kept, so "wf:F1//E2" is valid and names an event without an owner task. Without
// a colon the source stays empty, parts beyond those needed are ignored, and too few parts or
// another kind raise.
ASWfPath ASWfEventDef::getPartOfPath(const QString& path) {
    const QString trimmed = qv::trimStr(path);
    if (trimmed.isEmpty())
        PCException::raise(kClassName, path, QStringLiteral("事件路径不能为空"));
    QStringList parts = trimmed.split(QLatin1Char('/'));
    for (QString& part : parts)
        part = qv::trimStr(part);
    ASWfPath result;
    const QString& first = parts.at(0);
    const qsizetype colon = first.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        result.kind = qv::trimStr(first);
    } else {
        result.kind = qv::trimStr(first.left(colon));
        result.source = qv::trimStr(first.mid(colon + 1));
    }
    const QString kind = qv::upTrim(result.kind);
    if (kind == QLatin1String("ET") && parts.size() >= 2) {
        result.event = parts.at(1);
    } else if (kind == QLatin1String("WF") && parts.size() >= 3) {
        result.task = parts.at(1);
        result.event = parts.at(2);
    } else {
        PCException::raise(kClassName, path, QStringLiteral("错误事件路径") + trimmed);
    }
    return result;
}

// Builds the form getPartOfPath reads, with an empty middle part for an event without an owner
// task: "wf:F1//E2". The owner is set in afterLoad, so the path is complete only after that.
QString ASWfEventDef::getPath() const {
    return QStringLiteral("wf:") + flow->code + QLatin1Char('/') + (ownerTask_ ? ownerTask_->code : QString()) +
           QLatin1Char('/') + code;
}

void ASWfEventDef::onEvent(ASWfFlowEvent* event) {
    if (ownerTask_)
        ownerTask_->onEvent(event);
    else
        flow->onEvent(event);
}

// ---- gateways and transitions ----

std::unique_ptr<ASWfCompInst> ASWfGatewayDef::createInst(ASWfFlowInst* flowInst) {
    return std::make_unique<ASWfGatewayInst>(this, flowInst);
}

std::unique_ptr<ASWfTranInst> ASWfTranDef::createInst(ASWfFlowInst* flowInst) {
    return std::make_unique<ASWfTranInst>(this, flowInst);
}

// ---- flows ----

ASWfFlowDef::~ASWfFlowDef() {
    // Transitions refer to objects; both sets own theirs, the listeners go with their events.
    tranDefs_.FreeAll();
    compDefs_.FreeAll();
}

void ASWfFlowDef::addCompDef(ASWfCompDef* def) {
    compDefs_.Add(def->id, def);
}

void ASWfFlowDef::addTranDef(ASWfTranDef* def) {
    tranDefs_.Add(def->id, def);
}

ASWfCompDef* ASWfFlowDef::getCompDefByCode(const QString& code) const {
    return firstByCode(compDefs_, code);
}

ASWfTranDef* ASWfFlowDef::getTranDefByCode(const QString& code) const {
    return firstByCode(tranDefs_, code);
}

// The record id is the event parameter named by the flow's entityCode, searched up the whole event
// chain; a missing or blank one raises. Flow instances at status 2 or 4 are not considered, so a
// record whose earlier flow has reached one of these can start another.
void ASWfFlowDef::getInstID(ASWfFlowEvent* event, QString& recordID, QString& instID) {
    const QString missing =
        QStringLiteral("没有提供流程关注的实体id,事件描述为") + event->getCode() + QStringLiteral("流程为") + name;
    PCVariant value;
    if (!event->getValues(entityCode, value))
        PCException::raise(kClassName, id, missing);
    recordID = value.isUnassigned() ? QString() : value.toString();
    if (qv::trimStr(recordID).isEmpty())
        PCException::raise(kClassName, id, missing);
    instID = event->getConnection()->GetValue(
        QStringLiteral("select flowinstid from s_wfFlowInst where flowid = ? and tranid = ? and wfstatus <> 2 and "
                       "wfstatus <> 4 order by flowinstid"),
        {PCVariant(id), PCVariant(recordID)});
}

void ASWfFlowDef::onEvent(ASWfFlowEvent* event) {
    // An event that came through a same-flow listener may already carry an instance, which is then
    // reused. Otherwise one is made from the ids found; an empty instID leads to a new instance
    // for the record.
    if (!event->getFlowInst()) {
        QString recordID, instID;
        getInstID(event, recordID, instID);
        event->setFlowInst(std::make_unique<ASWfFlowInst>(this, event, instID, recordID));
    }
    event->getFlowInst()->findCompInst(event->getEventDef(), true)->setStatus(4);
}
