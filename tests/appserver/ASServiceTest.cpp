/*
 * Drives ASService::DoCommand with real script definitions and checks what ran, in which order,
 * and what stops it. Scripts stored in the entity's XML call back into a tracing service, whose
 * own command work writes to the same trace, so one string shows the whole sequence. The
 * attribute's before-script runs first, then the action's, then the work, then the after-script,
 * and a veto ends the sequence with an exception. The last test leaves commands aside and checks
 * that a service owns the requirements handed to it.
 */
#include "ServiceTestWorld.h"
#include "TestDatabases.h"

#include "appserver/base/ASRequirement.h"
#include "appserver/base/ASService.h"
#include "appserver/db/ASDBConnection.h"
#include "core/base/PCCommand.h"
#include "core/base/PCCommands.h"
#include "core/base/PCResult.h"
#include "core/base/PCResults.h"
#include "tests/TestApplication.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Records what ran, in order, so scripts and the command's work can be told apart.
class TraceService : public ASService {
    Q_OBJECT

public:
    using ASService::ASService;
    QStringList trace;
    // Q_INVOKABLE makes the method callable by name through the meta-object, which is how the
    // script text reaches it as Service.mark.
    Q_INVOKABLE void mark(const QString& what) { trace.append(what); }
    // What the command's work sees of the scripts that ran before it.
    Q_INVOKABLE void see(const QString& what) { curCommand_->SetParams(QStringLiteral("asSeen"), what); }
    // Each script overwrites asSeen, so the work shows the last one that ran before it:
    // "exe:ACTBEF" after BEF and ACTBEF, and a bare "exe:" when no script ran.
    void ExeCommand() override {
        trace.append(QStringLiteral("exe:") + curCommand_->GetParams(QStringLiteral("asSeen")));
    }
};

namespace {

// A script node whose content marks its name on the service (with "?" when it does not see the
// command and its parameters), leaves its name for the command's work and returns the given value with the given
// message.
QString scriptNode(const QString& element, const QString& name, const QString& value) {
    // The value goes in as script source, not as text, so a caller who wants a string must pass
    // the quotes too, as in "'abc'". The mark is made before the return value is set, so a vetoing
    // script still appears in the trace. The verb is compared with its exact case, 'Save',
    // although the definition's element is SAVE.
    return QStringLiteral(
               "<%1><CONTENT><![CDATA[Service.mark('%2' + (Command.Verb == 'Save' && Params.Count >= 0 ? '' : '?'));"
               "Service.see('%2');"
               "Script.Message = 'vetoed by %2'; Script.ReturnValue = %3;]]></CONTENT></%1>")
        .arg(element, name, value);
}

class ASServiceTest : public ServiceTestWorld {
protected:
    // Definition of ENT.ORDER.EDIT: attribute scripts of Save before and after, an action SAVE
    // with its own before-script; the before-values are script return values.
    void define(const QString& attBefore, const QString& actionBefore, const QString& attAfter = QStringLiteral("0")) {
        // Tests call this repeatedly for the same entity, and their expected traces need the
        // latest definition to be the one in force. The action PLAIN has no scripts, which leaves
        // only the attribute's to run.
        ent->addEntity(QStringLiteral("ENT.ORDER"),
                       QStringLiteral("<ENTITY CODE='ORDER'><ATTRIBUTE CODE='EDIT' TYPE='PS'>"
                                      "<COMMANDS><AS><SAVE>%1%2</SAVE></AS></COMMANDS>"
                                      "<ACTIONS><ACTION CODE='SAVE'><COMMANDS><AS><SAVE>%3</SAVE></AS></COMMANDS>"
                                      "</ACTION><ACTION CODE='PLAIN'/></ACTIONS></ATTRIBUTE></ENTITY>")
                           .arg(scriptNode(QStringLiteral("BEF"), QStringLiteral("BEF"), attBefore),
                                scriptNode(QStringLiteral("AFT"), QStringLiteral("AFT"), attAfter),
                                scriptNode(QStringLiteral("BEF"), QStringLiteral("ACTBEF"), actionBefore)));
    }

    // Runs the command; the error's message, empty when it ran through.
    QString run(TraceService& service, const QString& eri, const QString& action, const QString& verb) {
        PCCommand* command = batch.AddItem(-1, QStringLiteral("QVTEST"), eri, action, verb, QString(), QString());
        PCResults results(&batch);
        PCResult* result = results.AddItem(-1, command);
        try {
            service.DoCommand(command, result);
        } catch (const Exception& e) {
            // The result belongs to this call's local results, so a service that kept its pointers
            // after DoCommand would be left with a dangling one. They have to be cleared on the
            // failing path as well as on the normal one.
            EXPECT_EQ(service.GetCurCommand(), nullptr);
            EXPECT_EQ(service.GetCurResult(), nullptr);
            return e.message();
        }
        EXPECT_EQ(service.GetCurCommand(), nullptr);
        EXPECT_EQ(service.GetCurResult(), nullptr);
        return QString();
    }
};

TEST_F(ASServiceTest, ScriptsRunAroundTheCommandAndVetoBelowZero) {
    struct Case {
        const char* attBefore;
        const char* actionBefore;
        const char* action;
        const char* trace;
        const char* error;
    };
    // Only a value below zero vetoes, and strings are read as numbers: '2' passes and '-1' vetoes.
    // A script's true vetoes although 1 does not, which fits true being read as -1; false and null
    // pass like 0. After a veto neither the work nor the after-script runs, and the script's
    // message becomes the error.
    const Case cases[] = {
        {"0", "0", "SAVE", "BEF,ACTBEF,exe:ACTBEF,AFT", ""},
        {"1", "false", "SAVE", "BEF,ACTBEF,exe:ACTBEF,AFT", ""},
        {"'2'", "null", "SAVE", "BEF,ACTBEF,exe:ACTBEF,AFT", ""},
        {"0", "0", "PLAIN", "BEF,exe:BEF,AFT", ""},
        {"0", "0", "", "BEF,exe:BEF,AFT", ""},
        {"true", "0", "SAVE", "BEF", "vetoed by BEF"},
        {"-5", "0", "SAVE", "BEF", "vetoed by BEF"},
        {"'-1'", "0", "SAVE", "BEF", "vetoed by BEF"},
        {"0", "true", "SAVE", "BEF,ACTBEF", "vetoed by ACTBEF"},
    };
    for (const Case& c : cases) {
        define(QString::fromUtf8(c.attBefore), QString::fromUtf8(c.actionBefore));
        // A new service for each case starts with an empty trace.
        TraceService service(connection.get(), QStringLiteral("ENT.ORDER.EDIT"));
        EXPECT_EQ(run(service, QStringLiteral("ENT.ORDER.EDIT"), QString::fromUtf8(c.action), QStringLiteral("Save")),
                  QString::fromUtf8(c.error))
            << c.attBefore << " " << c.actionBefore << " " << c.action;
        EXPECT_EQ(service.trace.join(QLatin1Char(',')), QString::fromUtf8(c.trace))
            << c.attBefore << " " << c.actionBefore << " " << c.action;
    }
}

TEST_F(ASServiceTest, AfterScriptVetoFailsTheCommandAfterItsWork) {
    // Only the after-script returns -1, so the complete trace, work included, stands beside the
    // error. A caller therefore can't take an exception from DoCommand as proof that nothing was
    // done.
    define(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("-1"));
    TraceService service(connection.get(), QStringLiteral("ENT.ORDER.EDIT"));
    EXPECT_EQ(run(service, QStringLiteral("ENT.ORDER.EDIT"), QStringLiteral("SAVE"), QStringLiteral("Save")),
              QStringLiteral("vetoed by AFT"));
    EXPECT_EQ(service.trace.join(QLatin1Char(',')), QStringLiteral("BEF,ACTBEF,exe:ACTBEF,AFT"));
}

TEST_F(ASServiceTest, ScriptThatReturnsNoNumberFailsTheCommand) {
    // The quoted text can't be converted to a number. The test asks only for some error, not for
    // its wording, and the trace shows that the action's script and the work were not reached.
    define(QStringLiteral("'abc'"), QStringLiteral("0"));
    TraceService service(connection.get(), QStringLiteral("ENT.ORDER.EDIT"));
    EXPECT_FALSE(
        run(service, QStringLiteral("ENT.ORDER.EDIT"), QStringLiteral("SAVE"), QStringLiteral("Save")).isEmpty());
    EXPECT_EQ(service.trace.join(QLatin1Char(',')), QStringLiteral("BEF"));
}

TEST_F(ASServiceTest, CommandsWithoutVerbOrEntityLookUpNoDefinition) {
    define(QStringLiteral("0"), QStringLiteral("0"));
    // Two of the ERIs name no entity and the third case has a blank verb; in each the work still
    // runs, only without scripts.
    for (const auto& [eri, verb] :
         {std::pair{"ENT", "Save"}, std::pair{"ENT.ORDER.EDIT", "  "}, std::pair{"NOWHERE", "Save"}}) {
        TraceService service(connection.get(), QString::fromUtf8(eri));
        // Taken after the service is constructed, so the comparison covers the lookups of
        // DoCommand alone.
        const int before = ent->attDefLookups();
        EXPECT_EQ(run(service, QString::fromUtf8(eri), QString(), QString::fromUtf8(verb)), QString()) << eri;
        EXPECT_EQ(ent->attDefLookups(), before) << eri;
        EXPECT_EQ(service.trace.join(QLatin1Char(',')), QStringLiteral("exe:")) << eri;
    }
}

TEST_F(ASServiceTest, MissingDefinitionStopsBeforeAnyWork) {
    TraceService service(connection.get(), QStringLiteral("ENT.NOTHING.HERE"));
    // Unlike an ERI without an entity, a full ERI with a verb must have its definition. The lookup
    // fails before the work, and GetAttributeDef raises as well instead of answering null.
    EXPECT_EQ(run(service, QStringLiteral("ENT.NOTHING.HERE"), QString(), QStringLiteral("Save")),
              QStringLiteral("属性定义不存在ENT.NOTHING.HERE"));
    EXPECT_TRUE(service.trace.isEmpty());
    EXPECT_THROW(service.GetAttributeDef(), Exception);
}

TEST_F(ASServiceTest, AttributeKnowsItsEnterpriseDefinitionAndEntity) {
    define(QStringLiteral("0"), QStringLiteral("0"));
    // The constructor trims and upper-cases the ERI, and the lookups below depend on that
    // normalized form.
    TraceService service(connection.get(), QStringLiteral(" ent.order.edit "));
    EXPECT_EQ(service.ObjectNo, QStringLiteral("ENT.ORDER.EDIT"));
    EXPECT_EQ(service.GetEnterprise(), ent);
    EXPECT_EQ(service.GetDBConnection(), connection.get());
    EXPECT_EQ(service.getEntityCode(), QStringLiteral("ORDER"));
    EXPECT_EQ(service.GetAttributeDef(), ent->getAttDef(QStringLiteral("ENT.ORDER.EDIT")));
}

class CountedRequirement : public ASRequirement {
public:
    CountedRequirement(ASService* service, const QString& eri, QStringList& freed)
        : ASRequirement(service->GetDBConnection(), eri, service), freed_(freed) {}
    // Records the moment of destruction. The list is held by reference and must outlive each
    // requirement, which is why the test declares it outside the service's block.
    ~CountedRequirement() override { freed_.append(GetERI()); }

private:
    QStringList& freed_;
};

TEST_F(ASServiceTest, RequirementsBelongToTheirService) {
    QStringList freed;
    {
        ASService service(connection.get(), QStringLiteral("ENT.A.B"));
        EXPECT_EQ(service.GetRequirementCount(), 0);
        EXPECT_EQ(service.GetRequirementByIndex(0), nullptr);
        // The raw pointers are kept only for comparing; AddRequirement takes over ownership, and
        // second must not be used once CloseRequirement has freed it.
        auto* first = new CountedRequirement(&service, QStringLiteral("R1"), freed);
        auto* second = new CountedRequirement(&service, QStringLiteral("R2"), freed);
        auto* third = new CountedRequirement(&service, QStringLiteral("R3"), freed);
        for (CountedRequirement* requirement : {first, second, third})
            service.AddRequirement(std::unique_ptr<ASRequirement>(requirement));
        EXPECT_EQ(service.GetRequirementCount(), 3);
        EXPECT_EQ(service.GetRequirementByIndex(1), second);
        // An index outside 0 to count - 1 answers null rather than raising.
        EXPECT_EQ(service.GetRequirementByIndex(3), nullptr);
        EXPECT_EQ(service.GetRequirementByIndex(-1), nullptr);
        EXPECT_EQ(second->GetService(), &service);
        service.CloseRequirement(second);
        EXPECT_EQ(freed, QStringList{QStringLiteral("R2")});
        // Constructing a requirement with a service doesn't add it to that service. Closing it
        // must raise and leave it alone, since it is a local object that the service doesn't own;
        // the count stays at the two kept ones.
        CountedRequirement stranger(&service, QStringLiteral("X"), freed);
        try {
            service.CloseRequirement(&stranger);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("#3"));
        }
        EXPECT_EQ(service.GetRequirementCount(), 2);
    }
    // The stranger goes first as a local; the kept ones go with the service, last first.
    EXPECT_EQ(freed,
              (QStringList{QStringLiteral("R2"), QStringLiteral("X"), QStringLiteral("R3"), QStringLiteral("R1")}));
}

} // namespace

#include "ASServiceTest.moc"
