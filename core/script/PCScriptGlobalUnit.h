#pragma once
// The scripts' global unit: what every script of the process sees besides its own objects —
// enumerations (their members as global constants) and the members registered for classes
// (methods and indexed properties) that scripts reach through one dispatcher call.
//
// It is filled once per process (by the script type register) and read by every script engine,
// on any thread, so every access takes the unit's lock.
#include "platform/PCVariant.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <mutex>
#include <shared_mutex>

#include <functional>
#include <optional>
#include <utility>

// What a dispatcher call gives back: a value, or an object that the script receives as an object
// (a service it made, a data set of an edit form). The object stays owned where it was.
struct PCScriptResult {
    PCScriptResult() = default;
    PCScriptResult(const PCVariant& v) : value(v) {}
    PCScriptResult(PCVariant&& v) : value(std::move(v)) {}
    PCScriptResult(QObject* o) : object(o), isObject(true) {}

    PCVariant value;
    QObject* object = nullptr;
    bool isObject = false;
};

// The dispatcher seam: registered methods and indexed-property accessors all end here.
// `className` is the exact class name of `instance`; `methodName` is the method name in upper
// case, or for an indexed property its name in upper case followed by ".GET" or ".SET"; the
// indexes come first and, for ".SET", the new value last.
using PCScriptMethodCall = std::function<PCScriptResult(QObject* instance, const QString& className,
                                                        const QString& methodName, const QList<PCVariant>& args)>;

class PCScriptGlobalUnit {
public:
    enum class MemberKind { Method, IndexedProperty };

    struct Member {
        MemberKind kind = MemberKind::Method;
        QString name;        // as declared, e.g. "SetMessage", "Values"
        QString declaration; // the method's declaration text; empty for a property
        QString indexType;   // indexed property: interpreter type of the index
        QString valueType;   // indexed property: interpreter type of the value / method result type
        bool readOnly = false;
        PCScriptMethodCall call;
    };

    struct Enumeration {
        QString name;
        QStringList members; // each member's value is its position
    };

    static PCScriptGlobalUnit& instance();

    // Enumeration whose members become global constants (value = position from 0). Adding an
    // enumeration of a name already present replaces it.
    void AddEnum(const QString& name, const QStringList& members);
    // A class known to scripts under its own name, with the name of its ancestor. Registering a
    // class again keeps its members and replaces the ancestor.
    void AddClass(const QString& className, const QString& ancestorName);
    // Method of a registered class, given by its declaration ("function  GetMessage():String",
    // "procedure SetMessage(asMessage:String)"); the name is taken from the declaration.
    void AddMethod(const QString& className, const QString& declaration, PCScriptMethodCall call);
    // Indexed property (`Values[...]`) of a registered class, read through NAME.GET and written
    // through NAME.SET of the dispatcher.
    void AddIndexProperty(const QString& className, const QString& name, const QString& indexType,
                          const QString& valueType, PCScriptMethodCall call, bool readOnly = false);

    // Member `name` (any case) for an object of class `meta`: the class itself, then its Qt
    // ancestors, then the registered ancestors by name.
    std::optional<Member> FindMember(const QMetaObject* meta, const QString& name) const;
    QList<Enumeration> Enumerations() const;
    // Grows with every registration, so that an engine made before a registration can catch up.
    quint64 Generation() const;
    bool HasClass(const QString& className) const;
    QString AncestorOf(const QString& className) const;

    // Name of a method from its declaration: the word after "procedure"/"function", up to "(" or ":".
    static QString MethodNameOf(const QString& declaration);

    // Helpers of the dispatchers. The i-th argument as text (empty when it was not passed).
    static QString ArgText(const QList<PCVariant>& args, int i);
    // Whether the member name the engine passed is `name`, without regard to case.
    static bool SameMember(const QString& methodName, const char* name);
    // The object when its exact class is `name` (a derived class does not match), else none.
    template <typename T> static T* Exactly(QObject* instance, const QString& className, const char* name) {
        if (!instance || className != QLatin1String(name) || qstrcmp(instance->metaObject()->className(), name) != 0)
            return nullptr;
        return qobject_cast<T*>(instance);
    }

    // Forget everything (tests only: registrations otherwise live as long as the process).
    void ClearForTests();

private:
    PCScriptGlobalUnit() = default;

    struct ClassEntry {
        QString name;
        QString ancestor;
        QHash<QString, Member> members; // key: member name in upper case
    };

    const ClassEntry* findClassLocked(const QString& className) const;
    // Adds or replaces a member of a class, the class being made when it is new.
    void addMember(const QString& className, Member m);

    mutable std::shared_mutex lock_;
    quint64 generation_ = 0;
    QList<Enumeration> enums_;
    QHash<QString, ClassEntry> classes_; // key: class name in upper case
};
