/*
 * Checks how a script unit collects the text of the scripts its node imports, and how PCScripts
 * runs the combined text. The fixture registers two entities, and the tests build units from named
 * nodes under SCRIPTS of M.E.X or from a generated entity. When no source is passed, imports are
 * looked up through the process-wide globleVariableGetAttDef, so a test that replaces it saves the
 * old function first and puts it back at the end. Imports are resolved while the object is
 * constructed, so a bad path, a cycle or too deep a chain raises there and not at the first run.
 */
#include "core/script/PCScriptUnit.h"
#include "core/base/PCXML.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "core/script/PCScripts.h"
#include "tests/TestErrors.h"
#include "tests/core/TestDefinitionProvider.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Entity M.E, attribute X: script nodes under SCRIPTS. R imports A and B, A imports C (from
// entity M.F), B imports nothing. D imports C twice.
const char* kEntityE = R"(<ENTITY CODE="E"><ATTRIBUTE CODE="X" TYPE="PS"><SCRIPTS>
  <R><IMPORT ERI="..X" PATH="SCRIPTS.A"/><IMPORT ERI="..." PATH="SCRIPTS.B"/>
     <CONTENT>Script.ReturnValue = a() + b() + c();</CONTENT></R>
  <A><IMPORT ERI=".F.Y" PATH="S.C"/><CONTENT>function a() { return 'a' + c(); }</CONTENT></A>
  <B><CONTENT>function b() { return 'b'; }</CONTENT></B>
  <D><IMPORT ERI=".F.Y" PATH="S.C"/><IMPORT ERI="M.F.Y" PATH="S.C"/><CONTENT>var d;</CONTENT></D>
  <ONLYIMPORTS><IMPORT ERI="..X" PATH="SCRIPTS.SETS"/><CONTENT>  </CONTENT></ONLYIMPORTS>
  <SETS><CONTENT>Script.Message = 'ran';</CONTENT></SETS>
  <MISSING><IMPORT ERI="..X" PATH="SCRIPTS.NONE"/></MISSING>
  <UNKNOWN><IMPORT ERI="..Q" PATH="SCRIPTS.A"/></UNKNOWN>
  <SELF><IMPORT ERI="..X" PATH="SCRIPTS.SELF"/></SELF>
  <P1><IMPORT ERI="..X" PATH="SCRIPTS.P2"/><CONTENT>var p1;</CONTENT></P1>
  <P2><IMPORT ERI="..X" PATH="SCRIPTS.P1"/><CONTENT>var p2;</CONTENT></P2>
</SCRIPTS></ATTRIBUTE></ENTITY>)";
const char* kEntityF = R"(<ENTITY CODE="F"><ATTRIBUTE CODE="Y" TYPE="PS"><S>
  <C><CONTENT>function c() { return 'c'; }</CONTENT></C>
</S></ATTRIBUTE></ENTITY>)";

class PCScriptUnitTest : public ::testing::Test {
protected:
    // Both entities are needed before a test reads R, A or D, because the chain crosses from M.E
    // into M.F.
    void SetUp() override {
        defs.addEntity(QStringLiteral("M.E"), QString::fromUtf8(kEntityE));
        defs.addEntity(QStringLiteral("M.F"), QString::fromUtf8(kEntityF));
    }
    // Takes the node straight from the fixture's provider, so it keeps working in tests that have
    // swapped the process-wide hook.
    XMLNode node(const QString& name) {
        return defs.GetAttDef(QStringLiteral("M.E.X"))->getSubDefNode("SCRIPTS." + name);
    }
    // Constructs the object without running it, so an error text returned here comes from
    // resolving the imports and not from executing the script.
    QString errorOf(const QString& name) {
        return errorText([&] { PCScripts scripts(QStringLiteral("M.E.X"), node(name)); });
    }

    TestDefinitionProvider defs;
};

} // namespace

TEST_F(PCScriptUnitTest, ImportsComeDepthFirstBeforeTheImporter) {
    PCScriptUnit unit(QStringLiteral("M.E.X"), node("R"));
    // R's first import A pulls in its own import C before itself, then B follows and R comes last.
    // Each unit's text is closed with \r\n, so the next one starts on a fresh line.
    EXPECT_EQ(unit.GetScript(), "function c() { return 'c'; }\r\nfunction a() { return 'a' + c(); }\r\n"
                                "function b() { return 'b'; }\r\nScript.ReturnValue = a() + b() + c();\r\n");
    // The count covers direct imports, A and B. C hangs below A and is reached through it.
    ASSERT_EQ(unit.ImportCount(), 2);
    EXPECT_EQ(unit.Import(0)->GetERI(), "M.E.X");
    EXPECT_EQ(unit.Import(0)->Import(0)->GetERI(), "M.F.Y"); // relative ERIs are completed
    EXPECT_EQ(unit.GetUnitByLine(3), &unit);
    EXPECT_EQ(unit.GetUnitByLine(99), nullptr);

    PCScripts s(QStringLiteral("M.E.X"), node("R"));
    // a() gives 'a' + 'c', b() gives 'b' and c() gives 'c', which joins to "acbc".
    EXPECT_EQ(s.Run().toString(), "acbc");
}

// Given a definition source (a service's enterprise), a unit and the units it imports read their
// imports there, not through the process-wide hook.
TEST_F(PCScriptUnitTest, ImportsComeFromTheSourceItIsGiven) {
    PCEntityDef other(QStringLiteral("M.F"), QStringLiteral("<ENTITY CODE='F'><ATTRIBUTE CODE='Y' TYPE='PS'><S>"
                                                            "<C><CONTENT>function c() { return 'z'; }</CONTENT></C>"
                                                            "</S></ATTRIBUTE></ENTITY>"));
    // Replaces M.F and leaves the rest to the fixture, so c() alone changes and the result becomes
    // "az" + "b" + "z". The lambda holds other by reference, so other has to outlive the scripts
    // that use it.
    const PCGetAttDefFunc source = [&](const QString& eri) {
        return eri.startsWith(QStringLiteral("M.F.")) ? other.GetAttDef(QStringLiteral("Y")) : defs.GetAttDef(eri);
    };
    PCScripts s(QStringLiteral("M.E.X"), node("R"), source);
    EXPECT_EQ(s.Run().toString(), "azbz");
    // The same node without a source goes back to the hook and gets the fixture's C, which shows
    // that the source given to s did not leak into later objects.
    PCScripts hooked(QStringLiteral("M.E.X"), node("R"));
    EXPECT_EQ(hooked.Run().toString(), "acbc");
}

TEST_F(PCScriptUnitTest, AUnitImportedTwiceIsWrittenTwice) {
    PCScriptUnit unit(QStringLiteral("M.E.X"), node("D"));
    // D names the same script once by a relative ERI and once by a full one. Both are completed to
    // M.F.Y and neither is dropped as a duplicate.
    EXPECT_EQ(unit.GetScript(), "function c() { return 'c'; }\r\nfunction c() { return 'c'; }\r\nvar d;\r\n");
}

TEST_F(PCScriptUnitTest, ANodeThatOnlyImportsRunsNothing) {
    PCScripts s(QStringLiteral("M.E.X"), node("ONLYIMPORTS"));
    // The node's own content is blank, so nothing runs, not even the imported SETS, which would
    // have left 'ran' in the message.
    EXPECT_FALSE(s.GetHasContent());
    EXPECT_EQ(s.Run().toInt(), 0);
    EXPECT_EQ(s.getMessage(), "");
}

TEST_F(PCScriptUnitTest, ImportsThatCannotBeResolved) {
    EXPECT_EQ(errorOf("MISSING"), "无法导入脚本:M.E.X 路径 SCRIPTS.NONE");
    // Errors of the definition provider pass unchanged.
    EXPECT_EQ(errorOf("UNKNOWN"), "属性定义不存在M.E.Q");
    const XMLNode r = node("R");
    PCGetAttDefFunc saved = globleVariableGetAttDef.get();
    globleVariableGetAttDef = nullptr;
    try {
        PCScripts s(QStringLiteral("M.E.X"), r);
        ADD_FAILURE() << "no error without a definition provider";
    } catch (const PCScriptError& e) {
        EXPECT_EQ(e.message(), "无法导入脚本:M.E.X 路径 SCRIPTS.A");
    }
    // A provider that exists but returns null for the definition must end in the same error type
    // as having no provider.
    globleVariableGetAttDef = [](const QString&) -> PCAttributeDef* { return nullptr; };
    EXPECT_THROW(PCScriptUnit(QStringLiteral("M.E.X"), r), PCScriptError);
    globleVariableGetAttDef = saved;
}

TEST_F(PCScriptUnitTest, ImportCyclesAreRefused) {
    // SELF closes its cycle at its own import, while P1 closes it one step later, through P2. The
    // path in the message is the one whose import closes the cycle.
    EXPECT_EQ(errorOf("SELF"), "无法导入脚本:M.E.X 路径 SCRIPTS.SELF 循环导入");
    EXPECT_EQ(errorOf("P1"), "无法导入脚本:M.E.X 路径 SCRIPTS.P1 循环导入");

    // A provider that hands out a fresh definition on every request: the cycle is found by
    // ERI and path.
    std::vector<std::unique_ptr<PCEntityDef>> fresh;
    PCGetAttDefFunc saved = globleVariableGetAttDef.get();
    // fresh keeps every definition alive until the test ends, so nodes taken from earlier ones
    // stay valid while later ones are requested. Comparing definition pointers would miss this
    // cycle, since each request gives a new object.
    globleVariableGetAttDef = [&](const QString& eri) {
        fresh.push_back(std::make_unique<PCEntityDef>(QStringLiteral("M.E"), QString::fromUtf8(kEntityE)));
        return fresh.back()->GetAttDef(PCTools::ERIAttCode(eri));
    };
    try {
        PCScriptUnit unit(QStringLiteral("M.E.X"), node("P1"));
        ADD_FAILURE() << "no error";
    } catch (const PCScriptError& e) {
        EXPECT_TRUE(e.message().endsWith(" 循环导入")) << e.message().toStdString();
    }
    globleVariableGetAttDef = saved;
}

TEST_F(PCScriptUnitTest, ImportsNestOnlySoDeep) {
    QString xml = QStringLiteral("<ENTITY CODE='G'><ATTRIBUTE CODE='Z' TYPE='PS'>");
    // Builds a chain in which N0 imports N1 and so on up to N80, so starting at N0 asks for 80
    // nested imports.
    for (int i = 0; i < 80; ++i)
        xml += QStringLiteral("<N%1><IMPORT ERI='..Z' PATH='N%2'/><CONTENT>var v%1;</CONTENT></N%1>").arg(i).arg(i + 1);
    xml += QStringLiteral("<N80><CONTENT>var last;</CONTENT></N80></ATTRIBUTE></ENTITY>");
    defs.addEntity(QStringLiteral("M.G"), xml);
    const XMLNode top = defs.GetAttDef(QStringLiteral("M.G.Z"))->getSubDefNode(QStringLiteral("N0"));
    try {
        PCScriptUnit unit(QStringLiteral("M.G.Z"), top);
        ADD_FAILURE() << "no error";
    } catch (const PCScriptError& e) {
        EXPECT_TRUE(e.message().endsWith(" 导入层次过深")) << e.message().toStdString();
    }
    const XMLNode shallow = defs.GetAttDef(QStringLiteral("M.G.Z"))->getSubDefNode(QStringLiteral("N60"));
    // N60 to N80 are 21 units with one "var " each, so a chain of 20 nested imports is still
    // accepted.
    EXPECT_EQ(PCScriptUnit(QStringLiteral("M.G.Z"), shallow).GetScript().count("var "), 21);
}
