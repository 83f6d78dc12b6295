#pragma once
// One attribute definition of an entity (a data set, edit form, report, view or service):
// its identity, its actions and its script and sub-nodes, read from its definition node.
#include "core/base/PCObject.h"
#include "core/base/PCStringList.h"

#include "core/base/XMLNode.h"
#include <QString>
#include <functional>

class PCActionDef;
class PCAttributeDef;

// Attribute types by the TYPE attribute of the definition.
enum PCAttType : int { atPS = 1, atPR = 2, atDS = 3, atLS = 4, atLR = 5 };

// Maps an attribute ERI to its definition, which stays owned by whoever answers (the enterprise's
// definition cache): callers neither free it nor keep it beyond one operation. Empty until the
// application server has loaded its enterprises; test programs install their own provider.
using PCGetAttDefFunc = std::function<PCAttributeDef*(const QString& eri)>;
extern PCGetAttDefFunc globleVariableGetAttDef;

class PCAttributeDef : public PCObject {
    Q_OBJECT
    Q_PROPERTY(QString AttCode READ GetAttCode CONSTANT)
    Q_PROPERTY(QString AttID READ GetAttID)
    Q_PROPERTY(QString AttName READ GetAttName)
    Q_PROPERTY(QString AttProgID READ GetClassName)
    Q_PROPERTY(int AttType READ GetAttType)
    Q_PROPERTY(QString ServiceERI READ GetServiceERI)
    Q_PROPERTY(QString Release READ GetRelease)
    Q_PROPERTY(QString UserVer READ GetUserVer)
    Q_PROPERTY(QString EntityID READ GetEntityID)
    Q_PROPERTY(QString EntityName READ GetEntityName)
    Q_PROPERTY(QString ActionNames READ GetActionNames)
    Q_PROPERTY(QString ERI READ GetERI CONSTANT)

public:
    // node: an element of a document that outlives this definition.
    PCAttributeDef(QObject* owner, const QString& eri, XMLNode defNode);
    ~PCAttributeDef() override;

    QString GetAttCode() const { return ObjectNo; }
    QString GetERI() const { return FERI; }
    XMLNode GetDefNode() const { return FDefNode; }

    QString GetAttID() const;
    QString GetAttName() const;
    QString GetClassName() const;
    QString GetServiceERI() const;
    // Raises PCException "错误属性定义,属性类型错误" for a TYPE that is none of the five.
    int GetAttType() const;
    QString GetRelease() const;
    QString GetUserVer() const;
    QString GetEntityID() const;
    QString GetEntityName() const;

    // Cached per code; null (and nothing cached) when the definition has no such action.
    PCActionDef* GetActionDef(const QString& actionCode);
    QString GetActionNames() const;

    // The node at the dotted path below the definition node; the node itself for "".
    XMLNode getSubDefNode(const QString& path) const;
    // The same, creating the missing elements along the path.
    XMLNode getSubDefNodeExt(const QString& path);

    XMLNode GetScripts(const QString& path) const;
    // The PP getters address the group PR.
    XMLNode GetPPBefScripts(const QString& command) const;
    XMLNode GetPPAftScripts(const QString& command) const;
    XMLNode GetPSBefScripts(const QString& command) const;
    XMLNode GetPSAftScripts(const QString& command) const;
    XMLNode GetAsBefScripts(const QString& command) const;
    XMLNode GetAsAftScripts(const QString& command) const;

private:
    QString attr(const char* name) const;

    PCStringList FActionDefs; // action code -> PCActionDef* (owned)
    QString FERI;
    XMLNode FDefNode;
};
