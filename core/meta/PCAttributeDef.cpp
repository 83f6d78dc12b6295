/*
 * Answers questions about one attribute definition by reading its XML node afresh on each call,
 * and implements the process-wide hook that finds definitions by ERI. Two things are kept instead
 * of reread, the actions made on demand and the values callers derive, each behind its own mutex
 * because threads share a definition. The hook swaps a shared handle under its lock, while a call
 * runs the function through its own copy of that handle, outside the lock.
 */
#include "core/meta/PCAttributeDef.h"

#include "core/base/PCException.h"
#include "core/base/PCLog.h"
#include "core/base/PCXML.h"
#include "core/meta/PCActionDef.h"
#include "core/tools/PCTools.h"
#include "platform/QVText.h"

#include <QStringList>

#include <utility>

// Empty at load: nothing can resolve definitions before a provider installs itself.
PCGetAttDefHook globleVariableGetAttDef;

PCGetAttDefHook& PCGetAttDefHook::operator=(PCGetAttDefFunc func) {
    install(std::move(func));
    return *this;
}

PCGetAttDefHook::Handle PCGetAttDefHook::install(PCGetAttDefFunc func) {
    Handle made = func ? std::make_shared<const PCGetAttDefFunc>(std::move(func)) : nullptr;
    Handle old;
    {
        std::lock_guard<std::mutex> guard(lock_);
        old = std::exchange(func_, made);
    }
    // The old function goes outside the lock, when the last call running it has returned.
    return made;
}

void PCGetAttDefHook::uninstall(const Handle& installed) {
    if (!installed)
        return;
    // Declared before the guard so that it is destroyed after it: the function and whatever it
    // captured are released once the lock is free.
    Handle old;
    std::lock_guard<std::mutex> guard(lock_);
    if (func_ == installed)
        old = std::exchange(func_, nullptr);
}

PCGetAttDefHook::Handle PCGetAttDefHook::current() const {
    std::lock_guard<std::mutex> guard(lock_);
    return func_;
}

PCAttributeDef* PCGetAttDefHook::operator()(const QString& eri) const {
    // One snapshot serves both the test and the call, so the function cannot vanish between them.
    // No lock is held while it runs, so it may use the hook itself.
    const Handle func = current();
    if (!func)
        throw std::bad_function_call();
    return (*func)(eri);
}

PCGetAttDefFunc PCGetAttDefHook::get() const {
    const Handle func = current();
    // Putting this copy back makes a new handle, so the handle of the earlier install no longer
    // clears it.
    return func ? *func : PCGetAttDefFunc();
}

namespace {

bool isAction(const XMLNode& node) {
    return node.IsElement() && qv::upTrim(node.NodeName()) == QLatin1String("ACTION");
}

} // namespace

PCAttributeDef::PCAttributeDef(QObject* owner, const QString& eri, XMLNode defNode)
    : PCObject(owner, PCTools::ERIAttCode(eri)), eri_(eri), defNode_(defNode) {}

// Members are destroyed in reverse order of declaration, so without this call defNode_ and eri_
// would be gone before the set frees its actions.
PCAttributeDef::~PCAttributeDef() {
    // The actions go before the rest of their definition.
    actionDefs_.FreeAll();
}

std::shared_ptr<const void> PCAttributeDef::derivedValue(const void* tag,
                                                         const std::function<std::shared_ptr<const void>()>& make) {
    {
        std::lock_guard<std::mutex> guard(derivedLock_);
        const auto it = derived_.find(tag);
        if (it != derived_.end())
            return it->second;
    }
    // With no lock held here, making one value may ask for another. If it throws, nothing is
    // stored and the next call tries again.
    std::shared_ptr<const void> made = make();
    std::lock_guard<std::mutex> guard(derivedLock_);
    return derived_.emplace(tag, std::move(made)).first->second;
}

QString PCAttributeDef::attr(const char* name) const {
    return defNode_.Attributes(QString::fromLatin1(name));
}

QString PCAttributeDef::GetAttID() const {
    return attr("ID");
}
QString PCAttributeDef::GetAttName() const {
    return attr("NAME");
}
QString PCAttributeDef::GetClassName() const {
    return qv::upTrim(attr("PROGID"));
}
QString PCAttributeDef::GetServiceERI() const {
    return PCTools::GetFullERI(eri_, attr("SVRERI"));
}
QString PCAttributeDef::GetRelease() const {
    return attr("RELEASE");
}
QString PCAttributeDef::GetUserVer() const {
    return attr("USERVER");
}
QString PCAttributeDef::GetEntityID() const {
    return attr("ENTITYID");
}
QString PCAttributeDef::GetEntityName() const {
    return attr("ENTITYNAME");
}

// The match is exact, with no trimming or change of case. The order of the table must follow
// PCAttType: "DS" at index 2 gives 3, which is atDS.
int PCAttributeDef::GetAttType() const {
    static const char* const types[] = {"PS", "PR", "DS", "LS", "LR"};
    const QString type = attr("TYPE");
    for (int i = 0; i < 5; ++i)
        if (type == QLatin1String(types[i]))
            return i + 1;
    throw PCException(etError, ObjectNo, QString::fromLatin1(metaObject()->className()),
                      QStringLiteral("错误属性定义,属性类型错误"));
}

// The lock stays held while the action is built and is not recursive, so the PCActionDef
// constructor must not call GetActionDef on the same definition.
PCActionDef* PCAttributeDef::GetActionDef(const QString& actionCode) {
    const QString code = qv::upTrim(actionCode);
    // A cached definition serves every request thread: its list of actions is made under a lock,
    // and an action is owned through that list, never as a child of an object of another thread.
    std::lock_guard<std::mutex> guard(actionsLock_);
    const int cached = actionDefs_.IndexOf(code);
    if (cached >= 0)
        return actionDefs_.Items(cached);
    try {
        const XMLNode actions = defNode_.FindNode(QStringLiteral("ACTIONS"));
        for (XMLNode node = actions ? actions.FirstChild() : XMLNode(); node; node = node.NextSibling()) {
            if (!isAction(node) || qv::upTrim(node.Attributes(QStringLiteral("CODE"))) != code)
                continue;
            // The first match in document order wins. The action must have no QObject parent,
            // since moveToThread refuses an object that has one. The unique_ptr frees it if a step
            // throws before the set has taken it.
            auto made = std::make_unique<PCActionDef>(this, node);
            // It lives with its definition, whichever thread asked for it first.
            made->moveToThread(thread());
            actionDefs_.AddObject(code, made.get());
            return made.release();
        }
    } catch (...) {
        // To the caller an unreadable action looks like a missing one: the error is logged and
        // null returned. Nothing is cached, so the next request tries again.
        qvWarning(lcCoreMeta,
                  QStringLiteral("action %1 of %2 unreadable: %3").arg(code, GetERI(), qv::caughtMessage()));
    }
    return nullptr;
}

QString PCAttributeDef::GetActionNames() const {
    QStringList names;
    const XMLNode actions = defNode_.FindNode(QStringLiteral("ACTIONS"));
    for (XMLNode node = actions ? actions.FirstChild() : XMLNode(); node; node = node.NextSibling())
        if (isAction(node))
            names << node.Attributes(QStringLiteral("CODE"));
    return names.join(QLatin1Char('~'));
}

XMLNode PCAttributeDef::getSubDefNode(const QString& path) const {
    return PCXML::getSubNodeByPath(defNode_, path);
}

XMLNode PCAttributeDef::getSubDefNodeExt(const QString& path) {
    return PCXML::GetSubNodeByPathExt(defNode_, path);
}

// The whole path is normalised here, so the getters below can pass a command as it came: "save"
// leads to COMMANDS.PR.SAVE.BEF.
XMLNode PCAttributeDef::GetScripts(const QString& path) const {
    return PCXML::getSubNodeByPath(defNode_, qv::upTrim(path));
}

XMLNode PCAttributeDef::GetPPBefScripts(const QString& command) const {
    return GetScripts(QStringLiteral("COMMANDS.PR.") + command + QStringLiteral(".BEF"));
}
XMLNode PCAttributeDef::GetPPAftScripts(const QString& command) const {
    return GetScripts(QStringLiteral("COMMANDS.PR.") + command + QStringLiteral(".AFT"));
}
XMLNode PCAttributeDef::GetPSBefScripts(const QString& command) const {
    return GetScripts(QStringLiteral("COMMANDS.PS.") + command + QStringLiteral(".BEF"));
}
XMLNode PCAttributeDef::GetPSAftScripts(const QString& command) const {
    return GetScripts(QStringLiteral("COMMANDS.PS.") + command + QStringLiteral(".AFT"));
}
XMLNode PCAttributeDef::GetAsBefScripts(const QString& command) const {
    return GetScripts(QStringLiteral("COMMANDS.AS.") + command + QStringLiteral(".BEF"));
}
XMLNode PCAttributeDef::GetAsAftScripts(const QString& command) const {
    return GetScripts(QStringLiteral("COMMANDS.AS.") + command + QStringLiteral(".AFT"));
}
