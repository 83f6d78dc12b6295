/*
 * Parses small XML entity definitions and checks what can be looked up in them: attributes,
 * actions, script nodes and derived values. Most tests build their own PCEntityDef from the shared
 * kEntity text, so changes one test makes to the tree don't reach another. Attribute definitions
 * belong to their entity and are fetched again after a reload. The last two tests go through the
 * process-wide hook globleVariableGetAttDef, which is shared state: each has to leave it as it
 * found it, or later tests would resolve definitions through a leftover function.
 */
#include "core/meta/PCEntityDef.h"
#include "core/base/PCException.h"
#include "core/base/PCXML.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "tests/TestErrors.h"
#include "tests/core/TestDefinitionProvider.h"

#include <QVariant>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Each oddity here is used by some test: padded and mixed-case codes, a lower-case element name,
// two attributes whose codes differ only in case (D and d), an action code used twice, and
// elements such as OTHER and NOTE that must be skipped. Changing one value can break several tests
// at once.
const char* const kEntity = R"(<ENTITY>
  <ATTRIBUTE CODE="a1" ID="7" NAME="甲" PROGID="  PpEditSvr " TYPE="DS" RELEASE="R1" USERVER="U1"
             ENTITYID="E9" ENTITYNAME="实体">
    <ACTIONS>
      <ACTION CODE=" edit" NAME="first"/>
      <NOTE/>
      <ACTION CODE="view "/>
      <ACTION CODE="EDIT" NAME="second"/>
    </ACTIONS>
    <COMMANDS>
      <PS><SAVE><BEF>ps-bef</BEF><AFT>ps-aft</AFT></SAVE></PS>
      <PR><SAVE><BEF>pr-bef</BEF></SAVE></PR>
      <AS><SAVE><AFT>as-aft</AFT></SAVE></AS>
    </COMMANDS>
    <RETRIEVE><SQL>select 1</SQL></RETRIEVE>
  </ATTRIBUTE>
  <attribute CODE="B" TYPE="ds" SVRERI="..SVR"/>
  <OTHER CODE="C"/>
  <ATTRIBUTE CODE="D" TYPE="PR" SVRERI="x.y.z"/>
  <ATTRIBUTE CODE="d" TYPE="LR" SVRERI="..."/>
</ENTITY>)";

// A password can be written as an attribute of ENTERPRISE or as a child element of it, and the
// sample holds one of each. Both have to go while the other link data stays.
TEST(PCEntityDef, LinkedEnterprisePasswordsAreStripped) {
    const QString def =
        QStringLiteral("<?xml version='1.0' encoding='GB2312' ?><ENTITY><ATTRIBUTE CODE=\"DEFAULT\"><LINKS>"
                       "<ENTERPRISE CODE=\"B\" USER=\"u\" PASSWORD=\"secret1\"/><ENTERPRISE CODE=\"C\"><USER>v</USER>"
                       "<PASSWORD>secret2</PASSWORD></ENTERPRISE></LINKS></ATTRIBUTE></ENTITY>");
    const QString stripped = PCEntityDef::StripLinkPasswords(def);
    EXPECT_FALSE(stripped.contains(QLatin1String("secret")));
    // Parsing the result again proves that it is still well-formed. The path starts below the root
    // element, and the first ENTERPRISE matches, hence user u and not v.
    PCXML doc(stripped);
    EXPECT_EQ(doc.GetSubNode(QStringLiteral("ATTRIBUTE.LINKS.ENTERPRISE")).Attributes(QStringLiteral("USER")),
              QStringLiteral("u"));
    // A PASSWORD attribute outside LINKS is not a link password, so this text must come back
    // exactly as it went in.
    const QString plain = QStringLiteral("<ENTITY><ATTRIBUTE CODE=\"A\" PASSWORD=\"kept\"/></ENTITY>");
    EXPECT_EQ(PCEntityDef::StripLinkPasswords(plain), plain);
}

} // namespace

// Lookup trims the code and ignores its case, so " a1 " and "A1" give the same object. The ERI
// keeps the code as written (M.E.a1), while GetAttCode returns it in upper case (A1).
TEST(PCEntityDef, MakesOneDefinitionPerAttributeElement) {
    PCEntityDef def(QStringLiteral("M.E"), QString::fromUtf8(kEntity));
    EXPECT_EQ(def.GetAttDefCount(), 4); // ATTRIBUTE, attribute, ATTRIBUTE, ATTRIBUTE; OTHER is ignored
    PCAttributeDef* a1 = def.GetAttDef(QStringLiteral(" a1 "));
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(def.GetAttDef(QStringLiteral("A1")), a1);
    EXPECT_EQ(s(a1->GetERI()), "M.E.a1");
    EXPECT_EQ(s(a1->GetAttCode()), "A1");
    EXPECT_EQ(def.GetAttDef(QStringLiteral("C")), nullptr);
    EXPECT_EQ(def.GetAttDef(QStringLiteral("Q")), nullptr);
    // Two definitions under one code: both kept, the first is found.
    EXPECT_EQ(s(def.GetAttDef(QStringLiteral("d"))->GetERI()), "M.E.D");
    // The index counts from zero in document order, and it is the way to reach the second of two
    // definitions that share a code.
    EXPECT_EQ(s(def.GetAttDefByIndex(3)->GetERI()), "M.E.d");
}

// Most values come back as written, but the class name is trimmed and put in upper case: "
// PpEditSvr " becomes PPEDITSVR. Without a PROGID, as in D, it is an empty string.
TEST(PCEntityDef, AttributeGetters) {
    PCEntityDef def(QStringLiteral("M.E"), QString::fromUtf8(kEntity));
    PCAttributeDef* a1 = def.GetAttDef(QStringLiteral("A1"));
    EXPECT_EQ(s(a1->GetAttID()), "7");
    EXPECT_EQ(s(a1->GetAttName()), "甲");
    EXPECT_EQ(s(a1->GetClassName()), "PPEDITSVR");
    EXPECT_EQ(s(a1->GetRelease()), "R1");
    EXPECT_EQ(s(a1->GetUserVer()), "U1");
    EXPECT_EQ(s(a1->GetEntityID()), "E9");
    EXPECT_EQ(s(a1->GetEntityName()), "实体");
    EXPECT_EQ(a1->GetAttType(), atDS);
    EXPECT_EQ(s(def.GetAttDef(QStringLiteral("D"))->GetClassName()), "");
    EXPECT_EQ(def.GetAttDef(QStringLiteral("D"))->GetAttType(), atPR);
    // Published to scripts under the same names.
    EXPECT_EQ(s(a1->property("AttProgID").toString()), "PPEDITSVR");
    EXPECT_EQ(s(a1->property("ERI").toString()), "M.E.a1");
}

// Empty parts of SVRERI are filled from the attribute's own ERI. "..SVR" lacks the first two parts
// and becomes M.E.SVR; "..." lacks all three and becomes M.E.d, with the code's case kept. Parts
// that are given come out in upper case, so x.y.z becomes X.Y.Z. With no SVRERI at all, the result
// is just the entity, M.E.
TEST(PCEntityDef, ServiceERIIsCompletedFromTheAttribute) {
    PCEntityDef def(QStringLiteral("M.E"), QString::fromUtf8(kEntity));
    EXPECT_EQ(s(def.GetAttDef(QStringLiteral("A1"))->GetServiceERI()), "M.E");
    EXPECT_EQ(s(def.GetAttDef(QStringLiteral("B"))->GetServiceERI()), "M.E.SVR");
    EXPECT_EQ(s(def.GetAttDef(QStringLiteral("D"))->GetServiceERI()), "X.Y.Z");
    EXPECT_EQ(s(def.GetAttDefByIndex(3)->GetServiceERI()), "M.E.d");
}

// TYPE is matched with case, so B's "ds" is an error although "DS" is valid. It is raised when the
// type is asked for, not when the definition is loaded.
TEST(PCEntityDef, WrongTypeRaisesWithClassAndCode) {
    PCEntityDef def(QStringLiteral("M.E"), QString::fromUtf8(kEntity));
    try {
        def.GetAttDef(QStringLiteral("B"))->GetAttType();
        // FAIL returns from the test function instead of throwing, so the handler below cannot
        // swallow it.
        FAIL() << "no error";
    } catch (const PCException& e) {
        EXPECT_EQ(s(e.message()), "错误属性定义,属性类型错误");
        EXPECT_EQ(e.ErrorType, etError);
        EXPECT_EQ(s(e.RaisingClass), "PCAttributeDef");
        EXPECT_EQ(s(e.Subject), "B");
    }
}

// Action codes are also compared trimmed and without case, so "  Edit " finds the element coded "
// edit". The action keeps both forms: getActionCode gives the raw text and ObjectNo the normalized
// one.
TEST(PCEntityDef, ActionDefinitionsAreFoundAndCached) {
    PCEntityDef def(QStringLiteral("M.E"), QString::fromUtf8(kEntity));
    PCAttributeDef* a1 = def.GetAttDef(QStringLiteral("A1"));
    PCActionDef* edit = a1->GetActionDef(QStringLiteral("  Edit "));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(s(edit->getActionName()), "first"); // the first of two with the same code
    EXPECT_EQ(s(edit->getActionCode()), " edit");
    EXPECT_EQ(s(edit->ObjectNo), "EDIT");
    EXPECT_EQ(edit->GetAttDef(), a1);
    // Comparing pointers shows that a second lookup, spelled differently, returns the same object
    // and does not build another.
    EXPECT_EQ(a1->GetActionDef(QStringLiteral("EDIT")), edit);
    EXPECT_NE(a1->GetActionDef(QStringLiteral("VIEW")), nullptr);
    EXPECT_EQ(a1->GetActionDef(QStringLiteral("DELETE")), nullptr);
    // B has no ACTIONS element at all, which must read as "no such action" and not fail.
    EXPECT_EQ(def.GetAttDef(QStringLiteral("B"))->GetActionDef(QStringLiteral("EDIT")), nullptr);
    // The names are the raw codes joined with "~" in document order. Padding and the duplicate
    // stay in, and NOTE is left out.
    EXPECT_EQ(s(a1->GetActionNames()), " edit~view ~EDIT");
    EXPECT_EQ(s(def.GetAttDef(QStringLiteral("B"))->GetActionNames()), "");
}

// The PS, PP and As getters read the PS, PR and AS branches of COMMANDS; note that PP goes with
// PR. The command name may be in any case, but a missing branch, command or BEF/AFT element gives
// a null node, not an error.
TEST(PCEntityDef, ScriptAndSubNodes) {
    PCEntityDef def(QStringLiteral("M.E"), QString::fromUtf8(kEntity));
    PCAttributeDef* a1 = def.GetAttDef(QStringLiteral("A1"));
    EXPECT_EQ(s(a1->GetPSBefScripts(QStringLiteral("save")).Text()), "ps-bef");
    EXPECT_EQ(s(a1->GetPSAftScripts(QStringLiteral("save")).Text()), "ps-aft");
    EXPECT_EQ(s(a1->GetPPBefScripts(QStringLiteral("save")).Text()), "pr-bef");
    EXPECT_TRUE(a1->GetPPAftScripts(QStringLiteral("save")).isNull());
    EXPECT_EQ(s(a1->GetAsAftScripts(QStringLiteral("Save")).Text()), "as-aft");
    EXPECT_TRUE(a1->GetAsBefScripts(QStringLiteral("save")).isNull());
    EXPECT_TRUE(a1->GetPSBefScripts(QStringLiteral("delete")).isNull());
    EXPECT_TRUE(def.GetAttDef(QStringLiteral("B"))->GetPSBefScripts(QStringLiteral("save")).isNull());

    // An empty path means the attribute's own node.
    EXPECT_EQ(a1->getSubDefNode(QString()), a1->GetDefNode());
    EXPECT_EQ(s(a1->getSubDefNode(QStringLiteral("RETRIEVE.SQL")).Text()), "select 1");
    EXPECT_TRUE(a1->getSubDefNode(QStringLiteral("retrieve.SQL")).isNull()); // names are matched with case
    // Unlike getSubDefNode, this call creates the missing elements along the path. They become
    // part of the entity's own tree, so a later plain lookup finds them and getDefXML writes them
    // out.
    XMLNode made = a1->getSubDefNodeExt(QStringLiteral("FORMATS.FORMAT"));
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(a1->getSubDefNode(QStringLiteral("FORMATS.FORMAT")), made);
    EXPECT_NE(s(def.getDefXML()).find("<FORMATS><FORMAT"), std::string::npos);
}

// A value derived from a definition is made once for each definition and tag, from any number of
// threads at once; a reloaded definition makes it anew, and a holder of the old value keeps it.
TEST(PCEntityDef, DerivedValuesAreMadeOncePerDefinitionAndTag) {
    // The tags are told apart by address, since only a pointer is passed on. That both hold 0
    // doesn't matter, and being static keeps the addresses fixed.
    static const char tagA = 0, tagB = 0;
    PCEntityDef def(QStringLiteral("M.E"), QString::fromUtf8(kEntity));
    std::atomic<int> made{0};
    auto sqlOf = [&made](const void* tag, PCAttributeDef* att) {
        return att->Derived<QString>(tag, [&made, att] {
            ++made;
            return att->getSubDefNode(QStringLiteral("RETRIEVE.SQL")).Text();
        });
    };
    PCAttributeDef* a1 = def.GetAttDef(QStringLiteral("A1"));
    // The vector has its full size before any thread starts, so the slots never move and each
    // thread writes only to its own.
    std::vector<std::shared_ptr<const QString>> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&, slot = &slot] { *slot = sqlOf(&tagA, a1); });
    // Joining comes before the slots are read; otherwise the comparison below would race with the
    // writers.
    for (auto& t : threads)
        t.join();
    const std::shared_ptr<const QString> first = sqlOf(&tagA, a1);
    EXPECT_EQ(s(*first), "select 1");
    for (const auto& value : seen)
        EXPECT_EQ(value, first);
    // The exact number of runs during the race is left open. What is demanded is that every caller
    // got the same object and that the count stands still for this tag afterwards.
    const int afterThreads = made.load();
    EXPECT_GE(afterThreads, 1);
    EXPECT_EQ(sqlOf(&tagA, a1), first);
    EXPECT_EQ(made.load(), afterThreads);
    // This compares pointers, not text: both tags yield "select 1", but each has its own object.
    EXPECT_NE(sqlOf(&tagB, a1), first);
    EXPECT_EQ(made.load(), afterThreads + 1);
    EXPECT_EQ(s(*sqlOf(&tagA, def.GetAttDef(QStringLiteral("B")))), "");

    QString changed = QString::fromUtf8(kEntity);
    changed.replace(QStringLiteral("select 1"), QStringLiteral("select 2"));
    // The attribute is looked up again after this call because reloading replaces the definitions.
    // The old string lives on through the shared pointer in first.
    def.setDefXML(changed);
    EXPECT_EQ(s(*sqlOf(&tagA, def.GetAttDef(QStringLiteral("A1")))), "select 2");
    EXPECT_EQ(s(*first), "select 1");
}

TEST(PCEntityDef, ReloadingReplacesTheDefinitions) {
    PCEntityDef def(QStringLiteral("M.E"), QString::fromUtf8(kEntity));
    // The root is E here and not ENTITY, and it loads all the same: the ATTRIBUTE children are
    // what count.
    def.setDefXML(QStringLiteral("<E><ATTRIBUTE CODE='Z' TYPE='LS'/></E>"));
    EXPECT_EQ(def.GetAttDefCount(), 1);
    EXPECT_EQ(def.GetAttDef(QStringLiteral("A1")), nullptr);
    EXPECT_EQ(def.GetAttDef(QStringLiteral("Z"))->GetAttType(), atLS);

    // A failed reload does not fall back to the earlier definitions; the entity is left empty. In
    // the constructor the same kind of failure means that no object comes into being.
    EXPECT_ANY_THROW(def.setDefXML(QStringLiteral("<E><ATTRIBUTE></E>")));
    EXPECT_EQ(def.GetAttDefCount(), 0);
    EXPECT_ANY_THROW(PCEntityDef(QStringLiteral("M.E"), QStringLiteral("not xml")));
}

TEST(TestDefinitionProvider, ServesFixturesThroughTheHook) {
    EXPECT_FALSE(globleVariableGetAttDef);
    {
        // The provider installs itself in the hook for its own lifetime, so the inner block is
        // needed: its end clears the hook before the final check.
        TestDefinitionProvider defs;
        ASSERT_TRUE(globleVariableGetAttDef);
        PCAttributeDef* list = globleVariableGetAttDef(QStringLiteral("demo.order.list"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetAttType(), atDS);
        EXPECT_EQ(s(list->GetAttName()), "订单列表");
        EXPECT_EQ(s(list->getSubDefNode(QStringLiteral("RETRIEVE.UPDATE")).Attributes("TABLE")), "so_order");
        PCActionDef* view = globleVariableGetAttDef(QStringLiteral("DEMO.ORDER.EDIT"))->GetActionDef("view");
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->GetIsEnabledCommand(QStringLiteral("save")));

        // Entities can be added while the provider is already installed, and the hook finds them
        // in any case.
        defs.addEntity(QStringLiteral("M.E"), QStringLiteral("<E><ATTRIBUTE CODE='A' TYPE='PS'/></E>"));
        EXPECT_EQ(globleVariableGetAttDef(QStringLiteral("m.e.a"))->GetAttType(), atPS);
        // The two failures have different messages: here the entity is known but has no attribute
        // B, while below the entity itself is unknown. Both end with the ERI that was asked for.
        try {
            globleVariableGetAttDef(QStringLiteral("M.E.B"));
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(s(e.message()), "属性定义不存在M.E.B");
        }
        try {
            globleVariableGetAttDef(QStringLiteral("NONE.X.A"));
            FAIL();
        } catch (const Exception& e) {
            EXPECT_EQ(s(e.message()), "无法获得属性定义NONE.X.A");
        }
    }
    EXPECT_FALSE(globleVariableGetAttDef);
}

// The definition hook is read on batch threads while the application server sets and clears it.
TEST(PCGetAttDefHook, CallsRunWhileAnotherThreadInstallsAndClears) {
    // Whatever function is installed now is put back at the end of the test.
    const PCGetAttDefFunc saved = globleVariableGetAttDef.get();
    PCEntityDef def(QStringLiteral("M.E"), QStringLiteral("<ENTITY><ATTRIBUTE CODE='A'/></ENTITY>"));
    PCAttributeDef* a = def.GetAttDef(QStringLiteral("A"));
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            // Each function owns a payload that goes when the function goes.
            auto payload = std::make_shared<QString>(QStringLiteral("payload %1").arg(i));
            // The function holds the last reference to its payload once the loop body ends. If
            // uninstalling destroyed it during a call on the other thread, that call would read a
            // dead string.
            const PCGetAttDefHook::Handle handle = globleVariableGetAttDef.install(
                [payload, a](const QString&) { return payload->startsWith(QLatin1String("payload")) ? a : nullptr; });
            globleVariableGetAttDef.uninstall(handle);
        }
        done = true;
    });
    int wrong = 0;
    // Between uninstall and the next install the hook is empty, and calling it then throws
    // bad_function_call. That is expected here; only a wrong pointer counts as an error.
    while (!done) {
        try {
            if (globleVariableGetAttDef(QStringLiteral("M.E.A")) != a)
                ++wrong;
        } catch (const std::bad_function_call&) {
        }
    }
    writer.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(globleVariableGetAttDef);

    // Clearing takes away only the function of its own installation.
    const PCGetAttDefHook::Handle first = globleVariableGetAttDef.install([a](const QString&) { return a; });
    globleVariableGetAttDef = [](const QString&) -> PCAttributeDef* { return nullptr; };
    globleVariableGetAttDef.uninstall(first);
    ASSERT_TRUE(globleVariableGetAttDef);
    EXPECT_EQ(globleVariableGetAttDef(QStringLiteral("M.E.A")), nullptr);
    globleVariableGetAttDef = saved;
}
