// The simple approval activity of a sub-entity service, in process on SQLite: which opinion
// verbs a task allows, the refusals before a verb runs, the commands that opening a task runs,
// and the opinion part of an entity ID. The approval list is the sample's message recipients
// (their employeeid), one message with the administrator's opinion and one without.
#include "EditTestWorld.h"

#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/edit/embedded/PPActivitySubEntitySimple.h"
#include "client/edit/embedded/PPDomainSubEntityIReq.h"
#include "client/edit/embedded/PPDomainSubEntitySvr.h"
#include "client/edit/embedded/PPEditor.h"
#include "core/data/PCDataSet.h"
#include "core/data/PCDataSetParams.h"
#include "core/session/PCLoginSession.h"

namespace {

// Notes each command it runs as "verb:IDs".
class NotingSubEntitySvr : public PPDomainSubEntitySvr {
public:
    using PPDomainSubEntitySvr::PPDomainSubEntitySvr;
    // Overrides the running of a command with a note in ran, without calling the base class, so a
    // test can compare which commands were issued and in which order. The IDs are those the packet
    // holds under the command's own DomainERI.
    void ExeCommand(PPCommand* command, PPDataPack* packet) override {
        ran << command->Verb + QLatin1Char(':') + packet->GetIDsOfERI(command->DomainERI);
    }
    QStringList ran;
};

class SubEntityWorld : public EditWorld {
protected:
    // Starts from DataSetWorld::SetUp so that the opinions and the changed action definition are
    // in the database before enter(). The service, requirement, list and editor are then tied
    // together before CheckActivity makes the activity. If that yields another class, the cast
    // leaves activity null, which is why the tests assert it first.
    void SetUp() override {
        DataSetWorld::SetUp();
        if (IsSkipped())
            return;
        // Message 77: opinions of 张三 (2) and the administrator (1); message 78: 张三's only.
        exec(QStringLiteral("insert into s_messageemployee (messageemployeeid, messageid, employeeid, estatus) values "
                            "(901, 77, 2, '0'), (902, 77, 1, '0'), (903, 78, 2, '0')"));
        // TYPE="SIMPLE" on the action is what gives MODIFY its simple activity; the DEFAULT action
        // of the same form does not get one.
        exec(QStringLiteral(
            "update s_action set actiondef = '<ACTION RIGHT=\"TRUE\" DISABLECMDS=\"\" TYPE=\"SIMPLE\"/>' "
            "where actionid = 5"));
        enter();
        PPMetaDataMngrCOMP* mdm = market.GetMetaDataMngrCOMP(QStringLiteral("QVDEMO"));
        user1 = mdm->getSession()->getUserID();
        PPEntity* message = mdm->GetEntity(QStringLiteral("MESSAGE"));
        // Created without an owner, so the fixture holds the list itself and must outlive the
        // requirement's use of it.
        list.reset(qobject_cast<PPDomainDataSetSvr*>(message->CreateAtt(QStringLiteral("EMPLOYEES"), nullptr)));
        svr = std::make_unique<NotingSubEntitySvr>(order, QStringLiteral("SUBSVR"), nullptr);
        requirement = new PPDomainSubEntityIReq(order, QStringLiteral("SUBREQ"), svr.get());
        svr->AddRequirement(requirement);
        requirement->SetBrowseDataSetSvr(list.get());
        editor.AddDataSetSvr(list.get());
        requirement->SetEditor(&editor);
        svr->CheckActivity(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("MODIFY"));
        activity = dynamic_cast<PPActivitySubEntitySimple*>(svr->Activity.get());
    }
    // The service goes before the list because its requirement still points at the list, and both
    // go before the world they were created from. After the first reset, requirement and activity
    // point at nothing usable.
    void TearDown() override {
        svr.reset();
        list.reset();
        EditWorld::TearDown();
    }
    // The opinions of the message, the list on the opinion of the employee.
    void opinions(const char* messageID, const char* on) {
        // The parameter must be set before Retrieve, since it selects the message whose opinions
        // are read.
        list->GetDataSet()->GetParams()->SetParams(QStringLiteral("messageid"), QString::fromLatin1(messageID));
        list->Retrieve();
        QVTable* rows = list->GetDataSet()->GetDS();
        // Stops on the employee's row and leaves the cursor there for the activity to read. With
        // no such row the cursor ends at eof.
        for (rows->first(); !rows->eof(); rows->next())
            if (rows->fieldByName(u"employeeid").asString() == QString::fromLatin1(on))
                break;
    }
    // The fixture keeps every command until it is destroyed, so the returned pointer stays valid
    // while the vector grows: only the unique_ptrs move, not the commands.
    PPCommand* command(const char* verb) {
        commands.push_back(std::make_unique<PPCommand>(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("MODIFY"),
                                                       QString::fromLatin1(verb)));
        return commands.back().get();
    }

    QString user1;
    std::unique_ptr<PPDomainDataSetSvr> list;
    std::unique_ptr<NotingSubEntitySvr> svr;
    PPDomainSubEntityIReq* requirement = nullptr; // the service's
    PPEditor editor;
    PPActivitySubEntitySimple* activity = nullptr; // the service's
    std::vector<std::unique_ptr<PPCommand>> commands;
};

} // namespace

// SetUp has already checked MODIFY. Checking DEFAULT gives the service a different Activity, so
// the member pointer is not used after that.
TEST_F(SubEntityWorld, ASimpleActionMakesTheSimpleActivity) {
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->getSubEntitySvr(), svr.get());
    svr->CheckActivity(QStringLiteral("QVDEMO.ORDER.EDIT"), QStringLiteral("DEFAULT"));
    EXPECT_EQ(dynamic_cast<PPActivitySubEntitySimple*>(svr->Activity.get()), nullptr);
}

// Each expected string has one letter per verb in the order of verbs. For example "yynyyy" means
// that on one's own opinion SubModify and SubDelete are on, SubNew is off because an opinion
// exists, and the last three are on.
TEST_F(SubEntityWorld, TheTaskDecidesWhichOpinionVerbsAreOn) {
    ASSERT_NE(activity, nullptr);
    // The cases rest on this: the rows with employeeid 1 are the logged-in user's own, those with
    // 2 are someone else's.
    EXPECT_EQ(user1, QStringLiteral("1"));
    // Modify and delete first: looking for the user's opinion (for SubNew) moves the list.
    const char* verbs[] = {"SubModify", "SubDelete", "SubNew", "SubTaskMngr", "SubOpen", "SubSave"};
    const struct {
        const char* what;
        const char* message;
        const char* on; // the employee whose opinion the list stands on
        // State 1 is an activity in progress; 2 is one that has left it.
        quint8 state;
        bool hasTask, executed;
        const char* task;
        QString enabled; // one letter per verb above
    } cases[] = {
        {"the user's own opinion", "77", "1", 1, true, false, "T1", QStringLiteral("yynyyy")},
        {"another's opinion", "77", "2", 1, true, false, "T1", QStringLiteral("nnnyyy")},
        {"no opinion yet", "78", "2", 1, true, false, "T1", QStringLiteral("nnyyyy")},
        {"executed", "78", "2", 1, true, true, "T1", QStringLiteral("nnnyyy")},
        {"executed, own opinion", "77", "1", 1, true, true, "T1", QStringLiteral("nnnyyy")},
        {"not the user's task", "78", "2", 1, false, false, "T1", QStringLiteral("nnnyyy")},
        {"the task finished", "77", "1", 2, true, false, "T1", QStringLiteral("nnnyyy")},
        {"without a task", "78", "2", 1, true, false, "", QStringLiteral("nnynyy")},
    };
    // Each round positions the list afresh and sets all four fields, so neither the cursor moved
    // by SubNew nor the state of an earlier case carries over.
    for (const auto& c : cases) {
        opinions(c.message, c.on);
        activity->Status = c.state;
        activity->HasTask = c.hasTask;
        activity->HasExecution = c.executed;
        activity->TaskID = QString::fromLatin1(c.task);
        QString got;
        for (const char* v : verbs)
            got += activity->EnvIDChanged(command(v), nullptr) ? u'y' : u'n';
        EXPECT_EQ(got, c.enabled) << c.what;
    }
}

// This check is separate from the one that enables the verbs, and the two differ. Without a task
// SubNew and SubSave are enabled but refused here, while SubModify in state 2 is disabled but
// passes here when there is a task.
TEST_F(SubEntityWorld, VerbsWithoutATaskAreRefusedBeforeTheyRun) {
    ASSERT_NE(activity, nullptr);
    const struct {
        const char* verb;
        const char* task;
        quint8 state;
        QString refusal;
    } cases[] = {
        {"SubNew", "", 1, QStringLiteral("没有任务执行此活动")},
        {"SubNew", "T1", 1, QStringLiteral("<no error>")},
        {"SubModify", "", 1, QStringLiteral("没有任务执行此明理功能")},
        {"SubDelete", "", 1, QStringLiteral("没有任务执行此明理功能")},
        {"SubTaskMngr", "", 1, QStringLiteral("没有任务执行此明理功能")},
        {"SubModify", "T1", 2, QStringLiteral("<no error>")},
        {"SubSave", "T1", 1, QStringLiteral("<no error>")},
        // Saving an opinion after the activity left its progress is refused even with a task.
        {"SubSave", "T1", 2, QStringLiteral("没有任务执行此明理功能")},
        {"SubSave", "", 1, QStringLiteral("没有任务执行此明理功能")},
        {"SubOpen", "", 2, QStringLiteral("<no error>")},
        {"SubOpenEntity", "", 2, QStringLiteral("<no error>")},
    };
    // The packet carries no IDs; the cases differ only in verb, TaskID and Status. A verb that
    // passes shows as "<no error>".
    for (const auto& c : cases) {
        activity->TaskID = QString::fromLatin1(c.task);
        activity->Status = c.state;
        PPDataPack packet(dptCommand);
        EXPECT_EQ(failure([&] { activity->BeforeInstCommand(command(c.verb), &packet); }), c.refusal)
            << c.verb << " task '" << c.task << "' state " << int(c.state);
    }
}

// The list starts on employee 2, so OpenTask has to find the user's own row itself. For message 77
// that is row 902, giving "77.902", message before opinion. Message 78 has no such row, so a new
// opinion is begun, unless the task is already executed.
TEST_F(SubEntityWorld, OpeningATaskOpensTheDocumentAndTheUsersOpinion) {
    ASSERT_NE(activity, nullptr);
    const struct {
        const char* what;
        const char* message;
        bool executed;
        QStringList ran;
    } cases[] = {
        {"with an opinion", "77", false, {"SUBOPENENTITY:77", "SUBOPEN:77.902"}},
        {"without one", "78", false, {"SUBOPENENTITY:78", "SUBNEW:78"}},
        {"executed, without one", "78", true, {"SUBOPENENTITY:78"}},
    };
    for (const auto& c : cases) {
        opinions(c.message, "2");
        activity->TranID = QString::fromLatin1(c.message);
        activity->Status = 1;
        activity->HasTask = true;
        activity->HasExecution = c.executed;
        // Emptied for each case, as the notes of the previous OpenTask would otherwise be compared
        // too.
        svr->ran.clear();
        activity->OpenTask(QStringLiteral("T7"));
        EXPECT_EQ(activity->TaskID, QStringLiteral("T7")) << c.what;
        EXPECT_EQ(svr->ran, c.ran) << c.what;
    }
}

// The part after the comma is kept with its blanks trimmed, so "77, 902 " gives "902". An ID
// without a comma clears what the previous case left.
TEST_F(SubEntityWorld, TheOpinionPartOfAnEntityIDIsKept) {
    ASSERT_NE(activity, nullptr);
    const struct {
        const char* id;
        const char* kept;
    } cases[] = {{"77,902", "902"}, {"77, 902 ", "902"}, {"77", ""}, {"78,903", "903"}};
    for (const auto& c : cases) {
        activity->SetEntityID(QString::fromLatin1(c.id));
        EXPECT_EQ(activity->lastSubID, QString::fromLatin1(c.kept)) << c.id;
    }
    // A list without employees cannot tell whose opinion is whose.
    std::unique_ptr<PPDomainDataSetSvr> orders(
        qobject_cast<PPDomainDataSetSvr*>(order->CreateAtt(QStringLiteral("BROWSEDS"), nullptr)));
    orders->Retrieve();
    requirement->SetBrowseDataSetSvr(orders.get());
    EXPECT_EQ(failure([this] { activity->getOwnRecID(user1); }), QStringLiteral("没有人员信息"));
    // Puts the list back before orders is destroyed at the end of the test, so the requirement is
    // not left pointing at a deleted data set.
    requirement->SetBrowseDataSetSvr(list.get());
}
