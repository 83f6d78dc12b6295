/*
 * Checks the link between scripts and C++ objects. Creating a register makes enumerations, classes
 * and members known to the shared PCScriptGlobalUnit and fixes the process-wide date forms, so
 * each test that runs scripts creates one first. Scripts then reach values, messages and data set
 * parameters by name, and the tests compare what the script returns with the state of the C++
 * objects. MethodCall is also called directly to show which pairs of class and method it refuses.
 */
#include "core/script/QVPCBaseScripTypeRegister.h"
#include "core/base/PCValueList.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/script/PCScriptGlobalUnit.h"
#include "core/script/PCScripts.h"
#include "core/tools/PCTools.h"
#include "platform/Exception.h"
#include "platform/QVDateTime.h"
#include "tests/TestApplication.h"
#include "tests/TestErrors.h"
#include "tests/core/TestDefinitionProvider.h"

#include <gtest/gtest.h>

namespace {

// A value list of another class: the register serves exact classes only.
class DerivedValues : public PCValueList {
    Q_OBJECT
};

// Replaces the script text and runs it; the result is what the script assigned to
// Script.ReturnValue. Parameters and messages stay in s between runs, and several tests rely on
// that.
PCVariant run(PCScripts& s, const QString& text) {
    s.setScriptText(text);
    return s.Run();
}

} // namespace

TEST(QVPCBaseScripTypeRegister, FixesTheProcessDateForms) {
    QVPCBaseScripTypeRegister reg;
    const double serial = qv::toSerial(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 30)));
    EXPECT_EQ(qv::dateToStr(serial), "2024-03-05");
    EXPECT_EQ(qv::timeToStr(serial), "09:07:30");
    EXPECT_EQ(qv::dateSeparator(), QLatin1Char('-'));
    EXPECT_DOUBLE_EQ(PCTools::ConvertDate(" 2024-3-5 "), qv::toSerial(QDate(2024, 3, 5)));
    // The tolerance is in days: 1e-9 of a day is under 0.1 milliseconds, enough to absorb rounding
    // in the time fraction.
    EXPECT_NEAR(PCTools::ConvertDate("2024/03/05 09:07:30"), serial, 1e-9);
}

TEST(QVPCBaseScripTypeRegister, EnumerationsAndClassesAreRegistered) {
    QVPCBaseScripTypeRegister reg;
    auto& unit = PCScriptGlobalUnit::instance();
    const struct {
        const char* cls;
        const char* ancestor;
    } classes[] = {{"TClientDataSet", "TDataSet"}, {"PCStringList", "TStringList"},   {"PCValueList", "TComponent"},
                   {"PCScripts", "TComponent"},    {"PCDataSetParams", "TComponent"}, {"PCDataSet", "TComponent"},
                   {"PCCommand", "TComponent"},    {"PCResult", "TComponent"},        {"PCLoginSession", "TComponent"}};
    for (const auto& c : classes) {
        EXPECT_TRUE(unit.HasClass(c.cls)) << c.cls;
        EXPECT_EQ(unit.AncestorOf(c.cls), c.ancestor) << c.cls;
    }
    // The lookup ignores case, while the declaration keeps its registered spelling, including the
    // double blank.
    const auto getMessage = unit.FindMember(&PCScripts::staticMetaObject, QStringLiteral("getmessage"));
    ASSERT_TRUE(getMessage);
    EXPECT_EQ(getMessage->declaration, "function  GetMessage():String");

    PCScripts s(QString{});
    EXPECT_EQ(run(s, "Script.ReturnValue = esAudit;").toInt(), 7);
    // An enumeration value can be written bare or after its type name, and values of different
    // enumerations add up as plain integers.
    EXPECT_EQ(run(s, "Script.ReturnValue = PCEntityStatus.esUnKnow;").toInt(), 0);
    EXPECT_EQ(run(s, "Script.ReturnValue = QVWorkflowStatus.wfsFinish;").toInt(), 4);
    EXPECT_EQ(run(s, "Script.ReturnValue = wfsStop + esStopedLock;").toInt(), 2 + 5);
}

TEST(QVPCBaseScripTypeRegister, ScriptsReachValuesAndMessages) {
    QVPCBaseScripTypeRegister reg;
    PCScripts s(QString{});
    run(s, "Script.Params.Values['x'] = 'abc'; Script.Params.Values[' Y '] = 12;");
    // Names are trimmed and upper-cased on the way in, so 'x' is found as X and ' Y ' as Y.
    EXPECT_EQ(s.GetParams()->GetPropValue("X"), "abc"); // stored as the value list stores names
    EXPECT_EQ(s.GetParams()->GetPropValue("Y"), "12");  // every argument is a text
    // A missing name reads as an empty text, so the sum is just 'abc' and no error is raised.
    EXPECT_EQ(run(s, "Script.ReturnValue = Script.Params.Values['X'] + Script.Params.Values['missing'];").toString(),
              "abc");

    run(s, "Script.setmessage('refused');");
    EXPECT_EQ(s.getMessage(), "refused");
    EXPECT_EQ(run(s, "Script.ReturnValue = Script.GetMessage();").toString(), "refused");
    EXPECT_EQ(run(s, "Script.ReturnValue = Script.Replace('a-b-c', '-', '+');").toString(),
              PCTools::ReplaceStr("a-b-c", "-", "+"));
}

TEST(QVPCBaseScripTypeRegister, ScriptsReachDataSetParameters) {
    QVPCBaseScripTypeRegister reg;
    TestDefinitionProvider defs;
    PCDataSet ds(globleVariableGetAttDef("DEMO.DSORDER.LIST"));
    PCScripts s(QString{});
    // The script is given the address of ds. As ds is declared before s, it is destroyed after it
    // and outlives the script's use.
    s.AddObj("DS", &ds);
    EXPECT_EQ(run(s, "DS.Params.Params['status'] = 'A'; Script.ReturnValue = DS.Params.Params['STATUS'];").toString(),
              "A");
    EXPECT_EQ(ds.Params->GetParams("STATUS"), "A");
    // The data set's own published properties stay reachable beside the registered members.
    EXPECT_EQ(run(s, "Script.ReturnValue = DS.ERI;").toString(), "DEMO.DSORDER.LIST");
    EXPECT_EQ(run(s, "Script.ReturnValue = DS.XMLData;").toString(), ""); // closed
}

TEST(QVPCBaseScripTypeRegister, MethodCallServesItsTableOnly) {
    QVPCBaseScripTypeRegister reg;
    PCValueList values;
    DerivedValues derived;
    PCScripts script(QString{});
    const QList<PCVariant> args{PCVariant(QStringLiteral("a")), PCVariant(QStringLiteral("1"))};
    struct Case {
        QObject* object;
        const char* cls;
        const char* method;
    } failing[] = {
        {&values, "PCValueList", "values.get"}, // accessor names are exact
        {&values, "PCValueList", "NOSUCH"},
        {&derived, "DerivedValues", "VALUES.GET"}, // a derived class does not match
        {&script, "PCScripts", "VALUES.GET"},
        {&values, "PCScripts", "GETMESSAGE"}, // the class named is not the object's
        {nullptr, "PCScripts", "GETMESSAGE"},
    };
    // The object's exact class, the class name passed and the method must agree, and a null object
    // fails in the same way. The error repeats the method name as it was passed.
    for (const auto& c : failing)
        EXPECT_EQ(errorText([&] { reg.MethodCall(c.object, c.cls, c.method, args); }),
                  QStringLiteral("错误方法名称") + c.method)
            << c.cls << " " << c.method;

    EXPECT_TRUE(reg.MethodCall(&values, "PCValueList", "VALUES.SET", args).isEmpty());
    // The name " a" finds the value stored under "a", so direct calls treat names as scripts do.
    // With no arguments the getter answers an empty text.
    EXPECT_EQ(reg.MethodCall(&values, "PCValueList", "VALUES.GET", {PCVariant(QStringLiteral(" a"))}).toString(), "1");
    EXPECT_EQ(reg.MethodCall(&values, "PCValueList", "VALUES.GET", {}).toString(), "");
    // Ordinary method names are trimmed and matched without case, unlike accessor names such as
    // VALUES.GET. The number 42 arrives as text.
    EXPECT_TRUE(reg.MethodCall(&script, "PCScripts", " setMessage ", {PCVariant(42)}).isEmpty());
    EXPECT_EQ(script.getMessage(), "42");
}

TEST(QVPCBaseScripTypeRegister, OnePerProcess) {
    // Repeated calls must return the same object, and the global holder must point to it too.
    QVPCBaseScripTypeRegister* first = QVPCBaseScripTypeRegister::Ensure();
    EXPECT_EQ(QVPCBaseScripTypeRegister::Ensure(), first);
    EXPECT_EQ(globleVariableQVPCBaseScripTypeRegister.Ptr(), first);
}

#include "QVPCBaseScripTypeRegisterTest.moc"
