/*
 * Checks the life of a PCScripts object: it takes its text from setScriptText or from a script
 * node, receives objects and variables, runs, and hands back a return value, a message and a
 * result. Script errors come out as PCScriptError with the faulty line in the text, while
 * exceptions thrown by called objects or dispatchers keep their own type. One test fills the
 * process-wide PCScriptGlobalUnit and must empty it again before it returns. The last test runs
 * separate objects on several threads at once.
 */
#include "core/script/PCScripts.h"
#include "core/base/PCException.h"
#include "core/base/PCValueList.h"
#include "core/base/PCXML.h"
#include "core/script/PCScriptGlobalUnit.h"

#include <QObject>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A script node read from its XML text; the document lives as long as the fixture.
struct Node {
    explicit Node(const QString& xml) : doc(std::make_unique<PCXML>(xml)) {}
    XMLNode operator()() const { return doc->DocumentElement(); }
    std::unique_ptr<PCXML> doc;
};

class Thrower : public QObject {
    Q_OBJECT
public:
    // Q_INVOKABLE puts raise into the meta-object, which is how a script can call it by name.
    // Since the class has Q_OBJECT inside a .cpp file, the .moc include at the end of the file is
    // required.
    Q_INVOKABLE void raise() const { throw PCException(3, "S.E", "Thrower", QStringLiteral("定义错误")); }
};

// Catches PCScriptError alone, so an exception of another type escapes and fails the calling test.
// The marker text is returned when nothing was thrown, which makes the comparison in the caller
// fail with a readable value.
QString errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const PCScriptError& e) {
        return e.message();
    }
    return QStringLiteral("<no PCScriptError>");
}

} // namespace

TEST(PCScripts, RunGivesTheReturnValueTheScriptLeft) {
    struct Case {
        const char* text;
        PCVariant::Type type;
        QString value;
    } cases[] = {
        {"var a = 1;", PCVariant::Type::Int32, "0"}, // untouched: the integer 0
        {"Script.ReturnValue = -1;", PCVariant::Type::Int32, "-1"},
        {"Script.ReturnValue = true;", PCVariant::Type::Bool, "True"},
        {"Script.ReturnValue = 'x' + 1;", PCVariant::Type::String, "x1"},
        {"Script.ReturnValue = Script.ReturnValue + 5;", PCVariant::Type::Int32, "5"},
    };
    for (const auto& c : cases) {
        // The braces matter: PCScripts s(QString()) would declare a function instead of creating
        // an object.
        PCScripts s{QString()};
        s.setScriptText(QString::fromUtf8(c.text));
        const PCVariant r = s.Run();
        EXPECT_EQ(r.type(), c.type) << c.text;
        EXPECT_EQ(r.toString(), c.value) << c.text;
        // Each run starts from a return value of 0 again. For the case that adds 5 to it, a value
        // carried over would give 10 here.
        EXPECT_EQ(s.Run().toString(), c.value) << "second run of " << c.text;
    }
}

TEST(PCScripts, ScriptSeesItselfAndAddedObjects) {
    PCScripts s{QString()};
    PCValueList values;
    values.SetValue(QStringLiteral("code"), QStringLiteral("Z01"));
    // Params and Script.Params are two different lists: this one is added from outside, the other
    // belongs to the script object and is filled through GetParams. Each holds one entry, hence
    // "count 1 1".
    s.AddObj(QStringLiteral("Params"), &values);
    s.AddVar(QStringLiteral("Limit"), QStringLiteral("Integer"), PCVariant(10));
    s.GetParams()->SetValue(QStringLiteral("EntityID"), QStringLiteral("7"));
    s.setScriptText(QStringLiteral("Script.Message = 'count ' + Params.Count + ' ' + Script.Params.Count;\n"
                                   "Script.Result = Limit * 2;\n"
                                   "Script.ReturnValue = Script.HasContent && Script.ObjectID > 0;"));
    EXPECT_EQ(s.Run().toString(), "True");
    EXPECT_EQ(s.getMessage(), "count 1 1");
    EXPECT_EQ(s.GetResult().toInt(), 20);
    // Evaluate works on the state the run left behind: Limit is still 10, and the message set by
    // the script can still be read.
    EXPECT_EQ(s.Evaluate(QStringLiteral("Limit + 1")).toInt(), 11);
    EXPECT_EQ(s.Evaluate(QStringLiteral("Script.Message")).toString(), "count 1 1");
}

TEST(PCScripts, LanguageComesFromSType) {
    struct Case {
        const char* stype;
        // The code is trimmed and its case ignored, so " J " and "c" are accepted. A full language
        // name is not a known code and falls back to JScript, even for "C++Script".
        const char* language;
    } cases[] = {
        {"C", "C++Script"},       {"c", "C++Script"},     {" J ", "JScript"},   {"", "JScript"},
        {"C++Script", "JScript"}, {"JScript", "JScript"}, {"B", "BasicScript"}, {"p", "PascalScript"},
    };
    for (const auto& c : cases) {
        Node node(QStringLiteral("<SCRIPT STYPE='%1'><CONTENT>var a;</CONTENT></SCRIPT>").arg(c.stype));
        PCScripts s(QStringLiteral("M.E.A"), node());
        EXPECT_EQ(s.GetLanguage(), c.language) << c.stype;
    }
    Node none(QStringLiteral("<SCRIPT><CONTENT>var a;</CONTENT></SCRIPT>"));
    EXPECT_EQ(PCScripts(QString(), none()).GetLanguage(), "JScript"); // no ERI: the node is not read
    EXPECT_EQ(PCScripts(QString(), none()).getScriptText(), "");
}

TEST(PCScripts, CScriptWithTypedDeclarationsRuns) {
    // CDATA lets the script hold quotes and line breaks as they are, and X shows that CONTENT need
    // not be the first child. add(2, 3) gives 5, and "n" + 5 joins to "n5".
    Node node(QStringLiteral("<SCRIPT STYPE='c'><X/><CONTENT><![CDATA[int add(int a, int b) {\n  return a + b;\n}\n"
                             "string s = \"n\";\nint i = add(2, 3);\nScript.ReturnValue = s + i;\n]]></CONTENT>"
                             "</SCRIPT>"));
    PCScripts s(QStringLiteral("M.E.A"), node());
    EXPECT_EQ(s.Run().toString(), "n5");
}

TEST(PCScripts, BasicAndPascalScriptsAreRefused) {
    for (const char* stype : {"B", "P"}) {
        Node node(QStringLiteral("<SCRIPT STYPE='%1'><CONTENT>begin\nend.</CONTENT></SCRIPT>").arg(stype));
        // Construction lies outside errorOf, so it has to succeed for these languages too; the
        // refusal comes at Run.
        PCScripts s(QStringLiteral("M.E.A"), node());
        const QString msg = errorOf([&] { s.Run(); });
        EXPECT_TRUE(msg.startsWith("脚本错误:")) << msg.toStdString();
        // The faulty line reported is the first one, "begin". The full text ends in \r\n here
        // because it came from a node; text given by setScriptText is repeated without an added
        // line break.
        EXPECT_TRUE(msg.contains("\r脚本内容:\rbegin全部脚本内容\n\rbegin\nend.\r\n")) << msg.toStdString();
    }
}

TEST(PCScripts, ErrorTextsCarryTheFaultyLine) {
    PCScripts s{QString()};
    const QString text = QStringLiteral("var a = 1;\r\nvar b = ;\r\nvar c = 3;");
    s.setScriptText(text);
    const QString run = errorOf([&] { s.Run(); });
    const QString head = QStringLiteral("脚本错误:");
    ASSERT_TRUE(run.startsWith(head)) << run.toStdString();
    const qsizetype at = run.indexOf(QStringLiteral("\r脚本内容:\r"));
    // The wording between the head and the marker comes from the script engine, so the test
    // requires that something stands there without fixing what it says.
    ASSERT_GT(at, head.size()); // the engine's message stands between
    EXPECT_EQ(run.mid(at), QStringLiteral("\r脚本内容:\rvar b = ;全部脚本内容\n\r") + text);
    const QString compile = errorOf([&] { s.Compile(); });
    // Compile reports the same engine message and line as Run but leaves out the full script that
    // Run appends.
    EXPECT_EQ(compile, run.left(at) + QStringLiteral("\r脚本内容:\rvar b = ;"));

    // A failure while running names its line the same way.
    s.setScriptText(QStringLiteral("var a = 1;\nnoSuchFunction();"));
    // The text parses, so the error appears when the second line is executed.
    EXPECT_TRUE(errorOf([&] { s.Run(); }).contains(QStringLiteral("\r脚本内容:\rnoSuchFunction();全部脚本内容")));
    // An expression handed to Evaluate is quoted as the faulty line itself, without the object's
    // script text behind it.
    EXPECT_TRUE(errorOf([&] { s.Evaluate(QStringLiteral("1 +")); }).endsWith(QStringLiteral("\r脚本内容:\r1 +")));
    s.setScriptText(QStringLiteral("var ok = 1;"));
    // After several failures the same object accepts new text and compiles it, so an error does
    // not make the object unusable.
    EXPECT_TRUE(s.Compile());
}

TEST(PCScripts, ErrorsOfObjectsPassUnchanged) {
    PCScripts s{QString()};
    Thrower t;
    s.AddObj(QStringLiteral("T"), &t);
    s.setScriptText(QStringLiteral("T.raise();"));
    // The original exception has to cross the script engine with its type, message and
    // RaisingClass intact, so it is caught here as PCException and not through errorOf.
    try {
        s.Run();
        FAIL();
    } catch (const PCException& e) {
        EXPECT_EQ(e.message(), "定义错误");
        EXPECT_EQ(e.RaisingClass, "Thrower");
    }
}

TEST(PCScripts, BlankContentRunsNothing) {
    // Of two CONTENT elements the later one counts. The first would raise a syntax error if it
    // were used, but the blank second one leaves nothing to run.
    Node node(QStringLiteral("<SCRIPT><CONTENT>var a = ;</CONTENT><CONTENT>  \n </CONTENT></SCRIPT>"));
    PCScripts s(QStringLiteral("M.E.A"), node());
    EXPECT_FALSE(s.GetHasContent());
    const PCVariant r = s.Run();
    EXPECT_EQ(r.type(), PCVariant::Type::Int32);
    EXPECT_EQ(r.toInt(), 0);
    PCScripts empty{QString()};
    EXPECT_FALSE(empty.GetHasContent());
    EXPECT_EQ(empty.Run().toInt(), 0);
}

// What the script type register does with the global unit, shown with the value list: its
// indexed property Values and a method of the script object reach one dispatcher.
TEST(PCScripts, IndexedPropertiesReachTheDispatcher) {
    QStringList names;
    // The lambda refers to the local list names, so the registrations made with it must not be
    // used after this test returns.
    auto dispatch = [&](QObject* object, const QString& cls, const QString& name, const QList<PCVariant>& args) {
        names << cls + QLatin1Char('/') + name;
        // Access to an indexed property arrives as the upper-case property name with .GET or .SET.
        // The index is the first argument, and for .SET the new value is the second.
        if (cls == "PCValueList" && name == "VALUES.GET")
            return PCVariant(static_cast<PCValueList*>(object)->GetPropValue(args.at(0).toString()));
        if (cls == "PCValueList" && name == "VALUES.SET") {
            static_cast<PCValueList*>(object)->SetValue(args.at(0).toString(), args.at(1).toString());
            return PCVariant();
        }
        if (cls == "PCScripts" && name.trimmed().toUpper() == "SETMESSAGE") {
            static_cast<PCScripts*>(object)->setMessage(args.at(0).toString());
            return PCVariant();
        }
        throw Exception(QStringLiteral("错误方法名称") + name);
    };
    PCScripts s{QString()}; // made before the registrations: it catches up when it runs
    auto& unit = PCScriptGlobalUnit::instance();
    // The unit is a process-wide singleton, so entries registered by an earlier test would
    // otherwise still be there.
    unit.ClearForTests();
    // Enum names become numbers in order from 0, so wfsFinish is 4 and 'Z' + wfsFinish gives "Z4".
    unit.AddEnum(QStringLiteral("QVWorkflowStatus"), {"wfsNone", "wfsRun", "wfsStop", "wfsTerminate", "wfsFinish"});
    unit.AddClass(QStringLiteral("PCValueList"), QStringLiteral("TComponent"));
    unit.AddIndexProperty(QStringLiteral("PCValueList"), QStringLiteral("Values"), QStringLiteral("String"),
                          QStringLiteral("String"), dispatch);
    unit.AddClass(QStringLiteral("PCScripts"), QStringLiteral("TComponent"));
    unit.AddMethod(QStringLiteral("PCScripts"), QStringLiteral("procedure SetMessage(asMessage:String)"), dispatch);
    unit.AddMethod(QStringLiteral("PCScripts"), QStringLiteral("function  Nothing():String"), dispatch);

    s.setScriptText(QStringLiteral("Script.Params.Values['code'] = 'Z' + wfsFinish;\n"
                                   "Script.setmessage(Script.Params.Values['CODE']);\n"
                                   "Script.ReturnValue = Script.Params.Count;"));
    // The script writes 'code' and reads 'CODE'. Both reach the same entry, so the list still
    // counts one.
    EXPECT_EQ(s.Run().toInt(), 1);
    EXPECT_EQ(s.GetParams()->GetPropValue(QStringLiteral("CODE")), "Z4");
    EXPECT_EQ(s.getMessage(), "Z4");
    // The order follows the script: the write, then the read that is evaluated as an argument,
    // then the method call. The script's setmessage arrives as SETMESSAGE, and Params.Count does
    // not pass through the dispatcher.
    EXPECT_EQ(names, QStringList({"PCValueList/VALUES.SET", "PCValueList/VALUES.GET", "PCScripts/SETMESSAGE"}));
    // An error of the dispatcher reaches the caller unchanged.
    s.setScriptText(QStringLiteral("Script.Nothing();"));
    try {
        s.Run();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "错误方法名称NOTHING");
    }
    // Must be reached on every path, because the registered dispatcher refers to locals of this
    // test. That is why the missing error above is recorded with ADD_FAILURE, which goes on, and
    // not with FAIL, which would return.
    unit.ClearForTests();
}

// One engine per script object and thread: scripts run at once on several threads.
TEST(PCScripts, ScriptsRunOnSeveralThreadsAtOnce) {
    // Atomic because four threads increment it at the same time.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    // t is captured by value, since the loop changes it while the threads are already running.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &good] {
            for (int i = 0; i < 5; ++i) {
                PCScripts s{QString()};
                // Each run gets its own n, from 0 to 304, so a value seen from another thread's
                // engine would spoil the sum.
                s.AddVar(QStringLiteral("n"), QStringLiteral("Integer"), PCVariant(t * 100 + i));
                s.setScriptText(QStringLiteral("var sum = 0; for (var k = 0; k < 1000; k++) sum += k;\n"
                                               "Script.ReturnValue = n + sum;"));
                // The numbers 0 to 999 add up to 499500. For t = 2 and i = 3 the script must
                // return 203 + 499500 = 499703.
                if (s.Run().toInt() == t * 100 + i + 499500)
                    ++good;
            }
        });
    // The join has to come before good is read, and destroying a thread that is still joinable
    // would terminate the program.
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(good.load(), 20);
}

#include "PCScriptsTest.moc"
