/*
 * Checks how an action definition answers from its ACTION element: identity, flow, disabled and
 * instance commands, permitted post-actions, scripts and overriding nodes. Each test hands ACTION
 * elements to Fixture, which wraps them in one attribute of entity M.E, and then looks actions up
 * by code. Lookups by code ignore case and outer blanks, whereas plain node paths are
 * case-sensitive.
 */
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"
#include "core/meta/PCEntityDef.h"
#include "tests/TestErrors.h"

#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One attribute M.E.A whose actions are the given ACTION elements; X is an overridable node.
struct Fixture {
    explicit Fixture(const QString& actions)
        : def(QStringLiteral("M.E"), QStringLiteral("<ENTITY><ATTRIBUTE CODE='A' TYPE='PS'><ACTIONS>") + actions +
                                         QStringLiteral("</ACTIONS><X><Y/></X><Z/></ATTRIBUTE></ENTITY>")),
          att(def.GetAttDef(QStringLiteral("A"))) {}
    PCActionDef* action(const char* code) { return att->GetActionDef(QString::fromLatin1(code)); }
    // Must stay declared before att: members are initialised in declaration order, and att is
    // obtained from def.
    PCEntityDef def;
    PCAttributeDef* att;
};

} // namespace

TEST(PCActionDef, Identity) {
    Fixture f(QStringLiteral("<ACTION CODE=' Edit' ID='11' NAME='编辑' FLOW='..WF1'/><ACTION CODE='V' FLOW='  '/>"));
    PCActionDef* a = f.action("edit");
    EXPECT_EQ(s(a->getActionID()), "11");
    // The code is returned as written, blank included, though the lookup found it as edit.
    EXPECT_EQ(s(a->getActionCode()), " Edit");
    EXPECT_EQ(s(a->getActionName()), "编辑");
    // An ERI with leading dots is completed from the entity's: ..WF1 in M.E becomes M.E.WF1.
    EXPECT_EQ(s(a->GetFlowERI()), "M.E.WF1");
    EXPECT_TRUE(a->GetHasFlow());
    EXPECT_EQ(a->GetAttDef(), f.att);
    // A FLOW of blanks counts as no flow.
    EXPECT_EQ(s(f.action("V")->GetFlowERI()), "");
    EXPECT_FALSE(f.action("V")->GetHasFlow());
    EXPECT_TRUE(a->property("HasFlow").toBool());
}

TEST(PCActionDef, DisabledAndInstanceCommands) {
    // The list is split at ~ and its items are compared without regard to blanks or case, so
    // 'Save~ Delete' disables SAVE and DELETE.
    Fixture f(QStringLiteral("<ACTION CODE='A1' DISABLECMDS='Save~ Delete' INSTCOMMAND='audit'/>"
                             "<ACTION CODE='A2' DISABLECMDS='  '/><ACTION CODE='A3'/>"));
    struct Case {
        const char* action;
        const char* command;
        bool enabled;
        bool instance;
    } const cases[] = {
        {"A1", "SAVE", false, false}, {"A1", "delete", false, false}, {"A1", "  save ", false, false},
        {"A1", "PRINT", true, false}, {"A1", "", true, false},        {"A1", "AUDIT", true, true},
        {"A1", " Audit", true, true}, {"A2", "save", true, false},    {"A3", "save", true, false},
        {"A3", "", true, false},
    };
    // An empty command is enabled and is no instance command, even for A3, which has no
    // INSTCOMMAND to compare it with.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + "/" + c.command);
        PCActionDef* a = f.action(c.action);
        EXPECT_EQ(a->GetIsEnabledCommand(QString::fromLatin1(c.command)), c.enabled);
        EXPECT_EQ(a->GetIsInstCommand(QString::fromLatin1(c.command)), c.instance);
    }
}

TEST(PCActionDef, PostActions) {
    // Without an entry for an attribute any code is valid; with one, only the codes listed. ..B
    // and M.E.B name the same attribute, and the later entry replaces the earlier, so TWICE allows
    // PRINT and no longer EDIT. An empty CODE lifts the limit again, as in CLEARED.
    Fixture f(QStringLiteral("<ACTION CODE='NONE'/>"
                             "<ACTION CODE='EMPTY'><POSTACTIONS/></ACTION>"
                             "<ACTION CODE='ONE'><POSTACTIONS><ATTRIBUTE ERI='..B' CODE='EDIT~VIEW'/>"
                             "</POSTACTIONS></ACTION>"
                             "<ACTION CODE='TWICE'><POSTACTIONS><ATTRIBUTE ERI='..B' CODE='EDIT'/>"
                             "<ATTRIBUTE ERI='M.E.B' CODE='print'/><attribute ERI='.F.C' CODE='X'/>"
                             "</POSTACTIONS></ACTION>"
                             "<ACTION CODE='CLEARED'><POSTACTIONS><ATTRIBUTE ERI='..B' CODE='EDIT'/>"
                             "<ATTRIBUTE ERI='..B' CODE=''/></POSTACTIONS></ACTION>"));
    struct Case {
        const char* action;
        const char* eri;
        const char* code;
        bool valid;
    } const cases[] = {
        {"NONE", "M.E.B", "DELETE", true},  {"EMPTY", "M.E.B", "DELETE", true}, {"ONE", "M.E.B", "view", true},
        {"ONE", " m.e.b ", " edit ", true}, {"ONE", "M.E.B", "DELETE", false},  {"ONE", "M.E.C", "DELETE", true},
        {"ONE", "..B", "DELETE", true}, // not completed: callers pass full ERIs
        {"TWICE", "M.E.B", "EDIT", false},  {"TWICE", "M.E.B", "PRINT", true},  {"TWICE", "M.F.C", "x", true},
        {"TWICE", "M.F.C", "Y", false},     {"CLEARED", "M.E.B", "ANY", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + "/" + c.eri + "/" + c.code);
        EXPECT_EQ(f.action(c.action)->IsValidPostAction(QString::fromLatin1(c.eri), QString::fromLatin1(c.code)),
                  c.valid);
    }
}

TEST(PCActionDef, NodesScriptsAndOverrides) {
    Fixture f(QStringLiteral("<ACTION CODE='A'><a><b>ab</b></a><X><Y>own</Y></X>"
                             "<COMMANDS><PS><SAVE><AFT>ps-aft</AFT></SAVE></PS><PR><SAVE><BEF>pr</BEF></SAVE></PR>"
                             "<AS><SAVE><BEF>as</BEF></SAVE></AS></COMMANDS></ACTION>"));
    PCActionDef* a = f.action("A");
    EXPECT_EQ(a->GetNodeByPath(QString()), a->GetActionNode());
    EXPECT_EQ(s(a->GetNodeByPath(QStringLiteral(" a . b ")).Text()), "ab");
    // An empty step finds nothing; it isn't skipped.
    EXPECT_TRUE(a->GetNodeByPath(QStringLiteral("a..b")).isNull());
    // Case counts here: the nodes are named a and b.
    EXPECT_TRUE(a->GetNodeByPath(QStringLiteral("A.B")).isNull());

    // The attribute has X.Y too, but without text, so "own" proves that the action's node wins. Z
    // exists only on the attribute and is found there.
    EXPECT_EQ(s(a->GetOverideByPath(QStringLiteral("X.Y")).Text()), "own");
    EXPECT_EQ(a->GetOverideByPath(QStringLiteral("Z")), f.att->getSubDefNode(QStringLiteral("Z")));
    EXPECT_TRUE(a->GetOverideByPath(QStringLiteral("W")).isNull());

    EXPECT_EQ(s(a->GetPSAftScripts(QStringLiteral("save")).Text()), "ps-aft");
    EXPECT_TRUE(a->GetPSBefScripts(QStringLiteral("save")).isNull());
    // The PP getter reads the PR branch of COMMANDS.
    EXPECT_EQ(s(a->GetPPBefScripts(QStringLiteral("Save")).Text()), "pr");
    EXPECT_EQ(s(a->GetAsBefScripts(QStringLiteral("save")).Text()), "as");
    EXPECT_TRUE(a->GetAsAftScripts(QStringLiteral("save")).isNull());
    // Unlike GetNodeByPath, this lookup ignores case: the nodes are written in capitals.
    EXPECT_EQ(s(a->GetActionScripts(QStringLiteral(" commands.ps.save.aft ")).Text()), "ps-aft");
}

TEST(PCActionDef, ListsAreReadOnceAtConstruction) {
    Fixture f(QStringLiteral("<ACTION CODE='A' DISABLECMDS='SAVE' ID='1'/>"));
    PCActionDef* a = f.action("A");
    // Changes the node after construction. SAVE stays disabled because the list was already read,
    // while the ID is taken from the node when asked for and turns to 2.
    a->GetActionNode().SetAttribute(QStringLiteral("DISABLECMDS"), QString());
    a->GetActionNode().SetAttribute(QStringLiteral("ID"), QStringLiteral("2"));
    EXPECT_FALSE(a->GetIsEnabledCommand(QStringLiteral("SAVE")));
    EXPECT_EQ(s(a->getActionID()), "2");
}
