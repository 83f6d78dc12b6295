#pragma once
// One action of an attribute definition (an ACTION element): the commands it disables, its
// instance commands, the follow-up actions it allows, its workflow, scripts and sub-nodes.
#include "core/base/PCObject.h"

#include "core/base/XMLNode.h"
#include <QString>

#include <memory>

class PCAttributeDef;
class PCStringList;

class PCActionDef : public PCObject {
    Q_OBJECT
    Q_PROPERTY(bool HasFlow READ GetHasFlow)
    Q_PROPERTY(QString ActionID READ getActionID)
    Q_PROPERTY(QString ActionCode READ getActionCode)
    Q_PROPERTY(QString ActionName READ getActionName)
    Q_PROPERTY(QString FlowERI READ GetFlowERI)

public:
    // Made only by PCAttributeDef::GetActionDef, which owns the result (it is no QObject child of
    // the definition: request threads make actions of definitions shared between threads).
    PCActionDef(PCAttributeDef* attDef, XMLNode actionNode);
    ~PCActionDef() override;

    QString getActionID() const;
    QString getActionCode() const;
    QString getActionName() const;

    bool GetIsEnabledCommand(const QString& command) const;
    bool GetIsInstCommand(const QString& command) const;
    // attERI must be a full ERI: it is not completed here.
    bool IsValidPostAction(const QString& attERI, const QString& actionCode) const;
    QString GetFlowERI() const;
    bool GetHasFlow() const;

    XMLNode GetNodeByPath(const QString& path) const;
    XMLNode GetActionScripts(const QString& path) const;
    // The action's node at the path, else the attribute definition's.
    XMLNode GetOverideByPath(const QString& path) const;

    // Look at the action node only; the PP getters address the group PR.
    XMLNode GetPPBefScripts(const QString& command) const;
    XMLNode GetPPAftScripts(const QString& command) const;
    XMLNode GetPSBefScripts(const QString& command) const;
    XMLNode GetPSAftScripts(const QString& command) const;
    XMLNode GetAsBefScripts(const QString& command) const;
    XMLNode GetAsAftScripts(const QString& command) const;

    PCAttributeDef* GetAttDef() const { return attDef_; }
    XMLNode GetActionNode() const { return actionNode_; }

private:
    QString attr(const char* name) const;

    XMLNode actionNode_;
    std::unique_ptr<PCStringList> disableCmds_;
    std::unique_ptr<PCStringList> postActions_;
    PCAttributeDef* attDef_;
};
