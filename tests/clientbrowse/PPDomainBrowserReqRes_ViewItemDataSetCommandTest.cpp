// Command lists of the browser over the sample's orders: the commands that run after a browser
// verb with the selected records, through the global command service, and the verbs refused
// before any of them runs.
#include "BrowserTestWorld.h"

#include "client/base/dataset/PPDomainDataSetSvr.h"
#include "client/base/kernel/PPClassRegistry.h"
#include "client/base/kernel/PPCommand.h"
#include "client/base/kernel/PPDataPack.h"
#include "client/browse/browser/PPDomainBrowserReqRes_ViewItemDataSetCommand.h"
#include "client/browse/browser/PPViewCommand.h"
#include "core/base/PCXML.h"

namespace {

// Every command the recording service ran, "verb ids".
QStringList ran;

// Takes the place of a real command target: ExeCommand changes nothing but the list "ran", which
// is file-wide because the browser makes this service by class name and the tests hold no pointer
// to it. A test clears "ran", triggers a browser verb and compares the list, so both the commands
// and their order are checked.
class CommandRecorder : public PPService {
    Q_OBJECT

public:
    CommandRecorder(PPEntity* entity, const QString& code) : PPService(entity, code, nullptr) {}
    void ExeCommand(PPCommand* command, PPDataPack* packet) override {
        // The ids are asked for under the command's own domain, so ids packed under another ERI
        // would be missing from the entry. The expected texts have the verb in capitals: RecFirst
        // in the definition is noted as RECFIRST.
        ran << command->Verb + QLatin1Char(' ') + packet->GetIDsOfERI(command->DomainERI);
    }
};

// Registered during static initialisation, before a test runs. The name must equal the PROGID of
// attribute 996 in prepare(), because that text is the one link between the database row and this
// class.
const PPClassRegistration recorder("CommandItemTestRecorder", PPMakeWithCode<CommandRecorder>);

// Three commands after a refresh (one of another verb, one that is no CMD), the second passing
// the order numbers, and one after the column filter; the same list in a view whose action
// refuses the column filter.
QString commandView() {
    // The odd spellings are deliberate test data: "brsrefresh" and " BRSREFRESH " must both match
    // the verb BrsReFresh, and " ecode " must find the field ecode. RecNote has a matching verb
    // but sits in a NOTE element, so it must not run.
    return QStringLiteral(
        "<ITEM TYPE=\"FOLDER\"><ITEM TYPE=\"FOLDER\" LABEL=\"组\"><ITEM TYPE=\"DATASETCOMMAND\" ID=\"CMDS\" "
        "LABEL=\"订单命令\" ERI=\".ORDER.BRSLIST\" ALIASES=\"DEFAULT\" FORMATES=\"LIST\" PATH=\"C\"><COMMANDS>"
        "<CMD ORIGINAL=\"brsrefresh\" VERB=\"RecFirst\" DOMAIN=\".ORDER.RECORDER\" ACTION=\"DEFAULT\"/>"
        "<CMD ORIGINAL=\"BrsPrint\" VERB=\"RecNever\" DOMAIN=\".ORDER.RECORDER\" ACTION=\"DEFAULT\"/>"
        "<NOTE ORIGINAL=\"BrsReFresh\" VERB=\"RecNote\" DOMAIN=\".ORDER.RECORDER\" ACTION=\"DEFAULT\"/>"
        "<CMD ORIGINAL=\" BRSREFRESH \" VERB=\"RecSecond\" DOMAIN=\".ORDER.RECORDER\" ACTION=\"DEFAULT\" "
        "IDFIELD=\" ecode \"/><CMD ORIGINAL=\"BrsColumnFiltering\" VERB=\"RecFilter\" DOMAIN=\".ORDER.RECORDER\" "
        "ACTION=\"DEFAULT\"/></COMMANDS></ITEM></ITEM></ITEM>");
}

// Fixture with two views of identical text, so a different outcome can come only from the rights
// of their actions. The commands in that text point at .ORDER.RECORDER, which prepare() adds to
// the database.
class CommandItemTest : public BrowserWorld {
protected:
    std::vector<std::pair<QString, QString>> views() const override {
        return {{QStringLiteral("CMDS"), commandView()}, {QStringLiteral("REFUSED"), commandView()}};
    }
    void prepare() override {
        // SetUp has already inserted the view actions and logs in after this, so the row exists
        // and the login sees the changed rights. The replace needs the exact opening tag that
        // SetUp writes; if that differs, nothing is replaced and the REFUSED case fails.
        exec(QStringLiteral("update s_action set actiondef = replace(actiondef, '<ACTION RIGHT=\"TRUE\">', "
                            "'<ACTION RIGHT=\"TRUE\" DISABLECMDS=\"BRSCOLUMNFILTERING\">') where ecode = 'REFUSED'"));
        // The commands' domain. It names no class itself but passes on through SVRERI to RECSVR,
        // the attribute inserted next.
        exec(QStringLiteral(
            "insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, "
            "attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values "
            "(995, 2, 'RECORDER', '记录', '<ATTRIBUTE TYPE=\"PS\" PROGID=\"\" SVRERI=\".ORDER.RECSVR\"/>', "
            "'', '6.1', 'admin', '2024-01-02 09:00:00', 'admin', '2024-01-02 09:00:00', 1)"));
        exec(QStringLiteral("insert into s_attribute (attributeid, entityid, ecode, ename, attributedef, "
                            "attributememo, typecurver, createby, createtime, modifyby, modifytime, estatus) values "
                            "(996, 2, 'RECSVR', '记录服务', '<ATTRIBUTE TYPE=\"PS\" "
                            "PROGID=\"CommandItemTestRecorder\"/>', '', '6.1', 'admin', '2024-01-02 09:00:00', "
                            "'admin', '2024-01-02 09:00:00', 1)"));
        // The commands name ACTION="DEFAULT" on the recorder, so that action has to exist there
        // and is granted to role 1, the role that SetUp gives the views to.
        exec(QStringLiteral("insert into s_action (actionid, attributeid, ecode, ename, actiondef, actionright, "
                            "estatus) values (995, 995, 'DEFAULT', 'DEFAULT', '<ACTION RIGHT=\"FALSE\"/>', '0', 1)"));
        exec(QStringLiteral("insert into s_roleaction (roleid, actionid) values (1, 995)"));
        // The list outlives the fixture, so entries of an earlier test are dropped here.
        ran.clear();
    }
    // Looks the item up in the view that is open now. A view must be open, as the resource is not
    // checked for null; the result is null when CMDS is missing or is an item of another type.
    PPDomainBrowserReqRes_ViewItemDataSetCommand* list(PPDomainBrowserSvr* service) {
        return qobject_cast<PPDomainBrowserReqRes_ViewItemDataSetCommand*>(
            resourceOf(service)->GetRoot()->FindItemByID(QStringLiteral("CMDS")));
    }
};

} // namespace

TEST_F(CommandItemTest, TheCommandsOfAVerbRunInOrderWithTheSelectedRecords) {
    PPDomainBrowserSvr* service = opened(QStringLiteral("CMDS"));
    ASSERT_NE(service, nullptr);
    PPDomainBrowserReqRes_ViewItemDataSetCommand* commands = list(service);
    ASSERT_NE(commands, nullptr);
    ASSERT_NE(commands->GetCommands(), nullptr);
    PPDomainDataSetSvr* orders = commands->GetService();
    // Rows must be there before the loop selects them by number, and the first case needs a third
    // row.
    orders->Retrieve();
    ASSERT_GE(orders->GetDataSet()->GetDS()->recordCount(), 3);
    // For rows 1 and 3, RecFirst has no IDFIELD and gets the record ids 1~3, while RecSecond gets
    // the order numbers SO202401-0001~SO202401-0003. The second case shows that blanks and case in
    // the verb passed in don't matter either. BrsResOrder has no CMD in the list, so nothing runs.
    const struct {
        const char* selected; // row numbers, "~"-separated
        const char* verb;
        QStringList run;
    } cases[] = {
        {"1~3", "BrsReFresh", {"RECFIRST 1~3", "RECSECOND SO202401-0001~SO202401-0003"}},
        {"2", " brsrefresh ", {"RECFIRST 2", "RECSECOND SO202401-0002"}},
        {"2", "BrsPrint", {"RECNEVER 2"}},
        {"2", "BrsResOrder", {}},
        {"", "BrsReFresh", {}}, // nothing selected: nothing runs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb);
        ran.clear();
        orders->SetSelectedRecNo(QLatin1String(c.selected));
        // Execute is called on the list directly, so only the follow-up commands run and the
        // browser verb itself does not. The selection has to be set first, since the ids are taken
        // from it.
        commands->GetCommands()->Execute(QLatin1String(c.verb));
        EXPECT_EQ(ran, c.run);
    }
}

TEST_F(CommandItemTest, ARefusedVerbRunsNoneOfItsCommands) {
    PPDomainBrowserSvr* service = make();
    ASSERT_NE(service, nullptr);
    // Both views hold RecFilter for this verb and both get row 1 selected. Only CMDS may note
    // "RECFILTER 1"; REFUSED has the verb in DISABLECMDS and must give the error text with an
    // empty list.
    const struct {
        const char* view;
        const char* error;
        QStringList run;
    } cases[] = {
        {"CMDS", "<no error>", {"RECFILTER 1"}},
        {"REFUSED", "无权限执行此命令", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.view);
        run(service, QStringLiteral("BrsOpenView"), QLatin1String(c.view));
        // Fetched again in each pass, because opening the other view makes another resource
        // current.
        PPDomainBrowserReqRes_ViewItemDataSetCommand* commands = list(service);
        ASSERT_NE(commands, nullptr);
        commands->GetService()->Retrieve();
        commands->GetService()->SetSelectedRecNo(QStringLiteral("1"));
        ran.clear();
        // The action named here is the code of the open view, so its own rights decide.
        PPCommand command(kView, QLatin1String(c.view), QStringLiteral("BrsColumnFiltering"));
        PPDataPack packet(dptCommand);
        // This goes through the item's ExeCommand, where the right is checked, and not straight to
        // the command list as in the test above.
        EXPECT_EQ(errorText([&] { commands->ExeCommand(&command, &packet); }), QString::fromUtf8(c.error));
        EXPECT_EQ(ran, c.run);
    }
}

#include "PPDomainBrowserReqRes_ViewItemDataSetCommandTest.moc"
