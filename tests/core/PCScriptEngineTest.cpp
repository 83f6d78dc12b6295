/*
 * Checks PCScriptEngine, which runs JavaScript and a C-like language against Qt objects of the
 * host. Objects and variables are added by name; a script is then set with SetLines and run with
 * Execute or checked with Compile, while Evaluate takes a single expression. Results come back as
 * an outcome plus error text and position, except for an Exception thrown by a host object, which
 * passes through to the caller. Further tests cover members registered in PCScriptGlobalUnit, the
 * C translator, and objects deleted while a script still refers to them.
 */
#include "core/script/PCScriptEngine.h"
#include "core/script/PCScriptCTranslator.h"
#include "core/script/PCScriptGlobalUnit.h"
#include "platform/Exception.h"
#include "tests/TestApplication.h"

#include <QObject>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace {

class Sample : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(int Count READ count)
    Q_PROPERTY(QVariant Value READ value WRITE setValue)
    Q_PROPERTY(QObject* Child READ child)
public:
    QString m_name = QStringLiteral("first");
    // The way results leave a script: tests assign to S.Value and then read this field from C++.
    QVariant m_value;
    // Not owned; the object it points to must outlive the scripts that read Child.
    QObject* m_child = nullptr;
    QString name() const { return m_name; }
    void setName(const QString& n) { m_name = n; }
    int count() const { return 3; }
    QVariant value() const { return m_value; }
    void setValue(const QVariant& v) { m_value = v; }
    QObject* child() const { return m_child; }
    Q_INVOKABLE QString greet(const QString& who, int times) const { return QString(who).repeated(times); }
    // Throws a C++ exception out of a call made by a script, which the engine has to carry across
    // the script code.
    Q_INVOKABLE void fail(const QString& why) const { throw Exception(why); }
    Q_INVOKABLE QString nameOf(QObject* o) const { return o ? o->property("Name").toString() : QStringLiteral("null"); }
};

// Reports a failed evaluation but still returns, since an ASSERT cannot be used in a function with
// a result; the caller then compares an empty value. An Exception from a host object is not caught
// here.
PCVariant run(PCScriptEngine& e, const QString& expr) {
    PCVariant v;
    EXPECT_EQ(e.Evaluate(expr, v), PCScriptEngine::Outcome::Ok) << e.ErrorMsg().toStdString();
    return v;
}

} // namespace

TEST(PCScriptEngine, ObjectsShowPublishedPropertiesAndInvokables) {
    Sample s, child;
    child.m_name = QStringLiteral("kid");
    s.m_child = &child;
    PCScriptEngine e;
    e.AddObject(QStringLiteral("S"), &s);
    EXPECT_EQ(run(e, "S.Name").toString(), "first");
    EXPECT_EQ(run(e, "S.name").toString(), "first"); // members are found in any case
    EXPECT_EQ(run(e, "S.Count + 1").toInt(), 4);
    EXPECT_EQ(run(e, "S.Child.Name").toString(), "kid");
    EXPECT_EQ(run(e, "S.greet('ab', 2)").toString(), "abab");
    EXPECT_EQ(run(e, "S.nameOf(S.Child)").toString(), "kid");
    EXPECT_EQ(run(e, "S.nameOf(null)").toString(), "null");
    // A script null arrives as an empty text for a string parameter and as a null pointer for an
    // object parameter.
    EXPECT_EQ(run(e, "S.greet(null, 2)").toString(), "");
    // Reading the property twice must give the same script object, or identity comparisons in
    // scripts would fail.
    EXPECT_EQ(run(e, "S.Child === S.Child").toBool(), true);
    run(e, "S.Name = 'changed'");
    EXPECT_EQ(s.m_name, "changed");
    // deleteLater is a slot of QObject and so part of its meta-object, yet scripts must not see
    // it: they could otherwise delete objects that the host owns.
    EXPECT_EQ(run(e, "typeof S.deleteLater").toString(), "undefined");
    // Reading an unknown member gives undefined, whereas writing one is a runtime error, as
    // ErrorsCarryTheirPosition shows.
    EXPECT_EQ(run(e, "S.Missing === undefined").toBool(), true);
}

TEST(PCScriptEngine, ValuesCrossTheBoundary) {
    Sample s;
    PCScriptEngine e;
    e.AddObject(QStringLiteral("S"), &s);
    // 3000000000 is above the 32-bit limit of 2147483647 and therefore arrives as Int64. null and
    // undefined stay distinct as Null and Empty. JavaScript counts months from 0, so month 2 in
    // the Date is March.
    struct Case {
        const char* script;
        PCVariant::Type type;
        QString text;
    } cases[] = {
        {"S.Value = 5", PCVariant::Type::Int32, "5"},
        {"S.Value = 2.5", PCVariant::Type::Double, "2.5"},
        {"S.Value = 'x'", PCVariant::Type::String, "x"},
        {"S.Value = true", PCVariant::Type::Bool, "True"},
        {"S.Value = null", PCVariant::Type::Null, ""},
        {"S.Value = undefined", PCVariant::Type::Empty, ""},
        {"S.Value = 3000000000", PCVariant::Type::Int64, "3000000000"},
        {"S.Value = new Date(2024, 2, 5, 9, 7, 30)", PCVariant::Type::DateTime, "2024-03-05 09:07:30"},
    };
    for (const auto& c : cases) {
        run(e, QString::fromUtf8(c.script));
        const PCVariant v = PCScriptEngine::variantToPC(s.m_value);
        EXPECT_EQ(v.type(), c.type) << c.script;
        EXPECT_EQ(v.toString(), c.text) << c.script;
    }
    // The declared type converts the value on its way in: "12" as Integer is a number, so n + 1 is
    // 13, while 7 as String is text, so t + 1 is "71".
    e.AddVariable(QStringLiteral("n"), QStringLiteral("Integer"), PCVariant("12"));
    e.AddVariable(QStringLiteral("t"), QStringLiteral("String"), PCVariant(7));
    // A date is a count of days from 1899-12-30 with the time as a fraction: 45356 is 2024-03-05
    // and .5 is noon.
    e.AddVariable(QStringLiteral("d"), QStringLiteral("TDateTime"), PCVariant::dateTime(45356.5));
    EXPECT_EQ(run(e, "n + 1").toInt(), 13);
    EXPECT_EQ(run(e, "t + 1").toString(), "71");
    EXPECT_EQ(run(e, "d.getHours()").toInt(), 12);
    EXPECT_EQ(run(e, "d").toString(), "2024-03-05 12:00:00");
}

TEST(PCScriptEngine, ErrorsCarryTheirPosition) {
    struct Case {
        const char* script;
        PCScriptEngine::Outcome outcome;
        int line;
    } cases[] = {
        {"var a = 1;\nvar b = 2;\nfoo bar;\n", PCScriptEngine::Outcome::CompileError, 3},
        {"var a = 1;\r\nvar b = 2;\r\nundefinedFn();\r\n", PCScriptEngine::Outcome::RuntimeError, 3},
        {"var a = 1;\nfunction f() {\n  throw 'no';\n}\nf();", PCScriptEngine::Outcome::RuntimeError, 3},
        {"x = (;", PCScriptEngine::Outcome::CompileError, 1},
        {"var s = S;\n\nS.Missing = 1;", PCScriptEngine::Outcome::RuntimeError, 3},
        {"var s = S;\n\nS.Count = 1;", PCScriptEngine::Outcome::RuntimeError, 3},
    };
    Sample s;
    for (const auto& c : cases) {
        // A new engine for each case keeps variables and error state of one script out of the
        // next.
        PCScriptEngine e;
        e.AddObject(QStringLiteral("S"), &s);
        e.SetLines(QString::fromUtf8(c.script));
        EXPECT_EQ(e.Execute(), c.outcome) << c.script;
        int line = 0, col = 0;
        // ErrorPos() is text of the form "line:column", both counted from 1; this splits it.
        PCScriptEngine::ErrorPosToLine(e.ErrorPos(), line, col);
        EXPECT_EQ(line, c.line) << c.script << " " << e.ErrorMsg().toStdString();
        EXPECT_GE(col, 1);
        EXPECT_FALSE(e.ErrorMsg().isEmpty());
    }
}

TEST(PCScriptEngine, CompileChecksWithoutRunning) {
    Sample s;
    PCScriptEngine e;
    e.AddObject(QStringLiteral("S"), &s);
    e.SetLines(QStringLiteral("S.Name = 'ran';"));
    EXPECT_TRUE(e.Compile());
    EXPECT_EQ(s.m_name, "first");
    // The first line is valid by itself, so a check that ran statements up to the error would
    // change the name.
    e.SetLines(QStringLiteral("S.Name = 'ran';\nif ("));
    EXPECT_FALSE(e.Compile());
    EXPECT_EQ(s.m_name, "first");
    EXPECT_TRUE(e.ErrorPos().startsWith("2:")) << e.ErrorPos().toStdString();
    e.SetLines(QStringLiteral("x = (;"));
    EXPECT_FALSE(e.Compile());
    // Column 6 is the semicolon in "x = (;", the first character that cannot follow.
    EXPECT_EQ(e.ErrorPos(), "1:6");
}

TEST(PCScriptEngine, ExceptionsOfObjectsReachTheCallerUnchanged) {
    Sample s;
    PCScriptEngine e;
    e.AddObject(QStringLiteral("S"), &s);
    e.SetLines(QStringLiteral("var a = 1;\nS.fail('broken');"));
    // The host's exception must leave Execute as itself, with its message untouched, and not as a
    // RuntimeError outcome. If Execute returns normally, FAIL ends the test.
    try {
        e.Execute();
        FAIL() << "no exception";
    } catch (const Exception& ex) {
        EXPECT_EQ(ex.message(), "broken");
    }
    // A script that catches the error goes on, and the engine stays usable.
    e.SetLines(QStringLiteral("var r; try { S.fail('x'); } catch (err) { r = err.message; } S.Value = r;"));
    EXPECT_EQ(e.Execute(), PCScriptEngine::Outcome::Ok);
    EXPECT_EQ(s.m_value.toString(), "x");
    PCVariant ignored;
    // Repeated so that state left behind by a failed call would pile up and show in the plain
    // evaluation that follows.
    for (int i = 0; i < 50; ++i)
        EXPECT_THROW(e.Evaluate(QStringLiteral("S.fail('again')"), ignored), Exception);
    EXPECT_EQ(run(e, "1 + 2").toInt(), 3);
}

TEST(PCScriptEngine, RegisteredMembersGoThroughTheDispatcher) {
    // One record per dispatcher call, so the test can check which class and method names reach the
    // host and in what order.
    struct Call {
        QString cls, method;
        QList<PCVariant> args;
    };
    QList<Call> calls;
    QHash<QString, QString> store;
    Sample other;
    other.m_name = QStringLiteral("second");
    // Member names arrive in upper case whatever the script wrote. An indexed property comes as
    // two methods, VALUES.GET with the key and VALUES.SET with key and value. The lambda holds
    // references to locals of this test, so it must not be called after the test ends.
    auto dispatcher = [&](QObject*, const QString& cls, const QString& method,
                          const QList<PCVariant>& args) -> PCScriptResult {
        calls.append({cls, method, args});
        // The cast picks the object form of PCScriptResult for the null pointer, so the script
        // sees null and not an empty value.
        if (method == "OTHER")
            return args.value(0).toBool() ? PCScriptResult(&other) : PCScriptResult(static_cast<QObject*>(nullptr));
        if (method == "VALUES.GET")
            return PCVariant(store.value(args.value(0).toString()));
        if (method == "VALUES.SET")
            store.insert(args.value(0).toString(), args.value(1).toString());
        if (method == "SHOUT")
            return PCVariant(args.value(0).toString().toUpper());
        if (method == "FAIL")
            throw Exception(QStringLiteral("错误方法名称") + method);
        return PCVariant();
    };
    auto& unit = PCScriptGlobalUnit::instance();
    // The registry is shared by the whole process, so entries from other tests are dropped before
    // this one adds its own.
    unit.ClearForTests();
    // The ancestor is given by name and is separate from the C++ base class, which is QObject. It
    // is what makes Shout, registered for TComponent, callable on a Sample.
    unit.AddClass(QStringLiteral("Sample"), QStringLiteral("TComponent"));
    unit.AddIndexProperty(QStringLiteral("Sample"), QStringLiteral("Values"), QStringLiteral("String"),
                          QStringLiteral("String"), dispatcher);
    unit.AddMethod(QStringLiteral("TComponent"), QStringLiteral("function  Shout(s : String):String"), dispatcher);
    unit.AddMethod(QStringLiteral("Sample"), QStringLiteral("procedure Fail()"), dispatcher);
    unit.AddMethod(QStringLiteral("Sample"), QStringLiteral("function  Other(b : Boolean):Sample"), dispatcher);
    // The names are numbered by position from 0: esUsing is 1 and esExecuted is 2, which gives the
    // sum of 3 below. Each is reachable on its own and through the enum name.
    unit.AddEnum(QStringLiteral("PCEntityStatus"), {"esUnKnow", "esUsing", "esExecuted"});

    Sample s;
    PCScriptEngine e;
    e.AddObject(QStringLiteral("S"), &s);
    run(e, "S.Values['a'] = 'one'; S.Values['b'] = 2;");
    EXPECT_EQ(run(e, "S.Values['a'] + S.Values['b']").toString(), "one2");
    EXPECT_EQ(run(e, "S.shout('hi')").toString(), "HI"); // inherited from the registered ancestor, any case
    EXPECT_EQ(run(e, "esExecuted + PCEntityStatus.esUsing").toInt(), 3);
    // an object answer reaches the script as the object, none as null
    EXPECT_EQ(run(e, "S.Other(true).Name + ' ' + (S.Other(false) === null)").toString(), "second true");
    ASSERT_GE(calls.size(), 4);
    // Removing the OTHER calls makes SHOUT the last entry, so the checks below do not depend on
    // how often Other was called.
    calls.removeIf([](const Call& c) { return c.method == "OTHER"; });
    EXPECT_EQ(calls[0].cls, "Sample");
    EXPECT_EQ(calls[0].method, "VALUES.SET");
    EXPECT_EQ(calls[0].args.size(), 2);
    EXPECT_EQ(calls.last().method, "SHOUT");
    PCVariant ignored;
    EXPECT_THROW(e.Evaluate(QStringLiteral("S.Fail()"), ignored), Exception);
    // Drops the registered dispatchers while the locals they refer to still exist.
    unit.ClearForTests();
}

TEST(PCScriptEngine, NoFileNetworkOrHostAccess) {
    PCScriptEngine e;
    // typeof yields "undefined" for a name that was never declared instead of raising an error, so
    // each name can be probed by evaluation.
    for (const char* name : {"XMLHttpRequest", "Qt", "print", "console", "gc", "require", "fetch", "QJSEngine"})
        EXPECT_EQ(run(e, QStringLiteral("typeof ") + name).toString(), "undefined") << name;
    e.SetLines(QStringLiteral("import('/etc/hostname');"));
    EXPECT_NE(e.Execute(), PCScriptEngine::Outcome::Ok);
    e.SetLines(QStringLiteral("import x from '/etc/hostname';"));
    // A static import is only valid in a module, so it already fails to compile as a script. For
    // the import() calls the test leaves open which kind of failure occurs.
    EXPECT_EQ(e.Execute(), PCScriptEngine::Outcome::CompileError);
    // The import exists only as a string until eval runs it, so it is not visible as a call in the
    // script's own text.
    e.SetLines(QStringLiteral("eval(\"import('/etc/hostname')\");"));
    EXPECT_NE(e.Execute(), PCScriptEngine::Outcome::Ok);
}

// An unknown language is refused when the script is compiled or run, not by SetLanguage. The error
// names the language and points at 1:1, because no part of the text has been read as code.
TEST(PCScriptEngine, LanguagesOtherThanJScriptAndCAreRefused) {
    for (const char* lang : {"PascalScript", "BasicScript"}) {
        PCScriptEngine e;
        e.SetLanguage(QString::fromUtf8(lang));
        e.SetLines(QStringLiteral("begin end."));
        EXPECT_EQ(e.Execute(), PCScriptEngine::Outcome::CompileError);
        EXPECT_TRUE(e.ErrorMsg().contains(lang));
        EXPECT_EQ(e.ErrorPos(), "1:1");
        EXPECT_FALSE(e.Compile());
    }
}

// Types are dropped or turned into var, but line breaks stay where they were, as in "int\nk = 1;",
// so error positions still fit the C source. Text inside strings and comments is not touched.
// "return x;" also consists of two words in a row, yet must not be taken for a declaration. A
// catch without a parameter gets one.
TEST(PCScriptCTranslator, TypedDeclarationsBecomeJavaScript) {
    struct Case {
        const char* c;
        const char* js;
    } cases[] = {
        {"int i = 0;", "var i = 0;"},
        {"string s = \"int x = 1;\"; // int y = 2;", "var s = \"int x = 1;\"; // int y = 2;"},
        {"int f(int a, string b) { return a; }", "function f(a, b) { return a; }"},
        {"void main() { double d; }", "function main() { var d; }"},
        {"void p(void) {}", "function p() {}"},
        {"for (int i = 0; i < 3; i++) {}", "for (var i = 0; i < 3; i++) {}"},
        {"TStringList* sl = new TStringList;", "var sl = new TStringList;"},
        {"unsigned int u = 1, v;", "var u = 1, v;"},
        {"return x;", "return x;"},
        {"x = 1; y = x;", "x = 1; y = x;"},
        {"int f(int a,\n      int b) {\n}", "function f(a,\n      b) {\n}"},
        {"int\nk = 1;", "var \nk = 1;"},
        {"if (a) { int z = 1; } else { z = 2; }", "if (a) { var z = 1; } else { z = 2; }"},
        {"/* int q; */ Script.ReturnValue = 1;", "/* int q; */ Script.ReturnValue = 1;"},
        {"try { f(); } catch { g(); }", "try { f(); } catch (__error) { g(); }"},
        {"try { f(); } catch (e) { g(); }", "try { f(); } catch (e) { g(); }"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PCScriptCTranslator::Translate(QString::fromUtf8(c.c)), QString::fromUtf8(c.js)) << c.c;
}

TEST(PCScriptEngine, CScriptRuns) {
    Sample s;
    PCScriptEngine e;
    e.SetLanguage(QStringLiteral("C++Script"));
    e.AddObject(QStringLiteral("S"), &s);
    // The loop adds twice(0), twice(1) and twice(2), that is 0 + 2 + 4 = 6, and t collects the
    // digits 012, hence "012:6".
    e.SetLines(QStringLiteral("int twice(int a) {\n  return a * 2;\n}\n{\n  int i = 0;\n  string t = \"\";\n"
                              "  for (int k = 0; k < 3; k++) { i = i + twice(k); t = t + k; }\n"
                              "  S.Value = t + \":\" + i;\n}\n"));
    EXPECT_EQ(e.Execute(), PCScriptEngine::Outcome::Ok) << e.ErrorMsg().toStdString();
    EXPECT_EQ(s.m_value.toString(), "012:6");
    e.SetLines(QStringLiteral("int i = 0;\nint j = ;\n"));
    EXPECT_EQ(e.Execute(), PCScriptEngine::Outcome::CompileError);
    EXPECT_TRUE(e.ErrorPos().startsWith("2:"));
}

TEST(PCScriptEngine, AFreedObjectIsAScriptError) {
    auto s = std::make_unique<Sample>();
    PCScriptEngine e;
    e.AddObject(QStringLiteral("S"), s.get());
    // keep is a global of the engine and lives on after this Execute, so the next script still
    // reaches the object through it.
    e.SetLines(QStringLiteral("var keep = S;"));
    EXPECT_EQ(e.Execute(), PCScriptEngine::Outcome::Ok);
    // Deletes the object while the script variable still refers to it. From here each access has
    // to be noticed by the engine and end in a script error, not in a read of freed memory.
    s.reset();
    e.SetLines(QStringLiteral("var x = 1;\nkeep.Name = 'x';"));
    EXPECT_EQ(e.Execute(), PCScriptEngine::Outcome::RuntimeError);
    EXPECT_EQ(e.ErrorPos(), "2:1");
    PCVariant v;
    // Reading through Evaluate must be refused in the same way as the assignment above.
    EXPECT_EQ(e.Evaluate(QStringLiteral("keep.Count"), v), PCScriptEngine::Outcome::RuntimeError);
    EXPECT_TRUE(e.ErrorMsg().contains(QStringLiteral("对象已释放"))) << e.ErrorMsg().toStdString();
}

#include "PCScriptEngineTest.moc"
