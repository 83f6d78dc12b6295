/*
 * Registrations go into one shared table, and lookups read from it under a single lock. Writers
 * hold the lock exclusively and raise the generation together with the change, while readers share
 * the lock and hand out copies, so a caller can use a result after the lock is released. Class and
 * member keys are upper case, which makes lookups indifferent to case. Members may be registered
 * before or after their class, because either call creates the missing entry and the other
 * completes it.
 */
#include "core/script/PCScriptGlobalUnit.h"

#include "core/base/PCVariantConvert.h"

#include <QObject>
#include <QSet>

PCScriptGlobalUnit& PCScriptGlobalUnit::instance() {
    static PCScriptGlobalUnit unit;
    return unit;
}

// Names are compared without regard to case. A repeated name keeps its place in the list and its
// first spelling, and only the members change. The generation rises in that case too, so readers
// that compare generations notice the replacement.
void PCScriptGlobalUnit::AddEnum(const QString& name, const QStringList& members) {
    std::unique_lock lock(lock_);
    ++generation_;
    const QString key = name.trimmed();
    for (auto& e : enums_) {
        if (e.name.compare(key, Qt::CaseInsensitive) == 0) {
            e.members = members;
            return;
        }
    }
    enums_.append({key, members});
}

void PCScriptGlobalUnit::AddClass(const QString& className, const QString& ancestorName) {
    std::unique_lock lock(lock_);
    ++generation_;
    const QString name = className.trimmed();
    // operator[] creates the entry when it is new. For an existing one only name and ancestor are
    // assigned, so members added earlier stay.
    ClassEntry& c = classes_[name.toUpper()];
    c.name = name;
    c.ancestor = ancestorName.trimmed();
}

QString PCScriptGlobalUnit::MethodNameOf(const QString& declaration) {
    QString d = declaration.trimmed();
    for (const char* word : {"procedure", "function"}) {
        const QString w = QString::fromLatin1(word);
        // The word counts only when a space or the end of the text follows, so a method called
        // "functionX" keeps its full name. Without a leading word the name is read from the start
        // of the text.
        if (d.startsWith(w, Qt::CaseInsensitive) && (d.size() == w.size() || d.at(w.size()).isSpace())) {
            d = d.mid(w.size()).trimmed();
            break;
        }
    }
    qsizetype end = 0;
    while (end < d.size() && (d.at(end).isLetterOrNumber() || d.at(end) == QLatin1Char('_')))
        ++end;
    return d.left(end);
}

QString PCScriptGlobalUnit::ArgText(const QList<PCVariant>& args, int i) {
    return i < args.size() ? VariantToString(args.at(i)) : QString();
}

bool PCScriptGlobalUnit::SameMember(const QString& methodName, const char* name) {
    return methodName.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

void PCScriptGlobalUnit::AddMethod(const QString& className, const QString& declaration, PCScriptMethodCall call) {
    Member m;
    m.kind = MemberKind::Method;
    m.declaration = declaration;
    m.name = MethodNameOf(declaration);
    // The result type is the text after the first colon at or behind the last ")", so colons of
    // parameters are passed over. In "procedure SetMessage(asMessage:String)" the colon is at 30
    // and the ")" at 37, so none is found and valueType stays empty. Without parentheses the
    // search starts at 0.
    const qsizetype close = declaration.lastIndexOf(QLatin1Char(')'));
    const qsizetype colon = declaration.indexOf(QLatin1Char(':'), close < 0 ? 0 : close);
    if (colon >= 0)
        m.valueType = declaration.mid(colon + 1).trimmed();
    m.call = std::move(call);
    addMember(className, std::move(m));
}

void PCScriptGlobalUnit::AddIndexProperty(const QString& className, const QString& name, const QString& indexType,
                                          const QString& valueType, PCScriptMethodCall call, bool readOnly) {
    Member m;
    m.kind = MemberKind::IndexedProperty;
    m.name = name.trimmed();
    m.indexType = indexType;
    m.valueType = valueType;
    m.readOnly = readOnly;
    m.call = std::move(call);
    addMember(className, std::move(m));
}

void PCScriptGlobalUnit::addMember(const QString& className, Member m) {
    std::unique_lock lock(lock_);
    ++generation_;
    ClassEntry& c = classes_[className.trimmed().toUpper()];
    // A class first seen through a member gets its name here and has no ancestor until AddClass
    // supplies one.
    if (c.name.isEmpty())
        c.name = className.trimmed();
    const QString key = m.name.toUpper();
    c.members.insert(key, std::move(m));
}

// The caller must hold lock_ and pass a trimmed name. The pointer leads into classes_, so it must
// not be used after the lock is released.
const PCScriptGlobalUnit::ClassEntry* PCScriptGlobalUnit::findClassLocked(const QString& className) const {
    auto it = classes_.constFind(className.toUpper());
    return it == classes_.constEnd() ? nullptr : &it.value();
}

std::optional<PCScriptGlobalUnit::Member> PCScriptGlobalUnit::FindMember(const QMetaObject* meta,
                                                                         const QString& name) const {
    const QString key = name.trimmed().toUpper();
    std::shared_lock lock(lock_);
    if (classes_.isEmpty())
        return std::nullopt;
    QString firstRegistered;
    // The first walk follows the real Qt inheritance, so the most derived registration of a member
    // wins over those of its base classes.
    for (const QMetaObject* mo = meta; mo; mo = mo->superClass()) {
        const QString cls = QString::fromLatin1(mo->className());
        if (const ClassEntry* c = findClassLocked(cls)) {
            if (firstRegistered.isEmpty())
                firstRegistered = cls;
            auto it = c->members.constFind(key);
            if (it != c->members.constEnd())
                return it.value();
        }
    }
    // Registered ancestors that are no Qt classes (a class registered as descending from
    // "TComponent"): follow the names, guarding against a loop in the registrations.
    QSet<QString> seen;
    // The second walk starts at the most derived registered class. With A registered under B and B
    // under A, it visits each once and stops when A comes up again.
    const ClassEntry* c = firstRegistered.isEmpty() ? nullptr : findClassLocked(firstRegistered);
    while (c && !seen.contains(c->name.toUpper())) {
        seen.insert(c->name.toUpper());
        auto it = c->members.constFind(key);
        if (it != c->members.constEnd())
            return it.value();
        c = c->ancestor.isEmpty() ? nullptr : findClassLocked(c->ancestor);
    }
    return std::nullopt;
}

QList<PCScriptGlobalUnit::Enumeration> PCScriptGlobalUnit::Enumerations() const {
    std::shared_lock lock(lock_);
    return enums_;
}

quint64 PCScriptGlobalUnit::Generation() const {
    std::shared_lock lock(lock_);
    return generation_;
}

bool PCScriptGlobalUnit::HasClass(const QString& className) const {
    std::shared_lock lock(lock_);
    return findClassLocked(className.trimmed()) != nullptr;
}

QString PCScriptGlobalUnit::AncestorOf(const QString& className) const {
    std::shared_lock lock(lock_);
    const ClassEntry* c = findClassLocked(className.trimmed());
    return c ? c->ancestor : QString();
}

void PCScriptGlobalUnit::ClearForTests() {
    std::unique_lock lock(lock_);
    // The count goes on rising instead of returning to 0, so a generation remembered from before
    // the clearing cannot match by chance.
    ++generation_;
    enums_.clear();
    classes_.clear();
}
