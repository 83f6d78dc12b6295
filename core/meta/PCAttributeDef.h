#pragma once
// One attribute definition of an entity (a data set, edit form, report, view or service):
// its identity, its actions and its script and sub-nodes, read from its definition node.
#include "core/base/PCObject.h"
#include "core/base/PCSet.h"

#include "core/base/XMLNode.h"
// Complete here: the set that owns the actions destroys them wherever the set is made.
#include "core/meta/PCActionDef.h"
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

class PCAttributeDef;

// Attribute types by the TYPE attribute of the definition.
enum PCAttType : int { atPS = 1, atPR = 2, atDS = 3, atLS = 4, atLR = 5 };

// Maps an attribute ERI to its definition, which stays owned by whoever answers (the enterprise's
// definition cache): callers neither free it nor keep it beyond one operation.
using PCGetAttDefFunc = std::function<PCAttributeDef*(const QString& eri)>;

// The process's definition hook. Batch threads call it while the application server sets and
// clears it, so the function is swapped under a lock, and a call keeps the function it found
// until it returns, whatever another thread installs meanwhile.
class PCGetAttDefHook {
public:
    using Handle = std::shared_ptr<const PCGetAttDefFunc>;

    PCGetAttDefHook() = default;
    PCGetAttDefHook(const PCGetAttDefHook&) = delete;
    PCGetAttDefHook& operator=(const PCGetAttDefHook&) = delete;

    // Installs the function; an empty one clears the hook.
    PCGetAttDefHook& operator=(PCGetAttDefFunc func);
    // Installs the function and gives the handle that uninstall takes.
    Handle install(PCGetAttDefFunc func);
    // Clears the hook while it still holds the function of the handle (not one installed later).
    void uninstall(const Handle& installed);
    explicit operator bool() const { return current() != nullptr; }
    // The definition from the installed function; std::bad_function_call when there is none.
    PCAttributeDef* operator()(const QString& eri) const;
    // A copy of the installed function (empty when none), to call later or to put back.
    PCGetAttDefFunc get() const;

private:
    Handle current() const;

    mutable std::mutex lock_;
    Handle func_;
};

// Empty until the application server has loaded its enterprises; test programs install their own
// provider.
extern PCGetAttDefHook globleVariableGetAttDef;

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
    QString GetERI() const { return eri_; }
    XMLNode GetDefNode() const { return defNode_; }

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

    // Cached per code; null (and nothing cached) when the definition has no such action. Safe
    // from several threads at once: the result stays valid while the definition lives.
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

    // A value worked out from this definition alone (a data set's column lists, the tokens of its
    // statement), made by `make` on the first call for the tag and shared by every later one. A
    // changed definition is a new object (the definition cache parses it anew and drops the old
    // one), so what is kept here never outlives the definition it was made from. The tag is the
    // address of a variable of the caller, one per kind of value. Safe from several threads at
    // once; `make` runs outside the lock, and of two threads making one value the first kept wins.
    template <class T, class Make> std::shared_ptr<const T> Derived(const void* tag, Make&& make) {
        return std::static_pointer_cast<const T>(
            derivedValue(tag, [&make]() -> std::shared_ptr<const void> { return std::make_shared<const T>(make()); }));
    }

private:
    QString attr(const char* name) const;
    std::shared_ptr<const void> derivedValue(const void* tag, const std::function<std::shared_ptr<const void>()>& make);

    std::mutex derivedLock_; // guards derived_
    std::map<const void*, std::shared_ptr<const void>> derived_;
    std::mutex actionsLock_;              // guards actionDefs_
    PCSet<PCActionDef> actionDefs_{true}; // action code -> action, owned
    QString eri_;
    XMLNode defNode_;
};
