/*
 * Runs script text in a QJSEngine and gives scripts access to C++ objects through JavaScript
 * proxies. A property read, write or method call on a proxy goes to the bridge, which finds the
 * member by name, converts the arguments, calls C++ and converts the result back. The engine's
 * conversion functions serve both directions and the variables of the scope. An exception raised
 * in C++ is stored beside the script error that stands for it, so that a run can tell an uncaught
 * one from other failures and rethrow it. Global enumerations are brought up to date before a run.
 */
#include "core/script/PCScriptEngine.h"

#include "core/script/PCScriptCTranslator.h"
#include "core/script/PCScriptGlobalUnit.h"
#include "platform/Exception.h"
#include "platform/PCVariantQt.h"
#include "platform/QVDateTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJSEngine>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QRegularExpression>

#include <cmath>
#include <optional>
#include <vector>

namespace {

// Errors the bridge finds itself (unknown member, wrong arguments): they become script errors
// with the script's line, not native errors.
class ScriptSideError : public Exception {
public:
    using Exception::Exception;
};

// The name marks stack frames of the bridge. Scripts are evaluated with an empty file name, and
// setError relies on that difference to find the script's own frame.
const QString kBridgeFile = QStringLiteral("qvscriptbridge");

// The JS half of the object bridge: one Proxy per QObject, whose traps ask the C++ bridge. The
// closure keeps the bridge away from scripts; only `wrap` comes back to C++.
const char* kBridgeSource = R"JS((function (bridge) {
    'use strict';
    var raws = new WeakMap();
    var proxies = new WeakMap();
    function unwrap(v) {
        if (v !== null && (typeof v === 'object' || typeof v === 'function')) {
            var r = raws.get(v);
            if (r !== undefined)
                return r;
        }
        return v;
    }
    function unwrapAll(a) {
        var out = [];
        for (var i = 0; i < a.length; i++)
            out.push(unwrap(a[i]));
        return out;
    }
    function indexer(raw, name) {
        return new Proxy({}, {
            get: function (t, key) {
                return typeof key === 'symbol' ? undefined : bridge.indexGet(raw, name, key);
            },
            set: function (t, key, value) {
                if (typeof key !== 'symbol')
                    bridge.indexSet(raw, name, key, unwrap(value));
                return true;
            }
        });
    }
    function wrap(raw) {
        var p = proxies.get(raw);
        if (p !== undefined)
            return p;
        var methods = Object.create(null);
        p = new Proxy({}, {
            get: function (t, key) {
                if (typeof key === 'symbol')
                    return undefined;
                // A method stays a method of its object: its function is handed out again without
                // asking the bridge (the call itself still finds the member anew).
                if (methods[key])
                    return methods[key];
                switch (bridge.kind(raw, key)) {
                case 1:
                    return bridge.read(raw, key);
                case 2:
                    if (!methods[key])
                        methods[key] = function () { return bridge.call(raw, key, unwrapAll(arguments)); };
                    return methods[key];
                case 3:
                    return indexer(raw, key);
                }
                if (key === 'toString' || key === 'valueOf')
                    return function () { return bridge.text(raw); };
                return undefined;
            },
            set: function (t, key, value) {
                if (typeof key !== 'symbol')
                    bridge.write(raw, key, unwrap(value));
                return true;
            },
            has: function (t, key) {
                return typeof key !== 'symbol' && bridge.kind(raw, key) !== 0;
            }
        });
        proxies.set(raw, p);
        raws.set(p, raw);
        return p;
    }
    return wrap;
}))JS";

// The numbers are shared with the JavaScript half: its switch tests 1, 2 and 3, and its `has` trap
// compares with 0. Change both sides together.
enum Kind { None = 0, Property = 1, Method = 2, Indexed = 3 };

// Which fields are filled depends on the kind: `property` for Property, `registered` for Indexed
// and for methods of the global unit, `methods` for Q_INVOKABLE methods. A caller must check
// `kind`, and for Method also `registered`, before it uses the rest.
struct Found {
    Kind kind = None;
    QMetaProperty property;
    QList<QMetaMethod> methods;
    std::optional<PCScriptGlobalUnit::Member> registered;
};

// Collects the overloads of a name, whatever their parameter counts; invoke() chooses among them.
// An invokable with default arguments has a separate meta-object entry for each shorter form, so
// calls that leave those arguments out find a match too.
QList<QMetaMethod> invokables(const QMetaObject* mo, const QString& name, Qt::CaseSensitivity cs) {
    QList<QMetaMethod> out;
    // QObject's own slots (deleteLater …) stay out of reach: a script must not free what C++ owns.
    for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        // The Method type excludes signals and slots, so a public slot is not callable from a
        // script unless it is registered with the global unit.
        if (m.methodType() == QMetaMethod::Method && m.access() == QMetaMethod::Public &&
            QString::fromLatin1(m.name()).compare(name, cs) == 0)
            out.append(m);
    }
    return out;
}

// Resolves a name in a fixed order: the global unit, then an exact-case match, then a match that
// ignores case. Within one pass a property wins over a method. With a property "Count" and a
// method "count", the name "count" gives the method, because the exact pass ends before case is
// ignored.
Found lookup(QObject* object, const QString& name) {
    Found f;
    const QMetaObject* mo = object->metaObject();
    // A registered member hides a Q_PROPERTY or Q_INVOKABLE of the same name, since the search
    // stops here.
    if (auto reg = PCScriptGlobalUnit::instance().FindMember(mo, name)) {
        f.kind = reg->kind == PCScriptGlobalUnit::MemberKind::IndexedProperty ? Indexed : Method;
        f.registered = std::move(reg);
        return f;
    }
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = 0; i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            if (QString::fromLatin1(p.name()).compare(name, cs) == 0) {
                f.kind = Property;
                f.property = p;
                return f;
            }
        }
        f.methods = invokables(mo, name, cs);
        if (!f.methods.isEmpty()) {
            f.kind = Method;
            return f;
        }
    }
    return f;
}

// Tells whether a double is a whole number within plus or minus `limit`, both ends included. NaN
// and the infinities are turned down first, so callers may cast a passing value to an integer wide
// enough for the limit.
bool isIntegral(double d, double limit) {
    return std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= limit;
}

} // namespace

// The C++ half of the object bridge. Every entry point is guarded: no exception may unwind
// through the engine's frames (the engine does not survive it).
class PCScriptBridge : public QObject {
    Q_OBJECT
public:
    // The script engine object is also the QObject parent, so the bridge is deleted by QObject's
    // destructor, after the JavaScript engine has been reset.
    explicit PCScriptBridge(PCScriptEngine* owner) : QObject(owner), owner_(owner) {}

    // The answer leaves through a captured variable because guard() returns a QJSValue. When the
    // object is gone the result stays None and a script error is pending.
    Q_INVOKABLE int kind(const QJSValue& raw, const QString& name) {
        int k = None;
        guard([&] {
            k = lookup(objectOf(raw), name).kind;
            return QJSValue();
        });
        return k;
    }

    Q_INVOKABLE QJSValue read(const QJSValue& raw, const QString& name) {
        return guard([&] {
            QObject* o = objectOf(raw);
            const Found f = lookup(o, name);
            // The proxy asked for the kind just before, but the member is looked up again here,
            // since nothing from that first answer is passed along.
            if (f.kind != Property)
                throw ScriptSideError(QStringLiteral("未知属性:") + name);
            return fromVariant(f.property.read(o));
        });
    }

    Q_INVOKABLE QJSValue write(const QJSValue& raw, const QString& name, const QJSValue& value) {
        return guard([&] {
            QObject* o = objectOf(raw);
            const Found f = lookup(o, name);
            if (f.kind != Property)
                throw ScriptSideError(QStringLiteral("未知属性:") + name);
            // Tested before the conversion so that a read-only property is reported as such and
            // not as a type mismatch.
            if (!f.property.isWritable())
                throw ScriptSideError(QStringLiteral("属性只读:") + name);
            QVariant v = toVariant(value);
            // A QVariant property takes the value as it is. An invalid variant also skips the
            // conversion: QMetaProperty::write then resets the property, or stores a
            // default-constructed value when it has no reset function.
            if (f.property.metaType() != QMetaType::fromType<QVariant>() && v.isValid() &&
                !v.convert(f.property.metaType()))
                throw ScriptSideError(QStringLiteral("属性值类型不符:") + name);
            if (!f.property.write(o, v))
                throw ScriptSideError(QStringLiteral("属性值类型不符:") + name);
            return QJSValue();
        });
    }

    Q_INVOKABLE QJSValue call(const QJSValue& raw, const QString& name, const QJSValue& args) {
        return guard([&] {
            QObject* o = objectOf(raw);
            const Found f = lookup(o, name);
            // `args` is the array built by unwrapAll in the JavaScript half, so proxies among the
            // arguments have already been replaced by their raw wrappers.
            const int n = args.property(QStringLiteral("length")).toInt();
            if (f.kind == Method && f.registered) {
                QList<PCVariant> list;
                for (int i = 0; i < n; ++i)
                    list.append(PCScriptEngine::toPCVariant(args.property(i)));
                // The dispatcher gets the registered name in upper case, not the script's
                // spelling, together with the name of the object's actual class.
                return fromResult(f.registered->call(o, QString::fromLatin1(o->metaObject()->className()),
                                                     f.registered->name.toUpper(), list));
            }
            if (f.kind != Method)
                throw ScriptSideError(QStringLiteral("未知方法:") + name);
            return invoke(o, f.methods, name, args, n);
        });
    }

    // Proxy keys reach the trap as strings, so the index is text even when the script writes a
    // number: Items[3] arrives as "3". For a registered member "Items" the dispatcher is called
    // with "ITEMS.GET" and that one argument.
    Q_INVOKABLE QJSValue indexGet(const QJSValue& raw, const QString& name, const QString& index) {
        return guard([&] {
            QObject* o = objectOf(raw);
            const Found f = lookup(o, name);
            if (f.kind != Indexed)
                throw ScriptSideError(QStringLiteral("未知属性:") + name);
            return fromResult(f.registered->call(o, QString::fromLatin1(o->metaObject()->className()),
                                                 f.registered->name.toUpper() + QStringLiteral(".GET"),
                                                 {PCVariant(index)}));
        });
    }

    Q_INVOKABLE QJSValue indexSet(const QJSValue& raw, const QString& name, const QString& index,
                                  const QJSValue& value) {
        return guard([&] {
            QObject* o = objectOf(raw);
            const Found f = lookup(o, name);
            if (f.kind != Indexed)
                throw ScriptSideError(QStringLiteral("未知属性:") + name);
            if (f.registered->readOnly)
                throw ScriptSideError(QStringLiteral("属性只读:") + name);
            // The dispatcher expects the index first and the new value second. Its result is
            // dropped, as an assignment in a script yields the assigned value anyway.
            f.registered->call(o, QString::fromLatin1(o->metaObject()->className()),
                               f.registered->name.toUpper() + QStringLiteral(".SET"),
                               {PCVariant(index), PCScriptEngine::toPCVariant(value)});
            return QJSValue();
        });
    }

    // Serves toString and valueOf of a proxy when the object has no such member itself. It does
    // not go through objectOf, so a released object gives an empty text instead of a script error.
    Q_INVOKABLE QString text(const QJSValue& raw) {
        QObject* o = raw.toQObject();
        return o ? QString::fromLatin1(o->metaObject()->className()) : QString();
    }

    QJSValue fromResult(const PCScriptResult& r) {
        return r.isObject ? owner_->wrap(r.object) : owner_->toScriptValue(r.value);
    }

    QJSValue fromVariant(const QVariant& v) {
        if (!v.isValid())
            return QJSValue(QJSValue::UndefinedValue);
        if (v.metaType() == QMetaType::fromType<std::nullptr_t>())
            return QJSValue(QJSValue::NullValue);
        // Objects must go through wrap() so that the script gets the proxy and not the engine's
        // bare wrapper; a null pointer becomes null there. Reading a derived pointer as QObject*
        // works because moc requires QObject to be the first base class.
        if (v.metaType().flags() & QMetaType::PointerToQObject)
            return owner_->wrap(*static_cast<QObject* const*>(v.constData()));
        if (v.metaType() == QMetaType::fromType<QJSValue>())
            return v.value<QJSValue>();
        return owner_->jsEngine()->toScriptValue(v);
    }

    // Used for Qt properties and invokables, which take QVariant types. Primitives and dates pass
    // through toPCVariant first, so the script number 3 arrives as an integer and not as a double.
    static QVariant toVariant(const QJSValue& v) {
        // Must come before the isObject test, which is true for QObject wrappers as well.
        if (v.isQObject())
            return QVariant::fromValue(v.toQObject());
        // Arrays and plain objects keep their structure as variant lists and maps; through
        // toPCVariant they would become text.
        if (v.isObject() && !v.isDate())
            return v.toVariant();
        return qv::toQVariant(PCScriptEngine::toPCVariant(v));
    }

private:
    // The engine's wrapper does not keep the C++ object alive: toQObject gives null once it has
    // been deleted. The exception thrown here must stay inside guard().
    QObject* objectOf(const QJSValue& raw) {
        QObject* o = raw.toQObject();
        if (!o)
            throw ScriptSideError(QStringLiteral("对象已释放"));
        return o;
    }

    // Calls a Q_INVOKABLE of the given name whose parameter count matches, converting each
    // argument to the parameter's type.
    QJSValue invoke(QObject* o, const QList<QMetaMethod>& candidates, const QString& name, const QJSValue& args,
                    int n) {
        // The parameter count alone decides and the first match wins; argument types do not choose
        // between overloads. With f(int) and f(QString), a call with one argument goes to
        // whichever the meta-object lists first.
        const QMetaMethod* m = nullptr;
        for (const QMetaMethod& c : candidates)
            if (c.parameterCount() == n) {
                m = &c;
                break;
            }
        if (!m)
            throw ScriptSideError(QStringLiteral("参数个数不符:") + name);
        // The holders are sized once and must not be reallocated, since argv keeps pointers into
        // them until the call is over. Slot 0 of argv is for the return value, so argument i sits
        // in slot i + 1; two arguments need three slots.
        std::vector<QVariant> holders(static_cast<size_t>(n));
        std::vector<void*> argv(static_cast<size_t>(n) + 1, nullptr);
        for (int i = 0; i < n; ++i) {
            const QMetaType t = m->parameterMetaType(i);
            const QJSValue a = args.property(static_cast<quint32>(i));
            QVariant& h = holders[static_cast<size_t>(i)];
            if (t == QMetaType::fromType<QJSValue>()) {
                // A QJSValue parameter receives the script value without conversion, so a method
                // can take functions or objects as they are.
                h = QVariant::fromValue(a);
            } else if (t == QMetaType::fromType<QVariant>()) {
                h = toVariant(a); // the parameter is the holder itself
                argv[static_cast<size_t>(i) + 1] = &h;
                continue;
            } else {
                h = toVariant(a);
                // null and undefined give the type's empty value (a null object, 0, "").
                if (!h.isValid() || h.metaType() == QMetaType::fromType<std::nullptr_t>())
                    h = QVariant(t);
                else if (!h.convert(t))
                    throw ScriptSideError(QStringLiteral("参数类型不符:") + name);
            }
            // The pointer is taken after the conversion, because convert() may replace the storage
            // inside the variant.
            argv[static_cast<size_t>(i) + 1] = h.data();
        }
        const QMetaType rt = m->returnMetaType();
        QVariant ret;
        // The called method assigns its result to an existing object, so a default-constructed
        // value of the return type must be ready in slot 0. A QVariant return type uses `ret`
        // itself as that object, and void leaves the slot null.
        if (rt.id() != QMetaType::Void && rt.isValid()) {
            if (rt != QMetaType::fromType<QVariant>())
                ret = QVariant(rt);
            argv[0] = rt == QMetaType::fromType<QVariant>() ? static_cast<void*>(&ret) : ret.data();
        }
        // This is a direct call on the current thread, with no queueing, so an exception from the
        // method travels up to guard(). The index is the absolute one that methodIndex() gives.
        QMetaObject::metacall(o, QMetaObject::InvokeMetaMethod, m->methodIndex(), argv.data());
        return fromVariant(ret);
    }

    // Runs the body and turns whatever it throws into a pending script error. The undefined value
    // returned after a failure is just a filler, as the engine raises the error when control is
    // back in the script.
    template <class F> QJSValue guard(F&& f) {
        try {
            return f();
        } catch (const ScriptSideError& e) {
            // This handler has to stand before the std::exception one. Errors of the bridge itself
            // become a TypeError and are not stored, so evaluate() reports them as a script error
            // and does not rethrow them.
            owner_->jsEngine()->throwError(QJSValue::TypeError, e.message());
        } catch (const std::exception& e) {
            raiseNative(qv::messageOf(e));
        } catch (...) {
            raiseNative(QStringLiteral("未知错误"));
        }
        return QJSValue();
    }

    // Call it from inside a catch block, as current_exception() is null elsewhere. The error
    // object is kept along with the exception because evaluate() recognises an uncaught native
    // error by the identity of that object. A later native error replaces the earlier pair.
    void raiseNative(const QString& message) {
        owner_->nativeError_ = std::current_exception();
        owner_->nativeErrorValue_ = owner_->jsEngine()->newErrorObject(QJSValue::GenericError, message);
        owner_->jsEngine()->throwError(owner_->nativeErrorValue_);
    }

    PCScriptEngine* owner_;
};

namespace {

// The engine ends the process when there is no application object; a program that forgot to make
// one gets an error it can report instead.
std::unique_ptr<QJSEngine> makeEngine() {
    if (!QCoreApplication::instance())
        throw Exception(QStringLiteral("脚本引擎不可用:程序没有创建应用程序对象"));
    return std::make_unique<QJSEngine>();
}

} // namespace

PCScriptEngine::PCScriptEngine(QObject* parent) : QObject(parent), js_(makeEngine()) {
    bridge_ = new PCScriptBridge(this);
    QJSEngine::setObjectOwnership(bridge_, QJSEngine::CppOwnership);
    // Evaluating the source yields the outer function; calling it with the bridge returns the
    // JavaScript `wrap`. The bridge is not set on the global object, so scripts cannot name it.
    QJSValue factory = js_->evaluate(QString::fromUtf8(kBridgeSource), kBridgeFile);
    wrap_ = factory.call({js_->newQObject(bridge_)});
    installGlobalUnit();
}

PCScriptEngine::~PCScriptEngine() {
    // The engine goes first: its wrappers refer to the bridge and to the scope objects.
    wrap_ = QJSValue();
    // Values that belong to the engine are released before the engine itself. The bridge is
    // deleted later still, as a child of this object.
    nativeErrorValue_ = QJSValue();
    js_.reset();
}

// Called by the constructor and before each run, so enumerations registered in between show up in
// the next run. An unchanged generation costs one comparison. Names from an earlier generation are
// not removed from the global object.
void PCScriptEngine::installGlobalUnit() {
    const quint64 generation = PCScriptGlobalUnit::instance().Generation();
    if (generation == unitGeneration_)
        return;
    unitGeneration_ = generation;
    QJSValue global = js_->globalObject();
    for (const auto& e : PCScriptGlobalUnit::instance().Enumerations()) {
        QJSValue type = js_->newObject();
        // A member's value is its position in the list. For an enumeration E with members A and B,
        // a script can write B or E.B and gets 1 for both. If two enumerations share a member
        // name, the plain name belongs to the one installed last.
        for (int i = 0; i < e.members.size(); ++i) {
            type.setProperty(e.members.at(i), i);
            global.setProperty(e.members.at(i), i);
        }
        global.setProperty(e.name, type);
    }
}

QJSValue PCScriptEngine::wrap(QObject* object) {
    if (!object)
        return QJSValue(QJSValue::NullValue);
    // Scripts never own the system's objects: without this the engine would take the ownership
    // of every object without parent and free it on garbage collection.
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    // The JavaScript half keeps a map from raw wrappers to proxies, so a wrapper it has seen
    // before gets its earlier proxy back.
    return wrap_.call({js_->newQObject(object)});
}

QStringList PCScriptEngine::Lines() const {
    // "\r\n" stands first in the pattern so that a Windows line break counts once: "a\r\nb" gives
    // two lines, not three.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text_.split(breaks);
}

QString PCScriptEngine::Line(int n) const {
    const QStringList lines = Lines();
    return n >= 1 && n <= lines.size() ? lines.at(n - 1) : QString();
}

// The object becomes a global of the engine and stays there across runs until the name is set
// again. A null object defines the name with the value null.
void PCScriptEngine::AddObject(const QString& name, QObject* object) {
    js_->globalObject().setProperty(name, wrap(object));
}

// Type names are compared without regard to case or surrounding blanks. An unassigned value
// becomes the type's zero or empty value; a type name not listed here, such as "Variant", passes
// the value through unchanged.
void PCScriptEngine::AddVariable(const QString& name, const QString& typeName, const PCVariant& value) {
    const QString t = typeName.trimmed().toUpper();
    static const QStringList texts = {"STRING", "ANSISTRING", "WIDESTRING", "UNICODESTRING", "CHAR", "WIDECHAR"};
    static const QStringList ints = {"INTEGER",  "INT64",   "CARDINAL", "BYTE",    "WORD",
                                     "SMALLINT", "LONGINT", "SHORTINT", "LONGWORD"};
    static const QStringList floats = {"DOUBLE", "EXTENDED", "SINGLE", "REAL", "CURRENCY"};
    static const QStringList dates = {"TDATETIME", "TDATE", "TTIME"};
    PCVariant v = value;
    const bool none = value.isUnassigned();
    if (texts.contains(t))
        v = PCVariant(none ? QString() : value.toString());
    else if (ints.contains(t))
        v = none ? PCVariant(0) : PCVariant(value.toInt64());
    else if (floats.contains(t))
        v = PCVariant(none ? 0.0 : value.toDouble());
    else if (t == QLatin1String("BOOLEAN"))
        v = PCVariant(none ? false : value.toBool());
    else if (dates.contains(t))
        v = PCVariant::dateTime(none ? 0.0 : value.toDateTime());
    // Brings small integers back to Int32. An "Integer" of 5 becomes Int64 through toInt64 and
    // then Int32 again, while 2147483648 stays Int64 and reaches the script as a double.
    if (v.type() == PCVariant::Type::Int64 && isIntegral(double(v.rawInt()), 2147483647.0))
        v = PCVariant(int(v.rawInt()));
    js_->globalObject().setProperty(name, toScriptValue(v));
}

// On refusal it also fills in the error message and position, so callers clear the old error
// before they call it and just return.
bool PCScriptEngine::languageSupported() {
    if (language_.compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0 ||
        language_.compare(QLatin1String("C++Script"), Qt::CaseInsensitive) == 0)
        return true;
    errorMsg_ = QStringLiteral("不支持的脚本语言:") + language_;
    errorPos_ = QStringLiteral("1:1");
    return false;
}

QString PCScriptEngine::scriptSource(const QString& text) const {
    if (language_.compare(QLatin1String("C++Script"), Qt::CaseInsensitive) == 0)
        return PCScriptCTranslator::Translate(text);
    return text;
}

bool PCScriptEngine::Compile() {
    errorMsg_.clear();
    errorPos_.clear();
    if (!languageSupported())
        return false;
    // The engine compiles a whole program before it runs any of it, so a program that begins by
    // throwing shows its syntax errors and runs nothing. The prefix stays on line 1.
    const QString prefix = QStringLiteral("throw 0;");
    QStringList stack;
    const QJSValue r = js_->evaluate(prefix + scriptSource(text_), QString(), 1, &stack);
    // The outermost frame is "%entry:" when the program started running, which here means that the
    // prefix threw. Another outermost frame means the text did not get past compilation.
    const bool compiled = stack.isEmpty() || stack.last().startsWith(QLatin1String("%entry:"));
    if (!compiled)
        setError(r, stack, int(prefix.size()));
    return compiled;
}

PCScriptEngine::Outcome PCScriptEngine::Execute() {
    errorMsg_.clear();
    errorPos_.clear();
    if (!languageSupported())
        return Outcome::CompileError;
    QJSValue result;
    return evaluate(scriptSource(text_), result);
}

PCScriptEngine::Outcome PCScriptEngine::Evaluate(const QString& expression, PCVariant& value) {
    errorMsg_.clear();
    errorPos_.clear();
    if (!languageSupported())
        return Outcome::CompileError;
    QJSValue result;
    const Outcome o = evaluate(scriptSource(expression), result);
    // The caller's `value` is written on success alone; after an error it keeps what it held.
    if (o == Outcome::Ok)
        value = toPCVariant(result);
    return o;
}

PCScriptEngine::Outcome PCScriptEngine::evaluate(const QString& source, QJSValue& result) {
    installGlobalUnit();
    // The previous run's native error is forgotten first, so it cannot be rethrown for a failure
    // of this run.
    nativeError_ = nullptr;
    nativeErrorValue_ = QJSValue();
    QStringList stack;
    result = js_->evaluate(source, QString(), 1, &stack);
    // The stack decides, not the result: a script may throw a plain value such as 5, which looks
    // the same as a normal result.
    if (stack.isEmpty())
        return Outcome::Ok;
    // A stored native error is not enough, because the script may have caught it. If it then
    // throws 'x', the result is not the stored error object and the failure is reported as an
    // ordinary script error. If it throws the caught error again, the original C++ exception is
    // raised.
    if (nativeError_ && result.strictlyEquals(nativeErrorValue_)) {
        std::exception_ptr e = nativeError_;
        // The members are cleared before the rethrow, as nothing below it runs; the local copy
        // keeps the exception alive.
        nativeError_ = nullptr;
        nativeErrorValue_ = QJSValue();
        std::rethrow_exception(e);
    }
    // A program that failed before running has no frame of its own ("%entry") on the stack.
    bool ran = false;
    for (const QString& frame : stack)
        ran = ran || frame.startsWith(QLatin1String("%entry:"));
    setError(result, stack, 0);
    return ran ? Outcome::RuntimeError : Outcome::CompileError;
}

void PCScriptEngine::setError(const QJSValue& error, const QStringList& stack, int columnShift) {
    errorMsg_ = error.toString();
    int line = 0, column = 0;
    // Frames read "function:line:column:file"; the first frame of the script itself (no file)
    // is where it failed — frames of the bridge or of eval code come before it.
    for (const QString& frame : stack) {
        const QStringList parts = frame.split(QLatin1Char(':'));
        if (parts.size() < 4 || !parts.mid(3).join(QLatin1Char(':')).isEmpty())
            continue;
        line = parts.at(1).toInt();
        column = parts.at(2).toInt();
        break;
    }
    // Without a usable frame the error's own line number serves. The column is then 0 and becomes
    // 1 below.
    if (line <= 0 && error.isError())
        line = error.property(QStringLiteral("lineNumber")).toInt();
    if (line == 1)
        column -= columnShift;
    // Both numbers are raised to at least 1, which also covers a column that the shift made
    // negative.
    errorPos_ = QStringLiteral("%1:%2").arg(qMax(line, 1)).arg(qMax(column, 1));
}

// The language and the objects and variables in the scope stay as they are.
void PCScriptEngine::Clear() {
    text_.clear();
    errorMsg_.clear();
    errorPos_.clear();
}

void PCScriptEngine::ErrorPosToLine(const QString& pos, int& line, int& column) {
    const QStringList parts = pos.split(QLatin1Char(':'));
    line = parts.value(0).trimmed().toInt();
    column = parts.value(1).trimmed().toInt();
}

PCVariant PCScriptEngine::toPCVariant(const QJSValue& v) {
    if (v.isUndefined())
        return PCVariant();
    if (v.isNull())
        return PCVariant::null();
    if (v.isBool())
        return PCVariant(v.toBool());
    if (v.isNumber()) {
        const double d = v.toNumber();
        if (isIntegral(d, 2147483647.0) && d >= -2147483648.0)
            return PCVariant(int(d));
        // Up to 2 to the power of 53 a double holds whole numbers exactly; larger ones stay
        // Double.
        if (isIntegral(d, 9007199254740992.0))
            return PCVariant(qint64(d));
        return PCVariant(d);
    }
    if (v.isString())
        return PCVariant(v.toString());
    if (v.isDate())
        return PCVariant::dateTime(qv::toSerial(v.toDateTime().toLocalTime()));
    if (v.isVariant())
        return variantToPC(v.toVariant());
    // What is left, such as arrays, plain objects and functions, becomes its JavaScript text: [1,
    // 2] gives "1,2".
    return PCVariant(v.toString());
}

// Not static like its counterpart, because making a script date needs the engine.
QJSValue PCScriptEngine::toScriptValue(const PCVariant& v) {
    using T = PCVariant::Type;
    switch (v.type()) {
    case T::Empty:
        return QJSValue(QJSValue::UndefinedValue);
    case T::Null:
        return QJSValue(QJSValue::NullValue);
    case T::Bool:
        return QJSValue(v.rawInt() != 0);
    case T::Int32:
        return QJSValue(int(v.rawInt()));
    case T::Int64:
        // Script numbers are doubles, so an integer beyond 2 to the power of 53 may be rounded
        // here.
        return QJSValue(double(v.rawInt()));
    case T::Double:
    case T::Currency:
        return QJSValue(v.toDouble());
    case T::DateTime:
        return js_->toScriptValue(qv::fromSerial(v.rawDouble()));
    case T::String:
        return QJSValue(v.rawString());
    }
    return QJSValue();
}

PCVariant PCScriptEngine::variantToPC(const QVariant& v) {
    // A script value inside is read as such; a date-time as the local time a script shows; an
    // integer that fits 32 bits as Int32, as script numbers are read. The rest as everywhere.
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        return toPCVariant(v.value<QJSValue>());
    if (v.typeId() == QMetaType::QDateTime)
        return PCVariant::dateTime(qv::toSerial(v.toDateTime().toLocalTime()));
    const PCVariant value = qv::fromQVariant(v);
    if (value.type() == PCVariant::Type::Int64 && value.rawInt() >= -2147483648LL && value.rawInt() <= 2147483647LL)
        return PCVariant(int(value.rawInt()));
    return value;
}

#include "PCScriptEngine.moc"
