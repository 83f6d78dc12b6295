/*
 * Reads the open flows of an enterprise from its database, builds a definition of each with its
 * components and transitions, and publishes them together as one shared set. A static initialiser
 * registers a factory and a save hook with ASEnterprise; the factory makes the manager, whose
 * constructor loads all flows, and the hook reloads the saved ones by id. Building a set also
 * binds its event listeners to dispatchers. Root events take the set published at that moment, so
 * a reload only has to swap a pointer. One lock orders whole reloads, and a second guards just the
 * published pointer.
 */
#include "appserver/workflow/ASWfManager.h"

#include "appserver/db/ASDBConnection.h"
#include "appserver/db/ASLog.h"
#include "appserver/enterprise/ASEnterprise.h"
#include "appserver/invoker/QVInvoker.h"
#include "core/base/PCException.h"
#include "platform/QVText.h"

namespace {

const QString kClassName = QStringLiteral("ASWfManager");

// A database enterprise makes its manager together with its invoker.
const bool factoryInstalled = [] {
    // Runs during static initialisation, before the ERI constants further down are constructed.
    // That works because InstallFactory only stores lambdas; code added there must not read those
    // constants directly.
    ASWfManager::InstallFactory();
    return true;
}();

QString text(const ASQuery& q, const char* field) {
    return q.AsString(QLatin1String(field));
}

// Splits text such as " .ORD.LIST / o / p " into three trimmed parts; with enterprise code "X" the
// ERI becomes "X.ORD.LIST", the alias "o" and the parameter "p". Blank text leaves the three
// fields as they were. Empty parts still count, so "a//b" is accepted with an empty alias, while
// "a/b" raises.
void readMainDataSet(ASWfFlowDef* flow, const QString& mainds, const QString& enterpriseCode) {
    const QString trimmed = qv::trimStr(mainds);
    if (trimmed.isEmpty())
        return;
    QStringList parts = trimmed.split(QLatin1Char('/'));
    if (parts.size() != 3)
        PCException::raise(kClassName, flow->id, QStringLiteral("流程主数据集定义错误"));
    for (QString& part : parts)
        part = qv::trimStr(part);
    flow->mainDSERI = enterpriseCode + parts.at(0);
    flow->mainDSAlias = parts.at(1);
    flow->mainDSParam = parts.at(2);
}

// Picks the class from the numeric type: 1 is a task, 2 an event, 3 a gateway. The columns shared
// by the three kinds are filled in afterwards, and the unique_ptr frees a half-built component if
// something throws on the way.
ASWfCompDef* makeCompDef(ASWfFlowDef* flow, const ASQuery& q) {
    const QString typeText = text(q, "type");
    bool ok = false;
    // Text that is not a number leaves ok false, so it ends in the same error as an unknown number
    // such as 4, and the message quotes the column as it was read.
    const int type = qv::trimStr(typeText).toInt(&ok);
    std::unique_ptr<ASWfCompDef> def;
    if (ok && type == 1) {
        auto task = std::make_unique<ASWfTaskDef>(flow);
        task->enforce = text(q, "isenforce") == QLatin1String("1");
        def = std::move(task);
    } else if (ok && type == 2) {
        auto event = std::make_unique<ASWfEventDef>(flow);
        const PCVariant operation = q.FieldByName(QStringLiteral("operation"));
        // A null column must be told apart from a number here, because NoOperation is the event's
        // own marker for having none.
        event->operation = operation.isUnassigned() ? ASWfEventDef::NoOperation : operation.toInt();
        def = std::move(event);
    } else if (ok && type == 3) {
        def = std::make_unique<ASWfGatewayDef>(flow);
    } else {
        PCException::raise(kClassName, flow->id, QStringLiteral("错误流程组件类型") + typeText);
    }
    def->id = text(q, "flobjid");
    def->memo = text(q, "tranmemo");
    def->code = text(q, "ecode");
    def->name = text(q, "ename");
    def->condition = text(q, "constr");
    def->idstr = text(q, "idstr");
    def->contstr = text(q, "contstr");
    def->parentID = text(q, "s_w_flobjid");
    def->entityCode = text(q, "entitycode");
    // Ownership leaves with the raw pointer; loadFlow hands it to addCompDef in the very next
    // statement, with nothing between that could throw.
    return def.release();
}

// One flow of the row, whole, or an error (the flow is then discarded).
std::shared_ptr<ASWfFlowDef> loadFlow(ASWfManager* manager, ASDBConnection* connection, const ASQuery& row) {
    auto flow = std::make_shared<ASWfFlowDef>(manager);
    flow->id = text(row, "flowid");
    flow->code = text(row, "ecode");
    flow->name = text(row, "ename");
    flow->entityID = text(row, "entityid");
    flow->entityCode = text(row, "entitycode");
    flow->memo = text(row, "tranmemo");
    readMainDataSet(flow.get(), text(row, "mainds"), manager->getEnterprise()->getCode());

    ASQuery objects(connection);
    objects.SQL = QStringLiteral(
        "select o.flobjid, o.ecode, o.ename, o.type, o.constr, o.contstr, o.idstr, o.s_w_flobjid, o.operation, "
        "o.isenforce, o.tranmemo, e.ecode as entitycode from s_wfObject o left outer join s_entity e on "
        "e.entityid = o.entityid where o.flowid = ? order by o.flobjid");
    objects.Params = {PCVariant(flow->id)};
    objects.Open();
    for (objects.First(); !objects.Eof(); objects.Next()) {
        ASWfCompDef* def = makeCompDef(flow.get(), objects);
        flow->addCompDef(def);
        if (auto* task = dynamic_cast<ASWfTaskDef*>(def))
            task->loadValidUser(connection);
    }
    // This needs a loop of its own: afterLoad runs once the flow holds all its components, so a
    // component may look up one that was read after it.
    for (int i = 0; i < flow->getCompDefs().Count(); ++i)
        flow->getCompDefs().Items(i)->afterLoad();

    // Transitions are read last because both of their ends are looked up by id among the
    // components added above. An end that is not found raises, and the whole flow is given up.
    ASQuery trans(connection);
    trans.SQL = QStringLiteral("select wftransitionid, ecode, ename, constr, flobjid, s_w_flobjid from s_wftransition "
                               "where flowid = ? order by wftransitionid");
    trans.Params = {PCVariant(flow->id)};
    trans.Open();
    for (trans.First(); !trans.Eof(); trans.Next()) {
        auto tran = std::make_unique<ASWfTranDef>(flow.get());
        tran->id = text(trans, "wftransitionid");
        tran->code = text(trans, "ecode");
        tran->name = text(trans, "ename");
        tran->condition = text(trans, "constr");
        tran->source = flow->getCompDefs().Find(text(trans, "flobjid"));
        if (!tran->source)
            PCException::raise(kClassName, tran->id, QStringLiteral("转移没有来源") + tran->id);
        tran->source->addOutTran(tran.get());
        tran->target = flow->getCompDefs().Find(text(trans, "s_w_flobjid"));
        if (!tran->target)
            PCException::raise(kClassName, tran->id, QStringLiteral("转移没有去向") + tran->id);
        flow->addTranDef(tran.release());
    }
    return flow;
}

} // namespace

const QString ASWfManager::WORKFLOW_EDITOR_ERI = QStringLiteral(".WORKFLOWINST.EDIT");
const QString ASWfManager::WORKFLOW_DEF_ERI = QStringLiteral(".WFFLOW.EDIT");

// ---- published definitions ----

ASWfDefinitions::ASWfDefinitions(QList<std::shared_ptr<ASWfFlowDef>> flows)
    : flows_(std::move(flows)), entity_(std::make_unique<ASEntityEventDispatcher>()) {
    // Each flow gets its dispatcher before the first listener is bound, since a listener may watch
    // a flow that stands later in the list.
    for (const auto& flow : flows_)
        byFlow_.insert(flow.get(), std::make_shared<ASEntityEventDispatcher>());
    for (const auto& flow : flows_) {
        const PCSet<ASWfCompDef>& defs = flow->getCompDefs();
        for (int i = 0; i < defs.Count(); ++i) {
            auto* event = dynamic_cast<ASWfEventDef*>(defs.Items(i));
            if (!event)
                continue;
            for (int j = 0; j < event->getListeners().Count(); ++j) {
                ASWfEventListener* listener = event->getListeners().Items(j);
                switch (listener->getKind()) {
                case ASWfEventListener::Kind::Entity:
                    entity_->addListener(listener);
                    break;
                case ASWfEventListener::Kind::SameFlow:
                    byFlow_.value(flow.get())->addListener(listener);
                    break;
                case ASWfEventListener::Kind::OtherFlow:
                    for (const auto& watched : flows_)
                        if (qv::upTrim(watched->code) == listener->getWatchedFlowCode()) {
                            // Only the watched flow's code is trimmed and upper-cased here, so
                            // getWatchedFlowCode must already return that form. The first flow
                            // with the code wins if two share it. With no match the listener stays
                            // unbound in this set, and the next published set tries again.
                            byFlow_.value(watched.get())->addListener(listener);
                            break;
                        }
                    break;
                }
            }
        }
    }
}

// Scans the list with both ids trimmed and upper-cased, so " f01 " finds "F01". The pointer is
// owned by the flows' shared pointers, so the caller must keep this set while using it.
ASWfFlowDef* ASWfDefinitions::findFlow(const QString& id) const {
    const QString wanted = qv::upTrim(id);
    for (const auto& flow : flows_)
        if (qv::upTrim(flow->id) == wanted)
            return flow.get();
    return nullptr;
}

// Looks up by address, not by id: a flow object that is not in this set, such as one replaced by a
// reload, gives null. The dispatcher lives as long as the set.
ASEntityEventDispatcher* ASWfDefinitions::getDispather(const ASWfFlowDef* flow) const {
    return byFlow_.value(flow).get();
}

// ---- the manager ----

void ASWfManager::InstallFactory() {
    ASEnterprise::setWfManagerFactory([](ASEnterprise* enterprise) {
        return makeEnterprisePart<ASWfManager>(std::make_unique<ASWfManager>(enterprise));
    });
    // The edit service has committed the saved flows: the next event runs on them.
    ASEnterprise::setWfFlowsSavedHook([](ASEnterprise& enterprise, ASDBConnection&, const QString& ids) {
        ASWfManager* manager = enterprise.getWfManager();
        if (!manager)
            return;
        // For "F1~F2" each flow is loaded and published on its own, so an event between the two
        // loads sees the new F1 with the old F2. Blank pieces must be skipped, because an empty id
        // would reload every flow.
        for (const QString& id : ids.split(QLatin1Char('~')))
            if (!qv::trimStr(id).isEmpty())
                manager->loadWorkflows(id);
    });
}

ASWfManager::ASWfManager(ASEnterprise* enterprise) : PCObject(nullptr, enterprise->getCode()), enterprise_(enterprise) {
    Q_UNUSED(factoryInstalled);
    // An empty set goes in first because loadWorkflows returns without publishing when the flow
    // table does not exist, and fireEvent uses the set without a null check.
    definitions_ = std::make_shared<const ASWfDefinitions>(QList<std::shared_ptr<ASWfFlowDef>>());
    loadWorkflows(QString());
    // The constants begin with a dot, so enterprise code "X" gives "X.WORKFLOWINST.EDIT".
    instEditERI_ = enterprise->getCode() + WORKFLOW_EDITOR_ERI;
    flowEditERI_ = enterprise->getCode() + WORKFLOW_DEF_ERI;
}

ASWfManager::~ASWfManager() = default;

std::shared_ptr<const ASWfDefinitions> ASWfManager::getDefinitions() const {
    // The copy must be made under the lock, as a reload may be replacing the pointer on another
    // thread. Once copied, its reference count keeps the set alive without the lock.
    std::lock_guard<std::mutex> guard(publishLock_);
    return definitions_;
}

void ASWfManager::loadWorkflows(const QString& idText) {
    // Held for the whole reload. Without it two reloads could start from the same old list, and
    // the second to publish would undo the first. publishLock_ is taken inside this lock, so code
    // holding publishLock_ must not call in here. The mutex is not recursive either, so nothing
    // run while loading may start another load.
    std::lock_guard<std::mutex> reloading(loadLock_);
    const QString id = qv::trimStr(idText);
    QVInvoker* invoker = enterprise_->getInvoker();
    if (!invoker)
        PCException::raise(kClassName, enterprise_->getCode(), QStringLiteral("没有数据库调用器,无法加载工作流"));
    // Read outside the caller's transaction, so a flow the caller has just committed is seen and
    // nothing the caller holds is waited for.
    std::unique_ptr<ASDBConnection> connection = invoker->CreateDBConnection();
    // Without the table there is nothing to read, and the set published before stays in place.
    if (!connection->TableExists(QStringLiteral("s_wfflow")))
        return;

    // A reload of one flow starts from the others, shared and not copied, and leaves the old
    // version out. With F1, F2 and F3 loaded, reloading F2 gives F1, F3, F2; if its row is no
    // longer open the query finds nothing and F1, F3 remain.
    QList<std::shared_ptr<ASWfFlowDef>> flows;
    if (!id.isEmpty())
        for (const auto& flow : getDefinitions()->getFlows())
            if (qv::upTrim(flow->id) != id.toUpper())
                flows.append(flow);
    const auto publish = [&] {
        // Listeners are bound while this set is built, before the lock is taken, so readers wait
        // only for the pointer swap.
        auto next = std::make_shared<const ASWfDefinitions>(flows);
        std::lock_guard<std::mutex> guard(publishLock_);
        definitions_ = std::move(next);
    };

    ASQuery rows(connection.get());
    rows.SQL = QStringLiteral("select f.flowid, f.ecode, f.ename, f.entityid, e.ecode as entitycode, f.tranmemo, "
                              "f.mainds from s_wfflow f inner join s_entity e on e.entityid = f.entityid "
                              "where f.closestatus = '0'");
    if (!id.isEmpty()) {
        rows.SQL += QStringLiteral(" and f.flowid = ?");
        rows.Params = {PCVariant(id)};
    }
    rows.SQL += QStringLiteral(" order by f.flowid");
    // A failure still publishes what the list holds. When one flow is reloaded, that is the other
    // flows without it, since its old version was left out above.
    try {
        rows.Open();
        for (rows.First(); !rows.Eof(); rows.Next())
            flows.append(loadFlow(this, connection.get(), rows));
    } catch (...) {
        // The flows read before the faulty one stay loaded.
        publish();
        throw;
    }
    publish();
    qvDebug(lcASWorkflow, QStringLiteral("workflows loaded: %1, %2 open")
                              .arg(id.isEmpty() ? QStringLiteral("all") : id)
                              .arg(flows.size()));
}

int ASWfManager::RootDispatcher::fireEvent(ASWfEvent* event) {
    // An event that starts a chain runs on the definitions of this moment; one inside a chain on
    // those of its chain.
    if (!event->getParent())
        event->setDefinitions(manager_->getDefinitions());
    // This local copy keeps the set, and so the dispatcher and its listeners, alive until the call
    // returns, even if a reload publishes another meanwhile. The fallback below serves an event
    // that has a parent but carries no definitions.
    std::shared_ptr<const ASWfDefinitions> definitions = event->getDefinitions();
    if (!definitions)
        definitions = manager_->getDefinitions();
    return definitions->getEntityDispatcher()->fireEvent(event);
}
