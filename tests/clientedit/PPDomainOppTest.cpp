// The operation plan of the sample's production tasks in process on SQLite, logged in as its
// planner: the page with its task grid, indicators and message tab, the refresh, the parameters
// that formulas read, the scheduler's parameters and a stand-in scheduler, the parameter dialog
// with a stand-in lookup. Definitions the sample does not hold are made on the definition the
// client read.
#include "tests/client/DataSetTestWorld.h"

#include "appserver/base/ASService.h"
#include "appserver/base/ASServiceRegistry.h"
#include "client/base/conditions/PPDataSetCondEditor.h"
#include "client/base/conditions/TPPDataSetCond.h"
#include "client/base/conditions/TPPDataSetCond_Param.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/lookup/PPDomainAttendeeSvr.h"
#include "client/base/shell/PPDomainSheetSvr.h"
#include "client/base/shell/TPPSheet.h"
#include "client/edit/embedded/PPEditor.h"
#include "client/edit/opp/PPDomainOppIReq.h"
#include "client/edit/opp/PPDomainOppSvr.h"
#include "client/edit/opp/PPPlnOpIndicator.h"
#include "client/edit/opp/TPPFrameDomainOpIndicator.h"
#include "client/edit/opp/TPPFrameDomainOpPlan.h"
#include "client/edit/opp/TPPOppParams.h"
#include "core/base/PCCommand.h"
#include "core/base/PCResult.h"
#include "core/base/PCValueList.h"
#include "core/base/PCVariantConvert.h"
#include "core/base/PCXML.h"
#include "core/meta/PCActionDef.h"
#include "core/meta/PCAttributeDef.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

// The ERI names the entity first and its attribute last: bare() builds the same plan from the
// PTASK entity and the bare code PLAN. The scheduler is expected to receive this whole string as
// asERI.
const QString kPlan = QStringLiteral("QVDEMO.PTASK.PLAN");

// The scheduler as the server would run it: notes what it was given, answers what the test says.
class SchedulerStub : public ASService {
public:
    using ASService::ASService;
    // One line per call, with verb, ERI and action joined by bars, so a test compares a whole call
    // with one string. The parameter string is kept apart because a test parses it as a value
    // list.
    void ExeCommand() override {
        PCCommand* c = GetCurCommand();
        asked << QStringList{c->Verb, c->GetParams(QStringLiteral("asERI")), c->GetParams(QStringLiteral("asAction"))}
                     .join(QLatin1Char('|'));
        params = c->GetParams(QStringLiteral("asParamStr"));
        // ReturnValue carries the outcome and asMsg the text. The tests use "-1" for a failed run,
        // "1" for a finished one and "0" for one that shows the user nothing.
        GetCurResult()->ReturnValue = answer;
        GetCurResult()->SetValues(QStringLiteral("asMsg"), message);
    }
    // Static because the registered factory makes the service, so a test has no instance to read
    // from or write to. The values outlive a test in the same process, so clear asked and set
    // answer and message before relying on them.
    static inline QStringList asked;
    static inline QString params;
    static inline QString answer;
    static inline QString message;
};

// The lookup without its window: notes what it was asked, answers the test's text.
class AnsweringLookups : public PPDomainAttendeeSvr {
public:
    using PPDomainAttendeeSvr::PPDomainAttendeeSvr;
    // Takes the place of the real prompt, so no window opens. A call is noted as six fields joined
    // by bars: ERI, action, value column, parameters, "fresh", "multi". For example
    // "…|ecode|ECODE=||multi" means an empty ECODE, no forced refresh and several values allowed.
    void prompt(const QString& eri, const QString& action, PCValueList* params, const QString& valueColumn, bool force,
                QString& answer, bool multiple, QString&, const QString&, bool, const QString&,
                PCSet<PPAttendeeRecord>*, QWidget*, bool) override {
        QStringList values;
        // The parameters are written in list order, so the expected text also pins the order in
        // which the dialog passes them.
        for (int i = 0; i < params->GetCount(); ++i)
            values << params->GetValueNameByIndex(i) + QLatin1Char('=') + params->GetValueByIndex(i);
        asked << QStringList{eri,
                             action,
                             valueColumn,
                             values.join(QLatin1Char(',')),
                             force ? "fresh" : "",
                             multiple ? "multi" : ""}
                     .join(QLatin1Char('|'));
        // The text goes back exactly as the test gave it, with blanks and tildes, so trimming and
        // quoting seen afterwards are the work of the dialog.
        answer = chosen;
    }
    QString chosen;
    QStringList asked;
};

// Logs a user in and builds a plan service on a sheet, then drives it by verbs through run(). The
// plan itself does not exist until a verb opens it, so plan(), tasks() and indicator() need a
// successful OppOpen first.
class OppWorld : public DataSetWorld {
public:
    void SetUp() override {
        DataSetWorld::SetUp();
        // The base may skip the test; without its world there is nothing to log in to.
        if (IsSkipped())
            return;
        enter("jihua");
    }
    // Login comes first, since the entity is read from the metadata after it. Window, sheet and
    // service follow in that order because the later ones hold a raw pointer to the one before. A
    // failed login leaves through the assertion, before anything is built.
    void enter(const char* user) {
        ASSERT_NE(login(user, user == QLatin1String("admin") ? "admin" : "1234"), nullptr);
        entity = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))->GetEntity(QStringLiteral("PTASK"));
        window = std::make_unique<TPPSheet>();
        sheet = std::make_unique<PPDomainSheetSvr>(entity, QStringLiteral("SHEET"), window.get());
        service = std::make_unique<PPDomainOppSvr>(entity, QStringLiteral("PLANSVR"), sheet.get());
    }
    // Takes things down in the reverse of the order they were built, and before the base world
    // ends, because the service points at the sheet and the sheet at the window.
    void TearDown() override {
        if (pp && previousLookups)
            pp->AttendeeSvr = previousLookups;
        requirement.reset();
        service.reset();
        sheet.reset();
        window.reset();
        lookups.reset();
        DataSetWorld::TearDown();
    }
    // A verb of the plan's page; a verb that comes from elsewhere opens the plan first.
    QString run(const char* verb, bool fromThePage = false, const QString& action = QStringLiteral("DEFAULT")) {
        // Gives back the error's text, or "<no error>" when the verb went through, so one
        // comparison covers both outcomes. The environment service is what marks a command as
        // coming from the page.
        PPCommand command(kPlan, action, QString::fromLatin1(verb));
        if (fromThePage)
            command.setEnvService(service.get());
        return errorText([&] { service->ExeCommand(&command, nullptr); });
    }
    // Null until a plan has been opened. The service keeps the object; callers just borrow it.
    PPDomainOppIReq* plan() { return service->GetRequirement(); }
    // By position in the sample's definition: 0 shares the task rows, 1 holds the order lines, 2
    // the customers.
    PPPlnOpIndicator* indicator(int i) { return plan()->GetIndicators()->Items(i); }
    PCDataSet* tasks() { return plan()->GetTaskSvr()->GetDataSet(); }
    QStringList tabs() {
        QStringList out;
        for (int i = 0; i < service->GetFrame()->pgInfo->count(); ++i)
            out << service->GetFrame()->pgInfo->tabText(i);
        return out;
    }
    // An empty message box gives a list with one empty string, not an empty list, because
    // splitting an empty text yields one part.
    QStringList messages() { return service->GetFrame()->memMsg->toPlainText().split(QLatin1Char('\n')); }
    // A requirement of the plan made as the page makes it, not opened.
    PPDomainOppIReq* bare() {
        // The fixture owns the result, so the pointer is good until the next call of bare() or
        // until requirement is reset.
        requirement = std::make_unique<PPDomainOppIReq>(entity, QStringLiteral("PLAN"), nullptr);
        requirement->SetActionCode(QStringLiteral("DEFAULT"));
        return requirement.get();
    }
    // The definition the client has already read, not a copy: a change made here is seen by
    // whatever reads the plan next in the same test. A test running several cases must therefore
    // undo or replace its change.
    PCAttributeDef* definition() { return market.GetAttDefByERI(kPlan); }
    XMLNode actionNode() { return definition()->GetActionDef(QStringLiteral("DEFAULT"))->GetActionNode(); }
    // The text is parsed into a temporary document that ends with this statement, so its root is
    // copied into the target. The text needs one root element and escaped characters, such as
    // "&gt;" in a formula.
    static void append(const XMLNode& to, const QString& xml) { to.AppendCopy(PCXML(xml).DocumentElement()); }
    // A child that is not there is left at that, without an error.
    static void drop(const XMLNode& parent, const char* child) {
        if (const XMLNode node = parent.FindNode(QString::fromLatin1(child)))
            parent.RemoveChild(node);
    }
    // The plan's AUTOPLAN replaced by one holding the children given.
    void autoplan(const QString& children) {
        // The old node goes first, so repeated calls within one test leave a single AUTOPLAN and
        // not a row of them.
        drop(definition()->GetDefNode(), "AUTOPLAN");
        append(definition()->GetDefNode(), QStringLiteral("<AUTOPLAN>") + children + QStringLiteral("</AUTOPLAN>"));
    }
    void useLookups(const QString& chosen) {
        previousLookups = pp->AttendeeSvr;
        lookups = std::make_unique<AnsweringLookups>(market.GetEntityByERI(QStringLiteral("_PP.ATD.SVRATD")),
                                                     QStringLiteral("SVRATD"));
        lookups->chosen = chosen;
        pp->AttendeeSvr = lookups.get();
    }
    // Reads through a connection of its own, so it sees what reached the database and not what the
    // client's data sets hold.
    QString stored(const QString& sql) { return ASDBConnection(nullptr, constr_, 0, 0).GetValue(sql); }
    // Writes a list as "DAYCAP=100;SHIFTS=2". The order of the list is kept, so comparing this
    // text also checks the order.
    static QString values(const PCValueList& list) {
        QStringList out;
        for (int i = 0; i < list.GetCount(); ++i)
            out << list.GetValueNameByIndex(i) + QLatin1Char('=') + list.GetValueByIndex(i);
        return out.join(QLatin1Char(';'));
    }
    // The text the task grid would show, asked of the handler that fills calculated columns. Row
    // numbers start at 1, and the task cursor stays on that row afterwards, which matters to
    // indicators that follow the current task.
    QString shown(int recNo, const char* column) {
        tasks()->GetDS()->setRecNo(recNo);
        QString text;
        plan()->GetTaskSvr()->OnFieldGetText(tasks()->GetDS()->findField(QString::fromLatin1(column)), text, true);
        return text;
    }

    // Borrowed from the metadata, unlike the objects below, which the fixture owns.
    PPEntity* entity = nullptr;
    std::unique_ptr<TPPSheet> window;
    std::unique_ptr<PPDomainSheetSvr> sheet;
    std::unique_ptr<PPDomainOppSvr> service;
    std::unique_ptr<PPDomainOppIReq> requirement;
    std::unique_ptr<AnsweringLookups> lookups;
    PPService* previousLookups = nullptr;
};

// The same plan with the administrator logged in.
class OppAdminWorld : public OppWorld {
public:
    // Calls the base world directly and not OppWorld's SetUp, which would log the planner in
    // first.
    void SetUp() override {
        DataSetWorld::SetUp();
        if (IsSkipped())
            return;
        enter("admin");
    }
};

TEST_F(OppWorld, ThePageOpensEmptyAndFreshFillsTheTasksAndTheIndicatorsThatFollow) {
    ASSERT_EQ(run("OppOpen"), QStringLiteral("<no error>"));
    // Three indicator tabs (by quantity, order lines, customers) and then the messages at index 3,
    // the index the scheduler test expects after a run.
    EXPECT_EQ(tabs(), (QStringList{"按数量", "订单明细", "客户", "消息"}));
    EXPECT_EQ(service->GetFrame()->pgInfo->currentIndex(), 0);
    EXPECT_EQ(service->GetEditStatus(), psView);
    // Opening builds the page but loads no task; that takes the refresh.
    EXPECT_EQ(tasks()->GetDS()->recordCount(), 0);
    // A second plan named from elsewhere runs its verb on the one opened first.
    EXPECT_EQ(run("OppFresh", false, QStringLiteral("OTHER")), QStringLiteral("<no error>"));
    // The command named OTHER, yet the plan opened as DEFAULT is still the one in place.
    EXPECT_EQ(plan()->ActionCode, QStringLiteral("DEFAULT"));

    EXPECT_EQ(column(tasks(), "ecode"), (QStringList{"PT0001", "PT0002", "PT0003", "PT0004"}));
    // The shared view: the same rows by workshop, then the larger quantity first, its cursor its own.
    PCDataSet* shared = indicator(0)->GetDataSetSvr()->GetDataSet();
    // Both data sets stand on the same rows, so a change of a task is seen in the view without a
    // reload; sorting and cursor belong to the view.
    EXPECT_TRUE(shared->GetDS()->sharesRowsWith(*tasks()->GetDS()));
    EXPECT_EQ(column(shared, "ecode"), (QStringList{"PT0001", "PT0003", "PT0004", "PT0002"}));
    // The cursors are sent to opposite ends: had they been one, the task data set would now stand
    // on PT0002, the last row of the view.
    tasks()->GetDS()->first();
    shared->GetDS()->last();
    EXPECT_EQ(tasks()->GetDS()->fieldByName(u"ecode").asString(), QStringLiteral("PT0001"));
    // The lines of the current task's order (the planner's FOLLOW is TRUE); the customers only on 刷新.
    EXPECT_EQ(column(indicator(1)->GetDataSetSvr()->GetDataSet(), "product"), (QStringList{"螺丝 M6", "螺母 M6"}));
    EXPECT_FALSE(indicator(2)->GetHasData());
    // The planned days read the planner's daily capacity (100).
    EXPECT_EQ(shown(1, "days"), QStringLiteral("12"));
    // The days depend on the capacity: the first task takes 12 at 100 a day, and the dialog test
    // gets 6 for it after raising the capacity to 200.
    EXPECT_EQ(shown(4, "days"), QStringLiteral("20"));
}

// One code is planted in two places at a time, so the value that comes back tells which store was
// read first.
TEST_F(OppWorld, TokensReadSystemThenPersonalThenHiddenValues) {
    ASSERT_EQ(run("OppOpen"), QStringLiteral("<no error>"));
    PPDomainOppIReq* r = plan();
    // BOTH gets a system and a personal value. DAYCAP already has the personal value 100 and gets
    // a hidden one here.
    r->GetSysParams()->SetValue(QStringLiteral("BOTH"), QStringLiteral("sys"));
    r->GetLoginParams()->SetValue(QStringLiteral("BOTH"), QStringLiteral("login"));
    r->GetHideParams()->SetValue(QStringLiteral("DAYCAP"), QStringLiteral("hidden"));
    // The flag is passed in and changed by the call, so a case needs its state before as well as
    // after. The lower-case "both" also shows that codes match whatever their case.
    const struct {
        const char* token;
        bool foundBefore;
        bool found;
        const char* value;
    } cases[] = {
        {"both", false, true, "sys"},         // a system value hides a personal one
        {"DAYCAP", false, true, "100"},       // a personal one hides a hidden one
        {" planner ", false, true, "计划科"}, // the hidden formula's value, the code trimmed
        {"SHIFTS", false, true, "2"},         {"NOSUCH", false, false, ""},
        {"NOSUCH", true, true, ""}, // an unknown token leaves found as it was
    };
    for (const auto& c : cases) {
        bool found = c.foundBefore;
        // The tokens here are plain names, so the argument list stays empty.
        PCVariantArray args;
        const PCVariant value = r->GetValuesOfToken(QString::fromUtf8(c.token), args, found);
        EXPECT_EQ(found, c.found) << c.token;
        EXPECT_EQ(value.toString(), QString::fromUtf8(c.value)) << c.token;
    }
    // Formulas of the task data set reach them.
    EXPECT_EQ(VariantToString(r->GetTaskSvr()->GetValues(QStringLiteral("SHIFTS + '/' + both"))),
              QStringLiteral("2/sys"));
}

// Each case damages one part of the definition, opens a fresh requirement and compares the
// refusal, then puts the definition back.
TEST_F(OppWorld, APlanWithoutOneOfItsPartsIsRefusedWhenItOpens) {
    const struct {
        const char* why;
        std::function<void(OppWorld*)> change;
        const char* error;
    } cases[] = {
        {"no storage path",
         [](OppWorld* w) {
             // A PATH holding one blank counts as missing.
             w->definition()
                 ->getSubDefNode(QStringLiteral("PARAMS"))
                 .SetAttribute(QStringLiteral("PATH"), QStringLiteral(" "));
         },
         "无法获得参数路径"},
        {"no editor", [](OppWorld* w) { drop(w->actionNode(), "EDITOR"); }, "错误属性定义EDITOR"},
        {"no scheduler parameters", [](OppWorld* w) { drop(w->definition()->GetDefNode(), "AUTOPLAN"); },
         "错误属性定义AUTOPLAN"},
        {"no indicators", [](OppWorld* w) { drop(w->definition()->GetDefNode(), "INDICATORS"); },
         "错误属性定义INDICATORS"},
        {"an indicator of another kind",
         [](OppWorld* w) {
             // Added behind the sample's valid indicators, so the refusal comes from its kind and
             // not from an empty list.
             append(w->definition()->getSubDefNode(QStringLiteral("INDICATORS")),
                    QStringLiteral("<INDICATOR CODE=\"X\" TYPE=\"CHART\" DSERI=\".PTASK.TASKDS\"/>"));
         },
         "错误属性定义INDICATOR"},
    };
    // Each case on the sample's own definition: the plan's and its action's children put back.
    const PCXML attribute(definition()->GetDefNode().XML());
    const PCXML action(actionNode().XML());
    // Puts back the children of a node, not the node's own attributes; a case that changes an
    // attribute of the plan's or the action's node itself would leak into the next.
    const auto restore = [](const XMLNode& node, const PCXML& copy) {
        while (XMLNode c = node.FirstChild())
            node.RemoveChild(c);
        // Appends copies, so the saved document stays whole and serves after the next case too.
        for (XMLNode c = copy.DocumentElement().FirstChild(); c; c = c.NextSibling())
            node.AppendCopy(c);
    };
    for (const auto& c : cases) {
        c.change(this);
        EXPECT_EQ(errorText([this] { bare()->Open(); }), QString::fromUtf8(c.error)) << c.why;
        // The refused requirement goes before the definition's nodes are replaced.
        requirement.reset();
        restore(definition()->GetDefNode(), attribute);
        restore(actionNode(), action);
    }
    // With the definition restored the same call succeeds, so the refusals above came from the
    // changes and not from the way bare() builds a requirement.
    EXPECT_EQ(errorText([this] { bare()->Open(); }), QStringLiteral("<no error>"));
}

TEST_F(OppWorld, DefinitionsOfTheActionWinCodeByCode) {
    // The code is written in lower case with blanks around it and still meets the plan's
    // indicator. It takes that one's place at index 0 and is not added at the end, so the order
    // lines stay at index 1.
    append(actionNode(),
           QStringLiteral("<INDICATORS><INDICATOR CODE=\" byqty \" TYPE=\"SHARE\" DSERI=\".PTASK.TASKDS\" "
                          "DSALIAS=\"DEFAULT\" DSFORMAT=\"LIST\" PATH=\"A\" CAPTION=\"动作的\"/></INDICATORS>"));
    // The action redefines DAYCAP alone; SHIFTS below is still found in the plan's own definition.
    append(actionNode(),
           QStringLiteral(
               "<PARAMS PATH=\"PTASK.PLAN\"><PARAM CODE=\"DAYCAP\" NAME=\"动作的产能\" TYPE=\"LOGIN\"/></PARAMS>"));
    PPDomainOppIReq* r = bare();
    r->Open();
    EXPECT_EQ(r->GetIndicators()->Items(0)->GetCaption(), QStringLiteral("动作的"));
    EXPECT_EQ(r->GetIndicators()->Items(1)->GetCaption(), QStringLiteral("订单明细"));
    EXPECT_EQ(r->GetParamNode(QStringLiteral("daycap")).Attributes(QStringLiteral("NAME")),
              QStringLiteral("动作的产能"));
    EXPECT_EQ(r->GetParamNode(QStringLiteral("SHIFTS")).Attributes(QStringLiteral("NAME")), QStringLiteral("班次"));
    // The message repeats the code as it was asked for, blank included, hence the two blanks
    // before nope.
    EXPECT_EQ(errorText([r] { r->GetParamNode(QStringLiteral(" nope")); }), QStringLiteral("无法获得参数定义  nope"));
    EXPECT_EQ(errorText([r] { r->GetIndicatorNode(QStringLiteral("nope")); }),
              QStringLiteral("无法获得Indicator定义 nope"));
}

TEST_F(OppWorld, SchedulerParametersAreCheckedInOrderAndSentAsAValueList) {
    // The sample's own AUTOPLAN has to be the first case, because the later ones replace it and do
    // not put it back. VALUE is a formula: a blank one is refused when required, while '' is a
    // formula whose result happens to be empty, so it passes.
    const struct {
        const char* why;
        const char* children;
        const char* result; // the value list, or the error
    } cases[] = {
        {"the sample's", nullptr, "DAYCAP=100;SHIFTS=2"},
        {"a required one without VALUE", "<PARAM CODE=\"DAYCAP\" VALUE=\" \" REQUIRED=\" true \"/>",
         "必须指定参数:日产能"},
        {"a required formula giving empty passes", "<PARAM CODE=\"DAYCAP\" VALUE=\"''\" REQUIRED=\"TRUE\"/>",
         "DAYCAP="},
        // VALUE would fail: the rule is tested first.
        {"a rule that fails", "<PARAM CODE=\"SHIFTS\" VALUE=\"NOSUCH(\" VALIDEXP=\"1 &gt; 2\"/>",
         "参数不符合规则:班次"},
        {"an empty code is skipped",
         "<PARAM CODE=\" \" VALUE=\"\" REQUIRED=\"TRUE\"/><PARAM CODE=\"SHIFTS\" "
         "VALUE=\"SHIFTS + '/' + DAYCAP\" VALIDEXP=\"2 &gt; 1\"/>",
         "SHIFTS=2/100"},
        {"a code without definition", "<PARAM CODE=\"NOPE\" VALUE=\"1\"/>", "无法获得参数定义 NOPE"},
    };
    ASSERT_EQ(run("OppOpen"), QStringLiteral("<no error>"));
    ASSERT_EQ(run("OppFresh", true), QStringLiteral("<no error>"));
    for (const auto& c : cases) {
        // No children means the definition is left as the sample has it.
        if (c.children)
            autoplan(QString::fromUtf8(c.children));
        QString got;
        // On an error the assignment is not reached and got stays empty, so the comparison below
        // uses the error's text instead.
        const QString error = errorText([&] { got = values(PCValueList(plan()->GetProcParams())); });
        EXPECT_EQ(error == QLatin1String("<no error>") ? got : error, QString::fromUtf8(c.result)) << c.why;
    }
}

TEST_F(OppWorld, TheSchedulersMessagesAreNumberedOnUntilCleared) {
    // Optional so that the registration can be ended in the middle of the test, to see what
    // happens without a scheduler.
    std::optional<ASServiceRegistration> scheduler;
    scheduler.emplace(QStringLiteral("OPERATIONPLAN"), ASServiceFactoryOf<SchedulerStub>());
    SchedulerStub::asked.clear();
    market.askUser = true; // the boxes through the user, with their flags
    ASSERT_EQ(run("OppOpen"), QStringLiteral("<no error>"));
    ASSERT_EQ(run("OppFresh", true), QStringLiteral("<no error>"));
    // The steps build on each other: lines pile up and numbering goes on until a step clears
    // first. "x~~ y ~" splits at the tildes, blanks are trimmed and empty parts dropped, leaving
    // "1 x" and "2 y". An answer of "0" discards its message and shows no box.
    const struct {
        const char* answer;
        const char* message;
        bool clearFirst;
        QStringList lines;
        QStringList boxes;
    } steps[] = {
        {"-1", "x~~ y ~", false, {"1 x", "2 y"}, {"box:系统信息:排产错误,请查看信息:0"}},
        {"1", "z", false, {"1 x", "2 y", "3 z"}, {"box:系统信息:自动排产完成请查看处理消息:0"}},
        {"0", "w", false, {"1 x", "2 y", "3 z"}, {}},
        {"-1", "", false, {"1 x", "2 y", "3 z"}, {"box:系统信息:排产错误,请查看信息:0"}},
        {"1", "a", true, {"1 a"}, {"box:系统信息:自动排产完成请查看处理消息:0"}},
    };
    for (const auto& s : steps) {
        // This button empties the messages, and the count starts again at 1.
        if (s.clearFirst)
            service->GetFrame()->cxButton1->click();
        SchedulerStub::answer = QString::fromLatin1(s.answer);
        SchedulerStub::message = QString::fromUtf8(s.message);
        // Back to the first tab before the run, so that a switch to the messages can be told from
        // having been there already.
        service->GetFrame()->pgInfo->setCurrentIndex(0);
        user.asked.clear();
        EXPECT_EQ(run("OppAutoArrange", true), QStringLiteral("<no error>")) << s.answer;
        EXPECT_EQ(messages(), s.lines) << s.answer << s.message;
        EXPECT_EQ(user.asked, s.boxes) << s.answer << s.message;
        const int shownTab = service->GetFrame()->pgInfo->currentIndex();
        // The messages come to the front after "1" and "-1", even when the message was empty; "0"
        // leaves the user on the tab he was on.
        EXPECT_EQ(shownTab, QString::fromLatin1(s.answer) == QLatin1String("0") ? 0 : 3) << s.answer;
    }
    // value(0) gives an empty string if the scheduler was not called, so the check fails cleanly
    // instead of reading past the list.
    EXPECT_EQ(SchedulerStub::asked.value(0), QStringLiteral("CalculateOperationPlan|QVDEMO.PTASK.PLAN|DEFAULT"));
    EXPECT_EQ(values(PCValueList(SchedulerStub::params)), QStringLiteral("DAYCAP=100;SHIFTS=2"));

    // Saved as a text file of those lines: a name without suffix gets ".txt".
    QTemporaryDir folder;
    user.saveAnswer = folder.path() + QStringLiteral("/plan");
    service->GetFrame()->cxButton2->click();
    EXPECT_TRUE(user.asked.contains(QStringLiteral("save:将消息保存为::文本文件 (*.txt)")));
    QFile saved(folder.path() + QStringLiteral("/plan.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // What is saved is what the box shows now: the lines from before the clearing are not in the
    // file, and the line ends with a newline.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), QStringLiteral("1 a\n"));

    // Without the scheduler the server's refusal reaches the user, and no box.
    scheduler.reset();
    // The save question is still noted from above and would otherwise hide whether a box appeared.
    user.asked.clear();
    EXPECT_EQ(run("OppAutoArrange", true), QStringLiteral("无法创建服务对象"));
    EXPECT_TRUE(user.asked.isEmpty());
}

TEST_F(OppWorld, CommandsWithoutAPlanAreRefused) {
    // A command from elsewhere must name both ERI and action, since it may have to open a plan.
    // One from the page is taken to have its plan open, so it does not open one itself and fails
    // with another message.
    const struct {
        const char* why;
        const char* eri;
        const char* action;
        bool fromThePage;
        const char* error;
    } cases[] = {
        {"from elsewhere without action", "QVDEMO.PTASK.PLAN", "", false, "错误命令格式"},
        {"from elsewhere without ERI", "", "DEFAULT", false, "错误命令格式"},
        {"from the page before a plan", "QVDEMO.PTASK.PLAN", "DEFAULT", true, "无法创建需求对象"},
    };
    for (const auto& c : cases) {
        PPCommand command(QString::fromLatin1(c.eri), QString::fromLatin1(c.action), QStringLiteral("OppFresh"));
        if (c.fromThePage)
            command.setEnvService(service.get());
        EXPECT_EQ(errorText([&] { service->ExeCommand(&command, nullptr); }), QString::fromUtf8(c.error)) << c.why;
        // A refused command leaves no requirement behind, which also lets the next case start
        // without a plan.
        EXPECT_EQ(service->GetRequirement(), nullptr) << c.why;
    }
}

TEST_F(OppWorld, TasksModifiedAreSavedOnlyInModifyAndClosingAsks) {
    ASSERT_EQ(run("OppOpen"), QStringLiteral("<no error>"));
    ASSERT_EQ(run("OppFresh", true), QStringLiteral("<no error>"));
    // Outside modify the save does nothing.
    ASSERT_EQ(run("OppSave", true), QStringLiteral("<no error>"));
    EXPECT_EQ(service->GetEditStatus(), psView);
    ASSERT_EQ(run("OppModify", true), QStringLiteral("<no error>"));
    EXPECT_EQ(service->GetEditStatus(), psModify);
    QVTable* rows = tasks()->GetDS();
    rows->setRecNo(2);
    // The row may already be in edit after the move, so edit() is called just when it is not.
    if (!rows->editing())
        rows->edit();
    rows->fieldByName(u"qty").setAsString(QStringLiteral("900"));
    // Posting puts the change into the client's rows; the database does not have it until OppSave.
    rows->post();
    // Closing with the change asks; Cancel keeps the page.
    user.boxAnswers = {2};
    // The answer 2 is Cancel, so the page must not close. In the expected text below, the 3 at the
    // end is the box's flags, which offer Yes, No and Cancel.
    EXPECT_FALSE(service->CanClose());
    EXPECT_EQ(user.asked.value(0), QStringLiteral("box:系统信息:是否保存数据?:3"));
    // The cancelled closing kept both the change and the modify state, so the save still has
    // something to store.
    ASSERT_EQ(run("OppSave", true), QStringLiteral("<no error>"));
    EXPECT_EQ(service->GetEditStatus(), psView);
    // Compared as a number, so the form in which the database writes the quantity does not matter.
    EXPECT_EQ(stored(QStringLiteral("select qty from t_ptask where taskid = 2")).toDouble(), 900.0);
    EXPECT_EQ(column(tasks(), "ecode"), (QStringList{"PT0001", "PT0002", "PT0003", "PT0004"})) << "every task back";
    user.asked.clear();
    // Nothing is pending after the save, so the page closes without a question.
    EXPECT_TRUE(service->CanClose());
    EXPECT_TRUE(user.asked.isEmpty());
}

TEST_F(OppWorld, IndicatorsFollowThePlanAsTheirKindAndFlagSay) {
    ASSERT_EQ(run("OppOpen"), QStringLiteral("<no error>"));
    PPDomainOppIReq* r = plan();
    // The flag counts as set for TRUE with or without blanks around it; "1" and an empty text do
    // not count. The first indicator follows in every case because it shares the task rows, the
    // third in none.
    const struct {
        const char* follow; // the personal parameter named by the order lines' RETRIEVE
        bool lines;
    } cases[] = {{"TRUE", true}, {" true ", true}, {"1", false}, {"", false}};
    for (const auto& c : cases) {
        r->GetLoginParams()->SetValue(QStringLiteral("FOLLOW"), QString::fromLatin1(c.follow));
        EXPECT_TRUE(indicator(0)->IsAutoRetrieve()) << c.follow;
        EXPECT_EQ(indicator(1)->IsAutoRetrieve(), c.lines) << c.follow;
        EXPECT_FALSE(indicator(2)->IsAutoRetrieve()) << c.follow;
    }
    // With no tasks the indicators' buttons change nothing.
    indicator(0)->GetFrame()->cxButton1->click();
    // The page has been opened but not refreshed, so there is no current task whose order could be
    // looked up.
    indicator(1)->GetFrame()->cxButton1->click();
    EXPECT_FALSE(indicator(0)->GetHasData());
    EXPECT_FALSE(indicator(1)->GetHasData());
    // The lines follow the current task through the button, whatever the flag.
    ASSERT_EQ(run("OppFresh", true), QStringLiteral("<no error>"));
    // The loop left FOLLOW empty, so the refresh did not fetch the order lines. The rows below
    // come from the button, for the third task's order.
    tasks()->GetDS()->setRecNo(3);
    indicator(1)->GetFrame()->cxButton1->click();
    EXPECT_EQ(column(indicator(1)->GetDataSetSvr()->GetDataSet(), "product"), QStringList{"电源模块"});
}

TEST_F(OppWorld, TheCustomersChangeOnlyThroughTheirButtonWithTheUsersConditions) {
    ASSERT_EQ(run("OppOpen"), QStringLiteral("<no error>"));
    ASSERT_EQ(run("OppFresh", true), QStringLiteral("<no error>"));
    PPPlnOpIndicator* customers = indicator(2);
    // The order matters: a cancel with nothing loaded shows nothing, C001 loads one customer, and
    // a second cancel must keep that customer and not empty the grid.
    const struct {
        const char* code; // typed into the condition; none: cancelled
        QStringList shown;
    } cases[] = {{nullptr, {}}, {"C001", {"C001"}}, {nullptr, {"C001"}}};
    for (const auto& c : cases) {
        // Set up before the click, because the click does not return until the modal dialog has
        // closed.
        onModal<TPPDataSetCond>([&](TPPDataSetCond* dialog) {
            PPDataSetCondEditor* e = dialog->Editor();
            // The condition rows are not there at once when the dialog appears, so the test waits
            // for the editor to finish loading before it touches them.
            ASSERT_TRUE(QTest::qWaitFor([&] { return e->GetLoaded(); }));
            if (!c.code) {
                dialog->cxButton4->click();
                return;
            }
            int row = 0;
            // Looks the row up by its code, so the test does not depend on where the condition
            // stands in the editor; the check after the loop stops it from using a row past the
            // end.
            while (row < e->GetParamRowCount() && e->GetParamCode(row) != QLatin1String("ecode"))
                ++row;
            ASSERT_LT(row, e->GetParamRowCount());
            e->GetParamRow(row)->MaskEdit1->setText(QString::fromLatin1(c.code));
            dialog->cxButton1->click();
        });
        customers->GetFrame()->cxButton1->click();
        QStringList shown;
        // The data set is read once it has data; before that, an empty list stands for it.
        if (customers->GetHasData())
            shown = column(customers->GetDataSetSvr()->GetDataSet(), "ecode");
        EXPECT_EQ(shown, c.shown) << (c.code ? c.code : "cancelled");
    }
    // The plan's refresh leaves them as they are.
    ASSERT_EQ(run("OppFresh", true), QStringLiteral("<no error>"));
    EXPECT_EQ(column(customers->GetDataSetSvr()->GetDataSet(), "ecode"), QStringList{"C001"});
}

TEST_F(OppWorld, TheDialogStoresBothTabsOnlyOnConfirmation) {
    ASSERT_EQ(run("OppOpen"), QStringLiteral("<no error>"));
    // Cancel comes first: 200 is typed both times, and after the confirmation the database would
    // hold 200 whether or not a cancel stored anything.
    const struct {
        const char* button;
        const char* daycap; // stored afterwards
    } cases[] = {{"取消(&C)", "100"}, {"确定(&O)", "200"}};
    for (const auto& c : cases) {
        onModal<TPPOppParams>([&](TPPOppParams* d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("作业计划参数设定"));
            EXPECT_EQ(d->cxPageControl1->tabText(0), QStringLiteral("系统参数"));
            // Rows are found by the name shown to the user, not by the parameter's code.
            EXPECT_EQ(TPPOppParams::RowValue(d->vlParam, QStringLiteral("班次")), QStringLiteral("2"));
            // A planner sees the enterprise's values but does not change them.
            EXPECT_FALSE(d->vlParam->item(0, 1)->flags() & Qt::ItemIsEditable);
            EXPECT_TRUE(d->vlPersonalParam->item(0, 1)->flags() & Qt::ItemIsEditable);
            EXPECT_EQ(d->vlPersonalParam->item(0, 0)->text(), QStringLiteral("日产能"));
            // Column 0 holds the name and column 1 the value.
            d->vlPersonalParam->item(0, 1)->setText(QStringLiteral("200"));
            (QString::fromUtf8(c.button) == d->cxButton1->text() ? d->cxButton1 : d->cxButton2)->click();
        });
        EXPECT_EQ(run("OppParamSet", true), QStringLiteral("<no error>")) << c.button;
        // One row per employee and path holds a whole value list, from which the single code is
        // picked. Employee 21 is the planner.
        EXPECT_EQ(PCValueList(stored(QStringLiteral("select paramvalue from s_loginparams where employeeid = 21 and "
                                                    "paramcode = 'PTASK.PLAN'")))
                      .GetPropValue(QStringLiteral("DAYCAP")),
                  QString::fromLatin1(c.daycap))
            << c.button;
    }
    // The planner's confirmation ran without an error and left the enterprise's value as it was.
    EXPECT_EQ(PCValueList(stored(QStringLiteral("select paramvalue from s_sysparams where paramcode = 'PTASK.PLAN'")))
                  .GetPropValue(QStringLiteral("SHIFTS")),
              QStringLiteral("2"));
    // The planned days follow the new capacity at the next refresh.
    ASSERT_EQ(run("OppFresh", true), QStringLiteral("<no error>"));
    // Twice the capacity, half the days: 12 at 100 has become 6 at 200.
    EXPECT_EQ(shown(1, "days"), QStringLiteral("6"));
    // The server refuses the enterprise's values from anyone but an administrator.
    EXPECT_EQ(errorText([this] {
                  // Goes round the dialog, whose read-only rows would keep a planner from getting
                  // this far, to show that the server checks the right itself.
                  market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"))
                      ->setSysParam(QStringLiteral("PTASK.PLAN"), QStringLiteral("<VALUES/>"));
              }),
              QStringLiteral("无权限执行此命令"));
}

TEST_F(OppAdminWorld, AnAdministratorChangesTheEnterprisesValues) {
    ASSERT_EQ(run("OppOpen"), QStringLiteral("<no error>"));
    onModal<TPPOppParams>([](TPPOppParams* d) {
        // The row that is read-only for the planner can be edited here, and one confirmation
        // stores both tabs.
        ASSERT_TRUE(d->vlParam->item(0, 1)->flags() & Qt::ItemIsEditable);
        d->vlParam->item(0, 1)->setText(QStringLiteral("3"));
        d->vlPersonalParam->item(0, 1)->setText(QStringLiteral("50"));
        d->cxButton1->click();
    });
    EXPECT_EQ(run("OppParamSet", true), QStringLiteral("<no error>"));
    EXPECT_EQ(PCValueList(stored(QStringLiteral("select paramvalue from s_sysparams where paramcode = 'PTASK.PLAN'")))
                  .GetPropValue(QStringLiteral("SHIFTS")),
              QStringLiteral("3"));
    // The personal value goes under the administrator's own employee number, 1, apart from the
    // planner's.
    EXPECT_EQ(PCValueList(stored(QStringLiteral("select paramvalue from s_loginparams where employeeid = 1 and "
                                                "paramcode = 'PTASK.PLAN'")))
                  .GetPropValue(QStringLiteral("DAYCAP")),
              QStringLiteral("50"));
}

TEST_F(OppWorld, ALookupOnARowQuotesSeveralValuesAndTrimsOne) {
    ASSERT_EQ(run("OppOpen"), QStringLiteral("<no error>"));
    XMLNode params = definition()->getSubDefNode(QStringLiteral("PARAMS"));
    // CODECOL hands the value of the row 班次 to the lookup as SHIFTS=2. The flags "true" and "
    // TRUE" do not count as set, unlike the trimmed FOLLOW: the calls expected for this row note
    // neither "multi" nor "fresh".
    append(params,
           QStringLiteral("<PARAM CODE=\"ONE\" NAME=\"单个\" TYPE=\"LOGIN\"><ATTENDEE ERI=\".CUSTOMER.ATTENDEE\" "
                          "ACTION=\"DEFAULT\" VALUE=\"ecode\" MUTISELECT=\"true\" AUTOFRESH=\" TRUE\">"
                          "<CODECOL ATTPARAM=\"shifts\" VALUE=\"班次\" REQUIRED=\"TRUE\"/></ATTENDEE></PARAM>"));
    // The required CODECOL names a row the dialog does not have, so the prompt stops with an error
    // before the lookup is asked; that is why this case expects no call.
    append(params,
           QStringLiteral("<PARAM CODE=\"NEED\" NAME=\"必填\" TYPE=\"LOGIN\"><ATTENDEE ERI=\".CUSTOMER.ATTENDEE\" "
                          "ACTION=\"DEFAULT\" VALUE=\"ecode\"><CODECOL ATTPARAM=\"cal\" VALUE=\"无此行\" "
                          "REQUIRED=\"TRUE\"/></ATTENDEE></PARAM>"));
    // With several values allowed, "a~b'c" is split at the tilde, the parts are quoted and the
    // inner quote is doubled, giving 'a','b''c'. A single value is trimmed without quotes, so
    // three blanks become an empty value.
    const struct {
        const char* row;
        const char* chosen;
        const char* value; // the row's value afterwards, or the error
        const char* asked;
    } cases[] = {
        {"关注客户", "a~b'c", "'a','b''c'", "QVDEMO.CUSTOMER.ATTENDEE|DEFAULT|ecode|ECODE=||multi"},
        {"单个", "  C001  ", "C001", "QVDEMO.CUSTOMER.ATTENDEE|DEFAULT|ecode|ECODE=,SHIFTS=2||"},
        {"单个", "   ", "", "QVDEMO.CUSTOMER.ATTENDEE|DEFAULT|ecode|ECODE=,SHIFTS=2||"},
        {"必填", "x", "输入不完全", ""},
        {"日产能", "x", "100", ""}, // no lookup: the value stays
    };
    for (const auto& c : cases) {
        useLookups(QString::fromUtf8(c.chosen));
        QString result;
        onModal<TPPOppParams>([&](TPPOppParams* d) {
            // Starts from the row's present value, which PromptParamValue replaces when there is a
            // lookup and leaves alone when there is none, as with 100 for 日产能.
            QString value = TPPOppParams::RowValue(d->vlPersonalParam, QString::fromUtf8(c.row));
            const QString error = errorText([&] { d->PromptParamValue(QString::fromUtf8(c.row), value); });
            result = error == QLatin1String("<no error>") ? value : error;
            // Cancelled, so one case stores nothing that the next would find.
            d->cxButton2->click();
        });
        EXPECT_EQ(run("OppParamSet", true), QStringLiteral("<no error>")) << c.row;
        EXPECT_EQ(result, QString::fromUtf8(c.value)) << c.row << c.chosen;
        EXPECT_EQ(lookups->asked.join(QLatin1Char('#')), QString::fromUtf8(c.asked)) << c.row << c.chosen;
        // Put back inside the loop because the next useLookups() remembers whatever is installed.
        // The null tells TearDown that there is nothing left to restore.
        pp->AttendeeSvr = previousLookups;
        previousLookups = nullptr;
    }
    // Made without being shown: finding a parameter by its name needs the plan, not a running
    // window.
    TPPOppParams dialog(plan());
    EXPECT_EQ(errorText([&] { dialog.GetParamNodeByName(QStringLiteral("无此参数")); }),
              QStringLiteral("错误参数定义无此参数"));
}

TEST_F(OppWorld, WhenTheRowsCannotBeLoadedNoDialogShowsAndNothingIsStored) {
    ASSERT_EQ(run("OppOpen"), QStringLiteral("<no error>"));
    // Removed after the plan was opened, since opening itself checks the path; this way the
    // failure falls on the dialog's loading.
    definition()->getSubDefNode(QStringLiteral("PARAMS")).SetAttribute(QStringLiteral("PATH"), QString());
    bool shown = false;
    // A guard against hanging: if a dialog did come up, its own event loop would fire this timer,
    // note the fact and confirm the dialog. Confirming also gives a wrong store the chance to show
    // in the database.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<TPPOppParams*>(QApplication::activeModalWidget())) {
            shown = true;
            d->cxButton1->click();
        }
    });
    EXPECT_EQ(run("OppParamSet", true), QStringLiteral("无法获得参数路径"));
    // With no dialog the timer may still be waiting. It must fire now, while shown exists, because
    // the lambda holds a reference to it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(PCValueList(stored(QStringLiteral("select paramvalue from s_loginparams where employeeid = 21")))
                  .GetPropValue(QStringLiteral("DAYCAP")),
              QStringLiteral("100"));
}

} // namespace
