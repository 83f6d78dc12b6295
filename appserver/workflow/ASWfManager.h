#pragma once
// The workflow manager of one enterprise served against its database: the definitions of every
// open flow, read at once when the manager is made and read again, one flow at a time, when the
// flow-definition edit saves one; and the dispatcher on which entity events reach them.
//
// Definitions are published as a whole (`ASWfDefinitions`): a reload builds new flows on a
// connection of its own, outside any lock, and swaps the published set under a short lock. An
// event keeps the set it started with until its handling ends, so a reload on another thread
// never frees definitions in use, and every event sees either the old or the new flows whole.
#include "appserver/workflow/ASWfEvent.h"
#include "appserver/workflow/ASWfFlowDef.h"
#include "core/base/PCObject.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>

class ASEnterprise;

// One published state of the manager's flows, with the dispatchers their listeners wait on.
// Flows are shared with the sets published before and after, as long as they were not reloaded.
class ASWfDefinitions {
public:
    explicit ASWfDefinitions(QList<std::shared_ptr<ASWfFlowDef>> flows);
    ASWfDefinitions(const ASWfDefinitions&) = delete;
    ASWfDefinitions& operator=(const ASWfDefinitions&) = delete;

    const QList<std::shared_ptr<ASWfFlowDef>>& getFlows() const { return flows_; }
    // By id (trimmed, upper case); none when absent.
    ASWfFlowDef* findFlow(const QString& id) const;
    // The entity listeners of every flow.
    ASEntityEventDispatcher* getEntityDispatcher() const { return entity_.get(); }
    // The listeners waiting on the flow: its own flow's listeners, then those of other flows that
    // name its code (bound here, so neither the order of loading nor a reload loses one).
    ASEntityEventDispatcher* getDispather(const ASWfFlowDef* flow) const;

private:
    QList<std::shared_ptr<ASWfFlowDef>> flows_;
    std::unique_ptr<ASEntityEventDispatcher> entity_;
    QHash<const ASWfFlowDef*, std::shared_ptr<ASEntityEventDispatcher>> byFlow_;
};

class ASWfManager : public PCObject {
    Q_OBJECT

public:
    static const QString WORKFLOW_EDITOR_ERI; // ".WORKFLOWINST.EDIT"
    static const QString WORKFLOW_DEF_ERI;    // ".WFFLOW.EDIT"

    // Loads every open flow. Its errors reach the caller.
    explicit ASWfManager(ASEnterprise* enterprise);
    ~ASWfManager() override;

    // Installs the enterprise's factory of managers (a database enterprise makes its manager
    // with its invoker) and the reload of saved flows.
    static void InstallFactory();

    // An empty id (trimmed) reloads every flow; otherwise only the flow of that id, which
    // disappears when its row is no longer open. Reads on a connection of its own, which it frees.
    void loadWorkflows(const QString& id);
    // Fires an entity event on the definitions published now (entity events of other modules
    // arrive here); see ASWfDefinitions for the flows' own dispatchers.
    ASEntityEventDispatcher* getDispather() { return &dispatcher_; }
    // The definitions published now, held for as long as the caller keeps them.
    std::shared_ptr<const ASWfDefinitions> getDefinitions() const;
    ASEnterprise* getEnterprise() const { return enterprise_; }
    QString getInstEditERI() const { return instEditERI_; }
    QString getFlowEditERI() const { return flowEditERI_; }

private:
    // Binds the published definitions to a chain that has none, then fires on its entity listeners.
    class RootDispatcher : public ASEntityEventDispatcher {
    public:
        explicit RootDispatcher(ASWfManager* manager) : manager_(manager) {}
        int fireEvent(ASWfEvent* event) override;

    private:
        ASWfManager* manager_;
    };

    ASEnterprise* enterprise_;
    RootDispatcher dispatcher_{this};
    QString instEditERI_;
    QString flowEditERI_;
    // Serialises whole reloads, so two saves never publish each other's flows out of order.
    std::mutex loadLock_;
    mutable std::mutex publishLock_;
    std::shared_ptr<const ASWfDefinitions> definitions_;
};
